// Placing picture files in boxes and the links they keep: link statuses by
// the file's presence, date and type, an update that keeps the shown size,
// and the run-length coding of placed 8-bit bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../model/model_fixture.h"
#include "../platform/metafile_builder.h"
#include "colour/colour_models.h"
#include "colour/context_stack.h"
#include "converted_pixels.h"
#include "editing/current_tool.h"
#include "editing/undo_state.h"
#include "files/document/document_header.h"
#include "files/picture_check.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/group.h"
#include "model/item_operations.h"
#include "model/item_rewrap.h"
#include "model/memory_purge.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/tagged_data.h"
#include "model/undo_recording.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/get_picture.h"
#include "pictures/picture_box.h"
#include "pictures/picture_import.h"
#include "pictures/picture_links.h"
#include "platform/file_manager.h"
#include "plugins/module_table.h"
#include "referee.h"
#include "system/window/messages.h"
#include "tests/callback_subscriber.h"
#include "text/undo_record.h"
#include "ui/alert_answers.h"
#include "ui/event_polling.h"
#include "ui/filter_registry.h"
#include "ui/pending_error.h"
#include "ui/progress.h"

namespace {

class PictureLinksTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
        ASSERT_GE(NewDocument(false), 0);
        SpreadRecord* spread = GetSpreadByIndex(1);
        box = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(100), Pt(100), Pt(300), Pt(300)}));
        SetCurrentItem(box);
    }
    void TearDown() override {
        SetCurrentItem(nullptr);
        ModelTest::TearDown();
    }
    static std::string Path(const std::string& name) { return referee::Folder() + "/" + name; }
    std::int16_t Place(const std::string& name) { return GetPictureCommand(Path(name).c_str()); }
    static void ShiftDate(const std::string& name, std::uint32_t date) {
        ASSERT_EQ(SetFileDates(0, 0, Path(name).c_str(), nullptr, nullptr, &date), kFileOk);
    }
    PictureBoxRecord* box = nullptr;
};

TEST_F(PictureLinksTest, TheStatusFollowsTheFilesPresenceDateAndType) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:blue BMP3:link.bmp"));
    ASSERT_EQ(Place("link.bmp"), 0);
    ASSERT_NE(box->content, kNoHandle);
    const std::uint32_t date = GetPictureFileRecordHead(box->pictureRecord).modificationDate;
    ASSERT_NE(date, 0u) << "the record keeps the file's date";
    EXPECT_EQ(GetPictureLinkStatus(box, false), kLinkOk);
    struct Case {
        std::int32_t shift;
        std::int16_t status;
    };
    for (const Case c : {Case{3, kLinkOk}, Case{-3, kLinkOk}, Case{4, kLinkModified}, Case{-4, kLinkModified}}) {
        ShiftDate("link.bmp", date + static_cast<std::uint32_t>(c.shift));
        EXPECT_EQ(GetPictureLinkStatus(box, false), c.status) << c.shift << " s";
    }
    ShiftDate("link.bmp", date);
    // Moved: missing. Stored in the document: no file is looked at.
    ASSERT_EQ(std::rename(Path("link.bmp").c_str(), Path("moved.bmp").c_str()), 0);
    EXPECT_EQ(GetPictureLinkStatus(box, false), kLinkMissing);
    auto* head = DerefHandleAs<PictureFileRecordHead>(box->pictureRecord);
    head->flags |= kPictureRecordKeptInDocument;
    EXPECT_EQ(GetPictureLinkStatus(box, false), kLinkEmbedded);
    std::string text;
    EXPECT_FALSE(GetLinkStatusText(-36, &text, false));
    EXPECT_EQ(text, "-");
}

TEST_F(PictureLinksTest, TypesThatTheProgramReadsNeedNoModule) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:red type.pcx && convert -size 20x10 xc:red BMP3:type.bmp"));
    struct Case {
        const char* file;
        std::uint32_t recordType;  // 0: as placed
        std::int16_t status;
    };
    const Case cases[] = {
        {"type.pcx", 0, kLinkOk},  // read by the program, so no module is asked for
        {"type.bmp", MakeFourCharCode("JPEG"), kLinkNoModule},
        {"type.bmp", kPictureTypeTiff, kLinkWrongType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(Place(c.file), 0);
        if (c.recordType) DerefHandleAs<PictureFileRecordHead>(box->pictureRecord)->fileType = c.recordType;
        EXPECT_EQ(GetPictureLinkStatus(box, false), c.status);
    }
}

// Module formats are "No Vennmod" only while no filter registers their
// type, and a TIFF that only a module could read (LZW) is "No Vennmod" too.
TEST_F(PictureLinksTest, NoVennmodFollowsTheRegisteredFiltersAndTheTiffsCompression) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:red BMP3:mod.bmp && "
                             "convert -size 20x10 xc:red -compress None mod.tif"));
    ASSERT_EQ(Place("mod.bmp"), 0);
    DerefHandleAs<PictureFileRecordHead>(box->pictureRecord)->fileType = MakeFourCharCode("JPEG");
    EXPECT_EQ(GetPictureLinkStatus(box, false), kLinkNoModule);
    PictureImportFilterList().Add("JPEG", MakeFourCharCode("JPEG"), 3, 0, 0);
    EXPECT_NE(GetPictureLinkStatus(box, false), kLinkNoModule) << "a module reads JPEG files";
    ResetFilterLists("ASCII Text;TEXT;txt", "Rich Text Format;RTF ;rtf");

    ASSERT_EQ(Place("mod.tif"), 0);
    const std::uint32_t date = GetPictureFileRecordHead(box->pictureRecord).modificationDate;
    EXPECT_EQ(GetPictureLinkStatus(box, false), kLinkOk);
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:red -compress LZW mod.tif"));
    ShiftDate("mod.tif", date);
    EXPECT_EQ(GetPictureLinkStatus(box, false), kLinkNoModule);
}

TEST_F(PictureLinksTest, AnUpdateKeepsTheShownSize) {
    ASSERT_TRUE(referee::Run("convert -size 40x20 xc:green -density 72 -units PixelsPerInch BMP3:upd.bmp"));
    ASSERT_EQ(Place("upd.bmp"), 0);
    SetPictureField(box, picture_fields::kScaleH, FixedDivide(GetPictureScale(box, false), 2 * kFixedOne));
    SetPictureField(box, picture_fields::kScaleV, FixedDivide(GetPictureScale(box, true), 2 * kFixedOne));
    SetPictureField(box, picture_fields::kOffsetH, Pt(7));
    SetPictureColor(box, 3);
    auto shown = [this] {
        return FixedToDouble(GetPictureResolutionFactor(box, false)) * FixedToDouble(GetPictureScale(box, false)) *
               FixedToDouble(GetPictureFileRecordHead(box->pictureRecord).boundsRight);
    };
    const double before = shown();
    const Fixed scaleBefore = GetPictureScale(box, false);
    // The file now has twice the pixels per inch over the same size in points.
    ASSERT_TRUE(referee::Run("convert -size 80x40 xc:green -density 144 -units PixelsPerInch BMP3:upd.bmp"));
    ASSERT_EQ(UpdatePictureFromFile(box), 0);
    // Within the readers' whole dots per inch (72 and 144 are read as 71 and 143).
    EXPECT_NEAR(shown(), before, before * 0.01);
    EXPECT_NEAR(FixedToDouble(GetPictureScale(box, false)), FixedToDouble(scaleBefore) / 2, 0.01);
    EXPECT_EQ(GetPictureFrameField(box).right, 80);
    EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), Pt(7));
    EXPECT_EQ(GetPictureColor(box), 3);
}

std::vector<ItemRecord*> gRewrapped;

// The text round a box whose runaround reaches it is rewrapped when the
// picture is read again (a runaround that follows the picture's bounds
// moves with it); a box without runaround leaves the text alone.
TEST_F(PictureLinksTest, AnUpdateRewrapsTheTextRoundAPictureThatItsRunaroundFollows) {
    ASSERT_TRUE(referee::Run("convert -size 40x20 xc:green BMP3:wrap.bmp"));
    AddStoryBox(GetSpreadByIndex(1), {Pt(50), Pt(50), Pt(400), Pt(400)});
    const ItemRewrapHooks kept = GetItemRewrapHooks();
    SetItemRewrapHooks({[](ItemRecord* item, const ShapeRegion*, bool) { gRewrapped.push_back(item); }});
    for (const std::uint8_t runaround : {std::uint8_t{7}, std::uint8_t{0}}) {
        SCOPED_TRACE(int(runaround));
        ASSERT_EQ(Place("wrap.bmp"), 0);
        box->runaroundType = runaround;
        ASSERT_TRUE(referee::Run("convert -size 60x30 xc:green BMP3:wrap.bmp"));
        gRewrapped.clear();
        ASSERT_EQ(UpdatePictureFromFile(box), 0);
        EXPECT_EQ(std::count(gRewrapped.begin(), gRewrapped.end(), box) > 0, runaround == 7);
    }
    SetItemRewrapHooks(kept);
}

// An update re-imports the file but keeps how the box clips the picture
// and runs text around it: the types, their settings and their paths.
// Alt held as a picture is placed is kept in its file record, whether held
// or given with a named file, and an update reads the picture again with
// the keys it was placed with: Alt, and Control for a one-bit picture.
TEST_F(PictureLinksTest, TheKeysAPictureWasPlacedWithAreKeptForItsUpdate) {
    ASSERT_TRUE(referee::MakeSources());
    ASSERT_TRUE(referee::Run("convert src.png -colorspace Gray -compress None keys_grey.tif"));
    const std::uint16_t saved = ModifierWord();
    auto altFlag = [&] { return (GetPictureFileRecordHead(box->pictureRecord).flags & kPictureRecordAltHeld) != 0; };
    ModifierWord() = 0;
    ASSERT_EQ(Place("keys_grey.tif"), 0);
    EXPECT_FALSE(altFlag());
    ModifierWord() = kModifierAlt;
    ASSERT_EQ(Place("keys_grey.tif"), 0);
    EXPECT_TRUE(altFlag()) << "Alt held";
    ModifierWord() = 0;
    ASSERT_EQ(GetPictureCommand(Path("keys_grey.tif").c_str(), kRequestAlt), 0);
    EXPECT_TRUE(altFlag()) << "Alt given with the file";
    EXPECT_EQ(ModifierWord(), 0) << "the keys held come back after the command";
    ASSERT_EQ(UpdatePictureFromFile(box), 0);
    EXPECT_TRUE(altFlag()) << "the update places it with Alt again";

    ModifierWord() = kModifierControl;
    ASSERT_EQ(Place("keys_grey.tif"), 0);
    ASSERT_EQ(box->pictureContentType, 1) << "Control reads a grey picture as line art";
    ModifierWord() = 0;
    ASSERT_EQ(UpdatePictureFromFile(box), 0);
    EXPECT_EQ(box->pictureContentType, 1) << "and the update reads it so again";
    EXPECT_FALSE(altFlag());
    ModifierWord() = saved;
}

TEST_F(PictureLinksTest, AnUpdateKeepsTheClippingAndTheRunaround) {
    ASSERT_TRUE(referee::Run("convert -size 40x20 xc:green BMP3:keep.bmp"));
    ASSERT_EQ(Place("keep.bmp"), 0);
    box->runaroundType = 3;
    box->runaroundFlags = 0x04;
    box->runaroundOutsets[0] = Pt(2);
    box->runaroundPath = NewRectPath(FixedRect{0, 0, Pt(10), Pt(12)});
    box->clippingType = 3;
    box->clipOptions = 0x04;
    box->clipInnerEdges = 0;  // Outside Edges Only
    box->clipInvert = 1;
    box->clipSourceIndex = 2;
    box->clipOutsets[0] = Pt(3), box->clipOutsets[3] = -Pt(4);
    box->clipNoise = Pt(5), box->clipSmoothness = Pt(6), box->clipThreshold = kFixedOne / 4;
    box->clippingPath = NewRectPath(FixedRect{0, 0, Pt(8), Pt(9)});
    ASSERT_TRUE(referee::Run("convert -size 40x20 xc:red BMP3:keep.bmp"));
    ASSERT_EQ(UpdatePictureFromFile(box), 0);
    EXPECT_EQ(box->runaroundType, 3);
    EXPECT_EQ(box->runaroundFlags, 0x04);
    EXPECT_EQ(box->runaroundOutsets[0], Pt(2));
    ASSERT_NE(box->runaroundPath, kNoHandle);
    UpdatePathBounds(box->runaroundPath);
    EXPECT_EQ(PathData(box->runaroundPath)->bounds.right, Pt(12));
    EXPECT_EQ(box->clippingType, 3);
    EXPECT_EQ(box->clipOptions, 0x04);
    EXPECT_EQ(box->clipInnerEdges, 0);
    EXPECT_EQ(box->clipInvert, 1);
    EXPECT_EQ(box->clipSourceIndex, 2);
    EXPECT_EQ(box->clipOutsets[0], Pt(3));
    EXPECT_EQ(box->clipOutsets[3], -Pt(4));
    EXPECT_EQ(box->clipNoise, Pt(5));
    EXPECT_EQ(box->clipSmoothness, Pt(6));
    EXPECT_EQ(box->clipThreshold, kFixedOne / 4);
    ASSERT_NE(box->clippingPath, kNoHandle);
    UpdatePathBounds(box->clippingPath);
    EXPECT_EQ(PathData(box->clippingPath)->bounds.right, Pt(9));
}

// Placing another picture keeps the box's runaround settings (its old paths
// go with the old picture); a clipping of the picture's own falls back to
// Item when the new file cannot be read as a raster file.
TEST_F(PictureLinksTest, GetPictureKeepsTheRunaroundAndClippingSettings) {
    ASSERT_TRUE(referee::Run("convert -size 40x20 xc:green BMP3:first.bmp"));
    ASSERT_TRUE(referee::Run("convert -size 30x10 xc:red BMP3:second.bmp"));
    ASSERT_EQ(Place("first.bmp"), 0);
    box->runaroundType = 5;
    box->runaroundFlags = 0x0C;
    box->runaroundOutsets[0] = Pt(3);
    box->runaroundOutsets[2] = Pt(4);
    box->runaroundPath = NewRectPath(FixedRect{0, 0, Pt(10), Pt(12)});
    box->clippingType = 2;
    box->clipOptions = 0x04;
    box->clippingPath = NewRectPath(FixedRect{0, 0, Pt(8), Pt(9)});
    ASSERT_EQ(Place("second.bmp"), 0);
    EXPECT_EQ(box->runaroundType, 5);
    EXPECT_EQ(box->runaroundFlags, 0x0C);
    EXPECT_EQ(box->runaroundOutsets[0], Pt(3));
    EXPECT_EQ(box->runaroundOutsets[2], Pt(4));
    EXPECT_EQ(box->clippingType, 1);
    EXPECT_EQ(box->clipOptions, 0x04);
    EXPECT_EQ(box->clippingPath, kNoHandle) << "the old picture's path is not the new one's";
}

// What a module hears of the box while an update reads its picture, and
// the tool it may choose meanwhile.
struct BoxDuringImport {
    int heard = 0;
    std::uint8_t runaroundType = 0xFF, clippingType = 0xFF;
    bool paths = true, diskCopies = true;
};
BoxDuringImport gDuringImport;
std::int16_t gToolChosenDuringImport = -1;

void HearPictureImported(std::int16_t, void*) {
    PictureBoxRecord* current = AsPictureBox(CurrentItem);
    if (!current) return;
    gDuringImport.heard++;
    gDuringImport.runaroundType = current->runaroundType;
    gDuringImport.clippingType = current->clippingType;
    gDuringImport.paths = current->runaroundPath != kNoHandle || current->clippingPath != kNoHandle;
    gDuringImport.diskCopies = current->runaroundReference != 0 || current->clippingReference != 0;
    if (gToolChosenDuringImport >= 0) SetCurrentTool(gToolChosenDuringImport, 0);
}

// While the picture is read again the box runs around its own shape and
// clips to it with no paths, so that the new picture neither rebuilds nor
// discards them; the kept paths come back after, a purged one included.
TEST_F(PictureLinksTest, WhileAnUpdateReadsThePictureTheBoxHasNoPaths) {
    ASSERT_TRUE(referee::Run("convert -size 40x20 xc:green BMP3:nopaths.bmp"));
    ASSERT_EQ(Place("nopaths.bmp"), 0);
    box->runaroundType = 5;
    box->runaroundFlags = 0x01;  // the path follows the picture
    box->runaroundPath = NewRectPath(FixedRect{0, 0, Pt(10), Pt(12)});
    box->clippingType = 3;
    box->clippingPath = NewRectPath(FixedRect{0, 0, Pt(8), Pt(9)});
    // The runaround path is purged: only its disk copy is left.
    ASSERT_EQ(PurgeItemData(box, kItemRunaroundPath), 0);
    ASSERT_NE(box->runaroundReference, 0);
    DisposePathAndClear(&box->runaroundPath);
    gDuringImport = {};
    gToolChosenDuringImport = -1;
    test_callbacks::Listen({kCallbackPictureImported}, HearPictureImported);
    ASSERT_TRUE(referee::Run("convert -size 40x20 xc:red BMP3:nopaths.bmp"));
    const std::int16_t error = UpdatePictureFromFile(box);
    test_callbacks::StopHost();
    ASSERT_EQ(error, 0);
    ASSERT_EQ(gDuringImport.heard, 1);
    EXPECT_EQ(gDuringImport.runaroundType, 1);
    EXPECT_EQ(gDuringImport.clippingType, 0);
    EXPECT_FALSE(gDuringImport.paths);
    EXPECT_FALSE(gDuringImport.diskCopies);
    EXPECT_EQ(box->runaroundType, 5);
    EXPECT_EQ(box->clippingType, 3);
    const Handle runaround = ReloadItemData(box, kItemRunaroundPath);
    ASSERT_NE(runaround, kNoHandle);
    UpdatePathBounds(runaround);
    EXPECT_EQ(PathData(runaround)->bounds.right, Pt(12)) << "not moved to the new picture";
    ASSERT_NE(box->clippingPath, kNoHandle);
    UpdatePathBounds(box->clippingPath);
    EXPECT_EQ(PathData(box->clippingPath)->bounds.right, Pt(9));
    EXPECT_EQ(UndoState.recorded, kUndoNothing) << "no Undo brings back the box as it was halfway";
}

// The tool an update began under is the one it ends under, with the tool
// to return to, whatever a module chose while the picture was read.
TEST_F(PictureLinksTest, AnUpdateEndsUnderTheToolItBeganUnder) {
    ASSERT_TRUE(referee::Run("convert -size 40x20 xc:green BMP3:tool.bmp"));
    ASSERT_EQ(Place("tool.bmp"), 0);
    const std::int16_t savedTool = CurrentTool, savedReturn = ReturnTool;
    SetCurrentTool(kToolItem, 0);
    ReturnTool = kToolZoom;
    gDuringImport = {};
    gToolChosenDuringImport = kToolContent;
    test_callbacks::Listen({kCallbackPictureImported}, HearPictureImported);
    const std::int16_t error = UpdatePictureFromFile(box);
    test_callbacks::StopHost();
    gToolChosenDuringImport = -1;
    ASSERT_EQ(error, 0);
    ASSERT_EQ(gDuringImport.heard, 1);
    EXPECT_EQ(CurrentTool, kToolItem);
    EXPECT_EQ(ReturnTool, kToolZoom);
    EXPECT_EQ(CurrentItem, box);
    SetCurrentTool(savedTool, 0);
    ReturnTool = savedReturn;
}

// A picture moved far into its box's corner that shrinks with the update,
// so that none of it would show, comes back to the box's corner.
TEST_F(PictureLinksTest, AnUpdatedPictureOutsideTheBoxComesBackToItsCorner) {
    ASSERT_TRUE(referee::Run("convert -size 400x400 xc:green -density 72 -units PixelsPerInch BMP3:shrink.bmp"));
    ASSERT_EQ(Place("shrink.bmp"), 0);
    SetPictureField(box, picture_fields::kOffsetH, Pt(-350));
    SetPictureField(box, picture_fields::kOffsetV, Pt(-340));
    ASSERT_TRUE(referee::Run("convert -size 40x40 xc:green -density 72 -units PixelsPerInch BMP3:shrink.bmp"));
    ASSERT_EQ(UpdatePictureFromFile(box), 0);
    EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), 0);
    EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetV), 0);
    // Still in view where it stands: the offsets stay.
    SetPictureField(box, picture_fields::kOffsetH, Pt(-20));
    ASSERT_EQ(UpdatePictureFromFile(box), 0);
    EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), Pt(-20));
}

// Another program's picture pasted into a box: a packed bitmap at its own
// resolution, a metafile picture at its units per inch (MM_ANISOTROPIC
// without extents is one inch square); data that gives no picture leaves
// the box as it was.
TEST_F(PictureLinksTest, PastedClipboardPicturesArePlacedInTheBox) {
    ASSERT_TRUE(referee::Run("convert -size 30x20 xc:blue -units PixelsPerInch -density 144 BMP3:paste.bmp"));
    ASSERT_EQ(Place("paste.bmp"), 0);
    const std::vector<std::uint8_t> file = referee::ReadBytes("paste.bmp");
    const std::vector<std::uint8_t> packed(file.begin() + 14, file.end());
    SetPictureField(box, picture_fields::kOffsetH, Pt(9));
    ASSERT_TRUE(PlaceClipboardPicture(box, kPastedBitmapFormat, packed.data(), packed.size(), false));
    ASSERT_NE(box->content, kNoHandle);
    EXPECT_EQ(box->pictureRecord, kNoHandle) << "a pasted picture has no file";
    EXPECT_EQ(GetPictureFrameField(box).right, 30);
    EXPECT_EQ(GetPictureFrameField(box).bottom, 20);
    EXPECT_NEAR(FixedToDouble(GetPictureResolutionFactor(box, false)), 143.0 / 72, 0.01);
    EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), 0) << "placed afresh";
    EXPECT_TRUE(ConvertedRgb(box->content) == referee::Pixels("paste.bmp", "rgb"));
    // Shown at its size: 30 pixels at 143 dpi.
    EXPECT_NEAR(FixedToDouble(GetPictureBounds100(box).right) * FixedToDouble(GetPictureResolutionFactor(box, false)) *
                    FixedToDouble(GetPictureScale(box, false)),
                30.0 * 72 / 143, 0.2);

    MetafileBuilder m;
    m.objects = 1;
    m.Brush(sys::MakeColorRef(255, 0, 0)).Select(0);
    m.Rectangle(0, 0, 2540, 2540);
    std::vector<std::uint8_t> picture(16, 0);
    const std::int32_t anisotropic = 8;
    std::memcpy(picture.data(), &anisotropic, 4);
    const std::vector<std::uint8_t> bits = m.Bytes();
    picture.insert(picture.end(), bits.begin(), bits.end());
    ASSERT_TRUE(PlaceClipboardPicture(box, kPastedMetafileFormat, picture.data(), picture.size(), false));
    EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(box->content)->kind, kPictureKindMetafile);
    const double shown = FixedToDouble(GetPictureBounds100(box).right) * FixedToDouble(GetPictureResolutionFactor(box, false)) *
                         FixedToDouble(GetPictureScale(box, false));
    EXPECT_NEAR(shown, 72.0, 0.5) << "one inch";
    // The same metafile again with its placement kept (an object's picture
    // brought up to date) keeps the box's scale and offset; the bitmap,
    // another picture, is placed afresh even so.
    SetPictureField(box, picture_fields::kOffsetH, Pt(9));
    SetPictureField(box, picture_fields::kScaleH, 3 * kFixedOne);
    ASSERT_TRUE(PlaceClipboardPicture(box, kPastedMetafileFormat, picture.data(), picture.size(), true));
    EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), Pt(9));
    EXPECT_EQ(GetPictureField(box, picture_fields::kScaleH), 3 * kFixedOne);
    // Present data that is not a metafile is judged by its class and frame
    // alone: equal ones keep the placement too.
    DerefHandleAs<ConvertedPictureHeader>(box->content)->kind = kPictureKindBitmap;
    ASSERT_TRUE(PlaceClipboardPicture(box, kPastedMetafileFormat, picture.data(), picture.size(), true));
    EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), Pt(9));
    ASSERT_TRUE(PlaceClipboardPicture(box, kPastedBitmapFormat, packed.data(), packed.size(), true));
    EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), 0);
    ASSERT_TRUE(PlaceClipboardPicture(box, kPastedMetafileFormat, picture.data(), picture.size(), false));

    const Handle kept = box->content;
    const std::vector<std::uint8_t> broken(packed.begin(), packed.begin() + 60);
    EXPECT_FALSE(PlaceClipboardPicture(box, kPastedBitmapFormat, broken.data(), broken.size(), false));
    EXPECT_EQ(box->content, kept);
    EXPECT_STREQ(ExpandMessageParams("#^", false), "#0");
}

// A pasted picture rewraps the text running round the box when the box's
// runaround follows its shape or picture (types above 1), and only then.
TEST_F(PictureLinksTest, APastedPictureRewrapsTextRoundTheBox) {
    ASSERT_TRUE(referee::Run("convert -size 30x20 xc:blue BMP3:wrap.bmp"));
    const std::vector<std::uint8_t> file = referee::ReadBytes("wrap.bmp");
    const std::vector<std::uint8_t> packed(file.begin() + 14, file.end());
    ASSERT_TRUE(PlaceClipboardPicture(box, kPastedBitmapFormat, packed.data(), packed.size(), false));
    const ItemRewrapHooks real = GetItemRewrapHooks();
    SetItemRewrapHooks({[](ItemRecord* item, const ShapeRegion*, bool) { gRewrapped.push_back(item); }});
    // The same picture again with its placement kept keeps the runaround.
    for (const auto& [type, rewraps] : {std::pair{1, false}, std::pair{2, true}}) {
        SCOPED_TRACE(type);
        gRewrapped.clear();
        box->runaroundType = std::uint8_t(type);
        ASSERT_TRUE(PlaceClipboardPicture(box, kPastedBitmapFormat, packed.data(), packed.size(), true));
        ASSERT_EQ(box->runaroundType, type);
        EXPECT_EQ(std::count(gRewrapped.begin(), gRewrapped.end(), box) > 0, rewraps);
    }
    SetItemRewrapHooks(real);
}

// Get Picture over a picture keeps the old one for Undo, which puts it back
// with its settings; into an empty box there is nothing to take back, and a
// file that cannot be read changes neither the box nor the Undo.
TEST_F(PictureLinksTest, UndoOfGetPicturePutsTheOldPictureBack) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:red BMP3:old.bmp && convert -size 30x30 xc:blue BMP3:new.bmp && "
                             "head -c 300 new.bmp > cut.bmp"));
    auto bytes = [](Handle h) {
        const auto* p = DerefHandleAs<const std::uint8_t>(h);
        return p ? std::vector<std::uint8_t>(p, p + GetHandleSize(h)) : std::vector<std::uint8_t>();
    };
    PrepareUndo(kUndoNothing);
    // Tagged data left with the empty box's content goes with the first picture.
    box->contentTaggedData = AllocateHandle(8);
    ASSERT_EQ(Place("old.bmp"), 0);
    EXPECT_EQ(UndoState.recorded, kUndoNothing) << "the box held nothing to lose";
    EXPECT_EQ(box->contentTaggedData, kNoHandle);
    SetPictureField(box, picture_fields::kOffsetH, Pt(5));
    const std::vector<std::uint8_t> oldData = bytes(box->content);
    const std::string oldPath = GetPictureFileRecordPath(box->pictureRecord);
    const std::int32_t handles = CountLiveHandles();

    ASSERT_EQ(Place("new.bmp"), 0);
    EXPECT_EQ(UndoState.recorded, kUndoDeletion);
    EXPECT_EQ(GetPictureFrameField(box).right, 30);
    UndoLastOperation();
    EXPECT_EQ(bytes(box->content), oldData);
    EXPECT_EQ(GetPictureFileRecordPath(box->pictureRecord), oldPath);
    EXPECT_EQ(GetPictureFrameField(box).right, 20);
    EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), Pt(5));
    EXPECT_EQ(UndoState.undone, kUndoDeletion) << "Redo can take it out again";
    EXPECT_EQ(CountLiveHandles(), handles) << "the new picture went with the Undo";

    ASSERT_EQ(Place("cut.bmp"), kMessageUnreadablePicture);
    EXPECT_EQ(bytes(box->content), oldData);
    EXPECT_EQ(UndoState.undone, kUndoDeletion) << "Redo can take it out again";
    // A file that cannot be opened is a file error: the picture stays too.
    ASSERT_TRUE(referee::Run("mkdir -p folder.bmp"));
    EXPECT_LT(Place("folder.bmp"), 0);
    EXPECT_EQ(bytes(box->content), oldData) << "the box keeps its picture";
    EXPECT_EQ(UndoState.undone, kUndoDeletion);
    // Get Picture works under the Item tool too: Redo takes out the
    // picture, not the box.
    const std::int32_t tool = CurrentTool;
    CurrentTool = kToolItem;
    RedoLastOperation();
    ASSERT_TRUE(IsItemRecordInUse(box));
    EXPECT_EQ(box->content, kNoHandle);
    EXPECT_EQ(UndoState.recorded, kUndoDeletion);
    CurrentTool = tool;
}

// Escape while a picture is read stops the import, whatever the reader:
// message 110 says #110 and the box keeps its picture; an Escape left from
// an earlier operation does not stop the next import. The bitmap's pixels
// span several pieces of the reader (each piece ends with a check).
TEST_F(PictureLinksTest, EscapeDuringTheImportLeavesTheBoxAsItWas) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:red BMP3:kept.bmp && "
                             "convert -size 40x40 plasma:fractal -colors 64 long.gif && "
                             "convert -size 40x100 plasma:fractal -type TrueColor BMP3:long.bmp && "
                             "convert -size 40x30 plasma:fractal -depth 8 -compress None long.tif"));
    ASSERT_EQ(Place("kept.bmp"), 0);
    const Handle kept = box->content;
    const char* const names[] = {"long.gif", "long.bmp", "long.tif"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The key as the queue holds it, whichever window has the focus.
        sys::PostWindowMessage(0, sys::kMessageKeyDown, sys::kKeyEscape, 0);
        EXPECT_EQ(Place(name), kMessageUnreadablePicture);
        EXPECT_STREQ(ExpandMessageParams("#^", false), "#110");
        EXPECT_EQ(box->content, kept);
        EXPECT_EQ(GetPictureFrameField(box).right, 20);
        ASSERT_EQ(UserInterruptState(), kUserInterrupt);
    }
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Place(name), 0);
        EXPECT_EQ(GetPictureFrameField(box).right, 40) << "all three are 40 pixels wide";
    }
}

// A file that no reader takes is reported as any unreadable picture:
// message 110 with #106, and the box keeps its picture.
TEST_F(PictureLinksTest, AFileNoReaderTakesIsAnUnreadablePicture) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:red BMP3:kept.bmp && convert -size 8x8 xc:red odd.png"));
    ASSERT_EQ(Place("kept.bmp"), 0);
    const Handle kept = box->content;
    EXPECT_EQ(Place("odd.png"), kMessageUnreadablePicture);
    EXPECT_STREQ(ExpandMessageParams("#^", false), "#106");
    EXPECT_EQ(box->content, kept);
}

// An 8-bit bitmap in the form an importer gives it, with a table of the
// number of colours given.
Handle EightBitPicture(bool noise, int colours = 256) {
    constexpr int kSide = 64;
    const std::size_t table = static_cast<std::size_t>(colours) * 4;
    std::vector<std::uint8_t> dib(40 + table + kSide * kSide, 0);
    const std::int32_t fields[] = {40, kSide, kSide};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 8};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    const std::uint32_t used = static_cast<std::uint32_t>(colours);
    std::memcpy(dib.data() + 32, &used, sizeof used);
    for (int i = 0; i < colours; ++i) dib[40 + i * 4] = dib[40 + i * 4 + 1] = dib[40 + i * 4 + 2] = std::uint8_t(i * 255 / (colours - 1));
    std::uint32_t seed = 12345;
    for (int i = 0; i < kSide * kSide; ++i) {
        seed = seed * 1103515245u + 12345u;
        dib[40 + table + i] = std::uint8_t(noise ? (seed >> 16) % static_cast<std::uint32_t>(colours) : (i / 512) % colours);
    }
    return MakePictureDataFromPackedDib(dib.data(), dib.size());
}

TEST(PictureRecompression, FlatBitmapsAreKeptRunLengthCodedAndNoiseIsNot) {
    for (const bool noise : {false, true}) {
        Handle data = EightBitPicture(noise);
        ASSERT_NE(data, kNoHandle);
        const std::vector<std::uint8_t> before = ConvertedRgb(data);
        EXPECT_EQ(RecompressPictureData(data), !noise);
        sys::BitmapInfoHeader info;
        std::memcpy(&info, DerefHandleAs<std::uint8_t>(data) + kBitmapInfoOffset, sizeof info);
        EXPECT_EQ(info.compression, noise ? 0u : 1u);
        EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(data)->totalSize, static_cast<std::uint32_t>(GetHandleSize(data)));
        if (!noise) {
            EXPECT_LT(GetHandleSize(data), 64 * 64);
        }
        EXPECT_EQ(ConvertedRgb(data), before) << "the same pixels either way";
        FreeHandle(data);
    }
    // A table shorter than 256 colours stays where it is: the coded rows
    // follow it, not a table of the largest size.
    Handle data = EightBitPicture(false, 16);
    ASSERT_NE(data, kNoHandle);
    const std::vector<std::uint8_t> before = ConvertedRgb(data);
    EXPECT_TRUE(RecompressPictureData(data));
    EXPECT_EQ(ConvertedRgb(data), before);
    FreeHandle(data);
}

// The colour contexts of placing a picture, as a module hears them: kind
// and code of each push, 0 for a pop.
std::vector<std::pair<std::uint32_t, std::uint32_t>> gContexts;
void HearContext(std::int16_t, void* data) {
    const auto* r = static_cast<const ColorContextCallbackRecord*>(data);
    const auto* entry = static_cast<const ColorContextEntry*>(ColorRequestAddress(r->entry));
    if (r->operation == kContextPush && entry) gContexts.push_back({entry->kind, entry->code});
    if (r->operation == kContextPop) gContexts.push_back({0, 0});
}

TEST_F(PictureLinksTest, PlacingPushesItsColourContextsAndPopsThemWhateverHappens) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:blue BMP3:ctx.bmp && head -c 300 ctx.bmp > ctx_cut.bmp"));
    ASSERT_EQ(InitColorContextStack(), 0);
    test_callbacks::Listen({kCallbackColorContext}, HearContext);
    using Pushes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    const Pushes imported = {{1, 105}, {1, 102}, {5, 0}, {0, 0}, {0, 0}, {0, 0}};
    // A file that is not there is refused before the import starts.
    const Pushes refused = {{1, 105}, {0, 0}};
    const std::pair<const char*, Pushes> cases[] = {
        {"ctx.bmp", imported}, {"ctx_cut.bmp", imported}, {"ctx_missing.bmp", refused}};
    for (const auto& [file, expected] : cases) {
        SCOPED_TRACE(file);
        gContexts.clear();
        Place(file);
        EXPECT_EQ(gContexts, expected);
        EXPECT_EQ(ColorContextDepth(), 0);
    }
    test_callbacks::StopHost();
    DisposeColorContextStack();
}


// Boxes of one file: found shared, updated together, the later box taking
// the earlier one's new picture instead of reading the file again.
TEST_F(PictureLinksTest, BoxesOfOneFileAreUpdatedTogetherTheLaterOneSharingTheNewPicture) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:blue BMP3:one.bmp && convert -size 20x10 xc:red BMP3:other.bmp"));
    ASSERT_EQ(Place("one.bmp"), 0);
    PictureBoxRecord* second = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(400), Pt(100), Pt(600), Pt(300)}));
    PictureBoxRecord* third = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(400), Pt(400), Pt(600), Pt(600)}));
    SetCurrentItem(second);
    ASSERT_EQ(Place("one.bmp"), 0);
    SetCurrentItem(third);
    ASSERT_EQ(Place("other.bmp"), 0);
    SetCurrentItem(box);
    // The two boxes of the file in the document's order.
    PictureBoxRecord* earlier = nullptr;
    for (ItemRecord* item = ItemAt(GetSpreadByIndex(1)->next); item && !earlier; item = ItemAt(item->next))
        if (item == box || item == second) earlier = AsPictureBox(item);
    PictureBoxRecord* later = earlier == box ? second : box;
    EXPECT_TRUE(IsPictureFileShared(earlier));
    EXPECT_TRUE(IsPictureFileShared(later));
    EXPECT_FALSE(IsPictureFileShared(third));

    const std::uint32_t date = GetPictureFileRecordHead(box->pictureRecord).modificationDate;
    ASSERT_TRUE(referee::Run("convert -size 40x30 xc:yellow BMP3:one.bmp"));
    ShiftDate("one.bmp", date + 100);
    ASSERT_EQ(GetPictureLinkStatus(later, false), kLinkModified);
    // Updating the later box alone reads the file: the earlier box still
    // shows the old picture and has nothing to lend.
    ASSERT_EQ(UpdatePictureLink(later, false), 0);
    EXPECT_EQ(GetPictureLinkStatus(later, false), kLinkOk);
    EXPECT_EQ(GetPictureLinkStatus(earlier, false), kLinkModified);
    EXPECT_EQ(GetPictureFrameField(later).right, 40);

    ShiftDate("one.bmp", date + 200);
    ASSERT_EQ(InitColorContextStack(), 0);
    test_callbacks::Listen({kCallbackColorContext}, HearContext);
    gContexts.clear();
    ASSERT_EQ(UpdatePictureLink(later, true), 0);
    test_callbacks::StopHost();
    DisposeColorContextStack();
    EXPECT_EQ(GetPictureLinkStatus(earlier, false), kLinkOk);
    EXPECT_EQ(GetPictureLinkStatus(later, false), kLinkOk);
    using Pushes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // The earlier box re-imports (104 around the placing's own contexts); the
    // later one takes its data, so only its update's context is pushed.
    const Pushes expected = {{1, 104}, {1, 105}, {1, 102}, {5, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
                             {1, 104}, {0, 0}};
    EXPECT_EQ(gContexts, expected);
    ASSERT_NE(later->content, kNoHandle);
    EXPECT_NE(later->content, earlier->content) << "each box owns its copy";
    // A copy is not used yet: the box that lent it stays the most recent.
    EXPECT_EQ(GetPictureLruHead(), earlier);
    EXPECT_FALSE(IsOnPictureLru(later));
    LoadPictureData(earlier, 0);
    ASSERT_EQ(GetHandleSize(later->content), GetHandleSize(earlier->content));
    EXPECT_EQ(std::memcmp(DerefHandle(later->content), DerefHandle(earlier->content),
                          static_cast<std::size_t>(GetHandleSize(earlier->content))),
              0);
    EXPECT_STREQ(GetPictureFileRecordPath(later->pictureRecord), Path("one.bmp").c_str());
}

// Contrast curves of the picture's own lie after its data and are carried
// to the new data: 256 bytes for line art and grey pictures, else three or
// four curves.
TEST_F(PictureLinksTest, AnUpdateCarriesThePicturesOwnContrastCurves) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 pattern:checkerboard -monochrome BMP3:lineart.bmp && "
                             "convert -size 20x10 gradient:red-blue -type TrueColor BMP3:rgb.bmp"));
    struct Case {
        const char* file;
        std::uint8_t model;
        std::int32_t tableBytes;
    };
    PictureBoxRecord* fresh = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(400), Pt(100), Pt(600), Pt(300)}));
    for (const Case c : {Case{"lineart.bmp", 0, 256}, Case{"rgb.bmp", 3, 1024}, Case{"rgb.bmp", 1, 768}}) {
        SCOPED_TRACE(std::string(c.file) + " model " + std::to_string(c.model));
        SetCurrentItem(box);
        ASSERT_EQ(Place(c.file), 0);
        std::vector<std::uint8_t> table(static_cast<std::size_t>(c.tableBytes));
        for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(255 - i % 251);
        const std::int32_t size = GetHandleSize(box->content);
        ASSERT_TRUE(ResizeHandle(box->content, size + c.tableBytes));
        std::memcpy(DerefHandleAs<std::uint8_t>(box->content) + size, table.data(), table.size());
        box->pictureSettings[picture_fields::kContrastKind] = 3;
        box->pictureSettings[picture_fields::kContrastModel] = c.model;
        ASSERT_EQ(UpdatePictureFromFile(box), 0);
        EXPECT_EQ(box->pictureSettings[picture_fields::kContrastKind], 3);
        // The new data is the file's picture with the same curves after it.
        SetCurrentItem(fresh);
        ASSERT_EQ(Place(c.file), 0);
        const std::int32_t plain = GetHandleSize(fresh->content);
        ASSERT_EQ(GetHandleSize(box->content), plain + c.tableBytes);
        const auto* bytes = DerefHandleAs<const std::uint8_t>(box->content);
        EXPECT_EQ(std::memcmp(bytes, DerefHandle(fresh->content), static_cast<std::size_t>(plain)), 0);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes + plain, bytes + plain + c.tableBytes), table);
    }
}

std::vector<std::int16_t> gAlertCodes;

TEST_F(PictureLinksTest, TheContentsTaggedDataAndTheAltMarkStayWithAnUpdatedBox) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:blue BMP3:tags.bmp"));
    ASSERT_EQ(Place("tags.bmp"), 0);
    const std::uint32_t tag = MakeFourCharCode("Tst1");
    Handle data = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle("kept", &data, 4), 0);
    ASSERT_GE(SetTaggedData(TaggedItem(box), kTaggedContent, tag, data), 0);
    ASSERT_TRUE(HasTaggedData(TaggedItem(box), kTaggedContent, tag));
    // So does the mark of a picture placed with the Alt key held.
    DerefHandleAs<PictureFileRecordHead>(box->pictureRecord)->flags |= kPictureRecordAltHeld;
    ASSERT_EQ(UpdatePictureFromFile(box), 0);
    EXPECT_TRUE(HasTaggedData(TaggedItem(box), kTaggedContent, tag));
    EXPECT_TRUE(GetPictureFileRecordHead(box->pictureRecord).flags & kPictureRecordAltHeld);
    // A failed update is reported at once and leaves the picture and its
    // data as they were.
    ASSERT_EQ(std::remove(Path("tags.bmp").c_str()), 0);
    const Handle content = box->content;
    gAlertCodes.clear();
    const AlertAnswerHook previous = SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
        gAlertCodes.push_back(q.code);
        return 1;
    });
    const std::int16_t error = UpdatePictureFromFile(box);
    SetAlertAnswerHook(previous);
    EXPECT_NE(error, 0);
    EXPECT_EQ(gAlertCodes, std::vector<std::int16_t>{error});
    EXPECT_EQ(box->content, content);
    EXPECT_TRUE(HasTaggedData(TaggedItem(box), kTaggedContent, tag));
}

TEST_F(PictureLinksTest, RelinkingPointsTheSpreadsBoxesOfTheOldFileAtTheNewOne) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:blue BMP3:old.bmp && convert -size 20x10 xc:red BMP3:keep.bmp"));
    ASSERT_EQ(Place("old.bmp"), 0);
    PictureBoxRecord* same = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(400), Pt(100), Pt(600), Pt(300)}));
    PictureBoxRecord* other = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(400), Pt(400), Pt(600), Pt(600)}));
    SetCurrentItem(same);
    ASSERT_EQ(Place("old.bmp"), 0);
    SetCurrentItem(other);
    ASSERT_EQ(Place("keep.bmp"), 0);
    const std::string newPath = Path("a much longer name than the old one.tif");
    // The old path is passed from a record that is rewritten on the way.
    RelinkSpreadPictures(GetSpreadByIndex(1), 0, 0, GetPictureFileRecordPath(box->pictureRecord), 0, 0,
                         newPath.c_str(), kPictureTypeTiff);
    for (PictureBoxRecord* b : {box, same}) {
        EXPECT_STREQ(GetPictureFileRecordPath(b->pictureRecord), newPath.c_str());
        EXPECT_EQ(GetPictureFileRecordHead(b->pictureRecord).fileType, kPictureTypeTiff);
        EXPECT_EQ(GetHandleSize(b->pictureRecord), static_cast<std::int32_t>(39 + newPath.size()));
    }
    EXPECT_STREQ(GetPictureFileRecordPath(other->pictureRecord), Path("keep.bmp").c_str());
    EXPECT_NE(GetPictureFileRecordHead(other->pictureRecord).fileType, kPictureTypeTiff);
}

TEST_F(PictureLinksTest, PictureTypeTexts) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {MakeFourCharCode("pcd!"), "PhotoCD"}, {0, "-"}, {kPictureTypeTiff, "TIFF"}, {MakeFourCharCode("CGM\0"), "CGM"}};
    for (const auto& [type, text] : cases) EXPECT_STREQ(GetPictureTypeText(type), text);
}

int gAlertsAsked = 0, gUsageOpened = 0;

// The open-time check asks about pictures that are missing, modified or now
// of another type, and with "On" updates the modified ones.
TEST_F(PictureLinksTest, TheOpenCheckAsksAboutWrongTypesAndUpdatesModifiedPictures) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:blue BMP3:open.bmp"));
    ASSERT_EQ(Place("open.bmp"), 0);
    const AlertAnswerHook previous = SetAlertAnswerHook([](const AlertQuestion&) -> std::int16_t {
        ++gAlertsAsked;
        return 1;
    });
    SetPictureUsageOpener([](bool) { ++gUsageOpened; });
    auto check = [](std::uint16_t setting) {
        SetHeaderWord(CurrentDocument->settings, 0,
                      static_cast<std::uint16_t>((HeaderWord(CurrentDocument->settings, 0) & ~kAutoPictureImportMask) |
                                                 setting));
        gAlertsAsked = gUsageOpened = 0;
        CheckDocumentPictures(CurrentDocumentSlot, false);
    };
    EXPECT_FALSE(HasMissingPictures());
    check(kAutoPictureImportVerify);
    EXPECT_EQ(gAlertsAsked, 0);
    const std::uint32_t placedType = GetPictureFileRecordHead(box->pictureRecord).fileType;
    DerefHandleAs<PictureFileRecordHead>(box->pictureRecord)->fileType = kPictureTypeTiff;
    EXPECT_TRUE(HasMissingPictures());
    check(kAutoPictureImportVerify);
    EXPECT_EQ(gAlertsAsked, 1);
    EXPECT_EQ(gUsageOpened, 1);
    DerefHandleAs<PictureFileRecordHead>(box->pictureRecord)->fileType = placedType;
    const std::uint32_t date = GetPictureFileRecordHead(box->pictureRecord).modificationDate;
    ShiftDate("open.bmp", date + 60);
    check(kAutoPictureImportOn);
    EXPECT_EQ(gAlertsAsked, 0);
    EXPECT_EQ(GetPictureLinkStatus(box, false), kLinkOk);
    SetPictureUsageOpener(nullptr);
    SetAlertAnswerHook(previous);
}


struct ModuleLinkRecord {
    std::uint32_t callback, zero;
    Handle data;
    PictureBoxRecord* box;
    std::uint8_t handled, zeroByte;
    std::int16_t status, request;
};
std::vector<std::int16_t> gModuleRequests;
bool gModuleHandles = true;

void AnswerModuleLink(std::int16_t, void* data) {
    auto* r = static_cast<ModuleLinkRecord*>(data);
    gModuleRequests.push_back(r->request);
    r->handled = gModuleHandles;
    r->status = kLinkModified;
}

// A link kept by an import module is answered by that module, found by the
// creator code in the box's data; a module that does not handle it leaves
// the file's own status.
TEST_F(PictureLinksTest, AModuleManagedLinkIsAskedOfItsModule) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:blue BMP3:module.bmp"));
    ASSERT_EQ(Place("module.bmp"), 0);
    std::vector<std::uint8_t> link(12, 0);
    const std::uint32_t creator = kHostCreator;
    std::memcpy(link.data() + 8, &creator, 4);
    for (const char c : std::string("Linker")) link.push_back(static_cast<std::uint8_t>(c));
    link.push_back(0);
    Handle data = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(link.data(), &data, static_cast<std::int32_t>(link.size())), 0);
    ASSERT_GE(SetTaggedData(TaggedItem(box), kTaggedContent, MakeTag("PDZV"), data), 0);
    test_callbacks::Listen({112}, AnswerModuleLink);
    gModuleRequests.clear();
    gModuleHandles = true;
    // Without the record's flag the data alone does not make it the module's.
    EXPECT_EQ(GetPictureLinkStatus(box, false), kLinkOk);
    EXPECT_TRUE(gModuleRequests.empty());
    DerefHandleAs<PictureFileRecordHead>(box->pictureRecord)->flags |= kPictureRecordModuleLink;
    EXPECT_EQ(GetPictureLinkStatus(box, false), kLinkModified);
    std::string name;
    std::int16_t status = 0;
    EXPECT_TRUE(QueryModulePictureLink(box, &name, &status, false));
    EXPECT_EQ(name, "Linker");
    const Handle content = box->content;
    EXPECT_EQ(UpdatePictureFromFile(box), 0);
    EXPECT_EQ(box->content, content) << "the module updated it: no import";
    EXPECT_EQ(gModuleRequests, (std::vector<std::int16_t>{1, 1, 2}));
    gModuleHandles = false;
    EXPECT_EQ(GetPictureLinkStatus(box, false), kLinkOk);
    EXPECT_EQ(UpdatePictureFromFile(box), 0);
    EXPECT_NE(box->content, content) << "imported from the file";
    test_callbacks::StopHost();
}


// A record naming its file by a folder and a name gets the file's full path
// when the check is asked to refresh it; the file keeps its status.
TEST_F(PictureLinksTest, ARefreshingCheckWritesTheFoundFilesFullPath) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:blue BMP3:refresh.bmp"));
    ASSERT_EQ(Place("refresh.bmp"), 0);
    std::int16_t volume = 0;
    const std::int16_t folder = RegisterPath(referee::Folder(), -1, &volume, false);
    ASSERT_GT(folder, 0);
    PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    head.directory = folder;
    DisposeHandleAndClear(&box->pictureRecord);
    box->pictureRecord = NewPictureFileRecord(head, "refresh.bmp");
    EXPECT_EQ(GetPictureLinkStatus(box, false), kLinkOk);
    EXPECT_STREQ(GetPictureFileRecordPath(box->pictureRecord), "refresh.bmp") << "not asked to refresh";
    EXPECT_EQ(GetPictureLinkStatus(box, true), kLinkOk);
    EXPECT_STREQ(GetPictureFileRecordPath(box->pictureRecord), Path("refresh.bmp").c_str());
    EXPECT_EQ(GetPictureFileRecordHead(box->pictureRecord).directory, 0);
    EXPECT_EQ(GetHandleSize(box->pictureRecord), static_cast<std::int32_t>(39 + Path("refresh.bmp").size()));
    EXPECT_EQ(GetPictureLinkStatus(box, true), kLinkOk);
}


struct ShareCandidateRecord {
    std::uint32_t callback, zero;
    PictureBoxRecord* candidate;
    PictureBoxRecord* box;
    std::uint8_t share, refuse;
};
std::uint8_t gShareAnswer = 0;  // 0 no say, 1 share, 2 refuse

void AnswerShareCandidate(std::int16_t, void* data) {
    auto* r = static_cast<ShareCandidateRecord*>(data);
    r->share = gShareAnswer == 1;
    r->refuse = gShareAnswer == 2;
}

// Modules decide for each candidate box whether an update takes its picture:
// a refused one is passed over, an accepted one taken whatever its
// resolution; without their say a box of another resolution is not taken.
TEST_F(PictureLinksTest, ModulesDecideWhichBoxAnUpdateTakesItsPictureFrom) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:blue BMP3:cand.bmp"));
    ASSERT_EQ(Place("cand.bmp"), 0);
    PictureBoxRecord* second = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(400), Pt(100), Pt(600), Pt(300)}));
    SetCurrentItem(second);
    ASSERT_EQ(Place("cand.bmp"), 0);
    SetCurrentItem(box);
    PictureBoxRecord* earlier = nullptr;
    for (ItemRecord* item = ItemAt(GetSpreadByIndex(1)->next); item && !earlier; item = ItemAt(item->next))
        if (item == box || item == second) earlier = AsPictureBox(item);
    PictureBoxRecord* later = earlier == box ? second : box;
    const std::uint32_t date = GetPictureFileRecordHead(box->pictureRecord).modificationDate;
    struct Case {
        std::uint8_t answer;
        Fixed laterFactor;
        bool imported;
    };
    const Case cases[] = {
        {0, kFixedOne, false},       // the same settings: taken
        {2, kFixedOne, true},        // refused
        {0, kFixedOne / 2, true},    // a reduced resolution against a full one
        {1, kFixedOne / 2, false},   // accepted by a module all the same
    };
    ASSERT_EQ(InitColorContextStack(), 0);
    test_callbacks::Listen({kCallbackColorContext, 360}, [](std::int16_t id, void* data) {
        if (id == 360) AnswerShareCandidate(id, data);
        else HearContext(id, data);
    });
    std::uint32_t shift = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << int(c.answer) << " factor " << c.laterFactor);
        ShiftDate("cand.bmp", date + (shift += 100));
        gShareAnswer = 0;
        ASSERT_EQ(UpdatePictureFromFile(earlier), 0);
        SetPictureField(later, picture_fields::kResolutionH, c.laterFactor);
        SetPictureField(later, picture_fields::kResolutionV, c.laterFactor);
        gShareAnswer = c.answer;
        gContexts.clear();
        ASSERT_EQ(UpdatePictureFromFile(later), 0);
        const bool imported = std::count(gContexts.begin(), gContexts.end(), std::pair<std::uint32_t, std::uint32_t>{1, 102}) > 0;
        EXPECT_EQ(imported, c.imported);
        EXPECT_EQ(GetPictureLinkStatus(later, false), kLinkOk);
    }
    test_callbacks::StopHost();
    DisposeColorContextStack();
}

// With file names only, a link that is not rooted is looked for by its
// file name in the record's folder, and a name the file system refuses is
// a missing picture; rooted paths (a root, a drive) are looked for whole.
TEST_F(PictureLinksTest, FileNamesOnlyFindALinkByItsNameInTheRecordsFolder) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:blue BMP3:byname.bmp"));
    ASSERT_EQ(Place("byname.bmp"), 0);
    std::int16_t volume = 0;
    const std::int16_t folder = RegisterPath(referee::Folder(), -1, &volume, false);
    ASSERT_GT(folder, 0);
    struct Case {
        const char* path;
        bool namesOnly;
        std::int16_t status;
    };
    const Case cases[] = {
        {"Archive:Pictures:byname.bmp", false, kLinkMissing},
        {"Archive:Pictures:byname.bmp", true, kLinkOk},
        {"old/folder/byname.bmp", true, kLinkOk},
        {"/nowhere/byname.bmp", true, kLinkMissing},
        {"C:\\nowhere\\byname.bmp", true, kLinkMissing},
        {"\\\\server\\byname.bmp", true, kLinkMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(SetPictureFileRecordPath(box->pictureRecord, c.path));
        DerefHandleAs<PictureFileRecordHead>(box->pictureRecord)->directory = folder;
        SetPictureFileNameOnly(c.namesOnly);
        EXPECT_EQ(GetPictureLinkStatus(box, false), c.status);
    }
    EXPECT_EQ(MapFileErrorToLinkStatus(kErrorBadName), kLinkMissing);
    SetPictureFileNameOnly(false);
    EXPECT_EQ(MapFileErrorToLinkStatus(kErrorBadName), kErrorBadName);
}

// An update of a TIFF brings it back in the colours it was shown in (direct
// colour or the screen's), whatever the preferences now say for new ones,
// and leaves the preferences as they were.
TEST_F(PictureLinksTest, AnUpdatedTiffKeepsItsColourClass) {
    ASSERT_TRUE(referee::Run("convert -size 30x20 gradient:red-blue -compress None deep.tif"));
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* preferences = GetApplicationPreferences();
    for (const std::int16_t placedWith : {std::int16_t(1), std::int16_t(0)}) {
        SCOPED_TRACE(placedWith);
        preferences->colourTiffDepth = placedWith;
        ASSERT_EQ(Place("deep.tif"), 0);
        const std::uint8_t placedClass = box->pictureContentType;
        EXPECT_EQ(placedClass, placedWith ? 5 : 3);
        const std::int16_t now = static_cast<std::int16_t>(1 - placedWith);
        preferences->colourTiffDepth = now;
        ASSERT_EQ(UpdatePictureFromFile(box), 0);
        EXPECT_EQ(box->pictureContentType, placedClass);
        EXPECT_EQ(preferences->colourTiffDepth, now);
    }
    ForgetPreferenceRecords();
}

// A box that says the screen's colours while its data holds more than 8
// bits a pixel (24-bit data under colour class 3) is updated as the direct
// colour picture its data is.
TEST_F(PictureLinksTest, AnUpdateTakesDeepDataUnderTheScreensColoursAsDirectColour) {
    ASSERT_TRUE(referee::Run("convert -size 30x20 gradient:red-blue -compress None deepdata.tif"));
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* preferences = GetApplicationPreferences();
    preferences->colourTiffDepth = 1;
    ASSERT_EQ(Place("deepdata.tif"), 0);
    const auto bitCount = [this] {
        std::uint16_t bits = 0;
        std::memcpy(&bits, DerefHandleAs<const std::uint8_t>(box->content) + kBitmapInfoOffset + 14, sizeof bits);
        return bits;
    };
    ASSERT_EQ(box->pictureContentType, 5);
    ASSERT_GT(bitCount(), 8);
    box->pictureContentType = 3;
    preferences->colourTiffDepth = 0;
    ASSERT_EQ(UpdatePictureFromFile(box), 0);
    EXPECT_EQ(box->pictureContentType, 5);
    ASSERT_NE(box->content, kNoHandle);
    EXPECT_GT(bitCount(), 8);
    EXPECT_EQ(preferences->colourTiffDepth, 0);
    ForgetPreferenceRecords();
}

// An update brings a raster picture back at the kind of preview it had,
// full or reduced, though the preferences now say otherwise. (8-bit: blocks
// of 16-bit samples would overflow their sums and are never reduced.)
TEST_F(PictureLinksTest, AnUpdateKeepsAReducedOrFullPreview) {
    ASSERT_TRUE(referee::Run("convert -size 288x144 gradient:red-blue -depth 8 -density 144 -units PixelsPerInch "
                             "-compress None kind.tif"));
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* preferences = GetApplicationPreferences();
    preferences->flags24 &= static_cast<std::uint16_t>(~kAppFlagsScreenPreviews);
    for (const bool fullAtPlacing : {true, false}) {
        SCOPED_TRACE(fullAtPlacing);
        preferences->flags24 = static_cast<std::uint16_t>(fullAtPlacing ? preferences->flags24 | kAppFlagsFullPreviews
                                                                        : preferences->flags24 & ~kAppFlagsFullPreviews);
        ASSERT_EQ(Place("kind.tif"), 0);
        const Fixed factor = GetPictureResolutionFactor(box, false);
        EXPECT_NEAR(FixedToDouble(factor), fullAtPlacing ? 1.0 : 0.5, 0.02);
        preferences->flags24 ^= kAppFlagsFullPreviews;
        ASSERT_EQ(UpdatePictureFromFile(box), 0);
        EXPECT_EQ(GetPictureResolutionFactor(box, false), factor);
    }
    ForgetPreferenceRecords();
}

// Reading a document's pictures again imports them from their files,
// unchanged ones too; a picture whose file is gone keeps what the document
// gave it.
TEST_F(PictureLinksTest, ReadingADocumentsPicturesAgainTakesThemFromTheirFiles) {
    ASSERT_TRUE(referee::Run("convert -size 24x12 xc:blue BMP3:converted.bmp && "
                             "convert -size 8x8 xc:red BMP3:gone.bmp"));
    ASSERT_EQ(Place("converted.bmp"), 0);
    PictureBoxRecord* found = box;
    box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(400), Pt(100), Pt(500), Pt(200)}));
    SetCurrentItem(box);
    ASSERT_EQ(Place("gone.bmp"), 0);
    PictureBoxRecord* missing = box;
    ASSERT_EQ(std::remove(Path("gone.bmp").c_str()), 0);
    // What the reader left: data standing in for the pictures.
    for (PictureBoxRecord* b : {found, missing}) {
        DisposeHandleAndClear(&b->content);
        b->content = AllocateHandleClear(sizeof(ConvertedPictureHeader));
        SetPictureFrameField(b, {0, 0, 200, 200});
    }
    const Handle stood = missing->content;
    SetCurrentItem(nullptr);
    RereadDocumentPictures(CurrentDocumentSlot);
    EXPECT_EQ(GetPictureFrameField(found).right, 24) << "read again from its file";
    EXPECT_EQ(GetPictureFrameField(found).bottom, 12);
    EXPECT_EQ(missing->content, stood) << "the missing picture keeps its data";
    EXPECT_EQ(GetPictureFrameField(missing).right, 200);
    EXPECT_EQ(CurrentItem, nullptr);
}

// An update takes an earlier box's picture when that box links the file the
// updated box finds, however the two records name it: by its full path, or
// by its folder and name.
TEST_F(PictureLinksTest, AnUpdateSharesWithABoxNamingTheSameFileAnotherWay) {
    ASSERT_TRUE(referee::Run("convert -size 20x10 xc:blue BMP3:named.bmp"));
    ASSERT_EQ(Place("named.bmp"), 0);
    PictureBoxRecord* second =
        AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(400), Pt(100), Pt(600), Pt(300)}));
    SetCurrentItem(second);
    ASSERT_EQ(Place("named.bmp"), 0);
    SetCurrentItem(nullptr);
    PictureBoxRecord* earlier = nullptr;
    for (ItemRecord* item = ItemAt(GetSpreadByIndex(1)->next); item && !earlier; item = ItemAt(item->next))
        if (item == box || item == second) earlier = AsPictureBox(item);
    PictureBoxRecord* later = earlier == box ? second : box;
    std::int16_t volume = 0;
    const std::int16_t folder = RegisterPath(referee::Folder(), -1, &volume, false);
    ASSERT_GT(folder, 0);
    ASSERT_TRUE(SetPictureFileRecordPath(later->pictureRecord, "named.bmp"));
    DerefHandleAs<PictureFileRecordHead>(later->pictureRecord)->directory = folder;
    ASSERT_FALSE(IsPictureFileShared(later)) << "the records differ";
    // The earlier box's data, marked so that a copy of it is told apart
    // from the file read again.
    LoadPictureData(earlier, 0);
    DerefHandleAs<ConvertedPictureHeader>(earlier->content)->frameRight = 33;
    ASSERT_EQ(UpdatePictureFromFile(later), 0);
    EXPECT_EQ(GetPictureFrameField(later).right, 33) << "the earlier box's picture";
    EXPECT_STREQ(GetPictureFileRecordPath(later->pictureRecord), Path("named.bmp").c_str());
    EXPECT_EQ(CurrentItem, nullptr);
}

}  // namespace

// Picture boxes: the purge list, loading and taking over picture data,
// cache invalidation and placement (fit, centre, move within limits).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../model/model_fixture.h"
#include "colour/print_settings.h"
#include "geometry/paths/path_record.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_operations.h"
#include "model/item_region_services.h"
#include "model/item_services.h"
#include "model/master_compare.h"
#include "model/item_rewrap.h"
#include "model/memory_purge.h"
#include "model/runaround.h"
#include "model/tagged_data.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "model/item_invalidation.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/metafile_import.h"
#include "pictures/picture_box.h"
#include "platform/offscreen.h"
#include "pictures/picture_display.h"
#include "pictures/picture_placement.h"
#include "print/print_records.h"
#include "shell/tool_defaults.h"
#include "shell/tools.h"
#include "text/undo_record.h"

namespace {

// A packed 24-bit DIB of one colour.
std::vector<std::uint8_t> SolidDib(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(rowBytes * height), 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = dib.data() + 40 + y * rowBytes + x * 3;
            p[0] = b, p[1] = g, p[2] = r;
        }
    return dib;
}

class PictureBoxTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
    }
    PictureBoxRecord* NewBox(FixedRect rect = {Pt(100), Pt(100), Pt(300), Pt(300)}) {
        return AsPictureBox(AddBox(spread, kItemPictureBox, rect));
    }
    // A box showing a picture of the file `path` (a record with bounds of
    // the picture's pixels at 72 dpi).
    PictureBoxRecord* BoxWithPicture(const char* path, int width = 10, int height = 6) {
        PictureBoxRecord* box = NewBox();
        const std::vector<std::uint8_t> dib = SolidDib(width, height, 200, 10, 10);
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        EXPECT_NE(box->content, kNoHandle);
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeBmp;
        head.boundsBottom = IntToFixed(height);
        head.boundsRight = IntToFixed(width);
        box->pictureRecord = NewPictureFileRecord(head, path);
        ResetPictureFieldsForImport(box);
        LoadPictureData(box, 0);
        return box;
    }
    SpreadRecord* spread = nullptr;
};

TEST_F(PictureBoxTest, TheFileRecordIsThirtyNineBytesPlusThePathAndFollowsItsPath) {
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeTiff;
    Handle record = NewPictureFileRecord(head, "/a/b.tif");
    ASSERT_NE(record, kNoHandle);
    EXPECT_EQ(GetHandleSize(record), 39 + 8);
    EXPECT_STREQ(GetPictureFileRecordPath(record), "/a/b.tif");
    ASSERT_TRUE(SetPictureFileRecordPath(record, "/c.tif"));
    EXPECT_EQ(GetHandleSize(record), 39 + 6);
    EXPECT_STREQ(GetPictureFileRecordPath(record), "/c.tif");
    EXPECT_EQ(GetPictureFileRecordHead(record).fileType, kPictureTypeTiff);
    // A record without its terminating zero has no path rather than one read past its end.
    ResizeHandle(record, 39);
    DerefHandleAs<char>(record)[38] = 'x';
    EXPECT_STREQ(GetPictureFileRecordPath(record), "");
    FreeHandle(record);
}

TEST_F(PictureBoxTest, LoadingKeepsThePurgeListInOrderOfUse) {
    PictureBoxRecord* a = BoxWithPicture("/p/a.bmp");
    PictureBoxRecord* b = BoxWithPicture("/p/b.bmp");
    EXPECT_EQ(GetPictureLruHead(), b);
    EXPECT_EQ(LoadPictureData(a, 0), 0);
    EXPECT_EQ(GetPictureLruHead(), a) << "loaded data in memory moves the box to the head";
    EXPECT_EQ(GetRecentPictureData(), a->content);
    EXPECT_EQ(ItemAt(a->purgeNext), b);
    EXPECT_EQ(ItemAt(b->purgePrevious), a);
    const ShortRect frame = GetPictureFrameField(a);
    EXPECT_EQ(frame.right, 10);
    EXPECT_EQ(frame.bottom, 6);

    PictureBoxRecord* empty = NewBox();
    EXPECT_EQ(LoadPictureData(empty, 0), 0);
    EXPECT_EQ(empty->content, kNoHandle);
    EXPECT_FALSE(IsOnPictureLru(empty)) << "an empty box stays empty and off the list";

    // A box that still holds something stays listed.
    RemoveFromPictureLru(a);
    EXPECT_TRUE(IsOnPictureLru(a));
    // Deleting a box takes it off the list, so the list never names a freed record.
    DisposeItem(b, false);
    EXPECT_EQ(GetPictureLruHead(), a);
    EXPECT_EQ(a->purgeNext, kNoItem);
    DisposeItem(a, false);
    EXPECT_EQ(GetPictureLruHead(), nullptr);
}

// A disk copy that cannot be read answers the file's error, not a memory
// failure, and leaves the box without data.
TEST_F(PictureBoxTest, AnUnreadableDiskCopyAnswersTheFilesError) {
    PictureBoxRecord* box = NewBox();
    box->contentReference = 5;  // a block of a document file this document does not have
    EXPECT_EQ(LoadPictureData(box, 0), -43);
    EXPECT_EQ(GetPictureFileErrorWord(), -43);
    EXPECT_EQ(box->content, kNoHandle);
    box->contentReference = 0;
}

TEST_F(PictureBoxTest, IdenticalDataIsTakenOverFromTheBoxThatHoldsIt) {
    struct Case {
        const char* name;
        const char* secondPath;
        std::uint8_t contrastKind;
        Fixed secondFactor;
        bool takesOver;
        bool printProxy = false;
        std::int16_t outputMode = 0;
    };
    const Case cases[] = {
        {"same file and factors", "/p/same.bmp", 0, kFixedOne, true},
        {"another file", "/p/other.bmp", 0, kFixedOne, false},
        {"a custom contrast table", "/p/same.bmp", 3, kFixedOne, false},
        {"other resolution factors", "/p/same.bmp", 0, 2 * kFixedOne, false},
        {"a print proxy on screen", "/p/same.bmp", 0, kFixedOne, true, true, 0},
        {"a print proxy while printing", "/p/same.bmp", 0, kFixedOne, false, true, 3},
        {"a print proxy on a printer that is not PostScript", "/p/same.bmp", 0, kFixedOne, false, true, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* giver = BoxWithPicture("/p/same.bmp");
        PictureBoxRecord* taker = BoxWithPicture(c.secondPath);
        ASSERT_EQ(WritePictureDataToScratch(giver), 0);
        ASSERT_EQ(WritePictureDataToScratch(taker), 0);
        DisposeHandleAndClear(&taker->content);
        taker->pictureSettings[picture_fields::kContrastKind] = c.contrastKind;
        SetPictureField(taker, picture_fields::kResolutionH, c.secondFactor);
        if (c.printProxy) {
            Handle proxy = AllocateHandle(4);
            ASSERT_EQ(SetTaggedData(TaggedItem(taker), kTaggedContent, MakeTag("VZNP"), proxy), kTaggedDone);
            FreeHandle(proxy);
        }
        const Handle held = giver->content;
        const std::int32_t size = GetHandleSize(held);
        SetOutputMode(c.outputMode);
        EXPECT_EQ(LoadPictureData(taker, 0), 0);
        SetOutputMode(0);
        ASSERT_NE(taker->content, kNoHandle);
        EXPECT_EQ(taker->content == held, c.takesOver);
        EXPECT_EQ(giver->content == kNoHandle, c.takesOver);
        // The giver gets its data again when it needs it (its disk copy, or
        // taken back from the box that holds it now).
        EXPECT_EQ(LoadPictureData(giver, 0), 0);
        ASSERT_NE(giver->content, kNoHandle);
        EXPECT_EQ(GetHandleSize(giver->content), size);
        DisposeItem(giver, false);
        DisposeItem(taker, false);
    }
}

// A metafile loaded for a document of a format before 65 takes its frame
// from its own extent; a current document's keeps the stored frame.
TEST_F(PictureBoxTest, AnOlderDocumentsMetafileTakesItsFrameFromItsExtent) {
    for (const std::uint8_t revision : {std::uint8_t{63}, std::uint8_t{65}}) {
        SCOPED_TRACE(int(revision));
        PictureBoxRecord* box = NewBox();
        box->content = MakePlaceholderPicture(ShortRect{0, 0, 120, 80}, "a", "b");
        ASSERT_NE(box->content, kNoHandle);
        auto* head = DerefHandleAs<ConvertedPictureHeader>(box->content);
        ASSERT_EQ(head->kind, kPictureKindMetafile);
        const ShortRect own{head->frameLeft, head->frameTop, head->frameRight, head->frameBottom};
        head->frameRight = 7, head->frameBottom = 7;
        ASSERT_EQ(WritePictureDataToScratch(box), 0);
        DisposeHandleAndClear(&box->content);
        const std::uint8_t kept = CurrentDocument->formatRevision;
        CurrentDocument->formatRevision = revision;
        EXPECT_EQ(LoadPictureData(box, 0), 0);
        CurrentDocument->formatRevision = kept;
        ASSERT_NE(box->content, kNoHandle);
        const ShortRect frame = GetPictureFrameField(box);
        if (revision < 65) {
            EXPECT_EQ(frame, own) << "the metafile's own extent";
        } else {
            EXPECT_EQ(frame, (ShortRect{0, 0, 7, 7})) << "as stored";
        }
        DisposeItem(box, false);
    }
}

TEST_F(PictureBoxTest, CachesGoByTheChangeAndThePixelClass) {
    struct Case {
        const char* name;
        std::uint8_t pixelClass;
        std::uint16_t flags;
        bool previewGoes;
        bool masked = false;
    };
    const Case cases[] = {
        {"colour of a colour picture", 5, kPictureChangeColor, true},
        {"colour of a masked colour picture", 5, kPictureChangeColor, false, true},
        {"document colours of a masked colour picture", 5, kPictureChangeDocumentColors, true, true},
        {"view scale", 1, kPictureChangeViewScale, true},
        {"geometry", 5, kPictureChangeGeometry, true},
        {"colour of a one-bit picture", 1, kPictureChangeColor, false},
        {"colour of a grey picture", 2, kPictureChangeColor, true},
        {"document colours of a grey picture", 2, kPictureChangeDocumentColors, true},
        {"offset alone", 5, kPictureChangeOffset, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = BoxWithPicture("/p/a.bmp");
        box->pictureContentType = c.pixelClass;
        // The class as placed, not as the data would give it.
        PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewClassValid);
        GetPictureColorClass(box);
        box->renderOffscreen = AllocateHandle(16);
        if (c.masked) {
            // A preview buffer that carries a transparency mask.
            FreeHandle(box->renderOffscreen);
            box->renderOffscreen = NewOffscreenBuffer(0x1400 | kFormatDirect | 32, PackPoint(0, 0), PackPoint(4, 4), 0, kNoHandle,
                                                      false, 0, nullptr);
            ASSERT_NE(box->renderOffscreen, 0u);
            auto* buffer = DerefHandleAs<OffscreenBuffer>(box->renderOffscreen);
            buffer->format = static_cast<PixelFormat>(buffer->format | kFormatMaskSlot);
            buffer->maskPointer = buffer->maskSlot;
        }
        InvalidatePictureCaches(box, c.flags);
        EXPECT_EQ(box->renderOffscreen == 0, c.previewGoes);
        if (c.masked && box->renderOffscreen) {
            auto* buffer = DerefHandleAs<OffscreenBuffer>(box->renderOffscreen);
            buffer->format = static_cast<PixelFormat>(buffer->format & ~kFormatMaskSlot);
            buffer->maskPointer = nullptr;
        }
        DisposeItem(box, false);
    }
    // Box 0 reaches every listed box.
    PictureBoxRecord* a = BoxWithPicture("/p/a.bmp");
    PictureBoxRecord* b = BoxWithPicture("/p/b.bmp");
    a->renderOffscreen = AllocateHandle(16);
    b->renderOffscreen = AllocateHandle(16);
    b->visibleCaches[0] = AllocateHandle(16);
    InvalidatePictureCaches(nullptr, kPictureChangeViewScale);
    EXPECT_EQ(a->renderOffscreen, 0u);
    EXPECT_EQ(b->renderOffscreen, 0u);
    EXPECT_EQ(b->visibleCaches[0], 0u);
}

// A box whose stored colour class says nothing takes the class from its
// data's headers; a stored class stands as it was placed; no data, no class.
TEST_F(PictureBoxTest, AnUnclassifiedPictureTakesItsPixelClassFromItsData) {
    // A one-bit black-and-white DIB, 8 x 2.
    std::vector<std::uint8_t> lineArt(40 + 8 + 8, 0);
    const std::int32_t fields[] = {40, 8, 2};
    std::memcpy(lineArt.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 1};
    std::memcpy(lineArt.data() + 12, planesBits, sizeof planesBits);
    std::memset(lineArt.data() + 44, 0xFF, 3);
    struct Case {
        const char* name;
        std::uint8_t stored;
        std::uint8_t spare;  // the byte after the class, read with it
        bool oneBit;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {"24-bit data, unclassified", 0, 0, false, 5},
        {"one-bit data, unclassified", 0, 0, true, 1},
        {"24-bit data stored as grey", 2, 0, false, 2},
        {"one-bit data stored as indexed", 3, 0, true, 3},
        {"class 0 beside a set spare byte stands", 0, 3, false, 0},
        {"the spare byte does not enter the class", 2, 3, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = BoxWithPicture("/p/a.bmp");
        if (c.oneBit) {
            FreeHandle(box->content);
            box->content = MakePictureDataFromPackedDib(lineArt.data(), lineArt.size());
            ASSERT_NE(box->content, kNoHandle);
        }
        box->pictureContentType = c.stored;
        box->pictureStorageKind = c.spare;
        PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewClassValid);
        EXPECT_EQ(GetPictureColorClass(box), c.expected);
        // Cached: a later change of the stored class is not seen.
        box->pictureContentType = 4;
        EXPECT_EQ(GetPictureColorClass(box), c.expected);
        DisposeItem(box, false);
    }
    PictureBoxRecord* empty = NewBox();
    EXPECT_EQ(GetPictureColorClass(empty), 0);
}

// A refresh works the class out again from the data, whatever was stored
// or cached, and keeps it in the box; the preview of an EPS picture does
// not make the picture raster, nor does a box without data change.
TEST_F(PictureBoxTest, ARefreshTakesTheColourClassFromTheData) {
    std::vector<std::uint8_t> lineArt(40 + 8 + 8, 0);
    const std::int32_t fields[] = {40, 8, 2};
    std::memcpy(lineArt.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 1};
    std::memcpy(lineArt.data() + 12, planesBits, sizeof planesBits);
    std::memset(lineArt.data() + 44, 0xFF, 3);
    struct Case {
        const char* name;
        std::uint32_t type;
        std::uint16_t recordFlags;
        bool oneBit;
        std::uint8_t stored;
        std::uint16_t expectedClass;
        std::uint8_t expectedStored;
    };
    const Case cases[] = {
        {"24-bit data stored as grey", kPictureTypeBmp, 0, false, 2, 5, 5},
        {"one-bit data stored as indexed", kPictureTypeBmp, 0, true, 3, 1, 1},
        {"EPS preview", kPictureTypeEpsf, 0, false, 0, 5, 0},
        {"EPS marked raster", kPictureTypeEpsp, kPictureRecordRaster, true, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = BoxWithPicture("/p/a.bmp");
        if (c.oneBit) {
            FreeHandle(box->content);
            box->content = MakePictureDataFromPackedDib(lineArt.data(), lineArt.size());
            ASSERT_NE(box->content, kNoHandle);
        }
        auto* head = DerefHandleAs<PictureFileRecordHead>(box->pictureRecord);
        head->fileType = c.type;
        head->flags = c.recordFlags;
        box->pictureContentType = c.stored;
        if (c.stored != 0) { EXPECT_EQ(GetPictureColorClass(box), c.stored) << "cached from the stored class"; }
        PreviewWord(box) = 7;
        RefreshPictureColorClass(box);
        EXPECT_EQ(PreviewWord(box), 0);
        EXPECT_EQ(GetPictureColorClass(box), c.expectedClass);
        EXPECT_EQ(box->pictureContentType, c.expectedStored);
        DisposeItem(box, false);
    }
    PictureBoxRecord* empty = NewBox();
    empty->pictureContentType = 3;
    RefreshPictureColorClass(empty);
    EXPECT_EQ(empty->pictureContentType, 3);
}

TEST_F(PictureBoxTest, ClearingAPictureResetsTheFieldsAndKeepsTheBox) {
    PictureBoxRecord* box = BoxWithPicture("/p/a.bmp");
    SetPictureField(box, picture_fields::kScaleH, 3 * kFixedOne);
    SetPictureField(box, picture_fields::kOffsetH, Pt(12));
    box->pictureFlags |= kPictureNegative | kPictureGreeked;
    SetPictureColor(box, 5);
    box->pictureContentType = 2;
    box->pictureStorageKind = 3;
    ClearPictureFromBox(box);
    EXPECT_EQ(box->content, kNoHandle);
    // The class and the byte read with it go with the picture.
    EXPECT_EQ(box->pictureContentType, 0);
    EXPECT_EQ(box->pictureStorageKind, 0);
    EXPECT_EQ(box->pictureRecord, kNoHandle);
    EXPECT_EQ(GetPictureScale(box, false), kFixedOne);
    EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), 0);
    EXPECT_EQ(box->pictureFlags & (kPictureNegative | kPictureGreeked), 0);
    EXPECT_EQ(box->pictureFlags & 0xFF, 0xFF);
    EXPECT_EQ(GetPictureColor(box), 1);
    EXPECT_EQ(GetPictureField(box, picture_fields::kScreenAngle), IntToFixed(45));
    EXPECT_EQ(GetPictureFrameField(box), (ShortRect{0, 0, 0, 0}));
    EXPECT_FALSE(IsOnPictureLru(box));
}

// The removed picture goes to the undo slots, but only for an undo step of
// this box: clearing another box later must not put its picture where the
// first box's Undo takes its own back from.
TEST_F(PictureBoxTest, ClearingHandsThePictureToThisBoxsUndoStepOnly) {
    PictureBoxRecord* first = BoxWithPicture("/p/first.bmp");
    const Handle data = first->content, record = first->pictureRecord;
    SetCurrentItem(first);
    PrepareUndo(kUndoDeletion);
    ClearPictureFromBox(first);
    EXPECT_EQ(UndoState.contentSlots[0], data);
    EXPECT_EQ(UndoState.contentSlots[1], record);
    EXPECT_EQ(first->content, kNoHandle);
    EXPECT_EQ(first->pictureRecord, kNoHandle);

    PictureBoxRecord* second = BoxWithPicture("/p/second.bmp");
    ClearPictureFromBox(second);
    EXPECT_EQ(UndoState.contentSlots[0], data) << "the first box's Undo keeps its picture";
    EXPECT_EQ(UndoState.contentSlots[1], record);
    EXPECT_STREQ(GetPictureFileRecordPath(UndoState.contentSlots[1]), "/p/first.bmp");
    EXPECT_EQ(second->content, kNoHandle);
    PrepareUndo(kUndoNothing);
}

// A picture whose data cannot be read ends the step being recorded: an
// Undo could only put back a record without its picture.
TEST_F(PictureBoxTest, ClearingAPictureThatCannotBeReadDropsTheUndoStep) {
    PictureBoxRecord* box = NewBox();
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeBmp;
    box->pictureRecord = NewPictureFileRecord(head, "/p/gone.bmp");
    box->contentReference = 5;  // a block of a document file this document does not have
    SetCurrentItem(box);
    PrepareUndo(kUndoDeletion);
    ClearPictureFromBox(box);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
    EXPECT_EQ(UndoState.undoItem, nullptr);
    EXPECT_EQ(UndoState.contentSlots[1], kNoHandle);
    EXPECT_EQ(box->pictureRecord, kNoHandle);
    EXPECT_EQ(box->contentReference, 0);
}

// On a master item's copy the mark that its picture equals the master's
// goes with the picture; on other boxes the same bit is left alone.
TEST_F(PictureBoxTest, ClearingAMasterCopysPictureDropsItsKnownEqualMark) {
    for (const std::uint16_t master : {std::uint16_t{3}, std::uint16_t{0}}) {
        PictureBoxRecord* box = BoxWithPicture("/p/m.bmp");
        box->masterItemNumber = master;
        box->cacheFlags |= kMarkPictureKnownEqual;
        ClearPictureFromBox(box);
        EXPECT_EQ((box->cacheFlags & kMarkPictureKnownEqual) != 0, master == 0) << master;
    }
}

// Fitting: the fitting rectangle is the content area grown by a point on
// each side; proportional fits take the smaller scale and centre.
TEST_F(PictureBoxTest, FittingAndCentringFollowTheContentArea) {
    struct Case {
        const char* name;
        int width, height;   // the picture at 100 %, in points
        double angle;
        bool centreOnly, proportional;
        double scaleH, scaleV, offsetH, offsetV;
    };
    // The box is 202 points square with no frame: a 200-point content area.
    const Case cases[] = {
        {"proportional", 100, 50, 0, false, true, 2.02, 2.02, -1, 49.5},
        {"not proportional", 100, 50, 0, false, false, 2.02, 4.04, -1, -1},
        {"centred keeps the scales", 100, 50, 0, true, false, 1.0, 1.0, 50, 75},
        {"a tiny picture stops at 1000 %", 2, 2, 0, false, true, 10.0, 10.0, 90, 90},
        // 10 % is 0x1999, a little less than a tenth.
        {"a huge picture stops at 10 %", 20000, 20000, 0, false, true, 0.1, 0.1, -899.908, -899.908},
        {"a quarter turn exchanges width and height", 50, 100, 90, false, false, 4.04, 2.02, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = NewBox({Pt(100), Pt(100), Pt(302), Pt(302)});
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeTiff;
        head.boundsBottom = IntToFixed(c.height);
        head.boundsRight = IntToFixed(c.width);
        box->pictureRecord = NewPictureFileRecord(head, "/p/f.tif");
        SetPictureField(box, picture_fields::kAngle, static_cast<Fixed>(c.angle * 65536));
        FitPictureToBox(box, c.centreOnly, c.proportional, true, false);
        EXPECT_NEAR(FixedToDouble(GetPictureScale(box, false)), c.scaleH, 0.001);
        EXPECT_NEAR(FixedToDouble(GetPictureScale(box, true)), c.scaleV, 0.001);
        EXPECT_NEAR(FixedToDouble(GetPictureField(box, picture_fields::kOffsetH)), c.offsetH, 0.01);
        EXPECT_NEAR(FixedToDouble(GetPictureField(box, picture_fields::kOffsetV)), c.offsetV, 0.01);
        EXPECT_FALSE(FitPictureToBox(box, c.centreOnly, c.proportional, true, false)) << "a second fit changes nothing";
        DisposeItem(box, false);
    }
}

TEST_F(PictureBoxTest, FittingForOutputIsNotClamped) {
    PictureBoxRecord* box = NewBox({Pt(100), Pt(100), Pt(302), Pt(302)});
    PictureFileRecordHead head{};
    head.boundsBottom = head.boundsRight = IntToFixed(2);
    box->pictureRecord = NewPictureFileRecord(head, "/p/f.tif");
    FitPictureToBox(box, false, true, true, true);
    EXPECT_NEAR(FixedToDouble(GetPictureScale(box, false)), 101.0, 0.01);
}

// A fit for output grows the 200-point content area by 2 points a side
// only while a job prints pictures at full resolution (Normal output).
TEST_F(PictureBoxTest, FittingForFullResolutionOutputGrowsByTwoPoints) {
    if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
    PrintSettingsRecord& settings = *PrintSettings();
    const std::uint32_t savedFlags = settings.jobFlags;
    const std::int16_t savedMode = GetOutputMode();
    struct Case {
        const char* name;
        std::int16_t mode;
        std::uint32_t output;  // 1 Normal, 2 Low Resolution, 0 Rough
        bool forOutput;
        double scale;
    } const cases[] = {
        {"on screen", kOutputScreen, 1, true, 101.0},
        {"PostScript, Normal", 3, 1, true, 102.0},
        {"another printer, Normal", -2, 1, true, 102.0},
        {"PostScript, Low Resolution", 3, 2, true, 101.0},
        {"PostScript, Rough", 3, 0, true, 101.0},
        {"offscreen rendering", kOutputOffscreen, 1, true, 101.0},
        {"not for output while printing", 3, 1, false, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = NewBox({Pt(100), Pt(100), Pt(302), Pt(302)});
        PictureFileRecordHead head{};
        head.boundsBottom = head.boundsRight = IntToFixed(2);
        box->pictureRecord = NewPictureFileRecord(head, "/p/f.tif");
        settings.jobFlags = (savedFlags & ~kJobOutputMask) | (c.output << 22);
        SetOutputMode(c.mode);
        FitPictureToBox(box, false, true, true, c.forOutput);
        SetOutputMode(savedMode);
        EXPECT_NEAR(FixedToDouble(GetPictureScale(box, false)), c.scale, 0.01);
        DisposeItem(box, false);
    }
    settings.jobFlags = savedFlags;
}

TEST_F(PictureBoxTest, MovingStopsAtTheLimits) {
    PictureBoxRecord* box = BoxWithPicture("/p/a.bmp", 100, 50);
    SetCurrentItem(box);
    const PictureOffsetLimits limits = GetPictureOffsetLimits(box, false);
    EXPECT_EQ(limits.minimumH, -Pt(101));
    EXPECT_EQ(limits.maximumH, Pt(199)) << "the content area is the box less a point on each side";
    EXPECT_EQ(limits.minimumV, -Pt(51));
    EXPECT_TRUE(MovePictureContent(Pt(5), Pt(-3)));
    EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), Pt(5));
    EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetV), Pt(-3));
    EXPECT_TRUE(MovePictureContent(Pt(1000), 0));
    EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), limits.maximumH);
    EXPECT_FALSE(MovePictureContent(Pt(10), 0)) << "a second move past the limit changes nothing";
    Fixed h = 0, v = 0;
    GetPictureOffset(box, &h, &v);
    EXPECT_NEAR(FixedToDouble(h), FixedToDouble(limits.maximumH), 0.01);
    SetCurrentItem(nullptr);
}

// The picture goes as far as just outside the content area on either
// side at the size it is shown: its scale counts.
TEST_F(PictureBoxTest, TheLimitsFollowThePicturesScale) {
    struct Case {
        double scale;
        Fixed minimumH, minimumV;
    } const cases[] = {{1.0, -Pt(101), -Pt(51)}, {2.0, -Pt(201), -Pt(101)}, {0.5, -Pt(51), -Pt(26)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        PictureBoxRecord* box = BoxWithPicture("/p/s.bmp", 100, 50);
        SetPictureField(box, picture_fields::kScaleH, static_cast<Fixed>(c.scale * 65536));
        SetPictureField(box, picture_fields::kScaleV, static_cast<Fixed>(c.scale * 65536));
        const PictureOffsetLimits limits = GetPictureOffsetLimits(box, false);
        EXPECT_EQ(limits.minimumH, c.minimumH);
        EXPECT_EQ(limits.minimumV, c.minimumV);
        EXPECT_EQ(limits.maximumH, Pt(199)) << "the far side does not depend on the picture";
        DisposeItem(box, false);
    }
}

PictureBoxRecord* gWatchedBox = nullptr;
std::vector<Fixed> gOffsetsAtInvalidation;
std::vector<std::int16_t> gUndoKinds;

// A picture that shows beyond its box (no clipping, or a clipping that may
// extend) is erased where it stood before it moves; one kept to the box is
// only drawn where it stands after, also by a fit without redraw. A fit
// that changes something ends the pending undo step.
TEST_F(PictureBoxTest, AMoveOrFitErasesAPictureShownBeyondItsBoxFirst) {
    ScreenInvalidationHooks screen;
    screen.isSpreadInView = [](std::int16_t) { return true; };
    screen.invalidateArea = [](std::int16_t, const ShortRect&) {
        gOffsetsAtInvalidation.push_back(GetPictureField(gWatchedBox, picture_fields::kOffsetH));
    };
    SetScreenInvalidationHooks(screen);
    const UndoRecordingHooks keptUndo = GetUndoRecordingHooks();
    UndoRecordingHooks undo = keptUndo;
    undo.prepareUndo = [](std::int16_t kind) { gUndoKinds.push_back(kind); };
    SetUndoRecordingHooks(undo);
    for (const std::uint8_t clipping : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(int(clipping));
        PictureBoxRecord* box = BoxWithPicture("/p/e.bmp", 100, 50);
        box->clippingType = clipping;
        gWatchedBox = box;
        SetCurrentItem(box);
        gOffsetsAtInvalidation.clear();
        ASSERT_TRUE(MovePictureContent(Pt(5), 0));
        const bool erasedFirst = !gOffsetsAtInvalidation.empty() && gOffsetsAtInvalidation.front() == 0;
        EXPECT_EQ(erasedFirst, clipping == 0);
        gOffsetsAtInvalidation.clear();
        gUndoKinds.clear();
        ASSERT_TRUE(FitPictureToBox(box, true, false, false, false));
        EXPECT_EQ(!gOffsetsAtInvalidation.empty() && gOffsetsAtInvalidation.front() == Pt(5), clipping == 0);
        EXPECT_EQ(gUndoKinds, std::vector<std::int16_t>{kUndoNothing});
        gUndoKinds.clear();
        gOffsetsAtInvalidation.clear();
        const Fixed centred = GetPictureField(box, picture_fields::kOffsetH);
        ASSERT_TRUE(FitPictureToBox(box, false, true, true, false));
        EXPECT_TRUE(gUndoKinds.empty()) << "a fit without redraw leaves the tool state";
        EXPECT_EQ(!gOffsetsAtInvalidation.empty() && gOffsetsAtInvalidation.front() == centred, clipping == 0)
            << "where a picture shown beyond its box stood goes also when the caller redraws the new place";
        SetCurrentItem(nullptr);
        DisposeItem(box, false);
    }
    SetUndoRecordingHooks(keptUndo);
    SetScreenInvalidationHooks({});
}

// What the marks and the window saw of a move or fit: 'H' marks taken
// down, 'S' drawn again, 'U' the window painted without them, each with the
// horizontal offset at that moment.
std::vector<std::pair<char, Fixed>> gMarkSteps;

// A picture kept to its box has the selection marks taken down while it
// moves or fits and drawn again after; a move paints the window before the
// marks come back and leaves the view's origin as it found it. A picture
// erased first (its clipping not kept to the box) leaves the marks to the
// repaint.
TEST_F(PictureBoxTest, MarksComeDownAroundAMoveOrFitOfAPictureKeptToItsBox) {
    ItemRegionServices& services = GetItemRegionServices();
    const ItemRegionServices kept = services;
    services.drawSelectionMarks = [](std::int16_t, bool show) {
        gMarkSteps.push_back({show ? 'S' : 'H', GetPictureField(gWatchedBox, picture_fields::kOffsetH)});
    };
    services.updateWindowWithoutMarks = [] {
        gMarkSteps.push_back({'U', GetPictureField(gWatchedBox, picture_fields::kOffsetH)});
    };
    using Steps = std::vector<std::pair<char, Fixed>>;
    for (const std::uint8_t clipping : {std::uint8_t{1}, std::uint8_t{0}}) {
        SCOPED_TRACE(int(clipping));
        PictureBoxRecord* box = BoxWithPicture("/p/m.bmp", 100, 50);
        box->clippingType = clipping;
        gWatchedBox = box;
        SetCurrentItem(box);
        ResetViewOrigin();
        gMarkSteps.clear();
        ASSERT_TRUE(MovePictureContent(Pt(5), 0));
        const Steps moved = clipping ? Steps{{'H', 0}, {'U', Pt(5)}, {'S', Pt(5)}} : Steps{};
        EXPECT_EQ(gMarkSteps, moved);
        EXPECT_EQ(GetCurrentSpreadOrigin(), 0u) << "the move drew from the spread's origin and put the view's back";
        gMarkSteps.clear();
        EXPECT_FALSE(MovePictureContent(0, 0));
        EXPECT_TRUE(gMarkSteps.empty()) << "no move, no marks";
        ASSERT_TRUE(FitPictureToBox(box, true, false, false, false));
        const Fixed centred = GetPictureField(box, picture_fields::kOffsetH);
        const Steps fitted = clipping ? Steps{{'H', Pt(5)}, {'S', centred}} : Steps{};
        EXPECT_EQ(gMarkSteps, fitted);
        gMarkSteps.clear();
        ASSERT_TRUE(FitPictureToBox(box, false, true, true, false));
        EXPECT_TRUE(gMarkSteps.empty()) << "a fit without redraw leaves the marks";
        SetCurrentItem(nullptr);
        DisposeItem(box, false);
    }
    services = kept;
}

struct RewrapCall {
    ItemRecord* item;
    bool withOldArea;
};
std::vector<RewrapCall> gRewraps;

// Moving or fitting a picture whose runaround follows it rewraps the text
// on the spread: a move with the area from before the move, a fit over the
// whole new area. An Item runaround does not follow the picture.
TEST_F(PictureBoxTest, MovingOrFittingAPictureRewrapsTheTextRoundIt) {
    AddStoryBox(spread, {Pt(50), Pt(50), Pt(400), Pt(400)});
    const ItemRewrapHooks kept = GetItemRewrapHooks();
    SetItemRewrapHooks({[](ItemRecord* item, const ShapeRegion* oldArea, bool) {
        gRewraps.push_back({item, oldArea != nullptr});
    }});
    for (const std::uint8_t runaround : {kRunaroundPictureBounds, kRunaroundItem}) {
        SCOPED_TRACE(int(runaround));
        PictureBoxRecord* box = BoxWithPicture("/p/w.bmp", 100, 50);
        box->runaroundType = runaround;
        SetCurrentItem(box);
        gRewraps.clear();
        ASSERT_TRUE(MovePictureContent(Pt(5), 0));
        ASSERT_TRUE(FitPictureToBox(box, false, true, false, false));
        if (runaround == kRunaroundItem) {
            EXPECT_TRUE(gRewraps.empty());
        } else {
            ASSERT_EQ(gRewraps.size(), 2u);
            EXPECT_EQ(gRewraps[0].item, box);
            EXPECT_TRUE(gRewraps[0].withOldArea);
            EXPECT_EQ(gRewraps[1].item, box);
            EXPECT_FALSE(gRewraps[1].withOldArea);
        }
        SetCurrentItem(nullptr);
    }
    SetItemRewrapHooks(kept);
}

// Turning a box leaves the offsets the palette shows as they were set: the
// picture's place in the box is not taken onto the spread and back.
TEST_F(PictureBoxTest, ATurnedBoxShowsTheOffsetsAsSet) {
    PictureBoxRecord* box = BoxWithPicture("/p/a.bmp", 100, 50);
    SetPictureField(box, picture_fields::kOffsetH, Pt(7));
    for (const double angle : {30.0, 45.0, 123.0, -60.0}) {
        SCOPED_TRACE(angle);
        box->angle = static_cast<Fixed>(angle * 65536);
        InvalidateItemCaches(box, 0xFFFF);
        Fixed h = 0, v = 0;
        GetPictureOffset(box, &h, &v);
        EXPECT_EQ(h, Pt(7));
        EXPECT_EQ(v, 0);
    }
    DisposeItem(box, false);
}

// A turned picture's limits are measured from the content corner, as its
// offsets are: the same box and picture give the same limits wherever the
// box stands on the page (its corner's distance from the page's would
// otherwise shift them).
TEST_F(PictureBoxTest, ATurnedPicturesLimitsDoNotDependOnWhereTheBoxStands) {
    std::vector<PictureOffsetLimits> found;
    for (const Fixed at : {Pt(100), Pt(400)}) {
        PictureBoxRecord* box = BoxWithPicture("/p/t.bmp", 100, 50);
        box->geometry.box = {at, at, at + Pt(200), at + Pt(200)};
        SetPictureField(box, picture_fields::kAngle, IntToFixed(30));
        InvalidateItemCaches(box, 0xFFFF);
        found.push_back(GetPictureOffsetLimits(box, false));
        DisposeItem(box, false);
    }
    EXPECT_EQ(found[0].minimumH, found[1].minimumH);
    EXPECT_EQ(found[0].maximumH, found[1].maximumH);
    EXPECT_EQ(found[0].minimumV, found[1].minimumV);
    EXPECT_EQ(found[0].maximumV, found[1].maximumV);
    EXPECT_GT(found[0].maximumV, Pt(199)) << "the turned picture reaches above its origin";
}

// Nor on where the picture stands in its box: the limits measure the
// turn's overhang from the picture's own place, so moving the picture does
// not move its limits (it would otherwise stop short of them, or pass).
TEST_F(PictureBoxTest, ATurnedPicturesLimitsDoNotMoveWithThePicture) {
    for (const bool exact : {false, true}) {
        SCOPED_TRACE(exact);
        PictureBoxRecord* box = BoxWithPicture("/p/o.bmp", 100, 50);
        SetPictureField(box, picture_fields::kAngle, IntToFixed(30));
        std::vector<PictureOffsetLimits> found;
        for (const Fixed offset : {Fixed{0}, Pt(40)}) {
            SetPictureField(box, picture_fields::kOffsetH, offset);
            SetPictureField(box, picture_fields::kOffsetV, offset / 2);
            InvalidateItemCaches(box, 0xFFFF);
            InvalidatePictureCaches(box, kPictureChangeOffset);
            found.push_back(GetPictureOffsetLimits(box, exact));
        }
        EXPECT_NEAR(FixedToDouble(found[0].minimumH), FixedToDouble(found[1].minimumH), 0.01);
        EXPECT_NEAR(FixedToDouble(found[0].maximumH), FixedToDouble(found[1].maximumH), 0.01);
        EXPECT_NEAR(FixedToDouble(found[0].minimumV), FixedToDouble(found[1].minimumV), 0.01);
        EXPECT_NEAR(FixedToDouble(found[0].maximumV), FixedToDouble(found[1].maximumV), 0.01);
        DisposeItem(box, false);
    }
}

}  // namespace

namespace {

class PictureRunaroundTest : public PictureBoxTest {
protected:
    void SetUp() override {
        PictureBoxTest::SetUp();
        InstallPictureDisplay();
    }
    static FixedRect RunaroundBounds(PictureBoxRecord* box) {
        FreeRunaroundCache(box);
        ShapeRegion shape = MakeRunaroundShape(box, false, 0, kWantPath);
        FixedRect bounds{};
        if (ShapeRegionKind(shape) == kShapeRegionPath) {
            UpdatePathBounds(shape.handle);
            bounds = PathData(shape.handle)->bounds;
        }
        DisposeShapeRegion(&shape);
        return bounds;
    }
};

// Picture Bounds runs text around the picture where it stands in the box,
// cut to the box unless the runaround may reach past it.
TEST_F(PictureRunaroundTest, PictureBoundsFollowThePictureAndTheBox) {
    PictureBoxRecord* box = BoxWithPicture("/p/r.bmp", 100, 50);
    box->runaroundType = 2;
    SetPictureField(box, picture_fields::kOffsetH, Pt(20));
    SetPictureField(box, picture_fields::kOffsetV, Pt(30));
    InvalidatePictureCaches(box, kPictureChangeOffset | kPictureChangeRunaround);
    EXPECT_EQ(RunaroundBounds(box), (FixedRect{Pt(131), Pt(121), Pt(181), Pt(221)}));
    // Half outside the box on the left: cut at the box's edge.
    SetPictureField(box, picture_fields::kOffsetH, Pt(-51));
    InvalidatePictureCaches(box, kPictureChangeOffset | kPictureChangeRunaround);
    const FixedRect cut = RunaroundBounds(box);
    EXPECT_GE(cut.left, Pt(100));
    EXPECT_LE(cut.left, Pt(101));
    EXPECT_EQ(cut.right, Pt(150));
    // A runaround that may reach past the box is not cut.
    box->runaroundFlags |= 0x04;
    EXPECT_EQ(RunaroundBounds(box).left, Pt(50));
}

}  // namespace

namespace {

// Replacing the picture drops the paths that belonged to the old one; the
// box takes its placement and clipping from the picture box tool's default,
// and its runaround too when the runaround followed the picture (a type
// above 1). Same As Clipping without a default stays.
TEST_F(PictureBoxTest, ClearingThePictureDiscardsItsPathsAndTakesTheToolsDefaults) {
    auto* defaults = static_cast<PictureBoxRecord*>(GetToolDefaultsRecord(kToolRectanglePictureBox));
    ASSERT_NE(defaults, nullptr);
    ASSERT_EQ(defaults->kind, kItemPictureBox);
    SetPictureField(defaults, picture_fields::kScaleH, kFixedOne / 2);
    SetPictureField(defaults, picture_fields::kScaleV, kFixedOne / 4);
    SetPictureField(defaults, picture_fields::kOffsetH, Pt(7));
    SetPictureField(defaults, picture_fields::kAngle, Pt(30));
    defaults->runaroundType = 1;
    defaults->runaroundOutsets[0] = Pt(9);
    defaults->clippingType = 0;
    defaults->clipOptions = 0x04;
    defaults->clipOutsets[0] = Pt(3);
    ASSERT_EQ(SaveToolDefaults(defaults, kToolRectanglePictureBox, true), 0);
    struct Case {
        std::uint8_t runaroundType;
        bool runaroundPath;
        std::uint8_t expectedRunaround;
        Fixed expectedOutset;
    };
    for (const Case c : {Case{3, true, 1, Pt(9)}, Case{7, true, 1, Pt(9)}, Case{2, false, 1, Pt(9)},
                         Case{0, false, 0, Pt(2)}, Case{1, false, 1, Pt(2)}}) {
        SCOPED_TRACE(int(c.runaroundType));
        PictureBoxRecord* box = BoxWithPicture("/p/paths.bmp");
        box->runaroundType = c.runaroundType;
        box->runaroundOutsets[0] = Pt(2);
        if (c.runaroundPath) box->runaroundPath = NewRectPath(FixedRect{0, 0, Pt(10), Pt(10)});
        box->clippingType = 3;
        box->clippingPath = NewRectPath(FixedRect{0, 0, Pt(10), Pt(10)});
        SetPictureField(box, picture_fields::kScaleH, 3 * kFixedOne);
        ClearPictureFromBox(box);
        EXPECT_EQ(box->runaroundType, c.expectedRunaround);
        EXPECT_EQ(box->runaroundOutsets[0], c.expectedOutset);
        EXPECT_EQ(box->runaroundPath, kNoHandle);
        EXPECT_EQ(box->clippingType, 0);
        EXPECT_EQ(box->clipOptions, 0x04);
        EXPECT_EQ(box->clipOutsets[0], Pt(3));
        EXPECT_EQ(box->clippingPath, kNoHandle);
        EXPECT_EQ(GetPictureField(box, picture_fields::kScaleH), kFixedOne / 2);
        EXPECT_EQ(GetPictureField(box, picture_fields::kScaleV), kFixedOne / 4);
        EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), Pt(7));
        EXPECT_EQ(GetPictureField(box, picture_fields::kAngle), Pt(30));
        EXPECT_EQ(GetPictureField(box, picture_fields::kResolutionH), kFixedOne);
        DisposeItem(box, false);
    }
}

// The clipping part of a copied picture's record carries the clipping
// block and path; a part from elsewhere that is short, names a type without
// a clipping path or holds a damaged path leaves the box as it was.
TEST_F(PictureBoxTest, TheClippingPartOfACopiedPictureComesBackOrChangesNothing) {
    PictureBoxRecord* from = BoxWithPicture("/p/clip.bmp");
    EXPECT_TRUE(MakeClippingPart(from).empty()) << "clipped to the box: no part";
    from->clippingType = 5;
    from->clipOptions = 0x04;
    from->clipOutsets[2] = Pt(4);
    from->clippingPath = NewRectPath(FixedRect{Pt(1), Pt(2), Pt(3), Pt(4)});
    const std::vector<std::uint8_t> part = MakeClippingPart(from);
    ASSERT_EQ(part.size(), kClippingBlockBytes + static_cast<std::size_t>(GetHandleSize(from->clippingPath)));

    PictureBoxRecord* to = BoxWithPicture("/p/other.bmp");
    ASSERT_TRUE(RestoreClippingPart(to, part.data(), part.size()));
    EXPECT_EQ(to->clippingType, 5);
    EXPECT_EQ(to->clipOptions, 0x04);
    EXPECT_EQ(to->clipOutsets[2], Pt(4));
    ASSERT_NE(to->clippingPath, kNoHandle);
    EXPECT_NE(to->clippingPath, from->clippingPath);
    EXPECT_TRUE(PathsHaveEqualPoints(to->clippingPath, from->clippingPath));

    auto changed = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> bytes = part;
        bytes[at] = value;
        return bytes;
    };
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> bad = {
        {"only the block", std::vector<std::uint8_t>(part.begin(), part.begin() + kClippingBlockBytes)},
        {"the box shape", changed(0, 1)},
        {"Same As Clipping", changed(0, 7)},
        {"an unknown type", changed(0, 12)},
        {"more sub-paths than the path holds", changed(kClippingBlockBytes + 2, 9)},
        {"a cut path", std::vector<std::uint8_t>(part.begin(), part.end() - 4)},
    };
    const Handle kept = to->clippingPath;
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(RestoreClippingPart(to, bytes.data(), bytes.size()));
        EXPECT_EQ(to->clippingPath, kept);
        EXPECT_EQ(to->clippingType, 5);
    }
    DisposeItem(from, false);
    DisposeItem(to, false);
}

// In a document older than version 10 a Non-White Areas runaround drawn for
// the box (runaround flag bit 0) stays when the picture goes, moved from
// the picture's coordinates into the box's content area; in a newer
// document it goes.
TEST_F(PictureBoxTest, AnOldDocumentKeepsItsRunaroundPathInContentCoordinates) {
    const std::uint16_t savedVersion = CurrentDocument->settings.documentVersion;
    struct Case {
        std::uint16_t version;
        std::uint8_t flags;
        bool kept;
    };
    for (const Case c : {Case{9, 0x01, true}, Case{9, 0x00, false}, Case{10, 0x01, false}}) {
        SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.flags));
        CurrentDocument->settings.documentVersion = c.version;
        PictureBoxRecord* box = BoxWithPicture("/p/old.bmp", 100, 50);
        SetPictureField(box, picture_fields::kOffsetH, Pt(20));
        SetPictureField(box, picture_fields::kOffsetV, Pt(30));
        SetPictureField(box, picture_fields::kScaleH, 2 * kFixedOne);
        SetPictureField(box, picture_fields::kScaleV, 2 * kFixedOne);
        InvalidatePictureCaches(box, kPictureChangeOffset | kPictureChangeScale);
        box->runaroundType = 5;
        box->runaroundFlags = c.flags;
        box->runaroundPath = NewRectPath(FixedRect{Pt(10), Pt(10), Pt(20), Pt(40)});
        ClearPictureFromBox(box);
        if (c.kept) {
            ASSERT_NE(box->runaroundPath, kNoHandle);
            EXPECT_EQ(box->runaroundType, 5);
            UpdatePathBounds(box->runaroundPath);
            // Twice the size, 20 and 30 points into the content area.
            EXPECT_EQ(PathData(box->runaroundPath)->bounds, (FixedRect{Pt(50), Pt(40), Pt(70), Pt(100)}));
        } else {
            EXPECT_EQ(box->runaroundPath, kNoHandle);
        }
        DisposeItem(box, false);
    }
    CurrentDocument->settings.documentVersion = savedVersion;
}

}  // namespace

#include "../platform/metafile_builder.h"

namespace {

// Metafile pictures render through the same road as bitmaps.
TEST(PictureRendering, AMetafileRendersIntoPixels) {
    MetafileBuilder m;
    m.objects = 1;
    m.Brush(sys::MakeColorRef(255, 0, 0)).Select(0);
    m.Rectangle(-10, -10, 110, 110);
    Handle picture = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 100, 100});
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(RenderPictureToPixels(picture, 20, 20, &pixels));
    EXPECT_EQ(pixels[10 * 20 + 10], 0xFF0000u);
    FreeHandle(picture);
    MetafileBuilder w;
    w.objects = 2;
    w.Record(0x020B, {0, 0});
    w.Record(0x020C, {40, 60});
    w.Brush(sys::MakeColorRef(255, 0, 0)).Select(0);
    w.Record(0x02FA, {5, 0, 0, 0, 0}).Select(1);
    w.Rectangle(0, 0, 61, 41);
    picture = MakeMetafilePicture(w.Bytes(), ShortRect{0, 0, 60, 40});
    ASSERT_TRUE(RenderPictureToPixels(picture, 60, 40, &pixels));
    EXPECT_EQ(pixels[20 * 60 + 30], 0xFF0000u) << "with window extent and a null pen";
    FreeHandle(picture);
}

// The data goes to the scratch file and leaves memory, as the purge does it.
void PurgeData(PictureBoxRecord* box) {
    ASSERT_EQ(PurgeItemData(box, kItemPictureData), 0);
    ASSERT_NE(box->contentReference, 0);
    DisposeHandleAndClear(&box->content);
}

void SetHeaderFrame(Handle data, ShortRect frame) {
    auto* h = DerefHandleAs<ConvertedPictureHeader>(data);
    h->frameLeft = frame.left, h->frameTop = frame.top, h->frameRight = frame.right, h->frameBottom = frame.bottom;
}

TEST_F(PictureBoxTest, ThePixelFrameIsRefreshedFromTheDataOrItsDiskCopy) {
    const ShortRect empty{0, 0, 0, 0}, picture{0, 0, 10, 6};
    ShortRect frame{};
    // Loaded data: its header gives the frame, which the box keeps.
    PictureBoxRecord* loaded = BoxWithPicture("/p/a.bmp");
    SetPictureFrameField(loaded, empty);
    ASSERT_TRUE(GetPicturePixelFrame(loaded, &frame));
    EXPECT_EQ(frame, picture);
    EXPECT_EQ(GetPictureFrameField(loaded), picture);

    // Purged data: only the start of the disk copy is read, and the data
    // stays purged.
    PictureBoxRecord* purged = BoxWithPicture("/p/b.bmp");
    PurgeData(purged);
    SetPictureFrameField(purged, empty);
    ASSERT_TRUE(GetPicturePixelFrame(purged, &frame));
    EXPECT_EQ(frame, picture);
    EXPECT_EQ(GetPictureFrameField(purged), picture);
    EXPECT_EQ(purged->content, kNoHandle);
    // Where the pixels land follows from that frame.
    ShortRect screen{};
    SetPictureFrameField(purged, empty);
    ComputePictureScreenRect(purged, &screen, kFixedOne);
    EXPECT_EQ(screen.right - screen.left, 10);
    EXPECT_EQ(screen.bottom - screen.top, 6);

    // A disk copy whose header has no frame gives the "unknown" marker, and
    // the copy is not asked again: a later copy with a frame is not read.
    PictureBoxRecord* unknown = BoxWithPicture("/p/c.bmp");
    SetHeaderFrame(unknown->content, empty);
    PurgeData(unknown);
    SetPictureFrameField(unknown, empty);
    ASSERT_TRUE(GetPicturePixelFrame(unknown, &frame));
    EXPECT_EQ(frame, kUnknownPictureFrame);
    EXPECT_EQ(GetPictureFrameField(unknown), kUnknownPictureFrame);
    std::swap(unknown->contentReference, purged->contentReference);
    ASSERT_TRUE(GetPicturePixelFrame(unknown, &frame));
    EXPECT_EQ(frame, kUnknownPictureFrame);
    std::swap(unknown->contentReference, purged->contentReference);
    // An unknown frame puts the pixels over the content area.
    FixedRect content{};
    GetBoxContentRect(unknown, &content, false);
    ComputePictureScreenRect(unknown, &screen, kFixedOne);
    auto edge = [](Fixed e) { return std::int16_t(std::lround(FixedToDouble(e) - 1.0) + 1); };
    EXPECT_EQ(screen, (ShortRect{edge(content.left), edge(content.top), edge(content.right), edge(content.bottom)}));
}

TEST_F(PictureBoxTest, WithoutDataOrDiskCopyOnlyAScratchCopyOrAKeptPictureHasAFrame) {
    const ShortRect picture{0, 0, 10, 6};
    PictureBoxRecord* box = BoxWithPicture("/p/a.bmp");
    DisposeHandleAndClear(&box->content);
    ASSERT_EQ(box->contentReference, 0);
    ASSERT_EQ(GetPictureFrameField(box), picture);
    ShortRect frame{1, 1, 1, 1};
    EXPECT_FALSE(GetPicturePixelFrame(box, &frame));
    EXPECT_EQ(frame, (ShortRect{0, 0, 0, 0}));

    ItemRecord* const savedScratch = ToolScratchItem;
    ToolScratchItem = box;
    EXPECT_TRUE(GetPicturePixelFrame(box, &frame));
    EXPECT_EQ(frame, picture);
    SetPictureFrameField(box, ShortRect{0, 0, 0, 0});
    EXPECT_FALSE(GetPicturePixelFrame(box, &frame)) << "a scratch copy without a frame";
    ToolScratchItem = savedScratch;

    SetPictureFrameField(box, picture);
    PreviewFlags(box) |= kPreviewKept;
    EXPECT_TRUE(GetPicturePixelFrame(box, &frame));
    EXPECT_EQ(frame, picture);
    PreviewFlags(box) &= std::uint16_t(~kPreviewKept);
}

}  // namespace

namespace {

// While a low-resolution proxy is printed, the picture's pixels are placed
// where the proxy starts: the offsets move on by the scales times the
// proxy's origin in the picture's pixels, and come back once it is sent.
TEST_F(PictureBoxTest, AProxysOriginMovesThePicturesPixelOffsets) {
    using namespace picture_fields;
    PictureBoxRecord* box = BoxWithPicture("proxy.bmp");
    SetPictureField(box, kOffsetH, Pt(5));
    SetPictureField(box, kOffsetV, Pt(-2));
    SetPictureField(box, kScaleH, kFixedOne / 2);
    SetPictureField(box, kScaleV, 2 * kFixedOne);
    struct Case {
        const char* name;
        bool printing;
        std::int32_t originH, originV;
        Fixed h, v;
    };
    const Case cases[] = {
        {"no proxy", false, 40, 10, Pt(5), Pt(-2)},
        {"proxy at the picture's corner", true, 0, 0, Pt(5), Pt(-2)},
        {"proxy 40 by 10 pixels in", true, 40, 10, Pt(5 + 20), Pt(-2 + 20)},
        {"a far origin stays in range", true, 0x7FFFFFFF, 0, INT32_MAX, Pt(-2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPictureProxyPrinting(c.printing, c.originH, c.originV);
        EXPECT_EQ(IsPictureProxyPrinting(), c.printing);
        Fixed h = 0, v = 0;
        GetPicturePixelOffsets(box, &h, &v);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(v, c.v);
    }
    // The screen rectangle of the picture follows the proxy's origin.
    ShortRect plain{}, moved{};
    SetPictureProxyPrinting(false, 0, 0);
    ComputePictureScreenRect(box, &plain, kFixedOne);
    SetPictureProxyPrinting(true, 40, 10);
    ComputePictureScreenRect(box, &moved, kFixedOne);
    EXPECT_EQ(moved.left - plain.left, 20);
    EXPECT_EQ(moved.top - plain.top, 20);
    SetPictureProxyPrinting(false, 0, 0);
    EXPECT_EQ(GetPictureField(box, kOffsetH), Pt(5)) << "the box's own offsets stay";
}

}  // namespace

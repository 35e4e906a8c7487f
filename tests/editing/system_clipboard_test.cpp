// The program's layer over the system clipboard: the kind a paste finds,
// reading and writing one format, bitmaps handed over as the caller's own,
// and the picture record read back only when it is whole.
#include "editing/system_clipboard.h"

#include <cstring>

#include "edit_fixture.h"
#include "editing/edit_commands.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/metafile_import.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "platform/metafile_playback.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"

namespace {

class SystemClipboardTest : public EditTest {
protected:
    static void Offer(std::initializer_list<std::pair<std::uint32_t, std::vector<std::uint8_t>>> formats) {
        ASSERT_TRUE(sys::OpenClipboard(0));
        sys::EmptyClipboard();
        for (const auto& [format, data] : formats) sys::SetClipboardData(format, data.data(), data.size());
        sys::CloseClipboard();
    }
    static std::vector<std::uint8_t> ObjectBytes(sys::DrawObject object) {
        std::vector<std::uint8_t> bytes(sizeof object);
        std::memcpy(bytes.data(), &object, sizeof object);
        return bytes;
    }
};

TEST_F(SystemClipboardTest, TheKindComesFromTheProgramFirstThenTextBeforePictures) {
    const std::vector<std::uint8_t> text{'h', 'i', 0}, dib(40, 1);
    struct Case {
        const char* name;
        std::int16_t held;
        std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> offered;
        std::int16_t kind;
    };
    const Case cases[] = {
        {"items held", kClipboardItems, {{kSystemText, text}}, kClipboardItems},
        {"text and bitmap", kClipboardNothing, {{kSystemDib, dib}, {kSystemText, text}}, kClipboardText},
        {"bitmap alone", kClipboardNothing, {{kSystemDib, dib}}, kClipboardPicture},
        {"nothing", kClipboardNothing, {}, kClipboardNothing},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(sys::OpenClipboard(0));
        sys::EmptyClipboard();
        for (const auto& [format, data] : c.offered) sys::SetClipboardData(format, data.data(), data.size());
        sys::CloseClipboard();
        ClipboardKind = c.held;
        EXPECT_EQ(GetClipboardKind(), c.kind) << c.name;
    }
    EXPECT_EQ(LastSystemClipboardKind, kClipboardNothing);
}

TEST_F(SystemClipboardTest, ReadingAndWritingOneFormat) {
    const std::string text(kMostClipboardText, 'q');
    ASSERT_EQ(EmptySystemClipboard(), 0);
    ASSERT_EQ(WriteSystemClipboard(static_cast<std::int32_t>(text.size()), kSystemText, text.data()), 0);
    Handle out = AllocateHandle(0);
    EXPECT_EQ(ReadSystemClipboard(out, kSystemText), kMostClipboardText);
    EXPECT_EQ(GetHandleSize(out), kMostClipboardText + 1);
    EXPECT_EQ(DerefHandleAs<char>(out)[kMostClipboardText], 0);
    EXPECT_EQ(ReadSystemClipboard(kNoHandle, kSystemText), 0) << "availability only";
    EXPECT_EQ(ReadSystemClipboard(out, kSystemDib), -3) << "not offered";
    EXPECT_EQ(ReadSystemClipboard(kNoHandle, kSystemBitmap), -3) << "a bitmap needs a handle";

    // Private formats keep their bytes.
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_EQ(WriteSystemClipboard(3, PictureRecordFormat, bytes), 0);
    EXPECT_EQ(ReadSystemClipboard(out, PictureRecordFormat), 4) << "with the terminating byte";
    EXPECT_EQ(std::memcmp(DerefHandle(out), bytes, 3), 0);
    FreeHandle(out);
}

TEST_F(SystemClipboardTest, ABitmapReadFromTheClipboardOutlivesTheClipboardsOwn) {
    sys::BitmapInfoHeader header;
    header.width = 4;
    header.height = 3;
    header.bitCount = 32;
    std::uint8_t* bits = nullptr;
    const sys::DrawObject bitmap = sys::NewDibSection(header, nullptr, 0, nullptr, &bits);
    ASSERT_NE(bitmap, 0u);
    Offer({{kSystemBitmap, ObjectBytes(bitmap)}});
    Handle out = AllocateHandle(0);
    ASSERT_EQ(ReadSystemClipboard(out, kSystemBitmap), 1);
    sys::DrawObject copy = 0;
    std::memcpy(&copy, DerefHandle(out), sizeof copy);
    EXPECT_NE(copy, bitmap);
    // Whoever set it deletes the clipboard's bitmap when the clipboard changes.
    sys::DeleteDrawingObject(bitmap);
    ClearSystemClipboard();
    EXPECT_EQ(sys::GetDrawingObjectKind(copy), sys::kObjectBitmap);
    sys::BitmapInfo info;
    ASSERT_TRUE(sys::GetBitmapInfo(copy, &info));
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 3);
    sys::DeleteDrawingObject(copy);

    // A bitmap that no longer exists gives no data.
    Offer({{kSystemBitmap, ObjectBytes(bitmap)}});
    EXPECT_EQ(ReadSystemClipboard(out, kSystemBitmap), -1);
    FreeHandle(out);
}

TEST_F(SystemClipboardTest, TheMarkerJoinsTheProgramsDataAndAnotherProgramsCopyDropsIt) {
    PutSystemText("ours");
    SetClipboardKind(kClipboardText);
    EXPECT_TRUE(IsPrivateClipboardDataPresent());
    EXPECT_EQ(SystemText(), "ours");
    UndoState.recorded = kUndoCut;
    UndoState.documentSlot = CurrentDocumentSlot;
    PutSystemText("theirs");
    DropStaleClipboardState();
    EXPECT_EQ(ClipboardKind, kClipboardNothing);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
}

PictureClipboardRecord FullRecord() {
    PictureClipboardRecord r;
    r.pictureType = 3;
    r.unused7 = 0x5A;
    r.colorId = -2;
    r.shade = 0x8000;
    r.angle = IntToFixed(30);
    r.scaleAcross = IntToFixed(2);
    r.contrastKind = 3;
    r.contrastModel = 3;
    r.settingLongs[1] = 0xDEADBEEF;
    r.unused59 = 0xA5;
    r.pictureFlags = 0x2400;
    r.dataField = 0x1234;
    r.sections[0].assign(40, 'F');
    r.sections[1].assign(30, 'C');
    r.sections[2].assign(12, 'T');
    r.sections[3].assign(60, 'K');
    r.sections[4].assign(1024, 7);
    return r;
}

TEST_F(SystemClipboardTest, APictureRecordRoundTripsByteForByte) {
    const std::vector<std::uint8_t> bytes = WritePictureRecord(FullRecord());
    ASSERT_EQ(bytes.size(), kPictureRecordHeader + 40 + 30 + 12 + 60 + 1024);
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(std::memcmp(bytes.data() + 2, "VPR3", 4), 0);
    PictureClipboardRecord read;
    ASSERT_TRUE(ReadPictureRecord(bytes.data(), bytes.size(), &read));
    EXPECT_EQ(read.angle, IntToFixed(30));
    EXPECT_EQ(read.colorId, -2);
    EXPECT_EQ(read.sections[3], FullRecord().sections[3]);
    EXPECT_EQ(WritePictureRecord(read), bytes);
}

TEST_F(SystemClipboardTest, ABrokenPictureRecordIsRefusedWhole) {
    const std::vector<std::uint8_t> good = WritePictureRecord(FullRecord());
    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
        std::size_t size;
    };
    const Case cases[] = {
        {"marker", 0, 0, good.size()},
        {"signature", 5, '4', good.size()},
        {"a byte short", 0, 0xFE, good.size() - 1},
        {"head only", 0, 0xFE, kPictureRecordHeader},
        {"shorter than the head", 0, 0xFE, 83},
        {"section A one longer", 62, 41, good.size()},
        {"clipping shorter than its record", 74, 47, good.size()},
        {"contrast maps of an odd length", 78, 0xFF, good.size()},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        bytes[c.at] = c.value;
        PictureClipboardRecord read;
        read.pictureType = 99;
        EXPECT_FALSE(ReadPictureRecord(bytes.data(), c.size, &read)) << c.name;
        EXPECT_EQ(read.pictureType, 99) << c.name << ": nothing is taken";
    }
}

TEST_F(SystemClipboardTest, APicturesColourTravelsInItsRecordToAnotherDocument) {
    DocumentRecord* source = GetDocumentRecord(slot_);
    source->colorList = BuildDefaultColorList();
    const ColorId teal = AddNewColor(source->colorList);
    ASSERT_EQ(SetColorName(source->colorList, teal, 0, "Teal"), 1);
    for (const std::uint16_t fixed : {0, 1, 5, 6, 7, 8})
        EXPECT_TRUE(MakePictureColorSection(source->colorList, fixed).empty()) << "fixed colour " << fixed;
    const std::vector<std::uint8_t> section = MakePictureColorSection(source->colorList, teal);
    ASSERT_FALSE(section.empty());

    DocumentRecord* target = GetDocumentRecord(other_);
    target->colorList = BuildDefaultColorList();
    for (const char* name : {"Rust", "Moss"}) SetColorName(target->colorList, AddNewColor(target->colorList), 0, name);
    Use(other_);
    const std::uint16_t pasted = ImportPastedPictureColor(section);
    char name[64] = {};
    GetColorName(target->colorList, pasted, 0, sizeof name, name);
    EXPECT_STREQ(name, "Teal");

    // No section, or one that is not a colour list, gives the paste colour 1.
    EXPECT_EQ(ImportPastedPictureColor({}), 1);
    std::vector<std::uint8_t> broken = section;
    for (std::size_t at = 0; at < broken.size(); at += 7) broken[at] = 0xA5;
    EXPECT_EQ(ImportPastedPictureColor(broken), 1);
}

// A copied metafile goes out as a metafile picture of its own size: the
// placeable header's extent over its units per inch, in hundredths of a
// millimetre; a frame with no units to go by is taken at 72 dots per inch.
// The bytes after the picture's head are the metafile itself.
TEST_F(SystemClipboardTest, ACopiedMetafileKeepsItsOwnSize) {
    sys::DeviceContext dc = sys::NewMetafileContext();
    sys::DrawRectangle(dc, 0, 0, 10, 10);
    const std::vector<std::uint8_t> metafile = sys::CloseMetafileContext(dc);
    struct Case {
        const char* name;
        std::int32_t unitsPerInch, width, height;
        bool placeable;
        std::uint32_t across, down;
    } cases[] = {
        {"twips, two inches by one", 1440, 2880, 1440, true, 5080, 2540},
        {"hundredths of a millimetre", 2540, 1000, 500, true, 1000, 500},
        {"points", 72, 144, 36, true, 5080, 1270},
        {"no placeable header", 1440, 72, 36, false, 2540, 1270},
    };
    for (const Case& c : cases) {
        Handle picture = ImportMetafilePicture(metafile.data(), metafile.size(), c.unitsPerInch, c.width, c.height);
        ASSERT_NE(picture, kNoHandle) << c.name;
        if (!c.placeable) {
            std::memset(DerefHandleAs<std::uint8_t>(picture) + kPictureImageOffset, 0, 22);
            ConvertedPictureHeader frame;
            std::memcpy(&frame, DerefHandle(picture), sizeof frame);
            frame.frameLeft = frame.frameTop = 0;
            frame.frameRight = std::int16_t(c.width);
            frame.frameBottom = std::int16_t(c.height);
            std::memcpy(DerefHandle(picture), &frame, sizeof frame);
        }
        ASSERT_EQ(EmptySystemClipboard(), 0);
        ASSERT_EQ(WriteSystemClipboard(GetHandleSize(picture), kFormatPict, DerefHandle(picture)), 0) << c.name;
        Handle out = AllocateHandle(0);
        const std::int32_t size = ReadSystemClipboard(out, kSystemMetafilePicture);
        ASSERT_GT(size, 16) << c.name;
        const auto* bytes = DerefHandleAs<std::uint8_t>(out);
        std::uint32_t head[3];
        std::memcpy(head, bytes, sizeof head);
        EXPECT_EQ(head[0], 8u) << c.name << ": anisotropic";
        EXPECT_EQ(head[1], c.across) << c.name;
        EXPECT_EQ(head[2], c.down) << c.name;
        sys::MetafileHeader header;
        EXPECT_TRUE(sys::ReadMetafileHeader(bytes + 16, std::size_t(size) - 16, &header)) << c.name;
        Handle back = ImportMetafilePicture(bytes + 16, std::size_t(size) - 16, 2540, std::int32_t(head[1]),
                                            std::int32_t(head[2]));
        EXPECT_NE(back, kNoHandle) << c.name << ": another program reads it";
        if (back != kNoHandle) FreeHandle(back);
        FreeHandle(out);
        FreeHandle(picture);
    }
}

// A picture copied from a box and pasted into another brings its screen:
// the halftone bytes, the spare byte after its colour class, the flag word
// of its data header, the item flag carried as bit 13 of the picture flags
// and a colour every document has (sent without a colour part) come back
// with the angle, scale and the rest.
TEST_F(SystemClipboardTest, APastedCopyKeepsItsScreenSpareByteAndDataFlags) {
    using namespace picture_fields;
    // A 4 x 2 packed 24-bit bitmap.
    std::vector<std::uint8_t> dib(40 + 2 * 12, 0x80);
    sys::BitmapInfoHeader header;
    header.width = 4;
    header.height = 2;
    header.bitCount = 24;
    std::memcpy(dib.data(), &header, sizeof header);
    auto* source = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(20, 20, 80, 80)));
    ASSERT_NE(source, nullptr);
    source->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    ASSERT_NE(source->content, kNoHandle);
    SetPictureFrameField(source, {0, 0, 4, 2});
    source->pictureContentType = 4;
    source->pictureStorageKind = 2;
    DerefHandleAs<ConvertedPictureHeader>(source->content)->flags = kPictureFlagDirect | kPictureFlagCarefulRle;
    SetPictureField(source, kAngle, IntToFixed(15));
    source->pictureSettings[kHalftoneFlags] = 0x06;
    source->pictureSettings[kHalftoneFunction] = 2;
    SetPictureField(source, kScreenAngle, IntToFixed(45));
    SetPictureField(source, kScreenFrequency, IntToFixed(85));
    source->runaroundBytes[1] = 0x01;  // travels as the record's flag bit 13
    SetPictureColor(source, kColorCyan);  // a colour every document has: no colour part
    CopyPictureToSystemClipboard(source);

    auto* target = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(120, 20, 80, 80)));
    ASSERT_NE(target, nullptr);
    target->runaroundBytes[1] = 0;
    PastePictureFromClipboard(target);
    ASSERT_NE(target->content, kNoHandle);
    EXPECT_EQ(GetPictureField(target, kAngle), IntToFixed(15));
    EXPECT_EQ(target->pictureSettings[kHalftoneFlags], 0x06);
    EXPECT_EQ(target->pictureSettings[kHalftoneFunction], 2);
    EXPECT_EQ(GetPictureField(target, kScreenAngle), IntToFixed(45));
    EXPECT_EQ(GetPictureField(target, kScreenFrequency), IntToFixed(85));
    EXPECT_EQ(target->pictureStorageKind, 2);
    EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(target->content)->flags,
              kPictureFlagDirect | kPictureFlagCarefulRle);
    EXPECT_EQ(target->runaroundBytes[1] & 1, 1) << "the item's flag from the record's bit 13";
    EXPECT_EQ(GetPictureColor(target), kColorCyan) << "the record's own colour id";
}

}  // namespace

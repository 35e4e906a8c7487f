#include "pictures/metafile_walk.h"

#include <gtest/gtest.h>

#include "system/draw/text.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, std::uint16_t(v));
    Put16(b, std::uint16_t(v >> 16));
}

struct Record {
    std::uint16_t function;
    std::vector<std::uint8_t> params;
    std::int64_t words = -1;  // the size field; -1: the true size
};

Record Words(std::uint16_t function, std::vector<std::uint16_t> params) {
    Record r{function, {}};
    for (std::uint16_t p : params) Put16(r.params, p);
    return r;
}

Record Font(const char* face, std::uint8_t charset = 0) {
    Record r{0x02FB, std::vector<std::uint8_t>(18 + 32, 0)};
    r.params[13] = charset;
    std::memcpy(r.params.data() + 18, face, std::strlen(face));
    return r;
}

// A metafile file: the placeable header (when `unitsPerInch` is not 0),
// the header and the records, then the end record.
std::vector<std::uint8_t> Metafile(const std::vector<Record>& records, std::uint16_t unitsPerInch = 0,
                                   std::int16_t right = 0, std::int16_t bottom = 0) {
    std::vector<std::uint8_t> body;
    for (const Record& r : records) {
        Put32(body, r.words >= 0 ? std::uint32_t(r.words) : std::uint32_t(3 + r.params.size() / 2));
        Put16(body, r.function);
        body.insert(body.end(), r.params.begin(), r.params.end());
    }
    Put32(body, 3);
    Put16(body, 0);
    std::vector<std::uint8_t> out;
    if (unitsPerInch) {
        Put32(out, 0x9AC6CDD7);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, std::uint16_t(right));
        Put16(out, std::uint16_t(bottom));
        Put16(out, unitsPerInch);
        Put32(out, 0);
        Put16(out, 0);
    }
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x300);
    Put32(out, std::uint32_t(9 + body.size() / 2));
    Put16(out, 0);
    Put32(out, 3);
    Put16(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

struct Imported {
    PictureFileInfo info{};
    std::int16_t result;
    explicit Imported(const std::vector<std::uint8_t>& bytes) {
        MemoryPictureStream stream(bytes.data(), bytes.size());
        ClearPictureFileInfo(&info, kImportReadData | kImportDescribe);
        result = ImportMetafileFile(stream, &info, kImportReadData | kImportDescribe);
    }
    ~Imported() { DisposeHandleAndClear(&info.data); }
    const ConvertedPictureHeader& Header() const {
        return *static_cast<const ConvertedPictureHeader*>(DerefHandle(info.data));
    }
};

TEST(MetafileImport, PreviewIsLimitedToSixHundredPixelsPerInch) {
    // 1440 units per inch over 10 x 5 inches.
    Imported imported(Metafile({Words(0x020C, {7200, 14400})}, 1440, 14400, 7200));
    ASSERT_EQ(imported.result, kPictureOk);
    EXPECT_EQ(imported.Header().frameRight, 6000);
    EXPECT_EQ(imported.Header().frameBottom, 3000);
    EXPECT_EQ(imported.info.boundsRight, 720 << 16);
    EXPECT_EQ(imported.info.boundsBottom, 360 << 16);
    EXPECT_STREQ(imported.info.format, "Windows MetaFile");
    EXPECT_EQ(imported.Header().kind, kPictureKindMetafile);
}

TEST(MetafileImport, OldFontNamesAreReplaced) {
    struct Case {
        const char* face;
        const char* becomes;
    };
    const std::vector<Case> cases = {
        {"MODERN", "Arial"}, {"Helv", "Arial"}, {"helv", "helv"}, {"MS Sans Serif", "Arial"},
        {"Tms Rmn", "Times New Roman"}, {"Roman", "Times New Roman"}, {"MS Serif", "Times New Roman"},
        {"Courier", "Courier"},
    };
    for (const Case& c : cases) {
        Imported imported(Metafile({Words(0x020C, {100, 100}), Font(c.face, 255)}, 72, 100, 100));
        ASSERT_EQ(imported.result, kPictureOk) << c.face;
        const auto* bytes = static_cast<const std::uint8_t*>(DerefHandle(imported.info.data));
        // The font record follows the header at 68 and the 10-byte extent record.
        const std::uint8_t* record = bytes + 86 + 10;
        EXPECT_STREQ(reinterpret_cast<const char*>(record + 24), c.becomes) << c.face;
        EXPECT_EQ(record[19], 0) << "OEM character set becomes ANSI";
    }
}

// A font record of width 0 gets the average character width of its font
// on the screen; a width of its own is kept.
TEST(MetafileImport, AFontOfNoWidthTakesItsAverageWidth) {
    for (const std::uint16_t width : {std::uint16_t(0), std::uint16_t(7)}) {
        Record font = Font("Arial");
        font.params[0] = 40;  // height
        font.params[2] = std::uint8_t(width);
        font.params[8] = 0x90, font.params[9] = 0x01;  // weight 400
        Imported imported(Metafile({Words(0x020C, {100, 100}), font}, 72, 100, 100));
        ASSERT_EQ(imported.result, kPictureOk);
        const auto* record = static_cast<const std::uint8_t*>(DerefHandle(imported.info.data)) + 86 + 10;
        const std::int16_t got = std::int16_t(record[8] | record[9] << 8);
        if (width != 0) {
            EXPECT_EQ(got, 7);
            continue;
        }
        sys::LogicalFont logical;
        logical.height = 40;
        logical.weight = 400;
        std::memcpy(logical.faceName, "Arial", 6);
        const sys::DeviceContext dc = sys::NewScreenInformationContext();
        const sys::DrawObject object = sys::NewFontFromRecord(logical);
        const sys::DrawObject old = sys::SelectDrawingObject(dc, object);
        sys::TextMetrics metrics;
        ASSERT_TRUE(sys::GetContextTextMetrics(dc, &metrics));
        sys::SelectDrawingObject(dc, old);
        sys::DeleteDrawingObject(object);
        sys::DeleteContext(dc);
        ASSERT_GT(metrics.aveCharWidth, 0);
        EXPECT_EQ(got, metrics.aveCharWidth);
    }
}

TEST(MetafileImport, MalformedAndRefusedRecordsGiveFour) {
    Record stretch = Words(0x0F43, {0x20, 0xCC, 1, 10, 10, 0, 0, 10, 10, 0, 0});  // palette-relative
    Record zero = Words(0x0102, {1});
    zero.words = 0;
    Record shortRecord = Words(0x0102, {1});
    shortRecord.words = 2;
    Record beyond = Words(0x0102, {1});
    beyond.words = 400;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"palette-relative StretchDIB", Metafile({stretch}, 72, 10, 10)},
        {"zero-size record", Metafile({zero}, 72, 10, 10)},
        {"record shorter than its head", Metafile({shortRecord}, 72, 10, 10)},
        {"record beyond the data", Metafile({beyond}, 72, 10, 10)},
    };
    std::vector<std::uint8_t> cut = Metafile({}, 72, 10, 10);
    cut.resize(30);
    cases.push_back({"header cut short", cut});
    const std::int32_t handles = CountLiveHandles();
    for (const Case& c : cases) {
        Imported imported(c.bytes);
        EXPECT_EQ(imported.result, kPictureUnreadable) << c.name;
        EXPECT_EQ(imported.info.data, kNoHandle) << c.name;
    }
    EXPECT_EQ(CountLiveHandles(), handles);
}

TEST(MetafileImport, WithoutPlaceableHeaderTheExtentIsTheFrame) {
    Imported imported(Metafile({Words(0x020C, {50, 80})}));
    ASSERT_EQ(imported.result, kPictureOk);
    EXPECT_EQ(imported.Header().frameRight, 80);
    EXPECT_EQ(imported.Header().frameBottom, 50);
    const auto* bytes = static_cast<const std::uint8_t*>(DerefHandle(imported.info.data));
    std::uint32_t key = 0;
    std::memcpy(&key, bytes + 46, 4);
    EXPECT_EQ(key, 0x9AC6CDD7u);
}

}  // namespace

#include "pictures/metafile_import.h"

namespace {

TEST(MetafilePicture, PassesTheRecordWalk) {
    const std::vector<std::uint8_t> good = Metafile({Words(0x020C, {10, 10}), Font("Helv")});
    Handle data = ImportMetafilePicture(good.data(), good.size(), 1440, 10, 10);
    ASSERT_NE(data, kNoHandle);
    const auto* bytes = static_cast<const std::uint8_t*>(DerefHandle(data));
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 86 + 10 + 24), "Arial");
    FreeHandle(data);
    Record zero = Words(0x0102, {1});
    zero.words = 0;
    const std::vector<std::uint8_t> looping = Metafile({zero});
    EXPECT_EQ(ImportMetafilePicture(looping.data(), looping.size(), 1440, 10, 10), kNoHandle);
}

}  // namespace

namespace {

// A metafile that holds one bitmap takes its colour class from that
// bitmap, as a bitmap file does; one that draws takes none.
TEST(MetafileImport, AMetafileOfOneBitmapHasTheBitmapsColourClass) {
    Record stretch = Words(0x0F43, {0x20, 0xCC, 0, 2, 2, 0, 0, 2, 2, 0, 0});
    std::vector<std::uint8_t> dib(40, 0);
    const std::uint32_t fields[] = {40, 2, 2};
    std::memcpy(dib.data(), fields, sizeof fields);
    dib[12] = 1;
    dib[14] = 8;
    for (int i = 0; i < 256; ++i) dib.insert(dib.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
    dib.insert(dib.end(), {0, 255, 0, 0, 128, 64, 0, 0});
    stretch.params.insert(stretch.params.end(), dib.begin(), dib.end());
    Imported grey(Metafile({Words(0x020C, {2, 2}), stretch}, 72, 2, 2));
    ASSERT_EQ(grey.result, kPictureOk);
    EXPECT_EQ(grey.info.colorClass, 2);
    EXPECT_EQ(grey.info.colorModel, kColorModelGrey);
    Imported drawing(Metafile({Words(0x020C, {2, 2}), Words(0x0213, {1, 1})}, 72, 2, 2));
    ASSERT_EQ(drawing.result, kPictureOk);
    EXPECT_EQ(drawing.info.colorClass, 0);
    EXPECT_EQ(drawing.info.colorModel, 0u);
}

}  // namespace

// Import modules on the import road: a module's filter asked for the files
// of its type before the program's own readers (with the callback of the
// mode), what its answer fills in, filters that decline, fail or only decode
// rows, and the colour context pushed around every import and popped on
// every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "colour/context_stack.h"
#include "pictures/picture_file.h"
#include "pictures/picture_import.h"
#include "pictures/raster_pipeline.h"
#include "pictures/raster_reader.h"
#include "platform/offscreen.h"
#include "pictures/picture_mask.h"
#include "pictures/raster_row_source.h"
#include "converted_pixels.h"
#include "referee.h"
#include "tests/callback_subscriber.h"
#include "tiff_builder.h"
#include "platform/resource_manager.h"
#include "ui/filter_registry.h"

namespace {

constexpr std::uint32_t kMadeUpType = MakeFourCharCode("XMUP");

// What the module saw and how it answers.
struct ModuleLog {
    std::vector<std::int16_t> callbacks;
    std::vector<std::int16_t> previewArea;
    std::int32_t contextDepth = -1;
    ColorContextEntry context{};
    std::uint32_t importedType = 0;
    bool handle = true;
} gModule;

// Takes files that begin with "XMUP": a 4 x 2 grey bitmap at 144 dpi.
void MadeUpModule(std::int16_t callback, void* data) {
    if (callback == kCallbackPictureImported) {
        gModule.importedType = static_cast<PictureImportedRecord*>(data)->fileType;
        return;
    }
    auto* r = static_cast<PictureImportFilterRecord*>(data);
    gModule.callbacks.push_back(callback);
    gModule.previewArea.assign(r->previewArea, r->previewArea + 4);
    gModule.contextDepth = ColorContextDepth();
    AccessColorContextStack(kContextGetTop, &gModule.context);
    char magic[4] = {};
    std::ifstream(r->name, std::ios::binary).read(magic, 4);
    if (std::memcmp(magic, "XMUP", 4) != 0 || !gModule.handle) return;
    std::strcpy(r->displayName, "Made-up picture");
    std::strcpy(r->format, "Made-up 1.0");
    r->fileLength = 99;
    r->bitsPerPixel = 8;
    r->resolution = 144;
    r->modificationDate = 12345;
    if (callback != kCallbackPictureFilterDescribe) {
        ConvertedBitmapLayout layout;
        LayoutConvertedBitmap(4, 2, 8, 256, &layout);
        r->data = NewConvertedBitmap(layout, 5669, 5669);
        auto* table = DerefHandleAs<std::uint8_t>(r->data) + kBitmapInfoOffset + 40;
        for (int i = 0; i < 256; ++i) table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = std::uint8_t(i);
        r->bounds[2] = IntToFixed(1);
        r->bounds[3] = IntToFixed(2);
        r->horizontalScale = r->verticalScale = IntToFixed(2);
        r->colorModel = kColorModelGrey;
        r->dataComplete = 1;
    }
    r->handled = 1;
}

class PictureImportFilters : public testing::Test {
protected:
    void SetUp() override {
        gModule = ModuleLog{};
        InitColorContextStack();
        test_callbacks::Listen({kCallbackPictureFilterDescribe, kCallbackPictureFilterRead, kCallbackPictureFilterPlace,
                                kCallbackPictureImported},
                               MadeUpModule);
        referee::WriteBytes("pic.xmu", {'X', 'M', 'U', 'P', 1, 2, 3, 4});
        referee::WriteBytes("other.xmu", {'N', 'O', 'P', 'E', 1, 2, 3, 4});
        // The string list of the failures' texts, once loaded, stays loaded.
        GetIndexedString(500, 394);
        handles_ = CountLiveHandles();
    }
    void TearDown() override {
        EXPECT_EQ(ColorContextDepth(), 0) << "the import's colour context is popped";
        EXPECT_EQ(CountLiveHandles(), handles_);
        ResetFilterLists("ASCII Text;TEXT;txt", "Rich Text Format;RTF ;rtf");
        test_callbacks::StopHost();
        DisposeColorContextStack();
    }
    static FileSpec InFolder(const std::string& name) {
        FileSpec file{};
        MakeFileSpec(0, 0, (referee::Folder() + "/" + name).c_str(), &file);
        return file;
    }
    // A filter of the made-up type served by the host's slot, as a module's.
    static void AddFilter(std::int16_t module, std::uint32_t flags) {
        PictureImportFilterList().Add("Made-up", kMadeUpType, module, 0, flags);
    }
    std::int32_t handles_ = 0;
};

TEST_F(PictureImportFilters, TheModuleOfTheTypeTakesItsFilesInEachMode) {
    AddFilter(0, 0);
    struct Case {
        std::uint16_t mode;
        std::int16_t callback;
        bool data;
    } cases[] = {
        {kImportDescribe, kCallbackPictureFilterDescribe, false},
        {kImportReadData, kCallbackPictureFilterRead, true},
        {kImportReadData | kImportInteractive, kCallbackPictureFilterPlace, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        gModule.callbacks.clear();
        PictureFileInfo info{};
        info.previewLeft = 1, info.previewTop = 2, info.previewRight = 300, info.previewBottom = 200;
        ASSERT_EQ(ImportPictureFile(InFolder("pic.xmu"), kMadeUpType, &info, c.mode), kPictureOk);
        EXPECT_EQ(gModule.callbacks, std::vector<std::int16_t>{c.callback});
        // The preview area goes to a reading for a dialog's preview only.
        const bool preview = c.mode == kImportReadData;
        const std::vector<std::int16_t> area = preview ? std::vector<std::int16_t>{1, 2, 300, 200}
                                                       : std::vector<std::int16_t>{0, 0, 0, 0};
        EXPECT_EQ(gModule.previewArea, area);
        EXPECT_EQ(+info.modificationDate, 12345u);
        EXPECT_EQ(info.data != kNoHandle, c.data);
        if (c.data) {
            EXPECT_EQ(+info.fileType, kMadeUpType);
            EXPECT_EQ(+info.horizontalScale, IntToFixed(2));
            EXPECT_EQ(+info.boundsRight, IntToFixed(2));
            EXPECT_EQ(+info.colorModel, kColorModelGrey);
            EXPECT_EQ(+info.colorClass, 2) << "the class comes from the data";
            EXPECT_EQ(+info.dataComplete, 1);
            EXPECT_EQ(gModule.importedType, kMadeUpType) << "modules are told of the import";
        } else {
            EXPECT_STREQ(info.name, "Made-up picture");
            EXPECT_STREQ(info.format, "Made-up 1.0");
            EXPECT_EQ(+info.fileLength, 99u);
            EXPECT_EQ(+info.resolution, 144);
            EXPECT_EQ(+info.bitsPerPixel, 8);
        }
        // The import's context was on the stack while the module worked.
        EXPECT_EQ(gModule.contextDepth, 1);
        EXPECT_EQ(gModule.context.kind, 5u);
        EXPECT_EQ(gModule.context.subjectCode, 0x5A46494Cu);
        EXPECT_EQ(gModule.context.subject, kMadeUpType);
        DisposeHandleAndClear(&info.data);
    }
}

TEST_F(PictureImportFilters, FiltersThatDeclineOrAreNotAskedLeaveTheFileToTheProgram) {
    struct Case {
        const char* what;
        std::int16_t module;
        std::uint32_t flags;
        bool handle;
        const char* file;
        std::uint32_t referenceType;
        bool asked;
    } cases[] = {
        {"a file the module does not know", 0, 0, true, "other.xmu", kMadeUpType, true},
        {"an answer without the handled byte", 0, 0, false, "pic.xmu", kMadeUpType, true},
        {"a filter of no module", -1, 0, true, "pic.xmu", kMadeUpType, false},
        {"a filter that only decodes rows, when placing", 0, kImportFilterDecodesRows, true, "pic.xmu", kMadeUpType,
         false},
        {"a file of another type", 0, 0, true, "pic.xmu", kPictureTypeBmp, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetFilterLists("ASCII Text;TEXT;txt", "Rich Text Format;RTF ;rtf");
        AddFilter(c.module, c.flags);
        gModule.callbacks.clear();
        gModule.handle = c.handle;
        PictureFileInfo info{};
        const std::int16_t result =
            ImportPictureFile(InFolder(c.file), c.referenceType, &info, kImportReadData | kImportInteractive | kImportDescribe);
        EXPECT_EQ(gModule.callbacks.empty(), !c.asked);
        EXPECT_EQ(+info.data, kNoHandle);
        // Then no reader of the program knows the bytes.
        if (c.flags & kImportFilterDecodesRows) {
            EXPECT_EQ(result, kPictureUnreadable) << "sniffed as a raster file of the module";
        } else {
            EXPECT_EQ(result, kPictureNoReader);
            EXPECT_STREQ(info.format, "Unrecognized");
        }
    }
}

TEST_F(PictureImportFilters, ARowDecodingFilterMakesItsTypeARasterType) {
    EXPECT_FALSE(IsImportFilterEnabled(kMadeUpType));
    AddFilter(0, 0);
    EXPECT_FALSE(IsImportFilterEnabled(kMadeUpType)) << "the filter converts files itself";
    ResetFilterLists("ASCII Text;TEXT;txt", "Rich Text Format;RTF ;rtf");
    AddFilter(0, kImportFilterDecodesRows);
    EXPECT_TRUE(IsImportFilterEnabled(kMadeUpType));
    EXPECT_FALSE(IsImportFilterEnabled(kPictureTypeTiff));
    EXPECT_EQ(SniffPictureFile(InFolder("other.xmu"), kMadeUpType), kCategoryTiff);
    EXPECT_EQ(SniffPictureFile(InFolder("other.xmu"), 0), kCategoryUnknown);

    // A TIFF file under the module's type is read by the TIFF reader and
    // keeps the module's type.
    TiffBuilder b;
    b.Long(256, 2).Long(257, 1).Short(258, 8).Short(262, 1).Long(273, 1000).Long(279, 2).Data(1000, {0, 255});
    referee::WriteBytes("grey.tif", b.Build());
    PictureFileInfo info{};
    ASSERT_EQ(ImportPictureFile(InFolder("grey.tif"), kMadeUpType, &info, kImportReadData | kImportInteractive), kPictureOk);
    EXPECT_TRUE(gModule.callbacks.empty());
    EXPECT_EQ(+info.fileType, kMadeUpType);
    EXPECT_NE(+info.data, kNoHandle);
    DisposeHandleAndClear(&info.data);
}

TEST_F(PictureImportFilters, TheColourContextIsPoppedWhateverTheImportGives) {
    referee::WriteBytes("cut.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0});
    for (const char* file : {"missing.bmp", "cut.bmp", "other.xmu"}) {
        SCOPED_TRACE(file);
        PictureFileInfo info{};
        EXPECT_NE(ImportPictureFile(InFolder(file), 0, &info, kImportReadData | kImportDescribe), kPictureOk);
        EXPECT_EQ(ColorContextDepth(), 0);
    }
    // A full stack refuses the push: the import does not pop another's entry.
    ColorContextEntry entry{};
    entry.size = sizeof entry;
    for (int i = 0; i < kColorContextDepth; ++i) AccessColorContextStack(kContextPush, &entry);
    PictureFileInfo info{};
    ImportPictureFile(InFolder("other.xmu"), 0, &info, kImportDescribe);
    EXPECT_EQ(ColorContextDepth(), kColorContextDepth);
    for (int i = 0; i < kColorContextDepth; ++i) AccessColorContextStack(kContextPop, nullptr);
}

// A module that reads its own raster type: at the read's start it sets the
// tags (4 x 2 grey, one strip after the 4-byte magic, a compression of its
// own), takes that compression and decodes each row (the stored bytes
// inverted); it may also fail the read.
constexpr std::uint32_t kModuleCompression = MakeFourCharCode("MUP1");
std::int32_t gDecompressor = 0;  // a callback id the module allocates
struct RowModuleLog {
    std::vector<std::int32_t> callbacks;
    RasterModuleReadRecord read{};
    ColorContextEntry context{};
    std::int32_t contextDepth = -1;
    std::int16_t error = 0;
    bool fewTags = false;  // set only the size, the strip and the largest sample
    std::int32_t readingId = 7;
    std::int32_t rowReader = 0;  // a callback id the module answers with whole rows
    int rowsAsked = 0;
    bool openWhenDone = false;  // the read still open when the module is told it is over
    bool bufferZeroed = false;  // every byte of the buffer 0 as the module was given it
} gRows;

void RowModule(std::int16_t callback, void* data) {
    gRows.callbacks.push_back(callback);
    if (callback == kCallbackRasterModuleRead) {
        auto* r = static_cast<RasterModuleReadRecord*>(data);
        gRows.read = *r;
        gRows.bufferZeroed = std::all_of(r->buffer, r->buffer + r->bufferSize, [](std::uint8_t b) { return b == 0; });
        gRows.contextDepth = ColorContextDepth();
        AccessColorContextStack(kContextGetTop, &gRows.context);
        const std::pair<std::uint16_t, std::uint32_t> tags[] = {{256, 4}, {257, 2}, {258, 8}, {277, 1}, {262, 1},
                                                                 {259, kModuleCompression}, {273, 4}, {279, 8}, {278, 2},
                                                                 {282, std::uint32_t(IntToFixed(72))}, {283, std::uint32_t(IntToFixed(72))}};
        const std::pair<std::uint16_t, std::uint32_t> few[] = {{256, 4}, {257, 2}, {259, kModuleCompression}, {273, 4},
                                                                {281, 100}};
        if (gRows.fewTags)
            for (const auto& [tag, value] : few) SetRasterTag(tag, false, value);
        else
            for (const auto& [tag, value] : tags) SetRasterTag(tag, false, value);
        r->readingId = gRows.readingId;
        r->error = gRows.error;
    } else if (callback == kCallbackRasterModuleDone) {
        gRows.openWhenDone = IsRasterReadOpen();
    } else if (callback == kCallbackRasterCompression) {
        auto* r = static_cast<RasterCompressionRecord*>(data);
        if (r->closing) gRows.callbacks.back() = -kCallbackRasterCompression;
        else if (r->compression == kModuleCompression) r->decompressorId = gDecompressor;
    } else if (gRows.rowReader != 0 && callback == gRows.rowReader) {
        auto* r = static_cast<RasterModuleRowRecord*>(data);
        std::memset(r->row, 0x55, 4);
        ++gRows.rowsAsked;
    } else if (callback == gDecompressor) {
        auto* r = static_cast<RasterDecompressRecord*>(data);
        if (*r->readPointer + 4 > *r->bytesInBuffer && (r->error = r->refill()) != 0) return;
        for (int x = 0; x < 4; ++x) r->row[x] = std::uint8_t(~r->buffer[*r->readPointer + x]);
        *r->readPointer += 4;
        r->error = 0;
    }
}

TEST_F(PictureImportFilters, ARowDecodingModuleDescribesItsFilesAndHandsBackTheirRows) {
    gRows = RowModuleLog{};
    test_callbacks::Listen({kCallbackRasterModuleRead, kCallbackRasterModuleDone, kCallbackRasterCompression}, RowModule);
    std::uint32_t id = 0;
    ASSERT_EQ(AllocateCallbackIds(1, &id), 0u);
    gDecompressor = std::int32_t(id);
    ASSERT_EQ(test_callbacks::Subscribe(gDecompressor, test_callbacks::CallHandler), 0u);
    AddFilter(0, kImportFilterDecodesRows);
    referee::WriteBytes("rows.xmu", {'X', 'M', 'U', 'P', 0xFF, 0xBF, 0x7F, 0x3F, 0x00, 0x40, 0x80, 0xC0});
    PictureFileInfo info{};
    ASSERT_EQ(ImportPictureFile(InFolder("rows.xmu"), kMadeUpType, &info, kImportReadData | kImportInteractive), kPictureOk);
    EXPECT_EQ(+info.fileType, kMadeUpType);
    EXPECT_EQ(+info.boundsRight, IntToFixed(4));
    EXPECT_EQ(+info.boundsBottom, IntToFixed(2));
    EXPECT_EQ(+info.colorClass, 2);
    // The preview is made of the module's rows.
    const std::vector<std::uint8_t> rgb = ConvertedRgb(info.data);
    const std::uint8_t expected[8] = {0x00, 0x40, 0x80, 0xC0, 0xFF, 0xBF, 0x7F, 0x3F};
    ASSERT_EQ(rgb.size(), 24u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rgb[std::size_t(3 * i)], expected[i]) << i;
    DisposeHandleAndClear(&info.data);
    // The module was asked first with the read's record, inside the raster
    // read's context, and told when the read was over.
    ASSERT_GE(gRows.callbacks.size(), 5u);
    EXPECT_EQ(gRows.callbacks.front(), kCallbackRasterModuleRead);
    EXPECT_EQ(gRows.callbacks[1], kCallbackRasterCompression);
    EXPECT_EQ(std::count(gRows.callbacks.begin(), gRows.callbacks.end(), gDecompressor), 2);
    EXPECT_EQ(gRows.callbacks.back(), kCallbackRasterModuleDone);
    EXPECT_TRUE(gRows.openWhenDone) << "the record is freed after the module is told";
    EXPECT_EQ(gRows.callbacks[gRows.callbacks.size() - 2], -kCallbackRasterCompression) << "the decompressor is closed";
    EXPECT_EQ(+gRows.read.fileType, kMadeUpType);
    EXPECT_EQ(+gRows.read.readingId, -1);
    EXPECT_EQ(+gRows.read.error, 0);
    EXPECT_EQ(+gRows.read.printValue, 0xFFFF);
    EXPECT_NE(+gRows.read.buffer, nullptr);
    EXPECT_GT(+gRows.read.bufferSize, 0u);
    EXPECT_TRUE(gRows.bufferZeroed) << "the module finds no bytes of earlier reads in the buffer";
    EXPECT_NE(+gRows.read.fileReference, 0);
    EXPECT_EQ(gRows.contextDepth, 2);
    EXPECT_EQ(gRows.context.kind, 3u);

    // A module's error ends the read: nothing placed, and the module is
    // still told that the read is over.
    gRows = RowModuleLog{};
    gRows.error = 4;
    PictureFileInfo failed{};
    EXPECT_EQ(ImportPictureFile(InFolder("rows.xmu"), kMadeUpType, &failed, kImportReadData | kImportInteractive),
              kPictureUnreadable);
    EXPECT_EQ(failed.data, kNoHandle);
    EXPECT_EQ(gRows.callbacks, (std::vector<std::int32_t>{kCallbackRasterModuleRead, kCallbackRasterModuleDone}));
    EXPECT_FALSE(IsRasterReadOpen());
}

// A module that answers its reading id gives the row source each stored
// row itself; the strips it described are then not decoded.
TEST_F(PictureImportFilters, AModuleAnsweringItsReadingIdHandsOverWholeRows) {
    gRows = RowModuleLog{};
    test_callbacks::Listen({kCallbackRasterModuleRead, kCallbackRasterModuleDone, kCallbackRasterCompression}, RowModule);
    std::uint32_t first = 0;
    ASSERT_EQ(AllocateCallbackIds(2, &first), 0u);
    gDecompressor = std::int32_t(first);
    gRows.rowReader = gRows.readingId = std::int32_t(first + 1);
    ASSERT_EQ(test_callbacks::Subscribe(gDecompressor, test_callbacks::CallHandler), 0u);
    ASSERT_EQ(test_callbacks::Subscribe(gRows.rowReader, test_callbacks::CallHandler), 0u);
    AddFilter(0, kImportFilterDecodesRows);
    referee::WriteBytes("rows.xmu", {'X', 'M', 'U', 'P', 0xFF, 0xBF, 0x7F, 0x3F, 0x00, 0x40, 0x80, 0xC0});
    PictureFileInfo info{};
    ASSERT_EQ(ImportPictureFile(InFolder("rows.xmu"), kMadeUpType, &info, kImportReadData | kImportInteractive), kPictureOk);
    const std::vector<std::uint8_t> rgb = ConvertedRgb(info.data);
    ASSERT_EQ(rgb.size(), 24u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rgb[std::size_t(3 * i)], 0x55) << i;
    EXPECT_EQ(gRows.rowsAsked, 2);
    EXPECT_EQ(std::count(gRows.callbacks.begin(), gRows.callbacks.end(), gDecompressor), 0);
    DisposeHandleAndClear(&info.data);
}

// A mask of a picture that is not a TIFF reads the picture again from its
// start: the module describes it a second time, and the mask is of its rows.
TEST_F(PictureImportFilters, AMaskOfAModuleReadPictureOpensItAgain) {
    gRows = RowModuleLog{};
    test_callbacks::Listen({kCallbackRasterModuleRead, kCallbackRasterModuleDone, kCallbackRasterCompression}, RowModule);
    std::uint32_t id = 0;
    ASSERT_EQ(AllocateCallbackIds(1, &id), 0u);
    gDecompressor = std::int32_t(id);
    ASSERT_EQ(test_callbacks::Subscribe(gDecompressor, test_callbacks::CallHandler), 0u);
    AddFilter(0, kImportFilterDecodesRows);
    // Stored bytes, inverted by the module: dark (0x00) on the left, light on the right.
    const std::vector<std::uint8_t> bytes = {'X', 'M', 'U', 'P', 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    MemoryPictureStream stream(bytes.data(), bytes.size());
    ASSERT_EQ(ReadRasterPicture(stream, 0, 0, kMadeUpType), 0);
    ASSERT_EQ(std::count(gRows.callbacks.begin(), gRows.callbacks.end(), kCallbackRasterModuleRead), 1);
    std::int16_t error = 1;
    // The first mask loads the program's tables, which stay loaded.
    const std::int32_t unloaded = CountLiveHandles();
    DisposeOffscreenBuffer(BuildPictureMask(kFixedOne / 2, 0, 2, kFixedOne, nullptr, &error));
    // The pipeline's buffers stay with the read until it ends.
    const RasterPipelineState& pipeline = GetRasterPipelineState();
    const int held = (pipeline.band != kNoHandle) + (pipeline.secondBand != kNoHandle) + (pipeline.table != kNoHandle);
    handles_ += CountLiveHandles() - unloaded - held;
    gRows.callbacks.clear();
    const std::int32_t before = CountLiveHandles();
    Handle mask = BuildPictureMask(kFixedOne / 2, 0, 2, kFixedOne, nullptr, &error);
    EXPECT_EQ(error, 0);
    ASSERT_NE(mask, kNoHandle);
    EXPECT_EQ(std::count(gRows.callbacks.begin(), gRows.callbacks.end(), kCallbackRasterModuleRead), 1);
    PixelMapRecord* map = LockOffscreenBuffer(mask);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->baseAddress[0] & 0xF0, 0xC0) << "the two dark pixels of the top row";
    UnlockOffscreenBuffer(mask);
    DisposeOffscreenBuffer(mask);
    EXPECT_EQ(CountLiveHandles(), before);
    EndRasterRead();
}

// The tags a module leaves unset keep the defaults of a file that is not
// TIFF: 8-bit RGB in one strip, the largest sample its MaxSampleValue.
TEST_F(PictureImportFilters, AModuleReadTypeStartsFromEightBitRgb) {
    gRows = RowModuleLog{};
    gRows.fewTags = true;
    test_callbacks::Listen({kCallbackRasterModuleRead, kCallbackRasterModuleDone, kCallbackRasterCompression}, RowModule);
    std::uint32_t id = 0;
    ASSERT_EQ(AllocateCallbackIds(1, &id), 0u);
    gDecompressor = std::int32_t(id);
    ASSERT_EQ(test_callbacks::Subscribe(gDecompressor, test_callbacks::CallHandler), 0u);
    AddFilter(0, kImportFilterDecodesRows);
    const std::vector<std::uint8_t> bytes(64, 0);
    MemoryPictureStream stream(bytes.data(), bytes.size());
    ASSERT_EQ(ReadRasterPicture(stream, 0, 0, kMadeUpType), 0);
    const RasterReadSummary s = GetRasterReadSummary();
    EXPECT_EQ(s.bitsPerSample, 8u);
    EXPECT_EQ(s.samplesPerPixel, 3u);
    EXPECT_EQ(s.photometric, 2u);
    EXPECT_EQ(s.colorModel, kColorModelRgb);
    EXPECT_EQ(s.largestSample, 100u);
    bool isHandle = true;
    std::uint32_t value = 1;
    ASSERT_TRUE(GetRasterTag(kTagByteOrder, &isHandle, &value));
    EXPECT_EQ(value, 0u);
    ASSERT_TRUE(GetRasterTag(kTagMinSampleValue, &isHandle, &value));
    EXPECT_EQ(value, 0u);
    EndRasterRead();
}

}  // namespace

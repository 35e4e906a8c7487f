// The common ground of the picture importers: the result record every reader
// fills, the header of converted picture data, the result codes, the byte
// streams the readers read from (an open file or bytes in memory), and the
// recognition of a picture file by its first bytes.
//
// Used by the import road, the readers in this folder and their tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour/builtin_models.h"
#include "platform/file_manager.h"
#include "platform/fixed.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"

// Result codes of the importers.
enum PictureImportResult : std::int16_t {
    kPictureOk = 0,
    kPictureCorruptData = 1,
    kPictureShortData = 2,
    kPictureNoTable = 3,
    kPictureUnreadable = 4,
    kPictureUnsupported = 5,
    kPictureNoReader = 6,
    kPicturePreviewUnreadable = 7,
    kPictureCannotOpen = 9,
    kPictureCancelled = 10,
    kPictureNoMemory = 11,
};

// Import modes (flag word).
constexpr std::uint16_t kImportReadData = 1;
constexpr std::uint16_t kImportInteractive = 2;
constexpr std::uint16_t kImportDescribe = 4;

// Colour models of the pictures (the colour system's codes).
constexpr std::uint32_t kColorModelGrey = kModelGray;
constexpr std::uint32_t kColorModelRgb = kModelRgb;
constexpr std::uint32_t kColorModelCmyk = kModelCmyk;

// File types, four characters in memory byte order.
constexpr std::uint32_t kPictureTypeTiff = MakeFourCharCode("TIFF");
constexpr std::uint32_t kPictureTypeEpsf = MakeFourCharCode("EPSF");
constexpr std::uint32_t kPictureTypeEpsp = MakeFourCharCode("EPSP");
constexpr std::uint32_t kPictureTypePict = MakeFourCharCode("PICT");
constexpr std::uint32_t kPictureTypeScitex = MakeFourCharCode("..CT");
// Scitex linework: only compared, never given by the program's own detection.
constexpr std::uint32_t kPictureTypeLinework = MakeFourCharCode("LIN\0");
constexpr std::uint32_t kPictureTypeWmf = MakeFourCharCode("WMF\0");
constexpr std::uint32_t kPictureTypeBmp = MakeFourCharCode("BMP\0");
constexpr std::uint32_t kPictureTypeGif = MakeFourCharCode("GIF\0");
constexpr std::uint32_t kPictureTypePcx = MakeFourCharCode("PCX\0");
constexpr std::uint32_t kPictureTypeUnknown = MakeFourCharCode("????");

// The result of an import; the caller owns it. The one definition for the
// import road, the Get Picture dialog and the usage code.
struct PictureFileInfo {
    Handle data;                  // converted picture data, or 0
    std::uint32_t fileType;
    Fixed horizontalScale;        // resolution / 72
    Fixed verticalScale;
    Fixed boundsTop, boundsLeft, boundsBottom, boundsRight;  // points at 100 %
    std::uint32_t modificationDate;
    std::int32_t previewLeft, previewTop, previewRight, previewBottom;
    char name[64];
    char format[64];
    char date[64];
    std::uint32_t fileLength;
    std::uint16_t bitsPerPixel;
    std::int16_t resolution;      // dots per inch, -1 unknown
    std::uint32_t colorModel;
    std::uint16_t colorClass;
    std::uint8_t postScriptKept;
    std::uint8_t dataComplete;
};
static_assert(sizeof(PictureFileInfo) == 260);

// The 46-byte header in front of every converted picture.
#pragma pack(push, 2)
struct ConvertedPictureHeader {
    std::uint32_t totalSize;
    std::int16_t frameLeft, frameTop, frameRight, frameBottom;
    std::uint16_t kind;           // 0 bitmap, 1 metafile
    std::uint16_t flags;
    std::uint32_t appendedOffset;
    std::uint16_t lineArtMode;
    std::uint8_t reserved[24];
};
#pragma pack(pop)
static_assert(sizeof(ConvertedPictureHeader) == 46);

constexpr std::uint16_t kPictureKindBitmap = 0;
constexpr std::uint16_t kPictureKindMetafile = 1;
constexpr std::uint16_t kPictureFlagDirect = 0x0001;
constexpr std::uint16_t kPictureFlagCarefulRle = 0x0002;
constexpr std::uint16_t kLineArtDirect = 0x40;
constexpr std::int32_t kBitmapFileHeaderOffset = 46;
constexpr std::int32_t kBitmapInfoOffset = 60;

// Clears the record as an import starts (mode 4 also clears the texts).
void ClearPictureFileInfo(PictureFileInfo* info, std::uint16_t mode);
// Copies at most size - 1 characters and ends the text.
void SetPictureInfoText(char* field, std::size_t size, const char* text);

// The bytes a reader reads: an open file of the file layer, or memory.
// Errors are the file layer's codes; a short read gives -39 with the count
// of bytes that were there.
class PictureStream {
public:
    virtual ~PictureStream() = default;
    virtual FileError Read(void* destination, std::int32_t* count) = 0;
    virtual FileError Seek(std::int64_t offset) = 0;
    virtual std::int64_t Position() const = 0;
    virtual std::int64_t Length() const = 0;
    // The file layer's reference number of the open file (0 for memory).
    virtual std::int16_t Reference() const { return 0; }
    // Reads as Read does, from an offset (not below 0), leaving Position
    // where it was; from the end or past it, no bytes and the end of file.
    virtual FileError ReadAt(std::int64_t offset, void* destination, std::int32_t* count) = 0;
    // Reads exactly count bytes or fails.
    FileError ReadExactly(void* destination, std::int32_t count);
};

class MemoryPictureStream final : public PictureStream {
public:
    MemoryPictureStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    FileError Read(void* destination, std::int32_t* count) override;
    FileError Seek(std::int64_t offset) override;
    FileError ReadAt(std::int64_t offset, void* destination, std::int32_t* count) override;
    std::int64_t Position() const override { return position_; }
    std::int64_t Length() const override { return std::int64_t(size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::int64_t position_ = 0;
};

class FilePictureStream final : public PictureStream {
public:
    explicit FilePictureStream(std::int16_t reference);
    FileError Read(void* destination, std::int32_t* count) override;
    FileError Seek(std::int64_t offset) override;
    FileError ReadAt(std::int64_t offset, void* destination, std::int32_t* count) override;
    std::int64_t Position() const override { return position_; }
    std::int64_t Length() const override { return length_; }
    std::int16_t Reference() const override { return reference_; }

private:
    std::int16_t reference_;
    std::int64_t position_ = 0;
    std::int64_t length_ = 0;
};

// Picture categories of the first bytes of a file.
enum PictureCategory : std::int16_t {
    kCategoryMetafile = 0,
    kCategoryBitmap = 1,
    kCategoryGif = 2,
    kCategoryPcx = 4,
    kCategoryTiff = 6,
    kCategoryEps = 8,
    kCategoryPict = 9,
    kCategoryScitex = 10,
    kCategoryUnknown = 12,
    kCategoryUnreadable = 13,
};

// The category of a stream whose name has the extension type given (0 for
// none). `moduleReadsType` stands for a raster filter of an import module
// registered for the reference's type.
PictureCategory SniffPictureStream(PictureStream& stream, std::uint32_t extensionType, bool moduleReadsType);
// The file type that a category reports for the Open dialog's filters.
std::uint32_t PictureCategoryFileType(PictureCategory category, std::uint32_t extensionType);

// A converted bitmap being built: the headers, colour table and bottom-up
// rows that the raster importers write. Fails (kNoHandle) when the sizes do
// not fit the 32-bit data.
struct ConvertedBitmapLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bits = 0;
    std::int32_t colors = 0;      // entries of the colour table
    std::int32_t rowBytes = 0;
    std::int64_t imageSize = 0;
    std::int32_t offsetOfBits = 0; // from the bitmap file header
    std::int64_t totalSize = 0;
};
bool LayoutConvertedBitmap(std::int32_t width, std::int32_t height, int bits, std::int32_t colors,
                           ConvertedBitmapLayout* layout);
// Allocates the data (header and headers filled, table and rows zeroed).
Handle NewConvertedBitmap(const ConvertedBitmapLayout& layout, std::int32_t pixelsPerMetreX,
                          std::int32_t pixelsPerMetreY);
// Pixels per metre as whole dots per inch (truncated; 32767 at most).
std::int32_t PixelsPerMetreToDpi(std::int32_t pixelsPerMetre);
// The screen's resolution as pixels per metre.
std::int32_t ScreenPixelsPerMetre();
// The common end of a raster import: resolution, scales, bounds, frame,
// colour class and model.
void FinishRasterImport(Handle data, PictureFileInfo* info);
// The colour class of a bitmap header and its table: 1 line art, 2 grey, 3
// indexed colour, 4 16-bit and 5 deeper direct colour; 0 when malformed.
std::uint16_t ClassifyBitmapHeader(const std::uint8_t* infoHeader, std::size_t size);

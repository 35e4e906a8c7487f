// The raster reader: a TIFF file's first image directory read into one
// description record (a 32-bit slot per tag), checked against what the row
// readers can decode, and then its stored rows delivered one at a time,
// top row first. One read is open at a time; it stays open from a
// successful ReadRasterPicture until EndRasterRead.
//
// Called by the import road, and by the preview, mask and row-source code
// that need the pixels of a raster picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/picture_file.h"

// Tag numbers the rules name.
enum RasterTag : std::uint16_t {
    kTagByteOrder = 253,
    kTagSubfileType = 255,
    kTagImageWidth = 256,
    kTagImageLength = 257,
    kTagBitsPerSample = 258,
    kTagCompression = 259,
    kTagPhotometric = 262,
    kTagThreshholding = 263,
    kTagCellWidth = 264,
    kTagCellLength = 265,
    kTagFillOrder = 266,
    kTagDocumentName = 269,
    kTagMake = 271,
    kTagStripOffsets = 273,
    kTagOrientation = 274,
    kTagSamplesPerPixel = 277,
    kTagRowsPerStrip = 278,
    kTagStripByteCounts = 279,
    kTagMinSampleValue = 280,
    kTagMaxSampleValue = 281,
    kTagXResolution = 282,
    kTagYResolution = 283,
    kTagPlanarConfiguration = 284,
    kTagGrayResponseUnit = 290,
    kTagT4Options = 292,
    kTagT6Options = 293,
    kTagResolutionUnit = 296,
    kTagColorResponseUnit = 300,
    kTagDateTime = 306,
    kTagPredictor = 317,
    kTagColorMap = 320,
    kTagTileWidth = 322,
    kTagInkSet = 332,
    kTagInkNames = 333,
    kTagNumberOfInks = 334,
    kTagExtraSamples = 338,
};

// Errors of the reader besides the file layer's codes.
constexpr std::int16_t kRasterRejected = 69;      // "Cannot read a TIFF file with this format"
constexpr std::int16_t kRasterNeedsModule = 181;  // a compression only an import module reads
constexpr std::int16_t kRasterEmptyStrip = 70;
constexpr std::int16_t kRasterNoMemory = -108;

constexpr std::uint32_t kRasterCodingRgb = 0x5A524742;   // private codings
constexpr std::uint32_t kRasterCodingRgc = 0x5A524743;
constexpr std::uint32_t kRasterCodingGrey = 0x5A475259;

constexpr std::uint32_t kRasterInvertSamples = 0x40;

struct PictureBoxRecord;

// --- Modules in the raster read ----------------------------------------------
//
// A file of a type that a module's picture import filter reads (not TIFF) is
// described by that module: it is sent kCallbackRasterModuleRead when the
// read opens and sets the picture's tags through SetRasterTag (size, samples,
// strips and a compression of its own); the common rules then check them. A
// compression the program does not decode is offered to every module with
// kCallbackRasterCompression; the module that takes it names a callback id,
// its decompressor, which is then sent each row to decode. The module that
// read the file is sent kCallbackRasterModuleDone when the read is released.
// Every module is sent kCallbackRasterTagsRead once a TIFF file's directory
// is read, before the tags are checked: it may read and change them with
// GetRasterTag and SetRasterTag. kCallbackRasterModuleRead's record tells
// the module, while separations are written, the plate (its colour id) the
// picture is read for, else 0xFFFF.
constexpr std::int32_t kCallbackRasterCompression = 28;
constexpr std::int32_t kCallbackRasterTagsRead = 346;
constexpr std::int32_t kCallbackRasterModuleRead = 105;
constexpr std::int32_t kCallbackRasterModuleDone = 106;

#pragma pack(push, 2)
struct RasterModuleReadRecord {
    std::uint32_t callbackId;  // the dispatcher's header
    std::uint32_t zero;
    std::uint32_t fileType;
    PictureBoxRecord* item;     // the box being read, or none
    std::uint8_t* buffer;       // the read buffer
    std::uint32_t bufferSize;
    std::int32_t readingId;     // -1; the module sets it
    std::int16_t fileReference;
    std::int16_t error;         // 0; a module error ends the read
    std::uint16_t printValue;   // the plate while separating, else 0xFFFF
    std::uint8_t globalSetting;
    std::uint8_t spare;
};
static_assert(sizeof(RasterModuleReadRecord) == 44);

struct RasterCompressionRecord {
    std::uint32_t callbackId;
    std::uint32_t zero;
    std::uint32_t compression;
    std::uint32_t tag;             // 259; a module may name another tag at fault
    std::int32_t decompressorId;   // -1; the module that takes the compression sets it
    std::uint8_t closing;          // 1 when the read ends
    std::uint8_t spare;
};
static_assert(sizeof(RasterCompressionRecord) == 22);

struct RasterDecompressRecord {
    std::uint32_t callbackId;
    std::uint32_t zero;
    std::uint8_t* row;                   // the stored row to fill (its stored row bytes)
    std::int64_t* bufferFileOffset;      // where buffer[0] lies in the TIFF data
    std::int32_t* readPointer;           // the next unread byte of the buffer
    std::uint8_t* buffer;
    std::uint32_t bufferSize;
    std::int16_t (*refill)();            // reads on from the read pointer; 0 or a file error
    std::int16_t error;                  // 0; the module sets it
    const std::int32_t* bytesInBuffer;
};
#pragma pack(pop)
static_assert(sizeof(RasterDecompressRecord) == 62);

// Opens the read of the picture in `stream`, whose TIFF data begins at
// `baseOffset`. `targetWidth` (points, 16.16, or 0) sizes a picture whose
// file gives no usable resolution and keeps an associated alpha channel.
// 0, a rejection (69, 181; see GetRasterRejection), a file error, or -108.
// A failed read is released before returning.
// The picture of a box whose file record names a type is read as that type,
// whatever `typeCode` says.
// While the read is open a raster-read colour context (kind 3) about `box`
// (or about nothing) stays pushed, so that modules converting its pixels
// know what they convert; the release pops it.
std::int16_t ReadRasterPicture(PictureStream& stream, std::int64_t baseOffset, Fixed targetWidth,
                               std::uint32_t typeCode, const PictureBoxRecord* box = nullptr);
// Ends the read: a decompression module is told it is closing, the tags'
// handles, the pipeline's buffers and the read are freed, the colour
// contexts the read pushed are popped, and the module that read the
// picture's type is told it is done. Called by every reader path when it is
// done with a picture, also after failures; 0 or a module's result.
std::int16_t EndRasterRead();
bool IsRasterReadOpen();
// Whether the open read reads from this stream (a caller that keeps its own
// stream tells its read from one another caller began since).
bool IsRasterReadOn(const PictureStream* stream);
bool IsRasterReadTiff();
// A picture that is not a TIFF (its rows come from its own reader) is read
// again from its start: the read is released and opened anew on the same
// stream, as its type and about no box. 0 for a TIFF (left as it is) or
// when no read is open; else the new read's result.
std::int16_t RestartOtherRasterRead();
// The subject of the open read's colour contexts: 'ZBOX' and the box's
// request token, or 0 and 0 when the read is about no box (or none is open).
void GetRasterReadSubject(std::uint32_t* subjectCode, std::uint32_t* subject);

// The slot of a tag: 253..320, or one of the other tags recorded.
bool GetRasterTag(std::uint16_t tag, bool* isHandle, std::uint32_t* value);
bool SetRasterTag(std::uint16_t tag, bool isHandle, std::uint32_t value);
// The n-th value of a slot that holds a single value or an array (0 past
// its end).
std::uint32_t GetRasterTagValue(std::uint16_t tag, std::uint32_t index = 0);

// The tag and value named by the last rejection, and its message.
void GetRasterRejection(std::uint16_t* tag, std::uint32_t* value);
std::string RasterRejectionMessage(std::int16_t error);

// What the open read decided.
struct RasterReadSummary {
    std::uint32_t width = 0, height = 0;
    std::uint32_t bitsPerSample = 0, samplesPerPixel = 0, extraSamples = 0, alphaIndex = 0;
    std::uint32_t photometric = 0, compression = 0, planar = 1;
    std::uint32_t colorModel = 0, components = 0;
    std::uint32_t bitsPerPixel = 0;      // of the picture, for its description
    std::int32_t totalRowBytes = 0;      // bytes a delivered row takes
    std::int32_t storedRowBytes = 0;
    std::uint32_t largestSample = 0;
    std::uint32_t readingFlags = 0;      // kRasterInvertSamples
    Fixed xResolution = 0, yResolution = 0;
    std::uint32_t stripsPerPlane = 0;
    bool keepAlpha = false;              // the preview is drawn through the alpha channel
};
RasterReadSummary GetRasterReadSummary();
// The reading id the module reading the open picture's type gave at the
// read's start; -1 for a type no module reads (TIFF included).
std::int32_t GetRasterModuleReadingId();
std::uint32_t ChooseRasterColorModel();
std::uint32_t GetExtraSampleCount();
// The colour map of a palette picture of 4 or 8 bits, one packed entry per
// index (0xRRGGBB, or 0xRGB of 4-bit levels for 4-bit pictures); empty for
// other pictures.
std::vector<std::uint32_t> GetRasterPalette();
// Where the alpha channel names (image resource 1006) lie in the Photoshop
// image resources of the open picture (tag 681, else 34377): false without
// extra samples, without the resources or without that resource.
bool FindAlphaChannelNames(std::uint32_t* start, std::uint32_t* end);
// The bytes of the open picture's Photoshop image resources (tag 681, else
// 34377), whether or not it has extra samples: false without them. The
// bytes stay the read's.
bool GetRasterImageResources(const std::uint8_t** bytes, std::uint32_t* size);
// The name of extra channel n (0-based): its name from the resource, or "#"
// and its channel number when the resource names none. False without extra
// samples or without image resources.
bool GetExtraChannelName(std::uint32_t n, std::string* name);
// The sample of each stored pixel that the row source takes as its alpha
// (0: none); the mask builder points it at the extra channel it reads.
void SetRasterAlphaIndex(std::uint32_t index);

// Row reading: ResetRasterStrips, then ReadRasterFileRow once per row from
// the top. `dest` holds at least totalRowBytes; with keep false the row is
// consumed but need not be written. 16-bit samples come in the machine's
// (little-endian) order; palette indices come expanded to RGB.
void ResetRasterStrips();
std::int16_t ReadRasterFileRow(std::uint8_t* dest, bool keep);
// The type the open read reads its file as (0 when none is open).
std::uint32_t GetRasterReadType();
inline bool IsScitexType(std::uint32_t type) { return type == kPictureTypeScitex || type == kPictureTypeLinework; }
// For the readers of the other raster types that describe their own
// pictures: the read's inversion flag turned over, the read buffer's size,
// and the file's bytes from `offset` on taken as one strip without end
// through the read buffer (the end of the file ends it).
void ToggleRasterReadInversion();
std::int32_t GetRasterReadBufferSize();
// Shrinks the read buffer to a multiple of `chunk` (when it holds one), so
// that it is refilled in whole chunks. Before the strips are reset.
void RoundRasterReadBuffer(std::int32_t chunk);
std::int16_t BeginEndlessRasterStrip(std::int64_t offset);
std::int16_t ReadRasterStripBytes(std::uint8_t* dest, std::int32_t count);
// File reads made since the read was opened (for checks of the buffering).
std::int32_t RasterFileReadCount();
// Limits the read buffer of the next ReadRasterPicture (0: none).
void SetRasterBufferLimit(std::int32_t bytes);

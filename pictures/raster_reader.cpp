#include "pictures/raster_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_models.h"
#include "colour/context_stack.h"
#include "colour/print_settings.h"
#include "model/item_services.h"
#include "model/preference_records.h"
#include "pictures/fax_decoding.h"
#include "pictures/picture_alpha_channels.h"
#include "pictures/picture_box.h"
#include "pictures/picture_import.h"
#include "pictures/raster_pipeline.h"
#include "pictures/scitex_reader.h"
#include "pictures/trace_panes.h"
#include "platform/mapped_file_window.h"
#include "platform/resource_manager.h"
#include "platform/uncleared_allocator.h"
#include "ui/filter_registry.h"
#include "ui/pending_error.h"

namespace {

constexpr int kSlotCount = 100;
constexpr int kOtherSlots = 32;
constexpr int kFirstOtherSlot = 68;
constexpr std::uint32_t kCountNotGiven = 0x0FFFFFFF;
constexpr std::int32_t kMaxBuffer = 0x180000;
constexpr std::int32_t kMinBuffer = 0x10000;
constexpr std::int64_t kMergeGap = 64;
constexpr std::int16_t kBitReversalTable = 258;
constexpr std::int16_t kPlainIntegerParams = 107;  // message parameters shown as whole numbers

// Single value (1), single or array (2), text or array (3), for 253..320.
std::uint8_t TagClass(std::uint16_t tag) {
    switch (tag) {
        case 253: case 254: case 255: case 256: case 257: case 259: case 262: case 263: case 264: case 265:
        case 266: case 274: case 277: case 278: case 284: case 286: case 287: case 290: case 292: case 293:
        case 296: case 300: case 317:
            return 1;
        case 258: case 273: case 279: case 280: case 281: case 282: case 283: return 2;
        case 271: case 291: case 301: case 315: return 3;
        default: return 0;
    }
}

struct Reader {
    PictureStream* stream = nullptr;
    std::int64_t base = 0;
    bool bigEndian = false;
    std::uint32_t slots[kSlotCount] = {};
    std::uint8_t isHandle[kSlotCount] = {};
    std::uint16_t otherTags[kOtherSlots] = {};
    int otherCount = 0;
    RasterReadSummary s;
    std::uint32_t fillOrder = 1;
    Handle bitReversal = kNoHandle;  // DTFT 258, for fax data of FillOrder 2
    std::uint32_t rowsPerStrip = 0;
    std::uint32_t planes = 1;
    std::vector<std::uint32_t> palette;  // packed entries
    std::vector<std::uint8_t> planeBuffer;
    std::vector<std::uint8_t> scratch;
    FaxDecoder fax;
    // Strip and buffer positions. The buffer is not written as it is made,
    // so that a read whose rows all go straight into the caller's row never
    // touches its pages (a fault and a clearing each); it is cleared for
    // the modules that are given it.
    std::vector<std::uint8_t, UnclearedAllocator<std::uint8_t>> buffer;
    // The buffered bytes: the buffer's own, or where they lie in the window
    // mapped onto the file.
    const std::uint8_t* data = nullptr;
    std::int64_t bufferStart = 0;   // file offset (from base) of data[0]
    std::int32_t bufferCount = 0;
    std::int32_t readIndex = 0;
    std::int64_t rangeEnd = 0;      // end of the range planned for this read
    std::int64_t stripLeft = 0;     // bytes of the current strip not yet taken
    std::uint32_t rowsLeft = 0;
    std::uint32_t nextStrip = 0;
    std::int32_t fileReads = 0;
    // Large pictures of files of their own are read through a mapped window
    // (see MappedRefill); where the strips begin and end in the file (end
    // -1: not yet found).
    MappedFileWindow window;
    std::int64_t stripDataStart = 0, stripDataEnd = -1;
    // The end of the furthest bytes taken from a window: a file cut inside
    // a page keeps the page mapped with zeros past the cut, which no bus
    // error tells of, so the file must still hold them all.
    std::int64_t windowTakenEnd = 0;
    std::int64_t windowFrom = 0;  // file offset of the window's first byte
    bool dataInWindow = false;    // data points into the window
    bool mappingRefused = false;
    std::uint32_t planeRow = 0;
    std::int16_t error = 0;
    // The colour contexts of this read: their subject, and how many of
    // them were pushed (a full stack refuses a push, and then there is
    // nothing of ours to pop).
    std::uint32_t subjectCode = 0;
    std::uint32_t subject = 0;
    std::uint32_t contextsPushed = 0;
    // Modules: the one that read a module-read type (-1 none) and the id
    // it gave; the decompressor id of a compression a module took.
    std::int16_t module = -1;
    std::int32_t readingId = -1;
    std::int32_t decompressor = -1;
    bool tiff = true;  // a TIFF file, not a type read by its own reader
    std::uint32_t typeCode = 0;
};

Reader* gReader = nullptr;
constexpr std::uint32_t kContextRasterRead = 3;
constexpr std::uint32_t kContextSubjectBox = 0x5A424F58;  // 'ZBOX'
std::uint16_t gRejectTag = 0;
std::uint32_t gRejectValue = 0;
std::int32_t gBufferLimit = 0;

int SlotOf(const Reader& r, std::uint16_t tag) {
    if (tag >= 253 && tag <= 320) return tag - 253;
    for (int i = 0; i < r.otherCount; ++i)
        if (r.otherTags[i] == tag) return kFirstOtherSlot + i;
    return -1;
}

std::uint16_t Swap16(const Reader& r, const std::uint8_t* p) {
    return r.bigEndian ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[0] | p[1] << 8);
}
std::uint32_t Swap32(const Reader& r, const std::uint8_t* p) {
    return r.bigEndian ? std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                       : std::uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

std::uint32_t* SlotArray(const Reader& r, int slot, std::uint32_t* count) {
    if (slot < 0 || !r.isHandle[slot]) {
        *count = 0;
        return nullptr;
    }
    const Handle h = Handle(r.slots[slot]);
    *count = std::uint32_t(GetHandleSize(h)) / 4;
    return static_cast<std::uint32_t*>(DerefHandle(h));
}

std::uint32_t Value(const Reader& r, std::uint16_t tag, std::uint32_t index = 0) {
    const int slot = SlotOf(r, tag);
    if (slot < 0) return 0;
    if (!r.isHandle[slot]) return index == 0 ? r.slots[slot] : 0;
    std::uint32_t n = 0;
    const std::uint32_t* a = SlotArray(r, slot, &n);
    return index < n ? a[index] : 0;
}
std::uint32_t Count(const Reader& r, std::uint16_t tag) {
    const int slot = SlotOf(r, tag);
    if (slot < 0) return 0;
    if (!r.isHandle[slot]) return 1;
    std::uint32_t n = 0;
    SlotArray(r, slot, &n);
    return n;
}
void SetValue(Reader& r, std::uint16_t tag, std::uint32_t value) {
    const int slot = SlotOf(r, tag);
    if (slot < 0) return;
    if (r.isHandle[slot]) FreeHandle(Handle(r.slots[slot]));
    r.isHandle[slot] = 0;
    r.slots[slot] = value;
}

// 16.16 quotient that rounds and saturates, as the fixed division does.
Fixed RationalToFixed(std::uint32_t numerator, std::uint32_t denominator) {
    if ((numerator | denominator) & 0x80000000u) {
        numerator >>= 1;
        denominator >>= 1;
    }
    return FixedDivide(Fixed(numerator), Fixed(denominator));
}

// The message of the code names the tag and its value.
std::int16_t Reject(std::int16_t code, std::uint16_t tag, std::uint32_t value) {
    gRejectTag = tag;
    gRejectValue = value;
    SetMessageParams(kPlainIntegerParams, 0, std::intptr_t(tag), std::intptr_t(value), 0);
    return code;
}

std::int16_t ReadAt(Reader& r, std::int64_t offset, void* dest, std::int32_t count) {
    const FileError e = r.stream->Seek(r.base + offset);
    if (e != kFileOk) return e;
    return r.stream->ReadExactly(dest, count);
}

std::int16_t ReadEntry(Reader& r, const std::uint8_t* e) {
    const std::uint16_t tag = Swap16(r, e);
    const std::uint16_t type = Swap16(r, e + 2);
    std::uint32_t count = Swap32(r, e + 4);
    const std::uint8_t* field = e + 8;
    const std::uint32_t offset = Swap32(r, field);
    if (type >= 6 || type == 0 || count == 0) return 0;
    int slot;
    if (tag >= 253 && tag <= 320) {
        slot = tag - 253;
    } else {
        slot = SlotOf(r, tag);
        if (slot < 0) {
            if (r.otherCount == kOtherSlots) return 0;
            r.otherTags[r.otherCount] = tag;
            slot = kFirstOtherSlot + r.otherCount++;
        }
    }
    if (r.isHandle[slot]) FreeHandle(Handle(r.slots[slot]));
    r.isHandle[slot] = 0;
    r.slots[slot] = 0;
    if (type == 2) {
        count = std::min<std::uint32_t>(count, 255);
        Handle h = AllocateHandleClear(std::int32_t(count));
        if (h == kNoHandle) return kRasterNoMemory;
        r.isHandle[slot] = 1;
        r.slots[slot] = std::uint32_t(h);
        auto* text = static_cast<char*>(DerefHandle(h));
        if (count < 5) {
            for (std::uint32_t i = 0; i + 1 < count && field[i] != 0; ++i) text[i] = char(field[i]);
            return 0;
        }
        return ReadAt(r, offset, text, std::int32_t(count - 1));
    }
    const int size = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : 8;
    if (count == 1) {
        if (type == 1) {
            r.slots[slot] = field[0];
        } else if (type == 3) {
            r.slots[slot] = Swap16(r, field);
        } else if (type == 4) {
            r.slots[slot] = offset;
        } else {
            std::uint8_t q[8];
            const std::int16_t err = ReadAt(r, offset, q, 8);
            if (err != 0) return err;
            r.slots[slot] = std::uint32_t(RationalToFixed(Swap32(r, q), Swap32(r, q + 4)));
        }
        return 0;
    }
    const bool rawBytes = type == 1 && (tag == 681 || tag == 34377);
    const std::int64_t bytes = std::int64_t(count) * size;
    if (bytes > r.stream->Length()) return kErrorEndOfFile;
    std::vector<std::uint8_t> raw;
    try {
        raw.resize(std::size_t(bytes));
    } catch (const std::bad_alloc&) {
        return kRasterNoMemory;
    }
    if (bytes <= 4) {
        std::memcpy(raw.data(), field, std::size_t(bytes));
    } else {
        const std::int16_t err = ReadAt(r, offset, raw.data(), std::int32_t(bytes));
        if (err != 0) return err;
    }
    Handle h = AllocateHandle(rawBytes ? std::int32_t(count) : std::int32_t(count * 4));
    if (h == kNoHandle) return kRasterNoMemory;
    r.isHandle[slot] = 1;
    r.slots[slot] = std::uint32_t(h);
    if (rawBytes) {
        std::memcpy(DerefHandle(h), raw.data(), count);
        return 0;
    }
    auto* out = static_cast<std::uint32_t*>(DerefHandle(h));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = raw.data() + std::size_t(i) * size;
        out[i] = type == 1 ? p[0] : type == 3 ? Swap16(r, p) : type == 4 ? Swap32(r, p)
                                                            : std::uint32_t(RationalToFixed(Swap32(r, p), Swap32(r, p + 4)));
    }
    return 0;
}

void SetDefaults(Reader& r) {
    auto set = [&](std::uint16_t tag, std::uint32_t v) { r.slots[tag - 253] = v; };
    set(kTagSubfileType, 1);
    set(kTagBitsPerSample, 1);
    set(kTagCompression, 1);
    set(kTagOrientation, 1);
    set(kTagSamplesPerPixel, 1);
    set(kTagCellWidth, 1);
    set(kTagCellLength, 1);
    set(kTagFillOrder, 1);
    set(kTagPlanarConfiguration, 1);
    set(kTagPredictor, 1);
    set(kTagGrayResponseUnit, 2);
    set(kTagResolutionUnit, 2);
    set(kTagColorResponseUnit, 2);
    set(kTagStripByteCounts, kCountNotGiven);
    set(kTagMaxSampleValue, 0xFFFFFFFF);
    set(kTagThreshholding, 0xFFFFFFFF);
}

// Files that are not TIFF describe 8-bit RGB pictures in one strip unless
// their reader says otherwise. Set over the TIFF defaults, so that the
// tags these leave out (fill order, resolution unit, cells) keep values
// the checks accept.
void SetOtherTypeDefaults(Reader& r) {
    auto set = [&](std::uint16_t tag, std::uint32_t v) { r.slots[tag - 253] = v; };
    set(kTagByteOrder, 0);
    set(kTagSubfileType, 1);
    set(kTagBitsPerSample, 8);
    set(kTagMinSampleValue, 0);
    set(kTagMaxSampleValue, 255);
    set(kTagCompression, 1);
    set(kTagPhotometric, 2);
    set(kTagThreshholding, 2);
    set(kTagStripOffsets, 1);
    set(kTagSamplesPerPixel, 3);
    set(kTagPlanarConfiguration, 1);
}

std::uint32_t ComponentsOf(std::uint32_t model) {
    switch (model) {
        case kColorModelGrey: return 1;
        case kColorModelCmyk: return 4;
        default: return 3;
    }
}

constexpr std::uint32_t kColorModelLab = kModelLab;

// The first registered model, in registration order, that answers 1 to
// the operation.
std::uint32_t FirstAcceptingModel(std::uint32_t operation, std::initializer_list<std::uint32_t> arguments) {
    for (FourCharCode model = GetFirstColorModel(); model != 0; model = GetNextColorModel(model))
        if (SendModelOperation(model, operation, 0, 0, arguments) == 1) return model;
    return 0;
}

std::uint32_t ChooseModel(const Reader& r) {
    const std::uint32_t photometric = Value(r, kTagPhotometric);
    switch (photometric) {
        case 0: case 1: return kColorModelGrey;
        case 2: case 3: return kColorModelRgb;
        case 4: return 0;
        case 5: {
            const int slot = SlotOf(r, kTagInkSet);
            const std::uint32_t inkSet = slot >= 0 && r.slots[slot] != 0 ? r.slots[slot] : 1;
            if (inkSet == 1) return kColorModelCmyk;
            // Another ink set is a module's, known by its inks' names.
            const int names = SlotOf(r, kTagInkNames);
            if (names < 0 || !r.isHandle[names]) return 0;
            const std::uint32_t inks = SlotOf(r, kTagNumberOfInks) >= 0 ? Value(r, kTagNumberOfInks) : 4;
            return FirstAcceptingModel(311, {inks, ColorRequestPointer(DerefHandle(Handle(r.slots[names])))});
        }
        case 8: return kColorModelLab;
        default: return FirstAcceptingModel(310, {photometric});
    }
}

bool IsOwnCompression(std::uint32_t c) {
    return c == 1 || c == 2 || c == 3 || c == 4 || c == 32771 || c == 32773 || c == 32809 ||
           c == kRasterCodingRgb || c == kRasterCodingRgc || c == kRasterCodingGrey;
}

std::int16_t CheckAndNormalise(Reader& r, Fixed targetWidth) {
    RasterReadSummary& s = r.s;
    // Value shapes.
    for (std::uint16_t tag = 253; tag <= 320; ++tag) {
        const int slot = tag - 253;
        const std::uint8_t cls = TagClass(tag);
        if ((cls == 1 && r.isHandle[slot]) || (cls == 3 && !r.isHandle[slot] && r.slots[slot] != 0))
            return Reject(kRasterRejected, tag, r.slots[slot]);
    }
    for (std::uint16_t tag : {kTagXResolution, kTagYResolution}) {
        if (Count(r, tag) == 2 && r.isHandle[tag - 253]) {
            const std::uint32_t a = Value(r, tag, 0), b = Value(r, tag, 1);
            SetValue(r, tag, std::uint32_t(RationalToFixed(a, b)));
        }
    }
    bool uniform = true;
    if (r.isHandle[kTagBitsPerSample - 253]) {
        const std::uint32_t n = Count(r, kTagBitsPerSample), first = Value(r, kTagBitsPerSample);
        for (std::uint32_t i = 1; i < n; ++i)
            if (Value(r, kTagBitsPerSample, i) != first) uniform = false;
        SetValue(r, kTagBitsPerSample, first);
    }
    std::uint32_t bits = Value(r, kTagBitsPerSample);
    s.largestSample = bits == 16 ? 255 : bits < 32 ? (1u << bits) - 1 : 0xFFFFFFFF;
    const std::uint32_t compression = Value(r, kTagCompression);
    if (compression == 32809 || compression == kRasterCodingRgb || compression == kRasterCodingRgc ||
        compression == kRasterCodingGrey) {
        SetValue(r, kTagBitsPerSample, 8);
        bits = 8;
        if (compression != 32809) s.largestSample = 63;
    }
    if (!r.tiff) s.largestSample = Value(r, kTagMaxSampleValue);
    // Common rules.
    if (std::int32_t(Value(r, kTagThreshholding)) <= 0) SetValue(r, kTagThreshholding, bits == 1 ? 1 : 2);
    if (Value(r, kTagResolutionUnit) == 3) {
        SetValue(r, kTagXResolution, std::uint32_t(FixedMultiply(Fixed(Value(r, kTagXResolution)), 0x28A3D)));
        SetValue(r, kTagYResolution, std::uint32_t(FixedMultiply(Fixed(Value(r, kTagYResolution)), 0x28A3D)));
    }
    const std::uint32_t width = Value(r, kTagImageWidth), height = Value(r, kTagImageLength);
    std::int32_t rows = std::int32_t(Value(r, kTagRowsPerStrip));
    if (rows <= 0 || std::uint32_t(rows) > height) {
        const bool offsetsArray = r.isHandle[kTagStripOffsets - 253];
        const std::uint32_t planar = Value(r, kTagPlanarConfiguration);
        if (!offsetsArray && planar == 2) return Reject(kRasterRejected, kTagStripOffsets, Value(r, kTagStripOffsets));
        if (offsetsArray && (planar != 2 || Count(r, kTagStripOffsets) != Value(r, kTagSamplesPerPixel)))
            return Reject(kRasterRejected, kTagStripOffsets, Value(r, kTagStripOffsets));
        SetValue(r, kTagRowsPerStrip, height);
    }
    if (Value(r, kTagXResolution) == 0) SetValue(r, kTagXResolution, Value(r, kTagYResolution));
    if (Value(r, kTagYResolution) == 0) SetValue(r, kTagYResolution, Value(r, kTagXResolution));
    if (Value(r, kTagCellLength) == 0) SetValue(r, kTagCellLength, 4);
    if (Value(r, kTagCellWidth) == 0) SetValue(r, kTagCellWidth, 4);
    if (Value(r, kTagXResolution) == 0 || Value(r, kTagYResolution) == 0) SetValue(r, kTagResolutionUnit, 1);
    // The scanners' rule can be switched off in the preferences for files
    // whose Make only happens to read so.
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    if (r.isHandle[kTagMake - 253] && !(preferences && (preferences->flags26 & kAppFlagsNoDatacopyRule))) {
        // Only a text ends within its handle; a Make given as an array of
        // numbers is no scanner's name.
        const Handle h = Handle(r.slots[kTagMake - 253]);
        const char* make = static_cast<const char*>(DerefHandle(h));
        const std::size_t size = std::size_t(std::max<std::int32_t>(GetHandleSize(h), 0));
        const std::size_t length = make ? strnlen(make, size) : size;
        if (length < size && length >= 9 && std::strncmp(make + 1, "DATACOPY", 8) == 0) SetValue(r, kTagPhotometric, 0);
    }
    if (compression == 2 && Value(r, kTagPhotometric) == 1) SetValue(r, kTagPhotometric, 0);
    if (bits != 1) SetValue(r, kTagThreshholding, 2);
    {
        const std::int64_t xr = std::int32_t(Value(r, kTagXResolution)), yr = std::int32_t(Value(r, kTagYResolution));
        const bool tooWideExact = xr > 0 && (std::int64_t(width) << 16) > 48 * xr;
        const bool tooTallExact = yr > 0 && (std::int64_t(height) << 16) > 48 * yr;
        if (Value(r, kTagResolutionUnit) == 1 || tooWideExact || tooTallExact) {
            std::int64_t res;
            if (targetWidth > 0)
                res = std::int64_t((__int128(width) * 72 << 32) / targetWidth);
            else
                res = (std::int64_t(std::max(width, height)) << 16) / 4;
            res = std::min<std::int64_t>(res, 0x7FFFFFFF);
            SetValue(r, kTagXResolution, std::uint32_t(res));
            SetValue(r, kTagYResolution, std::uint32_t(res));
        }
    }
    s.colorModel = ChooseModel(r);
    if (s.colorModel == 0) return Reject(kRasterRejected, kTagPhotometric, Value(r, kTagPhotometric));
    s.components = std::uint32_t(std::max(0, GetModelComponentCount(s.colorModel)));
    if (s.components == 0) s.components = ComponentsOf(s.colorModel);
    std::uint32_t spp = Value(r, kTagSamplesPerPixel);
    const int extraSlot = SlotOf(r, kTagExtraSamples);
    if (extraSlot < 0) {
        if (spp == s.components + 1) {
            spp = s.components;
            s.extraSamples = 1;
        }
    } else if (!r.isHandle[extraSlot]) {
        s.extraSamples = 1;
        if (r.slots[extraSlot] == 1) s.alphaIndex = spp - 1;
        spp -= std::min(spp, 1u);
    } else {
        const std::uint32_t n = Count(r, kTagExtraSamples);
        s.extraSamples = n;
        for (std::uint32_t i = 0; i < n; ++i)
            if (Value(r, kTagExtraSamples, i) == 1) {
                s.alphaIndex = spp - n + i;
                break;
            }
        spp -= std::min(spp, n);
    }
    // Only a picture placed to a given width (an EPS preview) is shown
    // through its alpha channel.
    s.keepAlpha = s.alphaIndex != 0 && targetWidth != 0 && bits == 8;
    s.bitsPerPixel = bits * spp;
    const std::uint32_t photometric = Value(r, kTagPhotometric);
    if (photometric == 3) {
        const int mapSlot = kTagColorMap - 253;
        if (!r.isHandle[mapSlot]) return Reject(kRasterRejected, kTagColorMap, r.slots[mapSlot]);
        if (bits != 8 && bits != 4 && bits != 1) return Reject(kRasterRejected, kTagBitsPerSample, bits);
        const std::uint32_t length = Count(r, kTagColorMap);
        if (length > 3u << bits) return Reject(kRasterRejected, kTagBitsPerSample, bits);
        if (spp != 1) return Reject(kRasterRejected, kTagSamplesPerPixel, spp);
        if (bits == 1) {
            SetValue(r, kTagPhotometric, Value(r, kTagColorMap, 0) < Value(r, kTagColorMap, 1) ? 1 : 0);
            s.colorModel = kColorModelGrey;
            s.components = 1;
        } else {
            spp = 3;
            if (s.alphaIndex != 0) s.alphaIndex += 2;
            const std::uint32_t n = length / 3, entries = 1u << bits;
            r.palette.assign(entries, bits == 4 ? 0xFFF : 0xFFFFFF);
            for (std::uint32_t i = 0; i < n && i < entries; ++i) {
                std::uint32_t c[3];
                for (int k = 0; k < 3; ++k) {
                    const std::uint32_t v = Value(r, kTagColorMap, k * n + i) & 0xFFFF;
                    c[k] = bits == 4 ? v >> 12 : ((v | (v & 0xFF) << 8) >> 8) & 0xFF;
                }
                r.palette[i] = bits == 4 ? c[0] << 8 | c[1] << 4 | c[2] : c[0] << 16 | c[1] << 8 | c[2];
            }
        }
    }
    // One sample a pixel has no planes; a grey picture with extra samples
    // may well have them.
    if (spp + s.extraSamples == 1) SetValue(r, kTagPlanarConfiguration, 1);
    if (spp != 1 && spp != 3 && spp != 4) return Reject(kRasterRejected, kTagSamplesPerPixel, spp);
    if (!uniform || bits < 1 || bits > 16) return Reject(kRasterRejected, kTagBitsPerSample, bits);
    const std::uint32_t planar = Value(r, kTagPlanarConfiguration);
    if ((planar != 1 && planar != 2) || (planar == 2 && bits != 8))
        return Reject(kRasterRejected, kTagPlanarConfiguration, planar);
    if (!IsOwnCompression(compression)) {
        // Offered to the modules; one that decodes it names its decompressor.
        RasterCompressionRecord offer{};
        offer.compression = compression;
        offer.tag = kTagCompression;
        offer.decompressorId = -1;
        DispatchModuleCallback(kTargetEveryone, kCallbackRasterCompression, &offer);
        if (offer.decompressorId == -1) {
            const bool lzw = compression == 5 && offer.tag == kTagCompression;
            std::uint32_t value = 0;
            if (offer.tag != kTagCompression) value = offer.tag <= 0xFFFF ? Value(r, std::uint16_t(offer.tag)) : 0;
            else value = compression;
            return Reject(lzw ? kRasterNeedsModule : kRasterRejected, std::uint16_t(offer.tag), value);
        }
        r.decompressor = offer.decompressorId;
        // A decompressor is given the whole buffer: zeros where nothing
        // was read into it.
        std::fill(r.buffer.begin(), r.buffer.end(), std::uint8_t(0));
    }
    if (Value(r, kTagT4Options) & 2) return Reject(kRasterRejected, kTagT4Options, Value(r, kTagT4Options));
    if (Value(r, kTagT6Options) & 2) return Reject(kRasterRejected, kTagT6Options, Value(r, kTagT6Options));
    r.fillOrder = Value(r, kTagFillOrder);
    if (r.fillOrder != 1 && (compression < 2 || compression > 4))
        return Reject(kRasterRejected, kTagFillOrder, r.fillOrder);
    const std::uint32_t thresh = Value(r, kTagThreshholding);
    if (thresh < 1 || thresh > 3) return Reject(kRasterRejected, kTagThreshholding, thresh);
    if (Value(r, kTagCellWidth) < 1 || Value(r, kTagCellWidth) > 16)
        return Reject(kRasterRejected, kTagCellWidth, Value(r, kTagCellWidth));
    if (Value(r, kTagCellLength) < 1 || Value(r, kTagCellLength) > 16)
        return Reject(kRasterRejected, kTagCellLength, Value(r, kTagCellLength));
    if (spp == 4 && bits != 8) return Reject(kRasterRejected, kTagSamplesPerPixel, spp);
    // The private colour codings store three planes of each row and nothing
    // else: any other pixel would not hold the row they decode.
    if ((compression == kRasterCodingRgb || compression == kRasterCodingRgc) && (spp != 3 || s.extraSamples != 0))
        return Reject(kRasterRejected, kTagSamplesPerPixel, spp + s.extraSamples);
    if (std::int32_t(Value(r, kTagXResolution)) <= 0)
        return Reject(kRasterRejected, kTagXResolution, Value(r, kTagXResolution));
    if (std::int32_t(Value(r, kTagYResolution)) <= 0)
        return Reject(kRasterRejected, kTagYResolution, Value(r, kTagYResolution));
    const std::uint32_t unit = Value(r, kTagResolutionUnit);
    if (unit < 1 || unit > 3) return Reject(kRasterRejected, kTagResolutionUnit, unit);
    rows = std::int32_t(Value(r, kTagRowsPerStrip));
    if (rows <= 0) return Reject(kRasterRejected, kTagRowsPerStrip, std::uint32_t(rows));
    // Tiles carry no strip offsets: without this the image would be read
    // from the start of the file.
    if (SlotOf(r, kTagTileWidth) >= 0) return Reject(kRasterRejected, kTagTileWidth, Value(r, kTagTileWidth));
    if (width == 0 || height == 0) return Reject(kRasterRejected, width == 0 ? kTagImageWidth : kTagImageLength, 0);
    const std::uint32_t strips = (height + std::uint32_t(rows) - 1) / std::uint32_t(rows);
    r.planes = planar == 2 ? spp + s.extraSamples : 1;
    const std::uint64_t stripCount = std::uint64_t(strips) * r.planes;
    if (r.isHandle[kTagStripByteCounts - 253] && Count(r, kTagStripByteCounts) != stripCount)
        return Reject(kRasterRejected, kTagStripByteCounts, Value(r, kTagStripByteCounts));
    if (r.isHandle[kTagStripOffsets - 253] ? Count(r, kTagStripOffsets) != stripCount : stripCount != 1)
        return Reject(kRasterRejected, kTagStripOffsets, Value(r, kTagStripOffsets));
    if (compression >= 2 && compression <= 4) {
        const std::int16_t err = r.fax.Begin(compression, Value(r, kTagT4Options), Value(r, kTagPhotometric) == 1, width);
        if (err != 0) return err == kRasterRejected ? Reject(err, kTagCompression, compression) : err;
        if (r.fillOrder == 2) {
            // Bytes stored least significant bit first are turned round by the program's table.
            const Handle reversal = LoadResourceByType(MakeFourCharCode("DTFT"), kBitReversalTable);
            if (!reversal || GetHandleSize(reversal) < 256) {
                const std::int16_t e = GetResourceError();
                return e != 0 ? e : kResourceNotFound;
            }
            MakeHandleUnpurgeable(reversal);
            r.bitReversal = reversal;
        }
    }
    if (thresh == 2 && bits == 1 && Value(r, kTagCellWidth) == 1 && Value(r, kTagCellLength) == 1) {
        const std::uint32_t cell = std::max<std::uint32_t>(1, std::uint32_t(Fixed(Value(r, kTagXResolution)) / (72 << 16)));
        SetValue(r, kTagCellWidth, cell);
        SetValue(r, kTagCellLength, cell);
    }
    // Row sizes, in 64 bits: the products of file values must fit.
    const std::uint64_t totalBits = std::uint64_t(bits) * width * (spp + s.extraSamples);
    // A planar file stores one sample a row in each plane.
    const std::uint64_t storedBits = planar == 2 ? std::uint64_t(bits) * width
                                     : photometric == 3 ? std::uint64_t(s.extraSamples + 1) * bits * width
                                                        : totalBits;
    if ((totalBits + 7) / 8 > 0x7FFFFFF0 || (storedBits + 7) / 8 > 0x7FFFFFF0)
        return Reject(kRasterRejected, kTagImageWidth, width);
    s.totalRowBytes = std::int32_t((totalBits + 7) / 8);
    s.storedRowBytes = std::int32_t((storedBits + 7) / 8);
    if (planar == 2) {
        const std::uint64_t planeBytes = std::uint64_t(width) * std::uint32_t(rows) * (r.planes - 1);
        if (planeBytes > 0x7FFFFFF0 || planeBytes > std::uint64_t(r.stream->Length()) * 16 + 0x100000)
            return Reject(kRasterRejected, kTagRowsPerStrip, std::uint32_t(rows));
        try {
            r.planeBuffer.assign(std::size_t(planeBytes), 0);
        } catch (const std::bad_alloc&) {
            return kRasterNoMemory;
        }
    }
    if (!r.isHandle[kTagStripByteCounts - 253]) {
        const std::uint32_t given = Value(r, kTagStripByteCounts);
        const std::uint64_t stored = std::uint64_t(s.storedRowBytes) * std::uint32_t(rows);
        const std::uint64_t even = std::uint64_t((s.storedRowBytes + 1) & ~1) * std::uint32_t(rows);
        const std::uint64_t worst =
            (std::uint64_t(s.totalRowBytes) + std::uint64_t(s.totalRowBytes) / 127 + 1) * std::uint32_t(rows);
        auto clamp = [](std::uint64_t v) { return std::uint32_t(std::min<std::uint64_t>(v, 0xFFFFFFFF)); };
        if (compression == 1 && (given == kCountNotGiven || given != stored)) SetValue(r, kTagStripByteCounts, clamp(stored));
        else if (compression == 32771 && (given == kCountNotGiven || given != even)) SetValue(r, kTagStripByteCounts, clamp(even));
        else if (compression == 32773 && given == kCountNotGiven) SetValue(r, kTagStripByteCounts, clamp(worst));
    }
    if (Value(r, kTagPhotometric) == 1) s.readingFlags ^= kRasterInvertSamples;
    s.width = width;
    s.height = height;
    s.bitsPerSample = bits;
    s.samplesPerPixel = spp;
    s.photometric = Value(r, kTagPhotometric);
    s.compression = compression;
    s.planar = planar;
    s.xResolution = Fixed(Value(r, kTagXResolution));
    s.yResolution = Fixed(Value(r, kTagYResolution));
    s.stripsPerPlane = strips;
    r.rowsPerStrip = std::uint32_t(rows);
    return 0;
}

// --- strips and the read buffer ---------------------------------------

std::int64_t StripOffset(const Reader& r, std::uint32_t index) { return Value(r, kTagStripOffsets, index); }
std::int64_t StripBytes(const Reader& r, std::uint32_t index) {
    return r.isHandle[kTagStripByteCounts - 253] ? Value(r, kTagStripByteCounts, index)
                                                 : Value(r, kTagStripByteCounts);
}

std::int16_t OpenRasterStrip(Reader& r, std::uint32_t index) {
    if (r.s.compression == 4) r.fax.MarkStripStart();
    r.rowsLeft = r.rowsPerStrip;
    const std::int64_t offset = StripOffset(r, index);
    const std::int64_t bytes = StripBytes(r, index);
    if (bytes == 0) return kRasterEmptyStrip;
    r.stripLeft = bytes;
    if (offset >= r.bufferStart && offset + bytes <= r.bufferStart + r.bufferCount) {
        r.readIndex = std::int32_t(offset - r.bufferStart);
        r.rangeEnd = std::max(r.rangeEnd, offset + bytes);
        return 0;
    }
    std::int64_t end = offset + bytes;
    if (r.planes == 1) {
        const std::uint32_t strips = r.s.stripsPerPlane;
        for (std::uint32_t next = index + 1; next < strips; ++next) {
            const std::int64_t o = StripOffset(r, next), b = StripBytes(r, next);
            if (o < end || o - end > kMergeGap || o + b - offset > std::int64_t(r.buffer.size())) break;
            end = o + b;
        }
    }
    r.rangeEnd = end;
    r.bufferStart = offset;
    r.bufferCount = 0;
    r.readIndex = 0;
    return 0;
}

// The window is dropped once the file was found cut short under it: the
// bytes held go with it, and the reads after it go to the file.
void DropWindow(Reader& r) {
    r.window.Unmap();
    r.mappingRefused = true;
    r.bufferStart += r.readIndex;
    r.bufferCount = 0;
    r.readIndex = 0;
    r.data = r.buffer.data();
    r.dataInWindow = false;
}

// Once a page of the window faulted, what the bytes taken from it up to the
// read position are worth; the window goes either way. Bytes below the
// faulting page that the file still holds were read as they are in the
// file, and the read goes on from the file. Past a page the file still
// holds the disk failed: an I/O error, as a read of the file would have
// given. Else the file was cut short under them: the end of the file.
std::int16_t WindowFaultError(Reader& r) {
    const std::int64_t taken = r.base + r.bufferStart + r.readIndex;
    const std::int64_t fault = r.window.FaultOffset();
    const std::int64_t length = r.window.FileLength();
    DropWindow(r);
    const FileError ioError = MapSystemErrorCode(SystemErrorFromErrno(EIO));
    if (length < 0) return ioError;
    if (taken <= std::min(fault, length)) return 0;
    return fault < length ? ioError : kErrorEndOfFile;
}

// Checks the bytes taken from the window so far: the page after the last of
// them is read, which faults if the file was cut short at or before it, so
// that bytes past a cut inside their page (zeros, and no fault of their
// own) are not taken for the file's. 0 while the bytes stand.
std::int16_t CheckWindowBytes(Reader& r) {
    if (r.dataInWindow && r.readIndex > 0) r.window.ProbeAfter(r.data + (r.readIndex - 1));
    return r.window.Faulted() ? WindowFaultError(r) : 0;
}

// Whether the file still holds every byte taken from the window; else the
// window is dropped.
bool TakenBytesHeld(Reader& r) {
    if (!r.window.Mapped() || r.windowTakenEnd == 0 || r.window.FileHolds(0, r.windowTakenEnd)) return true;
    DropWindow(r);
    return false;
}

// The bytes of a refill taken in place from a window mapped onto the file
// rather than copied into the buffer, when the picture's strips run past
// one buffer-full (small pictures gain nothing from a mapping). The buffer
// keeps its size, so the ranges read and the strips merged are the same.
// Not for planar pictures, whose strips are read plane by plane out of
// file order, nor for fax data whose bit order is turned in the buffer, nor
// for reads a module takes part in, since it may write to the buffer or
// keep its address. A refill the window cannot hold whole, one running past
// the file's end among them, is read from the file as ever.
constexpr std::int64_t kWindowBytes = 64 << 20;

bool MappedRefill(Reader& r, std::int64_t position, std::int32_t want, FileError* error) {
    if (r.mappingRefused || r.planes != 1 || r.bitReversal || r.module >= 0 || r.decompressor != -1) return false;
    const std::int64_t at = r.base + position;
    if (!r.window.Holds(at, want)) {
        if (r.stripDataEnd < 0) {
            r.stripDataStart = StripOffset(r, 0);
            r.stripDataEnd = 0;
            for (std::uint32_t i = 0; i < r.s.stripsPerPlane; ++i) {
                const std::int64_t offset = StripOffset(r, i);
                r.stripDataStart = std::min(r.stripDataStart, offset);
                r.stripDataEnd = std::max(r.stripDataEnd, offset + StripBytes(r, i));
            }
            if (r.stripDataEnd - r.stripDataStart <= std::int64_t(r.buffer.size())) {
                r.mappingRefused = true;
                return false;
            }
        }
        // The window spans all the strips when they fit in one, whatever
        // their order; else it goes on from this refill the way the strips
        // are read: down the file from its end when the refill lies before
        // the window there was (strips stored from the last one up), else up
        // from its start.
        const std::int64_t length = r.stream->Length();
        std::int64_t from = r.base + r.stripDataStart;
        std::int64_t to = std::min(r.base + r.stripDataEnd, length);
        if (to - from > kWindowBytes) {
            if (r.window.Mapped() && at < r.windowFrom) {
                to = std::min(at + want, length);
                from = std::min(at, std::max(from, to - kWindowBytes));
            } else {
                from = at;
                to = std::min(std::max<std::int64_t>(at + kWindowBytes, at + want), length);
            }
        }
        if (at < from || at + want > to) return false;
        int handle = -1;
        const std::int16_t reference = r.stream->Reference();
        if (reference == 0 || !IsFileReferenceOpen(reference, &handle)) {
            r.mappingRefused = true;
            return false;
        }
        // The window before this one goes: what was taken from it is
        // looked at first.
        if (!TakenBytesHeld(r)) {
            *error = kErrorEndOfFile;
            return true;
        }
        if (!r.window.Map(handle, from, to - from)) {
            r.mappingRefused = true;
            return false;
        }
        r.windowFrom = from;
    }
    // A file cut short since it was mapped. Bytes already taken that lie past
    // the cut may have been read as zeros: the read ends there. A cut further
    // on leaves the next bytes to be read from the file as ever.
    if (!r.window.FileHolds(0, std::max(r.windowTakenEnd, at + want))) {
        if (!TakenBytesHeld(r)) {
            *error = kErrorEndOfFile;
            return true;
        }
        DropWindow(r);
        return false;
    }
    // Bytes in the file's last page have no page after them to find a cut
    // inside theirs by: they are copied, and then stand whatever becomes of
    // the file.
    if (!r.window.ProbeableAfter(at + want - 1)) return false;
    // It stands for a read of the file, and is counted as one.
    *error = CountFileTransfer();
    if (*error == kFileOk) {
        r.data = r.window.At(at);
        r.dataInWindow = true;
        r.windowTakenEnd = std::max(r.windowTakenEnd, at + want);
    }
    return true;
}

std::int16_t FillRasterBuffer(Reader& r) {
    const std::int64_t position = r.bufferStart + r.readIndex;
    const std::int64_t want = std::min<std::int64_t>(std::int64_t(r.buffer.size()), r.rangeEnd - position);
    if (want <= 0) return kErrorEndOfFile;
    if (const std::int16_t e = CheckWindowBytes(r)) return e;
    std::int32_t got = std::int32_t(want);
    FileError e = kFileOk;
    if (MappedRefill(r, position, got, &e)) {
        ++r.fileReads;
        if (e != kFileOk) return e;
    } else {
        e = r.stream->Seek(r.base + position);
        if (e != kFileOk) return e;
        r.data = r.buffer.data();
        r.dataInWindow = false;
        e = r.stream->Read(r.buffer.data(), &got);
        ++r.fileReads;
        if (e != kFileOk && !(e == kErrorEndOfFile && got > 0)) return e;
    }
    r.bufferStart = position;
    r.bufferCount = got;
    r.readIndex = 0;
    if (r.bitReversal) {
        const auto* reversed = static_cast<const std::uint8_t*>(DerefHandle(r.bitReversal));
        for (std::int32_t i = 0; i < got; ++i) r.buffer[std::size_t(i)] = reversed[r.buffer[std::size_t(i)]];
    }
    return 0;
}

// The next byte of the strip; 0xC0 once its byte count is used up (a
// harmless code for the decoders that read past their data).
std::int16_t ReadStripByteLimited(Reader& r, std::uint8_t* byte) {
    if (r.stripLeft <= 0) {
        *byte = 0xC0;
        return 0;
    }
    if (r.readIndex >= r.bufferCount) {
        const std::int16_t e = FillRasterBuffer(r);
        if (e != 0) {
            *byte = 0;
            return e;
        }
    }
    *byte = r.data[r.readIndex++];
    --r.stripLeft;
    return 0;
}

// Rows of at least this many bytes, none of whose bytes are buffered, are
// read from the file with no window: straight into the caller's row (one
// copy by the system), or a few rows at a time into the buffer (see
// kRowsReadBytes), where a refill would copy a whole buffer-full or map
// their pages (a page fault for each few, and their unmapping) before the
// row's own copy. A read of each shorter row would cost more than the
// copies saved.
constexpr std::int32_t kDirectReadBytes = 16 << 10;

// Reads up to count bytes of the planned range at the read position into
// dest, past the buffer, which stays empty; *got bytes were read. Not for
// fax data, whose bit order is turned in the buffer, nor for reads a module
// takes part in, which may look at the buffer.
std::int16_t ReadPastBuffer(Reader& r, std::uint8_t* dest, std::int32_t count, std::int32_t* got) {
    *got = 0;
    const std::int64_t position = r.bufferStart + r.readIndex;
    const std::int64_t want = std::min<std::int64_t>(count, r.rangeEnd - position);
    if (want <= 0) return kErrorEndOfFile;
    if (const std::int16_t e = CheckWindowBytes(r)) return e;
    std::int32_t n = std::int32_t(want);
    const FileError e = r.stream->ReadAt(r.base + position, dest, &n);
    ++r.fileReads;
    if (e != kFileOk && !(e == kErrorEndOfFile && n > 0)) return e;
    r.bufferStart = position + n;
    r.bufferCount = 0;
    r.readIndex = 0;
    r.data = r.buffer.data();
    r.dataInWindow = false;
    *got = n;
    return 0;
}

bool ReadsPastBuffer(const Reader& r, std::int32_t count) {
    return count >= kDirectReadBytes && !r.bitReversal && r.module < 0 && r.decompressor == -1;
}

// Wide rows that fit several times in this many bytes are read a few at a
// time: as many whole rows as fit and the strip holds, with one positioned
// read into the buffer, out of which each row is copied while its bytes are
// still in the processor's cache. Fewer reads cost less than the second
// copy. Wider rows, and rows of a strip that holds fewer of them whole, go
// straight into the row.
constexpr std::int32_t kRowsReadBytes = 256 << 10;
constexpr std::int32_t kFewestRowsRead = 4;

// The rows of `count` bytes that one read takes: as many as fit, and no
// more than the strip holds whole, since a strip after this one is found in
// the buffer only if all of it is there (bytes of it would be read again).
// A row that needs bytes past the strip's count reads them straight into
// the row from the planned range, as rows of every width do.
std::int32_t RowsReadAtOnce(const Reader& r, std::int32_t count) {
    const std::int32_t fit = std::min(kRowsReadBytes, std::int32_t(r.buffer.size())) / count;
    return std::int32_t(std::clamp<std::int64_t>(r.stripLeft / count, 0, fit));
}

// Refills the buffer from the read position with `rows` rows of `count`
// bytes, or what of them the planned range holds.
std::int16_t ReadRowsIntoBuffer(Reader& r, std::int32_t count, std::int32_t rows) {
    const std::int64_t position = r.bufferStart + r.readIndex;
    const std::int64_t want = std::min(std::int64_t(count) * rows, r.rangeEnd - position);
    if (want <= 0) return kErrorEndOfFile;
    if (const std::int16_t e = CheckWindowBytes(r)) return e;
    std::int32_t got = std::int32_t(want);
    r.data = r.buffer.data();
    r.dataInWindow = false;
    const FileError e = r.stream->ReadAt(r.base + position, r.buffer.data(), &got);
    ++r.fileReads;
    if (e != kFileOk && !(e == kErrorEndOfFile && got > 0)) return e;
    r.bufferStart = position;
    r.bufferCount = got;
    r.readIndex = 0;
    return 0;
}

std::int16_t ReadStripBytes(Reader& r, std::uint8_t* dest, std::int32_t count) {
    while (count > 0) {
        if (r.readIndex >= r.bufferCount) {
            if (dest && ReadsPastBuffer(r, count)) {
                if (const std::int32_t rows = RowsReadAtOnce(r, count); rows >= kFewestRowsRead) {
                    if (const std::int16_t e = ReadRowsIntoBuffer(r, count, rows)) return e;
                    continue;
                }
                std::int32_t got = 0;
                if (const std::int16_t e = ReadPastBuffer(r, dest, count, &got)) return e;
                dest += got;
                r.stripLeft -= got;
                count -= got;
                continue;
            }
            const std::int16_t e = FillRasterBuffer(r);
            if (e != 0) return e;
        }
        const std::int32_t n = std::min(count, r.bufferCount - r.readIndex);
        if (dest) {
            // The pages of the next copy as large are on their way while
            // this one is made.
            if (r.dataInWindow) r.window.PrefetchPages(r.data + r.readIndex + n, std::size_t(n));
            std::memcpy(dest, r.data + r.readIndex, std::size_t(n));
            dest += n;
        }
        r.readIndex += n;
        r.stripLeft -= n;
        count -= n;
    }
    return 0;
}

// Runs decoded straight from the read buffer while a whole run (its count
// byte and at most 128 bytes) is sure to lie in it and in the strip; the
// pixels done so far are given back for the byte-wise rest.
std::int32_t DecodePackBitsFromBuffer(Reader& r, std::uint8_t* dest, std::int32_t length, std::int16_t* error) {
    const std::int64_t available = std::min<std::int64_t>(r.bufferCount - r.readIndex, r.stripLeft);
    const std::uint8_t* in = r.data + r.readIndex;
    const std::uint8_t* const start = in;
    const std::uint8_t* const safeEnd = in + std::max<std::int64_t>(available - 129, 0);
    std::int32_t done = 0;
    *error = 0;
    while (done < length && in < safeEnd) {
        const int n = std::int8_t(*in++);
        if (n >= 0) {
            if (done + n + 1 > length) {
                *error = kRasterRejected;
                break;
            }
            // Short runs are copied as one fixed block (the bytes past the
            // run are written again by the runs that follow).
            if (n < 16 && done + 16 <= length) std::memcpy(dest + done, in, 16);
            else std::memcpy(dest + done, in, std::size_t(n) + 1);
            in += n + 1;
            done += n + 1;
        } else {
            const int run = n == -128 ? 129 : 1 - n;
            if (done + run > length) {
                *error = kRasterRejected;
                break;
            }
            if (run <= 16 && done + 16 <= length) std::memset(dest + done, *in, 16);
            else std::memset(dest + done, *in, std::size_t(run));
            ++in;
            done += run;
        }
    }
    const std::int32_t used = std::int32_t(in - start);
    r.readIndex += used;
    r.stripLeft -= used;
    return done;
}

std::int16_t DecodePackBitsRow(Reader& r, std::uint8_t* dest, std::int32_t length) {
    std::int16_t e = 0;
    std::int32_t done = DecodePackBitsFromBuffer(r, dest, length, &e);
    if (e != 0) return e;
    while (done < length) {
        std::uint8_t b;
        e = ReadStripByteLimited(r, &b);
        if (e != 0) return e;
        const int n = std::int8_t(b);
        if (n >= 0) {
            if (done + n + 1 > length) return kRasterRejected;
            for (int i = 0; i <= n; ++i) {
                e = ReadStripByteLimited(r, dest + done++);
                if (e != 0) return e;
            }
        } else {
            // -128 is a run of 129, not the no-op of some writers.
            const int run = n == -128 ? 129 : 1 - n;
            if (done + run > length) return kRasterRejected;
            std::uint8_t v;
            e = ReadStripByteLimited(r, &v);
            if (e != 0) return e;
            std::memset(dest + done, v, std::size_t(run));
            done += run;
        }
        // Back to the buffer once a whole run fits again.
        if (done < length && std::min<std::int64_t>(r.bufferCount - r.readIndex, r.stripLeft) > 129) {
            std::int16_t fast = 0;
            done += DecodePackBitsFromBuffer(r, dest + done, length - done, &fast);
            if (fast != 0) return fast;
        }
    }
    return 0;
}

std::int16_t DecodeThunderScanRow(Reader& r, std::uint8_t* dest, std::int32_t length) {
    const std::uint32_t m = r.s.largestSample;
    std::uint32_t last = 0;
    std::int32_t done = 0;
    static constexpr int k2[4] = {0, 1, 0, -1};
    static constexpr int k3[8] = {0, 1, 2, 3, 0, -3, -2, -1};
    while (done < length) {
        std::uint8_t b;
        const std::int16_t e = ReadStripByteLimited(r, &b);
        if (e != 0) return e;
        switch (b >> 6) {
            case 0:
                for (int n = b & 63; n > 0 && done < length; --n) dest[done++] = std::uint8_t(last);
                break;
            case 1:
                for (int shift = 4; shift >= 0 && done < length; shift -= 2) {
                    const int f = (b >> shift) & 3;
                    if (f == 2) continue;
                    last = (last + std::uint32_t(k2[f])) & m;
                    dest[done++] = std::uint8_t(last);
                }
                break;
            case 2:
                for (int shift = 3; shift >= 0 && done < length; shift -= 3) {
                    const int f = (b >> shift) & 7;
                    if (f == 4) continue;
                    last = (last + std::uint32_t(k3[f])) & m;
                    dest[done++] = std::uint8_t(last);
                }
                break;
            default:
                last = b & 63;
                dest[done++] = std::uint8_t(last);
        }
    }
    return 0;
}

void InterleavePlanarRow(Reader& r, std::uint8_t* row) {
    const std::size_t w = r.s.width;
    r.scratch.resize(w * 3);
    for (std::size_t x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k) r.scratch[x * 3 + std::size_t(k)] = row[std::size_t(k) * w + x];
    std::memcpy(row, r.scratch.data(), w * 3);
}

// The module whose picture import filter reads files of the type, -1 none.
std::int16_t ModuleReadingType(std::uint32_t type) {
    const FileTypeList& list = PictureImportFilterList();
    for (std::int32_t i = 0; i < list.Count(); ++i)
        if (const FileTypeFilterEntry* entry = list.At(i); entry && entry->mainType == type && entry->moduleIndex >= 0)
            return entry->moduleIndex;
    return -1;
}

// A module-read type: the module sets the tags. A type no module reads
// keeps the defaults, which the common rules then refuse.
std::int16_t ReadModuleDescription(Reader& r, std::uint32_t type, const PictureBoxRecord* box, std::int16_t fileReference) {
    r.module = ModuleReadingType(type);
    if (r.module < 0) return 0;
    // The module is given the whole buffer: zeros where nothing was read
    // into it.
    std::fill(r.buffer.begin(), r.buffer.end(), std::uint8_t(0));
    RasterModuleReadRecord record{};
    record.fileType = type;
    record.item = const_cast<PictureBoxRecord*>(box);
    record.buffer = r.buffer.data();
    record.bufferSize = std::uint32_t(r.buffer.size());
    record.readingId = -1;
    record.fileReference = fileReference;
    // While separations are written the module learns the plate it reads
    // the picture for; on the screen and in composite output, none.
    const PrintSettingsRecord* settings = PrintSettings();
    const bool separating =
        GetOutputMode() == kOutputPostScript && settings && (settings->jobFlags & kJobSeparations);
    record.printValue = separating ? std::uint16_t(CurrentPrintPlate()) : 0xFFFF;
    DispatchModuleCallback(r.module, kCallbackRasterModuleRead, &record);
    r.readingId = record.readingId;
    return record.error;
}

std::int16_t RefillForModule() { return gReader ? FillRasterBuffer(*gReader) : kErrorEndOfFile; }

std::int16_t DecodeModuleRow(Reader& r, std::uint8_t* out) {
    RasterDecompressRecord record{};
    record.row = out;
    record.bufferFileOffset = &r.bufferStart;
    record.readPointer = &r.readIndex;
    record.buffer = r.buffer.data();
    record.bufferSize = std::uint32_t(r.buffer.size());
    record.refill = RefillForModule;
    record.bytesInBuffer = &r.bufferCount;
    // A decompressor that no longer answers leaves the row undecoded.
    record.error = kRasterRejected;
    DispatchModuleCallback(kTargetFirstEligible, r.decompressor, &record);
    return record.error;
}

std::int16_t DecodeRasterRow(Reader& r, std::uint8_t* dest, bool keep, std::int32_t length) {
    const std::uint32_t c = r.s.compression;
    if (c == 1 || c == 32771) {
        std::int16_t e = ReadStripBytes(r, keep ? dest : nullptr, length);
        if (e == 0 && c == 32771 && (length & 1)) e = ReadStripBytes(r, nullptr, 1);
        return e;
    }
    // Group 3 rows are always decoded: the end of line between rows is read
    // at the end of each row, and the bit reader goes on into the next
    // strip from where the row left it.
    if (!keep && r.rowsLeft == 1 && c != 3 && c != 4) return 0;
    r.scratch.resize(std::size_t(std::max(length, r.s.totalRowBytes)));
    std::uint8_t* out = keep ? dest : r.scratch.data();
    switch (c) {
        case 32773: return DecodePackBitsRow(r, out, length);
        case 2: case 3: case 4: {
            // The bytes that lie in the buffer and the strip are taken
            // straight from the buffer; they are counted as read before any
            // other byte is.
            const auto taken = [&r] {
                const std::int32_t n = r.fax.TakeDirect();
                r.readIndex += n;
                r.stripLeft -= n;
            };
            const std::int64_t direct = std::min<std::int64_t>(r.bufferCount - r.readIndex, r.stripLeft);
            if (direct > 0) r.fax.GiveDirect(r.data + r.readIndex, std::int32_t(direct));
            const std::int16_t e = r.fax.DecodeRow(
                out,
                [&r, &taken](std::uint8_t* b) {
                    taken();
                    return ReadStripByteLimited(r, b);
                },
                [&r, &taken] {
                    taken();
                    return r.stripLeft <= 0 && r.rowsLeft <= 1;
                });
            taken();
            return e;
        }
        case 32809: case kRasterCodingGrey: return DecodeThunderScanRow(r, out, length);
        case kRasterCodingRgb: case kRasterCodingRgc: {
            std::vector<std::uint8_t> row(std::size_t(r.s.width) * 3);
            const std::int16_t e = c == kRasterCodingRgb ? DecodePackBitsRow(r, row.data(), std::int32_t(row.size()))
                                                         : DecodeThunderScanRow(r, row.data(), std::int32_t(row.size()));
            if (e != 0) return e;
            InterleavePlanarRow(r, row.data());
            std::memcpy(out, row.data(), row.size());
            return 0;
        }
        default: return r.decompressor != -1 ? DecodeModuleRow(r, out) : kRasterRejected;
    }
}

void ExpandPaletteRow(const Reader& r, std::uint8_t* row) {
    const std::int64_t w = r.s.width;
    const std::uint32_t extra = r.s.extraSamples;
    if (r.s.bitsPerSample == 8) {
        const std::int64_t in = 1 + extra, out = 3 + extra;
        for (std::int64_t x = w - 1; x >= 0; --x) {
            std::uint8_t ex[16];
            std::memcpy(ex, row + x * in + 1, std::min<std::size_t>(extra, 16));
            const std::uint32_t c = r.palette[row[x * in]];
            row[x * out] = std::uint8_t(c >> 16);
            row[x * out + 1] = std::uint8_t(c >> 8);
            row[x * out + 2] = std::uint8_t(c);
            std::memcpy(row + x * out + 3, ex, std::min<std::size_t>(extra, 16));
        }
    } else if (r.s.bitsPerSample == 4) {
        std::vector<std::uint8_t> in(row, row + (w + 1) / 2);
        std::memset(row, 0, std::size_t((w * 12 + 7) / 8));
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint32_t index = (in[std::size_t(x / 2)] >> (x & 1 ? 0 : 4)) & 15;
            const std::uint32_t c = r.palette[index];
            const std::int64_t bit = x * 12;
            // 12 bits from the most significant bit on.
            for (int k = 11; k >= 0; --k) {
                const std::int64_t at = bit + (11 - k);
                if ((c >> k) & 1) row[at / 8] |= std::uint8_t(0x80 >> (at % 8));
            }
        }
    }
}

void Swap16BitRow(std::uint8_t* row, std::int32_t bytes) {
    for (std::int32_t i = 0; i + 1 < bytes; i += 2) std::swap(row[i], row[i + 1]);
}

}  // namespace

std::int16_t ReadRasterPicture(PictureStream& stream, std::int64_t baseOffset, Fixed targetWidth,
                               std::uint32_t typeCode, const PictureBoxRecord* box) {
    EndRasterRead();
    gRejectTag = 0;
    gRejectValue = 0;
    Reader* r = new (std::nothrow) Reader;
    if (!r) return kRasterNoMemory;
    gReader = r;
    r->stream = &stream;
    r->base = baseOffset;
    if (box) {
        r->subjectCode = kContextSubjectBox;
        r->subject = ColorRequestPointer(box);
    }
    ColorContextEntry context{};
    context.size = sizeof context;
    context.kind = kContextRasterRead;
    context.subjectCode = r->subjectCode;
    context.subject = r->subject;
    if (AccessColorContextStack(kContextPush, &context) == 1) ++r->contextsPushed;
    auto fail = [](std::int16_t e) {
        EndRasterRead();
        return e;
    };
    std::int64_t size = std::min<std::int64_t>(stream.Length(), kMaxBuffer);
    if (gBufferLimit > 0) size = std::min<std::int64_t>(size, gBufferLimit);
    size = std::max<std::int64_t>(size, 1);
    for (;;) {
        try {
            r->buffer.resize(std::size_t(size));
            r->data = r->buffer.data();
            break;
        } catch (const std::bad_alloc&) {
            if (size <= kMinBuffer) return fail(kRasterNoMemory);
            size /= 2;
        }
    }
    SetDefaults(*r);
    // A box's picture is read as the type its record names.
    if (box && box->pictureRecord != kNoHandle) typeCode = GetPictureFileRecordHead(box->pictureRecord).fileType;
    std::int16_t e = 0;
    r->typeCode = typeCode;
    if (typeCode != kPictureTypeTiff) {
        r->tiff = false;
        SetOtherTypeDefaults(*r);
        const bool scitex = IsScitexType(typeCode);
        e = scitex ? ReadCtHeader(stream, typeCode == kPictureTypeScitex)
                   : ReadModuleDescription(*r, typeCode, box, stream.Reference());
        if (e != 0) return fail(e);
        e = CheckAndNormalise(*r, targetWidth);
        if (e != 0) return fail(e);
        // A Scitex picture's depth is that of the planes it stores.
        if (scitex) r->s.bitsPerPixel = std::uint32_t(GetCtSeparationCount()) * r->s.bitsPerSample;
        ResetRasterStrips();
        return 0;
    }
    std::uint8_t head[8];
    e = ReadAt(*r, 0, head, 8);
    if (e != 0) return fail(e);
    const std::uint16_t order = std::uint16_t(head[0] | head[1] << 8);
    if (order != 0x4949 && order != 0x4D4D) return fail(Reject(kRasterRejected, kTagByteOrder, order));
    r->bigEndian = order == 0x4D4D;
    r->slots[0] = order;
    const std::uint32_t ifd = Swap32(*r, head + 4);
    std::uint8_t countBytes[2];
    e = ReadAt(*r, ifd, countBytes, 2);
    if (e != 0) return fail(e);
    const std::uint16_t entries = Swap16(*r, countBytes);
    std::vector<std::uint8_t> dir(std::size_t(entries) * 12 + 4);
    e = r->stream->ReadExactly(dir.data(), std::int32_t(dir.size()));
    if (e != 0) return fail(e);
    for (std::uint16_t i = 0; i < entries; ++i) {
        e = ReadEntry(*r, dir.data() + std::size_t(i) * 12);
        if (e != 0) return fail(e);
    }
    // Modules may read and change the tags before they are checked.
    DispatchModuleCallback(kTargetEveryone, kCallbackRasterTagsRead, nullptr);
    e = CheckAndNormalise(*r, targetWidth);
    if (e != 0) return fail(e);
    ResetRasterStrips();
    return 0;
}

std::int16_t EndRasterRead() {
    if (!gReader) return 0;
    std::int16_t result = 0;
    if (NotifyBeforePipelineStep(kStepEndRead, nullptr, &result)) return result;
    // A decompression module engaged for this read is told it is closing.
    if (gReader->decompressor != -1) {
        RasterCompressionRecord closing{};
        closing.decompressorId = gReader->decompressor;
        closing.closing = 1;
        DispatchModuleCallback(kTargetEveryone, kCallbackRasterCompression, &closing);
        gReader->decompressor = closing.decompressorId;
    }
    for (int i = 0; i < kSlotCount; ++i)
        if (gReader->isHandle[i]) FreeHandle(Handle(gReader->slots[i]));
    ResetPipelineBuffers();
    const std::uint32_t contexts = gReader->contextsPushed + TakePipelineContexts();
    for (std::uint32_t i = 0; i < contexts; ++i) AccessColorContextStack(kContextPop, nullptr);
    // The reader's own closing comes before the record goes, so that an
    // import module told of the end can still look at the read.
    if (IsScitexType(gReader->typeCode)) ReleaseCtBuffers();
    else if (!gReader->tiff && gReader->module >= 0)
        DispatchModuleCallback(gReader->module, kCallbackRasterModuleDone, nullptr);
    delete gReader;
    gReader = nullptr;
    return NotifyAfterPipelineStep(kStepEndRead);
}

bool IsRasterReadOpen() { return gReader != nullptr; }
bool IsRasterReadOn(const PictureStream* stream) { return gReader != nullptr && gReader->stream == stream; }
bool IsRasterReadTiff() { return gReader != nullptr && gReader->tiff; }

std::int16_t RestartOtherRasterRead() {
    if (!gReader || gReader->tiff) return 0;
    PictureStream* stream = gReader->stream;
    const std::uint32_t type = gReader->typeCode;
    EndRasterRead();
    return ReadRasterPicture(*stream, 0, 0, type, nullptr);
}

void GetRasterReadSubject(std::uint32_t* subjectCode, std::uint32_t* subject) {
    *subjectCode = gReader ? gReader->subjectCode : 0;
    *subject = gReader ? gReader->subject : 0;
}

bool GetRasterTag(std::uint16_t tag, bool* isHandle, std::uint32_t* value) {
    if (!gReader) return false;
    const int slot = SlotOf(*gReader, tag);
    if (slot < 0) return false;
    *isHandle = gReader->isHandle[slot] != 0;
    *value = gReader->slots[slot];
    return true;
}

bool SetRasterTag(std::uint16_t tag, bool isHandle, std::uint32_t value) {
    if (!gReader) return false;
    Reader& r = *gReader;
    int slot = SlotOf(r, tag);
    if (slot < 0) {
        if (r.otherCount == kOtherSlots) return false;
        r.otherTags[r.otherCount] = tag;
        slot = kFirstOtherSlot + r.otherCount++;
    }
    if (r.isHandle[slot]) FreeHandle(Handle(r.slots[slot]));
    r.isHandle[slot] = isHandle;
    r.slots[slot] = value;
    return true;
}

std::uint32_t GetRasterTagValue(std::uint16_t tag, std::uint32_t index) {
    return gReader ? Value(*gReader, tag, index) : 0;
}

void GetRasterRejection(std::uint16_t* tag, std::uint32_t* value) {
    *tag = gRejectTag;
    *value = gRejectValue;
}

std::string RasterRejectionMessage(std::int16_t error) {
    const std::string numbers = "(#" + std::to_string(gRejectTag) + "," + std::to_string(gRejectValue) + ").";
    if (error == kRasterNeedsModule) return "This file requires Vennmods software to be read properly " + numbers;
    return "Cannot read a TIFF file with this format " + numbers;
}

RasterReadSummary GetRasterReadSummary() { return gReader ? gReader->s : RasterReadSummary{}; }
std::int32_t GetRasterModuleReadingId() { return gReader && gReader->module >= 0 ? gReader->readingId : -1; }
std::uint32_t ChooseRasterColorModel() { return gReader ? ChooseModel(*gReader) : 0; }
std::uint32_t GetExtraSampleCount() { return gReader ? gReader->s.extraSamples : 0; }
std::vector<std::uint32_t> GetRasterPalette() { return gReader ? gReader->palette : std::vector<std::uint32_t>{}; }
namespace {

// The raw bytes of the Photoshop image resources, or none.
bool AnyImageResourceBytes(const std::uint8_t** bytes, std::uint32_t* size) {
    if (!gReader) return false;
    for (std::uint16_t tag : {std::uint16_t(681), std::uint16_t(34377)}) {
        const int slot = SlotOf(*gReader, tag);
        if (slot < 0 || !gReader->isHandle[slot]) continue;
        const Handle h = Handle(gReader->slots[slot]);
        *bytes = static_cast<const std::uint8_t*>(DerefHandle(h));
        *size = std::uint32_t(GetHandleSize(h));
        return *bytes != nullptr;
    }
    return false;
}

bool ImageResourceBytes(const std::uint8_t** bytes, std::uint32_t* size) {
    return gReader && gReader->s.extraSamples != 0 && AnyImageResourceBytes(bytes, size);
}

}  // namespace

bool GetRasterImageResources(const std::uint8_t** bytes, std::uint32_t* size) { return AnyImageResourceBytes(bytes, size); }

bool FindAlphaChannelNames(std::uint32_t* start, std::uint32_t* end) {
    const std::uint8_t* b = nullptr;
    std::uint32_t size = 0;
    if (!ImageResourceBytes(&b, &size)) return false;
    std::uint64_t at = 0;
    for (;;) {
        // Only the signature's first byte is looked for.
        while (at < size && b[at] != '8') ++at;
        if (at >= size || size - at < 6) return false;
        const std::uint64_t left = size - at;
        const std::uint32_t length =
            left >= 12 ? std::uint32_t(b[at + 8]) << 24 | b[at + 9] << 16 | b[at + 10] << 8 | b[at + 11] : 0;
        if (b[at + 4] == 0x03 && b[at + 5] == 0xEE) {
            if (left < 12) return false;
            // A size past the bytes there is cut to them.
            *start = std::uint32_t(at + 12);
            *end = std::uint32_t(std::min<std::uint64_t>(at + 12 + std::uint64_t(length), size));
            return true;
        }
        if (left < 12) return false;
        at += 12 + std::uint64_t(length);
    }
}

bool GetExtraChannelName(std::uint32_t n, std::string* name) {
    const std::uint8_t* b = nullptr;
    std::uint32_t size = 0;
    if (!ImageResourceBytes(&b, &size)) return false;
    std::uint32_t start = 0, end = 0;
    name->clear();
    if (FindAlphaChannelNames(&start, &end)) {
        // Consecutive length-prefixed names.
        std::uint64_t at = start;
        for (std::uint32_t i = 0; at < end; ++i) {
            const std::uint32_t length = b[at];
            if (at + 1 + length > end) break;
            if (i == n) {
                name->assign(reinterpret_cast<const char*>(b + at + 1), length);
                break;
            }
            at += 1 + length;
        }
    }
    if (name->empty()) *name = "#" + std::to_string(gReader->s.samplesPerPixel + n + 1);
    return true;
}

void SetRasterAlphaIndex(std::uint32_t index) {
    if (gReader) gReader->s.alphaIndex = index;
}

void ResetRasterStrips() {
    if (!gReader) return;
    Reader& r = *gReader;
    r.rowsLeft = 0;
    r.nextStrip = 0;
    r.bufferStart = 0;
    r.bufferCount = 0;
    r.readIndex = 0;
    r.rangeEnd = 0;
    r.stripLeft = std::int64_t(r.buffer.size());
    r.data = r.buffer.data();
    r.dataInWindow = false;
    r.fax.Reset();
    if (IsScitexType(r.typeCode)) RewindCtRows();
}

std::uint32_t GetRasterReadType() { return gReader ? gReader->typeCode : 0; }

void ToggleRasterReadInversion() {
    if (gReader) gReader->s.readingFlags ^= kRasterInvertSamples;
}

std::int32_t GetRasterReadBufferSize() { return gReader ? std::int32_t(gReader->buffer.size()) : 0; }

void RoundRasterReadBuffer(std::int32_t chunk) {
    if (!gReader || chunk <= 0 || gReader->buffer.size() < std::size_t(chunk)) return;
    gReader->buffer.resize(gReader->buffer.size() / std::size_t(chunk) * std::size_t(chunk));
    gReader->data = gReader->buffer.data();
}

std::int16_t BeginEndlessRasterStrip(std::int64_t offset) {
    if (!gReader) return kRasterRejected;
    Reader& r = *gReader;
    r.rowsLeft = 0x7FFFFFFF;
    r.stripLeft = INT64_MAX;
    r.bufferStart = offset;
    r.bufferCount = 0;
    r.readIndex = 0;
    r.rangeEnd = r.stream->Length();
    r.data = r.buffer.data();
    r.dataInWindow = false;
    // The strips of the description are not where these bytes lie.
    r.mappingRefused = true;
    return 0;
}

std::int16_t ReadRasterStripBytes(std::uint8_t* dest, std::int32_t count) {
    return gReader ? ReadStripBytes(*gReader, dest, count) : kRasterRejected;
}

std::int16_t ReadRasterFileRow(std::uint8_t* dest, bool keep) {
    if (!gReader) return kRasterRejected;
    Reader& r = *gReader;
    const RasterReadSummary& s = r.s;
    std::int16_t e = 0;
    const std::uint32_t w = s.width;
    if (r.rowsLeft == 0) {
        if (r.nextStrip >= s.stripsPerPlane) return kErrorEndOfFile;
        if (s.planar == 2) {
            const std::uint32_t rows = r.nextStrip + 1 == s.stripsPerPlane
                                           ? s.height - (s.stripsPerPlane - 1) * r.rowsPerStrip
                                           : r.rowsPerStrip;
            // Every plane is read, the extra samples' too, so that the
            // pixels come with all their samples like those of chunky files.
            for (std::uint32_t p = 0; p + 1 < r.planes; ++p) {
                e = OpenRasterStrip(r, p * s.stripsPerPlane + r.nextStrip);
                if (e != 0) return e;
                for (std::uint32_t y = 0; y < rows; ++y) {
                    e = DecodeRasterRow(r, r.planeBuffer.data() + (std::size_t(p) * r.rowsPerStrip + y) * w, true,
                                        std::int32_t(w));
                    if (e != 0) return e;
                }
            }
            r.planeRow = 0;
            e = OpenRasterStrip(r, (r.planes - 1) * s.stripsPerPlane + r.nextStrip);
        } else {
            e = OpenRasterStrip(r, r.nextStrip);
        }
        if (e != 0) return e;
        r.fax.StartStrip();
        ++r.nextStrip;
    }
    std::vector<std::uint8_t> planeRow;
    std::uint8_t* target = dest;
    if (s.planar == 2) {
        planeRow.resize(w);
        target = planeRow.data();
    }
    e = DecodeRasterRow(r, target, keep || s.planar == 2, s.storedRowBytes);
    // A row read partly from pages of the window that could not be read
    // ends as a row read from the file would have.
    if (const std::int16_t fault = CheckWindowBytes(r)) return fault;
    if (e != 0) return e;
    // No refill follows the last row to find a cut inside its page.
    const std::uint64_t rowIndex = std::uint64_t(r.nextStrip - 1) * r.rowsPerStrip + (r.rowsPerStrip - r.rowsLeft);
    if (rowIndex + 1 == s.height && !TakenBytesHeld(r)) return kErrorEndOfFile;
    if (s.planar == 2) {
        if (keep) {
            const std::uint32_t n = r.planes;
            for (std::uint32_t x = 0; x < w; ++x) {
                for (std::uint32_t p = 0; p + 1 < n; ++p)
                    dest[std::size_t(x) * n + p] = r.planeBuffer[(std::size_t(p) * r.rowsPerStrip + r.planeRow) * w + x];
                dest[std::size_t(x) * n + n - 1] = planeRow[x];
            }
        }
        ++r.planeRow;
    } else if (keep && s.photometric == 3 && !r.palette.empty()) {
        ExpandPaletteRow(r, dest);
    }
    // Only 16-bit samples have a byte order; other depths are one bit stream.
    if (keep && s.bitsPerSample == 16 && r.bigEndian) Swap16BitRow(dest, s.totalRowBytes);
    --r.rowsLeft;
    return 0;
}

std::int32_t RasterFileReadCount() { return gReader ? gReader->fileReads : 0; }
void SetRasterBufferLimit(std::int32_t bytes) { gBufferLimit = bytes; }

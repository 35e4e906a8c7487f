// The frame of the PICT converter: the input and output streams, the
// picture header, the opcode loop of both picture versions with the data
// lengths of the opcodes passed over, the end of the picture and the
// headers in front of the output.

#include "pictures/pict_conversion.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pictures/pict_state.h"
#include "pictures/metafile_walk.h"
#include "pictures/raster_source.h"
#include "platform/file_manager.h"
#include "system/draw/metafile.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"
#include "ui/progress.h"

namespace pict {

namespace {
Conversion gConversion;
}

Conversion& Context() { return gConversion; }

// --- Input -----------------------------------------------------------------------

std::uint16_t ReadPictBytes(void* destination, std::uint32_t count) {
    Conversion& c = Context();
    if (count > c.inLength - std::min(c.inPosition, c.inLength)) return kReadShort;
    if (count != 0) {
        if (c.file) {
            if (c.file->Seek(c.inPosition) != kFileOk || c.file->ReadExactly(destination, std::int32_t(count)) != kFileOk)
                return kReadShort;
        } else {
            std::memcpy(destination, static_cast<const std::uint8_t*>(DerefHandle(c.source)) + c.inPosition, count);
        }
    }
    c.inPosition += count;
    if (c.file && c.progress) {
        UpdateProgressBar(std::int32_t(c.inPosition), std::int32_t(c.inLength));
    } else if (c.file && c.cancelCheck) {
        // A key or a click waiting stops the conversion; it stays queued.
        if (IsUserInterruptPending() != 0) return kReadCancel;
    }
    return 0;
}

std::uint16_t SkipPictBytes(std::int32_t count) {
    Conversion& c = Context();
    const std::int64_t to = std::int64_t(c.inPosition) + count;
    if (to < 0 || to > std::int64_t(c.inLength)) {
        // A file's move is cut to its bounds, and a cut move fails as well.
        if (c.file) c.inPosition = std::uint32_t(std::clamp<std::int64_t>(to, 0, c.inLength));
        return kSkipOutside;
    }
    c.inPosition = std::uint32_t(to);
    return 0;
}

std::uint16_t Read8(std::uint8_t* value, std::uint8_t step) {
    const std::uint16_t e = ReadPictBytes(value, 1);
    return e ? ReadFailure(step, e) : 0;
}

std::uint16_t Read16(std::uint16_t* value, std::uint8_t step) {
    std::uint8_t b[2];
    const std::uint16_t e = ReadPictBytes(b, 2);
    if (e) return ReadFailure(step, e);
    *value = std::uint16_t(b[0] << 8 | b[1]);
    return 0;
}

std::uint16_t Read32(std::uint32_t* value, std::uint8_t step) {
    std::uint8_t b[4];
    const std::uint16_t e = ReadPictBytes(b, 4);
    if (e) return ReadFailure(step, e);
    *value = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    return 0;
}

std::uint16_t ReadRect(std::array<std::int16_t, 4>* ltrb, std::uint8_t step) {
    std::int16_t t, l, b, r;
    if (auto e = ReadS16(&t, step)) return e;
    if (auto e = ReadS16(&l, step)) return e;
    if (auto e = ReadS16(&b, step)) return e;
    if (auto e = ReadS16(&r, step)) return e;
    *ltrb = {l, t, r, b};
    return 0;
}

// --- Output ----------------------------------------------------------------------

namespace {
// Grows the output to hold `end` bytes: geometrically, so that a large
// picture is not copied on every write; the final size is made exact.
bool GrowOutput(std::uint32_t end) {
    Conversion& c = Context();
    if (end <= c.outAllocated) return true;
    if (end > 0x7FFF0000u) return false;
    std::uint64_t want = std::max<std::uint64_t>(end, std::uint64_t(c.outAllocated) + c.outAllocated / 2);
    want = std::min<std::uint64_t>(want, 0x7FFF0000u);
    if (c.outAllocated == 0) {
        // An empty handle gets its first block.
        ReallocateHandleData(c.output, std::int32_t(want));
        if (GetHandleSize(c.output) != std::int32_t(want)) return false;
    } else if (!ResizeHandle(c.output, std::int32_t(want))) {
        if (want == end || !ResizeHandle(c.output, std::int32_t(end))) return false;
        want = end;
    }
    c.outAllocated = std::uint32_t(want);
    return true;
}
}  // namespace

std::uint16_t WriteMetafileBytes(const void* source, std::uint32_t count) {
    Conversion& c = Context();
    if (std::uint64_t(c.outPosition) + count > 0x7FFF0000u) return kWriteFailed;
    if (!GrowOutput(c.outPosition + count)) return kWriteFailed;
    if (count) std::memcpy(static_cast<std::uint8_t*>(DerefHandle(c.output)) + c.outPosition, source, count);
    c.outPosition += count;
    return 0;
}

std::uint16_t MoveMetafileOutput(std::int32_t delta) {
    Conversion& c = Context();
    const std::int64_t to = std::int64_t(c.outPosition) + delta;
    if (to < 0 || to > 0x7FFF0000) return kWriteFailed;
    if (!GrowOutput(std::uint32_t(to))) return kWriteFailed;
    c.outPosition = std::uint32_t(to);
    return 0;
}

void RewindMetafileOutput() { Context().outPosition = 0; }

// --- Opcodes ---------------------------------------------------------------------

std::uint16_t ReadPictOpcode(std::uint16_t* opcode) {
    Conversion& c = Context();
    if (c.read.version == 1) {
        std::uint8_t b;
        if (auto e = ReadPictBytes(&b, 1)) return ReadFailure(0x1A, e);
        *opcode = b;
        return 0;
    }
    if (c.read.version != 2) return 0x1508;
    std::uint8_t b[3];
    const std::uint32_t n = (c.inPosition & 1) ? 3 : 2;
    if (auto e = ReadPictBytes(b, n)) return ReadFailure(0x05, e);
    *opcode = std::uint16_t(b[n - 2] << 8 | b[n - 1]);
    return 0;
}

namespace {

std::uint16_t Pass(std::uint32_t count, std::uint8_t step) {
    if (auto e = SkipPictBytes(std::int32_t(count))) return ReadFailure(step, e);
    return 0;
}

std::uint16_t PassLength(std::uint8_t step) {
    std::uint16_t n;
    if (auto e = Read16(&n, step)) return e;
    return Pass(n, step);
}

std::uint16_t PassLongLength(std::uint8_t step) {
    std::uint32_t n;
    if (auto e = Read32(&n, step)) return e;
    if (n > 0x7FFFFFFFu) return ReadFailure(step, kSkipOutside);
    return Pass(n, step);
}

// Reserved polygon and region data: a size that counts itself.
std::uint16_t PassSelfCounted(std::uint8_t step) {
    std::uint16_t n;
    if (auto e = Read16(&n, step)) return e;
    if (n < 2) return std::uint16_t(step << 8 | 0x38);
    return Pass(n - 2u, step);
}

std::uint16_t VersionOpcode() {
    Conversion& c = Context();
    std::uint8_t v;
    if (auto e = Read8(&v, 0x14)) return e;
    if (v == 1 && c.read.version == 1) return 0;
    c.read.version = 2;
    std::uint8_t ignored;
    return Read8(&ignored, 0x14);
}

std::uint16_t HeaderOpcode() {
    Conversion& c = Context();
    std::uint8_t b[24];
    if (auto e = ReadPictBytes(b, 24)) return ReadFailure(0x15, e);
    auto s16 = [&](int at) { return std::int16_t(b[at] << 8 | b[at + 1]); };
    auto s32 = [&](int at) {
        return Fixed(std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3]);
    };
    const std::int16_t version = s16(0);
    const Fixed hRes = s32(4), vRes = s32(8);
    if (version != -2 || hRes == 0 || vRes == 0) return 0;
    c.read.resolutionH = hRes;
    c.read.resolutionV = vRes;
    const Fixed fh = FixedDivide(72 << 16, hRes), fv = FixedDivide(72 << 16, vRes);
    auto scale = [](std::int16_t v, Fixed f) {
        const std::int64_t p = std::int64_t(v) * f;
        return std::int16_t(std::clamp<std::int64_t>((p + 0x8000) >> 16, -32768, 32767));
    };
    c.read.frameTop = scale(s16(12), fv);
    c.read.frameLeft = scale(s16(14), fh);
    c.read.frameBottom = scale(s16(16), fv);
    c.read.frameRight = scale(s16(18), fh);
    return 0;
}

std::uint16_t EndOfPicture() {
    MetaRecord restore(sys::kMetaRestoreDc);
    restore.Add16(-1);
    if (auto e = WriteRecord(restore)) return e;
    MetaRecord end(sys::kMetaEof);
    if (auto e = WriteRecord(end)) return e;
    Context().singlePixelMap = false;
    return kEndOfPicture;
}

}  // namespace

std::uint16_t DispatchPictOpcode() {
    Conversion& c = Context();
    const std::uint16_t op = c.read.opcode;
    if (op > 0xFF) {
        const std::uint8_t high = std::uint8_t(op >> 8);
        if (high == 0x0C) return HeaderOpcode();
        if (high <= 0x7F) return Pass(2u * high, 0x15);
        if (op <= 0x80FF) return 0;
        return PassLongLength(0x15);
    }
    switch (op) {
        case 0x00: return 0;
        case 0x11: return VersionOpcode();
        case 0x05: return Pass(2, 0x0A);
        case 0x06: return Pass(4, 0x0A);
        case 0x1F: return Pass(6, 0x0A);
        case 0xFF: return EndOfPicture();
        default: break;
    }
    if (op == 0x01 || op == 0x02 || (op >= 0x07 && op <= 0x0C) || op == 0x0E || op == 0x0F ||
        (op >= 0x12 && op <= 0x15) || (op >= 0x1A && op <= 0x1E))
        return HandleStateOpcode(op);
    if (op == 0x03 || op == 0x04 || op == 0x0D || op == 0x10 || op == 0x16 || (op >= 0x28 && op <= 0x2C))
        return HandleTextOpcode(op);
    if (op >= 0x17 && op <= 0x19) return 0;
    if (op >= 0x20 && op <= 0x23) return HandleShapeOpcode(op);
    if ((op >= 0x24 && op <= 0x27) || (op >= 0x2D && op <= 0x2F)) return PassLength(0x0E);
    if (op >= 0x30 && op <= 0x8F) {
        const std::uint8_t low = op & 0x0F;
        const std::uint8_t family = op >> 4;
        if ((low & 7) <= 4) return HandleShapeOpcode(op);
        if (low >= 0x0D) return family == 6 ? Pass(4, 0x23) : 0;  // 0x6D to 0x6F carry 4 bytes
        // 0x35 to 0x37, 0x45 ... : the reserved forms of each family
        switch (family) {
            case 3: return Pass(8, 0x10);
            case 4: return Pass(8, 0x22);
            case 5: return Pass(8, 0x24);
            case 6: return Pass(12, 0x23);
            case 7: return PassSelfCounted(0x11);
            default: return PassSelfCounted(0x0B);
        }
    }
    if (op >= 0x90 && op <= 0x9B) {
        if (op == 0x90 || op == 0x91 || op == 0x98 || op == 0x99 || op == 0x9A || op == 0x9B) return DrawPictBits(op);
        return PassLength(0x0E);
    }
    if (op >= 0x9C && op <= 0x9F) return PassLength(0x0E);
    if (op == 0xA0) return Pass(2, 0x0E);
    if (op == 0xA1) {
        if (auto e = Pass(2, 0x0E)) return e;
        return PassLength(0x0E);
    }
    if (op >= 0xA2 && op <= 0xAF) return PassLength(0x0E);
    if (op >= 0xB0 && op <= 0xCF) return 0;
    return PassLongLength(0x15);  // 0xD0 to 0xFE
}

}  // namespace pict

using namespace pict;

namespace {

std::int16_t gPictFileError = 0;

void PutLE16(std::uint8_t* at, std::uint16_t v) { std::memcpy(at, &v, 2); }

// Frees everything the conversion holds but the output.
std::uint16_t EndPictConversion() {
    Conversion& c = Context();
    c.writer = MetafileWriterState{};
    c.read = PictReadState{};
    return 0;
}

std::uint16_t FinishOutput(std::uint16_t trailingBytes) {
    Conversion& c = Context();
    const std::uint32_t end = c.outPosition;
    const bool bitmap = c.bitmapOutput;
    sys::PlaceableMetafileHeader placeable;
    placeable.left = c.read.frameLeft;
    placeable.top = c.read.frameTop;
    placeable.right = c.read.frameRight;
    placeable.bottom = c.read.frameBottom;
    placeable.unitsPerInch = 72;
    {
        std::uint16_t words[10];
        std::memcpy(words, &placeable, 20);
        std::uint16_t sum = 0;
        for (std::uint16_t w : words) sum ^= w;
        placeable.checksum = sum;
    }
    sys::MetafileHeader meta;
    meta.size = (end - 68) / 2;
    meta.objects = c.writer.objectCount;
    meta.maxRecord = (c.writer.largestRecord + 1) / 2;
    if (trailingBytes != 0) {
        std::vector<std::uint8_t> copy;
        try {
            copy.resize(trailingBytes);
        } catch (...) {
            return 0x2448;
        }
        if (auto e = ReadPictBytes(copy.data(), trailingBytes)) return ReadFailure(0x24, e);
        if (auto e = WriteMetafileBytes(copy.data(), trailingBytes)) return WriteFailure(0x24, e);
    }
    const std::uint32_t total = c.outPosition;
    RewindMetafileOutput();
    std::uint8_t head[46] = {};
    std::memcpy(head, &total, 4);
    PutLE16(head + 8, std::uint16_t(c.read.frameRight - c.read.frameLeft));
    PutLE16(head + 10, std::uint16_t(c.read.frameBottom - c.read.frameTop));
    PutLE16(head + 12, bitmap ? 0 : 1);
    PutLE16(head + 14, bitmap && c.writer.ditherCopySeen ? 1 : 0);
    if (auto e = WriteMetafileBytes(head, 46)) return WriteFailure(0x19, e);
    if (!bitmap) {
        if (auto e = WriteMetafileBytes(&placeable, 22)) return WriteFailure(0x19, e);
        if (auto e = WriteMetafileBytes(&meta, 18)) return WriteFailure(0x19, e);
    }
    c.outPosition = total;
    return 0;
}

std::uint16_t RunPictConversion(std::uint16_t trailingBytes) {
    Conversion& c = Context();
    c.inPosition = c.outPosition = c.outAllocated = 0;
    c.bitmapOutput = false;
    if (c.file) {
        c.inLength = std::uint32_t(std::clamp<std::int64_t>(c.file->Length(), 0, 0x7FFFFFFF));
    } else {
        const std::int32_t size = GetHandleSize(c.source);
        if (size <= 0) return 0x78;
        c.inLength = std::uint32_t(size);
    }
    c.output = AllocateEmptyHandle();
    if (c.output == kNoHandle) return 0x1948;
    std::uint16_t code = 0;
    std::uint8_t header[10];
    if (c.file) code = SkipPictBytes(512) ? ReadFailure(0x06, kSkipOutside) : 0;
    if (!code) {
        if (auto e = ReadPictBytes(header, 10)) code = ReadFailure(0x06, e);
    }
    if (!code) {
        c.read = PictReadState{};
        c.read.frameTop = std::int16_t(header[2] << 8 | header[3]);
        c.read.frameLeft = std::int16_t(header[4] << 8 | header[5]);
        c.read.frameBottom = std::int16_t(header[6] << 8 | header[7]);
        c.read.frameRight = std::int16_t(header[8] << 8 | header[9]);
        if (auto e = MoveMetafileOutput(86)) code = WriteFailure(0x19, e);
    }
    if (!code) {
        try {
            code = BeginMetafile();
            while (!code) {
                code = ReadPictOpcode(&c.read.opcode);
                if (!code) code = DispatchPictOpcode();
            }
        } catch (const std::bad_alloc&) {
            code = 0x2048;
        }
        if (code == kEndOfPicture) code = FinishOutput(trailingBytes);
    }
    const std::uint16_t cleanup = EndPictConversion();
    if (!code) code = cleanup;
    if (code) {
        FreeHandle(c.output);
    } else if (!ResizeHandle(c.output, std::int32_t(c.outPosition))) {
        FreeHandle(c.output);
        code = 0x196A;
    }
    if (code) c.output = kNoHandle;
    return code;
}

}  // namespace

std::uint16_t ConvertPictStream(PictureStream& stream, std::uint16_t flags, Handle* result) {
    Conversion& c = Context();
    c.file = &stream;
    c.source = kNoHandle;
    c.progress = (flags & kPictProgressFlag) != 0;
    c.cancelCheck = !c.progress;
    const std::uint16_t code = RunPictConversion(0);
    c.cancelCheck = false;
    c.file = nullptr;
    *result = code ? kNoHandle : c.output;
    c.output = kNoHandle;
    return code;
}

std::uint16_t ConvertPictFile(std::int16_t fileReference, Handle* result, std::uint16_t flags) {
    gPictFileError = 0;
    FilePictureStream stream(fileReference);
    const std::uint16_t code = ConvertPictStream(stream, flags, result);
    if (code == 0) return 0;
    if (IsCancelCode(code)) return kPictConversionCancelled;
    gPictFileError = kMessageUnreadablePictureFile;
    SetMessageParams(107, 0, code, 0, 0);
    if (const FileError closed = CloseFileReference(fileReference); closed != kFileOk) AlertErrorCode(std::int16_t(closed));
    return 1;
}

std::int16_t GetPictConversionFileError() { return gPictFileError; }

std::uint16_t ConvertPictHandleCode(Handle source, std::uint16_t trailingBytes, Handle* result) {
    Conversion& c = Context();
    c.file = nullptr;
    c.source = source;
    c.progress = c.cancelCheck = false;
    const std::uint16_t code = source == kNoHandle ? 0x78 : RunPictConversion(trailingBytes);
    c.source = kNoHandle;
    *result = code ? kNoHandle : c.output;
    c.output = kNoHandle;
    return code;
}

Handle ConvertPictHandle(Handle source, std::uint16_t freeSource, std::uint16_t trailingBytes) {
    Handle result = kNoHandle;
    ClearPendingError();
    const std::uint16_t code = ConvertPictHandleCode(source, trailingBytes, &result);
    if (freeSource && source != kNoHandle && GetHandleSize(source) > 0) FreeHandle(source);
    if (code) {
        SetMessageParams(107, 0, code, 0, 0);
        AlertErrorCode(kMessagePictConversion);
    }
    return result;
}

std::int16_t ImportPictFile(PictureStream& file, PictureFileInfo* info, std::uint16_t mode) {
    gPictFileError = 0;
    Handle data = kNoHandle;
    if (file.Seek(0) != kFileOk) return kPictureUnreadable;
    // An interactive placing shows the conversion's progress, from 0 to its end.
    const bool interactive = (mode & kImportInteractive) != 0;
    if (interactive) UpdateProgressBar(0, 0);
    const std::uint16_t code = ConvertPictStream(file, interactive ? kPictProgressFlag : 0, &data);
    if (interactive) UpdateProgressBar(100, 0);
    if (code) {
        if (IsCancelCode(code)) return kPictureCancelled;
        gPictFileError = kMessageUnreadablePictureFile;
        SetMessageParams(107, 0, code, 0, 0);
        return code == 0x2048 || code == 0x1948 ? kPictureNoMemory : kPictureUnreadable;
    }
    info->data = data;
    const auto* bytes = static_cast<const std::uint8_t*>(DerefHandle(data));
    ConvertedPictureHeader head;
    std::memcpy(&head, bytes, sizeof head);
    if (head.kind == kPictureKindBitmap) {
        FinishRasterImport(data, info);
    } else {
        SetupRasterSource(data, kRasterSourceDescribe, 0, nullptr);
        info->colorClass = GetRasterSourceState().colorClass;
        info->colorModel = info->colorClass == 0 ? 0 : info->colorClass <= 2 ? kColorModelGrey : kColorModelRgb;
        info->boundsTop = info->boundsLeft = 0;
        info->boundsRight = Fixed(std::int32_t(head.frameRight - head.frameLeft) << 16);
        info->boundsBottom = Fixed(std::int32_t(head.frameBottom - head.frameTop) << 16);
        info->horizontalScale = info->verticalScale = 0x10000;
        LimitMetafileFrame(data);
    }
    info->dataComplete = 1;
    if (mode & kImportDescribe) SetPictureInfoText(info->format, sizeof info->format, "PICT");
    return kPictureOk;
}

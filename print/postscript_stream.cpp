#include "print/postscript_stream.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/file_manager.h"
#include "platform/printer_access.h"
#include "platform/resource_manager.h"
#include "print/postscript_vocabulary.h"
#include "print/print_records.h"

namespace {

constexpr FourCharCode kPrologResourceType = MakeFourCharCode("PSHD");

std::int16_t gStreamError = 0;
bool gOutputToFile = false;
std::int16_t gOutputFile = 0;
bool gPlanar = false;
DrawingProcs gSavedProcs{};

// The colour cache: the shade -1 means nothing has been written in this job.
std::int16_t gCachedColorId = 0;
std::int32_t gCachedShade = -1;

std::uint8_t* Record() { return DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()); }

template <typename T>
T ReadField(std::int32_t offset) {
    T value{};
    if (const std::uint8_t* r = Record()) std::memcpy(&value, r + offset, sizeof value);
    return value;
}

template <typename T>
void WriteField(std::int32_t offset, T value) {
    if (std::uint8_t* r = Record()) std::memcpy(r + offset, &value, sizeof value);
}

Handle BufferHandle() { return ReadField<Handle>(kPsBufferHandleOffset); }
void SetFill(std::int32_t fill) { WriteField<std::int32_t>(kPsBufferFillOffset, fill); }

// Sends the full or partial buffer and empties it.
void FlushOwnBuffer(std::int32_t fill) {
    FlushPsBuffer(BufferHandle(), fill);
    SetFill(0);
}

void AppendEscaped(std::string& out, std::uint8_t c) {
    if (c == '(' || c == ')' || c == '\\') {
        out += '\\';
        out += char(c);
    } else if (c < 0x20 || c > 0x7E) {
        out += '\\';
        out += char('0' + (c >> 6));
        out += char('0' + ((c >> 3) & 7));
        out += char('0' + (c & 7));
    } else {
        out += char(c);
    }
}

void AppendToMemory(const void* bytes, std::int32_t length) {
    const Handle memory = ReadField<Handle>(kPsMemoryHandleOffset);
    const std::int32_t used = ReadField<std::int32_t>(kPsMemoryLengthOffset);
    if (memory == kNoHandle) {
        gStreamError = kMemoryFull;
        return;
    }
    if (GetHandleSize(memory) < used + length && !ResizeHandle(memory, used + length + 1000)) {
        gStreamError = GetMemoryError() ? GetMemoryError() : kMemoryFull;
        return;
    }
    std::memcpy(DerefHandleAs<std::uint8_t>(memory) + used, bytes, static_cast<std::size_t>(length));
    WriteField<std::int32_t>(kPsMemoryLengthOffset, used + length);
}

// Makes sure the caller's work handle holds size bytes.
std::uint8_t* WorkSpace(Handle work, std::int32_t size) {
    if (work == kNoHandle || (GetHandleSize(work) < size && !ResizeHandle(work, size))) {
        gStreamError = kMemoryFull;
        return nullptr;
    }
    return DerefHandleAs<std::uint8_t>(work);
}

}  // namespace

std::int16_t GetPsStreamError() { return gStreamError; }
void SetPsStreamError(std::int16_t error) { gStreamError = error; }
bool GetOutputToFile() { return gOutputToFile; }
void SetOutputToFile(bool toFile) { gOutputToFile = toFile; }
std::int16_t GetPsOutputFileReference() { return gOutputFile; }
void SetPsOutputFileReference(std::int16_t reference) { gOutputFile = reference; }
bool GetPsPlanarFlag() { return gPlanar; }
void SetPsPlanarFlag(bool planar) { gPlanar = planar; }
DrawingProcs& SavedStandardProcs() { return gSavedProcs; }

bool AllocatePsBuffer() {
    if (!Record()) return false;
    Handle buffer = BufferHandle();
    if (buffer == kNoHandle) buffer = AllocateHandle(kPsBufferSize);
    if (buffer == kNoHandle) return false;
    WriteField<Handle>(kPsBufferHandleOffset, buffer);
    SetFill(0);
    return true;
}

void FreePsBuffers() {
    if (!Record()) return;
    Handle buffer = BufferHandle(), memory = ReadField<Handle>(kPsMemoryHandleOffset);
    DisposeHandleAndClear(&buffer);
    DisposeHandleAndClear(&memory);
    WriteField<Handle>(kPsBufferHandleOffset, kNoHandle);
    WriteField<Handle>(kPsMemoryHandleOffset, kNoHandle);
    SetFill(0);
    WriteField<std::int32_t>(kPsMemoryLengthOffset, 0);
}

std::int32_t GetPsBufferFill() { return ReadField<std::int32_t>(kPsBufferFillOffset); }
std::uint32_t GetPsOutputFlags() { return ReadField<std::uint32_t>(kPsOutputFlagsOffset); }
std::uint8_t GetPsStreamFlags() { return ReadField<std::uint8_t>(kPsStreamFlagsOffset); }
void SetPsStreamFlags(std::uint8_t flags) { WriteField<std::uint8_t>(kPsStreamFlagsOffset, flags); }
Handle GetPsBufferHandle() { return BufferHandle(); }
Handle GetPsMemoryHandle() { return ReadField<Handle>(kPsMemoryHandleOffset); }
std::int32_t GetPsMemoryLength() { return ReadField<std::int32_t>(kPsMemoryLengthOffset); }

void WritePsData(const void* bytes, std::int32_t length) {
    if (gStreamError != 0 || length == 0 || !bytes) return;
    std::uint8_t* record = Record();
    if (!record) return;
    const auto* source = static_cast<const std::uint8_t*>(bytes);
    // Most writes are short and fit in the buffer: read the record once.
    if (length > 0 && !(record[kPsStreamFlagsOffset] & kPsStreamMemoryMode)) {
        Handle handle = kNoHandle;
        std::int32_t fill = 0;
        std::memcpy(&handle, record + kPsBufferHandleOffset, sizeof handle);
        std::memcpy(&fill, record + kPsBufferFillOffset, sizeof fill);
        if (fill >= 0 && fill + length < kPsBufferSize)
            if (std::uint8_t* buffer = DerefHandleAs<std::uint8_t>(handle)) {
                std::memcpy(buffer + fill, source, static_cast<std::size_t>(length));
                fill += length;
                std::memcpy(record + kPsBufferFillOffset, &fill, sizeof fill);
                return;
            }
    }
    if (GetPsStreamFlags() & kPsStreamMemoryMode) {
        if (length > 0) {
            AppendToMemory(source, length);
        } else {
            std::string literal = "(";
            for (std::int32_t i = 0; i < -length; ++i) AppendEscaped(literal, source[i]);
            literal += ')';
            AppendToMemory(literal.data(), static_cast<std::int32_t>(literal.size()));
        }
        return;
    }
    std::uint8_t* buffer = DerefHandleAs<std::uint8_t>(BufferHandle());
    if (!buffer) {
        gStreamError = kMemoryFull;
        return;
    }
    std::int32_t fill = GetPsBufferFill();
    if (length > 0) {
        // A write that exactly fills the buffer sends it at once.
        while (fill + length >= kPsBufferSize && gStreamError == 0) {
            const std::int32_t part = kPsBufferSize - fill;
            std::memcpy(buffer + fill, source, static_cast<std::size_t>(part));
            source += part;
            length -= part;
            FlushOwnBuffer(kPsBufferSize);
            fill = 0;
        }
        if (gStreamError != 0) return;
        std::memcpy(buffer + fill, source, static_cast<std::size_t>(length));
        SetFill(fill + length);
        return;
    }
    // String form: one character's escape (up to four bytes) never straddles a flush.
    const std::int32_t n = -length;
    if (fill == kPsBufferSize) FlushOwnBuffer(fill), fill = 0;
    buffer[fill++] = '(';
    std::string escaped;
    for (std::int32_t i = 0; i < n && gStreamError == 0; ++i) {
        if (fill > kPsBufferSize - 4) FlushOwnBuffer(fill), fill = 0;
        escaped.clear();
        AppendEscaped(escaped, source[i]);
        std::memcpy(buffer + fill, escaped.data(), escaped.size());
        fill += static_cast<std::int32_t>(escaped.size());
    }
    if (gStreamError != 0) return;
    if (fill == kPsBufferSize) FlushOwnBuffer(fill), fill = 0;
    buffer[fill++] = ')';
    SetFill(fill);
}

void FlushPsBuffer(Handle handle, std::int32_t count) {
    if (gStreamError != 0 || GetPrintError() != 0 || count <= 0) return;
    const Handle own = BufferHandle();
    if (handle != own && own != kNoHandle) {
        // Data sent straight from a work handle never overtakes buffered data.
        if (const std::int32_t fill = GetPsBufferFill(); fill > 0) FlushOwnBuffer(fill);
        if (gStreamError != 0 || GetPrintError() != 0) return;
    }
    count = std::min(count, GetHandleSize(handle));
    if (count <= 0) return;
    if (gOutputToFile) {
        std::int32_t written = count;
        gStreamError = WriteToFile(gOutputFile, &written, DerefHandle(handle));
        return;
    }
    CommentProc comment = gSavedProcs.comment ? gSavedProcs.comment : DefaultCommentProc;
    if (count <= 0x7FFF) {
        comment(192, static_cast<std::int16_t>(count), handle);
        return;
    }
    // The comment's count is 16-bit: larger work data goes out through the
    // stream's own (now empty) buffer, one buffer at a time.
    if (own == kNoHandle || handle == own) return;
    for (std::int32_t done = 0; done < count && gStreamError == 0 && GetPrintError() == 0;) {
        const std::int32_t part = std::min(kPsBufferSize, count - done);
        std::memcpy(DerefHandle(own), DerefHandleAs<std::uint8_t>(handle) + done, static_cast<std::size_t>(part));
        comment(192, static_cast<std::int16_t>(part), own);
        done += part;
    }
}

void FinishPsOutput() {
    if (gStreamError != 0) return;
    if (const std::int32_t fill = GetPsBufferFill(); fill > 0) FlushOwnBuffer(fill);
    if (!gOutputToFile && gStreamError == 0) {
        SendPictureComment(196, 0, kNoHandle);
        SendPictureComment(194, 0, kNoHandle);
        SendPictureComment(191, 0, kNoHandle);
    }
}

void WritePsText(const char* string) {
    if (!string) return;
    WritePsData(string, static_cast<std::int32_t>(std::strlen(string)));
}

void WritePsLine(const char* string) {
    if (gStreamError != 0 || !string) return;
    // Joined without a fixed-size buffer, so that a line of any length is whole.
    std::string line = string;
    line += "\r\n";
    WritePsData(line.data(), static_cast<std::int32_t>(line.size()));
}

namespace {

const char* VocabularyWordText(std::int16_t group, std::int16_t index) {
    const auto* table = DerefHandleAs<const std::uint8_t>(GetPsVocabularyTable());
    if (!table || group < 800 || group > 806) return "";
    std::uint32_t groupOffset = 0;
    std::memcpy(&groupOffset, table + 4 * (group - 800), 4);
    std::int16_t wordOffset = 0;
    std::memcpy(&wordOffset, table + groupOffset + 2 * index, 2);
    return reinterpret_cast<const char*>(table + groupOffset + wordOffset);
}

}  // namespace

std::string PsVocabularyWord(std::int16_t group, std::int16_t index) { return VocabularyWordText(group, index); }

void WritePsOperator(std::int16_t group, std::int16_t index, std::int16_t flags) {
    if (gStreamError != 0) return;
    const char* word = VocabularyWordText(group, index);
    const std::size_t length = std::strlen(word);
    // Joined in place when short; the word and its spacing go out as one write.
    char small[64];
    std::string large;
    char* text = small;
    if (length + 4 > sizeof small) {
        large.resize(length + 4);
        text = large.data();
    }
    std::size_t n = 0;
    if (flags & kPsLineBefore) text[n++] = '\r', text[n++] = '\n';
    else if (flags & kPsSpaceBefore) text[n++] = ' ';
    std::memcpy(text + n, word, length);
    n += length;
    if (flags & kPsLineAfter) text[n++] = '\r', text[n++] = '\n';
    else if (flags & kPsSpaceAfter) text[n++] = ' ';
    WritePsData(text, static_cast<std::int32_t>(n));
}

void WritePsInteger(std::int32_t value) {
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
    *end = ' ';
    WritePsData(text, static_cast<std::int32_t>(end + 1 - text));
}

void WritePsIntegerPair(std::int32_t a, std::int32_t b) {
    WritePsInteger(a);
    WritePsInteger(b);
}

namespace {

// The number as FormatPsFixed gives it, written at out (room for 24
// characters); answers its length.
std::size_t FormatPsFixedInto(char* out, Fixed value, int decimals) {
    if (value == 0) {
        out[0] = '0';
        return 1;
    }
    decimals = std::clamp(decimals, 2, 4);
    static constexpr std::int64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000};
    std::int64_t a = value < 0 ? -static_cast<std::int64_t>(value) : value;
    if (a & 0xFFFF) a += 0x50000 / kPowers[decimals + 1];
    const std::int64_t fraction = ((a & 0xFFFF) * kPowers[decimals]) >> 16;
    const std::int64_t whole = a >> 16;
    char* p = out;
    if (value < 0 && whole + fraction != 0) *p++ = '-';
    if (whole != 0) p = std::to_chars(p, out + 24, whole).ptr;
    else if (fraction == 0) *p++ = '0';
    if (fraction != 0) {
        // The fraction's digits, led by zeros to the decimals, less its
        // trailing zeros.
        char digits[8];
        std::size_t n = static_cast<std::size_t>(decimals);
        std::int64_t rest = fraction;
        for (std::size_t i = n; i-- > 0;) digits[i] = static_cast<char>('0' + rest % 10), rest /= 10;
        while (n > 0 && digits[n - 1] == '0') --n;
        *p++ = '.';
        std::memcpy(p, digits, n);
        p += n;
    }
    return static_cast<std::size_t>(p - out);
}

}  // namespace

std::string FormatPsFixed(Fixed value, int decimals) {
    char text[24];
    return std::string(text, FormatPsFixedInto(text, value, decimals));
}

void WritePsFixed(Fixed value, int decimals) {
    char text[25];
    const std::size_t n = FormatPsFixedInto(text, value, decimals);
    text[n] = ' ';
    WritePsData(text, static_cast<std::int32_t>(n + 1));
}

void WritePsPoint(Fixed first, Fixed second, int decimals) {
    WritePsFixed(first, decimals);
    WritePsFixed(second, decimals);
}

void PsGatheredText::AddFixed(Fixed value, int decimals) {
    if (used_ + 25 > kRoom) Flush();
    used_ += FormatPsFixedInto(text_ + used_, value, decimals);
    text_[used_++] = ' ';
}

void PsGatheredText::AddOperator(std::int16_t group, std::int16_t index, std::int16_t flags) {
    const char* word = VocabularyWordText(group, index);
    const std::size_t length = std::strlen(word);
    if (used_ + length + 4 > kRoom) Flush();
    if (length + 4 > kRoom) {
        // A word longer than the room goes out on its own, as it would alone.
        if (copy_) {
            std::string text = flags & kPsLineBefore ? "\r\n" : flags & kPsSpaceBefore ? " " : "";
            text += word;
            text += flags & kPsLineAfter ? "\r\n" : flags & kPsSpaceAfter ? " " : "";
            *copy_ += text;
        }
        WritePsOperator(group, index, flags);
        return;
    }
    char* p = text_ + used_;
    if (flags & kPsLineBefore) *p++ = '\r', *p++ = '\n';
    else if (flags & kPsSpaceBefore) *p++ = ' ';
    std::memcpy(p, word, length);
    p += length;
    if (flags & kPsLineAfter) *p++ = '\r', *p++ = '\n';
    else if (flags & kPsSpaceAfter) *p++ = ' ';
    used_ = static_cast<std::size_t>(p - text_);
}

void PsGatheredText::Flush() {
    if (used_ == 0) return;
    if (copy_) copy_->append(text_, used_);
    WritePsData(text_, static_cast<std::int32_t>(used_));
    used_ = 0;
}

void WritePsRect(std::int16_t verb, Fixed firstH, Fixed firstV, Fixed secondH, Fixed secondV) {
    WritePsOperator(801, 23, kPsSpaceAfter);
    WritePsPoint(firstH, firstV, 2);
    WritePsPoint(secondH, secondV, 2);
    switch (verb) {
        case kFrameVerb: WritePsOperator(800, 91, kPsLineAfter); break;
        case kEraseVerb:
            WritePsOperator(801, 50, kPsSpaceAfter);
            WritePsOperator(800, 92, kPsLineAfter);
            break;
        case 6: break;  // the caller completes the path
        default: WritePsOperator(800, 92, kPsLineAfter); break;
    }
}

namespace {
// 65,535 comes out as exactly 1.0.
Fixed ComponentFraction(std::uint16_t c) { return static_cast<Fixed>(c) + (c >= 0x8000 ? 1 : 0); }
}  // namespace

void WritePsCmykColor(const std::uint16_t components[4], bool withOperator) {
    for (int i = 0; i < 4; ++i) WritePsFixed(ComponentFraction(components[i]), 3);
    if (withOperator) WritePsOperator(801, 34, kPsLineAfter);
}

void WritePsGray(Fixed grey, bool withOperator) {
    WritePsFixed(grey, 3);
    if (withOperator) WritePsOperator(801, 33, kPsLineAfter);
}

void WritePsRgbColor(const std::uint16_t components[3], bool withOperator) {
    if (components[0] == components[1] && components[1] == components[2]) {
        WritePsGray(ComponentFraction(components[0]), withOperator);
        return;
    }
    for (int i = 0; i < 3; ++i) WritePsFixed(ComponentFraction(components[i]), 3);
    if (withOperator) WritePsOperator(801, 35, kPsLineAfter);
}

void InvalidatePsColorCache() {
    gCachedShade = -1;
    gCachedColorId = 0;
}
std::int32_t GetPsCachedShade() { return gCachedShade; }

namespace {
PsColorHooks gColorHooks;
std::int16_t gPenState = -2;
std::int16_t gCustomState = 0;  // 0 plain, 1 registration colour, 2 custom colour

constexpr std::uint32_t kOutputSeparationInkMode = 1u << 15;
constexpr std::uint32_t kOutputGreyConversion = 1u << 14;
constexpr FourCharCode kCmykModel = MakeFourCharCode("ZCMK");
constexpr std::int16_t kCompositePlate = -4;

// Back to plain process colours: the custom-colour procedures are told so.
void PlainColorState(bool firstCall) {
    if (gCustomState != 0 || firstCall) WritePsOperator(800, 101, kPsLineAfter);
    gCustomState = 0;
}
}  // namespace

void SetPsColorHooks(const PsColorHooks& hooks) { gColorHooks = hooks; }
std::int16_t& PsCachedPenState() { return gPenState; }

void WritePsColor(std::int16_t colorId, Fixed shade) {
    if (gStreamError != 0) return;
    gPenState = -2;
    if (colorId == gCachedColorId && shade == gCachedShade) return;
    const bool firstCall = gCachedShade == -1;
    if (firstCall) gCustomState = 0;
    gCachedColorId = colorId;
    gCachedShade = shade;

    PsColorInfo info;
    const std::uint32_t output = GetPsOutputFlags();
    const bool separating = output & kPsOutputSeparations;
    // A separated plate asks what the colour is only for a file's own inks.
    if (gColorHooks.describe && (!separating || (gOutputToFile && !(output & kOutputSeparationInkMode))))
        gColorHooks.describe(colorId, &info);
    const bool colour = !separating && (ReadField<std::uint32_t>(0) & 1);
    std::uint32_t mode;
    std::int16_t plate = kCompositePlate;
    Fixed convertShade = shade;
    if (separating) {
        mode = (output & kOutputSeparationInkMode) || (gOutputToFile && info.kindWord == 2) ? 0x110001 : 0x10001;
        plate = gColorHooks.currentPlate ? gColorHooks.currentPlate() : 0;
    } else if (colour) {
        mode = 0x30002;
        if (info.spot) convertShade = 0x10000;  // the custom-colour procedure applies the tint
    } else {
        mode = output & kOutputGreyConversion ? 0x50002 : 0x90002;
    }
    std::uint16_t components[4] = {0, 0, 0, 0};
    FourCharCode model = 0;
    const bool converted =
        gColorHooks.convert && gColorHooks.convert(colorId, convertShade, mode, plate, components, &model);
    if (colour) {
        if (!converted || model != kCmykModel) {
            PlainColorState(firstCall);
            WritePsGray(0x8000, true);
        } else if (info.registration) {
            gCustomState = 1;
            WritePsCmykColor(components, false);
            WritePsFixed(shade, 3);
            WritePsOperator(800, 115, kPsLineAfter);
        } else if (info.spot) {
            gCustomState = 2;
            const std::string name = MakePsString(info.name.substr(0, 80).c_str(), true);
            WritePsCmykColor(components, false);
            WritePsText(name.c_str());
            WritePsText(" ");
            WritePsFixed(shade, 3);
            WritePsOperator(800, 103, kPsLineAfter);
        } else {
            PlainColorState(firstCall);
            WritePsCmykColor(components, true);
        }
        return;
    }
    // Separations and grey: the first value is an ink density; white is 1.
    WritePsGray(ComponentFraction(static_cast<std::uint16_t>(0xFFFF - components[0])), true);
}

std::string MakePsString(const char* string, bool withParentheses) {
    std::string out;
    if (withParentheses) out += '(';
    for (const char* p = string; p && *p; ++p) AppendEscaped(out, static_cast<std::uint8_t>(*p));
    if (withParentheses) out += ')';
    return out;
}

std::string ParsePsString(const char* text, bool withParentheses) {
    std::string out;
    if (!text) return out;
    const char* p = text;
    const char* end = text + std::strlen(text);
    if (withParentheses) {
        const char* open = std::strchr(text, '(');
        if (!open) return out;
        p = open + 1;
        const char* close = std::strrchr(p, ')');
        if (close) end = close;
    }
    while (p < end) {
        if (*p != '\\') {
            out += *p++;
            continue;
        }
        if (++p >= end) break;
        const char c = *p;
        if (c == '(' || c == ')' || c == '\\') {
            out += c;
            ++p;
        } else if (c == '\r' || c == '\n') {
            ++p;
            if (p < end && (*p == '\r' || *p == '\n') && *p != c) ++p;
        } else if (c >= '0' && c <= '7') {
            int value = 0;
            for (int digits = 0; digits < 3 && p < end && *p >= '0' && *p <= '7'; ++digits) value = value * 8 + (*p++ - '0');
            out += static_cast<char>(value & 0xFF);
        } else {
            ++p;  // an unknown escape yields nothing
        }
    }
    return out;
}

constexpr std::int32_t kHexLineBytes = 64;

void WritePsImageData(const std::uint8_t* bytes, std::int32_t count, Handle work) {
    if (gStreamError != 0 || count <= 0 || !bytes) return;
    const std::uint32_t format = (GetPsOutputFlags() >> kPsDataFormatShift) & 3;
    const bool runLength = format != kPsDataHex && (GetPsStreamFlags() & kPsStreamRunLength);
    if (format == kPsDataHex) {
        // Lines of at most 128 digits: spoolers read lines of 255 characters.
        const std::int32_t length = PsImageDataLength(bytes, count);
        std::uint8_t* out = WorkSpace(work, length);
        if (!out) return;
        // Each byte's two digits at once, a line of 64 bytes at a time.
        static const auto kPairs = [] {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            std::array<char, 512> pairs{};
            for (int b = 0; b < 256; ++b) {
                pairs[std::size_t(2 * b)] = kDigits[b >> 4];
                pairs[std::size_t(2 * b + 1)] = kDigits[b & 15];
            }
            return pairs;
        }();
        std::int32_t at = 0;
        for (std::int32_t start = 0; start < count; start += kHexLineBytes) {
            const std::int32_t end = std::min(count, start + kHexLineBytes);
            for (std::int32_t i = start; i < end; ++i, at += 2) std::memcpy(out + at, &kPairs[std::size_t(2 * bytes[i])], 2);
            out[at++] = '\r';
        }
        FlushPsBuffer(work, length);
    } else if (runLength) {
        std::uint8_t* out = WorkSpace(work, 2 * count + 1);
        if (!out) return;
        const std::uint8_t* source = bytes;
        std::uint8_t* destination = out;
        for (std::int32_t left = count; left > 0;) {
            const std::int32_t piece = std::min<std::int32_t>(128, left);
            PackBitsEncode(&source, &destination, piece);
            left -= piece;
        }
        *destination++ = 0x80;
        FlushPsBuffer(work, static_cast<std::int32_t>(destination - out));
    } else if (format == kPsDataClean8Bit) {
        std::uint8_t* out = WorkSpace(work, 2 * count + 1);
        if (!out) return;
        std::int32_t at = 0, marker = -1;
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint8_t b = bytes[i];
            if (b < 0x20) {
                out[at++] = static_cast<std::uint8_t>(b + 0x20);
                marker = -1;
                continue;
            }
            if (marker < 0 || out[marker] == 0xFF) {
                marker = at;
                out[at++] = 0x40;
            } else {
                ++out[marker];
            }
            out[at++] = b;
        }
        out[at++] = '\n';
        FlushPsBuffer(work, at);
    } else {
        WritePsData(bytes, count);
    }
}

std::int32_t PsImageDataLength(const std::uint8_t* bytes, std::int32_t count) {
    if (count <= 0 || !bytes) return 0;
    const std::uint32_t format = (GetPsOutputFlags() >> kPsDataFormatShift) & 3;
    if (format == kPsDataHex) return 2 * count + (count + kHexLineBytes - 1) / kHexLineBytes;
    if (GetPsStreamFlags() & kPsStreamRunLength) {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(2 * count + 1));
        const std::uint8_t* source = bytes;
        std::uint8_t* destination = out.data();
        for (std::int32_t left = count; left > 0;) {
            const std::int32_t piece = std::min<std::int32_t>(128, left);
            PackBitsEncode(&source, &destination, piece);
            left -= piece;
        }
        return static_cast<std::int32_t>(destination - out.data()) + 1;
    }
    if (format == kPsDataClean8Bit) {
        // As the writer: a marker byte opens each run of bytes from 32 up
        // and counts up to 0xFF; smaller bytes stand alone.
        std::int32_t length = 0, marker = -1;
        for (std::int32_t i = 0; i < count; ++i) {
            if (bytes[i] < 0x20) {
                ++length;
                marker = -1;
                continue;
            }
            if (marker < 0 || marker == 0xFF) {
                marker = 0x40;
                ++length;
            } else {
                ++marker;
            }
            ++length;
        }
        return length + 1;
    }
    return count;
}

void WritePsImagePlanes(const std::uint8_t* bytes, std::int32_t count, Handle scratch, Handle work) {
    if (!gPlanar) {
        WritePsImageData(bytes, count, work);
        return;
    }
    const std::int32_t plane = count / 4;
    if (gStreamError != 0 || plane <= 0) return;
    std::uint8_t* gathered = WorkSpace(scratch, plane);
    if (!gathered) return;
    LockHandle(scratch);
    for (int p = 0; p < 4 && gStreamError == 0; ++p) {
        for (std::int32_t i = 0; i < plane; ++i) gathered[i] = bytes[p + 4 * i];
        WritePsImageData(gathered, plane, work);
    }
    UnlockHandle(scratch);
}

void WritePsImageRow(const std::uint8_t* row, std::int32_t count, Handle encoding) {
    WritePsImageData(row, count, encoding);
}

void WritePsColorImageRow(const std::uint8_t* row, std::int32_t count, Handle work, Handle encoding) {
    WritePsImagePlanes(row, count, work, encoding);
}

bool WritePsResource(std::int16_t id) {
    if (gStreamError != 0) return false;
    if (id > 0) {
        const Handle list = LoadResourceByType(kStringListType, id);
        if (list == kNoHandle) return false;
        MakeHandleUnpurgeable(list);
        const std::int16_t count = CountIndexedStrings(id);
        char line[256];
        for (std::int16_t i = 1; i <= count && gStreamError == 0; ++i) {
            GetIndexedString(line, sizeof line, id, i);
            WritePsLine(line);
        }
        MakeHandlePurgeable(list);
        return true;
    }
    const Handle prolog = LoadResourceByType(kPrologResourceType, static_cast<std::int16_t>(-id));
    if (prolog == kNoHandle) return false;
    WritePsData(DerefHandle(prolog), GetHandleSize(prolog));
    return true;
}

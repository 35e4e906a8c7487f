#include "files/document/document_header.h"

#include <algorithm>
#include <cstring>

#include "files/document/document_reading.h"
#include "model/block_stream.h"
#include "model/document_slots.h"
#include "model/preference_records.h"
#include "platform/byte_order.h"
#include "platform/file_manager.h"
#include "platform/fixed.h"
#include "ui/event_polling.h"
#include "ui/file_dialogs.h"

std::uint16_t ReadingByteOrder = kByteOrderIntel;

namespace {

constexpr std::int32_t kMaskK1 = kHeaderMaskK1;
constexpr std::int16_t kMessageLigaturesOff = 128;
constexpr std::int32_t kMaskK2 = kHeaderMaskK2;

constexpr std::uint8_t kTypeDocument[4] = {'V', 'P', 'R', '3'};
constexpr std::uint8_t kTypeDocumentS[4] = {'V', 'P', 'R', 'S'};
constexpr std::uint8_t kTypeVariant[4] = {'V', 'P', 'R', 'a'};

// The document variant opens only when the application preferences accept
// it: bit 6 of their byte 175.
bool VariantDocumentsAccepted() {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    return preferences && (reinterpret_cast<const std::uint8_t*>(preferences)[175] & 0x40) != 0;
}

std::uint32_t Get32(const std::uint8_t* bytes, bool big) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; i++) value = value << 8 | bytes[big ? i : 3 - i];
    return value;
}

std::int32_t SignExtend(std::uint16_t value) { return static_cast<std::int16_t>(value); }

std::uint8_t* Bytes(DocumentSettings& settings) { return reinterpret_cast<std::uint8_t*>(&settings); }
const std::uint8_t* Bytes(const DocumentSettings& settings) { return reinterpret_cast<const std::uint8_t*>(&settings); }

// The masks, XOR each: applying them in the reverse order undoes them.
void UnmaskHeader(DocumentSettings& h) {
    SetHeaderLong(h, 20, HeaderLong(h, 20) ^ SignExtend(HeaderWord(h, 14)));
    SetHeaderWord(h, 14, static_cast<std::uint16_t>(HeaderWord(h, 14) ^ HeaderWord(h, 108) ^ kMaskK1));
    SetHeaderLong(h, 16, HeaderLong(h, 16) ^ SignExtend(static_cast<std::uint16_t>(HeaderWord(h, 12) ^ HeaderWord(h, 108))));
    SetHeaderLong(h, 132, HeaderLong(h, 132) ^ (HeaderLong(h, 64) ^ SignExtend(HeaderWord(h, 108))));
    SetHeaderLong(h, 136, (HeaderLong(h, 136) ^ SignExtend(HeaderWord(h, 108))) ^ kMaskK2);
}

void MaskHeader(DocumentSettings& h) {
    SetHeaderLong(h, 136, (HeaderLong(h, 136) ^ kMaskK2) ^ SignExtend(HeaderWord(h, 108)));
    SetHeaderLong(h, 132, HeaderLong(h, 132) ^ (HeaderLong(h, 64) ^ SignExtend(HeaderWord(h, 108))));
    SetHeaderLong(h, 16, HeaderLong(h, 16) ^ SignExtend(static_cast<std::uint16_t>(HeaderWord(h, 12) ^ HeaderWord(h, 108))));
    SetHeaderWord(h, 14, static_cast<std::uint16_t>(HeaderWord(h, 14) ^ HeaderWord(h, 108) ^ kMaskK1));
    SetHeaderLong(h, 20, HeaderLong(h, 20) ^ SignExtend(HeaderWord(h, 14)));
}

struct FieldMove {
    std::int32_t from;
    std::int32_t to;
    std::int32_t size;
};

// Old header fields (after byte-order conversion) and where they go.
constexpr FieldMove kOldHeaderMoves[] = {
    {0, 0, 8},      {41, 10, 1},    {43, 11, 1},    {70, 12, 2},    {44, 14, 2},    {46, 16, 24},
    {72, 40, 4},    {80, 44, 12},   {95, 56, 1},    {97, 57, 1},    {98, 60, 2},    {254, 62, 2},
    {100, 64, 44},  {252, 108, 2},  {146, 110, 2},  {148, 112, 8},  {166, 120, 2},  {184, 122, 2},
    {156, 124, 8},  {168, 132, 16}, {188, 148, 48}, {236, 196, 4},  {240, 200, 8},  {248, 208, 4},
    {264, 212, 16}, {284, 228, 4},  {288, 236, 8},  {296, 244, 4},  {256, 248, 8},
};

void ConvertOldHeader(const std::uint8_t* old, std::int32_t oldSize, DocumentSettings& h) {
    DocumentSettings defaults;
    GetDefaultDocumentSettings(&defaults);
    // The header area starts clear: fields the old layout had no place for
    // stay 0 (parts of a field cut off by a shorter header take a new
    // document's value, below).
    std::memset(Bytes(h), 0, sizeof h);
    for (const FieldMove& move : kOldHeaderMoves) {
        // What a shorter header did not store takes a new document's value.
        const std::int32_t stored = std::max(0, std::min(move.size, oldSize - move.from));
        if (stored > 0) std::memcpy(Bytes(h) + move.to, old + move.from, static_cast<std::size_t>(stored));
        if (stored < move.size)
            std::memcpy(Bytes(h) + move.to + stored, Bytes(defaults) + move.to + stored,
                        static_cast<std::size_t>(move.size - stored));
    }
    std::uint16_t oldWord8 = 0;
    std::memcpy(&oldWord8, old + 8, 2);
    SetHeaderWord(h, 8, static_cast<std::uint16_t>(oldWord8 & 0x2003));
    SetHeaderWord(h, 4, static_cast<std::uint16_t>(HeaderWord(h, 4) & ~0x2002));
    SetHeaderWord(h, 6, static_cast<std::uint16_t>(HeaderWord(h, 6) & ~0xC000));
    Bytes(h)[58] = 3;
    Bytes(h)[59] = 5;
    SetHeaderLong(h, 232, 0);
    if (HeaderLong(h, 192) == 0) SetHeaderLong(h, 192, 0x8000);
    std::uint16_t oldWord4 = 0;
    std::memcpy(&oldWord4, old + 4, 2);
    const std::uint16_t level = (oldWord4 & 0x2000) ? 2 : 1;
    SetHeaderWord(h, 264, static_cast<std::uint16_t>((HeaderWord(h, 264) & ~0x00F0) | level << 4));
    std::memcpy(Bytes(h) + 304, Bytes(defaults) + 304, 4);
}

}  // namespace

std::uint16_t HeaderWord(const DocumentSettings& settings, std::int32_t offset) {
    std::uint16_t value;
    std::memcpy(&value, Bytes(settings) + offset, 2);
    return value;
}
void SetHeaderWord(DocumentSettings& settings, std::int32_t offset, std::uint16_t value) {
    std::memcpy(Bytes(settings) + offset, &value, 2);
}
std::int32_t HeaderLong(const DocumentSettings& settings, std::int32_t offset) {
    std::int32_t value;
    std::memcpy(&value, Bytes(settings) + offset, 4);
    return value;
}
void SetHeaderLong(DocumentSettings& settings, std::int32_t offset, std::int32_t value) {
    std::memcpy(Bytes(settings) + offset, &value, 4);
}

std::uint8_t NotedFormatVersion(std::uint16_t version) {
    if (version < 64) return 63;
    if (version == 64) return 65;
    return static_cast<std::uint8_t>(version);
}

std::int16_t CheckDocumentHeader(const char*, std::int16_t fileRef, HeaderSummary* summaryOut, bool* plainOut) {
    std::uint8_t prefix[kPrefixSize];
    std::int16_t error = SetDocumentPosition(fileRef, 1, 0);
    if (!error) error = ReadDocumentBytes(fileRef, 2, prefix);
    if (error) return error;
    if (prefix[0] != 0 || prefix[1] != 0) return kErrorCannotOpenVersion;
    error = ReadDocumentBytes(fileRef, 2, prefix + 2);
    if (error) return error;
    const std::uint16_t mark = static_cast<std::uint16_t>(prefix[2] << 8 | prefix[3]);
    if (mark != kByteOrderIntel && mark != kByteOrderMotorola) return kErrorCannotOpenVersion;
    ReadingByteOrder = mark;
    const bool big = mark == kByteOrderMotorola;
    error = ReadDocumentBytes(fileRef, 8, prefix + 4);
    if (error) return error;
    std::int32_t pair = static_cast<std::int32_t>(Get32(prefix + 8, big));
    if (pair >= -10 && pair <= -1) return kErrorBadFileFormat;
    const bool variant = std::memcmp(prefix + 4, kTypeVariant, 4) == 0;
    if (std::memcmp(prefix + 4, kTypeDocument, 4) != 0 && std::memcmp(prefix + 4, kTypeDocumentS, 4) != 0 &&
        !(variant && VariantDocumentsAccepted()))
        return kErrorCannotOpenVersion;
    error = ReadDocumentBytes(fileRef, 8, prefix + 12);
    if (error) return error;
    // The mark is the two characters "BK" in either byte order (0x4B42 as
    // this platform reads them).
    const std::uint16_t book = static_cast<std::uint16_t>(prefix[12] | prefix[13] << 8);
    const bool plain = (static_cast<std::uint32_t>(pair) & 0x80008000u) == 0;
    if (book != kBookMark) pair &= 0x7FFF7FFF;
    const std::uint16_t version = static_cast<std::uint16_t>(static_cast<std::uint32_t>(pair) >> 16);
    const std::uint16_t second = static_cast<std::uint16_t>(pair & 0xFFFF);
    if (summaryOut) {
        std::memcpy(&summaryOut->fileType, prefix + 4, 4);
        summaryOut->formatVersion = version;
        summaryOut->byteOrder = mark;
        summaryOut->bookMark = book;
    }
    if (plainOut) *plainOut = plain;
    if (book == kBookMark) return 0;
    if (second > kCurrentFormatVersion || version < (big ? 56 : 58))
        return kErrorCannotOpenVersion;
    return 0;
}

bool IsProgramDocument(const FileDialogReply& reply) {
    std::int16_t reference = 0;
    if (OpenFileReference(0, kRootDirectoryId, reply.path, kPermissionRead, &reference) != kFileOk) return false;
    HeaderSummary summary{};
    const std::int16_t error = CheckDocumentHeader(reply.path, reference, &summary, nullptr);
    CloseFileReference(reference);
    return error == 0;
}

namespace {
std::int16_t OldHeaderLanguage = -1;

// What an older header holds for the print-setup record.
struct OldPrintFields {
    bool present = false;
    std::uint16_t version = 0;
    std::uint16_t flags = 0;  // old offset 8
    std::uint8_t pictureOutput = 0;  // old offset 40
    std::uint8_t tiling = 0;  // old offset 42
    std::int32_t tileOverlap = 0;  // old offset 76
};
OldPrintFields OldPrint;

constexpr std::int32_t kSetupOutputFlags = 8;
constexpr std::int32_t kSetupTileOverlap = 28;
}  // namespace

std::int16_t GetOldHeaderHyphenationLanguage() { return OldHeaderLanguage; }

void MoveOldHeaderPrintFields(Handle printSetup) {
    if (!OldPrint.present || printSetup == kNoHandle || GetHandleSize(printSetup) < kSetupTileOverlap + 4) return;
    std::uint8_t* record = DerefHandleAs<std::uint8_t>(printSetup);
    std::uint32_t flags;
    std::memcpy(&flags, record + kSetupOutputFlags, 4);
    const std::uint32_t old = OldPrint.flags;
    const auto move = [&](int from, int to) { flags = (flags & ~(1u << to)) | (((old >> from) & 1u) << to); };
    move(2, 4);
    move(3, 5);
    move(4, 6);
    move(5, 7);
    move(6, 8);
    move(7, 3);
    move(9, 1);
    move(14, 2);
    if (!(old & (1u << 10))) flags |= 1u << 13;
    if (!(old & (1u << 11))) flags |= 1u << 14;
    if (!(old & (1u << 8))) flags &= ~((1u << 9) | (1u << 10));
    else flags |= (old & (1u << 12)) ? 1u << 10 : 1u << 9;
    flags = (flags & ~(3u << 22)) | (std::uint32_t{OldPrint.pictureOutput} & 3u) << 22;
    flags = (flags & ~(3u << 11)) | (std::uint32_t{OldPrint.tiling} & 3u) << 11;
    // The oldest files knew one data format.
    if (OldPrint.version <= 57) flags = (flags | 1u << 24) & ~(1u << 25);
    std::memcpy(record + kSetupOutputFlags, &flags, 4);
    std::memcpy(record + kSetupTileOverlap, &OldPrint.tileOverlap, 4);
}

std::int16_t ReadDocumentHeader(std::int16_t fileRef, const HeaderSummary& summary, DocumentSettings* settings,
                                Fixed* savedScale) {
    DocumentSettings& h = *settings;
    OldHeaderLanguage = -1;
    OldPrint = OldPrintFields{};
    const bool big = summary.byteOrder == kByteOrderMotorola;
    const std::uint16_t version = summary.formatVersion;
    std::int16_t error = SetDocumentPosition(fileRef, 1, kPrefixSize);
    if (version >= 64) {
        if (!error) error = ReadDocumentBytes(fileRef, kHeaderSize, Bytes(h));
        if (error) return error;
        if (big && !SwapRecordByTemplate(Bytes(h), 46, kHeaderSize, kFromFileForm)) return kErrorBadFileFormat;
        if (HeaderLong(h, 192) == 0) SetHeaderLong(h, 192, 0x8000);
        UnmaskHeader(h);
    } else {
        const std::int32_t size = (big ? version <= 57 : version <= 61) ? 272 : 312;
        std::uint8_t old[312] = {};
        if (!error) error = ReadDocumentBytes(fileRef, size, old);
        if (error) return error;
        const std::int16_t templateId = version == 63 ? 39 : version >= 59 ? 4 : 14;
        if (big && !SwapRecordByTemplate(old, templateId, size, kFromFileForm)) return kErrorBadFileFormat;
        ConvertOldHeader(old, size, h);
        OldHeaderLanguage = old[92];
        OldPrint.present = true;
        OldPrint.version = version;
        std::memcpy(&OldPrint.flags, old + 8, 2);
        OldPrint.pictureOutput = old[40];
        OldPrint.tiling = old[42];
        std::memcpy(&OldPrint.tileOverlap, old + 76, 4);
        if (big && version <= 58)
            SetHeaderWord(h, 2, static_cast<std::uint16_t>((HeaderWord(h, 2) & ~0x0400) | ((HeaderWord(h, 4) & 0x40) << 4)));
        if (version < 63 || (version == 63 && HeaderLong(h, 76) == 0)) SetHeaderLong(h, 76, 0x240000);
    }
    // Normalisation.
    if (!big) SetHeaderWord(h, 2, static_cast<std::uint16_t>(HeaderWord(h, 2) & ~0x0400));
    if (version < 64) {
        if (version < 63) {
            SetHeaderWord(h, 2, static_cast<std::uint16_t>(HeaderWord(h, 2) & ~0x4000));
            SetHeaderWord(h, 6, static_cast<std::uint16_t>(HeaderWord(h, 6) & ~0x0F80));
        }
        SetHeaderWord(h, 6, static_cast<std::uint16_t>(HeaderWord(h, 6) & ~0x0010));
    }
    const Fixed saved = HeaderLong(h, 64);
    if (savedScale) *savedScale = saved;
    SetHeaderLong(h, 64, FixedMultiply(saved, GetScreenPixelsPerPoint()));
    const std::int32_t gutter = HeaderLong(h, 40);
    if (gutter < 0x30000) SetHeaderLong(h, 40, 0x30000);
    if (gutter > 0x1200000) SetHeaderLong(h, 40, 0x1200000);
    const std::int32_t ratio = HeaderLong(h, 92);
    if (ratio < 0x8001 || ratio > 0x1FFFF) {
        DocumentSettings defaults;
        GetDefaultDocumentSettings(&defaults);
        SetHeaderLong(h, 92, HeaderLong(defaults, 92));
    }
    if (big) SetHeaderWord(h, 264, static_cast<std::uint16_t>(HeaderWord(h, 264) & ~0x000C));
    if (HeaderWord(h, 0) & 0xC000) {
        // A setting this platform's text cannot honour; told only for the
        // other platform's files, where it was meant.
        if (big) ReportDocumentMessage(kMessageLigaturesOff);
        SetHeaderWord(h, 0, static_cast<std::uint16_t>(HeaderWord(h, 0) & ~0xC000));
    }
    return 0;
}

void EncodeDocumentPrefix(std::uint8_t prefix[kPrefixSize]) {
    std::memset(prefix, 0, kPrefixSize);
    prefix[2] = 'I';
    prefix[3] = 'I';
    std::memcpy(prefix + 4, kTypeDocument, 4);
    const std::uint32_t pair = std::uint32_t{kCurrentFormatVersion} << 16 | kCurrentFormatVersion;
    std::memcpy(prefix + 8, &pair, 4);
}

void EncodeDocumentHeader(const DocumentSettings& settings, Fixed savedScale, std::uint8_t header[kHeaderSize]) {
    DocumentSettings h = settings;
    SetHeaderLong(h, 64, savedScale);
    // Current files link their blocks with 4 bytes.
    SetHeaderWord(h, 6, static_cast<std::uint16_t>(HeaderWord(h, 6) | 0x0001));
    MaskHeader(h);
    std::memcpy(header, Bytes(h), kHeaderSize);
}

#include "files/append/append_source.h"

#include <cstring>

#include "files/document/document_header.h"
#include "files/document/document_reading.h"
#include "model/block_stream.h"
#include "model/document_slots.h"
#include "model/scratch_file.h"
#include "platform/byte_order.h"
#include "platform/file_manager.h"

namespace {

std::int16_t SourceFile = 0;

// The stored header's length by format version and byte order.
std::int32_t StoredHeaderSize(std::uint16_t version, bool big) {
    if (version >= 64) return 512;
    return (big ? version <= 57 : version <= 61) ? 272 : 312;
}

}  // namespace

std::int16_t OpenAppendSource(const char* path, HeaderSummary* outPrefix, Handle* outFontList1,
                              Handle* outFontList2) {
    if (outFontList1) *outFontList1 = kNoHandle;
    if (outFontList2) *outFontList2 = kNoHandle;
    std::int16_t reference = 0;
    const FileError opened = OpenFileReference(0, kRootDirectoryId, path, kPermissionRead, &reference);
    if (opened != kFileOk) return static_cast<std::int16_t>(opened);
    SourceFile = reference;
    CurrentDocumentFile = reference;
    HeaderSummary summary{};
    std::int16_t error = CheckDocumentHeader(path, reference, &summary, nullptr);
    if (outPrefix) *outPrefix = summary;
    const bool big = summary.byteOrder == kByteOrderMotorola;
    // The quiet read refuses the other platform's files, as the reader does.
    if (!error && QuietDocumentRead && big) error = kErrorForeignLibrary;
    if (!error) {
        DocumentByteOrder = summary.byteOrder;
        DocumentLinkWidth = 2;
        if (summary.formatVersion >= 48) {
            const std::int32_t size = StoredHeaderSize(summary.formatVersion, big);
            std::uint8_t header[512] = {};
            error = SetDocumentPosition(reference, 1, kPrefixSize);
            if (!error) error = ReadDocumentBytes(reference, size, header);
            // Only the flag word at offset 6 is wanted, in the file's order.
            const std::uint16_t flags = big ? static_cast<std::uint16_t>(header[6] << 8 | header[7])
                                            : static_cast<std::uint16_t>(header[7] << 8 | header[6]);
            if (!error && (flags & 1)) DocumentLinkWidth = 4;
        }
    }
    if (!error) {
        ResetBlockStreams();
        error = SeekBlockStream(kDocumentStream, 3);
    }
    if (!error) error = SkipSourceLeadingSections(summary);
    if (!error && big) GetConversionTable(kTableFromMacRoman);
    Handle list1 = kNoHandle, list2 = kNoHandle;
    if (!error) error = ReadSourceFontLists(summary, &list1, &list2);
    if (error) {
        CloseAppendSource();
        return error;
    }
    if (outFontList1) *outFontList1 = list1;
    else if (list1) FreeHandle(list1);
    if (outFontList2) *outFontList2 = list2;
    else if (list2) FreeHandle(list2);
    return 0;
}

std::int16_t CloseAppendSource() {
    std::int16_t result = 0;
    if (SourceFile != 0) result = static_cast<std::int16_t>(CloseFileReference(SourceFile));
    SourceFile = 0;
    DocumentByteOrder = kByteOrderIntel;
    ReadingByteOrder = kByteOrderIntel;
    // The current document's header decides the width again.
    const DocumentBlockState* blocks =
        CurrentDocument && CurrentDocumentSlot >= 0 ? GetDocumentBlockState(CurrentDocumentSlot) : nullptr;
    DocumentLinkWidth = blocks && blocks->linkWidth ? blocks->linkWidth : 4;
    ResetBlockStreams();
    CurrentDocumentFile = 0;
    return result;
}

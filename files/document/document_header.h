// The prefix and header of a document file: version gates, the masking of
// header fields, the conversion of older header layouts and the
// normalisation after reading. Called by the document reader and writer.
#pragma once

#include <cstdint>

#include "files/document/document_file.h"
#include "model/document.h"

constexpr std::int32_t kPrefixSize = 20;
constexpr std::int32_t kHeaderSize = 512;
// The header bytes the writer owns: the rest of block 2 is the free-block link.
constexpr std::int32_t kHeaderWrittenSize = 488;
constexpr std::uint16_t kCurrentFormatVersion = 65;
constexpr std::uint16_t kBookMark = 0x4B42;

// The two 8-bit constants of the header masks, the same in reader and writer.
constexpr std::int32_t kHeaderMaskK1 = 0x5C;
constexpr std::int32_t kHeaderMaskK2 = 0xA3;

// The byte-order mark of the file being read, program-wide for one read.
extern std::uint16_t ReadingByteOrder;

// Reads the stored header that follows the prefix into settings, converting
// older layouts, then undoes the masks and normalises. 0 or the file error.
std::int16_t ReadDocumentHeader(std::int16_t fileRef, const HeaderSummary& summary, DocumentSettings* settings,
                                Fixed* savedScale);
// The default hyphenation language an older header kept (its byte 92), for
// the language check of an old document; -1 after a current header.
std::int16_t GetOldHeaderHyphenationLanguage();
// Moves the output settings an older header kept (its flag word at 8, bytes
// 40 and 42 and the tile overlap at 76) into the document's print-setup
// record; nothing after a current header or without a record.
void MoveOldHeaderPrintFields(Handle printSetup);
// The 20-byte prefix and the masked 512-byte header the writer stores.
void EncodeDocumentPrefix(std::uint8_t prefix[kPrefixSize]);
void EncodeDocumentHeader(const DocumentSettings& settings, Fixed savedScale, std::uint8_t header[kHeaderSize]);
// The stored format version noted in the document record.
std::uint8_t NotedFormatVersion(std::uint16_t version);

// Raw little-endian fields of the 512-byte area by offset.
std::uint16_t HeaderWord(const DocumentSettings& settings, std::int32_t offset);
void SetHeaderWord(DocumentSettings& settings, std::int32_t offset, std::uint16_t value);
std::int32_t HeaderLong(const DocumentSettings& settings, std::int32_t offset);
void SetHeaderLong(DocumentSettings& settings, std::int32_t offset, std::int32_t value);

// Kerning and tracking tables.
//
// Beyond a font's own kerning, the user gives a font kerning pairs per type
// style and a tracking curve: a font name index (KTFN 0), one 24-byte
// tracking record per listed font (KTRK 0) and one KERN table per font, in
// the preferences file. A document may carry its own copies; while it uses
// them every operation here works on them. The composer asks, whenever it
// sets up a font, for the table that applies and the tracking of the size
// (GetKernTableAndTrack). Plug-in modules edit the tables through the host
// functions that lead here.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

struct DocumentRecord;

constexpr std::uint16_t kKernSignificantStyles = 0x081B;
constexpr std::uint16_t kKernFondStyles = 0x001B;
constexpr std::int16_t kCallbackKernTable = 17;
constexpr std::int16_t kErrorResourceMissing = -192;
// The document's kerning-and-tracking stamp in its header: the checksum of
// the tables it was composed with.
constexpr std::int32_t kKerningStampOffset = 116;

#pragma pack(push, 2)
struct KernTrackRecord {
    std::uint8_t sizes[4];   // ascending points; 0 ends the curve
    std::int8_t values[4];
    std::uint8_t carried[8];
    std::uint32_t kernTable;  // KERN id (application) or 1-based entry (document)
    std::uint32_t carried2;
};
static_assert(sizeof(KernTrackRecord) == 24);

struct KernTableEntry {
    std::uint16_t flags;  // kKernEntry...
    Handle table;
    std::int32_t scratchPosition;
};
#pragma pack(pop)
static_assert(sizeof(KernTableEntry) == 10);

constexpr std::uint16_t kKernEntryInUse = 0x0001;
constexpr std::uint16_t kKernEntryReplaced = 0x0002;
constexpr std::uint16_t kKernEntryFree = 0x0004;

// A document's own copies of the tables live in its record, in the words
// of its lazily loaded tables, where the memory purge finds them and may
// write a kerning table out to the scratch file (it is read back when next
// asked for): the font name index, the tracking records, the map {font id,
// name index} against the installed fonts and the KernTableEntry records.
// The record's cache flags say that it holds them (kDocumentHoldsTables)
// and that it composes with them (kDocumentTablesServe).
struct DocumentKerningTables {
    Handle& nameIndex;
    Handle& tracks;
    Handle& map;
    Handle& entries;
};
DocumentKerningTables DocumentTables(DocumentRecord& document);
// Whether the document in the slot composes with its own copies (of the
// kerning and tracking tables and of the hyphenation exceptions).
bool DocumentUsesOwnTables(std::int16_t slot);
void SetDocumentUsesOwnTables(std::int16_t slot, bool own);
// The slot's KernTableEntry records; null without a document in the slot.
Handle* DocumentKernEntries(std::int16_t slot);
// The tables and entries, with each entry's table; the document composes
// with the application's tables again.
void DisposeDocumentKerningTables(std::int16_t slot);

// A kerning pair's value as a table stores it, in 1/4096 em: bit 15 set
// with bit 14 clear is a magnitude with a minus sign, any other value a
// signed 16-bit number.
constexpr std::int16_t KernPairValue(std::uint16_t stored) {
    return (stored & 0xC000) == 0x8000 ? static_cast<std::int16_t>(-(stored & 0x7FFF)) : static_cast<std::int16_t>(stored);
}
static_assert(KernPairValue(0x8014) == -20 && KernPairValue(0xFFEC) == -20 && KernPairValue(0x0014) == 20);

// The record callback 17 hands to a module.
struct KernTableCallbackRecord {
    std::uint32_t header[2];
    std::int16_t fontId;
    std::uint16_t styleBits;
    Fixed size;
    std::int16_t* value;
    Fixed* tracking;
    Handle table;
};

// The table that applies (acquired) or kNoHandle; writes the tracking when
// the font has a curve. entryOffset (optional) receives the byte offset of
// the chosen style entry.
Handle GetKernTableAndTrack(std::int16_t fontId, Fixed size, std::uint16_t styleBits, Fixed* tracking,
                            std::int16_t* value, Handle fond, std::int32_t* entryOffset = nullptr);
Handle AcquireKernTable(Handle table, std::int32_t number);
void ReleaseKernTable(Handle table, std::int32_t number);
void ReacquireCurrentKernTable();
std::int32_t GetCurrentKernTableNumber();
// kNoHandle for a missing or malformed table.
Handle GetKernTable(std::int32_t number);
std::int32_t AddKernTable(Handle table, std::int16_t fontId);
std::int16_t ReplaceKernTable(Handle table, std::int32_t number);
void GetFontTrackRecord(std::int16_t fontId, KernTrackRecord* record);
KernTrackRecord* FindFontTrackRecord(std::int16_t fontId);
std::int16_t SetFontTrackRecord(std::int16_t fontId, const KernTrackRecord& record);
// Copies into the current document the tables it needs to carry: the
// kerning and tracking of its fonts, the hyphenation exceptions loaded and
// the bitmap frames its items use. 0, or the first memory or resource error
// (what was collected until then stays).
std::int16_t CollectDocumentTables();
// Gives back the copies CollectDocumentTables made for the current
// document while it composes with the application's tables (once they are
// written to its file, say); a document's own tables stay.
void ReleaseCollectedTables();
// The tracking of a curve at a size (16.16 points divided by 100).
bool TrackingOfCurve(const KernTrackRecord& record, Fixed size, Fixed* tracking);
// True when the bytes are a whole KERN table: every style entry's pairs
// inside the handle.
bool IsValidKernTable(Handle table);
// True when the tracking records fit the name index: one 24-byte record per name.
bool AreValidTrackRecords(Handle nameIndex, Handle tracks);
// Builds the current document's map against its own name index; 0 or -108.
std::int16_t BuildDocumentKerningMap();
// The current document's checksum from its own tracking records, stored as
// its kerning-and-tracking stamp (header offset 116).
void ComputeDocumentKerningChecksum();
// The current document's own tables as read from its file, before it
// composes with them: a name index that is not whole, tracking records that
// are not one for each of its names, a record naming a kerning table the
// document does not have, or a table whose pairs run past its end are
// refused. The tables refused give way to a copy of the application's for
// the document's fonts. 0 when the document's own were taken,
// kOwnKerningRefused when they were refused, or the memory error.
constexpr std::int16_t kOwnKerningRefused = 1;
std::int16_t TakeDocumentOwnKerning();

// Text filters of plug-in modules, as the host conducts them: the probe of a
// file, the choice of a filter among the import list's module entries, and
// the records of the begin, read and end calls of an import and of an
// export. Called by Get Text and Save Text (files/text/get_text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/item.h"
#include "model/text_records.h"
#include "platform/four_char_code.h"
#include "vennar_plugin.h"

constexpr std::int32_t kCallbackTextProbe = 98;
constexpr std::int32_t kCallbackTextBeginImport = 14;
constexpr std::int32_t kCallbackTextReadImport = 15;
constexpr std::int32_t kCallbackTextEndImport = 16;
constexpr std::int32_t kCallbackTextBeginExport = 19;
constexpr std::int32_t kCallbackTextWriteExport = 20;
constexpr std::int32_t kCallbackTextEndExport = 21;
constexpr std::int16_t kTextTargetProbing = -2;
constexpr std::int16_t kTextTargetNobody = -3;
constexpr FourCharCode kTextFilterGroupType = MakeFourCharCode("VTG\0");
constexpr std::uint32_t kFormatNameMarker = 0x0FF00DD0;
// An import call's flag: the host asks for the file's style sheets only
// (Append), handed back in the record's two style tables; no text is read.
constexpr std::uint32_t kTextFlagStyleSheetsOnly = 0x80000000;
// Export filter flags: every special character, or the host's own (kinds
// below 256), handed over as the story holds it.
constexpr std::uint32_t kFilterTakesEverySpecialRaw = 0x08000000;
constexpr std::uint32_t kFilterTakesHostSpecialsRaw = 0x10000000;

// The probe of callback 98 (one program-wide record).
struct TextProbeRecord {
    CallbackHeader header;
    std::uint32_t flags;          // 0, or 0x40000000 for a source that is not a file
    FourCharCode fileType;
    std::int16_t fileReference;   // 0 for a source that is not a file
    std::uint8_t taken;           // a module that will read the file sets 1
    std::uint8_t unused;
    std::int16_t target;          // of the later calls: a module index, -2, or -3 for nobody
    char* nameBuffer;             // the format's name
    std::uint32_t beginId, readId, endId;
};

// The record of an import's begin, read and end calls.
struct TextImportCall {
    CallbackHeader header;
    std::uint32_t flags;
    FourCharCode fileType;
    std::int16_t fileReference;
    std::int16_t paraStyle;               // in and out
    std::uint8_t* buffer;                 // 256 bytes
    CharAttributeSet* charAttributes;     // in and out
    ParaAttributeSet* paraAttributes;     // in and out
    std::int32_t count;                   // out: progress total, then each chunk's bytes
    std::int32_t* insertionOffset;        // read calls: the filter may move it
    // Out, for a request of the file's style sheets only (Append): the
    // file's paragraph (244-byte records) and character (140-byte records)
    // style sheets; the host takes them over.
    Handle paraStyleTable;
    Handle charStyleTable;
    void* itemDescription;                // out: the box of an anchored-object chunk
    Handle tabList;                       // out: the tab stops of the paragraph the chunk ends
    std::int16_t charStyle;               // in and out
    const char* path;                     // the file's full path when a module took it in the probe
};

// The record of an export's begin, write and end calls.
struct TextExportCall {
    CallbackHeader header;
    std::uint32_t flags;
    FourCharCode fileType;
    std::int16_t fileReference;
    std::int16_t paraStyle;
    FourCharCode creator;
    std::uint32_t chunkOffset;
    std::uint32_t endOffset;
    std::uint8_t* buffer;
    CharAttributeSet* charAttributes;
    ParaAttributeSet* paraAttributes;
    std::int32_t count;                   // after begin: non-zero asks for line ends; then each chunk's bytes
    ItemRecord* anchoredItem;
    std::int16_t charStyle;
};

// The program-wide probe record.
TextProbeRecord& CurrentTextProbe();

// Sends the probe to every module that subscribes to it; true when one took
// the file. Without a taker the ids become 14, 15, 16 and the target -3.
bool ProbeTextFilterModules(std::int16_t reference, FourCharCode type, std::uint32_t flags, char* nameBuffer);
// After each probed module: a module that took the file with a read id ends
// the round; otherwise the file goes back to its start for the next one.
std::uint32_t TextProbeCompletion(ModuleRecord* module, std::uint16_t tag, void* record, std::uint32_t answer);
// The Get Text preview's walk over older modules' entries from entry 2.
bool ProbeOlderTextFilters(std::int16_t reference, FourCharCode type, char* nameBuffer, std::int32_t* entry);

// The filter that reads an import after the built-in readers did not: the
// begin call is made (with the record's flags and buffers filled by the
// caller) to each candidate in turn until one answers 0. True with the
// probe record's target and ids set when a module reads the file; false
// for plain text (type TXT), when every filter refused or none exists.
bool ChooseTextImportFilter(TextImportCall* call, FourCharCode* type);

// The ends of the composed lines of the box's chain that an export filter
// is told of, as story offsets with their end kinds: 3 before the end of
// a box, 2 before the end of a column, 1 a line the composer wrapped;
// 0x80 added for a line that ends with a hyphen. Lines that end a
// paragraph or with a break are none; the story's end marker ends the list.
struct TextLineEnd {
    std::int32_t offset;
    std::uint8_t kind;
};
std::vector<TextLineEnd> ChainLineEnds(TextBoxRecord* box);

// The format the Get Text preview shows for an open file: the probe round,
// the filter entry of a group file's type, then the older filters one by
// one. When a module takes the file its name comes first from the marker
// 0x0FF00DD0 and the name after it in the shared buffer (the answer to an
// end call made while the begin id is still the default), then from the
// probe's name buffer, then from the entry that answered; *entryType is
// that entry's main type. Without a taker: entry 1's name for RTF, entry
// 0's for every other type, and false.
bool DescribeTextFileFormat(std::int16_t reference, FourCharCode type, std::string* name, FourCharCode* entryType);
// The 256-byte buffer the text operations share.
std::uint8_t* SharedTextBuffer();

// The programming interface's item descriptions, set by the plug-in layer:
// the item made from a description and anchored in the box's story at the
// offset (null when the description or the box is unsuitable), and the
// description released.
struct TextFilterItemHooks {
    ItemRecord* (*anchorItemFromDescription)(void* description, TextBoxRecord* box, std::int32_t offset) = nullptr;
    void (*disposeItemDescription)(void* description) = nullptr;
};
void SetTextFilterItemHooks(const TextFilterItemHooks& hooks);
const TextFilterItemHooks& GetTextFilterItemHooks();

// Whether the module of the slot is an older one (kind below 4).
bool IsOlderFilterModule(std::int16_t module);

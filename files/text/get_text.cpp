#include "files/text/get_text.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include "callbacks/host_api_table.h"
#include "files/atomic_replace.h"
#include "files/file_kinds.h"
#include "files/text/plain_text.h"
#include "files/text/rtf_reader.h"
#include "files/text/rtf_writer.h"
#include "files/text/text_filters.h"
#include "pictures/picture_file.h"
#include "callbacks/callback_registry.h"
#include "model/document.h"
#include "model/item.h"
#include "model/page_dialogs.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "model/tagged_data.h"
#include "pictures/get_picture.h"
#include "pictures/picture_box.h"
#include "pictures/picture_links.h"
#include "pictures/pict_encoder.h"
#include "platform/file_manager.h"
#include "platform/folders.h"
#include "platform/font_table.h"
#include "text/special_text.h"
#include "text/current_format.h"
#include "text/font_refresh.h"
#include "text/reflow.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text/story.h"
#include "text/text_selection_display.h"
#include "typography/font_info.h"
#include "typography/font_lists.h"
#include "typography/missing_fonts.h"
#include "typography/usage_dialog.h"
#include "ui/application_preferences.h"
#include "ui/command_handlers.h"
#include "ui/command_line_services.h"
#include "ui/current_event.h"
#include "ui/file_dialogs.h"
#include "ui/filter_registry.h"
#include "ui/palette.h"
#include "ui/pending_error.h"
#include "ui/program_frame.h"
#include "ui/plain_dialogs.h"
#include "ui/progress.h"
#include "ui/program_languages.h"
#include "platform/dates.h"
#include "platform/resource_manager.h"
#include "system/controls/dialog.h"
#include "system/dialogs/file_dialog.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

constexpr std::int32_t kChunkSize = 256;
constexpr std::uint32_t kHostSaveTextOfBox = 738;
constexpr std::uint32_t kHostImportFileIntoBox = 739;
constexpr std::uint32_t kHostRtfImportFromMemory = 740;
constexpr std::int16_t kMessageNoTextBox = 132;
constexpr std::int16_t kProgramStrings = 500;
constexpr std::int16_t kUnknownFontIndex = 100;  // "unknown"

constexpr std::int16_t kErrorBadArgument = -50;
constexpr std::int16_t kGetPictureCancelled = -128;  // Get Picture's cancelled dialog

// The program-wide state of the one import or export that runs at a time.
struct TextTransfer {
    std::int16_t reference = 0;
    FourCharCode type = 0;
    std::int32_t insertion = 0;
    std::int32_t total = 0;
    std::int32_t done = 0;
    std::uint8_t previous = ' ';
    std::int32_t previousAt = -1;  // the story offset of the previous character
    std::int16_t missingFont = 0;
    std::uint8_t missingScript = 0;
};
TextTransfer gTransfer;
// A picture box a filter anchored whose picture is still to come in.
constexpr std::uint32_t kPendingNotFound = 0, kPendingNotImported = 1, kPendingImported = 2;
struct PendingPicture {
    std::uint32_t tag;
    Handle reference;  // a copy of the box's picture reference
    ItemRecord* box;
    std::uint32_t result;
    std::string name;
};
std::vector<PendingPicture> gPendingPictures;
Handle gSource = kNoHandle;  // the record of a source that is no file
std::uint8_t gFormatName[256];
FileDialogReply gSaveReply{};
bool gMacLineEndings = false;

std::int16_t FolderFreeSpace(const std::string& folder, std::uint64_t* bytes) {
    std::error_code failure;
    const auto space = std::filesystem::space(folder.empty() ? "." : folder, failure);
    if (failure) return -120;
    *bytes = space.available;
    return 0;
}
TextFreeSpaceSource gFreeSpace = &FolderFreeSpace;

// The type of a file's name suffix: the suffix in capitals, a zero byte
// after a shorter one.
FourCharCode TypeOfFileName(const std::string& path) {
    const FourCharCode registered = GetFileTypeFromName(path.c_str());
    if (registered) return registered;
    const std::string name = std::filesystem::path(path).filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 >= name.size() || name.size() - dot - 1 > 4) return 0;
    char code[5] = {};
    for (std::size_t i = dot + 1, k = 0; i < name.size(); ++i, ++k)
        code[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    return MakeFourCharCode(code);
}

Handle CurrentStory() {
    TextBoxRecord* box = AsTextBox(CurrentItem);
    return box ? GetBoxStory(box) : kNoHandle;
}

bool FontTakesNoQuotes(std::int16_t font) {
    const FontInfoRecord* info = GetFontInfoRecord(font);
    return info && (info->flags & kFontInfoSymbol);
}

// Inserts a read chunk at the insertion point of the current box.
std::int16_t InsertChunk(Handle story, std::uint8_t* bytes, std::int32_t count, bool convertQuotes) {
    if (count <= 0) return 0;
    gTransfer.done += count;
    StoryRecord* s = DerefStory(story);
    if (convertQuotes && !FontTakesNoQuotes(s->insertionChar.font)) {
        bool joins = false;
        std::int32_t lastSet = -1;
        count = ConvertImportedQuotes(bytes, count, &gTransfer.previous, &joins, &lastSet);
        std::uint8_t before = 0;
        const std::int32_t at = gTransfer.previousAt;
        if (joins && at >= 0 && at < gTransfer.insertion && ReadStoryText(story, at, 1, &before) == 1 && before == '-') {
            // The hyphen inserted with the last chunk is now part of the dash
            // (bytes that leave the context alone may stand after it).
            const std::int16_t error = DeleteStoryText(AsTextBox(CurrentItem), at, at + 1);
            if (error) return error;
            --gTransfer.insertion;
        }
        if (lastSet >= 0) gTransfer.previousAt = gTransfer.insertion + lastSet;
    }
    if (count > 0) {
        const std::int16_t error = InsertStoryText(gTransfer.insertion, count, bytes);
        if (error) return error;
        gTransfer.insertion += count;
    }
    SetStorySelection(story, gTransfer.insertion, gTransfer.insertion);
    s = DerefStory(story);
    char name[64] = {};
    const std::int16_t font = s->insertionChar.font;
    if (font != 0 && font != 1) {
        GetFontNameByNumber(font, name);
        if (!name[0]) {
            gTransfer.missingFont = font;
            gTransfer.missingScript = DerefStory(story)->insertionChar.script;
        }
    }
    return 0;
}

std::int16_t ReadPlainText(Handle story, bool convertQuotes, bool progress) {
    std::uint8_t buffer[kChunkSize];
    for (;;) {
        std::int32_t count = kChunkSize;
        const FileError error = ReadFromFile(gTransfer.reference, &count, buffer);
        if (error && error != kErrorEndOfFile) return error;
        if (count <= 0) return 0;
        count = KeepPlainTextBytes(buffer, count);
        const std::int16_t inserted = InsertChunk(story, buffer, count, convertQuotes);
        if (inserted) return inserted;
        if (progress && gTransfer.total > 0) UpdateProgressBar(gTransfer.done, gTransfer.total);
        if (error == kErrorEndOfFile) return 0;
    }
}

// The paragraph a module's filter is filling: its format with the tab stops
// it holds, its paragraph run and the offset where it began.
struct FilterParagraph {
    ParaFormatRecord format{};
    std::vector<TabStop> stops;
    std::int32_t run = 0;
    std::int32_t start = 0;
};

void TakeFilterTabList(FilterParagraph* paragraph, Handle* list) {
    if (*list == kNoHandle) return;
    const std::int32_t count = std::min<std::int32_t>(GetHandleSize(*list) / static_cast<std::int32_t>(sizeof(TabStop)), 64);
    paragraph->stops.assign(DerefHandleAs<TabStop>(*list), DerefHandleAs<TabStop>(*list) + std::max(count, 0));
    DisposeHandleAndClear(list);
}

// The filter's paragraph block with its tab stops stored for the run.
std::int16_t StoreFilterParagraph(Handle story, const FilterParagraph& paragraph, const ParaAttributeSet& block) {
    CurrentFormats& current = CurrentTextFormats;
    current.story = story;
    current.paragraph = paragraph.format;
    current.paragraph.attributes = block;
    current.tabListIndex = -1;
    current.tabStopCount = static_cast<std::int16_t>(paragraph.stops.size());
    std::copy(paragraph.stops.begin(), paragraph.stops.end(), current.tabStops);
    // A filter that moved the insertion offset may leave no run to fill.
    if (paragraph.run >= DerefStory(story)->paraRunCount) return 0;
    return StoreCurrentParaFormat(story, paragraph.run);
}

// The box of a filter's anchored-object chunk, made from its item
// description at the insertion offset; a box that names its picture file
// waits for its picture until the text is in. The offset moves past the
// anchor's 3 bytes only when a box was anchored, so that a description the
// box cannot take leaves the offset on the text it has.
void AnchorFilterItem(Handle story, void* description) {
    const TextFilterItemHooks& items = GetTextFilterItemHooks();
    TextBoxRecord* box = AsTextBox(CurrentItem);
    if (!description || !box || !items.anchorItemFromDescription) return;
    const std::int32_t before = DerefStory(story)->length;
    ItemRecord* made = items.anchorItemFromDescription(description, box, gTransfer.insertion);
    if (!made || DerefStory(story)->length != before + 3) return;
    AddPendingTextPicture(made);
    gTransfer.insertion += 3;
    SetStorySelection(story, gTransfer.insertion, gTransfer.insertion);
}

// The chunks a module's filter hands over, each with its character
// attributes, until it gives none; a chunk that ends a paragraph stores the
// paragraph block (and the tab list) the filter left for its run.
std::int16_t ReadWithFilter(Handle story, TextImportCall* call, bool convertQuotes, bool progress,
                            FilterParagraph* paragraph) {
    const TextProbeRecord& probe = CurrentTextProbe();
    std::int16_t paraStyle = -1, charStyle = -1;
    for (;;) {
        std::int32_t offset = gTransfer.insertion;
        call->charAttributes->specialKind = 0;
        call->insertionOffset = &offset;
        call->count = 0;
        call->flags = 0;
        call->paraStyle = paraStyle;
        call->charStyle = charStyle;
        call->itemDescription = nullptr;
        call->tabList = kNoHandle;
        const std::uint32_t answer = DispatchModuleCallback(probe.target, static_cast<std::int32_t>(probe.readId), call);
        if (answer != 0) return static_cast<std::int16_t>(answer);
        paraStyle = call->paraStyle;
        charStyle = call->charStyle;
        if (paraStyle >= 0) paragraph->format.styleSheet = static_cast<std::uint16_t>(paraStyle);
        if (offset != gTransfer.insertion && offset >= 0 && offset <= DerefStory(story)->length) gTransfer.insertion = offset;
        if (call->paraAttributes->language == -1)
            call->paraAttributes->language = static_cast<std::int8_t>(GetProgramLanguage());
        // The list the filter left belongs to the paragraph being read.
        TakeFilterTabList(paragraph, &call->tabList);
        const std::int32_t count = call->count;
        // A box may come with the last read (a count of 0 ends the reading).
        if (call->charAttributes->specialKind == kSpecialAnchor) {
            void* description = call->itemDescription;
            call->itemDescription = nullptr;
            const TextFilterItemHooks& items = GetTextFilterItemHooks();
            if (count != 0 && count != 1) {
                if (description && items.disposeItemDescription) items.disposeItemDescription(description);
                return kMessageBadFileFormat70;
            }
            AnchorFilterItem(story, description);
            if (description && items.disposeItemDescription) items.disposeItemDescription(description);
            call->charAttributes->specialKind = 0;
            if (count == 0) return 0;
            continue;
        }
        if (count == 0) return 0;
        if (count < 0) continue;
        CharAttributeSet attributes = *call->charAttributes;
        if (attributes.size == 0) attributes.size = 12 << 16;
        // The character style first, the block's own values over it.
        if (charStyle >= 0) SetCharAttribute(story, 20, charStyle, nullptr, false);
        SetCharAttribute(story, 0, 0, &attributes, true);
        const std::int32_t take = std::min(count, kChunkSize);
        std::uint8_t bytes[kChunkSize];
        std::memcpy(bytes, call->buffer, static_cast<size_t>(take));
        const std::int16_t error = InsertChunk(story, bytes, take, convertQuotes);
        if (error) return error;
        const std::uint8_t last = call->buffer[take - 1];
        if (call->charAttributes->specialKind == 0 && (last == 11 || last == 12 || last == 13)) {
            const std::int16_t stored = StoreFilterParagraph(story, *paragraph, *call->paraAttributes);
            if (stored) return stored;
            ++paragraph->run;
            paragraph->start = gTransfer.insertion;
        }
        if (progress && gTransfer.total > 0) UpdateProgressBar(gTransfer.done, gTransfer.total);
    }
}

// After a filter's reading: a paragraph the filter did not close keeps its
// block, and an empty last paragraph after it takes the block too.
std::int16_t CloseFilterParagraph(Handle story, FilterParagraph* paragraph, const ParaAttributeSet& block) {
    if (gTransfer.insertion != paragraph->start) {
        const std::int16_t stored = StoreFilterParagraph(story, *paragraph, block);
        if (stored) return stored;
        ++paragraph->run;
    }
    const StoryRecord* s = DerefStory(story);
    if (paragraph->run == s->paraRunCount - 1 && GetParaRunStart(story, paragraph->run) == s->length)
        return StoreFilterParagraph(story, *paragraph, block);
    return 0;
}

// A copy of the document's missing-font list (a count word, then entries).
Handle MissingFontSnapshot() {
    Handle list = AllocateHandleClear(2);
    if (list && CurrentDocument) CheckDocumentFonts(CurrentDocument, list);
    return list;
}

bool SameHandleBytes(Handle a, Handle b) {
    const std::int32_t size = GetHandleSize(a);
    if (size != GetHandleSize(b)) return false;
    return size == 0 || std::memcmp(DerefHandleAs<char>(a), DerefHandleAs<char>(b), static_cast<size_t>(size)) == 0;
}

void GetTextMenuCommand(std::uint16_t, CommandOutcome*) {
    const std::int16_t result = ImportFileIntoBox(kNoHandle, 0);
    if (result != 0) AlertErrorCode(result);
}

void SaveTextMenuCommand(std::uint16_t, CommandOutcome*) {
    const std::int16_t result = SaveTextCommand(kNoHandle, 0);
    if (result != 0) AlertErrorCode(result);
}

// A dropped or named file goes through the same road as the menu command.
std::int16_t ImportDroppedTextFile(const std::string& path) {
    if (!AsTextBox(CurrentItem) && !AsPictureBox(CurrentItem)) return kMessageNoTextBox;
    if (AsPictureBox(CurrentItem)) {
        const std::int16_t result = GetPictureCommand(path.c_str());
        return result == kGetPictureCancelled ? 0 : result;
    }
    return ImportTextIntoBox(path.c_str(), 0);
}

std::int16_t HostSaveTextOfBox(Handle fileRecord, std::uint32_t flags) { return SaveTextCommand(fileRecord, flags); }
std::int16_t HostImportFileIntoBox(Handle fileRecord, std::uint32_t flags) {
    return ImportFileIntoBox(fileRecord, flags);
}

void RegisterTextHostFunctions() {
    RegisterHostFunction(kHostSaveTextOfBox, HostAddress<&HostSaveTextOfBox>());
    RegisterHostFunction(kHostImportFileIntoBox, HostAddress<&HostImportFileIntoBox>());
    RegisterHostFunction(kHostRtfImportFromMemory, HostAddress<&RtfImportFromMemory>());
}

std::string FileRecordPath(Handle fileRecord) {
    if (GetHandleSize(fileRecord) < static_cast<std::int32_t>(sizeof(TextFileSpec))) return {};
    TextFileSpec spec;
    std::memcpy(&spec, DerefHandle(fileRecord), sizeof spec);
    spec.name[sizeof spec.name - 1] = 0;
    std::string path;
    if (BuildFullPath(static_cast<std::int16_t>(spec.folder), static_cast<std::int32_t>(spec.directoryId), spec.name,
                      path) != kFileOk)
        return {};
    return path;
}

struct PlainExport {
    Handle story;
    std::int32_t start;
    std::int32_t length;
    bool rtf;
    bool progress;
};

std::int16_t WritePlainText(std::int16_t reference, const PlainExport& range) {
    std::uint8_t buffer[kChunkSize + 2];
    std::uint8_t overflow[2 * kChunkSize + 2];
    std::int32_t written = 0;
    while (written < range.length) {
        const std::int32_t take = std::min(kChunkSize, range.length - written);
        std::int32_t count = ExtractStoryText(range.story, range.start + written, take, buffer, false);
        written += take;
        ConvertTextForExport(buffer, &count);
        std::int32_t overflowCount = 0;
        if (!gMacLineEndings) ExpandLineEnds(buffer, &count, overflow, &overflowCount);
        FileError error = WriteToFile(reference, &count, buffer);
        if (!error && overflowCount > 0) error = WriteToFile(reference, &overflowCount, overflow);
        if (error) return error;
        if (range.progress) UpdateProgressBar(written, range.length);
    }
    if (range.progress && range.length > 0) UpdateProgressBar(range.length, range.length);
    return 0;
}

// The range handed to the entry's module chunk by chunk: each chunk ends at
// 254 bytes, the range's end, or the end of its character or paragraph run.
std::int16_t ExportWithFilter(const FileTypeFilterEntry& entry, const PlainExport& range, std::uint32_t flags) {
    std::uint8_t buffer[kChunkSize + 2] = {};
    CharAttributeSet charBlock = DerefStory(range.story)->insertionChar;
    ParaAttributeSet paraBlock = DerefStory(range.story)->insertionPara;
    TextExportCall call{};
    call.flags = flags;
    call.fileType = entry.mainType;
    call.fileReference = gTransfer.reference;
    call.creator = entry.creator;
    call.chunkOffset = static_cast<std::uint32_t>(range.start);
    call.endOffset = static_cast<std::uint32_t>(range.start + range.length);
    call.buffer = buffer;
    call.charAttributes = &charBlock;
    call.paraAttributes = &paraBlock;
    call.paraStyle = call.charStyle = -1;
    std::uint32_t answer = DispatchModuleCallback(entry.moduleIndex, kCallbackTextBeginExport, &call);
    if (answer != 0) {
        call.flags = 0;
        DispatchModuleCallback(entry.moduleIndex, kCallbackTextEndExport, &call);
        return static_cast<std::int16_t>(answer);
    }
    std::vector<TextLineEnd> lineEnds;
    if (call.count != 0 && AsTextBox(CurrentItem)) lineEnds = ChainLineEnds(AsTextBox(CurrentItem));
    std::size_t nextEnd = 0;
    const std::int16_t slot = GetStoryDocument(range.story);
    const std::uint32_t moduleOwner = GetModuleCreator(entry.moduleIndex) >> 8;
    std::int32_t at = range.start;
    const std::int32_t end = range.start + range.length;
    CharFormatRecord character{};
    ParaFormatRecord paragraph{};
    // One chunk out with its own copy of the character attributes.
    auto send = [&](std::int32_t from, std::int32_t count, std::int32_t reached) -> std::int16_t {
        CharAttributeSet chunkChars = character.attributes;
        call.fileType = entry.mainType;
        call.creator = entry.creator;
        call.chunkOffset = static_cast<std::uint32_t>(from);
        call.count = count;
        call.buffer = buffer;
        call.charAttributes = &chunkChars;
        call.paraStyle = static_cast<std::int16_t>(paragraph.styleSheet);
        call.charStyle = static_cast<std::int16_t>(character.styleSheet);
        const std::uint32_t written = DispatchModuleCallback(entry.moduleIndex, kCallbackTextWriteExport, &call);
        if (written != 0) return static_cast<std::int16_t>(written);
        if (range.progress) UpdateProgressBar(reached - range.start, range.length);
        return 0;
    };
    while (at < end) {
        std::int32_t charIndex = 0, charStart = 0, paraIndex = 0, paraStart = 0;
        const std::int32_t charFormat = FindCharRunAt(range.story, at, &charIndex, &charStart, true);
        const std::int32_t paraFormat = FindParaRunAt(range.story, at, &paraIndex, &paraStart);
        GetCharFormatRecord(slot, charFormat, &character);
        GetParaFormatRecord(slot, paraFormat, &paragraph);
        const std::int32_t charEnd = charStart + GetCharRuns(range.story)[charIndex].length;
        const std::int32_t paraEnd = paraStart + GetParaRuns(range.story)[paraIndex].length;
        while (nextEnd < lineEnds.size() && lineEnds[nextEnd].offset <= at) ++nextEnd;
        const std::int32_t lineEnd = nextEnd < lineEnds.size() ? lineEnds[nextEnd].offset : end;
        std::int32_t take = std::max(1, std::min({254, end - at, charEnd - at, paraEnd - at, lineEnd - at}));
        paraBlock = paragraph.attributes;
        const std::uint32_t kind = character.attributes.specialKind;
        call.anchoredItem = kind == kSpecialAnchor ? FindAnchoredItemAt(range.story, at, AsTextBox(CurrentItem)) : nullptr;
        // Special characters: as the story holds them when the filter asks
        // for them so; a character of the filter's own module gives the data
        // of its group; any other comes as its placeholder byte.
        const bool special = kind != 0 && kind != kSpecialPrevBoxPage && kind != kSpecialPageNumber &&
                             kind != kSpecialNextBoxPage;
        const bool raw = special && ((entry.flags & kFilterTakesEverySpecialRaw) ||
                                     (kind < 256 && (entry.flags & kFilterTakesHostSpecialsRaw)));
        if (raw) {
            const std::int32_t count = ReadStoryText(range.story, at, take, buffer);
            at += take;
            if (count > 0) {
                if (const std::int16_t error = send(at - take, count, at)) return error;
            }
            continue;
        }
        if (special && !IsOwnSpecialKind(kind) && (kind >> 8) == moduleOwner) {
            const std::int32_t groupEnd = std::min(end, std::max(at + 1, FindGroupEnd(range.story, at)));
            for (std::int32_t from = at + 1; from < groupEnd;) {
                const std::int32_t piece = std::min(254, groupEnd - from);
                const std::int32_t count = ReadStoryText(range.story, from, piece, buffer);
                from += piece;
                if (count <= 0) break;
                if (const std::int16_t error = send(from - piece, count, from)) return error;
            }
            at = groupEnd;
            continue;
        }
        // Any other group is one placeholder byte, its data included.
        if (special) take = std::max(1, std::min(end, FindGroupEnd(range.story, at)) - at);
        std::int32_t count = ExtractStoryText(range.story, at, take, buffer, false);
        at += take;
        if (count <= 0) continue;
        // A text chunk that reaches a line's end says so in two bytes.
        if (kind == 0 && nextEnd < lineEnds.size() && at == lineEnds[nextEnd].offset) {
            buffer[count++] = 0;
            buffer[count++] = lineEnds[nextEnd].kind;
        }
        if (const std::int16_t error = send(at - take, count, at)) return error;
    }
    DispatchModuleCallback(entry.moduleIndex, kCallbackTextEndExport, &call);
    return 0;
}

struct SaveContext {
    bool selected;
    std::uint32_t flags;
};

std::int16_t WriteExport(std::int16_t reference, void* context) {
    auto* save = static_cast<SaveContext*>(context);
    gTransfer.reference = reference;
    const std::int16_t error = ExportStoryText(save->selected, save->flags);
    gTransfer.reference = 0;
    return error;
}


// --- The Get Text and Save Text dialogs -------------------------------------------

constexpr std::int16_t kGetTextTemplate = 165;
constexpr std::int16_t kSaveTextTemplate = 153;
constexpr std::uint32_t kItemName = 1092, kItemFormat = 1093, kItemSize = 1094, kItemDate = 1095;
constexpr std::uint32_t kItemConvertQuotes = 1105, kItemIncludeStyleSheets = 1106;
constexpr std::uint32_t kItemEntireStory = 1107, kItemSelectedText = 1108, kItemMacLineEndings = 1109;
constexpr std::int16_t kInterfaceLists = 600;
constexpr std::int16_t kAllTextFilesIndex = 8;

struct TextDialogState {
    bool convertQuotes = false;
    bool includeStyleSheets = false;
    bool selectedText = false;
    bool selectionEmpty = true;
    std::uint32_t filterIndex = 0;
    std::string lastPath;
    FourCharCode lastType = 0;
};
TextDialogState* gTextDialog = nullptr;

bool SamePathIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void ShowTextFileInfo(sys::WindowHandle page, const std::string& path, FourCharCode type) {
    TextDialogState& d = *gTextDialog;
    if (type == d.lastType && SamePathIgnoringCase(path, d.lastPath)) return;
    d.lastPath = path;
    d.lastType = type;
    std::uint32_t modified = 0;
    std::int64_t size = 0;
    FileInfoRecord info{};
    if (path.empty() || GetFileInfoAndDates(0, 0, path.c_str(), nullptr, &modified, &info, &size) != kFileOk) {
        for (std::uint32_t item : {kItemName, kItemFormat, kItemSize, kItemDate}) sys::SetDialogItemText(page, item, "");
        return;
    }
    sys::SetDialogItemText(page, kItemName, std::filesystem::path(path).filename().string());
    sys::SetDialogItemText(page, kItemSize,
                           std::to_string(TextFileSizeInK(static_cast<std::uint32_t>(std::min<std::int64_t>(size, 0xFFFFFFFF)))) + "K");
    char date[256] = {}, time[256] = {};
    FormatDateString(modified, 0, date);
    FormatTimeString(modified, false, time);
    sys::SetDialogItemText(page, kItemDate, std::string(date) + " " + time);
    // The format: what a module that takes the file calls it, else the
    // built-in reader's name.
    std::int16_t reference = 0;
    if (OpenFileReference(0, 0, path.c_str(), kPermissionRead, &reference) != kFileOk) {
        sys::SetDialogItemText(page, kItemFormat, "");
        return;
    }
    std::string name;
    FourCharCode entryType = 0;
    const bool taken = DescribeTextFileFormat(reference, type, &name, &entryType);
    CloseFileReference(reference);
    sys::SetDialogItemText(page, kItemFormat, name);
    if (taken) {
        // The reply carries the taker's type in place of the suffix's.
        SetRememberedFileType(entryType);
        PlatformFlags() |= kPlatformFlagRememberedType;
    } else {
        PlatformFlags() &= static_cast<std::uint8_t>(~kPlatformFlagRememberedType);
    }
}

intptr_t GetTextDialogHook(sys::WindowHandle page, std::uint32_t message, sys::WParam, sys::LParam lParam) {
    if (!gTextDialog) return 0;
    TextDialogState& d = *gTextDialog;
    switch (message) {
        case sys::kMessageInitDialog:
            d.lastPath.clear();
            d.lastType = 0;
            sys::CheckDialogButton(page, kItemConvertQuotes, d.convertQuotes ? sys::kCheckChecked : sys::kCheckUnchecked);
            sys::CheckDialogButton(page, kItemIncludeStyleSheets,
                                   d.includeStyleSheets ? sys::kCheckChecked : sys::kCheckUnchecked);
            return 1;
        case sys::kMessageNotify: {
            const auto* notify = reinterpret_cast<const sys::FileDialogNotify*>(lParam);
            if (notify->header.code == sys::kFileNotifyTypeChange) SetDefaultExtFromFilter(notify);
            if (notify->header.code == sys::kFileNotifyInitDone) CenterWindowOverParent(sys::GetParentWindow(page));
            if (notify->header.code == sys::kFileNotifyFileOk) {
                d.convertQuotes = sys::IsDialogButtonChecked(page, kItemConvertQuotes) == sys::kCheckChecked;
                d.includeStyleSheets = sys::IsDialogButtonChecked(page, kItemIncludeStyleSheets) == sys::kCheckChecked;
            }
            if (notify->header.code == sys::kFileNotifySelChange) {
                char path[260] = {};
                const intptr_t length = sys::SendWindowMessage(sys::GetParentWindow(page), sys::kFileDialogGetFilePath,
                                                                sizeof path, reinterpret_cast<sys::LParam>(path));
                std::error_code ignored;
                std::string chosen = length > 0 ? path : "";
                if (!chosen.empty() && std::filesystem::is_directory(chosen, ignored)) chosen.clear();
                ShowTextFileInfo(page, chosen, chosen.empty() ? 0 : TypeOfFileName(chosen));
            }
            return 0;
        }
        default: return 0;
    }
}

intptr_t SaveTextDialogHook(sys::WindowHandle page, std::uint32_t message, sys::WParam, sys::LParam lParam) {
    if (!gTextDialog) return 0;
    TextDialogState& d = *gTextDialog;
    switch (message) {
        case sys::kMessageInitDialog:
            if (d.selectionEmpty) {
                sys::EnableWindow(sys::GetDialogItem(page, kItemSelectedText), false);
                sys::CheckDialogButton(page, kItemEntireStory, sys::kCheckChecked);
            } else {
                sys::CheckDialogButton(page, kItemSelectedText, sys::kCheckChecked);
            }
            sys::CheckDialogButton(page, kItemMacLineEndings, gMacLineEndings ? sys::kCheckChecked : sys::kCheckUnchecked);
            return 1;
        case sys::kMessageNotify: {
            const auto* notify = reinterpret_cast<const sys::FileDialogNotify*>(lParam);
            if (notify->header.code == sys::kFileNotifyTypeChange) SetDefaultExtFromFilter(notify);
            if (notify->header.code == sys::kFileNotifyInitDone) CenterWindowOverParent(sys::GetParentWindow(page));
            if (notify->header.code == sys::kFileNotifyFileOk) {
                d.selectedText = sys::IsDialogButtonChecked(page, kItemSelectedText) == sys::kCheckChecked;
                gMacLineEndings = sys::IsDialogButtonChecked(page, kItemMacLineEndings) == sys::kCheckChecked;
                if (notify->request) d.filterIndex = notify->request->filterIndex > 0 ? notify->request->filterIndex - 1 : 0;
            }
            return 0;
        }
        default: return 0;
    }
}

}  // namespace

bool& MacLineEndings() { return gMacLineEndings; }
const FileDialogReply& SaveTextReply() { return gSaveReply; }

namespace {
std::uint32_t EndOnAnswer(ModuleRecord*, std::uint16_t, void* record, std::uint32_t answer) {
    return static_cast<FileTypeQueryRecord*>(record)->answer ? kPluginEndDispatch : answer;
}
}  // namespace

std::int16_t FillReplyFromFileSpec(Handle fileRecord, std::int32_t count, const FourCharCode* types) {
    if (GetHandleSize(fileRecord) < static_cast<std::int32_t>(sizeof(TextFileSpec))) return kErrorBadArgument;
    TextFileSpec spec;
    std::memcpy(&spec, DerefHandle(fileRecord), sizeof spec);
    spec.name[sizeof spec.name - 1] = 0;
    gSaveReply = FileDialogReply{};
    std::strncpy(gSaveReply.path, spec.name, sizeof gSaveReply.path - 1);
    std::uint16_t folder = 0;
    std::memcpy(&folder, &spec.directoryId, 2);
    gSaveReply.folder = static_cast<std::int16_t>(folder);
    const std::string path = FileRecordPath(fileRecord);
    FileInfoRecord info{};
    if (path.empty() || GetFileInfo(0, 0, path.c_str(), &info) != kFileOk) return kErrorNoSuchFile;
    const FourCharCode suffixType = TypeOfFileName(path);
    for (std::int32_t i = 0; i < count; ++i) {
        FileTypeQueryRecord query{};
        query.folder = folder;
        query.item = CurrentItem;
        query.fileType = suffixType;
        query.askedType = types[i];
        std::strncpy(query.name, spec.name, sizeof query.name - 1);
        DispatchModuleCallback(kTargetEveryone, kCallbackFileTypeQuery, &query, nullptr, &EndOnAnswer);
        if (query.answer) {
            gSaveReply.fileType = types[i];
            gSaveReply.good = 1;
            return 0;
        }
    }
    FourCharCode type = 0;
    if (!MatchFileTypeFilter(path.c_str(), 0, 0, &type, types, count)) return kErrorNoSuchFile;
    gSaveReply.fileType = type;
    gSaveReply.good = 1;
    return 0;
}
void SetTextFreeSpaceSource(TextFreeSpaceSource source) { gFreeSpace = source ? source : &FolderFreeSpace; }

bool IsRtfFile(std::int16_t reference) {
    char head[5] = {};
    std::int32_t count = 5;
    const FileError error = ReadFromFile(reference, &count, head);
    SetFilePosition(reference, 1, 0);
    return (error == kFileOk || error == kErrorEndOfFile) && count == 5 && head[0] != 0 &&
           std::memcmp(head, "{\\rtf", 5) == 0;
}

std::int16_t RecordImportedTextFile(const char* path, std::int16_t folder, FourCharCode type) {
    if (!CurrentDocument || !path) return kErrorBadArgument;
    std::string full = path;
    if (!full.empty() && full[0] != '/') {
        std::string built;
        if (BuildFullPath(folder, 0, path, built) == kFileOk) full = built;
    }
    const std::int32_t size = static_cast<std::int32_t>(offsetof(ImportedFileRecord, path) + full.size() + 1);
    Handle record = AllocateHandleClear(size);
    if (!record) return GetMemoryError();
    ImportedFileRecord fixed{};
    fixed.fileType = type;
    std::uint32_t modified = 0;
    if (GetFileDates(0, 0, full.c_str(), nullptr, nullptr, &modified, nullptr) != kFileOk) modified = 0;
    fixed.modified = modified;
    fixed.folder = static_cast<std::uint16_t>(folder);
    std::memcpy(DerefHandle(record), &fixed, offsetof(ImportedFileRecord, path));
    std::memcpy(DerefHandleAs<char>(record) + offsetof(ImportedFileRecord, path), full.c_str(), full.size() + 1);
    const std::int16_t result = SetTaggedData(0, kTaggedDocument, kImportedFileTag, record);
    FreeHandle(record);
    return result == kTaggedDone ? 0 : result;
}

std::int16_t ImportFileIntoBox(Handle fileRecord, std::uint32_t flags) {
    std::int16_t result = 0;
    if (AsPictureBox(CurrentItem)) {
        const std::string path = fileRecord ? FileRecordPath(fileRecord) : std::string();
        result = GetPictureCommand(path.empty() ? nullptr : path.c_str());
        if (result == kGetPictureCancelled) result = 0;
    } else if (AsTextBox(CurrentItem)) {
        if (flags & kTextFlagNotAFile) {
            gSource = fileRecord;
            result = ImportTextIntoBox(nullptr, flags);
            gSource = kNoHandle;
            return result;
        }
        const std::string path = fileRecord ? FileRecordPath(fileRecord) : std::string();
        if (fileRecord && path.empty()) result = kErrorNoSuchFile;
        else result = ImportTextIntoBox(path.c_str(), flags);
    }
    return result;
}

std::int16_t ImportTextIntoBox(const char* path, std::uint32_t flags) {
    gTransfer = TextTransfer{};
    for (PendingPicture& entry : gPendingPictures) FreeHandle(entry.reference);
    gPendingPictures.clear();
    CurrentTextProbe() = TextProbeRecord{};
    ApplicationPreferences* prefs = GetApplicationPreferences();
    const std::uint16_t remembered = prefs ? prefs->flags26 : 0;
    bool includeStyles = (flags & kTextFlagUseValue) ? (flags & kTextFlagValue) != 0
                                                     : (remembered & kPrefsIncludeStyleSheets) != 0;
    bool convertQuotes = (flags & kTextFlagUseQuotes) ? (flags & kTextFlagQuotesValue) != 0
                                                      : (remembered & kPrefsConvertQuotes) != 0;
    TextBoxRecord* box = AsTextBox(CurrentItem);
    const Handle story = CurrentStory();
    if (!box || !DerefStory(story)) return kMessageNoTextBox;

    // A source that is no file (its record holds the type at byte 4) is
    // read only by a filter module; the host opens nothing.
    const bool source = (flags & kTextFlagNotAFile) != 0;
    std::string chosen = path ? path : "";
    FileDialogReply reply{};
    if (source) {
        if (GetHandleSize(gSource) < 8) return kErrorBadArgument;
        std::memcpy(&gTransfer.type, DerefHandleAs<std::uint8_t>(gSource) + 4, 4);
        ProbeTextFilterModules(0, gTransfer.type, kTextFlagNotAFile, reinterpret_cast<char*>(gFormatName));
    } else if (chosen.empty()) {
        TextDialogState state;
        state.convertQuotes = convertQuotes;
        state.includeStyleSheets = includeStyles;
        sys::DialogTemplate page;
        const bool havePage = ReadDialogTemplate(kGetTextTemplate, &page);
        const std::string title = havePage ? page.title : std::string();
        const std::string allTypes = GetIndexedString(kInterfaceLists, kAllTextFilesIndex);
        gTextDialog = &state;
        const bool chosenOne =
            RunOpenFileDialog(GetFrameWindow(), 0, title.c_str(), &TextImportFilterList(),
                              havePage ? &GetTextDialogHook : nullptr, havePage ? &page : nullptr, &reply,
                              allTypes.c_str(), nullptr) &&
            reply.good;
        gTextDialog = nullptr;
        if (!chosenOne) return 0;
        chosen = reply.path;
        gTransfer.type = reply.fileType ? reply.fileType : TypeOfFileName(chosen);
        convertQuotes = state.convertQuotes;
        includeStyles = state.includeStyleSheets;
        // The choice is where the next Get Text starts.
        if (prefs) {
            prefs->flags26 = static_cast<std::uint16_t>((prefs->flags26 & ~(kPrefsConvertQuotes | kPrefsIncludeStyleSheets)) |
                                                        (convertQuotes ? kPrefsConvertQuotes : 0) |
                                                        (includeStyles ? kPrefsIncludeStyleSheets : 0));
        }
    } else {
        gTransfer.type = TypeOfFileName(chosen);
        std::int16_t probe = 0;
        const FileError error = OpenFileReference(0, 0, chosen.c_str(), kPermissionRead, &probe);
        if (error) return error;
        ProbeTextFilterModules(probe, gTransfer.type, 0, reinterpret_cast<char*>(gFormatName));
        CloseFileReference(probe);
    }

    Handle before = MissingFontSnapshot();
    EndToolState();
    FileError error = 0;
    if (!source) {
        error = OpenFileReference(0, 0, chosen.c_str(), kPermissionRead, &gTransfer.reference);
        if (!error) error = GetFileLength(gTransfer.reference, &gTransfer.total);
    }
    if (error) {
        if (gTransfer.reference) CloseFileReference(gTransfer.reference);
        gTransfer.reference = 0;
        FreeHandle(before);
        return error;
    }
    // The filter of a module receives the options that apply, and the
    // attributes of the text at the selection's start (its first special
    // group at most).
    std::uint8_t buffer[kChunkSize] = {};
    ParaAttributeSet paraBlock = DerefStory(story)->insertionPara;
    if (StoryRecord* at = DerefStory(story); at->selectionStart != at->selectionEnd) {
        const std::int32_t end = at->selectionEnd;
        at->selectionEnd = std::min(end, GetSpecialGroupEnd(story, at->selectionStart));
        UpdateInsertionCharFormat(story);
        GetParaAttribute(story, 0, &paraBlock);
        DerefStory(story)->selectionEnd = end;
    }
    DerefStory(story)->insertionChar.specialKind = 0;
    CharAttributeSet charBlock = DerefStory(story)->insertionChar;
    TextImportCall call{};
    call.flags = (flags & ~(kTextFlagValue | kTextFlagQuotesValue)) | kTextFlagUseValue | kTextFlagUseQuotes |
                 (includeStyles ? kTextFlagValue : 0) | (convertQuotes ? kTextFlagQuotesValue : 0);
    call.fileType = gTransfer.type;
    call.fileReference = gTransfer.reference;
    call.buffer = buffer;
    call.charAttributes = &charBlock;
    call.paraAttributes = &paraBlock;
    call.paraStyle = call.charStyle = -1;
    bool rtf = false, module = false;
    TextProbeRecord& probe = CurrentTextProbe();
    if (probe.taken) {
        module = true;
        if (!source) call.path = chosen.c_str();
        DispatchModuleCallback(probe.target, static_cast<std::int32_t>(probe.beginId), &call);
        if (!source) SetFilePosition(gTransfer.reference, 1, 0);
    } else if (source) {
        module = ChooseTextImportFilter(&call, &gTransfer.type);
        if (!module) {
            FreeHandle(before);
            return kErrorNoSuchFile;  // no filter reads it
        }
    } else if (gTransfer.type == kRichTextFileType) {
        rtf = true;
    } else if (gTransfer.type != kTextFileType) {
        const FileTypeList& imports = TextImportFilterList();
        const FileTypeFilterEntry* richText = imports.At(1);
        const bool builtInRtf = richText && richText->moduleIndex == -1;
        rtf = builtInRtf && IsRtfFile(gTransfer.reference);
        if (!rtf) module = ChooseTextImportFilter(&call, &gTransfer.type);
        if (!rtf && !module) gTransfer.type = kTextFileType;
    }
    if (module) gTransfer.total = call.count;

    StoryRecord* s = DerefStory(story);
    gTransfer.insertion = s->selectionStart;
    if (!source) RecordImportedTextFile(chosen.c_str(), 0, gTransfer.type);
    MarkDocumentModified();
    if (s->selectionStart != s->selectionEnd) {
        error = DeleteStoryText(box, s->selectionStart, s->selectionEnd);
        if (!error) SetStorySelection(story, gTransfer.insertion, gTransfer.insertion);
    }
    s = DerefStory(story);
    s->flagByte = static_cast<std::uint8_t>(s->flagByte & ~1);
    FilterParagraph paragraph;
    {
        std::int32_t runStart = 0;
        FindParaRunAt(story, gTransfer.insertion, &paragraph.run, &runStart);
        paragraph.start = gTransfer.insertion;
        ResetCurrentFormats();
        LoadParaFormatOfRun(story, paragraph.run);
        paragraph.format = CurrentTextFormats.paragraph;
        paragraph.stops.assign(CurrentTextFormats.tabStops, CurrentTextFormats.tabStops + CurrentTextFormats.tabStopCount);
    }
    gTransfer.previous = ' ';
    const bool progress = !(flags & kTextFlagNoProgress);
    if (!error) {
        if (rtf) {
            CloseFileReference(gTransfer.reference);
            gTransfer.reference = 0;
            error = RtfImport(chosen.c_str(), story, convertQuotes, includeStyles);
            EndToolState();
            s = DerefStory(story);
            gTransfer.insertion = s->selectionEnd;
            error = 0;  // the reader showed its own alerts
        } else if (module) {
            error = ReadWithFilter(story, &call, convertQuotes, progress, &paragraph);
        } else {
            error = ReadPlainText(story, convertQuotes, progress);
        }
    }
    if (progress && gTransfer.total > 0) UpdateProgressBar(100, 0);
    if (module) {
        const std::int16_t closed = CloseFilterParagraph(story, &paragraph, paraBlock);
        if (!error) error = closed;
    }
    if (error) AlertErrorCode(error);

    Handle after = MissingFontSnapshot();
    FontNameEntry listed;
    if (after && gTransfer.missingFont != 0 && !FindFontEntry(after, kNoHandle, gTransfer.missingFont, &listed, nullptr)) {
        // A font the text uses that is not installed joins the list by its number.
        FontNameEntry entry;
        entry.id = gTransfer.missingFont;
        entry.scriptCode = gTransfer.missingScript;
        const std::string unknown = GetIndexedString(kProgramStrings, kUnknownFontIndex);
        std::strncpy(entry.familyName, unknown.c_str(), sizeof entry.familyName - 1);
        const std::int16_t count = GetFontListCount(after);
        if (AppendFontEntry(after, entry) == 0) SetFontListCount(after, static_cast<std::int16_t>(count + 1));
    }
    if (after && before && GetHandleSize(after) >= 2) {
        std::int16_t count = 0;
        std::memcpy(&count, DerefHandle(after), 2);
        if (count > 0 && !(flags & kTextFlagNoMissingFonts) && !SameHandleBytes(before, after)) {
            ReflowChangedText(0);
            RunMissingFontsDialog(after, 0);
            // Every story of the document, masters included, is set again
            // with the fonts as they are now.
            for (std::int32_t i = 0; i < CountSpreadListEntries(); ++i)
                if (SpreadRecord* spread = GetSpreadListEntry(i)) InvalidateStoriesForFonts(spread, true);
            if (const GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot))
                if (port->window) sys::InvalidateWindowRect(port->window, nullptr, true);
        }
    }
    FreeHandle(after);
    FreeHandle(before);

    ReflowChangedText(1);
    ScrollTextRangeIntoView(box, gTransfer.insertion, gTransfer.insertion);
    SetStorySelection(story, gTransfer.insertion, gTransfer.insertion);
    if (gTransfer.reference) CloseFileReference(gTransfer.reference);
    gTransfer.reference = 0;
    // The pictures of the boxes the filter anchored.
    ImportPendingTextPictures(chosen);
    if (module) {
        call.flags = 0;
        call.fileType = gTransfer.type;
        DispatchModuleCallback(probe.target, static_cast<std::int32_t>(probe.endId), &call);
    }
    QueueUpdateBroadcast(1);
    return error;
}

bool AddPendingTextPicture(ItemRecord* box) {
    Handle copy = box ? GetTaggedData(TaggedItem(box), kTaggedItem, kPictureReferenceTag) : kNoHandle;
    if (!copy) return false;
    gPendingPictures.push_back({kPictureReferenceTag, copy, box, kPendingNotFound});
    return true;
}

void ImportPendingTextPictures(const std::string& textPath) {
    std::vector<PendingPicture> pending = std::move(gPendingPictures);
    gPendingPictures.clear();
    std::vector<PendingPicture> left;
    for (PendingPicture& entry : pending) {
        // The reference: a word, the folder, a word, the file name.
        const std::int32_t size = GetHandleSize(entry.reference);
        std::int16_t folder = 0;
        std::string name;
        if (size > 6) {
            const auto* bytes = DerefHandleAs<char>(entry.reference);
            std::memcpy(&folder, bytes + 2, 2);
            name.assign(bytes + 6, strnlen(bytes + 6, static_cast<size_t>(size - 6)));
        }
        entry.name = name;
        std::string found;
        if (!name.empty()) {
            std::int16_t volume = folder;
            std::int16_t reference = OpenFileWithFallback(&volume, 0, name.c_str());
            // Last, beside the imported text file.
            if (!reference && !textPath.empty()) {
                const std::string beside = (std::filesystem::path(textPath).parent_path() /
                                            std::filesystem::path(name).filename()).string();
                if (OpenFileReference(0, 0, beside.c_str(), kPermissionRead, &reference) != kFileOk) reference = 0;
            }
            if (reference) {
                if (GetFileReferencePath(reference, found) != kFileOk) found.clear();
                CloseFileReference(reference);
            }
        }
        FreeHandle(entry.reference);
        entry.reference = kNoHandle;
        if (!found.empty() && AsPictureBox(entry.box)) {
            ItemRecord* current = CurrentItem;
            CurrentItem = entry.box;
            CopyModifiersToEvent(&GetCurrentEvent());
            entry.result = GetPictureCommand(found.c_str()) == 0 ? kPendingImported : kPendingNotImported;
            CurrentItem = current;
        }
        if (entry.result == kPendingImported) {
            SetTaggedData(TaggedItem(entry.box), kTaggedItem, kPictureReferenceTag, kNoHandle);
            continue;
        }
        left.push_back(std::move(entry));
    }
    if (left.empty()) return;
    ResetMissingPictureList();
    for (PendingPicture& entry : left) {
        SetTaggedData(TaggedItem(entry.box), kTaggedItem, kPictureReferenceTag, kNoHandle);
        PictureBoxRecord* picture = AsPictureBox(entry.box);
        if (!picture) continue;
        // A placeholder that names the file, without the rest of a link.
        PictureFileRecordHead head{};
        head.fileType = kUnknownPictureType;
        Handle record = NewPictureFileRecord(head, entry.name.c_str());
        if (!record) continue;
        if (picture->pictureRecord) FreeHandle(picture->pictureRecord);
        picture->pictureRecord = record;
        PageLocation location{};
        LocateItemPage(&location, entry.box, true);
        AddMissingPicture(picture, location.pageNumber,
                          entry.result == kPendingNotFound ? kLinkMissing : kLinkWrongType);
    }
    OpenUsageDialog({-1, kUsageMissingPictureList});
}

namespace {
// The chosen export entry is written by the built-in plain-text writer.
bool PlainTextWriterChosen() {
    const std::size_t index = gSaveReply.reserved;
    const FileTypeFilterEntry* entry = TextExportFilterList().At(static_cast<std::int32_t>(index));
    if (index == 1 && entry && entry->moduleIndex == -1) return false;
    return !entry || (entry->mainType == kTextFileType && entry->moduleIndex == -1);
}
}  // namespace

namespace {

constexpr std::int32_t kPictFileHeader = 512;

// The box's picture came from a PICT file, whose PICT data is written as it is.
bool PictureFromPictFile(const PictureBoxRecord* picture) {
    return picture->pictureRecord != kNoHandle &&
           GetPictureFileRecordHead(picture->pictureRecord).fileType == kPictureTypePict;
}

// A box without a picture: neither a picture file nor picture data, in
// memory or on disk.
bool PictureBoxEmpty(const PictureBoxRecord* picture) {
    return picture->pictureRecord == kNoHandle && GetHandleSize(picture->content) <= 0 &&
           picture->contentReference == 0;
}

// The PICT data built for a picture of another kind by the space check
// of Save Text, written by the export that follows it.
std::vector<std::uint8_t> gBuiltPict;
bool gPictBuilt = false;

// A picture box saved as a PICT file: 512 zero bytes and the box's PICT
// data. A picture from a PICT file has that file's PICT data, after its
// own 512-byte header; a PICT file that is gone or cannot be read gives
// its file error. The box keeps any other picture converted (a bitmap or a
// drawing), so its PICT data is built from it. On any error the old file
// is kept.
std::int16_t WritePictureBoxPict(std::int16_t reference, PictureBoxRecord* picture) {
    std::vector<std::uint8_t> bytes(kPictFileHeader, 0);
    std::int32_t count = kPictFileHeader;
    // An empty box has no picture data: the header alone.
    if (PictureBoxEmpty(picture)) return WriteToFile(reference, &count, bytes.data());
    if (!PictureFromPictFile(picture)) {
        std::vector<std::uint8_t> built;
        if (gPictBuilt) {
            built.swap(gBuiltPict);
            gPictBuilt = false;
        } else if (const std::int16_t error = BuildPictureBoxPict(picture, &built)) {
            return error;
        }
        std::int16_t error = WriteToFile(reference, &count, bytes.data());
        // In pieces: the data of a large picture passes what one write counts.
        constexpr std::size_t kPiece = 1 << 20;
        for (std::size_t at = 0; !error && at < built.size(); at += kPiece) {
            count = static_cast<std::int32_t>(std::min(kPiece, built.size() - at));
            error = WriteToFile(reference, &count, built.data() + at);
        }
        return error;
    }
    const std::string source = GetPictureFileRecordPath(picture->pictureRecord);
    std::int16_t from = 0;
    FileError error = OpenFileReference(0, 0, source.c_str(), kPermissionRead, &from);
    if (error) return error;
    std::int32_t length = 0;
    error = GetFileLength(from, &length);
    if (!error && length <= kPictFileHeader) error = kMessageBadFileFormat70;
    if (!error) error = SetFilePosition(from, 1, kPictFileHeader);
    if (!error) error = WriteToFile(reference, &count, bytes.data());
    for (std::int32_t left = length - kPictFileHeader; !error && left > 0; left -= count) {
        count = std::min<std::int32_t>(left, static_cast<std::int32_t>(bytes.size()));
        error = ReadFromFile(from, &count, bytes.data());
        if (error == kErrorEndOfFile && count > 0) error = 0;
        if (!error && count <= 0) error = kErrorEndOfFile;
        if (!error) error = WriteToFile(reference, &count, bytes.data());
    }
    CloseFileReference(from);
    return error;
}

}  // namespace

std::uint32_t EstimateTextExportSize(bool selectedText) {
    const StoryRecord* s = DerefStory(CurrentStory());
    if (!s || !PlainTextWriterChosen()) return 0;
    return static_cast<std::uint32_t>(selectedText ? s->selectionEnd - s->selectionStart : s->length);
}

std::int16_t ExportStoryText(bool selectedText, std::uint32_t flags) {
    const Handle story = CurrentStory();
    const StoryRecord* s = DerefStory(story);
    if (PictureBoxRecord* picture = AsPictureBox(CurrentItem))
        return gSaveReply.reserved == 1 ? WritePictureBoxPict(gTransfer.reference, picture) : 0;
    // Only a text box exports text.
    if (!s) return 0;
    PlainExport range{story, 0, s->length, false, !(flags & kTextFlagNoProgress)};
    if (selectedText) {
        range.start = s->selectionStart;
        range.length = s->selectionEnd - s->selectionStart;
    }
    const FileTypeList& exports = TextExportFilterList();
    const std::size_t index = gSaveReply.reserved;  // the chosen entry
    const FileTypeFilterEntry* entry = exports.At(static_cast<std::int32_t>(index));
    if (index == 1 && entry && entry->moduleIndex == -1) return WriteRtf(gTransfer.reference, range.start, range.length);
    if (PlainTextWriterChosen()) return WritePlainText(gTransfer.reference, range);
    return ExportWithFilter(*entry, range, flags);
}

std::int16_t SaveTextCommand(Handle fileRecord, std::uint32_t flags) {
    EndToolState();
    bool selected = true;
    std::uint32_t filter = 0;
    std::string path;
    if (flags & kTextFlagNotAFile) {
        // A destination that is no file: only the module of the chosen
        // export entry can write it; the host creates nothing.
        if (GetHandleSize(fileRecord) < 2) return kErrorBadArgument;
        std::uint16_t index = 0;
        std::memcpy(&index, DerefHandle(fileRecord), 2);
        const FileTypeFilterEntry* entry = TextExportFilterList().At(index);
        if (!entry || entry->moduleIndex == -1) return kErrorBadArgument;
        gSaveReply = FileDialogReply{};
        gSaveReply.reserved = static_cast<std::uint8_t>(std::min<std::uint16_t>(index, 255));
        gTransfer.reference = 0;
        return ExportStoryText((flags & kTextFlagUseValue) ? (flags & kTextFlagValue) != 0 : true, flags);
    }
    const StoryRecord* s = DerefStory(CurrentStory());
    if (!fileRecord) {
        TextDialogState state;
        state.selectionEmpty = !s || s->selectionStart == s->selectionEnd;
        sys::DialogTemplate page;
        const bool havePage = ReadDialogTemplate(kSaveTextTemplate, &page);
        const std::string title = havePage ? page.title : std::string();
        FileDialogReply reply{};
        gTextDialog = &state;
        const bool chosenOne = RunSaveFileDialog(GetFrameWindow(), 0, title.c_str(), &TextExportFilterList(),
                                                 havePage ? &SaveTextDialogHook : nullptr, havePage ? &page : nullptr,
                                                 &reply, nullptr, "") &&
                               reply.good;
        gTextDialog = nullptr;
        if (!chosenOne) return 0;
        path = reply.path;
        selected = !state.selectionEmpty && state.selectedText;
        filter = state.filterIndex;
        gSaveReply = FileDialogReply{};
        std::strncpy(gSaveReply.path, path.c_str(), sizeof gSaveReply.path - 1);
        gSaveReply.good = 1;
    } else {
        path = FileRecordPath(fileRecord);
        if (path.empty()) return kErrorNoSuchFile;
        TextFileSpec spec;
        std::memcpy(&spec, DerefHandle(fileRecord), sizeof spec);
        filter = spec.filterIndex;
        const FileTypeFilterEntry* entry = TextExportFilterList().At(static_cast<std::int32_t>(filter));
        const FourCharCode type = entry ? entry->mainType : kTextFileType;
        // No file of that type yet is no error: it is made.
        const std::int16_t error = FillReplyFromFileSpec(fileRecord, 1, &type);
        if (error == kErrorNoSuchFile) gSaveReply.good = 1;
        else if (error) return error;
    }
    if (flags & kTextFlagUseValue) selected = (flags & kTextFlagValue) != 0;
    gSaveReply.reserved = static_cast<std::uint8_t>(std::min<std::uint32_t>(filter, 255));

    const std::filesystem::path target(path);
    std::uint64_t space = 0;
    const std::int16_t spaceError = gFreeSpace(target.parent_path().string(), &space);
    if (spaceError) return spaceError;
    std::uint64_t needed = 512;
    if (AsTextBox(CurrentItem)) {
        needed = EstimateTextExportSize(selected);
    } else if (PictureBoxRecord* picture = AsPictureBox(CurrentItem)) {
        // The header and the PICT data: as long as the PICT file itself;
        // for a picture of another kind its PICT data is built here (an
        // error ends Save Text before the file is made) and written next.
        std::error_code failed;
        const std::uintmax_t pict = PictureFromPictFile(picture)
                                        ? std::filesystem::file_size(GetPictureFileRecordPath(picture->pictureRecord), failed)
                                        : 0;
        if (!failed && pict > 512) {
            needed = pict;
        } else if (!PictureFromPictFile(picture) && filter == 1 && !PictureBoxEmpty(picture)) {
            const std::int16_t error = BuildPictureBoxPict(picture, &gBuiltPict);
            if (error) return error;
            gPictBuilt = true;
            needed += gBuiltPict.size();
        } else {
            LoadPictureData(picture, 0);
            needed += static_cast<std::uint64_t>(std::max(0, GetHandleSize(picture->content)));
        }
    }
    if (space < needed) {
        std::vector<std::uint8_t>().swap(gBuiltPict);
        gPictBuilt = false;
        return kErrorDiskFull;
    }
    // The new text is written beside the old file and replaces it only when
    // whole, so a failed write keeps what was there.
    SaveContext context{selected, flags};
    const std::int16_t error = ReplaceFile(path, &WriteExport, &context, nullptr, nullptr);
    std::vector<std::uint8_t>().swap(gBuiltPict);
    gPictBuilt = false;
    FlushVolume(target.parent_path().c_str(), 0);
    return error;
}

void InstallTextFilterCommands() {
    RegisterCommandHandler(kCommandGetTextOrPicture, kCommandGetTextOrPicture, &GetTextMenuCommand, true, true);
    RegisterCommandHandler(kCommandSaveText, kCommandSaveText, &SaveTextMenuCommand, true, true);
    CommandLineServices services = GetCommandLineServices();
    services.importFileIntoBox = &ImportDroppedTextFile;
    SetCommandLineServices(services);
    RegisterTextHostFunctions();
}

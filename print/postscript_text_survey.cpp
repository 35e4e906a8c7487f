#include "print/postscript_text_survey.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "model/item.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/text_records.h"
#include "platform/memory.h"
#include "pictures/eps_export.h"
#include "print/print_records.h"
#include "typography/font_lists.h"
#include "text/composed_lines.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/text_formats.h"

namespace {

// The job font list in the print settings, and the page's pairs in the job
// record (its first list).
constexpr std::int32_t kJobFontListOffset = 484;
constexpr std::uint16_t kSuppressPrintout = 0x0010;

constexpr std::int32_t kCallbackFontNames = 66;  // modules may resolve the names EPS files need

Handle PageFontPairs() {
    const PrintJobRecord* job = GetPrintJobRecord();
    return job ? Handle(job->fontPairs) : kNoHandle;
}

Handle HandleAt(Handle record, std::int32_t offset) {
    Handle h = kNoHandle;
    if (const auto* r = DerefHandleAs<const std::uint8_t>(record)) std::memcpy(&h, r + offset, sizeof h);
    return h;
}

bool HasPair(Handle list, std::uint32_t pair) {
    const std::int32_t count = std::max<std::int32_t>(0, GetHandleSize(list)) / 4;
    const auto* entries = DerefHandleAs<const std::uint8_t>(list);
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t entry = 0;
        std::memcpy(&entry, entries + 4 * i, 4);
        if (entry == pair) return true;
    }
    return false;
}

// Appends the pair unless the list holds it; a list that cannot grow stays
// as it was.
void AddPair(Handle list, std::uint32_t pair) {
    if (list == kNoHandle || HasPair(list, pair)) return;
    const std::int32_t size = std::max<std::int32_t>(0, GetHandleSize(list));
    if (!ResizeHandle(list, size + 4)) return;
    std::memcpy(DerefHandleAs<std::uint8_t>(list) + size, &pair, 4);
}

std::uint32_t Pair(std::uint16_t fontNumber, std::uint16_t style) {
    return std::uint32_t(fontNumber) | (std::uint32_t(style) << 16);
}

bool Meets(const FixedRect& a, const FixedRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The fonts of the characters a text box shows, run by run.
// A module's item names the fonts it prints with: the module fills the
// handle with pairs (font number, style). Items without module content
// are not asked.
constexpr std::int32_t kCallbackItemFonts = 173;
void SurveyModuleItem(ModuleItemRecord* item);

void SurveyTextBox(TextBoxRecord* box) {
    Handle story = GetBoxStory(box);
    if (!DerefStory(story)) return;
    if (box->recomposeState != kStateComposed || !(box->compositionFlags & kLinesValid))
        ComposeTextChain(box, 0, kNoChangeEnd, false, false);
    const std::int32_t shown = GetBoxTextLength(box);
    if (shown <= 0) return;
    const std::int16_t document = GetStoryDocument(story);
    const std::int32_t end = box->firstCharOffset + shown;
    for (std::int32_t offset = box->firstCharOffset; offset < end;) {
        std::int32_t run = 0, start = 0;
        const std::int32_t format = FindCharRunAt(story, offset, &run, &start, true);
        const TextRunEntry* runs = GetCharRuns(story);
        if (format < 0 || !runs || runs[run].length <= 0) break;
        CharFormatRecord record{};
        if (GetCharFormatRecord(document, format, &record))
            CollectFontUsage(0, std::uint16_t(record.attributes.font), record.attributes.style, kNoHandle);
        offset = start + runs[run].length;
    }
}

}  // namespace

namespace {

void SurveyModuleItem(ModuleItemRecord* item) {
    if (item->moduleIndex < 0 || !IsCallbackSubscribed(kCallbackItemFonts)) return;
    struct {
        CallbackHeader header;
        ItemRecord* item;
        Handle pairs;
    } record{{}, item, AllocateHandle(0)};
    if (record.pairs == kNoHandle) return;
    DispatchModuleCallback(kTargetEveryone, kCallbackItemFonts, &record);
    const std::int32_t count = std::max<std::int32_t>(0, GetHandleSize(record.pairs)) / 4;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint16_t pair[2];
        std::memcpy(pair, DerefHandleAs<const std::uint8_t>(record.pairs) + 4 * i, 4);
        CollectFontUsage(0, pair[0], pair[1], kNoHandle);
    }
    FreeHandle(record.pairs);
}

}  // namespace

std::vector<std::string> FontNameBlockNames(Handle block) {
    std::vector<std::string> names;
    const auto* bytes = DerefHandleAs<const char>(block);
    const std::int32_t size = bytes ? GetHandleSize(block) : 0;
    if (size < 2) return names;
    std::uint16_t count = 0;
    std::memcpy(&count, bytes, 2);
    for (std::int32_t at = 2; at < size && names.size() < count;) {
        const std::size_t length = strnlen(bytes + at, std::size_t(size - at));
        names.emplace_back(bytes + at, length);
        at += std::int32_t(length) + 1;
    }
    return names;
}

bool SetFontNameBlock(Handle block, const std::vector<std::string>& names) {
    if (block == kNoHandle) return false;
    std::string bytes(2, '\0');
    const std::uint16_t count = std::uint16_t(std::min<std::size_t>(names.size(), kMostFontNames));
    for (std::size_t i = 0; i < count; ++i) bytes += names[i] + '\0';
    std::memcpy(bytes.data(), &count, 2);
    if (!ResizeHandle(block, std::int32_t(bytes.size()))) return false;
    std::memcpy(DerefHandle(block), bytes.data(), bytes.size());
    return true;
}

bool FindFontByPostScriptName(const char* name, std::uint16_t* fontId, std::uint16_t* style) {
    if (!name || !*name) return false;
    const Handle names = GetInstalledFontNameList(), faces = GetInstalledFontFaceList();
    const std::int16_t count = GetFontListCount(names);
    bool found = false;
    const auto match = [&](const FontNameEntry& entry, const FontFaceRecord* record) {
        // A plain name ends the search; a face's name is kept while a
        // later font may still match plainly.
        if (std::strcmp(entry.postScriptName, name) == 0 || std::strcmp(entry.familyName, name) == 0) {
            *fontId = std::uint16_t(entry.id), *style = 0;
            return true;
        }
        for (int face = 0; record && face < 3 && !found; ++face)
            if (record->faceNames[face][0] && std::strcmp(record->faceNames[face], name) == 0) {
                *fontId = std::uint16_t(entry.id), *style = std::uint16_t(face + 1);
                found = true;
            }
        return false;
    };
    if (HasFaceRecords(faces)) {
        std::int32_t at = kFontFaceListHeaderSize;
        for (std::int16_t i = 0; i < count; ++i) {
            FontNameEntry entry;
            FontFaceRecord record;
            if (ReadFontFaceEntry(names, faces, &entry, &record, &at) != 0) break;
            if (match(entry, &record)) return true;
        }
    } else {
        std::int32_t at = kFontNameListHeaderSize;
        for (std::int16_t i = 0; i < count; ++i) {
            FontNameEntry entry;
            if (ReadFontEntry(names, &entry, &at) != 0) break;
            if (match(entry, nullptr)) return true;
        }
    }
    return found;
}

void CollectFontUsage(std::int16_t mode, std::uint16_t fontId, std::uint16_t style, Handle names) {
    if (mode == 0) {
        AddPair(PageFontPairs(), Pair(fontId, style));
        return;
    }
    const PrintJobRecord* job = GetPrintJobRecord();
    const Handle block = job ? Handle(job->fontNames) : kNoHandle;
    if (block == kNoHandle) return;
    std::vector<std::string> present = FontNameBlockNames(block);
    if (mode == 1) {
        // Names new to the page join it; those of the same block are not
        // compared with one another.
        const auto* bytes = DerefHandleAs<const char>(names);
        const std::int32_t size = bytes ? GetHandleSize(names) : 0;
        const std::size_t before = present.size();
        for (std::int32_t at = 0; at < size && present.size() < kMostFontNames;) {
            const std::size_t length = strnlen(bytes + at, std::size_t(size - at));
            std::string name(bytes + at, length);
            at += std::int32_t(length) + 1;
            if (name.empty()) continue;
            if (std::find(present.begin(), present.begin() + std::ptrdiff_t(before), name) == present.begin() + std::ptrdiff_t(before))
                present.push_back(std::move(name));
        }
        SetFontNameBlock(block, present);
        return;
    }
    if (mode != 2 || present.empty()) return;
    if (EpsOutputMode == 0) {
        LookUpFontNames(block, 0);
        struct {
            CallbackHeader header;
            Handle names;
        } record{{}, block};
        DispatchModuleCallback(kTargetEveryone, kCallbackFontNames, &record);
        present = FontNameBlockNames(block);
    }
    // Names of installed fonts become the page's font pairs.
    std::vector<std::string> left;
    for (const std::string& name : present) {
        std::uint16_t id = 0, face = 0;
        if (FindFontByPostScriptName(name.c_str(), &id, &face)) AddPair(PageFontPairs(), Pair(id, face));
        else left.push_back(name);
    }
    SetFontNameBlock(block, left);
}

void CollectPageFonts(SpreadRecord* spread, const FixedRect* area, bool postScript) {
    if (!spread || !area || !postScript) return;
    const std::int16_t index = GetItemSpreadIndex(spread);
    for (ItemRecord* item = GetSpreadFirstItem(index, false); item && item != spread; item = GetNextItem(item, false)) {
        if (item->flags & kSuppressPrintout) continue;
        FixedRect bounds{};
        GetItemBounds(item, &bounds, false, 0);
        if (!Meets(bounds, *area)) continue;
        if (item->kind == kItemTextBox) SurveyTextBox(static_cast<TextBoxRecord*>(item));
        if (item->kind == kItemModule) SurveyModuleItem(static_cast<ModuleItemRecord*>(item));
    }
    // The page's pairs join the job's, each once.
    const Handle page = PageFontPairs();
    const Handle job = HandleAt(GetPrintSettingsRecord(), kJobFontListOffset);
    const std::int32_t count = std::max<std::int32_t>(0, GetHandleSize(page)) / 4;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t pair = 0;
        std::memcpy(&pair, DerefHandleAs<const std::uint8_t>(page) + 4 * i, 4);
        AddPair(job, pair);
    }
    if (page != kNoHandle) ResizeHandle(page, 0);
}

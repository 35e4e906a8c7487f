// Reconciliation builds the new lists as parsed entries first and writes
// them only when every step succeeded, so that running out of memory leaves
// the document's old lists and ids in place.
#include "typography/font_reconcile.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "model/item_list.h"
#include "model/text_records.h"
#include "platform/resource_manager.h"
#include "system/font/font.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "typography/font_lists.h"
#include "ui/preferences_store.h"

namespace {

FontMappingHook gHook{};

constexpr FourCharCode kParaStylesType = MakeFourCharCode("STYP");
constexpr FourCharCode kCharStylesType = MakeFourCharCode("STYT");
constexpr FourCharCode kFontListType = MakeFourCharCode("FHDL");

struct ListedFont {
    FontNameEntry entry;
    FontFaceRecord record;
};

std::vector<ListedFont> ReadLists(Handle names, Handle faces) {
    std::vector<ListedFont> out;
    const std::int16_t count = GetFontListCount(names);
    const bool hasFaces = HasFaceRecords(faces);
    std::int32_t nameOffset = kFontNameListHeaderSize;
    std::int32_t faceOffset = kFontFaceListHeaderSize;
    for (std::int16_t i = 0; i < count; ++i) {
        ListedFont font;
        if (hasFaces) {
            if (ReadFontFaceEntry(names, faces, &font.entry, &font.record, &faceOffset) != 0) break;
        } else {
            const std::int32_t at = nameOffset;
            if (ReadFontEntry(names, &font.entry, &nameOffset) != 0) break;
            font.record.id = font.entry.id;
            font.record.entryOffset = static_cast<std::uint32_t>(at);
            std::memset(font.record.faceCodes, font.entry.postScriptName[0] ? 1 : 0, 4);
        }
        out.push_back(font);
    }
    return out;
}

// The font field of each style sheet record that mapping reads and writes:
// every character style sheet, and the paragraph style sheets from the second.
template <typename Visit>
void ForEachStyleFont(DocumentRecord* document, Visit visit) {
    if (Handle chars = document->characterStyles) {
        const std::int32_t count = GetHandleSize(chars) / kCharStyleRecordSize;
        for (std::int32_t i = 0; i < count; ++i)
            visit(DerefHandleAs<std::uint8_t>(chars) + i * kCharStyleRecordSize + kCharStyleAttributes);
    }
    if (Handle paras = document->paragraphStyles) {
        const std::int32_t count = GetHandleSize(paras) / kParaStyleRecordSize;
        for (std::int32_t i = 1; i < count; ++i)
            visit(DerefHandleAs<std::uint8_t>(paras) + i * kParaStyleRecordSize + kParaStyleOwnChars);
    }
}

std::int16_t GetWord(const std::uint8_t* at) {
    std::int16_t v;
    std::memcpy(&v, at, 2);
    return v;
}
void PutWord(std::uint8_t* at, std::int16_t v) { std::memcpy(at, &v, 2); }

template <typename Visit>
void ForEachFormatInUse(DocumentRecord* document, Visit visit) {
    Handle pool = document->charFormatPool;
    const std::int32_t count = GetHandleSize(pool) / static_cast<std::int32_t>(sizeof(CharFormatRecord));
    for (std::int32_t i = 0; i < count; ++i) {
        auto* record = DerefHandleAs<CharFormatRecord>(pool) + i;
        if (record->useCount != 0) visit(record);
    }
}

bool Equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The face match record of one style: the installed font number of each slot.
struct MatchRecord {
    std::int16_t slot[5] = {0, 0, 0, 0, 0};
    bool Any() const { return std::any_of(std::begin(slot), std::end(slot), [](std::int16_t n) { return n != 0; }); }
};

struct Mapping {
    std::vector<ListedFont> newLists;
    std::vector<std::int16_t> added;
    std::vector<FontReplacement> replacements;
    std::int16_t nextTemporary = kFirstMissingFontId;
    bool oneToOne = true;

    std::int16_t Temporary() { return nextTemporary--; }
    bool IsAdded(std::int16_t n) const { return std::find(added.begin(), added.end(), n) != added.end(); }
    void AddInstalled(const std::vector<ListedFont>& installed, std::int16_t n) {
        if (IsAdded(n)) return;
        added.push_back(n);
        if (n >= 1 && n <= static_cast<std::int16_t>(installed.size())) newLists.push_back(installed[n - 1]);
    }
};

const char* FaceName(const ListedFont& font, int style) {
    return style == 0 ? font.entry.postScriptName : font.record.faceNames[style - 1];
}

bool AllCodesEqual(const FontFaceRecord& r) {
    return r.faceCodes[0] == r.faceCodes[1] && r.faceCodes[1] == r.faceCodes[2] && r.faceCodes[2] == r.faceCodes[3];
}

struct StyleChoice {
    bool found = false;
    std::int16_t number = 0;
};

void ChooseStyleFaces(const MatchRecord matches[4], const ListedFont& document, FontReplacement& replacement,
                      StyleChoice choices[4]) {
    static const int kOrder[4][5] = {{2, 1, 4, 0, 3}, {2, 0, 4, 1, 3}, {1, 0, 4, 2, 3}, {1, 0, 4, 3, 2}};
    for (int k = 0; k < 4; ++k) {
        replacement.pairs[k].style = static_cast<std::uint16_t>(k);
        if (k == 0 || FaceName(document, k)[0]) {
            for (int slot : kOrder[k]) {
                if (!matches[k].slot[slot]) continue;
                choices[k] = {true, matches[k].slot[slot]};
                if (slot < 4) replacement.pairs[k].style = static_cast<std::uint16_t>(slot);
                break;
            }
            continue;
        }
        for (int j = 0; j < k; ++j) {
            if (document.record.faceCodes[j] != document.record.faceCodes[k]) continue;
            choices[k] = choices[j];
            if (replacement.pairs[j].style != j) replacement.pairs[k].style = replacement.pairs[j].style;
            break;
        }
    }
}

void RouteMissingFaces(const StyleChoice choices[4], ListedFont& document, FontReplacement& replacement,
                       std::int16_t missing) {
    std::uint8_t* codes = document.record.faceCodes;
    char* plain = document.entry.postScriptName;
    auto moveToPlain = [&](char* name) {
        std::memcpy(plain, name, kFontNameSize);
        name[0] = 0;
    };
    if (!choices[0].found) replacement.pairs[0].font = missing;
    else codes[0] = 1;
    char* bold = document.record.faceNames[0];
    if (choices[1].found) {
        codes[1] = codes[0];
        bold[0] = 0;
    } else {
        replacement.pairs[1].font = missing;
        if (choices[0].found) {
            moveToPlain(bold);
            const std::uint8_t old = codes[1];
            for (int later = 2; later < 4; ++later)
                if (codes[later] == old) codes[later] = codes[0];
            codes[1] = codes[0];
        }
    }
    char* italic = document.record.faceNames[1];
    if (choices[2].found) {
        codes[2] = codes[0];
        italic[0] = 0;
    } else {
        replacement.pairs[2].font = missing;
        if (choices[0].found && choices[1].found) {
            moveToPlain(italic);
            if (codes[3] == codes[2]) codes[3] = codes[0];
            codes[2] = codes[0];
        }
    }
    char* boldItalic = document.record.faceNames[2];
    if (choices[3].found) {
        codes[3] = codes[0];
        boldItalic[0] = 0;
    } else {
        replacement.pairs[3].font = missing;
        if (choices[0].found && choices[1].found && choices[2].found) {
            moveToPlain(boldItalic);
            codes[3] = codes[0];
        }
    }
}

// Writes parsed entries as a new pair of lists; false when memory ran out
// (nothing is left allocated then).
bool WriteLists(const std::vector<ListedFont>& fonts, Handle* names, Handle* faces) {
    *names = NewFontNameList();
    *faces = NewFontFaceList();
    bool ok = *names != kNoHandle && *faces != kNoHandle;
    for (const ListedFont& font : fonts) {
        if (!ok) break;
        FontFaceRecord record = font.record;
        record.reserved = 0;
        ok = AppendFontFaceEntry(*names, *faces, font.entry, record) == 0;
    }
    if (!ok) {
        DisposeHandleAndClear(names);
        DisposeHandleAndClear(faces);
        return false;
    }
    SetFontListCount(*names, static_cast<std::int16_t>(fonts.size()));
    return true;
}

// The stories of the spread's chain-starting text boxes take the
// replacements run by run.
struct ScratchRun {
    std::int16_t font;
    std::uint16_t style;
    std::int32_t start;
    std::int32_t end;
};

const FontReplacement* FindReplacement(const std::vector<FontReplacement>& table, std::int16_t font) {
    for (const FontReplacement& r : table)
        if (r.source == font) return &r;
    return nullptr;
}

void ReplaceFontsInStory(Handle story, const std::vector<FontReplacement>& table, std::vector<ScratchRun>& scratch) {
    StoryRecord* record = DerefStory(story);
    if (!record) return;
    const std::int16_t slot = GetStoryDocument(story);
    const std::int32_t runCount = record->charRunCount;
    std::int32_t start = 0;
    for (std::int32_t i = 0; i < runCount; ++i) {
        const TextRunEntry* runs = GetCharRuns(story);
        if (!runs) break;
        const TextRunEntry run = runs[i];
        CharFormatRecord format;
        if (GetCharFormatRecord(slot, run.format, &format)) {
            if (const FontReplacement* r = FindReplacement(table, format.attributes.font)) {
                ScratchRun entry{0, 0, start, start + run.length};
                ResolveFontReplacement(format.attributes.style, *r, &entry.font, &entry.style);
                scratch.push_back(entry);
            }
        }
        start += run.length;
    }
    record = DerefStory(story);
    if (const FontReplacement* r = FindReplacement(table, record->insertionChar.font)) {
        std::int16_t font;
        std::uint16_t style;
        ResolveFontReplacement(record->insertionChar.style, *r, &font, &style);
        record->insertionChar.font = font;
        record->insertionChar.style = style;
    }
    if (scratch.empty()) return;
    const std::int32_t selectionStart = record->selectionStart, selectionEnd = record->selectionEnd;
    const std::uint16_t insertionStyle = record->insertionChar.style;
    for (const ScratchRun& entry : scratch) {
        SetStorySelection(story, entry.start, entry.end);
        DerefStory(story)->insertionChar.style = entry.style;
        SetCharAttribute(story, 1, entry.font, nullptr, true);
        SetCharAttribute(story, 2, 0, nullptr, true);
    }
    SetStorySelection(story, selectionStart, selectionEnd);
    DerefStory(story)->insertionChar.style = insertionStyle;
    scratch.clear();
}

void ReplaceFontsInSpread(SpreadRecord* spread, std::vector<ScratchRun>& scratch,
                          const std::vector<FontReplacement>& table) {
    for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false)) {
        TextBoxRecord* box = AsTextBox(item);
        if (!box || box->previousBox != kNoItem) continue;
        if (Handle story = GetBoxStory(box)) ReplaceFontsInStory(story, table, scratch);
    }
}

// The installed family the font configuration substitutes for a family
// that is not installed ("Arial" is served by a metric equivalent), or 0.
std::int16_t SubstituteFamily(const std::vector<ListedFont>& installed, const char* family) {
    if (!family[0]) return 0;
    const std::string resolved = sys::ResolveFontFamily(family);
    if (resolved.empty()) return 0;
    for (std::size_t i = 0; i < installed.size(); ++i)
        if (resolved == installed[i].entry.familyName) return static_cast<std::int16_t>(i + 1);
    return 0;
}

}  // namespace

FontMappingHook* GetFontMappingHook() { return &gHook; }

std::vector<UsedFontPair> CollectUsedFontIds(const DocumentRecord* document) {
    std::vector<UsedFontPair> used;
    auto note = [&](std::int16_t id) {
        for (const UsedFontPair& p : used)
            if (p.oldId == id) return;
        used.push_back({id, 0});
    };
    auto* writable = const_cast<DocumentRecord*>(document);
    ForEachFormatInUse(writable, [&](CharFormatRecord* record) {
        if (record->attributes.font != kNoFontId) note(record->attributes.font);
    });
    ForEachStyleFont(writable, [&](std::uint8_t* font) { note(GetWord(font)); });
    return used;
}

void ApplyFontIdMap(DocumentRecord* document, const std::vector<UsedFontPair>& pairs) {
    auto mapped = [&](std::int16_t f) {
        for (const UsedFontPair& p : pairs)
            if (p.oldId == f && p.newId != f) return p.newId;
        return f;
    };
    ForEachFormatInUse(document, [&](CharFormatRecord* record) { record->attributes.font = mapped(record->attributes.font); });
    ForEachStyleFont(document, [&](std::uint8_t* font) { PutWord(font, mapped(GetWord(font))); });
}

void ResolveFontReplacement(std::uint16_t style, const FontReplacement& record, std::int16_t* newFont,
                            std::uint16_t* newStyle) {
    if (record.newId != kReplaceByStyle) {
        *newFont = static_cast<std::int16_t>(record.newId);
        *newStyle = style;
        return;
    }
    const int s = style & 3;
    *newFont = record.pairs[s].font;
    *newStyle = static_cast<std::uint16_t>((style & ~3u) | (record.pairs[s].style & 3u));
}

void ApplyFontReplacements(DocumentRecord* document, const std::vector<FontReplacement>& table, bool stylesOnly) {
    ForEachStyleFont(document, [&](std::uint8_t* font) {
        if (const FontReplacement* r = FindReplacement(table, GetWord(font))) {
            std::uint16_t style;
            std::memcpy(&style, font + 2, 2);
            std::int16_t newFont;
            ResolveFontReplacement(style, *r, &newFont, &style);
            PutWord(font, newFont);
            std::memcpy(font + 2, &style, 2);
        }
    });
    if (stylesOnly) return;
    DocumentRecord* current = CurrentDocument;
    CurrentDocument = document;
    if (GetHandleSize(document->charFormatPool) > 0) {
        std::vector<ScratchRun> scratch;
        const std::int32_t count = GetHandleSize(document->spreadList) / static_cast<std::int32_t>(sizeof(ItemRef));
        for (std::int32_t i = 0; i < count; ++i) {
            const ItemRef ref = DerefHandleAs<const ItemRef>(document->spreadList)[i];
            if (SpreadRecord* spread = SpreadAt(ref)) ReplaceFontsInSpread(spread, scratch, table);
        }
    }
    MarkDocumentModified();
    CurrentDocument = current;
}

std::int16_t MapDocumentFonts(DocumentRecord* document, bool stylesOnly) {
    if (!document) return 0;
    std::vector<UsedFontPair> used = CollectUsedFontIds(document);
    if (gHook.function) {
        Handle pairs = kNoHandle;
        if (CopyBytesToNewHandle(used.data(), &pairs, static_cast<std::int32_t>(used.size() * sizeof(UsedFontPair))) != 0)
            return -108;
        gHook.installedNames = GetInstalledFontNameList();
        gHook.installedFaces = GetInstalledFontFaceList();
        gHook.usedFonts = pairs;
        gHook.usedCount = static_cast<std::int16_t>(used.size());
        gHook.function(&gHook, document);
        DisposeHandleAndClear(&pairs);
        gHook.usedFonts = kNoHandle;
        return 0;
    }
    const std::vector<ListedFont> installed = ReadLists(GetInstalledFontNameList(), GetInstalledFontFaceList());
    const std::vector<ListedFont> listed = ReadLists(document->fontNameTables[0], document->fontNameTables[1]);
    const bool documentHasFaces = GetHandleSize(document->fontNameTables[1]) > 0;
    Mapping mapping;
    for (UsedFontPair& pair : used) {
        const ListedFont* found = nullptr;
        for (const ListedFont& font : listed)
            if (font.entry.id == pair.oldId) {
                found = &font;
                break;
            }
        if (!found || (!found->entry.familyName[0] && !found->entry.postScriptName[0])) {
            pair.newId = kNoFontId;
            continue;
        }
        const ListedFont& doc = *found;
        MatchRecord matches[4];
        std::int16_t exact = 0, family = 0;
        for (std::size_t i = 0; i < installed.size() && !exact; ++i) {
            const ListedFont& inst = installed[i];
            const std::int16_t n = static_cast<std::int16_t>(i + 1);
            const bool sameFamily = Equal(doc.entry.familyName, inst.entry.familyName);
            if (!doc.entry.postScriptName[0]) {
                if (sameFamily) {
                    if (!inst.entry.postScriptName[0]) exact = n;
                    else family = n;
                }
                continue;
            }
            if (!inst.entry.postScriptName[0]) {
                if (sameFamily) family = n;
                continue;
            }
            if (!documentHasFaces && sameFamily && Equal(doc.entry.postScriptName, inst.entry.postScriptName)) {
                exact = n;
                continue;
            }
            bool allEqual = sameFamily && std::memcmp(doc.record.faceCodes, inst.record.faceCodes, 4) == 0;
            for (int k = 0; k < 4 && allEqual; ++k) allEqual = Equal(FaceName(doc, k), FaceName(inst, k));
            if (allEqual) {
                exact = n;
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                const char* name = FaceName(doc, k);
                if (!name[0]) continue;
                if (Equal(name, inst.entry.postScriptName)) matches[k].slot[AllCodesEqual(inst.record) ? 4 : 0] = n;
                for (int s = 1; s < 4; ++s)
                    if (inst.record.faceNames[s - 1][0] && Equal(name, inst.record.faceNames[s - 1])) matches[k].slot[s] = n;
            }
        }
        const bool anySlot = std::any_of(std::begin(matches), std::end(matches), [](const MatchRecord& m) { return m.Any(); });
        bool substituted = false;
        if (!exact && !family && !anySlot) {
            family = SubstituteFamily(installed, doc.entry.familyName);
            substituted = family != 0;
        }
        const std::int16_t single = exact ? exact : (!doc.entry.postScriptName[0] || !anySlot) ? family : 0;
        if (single) {
            const std::int16_t t = mapping.Temporary();
            pair.newId = t;
            FontReplacement replacement{};
            replacement.source = t;
            replacement.newId = static_cast<std::uint16_t>(single);
            mapping.replacements.push_back(replacement);
            if (mapping.IsAdded(single)) {
                mapping.oneToOne = false;
            } else if (substituted) {
                // Served by a stand-in: the names stay the document's, so
                // that the font is found again wherever the family exists.
                mapping.added.push_back(single);
                ListedFont kept = doc;
                kept.entry.id = single;
                kept.record.id = single;
                mapping.newLists.push_back(kept);
            } else {
                mapping.AddInstalled(installed, single);
            }
        } else if (doc.entry.postScriptName[0] && anySlot) {
            const std::int16_t t = mapping.Temporary();
            pair.newId = t;
            mapping.oneToOne = false;
            FontReplacement replacement{};
            replacement.source = t;
            replacement.newId = kReplaceByStyle;
            StyleChoice choices[4];
            ChooseStyleFaces(matches, doc, replacement, choices);
            if (std::any_of(std::begin(choices), std::end(choices), [](const StyleChoice& c) { return !c.found; })) {
                const std::int16_t m = mapping.Temporary();
                ListedFont rest = doc;
                RouteMissingFaces(choices, rest, replacement, m);
                rest.entry.id = m;
                rest.record.id = m;
                mapping.newLists.push_back(rest);
            }
            for (int k = 0; k < 4; ++k) {
                if (!choices[k].found) continue;
                replacement.pairs[k].font = choices[k].number;
                mapping.AddInstalled(installed, choices[k].number);
            }
            mapping.replacements.push_back(replacement);
        } else {
            const std::int16_t t = mapping.Temporary();
            pair.newId = t;
            ListedFont missing = doc;
            missing.entry.id = t;
            missing.record.id = t;
            mapping.newLists.push_back(missing);
        }
    }
    for (UsedFontPair& pair : used) {
        if (pair.newId != kNoFontId) continue;
        const std::int16_t u = pair.oldId;
        ListedFont entry;
        if (u >= 0 && !mapping.IsAdded(u)) {
            pair.newId = u;
            if (u >= 1 && u <= static_cast<std::int16_t>(installed.size())) entry = installed[u - 1];
        } else {
            pair.newId = mapping.Temporary();
        }
        entry.entry.id = pair.newId;
        entry.record.id = pair.newId;
        mapping.newLists.push_back(entry);
    }
    Handle names = kNoHandle, faces = kNoHandle;
    if (!WriteLists(mapping.newLists, &names, &faces)) return -108;
    // The record is packed: its handles are freed and set by value.
    for (Handle old : {document->fontNameTables[0], document->fontNameTables[1]})
        if (old != kNoHandle) FreeHandle(old);
    document->fontNameTables[0] = names;
    document->fontNameTables[1] = faces;
    ApplyFontIdMap(document, used);
    if (!mapping.replacements.empty()) {
        if (mapping.oneToOne) {
            std::vector<UsedFontPair> pairs;
            for (const FontReplacement& r : mapping.replacements)
                pairs.push_back({r.source, static_cast<std::int16_t>(r.newId)});
            ApplyFontIdMap(document, pairs);
        } else {
            ApplyFontReplacements(document, mapping.replacements, stylesOnly);
        }
    }
    return 0;
}

std::int16_t RecordDocumentFontNames(DocumentRecord* document) {
    if (!document) return 0;
    const std::vector<UsedFontPair> used = CollectUsedFontIds(document);
    const std::vector<ListedFont> installed = ReadLists(GetInstalledFontNameList(), GetInstalledFontFaceList());
    std::vector<ListedFont> fonts;
    for (const UsedFontPair& pair : used) {
        ListedFont font;
        if (pair.oldId >= 1 && pair.oldId <= static_cast<std::int16_t>(installed.size())) font = installed[pair.oldId - 1];
        font.entry.id = pair.oldId;
        font.record.id = pair.oldId;
        fonts.push_back(font);
    }
    Handle names = kNoHandle, faces = kNoHandle;
    if (!WriteLists(fonts, &names, &faces)) return -108;
    // The record is packed: its handles are freed and set by value.
    for (Handle old : {document->fontNameTables[0], document->fontNameTables[1]})
        if (old != kNoHandle) FreeHandle(old);
    document->fontNameTables[0] = names;
    document->fontNameTables[1] = faces;
    return 0;
}

std::int16_t ReconcileDocumentFonts(DocumentRecord* document) {
    if (!document) return 0;
    if (GetHandleSize(document->fontNameTables[0]) > 0) return MapDocumentFonts(document, false);
    return RecordDocumentFontNames(document);
}

void RemapPreferenceFonts() {
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return;
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    Handle paras = LoadResourceFromCurrentFile(kParaStylesType, 1);
    Handle chars = LoadResourceFromCurrentFile(kCharStylesType, 1);
    Handle names = LoadResourceFromCurrentFile(kFontListType, 1);
    Handle faces = LoadResourceFromCurrentFile(kFontListType, 2);
    if (names != kNoHandle && faces == kNoHandle) {
        faces = AllocateHandle(0);
        if (faces != kNoHandle) {
            AddResource(faces, kFontListType, 2, "");
            if (GetResourceError() != kResourceOk) DisposeHandleAndClear(&faces);
        }
    }
    SetCurrentResourceFile(current);
    if (names == kNoHandle || faces == kNoHandle) return;
    // A stored list that does not read whole is left as it is.
    if (ValidateFontLists(names, faces) != 0) return;
    // Placed as the document table places its records, so that the
    // fields after the port are 4-byte aligned.
    alignas(4) static std::uint8_t storage[sizeof(DocumentRecord) + 2];
    DocumentRecord& scratch = *reinterpret_cast<DocumentRecord*>(storage + 2);
    std::memset(&scratch, 0, sizeof scratch);
    scratch.paragraphStyles = paras;
    scratch.characterStyles = chars;
    if (CopyBytesToNewHandle(DerefHandle(names), &scratch.fontNameTables[0], GetHandleSize(names)) != 0) return;
    if (GetHandleSize(faces) > 0) {
        if (CopyBytesToNewHandle(DerefHandle(faces), &scratch.fontNameTables[1], GetHandleSize(faces)) != 0) {
            DisposeHandleAndClear(&scratch.fontNameTables[0]);
            return;
        }
    } else {
        scratch.fontNameTables[1] = AllocateHandle(0);
    }
    MapDocumentFonts(&scratch, true);
    if (CopyHandleData(scratch.fontNameTables[0], names) == 0 && CopyHandleData(scratch.fontNameTables[1], faces) == 0) {
        for (Handle h : {names, faces}) {
            MarkResourceChanged(h);
            WriteResourceData(h);
        }
        for (Handle h : {paras, chars}) {
            if (h == kNoHandle) continue;
            MarkResourceChanged(h);
            WriteResourceData(h);
        }
    }
    DisposeHandleAndClear(&scratch.fontNameTables[0]);
    DisposeHandleAndClear(&scratch.fontNameTables[1]);
}

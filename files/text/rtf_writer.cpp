// Each table entry, properties block and text chunk is assembled in one
// output string and written at once.
#include "files/text/rtf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_info.h"
#include "colour/colour_list.h"
#include "files/text/rtf_pictures.h"
#include "files/text/rtf_reader.h"
#include "model/document.h"
#include "model/item.h"
#include "platform/file_manager.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_formats.h"
#include "typography/font_lists.h"
#include "typography/font_reconcile.h"
#include "typography/style_tables.h"
#include "system/window/window.h"
#include "ui/program_version.h"
#include "ui/progress.h"

namespace {

using namespace rtf;

constexpr std::int32_t kChunk = 256;

struct Writer {
    std::int16_t reference = 0;
    std::int16_t error = 0;
    std::string out;
    std::string words[kRtfKeywordRecords];
    Handle story = kNoHandle;
    std::int16_t slot = -1;
};
Writer* W = nullptr;

void Flush() {
    if (W->error || W->out.empty()) {
        W->out.clear();
        return;
    }
    std::int32_t count = static_cast<std::int32_t>(W->out.size());
    W->error = WriteToFile(W->reference, &count, W->out.data());
    W->out.clear();
}

void Put(const std::string& text) { W->out += text; }
void Word(std::uint16_t code) { W->out += W->words[code]; }
void Number(std::int64_t n) { W->out += std::to_string(n); }
void WordNumber(std::uint16_t code, std::int64_t n) {
    Word(code);
    Number(n);
}

// round(v) of a Fixed, an exact half going up.
std::int64_t Round(double points) { return static_cast<std::int64_t>(std::floor(points + 0.5)); }
double Points(Fixed v) { return v / 65536.0; }
// Twips in 32 bits, which readers take as they are.
std::int64_t Twips(Fixed v) { return Round(Points(v) * 20.0); }

bool BuildRtfKeywordTable() {
    Handle table = LoadResourceByType(MakeFourCharCode("DFTB"), 1);
    if (!table || GetHandleSize(table) < kRtfKeywordRecords * kRtfKeywordRecordSize) return false;
    const auto* bytes = DerefHandleAs<std::uint8_t>(table);
    for (std::int32_t i = 1; i < kRtfKeywordRecords; ++i) {
        const std::uint8_t* record = bytes + i * kRtfKeywordRecordSize;
        const std::uint16_t code = static_cast<std::uint16_t>(record[20] | record[21] << 8);
        if (code >= kRtfKeywordRecords || !W->words[code].empty()) continue;
        W->words[code] = "\\" + std::string(reinterpret_cast<const char*>(record), static_cast<size_t>(RtfKeywordLength(record)));
    }
    return true;
}

bool IsLetterWord(std::uint16_t code) {
    const std::string& word = W->words[code];
    return word.size() > 1 && ((word[1] >= 'a' && word[1] <= 'z') || (word[1] >= 'A' && word[1] <= 'Z'));
}

void WriteRtfText(const std::uint8_t* bytes, std::int32_t count) {
    static const char kHex[] = "0123456789ABCDEF";
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        std::uint16_t code = 0;
        switch (b) {
            case 2: code = kChpgn; break;
            case 5: code = kChftn; break;
            case 31: code = kOptionalHyphen; break;
            case 6: code = kFormulaSymbol; break;
            case 7: code = kLine; break;
            case 9: code = kTab; break;
            case 11: code = kColumn; break;
            case 12: code = kPage; break;
            case 13: code = kPar; break;
            case '{': code = kOpenBraceSymbol; break;
            case '\\': code = kBackslash; break;
            case '}': code = kCloseBraceSymbol; break;
            case 0x91: code = kLquote; break;
            case 0x92: code = kRquote; break;
            case 0x93: code = kLdblquote; break;
            case 0x94: code = kRdblquote; break;
            case 0x96: code = kEndash; break;
            case 0x97: code = kEmdash; break;
            default: break;
        }
        if (code) {
            // A control word ends with a space; a control symbol ("\{", "\-")
            // does not, since a reader keeps a space after it as text.
            Word(code);
            if (IsLetterWord(code)) Put(" ");
        } else if (b < 32) {
            continue;
        } else if (b >= 127) {
            Put("\\'");
            W->out.push_back(kHex[b >> 4]);
            W->out.push_back(kHex[b & 15]);
        } else {
            W->out.push_back(static_cast<char>(b));
        }
    }
}

// The fonts the story's text uses, in number order.
std::set<std::int16_t> StoryFonts() {
    std::set<std::int16_t> fonts;
    const TextRunEntry* runs = GetCharRuns(W->story);
    const StoryRecord* s = DerefStory(W->story);
    for (std::int32_t i = 0; runs && i < s->charRunCount; ++i) {
        CharFormatRecord record;
        if (GetCharFormatRecord(W->slot, runs[i].format, &record)) fonts.insert(record.attributes.font);
    }
    fonts.insert(s->insertionChar.font);
    return fonts;
}

// A font's RTF number: its id as an unsigned word, since readers take no
// negative numbers and missing fonts have negative ids.
std::int64_t FontNumber(std::int16_t font) { return static_cast<std::uint16_t>(font); }

void WriteFontEntry(std::int16_t font, const char* name) {
    WordNumber(kF, FontNumber(font));
    Word(kFnil);
    Put(" ");
    Put(name);
    Put(";");
    Flush();
}

// The name a font goes by in the table: an installed font its installed
// name, a missing one the name the document's list keeps for its id.
std::string FontTableName(std::int16_t font, Handle names) {
    char name[256] = {};
    if (font >= 0) GetFontNameByNumber(font, name);
    if (name[0]) return name;
    FontNameEntry entry;
    std::int32_t offset = kFontNameListHeaderSize;
    for (std::int16_t i = 0; names != kNoHandle && i < GetFontListCount(names); ++i) {
        if (ReadFontEntry(names, &entry, &offset) != 0) break;
        if (entry.id == font) return entry.familyName[0] ? entry.familyName : entry.postScriptName;
    }
    return {};
}

void WriteRtfFontTable() {
    Put("{");
    Word(kFonttbl);
    Flush();
    // The fonts the document uses now (its text and its style sheets), in
    // the order its font list would be rebuilt in, then any font of the
    // story that the document does not hold, so that no \f of the text is
    // left unknown. The list is made for this table alone: the document's
    // own font list and font ids stay as they are.
    std::vector<std::int16_t> fonts;
    if (CurrentDocument)
        for (const UsedFontPair& used : CollectUsedFontIds(CurrentDocument)) fonts.push_back(used.oldId);
    for (std::int16_t font : StoryFonts())
        if (std::find(fonts.begin(), fonts.end(), font) == fonts.end()) fonts.push_back(font);
    const Handle names = CurrentDocument ? CurrentDocument->fontNameTables[0] : kNoHandle;
    for (std::int16_t font : fonts) WriteFontEntry(font, FontTableName(font, names).c_str());
    Put("}\r\n");
    Flush();
}

void WriteRtfColorTable() {
    Put("{");
    Word(kColortbl);
    Handle list = GetCurrentColorList();
    const std::int32_t count = CountColors(list, 0);
    for (std::int32_t id = 0; id < count; ++id) {
        if (id % 8 == 0) Put("\r\n");
        ColorInfoRecord info{};
        if (FillColorInfo(list, static_cast<ColorId>(id), &info) == 1) {
            WordNumber(kRed, info.rgb[0] >> 8);
            WordNumber(kGreen, info.rgb[1] >> 8);
            WordNumber(kBlue, info.rgb[2] >> 8);
        }
        Put(";");
    }
    Put("}\r\n");
    Flush();
}

void WriteRtfHeader() {
    Put("{");
    Word(kInfo);
    Put("{");
    Word(kComment);
    Put(" ZovakVennar, ver. ");
    Put(GetProgramVersionText().text);
    Put(" (RTF ver.  5 $)}");
    Put("{");
    Word(kTitle);
    Put(" ");
    const std::string title = CurrentDocument ? sys::GetWindowText(CurrentDocument->port.window).substr(0, 255) : std::string();
    WriteRtfText(reinterpret_cast<const std::uint8_t*>(title.data()), static_cast<std::int32_t>(title.size()));
    Put("}");
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[64];
    Put("{");
    Word(kRevtim);
    Word(kYr);
    std::snprintf(date, sizeof date, "%04d", utc.tm_year + 1900);
    Put(date);
    auto two = [&](std::uint16_t code, int v) {
        Word(code);
        std::snprintf(date, sizeof date, "%02d", v);
        Put(date);
    };
    two(kMo, utc.tm_mon + 1);
    two(kDy, utc.tm_mday);
    two(kHr, utc.tm_hour);
    two(kMin, utc.tm_min);
    Put("}{");
    WordNumber(kId, 65);
    Put("}}\r\n");
    Flush();
}

// The tab stops of a paragraph format: its shared list, if any.
std::vector<TabStop> FormatTabStops(const ParaAttributeSet& a) {
    const TabListEntry* entry = a.tabList >= 0 ? GetTabListEntry(W->slot, a.tabList) : nullptr;
    if (!entry || entry->stops == kNoHandle) return {};
    const auto* stops = DerefHandleAs<TabStop>(entry->stops);
    const std::int32_t count =
        std::min<std::int32_t>(entry->stopCount, GetHandleSize(entry->stops) / static_cast<std::int32_t>(sizeof(TabStop)));
    return std::vector<TabStop>(stops, stops + count);
}

void WriteRtfTabStops(const std::vector<TabStop>& stops) {
    for (const TabStop& stop : stops) {
        if (stop.kind == 1) Word(kTqc);
        else if (stop.kind == 2) Word(kTqr);
        else if (stop.kind == 3) Word(kTqdec);
        if (stop.fill == '-') Word(kTlhyph);
        else if (stop.fill == '.') Word(kTldot);
        // Without "\*": an ignorable destination mark here would have a
        // reader skip the rest of the group holding it.
        else if (stop.fill == '=') Word(kTleq);
        else if (stop.fill == '_') Word(kTlul);
        WordNumber(kTx, Twips(stop.position));
    }
}

void WriteRtfParaProperties(const ParaAttributeSet& a, const std::vector<TabStop>& tabs) {
    if (a.flags & kParaKeepTogether) {
        if (a.flags & kParaKeepAllLines) Word(kKeep);
        if (a.flags & kParaKeepWithNext) Word(kKeepn);
    }
    // Rounded after the sign is taken: an exact half goes up, towards 0.
    if (a.leading != 0 && !(a.flags & kParaIncrementalLeading))
        WordNumber(kSl, Round(-20.0 * Points(std::max<Fixed>(a.leading, 0))));
    const bool above = a.flags & kParaRuleAbove, below = a.flags & kParaRuleBelow;
    if (above || below) {
        if (above) Word(kBrdrt);
        if (below) Word(kBrdrb);
        const std::int64_t w = Round(Points(a.ruleAbove.width) + Points(a.ruleBelow.width));
        Word(w < 2 ? kBrdrhair : w < 5 ? kBrdrs : kBrdrth);
        if (Round(Points(a.ruleBelow.shade) + Points(a.ruleAbove.shade)) < 1) Word(kBrdrsh);
        const auto ruleStyle = [&](std::uint16_t style) {
            return (a.ruleAbove.style == style || a.ruleBelow.style == style) && RtfListedDashStyle(style) == style;
        };
        if (ruleStyle(5)) Word(kBrdrdb);
        if (ruleStyle(1)) Word(kBrdrdot);
        const bool aboveOffset = above && !(a.flags & 0x0200), belowOffset = below && !(a.flags & 0x0400);
        if (aboveOffset || belowOffset) {
            Fixed ascent = 0, descent = 0;
            RtfRuleFontOffsets(&ascent, &descent);
            double sum = 0;
            int rules = 0;
            if (aboveOffset) sum += Points(a.ruleAbove.offset) - Points(ascent), ++rules;
            if (belowOffset) sum += Points(a.ruleBelow.offset) - Points(descent), ++rules;
            WordNumber(kBrsp, Round(20.0 * sum / rules));
        }
    }
    static const std::uint16_t kAlign[] = {kQl, kQc, kQr, kQj};
    if (a.alignment < 4) Word(kAlign[a.alignment]);
    const std::pair<std::uint16_t, Fixed> indents[] = {
        {kLi, a.leftIndent}, {kFi, a.firstIndent}, {kRi, a.rightIndent}, {kSb, a.spaceBefore}, {kSa, a.spaceAfter}};
    for (const auto& [code, value] : indents)
        if (value != 0) WordNumber(code, Twips(value));
    WriteRtfTabStops(tabs);
    Put("\r\n");
}

void WriteRtfParaProperties(const ParaAttributeSet& a) { WriteRtfParaProperties(a, FormatTabStops(a)); }

std::int64_t HalfPointSize(Fixed size) { return size >> 15; }

// The shift is kept as -(shift / size); superscripts and subscripts move by
// the document's fractions of the size. RTF counts half points.
std::int64_t OffsetHalfPoints(const CharAttributeSet& c) {
    double shift = -Points(c.baselineShift) * Points(c.size);
    if (CurrentDocument && (c.style & kStyleSuperscript)) shift += Points(CurrentDocument->settings.superscript[0]) * Points(c.size);
    if (CurrentDocument && (c.style & kStyleSubscript)) shift -= Points(CurrentDocument->settings.subscript[0]) * Points(c.size);
    return Round(shift * 2.0);
}

void WriteVerticalOffset(const CharAttributeSet& c) {
    const std::int64_t halfPoints = OffsetHalfPoints(c);
    if (halfPoints >= 0) WordNumber(kUp, halfPoints);
    else WordNumber(kDn, -halfPoints);
}

// Tracking as \expnd counts it: the inverse of the reader's.
std::int64_t ExpandValue(const CharAttributeSet& c) {
    if (c.track == 0) return 0;
    return Round(Points(c.track) * 2.0 * Points(RtfZeroAdvance(c)) / 50.0);
}

void WriteRtfCharProperties(const CharAttributeSet& c) {
    Word(kPlain);
    WordNumber(kF, FontNumber(c.font));
    WriteVerticalOffset(c);
    static const std::pair<std::uint16_t, std::uint16_t> kBits[] = {
        {1u << 10, kCaps}, {1u << 11, kScaps}, {1u << 12, kUlw}, {1u << 9, kStrike}, {1u << 0, kB},
        {1u << 1, kI},     {1u << 2, kUl},     {1u << 3, kOutl}, {1u << 4, kShad}};
    for (const auto& [bit, code] : kBits)
        if (c.style & bit) Word(code);
    WordNumber(kFs, HalfPointSize(c.size));
    WordNumber(kCf, c.color);
    if (const std::int64_t expand = ExpandValue(c)) WordNumber(kExpnd, expand);
    Put("\r\n");
}

void WriteRtfCharChanges(const CharAttributeSet& before, const CharAttributeSet& after) {
    const std::uint16_t differ = before.style ^ after.style;
    if (differ & (1u << 2)) Word((after.style & (1u << 2)) ? kUl : kUlnone);
    static const std::pair<std::uint16_t, std::uint16_t> kBits[] = {
        {1u << 12, kUlw}, {1u << 10, kCaps}, {1u << 11, kScaps}, {1u << 9, kStrike},
        {1u << 0, kB},    {1u << 1, kI},     {1u << 3, kOutl},   {1u << 4, kShad}};
    for (const auto& [bit, code] : kBits) {
        if (!(differ & bit)) continue;
        Word(code);
        if (!(after.style & bit)) Put("0");
    }
    // The distance also changes with the size alone.
    if (before.baselineShift != after.baselineShift || (differ & 0x60) || OffsetHalfPoints(before) != OffsetHalfPoints(after))
        WriteVerticalOffset(after);
    if (before.font != after.font) WordNumber(kF, FontNumber(after.font));
    if (before.size != after.size) WordNumber(kFs, HalfPointSize(after.size));
    if (before.color != after.color) WordNumber(kCf, after.color);
    if (before.track != after.track) WordNumber(kExpnd, ExpandValue(after));
    Put("\r\n");
}

void WriteStyleTail(const StyleSheetHeader& header, std::int32_t number) {
    if (header.nextStyle != 0) {
        // "Itself" is written as the style's own number, which readers know.
        WordNumber(kSnext, header.nextStyle < 0 ? number : header.nextStyle);
    }
    if (header.basedOn != 0) WordNumber(kSbasedon, header.basedOn);
    if (header.keyCode != 0) {
        Put("{\\*");
        WordNumber(kKeycode, header.keyCode);
        if (header.keyModifiers & 4) Word(kShift);
        if (header.keyModifiers & 8) Word(kCtrl);
        Put("}");
    }
    char name[kStyleNameBytes + 1] = {};
    std::memcpy(name, header.name, kStyleNameBytes);
    // A name after a number would otherwise run into it.
    if (name[0] >= '0' && name[0] <= '9') Put(" ");
    Put(name);
    Put(";}\r\n");
    Flush();
}

void WriteRtfStyleSheet() {
    Put("{");
    Word(kStylesheet);
    Flush();
    for (std::int32_t i = CountStyleSheets(true) - 1; i >= 0; --i) {
        std::uint8_t* bytes = nullptr;
        if (!GetStyleSheetByIndex(static_cast<std::int16_t>(i), &bytes, kNoHandle, true) || !bytes) continue;
        ParaStyleRecord style;
        std::memcpy(&style, bytes, sizeof style);
        Put("{");
        WordNumber(kS, i + 1);
        std::vector<TabStop> tabs;
        if (style.tabs != kNoHandle) {
            const auto* stops = DerefHandleAs<TabStop>(style.tabs);
            const std::int32_t count =
                std::min<std::int32_t>(style.tabCount, GetHandleSize(style.tabs) / static_cast<std::int32_t>(sizeof(TabStop)));
            if (stops && count > 0) tabs.assign(stops, stops + count);
        }
        WriteRtfParaProperties(style.paragraph, tabs);
        if (style.charStyle > 0) {
            std::uint8_t* charBytes = nullptr;
            if (GetStyleSheetByIndex(static_cast<std::int16_t>(style.charStyle - 1), &charBytes, kNoHandle, false) &&
                charBytes) {
                CharStyleRecord character;
                std::memcpy(&character, charBytes, sizeof character);
                WriteRtfCharProperties(character.attributes);
            }
        }
        WriteStyleTail(style.header, i + 1);
    }
    for (std::int32_t i = CountStyleSheets(false) - 1; i >= 0; --i) {
        std::uint8_t* bytes = nullptr;
        if (!GetStyleSheetByIndex(static_cast<std::int16_t>(i), &bytes, kNoHandle, false) || !bytes) continue;
        CharStyleRecord style;
        std::memcpy(&style, bytes, sizeof style);
        Put("{\\*");
        WordNumber(kCs, i + 1);
        WriteRtfCharProperties(style.attributes);
        WriteStyleTail(style.header, i + 1);
    }
    Put("}\r\n");
    Flush();
}

void WriteRtfBody(std::int32_t start, std::int32_t length) {
    std::int32_t charIndex = 0, charStart = 0, paraIndex = 0, paraStart = 0;
    const std::int32_t charFormat = FindCharRunAt(W->story, start, &charIndex, &charStart, true);
    const std::int32_t paraFormat = FindParaRunAt(W->story, start, &paraIndex, &paraStart);
    CharFormatRecord character{};
    ParaFormatRecord paragraph{};
    GetCharFormatRecord(W->slot, charFormat, &character);
    GetParaFormatRecord(W->slot, paraFormat, &paragraph);
    UpdateProgressBar(0, length);
    Word(kPard);
    WordNumber(kS, paragraph.styleSheet == 0 ? 222 : paragraph.styleSheet);
    WriteRtfParaProperties(paragraph.attributes);
    WriteRtfCharProperties(character.attributes);
    Flush();
    const TextRunEntry* charRuns = GetCharRuns(W->story);
    const TextRunEntry* paraRuns = GetParaRuns(W->story);
    const StoryRecord* s = DerefStory(W->story);
    std::int32_t at = start;
    const std::int32_t end = start + length;
    std::uint8_t buffer[kChunk];
    while (at < end && !W->error) {
        const std::int32_t charEnd = charStart + charRuns[charIndex].length;
        const std::int32_t paraEnd = paraStart + paraRuns[paraIndex].length;
        const std::int32_t take = std::min({charEnd - at, paraEnd - at, end - at, kChunk});
        if (take <= 0) break;
        const std::int32_t got = ReadStoryText(W->story, at, take, buffer);
        if (character.attributes.specialKind == 0) WriteRtfText(buffer, got);
        else if (character.attributes.specialKind == kSpecialAnchor) Put(RtfPictureGroup(W->story, at, AsTextBox(CurrentItem)));
        at += take;
        Flush();
        if (at < end && at >= paraEnd && paraIndex + 1 < s->paraRunCount) {
            paraStart = paraEnd;
            ++paraIndex;
            GetParaFormatRecord(W->slot, paraRuns[paraIndex].format, &paragraph);
            Word(kPard);
            WordNumber(kS, paragraph.styleSheet);
            WriteRtfParaProperties(paragraph.attributes);
        }
        if (at < end && at >= charEnd && charIndex + 1 < s->charRunCount) {
            charStart = charEnd;
            ++charIndex;
            CharFormatRecord next{};
            GetCharFormatRecord(W->slot, charRuns[charIndex].format, &next);
            WriteRtfCharChanges(character.attributes, next.attributes);
            character = next;
        }
        Flush();
        UpdateProgressBar(at - start, length);
    }
}

}  // namespace

std::int16_t WriteRtf(std::int16_t reference, std::uint32_t start, std::uint32_t length) {
    Writer writer;
    Writer* const outer = W;
    W = &writer;
    writer.reference = reference;
    if (!BuildRtfKeywordTable()) {
        W = outer;
        const std::int16_t error = GetResourceError();
        return error ? error : kErrorMissingResource;
    }
    TextBoxRecord* box = AsTextBox(CurrentItem);
    writer.story = box ? GetBoxStory(box) : kNoHandle;
    StoryRecord* s = DerefStory(writer.story);
    if (!s) {
        W = outer;
        return 0;
    }
    writer.slot = GetStoryDocument(writer.story);
    const std::int32_t first = std::min<std::int32_t>(static_cast<std::int32_t>(start), s->length);
    const std::int32_t count = std::min<std::int32_t>(static_cast<std::int32_t>(length), s->length - first);
    Put("{\\rtf1\\ansi");
    Flush();
    if (!W->error) WriteRtfFontTable();
    if (!W->error) WriteRtfColorTable();
    if (!W->error) WriteRtfStyleSheet();
    if (!W->error) WriteRtfHeader();
    if (!W->error) {
        const std::int32_t savedStart = s->selectionStart;
        s->selectionStart = first;
        WriteRtfBody(first, count);
        if ((s = DerefStory(writer.story))) s->selectionStart = savedStart;
    }
    Put("}");
    Flush();
    const std::int16_t error = writer.error;
    W = outer;
    return error;
}

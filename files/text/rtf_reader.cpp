// The reader's state lives in one program-wide record that each import
// starts afresh. Groups follow the braces of the stream through a stack of
// frames; each group's tokens go to its frame's handler. Destinations
// recognised at a group's start (tables, notes, markers) run their own
// reading of that group.
#include "files/text/rtf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_info.h"
#include "colour/colour_list.h"
#include "files/text/plain_text.h"
#include "files/text/rtf_pictures.h"
#include "platform/dates.h"
#include "platform/file_manager.h"
#include "platform/font_table.h"
#include "platform/graphics_port.h"
#include "platform/import_stream.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "text/current_format.h"
#include "text/font_measure.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "model/document.h"
#include "text/style_records.h"
#include "typography/font_info.h"
#include "typography/style_tables.h"
#include "ui/document_windows.h"
#include "ui/pending_error.h"

namespace {

using namespace rtf;

constexpr std::uint16_t kNoStyle = 222;
constexpr std::int32_t kHashBuckets = 421;
constexpr std::int32_t kMaxKeywordLength = 32;
constexpr std::size_t kRunShrinkAbove = 1024000;
constexpr std::int16_t kMessageUnitPlain = 107;
constexpr std::int16_t kStopNoMessage = 105;  // a font table without a system font

struct Token {
    std::uint16_t code = 0;
    std::int32_t value = 0;
};

using Handler = std::int16_t (*)(const Token& token);

struct MarkerPair {
    std::string prefix;
    std::string suffix;
    bool pending = true;        // no text came yet
    bool suffixInserted = false;
};

struct Frame {
    Handler handler = nullptr;
    std::int32_t defaultFont = -1;
    bool hidden = false;
    std::shared_ptr<MarkerPair> markers;
    std::uint16_t style = kNoStyle;
    ParaAttributeSet savedPara{};
    std::vector<TabStop> savedTabs;  // the tab stops in use when a nested group started
    CharAttributeSet savedChar{};
    std::uint8_t tabKind = 0;    // of the next \tx: 0 left, 1 centre, 2 right, 3 decimal
    std::uint16_t tabFill = 0;   // its fill character
};

struct StyleEntry {
    std::uint16_t number = 0;
    std::uint16_t basedOn = kNoStyle;
    std::uint16_t next = kNoStyle;
    std::string name;
    CharAttributeSet character{};
    ParaAttributeSet paragraph{};
    std::vector<TabStop> tabs;
};

struct FontSubstitution {
    std::uint16_t number;
    bool used;
    std::string name;
};

struct KeywordNode {
    std::string word;
    std::uint16_t code;
};

struct Reader {
    Handle story = kNoHandle;
    bool convertQuotes = false;
    bool includeStyleSheets = false;
    bool mac = false;
    bool fromMemory = false;
    std::string folder;  // of the RTF file, for chained files
    std::vector<Frame> frames;
    std::vector<std::vector<KeywordNode>> hash;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> fontMap, colorMap, styleMap;  // newest last
    std::vector<FontSubstitution> substitutions;
    std::vector<StyleEntry> styles;
    std::vector<std::pair<std::int32_t, std::uint16_t>> paragraphMarks;
    std::vector<std::string> strings;
    std::vector<std::uint8_t> run;
    std::int32_t annotation = 1;
    std::int32_t footnote = 1;
    std::int32_t suffixCount = 0;
    bool bodyRead = false;  // a stream that is no RTF stops before its body
    std::uint8_t previous = ' ';
    std::int32_t insertion = 0;
    char* cursor = nullptr;
    bool numberFlag = false;
    bool pendingBackslash = false;
    bool hasPushBack = false;
    Token pushBack;
    bool pushBackNumberFlag = false;
    bool paragraphInStep = false;  // the paragraph being filled has the insertion paragraph format
    std::int32_t depth = 0;
    std::uint32_t messageParameter = 0;
};

Reader* R = nullptr;
RtfReaderHooks Hooks;

Frame& Top() { return R->frames.back(); }
StoryRecord* Story() { return DerefStory(R->story); }

void SetParameter(std::uint32_t value) {
    R->messageParameter = value;
    SetMessageParams(kMessageUnitPlain, 0, static_cast<std::int32_t>(value), 0, 0);
}

std::int32_t FindInMap(const std::vector<std::pair<std::uint16_t, std::uint32_t>>& map, std::uint16_t key) {
    for (auto it = map.rbegin(); it != map.rend(); ++it)
        if (it->first == key) return static_cast<std::int32_t>(it->second);
    return -1;
}

// --- Keywords ------------------------------------------------------------------

std::uint32_t Bucket(const std::string& word) {
    std::uint32_t sum = 0;
    for (unsigned char c : word) sum += c;
    return sum % kHashBuckets;
}

std::uint16_t LookUpKeyword(const std::string& word, std::uint16_t codeWhenAdded, bool* added) {
    auto& chain = R->hash[Bucket(word)];
    for (const KeywordNode& node : chain)
        if (node.word == word) return node.code;
    chain.push_back({word, codeWhenAdded});
    if (added) *added = true;
    return codeWhenAdded;
}

std::uint16_t Keyword(const std::string& word) { return LookUpKeyword(word, kUnknown, nullptr); }

bool LoadRtfKeywords() {
    Handle table = LoadResourceByType(MakeFourCharCode("DFTB"), 1);
    if (!table || GetHandleSize(table) < kRtfKeywordRecords * kRtfKeywordRecordSize) return false;
    R->hash.assign(kHashBuckets, {});
    const auto* bytes = DerefHandleAs<std::uint8_t>(table);
    for (std::int32_t i = 0; i < kRtfKeywordRecords; ++i) {
        const std::uint8_t* record = bytes + i * kRtfKeywordRecordSize;
        const std::string word(reinterpret_cast<const char*>(record), static_cast<size_t>(RtfKeywordLength(record)));
        const std::uint16_t code = static_cast<std::uint16_t>(record[20] | record[21] << 8);
        LookUpKeyword(word, code, nullptr);
    }
    return true;
}

bool LoadReaderStrings() {
    Handle resource = LoadResourceByType(MakeFourCharCode("RTFS"), 1);
    if (!resource) return false;
    const char* text = DerefHandleAs<char>(resource);
    const std::int32_t size = GetHandleSize(resource);
    R->strings.clear();
    std::int32_t at = 0;
    while (at < size) {
        const std::int32_t start = at;
        while (at < size && text[at]) ++at;
        R->strings.emplace_back(text + start, static_cast<size_t>(at - start));
        ++at;
    }
    return true;
}

const std::string& ReaderString(std::size_t index) {
    static const std::string empty;
    return index < R->strings.size() ? R->strings[index] : empty;
}

// --- Tokenizer -------------------------------------------------------------------

// 1 with a byte at the cursor, 0 at the end of input, or a stream error.
std::int16_t Peek(std::uint8_t* byte) {
    while (*R->cursor == 0) {
        // A zero byte inside the data is dropped like every control byte.
        if (CountBufferedImportBytes() > 0) {
            ++R->cursor;
            continue;
        }
        const std::int16_t result = ReadImportStream(&R->cursor);
        if (result <= 0) return result;
    }
    *byte = static_cast<std::uint8_t>(*R->cursor);
    return 1;
}

bool IsSpecialByte(std::uint8_t b) {
    if (R->mac) return b == 0xA5 || (b >= 0xD0 && b <= 0xD5);
    return b >= 0x91 && b <= 0x97;
}

bool IsLetter(std::uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
int HexValue(std::uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

void AddRunByte(std::uint8_t b) {
    if (b < 32 || b == 127) return;
    R->run.push_back(b);
}

// After "\'": the two hex digits of the escaped byte.
std::int16_t ReadHexEscape() {
    int value = 0;
    for (int i = 0; i < 2; ++i) {
        std::uint8_t b = 0;
        const std::int16_t got = Peek(&b);
        if (got <= 0) return got;
        const int digit = HexValue(b);
        if (digit < 0) return 1;  // no escape: the bytes read stay dropped
        value = value * 16 + digit;
        ++R->cursor;
    }
    AddRunByte(static_cast<std::uint8_t>(value));
    return 1;
}

// A run of text from the cursor; a pending "\'" first when escaped.
std::int16_t ReadTextRun(bool escaped) {
    if (R->run.capacity() > kRunShrinkAbove) std::vector<std::uint8_t>().swap(R->run);
    R->run.clear();
    if (escaped) {
        const std::int16_t got = ReadHexEscape();
        if (got < 0) return got;
        if (got == 0) return 0;
    }
    for (;;) {
        std::uint8_t b = 0;
        const std::int16_t got = Peek(&b);
        if (got < 0) return got;
        if (got == 0) return 0;
        if (b == '{' || b == '}' || b == 9 || IsSpecialByte(b)) return 0;
        if (b == '\\') {
            ++R->cursor;
            std::uint8_t next = 0;
            const std::int16_t more = Peek(&next);
            if (more < 0) return more;
            if (more > 0 && next == '\'') {
                ++R->cursor;
                const std::int16_t hex = ReadHexEscape();
                if (hex <= 0) return hex;
                continue;
            }
            R->pendingBackslash = true;  // a control word follows
            return 0;
        }
        AddRunByte(b);
        ++R->cursor;
    }
}

std::int16_t ReadNumber(Token* token) {
    bool negative = false;
    std::uint8_t b = 0;
    std::int16_t got = Peek(&b);
    if (got < 0) return got;
    if (got > 0 && b == '-') {
        negative = true;
        ++R->cursor;
    }
    std::int64_t value = 0;
    while ((got = Peek(&b)) > 0 && b >= '0' && b <= '9') {
        value = std::min<std::int64_t>(value * 10 + (b - '0'), 0x80000000LL);
        ++R->cursor;
    }
    if (got < 0) return got;
    if (got > 0 && b == ' ') ++R->cursor;
    if (negative) value = -value;
    token->code = kNumber;
    token->value = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    return 0;
}

std::int16_t ReadControl(Token* token) {
    std::uint8_t b = 0;
    std::int16_t got = Peek(&b);
    if (got < 0) return got;
    if (got == 0) {
        token->code = kEnd;
        return 0;
    }
    if (b == '\'') {
        ++R->cursor;
        got = ReadTextRun(true);
        if (got < 0) return got;
        if (R->run.empty()) return 1;  // nothing kept: go on
        token->code = kText;
        return 0;
    }
    if (!IsLetter(b)) {
        ++R->cursor;
        token->code = Keyword(std::string(1, static_cast<char>(b)));
        return 0;
    }
    std::string word;
    while ((got = Peek(&b)) > 0 && IsLetter(b)) {
        if (word.size() < kMaxKeywordLength) word.push_back(static_cast<char>(b));
        ++R->cursor;
    }
    if (got < 0) return got;
    if (got > 0 && b == ' ') ++R->cursor;
    else R->numberFlag = true;
    token->code = Keyword(word);
    return 0;
}

std::int16_t RtfNextToken(Token* token) {
    if (R->hasPushBack) {
        R->hasPushBack = false;
        *token = R->pushBack;
        R->numberFlag = R->pushBackNumberFlag;
        return 0;
    }
    *token = Token{};
    for (;;) {
        const bool numberAllowed = R->numberFlag;
        R->numberFlag = false;
        if (R->pendingBackslash) {
            R->pendingBackslash = false;
            const std::int16_t result = ReadControl(token);
            if (result <= 0) return result;
            continue;
        }
        std::uint8_t b = 0;
        const std::int16_t got = Peek(&b);
        if (got < 0) return got;
        if (got == 0) {
            token->code = kEnd;
            return 0;
        }
        if (numberAllowed && ((b >= '0' && b <= '9') || b == '-')) return ReadNumber(token);
        if (b == '{' || b == '}') {
            ++R->cursor;
            token->code = b == '{' ? kGroupStart : kGroupEnd;
            return 0;
        }
        if (IsSpecialByte(b) || b == 9) {
            ++R->cursor;
            token->code = Keyword(std::string(1, static_cast<char>(b)));
            return 0;
        }
        if (b == '\\') {
            ++R->cursor;
            const std::int16_t result = ReadControl(token);
            if (result <= 0) return result;
            continue;
        }
        const std::int16_t result = ReadTextRun(false);
        if (result < 0) return result;
        if (!R->run.empty()) {
            token->code = kText;
            return 0;
        }
    }
}

void PushBackToken(const Token& token) {
    R->pushBack = token;
    R->hasPushBack = true;
    // A word's number may still follow it.
    R->pushBackNumberFlag = R->numberFlag;
    R->numberFlag = false;
}

std::string RunText() { return std::string(R->run.begin(), R->run.end()); }

// --- Text insertion ------------------------------------------------------------------

std::int16_t InsertAt(const void* bytes, std::int32_t count, bool advance) {
    if (count <= 0) return 0;
    const std::int16_t error = InsertStoryBytes(R->story, R->insertion, bytes, count);
    if (error) return error;
    if (advance) R->insertion += count;
    SetStorySelection(R->story, R->insertion, R->insertion);
    return 0;
}

std::int16_t InsertRtfText(std::string text) {
    Frame& frame = Top();
    if (frame.hidden) return 0;
    if (frame.markers && frame.markers->pending) {
        MarkerPair& pair = *frame.markers;
        pair.pending = false;
        std::int16_t error = InsertAt(pair.prefix.data(), static_cast<std::int32_t>(pair.prefix.size()), true);
        if (error) return error;
        error = InsertAt(pair.suffix.data(), static_cast<std::int32_t>(pair.suffix.size()), false);
        if (error) return error;
        pair.suffixInserted = true;
        R->suffixCount += static_cast<std::int32_t>(pair.suffix.size());
    }
    const FontInfoRecord* info = GetFontInfoRecord(Story()->insertionChar.font);
    if (R->convertQuotes && !(info && (info->flags & kFontInfoSymbol))) {
        bool joins = false;
        auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
        text.resize(static_cast<size_t>(ConvertImportedQuotes(bytes, static_cast<std::int32_t>(text.size()),
                                                              &R->previous, &joins)));
        if (joins && R->insertion > 0) {
            const std::int16_t error = DeleteStoryRange(R->story, R->insertion - 1, R->insertion);
            if (error) return error;
            --R->insertion;
        }
    }
    return InsertAt(text.data(), static_cast<std::int32_t>(text.size()), true);
}

std::int16_t InsertRtfChar(std::uint8_t c) { return InsertRtfText(std::string(1, static_cast<char>(c))); }

void SetRtfMarkers(std::size_t prefix, std::size_t suffix) {
    auto pair = std::make_shared<MarkerPair>();
    pair->prefix = ReaderString(prefix);
    pair->suffix = ReaderString(suffix);
    Top().markers = pair;
}

void FinishRtfMarkers() {
    const std::shared_ptr<MarkerPair> pair = Top().markers;
    if (!pair) return;
    if (pair->suffixInserted) {
        const auto length = static_cast<std::int32_t>(pair->suffix.size());
        R->insertion += length;
        R->suffixCount -= length;
        SetStorySelection(R->story, R->insertion, R->insertion);
    }
    pair->pending = false;
}

// --- Formats ----------------------------------------------------------------------

void SetChar(std::int16_t attribute, std::int32_t value) { SetCharAttribute(R->story, attribute, value, nullptr, attribute == 11); }
// The insertion paragraph's value of an attribute; false for one this
// reader does not compare.
bool InsertionParaValue(std::int16_t attribute, std::int32_t* value) {
    const ParaAttributeSet& a = Story()->insertionPara;
    const ParaRule& rule = attribute >= 39 ? a.ruleBelow : a.ruleAbove;
    if (attribute >= 1 && attribute <= 11) *value = (a.flags >> (attribute - 1)) & 1;
    else if (attribute == 18) *value = a.alignment;
    else if (attribute >= 26 && attribute <= 31) {
        const Fixed fields[] = {a.leftIndent, a.firstIndent, a.rightIndent, a.leading, a.spaceBefore, a.spaceAfter};
        *value = fields[attribute - 26];
    } else if (attribute == 32 || attribute == 39) *value = rule.width;
    else if (attribute == 33 || attribute == 40) *value = rule.style;
    else if (attribute == 34 || attribute == 41) *value = rule.color;
    else if (attribute == 35 || attribute == 42) *value = rule.shade;
    else if (attribute == 36 || attribute == 43) *value = rule.fromLeft;
    else if (attribute == 37 || attribute == 44) *value = rule.fromRight;
    else if (attribute == 38 || attribute == 45) *value = rule.offset;
    else if (attribute == 54) *value = a.tabList < 0 ? 0 : -1;
    else return false;
    return true;
}

// Paragraph settings go to the insertion format and the paragraph being
// filled, which follow each other through the import: a value they hold
// already is not set again (each setting re-pools the paragraph's format).
void SetPara(std::int16_t attribute, std::int32_t value) {
    std::int32_t current = 0;
    if (R->paragraphInStep && InsertionParaValue(attribute, &current) && current == value) return;
    SetParaAttribute(R->story, attribute, value, nullptr);
}

// Twips to points, in 32 bits so that large indents keep their sign.
Fixed Twips(std::int64_t n) {
    const std::int64_t v = n * 65536;
    const std::int64_t rounded = (v >= 0 ? v + 10 : v - 10) / 20;
    return static_cast<Fixed>(std::clamp<std::int64_t>(rounded, INT32_MIN, INT32_MAX));
}
Fixed HalfPoints(std::int32_t n) {
    return static_cast<Fixed>(std::clamp<std::int64_t>(static_cast<std::int64_t>(n) * 32768, INT32_MIN, INT32_MAX));
}

// The tab stops of the insertion paragraph format: the current tab-list
// setting, which groups save and styles take as stops of their own (a
// shared list's index lasts only while some paragraph uses it).
std::vector<TabStop> InsertionTabStops() {
    const TabListEntry* entry = GetTabListEntry(GetStoryDocument(R->story), Story()->insertionPara.tabList);
    if (!entry || entry->stops == kNoHandle) return {};
    const auto* held = DerefHandleAs<TabStop>(entry->stops);
    const std::int32_t count =
        std::min<std::int32_t>(entry->stopCount, GetHandleSize(entry->stops) / static_cast<std::int32_t>(sizeof(TabStop)));
    return std::vector<TabStop>(held, held + std::max(count, 0));
}

bool SameStops(const std::vector<TabStop>& a, const std::vector<TabStop>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TabStop)) == 0);
}

// The stops become the insertion paragraph's tab list (none for no stops).
std::int16_t SetRtfTabStops(const std::vector<TabStop>& stops) {
    if (stops.empty()) {
        SetPara(54, 0);
        return 0;
    }
    if (R->paragraphInStep && SameStops(stops, InsertionTabStops())) return 0;
    Handle list = AllocateHandle(static_cast<std::int32_t>(stops.size() * sizeof(TabStop)));
    if (list == kNoHandle) return -108;
    std::memcpy(DerefHandle(list), stops.data(), stops.size() * sizeof(TabStop));
    SetParaAttribute(R->story, 54, static_cast<std::int32_t>(list), nullptr);
    FreeHandle(list);
    return 0;
}

// A saved or a style's paragraph format made current; its tab stops come
// back with it.
std::int16_t ApplyRtfParaAttributes(const ParaAttributeSet& block, const std::vector<TabStop>& tabs) {
    SetPara(1, (block.flags & 0x01) != 0);
    SetPara(4, (block.flags & 0x08) != 0);
    SetPara(5, (block.flags & 0x10) != 0);
    SetPara(6, (block.flags & 0x20) != 0);
    SetPara(7, (block.flags & 0x40) != 0);
    SetPara(18, block.alignment);
    SetPara(26, block.leftIndent);
    SetPara(27, block.firstIndent);
    SetPara(28, block.rightIndent);
    SetPara(29, block.leading);
    SetPara(30, block.spaceBefore);
    SetPara(31, block.spaceAfter);
    return SetRtfTabStops(tabs);
}

void StartRtfParagraphMark(std::int32_t offset) {
    auto& marks = R->paragraphMarks;
    const std::uint16_t style = marks.empty() ? kNoStyle : marks.back().second;
    if (marks.size() >= 2 && marks[marks.size() - 2].second == marks.back().second) marks.pop_back();
    marks.push_back({offset, style});
}

std::int16_t SetRtfStyle(std::uint16_t n) {
    if (R->paragraphMarks.empty()) return -108;
    if (n == kNoStyle) {
        R->paragraphMarks.back().second = kNoStyle;
        Top().style = kNoStyle;
        return 0;
    }
    for (const StyleEntry& entry : R->styles) {
        if (entry.number != n) continue;
        SetCharAttribute(R->story, 0, 0, &entry.character, false);
        const std::int16_t error = ApplyRtfParaAttributes(entry.paragraph, entry.tabs);
        R->paragraphMarks.back().second = n;
        Top().style = n;
        return error;
    }
    if (n == 0) {
        R->paragraphMarks.back().second = kNoStyle;
        return 0;
    }
    SetParameter(535);
    return -1;
}

// A tab stop of the next \tx added to the insertion paragraph's list, in
// position order; a stop at a position already held replaces it.
std::int16_t AddRtfTabStop(std::uint8_t kind, std::uint16_t fill, Fixed position) {
    std::vector<TabStop> stops = InsertionTabStops();
    TabStop stop{kind, static_cast<std::uint8_t>(kind == 3 ? 1 : 0), fill, position};
    auto at = std::find_if(stops.begin(), stops.end(), [&](const TabStop& t) { return t.position >= position; });
    if (at != stops.end() && at->position == position) *at = stop;
    else stops.insert(at, stop);
    return SetRtfTabStops(stops);
}

std::int16_t ResetRtfParagraph() {
    std::int16_t error = SetRtfStyle(0);
    if (error) return error;
    SetPara(54, 0);
    static const std::pair<std::int16_t, std::int32_t> kSteps[] = {
        {6, 0}, {34, 1}, {7, 0}, {41, 1}, {10, 1}, {11, 1}, {38, 0}, {45, 0}, {8, 1}, {9, 1}, {37, 0}, {44, 0},
        {36, 0}, {43, 0}, {1, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {18, 0}, {26, 0}, {27, 0}, {28, 0}, {3, 0},
        {29, 0}, {30, 0}, {31, 0}};
    for (const auto& [attribute, value] : kSteps) SetPara(attribute, value);
    return 0;
}

void ResetRtfCharacter() {
    const std::int32_t font = Top().defaultFont >= 0 ? FindInMap(R->fontMap, static_cast<std::uint16_t>(Top().defaultFont)) : -1;
    if (font >= 0) SetChar(1, font);
    const std::int32_t colour = FindInMap(R->colorMap, 0);
    if (colour >= 0) SetChar(5, colour);
    SetChar(3, 12 << 16);
    Story()->insertionChar.style = 0;
    SetChar(9, 0);
    Top().hidden = false;
    SetChar(10, 0);
}

void PushRtfGroup() {
    StoryRecord* s = Story();
    Top().savedPara = s->insertionPara;
    Top().savedTabs = InsertionTabStops();
    Top().savedChar = s->insertionChar;
    Frame copy = Top();
    R->frames.push_back(copy);
}

std::int16_t PopRtfGroup() {
    if (R->frames.size() < 2) return 0;
    R->frames.pop_back();
    const Frame& frame = Top();
    std::int16_t error = SetRtfStyle(frame.style);
    const std::int16_t restored = ApplyRtfParaAttributes(frame.savedPara, frame.savedTabs);
    if (!error) error = restored;
    StoryRecord* s = Story();
    s->insertionChar.font = frame.savedChar.font;
    s->insertionChar.style = frame.savedChar.style;
    s->insertionChar.size = frame.savedChar.size;
    s->insertionChar.color = frame.savedChar.color;
    s->insertionChar.track = frame.savedChar.track;
    s->insertionChar.baselineShift = frame.savedChar.baselineShift;
    return error;
}

// --- Group reading ------------------------------------------------------------------------

std::int16_t OpenRtfGroup();
std::int16_t RtfControlWord(const Token& token);

std::int16_t SkipRtfToken(const Token& token) { return token.code == kEnd ? -1 : 0; }

std::int16_t DispatchRtfToken(const Token& token) {
    if (token.code == kGroupStart) return OpenRtfGroup();
    return Top().handler(token);
}

std::int16_t ReadRtfGroupBody() {
    for (;;) {
        Token token;
        const std::int16_t error = RtfNextToken(&token);
        if (error) return error;
        if (token.code == kGroupEnd) return 0;
        const std::int16_t result = DispatchRtfToken(token);
        if (result) return result;
    }
}

std::int16_t NeedNumber(std::int32_t* value) {
    Token token;
    const std::int16_t error = RtfNextToken(&token);
    if (error) return error;
    if (token.code != kNumber) return -1;
    *value = token.value;
    return 0;
}

std::int16_t SkipNumber() {
    Token token;
    const std::int16_t error = RtfNextToken(&token);
    if (error) return error;
    if (token.code != kNumber) PushBackToken(token);
    return 0;
}

// The text of a group (a chained file's name, a template) with its escaped braces.
std::int16_t ReadGroupText(std::string* text) {
    for (;;) {
        Token token;
        const std::int16_t error = RtfNextToken(&token);
        if (error) return error;
        if (token.code == kGroupEnd) return 0;
        if (token.code == kText) text->append(RunText());
        else if (token.code == kOpenBraceSymbol) text->push_back('{');
        else if (token.code == kCloseBraceSymbol) text->push_back('}');
        else if (token.code == kBackslash) text->push_back('\\');
        else return -1;
        if (text->size() > 287) return -1;  // longer than a name can be
    }
}

// A chained file is taken only by a plain name in the RTF file's own
// folder: a stream must not make the reader open files elsewhere.
std::int16_t ChainNextFile() {
    std::string name;
    const std::int16_t error = ReadGroupText(&name);
    if (error) return error;
    if (R->fromMemory || name.empty() || name.find('/') != std::string::npos || name == "." || name == ".." ||
        name.find("..") != std::string::npos || name.find('\\') != std::string::npos)
        return -1;
    FileSpec spec{};
    const std::string path = R->folder + "/" + name;
    if (path.size() >= sizeof spec.name) return -1;
    std::strncpy(spec.name, path.c_str(), sizeof spec.name - 1);
    return AddImportSource(&spec);
}

std::int16_t ReadInfoGroup() {
    for (;;) {
        Token token;
        const std::int16_t error = RtfNextToken(&token);
        if (error) return error;
        if (token.code == kGroupEnd) return 0;
        if (token.code == kEnd) return -1;
        if (token.code == kGroupStart) {
            ++R->depth;
            const std::int16_t nested = R->depth > kRtfMaxGroupDepth ? -1 : ReadInfoGroup();
            --R->depth;
            if (nested) return nested;
        }
        // Keywords, numbers, dates and text of the information are dropped.
    }
}

std::int16_t SkipWholeGroup() {
    for (std::int32_t depth = 1;;) {
        Token token;
        const std::int16_t error = RtfNextToken(&token);
        if (error) return error;
        if (token.code == kEnd) return -1;
        if (token.code == kGroupStart) ++depth;
        if (token.code == kGroupEnd && --depth == 0) return 0;
    }
}

std::int16_t ReadField() {
    Top().handler = &SkipRtfToken;
    for (;;) {
        Token token;
        const std::int16_t error = RtfNextToken(&token);
        if (error) return error;
        if (token.code == kGroupEnd) return 0;
        if (token.code == kEnd) return -1;
        if (token.code != kGroupStart) continue;
        Token first;
        const std::int16_t got = RtfNextToken(&first);
        if (got) return got;
        if (first.code == kFldrslt) {
            PushRtfGroup();
            std::int16_t result = ReadRtfGroupBody();
            const std::int16_t popped = PopRtfGroup();
            if (result || popped) return result ? result : popped;
        } else {
            PushBackToken(first);
            const std::int16_t skipped = SkipWholeGroup();
            if (skipped) return skipped;
        }
    }
}

std::int16_t AnnotationHandler(const Token& token) {
    if (token.code == kChatn) return 0;
    if (token.code == kS) return SkipNumber();
    return RtfControlWord(token);
}

std::int16_t FootnoteHandler(const Token& token) {
    if (token.code == kS) return SkipNumber();
    return RtfControlWord(token);
}

std::int16_t ReadFootnote() {
    const std::int32_t start = R->insertion;
    Top().handler = &FootnoteHandler;
    std::int16_t error = ReadRtfGroupBody();
    if (error) return error;
    error = InsertRtfText(ReaderString(20));
    if (error) return error;
    // The note's text stays after the insertion point: what follows goes before it.
    R->suffixCount += R->insertion - start;
    R->insertion = start;
    SetStorySelection(R->story, R->insertion, R->insertion);
    ++R->footnote;
    return 0;
}

std::int16_t MarkerGroup(std::size_t prefix, std::size_t suffix, Handler handler) {
    std::int16_t error = ResetRtfParagraph();
    if (error) return error;
    ResetRtfCharacter();
    SetRtfMarkers(prefix, suffix);
    Top().handler = handler;
    error = ReadRtfGroupBody();
    FinishRtfMarkers();
    return error;
}

std::int16_t IndexHandler(const Token& token) {
    if (token.code == kBxe) {
        Story()->insertionChar.style |= 1;
        return 0;
    }
    if (token.code == kIxe) {
        Story()->insertionChar.style |= 2;
        return 0;
    }
    if (token.code == kTcf || token.code == kTcl) return SkipNumber();
    return SkipRtfToken(token);
}

std::int16_t ReadFontTable();
std::int16_t ReadColorTable();
std::int16_t ReadStyleSheet();
std::int16_t ReadPictureGroup();

// Tables and notes start from plain paragraph and character formats.
std::int16_t ReadWithPlainFormats(std::int16_t (*read)()) {
    if (const std::int16_t error = ResetRtfParagraph()) return error;
    ResetRtfCharacter();
    return read();
}

std::int16_t Destination(Token first) {
    if (first.code == kStar) {
        Top().handler = &SkipRtfToken;
        const std::int16_t error = RtfNextToken(&first);
        if (error) return error;
    }
    switch (first.code) {
        case kFonttbl: return ReadWithPlainFormats(&ReadFontTable);
        case kColortbl: return ReadColorTable();
        case kStylesheet: return ReadWithPlainFormats(&ReadStyleSheet);
        case kPict: return ReadPictureGroup();
        case kInfo: return ReadInfoGroup();
        case kField: return ReadField();
        case kFootnote: return ReadWithPlainFormats(&ReadFootnote);
        case kAnnotation: {
            std::int16_t error = MarkerGroup(4, 5, &AnnotationHandler);
            ++R->annotation;
            return error;
        }
        case kAtnid: {
            Top().handler = &RtfControlWord;
            const std::int16_t error = InsertRtfText(ReaderString(18));
            return error ? error : ReadRtfGroupBody();
        }
        case kHeader: case kHeaderf: case kHeaderl: case kHeaderr: return MarkerGroup(6, 7, &RtfControlWord);
        case kFooter: case kFooterf: case kFooterl: case kFooterr: return MarkerGroup(8, 9, &RtfControlWord);
        case kBkmkstart: return MarkerGroup(1, 3, &RtfControlWord);
        case kBkmkend: return MarkerGroup(2, 3, &RtfControlWord);
        case kXe: return MarkerGroup(10, 11, &IndexHandler);
        case kTc: return MarkerGroup(12, 13, &IndexHandler);
        case kNextfile: return ChainNextFile();
        case kTemplate: {
            std::string ignored;
            return ReadGroupText(&ignored);
        }
        default:
            PushBackToken(first);
            return ReadRtfGroupBody();
    }
}

std::int16_t OpenRtfGroup() {
    if (++R->depth > kRtfMaxGroupDepth) {
        --R->depth;
        return -1;
    }
    PushRtfGroup();
    Token first;
    std::int16_t result = RtfNextToken(&first);
    if (!result) result = Destination(first);
    const std::int16_t popped = PopRtfGroup();
    --R->depth;
    return result ? result : popped;
}

// --- Control words of the running text ------------------------------------------------

std::int16_t InsertNumber(std::int32_t n, const char* after) {
    std::string text = std::to_string(n);
    text += after;
    return InsertRtfText(text);
}

Fixed AdvanceOfZero() { return RtfZeroAdvance(Story()->insertionChar); }

std::uint16_t ToggleBit(std::uint16_t code) {
    switch (code) {
        case kB: return 1u << 0;
        case kI: return 1u << 1;
        case kUl: case kUld: case kUldb: return 1u << 2;
        case kOutl: return 1u << 3;
        case kShad: return 1u << 4;
        case kStrike: return 1u << 9;
        case kCaps: return 1u << 10;
        case kScaps: return 1u << 11;
        case kUlw: return 1u << 12;
        default: return 0;
    }
}

std::int16_t LessThanWord() {
    Token token;
    std::int16_t error = RtfNextToken(&token);
    if (error) return error;
    if (token.code != kText) return -1;
    const std::string text = RunText();
    if (text.size() >= 8 && text.compare(0, 5, "ASCII") == 0 && text[7] == '>') {
        std::int32_t value = 0;
        const std::string digits = text.substr(5, 2);
        ParseDecimalInteger(digits.c_str(), &value);
        error = InsertRtfChar(static_cast<std::uint8_t>(value));
        if (error) return error;
        if (text.size() > 8) {
            R->run.assign(text.begin() + 8, text.end());
            PushBackToken(token);
        }
        return 0;
    }
    PushBackToken(token);
    return 0;
}

std::int16_t NewParagraph() {
    std::int16_t error = InsertRtfChar(13);
    if (error) return error;
    const std::int32_t next = FindInMap(R->styleMap, R->paragraphMarks.empty() ? kNoStyle : R->paragraphMarks.back().second);
    if (next < 0) return -1;
    StartRtfParagraphMark(R->insertion);
    return SetRtfStyle(static_cast<std::uint16_t>(next));
}

std::int16_t RtfControlWord(const Token& token) {
    const std::uint16_t code = token.code;
    std::int32_t n = 0;
    std::int16_t error = 0;
    auto need = [&]() { return error = NeedNumber(&n); };
    StoryRecord* s = Story();
    switch (code) {
        case kText: return InsertRtfText(RunText());
        case kOpenBraceSymbol: return InsertRtfChar('{');
        case kCloseBraceSymbol: return InsertRtfChar('}');
        case kBackslash: return InsertRtfChar('\\');
        case kOptionalHyphen: return InsertRtfChar(31);
        case kFormulaSymbol: return InsertRtfChar(6);
        case kNonBreakingHyphen: case kNonBreakingSpace: {
            const std::uint16_t before = s->insertionChar.style;
            s->insertionChar.style = static_cast<std::uint16_t>(before ^ 0x80);
            error = InsertRtfChar(code == kNonBreakingHyphen ? '-' : ' ');
            Story()->insertionChar.style = before;
            return error;
        }
        case kTab: return InsertRtfChar(9);
        case kLine: return InsertRtfChar(7);
        case kColumn: return InsertRtfChar(11);
        case kPage: return InsertRtfChar(12);
        case kPar: case kSect: return NewParagraph();
        case kBullet: return InsertRtfChar(R->mac ? 165 : 149);
        case kEmdash: return InsertRtfChar(R->mac ? 209 : 151);
        case kEndash: return InsertRtfChar(R->mac ? 208 : 150);
        case kLdblquote: return InsertRtfChar(R->mac ? 210 : 147);
        case kRdblquote: return InsertRtfChar(R->mac ? 211 : 148);
        case kLquote: return InsertRtfChar(R->mac ? 212 : 145);
        case kRquote: return InsertRtfChar(R->mac ? 213 : 146);
        case kChpgn:
            SetChar(11, 6);
            error = InsertRtfChar(4);
            SetChar(11, 0);
            return error;
        case kChftn: return InsertNumber(R->footnote, "");
        case kChatn: return InsertNumber(R->annotation, "]");
        case kChdate: case kChtime: {
            char text[256] = {};
            if (code == kChdate) FormatDateString(GetCurrentDateSeconds(), 1, text);
            else FormatTimeString(GetCurrentDateSeconds(), false, text);
            return InsertRtfText(text);
        }
        case kLessThan: return LessThanWord();
        case kPlain: ResetRtfCharacter(); return 0;
        case kF: {
            if (need()) return error;
            const std::int32_t font = FindInMap(R->fontMap, static_cast<std::uint16_t>(n));
            if (font < 0 || n < 0 || n > 0xFFFF) {
                SetParameter(static_cast<std::uint32_t>(n) << 16 | 534);
                return -1;
            }
            SetChar(1, font);
            for (FontSubstitution& sub : R->substitutions)
                if (sub.number == n) sub.used = true;
            return 0;
        }
        case kFs: {
            if (need()) return error;
            // \up and \dn give a distance, not a fraction of the size: a
            // new size keeps the distance the shift stands for.
            const Fixed old = s->insertionChar.size, shift = s->insertionChar.baselineShift, size = HalfPoints(n);
            SetChar(3, size);
            if (shift != 0 && old > 0 && size > 0)
                SetChar(10, static_cast<Fixed>(std::clamp<std::int64_t>(static_cast<std::int64_t>(shift) * old / size,
                                                                        INT32_MIN, INT32_MAX)));
            return 0;
        }
        case kCf: {
            if (need()) return error;
            const std::int32_t colour = n < 0 || n > 0xFFFF ? -1 : FindInMap(R->colorMap, static_cast<std::uint16_t>(n));
            if (colour < 0) {
                SetParameter(static_cast<std::uint32_t>(n) << 16 | 536);
                return -1;
            }
            SetChar(5, colour);
            return 0;
        }
        case kUp: case kDn: {
            if (need()) return error;
            const Fixed size = s->insertionChar.size;
            if (size == 0) return 0;
            const std::int64_t ratio = static_cast<std::int64_t>(HalfPoints(n)) * 65536 / size;
            SetChar(10, static_cast<Fixed>(std::clamp<std::int64_t>(code == kUp ? -ratio : ratio, INT32_MIN, INT32_MAX)));
            return 0;
        }
        case kExpnd: {
            if (need()) return error;
            if (R->mac) {
                n = ((n % 64) + 64) % 64;
                if (n >= 57) n -= 64;
            }
            const Fixed advance = AdvanceOfZero();
            if (advance <= 0) return 0;
            // In floating point: a large count times 50 x 65536 x 65536 leaves 64 bits.
            const double track = static_cast<double>(n) * 50.0 * 65536.0 * 65536.0 / (2.0 * advance);
            SetChar(9, static_cast<Fixed>(std::clamp<double>(std::trunc(track), INT32_MIN, INT32_MAX)));
            return 0;
        }
        case kV: {
            Token next;
            error = RtfNextToken(&next);
            if (error) return error;
            if (next.code == kNumber) Top().hidden = next.value != 0;
            else {
                Top().hidden = true;
                PushBackToken(next);
            }
            return 0;
        }
        case kB: case kI: case kUl: case kUld: case kUldb: case kOutl: case kShad: case kStrike: case kCaps:
        case kScaps: case kUlw: {
            Token next;
            error = RtfNextToken(&next);
            if (error) return error;
            bool on = true;
            if (next.code == kNumber) on = next.value != 0;
            else PushBackToken(next);
            StoryRecord* story = Story();
            if (on) story->insertionChar.style |= ToggleBit(code);
            else story->insertionChar.style = static_cast<std::uint16_t>(story->insertionChar.style & ~ToggleBit(code));
            return 0;
        }
        case kUlnone: s->insertionChar.style = static_cast<std::uint16_t>(s->insertionChar.style & ~0x1004); return 0;
        case kPard: return ResetRtfParagraph();
        case kQl: SetPara(18, 0); return 0;
        case kQc: SetPara(18, 1); return 0;
        case kQr: SetPara(18, 2); return 0;
        case kQj: SetPara(18, 3); return 0;
        case kLi: {
            if (need()) return error;
            Fixed value = Twips(std::max(n, 0));
            value = std::max(value, -s->insertionPara.firstIndent);
            SetPara(26, value);
            return 0;
        }
        case kFi: {
            if (need()) return error;
            SetPara(27, std::max(Twips(n), -s->insertionPara.leftIndent));
            return 0;
        }
        case kRi: if (need()) return error; SetPara(28, Twips(std::max(n, 0))); return 0;
        case kSb: if (need()) return error; SetPara(30, Twips(n)); return 0;
        case kSa: if (need()) return error; SetPara(31, Twips(n)); return 0;
        case kSl: {
            if (need()) return error;
            if (n < 0) {
                SetPara(3, 0);
                SetPara(29, Twips(-static_cast<std::int64_t>(n)));
            } else if (n == 1000) {
                SetPara(3, 0);
                SetPara(29, 0);
            } else {
                const Fixed size = s->insertionChar.size;
                const Fixed v = Twips(n) - size / 5;
                if (size <= v) {
                    SetPara(3, 1);
                    SetPara(29, v - size);
                } else {
                    SetPara(3, 0);
                    SetPara(29, 0);
                }
            }
            return 0;
        }
        case kKeepn: SetPara(1, 1); return 0;
        case kKeep: SetPara(5, 1); SetPara(4, 1); return 0;
        case kBox: SetPara(6, 1); SetPara(7, 1); return 0;
        case kBrdrt: SetPara(6, 1); return 0;
        case kBrdrb: SetPara(7, 1); return 0;
        case kBrdrs: case kBrdrth: case kBrdrhair: {
            const Fixed width = code == kBrdrs ? 1 << 16 : code == kBrdrth ? 12 << 16 : 1 << 15;
            SetPara(32, width);
            SetPara(39, width);
            SetPara(33, 0);
            SetPara(40, 0);
            return 0;
        }
        case kBrdrsh: SetPara(35, 1 << 15); SetPara(42, 1 << 15); SetPara(33, 0); SetPara(40, 0); return 0;
        case kBrdrdb: case kBrdrdot: {
            const std::uint16_t style = RtfListedDashStyle(code == kBrdrdb ? 5 : 1);
            SetPara(32, 1 << 16);
            SetPara(39, 1 << 16);
            SetPara(33, style);
            SetPara(40, style);
            return 0;
        }
        case kBrsp: {
            if (need()) return error;
            Fixed ascent = 0, descent = 0;
            RtfRuleFontOffsets(&ascent, &descent);
            const auto offset = [&](Fixed metric) {
                return static_cast<Fixed>(std::clamp<std::int64_t>(static_cast<std::int64_t>(metric) + Twips(n),
                                                                   INT32_MIN, INT32_MAX));
            };
            SetPara(10, 0);
            SetPara(38, offset(ascent));
            SetPara(11, 0);
            SetPara(45, offset(descent));
            return 0;
        }
        case kS: if (need()) return error; return SetRtfStyle(static_cast<std::uint16_t>(n));
        case kTqc: Top().tabKind = 1; return 0;
        case kTqr: Top().tabKind = 2; return 0;
        case kTqdec: Top().tabKind = 3; return 0;
        case kTldot: Top().tabFill = '.'; return 0;
        case kTlhyph: Top().tabFill = '-'; return 0;
        case kTlth: case kTlul: Top().tabFill = '_'; return 0;
        case kTleq: Top().tabFill = '='; return 0;
        case kTx: {
            if (need()) return error;
            const std::int16_t added = AddRtfTabStop(Top().tabKind, Top().tabFill, Twips(std::max(n, 0)));
            Top().tabKind = 0;
            Top().tabFill = 0;
            return added;
        }
        case kDeff: if (need()) return error; Top().defaultFont = n; return 0;
        case kFtnstart: if (need()) return error; R->footnote = n; return 0;
        case kStar: Top().handler = &SkipRtfToken; return 0;
        case kAbsw: case kCellx: case kCols: case kColsx: case kDeftab: case kDxfrtext: case kFootery: case kGutter:
        case kHeadery: case kLinemod: case kLinestart: case kLinestarts: case kLinex: case kMargb: case kMargl:
        case kMargr: case kMargt: case kPaperh: case kPaperw: case kPgnstart: case kPgnstarts: case kPgnx: case kPgny:
        case kPosx: case kPosy: case kRevbar: case kRevprop: case kTb: case kTrgaph: case kTrleft: case kTrrh:
            return need();
        case kColon: case kBrdrbar: case kBrdrl: case kBrdrr: case kCb: case kCell: case kChftnsep: case kChftnsepc:
        case kClbrdrb: case kClbrdrl: case kClbrdrr: case kClbrdrt: case kClmgf: case kClmrg: case kDefformat:
        case kEnddoc: case kEndnhere: case kEndnotes: case kFacingp: case kFracwidth: case kFtnbj: case kFtncn:
        case kFtnrestart: case kFtnsep: case kFtnsepc: case kFtntj: case kHyphhotz: case kIntbl: case kLandscape:
        case kLinebetcol: case kLinecont: case kLineppage: case kLinerestart: case kMakebackup: case kMargmirror:
        case kNoline: case kPagebb: case kPgncont: case kPgndec: case kPgnlcltr: case kPgnlcrm: case kPgnrestart:
        case kPgnucltr: case kPgnucrm: case kPhcol: case kPhmrg: case kPhpg: case kPosxc: case kPosxi: case kPosxl:
        case kPosxo: case kPosxr: case kPosyb: case kPosyc: case kPosyil: case kPosyt: case kPsover: case kPvmrg:
        case kPvpg: case kRevised: case kRevisions: case kRow: case kSbkcol: case kSbkeven: case kSbknone:
        case kSbkodd: case kSbkpage: case kSbys: case kSectd: case kTitlepg: case kTrowd: case kTrqc: case kTrql:
        case kTrqr: case kVertal: case kVertalc: case kVertalj: case kVertalt: case kWidowctrl:
            return 0;
        case kEnd: return -1;
        default: return SkipNumber();
    }
}

// --- Tables ------------------------------------------------------------------------------

std::int16_t ReadRtfFontEntry(bool* tableEnded) {
    Token token;
    std::int16_t error = RtfNextToken(&token);
    if (error) return error;
    if (token.code == kGroupEnd) {
        *tableEnded = true;
        return 0;
    }
    const bool ownGroup = token.code == kGroupStart;
    if (ownGroup) {
        if (++R->depth > kRtfMaxGroupDepth) return -1;
        PushRtfGroup();
    } else {
        PushBackToken(token);
    }
    std::int32_t number = -1;
    std::string name;
    bool haveName = false;
    for (;;) {
        error = RtfNextToken(&token);
        if (error) break;
        if (token.code == kGroupEnd) {
            if (!ownGroup) {
                PushBackToken(token);  // the table's own end
            }
            break;
        }
        if (token.code == kEnd) {
            error = -1;
            break;
        }
        if (token.code == kF) {
            error = NeedNumber(&number);
            if (error) break;
            continue;
        }
        if (token.code == kFnil || token.code == kFroman || token.code == kFswiss || token.code == kFmodern ||
            token.code == kFscript || token.code == kFdecor || token.code == kFtech)
            continue;
        if (token.code == kText) {
            std::string text = RunText();
            if (text == ";") {
                if (!ownGroup && haveName) break;
                continue;
            }
            bool ends = false;
            if (!text.empty() && text.back() == ';') {
                text.pop_back();
                ends = true;
            }
            name = text.substr(0, 32);
            haveName = true;
            if (ends && !ownGroup) break;
            continue;
        }
        error = DispatchRtfToken(token);
        if (error) break;
    }
    if (ownGroup) {
        const std::int16_t popped = PopRtfGroup();
        --R->depth;
        if (!error) error = popped;
    }
    if (error) return error;
    // An entry without a name is no installed font either: the system font
    // stands for it.
    std::int16_t font = 0;
    FindFontNumberByName(name.c_str(), &font);
    if (font == 0) {
        char systemName[256] = {};
        GetFontNameByNumber(0, systemName);
        if (!systemName[0]) return kStopNoMessage;
        if (std::strcmp(systemName, name.c_str()) != 0)
            R->substitutions.push_back({static_cast<std::uint16_t>(number), false, name});
        FindFontNumberByName(systemName, &font);
    }
    if (number >= 0 && number <= 0xFFFF) R->fontMap.push_back({static_cast<std::uint16_t>(number), static_cast<std::uint32_t>(font)});
    if (number == Top().defaultFont) SetChar(1, font);
    return 0;
}

std::int16_t ReadFontTable() {
    Top().handler = &SkipRtfToken;
    for (;;) {
        bool ended = false;
        const std::int16_t error = ReadRtfFontEntry(&ended);
        if (error || ended) return error;
    }
}

std::int16_t RtfColorEntry(ColorInfoRecord description, std::uint16_t index) {
    Handle list = GetCurrentColorList();
    std::int64_t best = -1;
    ColorId bestId = 0;
    // The walk runs from the last colour to the first; position is the
    // colour's 0-based place in the list, named when it cannot be read.
    std::int32_t position = CountColors(list, 0);
    for (ColorId id = GetLastColorId(list, 0); !(id & kColorIdEndBit); id = GetPreviousColorId(list, 0, id)) {
        --position;
        if (id == 8) continue;
        ColorInfoRecord other{};
        if (FillColorInfo(list, id, &other) != 1) {
            SetParameter(static_cast<std::uint32_t>(position) << 16 | 535);
            return -1;
        }
        std::int64_t distance = 0;
        for (int c = 0; c < 3; ++c) {
            const std::int64_t d = (description.rgb[c] >> 8) - (other.rgb[c] >> 8);
            distance += d * d;
        }
        if (best < 0 || distance < best) {
            best = distance;
            bestId = id;
            if (distance == 0) break;
        }
    }
    if (best >= 0 && (best < 301 || CountColors(list, 0) >= 2000)) {
        R->colorMap.push_back({index, bestId});
        return 0;
    }
    char name[64];
    std::snprintf(name, sizeof name, "RTF R(%X)G(%X)B(%X)", description.rgb[0] >> 8, description.rgb[1] >> 8,
                  description.rgb[2] >> 8);
    description.fixed = 0;  // the byte of flag bit 2: the new colour is not a fixed one
    std::memset(description.name, 0, sizeof description.name);
    std::memcpy(description.name, name, std::strlen(name));
    if (!AddColorFromInfo(&description)) {
        AlertErrorCode(72);
        // The alert's area of the document window is painted at once.
        if (const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot)) sys::UpdateWindow(window);
        return 0;
    }
    const ColorId id = FindColorByName(list, name, 0);
    if (id & kColorIdEndBit) {
        SetParameter(536);
        return -1;
    }
    R->colorMap.push_back({index, id});
    if (index == 0) SetChar(5, id);
    return 0;
}

std::int16_t ReadRtfColorEntries();

// Colours the table added stay whatever comes after, so the menu is rebuilt
// however the table ended.
std::int16_t ReadColorTable() {
    const std::int16_t result = ReadRtfColorEntries();
    if (Hooks.rebuildColorMenu) Hooks.rebuildColorMenu(-1);
    return result;
}

std::int16_t ReadRtfColorEntries() {
    Top().handler = &SkipRtfToken;
    ColorInfoRecord description{};
    auto base = [&]() {
        if (GetColorInfo(1, &description)) return true;
        SetParameter(static_cast<std::uint32_t>(Story()->insertionChar.color) << 16 | 536);
        return false;
    };
    if (!base()) return -1;
    std::uint16_t index = 0;
    for (;;) {
        Token token;
        std::int16_t error = RtfNextToken(&token);
        if (error) return error;
        if (token.code == kGroupEnd) break;
        std::int32_t n = 0;
        if (token.code == kRed || token.code == kGreen || token.code == kBlue) {
            error = NeedNumber(&n);
            if (error) return error;
            // An 8-bit component; larger values are kept to 255.
            const std::uint16_t v = static_cast<std::uint16_t>(std::clamp(n, 0, 255));
            description.rgb[token.code == kRed ? 0 : token.code == kGreen ? 1 : 2] = v;
            continue;
        }
        if (token.code == kText) {
            const std::string text = RunText();
            if (text.empty() || text[0] != ';') return -1;
            for (std::size_t k = 0; k < text.size(); ++k) {
                if (text[k] != ';') continue;
                description.modelNumber = 1;
                for (std::uint16_t& v : description.rgb) v = static_cast<std::uint16_t>((v << 8) | v);
                error = RtfColorEntry(description, index++);
                if (error) return error;
                if (!base()) return -1;
            }
            continue;
        }
        error = token.code == kGroupStart ? DispatchRtfToken(token) : RtfControlWord(token);
        if (error) return error;
    }
    return 0;
}

std::int16_t ReadRtfStyleEntry() {
    StyleEntry entry;
    entry.number = 0;
    bool dropped = false, haveName = false, haveNext = false;
    for (bool first = true;; first = false) {
        Token token;
        std::int16_t error = RtfNextToken(&token);
        if (error) return error;
        if (first && token.code == kStar) {
            // An ignorable entry of a kind the keyword table lacks (a table
            // style of newer writers, numbered apart from \s) is dropped
            // whole: its number would otherwise be taken for a style's.
            Token word;
            error = RtfNextToken(&word);
            if (error) return error;
            if (word.code == kUnknown) return SkipWholeGroup();
            PushBackToken(word);
            Top().handler = &SkipRtfToken;
            continue;
        }
        if (token.code == kGroupEnd) break;
        if (token.code == kEnd) return -1;
        std::int32_t n = 0;
        if (token.code == kS || token.code == kSbasedon || token.code == kSnext) {
            error = NeedNumber(&n);
            if (error) return error;
            const auto v = static_cast<std::uint16_t>(n);
            if (token.code == kS) entry.number = v;
            else if (token.code == kSbasedon) entry.basedOn = v;
            else {
                entry.next = v;
                haveNext = true;
            }
            continue;
        }
        if (token.code == kCs || token.code == kDs) {
            error = NeedNumber(&n);
            if (error) return error;
            dropped = true;
            continue;
        }
        if (token.code == kText) {
            if (haveName) return -1;
            entry.name = RunText();
            haveName = true;
            continue;
        }
        error = DispatchRtfToken(token);
        if (error) return error;
    }
    if (dropped) return 0;
    if (!entry.name.empty()) entry.name.pop_back();
    if (!haveName) entry.name = ReaderString(21);
    entry.name = entry.name.substr(0, 63);
    const StoryRecord* s = Story();
    entry.character = s->insertionChar;
    entry.paragraph = s->insertionPara;
    entry.tabs = InsertionTabStops();
    if (FindInMap(R->styleMap, entry.number) >= 0) return -1;
    if (!haveNext) entry.next = entry.number;
    R->styleMap.push_back({entry.number, entry.next});
    R->styles.push_back(entry);
    if (entry.number == 0) return SetRtfStyle(0);
    return 0;
}

std::int16_t ReadStyleSheet() {
    Top().handler = &RtfControlWord;
    for (;;) {
        Token token;
        std::int16_t error = RtfNextToken(&token);
        if (error) return error;
        if (token.code == kGroupEnd) return 0;
        if (token.code != kGroupStart) return -1;
        if (++R->depth > kRtfMaxGroupDepth) return -1;
        PushRtfGroup();
        error = ReadRtfStyleEntry();
        const std::int16_t popped = PopRtfGroup();
        --R->depth;
        if (error) return error;
        if (popped) return popped;
    }
}

// A picture group: its words describe the picture, hexadecimal text and
// binary runs are its data; at the group's end the picture becomes a box
// anchored at the insertion offset.
std::int16_t ReadPictureGroup() {
    Top().handler = &SkipRtfToken;
    RtfPictureDescription picture;
    bool binary = false;
    std::uint8_t half = 0;
    bool haveHalf = false;
    for (;;) {
        Token token;
        std::int16_t error = RtfNextToken(&token);
        if (error) return error;
        if (token.code == kGroupEnd) break;
        if (token.code == kEnd) return -1;
        std::int32_t n = 0;
        const std::uint16_t code = token.code;
        switch (code) {
            case kPicw: case kPich: case kPicwgoal: case kPichgoal: case kPicscalex: case kPicscaley: case kPiccropl:
            case kPiccropr: case kPiccropt: case kPiccropb: case kWmetafile: case kDibitmap: case kWbitmap:
            case kPmmetafile: case kWbmbitspixel: case kWbmplanes:
            case kWbmwidthbytes: {  // its number is dropped: the system's bitmaps pad rows to 16 bits
                error = NeedNumber(&n);
                if (error) return error;
                switch (code) {
                    case kPicw: picture.pictureWidth = n; break;
                    case kPich: picture.pictureHeight = n; break;
                    case kPicwgoal: picture.goalWidth = n; break;
                    case kPichgoal: picture.goalHeight = n; break;
                    case kPicscalex: picture.scaleX = n; break;
                    case kPicscaley: picture.scaleY = n; break;
                    case kPiccropl: picture.cropLeft = n; break;
                    case kPiccropr: picture.cropRight = n; break;
                    case kPiccropt: picture.cropTop = n; break;
                    case kPiccropb: picture.cropBottom = n; break;
                    case kWmetafile: picture.kind = RtfPictureKind::kMetafile; picture.mappingMode = n; break;
                    case kDibitmap: picture.kind = RtfPictureKind::kDibitmap; break;
                    case kWbitmap: picture.kind = RtfPictureKind::kDeviceBitmap; break;
                    case kPmmetafile: picture.kind = RtfPictureKind::kOs2Metafile; break;
                    case kWbmbitspixel: picture.bitsPerPixel = n; break;
                    case kWbmplanes: picture.planes = n; break;
                    default: break;
                }
                continue;
            }
            case kMacpict: picture.kind = RtfPictureKind::kMacPicture; continue;
            case kPicscaled: picture.scaled = true; continue;
            case kBrdrs: picture.frameWidth = 1 << 16; picture.frameStyle = 0; continue;
            case kBrdrth: picture.frameWidth = 2 << 16; continue;
            case kBrdrsh: picture.frameShade = 1 << 15; continue;
            case kBrdrdb: case kBrdrdot:
                picture.frameWidth = 1 << 16;
                picture.frameStyle = RtfListedDashStyle(code == kBrdrdb ? 5 : 1);
                continue;
            case kBin: {
                error = NeedNumber(&n);
                if (error) return error;
                if (n < 0) return -1;
                binary = true;
                // The binary bytes come straight from the stream, braces and all.
                for (std::int32_t i = 0; i < n; ++i) {
                    while (CountBufferedImportBytes() == 0) {
                        const std::int16_t got = ReadImportStream(&R->cursor);
                        if (got < 0) return got;
                        if (got == 0) return -1;  // the count runs past the end of the stream
                    }
                    picture.data.push_back(static_cast<std::uint8_t>(*R->cursor++));
                }
                continue;
            }
            case kText:
                if (binary) continue;
                for (std::uint8_t b : R->run) {
                    const int digit = HexValue(b);
                    if (digit < 0) continue;
                    if (haveHalf) picture.data.push_back(static_cast<std::uint8_t>(half << 4 | digit));
                    else half = static_cast<std::uint8_t>(digit);
                    haveHalf = !haveHalf;
                }
                continue;
            default:
                error = DispatchRtfToken(token);
                if (error) return error;
        }
    }
    const std::int32_t before = Story()->length;
    TextBoxRecord* box = CurrentTextBox && GetBoxStory(CurrentTextBox) == R->story ? CurrentTextBox : nullptr;
    const std::int16_t made = AnchorRtfPicture(picture, box, R->insertion);
    if (made) return made;
    R->insertion += Story()->length - before;
    SetStorySelection(R->story, R->insertion, R->insertion);
    return 0;
}

// Whether a new style's record matches an existing one: the first 180 bytes
// (name, flags, numbers, tabs and the paragraph attributes up to the rule
// below's offset) but for the working number, which the list sets itself.
// Tab lists are held in handles of their own: their stops are compared.
bool SameStyleRecord(const ParaStyleRecord& existing, ParaStyleRecord candidate, std::uint16_t ownNumber) {
    if (candidate.header.nextStyle == static_cast<std::int16_t>(ownNumber)) candidate.header.nextStyle = existing.header.nextStyle;
    candidate.header.workingNumber = existing.header.workingNumber;
    const Handle mine = candidate.tabs, theirs = existing.tabs;
    const std::int32_t size = mine != kNoHandle ? GetHandleSize(mine) : 0;
    if (size != (theirs != kNoHandle ? GetHandleSize(theirs) : 0)) return false;
    if (size > 0 && std::memcmp(DerefHandle(mine), DerefHandle(theirs), static_cast<std::size_t>(size)) != 0) return false;
    candidate.tabs = existing.tabs;
    return std::memcmp(&existing, &candidate, 180) == 0;
}

// The menus were built for the document before its styles came.
void RebuildRtfStyleSheetMenus(bool processed) {
    if (!processed || !Hooks.rebuildStyleSheetMenus) return;
    Hooks.rebuildStyleSheetMenus(-1);
    Hooks.rebuildStyleSheetMenus(CurrentDocumentSlot);
}

std::int16_t ApplyRtfStyleSheets() {
    std::vector<std::pair<std::uint16_t, std::uint32_t>> local = {{kNoStyle, 0}};
    std::vector<bool> done(R->styles.size(), false);
    std::size_t waiting = 0;
    bool processedAny = false;
    for (;;) {
        waiting = 0;
        std::size_t processed = 0;
        for (std::size_t i = 0; i < R->styles.size(); ++i) {
            if (done[i]) continue;
            const StyleEntry& entry = R->styles[i];
            if (entry.number == kNoStyle) {
                done[i] = true;
                continue;
            }
            const std::int32_t basedOn = FindInMap(local, entry.basedOn);
            if (basedOn < 0) {
                ++waiting;
                continue;
            }
            ParaStyleRecord record{};
            std::strncpy(record.header.name, entry.name.c_str(), kStyleNameBytes - 1);
            record.header.basedOn = static_cast<std::int16_t>(basedOn);
            record.header.nextStyle = static_cast<std::int16_t>(entry.next);
            record.charStyle = -2;  // the style's own character attributes
            record.paragraph = entry.paragraph;
            record.paragraph.tabList = -1;
            record.ownChars = entry.character;
            // The style keeps its own copy of the stops (the document's list takes another).
            struct TabsOwner {
                Handle tabs = kNoHandle;
                ~TabsOwner() { if (tabs != kNoHandle) FreeHandle(tabs); }
            } owner;
            if (!entry.tabs.empty()) {
                const auto bytes = static_cast<std::int32_t>(entry.tabs.size() * sizeof(TabStop));
                owner.tabs = AllocateHandle(bytes);
                if (owner.tabs == kNoHandle) return -108;
                std::memcpy(DerefHandle(owner.tabs), entry.tabs.data(), static_cast<std::size_t>(bytes));
                record.tabs = owner.tabs;
                record.tabCount = static_cast<std::uint16_t>(entry.tabs.size());
            }
            std::int16_t index = -1;
            for (;;) {
                std::uint8_t* existing = nullptr;
                std::int16_t at = 0;
                if (!FindStyleSheetByName(record.header.name, &existing, &at, kNoHandle, true) || !existing) break;
                ParaStyleRecord old;
                std::memcpy(&old, existing, sizeof old);
                if (SameStyleRecord(old, record, entry.number)) {
                    index = at;
                    break;
                }
                // Another definition of that name: the new one is kept beside it.
                std::string starred = "*" + std::string(record.header.name);
                starred.resize(std::min<std::size_t>(starred.size(), kStyleNameBytes - 1));
                if (starred == record.header.name) {
                    // A name of stars alone, as long as a name can be, no
                    // longer changes: the entry takes the style of that name.
                    index = at;
                    break;
                }
                std::memset(record.header.name, 0, sizeof record.header.name);
                std::strncpy(record.header.name, starred.c_str(), kStyleNameBytes - 1);
            }
            const bool added = index < 0;
            if (added && !AddStyleSheet(&index, &record, true)) {
                RebuildRtfStyleSheetMenus(processedAny);  // the styles added so far stay
                return GetMemoryError() ? GetMemoryError() : -108;
            }
            done[i] = true;
            ++processed;
            processedAny = true;
            if (added && entry.next == entry.number && CurrentDocument) {
                // A style followed by itself names its own document number;
                // a style of the document that matched is left as it is.
                auto* stored = reinterpret_cast<ParaStyleRecord*>(DerefHandleAs<std::uint8_t>(CurrentDocument->paragraphStyles) +
                                                                  index * kParaStyleBytes);
                stored->header.nextStyle = static_cast<std::int16_t>(index + 1);
            }
            local.push_back({entry.number, static_cast<std::uint32_t>(index + 1)});
        }
        if (waiting == 0 || processed == 0) break;
    }
    RebuildRtfStyleSheetMenus(processedAny);
    if (waiting > 0) {
        SetParameter(0xFFFF0217);
        return kMessageRtfError;
    }
    const std::int32_t end = R->insertion;
    auto& marks = R->paragraphMarks;
    for (std::size_t k = marks.size(); k-- > 0;) {
        const std::int32_t mapped = FindInMap(local, marks[k].second);
        if (mapped < 0) {
            SetParameter(static_cast<std::uint32_t>(marks[k].second) << 16 | 535);
            return kMessageRtfError;
        }
        const std::int32_t from = marks[k].first;
        const std::int32_t to = k + 1 < marks.size() ? marks[k + 1].first : end;
        if (from > to) continue;
        SetStorySelection(R->story, from, std::min(to, Story()->length));
        SetParaAttribute(R->story, 55, mapped, nullptr);
    }
    SetStorySelection(R->story, end, end);
    return 0;
}

void ReportRtfFontSubstitutions() {
    for (const FontSubstitution& sub : R->substitutions) {
        if (!sub.used) continue;
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(sub.name.c_str()),
                         reinterpret_cast<std::intptr_t>(ReaderString(0).c_str()), 0);
        AlertErrorCode(kMessageRtfUnknownFont);
    }
    R->substitutions.clear();
}

std::int16_t ReadStream() {
    Token token;
    std::int16_t error = RtfNextToken(&token);
    R->mac = false;
    if (error || token.code != kGroupStart) return 0;
    error = RtfNextToken(&token);
    if (error) return 0;
    if (token.code == kRtf) {
        error = RtfNextToken(&token);
        if (error || token.code != kNumber) return 0;
    } else {
        PushBackToken(token);
    }
    error = RtfNextToken(&token);
    if (error) return 0;
    if (token.code == kMac) R->mac = true;
    else if (token.code != kAnsi && token.code != kPc && token.code != kPca) PushBackToken(token);
    SetParameter(0);
    R->bodyRead = true;
    const std::int16_t result = ReadRtfGroupBody();
    if (result == -1) {
        SetMessageParams(kMessageUnitPlain, 0, static_cast<std::int32_t>(R->messageParameter), 0, 0);
        return AlertErrorCode(kMessageRtfError);
    }
    return 0;
}

}  // namespace

void SetRtfReaderHooks(const RtfReaderHooks& hooks) { Hooks = hooks; }

Fixed RtfZeroAdvance(const CharAttributeSet& attributes) {
    TextBoxRecord* box = CurrentTextBox;
    if (box) EnterTextBoxContext(box);
    const CharFormatRecord saved = CurrentTextFormats.character;
    // The font's own advance: tracking is what is being counted.
    CurrentTextFormats.character.attributes = attributes;
    CurrentTextFormats.character.attributes.track = 0;
    PrepareFormatFont();
    const Fixed advance = GetCharAdvance('0');
    CurrentTextFormats.character = saved;
    PrepareFormatFont();
    if (box) LeaveTextBoxContext();
    return advance;
}

void RtfRuleFontOffsets(Fixed* ascent, Fixed* descent) {
    *ascent = *descent = 0;
    if (!CurrentPort()) return;
    std::int16_t up = 0, down = 0;
    GetFontInfo(&up, &down, nullptr, nullptr);
    const Fixed scale = CurrentDocument && CurrentDocument->settings.viewScale > 0 ? CurrentDocument->settings.viewScale
                                                                                    : kFixedOne;
    *ascent = FixedDivide(IntToFixed(up), scale);
    *descent = FixedDivide(IntToFixed(down), scale);
}

std::int32_t RtfKeywordLength(const std::uint8_t* record) {
    std::int32_t length = 1;
    while (length < 20 && record[length] != ' ' && record[length] != 0) ++length;
    return length;
}

std::int16_t RtfImport(const void* source, Handle story, std::uint8_t convertQuotes, std::uint8_t includeStyleSheets) {
    if (!source || !DerefStory(story)) return -50;
    Reader reader;
    Reader* const outer = R;
    R = &reader;
    reader.story = story;
    reader.convertQuotes = convertQuotes != 0;
    reader.includeStyleSheets = includeStyleSheets != 0;
    reader.fromMemory = *static_cast<const std::uint8_t*>(source) == kMemoryImportSource;
    reader.insertion = DerefStory(story)->selectionEnd;
    SetStorySelection(story, reader.insertion, reader.insertion);
    Frame outermost;
    outermost.handler = &RtfControlWord;
    reader.frames.push_back(outermost);
    reader.styleMap.push_back({kNoStyle, kNoStyle});
    reader.paragraphMarks.push_back({reader.insertion, kNoStyle});
    SetRtfStyle(kNoStyle);
    std::int16_t result = 0;
    PushRtfGroup();
    if (ResetRtfParagraph() == 0) ResetRtfCharacter();
    reader.paragraphInStep = true;
    if (!LoadReaderStrings()) {
        R = outer;
        return AlertErrorCode(kErrorMissingResource);
    }
    FileSpec file{};
    const void* added = source;
    if (!reader.fromMemory) {
        const char* path = static_cast<const char*>(source);
        if (std::strlen(path) >= sizeof file.name) {
            R = outer;
            return -50;
        }
        std::strncpy(file.name, path, sizeof file.name - 1);
        reader.folder = std::filesystem::path(path).parent_path().string();
        added = &file;
    }
    std::int16_t error = OpenImportStream('\\', 2560, 5120);
    if (!error) error = AddImportSource(added);
    if (!error && !LoadRtfKeywords()) {
        SetParameter(256);
        error = -1;
    }
    if (!error) {
        reader.cursor = GetImportCursor();
        result = ReadStream();
    } else if (error == -1) {
        result = AlertErrorCode(kMessageRtfError);
    }
    StartRtfParagraphMark(reader.insertion);
    reader.insertion += reader.suffixCount;
    SetStorySelection(story, reader.insertion, reader.insertion);
    CloseImportStream();
    // A story whose paragraph formats were set ends the imported text with
    // a paragraph of its own, so that the last paragraph's format stays
    // with the text the stream gave it.
    if (reader.bodyRead && (DerefStory(story)->flagByte & kStoryFormatChanged)) {
        static constexpr std::uint8_t kReturn = 13;
        if (const std::int16_t inserted = InsertAt(&kReturn, 1, true)) result = AlertErrorCode(inserted);
    }
    reader.frames.resize(1);
    if (reader.includeStyleSheets) {
        const std::int16_t applied = ApplyRtfStyleSheets();
        if (applied) result = AlertErrorCode(applied);
    }
    ReportRtfFontSubstitutions();
    R = outer;
    return result;
}

std::int16_t RtfImportFromMemory(Handle block, Handle story, std::uint8_t convertQuotes,
                                 std::uint8_t includeStyleSheets) {
    if (GetHandleSize(block) <= 0) {
        const std::int16_t error = GetMemoryError();
        if (error) AlertErrorCode(error);
        return error;
    }
    MemoryImportSourceRecord source{};
    source.marker = kMemoryImportSource;
    source.block = block;
    return RtfImport(&source, story, convertQuotes, includeStyleSheets);
}

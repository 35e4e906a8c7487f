// String utilities.
#include "platform/string_utils.h"

#include <cstring>
#include <map>
#include <string>

#include "platform/resource_manager.h"

std::uint8_t LowerCaseChar(std::uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<std::uint8_t>(c + 0x20);
    switch (c) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return c;
    }
}

std::uint8_t UpperCaseChar(std::uint8_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<std::uint8_t>(c - 0x20);
    switch (c) {
        case 0x9A: return 0x8A;
        case 0x9C: return 0x8C;
        case 0x9E: return 0x8E;
        case 0xFF: return 0x9F;
        default: return c;
    }
}

int CompareSystemText(const char* a, const char* b) {
    auto* x = reinterpret_cast<const std::uint8_t*>(a);
    auto* y = reinterpret_cast<const std::uint8_t*>(b);
    while (*x && *x == *y) ++x, ++y;
    return (*x > *y) - (*x < *y);
}

int CompareSystemTextNoCase(const char* a, const char* b) {
    auto* x = reinterpret_cast<const std::uint8_t*>(a);
    auto* y = reinterpret_cast<const std::uint8_t*>(b);
    while (*x && LowerCaseChar(*x) == LowerCaseChar(*y)) ++x, ++y;
    std::uint8_t cx = LowerCaseChar(*x), cy = LowerCaseChar(*y);
    return (cx > cy) - (cx < cy);
}

bool EqualPascalStrings(const std::uint8_t* a, const std::uint8_t* b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

int ComparePascalStrings(const std::uint8_t* a, const std::uint8_t* b) {
    int common = a[0] < b[0] ? a[0] : b[0];
    for (int i = 1; i <= common; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return a[0] == b[0] ? 0 : (a[0] < b[0] ? -1 : 1);
}

int ComparePascalPrefix(const std::uint8_t* a, const std::uint8_t* b, std::int32_t limit) {
    std::int32_t common = std::min<std::int32_t>(limit, std::min<std::int32_t>(a[0], b[0]));
    for (std::int32_t i = 1; i <= common; ++i)
        if (a[i] != b[i]) return static_cast<std::int8_t>(a[i]) - static_cast<std::int8_t>(b[i]);
    return a[0] - b[0];
}

std::uint8_t* CopyPascalString(std::uint8_t* destination, const std::uint8_t* source) {
    std::memmove(destination, source, static_cast<std::size_t>(source[0]) + 1);
    return destination + source[0] + 1;
}

void CopyPascalStringMax(std::uint8_t* destination, const std::uint8_t* source, std::int32_t limit) {
    std::int32_t length = std::min<std::int32_t>(source[0], limit < 0 ? 0 : limit);
    std::memmove(destination + 1, source + 1, static_cast<std::size_t>(length));
    destination[0] = static_cast<std::uint8_t>(length);
}

void AppendPascalString(std::uint8_t* destination, const std::uint8_t* source) {
    std::int32_t room = 255 - destination[0];
    std::int32_t length = std::min<std::int32_t>(source[0], room);
    std::memmove(destination + 1 + destination[0], source + 1, static_cast<std::size_t>(length));
    destination[0] = static_cast<std::uint8_t>(destination[0] + length);
}

void PascalToCInPlace(std::uint8_t* string) {
    std::uint8_t length = string[0];
    std::memmove(string, string + 1, length);
    string[length] = 0;
}

void CToPascalInPlace(std::uint8_t* string) {
    std::size_t length = std::strlen(reinterpret_cast<char*>(string));
    if (length > 255) length = 255;
    std::memmove(string + 1, string, length);
    string[0] = static_cast<std::uint8_t>(length);
}

char* CopyPascalToCString(char* destination, const std::uint8_t* source) {
    std::memmove(destination, source + 1, source[0]);
    destination[source[0]] = 0;
    return destination + source[0];
}

std::uint8_t* CopyCToPascalString(std::uint8_t* destination, const char* source) {
    std::size_t length = std::strlen(source);
    if (length > 255) length = 255;
    std::memmove(destination + 1, source, length);
    destination[0] = static_cast<std::uint8_t>(length);
    return destination + 1 + length;
}

const char* SkipPastString(const char* string) { return string + std::strlen(string) + 1; }

void AppendCharToString(char* string, char character) {
    std::size_t length = std::strlen(string);
    string[length] = character;
    string[length + 1] = 0;
}

int CompareLoweredStrings(char* a, char* b) {
    for (char* p = a; *p; ++p) *p = static_cast<char>(LowerCaseChar(static_cast<std::uint8_t>(*p)));
    for (char* p = b; *p; ++p) *p = static_cast<char>(LowerCaseChar(static_cast<std::uint8_t>(*p)));
    return CompareSystemTextNoCase(a, b);
}

std::int32_t CopyStringBounded(const char* source, std::int32_t size, char* destination) {
    if (!source) source = "";
    std::int32_t length = static_cast<std::int32_t>(std::strlen(source));
    if (!destination || size < 1) return length + 1;
    std::int32_t copied = length < size - 1 ? length : size - 1;
    std::memmove(destination, source, static_cast<std::size_t>(copied));
    destination[copied] = 0;
    return copied + 1;
}

int CompareTextSpans(const char* a, std::int32_t lengthA, const char* b, std::int32_t lengthB) {
    std::string x(a, static_cast<std::size_t>(lengthA > 0 ? lengthA : 0));
    std::string y(b, static_cast<std::size_t>(lengthB > 0 ? lengthB : 0));
    return CompareSystemTextNoCase(x.c_str(), y.c_str());
}

std::int32_t ParseDecimalInteger(const char* text, std::int32_t* value) {
    std::int64_t result = 0;
    bool negative = false;
    if (text) {
        while (*text == ' ' || *text == '\t') ++text;
        if (*text == '+' || *text == '-') negative = *text++ == '-';
        for (; *text >= '0' && *text <= '9'; ++text) {
            result = result * 10 + (*text - '0');
            if (result > 0x80000000LL) result = 0x80000000LL;  // saturate rather than wrap
        }
    }
    if (negative) result = -result;
    if (result > 0x7FFFFFFF) result = 0x7FFFFFFF;
    std::int32_t out = static_cast<std::int32_t>(result);
    if (value) *value = out;
    return out;
}

namespace {
bool IsLetter(std::uint8_t c) { return LowerCaseChar(c) != UpperCaseChar(c) || c == 0xDF; }
bool IsUpper(std::uint8_t c) { return IsLetter(c) && LowerCaseChar(c) != c; }
}  // namespace

void MatchCasePattern(std::uint8_t* word, const std::uint8_t* model) {
    int length = model[0];
    if (length == 0) return;
    int uppers = 0;
    for (int i = 1; i <= length; ++i) {
        if (!IsLetter(model[i])) return;
        if (IsUpper(model[i])) ++uppers;
    }
    if (uppers == length) {
        for (int i = 1; i <= word[0]; ++i) word[i] = UpperCaseChar(word[i]);
    } else if (uppers == 0) {
        for (int i = 1; i <= word[0]; ++i) word[i] = LowerCaseChar(word[i]);
    } else if (uppers == 1 && IsUpper(model[1])) {
        for (int i = 1; i <= word[0]; ++i) word[i] = i == 1 ? UpperCaseChar(word[i]) : LowerCaseChar(word[i]);
    }
}

namespace {

struct DefaultTables {
    std::uint8_t lower[256], upper[256], classes[256], none[256];
    DefaultTables() {
        for (int c = 0; c < 256; ++c) {
            auto b = static_cast<std::uint8_t>(c);
            lower[c] = LowerCaseChar(b);
            upper[c] = UpperCaseChar(b);
            classes[c] = static_cast<std::uint8_t>((IsLetter(b) ? kCharClassLetter : 0) | (IsUpper(b) ? kCharClassUpper : 0));
            none[c] = 0;
        }
    }
};

struct TableState {
    std::map<std::int16_t, LanguageCharTables> byLanguage;
    std::int16_t defaultLanguage = -1;
    LanguageCharTables current{};
    bool selected = false;
    std::int16_t lastFont = 0, lastLanguage = 0, lastScript = 0;
    FontScriptReader scriptReader = nullptr;
};

const DefaultTables& Defaults() {
    static const DefaultTables tables;
    return tables;
}

TableState& Tables() {
    static TableState state;
    if (!state.current.table[0]) {
        const DefaultTables& d = Defaults();
        state.current = LanguageCharTables{{d.lower, d.upper, d.classes, d.none, d.none, d.none}};
    }
    return state;
}

}  // namespace

void RegisterLanguageCharTables(std::int16_t language, const LanguageCharTables& tables) {
    TableState& state = Tables();
    state.byLanguage[language] = tables;
    if (state.defaultLanguage < 0) state.defaultLanguage = language;
    state.selected = false;
}

void SetFontScriptReader(FontScriptReader reader) { Tables().scriptReader = reader; }

void SelectLanguageCharTables(std::int16_t font, std::int16_t language, std::int16_t script) {
    TableState& state = Tables();
    if (state.selected && font == state.lastFont && language == state.lastLanguage && script == state.lastScript)
        return;
    state.selected = true;
    state.lastFont = font;
    state.lastLanguage = language;
    state.lastScript = script;
    std::int16_t effectiveScript = script;
    if (effectiveScript == 0 && state.scriptReader) effectiveScript = state.scriptReader(font);
    if (effectiveScript == 6) language = 20;
    auto found = state.byLanguage.find(language);
    if (found == state.byLanguage.end()) found = state.byLanguage.find(state.defaultLanguage);
    const DefaultTables& d = Defaults();
    LanguageCharTables chosen{{d.lower, d.upper, d.classes, d.none, d.none, d.none}};
    if (found != state.byLanguage.end())
        for (int i = 0; i < 6; ++i)
            if (found->second.table[i]) chosen.table[i] = found->second.table[i];
    state.current = chosen;
}

const std::uint8_t* GetCurrentCharTable(int which) {
    if (which < 0 || which > 5) return nullptr;
    return Tables().current.table[which];
}

std::int32_t SubstituteCaretParam(char* text, std::int32_t bufferSize, char digit, const char* replacement) {
    if (!text || bufferSize < 1) return 0;
    if (!replacement) replacement = "";
    std::size_t length = strnlen(text, static_cast<std::size_t>(bufferSize));
    std::string original(text, length);
    if (static_cast<std::int32_t>(length) + 1 > bufferSize && std::strlen(replacement) > 2) return bufferSize;
    std::string result;
    for (std::size_t i = 0; i < original.size(); ++i) {
        if (original[i] == '^' && i + 1 < original.size() && original[i + 1] == digit) {
            result += replacement;
            ++i;
        } else {
            result += original[i];
        }
    }
    if (static_cast<std::int32_t>(result.size()) > bufferSize - 1) result.resize(static_cast<std::size_t>(bufferSize - 1));
    std::memcpy(text, result.c_str(), result.size() + 1);
    return static_cast<std::int32_t>(result.size()) + 1;
}

std::int32_t SubstituteCaretParamTruncated(char* text, std::int32_t bufferSize, char digit, const char* replacement) {
    if (!text || bufferSize < 1) return 0;
    if (!replacement) replacement = "";
    std::size_t length = strnlen(text, static_cast<std::size_t>(bufferSize));
    int count = 0;
    for (std::size_t i = 0; i + 1 < length; ++i)
        if (text[i] == '^' && text[i + 1] == digit) {
            ++count;
            ++i;
        }
    std::string cut = replacement;
    if (count > 0) {
        std::int64_t room = (static_cast<std::int64_t>(bufferSize) - 1 - (static_cast<std::int64_t>(length) - 2 * count)) / count;
        if (static_cast<std::int64_t>(cut.size()) > room) cut = room > 3 ? cut.substr(0, static_cast<std::size_t>(room - 3)) + "..." : std::string();
    }
    return SubstituteCaretParam(text, bufferSize, digit, cut.c_str());
}

namespace {
constexpr std::int16_t kNameList = 545;

std::int32_t FillName(std::int16_t entry, const char* first, const char* second, char* buffer, std::int32_t size) {
    char text[512];
    std::int32_t copied = CopyStringBounded(GetIndexedString(kNameList, entry).c_str(), sizeof text, text);
    if (first) SubstituteCaretParam(text, sizeof text, '1', first);
    if (second) SubstituteCaretParam(text, sizeof text, '2', second);
    (void)copied;
    return CopyStringBounded(text, size, buffer);
}
}  // namespace

std::int32_t MakeNewItemName(std::int16_t kind, std::int32_t number, char* buffer, std::int32_t size) {
    if (kind < 0 || kind > 7) return CopyStringBounded("", size, buffer);
    if (number == 1) return FillName(static_cast<std::int16_t>(kind + 3), nullptr, nullptr, buffer, size);
    std::string digits = std::to_string(number);
    return FillName(static_cast<std::int16_t>(kind + 12), digits.c_str(), nullptr, buffer, size);
}

std::int32_t MakeCopyName(const char* name, std::int32_t copyNumber, char* buffer, std::int32_t size) {
    if (copyNumber <= 0) return CopyStringBounded(name, size, buffer);
    if (copyNumber == 1) return FillName(1, name, nullptr, buffer, size);
    std::string digits = std::to_string(copyNumber);
    return FillName(2, name, digits.c_str(), buffer, size);
}

std::int32_t GetCopyNameBase(const char* name, char* buffer, std::int32_t size) {
    CopyStringBounded(name, size, buffer);
    return 0;
}

namespace {
bool IsSeparator(char c, bool slash) { return c == '\\' || c == ':' || (slash && c == '/'); }
const char* AfterLastSeparator(const char* path, bool slash) {
    const char* after = path;
    for (const char* p = path; *p; ++p)
        if (IsSeparator(*p, slash)) after = p + 1;
    return after;
}
}  // namespace

void StripFolderFromPath(char* path) {
    if (!path) return;
    const char* name = AfterLastSeparator(path, true);
    std::memmove(path, name, std::strlen(name) + 1);
}

void CopyFileNamePart(const char* path, char* buffer) {
    if (!path || !buffer) return;
    const char* name = AfterLastSeparator(path, true);
    std::memmove(buffer, name, std::strlen(name) + 1);
}

std::int32_t TruncateToFolderPath(char* path) {
    if (!path) return 0;
    const char* after = AfterLastSeparator(path, true);
    std::int32_t length = static_cast<std::int32_t>(after - path);
    path[length] = 0;
    return length;
}

namespace {
char gEncoded[9];
}

const char* EncodeWordAsText(std::uint32_t value) {
    for (int i = 0; i < 8; ++i) gEncoded[i] = static_cast<char>('0' + ((value >> (28 - 4 * i)) & 0xF));
    gEncoded[8] = 0;
    return gEncoded;
}

void DecodeWordFromText(std::uint32_t* value) {
    if (!value) return;
    std::uint32_t result = *value;
    for (int i = 0; i < 8; ++i) result = result * 16 + static_cast<std::uint32_t>(gEncoded[i] - '0');
    *value = result;
}

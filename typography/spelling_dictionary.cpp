#include "typography/spelling_dictionary.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/file_manager.h"
#include "platform/folders.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "shell/language_modules.h"
#include "text/story.h"
#include "ui/pending_error.h"
#include "ui/program_languages.h"

namespace {

constexpr std::int16_t kStartupStrings = 500;
constexpr std::int16_t kDictionaryNameString = 1;

struct MainDictionary {
    std::int16_t file = 0;
    Handle header = kNoHandle;
    Handle buffer = kNoHandle;
    std::int32_t fileLength = 0;
    std::uint8_t common = 0;     // C
    std::int32_t pairCount = 0;  // P
    std::int32_t pairTable = 0, suffixIndex = 0, suffixStrings = 0, wordChars = 0, letterIndex = 0;
    std::uint32_t blocks[27] = {};
    // The block in the buffer.
    std::uint8_t letter = 0;
    std::int32_t base = 0;  // the file offset of the buffer's first byte
    std::int32_t position = 0, limit = 0, remaining = 0, count = 0;
    std::int32_t shared = 0;  // carried by the last terminator
    std::uint8_t previous[kDictionaryLongestWord + 1] = {};
    std::int32_t previousLength = 0;
};
MainDictionary gMain;

std::uint16_t Read16(const std::uint8_t* p, bool bigEndian) {
    return bigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}
std::uint32_t Read32(const std::uint8_t* p, bool bigEndian) {
    return bigEndian ? std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]
                     : std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// The tables of a header whose checksum, magic and version are right: every
// offset and every table must lie inside the header area, the letter index
// must rise and end inside the file. False leaves gMain's tables unset.
bool TakeTables(const std::uint8_t* h, bool big) {
    const std::int32_t pairs = h[15];
    if (pairs > kDictionaryCodeLimit) return false;
    const auto offset = [&](int at) { return static_cast<std::int16_t>(Read16(h + at, big)); };
    const std::int32_t pairTable = offset(16), suffixIndex = offset(18), suffixStrings = offset(20),
                       wordChars = offset(22), letterIndex = offset(24);
    const auto inside = [](std::int32_t at, std::int32_t size) {
        return at >= kDictionaryHeaderSize && size >= 0 && at + size <= kDictionaryHeaderArea;
    };
    if (!inside(pairTable, 2 * (kDictionaryCodeLimit - pairs)) || !inside(suffixIndex, kDictionarySuffixCount) ||
        !inside(suffixStrings, 0) || !inside(wordChars, 256) || !inside(letterIndex, 27 * 4))
        return false;
    for (int k = 0; k < kDictionarySuffixCount; ++k) {
        std::int32_t at = suffixStrings + h[suffixIndex + k];
        for (;; ++at) {
            if (at >= kDictionaryHeaderArea) return false;
            if (h[at] & 0x80) break;
        }
    }
    std::uint32_t blocks[27];
    for (int k = 0; k < 27; ++k) blocks[k] = Read32(h + letterIndex + 4 * k, big);
    if (blocks[0] < static_cast<std::uint32_t>(letterIndex + 27 * 4) || blocks[0] > kDictionaryHeaderArea) return false;
    for (int k = 1; k < 27; ++k)
        if (blocks[k] < blocks[k - 1]) return false;
    if (blocks[26] > static_cast<std::uint32_t>(gMain.fileLength)) return false;
    gMain.common = h[14];
    gMain.pairCount = pairs;
    gMain.pairTable = pairTable;
    gMain.suffixIndex = suffixIndex;
    gMain.suffixStrings = suffixStrings;
    gMain.wordChars = wordChars;
    gMain.letterIndex = letterIndex;
    std::memcpy(gMain.blocks, blocks, sizeof blocks);
    return true;
}

std::int16_t CheckHeader(const std::uint8_t* h) {
    const bool big = std::memcmp(h, "VDCT", 4) == 0;
    const bool little = std::memcmp(h, "DCT\0", 4) == 0;
    std::uint16_t sum = 0;
    for (int at = 0; at <= 12; at += 2) sum = static_cast<std::uint16_t>(sum + Read16(h + at, big));
    if (sum == 0 && (big || little) && h[4] == kDictionaryVersion && Read32(h + 8, big) == 0 && TakeTables(h, big))
        return 0;
    bool needsModule = true;
    for (int at = 12; at < 48; ++at) needsModule = needsModule && h[at] == 0x18;
    return needsModule ? kSpellMessageNeedsModule : kSpellMessageBadFormat;
}

std::uint8_t* Header() { return DerefHandleAs<std::uint8_t>(gMain.header); }
std::uint8_t* Buffer() { return DerefHandleAs<std::uint8_t>(gMain.buffer); }

// The language to check: the insertion paragraph language of the current
// box's story, or the default language (the interface language's, which the
// preferences keep) without a box; text that names no language is checked
// in the program's own.
std::int16_t CurrentSpellingLanguage() {
    std::int16_t language = GetInterfaceLanguage();
    if (CurrentTextBox != nullptr) {
        if (const StoryRecord* story = DerefStory(GetBoxStory(reinterpret_cast<ItemRecord*>(CurrentTextBox))))
            language = story->insertionPara.language;
    }
    if (language < 0) language = GetProgramLanguage();
    return language;
}

// Makes sure the buffer has a whole entry at the position: refills when the
// position passed the limit.
std::int16_t EnsureEntry() {
    if (gMain.position < gMain.limit || gMain.remaining == 0) return 0;
    const std::int32_t moved = gMain.limit;
    const std::int16_t error =
        RefillWordBuffer(gMain.file, Buffer(), &gMain.limit, &gMain.position, &gMain.remaining, &gMain.count);
    if (error == 0) gMain.base += moved;
    return error;
}

// Whether the block's own entries are used up: what follows it is read as
// look-ahead only, and an entry there may be cut short.
bool BlockEnded() {
    return gMain.base + gMain.position >= static_cast<std::int32_t>(gMain.blocks[gMain.letter - 'a' + 1]);
}

// Expands one code byte into out (at most two characters); the count written.
int ExpandCode(std::uint8_t code, std::uint8_t* out) {
    const std::uint8_t c = code ^ kDictionaryCodeMask;
    if (c < gMain.pairCount) {
        out[0] = c ^ 0x60;
        out[1] = gMain.common;
        return 2;
    }
    if (c < kDictionaryCodeLimit) {
        const std::uint8_t* pair = Header() + gMain.pairTable + 2 * (c - gMain.pairCount);
        out[0] = pair[0];
        out[1] = pair[1];
        return 2;
    }
    out[0] = c;
    return 1;
}

}  // namespace

std::int16_t CompareKeyStrings(const std::uint8_t* a, const std::uint8_t* b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<std::int16_t>(*a - *b);
}

std::int16_t RefillWordBuffer(std::int16_t file, std::uint8_t* buffer, std::int32_t* limit, std::int32_t* position,
                              std::int32_t* remaining, std::int32_t* count) {
    const std::int32_t moved = *limit;
    std::memmove(buffer, buffer + moved, kWordBufferCarry);
    std::int32_t piece = std::min(kWordBufferSize - kWordBufferCarry, *remaining);
    const FileError error = ReadFromFile(file, &piece, buffer + kWordBufferCarry);
    if (error != 0) return error;
    *remaining -= piece;
    *position -= moved;
    *count = kWordBufferCarry + piece;
    *limit = *remaining == 0 ? kWordBufferSize : kWordBufferSize - kWordBufferCarry;
    return 0;
}

void GetMainDictionaryName(std::int16_t language, char* buffer, std::int32_t size) {
    // A language served by an interface language module takes the dictionary
    // that module's own string list names, never the module file itself.
    const std::string modulePath = GetLanguageModulePath(language);
    std::string name;
    if (!modulePath.empty()) {
        const std::int16_t current = GetCurrentResourceFile();
        const bool autoLoad = GetResourceAutoLoad();
        SetResourceAutoLoad(false);
        const std::int16_t file = OpenResourceFileOnVolume(modulePath.c_str(), 0, 1);
        SetResourceAutoLoad(autoLoad);
        if (file > 0) {
            name = GetIndexedString(kStartupStrings, kDictionaryNameString);
            CloseResourceFile(file);
        }
        SetCurrentResourceFile(current);
    }
    if (name.empty()) name = GetIndexedString(kStartupStrings, kDictionaryNameString);
    CopyStringBounded(name.c_str(), size, buffer);
}

std::int16_t OpenMainDictionary() {
    char name[256];
    GetMainDictionaryName(CurrentSpellingLanguage(), name, sizeof name);
    char path[1024];
    MakeSpecialFolderPath(path, name, kFolderProgram);
    const std::int16_t result = OpenMainDictionaryFile(path);
    if (result == kSpellMessageNotFound) SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(name), 0, 0);
    return result;
}

std::int16_t OpenMainDictionaryFile(const char* name) {
    CloseMainDictionary();
    gMain.header = AllocateHandleClear(kDictionaryHeaderArea);
    if (gMain.header == kNoHandle) return kMemoryFull;
    LockHandle(gMain.header);
    FileError error = OpenFileInFolder(name, 0, &gMain.file, kPermissionRead);
    if (error == kErrorFileNotFound) {
        const char* bare = name;
        for (const char* p = name; *p; ++p)
            if (*p == '/') bare = p + 1;
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(bare), 0, 0);
        gMain.file = 0;
        CloseMainDictionary();
        return kSpellMessageNotFound;
    }
    if (error == 0) error = GetFileLength(gMain.file, &gMain.fileLength);
    std::int32_t count = kDictionaryHeaderArea;
    if (error == 0) error = ReadFromFile(gMain.file, &count, Header());
    std::int16_t result = error;
    if (result == 0) result = CheckHeader(Header());
    if (result != 0) {
        CloseMainDictionary();
        return result;
    }
    gMain.buffer = AllocateHandle(kWordBufferSize);
    if (gMain.buffer == kNoHandle) {
        CloseMainDictionary();
        return kMemoryFull;
    }
    LockHandle(gMain.buffer);
    return 0;
}

void CloseMainDictionary() {
    if (gMain.file != 0) CloseFileReference(gMain.file);
    if (gMain.header != kNoHandle) FreeHandle(gMain.header);
    if (gMain.buffer != kNoHandle) FreeHandle(gMain.buffer);
    gMain = MainDictionary{};
}

bool IsMainDictionaryOpen() { return gMain.file != 0; }

std::uint8_t* GetDictionaryWordCharTable() {
    return gMain.header == kNoHandle ? nullptr : Header() + gMain.wordChars;
}

std::int16_t ReadDictionaryBlock(std::uint8_t letter, std::int32_t lookAhead) {
    if (gMain.file == 0 || letter < 'a' || letter > 'z') return kErrorBadParameter;
    const int k = letter - 'a';
    const std::int32_t start = static_cast<std::int32_t>(gMain.blocks[k]);
    std::int32_t amount = static_cast<std::int32_t>(gMain.blocks[k + 1]) - start + lookAhead;
    amount = std::min(amount, gMain.fileLength - start);
    gMain.letter = 0;
    FileError error = SetFilePosition(gMain.file, 1, start);
    if (error != 0) return error;
    std::int32_t piece = std::min(amount, kWordBufferSize);
    error = ReadFromFile(gMain.file, &piece, Buffer());
    if (error != 0) return error;
    gMain.count = piece;
    gMain.remaining = amount - piece;
    gMain.base = start;
    gMain.position = 0;
    gMain.limit = gMain.remaining > 0 ? kWordBufferSize - kWordBufferCarry : kWordBufferSize;
    gMain.shared = 0;
    gMain.previousLength = 0;
    gMain.letter = letter;
    return 0;
}

std::uint8_t GetDictionaryBlockLetter() { return gMain.letter; }

std::int32_t PeekSharedPrefix() { return gMain.shared; }

std::int16_t DecodeDictionaryEntry(std::uint8_t* word, std::int32_t* length) {
    *length = 0;
    if (const std::int16_t error = EnsureEntry(); error != 0) return error;
    const std::uint8_t* data = Buffer();
    if (gMain.position >= gMain.count || data[gMain.position] == 0 || BlockEnded()) return 0;
    std::int32_t n = std::min(gMain.shared, gMain.previousLength);
    std::memcpy(word, gMain.previous, static_cast<std::size_t>(n));
    std::int32_t at = gMain.position;
    for (;; ++at) {
        if (at >= gMain.count) return kSpellMessageBadFormat;  // an entry without its terminator
        const std::uint8_t byte = data[at];
        if (byte & 0x80) break;
        std::uint8_t chars[2];
        const int got = ExpandCode(byte, chars);
        if (n + got > kDictionaryLongestWord) return kSpellMessageBadFormat;
        std::memcpy(word + n, chars, static_cast<std::size_t>(got));
        n += got;
    }
    const std::uint8_t terminator = data[at];
    if (const int suffix = (terminator >> 4) & 7; suffix != 0) {
        const std::uint8_t* s = Header() + gMain.suffixStrings + Header()[gMain.suffixIndex + suffix - 1];
        for (;; ++s) {
            if (n >= kDictionaryLongestWord) return kSpellMessageBadFormat;
            word[n++] = *s & 0x7F;
            if (*s & 0x80) break;
        }
    }
    gMain.shared = terminator & 0x0F;
    gMain.position = at + 1;
    std::memcpy(gMain.previous, word, static_cast<std::size_t>(n));
    gMain.previousLength = n;
    *length = n;
    return 1;
}

std::int16_t SkipDictionaryEntriesSharingMore(std::int32_t shared) {
    while (gMain.shared > shared) {
        if (const std::int16_t error = EnsureEntry(); error != 0) return error;
        const std::uint8_t* data = Buffer();
        if (gMain.position >= gMain.count || data[gMain.position] == 0 || BlockEnded()) return 0;
        std::int32_t at = gMain.position;
        while (at < gMain.count && !(data[at] & 0x80)) ++at;
        if (at >= gMain.count) return kSpellMessageBadFormat;
        gMain.shared = data[at] & 0x0F;
        gMain.position = at + 1;
    }
    return 0;
}

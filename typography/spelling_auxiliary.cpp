#include "typography/spelling_auxiliary.h"

#include <algorithm>
#include <cstring>

#include "model/document.h"
#include "platform/file_manager.h"
#include "platform/folders.h"
#include "platform/resource_manager.h"
#include "text/character_classes.h"
#include "typography/spelling_dictionary.h"

namespace {

constexpr FourCharCode kAuxiliaryRecordType = MakeFourCharCode("DAUX");
constexpr std::int16_t kDefaultAuxiliaryRecord = 2;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kRightQuote = 0x92;
// Room for the marker (and a carriage return before it) behind the text.
constexpr std::int32_t kMarkerRoom = 6;

struct AuxiliaryReader {
    std::int16_t file = 0;
    Handle buffer = kNoHandle;
    std::int32_t position = 0, limit = 0, remaining = 0, count = 0;
};
AuxiliaryReader gAux;

std::uint8_t* Buffer() { return DerefHandleAs<std::uint8_t>(gAux.buffer); }

bool IsMarkerWord(const std::uint8_t* word) { return word[0] != 0 && word[1] == 0xFF; }

// The record in force: the current document's, or the default one.
Handle CurrentRecord() {
    const bool document = CurrentDocument != nullptr && CurrentDocumentSlot >= 0 &&
                          CurrentDocumentSlot != kClipboardDocumentSlot;
    if (document) return CurrentDocument->auxiliaryDictionary;
    return LoadResourceByType(kAuxiliaryRecordType, kDefaultAuxiliaryRecord);
}

// A record's place, or false when it holds no path.
bool ReadRecord(Handle record, std::int16_t* volume, std::int32_t* folder, std::string* path) {
    const std::int32_t size = record == kNoHandle ? 0 : GetHandleSize(record);
    if (size <= static_cast<std::int32_t>(sizeof(AuxiliaryDictionaryHeader))) return false;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(record);
    AuxiliaryDictionaryHeader header;
    std::memcpy(&header, bytes, sizeof header);
    const char* text = reinterpret_cast<const char*>(bytes + sizeof header);
    const std::size_t room = static_cast<std::size_t>(size) - sizeof header;
    const std::size_t length = strnlen(text, room);
    if (length == 0 || length == room) return false;
    *volume = header.volumeRef;
    *folder = header.folderId;
    path->assign(text, length);
    return true;
}

// A word list holds no zero byte and no word longer than a line may be;
// anything else (a program, a document) is not opened for writing.
std::int16_t CheckWordList(std::int16_t file) {
    std::uint8_t piece[256];
    std::int32_t run = 0;
    for (;;) {
        std::int32_t count = sizeof piece;
        const FileError error = ReadFromFile(file, &count, piece);
        if (error != 0 && error != kErrorEndOfFile) return error;
        for (std::int32_t i = 0; i < count; ++i) {
            if (piece[i] == 0) return kSpellMessageAuxiliaryDamaged;
            run = piece[i] <= 32 ? 0 : run + 1;
            if (run > kAuxiliaryLineLimit) return kSpellMessageAuxiliaryDamaged;
        }
        if (error == kErrorEndOfFile || count < static_cast<std::int32_t>(sizeof piece)) return 0;
    }
}

std::int16_t NotFoundAsMissing(std::int16_t error) {
    return error == kErrorFileNotFound || error == kErrorUnknownVolume ? kSpellMessageNoAuxiliary : error;
}

// Reads the first piece (or the next one by refill) and folds what came in.
std::int16_t FoldPiece(std::int32_t from) {
    std::int32_t length = gAux.count - from;
    const std::int16_t result = PrepareAuxiliaryText(Buffer() + from, &length, gAux.remaining == 0);
    gAux.count = from + length;
    return result;
}

// Reads a whole file through a buffer of its own into text, folded and
// with the marker.
FileError ReadWholeFolded(std::int16_t file, std::int32_t length, std::vector<std::uint8_t>* text) {
    text->assign(static_cast<std::size_t>(length) + kMarkerRoom, 0);
    FileError error = SetFilePosition(file, 1, 0);
    std::int32_t count = length;
    if (error == 0 && count > 0) error = ReadFromFile(file, &count, text->data());
    if (error != 0) return error;
    std::int32_t folded = length;
    if (const std::int16_t r = PrepareAuxiliaryText(text->data(), &folded, true); r != 0) return r;
    text->resize(static_cast<std::size_t>(folded));
    return 0;
}

// The length of the word at p (up to a byte of 32 or less).
std::size_t WordLength(const std::uint8_t* p, const std::uint8_t* end) {
    const std::uint8_t* q = p;
    while (q < end && *q > 32) ++q;
    return static_cast<std::size_t>(q - p);
}

int CompareWord(const std::uint8_t* p, std::size_t length, const std::string& word) {
    std::uint8_t a[kAuxiliaryLineLimit + 2] = {};
    std::memcpy(a, p, std::min<std::size_t>(length, kAuxiliaryLineLimit));
    return CompareKeyStrings(a, reinterpret_cast<const std::uint8_t*>(word.c_str()));
}

}  // namespace

Handle NewAuxiliaryDictionaryRecord(const char* path, std::int16_t volume, std::int32_t folderId) {
    const std::size_t length = std::strlen(path);
    Handle record = AllocateHandleClear(static_cast<std::int32_t>(sizeof(AuxiliaryDictionaryHeader) + length + 1));
    if (record == kNoHandle) return kNoHandle;
    AuxiliaryDictionaryHeader header{};
    header.volume = volume;
    header.volumeRef = volume;
    header.folderId = folderId;
    auto* bytes = DerefHandleAs<std::uint8_t>(record);
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, path, length + 1);
    return record;
}

std::int16_t PrepareAuxiliaryText(std::uint8_t* text, std::int32_t* length, bool addMarker) {
    const std::uint8_t* lower = GetLowerCaseTable();
    for (std::int32_t i = 0; i < *length; ++i) {
        const std::uint8_t c = text[i];
        if (c == 0) return kSpellMessageAuxiliaryDamaged;
        if (c == kReturn || c == '\'' || c == 0xFF) continue;
        text[i] = c == kRightQuote ? '\'' : lower[c];
    }
    if (addMarker && !(*length >= 2 && text[*length - 2] == 0xFF)) {
        if (*length > 0 && text[*length - 1] != kReturn) text[(*length)++] = kReturn;
        std::memset(text + *length, 0xFF, 4);
        text[*length + 4] = kReturn;
        *length += kAuxiliaryMarkerSize;
    }
    return 0;
}

std::int16_t OpenAuxiliaryDictionary() {
    if (gAux.file != 0) return 0;
    std::int16_t volume = 0;
    std::int32_t folder = 0;
    std::string path;
    if (!ReadRecord(CurrentRecord(), &volume, &folder, &path)) return kSpellMessageNoAuxiliary;
    // The record comes from a document or the preferences: the file it
    // names is read as a word list before it is opened for writing.
    std::int16_t at = volume;
    std::int16_t file = OpenFileReadOnlyWithFallback(&at, folder, path.c_str());
    if (file == 0) return NotFoundAsMissing(GetLastFileError());
    const std::int16_t checked = CheckWordList(file);
    CloseFileReference(file);
    if (checked != 0) return checked;
    at = volume;
    file = OpenFileWithFallback(&at, folder, path.c_str());
    if (file == 0) return NotFoundAsMissing(GetLastFileError());
    gAux.file = file;
    gAux.buffer = AllocateHandle(kWordBufferSize + kMarkerRoom);
    if (gAux.buffer == kNoHandle) {
        CloseAuxiliaryDictionary();
        return kMemoryFull;
    }
    LockHandle(gAux.buffer);
    return 0;
}

bool IsAuxiliaryDictionaryOpen() { return gAux.file != 0; }

bool UsesDefaultAuxiliaryDictionary() {
    const Handle record = CurrentRecord();
    const Handle standard = LoadResourceByType(kAuxiliaryRecordType, kDefaultAuxiliaryRecord);
    if (record == standard) return true;
    std::int16_t volume = 0;
    std::int32_t folder = 0;
    std::string path, defaultPath;
    if (!ReadRecord(record, &volume, &folder, &path)) return false;
    return ReadRecord(standard, &volume, &folder, &defaultPath) && path == defaultPath;
}

bool GetAuxiliaryDictionaryPath(std::string* path) {
    std::int16_t volume = 0;
    std::int32_t folder = 0;
    return ReadRecord(CurrentRecord(), &volume, &folder, path);
}
std::int16_t GetAuxiliaryDictionaryFile() { return gAux.file; }

void CloseAuxiliaryDictionary() {
    if (gAux.file != 0) CloseFileReference(gAux.file);
    if (gAux.buffer != kNoHandle) FreeHandle(gAux.buffer);
    gAux = AuxiliaryReader{};
}

std::int16_t ValidateAuxiliaryDictionary(std::int16_t volume, std::int32_t folderId, const char* name) {
    std::int16_t at = volume;
    const std::int16_t file = OpenFileReadOnlyWithFallback(&at, folderId, name);
    if (file == 0) return GetLastFileError();
    std::int32_t length = 0;
    FileError error = GetFileLength(file, &length);
    std::int32_t sinceReturn = 0;
    for (std::int32_t done = 0; error == 0 && done < length;) {
        std::uint8_t piece[256];
        std::int32_t count = std::min<std::int32_t>(sizeof piece, length - done);
        error = ReadFromFile(file, &count, piece);
        if (error != 0) break;
        for (std::int32_t i = 0; i < count && error == 0; ++i) {
            sinceReturn = piece[i] == kReturn ? 0 : sinceReturn + 1;
            if (piece[i] == 0 || sinceReturn > kAuxiliaryLineLimit) error = kSpellMessageAuxiliaryDamaged;
        }
        done += count;
    }
    CloseFileReference(file);
    return error;
}

std::int16_t RewindAuxiliaryWords() {
    if (gAux.file == 0) return kSpellMessageNoAuxiliary;
    std::int32_t length = 0;
    FileError error = GetFileLength(gAux.file, &length);
    if (error == 0) error = SetFilePosition(gAux.file, 1, 0);
    if (error != 0) return error;
    std::int32_t piece = std::min(length, kWordBufferSize);
    if (piece > 0) error = ReadFromFile(gAux.file, &piece, Buffer());
    if (error != 0) return error;
    gAux.count = piece;
    gAux.remaining = length - piece;
    gAux.position = 0;
    gAux.limit = gAux.remaining > 0 ? kWordBufferSize - kWordBufferCarry : kWordBufferSize;
    return FoldPiece(0);
}

std::int16_t NextAuxiliaryWord(std::uint8_t* word) {
    word[0] = 0;
    if (gAux.file == 0) return kSpellMessageNoAuxiliary;
    // Bytes of 32 or less between words (a line feed after the carriage
    // return, blank lines) end no word: they are passed over.
    const std::uint8_t* data = Buffer();
    for (;;) {
        if (gAux.position >= gAux.limit && gAux.remaining > 0) {
            if (const std::int16_t error = RefillWordBuffer(gAux.file, Buffer(), &gAux.limit, &gAux.position,
                                                            &gAux.remaining, &gAux.count);
                error != 0)
                return error;
            if (const std::int16_t error = FoldPiece(kWordBufferCarry); error != 0) return error;
        }
        if (gAux.position >= gAux.count) return 0;
        if (data[gAux.position] > 32) break;
        ++gAux.position;
    }
    const std::size_t length = WordLength(data + gAux.position, data + gAux.count);
    if (length > kAuxiliaryLineLimit) return kSpellMessageAuxiliaryDamaged;
    std::memcpy(word, data + gAux.position, length);
    word[length] = 0;
    gAux.position += static_cast<std::int32_t>(length) + 1;
    return IsMarkerWord(word) ? 0 : 1;
}

std::int16_t AddWordsToAuxiliaryDictionary(std::int16_t file, const std::vector<std::string>& words) {
    if (file == 0) return kSpellMessageNoAuxiliary;
    std::int32_t length = 0;
    FileError error = GetFileLength(file, &length);
    if (error != 0) return error;
    std::int32_t growth = 0;
    for (const std::string& w : words) growth += static_cast<std::int32_t>(w.size()) + 1;
    std::int16_t copy = 0;
    if ((error = MakeTemporaryCopy(file, &copy)) != 0) return error;
    std::vector<std::uint8_t> out;
    if (length + growth <= kWordBufferSize - kMarkerRoom) {
        // The whole file in memory: each new word goes in before the first
        // word that sorts after it; the rest keeps its bytes.
        std::vector<std::uint8_t> text;
        error = ReadWholeFolded(file, length, &text);
        std::size_t at = 0, next = 0;
        while (error == 0 && next < words.size()) {
            // A damaged file shorter than its end marker takes its words at its end.
            at = std::min(at, text.size());
            const std::size_t end = text.size() > kAuxiliaryMarkerSize ? text.size() - kAuxiliaryMarkerSize : 0;
            const std::size_t n = at < text.size() ? WordLength(text.data() + at, text.data() + text.size()) : 0;
            if (at >= end || CompareWord(text.data() + at, n, words[next]) > 0) {
                at = std::min(at, end);
                std::vector<std::uint8_t> insert(words[next].begin(), words[next].end());
                insert.push_back(kReturn);
                text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), insert.begin(), insert.end());
                at += insert.size();
                ++next;
            } else {
                at += n + 1;
            }
        }
        // The file's length and the new words': a carriage return the
        // folding added after an unended last word is not written.
        if (error == 0) out.assign(text.begin(), text.begin() + std::min<std::size_t>(length + growth, text.size()));
    } else {
        // Through the file: the existing words are written one by one,
        // each followed by a carriage return, with the new words in their
        // places; once the last new word is in, the rest follows as it is.
        error = SetFilePosition(file, 1, 0);
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(length));
        std::int32_t count = length;
        if (error == 0) error = ReadFromFile(file, &count, raw.data());
        std::size_t at = 0, next = 0;
        std::uint8_t folded[kAuxiliaryLineLimit + kMarkerRoom + 1];
        while (error == 0 && next < words.size()) {
            while (at < raw.size() && raw[at] <= 32) ++at;
            const std::size_t n = WordLength(raw.data() + at, raw.data() + raw.size());
            if (n > kAuxiliaryLineLimit) {
                error = kSpellMessageAuxiliaryDamaged;
                break;
            }
            std::memcpy(folded, raw.data() + at, n);
            std::int32_t foldedLength = static_cast<std::int32_t>(n);
            if ((error = PrepareAuxiliaryText(folded, &foldedLength, false)) != 0) break;
            if (n == 0 || CompareWord(folded, n, words[next]) > 0) {
                out.insert(out.end(), words[next].begin(), words[next].end());
                out.push_back(kReturn);
                ++next;
            } else {
                out.insert(out.end(), folded, folded + n);
                out.push_back(kReturn);
                at += n + 1;
            }
        }
        if (error == 0 && at < raw.size()) out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.end());
    }
    std::int32_t written = static_cast<std::int32_t>(out.size());
    if (error == 0) error = SetFileLength(copy, written);
    if (error == 0) error = SetFilePosition(copy, 1, 0);
    if (error == 0 && written > 0) error = WriteToFile(copy, &written, out.data());
    if (error == 0) error = CommitTemporaryCopy(file, copy);
    else DiscardTemporaryCopy(copy);
    return error;
}

#include "platform/name_dictionary.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/resource_manager.h"

namespace {

constexpr int kLetters = 26;
constexpr std::int32_t kIndexesAt = kLetters * 4;
constexpr std::int32_t kTotalAt = kIndexesAt + kLetters * 2;

struct View {
    std::uint8_t* data;
    std::int32_t size;
    std::uint32_t Offset(int letter) const {
        std::uint32_t v;
        std::memcpy(&v, data + letter * 4, 4);
        return v;
    }
    void SetOffset(int letter, std::uint32_t v) { std::memcpy(data + letter * 4, &v, 4); }
    std::uint16_t First(int letter) const {
        std::uint16_t v;
        std::memcpy(&v, data + kIndexesAt + letter * 2, 2);
        return v;
    }
    void SetFirst(int letter, std::uint16_t v) { std::memcpy(data + kIndexesAt + letter * 2, &v, 2); }
    std::uint16_t Total() const {
        std::uint16_t v;
        std::memcpy(&v, data + kTotalAt, 2);
        return v;
    }
    void SetTotal(std::uint16_t v) { std::memcpy(data + kTotalAt, &v, 2); }
    std::uint32_t End(int letter) const { return letter + 1 < kLetters ? Offset(letter + 1) : static_cast<std::uint32_t>(size); }
};

bool Valid(Handle dictionary, View* view) {
    std::int32_t size = GetHandleSize(dictionary);
    if (size < kNameDictionaryHeaderSize) return false;
    View v{DerefHandleAs<std::uint8_t>(dictionary), size};
    std::uint32_t previous = kNameDictionaryHeaderSize;
    for (int i = 0; i < kLetters; ++i) {
        if (v.Offset(i) < previous || v.Offset(i) > static_cast<std::uint32_t>(size)) return false;
        previous = v.Offset(i);
    }
    *view = v;
    return true;
}

int LetterOf(const char* name) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return c >= 'A' && c <= 'Z' ? c - 'A' : kLetters - 1;
}

// The offsets of a letter's names, in order.
std::vector<std::uint32_t> NamesOf(const View& v, int letter) {
    std::vector<std::uint32_t> offsets;
    std::uint32_t at = v.Offset(letter), end = v.End(letter);
    while (at < end) {
        const void* nul = std::memchr(v.data + at, 0, end - at);
        if (!nul) break;  // a damaged bucket ends here
        offsets.push_back(at);
        at = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(nul) - v.data) + 1;
    }
    return offsets;
}

void MarkChanged(Handle dictionary) {
    if (GetResourceHomeFile(dictionary) >= 0) MarkResourceChanged(dictionary);
}

}  // namespace

Handle NewNameDictionary() {
    Handle h = AllocateHandleClear(kNameDictionaryHeaderSize);
    if (h == kNoHandle) return kNoHandle;
    View v{DerefHandleAs<std::uint8_t>(h), kNameDictionaryHeaderSize};
    for (int i = 0; i < kLetters; ++i) v.SetOffset(i, kNameDictionaryHeaderSize);
    return h;
}

std::uint16_t CountNames(Handle dictionary) {
    View v{};
    return Valid(dictionary, &v) ? v.Total() : 0;
}

std::uint16_t LookupOrAddName(Handle dictionary, const char* name, bool add, bool* added) {
    if (added) *added = false;
    View v{};
    if (!name || !*name || !Valid(dictionary, &v)) return kNameNotFound;
    int letter = LetterOf(name);
    std::vector<std::uint32_t> names = NamesOf(v, letter);
    // Binary search in the letter's names.
    std::int32_t low = 0, high = static_cast<std::int32_t>(names.size()) - 1;
    while (low <= high) {
        std::int32_t mid = (low + high) / 2;
        int order = strcasecmp(reinterpret_cast<const char*>(v.data + names[static_cast<std::size_t>(mid)]), name);
        if (order == 0) return static_cast<std::uint16_t>(v.First(letter) + mid);
        if (order < 0) low = mid + 1;
        else high = mid - 1;
    }
    if (!add || v.Total() >= kNameNotFound - 1) return kNameNotFound;
    std::uint32_t at = low < static_cast<std::int32_t>(names.size()) ? names[static_cast<std::size_t>(low)] : v.End(letter);
    std::int32_t length = static_cast<std::int32_t>(std::strlen(name)) + 1;
    std::int32_t oldSize = v.size;
    if (!ResizeHandle(dictionary, oldSize + length)) return kNameNotFound;
    v = View{DerefHandleAs<std::uint8_t>(dictionary), oldSize + length};
    std::memmove(v.data + at + length, v.data + at, static_cast<std::size_t>(oldSize) - at);
    std::memcpy(v.data + at, name, static_cast<std::size_t>(length));
    for (int i = letter + 1; i < kLetters; ++i) {
        v.SetOffset(i, v.Offset(i) + static_cast<std::uint32_t>(length));
        v.SetFirst(i, static_cast<std::uint16_t>(v.First(i) + 1));
    }
    v.SetTotal(static_cast<std::uint16_t>(v.Total() + 1));
    MarkChanged(dictionary);
    if (added) *added = true;
    return static_cast<std::uint16_t>(v.First(letter) + low);
}

namespace {

// The last position found by index, so that a run of look-ups in index
// order walks on from there instead of starting at its letter again. Any
// change to the dictionary's size or total (or another dictionary) drops it.
struct Cursor {
    Handle dictionary = kNoHandle;
    std::int32_t size = 0;
    std::uint16_t total = 0;
    int letter = 0;
    std::uint32_t offset = 0;
    std::uint16_t index = 0;
} gCursor;

bool CursorFits(const View& v, Handle dictionary) {
    return gCursor.dictionary == dictionary && dictionary != kNoHandle && gCursor.size == v.size && gCursor.total == v.Total();
}

void Remember(Handle dictionary, const View& v, int letter, std::uint32_t offset, std::uint16_t index) {
    gCursor = Cursor{dictionary, v.size, v.Total(), letter, offset, index};
}

// The letter and offset of a global index.
bool Locate(Handle dictionary, const View& v, std::uint16_t index, int* letter, std::uint32_t* offset) {
    if (index >= v.Total()) return false;
    if (CursorFits(v, dictionary) && index >= gCursor.index) {
        int i = gCursor.letter;
        std::uint16_t nextFirst = i + 1 < kLetters ? v.First(i + 1) : v.Total();
        if (index < nextFirst) {
            std::uint32_t at = gCursor.offset, end = v.End(i);
            for (std::uint16_t n = gCursor.index; at < end; ++n) {
                if (n == index) {
                    *letter = i;
                    *offset = at;
                    Remember(dictionary, v, i, at, index);
                    return true;
                }
                const void* nul = std::memchr(v.data + at, 0, end - at);
                if (!nul) break;
                at = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(nul) - v.data) + 1;
            }
        }
    }
    for (int i = kLetters - 1; i >= 0; --i) {
        if (index < v.First(i)) continue;
        std::vector<std::uint32_t> names = NamesOf(v, i);
        std::size_t position = index - v.First(i);
        if (position >= names.size()) continue;
        *letter = i;
        *offset = names[position];
        Remember(dictionary, v, i, *offset, index);
        return true;
    }
    return false;
}

}  // namespace

std::uint16_t RemoveNameAt(Handle dictionary, std::uint16_t index) {
    View v{};
    int letter;
    std::uint32_t at;
    if (!Valid(dictionary, &v) || !Locate(dictionary, v, index, &letter, &at)) return kNameNotFound;
    std::uint32_t length = static_cast<std::uint32_t>(std::strlen(reinterpret_cast<const char*>(v.data + at))) + 1;
    std::memmove(v.data + at, v.data + at + length, static_cast<std::size_t>(v.size) - at - length);
    for (int i = letter + 1; i < kLetters; ++i) {
        v.SetOffset(i, v.Offset(i) - length);
        v.SetFirst(i, static_cast<std::uint16_t>(v.First(i) - 1));
    }
    v.SetTotal(static_cast<std::uint16_t>(v.Total() - 1));
    if (gCursor.dictionary == dictionary && gCursor.index >= index) gCursor = Cursor{};
    ResizeHandle(dictionary, v.size - static_cast<std::int32_t>(length));
    MarkChanged(dictionary);
    return index;
}

bool GetNameAt(Handle dictionary, std::uint16_t index, char* buffer, std::int32_t size) {
    View v{};
    int letter;
    std::uint32_t at;
    if (!buffer || size <= 0 || !Valid(dictionary, &v) || !Locate(dictionary, v, index, &letter, &at)) return false;
    std::size_t length = std::strlen(reinterpret_cast<const char*>(v.data + at));
    if (static_cast<std::int32_t>(length) >= size) return false;
    std::memcpy(buffer, v.data + at, length + 1);
    return true;
}

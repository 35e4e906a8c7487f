#include "plugins/hyphenation_services.h"
#include "callbacks/host_function_address.h"

#include <cstring>
#include <string>
#include <vector>

#include "callbacks/host_api_table.h"
#include "platform/memory.h"
#include "platform/string_utils.h"
#include "typography/exception_list_store.h"
#include "typography/hyphenation_exceptions.h"
#include "typography/hyphenation_word.h"

namespace {

constexpr int kShortestException = 5;
constexpr int kLongestException = 32;
constexpr std::int32_t kMostListBytes = 32768;
constexpr std::int32_t kLengthTableBytes = 104;  // a new length's bucket table
constexpr std::size_t kExceptionWordBytes = 64;  // 32 letters, 31 hyphens, the NUL

// The current exception list: a private copy of one language's list.
struct CurrentExceptions {
    std::int16_t language = -1;
    Handle list = kNoHandle;
    bool changed = false;
};
CurrentExceptions gCurrent;

void ReleaseCurrent() {
    if (gCurrent.list != kNoHandle) FreeHandle(gCurrent.list);
    gCurrent = {};
}

bool IsLetter(std::uint8_t c) {
    const std::uint8_t* classes = GetCurrentCharTable(kCharClassTable);
    return classes && (classes[c] & kCharClassLetter) != 0;
}

// Whether the list holds a word of that many letters (its length table's
// offset is set).
bool HasLength(Handle list, int letters) {
    const std::int32_t at = 4 * (letters - 4);
    if (GetHandleSize(list) < at + 4) return false;
    std::uint32_t offset = 0;
    std::memcpy(&offset, DerefHandleAs<std::uint8_t>(list) + at, 4);
    return offset != 0;
}

}  // namespace

std::uint32_t HyphenateWord(char* word, std::int32_t language) {
    if (!word) return 0;
    const std::size_t n = strnlen(word, kHyphenationBufferSize);
    if (n == 0 || n >= kHyphenationBufferSize) return 0;
    HyphenationSettings& settings = CurrentHyphenationSettings();
    const HyphenationSettings saved = settings;
    if (language != -1) settings.language = static_cast<std::int16_t>(language);
    std::uint8_t* buffer = GetHyphenationBuffer();
    std::memset(buffer, 0, kHyphenationBufferSize);
    buffer[0] = static_cast<std::uint8_t>(n);
    std::memcpy(buffer + 1, word, n);
    std::uint32_t hyphens = 0, special = 0;
    LookupHyphenationWord(kNoHandle, 0, 0, &hyphens, &special);
    settings = saved;
    // Bit 0 of byte i allows a break before letter i (from 1); none before
    // the first.
    std::string out;
    bool any = false;
    for (std::size_t i = 1; i <= n; i++) {
        if (i > 1 && (buffer[i] & 1)) {
            out.push_back('-');
            any = true;
        }
        out.push_back(word[i - 1]);
    }
    if (!any) return 0;
    std::memcpy(word, out.c_str(), out.size() + 1);
    return 1;
}

std::uint32_t OpenExceptionList(std::int32_t language) {
    ReleaseCurrent();
    if (language < 0 || language >= kExceptionLanguages) return 0;
    const Handle list = GetHyphenationExceptions(language);
    const std::int32_t size = list == kNoHandle ? 0 : GetHandleSize(list);
    if (size <= 0 || !IsExceptionListValid(DerefHandleAs<const std::uint8_t>(list), static_cast<std::size_t>(size)))
        return 0;
    Handle copy = kNoHandle;
    if (CopyBytesToNewHandle(DerefHandle(list), &copy, size) != 0 || copy == kNoHandle) return 0;
    gCurrent.language = static_cast<std::int16_t>(language);
    gCurrent.list = copy;
    return 1;
}

void CloseExceptionList() {
    if (gCurrent.list != kNoHandle && gCurrent.changed) {
        // Committed as the Hyphenation Exceptions dialog commits its
        // working list, which keeps its own copy.
        const ExceptionEditState dialog = ExceptionEdit;
        ExceptionEdit.language = gCurrent.language;
        ExceptionEdit.working = gCurrent.list;
        StoreExceptionList(3);
        ExceptionEdit = dialog;
    }
    ReleaseCurrent();
}

std::uint32_t AddException(const char* word) {
    if (gCurrent.list == kNoHandle || !word) return 0;
    const std::size_t n = strnlen(word, 256);
    if (n >= 256) return 0;
    int letters = 0;
    for (std::size_t i = 0; i < n; i++) {
        const auto c = static_cast<std::uint8_t>(word[i]);
        if (c == '-') continue;
        if (!IsLetter(c)) return 0;
        letters++;
    }
    if (letters < kShortestException || letters > kLongestException) return 1;
    std::int32_t needed = GetHandleSize(gCurrent.list) + letters + 4;
    if (!HasLength(gCurrent.list, letters)) needed += kLengthTableBytes;
    if (needed >= kMostListBytes) return 0;
    const std::string text(word, n);
    std::string held;
    const bool stored = FindExceptionWord(gCurrent.list, text, &held) ? ReplaceExceptionWord(gCurrent.list, text)
                                                                         : InsertExceptionWord(gCurrent.list, text);
    if (!stored) return 0;
    gCurrent.changed = true;
    return 1;
}

void RemoveException(const char* word) {
    if (gCurrent.list == kNoHandle || !word) return;
    if (RemoveExceptionWord(gCurrent.list, std::string(word, strnlen(word, 256)))) gCurrent.changed = true;
}

std::int32_t CountExceptions() {
    if (gCurrent.list == kNoHandle || GetHandleSize(gCurrent.list) < 4) return -1;
    std::int32_t count = 0;
    std::memcpy(&count, DerefHandle(gCurrent.list), 4);
    return count;
}

std::uint32_t GetException(std::int32_t index, char* out) {
    if (gCurrent.list == kNoHandle || !out || index < 0) return 0;
    const std::vector<std::string> words = ListExceptionWords(gCurrent.list);
    if (static_cast<std::size_t>(index) >= words.size()) return 0;
    const std::string& w = words[static_cast<std::size_t>(index)];
    const std::size_t length = w.size() < kExceptionWordBytes ? w.size() : kExceptionWordBytes - 1;
    std::memcpy(out, w.data(), length);
    out[length] = 0;
    return 1;
}

void RegisterHyphenationServices() {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } entries[] = {
        {943, HostAddress<&HyphenateWord>()},     {917, HostAddress<&OpenExceptionList>()},
        {918, HostAddress<&CloseExceptionList>()}, {919, HostAddress<&AddException>()},
        {915, HostAddress<&RemoveException>()},    {920, HostAddress<&CountExceptions>()},
        {921, HostAddress<&GetException>()},
    };
    for (const auto& e : entries) RegisterHostFunction(e.number, e.address);
}

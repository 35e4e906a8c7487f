#include "plugins/module_error_texts.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "callbacks/host_api_table.h"
#include "plugins/include/vennar_plugin.h"
#include "ui/pending_error.h"

namespace {


struct Texts {
    std::vector<Handle> own;             // codes 10000 and up, in order
    std::vector<std::int16_t> negative;  // parallel to negativeTexts
    std::vector<Handle> negativeTexts;
};
Texts& State() {
    static Texts texts;
    return texts;
}

// The reporter asks here for codes it has no text of its own for.
void InstallReader() { SetModuleErrorTextReader(ReadModuleErrorText); }

bool CopyText(Handle text, char* buffer, std::int32_t size) {
    if (!buffer || size <= 0) return false;
    const std::int32_t length = GetHandleSize(text);
    if (length < 0) return false;
    const auto* bytes = static_cast<const char*>(DerefHandle(text));
    std::int32_t n = 0;
    while (bytes && n < length && n < size - 1 && bytes[n] != '\0') ++n;
    if (n > 0) std::memcpy(buffer, bytes, static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return true;
}

std::uintptr_t RegisterErrorTextEntry(std::uintptr_t text) {
    return static_cast<std::uint32_t>(RegisterErrorText(static_cast<Handle>(text)));
}
std::uintptr_t RegisterNegativeCodeEntry(std::uintptr_t code, std::uintptr_t text) {
    return RegisterNegativeCode(static_cast<std::int16_t>(code), static_cast<Handle>(text));
}

}  // namespace

std::int32_t RegisterErrorText(Handle text) {
    InstallReader();
    Texts& t = State();
    try {
        t.own.push_back(text);
    } catch (...) {
        return kMemoryFull;
    }
    return kFirstModuleErrorCode + static_cast<std::int32_t>(t.own.size()) - 1;
}

std::uint32_t RegisterNegativeCode(std::int16_t code, Handle text) {
    InstallReader();
    if (code >= 0) return kPluginValueOutOfRange;
    Texts& t = State();
    if (std::find(t.negative.begin(), t.negative.end(), code) != t.negative.end()) return kPluginLimitBelowCount;
    if (text == kNoHandle) return kPluginNullResult;
    try {
        t.negative.push_back(code);
    } catch (...) {
        return static_cast<std::uint32_t>(kMemoryFull);
    }
    try {
        t.negativeTexts.push_back(text);
    } catch (...) {
        // The two lists stay in step.
        t.negative.pop_back();
        return static_cast<std::uint32_t>(kMemoryFull);
    }
    return 0;
}

bool ReadModuleErrorText(std::int16_t code, char* buffer, std::int32_t size) {
    const Texts& t = State();
    if (code >= kFirstModuleErrorCode) {
        const std::size_t index = static_cast<std::size_t>(code - kFirstModuleErrorCode);
        return index < t.own.size() && CopyText(t.own[index], buffer, size);
    }
    if (code < 0) {
        for (std::size_t i = 0; i < t.negative.size(); i++)
            if (t.negative[i] == code) return CopyText(t.negativeTexts[i], buffer, size);
    }
    return false;
}

void ForgetModuleErrorTexts() {
    Texts& t = State();
    t.own.clear();
    t.negative.clear();
    t.negativeTexts.clear();
}

void RegisterErrorTextHostFunctions() {
    RegisterHostFunction(641, HostAddress<&RegisterErrorTextEntry>());
    RegisterHostFunction(642, HostAddress<&RegisterNegativeCodeEntry>());
}

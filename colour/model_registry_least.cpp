#include "colour/model_registry_least.h"

#include <cstring>
#include <vector>

#include "colour/builtin_models.h"

namespace {

struct Entry {
    FourCharCode model;
    ColorModelHandler handler;
    std::vector<std::uint8_t> data;
    bool hasData;
};

std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

std::uint16_t gError = 0;
bool gRegistering = false;

// Start-up registers the built-in models through the registry; until the
// registry is built, the first question registers them.
void EnsureBuiltInModels() {
    if (!Entries().empty() || gRegistering) return;
    gRegistering = true;
    RegisterColorModels();
    gRegistering = false;
}

Entry* Find(FourCharCode model) {
    EnsureBuiltInModels();
    for (Entry& e : Entries())
        if (e.model == model) return &e;
    return nullptr;
}

}  // namespace

std::uint16_t GetColorModelError() { return gError; }
std::uint16_t SetColorModelError(std::uint16_t code) {
    const std::uint16_t old = gError;
    gError = code;
    return old;
}

bool RegisterColorModelHandler(FourCharCode model, ColorModelHandler handler) {
    if (Find(model) != nullptr) {
        gError = 11;
        return false;
    }
    Entries().push_back({model, handler, {}, false});
    return true;
}

bool IsColorModelRegistered(FourCharCode model) { return Find(model) != nullptr; }

FourCharCode GetFirstColorModel() {
    EnsureBuiltInModels(); return Entries().empty() ? 0 : Entries().front().model; }

FourCharCode GetNextColorModel(FourCharCode model) {
    auto& entries = Entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].model == model) return i + 1 < entries.size() ? entries[i + 1].model : 0;
    gError = 9;
    return 0;
}

std::int32_t SetColorModelData(FourCharCode model, std::int32_t size, const void* data) {
    Entry* e = Find(model);
    if (e == nullptr || size < 0) {
        gError = 9;
        return 0;
    }
    e->data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    e->hasData = true;
    return size;
}

std::int32_t GetColorModelData(FourCharCode model, std::int32_t size, void* buffer) {
    Entry* e = Find(model);
    if (e == nullptr) {
        gError = 9;
        return 0;
    }
    if (!e->hasData) {
        gError = 8;
        return 0;
    }
    const auto stored = static_cast<std::int32_t>(e->data.size());
    if (buffer == nullptr) return stored;
    const std::int32_t n = size < stored ? size : stored;
    std::memcpy(buffer, e->data.data(), static_cast<std::size_t>(n));
    return n;
}

void ResetColorModelRegistry() {
    Entries().clear();
    gRegistering = true;  // the caller registers what it needs
}

std::int32_t SendColorModelOperation(FourCharCode model, std::uint32_t operation, std::uintptr_t a0,
                                     std::uintptr_t a1, std::uintptr_t a2, std::uintptr_t a3, std::uintptr_t a4,
                                     std::int32_t fallback, bool answeredOnly) {
    Entry* e = Find(model);
    if (e == nullptr || e->handler == nullptr) {
        gError = 9;
        return fallback;
    }
    ColorModelRequest request{};
    request.operation = operation;
    request.model = model;
    request.result = fallback;
    request.arguments[0] = a0;
    request.arguments[1] = a1;
    request.arguments[2] = a2;
    request.arguments[3] = a3;
    request.arguments[4] = a4;
    e->handler(&request);
    if (answeredOnly && request.handled == 0) return fallback;
    return request.result;
}

std::int32_t GetModelComponentCount(FourCharCode model) { return SendColorModelOperation(model, 304); }

std::int32_t EncodeColorValues(FourCharCode model, const std::uint16_t* components, char* valueString) {
    return SendColorModelOperation(model, 301, 0, reinterpret_cast<std::uintptr_t>(components),
                                   reinterpret_cast<std::uintptr_t>(valueString));
}

std::int32_t DecodeColorValues(FourCharCode model, const char* valueString, std::uint16_t* components) {
    return SendColorModelOperation(model, 302, reinterpret_cast<std::uintptr_t>(valueString),
                                   reinterpret_cast<std::uintptr_t>(components));
}

#include "plugins/document_stream_hooks.h"
#include "callbacks/host_function_address.h"

#include <cstddef>
#include <cstring>

#include "callbacks/host_api_table.h"
#include "model/block_stream.h"
#include "plugins/host_callback_record.h"
#include "vennar_host_record.h"

namespace {

constexpr std::int32_t kBadParameter = -50;

DocumentStreamHook gReadHook = nullptr;
DocumentStreamHook gWriteHook = nullptr;

// The routine a module stored in the record's slot in place of the host's,
// or 0 while the slot holds the host's own (or there is no record).
std::uintptr_t Replacement(std::size_t offset, std::uintptr_t own) {
    const HostCallbackRecord* record = GetHostCallbackRecord();
    if (!record) return 0;
    std::uintptr_t routine = 0;
    std::memcpy(&routine, reinterpret_cast<const std::uint8_t*>(record) + offset, sizeof routine);
    return routine == own ? 0 : routine;
}

using SlotRoutine = std::uintptr_t (*)(std::uintptr_t, std::uintptr_t);

}  // namespace

DocumentStreamHook SetReadHook(DocumentStreamHook hook) {
    const DocumentStreamHook previous = gReadHook;
    gReadHook = hook;
    return previous;
}

DocumentStreamHook SetWriteHook(DocumentStreamHook hook) {
    const DocumentStreamHook previous = gWriteHook;
    gWriteHook = hook;
    return previous;
}

std::int32_t ReadDocumentBytesEntry(void* buffer, std::int32_t* count) {
    if (!buffer || !count || *count < 0) return kBadParameter;
    if (gReadHook) return gReadHook(buffer, count);
    const std::uintptr_t own = reinterpret_cast<std::uintptr_t>(&ReadDocumentBytesSlot);
    if (const std::uintptr_t other = Replacement(offsetof(HostCallbackRecord, ReadDocumentBytes), own))
        return static_cast<std::int32_t>(reinterpret_cast<SlotRoutine>(other)(
            reinterpret_cast<std::uintptr_t>(buffer), reinterpret_cast<std::uintptr_t>(count)));
    return ReadDocumentBytes(CurrentDocumentFile, *count, buffer);
}

std::int32_t WriteDocumentBytesEntry(const void* buffer, std::int32_t* count) {
    if (!buffer || !count || *count < 0) return kBadParameter;
    if (gWriteHook) return gWriteHook(const_cast<void*>(buffer), count);
    const std::uintptr_t own = reinterpret_cast<std::uintptr_t>(&WriteDocumentBytesSlot);
    if (const std::uintptr_t other = Replacement(offsetof(HostCallbackRecord, WriteDocumentBytes), own))
        return static_cast<std::int32_t>(reinterpret_cast<SlotRoutine>(other)(
            reinterpret_cast<std::uintptr_t>(buffer), reinterpret_cast<std::uintptr_t>(count)));
    return WriteDocumentBytes(CurrentDocumentFile, *count, buffer);
}

std::uintptr_t ReadDocumentBytesSlot(std::uintptr_t buffer, std::uintptr_t count) {
    return static_cast<std::uint32_t>(
        ReadDocumentBytesEntry(reinterpret_cast<void*>(buffer), reinterpret_cast<std::int32_t*>(count)));
}

std::uintptr_t WriteDocumentBytesSlot(std::uintptr_t buffer, std::uintptr_t count) {
    return static_cast<std::uint32_t>(
        WriteDocumentBytesEntry(reinterpret_cast<const void*>(buffer), reinterpret_cast<std::int32_t*>(count)));
}

void RegisterDocumentStreamHooks() {
    RegisterHostFunction(744, HostAddress<&ReadDocumentBytesEntry>());
    RegisterHostFunction(745, HostAddress<&WriteDocumentBytesEntry>());
    RegisterHostFunction(746, HostAddress<&SetReadHook>());
    RegisterHostFunction(747, HostAddress<&SetWriteHook>());
}

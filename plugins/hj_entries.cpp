#include "plugins/hj_entries.h"

#include <cstring>

#include "callbacks/host_api_table.h"
#include "model/document.h"
#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "plugins/preference_field_entries.h"
#include "text/style_records.h"
#include "typography/hjs_dialog.h"
#include "typography/style_tables.h"
#include "vennar_plugin.h"

namespace {

constexpr std::int16_t kDefaultHJs = 1;  // HJHL 1

// The list a call works on; a default list loaded here is released when
// the call ends.
class ListForCall {
public:
    explicit ListForCall(Handle given) : list_(given) {
        if (list_ != kNoHandle) return;
        if (HostDocumentIsOpen() && CurrentDocument) {
            list_ = CurrentDocument->hjList;
            return;
        }
        list_ = loaded_ = LoadResourceByType(MakeFourCharCode("HJHL"), kDefaultHJs);
    }
    ~ListForCall() {
        if (loaded_ != kNoHandle) ReleaseResourceHandle(loaded_);
    }
    Handle get() const { return list_; }
    std::int32_t count() const { return list_ == kNoHandle ? 0 : GetHandleSize(list_) / kHJBytes; }
    HJRecord* at(std::int32_t index) const {
        return index >= 0 && index < count() ? DerefHandleAs<HJRecord>(list_) + index : nullptr;
    }
    std::int32_t find(const char* name) const {
        if (!name) return -1;
        char own[kStyleNameBytes] = {};
        std::strncpy(own, name, sizeof own - 1);
        for (std::int32_t i = 0; i < count(); i++)
            if (SameTableName(at(i)->name, own)) return i;
        return -1;
    }

private:
    Handle list_ = kNoHandle;
    Handle loaded_ = kNoHandle;
};

// The list a change goes to: the given one, or the current document's.
Handle ChangeableList(Handle given) {
    if (given != kNoHandle) return given;
    return HostDocumentIsOpen() && CurrentDocument ? CurrentDocument->hjList : kNoHandle;
}

bool NameIn(Handle list, const char* name, std::int32_t except) {
    const std::int32_t count = GetHandleSize(list) / kHJBytes;
    char own[kStyleNameBytes] = {};
    std::strncpy(own, name, sizeof own - 1);
    for (std::int32_t i = 0; i < count; i++)
        if (i != except && SameTableName((DerefHandleAs<HJRecord>(list) + i)->name, own)) return true;
    return false;
}

template <typename F>
HostFunctionAddress Address(F* function) {
    return reinterpret_cast<HostFunctionAddress>(function);
}

}  // namespace

std::uint32_t GetHJPointer(std::int32_t index, HJRecord** out, Handle list) {
    // A pointer into a list loaded only for the call would not outlive it.
    if (list == kNoHandle && !HostDocumentIsOpen()) return 0;
    const ListForCall l(list);
    HJRecord* record = l.at(index);
    if (!record) return 0;
    if (out) *out = record;
    return 1;
}

std::uint32_t GetHJRecord(std::int32_t index, void* out, Handle list) {
    const ListForCall l(list);
    const HJRecord* record = l.at(index);
    if (!record) return kPluginLimitBelowCount;
    if (!out) return kPluginNullResult;
    std::memcpy(out, record, kHJBytes);
    return 0;
}

std::uint32_t FindHJ(const char* name, HJRecord** out, std::int16_t* outIndex) {
    if (!HostDocumentIsOpen()) return 0;
    return FindHJInList(name, out, outIndex, CurrentDocument->hjList);
}

std::uint32_t FindHJInList(const char* name, HJRecord** out, std::int16_t* outIndex, Handle list) {
    if (list == kNoHandle && !HostDocumentIsOpen()) return 0;  // no pointer into a list loaded for the call
    const ListForCall l(list);
    const std::int32_t i = l.find(name);
    if (i < 0) return 0;
    if (out) *out = l.at(i);
    if (outIndex) *outIndex = static_cast<std::int16_t>(i);
    return 1;
}

std::uint32_t FindHJRecord(const char* name, void* out, std::int16_t* outIndex, Handle list) {
    const ListForCall l(list);
    const std::int32_t i = l.find(name);
    if (i < 0) return 0;
    if (out) std::memcpy(out, l.at(i), kHJBytes);
    if (outIndex) *outIndex = static_cast<std::int16_t>(i);
    return 1;
}

// Not built: adding to, replacing in and deleting from the default H&Js
// (no document open, no list given), with their write-back to the
// preferences file.
std::uint32_t ReplaceHJRecord(std::int32_t index, const void* record, Handle given) {
    const Handle list = ChangeableList(given);
    const std::int32_t count = list == kNoHandle ? 0 : GetHandleSize(list) / kHJBytes;
    if (!record || index < 0 || index >= count) return 0;
    HJRecord incoming{};
    std::memcpy(&incoming, record, kHJBytes);
    incoming.name[kStyleNameBytes - 1] = 0;
    if (NameIn(list, incoming.name, index)) return 0;
    std::memcpy(DerefHandleAs<HJRecord>(list) + index, &incoming, kHJBytes);
    if (given == kNoHandle) MarkDocumentModified();
    return 1;
}

std::uint32_t AddHJRecord(std::int16_t* outIndex, Handle record) {
    if (outIndex) *outIndex = -1;  // 65535
    if (record == kNoHandle || GetHandleSize(record) < kHJBytes || !HostDocumentIsOpen()) return 0;
    HJRecord incoming{};
    std::memcpy(&incoming, DerefHandle(record), kHJBytes);
    incoming.name[kStyleNameBytes - 1] = 0;
    Handle& list = CurrentDocument->hjList;
    const std::int32_t count = list == kNoHandle ? 0 : GetHandleSize(list) / kHJBytes;
    if (count >= kMostTableEntries || (list != kNoHandle && NameIn(list, incoming.name, -1))) return 0;
    if (!SetTableSize(&list, (count + 1) * kHJBytes)) return 0;
    std::memcpy(DerefHandleAs<HJRecord>(list) + count, &incoming, kHJBytes);
    if (outIndex) *outIndex = static_cast<std::int16_t>(count);
    UpdateHjUseFlag(CurrentDocument);
    MarkDocumentModified();
    return 1;
}

std::uint32_t DeleteHJRecord(std::int32_t index) {
    if (!HostDocumentIsOpen()) return 0;
    const Handle list = CurrentDocument->hjList;
    const std::int32_t count = list == kNoHandle ? 0 : GetHandleSize(list) / kHJBytes;
    if (index < 0 || index >= count) return 0;
    auto* records = DerefHandleAs<std::uint8_t>(list);
    std::memmove(records + index * kHJBytes, records + (index + 1) * kHJBytes,
                 static_cast<std::size_t>((count - index - 1) * kHJBytes));
    ResizeHandle(list, (count - 1) * kHJBytes);
    // The formats and style sheets that used it take the first H&J; those
    // of the later ones follow them down.
    RemapHjIndexes(static_cast<std::int16_t>(index), 0, true);
    UpdateHjUseFlag(CurrentDocument);
    MarkDocumentModified();
    return 1;
}

void RegisterHJEntries() {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } entries[] = {
        {909, Address(&GetHJPointer)}, {905, Address(&GetHJRecord)},     {910, Address(&FindHJ)},
        {911, Address(&FindHJInList)}, {906, Address(&FindHJRecord)},    {912, Address(&ReplaceHJRecord)},
        {913, Address(&AddHJRecord)},  {914, Address(&DeleteHJRecord)},
    };
    for (const auto& e : entries) RegisterHostFunction(e.number, e.address);
}

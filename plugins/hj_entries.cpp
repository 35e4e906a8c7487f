#include "plugins/hj_entries.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cstring>

#include "callbacks/host_api_table.h"
#include "model/document.h"
#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "plugins/preference_field_entries.h"
#include "text/style_records.h"
#include "typography/hjs_dialog.h"
#include "typography/style_tables.h"
#include "ui/preferences_store.h"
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
        // A name longer than a name can be is none of the list's.
        if (!name || strnlen(name, kStyleNameBytes) >= kStyleNameBytes) return -1;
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

// The default H&Js for one change: HJHL 1 as the resource chain gives it,
// changed in a copy that is written back to the preferences file. None
// (not ok) without a preferences file to keep the change.
class DefaultHjs {
public:
    DefaultHjs() {
        if (GetPreferencesFileReference() == 0) return;
        loaded_ = LoadResourceByType(MakeFourCharCode("HJHL"), kDefaultHJs);
        const std::int32_t size = loaded_ == kNoHandle ? 0 : GetHandleSize(loaded_);
        work_ = AllocateHandle(std::max(size, 0));
        if (work_ != kNoHandle && size > 0) std::memcpy(DerefHandle(work_), DerefHandle(loaded_), static_cast<std::size_t>(size));
    }
    ~DefaultHjs() {
        if (work_ != kNoHandle) FreeHandle(work_);
        if (loaded_ != kNoHandle) ReleaseResourceHandle(loaded_);
    }
    DefaultHjs(const DefaultHjs&) = delete;
    DefaultHjs& operator=(const DefaultHjs&) = delete;
    bool ok() const { return work_ != kNoHandle; }
    Handle& list() { return work_; }
    bool Store() { return StoreDefaultHjs(loaded_, work_); }

private:
    Handle loaded_ = kNoHandle;
    Handle work_ = kNoHandle;
};

std::int32_t CountIn(Handle list) { return list == kNoHandle ? 0 : GetHandleSize(list) / kHJBytes; }

// Copies the record over the indexed entry unless another entry has its
// name.
bool ReplaceIn(Handle list, std::int32_t index, const void* record) {
    if (!record || index < 0 || index >= CountIn(list)) return false;
    HJRecord incoming{};
    std::memcpy(&incoming, record, kHJBytes);
    incoming.name[kStyleNameBytes - 1] = 0;
    if (NameIn(list, incoming.name, index)) return false;
    std::memcpy(DerefHandleAs<HJRecord>(list) + index, &incoming, kHJBytes);
    return true;
}

// Appends the record unless its name is taken or the list is full.
bool AppendTo(Handle* list, const HJRecord& incoming, std::int16_t* at) {
    const std::int32_t count = CountIn(*list);
    if (count >= kMostTableEntries || (*list != kNoHandle && NameIn(*list, incoming.name, -1))) return false;
    if (!SetTableSize(list, (count + 1) * kHJBytes)) return false;
    std::memcpy(DerefHandleAs<HJRecord>(*list) + count, &incoming, kHJBytes);
    *at = static_cast<std::int16_t>(count);
    return true;
}

bool RemoveFrom(Handle list, std::int32_t index) {
    const std::int32_t count = CountIn(list);
    if (index < 0 || index >= count) return false;
    auto* records = DerefHandleAs<std::uint8_t>(list);
    std::memmove(records + index * kHJBytes, records + (index + 1) * kHJBytes,
                 static_cast<std::size_t>((count - index - 1) * kHJBytes));
    ResizeHandle(list, (count - 1) * kHJBytes);
    return true;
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

std::uint32_t ReplaceHJRecord(std::int32_t index, const void* record, Handle given) {
    if (given == kNoHandle && !HostDocumentIsOpen()) {
        DefaultHjs defaults;
        if (!defaults.ok() || !ReplaceIn(defaults.list(), index, record)) return 0;
        return defaults.Store() ? 1 : 0;
    }
    if (!ReplaceIn(ChangeableList(given), index, record)) return 0;
    if (given == kNoHandle) MarkDocumentModified();
    return 1;
}

std::uint32_t AddHJRecord(std::int16_t* outIndex, Handle record) {
    if (outIndex) *outIndex = -1;  // 65535
    if (record == kNoHandle || GetHandleSize(record) < kHJBytes) return 0;
    HJRecord incoming{};
    std::memcpy(&incoming, DerefHandle(record), kHJBytes);
    incoming.name[kStyleNameBytes - 1] = 0;
    std::int16_t at = -1;
    if (HostDocumentIsOpen()) {
        if (!AppendTo(&CurrentDocument->hjList, incoming, &at)) return 0;
        UpdateHjUseFlag(CurrentDocument);
        MarkDocumentModified();
    } else {
        DefaultHjs defaults;
        if (!defaults.ok() || !AppendTo(&defaults.list(), incoming, &at) || !defaults.Store()) return 0;
    }
    if (outIndex) *outIndex = at;
    return 1;
}

std::uint32_t DeleteHJRecord(std::int32_t index) {
    if (!HostDocumentIsOpen()) {
        DefaultHjs defaults;
        if (!defaults.ok() || !RemoveFrom(defaults.list(), index) || !defaults.Store()) return 0;
        // The default paragraph style sheets that used it take the first.
        RemapHjIndexes(static_cast<std::int16_t>(index), 0, true);
        return 1;
    }
    if (!RemoveFrom(CurrentDocument->hjList, index)) return 0;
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
        {909, HostAddress<&GetHJPointer>()}, {905, HostAddress<&GetHJRecord>()},     {910, HostAddress<&FindHJ>()},
        {911, HostAddress<&FindHJInList>()}, {906, HostAddress<&FindHJRecord>()},    {912, HostAddress<&ReplaceHJRecord>()},
        {913, HostAddress<&AddHJRecord>()},  {914, HostAddress<&DeleteHJRecord>()},
    };
    for (const auto& e : entries) RegisterHostFunction(e.number, e.address);
}

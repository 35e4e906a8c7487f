#include "files/host_function_tables.h"

#include <cstring>
#include <vector>

namespace {

Handle hostFunctionCopy = kNoHandle;
Handle moduleFunctionTables = kNoHandle;
std::int16_t tableRecordCount = 0;
std::int16_t tableRecordCapacity = 0;
// The numbers each record's words were resolved from, by record index, so
// that a later request with other numbers is not answered with the old
// addresses.
std::vector<std::vector<std::uint32_t>> requestedNumbers;

constexpr std::int16_t kRecordStep = 16;

HostFunctionAddress NotImplementedAddress() {
    return reinterpret_cast<HostFunctionAddress>(&NotImplementedHostFunction);
}

void EnsureHostFunctionCopy() {
    if (hostFunctionCopy != kNoHandle) return;
    Handle copy = AllocateHandleClear(kHostApiTableBytes);
    if (copy == kNoHandle) return;
    LockHandle(copy);
    FillHostApiTable(copy);
    hostFunctionCopy = copy;
}

ModuleFunctionTableRecord* Records() {
    return moduleFunctionTables ? static_cast<ModuleFunctionTableRecord*>(DerefHandle(moduleFunctionTables))
                                : nullptr;
}

std::int16_t FindRecord(std::uint32_t module) {
    ModuleFunctionTableRecord* records = Records();
    for (std::int16_t i = 0; i < tableRecordCount; i++)
        if (records[i].module == module) return i;
    return -1;
}

HostFunctionAddress* Words(Handle table) { return static_cast<HostFunctionAddress*>(DerefHandle(table)); }

}  // namespace

std::int32_t ResolveHostFunctions(std::uint32_t, HostFunctionAddress* entries, std::int32_t count) {
    if (count <= 0 || !entries) return 0;
    // A module may ask after loading has ended: the copy is built again.
    EnsureHostFunctionCopy();
    const HostFunctionAddress* slots =
        hostFunctionCopy ? static_cast<const HostFunctionAddress*>(DerefHandle(hostFunctionCopy)) : nullptr;
    std::int32_t missing = 0;
    for (std::int32_t i = 0; i < count; i++) {
        const std::uint64_t n = static_cast<std::uint32_t>(entries[i]);
        HostFunctionAddress address = 0;
        if (slots && n >= kFirstHostFunctionNumber && n <= kLastHostFunctionNumber)
            address = slots[n - kFirstHostFunctionNumber];
        if (address == 0) {
            address = NotImplementedAddress();
            missing++;
        }
        entries[i] = address;
    }
    return missing;
}

std::int32_t AddModuleFunctionTable(std::uint32_t module, Handle table, std::int16_t count, std::int16_t missing) {
    if (table == kNoHandle) return kErrorNoFunctionTable;
    if (moduleFunctionTables == kNoHandle) {
        Handle records = AllocateHandleClear(kRecordStep * std::int32_t(sizeof(ModuleFunctionTableRecord)));
        if (records == kNoHandle) return GetMemoryError();
        moduleFunctionTables = records;
        tableRecordCapacity = kRecordStep;
    } else if (tableRecordCount == tableRecordCapacity) {
        const std::int32_t grown = (tableRecordCapacity + kRecordStep) * std::int32_t(sizeof(ModuleFunctionTableRecord));
        if (!ResizeHandle(moduleFunctionTables, grown)) return GetMemoryError();
        std::memset(Records() + tableRecordCapacity, 0, kRecordStep * sizeof(ModuleFunctionTableRecord));
        tableRecordCapacity = static_cast<std::int16_t>(tableRecordCapacity + kRecordStep);
    }
    Records()[tableRecordCount] = {module, count, missing, table};
    tableRecordCount++;
    requestedNumbers.resize(tableRecordCount);
    return 0;
}

std::int32_t GetHostFunctionTable(std::uint32_t module, Handle* outTable, const std::uint32_t* numbers,
                                  std::int16_t count) {
    if (outTable) *outTable = kNoHandle;
    if (count <= 0 || !numbers) return 0;
    EnsureHostFunctionCopy();
    const std::int16_t index = FindRecord(module);
    if (index >= 0) {
        ModuleFunctionTableRecord record = Records()[index];
        std::vector<std::uint32_t>& known = requestedNumbers[index];
        const std::int16_t old = record.count;
        if (old < count) {
            if (!ResizeHandle(record.table, count * std::int32_t(sizeof(HostFunctionAddress)))) {
                if (outTable) *outTable = record.table;
                return count;
            }
            known.resize(count);
        }
        LockHandle(record.table);
        HostFunctionAddress* words = Words(record.table);
        // Words already there whose numbers differ are resolved again; the
        // ones that keep their numbers keep their addresses.
        const std::int16_t overlap = old < count ? old : count;
        std::int32_t missing = record.missing;
        if (overlap > 0 && known[0] != numbers[0]) {
            words[0] = numbers[0];
            known[0] = numbers[0];
        }
        for (std::int16_t i = 1; i < overlap; i++) {
            if (known[i] == numbers[i]) continue;
            if (words[i] == NotImplementedAddress()) missing--;
            words[i] = numbers[i];
            missing += ResolveHostFunctions(module, &words[i], 1);
            known[i] = numbers[i];
        }
        if (old < count) {
            for (std::int16_t i = old; i < count; i++) {
                words[i] = numbers[i];
                known[i] = numbers[i];
            }
            // Word 0 stays the module's own, also when the first request was empty.
            const std::int16_t from = old > 0 ? old : 1;
            if (from < count) missing += ResolveHostFunctions(module, &words[from], count - from);
            record.count = count;
        }
        UnlockHandle(record.table);
        record.missing = static_cast<std::int16_t>(missing);
        Records()[index] = record;
        if (outTable) *outTable = record.table;
        return record.missing;
    }
    Handle table = AllocateHandle(count * std::int32_t(sizeof(HostFunctionAddress)));
    if (table == kNoHandle) return count;
    LockHandle(table);
    HostFunctionAddress* words = Words(table);
    for (std::int16_t i = 0; i < count; i++) words[i] = numbers[i];
    std::int32_t missing = count > 1 ? ResolveHostFunctions(module, words + 1, count - 1) : 0;
    UnlockHandle(table);
    if (AddModuleFunctionTable(module, table, count, static_cast<std::int16_t>(missing)) != 0) {
        FreeHandle(table);
        return count;
    }
    requestedNumbers.back().assign(numbers, numbers + count);
    if (outTable) *outTable = table;
    return static_cast<std::int16_t>(missing);
}

void DisposeHostFunctionCopy() {
    if (hostFunctionCopy == kNoHandle) return;
    UnlockHandle(hostFunctionCopy);
    FreeHandle(hostFunctionCopy);
    hostFunctionCopy = kNoHandle;
}

bool HostFunctionCopyExists() { return hostFunctionCopy != kNoHandle; }
std::int16_t CountModuleFunctionTables() { return tableRecordCount; }
std::int16_t ModuleFunctionTableCapacity() { return tableRecordCapacity; }

const ModuleFunctionTableRecord* GetModuleFunctionTableRecord(std::int16_t index) {
    if (index < 0 || index >= tableRecordCount) return nullptr;
    return Records() + index;
}

void ResetModuleFunctionTables() {
    for (std::int16_t i = 0; i < tableRecordCount; i++) FreeHandle(Records()[i].table);
    if (moduleFunctionTables) FreeHandle(moduleFunctionTables);
    moduleFunctionTables = kNoHandle;
    tableRecordCount = 0;
    tableRecordCapacity = 0;
    requestedNumbers.clear();
    DisposeHostFunctionCopy();
}

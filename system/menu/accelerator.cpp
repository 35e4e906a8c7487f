#include "system/menu/accelerator.h"

#include <unordered_map>

namespace sys {

namespace {

// Message numbers the matching looks at (the window layer's numbers).
constexpr uint32_t kKeyDown = 0x0100;
constexpr uint32_t kChar = 0x0102;
constexpr uint32_t kSysKeyDown = 0x0104;
constexpr uint32_t kSysChar = 0x0106;

std::unordered_map<AcceleratorHandle, std::vector<AcceleratorEntry>>& Tables() {
    static std::unordered_map<AcceleratorHandle, std::vector<AcceleratorEntry>> tables;
    return tables;
}

}  // namespace

bool ParseAcceleratorResource(const uint8_t* data, size_t size, std::vector<AcceleratorEntry>& out) {
    out.clear();
    if (!data) return false;
    for (size_t off = 0; off + sizeof(AcceleratorEntry) <= size; off += sizeof(AcceleratorEntry)) {
        AcceleratorEntry e;
        e.flags = static_cast<uint16_t>(data[off] | (data[off + 1] << 8));
        e.key = static_cast<uint16_t>(data[off + 2] | (data[off + 3] << 8));
        e.command = static_cast<uint16_t>(data[off + 4] | (data[off + 5] << 8));
        bool last = e.flags & kAcceleratorLast;
        e.flags &= ~kAcceleratorLast;
        out.push_back(e);
        if (last) return true;
    }
    out.clear();
    return false;
}

AcceleratorHandle NewAcceleratorTable(const std::vector<AcceleratorEntry>& entries) {
    static AcceleratorHandle next = 0x00C00001;
    if (entries.empty()) return 0;
    AcceleratorHandle h = next++;
    std::vector<AcceleratorEntry> copy = entries;
    for (AcceleratorEntry& e : copy) {
        e.flags &= ~kAcceleratorLast;
        e.padding = 0;
    }
    Tables()[h] = std::move(copy);
    return h;
}

AcceleratorHandle LoadAcceleratorTableFromResource(const uint8_t* data, size_t size) {
    std::vector<AcceleratorEntry> entries;
    if (!ParseAcceleratorResource(data, size, entries)) return 0;
    return NewAcceleratorTable(entries);
}

bool DestroyAcceleratorTable(AcceleratorHandle table) { return Tables().erase(table) > 0; }

bool IsAcceleratorTable(AcceleratorHandle table) { return Tables().count(table) > 0; }

std::vector<AcceleratorEntry> GetAcceleratorEntries(AcceleratorHandle table) {
    auto it = Tables().find(table);
    return it == Tables().end() ? std::vector<AcceleratorEntry>() : it->second;
}

const AcceleratorEntry* MatchAccelerator(const std::vector<AcceleratorEntry>& entries, uint32_t message,
                                         uint64_t wParam, int modifiers) {
    bool keyMessage = message == kKeyDown || message == kSysKeyDown;
    bool charMessage = message == kChar || message == kSysChar;
    if (!keyMessage && !charMessage) return nullptr;
    bool shift = modifiers & 1, control = modifiers & 2, alt = modifiers & 4;
    for (const AcceleratorEntry& e : entries) {
        if (e.flags & kAcceleratorVirtualKey) {
            if (!keyMessage || e.key != (wParam & 0xFFFF)) continue;
            if (bool(e.flags & kAcceleratorShift) != shift) continue;
            if (bool(e.flags & kAcceleratorControl) != control) continue;
            if (bool(e.flags & kAcceleratorAlt) != alt) continue;
            return &e;
        }
        // Character entries: the character already says Shift and Control.
        if (!charMessage || e.key != (wParam & 0xFFFF)) continue;
        if (bool(e.flags & kAcceleratorAlt) != alt) continue;
        return &e;
    }
    return nullptr;
}

size_t CountAcceleratorTables() { return Tables().size(); }

}  // namespace sys

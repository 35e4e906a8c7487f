// The modeless window slots.
#include "ui/modeless_slots.h"

#include "ui/application_preferences.h"

namespace {

struct Slot {
    DialogEventCallback callback = nullptr;
    std::int16_t templateId = 0;
};

std::uint32_t gTable[kModelessSlotCount] = {};
Slot gSlots[kModelessSlotCount];
int gBusy = 0;
std::int32_t gOpening = -1;

// The slot's callback hears everything; the template query gets the slot's
// template and the modeless kind unless the callback names its own.
void SlotCallback(DialogEventRecord* event) {
    std::int32_t slot = gOpening;
    if (slot < 0) {
        std::uint32_t id = 0;
        GetCurrentWindowId(&id);
        for (std::int32_t i = 0; i < kModelessSlotCount; ++i)
            if (gTable[i] == id) slot = i;
    }
    if (slot < 0) return;
    if (gSlots[slot].callback) gSlots[slot].callback(event);
    if (event->event == kEventTemplateQuery) {
        auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
        if (answer->templateId == 0) answer->templateId = gSlots[slot].templateId;
        if (answer->kind != kWindowPalette) answer->kind = kWindowModeless;
        event->result = kEventHandled;
    }
    if (event->event == kEventWindowEnds) gTable[slot] = 0;
}

bool Open(std::uint32_t id) {
    std::int32_t exists = -1;
    return id != 0 && WindowExists(id, &exists) == 0 && exists != -1;
}

}  // namespace

std::int32_t OpenModelessWindowSlot(std::int32_t slot, DialogEventCallback callback, std::int16_t templateId) {
    if (slot < 0 || slot >= kModelessSlotCount) return -1;
    if (Open(gTable[slot]) || callback == nullptr) {
        if (Open(gTable[slot])) {
            // Ended like any window (it hears the end event and its position is kept).
            ++gBusy;
            const std::uint32_t id = gTable[slot];
            PushCurrentWindow(id);
            EndCurrentDialog(0);
            PopCurrentWindow();
            if (Open(id)) DestroyFrameworkWindow(id);
            --gBusy;
        }
        gTable[slot] = 0;
        return 0;
    }
    gSlots[slot] = {callback, templateId};
    gOpening = slot;
    std::uint32_t id = 0;
    const std::uint32_t e = OpenDialogFromCallback(SlotCallback, slot, &id);
    gOpening = -1;
    if (e != 0 || id == 0) return -1;
    gTable[slot] = id;
    return 1;
}

const std::uint32_t* GetModelessSlotTable() { return gTable; }

std::uint32_t GetModelessSlotWindow(std::int32_t slot) {
    if (slot < 0 || slot >= kModelessSlotCount) return 0;
    return Open(gTable[slot]) ? gTable[slot] : 0;
}

bool IsModelessChangeBusy() { return gBusy > 0; }

namespace {

struct ShownBit {
    std::size_t offset;
    std::uint8_t bit;
};
constexpr ShownBit kShownBits[kStartupPaletteCount] = {{24, 0x10}, {24, 0x20}, {24, 0x80}, {174, 0x02},
                                                       {174, 0x01}, {174, 0x04}, {30, 0x40}};
StartupPaletteOpener gOpeners[kStartupPaletteCount] = {};

}  // namespace

void SetStartupPaletteOpener(StartupPalette palette, StartupPaletteOpener opener) {
    if (palette >= 0 && palette < kStartupPaletteCount) gOpeners[palette] = opener;
}

void ShowStartupPalettes() {
    for (std::int32_t p = 0; p < kStartupPaletteCount; ++p) {
        // Read afresh: opening a palette may change the record.
        const auto* record = reinterpret_cast<const std::uint8_t*>(GetApplicationPreferences());
        if (record == nullptr) return;
        if ((record[kShownBits[p].offset] & kShownBits[p].bit) && gOpeners[p]) gOpeners[p]();
    }
}

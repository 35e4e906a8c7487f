#include "plugins/plugin_tools.h"
#include "callbacks/host_function_address.h"

#include <cstring>

#include "callbacks/callback_registry.h"
#include "colour/blends.h"
#include "editing/dash_sample.h"
#include "callbacks/host_api_table.h"
#include "platform/memory.h"
#include "shell/new_items.h"
#include "shell/tool_palette.h"
#include "system/draw/draw.h"

namespace {

constexpr int kSlotCount = kLastPluginTool - kFirstPluginTool + 1;
PluginToolSlot gSlots[kSlotCount] = {};
// An item framed with a module frame style keeps the entry's id and two
// values as its ZFR2 data (the frame table's entry number n is the n-th
// registered style).
Handle gFrameStyles = kNoHandle;
std::int16_t gToolCount = 0;

// A slot counts as taken once registered, even when its module gave no
// picture: it would otherwise be handed to the next registration.
bool IsFree(const PluginToolSlot& slot) { return !slot.used && slot.picture == 0 && slot.olderPicture == 0; }

// The palette's buttons for the taken slots, in slot order.
// Not built: the module's tool picture on its button (a graphics object,
// where the palette draws colour-icon resources).
std::int32_t PaletteTools(PaletteModuleTool* out, std::int32_t capacity) {
    std::int32_t n = 0;
    for (int i = 0; i < kSlotCount && n < capacity; i++) {
        if (IsFree(gSlots[i])) continue;
        out[n++] = {kFirstPluginTool + i, kNoHandle, gSlots[i].module};
    }
    return n;
}

bool ToolType(std::int16_t tool, std::uint32_t* type, std::int16_t* module) {
    const PluginToolSlot* slot = GetPluginToolSlot(tool);
    if (!slot) return false;
    *type = slot->id;
    *module = slot->module;
    return true;
}

bool FrameTableEntry(std::int16_t number, BitmapFrameEntry* out) {
    FrameStyleEntry style;
    if (!GetFrameStyle(number - 1, &style)) return false;
    out->value = static_cast<std::int32_t>(style.id);
    out->first = static_cast<std::int16_t>(style.first);
    out->second = static_cast<std::int16_t>(style.second);
    return true;
}

}  // namespace

std::uint32_t RegisterPluginItemType(std::uint32_t id, std::uint32_t toolNumber, std::uint32_t picture,
                                     std::uint32_t extra) {
    for (int i = 0; i < kSlotCount; i++) {
        PluginToolSlot& slot = gSlots[i];
        if (!IsFree(slot)) {
            if (slot.id == id) return 0;
            continue;
        }
        const std::uint32_t number = toolNumber != 0 ? toolNumber : static_cast<std::uint32_t>(kFirstPluginTool + i);
        slot = {};
        slot.picture = picture;
        slot.id = id;
        slot.module = GetCurrentModuleIndex();
        slot.toolNumber = number;
        slot.extra = extra;
        slot.olderInterface = 0;
        slot.used = true;
        gToolCount++;
        return number;
    }
    return 0;
}

std::uint32_t RegisterOlderPluginItemType(std::uint32_t id, std::uint32_t olderPicture, std::uint32_t secondPicture) {
    // Older modules never take the last slot.
    for (int i = 0; i < kSlotCount - 1; i++) {
        PluginToolSlot& slot = gSlots[i];
        if (!IsFree(slot)) {
            if (slot.id == id) return 0;
            continue;
        }
        slot = {};
        slot.olderPicture = olderPicture;
        slot.secondPicture = secondPicture;
        slot.id = id;
        slot.module = GetCurrentModuleIndex();
        slot.toolNumber = static_cast<std::uint32_t>(kFirstPluginTool + i);
        slot.olderInterface = 1;
        slot.used = true;
        gToolCount++;
        return slot.toolNumber;
    }
    return 0;
}

const PluginToolSlot* GetPluginToolSlot(std::int16_t tool) {
    if (tool < kFirstPluginTool || tool > kLastPluginTool) return nullptr;
    const PluginToolSlot& slot = gSlots[tool - kFirstPluginTool];
    return IsFree(slot) ? nullptr : &slot;
}

std::int16_t CountPluginTools() { return gToolCount; }

void ForgetPluginTools() {
    for (PluginToolSlot& slot : gSlots) slot = {};
    gToolCount = 0;
    if (gFrameStyles != kNoHandle) FreeHandle(gFrameStyles);
    gFrameStyles = kNoHandle;
}

void DisposePluginTools() {
    for (const PluginToolSlot& slot : gSlots)
        for (const std::uint32_t picture : {slot.picture, slot.olderPicture, slot.secondPicture})
            if (picture != 0) sys::DeleteDrawingObject(picture);
    ForgetPluginTools();
}

std::int16_t RegisterFrameStyle(std::uint32_t id, std::uint32_t value, std::uint32_t first, std::uint32_t second) {
    constexpr std::int32_t entry = sizeof(FrameStyleEntry);
    const std::int32_t size = gFrameStyles == kNoHandle ? 0 : GetHandleSize(gFrameStyles);
    if (gFrameStyles == kNoHandle) {
        gFrameStyles = AllocateHandle(entry);
        if (gFrameStyles == kNoHandle) return kMemoryFull;
    } else if (!ResizeHandle(gFrameStyles, size + entry)) {
        return GetMemoryError() ? GetMemoryError() : kMemoryFull;
    }
    const FrameStyleEntry style{id, value, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(second)};
    std::memcpy(DerefHandleAs<std::uint8_t>(gFrameStyles) + size, &style, entry);
    return 0;
}

std::int32_t CountFrameStyles() {
    return gFrameStyles == kNoHandle ? 0 : GetHandleSize(gFrameStyles) / static_cast<std::int32_t>(sizeof(FrameStyleEntry));
}

bool GetFrameStyle(std::int32_t index, FrameStyleEntry* out) {
    if (!out || index < 0 || index >= CountFrameStyles()) return false;
    std::memcpy(out, DerefHandleAs<std::uint8_t>(gFrameStyles) + index * sizeof(FrameStyleEntry), sizeof *out);
    return true;
}

std::int16_t RegisterBlendStyleEntry(const char* name, std::uint32_t creator, std::uint32_t styleId,
                                     std::uint32_t first, std::uint32_t second) {
    return RegisterBlendStyle(creator, static_cast<std::uint16_t>(styleId), static_cast<std::uint16_t>(first),
                              static_cast<std::uint16_t>(second), name)
               ? 0
               : kMemoryFull;
}

void RegisterPluginToolServices() {
    RegisterHostFunction(2541, HostAddress<&RegisterPluginItemType>());
    RegisterHostFunction(787, HostAddress<&RegisterFrameStyle>());
    RegisterHostFunction(333, HostAddress<&RegisterBlendStyleEntry>());
}

void InstallPluginToolSources() {
    SetPaletteModuleToolSource(&PaletteTools);
    SetModuleToolTypeSource(&ToolType);
    SetBitmapFrameSource(&FrameTableEntry);
}

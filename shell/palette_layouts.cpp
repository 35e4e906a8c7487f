#include "shell/palette_layouts.h"

#include <cctype>
#include <cstring>

#include "platform/resource_manager.h"
#include "ui/preferences_store.h"

namespace {

constexpr const char* kLayoutRevision = "$Revision: 22 $";
constexpr std::int32_t kHeaderSize = sizeof(PaletteLayoutHeader);
constexpr std::int32_t kRecordSize = sizeof(PaletteButtonRecord);

std::int32_t Count(Handle layout) { return LayoutHeader(layout)->count; }

bool ResetToEmpty(Handle layout) {
    if (!ResizeHandle(layout, kHeaderSize)) return false;
    std::memset(DerefHandle(layout), 0, kHeaderSize);
    LayoutHeader(layout)->version = GetPaletteLayoutVersion();
    LayoutHeader(layout)->selectedIndex = LayoutHeader(layout)->pressedIndex = LayoutHeader(layout)->pendingIndex = -1;
    return true;
}

struct DefaultButton {
    std::int32_t tool, icon;
    bool gap;
    std::int32_t popOut;  // 0: a plain button
    // 0 always, 1 only with the reduced palette off, 2 only with it on,
    // 3 only with no-exchange on, 4 only when either preference is on.
    int when;
};

constexpr DefaultButton kMain[] = {
    {0, 8400, false, 0, 0},   {1, 8401, false, 0, 0},  {2, 8402, false, 0, 0},
    {3, 8403, false, 0, 0},   {4, 8405, true, kTextBoxToolsLayout, 0},
    {21, 8404, true, kPictureBoxToolsLayout, 0},        {39, 8407, false, 0, 1},
    {23, 8417, false, 0, 1},  {24, 8406, false, 0, 1},  {15, 8449, true, kPlainBoxToolsLayout, 2},
    {27, 8412, true, kLineToolsLayout, 0},              {26, 8411, false, 0, 1},
    {53, 8459, true, kTextPathToolsLayout, 0},          {30, 8413, true, 0, 0},
    {31, 8414, false, 0, 0},
};
constexpr DefaultButton kSelecting[] = {{0, 8400, false, 0, 0}, {1, 8401, false, 0, 0}, {2, 8402, false, 0, 0},
                                        {3, 8403, false, 0, 0}};
constexpr DefaultButton kTextBoxes[] = {{4, 8405, false, 0, 3},  {32, 8442, false, 0, 0}, {33, 8443, false, 0, 0},
                                        {34, 8444, false, 0, 0}, {35, 8445, false, 0, 0}, {36, 8446, false, 0, 0},
                                        {38, 8448, false, 0, 0}};
constexpr DefaultButton kPictureBoxes[] = {{21, 8404, false, 0, 3}, {39, 8407, false, 0, 4}, {40, 8416, false, 0, 0},
                                           {41, 8415, false, 0, 0}, {23, 8417, false, 0, 4}, {24, 8406, false, 0, 4},
                                           {43, 8441, false, 0, 0}};
constexpr DefaultButton kPlainBoxes[] = {{15, 8449, false, 0, 3}, {44, 8450, false, 0, 0}, {45, 8451, false, 0, 0},
                                         {46, 8452, false, 0, 0}, {17, 8453, false, 0, 0}, {18, 8454, false, 0, 0},
                                         {48, 8456, false, 0, 0}};
constexpr DefaultButton kLines[] = {{27, 8412, false, 0, 3}, {26, 8411, false, 0, 4}, {49, 8457, false, 0, 0},
                                    {51, 8409, false, 0, 0}};
constexpr DefaultButton kTextPaths[] = {{53, 8459, false, 0, 3}, {52, 8458, false, 0, 0}, {54, 8460, false, 0, 0},
                                        {56, 8462, false, 0, 0}};
constexpr DefaultButton kLinking[] = {{30, 8413, false, 0, 3}, {31, 8414, false, 0, 3}};

template <std::size_t N>
void Append(Handle layout, std::int32_t layoutId, const DefaultButton (&buttons)[N], bool reduced, bool noExchange) {
    for (const DefaultButton& b : buttons) {
        const bool shown = b.when == 0 || (b.when == 1 && !reduced) || (b.when == 2 && reduced) ||
                           (b.when == 3 && noExchange) || (b.when == 4 && (reduced || noExchange));
        if (!shown) continue;
        InsertPaletteButton(layout, -1, b.icon, b.tool, b.popOut ? b.popOut : layoutId, b.gap, b.popOut != 0);
    }
}

}  // namespace

std::uint32_t GetPaletteLayoutVersion() {
    std::uint32_t version = 0;
    for (const char* p = kLayoutRevision; *p;) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            p++;
            continue;
        }
        std::uint32_t number = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) number = number * 10 + static_cast<std::uint32_t>(*p++ - '0');
        version = (version << 8) | (number & 0xFF);
    }
    return version;
}

PaletteLayoutHeader* LayoutHeader(Handle layout) { return DerefHandleAs<PaletteLayoutHeader>(layout); }

PaletteButtonRecord* LayoutButtons(Handle layout) {
    return reinterpret_cast<PaletteButtonRecord*>(DerefHandleAs<std::uint8_t>(layout) + kHeaderSize);
}

bool IsValidPaletteLayout(Handle layout) {
    if (layout == kNoHandle) return false;
    const std::int32_t size = GetHandleSize(layout);
    if (size < kHeaderSize) return false;
    const PaletteLayoutHeader* header = LayoutHeader(layout);
    return header->version == GetPaletteLayoutVersion() && header->count >= 0 &&
           std::int64_t{size} == kHeaderSize + std::int64_t{kRecordSize} * header->count;
}

Handle ReadPaletteLayout(std::int32_t layoutId, Handle layout, bool* valid) {
    if (valid) *valid = false;
    Handle stored = kNoHandle;
    if (const std::int16_t preferences = GetPreferencesFileReference(); preferences != 0) {
        const std::int16_t kept = GetCurrentResourceFile();
        SetCurrentResourceFile(preferences);
        Handle resource = LoadResourceFromCurrentFile(kPaletteLayoutType, static_cast<std::int16_t>(layoutId));
        if (resource != kNoHandle && CopyBytesToNewHandle(DerefHandle(resource), &stored, GetHandleSize(resource)) != 0)
            stored = kNoHandle;
        if (resource != kNoHandle) ReleaseResourceHandle(resource);
        SetCurrentResourceFile(kept);
    }
    if (stored != kNoHandle && layout != kNoHandle) {
        const bool copied = ResizeHandle(layout, GetHandleSize(stored));
        if (copied) std::memcpy(DerefHandle(layout), DerefHandle(stored), static_cast<std::size_t>(GetHandleSize(stored)));
        FreeHandle(stored);
        if (!copied) return kNoHandle;
    } else if (stored != kNoHandle) {
        layout = stored;
    } else if (layout == kNoHandle) {
        layout = AllocateHandleClear(kHeaderSize);
        if (layout == kNoHandle) return kNoHandle;
    }
    const bool ok = IsValidPaletteLayout(layout);
    if (!ok && !ResetToEmpty(layout)) return kNoHandle;
    LayoutHeader(layout)->self = static_cast<std::uint32_t>(layout);
    LayoutHeader(layout)->layoutId = layoutId;
    if (ok) {
        // What a stored layout held at run time means nothing now.
        for (std::int32_t i = 0; i < Count(layout); i++) {
            PaletteButtonRecord& b = LayoutButtons(layout)[i];
            b.itemId = -1;
            b.popOutLayout = b.cellList = 0;
        }
    }
    if (valid) *valid = ok;
    return layout;
}

std::int16_t WritePaletteLayout(Handle layout) {
    if (!IsValidPaletteLayout(layout)) return -1;
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return kResourceFileNotOpen;
    Handle stored = kNoHandle;
    if (CopyBytesToNewHandle(DerefHandle(layout), &stored, GetHandleSize(layout)) != 0) return -108;
    // Handles and controls of this run are not kept: a later run would
    // take them for its own.
    LayoutHeader(stored)->self = 0;
    for (std::int32_t i = 0; i < Count(stored); i++) {
        PaletteButtonRecord& b = LayoutButtons(stored)[i];
        b.itemId = 0;
        b.left = b.top = 0;
        b.popOutLayout = b.cellList = 0;
    }
    const std::int16_t kept = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    const auto id = static_cast<std::int16_t>(LayoutHeader(stored)->layoutId);
    if (Handle old = LoadResourceFromCurrentFile(kPaletteLayoutType, id); old != kNoHandle) {
        RemoveResource(old);
        FreeHandle(old);
    }
    AddResource(stored, kPaletteLayoutType, id, "");
    std::int16_t error = GetResourceError();
    if (error == kResourceOk) {
        WriteResourceData(stored);
        error = SavePreferencesFile();
        ReleaseResourceHandle(stored);
    } else {
        FreeHandle(stored);
    }
    SetCurrentResourceFile(kept);
    return error;
}

bool InsertPaletteButton(Handle layout, std::int32_t index, std::int32_t iconId, std::int32_t tool,
                         std::int32_t popOutId, bool gap, bool hasPopOut) {
    const std::int32_t count = Count(layout);
    if (index < 0 || index > count) index = count;
    if (!ResizeHandle(layout, kHeaderSize + kRecordSize * (count + 1))) return false;
    PaletteButtonRecord* buttons = LayoutButtons(layout);
    std::memmove(buttons + index + 1, buttons + index, static_cast<std::size_t>(count - index) * kRecordSize);
    buttons[index] = PaletteButtonRecord{tool, -1, 0, 0, iconId, gap ? 1 : 0, kPaletteButtonStyle, 0,
                                         hasPopOut ? 1 : 0, popOutId, 0, 0};
    PaletteLayoutHeader* header = LayoutHeader(layout);
    header->count = count + 1;
    if (header->selectedIndex >= index) header->selectedIndex++;
    if (header->pressedIndex >= index) header->pressedIndex++;
    return true;
}

void RemovePaletteButton(Handle layout, std::int32_t index) {
    const std::int32_t count = Count(layout);
    if (index < 0 || index >= count) return;
    PaletteButtonRecord* buttons = LayoutButtons(layout);
    std::memmove(buttons + index, buttons + index + 1, static_cast<std::size_t>(count - index - 1) * kRecordSize);
    ResizeHandle(layout, kHeaderSize + kRecordSize * (count - 1));
    PaletteLayoutHeader* header = LayoutHeader(layout);
    header->count = count - 1;
    for (std::int32_t* at : {&header->selectedIndex, &header->pressedIndex}) {
        if (*at == index) *at = -1;
        else if (*at > index) (*at)--;
    }
}

void AppendDefaultPaletteButtons(Handle layout, std::int32_t layoutId, bool reducedPalette, bool noExchange) {
    switch (layoutId) {
    case kMainPaletteLayout: Append(layout, layoutId, kMain, reducedPalette, noExchange); break;
    case kSelectingToolsLayout: Append(layout, layoutId, kSelecting, reducedPalette, noExchange); break;
    case kTextBoxToolsLayout: Append(layout, layoutId, kTextBoxes, reducedPalette, noExchange); break;
    case kPictureBoxToolsLayout: Append(layout, layoutId, kPictureBoxes, reducedPalette, noExchange); break;
    case kPlainBoxToolsLayout: Append(layout, layoutId, kPlainBoxes, reducedPalette, noExchange); break;
    case kLineToolsLayout: Append(layout, layoutId, kLines, reducedPalette, noExchange); break;
    case kTextPathToolsLayout: Append(layout, layoutId, kTextPaths, reducedPalette, noExchange); break;
    case kLinkingToolsLayout: Append(layout, layoutId, kLinking, reducedPalette, noExchange); break;
    default: break;
    }
}

void ArrangePaletteButtons(Handle layout, std::int32_t* width, std::int32_t* height, bool olderSystem) {
    const bool vertical = LayoutHeader(layout)->vertical != 0;
    const std::int32_t overlap = olderSystem ? 1 : 0;
    const std::int32_t step = (vertical ? kPaletteButtonHeight : kPaletteButtonWidth) - overlap;
    std::int32_t along = 0;
    for (std::int32_t i = 0; i < Count(layout); i++) {
        PaletteButtonRecord& b = LayoutButtons(layout)[i];
        if (b.gap) along += kPaletteGap;
        b.left = vertical ? 0 : along;
        b.top = vertical ? along : 0;
        along += step;
    }
    if (width) *width = vertical ? kPaletteButtonWidth : along + overlap;
    if (height) *height = vertical ? along + overlap : kPaletteButtonHeight;
}

std::int32_t FindPaletteButtonByTool(Handle layout, std::int32_t tool, PaletteButtonRecord* exchange,
                                     bool searchPopOuts) {
    if (!IsValidPaletteLayout(layout)) return -1;
    for (std::int32_t i = Count(layout) - 1; i >= 0; i--) {
        PaletteButtonRecord& b = LayoutButtons(layout)[i];
        if (b.tool == tool) {
            if (exchange) {
                const PaletteButtonRecord found = b;
                if (exchange->tool != -1) {
                    b.tool = exchange->tool;
                    b.iconId = exchange->iconId;
                }
                *exchange = found;
            }
            return i;
        }
        if (searchPopOuts && b.hasPopOut && b.popOutLayout != 0) {
            if (FindPaletteButtonByTool(static_cast<Handle>(b.popOutLayout), tool, exchange, false) >= 0) return i;
        }
    }
    return -1;
}

std::int32_t ShowToolInLayout(Handle layout, std::int32_t tool, bool noExchange) {
    if (!IsValidPaletteLayout(layout)) return -1;
    std::int32_t index = -1;
    if (tool != -1) {
        PaletteButtonRecord hit{};
        hit.tool = -1;
        index = FindPaletteButtonByTool(layout, tool, &hit, true);
        if (index >= 0 && LayoutButtons(layout)[index].tool != tool) {
            PaletteButtonRecord& main = LayoutButtons(layout)[index];
            if (!noExchange) {
                // The main button's tool goes where the chosen one was.
                PaletteButtonRecord swap{};
                swap.tool = main.tool;
                swap.iconId = main.iconId;
                FindPaletteButtonByTool(static_cast<Handle>(main.popOutLayout), tool, &swap, false);
            }
            main.tool = hit.tool;
            main.iconId = hit.iconId;
        }
    }
    PaletteLayoutHeader* header = LayoutHeader(layout);
    if (index == header->selectedIndex) return -1;
    header->selectedIndex = index;
    return index;
}

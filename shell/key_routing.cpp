#include "shell/key_routing.h"

#include <algorithm>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "editing/picture_keys.h"
#include "editing/text_undo.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_delete.h"
#include "model/item_list.h"
#include "model/master_links.h"
#include "model/page_refresh.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/message_parameters.h"
#include "plugins/include/vennar_plugin.h"
#include "shell/auto_save.h"
#include "shell/command_dispatch.h"
#include "shell/cursor_choice.h"
#include "shell/scroll_bars.h"
#include "shell/view_scrolling.h"
#include "system/locale/locale.h"
#include "system/window/messages.h"
#include "text/text_keys.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/palette.h"
#include "ui/pending_error.h"
#include "ui/style_shortcuts.h"
#include "ui/tool_tips.h"
#include "ui/window_geometry.h"

namespace {

// Virtual keys 0x21 (Page Up) to 0x2E (Delete).
constexpr std::uint16_t kKeyTable[14] = {
    kKeyCodePageUp, kKeyCodePageDown, kKeyCodeEnd, kKeyCodeHome, kKeyCodeLeft, kKeyCodeUp, kKeyCodeRight,
    kKeyCodeDown, 0, 0, 0, 0, 0, kKeyCodeDelete};

constexpr std::int32_t kParagraphStyleRecordSize = 244;
constexpr std::int32_t kCharacterStyleRecordSize = 140;
constexpr std::int16_t kCallbackModuleItemKey = 159;
constexpr std::uint32_t kRepeatBit = 1u << 30;

std::uint64_t gLastKeystroke = 0;

const ItemKeyHandlers& Handlers() { return GetItemKeyHandlers(); }

bool IsKeyPress(std::uint32_t message) {
    return message == sys::kMessageKeyDown || message == sys::kMessageSysKeyDown;
}

bool HasPathShape(const ItemRecord* item) {
    return item->shape == kShapePathLineHidden || item->shape == kShapePathLine ||
           item->shape == kShapePathBoxHidden || item->shape == kShapePathBox;
}

bool IsLine(const ItemRecord* item) { return item->shape >= kShapeLine && item->shape <= kShapePathLine; }

constexpr std::uint16_t kEditShape = 0x0020, kEditRunaround = 0x0040;

// A path item while its shape is being edited: its points take the keys.
bool EditsPathPoints(const ItemRecord* item) {
    return HasPathShape(item) && (CurrentDocument->settings.editFlags & kEditShape);
}

bool HasSelectedPathPoints(const ItemRecord* item) {
    const Handle path = EditsPathPoints(item) ? GetItemPath(item) : kNoHandle;
    const PathRecord* record = path != kNoHandle ? PathData(path) : nullptr;
    return record && (record->flags & kPathHasSelection);
}

bool IsAnchored(ItemRecord* item) { return FindAnchorOwnerBox(item) != item; }

// The page keys: the table of modifiers; false when the program beeped.
bool PageKey(std::uint32_t key, std::uint16_t keys) {
    const bool up = key == sys::kKeyPrior;
    if (keys == 0) {
        ScrollByArrow(true, up ? 2 : 3);
        return true;
    }
    if (CurrentDocument->masterView) {
        SystemBeep();
        return false;
    }
    if (keys == kModifierAlt) {
        ShortRect view;
        if (UseCurrentDocumentPort()) {
            ResetViewOrigin();
            GetDocViewRect(&view);
        } else {
            view = {0, 0, 0, 0};
        }
        const std::int32_t step = std::max(0, view.bottom - view.top - 15);
        const std::int32_t v = up ? std::max<std::int32_t>(0, CurrentDocument->scrollV - step)
                                  : std::min<std::int32_t>(CurrentDocument->scrollVMax, CurrentDocument->scrollV + step);
        ScrollViewTo(CurrentDocument->scrollH, v);
    } else if (keys == kModifierShift) {
        const std::int32_t current = GetCurrentPageIndex();
        const std::int32_t last = std::max<std::int32_t>(1, GetViewLastPageNumber());
        const std::int32_t target = up ? std::max(1, current - 1) : std::min(last, current + 1);
        ScrollToPage(static_cast<std::int16_t>(-target));
    } else if (keys == kModifierControl) {
        ScrollToPage(static_cast<std::int16_t>(up ? -1 : -std::max<std::int32_t>(1, GetViewLastPageNumber())));
    }
    return true;
}

bool AppliesStyleSheetKey(QueueEventRecord* event) {
    if (!CurrentItem || CurrentItem->kind != kItemTextBox || CurrentTool != kToolContent) return false;
    if (ApplyStyleSheetShortcut(event, CurrentDocument->paragraphStyles, kParagraphStyleRecordSize) ||
        ApplyStyleSheetShortcut(event, CurrentDocument->characterStyles, kCharacterStyleRecordSize)) {
        QueueUpdateBroadcast(1);
        return true;
    }
    return false;
}

bool PictureKey(const QueueEventRecord& event, std::uint32_t message, std::uint16_t code) {
    const bool typed = message == sys::kMessageChar;
    if (!typed || (code <= 32 && !(event.modifiers & (kModifierControl | kModifierAlt))))
        return Handlers().pictureBoxKey && Handlers().pictureBoxKey(event, code);
    return true;
}

bool LineKey(const QueueEventRecord& event, std::uint16_t code) {
    return Handlers().lineKey && Handlers().lineKey(event, code);
}

// The space bar counts as taken while it edits the item's runaround path or
// shape (the point tools read it).
bool SpaceTaken(const ItemRecord* item) {
    const std::uint16_t edit = CurrentDocument->settings.editFlags;
    return ((edit & kEditRunaround) && item->runaroundType > 1) || ((edit & kEditShape) && HasPathShape(item));
}

struct ModuleKeyRecord {
    std::int32_t callback;
    std::int32_t result;
    ItemRecord* item;
    std::uint8_t handled;
    std::uint8_t reserved[7];
};

// The keystroke for the current item; false when nothing took it.
bool ItemKey(QueueEventRecord* event, std::uint32_t message, std::uint32_t key) {
    ItemRecord* item = CurrentItem;
    const std::uint16_t code = IsKeyPress(message) ? MapKeyCode(message, key) : static_cast<std::uint16_t>(key);
    if (code == kKeyCodeBackspace && EditsPathPoints(item))
        return Handlers().deleteSelectedPathPoints && Handlers().deleteSelectedPathPoints();
    std::uint8_t kind = item->kind;
    if (CurrentTool != kToolContent) {
        if (IsAnchored(item)) return false;
        if (CurrentTool != kToolItem && item->kind != kItemGroup) return false;
        kind = kItemPlain;
    }
    switch (kind) {
        case kItemPlain:
        case kItemGroup: {
            if (CurrentTool == kToolContent && item->kind != kItemGroup && !IsLine(item)) return false;
            if (code >= kKeyCodeLeft && code <= kKeyCodeDown) return NudgeCurrentItemByKey(code, event->modifiers);
            if (code == kKeyCodeTab && !(event->modifiers & (kModifierShift | kModifierControl | kModifierAlt))) {
                PrepareUndo(0);
                if (CurrentTool != kToolContent || item->kind == kItemGroup) SetCurrentItem(nullptr);
                return true;
            }
            if (CurrentTool == kToolContent) return LineKey(*event, code);
            if (code == kKeyCodeBackspace || code == kKeyCodeDelete) {
                if (!(HasSelectedPathPoints(item) && Handlers().deleteSelectedPathPoints &&
                      Handlers().deleteSelectedPathPoints()))
                    DeleteItem(item);
                AdjustMenus(0);
                return true;
            }
            if (code == kKeyCodeSpace) return SpaceTaken(item);
            if (IsLine(item)) return LineKey(*event, code);
            if (item->kind == kItemPictureBox) return PictureKey(*event, message, code);
            return false;
        }
        case kItemTextBox:
            if (!Handlers().textKey) return false;
            // The font chosen for the next character applies when this reaches 0.
            if (NextCharFontCountdown >= 0) NextCharFontCountdown--;
            Handlers().textKey(*event);
            return true;
        case kItemPictureBox: return PictureKey(*event, message, code);
        case kItemModule: {
            ModuleKeyRecord record{kCallbackModuleItemKey, 0, item, 0, {}};
            DispatchModuleCallback(kTargetEveryone, kCallbackModuleItemKey, &record);
            return record.handled != 0;
        }
        default: return false;
    }
}

}  // namespace

std::uint16_t MapKeyCode(std::uint32_t message, std::uint32_t key) {
    if (IsKeyPress(message) && key >= sys::kKeyPrior && key <= sys::kKeyDelete) return kKeyTable[key - sys::kKeyPrior];
    return static_cast<std::uint16_t>(key);
}


std::uint64_t GetLastKeystrokeMilliseconds() { return gLastKeystroke; }

bool IsKeyboardIdleFor(std::uint64_t milliseconds, std::uint64_t now) {
    return now >= gLastKeystroke && now - gLastKeystroke > milliseconds;
}

Fixed NudgeDistance(std::uint16_t modifiers) {
    const std::uint16_t keys = modifiers & (kModifierShift | kModifierControl | kModifierAlt);
    if (keys != 0 && keys != kModifierAlt) return 0;
    return ArrowKeyDistance(keys == kModifierAlt);
}

bool NudgeCurrentItemByKey(std::uint16_t code, std::uint16_t modifiers) {
    if (!CurrentItem || code < kKeyCodeLeft || code > kKeyCodeDown) return false;
    const Fixed d = NudgeDistance(modifiers);
    if (d == 0) return false;
    Fixed dh = 0, dv = 0;
    switch (code) {
        case kKeyCodeLeft: dh = -d; break;
        case kKeyCodeRight: dh = d; break;
        case kKeyCodeUp: dv = -d; break;
        default: dv = d; break;
    }
    // Both moves beep themselves when they refuse.
    if (HasSelectedPathPoints(CurrentItem)) {
        if (Handlers().nudgePathPoints) Handlers().nudgePathPoints(dh, dv);
        return true;
    }
    NudgeCurrentItem(dh, dv);
    // A refused move has beeped already.
    return true;
}

bool RouteDocumentKey(sys::WindowHandle, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    const std::uint32_t key = static_cast<std::uint32_t>(wParam);
    if (message == sys::kMessageKeyUp || message == sys::kMessageSysKeyUp) {
        // The cursor may depend on Alt, Control and the space bar.
        RefreshCursorUnderMouse();
        return key == sys::kKeyMenu;
    }
    if (IsKeyPress(message)) {
        if (key == sys::kKeyMenu && (static_cast<std::uint32_t>(lParam) & kRepeatBit)) return true;
        ShowToolTipWindow(false);
    }
    gLastKeystroke = sys::MillisecondCounter();
    LastDocumentKeystrokeTicks = GetTickCount60();
    if (!CurrentDocument) return false;
    if (message == sys::kMessageChar && key < 32 && key != 13 && key != 9 && key != 8) return false;
    QueueEventRecord& event = GetCurrentEvent();
    event.message = static_cast<std::uint16_t>(message);
    event.wParam = key;
    event.lParam = static_cast<std::uint32_t>(lParam);
    CopyModifiersToEvent(&event);
    const std::uint16_t keys = event.modifiers & (kModifierShift | kModifierControl | kModifierAlt);
    if (IsKeyPress(message) && (key == sys::kKeyPrior || key == sys::kKeyNext)) return PageKey(key, keys);
    if (AppliesStyleSheetKey(&event)) return true;
    if (WantsAltGrabber(&event, false) || ((keys & kModifierControl) && !(keys & kModifierAlt)) ||
        CurrentTool == 3)
        RefreshCursorUnderMouse();
    // Control with the space bar held is the zoom tool for the moment (with
    // Control alone held too): its keys are not typed.
    if (WantsSpaceZoom(&event, false)) {
        RefreshCursorUnderMouse();
        return true;
    }
    const bool goesOn = message == sys::kMessageChar || (keys & kModifierControl) ||
                        (key >= sys::kKeyEnd && key <= sys::kKeyDelete);
    if (!goesOn || key == sys::kKeyShift || key == sys::kKeyControl || key == sys::kKeyMenu) return false;
    if (!CurrentItem) {
        SystemBeep();
        return false;
    }
    if (const ApplicationPreferences* preferences = GetApplicationPreferences();
        preferences && (preferences->flags24 & kAppFlagsLayoutPaletteShown))
        RefreshMenusAndLayoutPalette();
    const bool handled = ItemKey(&event, message, key);
    QueueUpdateBroadcast(1);
    if (!handled) SystemBeep();
    return false;
}

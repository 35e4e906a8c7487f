// Style sheet keyboard equivalents.
#include "ui/style_shortcuts.h"

#include "system/window/messages.h"

namespace {
StyleShortcutHooks gHooks{};
}  // namespace

void SetStyleShortcutHooks(const StyleShortcutHooks& hooks) { gHooks = hooks; }

bool MatchesStyleKey(const QueueEventRecord& event, const StyleKeyEquivalent& key) {
    // A character code is no key code: keypad 1 (0x61) would take every typed "a".
    // A key held with Alt comes as a system key-down.
    if (event.message != sys::kMessageKeyDown && event.message != sys::kMessageSysKeyDown) return false;
    const bool keyMatches = key.keyCode == event.wParam || key.scanCode == ((event.lParam >> 16) & 0xFF);
    return keyMatches && key.modifiers == (event.modifiers & (kModifierShift | kModifierControl | kModifierAlt));
}

bool ApplyStyleSheetShortcut(const QueueEventRecord* event, Handle styleList, std::int32_t recordSize) {
    if (event == nullptr || styleList == kNoHandle || recordSize <= 0 || gHooks.keyOf == nullptr ||
        gHooks.apply == nullptr)
        return false;
    const std::int32_t size = GetHandleSize(styleList);
    const std::int32_t count = size > 0 ? size / recordSize : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        StyleKeyEquivalent key{};
        const std::uint8_t* record = DerefHandleAs<std::uint8_t>(styleList) + i * recordSize;
        if (!gHooks.keyOf(record, recordSize, &key) || !MatchesStyleKey(*event, key)) continue;
        return gHooks.apply(styleList, i, recordSize);
    }
    return false;
}

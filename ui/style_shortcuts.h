// Style sheets applied by their keyboard equivalents.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "ui/event_polling.h"

// A style sheet's keyboard equivalent: the key code, the scan code and the
// modifiers (kModifierShift, kModifierControl, kModifierAlt) it is defined with.
struct StyleKeyEquivalent {
    std::uint16_t keyCode;
    std::uint8_t scanCode;
    std::uint8_t modifiers;
};

// The style sheets' owner installs these: where a record keeps its
// equivalent, and applying the sheet at an index of a list (with the reflow
// that follows). keyOf answers false for a record without an equivalent.
// Without the hooks nothing applies.
struct StyleShortcutHooks {
    bool (*keyOf)(const std::uint8_t* record, std::int32_t recordSize, StyleKeyEquivalent* out);
    bool (*apply)(Handle styleList, std::int32_t index, std::int32_t recordSize);
};
void SetStyleShortcutHooks(const StyleShortcutHooks& hooks);

// Whether the key-down or system key-down is the equivalent of a record:
// its key code is the event's wParam or its scan code is bits 16 to 23 of
// lParam, and its modifiers equal the event's Shift, Control and Alt exactly.
bool MatchesStyleKey(const QueueEventRecord& event, const StyleKeyEquivalent& key);

// Applies the first style sheet of the list (records of recordSize bytes,
// 244 paragraph or 140 character) whose equivalent matches the event; true
// when one applied.
bool ApplyStyleSheetShortcut(const QueueEventRecord* event, Handle styleList, std::int32_t recordSize);

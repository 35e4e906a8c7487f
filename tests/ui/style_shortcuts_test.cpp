// Style sheets' keyboard equivalents answer the key-downs that name them.
#include <gtest/gtest.h>

#include "system/window/messages.h"
#include "ui/style_shortcuts.h"

namespace {

TEST(StyleShortcuts, KeyDownsMatchAndCharactersNever) {
    // Keypad 1 is virtual key 0x61, the character code of "a".
    const StyleKeyEquivalent keypadOne{0x61, 0x4F, 0};
    struct Case { const char* what; std::uint16_t message; std::uint32_t wParam; std::uint32_t lParam; std::uint16_t modifiers; bool matches; };
    const Case cases[] = {
        {"the key-down by its key code", sys::kMessageKeyDown, 0x61, 0, 0, true},
        {"the key-down by its scan code", sys::kMessageKeyDown, 0x31, 0x4F0001, 0, true},
        {"a typed a is no key-down", sys::kMessageChar, 0x61, 0x1E0001, 0, false},
        {"nor with the key's own scan code", sys::kMessageChar, 0x31, 0x4F0001, 0, false},
        {"other modifiers", sys::kMessageKeyDown, 0x61, 0, kModifierShift, false},
        {"a release", sys::kMessageKeyUp, 0x61, 0, 0, false},
    };
    for (const Case& c : cases) {
        QueueEventRecord event{};
        event.message = c.message;
        event.wParam = c.wParam;
        event.lParam = c.lParam;
        event.modifiers = c.modifiers;
        EXPECT_EQ(MatchesStyleKey(event, keypadOne), c.matches) << c.what;
    }
}

}  // namespace

// Style sheets applied by their keyboard equivalents.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "system/window/messages.h"
#include "ui/style_shortcuts.h"

namespace {

// Test records: key code, scan code, modifiers, then filler to the record size.
constexpr std::int32_t kRecordSize = 12;
std::vector<std::int32_t> gApplied;

bool KeyOf(const std::uint8_t* record, std::int32_t, StyleKeyEquivalent* out) {
    std::memcpy(out, record, sizeof *out);
    return out->keyCode != 0 || out->scanCode != 0;
}
bool Apply(Handle, std::int32_t index, std::int32_t recordSize) {
    EXPECT_EQ(recordSize, kRecordSize);
    gApplied.push_back(index);
    return true;
}

QueueEventRecord Key(std::uint16_t message, std::uint32_t wParam, std::uint8_t scan, std::uint16_t modifiers) {
    QueueEventRecord e{};
    e.message = message;
    e.wParam = wParam;
    e.lParam = static_cast<std::uint32_t>(scan) << 16;
    e.modifiers = modifiers;
    return e;
}

TEST(StyleShortcuts, TheFirstSheetWithTheKeyAndTheSameModifiersApplies) {
    constexpr std::uint16_t kShiftControl = kModifierShift | kModifierControl;
    const StyleKeyEquivalent keys[] = {
        {0, 0, 0},                          // no equivalent
        {0x70, 0x3B, kModifierShift},       // Shift+F1
        {'1', 0x02, kShiftControl},         // Shift+Control+1
        {'1', 0x02, kShiftControl},         // the same again: never reached
        {0x65, 0x4C, kModifierShift | kModifierAlt},  // Alt+Shift+keypad 5
    };
    std::vector<std::uint8_t> bytes(kRecordSize * 5, 0xEE);
    for (int i = 0; i < 5; ++i) std::memcpy(bytes.data() + i * kRecordSize, &keys[i], sizeof keys[i]);
    Handle list = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(bytes.data(), &list, static_cast<std::int32_t>(bytes.size())), 0);

    struct Case {
        QueueEventRecord event;
        std::int32_t applied;  // -1 none
    } const cases[] = {
        {Key(sys::kMessageKeyDown, 0x70, 0x3B, kModifierShift), 1},
        {Key(sys::kMessageKeyDown, 0x70, 0x3B, kShiftControl), -1},          // modifiers must be equal
        {Key(sys::kMessageKeyDown, 0x70, 0x3B, kModifierShift | kModifierAlt), -1},  // Alt is compared too
        {Key(sys::kMessageSysKeyDown, 0x65, 0x4C, kModifierShift | kModifierAlt), 4},  // Alt+Shift+keypad 5
        {Key(sys::kMessageKeyDown, '!', 0x02, kShiftControl), 2},            // the scan code alone matches
        {Key(sys::kMessageChar, '1', 0x02, kShiftControl), -1},              // a character code is no key code
        {Key(sys::kMessageKeyUp, '1', 0x02, kShiftControl), -1},             // not a key press
        {Key(sys::kMessageKeyDown, 0, 0, 0), -1},                            // the record without one
    };
    SetStyleShortcutHooks({KeyOf, Apply});
    for (const Case& c : cases) {
        gApplied.clear();
        EXPECT_EQ(ApplyStyleSheetShortcut(&c.event, list, kRecordSize), c.applied >= 0);
        EXPECT_EQ(gApplied, c.applied >= 0 ? std::vector<std::int32_t>{c.applied} : std::vector<std::int32_t>{});
    }
    SetStyleShortcutHooks({});
    const QueueEventRecord shiftF1 = Key(sys::kMessageKeyDown, 0x70, 0x3B, kModifierShift);
    EXPECT_FALSE(ApplyStyleSheetShortcut(&shiftF1, list, kRecordSize));
    DisposeHandleAndClear(&list);
}

}  // namespace

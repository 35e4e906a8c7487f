// Keyboard equivalents of style sheets: the keys allowed, their names in the
// dialogs and the palette, and capturing one in an equivalent field.
#include "typography/style_keys.h"

#include <cstring>
#include <string>

#include "typography/style_edit.h"
#include "typography_fixture.h"
#include "ui/pending_error.h"

namespace {

constexpr std::uint8_t kShift = kKeyShift, kControl = kKeyControl, kAlt = kKeyAlt;

class StyleKeys : public TypographyTest {
protected:
    void TearDown() override {
        DisposeHandleAndClear(&GetStyleEditState().keyList);
        TypographyTest::TearDown();
    }
};

TEST_F(StyleKeys, AllowedKeysAndTheirNames) {
    struct {
        std::uint16_t key;
        std::uint8_t modifiers;
        const char* name;  // null: refused
    } cases[] = {
        {112, 0, nullptr},                 // F1 alone
        {112, kControl, nullptr},
        {112, kAlt, nullptr},
        {112, kShift, "Shift+F1"},
        {115, kControl, nullptr},          // Control+F4
        {115, 0, "F4"},
        {115, kShift, "Shift+F4"},
        {117, kAlt, nullptr},
        {101, kAlt, nullptr},              // Alt with keypad 5
        {101, kAlt | kShift, "Alt+Shift+keypad 5"},
        {99, kControl, "Ctrl+keypad 3"},
        {116, kControl | kShift, "Ctrl+Shift+F5"},
        {126, kControl | kAlt | kShift, "Ctrl+Alt+Shift+F15"},
        {121, 0, nullptr},                 // F10 never
        {121, kShift, nullptr},
        {106, 0, nullptr},                 // keypad operators
        {'A', kControl, nullptr},
        {113, 0x80, nullptr},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(KeyEquivalentText(c.key, c.modifiers | (0x3C << 8), &text), c.name != nullptr) << c.key;
        EXPECT_EQ(text, c.name ? c.name : "") << c.key;
    }
    // A modifier word with bit 0x0080 is never named.
    std::string text = "x";
    EXPECT_FALSE(KeyEquivalentText(113, 0x0080, &text));
    EXPECT_EQ(text, "");
    // The palette's pieces: "KP " and a space after the number.
    CellList cells = kNoHandle;
    EXPECT_EQ(BuildKeyName(101, kAlt | kShift, true, &cells) & 0xFF, 1);
    std::int32_t count = 0;
    GetCellCount(cells, &count);
    std::string joined;
    for (std::int32_t i = 0; i < count; i++) {
        char piece[64] = {};
        GetTextCell(cells, i, sizeof piece, nullptr, piece);
        joined += piece;
    }
    EXPECT_EQ(count, 6);
    EXPECT_EQ(joined, "Alt+Shift+KP 5 ");
    DisposeCellList(cells);
    cells = kNoHandle;
    EXPECT_EQ(BuildKeyName(121, 0, false, &cells) & 0xFF, 0);
    EXPECT_NE(cells, kNoHandle);  // made in every case
    DisposeCellList(cells);
}

TEST_F(StyleKeys, CapturingInAnEquivalentField) {
    StyleSheetHeader record{};
    bool handled = false;
    const std::int32_t beeps = CountSystemBeeps();
    // An allowed key with its scan code.
    EXPECT_TRUE(CaptureKeyEquivalent(&record, 256, kShift, 116, 0x3F << 16, 7, &handled));
    EXPECT_TRUE(handled);
    EXPECT_EQ(record.keyCode, 116);
    EXPECT_EQ(StyleModifierWord(record), 0x3F04);
    // Alt comes as a system key-down.
    EXPECT_TRUE(CaptureKeyEquivalent(&record, 260, kAlt | kShift, 101, 0x4C << 16, 7, &handled));
    EXPECT_EQ(StyleModifierWord(record), 0x4C24);
    // A letter beeps and changes nothing; its character is swallowed.
    EXPECT_FALSE(CaptureKeyEquivalent(&record, 256, 0, 'A', 0, 7, &handled));
    EXPECT_TRUE(handled);
    EXPECT_FALSE(CaptureKeyEquivalent(&record, 258, 0, 'a', 0, 7, &handled));
    EXPECT_TRUE(handled);
    EXPECT_EQ(CountSystemBeeps(), beeps + 1);
    EXPECT_EQ(record.keyCode, 101);
    // F10 as a system key-down beeps; Tab and Escape go on to the dialog.
    EXPECT_FALSE(CaptureKeyEquivalent(&record, 260, 0, 121, 0, 7, &handled));
    EXPECT_TRUE(handled);
    EXPECT_EQ(CountSystemBeeps(), beeps + 2);
    for (std::uint32_t key : {9u, 27u, 37u}) {
        EXPECT_FALSE(CaptureKeyEquivalent(&record, 256, 0, key, 0, 7, &handled));
        EXPECT_FALSE(handled) << key;
    }
    EXPECT_FALSE(CaptureKeyEquivalent(&record, 258, 0, 9, 0, 7, &handled));
    EXPECT_FALSE(handled) << "the Tab character moves on too";
    // Characters whose codes are those keys' ('#' to '(') are typed text: swallowed.
    for (std::uint32_t character : {'#', '$', '%', '&', '\'', '('}) {
        EXPECT_FALSE(CaptureKeyEquivalent(&record, 258, kShift, character, 0, 7, &handled));
        EXPECT_TRUE(handled) << static_cast<char>(character);
    }
    // Backspace clears the equivalent and frees it.
    AddKeyEquivalentInUse(101, 0x4C24);
    EXPECT_TRUE(IsKeyEquivalentInUse(101, 0x4C24));
    EXPECT_FALSE(IsKeyEquivalentInUse(101, 0x4D24));  // another scan code is another equivalent
    EXPECT_FALSE(CaptureKeyEquivalent(&record, 258, 0, 8, 0, 7, &handled));
    EXPECT_FALSE(handled);
    EXPECT_TRUE(CaptureKeyEquivalent(&record, 256, 0, 8, 0, 7, &handled));
    EXPECT_EQ(record.keyCode, 0);
    EXPECT_EQ(StyleModifierWord(record), 0);
    EXPECT_FALSE(IsKeyEquivalentInUse(101, 0x4C24));
}

}  // namespace

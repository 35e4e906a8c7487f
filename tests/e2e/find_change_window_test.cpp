// The Find/Change window in the running program, driven from the keyboard
// and its buttons: finding and changing text one match at a time and all at
// once, the escapes its fields take, the wildcard refused in Change To,
// Ignore Attributes shrinking and restoring the window, the Find First
// label under Alt, the settings kept between openings, the Masters label
// and collapsing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editing/undo_state.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "typography/character_dialog.h"
#include "ui/cell_list.h"
#include "platform/control_resources.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "platform/string_utils.h"
#include "typography/style_tables.h"
#include "ui/list_control.h"
#include "ui/menu_utilities.h"
#include "ui/plain_dialogs.h"
#include "platform/font_table.h"
#include "model/spread.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/palette_shortcuts.h"
#include "system/clipboard/clipboard.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/display/surface.h"
#include "system/window/window.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "typography/find_change.h"
#include "typography/find_change_dialog.h"
#include "ui/alert_answers.h"
#include "ui/command_handlers.h"
#include "ui/control_handlers.h"
#include "ui/field_edit_commands.h"
#include "ui/framework.h"

namespace e2e {
namespace {

class FindChangeProgram : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        previousHook_ = SetAlertAnswerHook(Answer);
        gAlerts.clear();
        FindSettings = FindChangeSettings{};
        FindState = FindSearchState{};
    }
    void TearDown() override {
        SetAlertAnswerHook(previousHook_);
        ScriptedProgramTest::TearDown();
    }
    static std::int16_t Answer(const AlertQuestion& question) {
        gAlerts.emplace_back(question.text ? question.text : "");
        return 1;
    }
    static std::string OutputPath(const char* name) {
        const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "find_change";
        fs::create_directories(folder);
        return (folder / name).string();
    }
    static inline std::vector<std::string> gAlerts;
    AlertAnswerHook previousHook_ = nullptr;
};

TextBoxRecord* AddBox(const char* text) {
    SpreadRecord* spread = GetSpreadByIndex(1);
    EXPECT_NE(spread, nullptr);
    if (!spread) return nullptr;
    ItemRecord* item = AllocItemRecord(kItemTextBox, true);
    item->kind = kItemTextBox;
    item->shape = kShapeRectangle;
    item->geometry.box = {72 << 16, 72 << 16, 200 << 16, 400 << 16};
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, spread);
    EXPECT_EQ(CreateBoxStory(AsTextBox(item), 0), 0);
    Handle story = GetBoxStory(item);
    EXPECT_EQ(InsertStoryBytes(story, 0, text, static_cast<std::int32_t>(std::strlen(text))), 0);
    SelectItem(item);
    CurrentTextBox = AsTextBox(item);
    SetStorySelection(story, 0, 0);
    return AsTextBox(item);
}

std::string StoryText(TextBoxRecord* box) {
    Handle story = GetBoxStory(box);
    const StoryRecord* record = DerefStory(story);
    std::string text(static_cast<std::size_t>(record->length), '\0');
    ReadStoryText(story, 0, record->length, text.data());
    return text;
}

std::pair<std::int32_t, std::int32_t> Selection(TextBoxRecord* box) {
    const StoryRecord* record = DerefStory(GetBoxStory(box));
    return {record->selectionStart, record->selectionEnd};
}

std::uint32_t Window() { return GetShortcutWindowId(kShortcutFindChangeDialog); }
sys::WindowHandle SystemWindow() { return GetFrameworkSystemWindow(Window()); }

std::string ItemText(std::int32_t item) {
    char text[256] = {};
    PushCurrentWindow(Window());
    GetDialogItemText(item, text, sizeof text);
    PopCurrentWindow();
    return text;
}

void Press(std::int32_t item) {
    const sys::WindowHandle w = SystemWindow();
    sys::SendWindowMessage(w, sys::kMessageCommand, sys::MakeLong(item, sys::kButtonClicked), sys::GetDialogItem(w, item));
}

std::int16_t State(std::int32_t item) {
    std::int16_t state = 0;
    PushCurrentWindow(Window());
    GetControlState(item, &state);
    PopCurrentWindow();
    return state;
}

bool Enabled(std::int32_t item) { return State(item) == kControlEnabled; }

// A type style button's state: 0 clear, 1 set, 2 either.
std::int16_t StyleState(std::int32_t item) {
    std::int16_t value = -1;
    PushCurrentWindow(Window());
    GetButtonTriState(item, &value);
    PopCurrentWindow();
    return value;
}

bool Visible(std::int32_t item) { return sys::IsWindowVisible(sys::GetDialogItem(SystemWindow(), item)); }

std::int16_t Checked(std::int32_t item) {
    std::int16_t value = 0;
    PushCurrentWindow(Window());
    GetCheckBoxValue(item, &value);
    PopCurrentWindow();
    return value;
}

void Focus(std::int32_t item) {
    PushCurrentWindow(Window());
    SetControlFocus(item, 0);
    PopCurrentWindow();
}

// Types the letters (upper-case key codes) into the focused field.
void TypeKeys(const char* keys) {
    for (const char* k = keys; *k; ++k) sys::InjectKeyStroke(*k);
}

bool Picture(const std::string& path) {
    sys::UpdateWindow(SystemWindow());
    return sys::SaveWindowAsPng(SystemWindow(), path);
}

int Height() { return sys::GetWindowRect(SystemWindow()).Height(); }

void SetClipboardText(const char* text) {
    ASSERT_TRUE(sys::OpenClipboard(GetFrameWindow()));
    sys::EmptyClipboard();
    sys::SetClipboardData(sys::kClipboardText, text, std::strlen(text) + 1);
    sys::CloseClipboard();
}

TEST_F(FindChangeProgram, FindsChangesAndChangesAllFromTheKeyboardAndButtons) {
    TextBoxRecord* box = nullptr;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        box = AddBox("the cat sat on the cat mat by a cat");
        ASSERT_NE(box, nullptr);
        CurrentDocument->changeFlags = 0;
        DispatchMenuCommand(kCommandFindChange);
        ASSERT_NE(Window(), 0u) << "Edit > Find/Change opens the window";
        EXPECT_EQ(sys::GetWindowText(SystemWindow()), "Find / Change");
        EXPECT_EQ(ItemText(kFindNextButton), "Find Next");
        EXPECT_EQ(ItemText(kScopeBox), "&Document");
        // The size rows are the Size menu's, without its "Other...".
        std::vector<std::string> sizes;
        for (sys::LResult i = 0; i < sys::SendDialogItemMessage(SystemWindow(), kFindSizePopup, sys::kComboGetCount, 0, 0); i++) {
            char row[64] = {};
            sys::SendDialogItemMessage(SystemWindow(), kFindSizePopup, sys::kComboGetListText, static_cast<sys::WParam>(i),
                                       reinterpret_cast<sys::LParam>(row));
            sizes.push_back(row);
        }
        EXPECT_EQ(sizes.size(), std::size(kStandardFontSizes));
        EXPECT_EQ(sizes, SubmenuLabelsAfter(kSizeOtherCommand));
        EXPECT_FALSE(Enabled(kFindNextButton)) << "nothing to find yet";
        EXPECT_FALSE(Enabled(kChangeButton));
        Focus(kFindTextField);
        TypeKeys("CAT");
    });
    steps.push_back([&] {
        EXPECT_EQ(ItemText(kFindTextField), "cat");
        EXPECT_TRUE(Enabled(kFindNextButton));
        EXPECT_FALSE(Enabled(kChangeButton)) << "no match selected";
        sys::InjectKeyStroke(sys::kKeyReturn);  // Find Next is the default button
    });
    steps.push_back([&] {
        EXPECT_EQ(Selection(box), (std::pair<std::int32_t, std::int32_t>{4, 7}));
        EXPECT_TRUE(Enabled(kChangeButton)) << "the selection is the match";
        EXPECT_TRUE(Enabled(kChangeAllButton));
        Focus(kChangeTextField);
        TypeKeys("DOG");
    });
    steps.push_back([&] {
        Press(kChangeButton);
        EXPECT_EQ(StoryText(box), "the dog sat on the cat mat by a cat");
        EXPECT_EQ(CurrentDocument->changeFlags, kChangedPrompt) << "the document is marked changed";
        Press(kFindNextButton);
        EXPECT_EQ(Selection(box), (std::pair<std::int32_t, std::int32_t>{19, 22}));
        Press(kChangeThenFindButton);
        EXPECT_EQ(StoryText(box), "the dog sat on the dog mat by a cat");
        EXPECT_EQ(Selection(box), (std::pair<std::int32_t, std::int32_t>{32, 35})) << "and the next one found";
        EXPECT_TRUE(Picture(OutputPath("find_change.png")));
        // Change All from the current match: the last one.
        Press(kChangeAllButton);
        EXPECT_EQ(StoryText(box), "the dog sat on the dog mat by a dog");
        EXPECT_EQ(gAlerts, std::vector<std::string>{"1 instance changed."});
        // Control+Z, Edit > Undo, takes the Change All back, and again
        // gives it back (Redo), the window still open.
        CurrentDocument->changeFlags = 0;
        EXPECT_EQ(GetUndoMenuText(), "&Undo Typing\tCtrl+Z");
        sys::InjectKeyStroke('Z', 2);
    });
    steps.push_back([&] {
        EXPECT_EQ(StoryText(box), "the dog sat on the dog mat by a cat") << "Edit > Undo";
        EXPECT_EQ(CurrentDocument->changeFlags, kChangedPrompt) << "the document is marked changed";
        EXPECT_EQ(GetUndoMenuText(), "&Redo Typing\tCtrl+Z");
        sys::InjectKeyStroke('Z', 2);
    });
    steps.push_back([&] {
        EXPECT_EQ(StoryText(box), "the dog sat on the dog mat by a dog") << "Edit > Redo";
        ShowFindChange(-1);
        EXPECT_EQ(Window(), 0u);
        DispatchMenuCommand(kCommandFindChange);
        ASSERT_NE(Window(), 0u);
        EXPECT_EQ(ItemText(kFindTextField), "cat") << "the texts are kept between openings";
        EXPECT_EQ(ItemText(kChangeTextField), "dog");
        ShowFindChange(-1);
        // Closing the program asks nothing about the changed document.
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(FindChangeProgram, FindNextWithAltStartsAgainFromTheStoryStart) {
    TextBoxRecord* box = nullptr;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        box = AddBox("one two one");
        DispatchMenuCommand(kCommandFindChange);
        ASSERT_NE(Window(), 0u);
        Focus(kFindTextField);
        TypeKeys("ONE");
    });
    steps.push_back([&] {
        Press(kFindNextButton);
        Press(kFindNextButton);
        EXPECT_EQ(Selection(box), (std::pair<std::int32_t, std::int32_t>{8, 11}));
        Press(kFindNextButton);
        EXPECT_EQ(Selection(box), (std::pair<std::int32_t, std::int32_t>{8, 11})) << "nothing further: the match stays";
        sys::InjectKey(sys::kKeyMenu, true);
    });
    steps.push_back([&] {
        Press(kFindNextButton);
        EXPECT_EQ(Selection(box), (std::pair<std::int32_t, std::int32_t>{0, 3})) << "Find First";
        sys::InjectKey(sys::kKeyMenu, false);
    });
    steps.push_back([&] { ShowFindChange(-1); });
    RunScript(std::move(steps));
}

// Type styles found and changed through the buttons of both groups: Bold
// set is found; Italic set with the rest clear takes Bold away.
TEST_F(FindChangeProgram, TypeStyleButtonsFindAndChangeStyles) {
    TextBoxRecord* box = nullptr;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        box = AddBox("plain bold");
        Handle story = GetBoxStory(box);
        SetStorySelection(story, 6, 10);
        DerefStory(story)->insertionChar.style = kStyleBold;
        SetCharAttribute(story, 2, 0, nullptr, true);
        SetStorySelection(story, 0, 0);
        UpdateInsertionCharFormat(story);
        FindSettings.ignoreAttributes = false;
        DispatchMenuCommand(kCommandFindChange);
        ASSERT_NE(Window(), 0u);
        EXPECT_EQ(Checked(kFindTextBox), 0) << "no text to find";
        {
            // The Find What fonts are those of the text; Change To has every installed one.
            CharFormatRecord format{};
            GetCharFormatRecord(GetStoryDocument(story), FindCharRunAt(story, 0, nullptr, nullptr, true), &format);
            char name[256] = {};
            GetFontNameByNumber(format.attributes.font, name);
            PushCurrentWindow(Window());
            std::int32_t count = 0, all = 0;
            std::string row;
            GetComboFieldRow(kFindFontPopup, -1, nullptr, nullptr, &count);
            GetComboFieldRow(kFindFontPopup, 0, &row, nullptr, nullptr);
            GetComboFieldRow(kChangeFontPopup, -1, nullptr, nullptr, &all);
            PopCurrentWindow();
            EXPECT_EQ(count, 1);
            EXPECT_EQ(row, name);
            EXPECT_EQ(all, CountFontFamilies());
        }
        EXPECT_EQ(StyleState(kFindFirstStyleButton), 1) << "the caret's plain text: Plain";
        Press(kFindStyleBox);
        Press(kFindFirstStyleButton + 1);
        EXPECT_EQ(StyleState(kFindFirstStyleButton + 1), 2) << "Bold either";
        Press(kFindFirstStyleButton + 1);
        EXPECT_EQ(StyleState(kFindFirstStyleButton + 1), 1) << "Bold set";
        EXPECT_EQ(StyleState(kFindFirstStyleButton), 0) << "Plain off";
        Press(kFindNextButton);
        EXPECT_EQ(Selection(box), (std::pair<std::int32_t, std::int32_t>{6, 10}));
        Press(kChangeStyleBox);
        Press(kChangeFirstStyleButton + 2);
        Press(kChangeFirstStyleButton + 2);
        EXPECT_EQ(StyleState(kChangeFirstStyleButton + 2), 1) << "Italic set";
        EXPECT_TRUE(Enabled(kChangeButton));
        Press(kChangeButton);
        CharFormatRecord format{};
        GetCharFormatRecord(GetStoryDocument(story), FindCharRunAt(story, 7, nullptr, nullptr, true), &format);
        EXPECT_EQ(format.attributes.style, kStyleItalic) << "italic set, bold cleared";
        GetCharFormatRecord(GetStoryDocument(story), FindCharRunAt(story, 1, nullptr, nullptr, true), &format);
        EXPECT_EQ(format.attributes.style, 0) << "the plain text is left alone";
        ShowFindChange(-1);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The black pixels inside a control's bevel as the window shows it: all of
// them, those with a black right neighbour (a solid stroke; a dotted glyph
// has none) and the longest run of black in one row.
struct Ink {
    int black = 0, solid = 0, longestBlackRow = 0;
};
Ink InkOf(std::int32_t item) {
    const sys::WindowHandle control = sys::GetDialogItem(SystemWindow(), item);
    sys::UpdateWindow(SystemWindow());
    sys::WindowSurface surface;
    sys::Point origin{};
    Ink ink;
    if (!control || !sys::GetWindowSurface(control, &surface, &origin)) return ink;
    const sys::Rect r = sys::GetClientRect(control);
    const auto black = [&](int x, int y) {
        return (sys::GetSurfacePixel(sys::GetTopLevelWindow(control), origin.x + x, origin.y + y) & 0xFFFFFF) == 0;
    };
    for (int y = r.top + 3; y < r.bottom - 3; y++) {
        int run = 0;
        for (int x = r.left + 3; x < r.right - 3; x++) {
            if (!black(x, y)) {
                run = 0;
                continue;
            }
            ink.black++;
            if (black(x + 1, y)) ink.solid++;
            ink.longestBlackRow = std::max(ink.longestBlackRow, ++run);
        }
    }
    return ink;
}

sys::Point CentreOnScreen(std::int32_t item) {
    const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(SystemWindow(), item));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(FindChangeProgram, TypeStyleButtonsShowTheirStateAsIconsByMouseAndKeyboard) {
    TextBoxRecord* box = nullptr;
    const std::int32_t bold = kFindFirstStyleButton + 1, underline = kFindFirstStyleButton + 3;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        box = AddBox("plain bold plain bold");
        Handle story = GetBoxStory(box);
        for (std::int32_t start : {6, 17}) {
            SetStorySelection(story, start, start + 4);
            DerefStory(story)->insertionChar.style = kStyleBold;
            SetCharAttribute(story, 2, 0, nullptr, true);
        }
        SetStorySelection(story, 0, 0);
        UpdateInsertionCharFormat(story);
        FindSettings.ignoreAttributes = false;
        DispatchMenuCommand(kCommandFindChange);
        ASSERT_NE(Window(), 0u);
        if (Checked(kFindStyleBox) != 1) Press(kFindStyleBox);
        ASSERT_TRUE(Enabled(bold));
        const Ink face = InkOf(bold);
        EXPECT_GT(face.solid, 30) << "a solid black B";
        EXPECT_GE(InkOf(underline).longestBlackRow, 10) << "the U stands on its line";
        PushCurrentWindow(Window());
        SetControlState(kChangeFirstStyleButton + 1, kControlDisabled);
        PopCurrentWindow();
        EXPECT_EQ(InkOf(kChangeFirstStyleButton + 1).black, 0) << "a disabled button's B is grey";
        // A click of the mouse: clear goes to either, the B dotted.
        sys::InjectMouseMove(CentreOnScreen(bold));
    });
    steps.push_back([&] { sys::InjectMouseButton(sys::MouseButton::kLeft, true, CentreOnScreen(bold)); });
    steps.push_back([&] { sys::InjectMouseButton(sys::MouseButton::kLeft, false, CentreOnScreen(bold)); });
    steps.push_back([] {});
    steps.push_back([&] {
        EXPECT_EQ(StyleState(bold), 2) << "either";
        const Ink either = InkOf(bold);
        EXPECT_GT(either.black, 15);
        EXPECT_EQ(either.solid, 0) << "the B dotted";
        EXPECT_TRUE(Picture(OutputPath("style_either.png")));
        // Space on the focused button: either goes to set.
        Focus(bold);
        sys::InjectKeyStroke(sys::kKeySpace);
    });
    steps.push_back([] {});
    steps.push_back([&] {
        EXPECT_EQ(StyleState(bold), 1) << "set";
        EXPECT_EQ(StyleState(kFindFirstStyleButton), 0) << "Plain off";
        EXPECT_GT(InkOf(bold).black, 30) << "black again, the button sunk";
        EXPECT_TRUE(Picture(OutputPath("style_set.png")));
        Press(kFindNextButton);
        EXPECT_EQ(Selection(box), (std::pair<std::int32_t, std::int32_t>{6, 10})) << "the first bold word";
        Press(kFindNextButton);
        EXPECT_EQ(Selection(box), (std::pair<std::int32_t, std::int32_t>{17, 21})) << "then the second";
        // Set goes to clear by Space, and Plain comes back: the plain text is found.
        Focus(bold);
        sys::InjectKeyStroke(sys::kKeySpace);
    });
    steps.push_back([] {});
    steps.push_back([&] {
        EXPECT_EQ(StyleState(bold), 0);
        EXPECT_EQ(StyleState(kFindFirstStyleButton), 1) << "Plain on again";
        SetStorySelection(GetBoxStory(box), 0, 0);
        Press(kFindNextButton);
        const auto found = Selection(box);
        EXPECT_EQ(found.first, 0) << "plain text from the start";
        EXPECT_LE(found.second, 6);
        EXPECT_GT(found.second, found.first);
        ShowFindChange(-1);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The bytes of an icon resource, and of the image a cell list's first cell shows.
std::vector<std::uint8_t> IconBytes(std::int16_t icon) {
    const Handle h = LoadIconGroupImage(icon);
    if (h == kNoHandle) return {};
    const auto* p = DerefHandleAs<const std::uint8_t>(h);
    return {p, p + GetHandleSize(h)};
}
std::vector<std::uint8_t> FirstCellImage(CellList cells) {
    std::uint32_t offset = 0;
    if (!cells || GetCellOffset(cells, 0, &offset)) return {};
    const auto* cell = reinterpret_cast<const CellRecord*>(DerefHandleAs<std::uint8_t>(cells) + offset);
    const Handle image = GetCellImageData(cell->image);
    if (image == kNoHandle) return {};
    const auto* p = DerefHandleAs<const std::uint8_t>(image);
    return {p, p + GetHandleSize(image)};
}

TEST_F(FindChangeProgram, ChangeToFontsShowEachFontsTechnologyIcon) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox("text");
        FindSettings.ignoreAttributes = false;
        DispatchMenuCommand(kCommandFindChange);
        ASSERT_NE(Window(), 0u);
        const std::vector<std::uint8_t> type1 = IconBytes(kType1FontIcon), other = IconBytes(kOtherFontIcon);
        ASSERT_FALSE(type1.empty());
        ASSERT_FALSE(other.empty());
        ASSERT_NE(type1, other);
        PushCurrentWindow(Window());
        std::int32_t rows = 0;
        GetComboFieldRow(kChangeFontPopup, -1, nullptr, nullptr, &rows);
        EXPECT_EQ(rows, CountFontFamilies());
        for (std::int32_t row = 0; row < rows; row++) {
            std::string name;
            std::int32_t number = 0;
            GetComboFieldRow(kChangeFontPopup, row, &name, &number, nullptr);
            CellList cells = kNoHandle;
            ASSERT_EQ(GetListRowCellList(kChangeFontPopup, row, &cells), kFrameworkOk);
            ASSERT_NE(cells, kNoHandle) << name;
            const bool isType1 = GetFontTechnology(static_cast<std::uint16_t>(number)) == kFontTechnologyType1;
            EXPECT_EQ(FirstCellImage(cells), isType1 ? type1 : other) << name;
            char text[256] = {};
            GetCellListText(cells, text, sizeof text);
            EXPECT_EQ(std::string(text), name);
        }
        PopCurrentWindow();
        // The dropped list draws the icons.
        const sys::WindowHandle combo = sys::GetDialogItem(SystemWindow(), kChangeFontPopup);
        sys::SendWindowMessage(combo, sys::kComboShowDropDown, 1, 0);
    });
    steps.push_back([&] {
        const sys::WindowHandle combo = sys::GetDialogItem(SystemWindow(), kChangeFontPopup);
        sys::WindowHandle list = 0;
        for (sys::WindowHandle w : sys::GetTopLevelWindows())
            if (sys::IsWindowVisible(w) && sys::GetWindowClassName(w) == "ComboLBox") list = w;
        ASSERT_NE(list, 0u) << "the list is down";
        sys::UpdateWindow(list);
        int blue = 0, red = 0;
        const sys::Rect r = sys::GetClientRect(list);
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.left + 24; x++) {
                const std::uint32_t p = Pixel(list, x, y) & 0xFFFFFF;
                blue += p == 0x0000A0;
                red += p == 0xC00000;
            }
        EXPECT_GT(blue + red, 20) << "technology icons before the names";
        EXPECT_TRUE(sys::SaveWindowAsPng(list, OutputPath("change_to_fonts.png")));
        sys::SendWindowMessage(combo, sys::kComboShowDropDown, 0, 0);
        ShowFindChange(-1);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(FindChangeProgram, TheFieldsTakeEscapesAndRefuseTheWildcardInChangeTo) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox("a\tb");
        DispatchMenuCommand(kCommandFindChange);
        ASSERT_NE(Window(), 0u);
        Focus(kFindTextField);
        sys::InjectKeyStroke(sys::kKeyTab, 2);  // Control+Tab
    });
    steps.push_back([&] {
        EXPECT_EQ(ItemText(kFindTextField), "\\t");
        SetClipboardText("x\ry");
        sys::InjectKeyStroke('V', 2);
    });
    steps.push_back([&] {
        EXPECT_EQ(ItemText(kFindTextField), "\\tx\\py") << "a pasted paragraph end comes as \\p";
        sys::InjectKeyStroke(sys::kKeyReturn, 2);  // Control+Enter: \p
        sys::InjectKeyStroke(sys::kKeyReturn, 3);  // Control+Shift+Enter: \n
    });
    steps.push_back([&] {
        EXPECT_EQ(ItemText(kFindTextField), "\\tx\\py\\p\\n");
        Focus(kChangeTextField);
        TypeKeys("Z");
        sys::InjectKeyStroke(0xBF, 2);  // Control+/: the wildcard escape
    });
    steps.push_back([&] {
        EXPECT_EQ(gAlerts, std::vector<std::string>{"You cannot enter the wild card character in the \"Change to\" field."});
        EXPECT_EQ(ItemText(kChangeTextField), "z") << "the wildcard is taken out";
        ShowFindChange(-1);
    });
    RunScript(std::move(steps));
}

// Text copied from a story is pasted from the program's own clipboard
// story: its new line, which the desktop's plain text drops, comes as \n.
TEST_F(FindChangeProgram, TheProgramsCopiedTextIsPastedWithItsBreaks) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        TextBoxRecord* box = AddBox("x\x07y\tz");
        ASSERT_NE(box, nullptr);
        CurrentTool = kToolContent;
        SetStorySelection(GetBoxStory(box), 0, 5);
        SetCurrentItem(box);
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCopy, 0);
        DispatchMenuCommand(kCommandFindChange);
        ASSERT_NE(Window(), 0u);
        Focus(kFindTextField);
        sys::InjectKeyStroke('V', 2);
    });
    steps.push_back([&] {
        EXPECT_EQ(ItemText(kFindTextField), "x\\ny\\tz");
        ShowFindChange(-1);
    });
    RunScript(std::move(steps));
}

// The typographer's characters of the text keys go into the focused field;
// Escape closes the window, pressing no button (button 2 is Change, then Find).
TEST_F(FindChangeProgram, TextKeysTypeTheirCharactersAndEscapeCloses) {
    TextBoxRecord* box = nullptr;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        box = AddBox("one two one");
        FindSettings.ignoreAttributes = true;
        DispatchMenuCommand(kCommandFindChange);
        ASSERT_NE(Window(), 0u);
        Focus(kFindTextField);
        sys::InjectKeyStroke(0xDB, 4);  // Alt+[: left single quote
        sys::InjectKeyStroke(0xDD, 5);  // Shift+Alt+]: right double quote
        sys::InjectKeyStroke('C', 5);   // Shift+Alt+C: circled C
    });
    steps.push_back([&] {
        EXPECT_EQ(ItemText(kFindTextField), "\x91\x94\xA9");
        PushCurrentWindow(Window());
        SetControlText(kFindTextField, "one");
        SetControlText(kChangeTextField, "six");
        PopCurrentWindow();
        Press(kFindNextButton);
        EXPECT_EQ(Selection(box), (std::pair<std::int32_t, std::int32_t>{0, 3}));
        Focus(kChangeButton);
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([&] {
        EXPECT_EQ(Window(), 0u) << "Escape closes the window";
        EXPECT_EQ(StoryText(box), "one two one") << "and changes nothing";
        FindSettings.ignoreAttributes = false;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(FindChangeProgram, AttributesShrinkAndRestoreTheWindowAndTheStateIsKept) {
    int full = 0, shrunk = 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox("one two");
        FindSettings.ignoreAttributes = false;
        DispatchMenuCommand(kCommandFindChange);
        ASSERT_NE(Window(), 0u);
        full = Height();
        {
            // The style sheet pop-ups: the paragraph and character style sheets
            // in one list by name, the current paragraph's selected.
            PushCurrentWindow(Window());
            std::int32_t rows = 0, selected = -1;
            GetListRowCount(kFindSheetPopup, &rows);
            GetListSelection(kFindSheetPopup, &selected);
            std::vector<std::string> names;
            for (std::int32_t r = 0; r < rows; r++) {
                char text[80] = {};
                GetListRowText(kFindSheetPopup, r, sizeof text, text, nullptr);
                names.emplace_back(text);
            }
            PopCurrentWindow();
            EXPECT_EQ(rows, CountStyleSheets(true) + CountStyleSheets(false));
            EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
                return CompareSystemText(a.c_str(), b.c_str()) < 0;
            })) << ::testing::PrintToString(names);
            ASSERT_GE(selected, 0);
            EXPECT_EQ(names[static_cast<std::size_t>(selected)], "Normal");
        }
        EXPECT_TRUE(Visible(kFindFontPopup));
        EXPECT_TRUE(Visible(kFindTextBox));
        EXPECT_TRUE(Picture(OutputPath("find_change_attributes.png")));
        // Font alone: Find Next, and no change without a match.
        if (Checked(kFindTextBox)) Press(kFindTextBox);
        if (Checked(kChangeTextBox)) Press(kChangeTextBox);
        Press(kFindFontBox);
        EXPECT_TRUE(Enabled(kFindFontPopup));
        EXPECT_TRUE(Enabled(kFindNextButton));
        EXPECT_FALSE(Enabled(kChangeButton));
        Press(kChangeFontBox);
        EXPECT_FALSE(Enabled(kChangeButton)) << "still no match selected";

        Press(kIgnoreAttributesBox);
        shrunk = Height();
        EXPECT_LT(shrunk, full) << "Ignore Attributes shrinks the window";
        EXPECT_FALSE(Visible(kFindFontPopup));
        EXPECT_FALSE(Visible(kFindTextBox));
        EXPECT_TRUE(Visible(kFindTextField));
        EXPECT_TRUE(Visible(kFindNextButton));
        EXPECT_TRUE(Picture(OutputPath("find_change_ignoring.png")));
        Press(kIgnoreAttributesBox);
        EXPECT_EQ(Height(), full) << "and turned off restores it";
        EXPECT_TRUE(Visible(kFindFontPopup));
        EXPECT_EQ(Checked(kFindFontBox), 1) << "every control with its state";
        EXPECT_TRUE(Enabled(kFindFontPopup));

        // Alt alone relabels Find Next.
        sys::InjectKey(sys::kKeyMenu, true);
    });
    steps.push_back([&] {});
    steps.push_back([&] {
        EXPECT_EQ(ItemText(kFindNextButton), "Find First");
        sys::InjectKey(sys::kKeyMenu, false);
    });
    steps.push_back([&] {});
    steps.push_back([&] {
        EXPECT_EQ(ItemText(kFindNextButton), "Find Next");
        Press(kWholeWordBox);
        ShowFindChange(-1);
        ASSERT_EQ(Window(), 0u);
        DispatchMenuCommand(kCommandFindChange);
        ASSERT_NE(Window(), 0u);
        EXPECT_EQ(Checked(kWholeWordBox), 1) << "options are kept";
        EXPECT_EQ(Checked(kFindFontBox), 1) << "the criterion boxes are kept";
        EXPECT_EQ(Checked(kChangeFontBox), 1);

        // In master view the scope reads Masters.
        CurrentDocument->masterView = 1;
        ShowFindChange(-1);
        DispatchMenuCommand(kCommandFindChange);
        EXPECT_EQ(ItemText(kScopeBox), "&Masters");
        CurrentDocument->masterView = 0;

        // The zoom command collapses the window to its buttons and back.
        const int before = Height();
        sys::SendWindowMessage(SystemWindow(), sys::kMessageSysCommand, sys::kSysCommandMaximize, 0);
        EXPECT_EQ(Height(), before - 171);
        EXPECT_FALSE(Visible(kFindTextField));
        EXPECT_FALSE(Visible(kFindWhatGroup));
        EXPECT_TRUE(Visible(kFindNextButton));
        EXPECT_TRUE(Picture(OutputPath("find_change_collapsed.png")));
        sys::SendWindowMessage(SystemWindow(), sys::kMessageSysCommand, sys::kSysCommandMaximize, 0);
        EXPECT_EQ(Height(), before);
        EXPECT_TRUE(Visible(kFindTextField));
        EXPECT_TRUE(Visible(kFindFontPopup));
        ShowFindChange(-1);
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

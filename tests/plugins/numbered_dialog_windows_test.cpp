// The dialog framework's operations that act on open framework windows, as
// modules reach them through the numbered table: windows named by id or by
// system window, the value list dialog, check boxes and item texts.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "callbacks/host_api_table.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_swatches.h"
#include "files/host_function_tables.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/offscreen.h"
#include "plugins/numbered_dialog_operations.h"
#include "plugins/program_host_functions.h"
#include "tests/callback_subscriber.h"
#include "tests/ui/framework_support.h"
#include "ui/framework_errors.h"
#include "ui/framework_internal.h"
#include "ui/list_control.h"
#include "ui/scroll_pane.h"

namespace {

HostFunctionAddress Resolve(std::uint32_t number) {
    HostFunctionAddress word = number;
    ResolveHostFunctions(0, &word, 1);
    return word;
}

template <typename F>
F* As(std::uint32_t number) {
    return reinterpret_cast<F*>(Resolve(number));
}

// A window handle that no window has.
const sys::WindowHandle kNoSuchWindow = static_cast<sys::WindowHandle>(0x7FFF1234);

class NumberedDialogWindows : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        InstallProgramHostFunctions();
    }
    void TearDown() override {
        HostCloseValueListDialog();
        FrameworkTest::TearDown();
    }
    // The one framework window open, as the value list dialog is.
    static std::uint32_t OnlyWindow() {
        std::vector<std::unique_ptr<FrameworkWindowRecord>>* windows = FrameworkWindows();
        return windows->size() == 1 ? windows->front()->id : 0;
    }
    static std::string ItemText(std::uint32_t window, std::int32_t item) {
        char text[64] = {};
        EXPECT_EQ(PushCurrentWindow(window), 0u);
        GetDialogItemText(item, text, sizeof text);
        PopCurrentWindow();
        return text;
    }
};

// The current dialog is read and replaced through its system window; a
// handle that is no framework window is refused and changes nothing, and the
// program's pushes and pops stay paired.
TEST_F(NumberedDialogWindows, CurrentDialogIsReplacedOnlyByAFrameworkWindow) {
    const std::uint32_t first = OpenModeless();
    const std::uint32_t second = OpenModeless();
    auto get = As<decltype(HostGetCurrentDialog)>(1548);
    auto set = As<decltype(HostSetCurrentDialog)>(1549);
    while (CurrentWindowStackDepth() > 0) PopCurrentWindow();
    EXPECT_EQ(get(), 0u) << "no current window";

    ASSERT_EQ(PushCurrentWindow(first), 0u);
    EXPECT_EQ(get(), GetFrameworkSystemWindow(first));
    ASSERT_EQ(set(GetFrameworkSystemWindow(second)), kFrameworkOk);
    EXPECT_EQ(get(), GetFrameworkSystemWindow(second));
    // The address form reads a copy: a module writing it moves nothing.
    auto* word = const_cast<std::uint32_t*>(As<decltype(HostGetCurrentDialogAddress)>(1547)());
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(*word, static_cast<std::uint32_t>(GetFrameworkSystemWindow(second)));
    *word = static_cast<std::uint32_t>(GetFrameworkSystemWindow(first));
    EXPECT_EQ(get(), GetFrameworkSystemWindow(second));
    EXPECT_EQ(CurrentWindowStackDepth(), 1u) << "the top replaced, not another push";

    const sys::WindowHandle control = sys::GetDialogItem(GetFrameworkSystemWindow(first), 10);
    ASSERT_NE(control, 0u);
    for (sys::WindowHandle bad : {sys::WindowHandle{0}, kNoSuchWindow, control}) {
        EXPECT_EQ(set(bad), kFrameworkNoWindow) << bad;
        EXPECT_EQ(GetLastFrameworkError().code, kFrameworkNoWindow);
        EXPECT_EQ(get(), GetFrameworkSystemWindow(second));
    }
    PopCurrentWindow();
    // With nothing pushed the window is made current.
    ASSERT_EQ(set(GetFrameworkSystemWindow(first)), kFrameworkOk);
    EXPECT_EQ(get(), GetFrameworkSystemWindow(first));
    PopCurrentWindow();
}

// A framework window closed by its id or by its system window ends with the
// close code 10; anything else is no window.
TEST_F(NumberedDialogWindows, CloseWindowEntryEndsWithCodeTen) {
    auto close = As<decltype(HostCloseWindowEntry)>(955);
    const std::uint32_t byId = OpenModeless();
    const std::uint32_t byWindow = OpenModeless();
    Rec().events.clear();
    ASSERT_EQ(close(byId), kFrameworkOk);
    EXPECT_EQ(GetFrameworkSystemWindow(byId), 0u);
    ASSERT_FALSE(Rec().events.empty());
    EXPECT_EQ(Rec().events.back().event, kEventWindowEnds);
    EXPECT_EQ(Rec().events.back().data1, 10);

    const sys::WindowHandle system = GetFrameworkSystemWindow(byWindow);
    ASSERT_EQ(close(static_cast<std::uint32_t>(system)), kFrameworkOk);
    EXPECT_FALSE(sys::IsWindow(system));
    const std::uint32_t kept = OpenModeless();
    const auto control = static_cast<std::uint32_t>(sys::GetDialogItem(GetFrameworkSystemWindow(kept), 10));
    ASSERT_NE(control, 0u);
    for (std::uint32_t bad : {0u, byId, 0x7FFF1234u, control}) EXPECT_EQ(close(bad), kFrameworkNoWindow) << bad;
    EXPECT_NE(GetFrameworkSystemWindow(kept), 0u) << "a control's handle closes nothing";
    EXPECT_EQ(CurrentWindowStackDepth(), 0u);
}

// A window shown at a point: moved there and shown; 32767 keeps its place;
// a handle that is no window does nothing.
TEST_F(NumberedDialogWindows, ShowAndCloseWindowsByHandle) {
    auto show = As<decltype(HostShowWindowAt)>(2055);
    auto close = As<decltype(HostCloseDialogWindow)>(2058);
    const sys::WindowHandle w = GetFrameworkSystemWindow(OpenModeless());
    sys::ShowWindow(w, sys::kShowHide);
    ASSERT_EQ(show(w, (40u << 16) | 30u), 1);
    EXPECT_TRUE(sys::IsWindowVisible(w));
    sys::Rect r = sys::GetWindowRect(w);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    ASSERT_EQ(show(w, (90u << 16) | 32767u), 1);
    r = sys::GetWindowRect(w);
    EXPECT_EQ(r.left, 30) << "32767 leaves the window where it is";
    EXPECT_EQ(r.top, 40);

    EXPECT_EQ(close(w, 0), 1);
    EXPECT_TRUE(sys::IsWindow(w)) << "a modeless window stops redrawing; its owner destroys it";
    for (sys::WindowHandle bad : {sys::WindowHandle{0}, kNoSuchWindow}) {
        EXPECT_EQ(show(bad, 0), 0);
        EXPECT_EQ(close(bad, 1), 0);
        EXPECT_EQ(close(bad, 0), 0);
    }
}

// The value list dialog: count pairs of fields in rows of 16 pixels, set by
// index from 1; bad counts and indexes are refused and write nothing.
TEST_F(NumberedDialogWindows, ValueListDialog) {
    auto open = As<decltype(HostOpenValueListDialog)>(460);
    auto label = As<decltype(HostSetValueListLabel)>(461);
    auto value = As<decltype(HostSetValueListValue)>(462);
    auto close = As<decltype(HostCloseValueListDialog)>(463);
    for (std::int32_t bad : {0, -1, 65}) EXPECT_EQ(open(bad), kFrameworkOutOfRange) << bad;
    EXPECT_EQ(label(1, "x"), kFrameworkBadArgument) << "none open";

    ASSERT_EQ(open(3), kFrameworkOk);
    const std::uint32_t first = OnlyWindow();
    ASSERT_NE(first, 0u);
    ASSERT_EQ(open(2), kFrameworkOk);
    const std::uint32_t id = OnlyWindow();
    ASSERT_NE(id, 0u) << "a second one replaces the first";
    EXPECT_NE(id, first);
    const sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
    EXPECT_EQ(GetFrameworkWindowKind(dialog), kWindowModeless);
    EXPECT_EQ(sys::GetClientRect(dialog).Height(), 32) << "16 pixels a pair";

    // Pair 2's label spans 0 to 100 and its value 100 to 200, from 16 to 32.
    const sys::WindowHandle pairTwoValue = sys::GetDialogItem(dialog, 4);
    ASSERT_NE(pairTwoValue, 0u);
    const sys::Point origin = sys::ScreenToClient(dialog, sys::Point{sys::GetWindowRect(pairTwoValue).left,
                                                                    sys::GetWindowRect(pairTwoValue).top});
    EXPECT_EQ(origin.x, 100);
    EXPECT_EQ(origin.y, 16);
    EXPECT_EQ(sys::GetDialogItem(dialog, 5), 0u) << "two pairs only";

    EXPECT_EQ(label(1, "Width"), kFrameworkOk);
    EXPECT_EQ(value(1, "12 pt"), kFrameworkOk);
    EXPECT_EQ(value(2, nullptr), kFrameworkOk) << "no text empties the field";
    EXPECT_EQ(ItemText(id, 1), "Width");
    EXPECT_EQ(ItemText(id, 2), "12 pt");
    EXPECT_EQ(ItemText(id, 4), "");
    for (std::int32_t bad : {0, -3, 3}) {
        EXPECT_EQ(label(bad, "x"), kFrameworkBadArgument) << bad;
        EXPECT_EQ(value(bad, "x"), kFrameworkBadArgument) << bad;
    }
    EXPECT_EQ(GetLastFrameworkError().code, kFrameworkBadArgument);

    EXPECT_EQ(close(), kFrameworkOk);
    EXPECT_FALSE(sys::IsWindow(dialog));
    EXPECT_EQ(label(1, "x"), kFrameworkBadArgument) << "forgotten";
    EXPECT_EQ(close(), kFrameworkOk) << "closing none is no error";
}

// Check boxes and item texts by item number; null outputs and texts that are
// no number are refused and leave the module's word alone.
TEST_F(NumberedDialogWindows, CheckBoxesAndItemNumbers) {
    const std::uint32_t id = OpenModeless();
    ASSERT_EQ(PushCurrentWindow(id), 0u);
    ASSERT_EQ(CreateCheckBox(12, 0), 0u);
    auto toggle = As<decltype(HostToggleCheckBox)>(2155);
    auto checked = As<decltype(HostIsCheckBoxChecked)>(2157);
    auto getNumber = As<decltype(HostGetDialogItemNumber)>(2161);
    auto setNumber = As<decltype(HostSetDialogItemNumber)>(2168);
    auto length = As<decltype(HostGetDialogItemTextLength)>(2169);

    EXPECT_EQ(checked(12), 0);
    ASSERT_EQ(toggle(12), kFrameworkOk);
    EXPECT_EQ(checked(12), 1);
    ASSERT_EQ(toggle(12), kFrameworkOk);
    EXPECT_EQ(checked(12), 0);
    ASSERT_EQ(SetCheckBoxValue(12, 2), 0u);
    EXPECT_EQ(checked(12), 0) << "mixed is not checked";
    ASSERT_EQ(toggle(12), kFrameworkOk);
    EXPECT_EQ(checked(12), 1) << "mixed turns on";
    EXPECT_NE(toggle(10), kFrameworkOk) << "an edit field is no check box";
    EXPECT_EQ(checked(999), 0);

    ASSERT_EQ(setNumber(10, -2048), kFrameworkOk);
    char text[16] = {};
    GetDialogItemText(10, text, sizeof text);
    EXPECT_STREQ(text, "-2048");
    std::int32_t number = 0;
    ASSERT_EQ(getNumber(10, &number), kFrameworkOk);
    EXPECT_EQ(number, -2048);
    std::int32_t textLength = 0;
    ASSERT_EQ(length(10, &textLength), kFrameworkOk);
    EXPECT_EQ(textLength, 5);

    struct Case {
        const char* text;
        bool parses;
        std::int32_t value;
    };
    const Case cases[] = {
        {" 17 ", true, 17}, {"", false, 0}, {"4x", false, 0}, {"3000000000", false, 0}, {"+", false, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetDialogItemText(10, c.text), 0u);
        number = -1;
        const std::uint32_t code = getNumber(10, &number);
        EXPECT_EQ(code == kFrameworkOk, c.parses) << c.text;
        EXPECT_EQ(number, c.parses ? c.value : -1) << c.text;
        if (!c.parses) {
            EXPECT_EQ(code, kFrameworkOutOfRange) << c.text;
        }
    }
    EXPECT_EQ(getNumber(10, nullptr), kFrameworkNullResult);
    EXPECT_EQ(length(10, nullptr), kFrameworkNullResult);
    textLength = -1;
    EXPECT_NE(length(999, &textLength), kFrameworkOk);
    EXPECT_EQ(textLength, -1);
    PopCurrentWindow();
}

// Item texts appended, emptied and compared; radio buttons asked; a check box
// shown from flag bits and read back into them.
TEST_F(NumberedDialogWindows, ItemTextsRadioButtonsAndFlagBoxes) {
    const std::uint32_t id = OpenModeless();
    ASSERT_EQ(PushCurrentWindow(id), 0u);
    auto append = As<decltype(HostAppendDialogItemText)>(2277);
    auto clear = As<decltype(HostClearDialogItemText)>(2278);
    auto isText = As<decltype(HostIsDialogItemText)>(2280);
    auto radio = As<decltype(HostIsRadioButtonChecked)>(2281);
    auto fromFlags = As<decltype(HostSetCheckBoxFromFlags)>(2282);
    auto intoFlags = As<decltype(HostGetCheckBoxIntoFlags)>(2283);

    ASSERT_EQ(SetDialogItemText(10, "Page "), 0u);
    ASSERT_EQ(append(10, "12"), kFrameworkOk);
    EXPECT_EQ(isText(10, "Page 12"), 1);
    EXPECT_EQ(isText(10, "Page 1"), 0);
    EXPECT_EQ(isText(10, nullptr), 0);
    const std::string tooLong(251, 'x');
    EXPECT_EQ(append(10, tooLong.c_str()), kFrameworkOutOfRange) << "past 255 characters";
    EXPECT_EQ(isText(10, "Page 12"), 1) << "left as it was";
    EXPECT_EQ(append(10, nullptr), kFrameworkNullResult);
    EXPECT_NE(append(999, "x"), kFrameworkOk);
    ASSERT_EQ(clear(10), kFrameworkOk);
    EXPECT_EQ(isText(10, ""), 1);

    ASSERT_EQ(CreateRadioGroup(13, 14, 0), 0u);
    ASSERT_EQ(SetRadioGroupValue(14), 0u);
    EXPECT_EQ(radio(14), 1);
    EXPECT_EQ(radio(13), 0);
    EXPECT_EQ(radio(10), 0) << "an edit field is no radio button";

    ASSERT_EQ(CreateCheckBox(12, 0), 0u);
    struct Case {
        std::uint32_t flags;
        std::int16_t shown;
    };
    const Case cases[] = {{0x0C, 1}, {0x04, 2}, {0x30, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(fromFlags(12, c.flags, 0x0C), kFrameworkOk) << c.flags;
        std::int16_t value = -1;
        GetCheckBoxValue(12, &value);
        EXPECT_EQ(value, c.shown) << c.flags;
    }
    EXPECT_EQ(fromFlags(12, 1, 0), kFrameworkBadArgument) << "no bits to show";
    std::uint32_t flags = 0x31;
    ASSERT_EQ(SetCheckBoxValue(12, 1), 0u);
    ASSERT_EQ(intoFlags(12, &flags, 0x0C), kFrameworkOk);
    EXPECT_EQ(flags, 0x3Du);
    ASSERT_EQ(SetCheckBoxValue(12, 2), 0u);
    ASSERT_EQ(intoFlags(12, &flags, 0x0C), kFrameworkOk);
    EXPECT_EQ(flags, 0x3Du) << "mixed leaves the bits";
    ASSERT_EQ(SetCheckBoxValue(12, 0), 0u);
    ASSERT_EQ(intoFlags(12, &flags, 0x0C), kFrameworkOk);
    EXPECT_EQ(flags, 0x31u);
    EXPECT_EQ(intoFlags(12, nullptr, 0x0C), kFrameworkNullResult);
    EXPECT_NE(intoFlags(10, &flags, 0x0C), kFrameworkOk);
    EXPECT_EQ(flags, 0x31u);
    PopCurrentWindow();
}

// Controls enabled, asked, moved by an offset, measured and partly
// invalidated by item number; missing items and outputs are refused.
TEST_F(NumberedDialogWindows, ControlCallsByItemNumber) {
    const std::uint32_t id = OpenModeless();
    ASSERT_EQ(PushCurrentWindow(id), 0u);
    auto enable = As<decltype(HostEnableControl)>(2358);
    auto enabled = As<decltype(HostIsControlEnabled)>(2363);
    auto shown = As<decltype(HostIsControlShown)>(2364);
    auto offset = As<decltype(HostOffsetControl)>(2365);
    auto size = As<decltype(HostGetControlSize)>(2389);
    auto invalidate = As<decltype(HostInvalidateControlPart)>(2404);

    EXPECT_EQ(enabled(10), 1);
    ASSERT_EQ(enable(10, 0), kFrameworkOk);
    EXPECT_EQ(enabled(10), 0);
    EXPECT_EQ(shown(10), 1) << "disabled is still shown";
    ASSERT_EQ(SetControlState(10, kControlHidden), 0u);
    EXPECT_EQ(shown(10), 0);
    ASSERT_EQ(enable(10, 1), kFrameworkOk);
    EXPECT_EQ(enabled(10), 1);
    EXPECT_EQ(enabled(999), 0);
    EXPECT_EQ(shown(999), 0);
    EXPECT_NE(enable(999, 1), kFrameworkOk);

    sys::Rect before{};
    ASSERT_EQ(GetControlBounds(11, &before), 0u);
    ASSERT_EQ(offset(11, 5, -3, 0), kFrameworkOk);
    sys::Rect after{};
    ASSERT_EQ(GetControlBounds(11, &after), 0u);
    EXPECT_EQ(after.left, before.left + 5);
    EXPECT_EQ(after.top, before.top - 3);
    EXPECT_EQ(after.Width(), before.Width());
    EXPECT_EQ(offset(11, 0x7FFFFFFF, 0, 0), kFrameworkOutOfRange) << "no wrap";
    ASSERT_EQ(GetControlBounds(11, &after), 0u);
    EXPECT_EQ(after.left, before.left + 5);

    std::int32_t width = -1;
    std::int32_t height = -1;
    ASSERT_EQ(size(11, &width, &height), kFrameworkOk);
    EXPECT_EQ(width, before.Width());
    EXPECT_EQ(height, before.Height());
    EXPECT_EQ(size(11, nullptr, &height), kFrameworkNullResult);
    EXPECT_EQ(size(11, &width, nullptr), kFrameworkNullResult);
    width = -1;
    EXPECT_NE(size(999, &width, &height), kFrameworkOk);
    EXPECT_EQ(width, -1);

    const sys::WindowHandle field = sys::GetDialogItem(GetFrameworkSystemWindow(id), 11);
    sys::ValidateWindowRect(field, nullptr);
    const sys::Rect part{1, 1, 4, 4};
    ASSERT_EQ(invalidate(11, &part, 0), kFrameworkOk);
    sys::Rect update{};
    EXPECT_TRUE(sys::GetUpdateRect(field, &update, false));
    EXPECT_EQ(update, part);
    EXPECT_EQ(invalidate(11, nullptr, 0), kFrameworkNullResult);
    EXPECT_NE(invalidate(999, &part, 0), kFrameworkOk);
    PopCurrentWindow();
}

// Radio buttons by their place in the group, the scrolling pane and the
// slider moved by steps, each kept in range.
TEST_F(NumberedDialogWindows, RadioIndexesPaneAndSliderSteps) {
    const std::uint32_t id = OpenModeless();
    ASSERT_EQ(PushCurrentWindow(id), 0u);
    auto getIndex = As<decltype(HostGetRadioGroupIndex)>(2279);
    auto setIndex = As<decltype(HostSetRadioGroupIndex)>(2284);
    ASSERT_EQ(CreateRadioGroup(13, 14, 0), 0u);
    ASSERT_EQ(setIndex(13, 14, 1), kFrameworkOk);
    std::int32_t index = -5;
    ASSERT_EQ(getIndex(13, 14, &index), kFrameworkOk);
    EXPECT_EQ(index, 1);
    for (std::int32_t bad : {-1, 2, 0x7FFFFFFF}) {
        EXPECT_EQ(setIndex(13, 14, bad), kFrameworkOutOfRange) << bad;
        ASSERT_EQ(getIndex(13, 14, &index), kFrameworkOk);
        EXPECT_EQ(index, 1) << "unchanged after " << bad;
    }
    EXPECT_EQ(setIndex(14, 13, 0), kFrameworkOutOfRange) << "first after last";
    EXPECT_EQ(getIndex(13, 14, nullptr), kFrameworkNullResult);
    ASSERT_EQ(ClearRadioGroup(13), 0u);
    ASSERT_EQ(getIndex(13, 14, &index), kFrameworkOk);
    EXPECT_EQ(index, -1) << "none checked";

    auto toEnd = As<decltype(HostScrollPaneToEnd)>(2308);
    auto scrollBy = As<decltype(HostScrollPaneBy)>(2309);
    ASSERT_EQ(CreateScrollPaneItem(19, 0, 0, 0), 0u);
    for (int k = 0; k < 12; ++k) ASSERT_EQ(AddScrollPaneText(19, "line\n", -1, 0), 0u);
    std::int32_t top = -1;
    ASSERT_EQ(toEnd(19), kFrameworkOk);
    ASSERT_EQ(GetScrollPaneTopLine(19, &top), 0u);
    const std::int32_t last = top;
    EXPECT_GT(last, 0);
    ASSERT_EQ(scrollBy(19, -1), kFrameworkOk);
    ASSERT_EQ(GetScrollPaneTopLine(19, &top), 0u);
    EXPECT_EQ(top, last - 1);
    ASSERT_EQ(scrollBy(19, INT32_MIN), kFrameworkOk);
    ASSERT_EQ(GetScrollPaneTopLine(19, &top), 0u);
    EXPECT_EQ(top, 0) << "kept in range, no wrap";
    ASSERT_EQ(scrollBy(19, INT32_MAX), kFrameworkOk);
    ASSERT_EQ(GetScrollPaneTopLine(19, &top), 0u);
    EXPECT_EQ(top, last);
    EXPECT_NE(toEnd(10), kFrameworkOk) << "an edit field is no pane";

    auto step = As<decltype(HostStepSliderValue)>(2310);
    ASSERT_EQ(CreateSlider(17, 0, 100, 5, 20, 0), 0u);
    std::int32_t value = -1;
    ASSERT_EQ(step(17, 30, &value), kFrameworkOk);
    ASSERT_EQ(step(17, 30, &value), kFrameworkOk);
    EXPECT_EQ(value, 60);
    ASSERT_EQ(step(17, INT32_MAX, &value), kFrameworkOk);
    EXPECT_EQ(value, 100) << "kept in the slider's range";
    ASSERT_EQ(step(17, INT32_MIN, nullptr), kFrameworkOk);
    ASSERT_EQ(GetSliderValue(17, &value), 0u);
    EXPECT_EQ(value, 0);
    value = -7;
    EXPECT_NE(step(10, 1, &value), kFrameworkOk);
    EXPECT_EQ(value, -7);

    auto getEnds = As<decltype(HostGetSliderEnds)>(2314);
    auto setEnds = As<decltype(HostSetSliderEnds)>(2315);
    ASSERT_EQ(SetSliderValue(17, 80, nullptr), 0u);
    ASSERT_EQ(setEnds(17, 10, 50), kFrameworkOk);
    std::int32_t start = -1;
    std::int32_t end = -1;
    ASSERT_EQ(getEnds(17, &start, &end), kFrameworkOk);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(end, 50);
    ASSERT_EQ(GetSliderValue(17, &value), 0u);
    EXPECT_EQ(value, 50) << "the value kept within the new ends";
    EXPECT_EQ(getEnds(17, nullptr, &end), kFrameworkNullResult);
    EXPECT_EQ(getEnds(17, &start, nullptr), kFrameworkNullResult);
    EXPECT_NE(setEnds(10, 0, 5), kFrameworkOk) << "an edit field is no slider";
    start = -1;
    EXPECT_NE(getEnds(10, &start, &end), kFrameworkOk);
    EXPECT_EQ(start, -1);
    PopCurrentWindow();
}

// Showing, screen rectangles, hit tests, field ranges, repainting and texts
// set only when they differ, by item number.
TEST_F(NumberedDialogWindows, MoreControlCallsByItemNumber) {
    const std::uint32_t id = OpenModeless();
    ASSERT_EQ(PushCurrentWindow(id), 0u);
    auto show = As<decltype(HostShowControl)>(2407);
    auto screenRect = As<decltype(HostGetControlScreenRect)>(2410);
    auto inControl = As<decltype(HostIsPointInControl)>(2411);
    auto inRange = As<decltype(HostIsValueInFieldRange)>(2415);
    auto redraw = As<decltype(HostRedrawControlRange)>(2419);
    auto setIfChanged = As<decltype(HostSetControlTextIfChanged)>(2420);

    ASSERT_EQ(show(10, 0), kFrameworkOk);
    EXPECT_EQ(HostIsControlShown(10), 0);
    ASSERT_EQ(show(10, 1), kFrameworkOk);
    EXPECT_EQ(HostIsControlEnabled(10), 1) << "a hidden control comes back enabled";
    ASSERT_EQ(SetControlState(11, kControlDisabled), 0u);
    ASSERT_EQ(show(11, 1), kFrameworkOk);
    EXPECT_EQ(HostIsControlEnabled(11), 0) << "a shown control keeps its state";
    EXPECT_NE(show(999, 1), kFrameworkOk);

    sys::Rect screen{};
    ASSERT_EQ(screenRect(10, &screen), kFrameworkOk);
    EXPECT_EQ(screen, sys::GetWindowRect(sys::GetDialogItem(GetFrameworkSystemWindow(id), 10)));
    EXPECT_EQ(screenRect(10, nullptr), kFrameworkNullResult);
    sys::Rect local{};
    ASSERT_EQ(GetItemRectInWindow(10, &local), 0u);
    EXPECT_EQ(inControl(10, local.left, local.top), 1);
    EXPECT_EQ(inControl(10, local.right, local.top), 0) << "the right edge is outside";
    EXPECT_EQ(inControl(999, local.left, local.top), 0);

    ASSERT_EQ(CreateEditField(11, 0, 0, 100, 5, 50, 0), 0u);
    EXPECT_EQ(inRange(11, 5), 1);
    EXPECT_EQ(inRange(11, 50), 1);
    EXPECT_EQ(inRange(11, 51), 0);
    EXPECT_EQ(inRange(999, 10), 0);

    EXPECT_EQ(redraw(10, 30), kFrameworkOk) << "missing items are passed over";
    EXPECT_EQ(GetLastFrameworkError().code, 0u);
    struct Range {
        std::int32_t first;
        std::int32_t last;
    };
    for (const Range& r : {Range{5, 4}, Range{-1, 3}, Range{0, 1000}, Range{INT32_MIN, INT32_MAX}})
        EXPECT_EQ(redraw(r.first, r.last), kFrameworkOutOfRange) << r.first << ".." << r.last;

    ASSERT_EQ(setIfChanged(16, "Width"), kFrameworkOk);
    char text[16] = {};
    GetDialogItemText(16, text, sizeof text);
    EXPECT_STREQ(text, "Width");
    EXPECT_EQ(setIfChanged(16, "Width"), kFrameworkOk);
    const std::string tooLong(256, 'y');
    EXPECT_EQ(setIfChanged(16, tooLong.c_str()), kFrameworkOutOfRange);
    GetDialogItemText(16, text, sizeof text);
    EXPECT_STREQ(text, "Width");
    EXPECT_EQ(setIfChanged(16, nullptr), kFrameworkNullResult);
    PopCurrentWindow();
    EXPECT_EQ(redraw(1, 2), kFrameworkNoWindow);
}

// The items of the current window: texts copied, controls counted, item ids
// and classes asked (the class cut to the module's buffer), custom controls
// told apart, list rows chosen by text, pane lines added and the modal
// loop asked.
TEST_F(NumberedDialogWindows, ItemUtilitiesAndRowsByText) {
    const std::uint32_t id = OpenModeless();
    ASSERT_EQ(PushCurrentWindow(id), 0u);
    ASSERT_EQ(As<decltype(HostCopyDialogItemText)>(2285)(16, 10), kFrameworkOk);
    char text[16] = {};
    GetDialogItemText(10, text, sizeof text);
    EXPECT_STREQ(text, "Label");
    EXPECT_NE(As<decltype(HostCopyDialogItemText)>(2285)(999, 10), kFrameworkOk);

    std::int32_t count = -1;
    ASSERT_EQ(As<decltype(HostCountDialogItems)>(2337)(&count), kFrameworkOk);
    EXPECT_EQ(count, static_cast<std::int32_t>(sys::GetChildWindows(GetFrameworkSystemWindow(id)).size()));
    EXPECT_GE(count, 14);
    EXPECT_EQ(As<decltype(HostCountDialogItems)>(2337)(nullptr), kFrameworkNullResult);
    auto isItem = As<decltype(HostIsDialogItem)>(2340);
    EXPECT_EQ(isItem(10), 1);
    EXPECT_EQ(isItem(999), 0);
    EXPECT_EQ(isItem(-1), 0);
    EXPECT_EQ(GetLastFrameworkError().code, 0u) << "asking is no failure";

    auto itemClass = As<decltype(HostGetDialogItemClass)>(2341);
    char name[32];
    ASSERT_EQ(itemClass(20, name, sizeof name), kFrameworkOk);
    EXPECT_STREQ(name, "ZVKXDCC");
    char small[4];
    std::memset(small, 'x', sizeof small);
    ASSERT_EQ(itemClass(20, small, 3), kFrameworkOk);
    EXPECT_STREQ(small, "ZV");
    EXPECT_EQ(small[3], 'x');
    EXPECT_EQ(itemClass(20, nullptr, 8), kFrameworkNullResult);
    EXPECT_EQ(itemClass(20, name, 0), kFrameworkNullResult);
    EXPECT_NE(itemClass(999, name, sizeof name), kFrameworkOk);
    EXPECT_EQ(As<decltype(HostIsCustomControl)>(2205)(20), 1);
    EXPECT_EQ(As<decltype(HostIsCustomControl)>(2205)(10), 0);
    std::int32_t custom = -1;
    ASSERT_EQ(As<decltype(HostRedrawCustomControls)>(2242)(&custom), kFrameworkOk);
    EXPECT_EQ(custom, 1);
    EXPECT_EQ(As<decltype(HostRedrawCustomControls)>(2242)(nullptr), kFrameworkOk);

    auto itemId = As<decltype(HostGetDialogItemId)>(2338);
    const sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
    EXPECT_EQ(itemId(sys::GetDialogItem(dialog, 12)), 12);
    const sys::WindowHandle notFramework =
        sys::CreateWindowWithClass(0, "button", "", sys::kStylePopup, 0, 0, 10, 10, 0, 0, 0, nullptr);
    const sys::WindowHandle strayChild =
        sys::CreateWindowWithClass(0, "button", "", sys::kStyleChild, 0, 0, 5, 5, notFramework, 77, 0, nullptr);
    for (sys::WindowHandle bad : {sys::WindowHandle{0}, kNoSuchWindow, dialog, strayChild})
        EXPECT_EQ(itemId(bad), -1) << bad;
    sys::DestroyWindow(notFramework);

    auto byText = As<decltype(HostSelectListRowByText)>(2256);
    ASSERT_EQ(CreateDialogControl(0, 40, kDialogControlList, sys::Rect{4, 4, 80, 80}), 0u);
    ASSERT_EQ(CreateListBoxControl(40, 3, nullptr), 0u);
    for (const char* row : {"Cyan", "Magenta", "Yellow"}) ASSERT_EQ(InsertListRowWithText(40, -3, -1, row), 0u);
    std::int32_t row = -5;
    ASSERT_EQ(byText(40, "Magenta", &row), kFrameworkOk);
    EXPECT_EQ(row, 1);
    std::int32_t selected = -5;
    ASSERT_EQ(GetListSelection(40, &selected), 0u);
    EXPECT_EQ(selected, 1);
    ASSERT_EQ(byText(40, "Black", &row), kFrameworkOk);
    EXPECT_EQ(row, -1);
    ASSERT_EQ(GetListSelection(40, &selected), 0u);
    EXPECT_EQ(selected, 1) << "nothing found, nothing changed";
    EXPECT_EQ(byText(40, nullptr, &row), kFrameworkNullResult);
    EXPECT_EQ(byText(40, "Cyan", nullptr), kFrameworkNullResult);

    auto addLine = As<decltype(HostAddScrollPaneLine)>(2311);
    ASSERT_EQ(CreateScrollPaneItem(19, 0, 0, 0), 0u);
    ASSERT_EQ(addLine(19, "first", 0), kFrameworkOk);
    ASSERT_EQ(addLine(19, "second", 2), kFrameworkOk);
    std::int32_t lines = 0;
    ASSERT_EQ(GetScrollPaneLineCount(19, &lines), 0u);
    EXPECT_GE(lines, 2);
    char line[16] = {};
    ASSERT_EQ(GetScrollPaneLineText(19, 1, line, sizeof line), 0u);
    EXPECT_STREQ(line, "second");
    const std::string tooLong(255, 'z');
    EXPECT_EQ(addLine(19, tooLong.c_str(), 0), kFrameworkOutOfRange);
    EXPECT_EQ(addLine(19, nullptr, 0), kFrameworkNullResult);
    EXPECT_EQ(As<decltype(HostIsModalLoopRunning)>(2388)(), 0);

    auto percent = As<decltype(HostSetProgressBarPercent)>(2312);
    ASSERT_EQ(InitProgressBarItem(22), 0u);
    ASSERT_EQ(percent(22, 40), kFrameworkOk);
    std::int32_t shown = -1;
    ASSERT_EQ(GetProgressBarItem(22, &shown), 0u);
    EXPECT_EQ(shown, 40);
    for (std::int32_t bad : {-1, 101}) {
        EXPECT_EQ(percent(22, bad), kFrameworkOutOfRange) << bad;
        ASSERT_EQ(GetProgressBarItem(22, &shown), 0u);
        EXPECT_EQ(shown, 40);
    }
    EXPECT_NE(percent(10, 50), kFrameworkOk) << "an edit field is no progress bar";
    PopCurrentWindow();
}

// The folder chooser refuses a module's path buffer it cannot trust before
// any dialog opens.
TEST_F(NumberedDialogWindows, FolderChooserChecksThePathBuffer) {
    auto choose = As<decltype(HostRunSelectFolderDialog)>(652);
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    char path[8] = "C:\\";
    EXPECT_EQ(choose("Folder", 8, nullptr), 0);
    EXPECT_EQ(choose("Folder", 0, path), 0);
    EXPECT_EQ(choose("Folder", -5, path), 0);
    EXPECT_EQ(choose("Folder", 4, unterminated), 0);
    EXPECT_EQ(std::memcmp(unterminated, "abcd", 4), 0);
    EXPECT_STREQ(path, "C:\\");
}

// The modal loop with a module's filter: the program's loop runs, every
// message goes first to the module's own callback id, and one the filter
// consumes goes no further; afterwards the program's filter is back.
std::vector<std::uint32_t>& FilteredMessages() {
    static std::vector<std::uint32_t> messages;
    return messages;
}
constexpr std::uint32_t kModuleMessage = 0x0405;

std::uint32_t ModuleFilter(void* record) {
    auto* filtered = static_cast<ModalFilterRecord*>(record);
    FilteredMessages().push_back(filtered->message);
    if (filtered->message == kModuleMessage) {
        filtered->consumed = 1;
        const std::uint32_t id = FindWindowIdForSystemWindow(static_cast<sys::WindowHandle>(filtered->window));
        PushCurrentWindow(id);
        EndCurrentDialog(7);
        PopCurrentWindow();
    }
    return 0;
}

TEST_F(NumberedDialogWindows, ModalLoopOffersMessagesToTheModulesFilter) {
    auto run = As<decltype(HostRunModalDialog)>(2368);
    test_callbacks::StartHost();
    std::uint32_t filterId = 0;
    ASSERT_EQ(AllocateCallbackIds(1, &filterId), 0u);
    ASSERT_EQ(test_callbacks::Subscribe(static_cast<std::int32_t>(filterId), &ModuleFilter), 0u);
    FilteredMessages().clear();
    Rec().kind = kWindowModal;
    Rec().answer = [](DialogEventRecord* e) -> std::int32_t {
        if (e->event == kEventInitialise) {
            sys::WindowHandle w = 0;
            GetCurrentWindowHandle(&w);
            sys::PostWindowMessage(w, kModuleMessage, 3, 4);
        }
        return -1;
    };
    const std::int16_t saved = GetCurrentModuleIndex();
    SetCurrentModuleIndex(0);
    std::uint32_t id = 99;
    ASSERT_EQ(run(&RecordingCallback, 0, static_cast<std::int32_t>(filterId), &id), kFrameworkOk);
    EXPECT_EQ(GetLastDialogResult(), 7) << "the filter ended the window";
    ASSERT_FALSE(FilteredMessages().empty());
    EXPECT_EQ(FilteredMessages().back(), kModuleMessage);
    EXPECT_TRUE(FrameworkWindows()->empty());
    const sys::MessageFilter installed = sys::SetMessageFilter(nullptr);
    sys::SetMessageFilter(installed);
    EXPECT_EQ(installed, &BoxAnsweringFilter) << "the program's filter is back";

    // Bad input opens nothing.
    Rec().events.clear();
    struct Case {
        const char* what;
        DialogEventCallback callback;
        std::int32_t filter;
        std::uint32_t* out;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"no result", &RecordingCallback, static_cast<std::int32_t>(filterId), nullptr, kFrameworkNullResult},
        {"no callback", nullptr, static_cast<std::int32_t>(filterId), &id, kFrameworkBadArgument},
        {"a host id", &RecordingCallback, 30, &id, kFrameworkBadArgument},
        {"an id not given out", &RecordingCallback, static_cast<std::int32_t>(filterId) + 1, &id, kFrameworkBadArgument},
        {"negative id", &RecordingCallback, -1, &id, kFrameworkBadArgument},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.callback, 0, c.filter, c.out), c.code) << c.what;
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    EXPECT_EQ(run(&RecordingCallback, 0, static_cast<std::int32_t>(filterId), &id), kFrameworkBadArgument)
        << "no module is calling";
    SetCurrentModuleIndex(saved);
    EXPECT_TRUE(Rec().events.empty());
}

// Deferred callbacks: called once, after their delay, from the program's
// loop, with the module's value; cancelled only by their own module.
std::vector<DeferredCallbackRecord>& DeferredCalls() {
    static std::vector<DeferredCallbackRecord> calls;
    return calls;
}

std::uint32_t DeferredCall(void* record) {
    DeferredCalls().push_back(*static_cast<DeferredCallbackRecord*>(record));
    return 0;
}

TEST_F(NumberedDialogWindows, DeferredCallbacksRunOnceAfterTheirDelay) {
    auto defer = As<decltype(HostDeferModuleCallback)>(2408);
    auto cancel = As<decltype(HostCancelDeferredCallback)>(2414);
    test_callbacks::StartHost();
    std::uint32_t own = 0;
    ASSERT_EQ(AllocateCallbackIds(1, &own), 0u);
    ASSERT_EQ(test_callbacks::Subscribe(static_cast<std::int32_t>(own), &DeferredCall), 0u);
    DeferredCalls().clear();
    const std::int16_t saved = GetCurrentModuleIndex();
    SetCurrentModuleIndex(0);
    const auto id = static_cast<std::int32_t>(own);
    std::uint32_t later = 0;
    std::uint32_t cancelled = 0;
    ASSERT_EQ(defer(id, 100, 41, &later), kFrameworkOk);
    ASSERT_EQ(defer(id, 40, 7, &cancelled), kFrameworkOk);
    EXPECT_NE(later, 0u);
    EXPECT_NE(later, cancelled);
    ASSERT_EQ(cancel(cancelled), kFrameworkOk);
    EXPECT_EQ(cancel(cancelled), kFrameworkNoWindow) << "once";
    SetCurrentModuleIndex(3);
    EXPECT_EQ(cancel(later), kFrameworkNoWindow) << "another module's ticket";
    SetCurrentModuleIndex(0);

    sys::AdvanceManualClock(60);
    Pump();
    EXPECT_TRUE(DeferredCalls().empty()) << "not before its delay";
    for (int k = 0; k < 5; ++k) {
        sys::AdvanceManualClock(40);
        Pump();
    }
    ASSERT_EQ(DeferredCalls().size(), 1u) << "called once; the cancelled one never";
    EXPECT_EQ(DeferredCalls()[0].value, 41);
    EXPECT_EQ(DeferredCalls()[0].ticket, later);
    EXPECT_EQ(DeferredCalls()[0].header.callbackId, own);

    std::uint32_t ticket = 99;
    struct Case {
        const char* what;
        std::int32_t id;
        std::int32_t delay;
        std::uint32_t* out;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"no ticket", id, 10, nullptr, kFrameworkNullResult},
        {"a host id", 30, 10, &ticket, kFrameworkBadArgument},
        {"an id not given out", id + 1, 10, &ticket, kFrameworkBadArgument},
        {"negative delay", id, -1, &ticket, kFrameworkOutOfRange},
        {"delay past a minute", id, 60001, &ticket, kFrameworkOutOfRange},
    };
    for (const Case& c : cases) EXPECT_EQ(defer(c.id, c.delay, 0, c.out), c.code) << c.what;
    EXPECT_EQ(ticket, 99u);
    std::vector<std::uint32_t> tickets(64);
    for (std::uint32_t& t : tickets) ASSERT_EQ(defer(id, 1000, 0, &t), kFrameworkOk);
    EXPECT_EQ(defer(id, 1000, 0, &ticket), kFrameworkOutOfRange) << "64 wait at most";
    for (std::uint32_t t : tickets) EXPECT_EQ(cancel(t), kFrameworkOk);
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    EXPECT_EQ(defer(id, 10, 0, &ticket), kFrameworkBadArgument) << "no module is calling";
    SetCurrentModuleIndex(saved);
}

// A module registers and removes its own control classes only.
void ProgramClass(ControlEventRecord*) {}
void ModuleClass(ControlEventRecord*) {}

TEST_F(NumberedDialogWindows, ModulesNeverTakeTheProgramsControlClasses) {
    auto add = As<decltype(HostRegisterControlClass)>(2349);
    auto remove = As<decltype(HostUnregisterControlClass)>(2184);
    ASSERT_EQ(RegisterControlClass(&ProgramClass, 0x188), 0u);
    EXPECT_EQ(add(&ProgramClass, 0x200), kFrameworkAlreadyRegistered);
    EXPECT_EQ(remove(&ProgramClass), kFrameworkAlreadyRegistered);
    EXPECT_TRUE(IsControlClassRegistered(&ProgramClass));

    ASSERT_EQ(add(&ModuleClass, 0x200), kFrameworkOk);
    EXPECT_TRUE(IsControlClassRegistered(&ModuleClass));
    EXPECT_EQ(add(&ModuleClass, 0x200), kFrameworkOk) << "its own again";
    EXPECT_EQ(remove(&ModuleClass), kFrameworkOk);
    EXPECT_FALSE(IsControlClassRegistered(&ModuleClass));
    EXPECT_EQ(add(nullptr, 1), kFrameworkBadArgument);
    EXPECT_EQ(remove(nullptr), kFrameworkBadArgument);
    UnregisterControlClass(&ProgramClass);
}

// A module's custom control window class: under its own name only, never
// over the program's or the system's; removed and asked by the module that
// made it.
sys::LResult ModuleControlProcedure(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                    sys::LParam lParam) {
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

TEST_F(NumberedDialogWindows, ModuleWindowClassesNeverReplaceExistingOnes) {
    auto add = As<decltype(HostRegisterModuleControlClass)>(2264);
    auto remove = As<decltype(HostUnregisterModuleControlClass)>(2265);
    auto mine = As<decltype(HostIsModuleControlClass)>(2266);
    sys::WindowClass before;
    ASSERT_TRUE(sys::GetWindowClassInfo("ZVKXDCC", &before));
    for (const char* taken : {"ZVKXDCC", "zvkxdcc", "button", "Edit"}) {
        EXPECT_EQ(add(taken, &ModuleControlProcedure, 4), kFrameworkAlreadyRegistered) << taken;
        EXPECT_EQ(remove(taken), kFrameworkAlreadyRegistered) << taken;
        EXPECT_EQ(mine(taken), 0) << taken;
    }
    sys::WindowClass after;
    ASSERT_TRUE(sys::GetWindowClassInfo("ZVKXDCC", &after));
    EXPECT_EQ(after.procedure, before.procedure) << "the program's class is untouched";

    const std::string longest(63, 'M');
    const std::string tooLong(64, 'M');
    char unterminated[70];
    std::memset(unterminated, 'Q', sizeof unterminated);
    struct Case {
        const char* what;
        const char* name;
        sys::WindowProcedure procedure;
        std::int32_t extra;
    };
    const Case bad[] = {
        {"no name", nullptr, &ModuleControlProcedure, 0},
        {"empty name", "", &ModuleControlProcedure, 0},
        {"name too long", tooLong.c_str(), &ModuleControlProcedure, 0},
        {"name without its end", unterminated, &ModuleControlProcedure, 0},
        {"no procedure", "ModuleDial", nullptr, 0},
        {"negative extra bytes", "ModuleDial", &ModuleControlProcedure, -4},
        {"too many extra bytes", "ModuleDial", &ModuleControlProcedure, 65},
    };
    for (const Case& c : bad) EXPECT_EQ(add(c.name, c.procedure, c.extra), kFrameworkBadArgument) << c.what;
    EXPECT_FALSE(sys::GetWindowClassInfo("ModuleDial", &after));

    ASSERT_EQ(add("ModuleDial", &ModuleControlProcedure, 8), kFrameworkOk);
    EXPECT_EQ(mine("moduledial"), 1);
    EXPECT_EQ(add("ModuleDial", &ModuleControlProcedure, 8), kFrameworkAlreadyRegistered) << "once";
    ASSERT_EQ(add(longest.c_str(), &ModuleControlProcedure, 0), kFrameworkOk);

    // A class whose windows still exist stays.
    const sys::WindowHandle dial = sys::CreateWindowWithClass(0, "ModuleDial", "", sys::kStyleChild, 0, 0, 10, 10,
                                                              GetFrameworkSystemWindow(OpenModeless()), 50, 0, nullptr);
    ASSERT_NE(dial, 0u);
    EXPECT_EQ(remove("ModuleDial"), kFrameworkOutOfRange);
    EXPECT_EQ(mine("ModuleDial"), 1);
    sys::DestroyWindow(dial);
    EXPECT_EQ(remove("ModuleDial"), kFrameworkOk);
    EXPECT_EQ(mine("ModuleDial"), 0);
    EXPECT_FALSE(sys::GetWindowClassInfo("ModuleDial", &after));
    EXPECT_EQ(remove(longest.c_str()), kFrameworkOk);
}

// Controls of a module's class in a framework window: made, their words of
// extra bytes read and written within the class's bytes, destroyed; the
// program's controls are none of these calls' business.
TEST_F(NumberedDialogWindows, ModuleControlsAndTheirWords) {
    auto create = As<decltype(HostCreateModuleControl)>(2267);
    auto getWord = As<decltype(HostGetModuleControlWord)>(2268);
    auto setWord = As<decltype(HostSetModuleControlWord)>(2269);
    auto destroy = As<decltype(HostDestroyModuleControl)>(2270);
    const sys::Rect rect{4, 4, 44, 24};
    ASSERT_EQ(HostRegisterModuleControlClass("ModuleGauge", &ModuleControlProcedure, 8), kFrameworkOk);
    EXPECT_EQ(create("ModuleGauge", 60, &rect), kFrameworkNoWindow) << "no current window";
    const std::uint32_t id = OpenModeless();
    ASSERT_EQ(PushCurrentWindow(id), 0u);

    struct Case {
        const char* what;
        const char* name;
        std::int32_t item;
        const sys::Rect* rect;
        std::uint32_t code;
    };
    const sys::Rect empty{4, 4, 4, 24};
    const Case bad[] = {
        {"no rectangle", "ModuleGauge", 60, nullptr, kFrameworkNullResult},
        {"an empty rectangle", "ModuleGauge", 60, &empty, kFrameworkNoRectangle},
        {"the program's class", "ZVKXDCC", 60, &rect, kFrameworkAlreadyRegistered},
        {"a system class", "button", 60, &rect, kFrameworkAlreadyRegistered},
        {"an item in use", "ModuleGauge", 10, &rect, kFrameworkAlreadyRegistered},
        {"a negative item", "ModuleGauge", -2, &rect, kFrameworkBadArgument},
        {"no class name", nullptr, 60, &rect, kFrameworkBadArgument},
    };
    for (const Case& c : bad) EXPECT_EQ(create(c.name, c.item, c.rect), c.code) << c.what;
    EXPECT_EQ(sys::GetWindowClassName(sys::GetDialogItem(GetFrameworkSystemWindow(id), 10)), "Edit")
        << "the field in use is left alone";

    ASSERT_EQ(create("ModuleGauge", 60, &rect), kFrameworkOk);
    const sys::WindowHandle gauge = sys::GetDialogItem(GetFrameworkSystemWindow(id), 60);
    ASSERT_NE(gauge, 0u);
    EXPECT_EQ(sys::GetClientRect(gauge).Width(), 40);
    ASSERT_EQ(setWord(60, 4, 0xCAFEF00Du), kFrameworkOk);
    std::uint32_t word = 0;
    ASSERT_EQ(getWord(60, 4, &word), kFrameworkOk);
    EXPECT_EQ(word, 0xCAFEF00Du);
    for (std::int32_t offset : {-4, 2, 8, 0x7FFFFFFC}) {
        EXPECT_EQ(setWord(60, offset, 1), kFrameworkOutOfRange) << offset;
        EXPECT_EQ(getWord(60, offset, &word), kFrameworkOutOfRange) << offset;
    }
    EXPECT_EQ(getWord(60, 0, nullptr), kFrameworkNullResult);
    for (std::int32_t program : {10, 20, 999}) {
        EXPECT_EQ(setWord(program, 0, 1), kFrameworkNoControl) << program;
        EXPECT_EQ(destroy(program), kFrameworkNoControl) << program;
    }
    EXPECT_TRUE(sys::IsWindow(sys::GetDialogItem(GetFrameworkSystemWindow(id), 20)));
    ASSERT_EQ(destroy(60), kFrameworkOk);
    EXPECT_FALSE(sys::IsWindow(gauge));
    PopCurrentWindow();
    EXPECT_EQ(HostUnregisterModuleControlClass("ModuleGauge"), kFrameworkOk);
}

}  // namespace

// The further numbers of a group reach the same checked call as the number
// named beside them, never a call of another group or nothing.
TEST_F(NumberedDialogWindows, FurtherGroupNumbersShareTheirGroupsCalls) {
    const struct {
        std::uint32_t number;
        std::uint32_t sameAs;
    } cases[] = {
        {2083, 2388}, {2254, 2205}, {2271, 2266}, {2272, 2268}, {2273, 2205}, {2274, 2269}, {2275, 2267},
        {2276, 2270}, {2322, 2200}, {2324, 2201}, {2326, 2320}, {2327, 2321}, {2339, 2340},
    };
    for (const auto& c : cases) {
        EXPECT_NE(Resolve(c.number), c.number) << c.number << " resolves to a call";
        EXPECT_EQ(Resolve(c.number), Resolve(c.sameAs)) << c.number;
    }

    const std::uint32_t id = OpenModeless();
    ASSERT_EQ(PushCurrentWindow(id), 0u);
    const struct {
        std::uint32_t number;
        std::int32_t item;
        std::int32_t answer;
    } queries[] = {
        {2254, 20, 1}, {2254, 10, 0}, {2254, 999, 0}, {2254, -1, 0},
        {2273, 20, 1}, {2339, 10, 1}, {2339, 999, 0}, {2339, -1, 0},
    };
    for (const auto& q : queries)
        EXPECT_EQ(As<std::int32_t(std::int32_t)>(q.number)(q.item), q.answer) << q.number << " " << q.item;
    EXPECT_EQ(As<decltype(HostIsModuleControlClass)>(2271)("ZVKXDCC"), 0) << "the program's class is no module's";
    EXPECT_EQ(As<decltype(HostIsModuleControlClass)>(2271)(nullptr), 0);
    std::uint32_t word = 7;
    EXPECT_NE(As<decltype(HostGetModuleControlWord)>(2272)(20, 0, &word), kFrameworkOk)
        << "a program control's words are not a module's";
    EXPECT_EQ(word, 7u);
    EXPECT_NE(As<decltype(HostDestroyModuleControl)>(2276)(20), kFrameworkOk);
    EXPECT_EQ(HostIsDialogItem(20), 1) << "the program's control stays";
    EXPECT_EQ(As<decltype(HostIsModalLoopRunning)>(2083)(), 0);
    PopCurrentWindow();
}

// A module's combo filled with the current colours: one swatch row per colour
// of the list, replaced (not doubled) when filled again; an item that is no
// list is refused.
TEST_F(NumberedDialogWindows, ColourComboListsTheCurrentColoursOnce) {
    const Handle list = GetCurrentColorList();
    std::int32_t colours = 0;
    for (ColorId c = GetFirstColorId(list, 0); !(c & kColorIdEndBit); c = GetNextColorId(list, 0, c)) ++colours;
    ASSERT_GT(colours, 0);

    const std::uint32_t id = OpenModeless();
    ASSERT_EQ(PushCurrentWindow(id), 0u);
    ASSERT_EQ(CreateDialogControl(0, 40, kDialogControlList, sys::Rect{4, 4, 80, 80}), 0u);
    ASSERT_EQ(CreateListBoxControl(40, 3, nullptr), 0u);
    ASSERT_EQ(InsertListRowWithText(40, -3, -1, "old"), 0u);
    auto fill = As<decltype(HostFillColorComboBox)>(1066);
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(fill(40, 0), kFrameworkOk);
        std::int32_t rows = -1;
        ASSERT_EQ(GetListRowCount(40, &rows), 0u);
        EXPECT_EQ(rows, colours) << "pass " << pass;
        ColorId first = kNoColorId;
        ASSERT_EQ(GetColorPopupItemId(40, 0, &first), 0u);
        EXPECT_EQ(first, GetFirstColorId(list, 0));
    }
    for (std::int32_t bad : {999, -1})
        EXPECT_NE(fill(bad, 0), kFrameworkOk) << bad;
    PopCurrentWindow();
}

// Ports by their window, and offscreen buffers made from a module's
// rectangle record and colour table: what is no open port or whole colour
// table gives nothing, and the module's table stays its own.
TEST_F(NumberedDialogWindows, PortWindowsAndOffscreenBuffers) {
    auto portWindow = As<decltype(HostGetPortWindow)>(175);
    const sys::WindowHandle window =
        sys::CreateWindowWithClass(0, "button", "", sys::kStylePopup, 0, 0, 40, 30, 0, 0, 0, nullptr);
    GraphicsPort port{};
    OpenWindowPort(&port, window);
    GraphicsPort* before = CurrentPort();
    SetCurrentPort(&port);
    EXPECT_EQ(portWindow(&port), window);
    EXPECT_EQ(portWindow(nullptr), window) << "null is the current port";
    GraphicsPort stray{};
    stray.window = window;
    EXPECT_EQ(portWindow(&stray), 0u) << "a port that was never opened";
    SetCurrentPort(before);

    auto newBuffer = As<decltype(HostNewOffscreenBufferEntry)>(184);
    auto beginPort = As<decltype(HostBeginOffscreenPortEntry)>(185);
    const std::uint32_t rect[2] = {PackPoint(2, 3), PackPoint(12, 9)};
    const Handle table = AllocateHandleClear(ColorTableSize(2));
    {
        PixelColorTable header{};
        header.count = 1;
        std::memcpy(DerefHandle(table), &header, kColorTableHeaderSize);
    }
    const Handle shortTable = AllocateHandleClear(ColorTableSize(2));
    {
        PixelColorTable header{};
        header.count = 200;  // claims more entries than the handle holds
        std::memcpy(DerefHandle(shortTable), &header, kColorTableHeaderSize);
    }
    const Handle buffer = newBuffer(0x0088, rect, 0, table, 1, 0, nullptr);
    ASSERT_NE(buffer, kNoHandle);
    PixelMapRecord* map = LockOffscreenBuffer(buffer);
    ASSERT_NE(map, nullptr);
    const ShortRect bounds = map->bounds;
    const Handle own = map->colorTable;
    UnlockOffscreenBuffer(buffer);
    EXPECT_EQ(bounds.left, 2);
    EXPECT_EQ(bounds.top, 3);
    EXPECT_EQ(bounds.right, 12);
    EXPECT_EQ(bounds.bottom, 9);
    EXPECT_NE(own, table);
    DisposeOffscreenBuffer(buffer);
    EXPECT_EQ(GetHandleSize(table), ColorTableSize(2)) << "the module's table outlives the buffer";

    struct Bad {
        const char* what;
        std::uint32_t format;
        const std::uint32_t* rect;
        Handle table;
    };
    for (const Bad& bad : {Bad{"null rectangle", 0x0088, nullptr, table},
                           Bad{"format above 16 bits", 0x10088, rect, table},
                           Bad{"no handle", 0x0088, rect, Handle{0x7FFF1234}},
                           Bad{"table shorter than its count", 0x0088, rect, shortTable}}) {
        EXPECT_EQ(newBuffer(bad.format, bad.rect, 0, bad.table, 1, 0, nullptr), kNoHandle) << bad.what;
        EXPECT_EQ(beginPort(bad.format, bad.table, bad.rect, 0, nullptr), kNoHandle) << bad.what;
    }

    const Handle redirected = beginPort(0x0088, table, rect, 0, nullptr);
    ASSERT_NE(redirected, kNoHandle);
    EXPECT_EQ(CurrentPort(), GetOffscreenDrawingPort());
    EXPECT_EQ(beginPort(0x0088, table, rect, 0, nullptr), kNoHandle) << "one redirection at a time";
    EndOffscreenPort();
    DisposeOffscreenBuffer(redirected);
    EXPECT_EQ(GetHandleSize(table), ColorTableSize(2));

    FreeHandle(table);
    FreeHandle(shortTable);
    SetCurrentPort(&port);
    CloseGraphicsPort(&port);
    SetCurrentPort(before);
    sys::DestroyWindow(window);
}

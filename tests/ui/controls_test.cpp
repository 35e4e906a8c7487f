// Control handlers and the framework's simple controls, driven through the
// system's windows with injected clicks and keys.
#include "framework_support.h"
#include "ui/group_box_class.h"

#include <algorithm>
#include <cstring>

#include "platform/measurement.h"
#include "ui/cell_list.h"
#include "ui/framework_errors.h"
#include "ui/list_control.h"
#include "ui/plain_dialogs.h"

namespace {

sys::Point Centre(sys::WindowHandle w) {
    sys::Rect r = sys::GetWindowRect(w);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Click(sys::WindowHandle w) {
    sys::Point p = Centre(w);
    sys::InjectMouseMove(p);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, p);
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, p);
}

std::vector<EventSeen> EventsOf(std::uint32_t event) {
    std::vector<EventSeen> out;
    for (const EventSeen& e : Rec().events)
        if (e.event == event) out.push_back(e);
    return out;
}

TEST_F(FrameworkTest, AControlReportsTheLowerOfItsOwnAndItsParentsState) {
    std::uint32_t id = OpenModeless();
    PushCurrentWindow(id);
    sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
    struct Case {
        std::int16_t own;
        bool parentEnabled;
        bool parentShown;
        std::int16_t effective;
    };
    const Case cases[] = {
        {kControlEnabled, true, true, kControlEnabled},   {kControlEnabled, false, true, kControlDisabled},
        {kControlDimmed, false, true, kControlDisabled},  {kControlHidden, false, true, kControlHidden},
        {kControlEnabled, true, false, kControlHidden},   {kControlDisabled, true, true, kControlDisabled},
    };
    for (const Case& c : cases) {
        sys::EnableWindow(dialog, c.parentEnabled);
        sys::ShowWindow(dialog, c.parentShown ? sys::kShowNa : sys::kShowHide);
        ASSERT_EQ(SetControlState(12, c.own), 0u);
        std::int16_t state = 0;
        ASSERT_EQ(GetControlState(12, &state), 0u);
        EXPECT_EQ(state, c.effective) << c.own << " " << c.parentEnabled << " " << c.parentShown;
    }
    std::int16_t state = 0;
    EXPECT_EQ(GetControlState(99, &state), kFrameworkNoControl);
    PopCurrentWindow();
}

TEST_F(FrameworkTest, CheckBoxesAndRadioGroupsKeepTheirValuesAndReportHits) {
    Rec().answer = [](DialogEventRecord* e) {
        if (e->event == kEventCreateControls) {
            CreateCheckBox(12, 0);
            CreateRadioGroup(13, 14, 0);
            SetRadioGroupValue(13);
            SetCheckBoxValue(12, 2);
        }
        return -1;
    };
    std::uint32_t id = OpenModeless();
    sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
    Click(sys::GetDialogItem(dialog, 12));  // mixed becomes checked
    Click(sys::GetDialogItem(dialog, 14));
    Pump();
    PushCurrentWindow(id);
    std::int16_t value = -1;
    GetCheckBoxValue(12, &value);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(sys::IsDialogButtonChecked(dialog, 12), sys::kCheckChecked);
    std::int32_t checked = 0;
    GetRadioGroupValue(13, &checked);
    EXPECT_EQ(checked, 14);
    EXPECT_EQ(sys::IsDialogButtonChecked(dialog, 13), sys::kCheckUnchecked);
    std::vector<EventSeen> hits = EventsOf(kEventItemHit);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].item, 12);
    EXPECT_EQ(hits[0].data2, 1);
    EXPECT_EQ(hits[1].item, 14);
    EXPECT_EQ(SetCheckBoxValue(12, 3), kFrameworkOutOfRange);
    PopCurrentWindow();
}

std::vector<std::pair<std::uint32_t, std::intptr_t>> gHandlerEvents;
void RecordingHandler(ControlEventRecord* e) {
    if (e->event == kControlUnclaimedChild || e->event == kControlClassQuery) return;  // claims nothing
    gHandlerEvents.push_back({e->event, e->data1});
    if (e->event == kControlMouseDown) StartControlAutoRepeat(e->item, 0);
    e->result = 1;
}
void ChainedHandler(ControlEventRecord* e) {
    if (e->event != kControlUnclaimedChild && e->event != kControlClassQuery)
        gHandlerEvents.push_back({e->event + 10000, e->data1});
}

TEST_F(FrameworkTest, AScrollBarStaysInRangeAndAChainedHandlerHearsItsValues) {
    ASSERT_EQ(RegisterControlClass(RecordingHandler, 1), 0u);
    ASSERT_EQ(RegisterControlClass(ChainedHandler, 2), 0u);
    gHandlerEvents.clear();
    Rec().answer = [](DialogEventRecord* e) {
        if (e->event == kEventCreateControls) {
            EXPECT_EQ(CreateScrollBarControl(17, 100, 10, 3, kScrollBarFlagHorizontal), 0u);
            std::uint32_t bar = 0, grid = 0;
            CreateControlHandler(RecordingHandler, 0, &bar);
            BindDialogControl(bar, 17);
            CreateControlHandler(ChainedHandler, 0, &grid);
            ChainControlHandler(grid, bar);
        }
        return -1;
    };
    std::uint32_t id = OpenModeless();
    sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
    sys::WindowHandle bar = sys::GetDialogItem(dialog, 17);
    struct Step {
        std::uint16_t code;
        std::int32_t thumb;
        std::int32_t position;
    };
    const Step steps[] = {
        {sys::kScrollLineUp, 0, 0},      {sys::kScrollLineDown, 0, 3}, {sys::kScrollPageDown, 0, 13},
        {sys::kScrollThumbTrack, 500, 90}, {sys::kScrollLineDown, 0, 90}, {sys::kScrollPageUp, 0, 80},
        {sys::kScrollThumbPosition, -4, 0},
    };
    PushCurrentWindow(id);
    for (const Step& s : steps) {
        sys::SendWindowMessage(dialog, sys::kMessageHScroll, sys::MakeLong(s.code, static_cast<std::uint32_t>(s.thumb)),
                               static_cast<sys::LParam>(bar));
        std::int32_t values[4] = {};
        GetScrollBarValues(17, values);
        EXPECT_EQ(values[0], s.position) << s.code << " " << s.thumb;
    }
    sys::SendWindowMessage(dialog, sys::kMessageHScroll, sys::MakeLong(sys::kScrollEnd, 0), static_cast<sys::LParam>(bar));
    PopCurrentWindow();
    std::vector<std::pair<std::uint32_t, std::intptr_t>> expected{
        {kControlValueChanged, 3},         {10000 + kControlValueChanged, 3},  {kControlValueChanged, 13},
        {10000 + kControlValueChanged, 13}, {kControlValueChanged, 90},        {10000 + kControlValueChanged, 90},
        {kControlValueChanged, 80},        {10000 + kControlValueChanged, 80}, {kControlValueChanged, 0},
        {10000 + kControlValueChanged, 0},  {kControlValueChangedEnd, 0},      {10000 + kControlValueChangedEnd, 0},
    };
    EXPECT_EQ(gHandlerEvents, expected);
    EXPECT_EQ(EventsOf(kEventItemChanged).size(), 5u);
    EXPECT_EQ(CreateScrollBarControl(17, 10, 1, 1, kScrollBarFlagHorizontal | kScrollBarFlagVertical),
              kFrameworkBadOrientation);
}

TEST_F(FrameworkTest, ACustomControlPaintsAndRepeatsThroughItsHandler) {
    ASSERT_EQ(RegisterControlClass(RecordingHandler, 1), 0u);
    gHandlerEvents.clear();
    Rec().answer = [](DialogEventRecord* e) {
        if (e->event == kEventCreateControls) {
            std::uint32_t handler = 0;
            EXPECT_EQ(CreateControlHandler(RecordingHandler, 7, &handler), 0u);
            EXPECT_EQ(BindDialogControl(handler, 20), 0u);
            EXPECT_EQ(BindDialogControl(handler, 98), kFrameworkNoControl);
        }
        return -1;
    };
    std::uint32_t id = OpenModeless();
    sys::WindowHandle control = sys::GetDialogItem(GetFrameworkSystemWindow(id), 20);
    ASSERT_EQ(sys::GetWindowClassName(control), kFrameworkControlClass);
    PushCurrentWindow(id);
    gHandlerEvents.clear();
    RedrawControlNow(20);
    ASSERT_FALSE(gHandlerEvents.empty());
    EXPECT_EQ(gHandlerEvents[0].first, kControlPaint);
    // Held down for a quarter of a second, the press repeats every 83 ms.
    gHandlerEvents.clear();
    sys::Point p = Centre(control);
    sys::InjectMouseMove(p);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, p);
    Pump();
    for (int i = 0; i < 13; ++i) {
        sys::AdvanceManualClock(20);
        Pump();
    }
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, p);
    Pump();
    for (int i = 0; i < 10; ++i) {
        sys::AdvanceManualClock(20);
        Pump();
    }
    int steps = 0, presses = 0;
    for (auto& [event, data] : gHandlerEvents) {
        steps += event == kControlTrackStep;
        presses += event == kControlMouseDown;
    }
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(steps, 1 + 260 / 83);  // the press itself and each repeat
    std::uint32_t handler = 0;
    GetControlHandlerId(20, &handler);
    std::uint32_t dataId = 0;
    void* data = nullptr;
    EXPECT_EQ(GetControlHandlerData(handler, &dataId, &data), 0u);
    EXPECT_NE(data, nullptr);
    std::int32_t owner = 0;
    GetControlHandlerOwner(handler, &owner);
    EXPECT_EQ(owner, -1);
    PopCurrentWindow();
}

// The group box class the framework starts claims every group box of the
// button class that no other class has claimed, and binds it with a record
// of its own; other buttons stay unclaimed by it.
TEST_F(FrameworkTest, TheGroupBoxClassClaimsAnUnclaimedGroupBox) {
    Rec().answer = [](DialogEventRecord* e) {
        if (e->event == kEventCreateControls) CreateCheckBox(12, 0);  // claimed by the framework already
        return -1;
    };
    const std::uint32_t id = OpenModeless();
    ASSERT_EQ(PushCurrentWindow(id), 0u);
    std::uint32_t handler = 0;
    EXPECT_EQ(GetControlHandlerId(21, &handler), 0u);
    EXPECT_NE(handler, static_cast<std::uint32_t>(-1));
    EXPECT_NE(handler, 0u);
    // A group box bound by hand to another item takes the list control made for it.
    EXPECT_EQ(SetupDialogItemPairEx(40, 7, 0, sys::Rect{2, 2, 60, 40}), 0u);
    sys::WindowHandle list = 0;
    EXPECT_EQ(GetControlWindow(40, &list), 0u);
    EXPECT_EQ(sys::GetWindowClassName(list), sys::kListBoxClass);
    // No such item: the framework's error comes back unchanged.
    EXPECT_EQ(SetupDialogItemPair(4711, -1, 0), kFrameworkNoControl);
    PopCurrentWindow();
    // Events other than the two it answers are left alone.
    ControlEventRecord other{kControlPaint, 0, 21, 0, 0, 0};
    EXPECT_EQ(GroupBoxClassHandler(&other), 0u);
    EXPECT_EQ(other.result, 0);
    ControlEventRecord query{kControlClassQuery, 0, -1, 0, 0, 0};
    GroupBoxClassHandler(&query);
    EXPECT_EQ(query.result, 1);
}

TEST_F(FrameworkTest, ASplitterBarReportsItsStartStepsAndEnd) {
    Rec().answer = [](DialogEventRecord* e) {
        if (e->event == kEventCreateControls) {
            sys::Rect r;
            GetItemRectInWindow(22, &r);
            CreateSplitterBar(22, r.top - 30, r.top + 20, 10);
        }
        return -1;
    };
    std::uint32_t id = OpenModeless();
    sys::WindowHandle bar = sys::GetDialogItem(GetFrameworkSystemWindow(id), 22);
    sys::Point p = Centre(bar);
    sys::InjectMouseMove(p);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, p);
    Pump();
    for (int dy : {4, 12, 25, 60}) {
        sys::InjectMouseMove({p.x, p.y + dy});
        Pump();
    }
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, {p.x, p.y + 60});
    Pump();
    std::vector<std::int32_t> codes;
    for (const EventSeen& e : EventsOf(kEventItemHit))
        if (e.item == 22) codes.push_back(static_cast<std::int32_t>(e.data1));
    // Steps of 10 pixels, stopped by the lower limit 20 pixels down.
    std::vector<std::int32_t> expected{kHitDragStart, kHitPressed, kHitPressed, kHitDragEnd};
    EXPECT_EQ(codes, expected);
}

// The rows' cell lists follow their rows through an insertion, a replaced
// one goes at once and the rest with the rows.
TEST_F(FrameworkTest, AnEditablePopupsRowsKeepTheirCellListsUntilTheRowsGo) {
    std::uint32_t id = OpenModeless();
    PushCurrentWindow(id);
    ASSERT_EQ(CreateComboField(0, 0, 0, kUnitText, 0, 0, 0, 23, 16, 0, nullptr), 0u);
    const auto cellsNamed = [](const char* text) {
        CellList cells = kNoHandle;
        NewControlList(&cells);
        AddTextCell(cells, kPositionLast, 0, 0, 0, text);
        return cells;
    };
    AddComboFieldRow(23, "one", 1);
    AddComboFieldRow(23, "two", 2);
    const CellList one = cellsNamed("one"), two = cellsNamed("two"), again = cellsNamed("two again");
    ASSERT_EQ(SetListRowCellList(23, 0, one), kFrameworkOk);
    ASSERT_EQ(SetListRowCellList(23, 1, two), kFrameworkOk);
    EXPECT_EQ(SetListRowCellList(23, 2, one), kFrameworkRowOutOfRange);
    InsertComboFieldRow(23, 0, "zero", 0);
    CellList at = 1;
    EXPECT_EQ(GetListRowCellList(23, 0, &at), kFrameworkOk);
    EXPECT_EQ(at, kNoHandle) << "the new row has none";
    GetListRowCellList(23, 2, &at);
    EXPECT_EQ(at, two) << "the others moved with their rows";
    ASSERT_EQ(SetListRowCellList(23, 2, again), kFrameworkOk);
    EXPECT_EQ(GetHandleSize(two), 0) << "the replaced list is gone";
    EXPECT_GT(GetHandleSize(again), 0);
    ASSERT_EQ(DeleteComboFieldRows(23), 0u);
    EXPECT_EQ(GetHandleSize(one), 0);
    EXPECT_EQ(GetHandleSize(again), 0);
    PopCurrentWindow();
}

// Typing into an editable pop-up is event 4; a row chosen is a selection
// change with its row; leaving the field with another text is checked as an
// edit field is (a bad value keeps the focus) and then reported as event 3,
// once: the same text left again says nothing.
TEST_F(FrameworkTest, AnEditablePopupReportsTypingRowsChosenAndTheFieldLeft) {
    Rec().answer = [](DialogEventRecord* e) {
        if (e->event == kEventCreateControls) {
            CreateComboField(0, 0, 0, kUnitPoints, 1 << 16, 100 << 16, 27, 23, 16, 0, nullptr);
            AddComboFieldRow(23, "Small", 6 << 16);
            AddComboFieldRow(23, "Large", 24 << 16);
            CreateEditField(10, 0, 0, kUnitPoints, 0, 100 << 16, 27);
        }
        return -1;
    };
    const std::uint32_t id = OpenModeless();
    const sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
    const sys::WindowHandle combo = sys::GetDialogItem(dialog, 23);
    const auto count = [](std::uint32_t event, std::intptr_t data1 = -1) {
        int n = 0;
        for (const EventSeen& e : Rec().events) n += e.event == event && e.item == 23 && (data1 < 0 || e.data1 == data1);
        return n;
    };
    const auto inCombo = [combo] { return sys::GetFocusWindow() == combo || sys::IsChildWindow(combo, sys::GetFocusWindow()); };
    const auto leave = [dialog] {
        sys::MoveDialogFocus(dialog, sys::GetDialogItem(dialog, 10));
        Pump();
    };

    sys::MoveDialogFocus(dialog, combo);
    Pump();
    Type("12");
    Pump();
    EXPECT_GE(count(4), 2) << "typing";
    leave();
    EXPECT_EQ(count(kEventFieldLeft), 1);
    sys::MoveDialogFocus(dialog, combo);
    Pump();
    leave();
    EXPECT_EQ(count(kEventFieldLeft), 1) << "left unchanged";

    // Out of range: said at once, the focus stays, nothing reported.
    sys::MoveDialogFocus(dialog, combo);
    sys::SetWindowText(combo, "500");
    leave();
    ASSERT_EQ(Rec().boxes.size(), 1u);
    EXPECT_NE(Rec().boxes[0].find("Value must be between"), std::string::npos) << Rec().boxes[0];
    EXPECT_TRUE(inCombo());
    EXPECT_EQ(count(kEventFieldLeft), 1);

    // A row chosen by the keyboard.
    sys::SetWindowText(combo, "Small");
    sys::SendWindowMessage(combo, sys::kComboSetCurSel, 0);
    sys::InjectKeyStroke(sys::kKeyDown);
    Pump();
    ASSERT_EQ(count(kEventItemHit, kHitSelectionChanged), 1);
    for (const EventSeen& e : Rec().events)
        if (e.event == kEventItemHit && e.item == 23) EXPECT_EQ(e.data2, 1) << "the row";
    EXPECT_EQ(sys::GetWindowText(combo), "Large");
    leave();
    EXPECT_EQ(count(kEventFieldLeft), 1) << "the chosen row is not reported again";
    PushCurrentWindow(id);
    std::int32_t value = 0, row = -1;
    std::int16_t invalid = 1;
    ReadComboFieldValue(23, nullptr, &value, &invalid, &row);
    EXPECT_EQ(value, 24 << 16);
    PopCurrentWindow();
}

TEST_F(FrameworkTest, AnEditablePopupReadsRowsAndTypedValues) {
    std::uint32_t id = OpenModeless();
    PushCurrentWindow(id);
    ASSERT_EQ(CreateComboField(0, 0, 0, kUnitPoints, 1 << 16, 100 << 16, 27, 23, 16, 0, nullptr), 0u);
    AddComboFieldRow(23, "Small", 6 << 16);
    AddComboFieldRow(23, "Large", 24 << 16);
    sys::WindowHandle combo = sys::GetDialogItem(GetFrameworkSystemWindow(id), 23);
    struct Case {
        std::int32_t row;      // shown with SetComboFieldValue, -1 typed
        const char* typed;
        std::int32_t value;
        std::int16_t invalid;
        std::int32_t readRow;
    };
    const Case cases[] = {
        {1, nullptr, 24 << 16, 0, 1},
        {-1, "12", 12 << 16, 0, -1},
        {-1, "Small", 6 << 16, 0, 0},
        {-1, "500", kMixedValue, 1, -1},
        {-1, "big", kMixedValue, 1, -1},
    };
    for (const Case& c : cases) {
        if (c.row >= 0) SetComboFieldValue(23, nullptr, 0, c.row);
        else sys::SetWindowText(combo, c.typed);
        char text[256];
        std::int32_t value = 0, row = -2;
        std::int16_t invalid = -1;
        ASSERT_EQ(ReadComboFieldValue(23, text, &value, &invalid, &row), 0u);
        EXPECT_EQ(value, c.value) << c.row << " " << (c.typed ? c.typed : "");
        EXPECT_EQ(invalid, c.invalid) << (c.typed ? c.typed : "");
        EXPECT_EQ(row, c.readRow) << (c.typed ? c.typed : "");
    }
    EXPECT_EQ(SetComboFieldValue(23, nullptr, 0, 5), kFrameworkRowOutOfRange);
    PopCurrentWindow();
}

TEST_F(FrameworkTest, ProgressItemsShowRoundedPercentages) {
    std::uint32_t id = OpenModeless();
    PushCurrentWindow(id);
    ASSERT_EQ(InitProgressBarItem(19), 0u);
    const std::int32_t cases[][3] = {{3, 1, 33}, {3, 2, 67}, {0, 5, 0}, {3, 5, 100}, {200, 1, 1}, {8, -1, 0}};
    for (const auto& c : cases) {
        SetProgressBarItem(19, c[0], c[1]);
        std::int32_t percent = -1;
        GetProgressBarItem(19, &percent);
        EXPECT_EQ(percent, c[2]) << c[0] << "/" << c[1];
    }
    PopCurrentWindow();
}

intptr_t gSeenParameter = 0;
intptr_t PlainProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (message == sys::kMessageInitDialog) {
        gSeenParameter = lParam;
        SetDialogMeasurement(dialog, 10, kUnitPoints, 0, 12 << 16);
        sys::InjectKeyStroke(sys::kKeyReturn);
        return 1;
    }
    if (message == sys::kMessageCommand && sys::LowWord(wParam) == sys::kIdOk) {
        sys::EndDialog(dialog, 77);
        return 1;
    }
    return 0;
}

TEST_F(FrameworkTest, PlainModalDialogsAndTheirMeasurementItems) {
    EXPECT_EQ(RunModalDialog(0, 0, PlainProc, kTestTemplate, 0x55), 77);
    EXPECT_EQ(gSeenParameter, 0x55);
    EXPECT_EQ(RunModalDialog(0, 0, PlainProc, 8999, 0), -1);
    char shown[kMeasurementTextSize];
    MeasurementToText(kUnitPoints, 12 << 16, shown);
    struct Case {
        const char* text;
        Fixed current;
        std::int16_t result;
        Fixed after;
    };
    const Case cases[] = {
        {shown, 12 << 16, kMeasureUnchanged, 12 << 16},  {"", kMixedValue, kMeasureUnchanged, kMixedValue},
        {"12", 12 << 16, kMeasureSameValue, 12 << 16},  {"14", 12 << 16, kMeasureNewValue, 14 << 16},
        {"x", 12 << 16, kMeasureUnreadable, 12 << 16},  {"", 12 << 16, kMeasureUnreadable, 12 << 16},
    };
    for (const Case& c : cases) {
        Fixed value = c.current;
        EXPECT_EQ(ParseMeasurementIfChanged(kUnitPoints, 0, &value, c.text), c.result) << c.text;
        EXPECT_EQ(value, c.after) << c.text;
    }
    // A vertical field shown in the vertical unit (inches beside millimetres)
    // keeps its value when its text stands, however the text rounds it.
    SetMeasurementSettingsReader([] {
        MeasurementSettings settings{};
        settings.horizontalUnit = kUnitMillimetres;
        settings.verticalUnit = kUnitInches;
        settings.pointsPerInchRatio = settings.cicerosRatio = settings.agateRatio = kFixedOne;
        return settings;
    });
    const Fixed a4Width = 0x0253468D;
    char vertical[kMeasurementTextSize];
    MeasurementToText(static_cast<std::int16_t>(kUnitDocument | kUnitVertical), a4Width, vertical);
    Fixed kept = a4Width;
    EXPECT_EQ(ParseMeasurementIfChanged(kUnitDocument, 1, &kept, vertical), kMeasureUnchanged) << vertical;
    EXPECT_EQ(kept, a4Width);
    SetMeasurementSettingsReader(nullptr);
    EXPECT_TRUE(RegisterControlClasses(false));
    sys::WindowClass info;
    EXPECT_TRUE(sys::GetWindowClassInfo("LAYOUTCONTROL", &info));
    EXPECT_TRUE(RegisterControlClasses(true));
    EXPECT_FALSE(sys::GetWindowClassInfo("LAYOUTCONTROL", &info));
}

}  // namespace

namespace {

TEST_F(FrameworkTest, MadeControlsTakeTheDialogsFontAndTheirHandler) {
    ASSERT_EQ(RegisterControlClass(RecordingHandler, 1), 0u);
    std::uint32_t id = OpenModeless();
    PushCurrentWindow(id);
    std::uint32_t handler = 0;
    ASSERT_EQ(CreateControlHandler(RecordingHandler, 0, &handler), 0u);
    sys::Rect at{10, 10, 90, 60};
    ASSERT_EQ(CreateDialogControl(handler, 40, kDialogControlList, at), 0u);
    sys::WindowHandle list = 0;
    GetControlWindow(40, &list);
    EXPECT_EQ(sys::GetWindowClassName(list), sys::kListBoxClass);
    EXPECT_EQ(sys::SendWindowMessage(list, sys::kMessageGetFont), static_cast<sys::LResult>(sys::GetDialogFont(GetFrameworkSystemWindow(id))));
    std::uint32_t bound = 0;
    GetControlHandlerId(40, &bound);
    EXPECT_EQ(bound, handler);
    sys::Rect r;
    GetItemRectInWindow(40, &r);
    EXPECT_EQ(r, at);
    GetItemLocalRect(40, &r);
    EXPECT_EQ(r, (sys::Rect{0, 0, 80, 50}));
    EXPECT_EQ(CreateDialogControl(0, 41, 9, at), kFrameworkBadArgument);
    EXPECT_EQ(CreateDialogControl(0, 41, kDialogControlStatic, sys::Rect{}), kFrameworkNoRectangle);
    PopCurrentWindow();
}

TEST_F(FrameworkTest, SliderSettingsRoundTripAndClampTheValue) {
    std::uint32_t id = OpenModeless();
    PushCurrentWindow(id);
    ASSERT_EQ(CreateSlider(17, 100, 0, 5, 20, 0), 0u);
    std::int32_t value = 0;
    SetSliderValue(17, 250, &value);
    EXPECT_EQ(value, 100);
    const std::int32_t settings[8] = {10, 50, 2, 8, 1, 70, 11, 12};
    ASSERT_EQ(SetSliderSettings(17, settings), 0u);
    std::int32_t back[8] = {};
    GetSliderSettings(17, back);
    const std::int32_t expected[8] = {10, 50, 2, 8, 1, 50, 11, 12};
    EXPECT_TRUE(std::equal(back, back + 8, expected));
    PopCurrentWindow();
}

TEST_F(FrameworkTest, ADialogReopensWhereItWasClosed) {
    std::uint32_t id = OpenModeless();
    sys::WindowHandle w = GetFrameworkSystemWindow(id);
    sys::Rect r = sys::GetWindowRect(w);
    sys::MoveWindow(w, 123, 77, r.Width(), r.Height(), false);
    PushCurrentWindow(id);
    EndCurrentDialog(1);
    PopCurrentWindow();
    std::uint32_t again = OpenModeless();
    sys::Rect reopened = sys::GetWindowRect(GetFrameworkSystemWindow(again));
    EXPECT_EQ(reopened.left, 123);
    EXPECT_EQ(reopened.top, 77);
}

}  // namespace

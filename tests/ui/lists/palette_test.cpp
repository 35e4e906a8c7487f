#include <map>
#include <vector>

#include "tests/ui/lists/window_fixture.h"
#include "ui/palette.h"

namespace {

struct Heard {
    std::uint32_t message;
    sys::WParam wParam;
};
std::map<sys::WindowHandle, std::vector<Heard>> gHeard;
std::map<sys::WindowHandle, sys::LResult> gCommitAnswer;

sys::LResult RecordingProc(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    if (m == sys::kMessageCommand) gHeard[w].push_back({m, wp});
    if (m == kMessagePaletteCommit || m == kMessagePaletteRefresh) {
        gHeard[w].push_back({m, wp});
        return m == kMessagePaletteCommit ? gCommitAnswer[w] : 0;
    }
    return sys::DefaultWindowProcedure(w, m, wp, lp);
}

class PaletteTest : public HeadlessWindowTest {
protected:
    void SetUp() override {
        HeadlessWindowTest::SetUp();
        gHeard.clear();
        gCommitAnswer.clear();
        a_ = CreatePaletteWindow(0, 191, window_, RecordingProc, 1);
        b_ = CreatePaletteWindow(0, 175, window_, RecordingProc, 2);
        ASSERT_NE(a_, 0u);
        ASSERT_NE(b_, 0u);
        sys::MoveWindow(a_, 400, 10, 120, 100, false);
        sys::MoveWindow(b_, 400, 200, 120, 100, false);
        sys::ShowWindow(a_, sys::kShowNoActivate);
        sys::ShowWindow(b_, sys::kShowNoActivate);
        Drain();
    }
    void TearDown() override {
        while (GetPendingUpdates()) BroadcastPendingUpdates();
        HeadlessWindowTest::TearDown();
        UnregisterPaletteClass(0);
    }
    std::vector<std::uint32_t> Messages(sys::WindowHandle w) {
        std::vector<std::uint32_t> m;
        for (const Heard& h : gHeard[w]) m.push_back(h.message);
        return m;
    }
    sys::WindowHandle a_ = 0, b_ = 0;
};

TEST_F(PaletteTest, ClassAndKind) {
    EXPECT_TRUE(IsFloatingPalette(a_));
    EXPECT_FALSE(IsFloatingPalette(window_));
    SetPaletteQuestionProc([](sys::WindowHandle, bool) { return false; });
    EXPECT_FALSE(IsFloatingPalette(a_));
    SetPaletteQuestionProc(nullptr);
}

TEST_F(PaletteTest, NonzeroCommitAnswerKeepsThePaletteActive) {
    sys::SetActiveWindow(a_);
    Drain();
    gHeard.clear();
    gCommitAnswer[a_] = 1;
    sys::SetActiveWindow(window_);
    Drain();
    EXPECT_EQ(Messages(a_), (std::vector<std::uint32_t>{kMessagePaletteCommit}));
    EXPECT_EQ(sys::GetActiveWindow(), a_);
}

TEST_F(PaletteTest, ZeroCommitAnswerLetsTheActivationMoveAndRefreshFollows) {
    sys::SetActiveWindow(a_);
    Drain();
    gHeard.clear();
    sys::SetActiveWindow(window_);
    Drain();
    EXPECT_EQ(Messages(a_), (std::vector<std::uint32_t>{kMessagePaletteCommit, kMessagePaletteRefresh}));
    EXPECT_EQ(gHeard[a_].back().wParam, 0u);
    EXPECT_EQ(sys::GetActiveWindow(), window_);
}

TEST_F(PaletteTest, ClickingAnotherPaletteAsksTheActiveOneOnce) {
    sys::SetActiveWindow(a_);
    Drain();
    gHeard.clear();
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, {460, 260});
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, {460, 260});
    Drain();
    EXPECT_EQ(Messages(a_), (std::vector<std::uint32_t>{kMessagePaletteCommit, kMessagePaletteRefresh}));
    EXPECT_EQ(sys::GetActiveWindow(), b_);
}

TEST_F(PaletteTest, DeactivateActivePaletteAnswersIt) {
    EXPECT_EQ(DeactivateActivePalette(), 0u);
    sys::SetActiveWindow(b_);
    Drain();
    EXPECT_EQ(DeactivateActivePalette(), b_);
}

TEST_F(PaletteTest, UpdateFlagsAreCombinedBroadcastOnceAndCleared) {
    EXPECT_EQ(QueueUpdateBroadcast(kUpdateLists), kUpdateLists);
    EXPECT_EQ(QueueUpdateBroadcast(kUpdateStyleSheets), kUpdateLists | kUpdateStyleSheets);
    BroadcastPendingUpdates();
    for (sys::WindowHandle w : {a_, b_}) {
        ASSERT_EQ(gHeard[w].size(), 1u);
        EXPECT_EQ(gHeard[w][0].message, kMessagePaletteRefresh);
        EXPECT_EQ(gHeard[w][0].wParam, static_cast<sys::WParam>(kUpdateLists | kUpdateStyleSheets | kUpdateGeneral));
    }
    EXPECT_EQ(GetPendingUpdates(), 0);
    BroadcastPendingUpdates();
    EXPECT_EQ(gHeard[a_].size(), 1u);
    QueueUpdateBroadcast(kUpdatePages);
    BroadcastPendingUpdates();
    EXPECT_EQ(gHeard[a_].back().wParam, static_cast<sys::WParam>(kUpdatePages)) << "small flags stay as they are";
}

// The palette that has the keyboard translates with the palette table and
// hears its commands; a palette that is not active, and windows that are not
// palettes, are left to the rest of the loop.
TEST_F(PaletteTest, TheActivePaletteTranslatesWithThePaletteTable) {
    sys::AcceleratorEntry f2;
    f2.flags = sys::kAcceleratorVirtualKey;
    f2.key = sys::kKeyF1 + 1;
    f2.command = 650;
    const sys::AcceleratorHandle table = sys::NewAcceleratorTable({f2});
    SetPaletteAcceleratorTable(table);
    auto key = [](sys::WindowHandle w) {
        sys::QueuedMessage m{};
        m.window = w;
        m.message = sys::kMessageKeyDown;
        m.wParam = sys::kKeyF1 + 1;
        return m;
    };
    sys::SetActiveWindow(a_);
    Drain();
    gHeard.clear();
    EXPECT_TRUE(RouteModelessWindowMessage(key(a_)));
    ASSERT_EQ(Messages(a_), std::vector<std::uint32_t>{sys::kMessageCommand});
    EXPECT_EQ(sys::LowWord(gHeard[a_][0].wParam), 650u);
    EXPECT_FALSE(RouteModelessWindowMessage(key(b_)));  // not the active one
    EXPECT_TRUE(Messages(b_).empty());
    sys::SetActiveWindow(window_);
    Drain();
    EXPECT_FALSE(RouteModelessWindowMessage(key(window_)));  // not a palette
    SetPaletteAcceleratorTable(0);
    sys::DestroyAcceleratorTable(table);
}

}  // namespace

#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "tests/ui/lists/framework_fixture.h"

namespace {

sys::LResult TemplatePaletteProc(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    return sys::DefaultDialogProcedure(w, m, wp, lp);
}

class TemplatePaletteTest : public ListsFrameworkTest {};

// A palette made from its template has the template's caption, size and
// controls, and its controls take Tab like a dialog's while it is active.
TEST_F(TemplatePaletteTest, APaletteTakesItsTemplatesControls) {
    const sys::WindowHandle w = CreatePaletteWindow(0, 9105, 0, TemplatePaletteProc, 7);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(sys::GetWindowClassName(w), kPaletteClass);
    EXPECT_TRUE(IsFloatingPalette(w));
    EXPECT_EQ(sys::GetWindowText(w), "Tools Palette");
    EXPECT_EQ(sys::GetWindowLongValue(w, sys::kLongId), 7);
    const sys::WindowHandle field = sys::GetDialogItem(w, 60), button = sys::GetDialogItem(w, 61);
    ASSERT_NE(field, 0u);
    ASSERT_NE(button, 0u);
    EXPECT_EQ(sys::GetClientRect(w).Width(), sys::MapDialogRect(w, sys::Rect{0, 0, 90, 40}).Width());
    // The frame rectangle around the client area is the window's.
    const sys::Point origin = sys::ClientToScreen(w, {0, 0});
    sys::Rect frame = sys::OffsetRect(sys::GetClientRect(w), origin.x, origin.y);
    AdjustPaletteFrameRect(w, &frame);
    EXPECT_EQ(frame, sys::GetWindowRect(w));

    sys::ShowWindow(w, sys::kShowNormal);
    sys::SetActiveWindow(w);
    sys::SetFocusWindow(field);
    sys::QueuedMessage tab{};
    tab.window = field;
    tab.message = sys::kMessageKeyDown;
    tab.wParam = sys::kKeyTab;
    EXPECT_TRUE(RouteModelessWindowMessage(tab));
    EXPECT_EQ(sys::GetFocusWindow(), button);
    sys::DestroyWindow(w);
    EXPECT_FALSE(sys::IsDialogWindow(w));
    // Without a template the palette is an empty one.
    const sys::WindowHandle empty = CreatePaletteWindow(0, 9999, 0, TemplatePaletteProc, 8);
    ASSERT_NE(empty, 0u);
    EXPECT_TRUE(sys::GetChildWindows(empty).empty());
    sys::DestroyWindow(empty);
}

// Item 1 of a palette that is a list sends its notifications as command 1:
// they reach the palette and leave the focus in the list, while OK and
// Cancel from a button, a menu, or Return and Escape pressing items 1 and 2
// (lists included) still give the focus to the owner.
TEST_F(TemplatePaletteTest, AListThatIsItemOneKeepsTheFocusOnItsNotifications) {
    static std::vector<std::uint32_t> heard;
    heard.clear();
    auto proc = [](sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) -> sys::LResult {
        if (m == sys::kMessageCommand) heard.push_back(static_cast<std::uint32_t>(wp));
        return sys::DefaultDialogProcedure(w, m, wp, lp);
    };
    sys::WindowClass c;
    c.name = "PaletteOwnerWindow";
    c.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(c);
    const sys::WindowHandle owner = sys::CreateWindowWithClass(0, "PaletteOwnerWindow", "owner",
                                                               sys::kStyleOverlapped | sys::kStyleVisible, 10, 10, 300,
                                                               200, 0, 0, 0, nullptr);
    ASSERT_NE(owner, 0u);
    const sys::WindowHandle w = CreatePaletteWindow(0, 9106, owner, proc, 9);
    ASSERT_NE(w, 0u);
    sys::ShowWindow(w, sys::kShowNormal);
    const sys::WindowHandle list = sys::GetDialogItem(w, 1), button = sys::GetDialogItem(w, 2);
    ASSERT_NE(list, 0u);
    ASSERT_NE(button, 0u);
    struct Case {
        std::uint32_t id, code;
        sys::WindowHandle sender;
        bool focusLeaves;
    };
    const Case cases[] = {
        {1, sys::kListSelChange, list, false},
        {1, sys::kListDoubleClick, list, false},
        {1, sys::kListSetFocusNote, list, false},
        {1, sys::kButtonClicked, list, true},   // Return pressing the list as item 1
        {2, sys::kButtonClicked, list, true},   // Escape pressing a list that is item 2
        {2, sys::kButtonClicked, button, true},
        {1, 0, 0, true},                        // OK from a menu
        {2, 1, 0, true},                        // Cancel from an accelerator
    };
    for (const Case& c : cases) {
        sys::SetActiveWindow(w);
        sys::SetFocusWindow(list);
        ASSERT_EQ(sys::GetFocusWindow(), list);
        heard.clear();
        sys::SendWindowMessage(w, sys::kMessageCommand, sys::MakeLong(c.id, c.code), static_cast<sys::LParam>(c.sender));
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.front(), static_cast<std::uint32_t>(sys::MakeLong(c.id, c.code)));  // the palette hears it first
        EXPECT_EQ(sys::GetFocusWindow() != list, c.focusLeaves) << c.id << "/" << c.code;
    }
    // The keys themselves, pressed in the list.
    for (const int key : {sys::kKeyReturn, sys::kKeyEscape}) {
        sys::SetActiveWindow(w);
        sys::SetFocusWindow(list);
        ASSERT_EQ(sys::GetFocusWindow(), list);
        sys::QueuedMessage down{};
        down.window = list;
        down.message = sys::kMessageKeyDown;
        down.wParam = static_cast<sys::WParam>(key);
        EXPECT_TRUE(sys::HandleDialogMessage(w, down));
        EXPECT_NE(sys::GetFocusWindow(), list) << "key " << key << " gives the focus to the owner";
    }
    sys::DestroyWindow(w);
    sys::DestroyWindow(owner);
}

}  // namespace

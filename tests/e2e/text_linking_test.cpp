// The Linking and Unlinking tools in the real program: a press outlines the
// box a link starts from, a press on another box links it and moves the
// outline on, links between two boxes that both hold text are refused with
// their message and change nothing, relinking a box takes it out of its old
// chain first, a link that cannot be made keeps the old links, and the
// Unlinking tool cuts only inside the square about an arrow end, or with
// Shift takes the box out of its chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "editing/current_tool.h"
#include "editing/master_view.h"
#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_regions.h"
#include "model/marching_outline.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/mouse_location.h"
#include "shell/spread_painting.h"
#include "shell/text_linking.h"
#include "system/display/png_writer.h"
#include "system/window/input.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "ui/alert_answers.h"
#include "ui/current_event.h"

namespace e2e {
namespace {

std::vector<std::int16_t> gMessages;
std::int16_t Answer(const AlertQuestion& question) {
    if (question.alertId == 0) gMessages.push_back(question.code);
    return 1;
}

class TextLinkingTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        previous = SetAlertAnswerHook(&Answer);
        gMessages.clear();
    }
    void TearDown() override {
        SetAlertAnswerHook(previous);
        ScriptedProgramTest::TearDown();
    }
    // A 100-point text box at (left, top) of the first page, with text or none.
    static TextBoxRecord* AddBox(int left, int top, const char* text, bool story = true) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemTextBox, true);
        item->kind = kItemTextBox;
        item->shape = kShapeRectangle;
        const Fixed l = page.left + IntToFixed(left), t = page.top + IntToFixed(top);
        item->geometry.box = {t, l, t + IntToFixed(100), l + IntToFixed(100)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        TextBoxRecord* box = AsTextBox(item);
        if (story) { EXPECT_EQ(CreateBoxStory(box, 0), 0); }
        if (text && *text) {
            EXPECT_EQ(InsertStoryBytes(box->content, 0, text, static_cast<std::int32_t>(std::strlen(text))), 0); }
        return box;
    }
    static sys::Point ScreenOfPage(const ItemRecord* box, FixedPoint page) {
        EXPECT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(GetItemSpreadIndex(box));
        const FixedPoint p = ScalePointToView(page.v, page.h);
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return {q.h, q.v};
    }
    static sys::Point Centre(const ItemRecord* box) {
        const FixedRect& r = box->geometry.box;
        return ScreenOfPage(box, {(r.top + r.bottom) / 2, (r.left + r.right) / 2});
    }
    static void Press(sys::Point at, int modifiers = 0) {
        if (modifiers & 1) sys::InjectKey(sys::kKeyShift, true);
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
        if (modifiers & 1) sys::InjectKey(sys::kKeyShift, false);
    }
    static std::vector<TextBoxRecord*> Chain(TextBoxRecord* box) {
        std::vector<TextBoxRecord*> chain;
        for (TextBoxRecord* b = GetChainHead(box); b && chain.size() < 10; b = TextBoxAt(b->nextBox)) chain.push_back(b);
        return chain;
    }
    AlertAnswerHook previous = nullptr;
};

TEST_F(TextLinkingTest, PressesOutlineLinkRefuseAndRelink) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    steps.push_back([&] {
        a = AddBox(36, 36, "First");
        b = AddBox(160, 36, "");
        c = AddBox(36, 160, "Other");
        d = AddBox(160, 160, "");
        SetCurrentItem(nullptr);
        CurrentTool = ReturnTool = kToolLinking;
        Press(Centre(a));
    });
    steps.push_back([&] {
        EXPECT_TRUE(CurrentDocument->documentFlags & kWindowFlagMarchingOutline);
        EXPECT_EQ(GetMarchingOutlineItem(), a) << "the first press outlines the box a link starts from";
        Press(Centre(b));
    });
    steps.push_back([&] {
        EXPECT_EQ(Chain(a), (std::vector<TextBoxRecord*>{a, b}));
        EXPECT_EQ(GetMarchingOutlineItem(), b) << "the outline moves on to the linked box";
        Press(Centre(c));
    });
    steps.push_back([&] {
        EXPECT_EQ(gMessages, std::vector<std::int16_t>{kLinkErrorBothHoldText});
        EXPECT_EQ(Chain(a), (std::vector<TextBoxRecord*>{a, b})) << "a refused link changes no chain";
        EXPECT_EQ(c->previousBox, kNoItem);
        EXPECT_EQ(GetStoryLength(c->content), 5);
        // c is outlined now (the refused press ended the link); d links after c.
        gMessages.clear();
        SetCurrentItem(nullptr);
        CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kWindowFlagMarchingOutline);
        Press(Centre(c));
    });
    steps.push_back([&] { Press(Centre(d)); });
    steps.push_back([&] {
        EXPECT_EQ(Chain(c), (std::vector<TextBoxRecord*>{c, d}));
        // Relinking d after b takes it out of c's chain first.
        SetCurrentItem(nullptr);
        CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kWindowFlagMarchingOutline);
        Press(Centre(b));
    });
    steps.push_back([&] { Press(Centre(d)); });
    steps.push_back([&] {
        EXPECT_TRUE(gMessages.empty());
        EXPECT_EQ(Chain(a), (std::vector<TextBoxRecord*>{a, b, d})) << "relinking unlinks first";
        EXPECT_EQ(c->nextBox, kNoItem);
        EXPECT_EQ(GetStoryLength(c->content), 5) << "c keeps its own text";
        CurrentDocument->changeFlags = 0;
        CurrentTool = ReturnTool = kToolItem;
    });
    RunScript(std::move(steps));
}

TEST_F(TextLinkingTest, ALinkThatCannotBeMadeKeepsTheOldLinksAndIsReported) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        TextBoxRecord* a = AddBox(36, 36, "Text of the chain");
        TextBoxRecord* b = AddBox(160, 36, "");
        TextBoxRecord* c = AddBox(36, 160, "", false);
        ASSERT_TRUE(LinkTextBoxes(a, b));
        // A box without a story needs one for the link, which can fail for
        // want of memory: b goes back into its chain.
        FailAllocationsAfter(0);
        const std::int16_t error = MakeTextLink(c, b);
        StopFailingAllocations();
        EXPECT_NE(error, 0) << "the refusal is reported";
        EXPECT_EQ(Chain(a), (std::vector<TextBoxRecord*>{a, b})) << "the old links stay";
        EXPECT_EQ(c->nextBox, kNoItem);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The text test of a link: an anchored target is refused (47); in master
// view text on either side is (40); otherwise text on both sides is (48),
// where a target that is itself linked counts as empty.
TEST_F(TextLinkingTest, RefusedLinksNameTheirReason) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        TextBoxRecord* full = AddBox(36, 36, "Source text");
        TextBoxRecord* empty = AddBox(160, 36, "");
        TextBoxRecord* other = AddBox(36, 160, "Other text");
        TextBoxRecord* chained = AddBox(160, 160, "Chain text");
        TextBoxRecord* next = AddBox(160, 300, "");
        ASSERT_TRUE(LinkTextBoxes(chained, next));
        // An anchored box stands before the text box that holds it.
        TextBoxRecord* owner = AddBox(300, 36, "");
        TextBoxRecord* anchored = AddBox(300, 160, "");
        anchored->anchorId = 1;
        owner->anchoredCount = 1;
        ASSERT_NE(FindAnchorOwnerBox(anchored), anchored);
        struct Case { const char* what; TextBoxRecord* source; TextBoxRecord* box; bool master; std::int16_t error; };
        const Case cases[] = {
            {"text into an empty box", full, empty, false, 0},
            {"both hold text", full, other, false, kLinkErrorBothHoldText},
            {"a linked target counts as empty", full, chained, false, 0},
            {"an empty source takes a box with text", empty, other, false, 0},
            {"an anchored target", empty, anchored, false, kLinkErrorAnchored},
            {"master view, the source holds text", full, empty, true, kLinkErrorMasterText},
            {"master view, the target holds text", empty, other, true, kLinkErrorMasterText},
            {"master view, neither holds text", empty, next, true, 0},
        };
        for (const Case& c : cases) {
            CurrentDocument->masterView = c.master ? 1 : 0;
            EXPECT_EQ(CheckTextLink(c.source, c.box), c.error) << c.what;
        }
        CurrentDocument->masterView = 0;
        anchored->anchorId = 0;
        owner->anchoredCount = 0;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(TextLinkingTest, UnlinkingCutsInsideTheSquareOrTheWholeBoxWithShift) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord *a = nullptr, *b = nullptr, *c = nullptr;
    auto endOf = [](TextBoxRecord* box, bool atEnd) {
        FixedPoint p{};
        GetItemLinkPoint(box, atEnd, &p);
        return p;
    };
    steps.push_back([&] {
        a = AddBox(36, 36, "Chained text");
        b = AddBox(160, 36, "");
        c = AddBox(36, 160, "");
        ASSERT_TRUE(LinkTextBoxes(a, b));
        ASSERT_TRUE(LinkTextBoxes(b, c));
        CurrentTool = ReturnTool = kToolUnlinking;
        SetCurrentItem(nullptr);
        Press(Centre(b));  // selects b; the centre is outside both squares
    });
    steps.push_back([&] {
        EXPECT_EQ(CurrentItem, b);
        EXPECT_EQ(Chain(a).size(), 3u) << "a press outside the squares cuts nothing";
        // Inside the square about b's outgoing end, clear of b's corner
        // handle (a handle of the current box takes the press first): the
        // link to c is cut.
        FixedPoint out = endOf(b, true);
        out.h += IntToFixed(7);
        out.v += IntToFixed(7);
        Press(ScreenOfPage(b, out));
    });
    steps.push_back([&] {
        EXPECT_EQ(Chain(a), (std::vector<TextBoxRecord*>{a, b}));
        EXPECT_EQ(c->previousBox, kNoItem);
        Press(Centre(b), 1);
    });
    steps.push_back([&] {
        EXPECT_EQ(a->nextBox, kNoItem) << "Shift takes the box out of its chain";
        EXPECT_EQ(b->previousBox, kNoItem);
        EXPECT_EQ(UnlinkSquareSize(kFixedOne), 20);
        EXPECT_EQ(UnlinkSquareSize(2 * kFixedOne), 40);
        CurrentDocument->changeFlags = 0;
        CurrentTool = ReturnTool = kToolItem;
    });
    RunScript(std::move(steps));
}


// Which arrow end a press is nearer is measured straight to each end: a
// press that is nearer the incoming end, though not by the sum of its
// offsets, cuts the incoming link.
TEST_F(TextLinkingTest, UnlinkingMeasuresTheStraightDistanceToEachArrowEnd) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord *a = nullptr, *b = nullptr, *c = nullptr;
    steps.push_back([&] {
        a = AddBox(200, 36, "Chained text");
        b = AddBox(40, 40, "");
        c = AddBox(200, 200, "");
        // b is small and flat, so that its two arrow ends lie close together.
        const FixedRect& r = b->geometry.box;
        b->geometry.box = {r.top, r.left, r.top + IntToFixed(1), r.left + IntToFixed(8)};
        InvalidateItemCaches(b, 0x81FF);
        ASSERT_TRUE(LinkTextBoxes(a, b));
        ASSERT_TRUE(LinkTextBoxes(b, c));
        CurrentTool = ReturnTool = kToolUnlinking;
        SetCurrentItem(b);
    });
    steps.push_back([&] {
        FixedPoint in{}, out{};
        GetItemLinkPoint(b, false, &in);
        GetItemLinkPoint(b, true, &out);
        const sys::Point inAt = ScreenOfPage(b, in), outAt = ScreenOfPage(b, out);
        FixedPoint back = out;
        back.h -= kFixedOne;
        back.v -= kFixedOne;
        const sys::Point backAt = ScreenOfPage(b, back);
        auto sq = [](int x) { return x * x; };
        // A press in the incoming end's square, nearer that end in a straight
        // line but nearer the outgoing end by the sum of the offsets.
        bool found = false;
        sys::Point press{};
        const int half = UnlinkSquareSize(CurrentDocument->settings.viewScale) / 2;
        for (int dv = -half; dv <= half && !found; dv++)
            for (int dh = -half; dh <= half && !found; dh++) {
                const sys::Point p{inAt.x + dh, inAt.y + dv};
                const int straightIn = sq(p.x - inAt.x) + sq(p.y - inAt.y);
                const int straightOut = sq(p.x - outAt.x) + sq(p.y - outAt.y);
                const int sumIn = std::abs(p.x - inAt.x) + std::abs(p.y - inAt.y);
                const int sumOut = std::abs(p.x - backAt.x) + std::abs(p.y - backAt.y);
                if (straightIn < straightOut && sumOut < sumIn) {
                    found = true;
                    press = p;
                }
            }
        ASSERT_TRUE(found) << "no press point tells the two measures apart";
        // The press and its release at that point, straight to the tool.
        QueueEventRecord& event = GetCurrentEvent();
        event.h = static_cast<std::int16_t>(press.x);
        event.v = static_cast<std::int16_t>(press.y);
        event.modifiers = 0;
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, press);
        ASSERT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(GetItemSpreadIndex(b));
        UnlinkTextBoxAtMouse();
        ResetViewOrigin();
        EXPECT_EQ(a->nextBox, kNoItem) << "the incoming link is cut";
        EXPECT_EQ(b->previousBox, kNoItem);
        EXPECT_EQ(b->nextBox, RefOf(c)) << "the outgoing one stays";
        CurrentDocument->changeFlags = 0;
        CurrentTool = ReturnTool = kToolItem;
    });
    RunScript(std::move(steps));
}

// The link's release counts inside the target box's own area one point out,
// even where another item lies over it; a chain that cannot take the box says
// nothing of memory; with the outline on, the Unlinking tool links too; and a
// one-time Unlinking press that cuts nothing still gives the tool back.
TEST_F(TextLinkingTest, LinkTargetsFailuresAndTheOneTimeUnlinkingTool) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord *a = nullptr, *b = nullptr, *cover = nullptr;
    auto drag = [](sys::Point from, sys::Point to) {
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    };
    auto outline = [](TextBoxRecord* box) {
        SetCurrentItem(nullptr);
        CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kWindowFlagMarchingOutline);
        Press(Centre(box));
    };
    steps.push_back([&] {
        a = AddBox(36, 36, "Source");
        b = AddBox(160, 36, "");
        // In front of b's right half.
        cover = AddBox(220, 60, "", false);
        SetCurrentItem(nullptr);
        CurrentTool = ReturnTool = kToolLinking;
        outline(a);
    });
    steps.push_back([&] {
        ASSERT_EQ(GetMarchingOutlineItem(), a);
        const sys::Point over = ScreenOfPage(b, {b->geometry.box.top + IntToFixed(50), b->geometry.box.left + IntToFixed(80)});
        // Pressed on b's free part, released where the other box covers it.
        drag(ScreenOfPage(b, {b->geometry.box.top + IntToFixed(50), b->geometry.box.left + IntToFixed(20)}), over);
    });
    steps.push_back([&] {
        EXPECT_EQ(a->nextBox, RefOf(b)) << "the release inside b's area links b";
        UnlinkTextBox(a, 2, false);
        // The Unlinking tool with the outline on: a press on another box links it.
        CurrentTool = ReturnTool = kToolLinking;
        outline(a);
    });
    steps.push_back([&] {
        ASSERT_EQ(GetMarchingOutlineItem(), a);
        CurrentTool = ReturnTool = kToolUnlinking;
        Press(Centre(b));
    });
    steps.push_back([&] {
        EXPECT_EQ(a->nextBox, RefOf(b)) << "the Unlinking tool links first while the outline is on";
        // A one-time Unlinking tool: pressed in the square of b's incoming
        // end, released outside it: nothing is cut, the Item tool comes back.
        CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kWindowFlagMarchingOutline);
        SetCurrentItem(b);
        CurrentTool = kToolUnlinking;
        ReturnTool = kToolItem;
        FixedPoint in{};
        GetItemLinkPoint(b, false, &in);
        in.h -= IntToFixed(5);
        in.v -= IntToFixed(5);
        drag(ScreenOfPage(b, in), Centre(b));
    });
    steps.push_back([&] {
        EXPECT_EQ(a->nextBox, RefOf(b)) << "a release outside the square cuts nothing";
        EXPECT_EQ(CurrentTool, kToolItem) << "the tool of one use is given back";
        UnlinkTextBox(a, 2, false);
        CurrentTool = ReturnTool = kToolLinking;
        SetCurrentItem(nullptr);
        gMessages.clear();
        // A source without a story needs one for the link; memory runs out
        // at each allocation of the press in turn: the arrow goes and no
        // memory message is shown.
        int refused = 0;
        for (int k = 0; k < 300; k++) {
            CurrentDocument->documentFlags |= kWindowFlagMarchingOutline;
            SetMarchingOutlineTarget(cover, 0, GetItemSpreadIndex(cover), ShortRect{0, 0, 0, 0});
            const sys::Point at = Centre(b);
            QueueEventRecord& event = GetCurrentEvent();
            event.h = static_cast<std::int16_t>(at.x);
            event.v = static_cast<std::int16_t>(at.y);
            sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
            ASSERT_TRUE(UseCurrentDocumentPort());
            FailAllocationsAfter(k, 1);
            LinkTextBoxAtMouse(b);
            StopFailingAllocations();
            ResetViewOrigin();
            if (cover->nextBox == RefOf(b)) UnlinkTextBox(cover, 2, false);
            else refused++;
            ReleaseBoxStory(cover);
        }
        EXPECT_GT(refused, 0) << "some presses ran out of memory";
        EXPECT_EQ(std::count(gMessages.begin(), gMessages.end(), std::int16_t{-108}), 0) << "a failed link reports nothing";
        CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kWindowFlagMarchingOutline);
        CurrentDocument->changeFlags = 0;
        CurrentTool = ReturnTool = kToolItem;
    });
    RunScript(std::move(steps));
}

// Whatever a link press drew with, it ends with the pen reset and the
// port's own clip given back.
TEST_F(TextLinkingTest, ALinkPressEndsWithThePenResetAndTheClipGivenBack) {
    constexpr std::uint16_t kXorMode = 10;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord *a = nullptr, *b = nullptr, *full = nullptr;
    steps.push_back([&] {
        a = AddBox(36, 36, "Source");
        b = AddBox(160, 36, "");
        full = AddBox(36, 160, "Full");
        CurrentTool = ReturnTool = kToolLinking;
        SetCurrentItem(nullptr);
        CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kWindowFlagMarchingOutline);
        Press(Centre(a));
    });
    steps.push_back([&] {
        ASSERT_EQ(GetMarchingOutlineItem(), a);
        struct Case {
            const char* what;
            TextBoxRecord* target;
        };
        // b is linked (the outline moves to it); the full box is refused.
        for (const Case& c : {Case{"a link made", b}, Case{"a link refused", full}}) {
            const sys::Point at = Centre(c.target);
            QueueEventRecord& event = GetCurrentEvent();
            event.h = static_cast<std::int16_t>(at.x);
            event.v = static_cast<std::int16_t>(at.y);
            sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
            ASSERT_TRUE(UseCurrentDocumentPort());
            ResetViewOrigin();
            const sys::DrawObject before = sys::NewRectRegion(3, 5, 200, 150);
            SetClipRegion(before);
            SetPenSize(3, 3);
            SetPenMode(kXorMode);
            LinkTextBoxAtMouse(c.target);
            ASSERT_TRUE(UseCurrentDocumentPort());
            PenState pen;
            GetPenState(&pen);
            EXPECT_EQ(pen.size.h, 1) << c.what;
            EXPECT_EQ(pen.size.v, 1) << c.what;
            EXPECT_NE(pen.mode, kXorMode) << c.what;
            ResetViewOrigin();
            const sys::DrawObject after = sys::NewRectRegion(0, 0, 0, 0);
            GetClipRegion(after);
            EXPECT_TRUE(sys::RegionsEqual(before, after)) << c.what;
            sys::DeleteDrawingObject(before);
            sys::DeleteDrawingObject(after);
        }
        EXPECT_EQ(a->nextBox, RefOf(b));
        EXPECT_EQ(std::count(gMessages.begin(), gMessages.end(), std::int16_t{48}), 1) << "the refusal was reported";
        CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kWindowFlagMarchingOutline);
        CurrentDocument->changeFlags = 0;
        CurrentTool = ReturnTool = kToolItem;
    });
    RunScript(std::move(steps));
}

// A one-time Linking tool that links while a group is selected gives the
// Item tool back and the press ends there: the group stays selected.
TEST_F(TextLinkingTest, ALinkMadeWhileAGroupIsSelectedKeepsTheGroup) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord *a = nullptr, *b = nullptr;
    GroupRecord* group = nullptr;
    steps.push_back([&] {
        a = AddBox(36, 36, "Source");
        b = AddBox(160, 36, "");
        ItemRecord* c = AddBox(36, 200, "", false);
        ItemRecord* d = AddBox(160, 200, "", false);
        SetCurrentItem(nullptr);
        group = NewGroupItem(GetSpreadByIndex(1));
        ASSERT_NE(group, nullptr);
        AddItemToGroup(c, false);
        AddItemToGroup(d, false);
        group->groupFlags &= static_cast<std::uint16_t>(~kGroupTemporary);
        UpdateGroupGeometry(group);
        SetCurrentItem(nullptr);
        CurrentTool = ReturnTool = kToolLinking;
        CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kWindowFlagMarchingOutline);
        Press(Centre(a));
    });
    steps.push_back([&] {
        ASSERT_EQ(GetMarchingOutlineItem(), a);
        SetCurrentItem(group);
        ReturnTool = kToolItem;
        Press(Centre(b));
    });
    steps.push_back([&] {
        EXPECT_EQ(a->nextBox, RefOf(b)) << "the link is made";
        EXPECT_EQ(CurrentTool, kToolItem);
        EXPECT_EQ(CurrentItem, group) << "the press ends with the group selected";
        CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kWindowFlagMarchingOutline);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// In master-page view the automatic text link icon of a page starts a link
// from the page's automatic text box; the Unlinking tool cuts that link.
TEST_F(TextLinkingTest, TheAutomaticTextLinkIconOfAMasterPageLinksAndUnlinks) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    SpreadRecord* master = nullptr;
    TextBoxRecord *automatic = nullptr, *fresh = nullptr, *full = nullptr;
    auto slot = [&] { return TextBoxAt(DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[master->firstPageNumber - 1]); };
    // The screen point of a point of the master spread.
    auto onMaster = [](int h, int v) {
        EXPECT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        const FixedPoint p = ScalePointToView(IntToFixed(v), IntToFixed(h));
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return sys::Point{q.h, q.v};
    };
    auto icon = [&] {
        const DocumentSettings& d = CurrentDocument->settings;
        return onMaster(FixedRoundToInt(d.pageOffset[0]) + 21, FixedRoundToInt(d.pageOffset[1]) + 21);
    };
    auto masterBox = [&](int left, int top, const char* text) {
        const FixedRect page = GetPageEntry(master, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemTextBox, true);
        item->kind = kItemTextBox;
        item->shape = kShapeRectangle;
        const Fixed l = page.left + IntToFixed(left), t = page.top + IntToFixed(top);
        item->geometry.box = {t, l, t + IntToFixed(60), l + IntToFixed(60)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, master);
        TextBoxRecord* box = AsTextBox(item);
        EXPECT_EQ(CreateBoxStory(box, 0), 0);
        if (*text) { EXPECT_EQ(InsertStoryBytes(box->content, 0, text, static_cast<std::int32_t>(std::strlen(text))), 0); }
        return box;
    };
    auto centre = [&](const TextBoxRecord* box) {
        const FixedRect& r = box->geometry.box;
        return onMaster(FixedRoundToInt((r.left + r.right) / 2), FixedRoundToInt((r.top + r.bottom) / 2));
    };
    steps.push_back([&] {
        // The first two spreads are the blank masters; A-Master A is the third.
        ASSERT_EQ(SetMasterPageView(3, true), 0);
        master = GetSpreadListEntry(static_cast<std::int16_t>(CurrentDocument->shownMasterPage - 1));
        ASSERT_NE(master, nullptr);
        automatic = slot();
        ASSERT_NE(automatic, nullptr) << "a new document's master has an automatic text box";
        fresh = masterBox(300, 300, "");
        full = masterBox(300, 400, "Text");
        SetCurrentItem(nullptr);
        CurrentTool = ReturnTool = kToolLinking;
        Press(icon());
    });
    steps.push_back([&] {
        EXPECT_TRUE(CurrentDocument->documentFlags & kWindowFlagMarchingOutline) << "the icon is outlined";
        const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "text_linking";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), (folder / "master_icon_outlined.png").string()));
        EXPECT_EQ(GetMarchingOutlineItem(), nullptr);
        Press(centre(full));
    });
    steps.push_back([&] {
        EXPECT_EQ(gMessages, std::vector<std::int16_t>{kLinkErrorMasterText}) << "the automatic box cannot hold text";
        EXPECT_EQ(slot(), automatic);
        gMessages.clear();
        SetCurrentItem(nullptr);
        CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kWindowFlagMarchingOutline);
        Press(icon());
    });
    steps.push_back([&] {
        EXPECT_TRUE(CurrentDocument->documentFlags & kWindowFlagMarchingOutline) << "the icon is outlined again";
        EXPECT_EQ(GetMarchingOutlineItem(), nullptr);
        Press(centre(fresh));
    });
    steps.push_back([&] {
        EXPECT_TRUE(gMessages.empty());
        EXPECT_EQ(slot(), fresh) << "the linked box becomes the automatic text box";
        EXPECT_TRUE(fresh->boxFlags & 0x0004);
        EXPECT_TRUE(fresh->autoTextFlags & 0x0002);
        EXPECT_FALSE(automatic->boxFlags & 0x0004) << "the old one loses its mark";
        EXPECT_EQ(GetMarchingOutlineItem(), fresh) << "the outline moves on to the box";
        sys::UpdateWindow(GetActiveDocumentWindow());
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(),
                                         (std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "text_linking" / "master_linked.png").string()));
        // The Unlinking tool with nothing selected cuts the icon's link.
        SetCurrentItem(nullptr);
        CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kWindowFlagMarchingOutline);
        CurrentTool = ReturnTool = kToolUnlinking;
        Press(icon());
    });
    steps.push_back([&] {
        EXPECT_EQ(slot(), nullptr) << "the master page has no automatic text box any more";
        EXPECT_FALSE(fresh->boxFlags & 0x0004);
        CurrentDocument->changeFlags = 0;
        CurrentTool = ReturnTool = kToolItem;
        SetMasterPageView(0, true);
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

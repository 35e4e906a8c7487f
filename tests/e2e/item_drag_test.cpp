// Dragging items in the real program: a press released where it was
// pressed leaves the window as it was in the outline, Show Contents and
// Live Refresh modes; a Live Refresh drag with Shift keeps to the axis it
// went farther along; a move onto another spread lands in front of that
// spread and cannot be undone; a drop on another document window copies
// the item there and every other window keeps its scroll.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "editing/item_drag.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "editing/undo_state.h"
#include "editing/window_drop.h"
#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "input_feed.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/item_handles.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "shell/view_zoom.h"
#include "system/display/surface.h"
#include "system/draw/draw.h"
#include "system/menu/menu.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/undo_record.h"
#include "ui/menu_utilities.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

std::string OutputPath(const std::string& name) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "item_drag";
    fs::create_directories(folder);
    return (folder / name).string();
}

// The pixels of a window's client area, row by row.
std::vector<std::uint32_t> ClientPixels(sys::WindowHandle window) {
    std::vector<std::uint32_t> pixels;
    sys::WindowSurface surface;
    sys::Point origin{};
    if (!sys::GetWindowSurface(window, &surface, &origin)) return pixels;
    const sys::Rect client = sys::GetClientRect(window);
    const sys::WindowHandle top = sys::GetTopLevelWindow(window);
    for (int y = 0; y < client.bottom - client.top; ++y)
        for (int x = 0; x < client.right - client.left; ++x) pixels.push_back(sys::GetSurfacePixel(top, origin.x + x, origin.y + y));
    return pixels;
}

// The document view's pixels after the window's pending update, the rulers
// left out.
std::vector<std::uint32_t> DocumentViewPixels(sys::WindowHandle window) {
    sys::UpdateWindow(window);
    EXPECT_TRUE(UseCurrentDocumentPort());
    ResetViewOrigin();
    ShortRect r;
    GetDocViewRect(&r);
    std::vector<std::uint32_t> all;
    sys::WindowSurface surface;
    sys::Point origin{};
    if (!sys::GetWindowSurface(window, &surface, &origin)) return all;
    const sys::WindowHandle top = sys::GetTopLevelWindow(window);
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++) all.push_back(sys::GetSurfacePixel(top, origin.x + x, origin.y + y));
    return all;
}

// ImageMagick's count of differing pixels of two PNGs; -1 when it cannot
// be asked.
long CompareAbsoluteError(const std::string& a, const std::string& b) {
    const std::string command = "compare -metric AE '" + a + "' '" + b + "' null: 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[128] = {};
    const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    const int status = pclose(pipe);
    if (!read || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) return -1;
    return std::strtol(buffer, nullptr, 10);
}

// The Undo entry as the Edit menu shows it when it opens.
std::string UndoEntry(bool* enabled = nullptr) {
    AdjustMenus(0);
    const sys::MenuHandle bar = GetMainMenuBar();
    if (enabled) *enabled = !(sys::GetMenuState(bar, kCommandUndo, 0) & (sys::kMenuGrayed | sys::kMenuDisabled));
    return sys::GetMenuString(bar, kCommandUndo, 0);
}

class ItemDragTest : public ScriptedProgramTest {
protected:
    static ItemRecord* AddBox(std::int16_t spreadIndex, int left, int top, int size = 100) {
        SpreadRecord* spread = GetSpreadByIndex(spreadIndex);
        EXPECT_NE(spread, nullptr);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        item->kind = kItemPlain;
        item->shape = kShapeRectangle;
        const Fixed l = page.left + IntToFixed(left), t = page.top + IntToFixed(top);
        item->geometry.box = {t, l, t + IntToFixed(size), l + IntToFixed(size)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        return item;
    }
    // The screen pixel of a page point (the spread's coordinates).
    static sys::Point ScreenOf(std::int16_t spreadIndex, FixedPoint page) {
        EXPECT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(spreadIndex);
        const FixedPoint p = ScalePointToView(page.v, page.h);
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return {q.h, q.v};
    }
    static sys::Point Inside(const ItemRecord* box, int h = 30, int v = 30) {
        return ScreenOf(1, {box->geometry.box.top + IntToFixed(v), box->geometry.box.left + IntToFixed(h)});
    }
    static void Click(sys::Point at) {
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
    }
    // Press, move, release; with shift the key goes down after the press,
    // so that the press itself is no Shift-click.
    static void Drag(sys::Point from, sys::Point to, bool shift = false) {
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        if (shift) sys::InjectKey(sys::kKeyShift, true);
        sys::InjectMouseMove({(from.x + to.x) / 2, (from.y + to.y) / 2});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    }
    enum class Mode { kOutline, kShowContents, kLiveRefresh };
    static void SetMode(Mode mode) {
        ApplicationPreferences* preferences = GetApplicationPreferences();
        ASSERT_NE(preferences, nullptr);
        // A delay of 0 enters the delayed mode at once; a long one never.
        preferences->dragDelay = mode == Mode::kOutline ? 30000 : 0;
        if (mode == Mode::kLiveRefresh) preferences->flags30 |= kAppFlagsLiveRefresh;
        else preferences->flags30 &= static_cast<std::uint16_t>(~kAppFlagsLiveRefresh);
    }
    static FixedPoint TopLeft(const ItemRecord* item) { return {item->geometry.box.top, item->geometry.box.left}; }
    // Every text box of the first spread wrapped round what stands in front
    // of it and composed from scratch, as after opening the document.
    void StepBesideTheMiddleLines(bool chained);
    static void WrapAllTextAnew() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false))
            if (TextBoxRecord* box = AsTextBox(item)) MarkTextBoxForRecompose(box);
        ReflowChangedText(1);
    }
};

TEST_F(ItemDragTest, ADragReleasedWhereItWasPressedLeavesTheWindowAsItWas) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    std::vector<std::uint32_t> before;
    FixedPoint start{};
    const Mode modes[] = {Mode::kOutline, Mode::kShowContents, Mode::kLiveRefresh};
    const char* names[] = {"outline", "show_contents", "live_refresh"};
    steps.push_back([&] {
        box = AddBox(1, 100, 100);
        CurrentTool = kToolItem;
        sys::UpdateWindow(GetActiveDocumentWindow());
        Click(Inside(box));
    });
    for (int i = 0; i < 3; ++i) {
        steps.push_back([&, i] {
            ASSERT_EQ(CurrentItem, box);
            SetMode(modes[i]);
            sys::UpdateWindow(GetActiveDocumentWindow());
            before = ClientPixels(GetActiveDocumentWindow());
            ASSERT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath(std::string(names[i]) + "_before.png")));
            start = TopLeft(box);
            // Away by ten pixels and back: the release comes at the press point.
            const sys::Point at = Inside(box);
            sys::InjectMouseMove(at);
            sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
            sys::InjectMouseMove({at.x + 5, at.y + 3});
            sys::InjectMouseMove({at.x + 10, at.y + 6});
            sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
        });
        steps.push_back([&, i] {
            sys::UpdateWindow(GetActiveDocumentWindow());
            EXPECT_EQ(TopLeft(box).v, start.v) << names[i];
            EXPECT_EQ(TopLeft(box).h, start.h) << names[i];
            EXPECT_EQ(CurrentItem, box) << names[i] << ": still selected";
            const std::string a = OutputPath(std::string(names[i]) + "_before.png");
            const std::string b = OutputPath(std::string(names[i]) + "_after.png");
            ASSERT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), b));
            EXPECT_TRUE(ClientPixels(GetActiveDocumentWindow()) == before) << names[i] << ": the window must be as it was";
            const long differing = CompareAbsoluteError(a, b);
            if (differing >= 0) {
                EXPECT_EQ(differing, 0) << names[i];
            }
        });
    }
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(std::move(steps));
}

TEST_F(ItemDragTest, ALiveRefreshShiftDragKeepsToTheAxisItWentFartherAlong) {
    struct Case {
        int dh, dv;
        bool across;
    };
    const Case cases[] = {{10, 4, true}, {4, 10, false}, {5, 5, true}};
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    FixedPoint start{};
    steps.push_back([&] {
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
        box = AddBox(1, 200, 200);
        CurrentTool = kToolItem;
        sys::UpdateWindow(GetActiveDocumentWindow());
        Click(Inside(box));
    });
    for (const Case& c : cases) {
        steps.push_back([&, c] {
            ASSERT_EQ(CurrentItem, box);
            SetMode(Mode::kLiveRefresh);
            start = TopLeft(box);
            const FixedPoint p{box->geometry.box.top + IntToFixed(30), box->geometry.box.left + IntToFixed(30)};
            const sys::Point from = ScreenOf(1, p);
            const sys::Point to = ScreenOf(1, {p.v + IntToFixed(c.dv), p.h + IntToFixed(c.dh)});
            Drag(from, to, true);
        });
        steps.push_back([&, c] {
            sys::InjectKey(sys::kKeyShift, false);
            const Fixed dh = TopLeft(box).h - start.h, dv = TopLeft(box).v - start.v;
            const std::string name = std::to_string(c.dh) + "," + std::to_string(c.dv);
            if (c.across) {
                EXPECT_EQ(dv, 0) << name << " moves across only";
                EXPECT_NEAR(FixedToDouble(dh), c.dh, 1.0) << name;
            } else {
                EXPECT_EQ(dh, 0) << name << " moves down only";
                EXPECT_NEAR(FixedToDouble(dv), c.dv, 1.0) << name;
            }
        });
    }
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(std::move(steps));
}

// A Live Refresh drag among boxes with runaround in front of text: every
// step rewraps the text round the moved box and the others, and the window
// afterwards shows what a fresh paint shows once all text has been wrapped
// and composed anew.
TEST_F(ItemDragTest, ALiveRefreshDragOverWrappedTextShowsWhatAFreshPaintShows) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    std::vector<ItemRecord*> boxes;
    FixedPoint start{};
    steps.push_back([&] {
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        bool filled = false;
        for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false))
            if (TextBoxRecord* box = AsTextBox(item); box && (box->boxFlags & kBoxAutomatic)) {
                std::string text;
                for (int word = 0; word < 300; ++word) text += "lorem ipsum ";
                CurrentTextBox = box;
                ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
                ReflowChangedText(1);
                CurrentTextBox = nullptr;
                filled = true;
                break;
            }
        ASSERT_TRUE(filled);
        // A grid of boxes apart from each other; the last one made is the front-most.
        for (int i = 0; i < 12; ++i) {
            ItemRecord* item = AddBox(1, 80 + (i % 4) * 70, 80 + (i / 4) * 70, 40);
            item->runaroundType = 1;
            item->backgroundColor = static_cast<std::uint16_t>(2 + i % 5);
            item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
            boxes.push_back(item);
        }
        RecomposeAllText(true);
        CurrentTool = kToolItem;
        sys::UpdateWindow(GetActiveDocumentWindow());
    });
    // The back-most box and one in the middle, each dragged over its neighbours.
    for (const int which : {0, 5}) {
        steps.push_back([&, which] {
            Click(Inside(boxes[which], 20, 20));
        });
        steps.push_back([&, which] {
            ASSERT_EQ(CurrentItem, boxes[which]);
            SetMode(Mode::kLiveRefresh);
            start = TopLeft(boxes[which]);
            const sys::Point from = Inside(boxes[which], 20, 20);
            sys::InjectMouseMove(from);
            sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
            for (int k = 1; k <= 6; ++k) sys::InjectMouseMove({from.x + 8 * k, from.y + 5 * k});
            sys::InjectMouseButton(sys::MouseButton::kLeft, false, {from.x + 48, from.y + 30});
        });
        steps.push_back([&, which] {
            const sys::WindowHandle window = GetActiveDocumentWindow();
            sys::UpdateWindow(window);
            EXPECT_GT(TopLeft(boxes[which]).h, start.h) << "the box moved";
            EXPECT_GT(TopLeft(boxes[which]).v, start.v) << "the box moved";
            const std::vector<std::uint32_t> stepped = ClientPixels(window);
            WrapAllTextAnew();
            sys::InvalidateWindowRect(window, nullptr, true);
            sys::UpdateWindow(window);
            const std::vector<std::uint32_t> fresh = ClientPixels(window);
            ASSERT_EQ(stepped.size(), fresh.size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < stepped.size(); ++i) differ += stepped[i] != fresh[i];
            EXPECT_EQ(differ, 0u) << "box " << which;
        });
    }
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(std::move(steps));
}

// Each Live Refresh step on its own: after the step has brought the window
// up to date, the document view shows what a fresh paint shows once all text
// has been wrapped and composed anew, while the moved box crosses its
// neighbours and leaves them again.
TEST_F(ItemDragTest, EachLiveRefreshStepShowsWhatAFreshPaintShows) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        TextBoxRecord* text = nullptr;
        for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false))
            if (TextBoxRecord* box = AsTextBox(item); box && (box->boxFlags & kBoxAutomatic)) text = box;
        ASSERT_NE(text, nullptr);
        std::string words;
        for (int word = 0; word < 300; ++word) words += "lorem ipsum ";
        CurrentTextBox = text;
        ASSERT_EQ(InsertStoryBytes(text->content, 0, words.data(), static_cast<std::int32_t>(words.size())), 0);
        ReflowChangedText(1);
        CurrentTextBox = nullptr;
        // The first box made ends up the back-most of the grid: it is moved.
        ItemRecord* moved = nullptr;
        for (int i = 0; i < 12; ++i) {
            ItemRecord* item = AddBox(1, 80 + (i % 4) * 54, 80 + (i / 4) * 70, 40);
            item->runaroundType = 1;
            item->backgroundColor = static_cast<std::uint16_t>(2 + i % 5);
            item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
            if (!moved) moved = item;
        }
        RecomposeAllText(true);
        SetCurrentItem(nullptr);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::InvalidateWindowRect(window, nullptr, true);
        sys::UpdateWindow(window);
        auto view = [window] { return DocumentViewPixels(window); };
        ASSERT_TRUE(UseCurrentDocumentPort());
        SetCurrentSpreadOrigin();
        ItemRecord* scratch = CopyItemRecord(moved);
        ASSERT_NE(scratch, nullptr);
        SaveItemGeometry(scratch, true);
        HandleHitRecord hit{};
        InitTrackRecord(&hit);
        MakeBoxHandleHit(&hit, scratch, 0);
        const FixedRect start = scratch->geometry.box;
        std::uint8_t mode = 1;
        // Across the gap to the next box, into it, and back out.
        for (const int d : {4, 10, 16, 22, 30, 16, 0}) {
            SCOPED_TRACE(testing::Message() << "moved by " << d);
            {
                TrackClip clip;
                MoveItemHandle(ToHandleHit(hit), start.top + IntToFixed(d / 2), start.left + IntToFixed(d), 0);
                LiveRefreshDragStep(moved, clip.ViewRegion(), clip.RulerRegion(), &mode);
                SetClipRegion(clip.ViewRegion());
                sys::UpdateWindow(window);
            }
            EXPECT_EQ(moved->geometry.box.left, start.left + IntToFixed(d));
            const std::vector<std::uint32_t> stepped = view();
            WrapAllTextAnew();
            sys::InvalidateWindowRect(window, nullptr, true);
            const std::vector<std::uint32_t> fresh = view();
            ASSERT_EQ(stepped.size(), fresh.size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < stepped.size(); ++i) differ += stepped[i] != fresh[i];
            EXPECT_EQ(differ, 0u);
            ASSERT_TRUE(UseCurrentDocumentPort());
            SetCurrentSpreadOrigin();
        }
        FreeItemGeometrySnapshot();
        DisposeItemCopy();
        SetItemDragMark(moved, 0);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Live Refresh steps of a box beside the middle of a text column, which
// change the wrap of the middle lines only: the text is composed as a whole
// new composition would compose it and the window shows what a fresh paint
// shows. A lone box's first line, far above the moved box, is not painted
// again; in a chain the next page's box takes what the first one no
// longer holds.
void ItemDragTest::StepBesideTheMiddleLines(bool chained) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([chained] {
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        TextBoxRecord* text = nullptr;
        for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false))
            if (TextBoxRecord* box = AsTextBox(item); box && (box->boxFlags & kBoxAutomatic)) text = box;
        ASSERT_NE(text, nullptr);
        // A chain reaches the next pages, added as the text needs them.
        CurrentDocument->settings.autoPageInsertion = chained ? 1 : 0;
        std::string words;
        for (int word = 0; word < (chained ? 1500 : 300); ++word) words += "lorem ipsum ";
        CurrentTextBox = text;
        ASSERT_EQ(InsertStoryBytes(text->content, 0, words.data(), static_cast<std::int32_t>(words.size())), 0);
        ReflowChangedText(1);
        CurrentTextBox = nullptr;
        TextBoxRecord* next = TextBoxAt(text->nextBox);
        ASSERT_EQ(next != nullptr, chained);
        ItemRecord* moved = AddBox(1, 60, 200, 40);
        moved->runaroundType = 1;
        moved->backgroundColor = 3;
        moved->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        RecomposeAllText(true);
        SetCurrentItem(nullptr);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::InvalidateWindowRect(window, nullptr, true);
        sys::UpdateWindow(window);
        auto view = [window] { return DocumentViewPixels(window); };
        // The lines of the box and of the next one in the chain.
        auto lines = [text, next] {
            std::vector<LineRecord> all;
            for (TextBoxRecord* box : {text, next})
                if (const LineRecord* table = box ? GetBoxLines(box) : nullptr)
                    all.insert(all.end(), table, table + box->lineCount);
            return all;
        };
        // A dot on the first line, far above the box: only a repaint there takes it away.
        const FixedRect frame = text->geometry.box;
        const sys::Point dot =
            sys::ScreenToClient(window, ScreenOf(1, {frame.top + IntToFixed(8), frame.left + IntToFixed(20)}));
        ASSERT_TRUE(UseCurrentDocumentPort());
        SetCurrentSpreadOrigin();
        ItemRecord* scratch = CopyItemRecord(moved);
        ASSERT_NE(scratch, nullptr);
        SaveItemGeometry(scratch, true);
        HandleHitRecord hit{};
        InitTrackRecord(&hit);
        MakeBoxHandleHit(&hit, scratch, 0);
        const FixedRect start = scratch->geometry.box;
        std::uint8_t mode = 1;
        // Across, further across, down a little, and back where it was.
        const struct {
            int h, v;
        } moves[] = {{6, 0}, {20, 0}, {20, 9}, {0, 0}};
        for (const auto& move : moves) {
            SCOPED_TRACE(testing::Message() << "moved by " << move.h << ", " << move.v);
            const std::uint32_t before = Pixel(window, dot.x, dot.y);
            const uintptr_t dc = sys::GetWindowDeviceContext(window);
            const bool white = (before & 0xFFFFFFu) == 0xFFFFFFu;
            sys::FillRectWithBrush(static_cast<sys::DeviceContext>(dc), {dot.x, dot.y, dot.x + 1, dot.y + 1},
                                   sys::GetStockDrawingObject(white ? sys::kStockBlackBrush : sys::kStockWhiteBrush));
            sys::ReleaseWindowDeviceContext(window, dc);
            const std::uint32_t drawn = Pixel(window, dot.x, dot.y);
            ASSERT_NE(drawn, before) << "the dot is drawn";
            {
                TrackClip clip;
                MoveItemHandle(ToHandleHit(hit), start.top + IntToFixed(move.v), start.left + IntToFixed(move.h), 0);
                LiveRefreshDragStep(moved, clip.ViewRegion(), clip.RulerRegion(), &mode);
                SetClipRegion(clip.ViewRegion());
                sys::UpdateWindow(window);
            }
            EXPECT_EQ(moved->geometry.box.left, start.left + IntToFixed(move.h));
            if (!chained) { EXPECT_EQ(Pixel(window, dot.x, dot.y), drawn) << "the first line is not painted again"; }
            // The dot painted over, the window is compared with a fresh paint.
            const sys::Rect under{dot.x, dot.y, dot.x + 1, dot.y + 1};
            sys::InvalidateWindowRect(window, &under, true);
            const std::vector<LineRecord> wrapped = lines();
            const std::vector<std::uint32_t> stepped = view();
            WrapAllTextAnew();
            const std::vector<LineRecord> anew = lines();
            ASSERT_EQ(wrapped.size(), anew.size());
            EXPECT_EQ(std::memcmp(wrapped.data(), anew.data(), anew.size() * sizeof(LineRecord)), 0)
                << "the lines are those of a whole new composition";
            sys::InvalidateWindowRect(window, nullptr, true);
            const std::vector<std::uint32_t> fresh = view();
            ASSERT_EQ(stepped.size(), fresh.size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < stepped.size(); ++i) differ += stepped[i] != fresh[i];
            EXPECT_EQ(differ, 0u);
            ASSERT_TRUE(UseCurrentDocumentPort());
            SetCurrentSpreadOrigin();
        }
        FreeItemGeometrySnapshot();
        DisposeItemCopy();
        SetItemDragMark(moved, 0);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(ItemDragTest, ALiveRefreshStepBesideTheMiddleLinesRepaintsOnlyTheLinesItChanged) { StepBesideTheMiddleLines(false); }
TEST_F(ItemDragTest, ALiveRefreshStepBesideAChainedColumnComposesTheChainAsAWholeCompositionDoes) { StepBesideTheMiddleLines(true); }

// A two-column box whose first column's foot is kept clear by a box in
// front: a box above that one moved down a step changes what fits at the
// foot of the first column, at a height where the second column also has
// lines. Each step's lines are those of a whole new composition.
TEST_F(ItemDragTest, ALiveRefreshStepNearTheFootOfTheFirstColumnComposesAsAWholeCompositionDoes) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
        CurrentDocument->settings.autoPageInsertion = 0;
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        TextBoxRecord* text = nullptr;
        for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false))
            if (TextBoxRecord* box = AsTextBox(item); box && (box->boxFlags & kBoxAutomatic)) text = box;
        ASSERT_NE(text, nullptr);
        text->columnCount = 2;
        text->gutter = IntToFixed(12);
        std::string words;
        for (int word = 0; word < 900; ++word) words += "lorem ipsum ";
        CurrentTextBox = text;
        ASSERT_EQ(InsertStoryBytes(text->content, 0, words.data(), static_cast<std::int32_t>(words.size())), 0);
        CurrentTextBox = nullptr;
        // Across the first column at the page's foot, and a box above it.
        ItemRecord* foot = AddBox(1, -10, 700, 60);
        foot->geometry.box.right = foot->geometry.box.left + IntToFixed(300);
        foot->runaroundType = 1;
        ItemRecord* moved = AddBox(1, -10, 560, 30);
        moved->geometry.box.right = moved->geometry.box.left + IntToFixed(300);
        moved->runaroundType = 1;
        moved->backgroundColor = 3;
        moved->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        auto lines = [text] {
            const LineRecord* table = GetBoxLines(text);
            return table ? std::vector<LineRecord>(table, table + text->lineCount) : std::vector<LineRecord>{};
        };
        const sys::WindowHandle window = GetActiveDocumentWindow();
        for (int v = 560; v < 680; v += 4) {
            SCOPED_TRACE(testing::Message() << "from " << v << " pt down the page");
            MoveItemWithGroup(moved, 0, GetPageEntry(spread, 0)->rect.top + IntToFixed(v) - moved->geometry.box.top,
                              true);
            FreeRunaroundCache(moved);
            WrapAllTextAnew();
            sys::InvalidateWindowRect(window, nullptr, true);
            sys::UpdateWindow(window);
            ASSERT_TRUE(UseCurrentDocumentPort());
            SetCurrentSpreadOrigin();
            ItemRecord* scratch = CopyItemRecord(moved);
            ASSERT_NE(scratch, nullptr);
            SaveItemGeometry(scratch, true);
            HandleHitRecord hit{};
            InitTrackRecord(&hit);
            MakeBoxHandleHit(&hit, scratch, 0);
            const FixedRect start = scratch->geometry.box;
            std::uint8_t mode = 1;
            {
                TrackClip clip;
                MoveItemHandle(ToHandleHit(hit), start.top + IntToFixed(11), start.left, 0);
                LiveRefreshDragStep(moved, clip.ViewRegion(), clip.RulerRegion(), &mode);
                SetClipRegion(clip.ViewRegion());
                sys::UpdateWindow(window);
            }
            const std::vector<LineRecord> stepped = lines();
            WrapAllTextAnew();
            const std::vector<LineRecord> anew = lines();
            // Not fatal: the drag's copy and snapshot are let go below either way.
            EXPECT_TRUE(stepped.size() == anew.size() &&
                        std::memcmp(stepped.data(), anew.data(), anew.size() * sizeof(LineRecord)) == 0)
                << "the lines are those of a whole new composition (" << stepped.size() << " lines against "
                << anew.size() << ")";
            FreeItemGeometrySnapshot();
            DisposeItemCopy();
            SetItemDragMark(moved, 0);
        }
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// A box with runaround dragged off the text, in each mode: the text it
// left is wrapped as a whole new composition wraps it, not round the place
// where the box stood.
TEST_F(ItemDragTest, ABoxDraggedOffTheTextLeavesNoGapWhereItStood) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* text = nullptr;
    ItemRecord* moved = nullptr;
    auto lines = [&text] {
        const LineRecord* table = GetBoxLines(text);
        return table ? std::vector<LineRecord>(table, table + text->lineCount) : std::vector<LineRecord>{};
    };
    steps.push_back([&] {
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
        CurrentDocument->settings.autoPageInsertion = 0;
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false))
            if (TextBoxRecord* box = AsTextBox(item); box && (box->boxFlags & kBoxAutomatic)) text = box;
        ASSERT_NE(text, nullptr);
        std::string words;
        for (int word = 0; word < 300; ++word) words += "lorem ipsum ";
        CurrentTextBox = text;
        ASSERT_EQ(InsertStoryBytes(text->content, 0, words.data(), static_cast<std::int32_t>(words.size())), 0);
        ReflowChangedText(1);
        CurrentTextBox = nullptr;
        moved = AddBox(1, 100, 150, 20);
        moved->runaroundType = 1;
        RecomposeAllText(true);
        CurrentTool = kToolItem;
        sys::UpdateWindow(GetActiveDocumentWindow());
    });
    const Mode modes[] = {Mode::kOutline, Mode::kLiveRefresh};
    for (const Mode mode : modes) {
        steps.push_back([&, mode] {
            Click(Inside(moved, 10, 10));
            SetMode(mode);
        });
        steps.push_back([&] {
            ASSERT_EQ(CurrentItem, moved);
            // Up into the top margin, above the text box.
            const Fixed up = text->geometry.box.top - IntToFixed(24) - moved->geometry.box.top;
            Drag(Inside(moved, 10, 10), ScreenOf(1, {moved->geometry.box.top + up + IntToFixed(10),
                                                    moved->geometry.box.left + IntToFixed(10)}));
        });
        steps.push_back([&, mode] {
            SCOPED_TRACE(mode == Mode::kOutline ? "outline" : "live refresh");
            EXPECT_LT(moved->geometry.box.bottom, text->geometry.box.top) << "the box left the text";
            const std::vector<LineRecord> dragged = lines();
            WrapAllTextAnew();
            const std::vector<LineRecord> anew = lines();
            ASSERT_EQ(dragged.size(), anew.size());
            EXPECT_EQ(std::memcmp(dragged.data(), anew.data(), anew.size() * sizeof(LineRecord)), 0);
            // Back into the text for the next drag.
            MoveItemWithGroup(moved, 0, IntToFixed(150) + GetPageEntry(GetSpreadByIndex(1), 0)->rect.top -
                                            moved->geometry.box.top, true);
            FreeRunaroundCache(moved);
            WrapAllTextAnew();
            sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
            sys::UpdateWindow(GetActiveDocumentWindow());
        });
    }
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(std::move(steps));
}

TEST_F(ItemDragTest, AMoveToAnotherSpreadLandsInFrontThereAndCannotBeUndone) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    ItemRecord* there = nullptr;
    steps.push_back([&] {
        ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
        ASSERT_NE(GetSpreadByIndex(2), nullptr) << "one page to a spread";
        DispatchMenuCommand(702);  // 50 %
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
        SetMode(Mode::kOutline);
        box = AddBox(1, 100, 100);
        there = AddBox(2, 300, 300);
        CurrentTool = kToolItem;
        sys::UpdateWindow(GetActiveDocumentWindow());
        Click(Inside(box, 50, 50));
    });
    FixedPoint before{};
    steps.push_back([&] {
        ASSERT_EQ(CurrentItem, box);
        // A move on its own spread first: the Edit menu offers its Undo.
        before = TopLeft(box);
        Drag(Inside(box, 50, 50), Inside(box, 70, 70));
    });
    steps.push_back([&] {
        ASSERT_NE(TopLeft(box), before);
        EXPECT_EQ(UndoEntry(), "&Undo Item Change\bCtrl+Z");
        const FixedRect page2 = GetPageEntry(GetSpreadByIndex(2), 0)->rect;
        const sys::Point to = ScreenOf(2, {page2.top + IntToFixed(300), page2.left + IntToFixed(300)});
        Drag(Inside(box, 50, 50), to);
    });
    steps.push_back([&] {
        EXPECT_EQ(SpreadAt(box->spread), GetSpreadByIndex(2)) << "the box went to the second spread";
        EXPECT_EQ(GetSpreadFirstItem(2, false), box) << "in front of what was there";
        EXPECT_NE(GetSpreadFirstItem(1, false), box);
        EXPECT_EQ(UndoState.recorded, 0) << "nothing left to undo";
        bool enabled = true;
        EXPECT_EQ(UndoEntry(&enabled), "Can't Undo\bCtrl+Z") << "the earlier move cannot be undone either";
        EXPECT_FALSE(enabled);
        (void)there;
        ASSERT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("other_spread.png")));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// A selected grid dragged with the Content tool: Undo is recorded for the
// grid's first cell, and the grid stays current.
TEST_F(ItemDragTest, AGridDraggedWithTheContentToolRecordsItsFirstCell) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* first = nullptr;
    ItemRecord* second = nullptr;
    GroupRecord* grid = nullptr;
    FixedPoint start{};
    steps.push_back([&] {
        SetMode(Mode::kOutline);
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
        first = AddBox(1, 100, 100, 60);
        second = AddBox(1, 160, 100, 60);
        SetCurrentItem(nullptr);
        grid = NewGroupItem(GetSpreadByIndex(1));
        ASSERT_NE(grid, nullptr);
        AddItemToGroup(first, false);
        AddItemToGroup(second, false);
        grid->groupFlags &= static_cast<std::uint16_t>(~kGroupTemporary);
        UpdateGroupGeometry(grid);
        for (ItemRecord* item : {static_cast<ItemRecord*>(grid), first, second}) item->itemFlags |= kItemTableFlag;
        SetCurrentItem(grid);
        CurrentTool = kToolContent;
        start = TopLeft(first);
        sys::UpdateWindow(GetActiveDocumentWindow());
    });
    steps.push_back([&] {
        ASSERT_EQ(CurrentItem, grid);
        Drag(Inside(second, 20, 20), Inside(second, 50, 60));
    });
    steps.push_back([&] {
        EXPECT_NE(TopLeft(first), start) << "the grid moved with its cell";
        EXPECT_EQ(CurrentItem, grid);
        EXPECT_EQ(UndoState.undoItem, first) << "undo is recorded for the grid's first cell";
        CurrentTool = kToolItem;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// A drag that scrolled the view on its way records the scroll it began
// with: Undo takes the view back to where the item was picked up.
TEST_F(ItemDragTest, UndoOfADragThatScrolledReturnsToTheStartScroll) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    std::int32_t startV = 0;
    std::int16_t startH = 0;
    steps.push_back([&] {
        SetMode(Mode::kOutline);
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
        box = AddBox(1, 100, 100);
        CurrentTool = kToolItem;
        sys::UpdateWindow(GetActiveDocumentWindow());
        Click(Inside(box));
    });
    steps.push_back([&] {
        ASSERT_EQ(CurrentItem, box);
        startH = CurrentDocument->scrollH;
        startV = CurrentDocument->scrollV;
        ASSERT_GE(startV, 1) << "the view must be able to scroll up";
        ASSERT_TRUE(UseCurrentDocumentPort());
        ShortRect view;
        GetDocViewRect(&view);
        ShortPoint above{static_cast<std::int16_t>((view.left + view.right) / 2), static_cast<std::int16_t>(view.top - 2)};
        PortPointToScreen(&above);
        ResetViewOrigin();
        const sys::Point from = Inside(box);
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 10, from.y + 10});
        // Released above the view: the view goes on scrolling up to its end.
        sys::InjectMouseMove({above.h, above.v});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {above.h, above.v});
    });
    steps.push_back([&] {
        ASSERT_LT(CurrentDocument->scrollV, startV) << "the drag scrolled the view";
        ASSERT_EQ(UndoEntry(), "&Undo Item Change\bCtrl+Z");
        EXPECT_EQ(UndoState.recordView.scrollH, startH);
        EXPECT_EQ(UndoState.recordView.scrollV, startV);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(ItemDragTest, ADropOnAnotherWindowCopiesThereAndTheSourceKeepsItsScroll) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    NewDocumentSteps(steps);
    std::int16_t source = -1, target = -1;
    ItemRecord* box = nullptr;
    FixedRect start{};
    std::int32_t scrollH = 0, scrollV = 0;
    FixedPoint drop{};
    std::int32_t targetItemsBefore = 0;
    auto countItems = [](std::int16_t spread) {
        std::int32_t n = 0;
        for (ItemRecord* it = GetSpreadFirstItem(spread, false); it; it = GetNextItem(it, false)) ++n;
        return n;
    };
    steps.push_back([&] {
        DispatchMenuCommand(kCommandTileVertically);
        target = CurrentDocumentSlot;
        const std::vector<sys::WindowHandle> windows = sys::GetChildWindows(GetMdiClientWindow());
        ASSERT_EQ(windows.size(), 2u);
        targetItemsBefore = countItems(1);
        // The first document becomes the source.
        for (sys::WindowHandle w : windows)
            if (w != GetActiveDocumentWindow()) sys::SendWindowMessage(GetMdiClientWindow(), sys::kMessageMdiActivate, w, 0);
    });
    steps.push_back([&] {
        source = CurrentDocumentSlot;
        ASSERT_NE(source, target);
        SetMode(Mode::kOutline);
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
        box = AddBox(1, 60, 60, 50);
        start = box->geometry.box;
        scrollH = CurrentDocument->scrollH;
        scrollV = CurrentDocument->scrollV;
        CurrentTool = kToolItem;
        sys::UpdateWindow(GetActiveDocumentWindow());
        Click(Inside(box, 10, 10));
    });
    steps.push_back([&] {
        ASSERT_EQ(CurrentItem, box);
        // A point on the other window's page.
        GraphicsPort* port = GetDocumentPort(target);
        ASSERT_NE(port, nullptr);
        const sys::Rect r = sys::GetWindowRect(port->window);
        const sys::Point to{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        SetCurrentDocument(static_cast<std::int16_t>(target | 0x100));
        UseCurrentDocumentPort();
        SetSpreadOrigin(1);
        ShortPoint q{static_cast<std::int16_t>(to.x), static_cast<std::int16_t>(to.y)};
        ScreenPointToPort(&q);
        drop = ScalePointFromView(IntToFixed(q.v), IntToFixed(q.h));
        ResetViewOrigin();
        SetCurrentDocument(static_cast<std::int16_t>(source | 0x100));
        UseCurrentDocumentPort();
        Drag(Inside(box, 10, 10), to);
    });
    steps.push_back([&] {
        EXPECT_EQ(CurrentDocumentSlot, source) << "the source is current again";
        EXPECT_EQ(box->geometry.box.top, start.top) << "the dragged box stays";
        EXPECT_EQ(box->geometry.box.left, start.left);
        EXPECT_EQ(CurrentDocument->scrollH, scrollH);
        EXPECT_EQ(CurrentDocument->scrollV, scrollV);
        ASSERT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("other_window.png")));
        SetCurrentDocument(static_cast<std::int16_t>(target | 0x100));
        ASSERT_EQ(countItems(1), targetItemsBefore + 1) << "a copy in the other document";
        ItemRecord* copy = GetSpreadFirstItem(1, false);
        ASSERT_NE(copy, nullptr);
        // The copy stands where the pointer put the grabbed point (10 pt in).
        EXPECT_NEAR(FixedToDouble(copy->geometry.box.left) + 10, FixedToDouble(drop.h), 3.0);
        EXPECT_NEAR(FixedToDouble(copy->geometry.box.top) + 10, FixedToDouble(drop.v), 3.0);
        EXPECT_EQ(copy->geometry.box.right - copy->geometry.box.left, start.right - start.left);
        CurrentDocument->changeFlags = 0;
        SetCurrentDocument(static_cast<std::int16_t>(source | 0x100));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// A picture box dragged out of the program hands its picture to the
// system's drag and drop, which takes nothing here and answers cancel: the
// item drag goes on, and the box lands where it is released back on the page.
TEST_F(ItemDragTest, APictureDraggedOutIsCancelledAndTheDragGoesOn) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    sys::WindowHandle desktop = 0;
    FixedPoint start{};
    steps.push_back([&] {
        DispatchMenuCommand(704);  // Actual Size
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
        SetMode(Mode::kOutline);
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        ASSERT_NE(item, nullptr);
        item->kind = kItemPictureBox;
        PictureBoxRecord* picture = AsPictureBox(item);
        ASSERT_NE(picture, nullptr);
        picture->shape = kShapeRectangle;
        picture->geometry.box = {page.top + IntToFixed(100), page.left + IntToFixed(100), page.top + IntToFixed(160),
                                 page.left + IntToFixed(180)};
        picture->itemNumber = ++CurrentDocument->settings.itemCounter;
        // A 4 by 4 grey picture in a packed device-independent bitmap.
        std::vector<std::uint8_t> dib(40 + 4 * 12, 0x80);
        std::memset(dib.data(), 0, 40);
        const std::int32_t fields[] = {40, 4, 4};
        std::memcpy(dib.data(), fields, sizeof fields);
        const std::uint16_t planesBits[] = {1, 24};
        std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
        picture->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        ASSERT_NE(picture->content, kNoHandle);
        RelinkItemAfter(picture, spread);
        box = picture;
        EXPECT_FALSE(DragCurrentItemOut(box)) << "no desktop to drag to here: cancelled";
        // A window of another program beside the frame, owned by nothing of ours.
        sys::WindowClass wc;
        wc.name = "VennarOtherProgram";
        wc.procedure = sys::DefaultWindowProcedure;
        sys::RegisterWindowClass(wc);
        const sys::Rect frame = sys::GetWindowRect(GetFrameWindow());
        desktop = sys::CreateWindowWithClass(0, "VennarOtherProgram", "Other", sys::kStylePopup | sys::kStyleVisible,
                                             frame.right - 200, frame.top + 150, 180, 200, 0, 0, 0, nullptr);
        ASSERT_NE(desktop, 0u);
        CurrentTool = kToolItem;
        sys::UpdateWindow(GetActiveDocumentWindow());
        Click(Inside(box, 20, 20));
    });
    steps.push_back([&] {
        ASSERT_EQ(CurrentItem, box);
        ASSERT_FALSE(IsWindowOrDescendant(GetFrameWindow(), desktop));
        start = TopLeft(box);
        const sys::Point from = Inside(box, 20, 20);
        sys::BringWindowToTop(desktop);
        const sys::Rect other = sys::GetWindowRect(desktop);
        const sys::Point out{(other.left + other.right) / 2, (other.top + other.bottom) / 2};
        ASSERT_EQ(sys::WindowFromPoint(out), desktop) << sys::GetWindowText(sys::WindowFromPoint(out));
        const sys::Point back = Inside(box, 60, 50);
        // The queue keeps only the latest move: each comes when the drag
        // waits for the next.
        FeedInputOneAtATime({[from] { sys::InjectMouseMove({from.x + 10, from.y + 10}); },
                             [out] { sys::InjectMouseMove(out); },
                             [out] { sys::InjectMouseMove({out.x - 5, out.y + 5}); },
                             [back] { sys::InjectMouseMove(back); },
                             [back] { sys::InjectMouseButton(sys::MouseButton::kLeft, false, back); }});
        // A pause since the selecting click: this press is no double click.
        sys::AdvanceManualClock(sys::GetDoubleClickTime() + 1);
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
    });
    steps.push_back([&] {
        EXPECT_TRUE(StopFeedingInput()) << "the drag took all the input";
        EXPECT_NEAR(FixedToDouble(TopLeft(box).h - start.h), 40, 1.0) << "the drag went on after the cancel";
        EXPECT_NEAR(FixedToDouble(TopLeft(box).v - start.v), 30, 1.0);
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
        sys::DestroyWindow(desktop);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// A stand-in library palette: a window of cells that records what the drag
// asks of it.
struct FakeLibrary {
    static constexpr std::int16_t kSlot = 20;
    sys::WindowHandle window = 0;
    std::int16_t marked = 0;
    std::vector<std::int16_t> marks;
    std::vector<std::pair<std::int16_t, std::int16_t>> added;
};
FakeLibrary* gLibrary = nullptr;

sys::LResult FakeLibraryProcedure(sys::WindowHandle window, std::uint32_t message, sys::WParam w, sys::LParam l) {
    return sys::DefaultWindowProcedure(window, message, w, l);
}

TEST_F(ItemDragTest, ADropOnALibraryPaletteAddsTheSelectionAtTheMarkedCell) {
    FakeLibrary library;
    gLibrary = &library;
    LibraryPaletteHooks& hooks = GetLibraryPaletteHooks();
    LibraryPaletteHooks saved = hooks;
    // The program's start fills the hooks with its own palettes: the
    // stand-in takes them over once it has started.
    auto standIn = [&hooks, &saved] {
        saved = hooks;
        hooks.palette = [](std::int16_t slot, LibraryPaletteView* out) {
            if (slot != FakeLibrary::kSlot || !gLibrary->window) return false;
            const sys::Rect r = sys::GetClientRect(gLibrary->window);
            out->window = gLibrary->window;
            out->content = {static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top),
                            static_cast<std::int16_t>(r.right), static_cast<std::int16_t>(r.bottom)};
            out->cellSize = 40;
            return true;
        };
        hooks.cellAtPoint = [](std::int16_t, ShortPoint p) { return static_cast<std::int16_t>(1 + p.v / 40); };
        hooks.selectCell = [](std::int16_t, std::int16_t cell) {
            if (cell != 0) gLibrary->marked = cell;
            gLibrary->marks.push_back(cell);
        };
        hooks.markedCell = [](std::int16_t) { return gLibrary->marked; };
        hooks.addSelection = [](std::int16_t librarySlot, std::int16_t sourceSlot) {
            gLibrary->added.emplace_back(librarySlot, sourceSlot);
        };
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back(standIn);
    ItemRecord* box = nullptr;
    FixedRect start{};
    std::int16_t source = -1;
    std::vector<std::uint32_t> paletteBefore;
    steps.push_back([&] {
        sys::WindowClass wc;
        wc.name = "VennarFakeLibrary";
        wc.procedure = FakeLibraryProcedure;
        wc.background = sys::ClassBackground::Color(0x00FFFFFF);
        sys::RegisterWindowClass(wc);
        const sys::Rect frame = sys::GetWindowRect(GetFrameWindow());
        library.window = sys::CreateWindowWithClass(0, "VennarFakeLibrary", "Library", sys::kStylePopup | sys::kStyleVisible,
                                                    frame.right - 260, frame.top + 200, 200, 300, GetFrameWindow(), 0, 0,
                                                    nullptr);
        ASSERT_NE(library.window, 0u);
        sys::UpdateWindow(library.window);
        source = CurrentDocumentSlot;
        SetMode(Mode::kOutline);
        box = AddBox(1, 60, 60, 50);
        start = box->geometry.box;
        CurrentTool = kToolItem;
        sys::UpdateWindow(GetActiveDocumentWindow());
        Click(Inside(box, 10, 10));
    });
    steps.push_back([&] {
        ASSERT_EQ(CurrentItem, box);
        sys::UpdateWindow(library.window);
        paletteBefore = ClientPixels(library.window);
        const sys::Rect r = sys::GetWindowRect(library.window);
        Drag(Inside(box, 10, 10), {(r.left + r.right) / 2, r.top + 100});
    });
    steps.push_back([&] {
        ASSERT_EQ(library.added.size(), 1u) << "the selection went to the library once";
        EXPECT_EQ(library.added[0].first, FakeLibrary::kSlot);
        EXPECT_EQ(library.added[0].second, source);
        EXPECT_EQ(library.marked, 3) << "at the cell under the pointer";
        EXPECT_TRUE(ClientPixels(library.window) == paletteBefore) << "no square is left in the palette";
        EXPECT_EQ(CurrentDocumentSlot, source);
        EXPECT_EQ(box->geometry.box.top, start.top) << "the item stays where it was";
        EXPECT_EQ(box->geometry.box.left, start.left);
        sys::DestroyWindow(library.window);
        library.window = 0;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
    hooks = saved;
    gLibrary = nullptr;
}

}  // namespace
}  // namespace e2e

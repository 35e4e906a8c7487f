// The real program on the headless backend: File > New > Document opens a
// window whose first spread is drawn, closing a changed document asks, and
// the paints of a document window: interrupted, during printing, and the
// XOR marks of the rulers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/item_services.h"
#include "model/preference_records.h"
#include "model/ruler_marks.h"
#include "model/view_state.h"
#include "scripted_program.h"
#include "shell/application.h"
#include "shell/clipboard_window.h"
#include "shell/command_dispatch.h"
#include "shell/command_line.h"
#include "shell/document_paint.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "system/clipboard/clipboard.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/controls/dialog_template.h"
#include "system/display/headless_display.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "tests/callback_subscriber.h"
#include "files/document_opening.h"
#include "ui/alert_answers.h"
#include "ui/event_polling.h"
#include "ui/framework_errors.h"
#include "ui/interface_resources.h"
#include "ui/program_frame.h"

namespace e2e {
namespace {

constexpr std::uint32_t kBlack = 0x000000, kGrey = 0x808080, kWhite = 0xFFFFFF;

class DocumentWindowTest : public ScriptedProgramTest {
protected:
    static std::string OutputPath(const char* name) {
        const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "document_windows";
        fs::create_directories(folder);
        return (folder / name).string();
    }
};

// The current document's view rectangle in window coordinates.
sys::Rect ViewRectOfCurrentDocument() {
    ShortRect r{0, 0, 0, 0};
    if (UseCurrentDocumentPort()) {
        ResetViewOrigin();
        GetDocViewRect(&r);
    }
    return {r.left, r.top, r.right, r.bottom};
}

struct PageEdges {
    int left = -1, right = -1, top = -1, bottom = -1;
};

// The page's black edges found along the middle of the view.
PageEdges FindPage(sys::WindowHandle window, const sys::Rect& view, std::uint32_t (*pixel)(sys::WindowHandle, int, int)) {
    PageEdges page;
    const int y = (view.top + view.bottom) / 2;
    for (int x = view.left; x < view.right; x++) {
        if (pixel(window, x, y) != kBlack) continue;
        if (page.left < 0) page.left = x;
        page.right = x;
    }
    const int x = (page.left + page.right) / 2;
    for (int v = view.top; v < view.bottom && page.left >= 0; v++) {
        if (pixel(window, x, v) != kBlack) continue;
        if (page.top < 0) page.top = v;
        page.bottom = v;
    }
    return page;
}

TEST_F(DocumentWindowTest, NewDocumentsOpenTitledInTurnWithTheirFirstSpreadDrawn) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        EXPECT_EQ(sys::GetWindowText(window), "Document1");
        EXPECT_TRUE(sys::IsWindowVisible(window));
        sys::UpdateWindow(window);
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("document1.png"));

        const sys::Rect view = ViewRectOfCurrentDocument();
        const PageEdges page = FindPage(window, view, Pixel);
        ASSERT_GE(page.left, view.left);
        ASSERT_GT(page.right, page.left + 100);
        ASSERT_GT(page.bottom, page.top + 100) << "the page's top and bottom edges are in view";
        const int midY = (page.top + page.bottom) / 2, midX = (page.left + page.right) / 2;
        for (int d = 1; d <= 3; d++) {
            EXPECT_EQ(Pixel(window, page.right + d, midY), kGrey) << "the right-most page's right shadow";
            EXPECT_EQ(Pixel(window, midX, page.bottom + d), kGrey) << "the bottom shadow";
            EXPECT_NE(Pixel(window, page.left - d, midY), kGrey) << "no shadow on the left";
        }
        EXPECT_NE(Pixel(window, page.right + 1, page.top + 1), kGrey) << "the right shadow starts 3 pixels down";
        // The margin guides lie inside the page edges, in their own colour.
        int guides = 0;
        for (int x = page.left + 1; x < page.right; x++) {
            const std::uint32_t p = Pixel(window, x, midY);
            if (p != kWhite && p != kBlack && p != kGrey) guides++;
        }
        EXPECT_GE(guides, 2) << "a left and a right margin guide";
    });
    NewDocumentSteps(steps);
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        EXPECT_EQ(sys::GetWindowText(window), "Document2");
        EXPECT_EQ(sys::GetChildWindows(GetMdiClientWindow()).size(), 2u);
    });
    RunScript(std::move(steps));
    EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
}

TEST_F(DocumentWindowTest, LandscapeSwapsTheStandardPageSize) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        constexpr std::uint32_t kPopup = 39, kWidth = 9, kHeight = 10, kPortrait = 36, kLandscape = 37;
        sys::SendDialogItemMessage(dialog, kPopup, sys::kComboSetCurSel, 0);
        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(kPopup, sys::kComboSelChange),
                               sys::GetDialogItem(dialog, kPopup));
        EXPECT_EQ(sys::GetDialogItemText(dialog, kWidth), "215.9 mm");
        EXPECT_EQ(sys::GetDialogItemText(dialog, kHeight), "279.4 mm");
        // A typed size that is no standard one shows "Custom" first.
        sys::SetDialogItemText(dialog, kWidth, "600 pt");
        EXPECT_EQ(sys::SendDialogItemMessage(dialog, kPopup, sys::kComboGetCurSel), 0);
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(dialog, kPopup)), "Custom");
        sys::SetDialogItemText(dialog, kWidth, "792 pt");
        sys::SetDialogItemText(dialog, kHeight, "612 pt");
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(dialog, kPopup)), "US Letter") << "either way round";
        EXPECT_NE(sys::IsDialogButtonChecked(dialog, kLandscape), 0u) << "and the orientation follows";
        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(kPortrait, sys::kButtonClicked),
                               sys::GetDialogItem(dialog, kPortrait));
        EXPECT_EQ(sys::GetDialogItemText(dialog, kWidth), "612 pt");

        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(kLandscape, sys::kButtonClicked),
                               sys::GetDialogItem(dialog, kLandscape));
        EXPECT_EQ(sys::GetDialogItemText(dialog, kWidth), "792 pt");
        EXPECT_EQ(sys::GetDialogItemText(dialog, kHeight), "612 pt");
        EXPECT_NE(sys::IsDialogButtonChecked(dialog, kLandscape), 0u);
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(dialog, kPopup)), "US Letter");
    });
    steps.push_back([] {
        ASSERT_NE(CurrentDocument, nullptr);
        EXPECT_EQ(CurrentDocument->settings.pageSize[0], IntToFixed(792));
        EXPECT_EQ(CurrentDocument->settings.pageSize[1], IntToFixed(612));
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("landscape.png"));
    });
    RunScript(std::move(steps));
}

std::vector<std::string> gAsked;
std::int16_t gSaveAnswer = 1, gSaveResult = 0;
int gSaves = 0;
std::int16_t AnswerSave(const AlertQuestion& question) {
    gAsked.push_back(question.text ? question.text : "");
    return question.alertId == kAlertSaveChanges || question.alertId == kAlertSaveNewDocument ? gSaveAnswer : 1;
}
std::int16_t Save() {
    gSaves++;
    return gSaveResult;
}

TEST_F(DocumentWindowTest, ClosingAChangedDocumentAsksAndAFailedSaveKeepsItOpen) {
    struct Case {
        std::int16_t answer, saveResult;
        bool neverSaved, staysOpen;
        int saves;
    };
    const Case cases[] = {
        {1, 70, true, true, 1},   // Yes, but the save fails: the changes are not lost
        {1, 0, true, false, 1},   // Yes, saved
        {2, 0, false, true, 0},   // Cancel
        {3, 0, false, false, 0},  // No
    };
    const AlertAnswerHook previous = SetAlertAnswerHook(AnswerSave);
    SetDocumentWriter({Save, nullptr});
    std::vector<std::function<void()>> steps;
    for (const Case& c : cases) {
        NewDocumentSteps(steps);
        steps.push_back([c] {
            const sys::WindowHandle window = GetActiveDocumentWindow();
            ASSERT_NE(window, 0u);
            const std::string title = sys::GetWindowText(window);
            MarkDocumentModified();
            if (!c.neverSaved) CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kDocumentFlagNoFile);
            gAsked.clear();
            gSaves = 0;
            gSaveAnswer = c.answer;
            gSaveResult = c.saveResult;
            DispatchMenuCommand(kCommandClose);
            ASSERT_GE(gAsked.size(), 1u);
            EXPECT_EQ(gAsked[0], (c.neverSaved ? "Save the new document \"" : "Save changes to the document \"") +
                                     title + "\"?");
            EXPECT_EQ(gSaves, c.saves);
            EXPECT_EQ(sys::IsWindow(window), c.staysOpen) << "answer " << c.answer << " save " << c.saveResult;
            if (c.saveResult != 0) {
                EXPECT_EQ(gAsked.size(), 2u) << "the failed save is reported";
            }
            if (c.staysOpen) CurrentDocument->changeFlags = 0;
        });
    }
    // A document changed for Save only (a moved window) closes without a question.
    NewDocumentSteps(steps);
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        MarkDocumentChangedNoPrompt();
        gAsked.clear();
        DispatchMenuCommand(kCommandClose);
        EXPECT_TRUE(gAsked.empty());
        EXPECT_FALSE(sys::IsWindow(window));
    });
    RunScript(std::move(steps));
    SetDocumentWriter({});
    SetAlertAnswerHook(previous);
}

TEST_F(DocumentWindowTest, PaintsInterruptedDuringPrintingAndRulerMarks) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        sys::UpdateWindow(window);
        const sys::Rect view = ViewRectOfCurrentDocument();
        const PageEdges page = FindPage(window, view, Pixel);
        ASSERT_GE(page.left, 0);
        const int y = (page.top + page.bottom) / 2;
        const sys::Rect client = sys::GetClientRect(window);
        const sys::Rect area{0, 0, client.right, client.bottom};
        constexpr std::uint32_t kRedBgr = 0x0000FF;
        sys::Rect left{};

        // While printing, a paint is validated and draws nothing.
        sys::FillWindowRects(window, {area}, kRedBgr);
        PrintDeviceKind() = kOutputPostScript;
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
        PrintDeviceKind() = kOutputScreen;
        EXPECT_EQ(Pixel(window, page.left, y), 0xFF0000u);
        EXPECT_FALSE(sys::GetUpdateRect(window, &left, false));

        // Escape waiting interrupts the paint: nothing half drawn shows, and
        // the window is to be painted again. (The paint is sent as the queue
        // would deliver it.)
        sys::PostWindowMessage(window, sys::kMessageKeyDown, sys::kKeyEscape, 0);
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::SendWindowMessage(window, sys::kMessagePaint);
        EXPECT_EQ(Pixel(window, page.left, y), 0xFF0000u);
        EXPECT_TRUE(sys::GetUpdateRect(window, &left, false));
        sys::QueuedMessage key;
        EXPECT_FALSE(sys::PeekWindowMessage(&key, 0, sys::kMessageKeyDown, sys::kMessageKeyDown, sys::kPeekRemove))
            << "the drawing took the Escape press";
        sys::SendWindowMessage(window, sys::kMessagePaint);
        EXPECT_EQ(Pixel(window, page.left, y), kBlack);
        EXPECT_FALSE(sys::GetUpdateRect(window, &left, false));

        // The ruler marks are XOR marks: removing them restores the rulers.
        ASSERT_NE(CurrentDocument->settings.displayFlags & kViewRulersShown, 0);
        const int ruler = sys::GetSystemMetric(sys::kMetricMenuHeight);
        std::vector<std::uint32_t> before;
        for (int i = 0; i < ruler; i++) before.push_back(Pixel(window, 60, i)), before.push_back(Pixel(window, i, 70));
        // The document point that lies at (60, 70) of the window.
        ASSERT_TRUE(UseCurrentDocumentPort());
        ResetViewOrigin();
        const Fixed scale = CurrentDocument->settings.viewScale;
        const FixedPoint point{FixedDivide(IntToFixed(69), scale) + kFixedOne, FixedDivide(IntToFixed(59), scale) + kFixedOne};
        DrawRulerMouseMarks(kRulerMarksMove, point);
        EXPECT_NE(Pixel(window, 60, 2), before[4]) << "the mark shows in the horizontal ruler";
        DrawRulerMouseMarks(kRulerMarksMove, point);  // the same point: nothing drawn again
        EXPECT_NE(Pixel(window, 60, 2), before[4]);
        DrawRulerMouseMarks(kRulerMarksRemove, {});
        std::vector<std::uint32_t> after;
        for (int i = 0; i < ruler; i++) after.push_back(Pixel(window, 60, i)), after.push_back(Pixel(window, i, 70));
        EXPECT_EQ(after, before);
    });
    RunScript(std::move(steps));
}

// A tracking loop that waits for a key dispatches what comes before it; what
// it dispatches to a document window is answered with 0 and does nothing
// there, while a paint is still drawn.
TEST_F(DocumentWindowTest, WhatATrackingLoopDispatchesIsNotHandledAgain) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        sys::UpdateWindow(window);
        const sys::Rect view = ViewRectOfCurrentDocument();
        const PageEdges page = FindPage(window, view, Pixel);
        ASSERT_GE(page.left, 0);
        const int y = (page.top + page.bottom) / 2;
        const sys::Rect client = sys::GetClientRect(window);
        sys::FillWindowRects(window, {sys::Rect{0, 0, client.right, client.bottom}}, 0x0000FF);
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::PostWindowMessage(window, sys::kMessageClose, 0, 0);
        // The key comes after the paint: a timer posts it once the queue is empty.
        sys::SetWindowTimer(window, 77, 1, [](sys::WindowHandle w, std::uint32_t, std::uint64_t id, std::uint32_t) {
            sys::KillWindowTimer(w, id);
            sys::PostWindowMessage(w, sys::kMessageKeyDown, 'A', 0);
        });
        QueueEventRecord event{};
        ASSERT_TRUE(WaitForEvent(kMaskKeyDown, &event));
        EXPECT_TRUE(sys::IsWindow(window)) << "the close the loop dispatched closed the window";
        EXPECT_EQ(Pixel(window, page.left, y), kBlack) << "the paint was drawn";
        // Outside a tracking loop the same close closes the unchanged document.
        sys::SendWindowMessage(window, sys::kMessageClose, 0, 0);
        EXPECT_FALSE(sys::IsWindow(window));
    });
    RunScript(std::move(steps));
}

TEST_F(DocumentWindowTest, TheScrollBarsAndTheBottomBarFollowTheWindowSize) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        const int h = sys::GetSystemMetric(sys::kMetricHScrollHeight), v = sys::GetSystemMetric(sys::kMetricVScrollWidth);
        auto check = [&](const char* when) {
            const sys::Rect client = sys::GetClientRect(window);
            auto placed = [&](std::uint32_t id) {
                const sys::Rect r = sys::GetWindowRect(sys::GetDialogItemWindow(window, id));
                const sys::Point p = sys::ScreenToClient(window, {r.left, r.top});
                return sys::Rect{p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top};
            };
            const sys::Rect horizontal = placed(1), vertical = placed(2), sizeBox = placed(3), bar = placed(5);
            EXPECT_EQ(horizontal.left, h * 200 / 15) << when;
            EXPECT_EQ(horizontal.right, client.right - v) << when << ": room for the vertical bar";
            EXPECT_EQ(horizontal.top, client.bottom - h) << when;
            EXPECT_EQ(vertical.left, client.right - v) << when;
            EXPECT_EQ(vertical.bottom, client.bottom - h) << when;
            EXPECT_EQ(sizeBox.left, client.right - v) << when;
            EXPECT_EQ(bar.right, horizontal.left) << when;
            const std::int64_t style = sys::GetWindowLongValue(sys::GetDialogItemWindow(window, 3), sys::kLongStyle);
            EXPECT_EQ((style & sys::kScrollBarSizeGrip) != 0, !sys::IsZoomed(window)) << when;
        };
        check("restored");
        sys::SendWindowMessage(GetMdiClientWindow(), sys::kMessageMdiMaximize, window, 0);
        ASSERT_TRUE(sys::IsZoomed(window));
        check("maximized");
        sys::SendWindowMessage(GetMdiClientWindow(), sys::kMessageMdiRestore, window, 0);
        check("restored again");

        sys::MinMaxInfo info{};
        sys::SendWindowMessage(window, sys::kMessageGetMinMaxInfo, 0, reinterpret_cast<sys::LParam>(&info));
        EXPECT_GE(info.minTrackSize.x, h * 200 / 15 + v * 4);
        EXPECT_GE(info.minTrackSize.y, h * 4);
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItemWindow(sys::GetDialogItemWindow(window, 5), 6)), "Page:");
    });
    RunScript(std::move(steps));
}

// New windows cascade inside what the Tools palette (on the left) and the
// Measurements palette (at the bottom) leave of the client, one step further
// for each untitled window, wrapping after as many steps as a third holds.
TEST_F(DocumentWindowTest, NewWindowsCascadeClearOfTheShownPalettes) {
    std::vector<std::function<void()>> steps;
    std::vector<sys::Rect> placed;
    for (int i = 0; i < 2; i++) {
        NewDocumentSteps(steps);
        steps.push_back([&placed] {
            const sys::WindowHandle window = GetActiveDocumentWindow();
            ASSERT_NE(window, 0u);
            ASSERT_FALSE(sys::IsZoomed(window));
            const sys::Rect r = sys::GetWindowRect(window);
            const sys::Point p = sys::ScreenToClient(GetMdiClientWindow(), {r.left, r.top});
            placed.push_back({p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top});
        });
    }
    steps.push_back([&placed] {
        ASSERT_EQ(placed.size(), 2u);
        const ApplicationPreferences* preferences = GetApplicationPreferences();
        ASSERT_NE(preferences, nullptr);
        ASSERT_EQ(preferences->flags24 & 0x0030, 0x0030) << "both palettes shown by default";
        const sys::Rect client = sys::GetClientRect(GetMdiClientWindow());
        const sys::DialogBaseUnits base = sys::GetDialogBaseUnits(0);
        const int frameX = sys::GetSystemMetric(sys::kMetricFrameWidth);
        const int frameY = sys::GetSystemMetric(sys::kMetricFrameHeight);
        const int caption = sys::GetSystemMetric(sys::kMetricCaptionHeight);
        const int left = base.x * 14 / 4 + 2 * frameX, bottom = base.y * 19 / 8 + 1 + 2 * frameY;
        const int dy = frameY + caption - 1, dx = frameX + caption - 1;
        const int n = (client.bottom - bottom) / 3 / dy + 1;
        for (int w = 0; w < 2; w++) {
            const int k = w % n;
            EXPECT_EQ(placed[w].left, dx * k + left) << "window " << w;
            EXPECT_EQ(placed[w].top, dy * k) << "window " << w;
            EXPECT_EQ(placed[w].right, client.right + 5 * (k - n + 1)) << "window " << w;
            EXPECT_EQ(placed[w].bottom, client.bottom - bottom + 5 * (k - n + 1)) << "window " << w;
        }
    });
    RunScript(std::move(steps));
}

// A document's saved window rectangle is put back only where the
// framework's rule for document windows lets its caption be reached: not
// when the caption would lie in the room of the scroll bars.
TEST_F(DocumentWindowTest, ASavedPlacementIsRestoredOnlyWithItsCaptionReachable) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        const std::int16_t slot = CurrentDocumentSlot;
        DocumentRecord* record = GetDocumentRecord(slot);
        ASSERT_NE(record, nullptr);
        const sys::Rect area = sys::GetClientRect(GetMdiClientWindow());
        const int scrollBar = sys::GetSystemMetric(sys::kMetricHScrollHeight);
        auto* bytes = reinterpret_cast<std::uint8_t*>(&record->settings);
        const auto save = [&](int top) {
            const std::uint16_t state = 1 << 2;  // normal
            std::memcpy(bytes + 264, &state, 2);
            const std::int16_t rect[4] = {20, std::int16_t(top), 300, std::int16_t(top + 200)};
            const std::int16_t client[4] = {0, 0, std::int16_t(area.right + 50), std::int16_t(area.bottom + 50)};
            std::memcpy(bytes + 268, rect, sizeof rect);
            std::memcpy(bytes + 276, client, sizeof client);
        };
        const struct {
            int top;
            bool restored;
        } cases[] = {{40, true}, {area.bottom - scrollBar - 2, false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.top);
            sys::WindowPlacementInfo before;
            ASSERT_TRUE(sys::GetWindowPlacementInfo(window, &before));
            save(c.top);
            RestoreDocumentPlacement(window, slot);
            sys::WindowPlacementInfo after;
            ASSERT_TRUE(sys::GetWindowPlacementInfo(window, &after));
            if (c.restored) EXPECT_EQ(after.normalRect, (sys::Rect{20, c.top, 300, c.top + 200}));
            else EXPECT_EQ(after.normalRect, before.normalRect);
        }
    });
    RunScript(std::move(steps));
}

// Keys without a menu entry: F3 maximises the document window or restores
// it, Ctrl+Alt+V puts the keyboard into the view-percentage field with the
// whole field selected.
TEST_F(DocumentWindowTest, F3ZoomsTheWindowAndCtrlAltVTypesIntoTheViewField) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        ASSERT_FALSE(sys::IsZoomed(window));
        DispatchMenuCommand(kCommandZoomDocumentWindow);
        EXPECT_TRUE(sys::IsZoomed(window));
        DispatchMenuCommand(kCommandZoomDocumentWindow);
        EXPECT_FALSE(sys::IsZoomed(window));

        const sys::WindowHandle field = sys::GetDialogItemWindow(sys::GetDialogItemWindow(window, 5), 4);
        ASSERT_NE(field, 0u);
        DispatchMenuCommand(kCommandFocusViewField);
        EXPECT_EQ(sys::GetFocusWindow(), field);
        const sys::LResult selection = sys::SendWindowMessage(field, sys::kEditGetSel, 0, 0);
        EXPECT_EQ(selection & 0xFFFF, 0);
        EXPECT_EQ((selection >> 16) & 0xFFFF, static_cast<sys::LResult>(sys::GetWindowText(field).size()));
        sys::SetFocusWindow(window);
        // Shift+Esc: whatever the screen shows is drawn again at once.
        sys::UpdateWindow(window);
        const sys::Rect view = ViewRectOfCurrentDocument();
        const int x = (view.left + view.right) / 2, y = (view.top + view.bottom) / 2;
        const std::uint32_t drawn = Pixel(window, x, y);
        sys::FillWindowRects(window, {{x - 2, y - 2, x + 3, y + 3}}, 0x00FF00);
        ASSERT_NE(Pixel(window, x, y), drawn) << "scribbled over";
        DispatchMenuCommand(kCommandRepaintDocument);
        EXPECT_EQ(Pixel(window, x, y), drawn);
    });
    RunScript(std::move(steps));
}

std::vector<std::int16_t> gCallbacks;
std::uint32_t RecordCallbacks(void* record) {
    gCallbacks.push_back(static_cast<std::int16_t>(test_callbacks::CallbackIdOf(record)));
    return 0;
}

TEST_F(DocumentWindowTest, TheWindowMenuArrangesAndModulesHearOfActivation) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    NewDocumentSteps(steps);
    steps.push_back([] {
        test_callbacks::Subscribe({11, 12}, RecordCallbacks);
        const std::vector<sys::WindowHandle> windows = sys::GetChildWindows(GetMdiClientWindow());
        ASSERT_EQ(windows.size(), 2u);
        DispatchMenuCommand(kCommandTileVertically);
        const sys::Rect a = sys::GetWindowRect(windows[0]), b = sys::GetWindowRect(windows[1]);
        EXPECT_EQ(a.top, b.top) << "side by side";
        EXPECT_TRUE(a.right <= b.left || b.right <= a.left) << "without overlapping";

        gCallbacks.clear();
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageActivateApp, 0, 0);
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageActivateApp, 1, 0);
        EXPECT_EQ(gCallbacks, (std::vector<std::int16_t>{11, 12}));
    });
    RunScript(std::move(steps));
}

// The clipboard document's window: hidden until Show Clipboard, an MDI child
// in the viewer chain while shown (another program's copy redraws it and
// clears the program's own state), and hidden again by a second Show
// Clipboard while it is in front.
TEST_F(DocumentWindowTest, TheClipboardWindowFollowsTheSystemClipboard) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        const sys::WindowHandle hidden = GetClipboardHiddenWindow();
        ASSERT_NE(hidden, 0u);
        EXPECT_EQ(sys::GetWindowClassName(hidden), "ZVP Hidden");
        EXPECT_FALSE(sys::IsWindowVisible(hidden));
        EXPECT_EQ(sys::GetWindowWordValue(hidden, 0), 0x119);

        ClipboardContentState = 2;  // the program's own items
        DispatchMenuCommand(kCommandShowClipboard);
        const sys::WindowHandle shown = GetClipboardWindow();
        ASSERT_NE(shown, 0u);
        EXPECT_EQ(sys::GetWindowClassName(shown), "ZVP Clipboard");
        EXPECT_EQ(sys::GetWindowText(shown), "Clipboard");
        EXPECT_EQ(sys::GetParentWindow(shown), GetMdiClientWindow());
        EXPECT_EQ(sys::GetWindowWordValue(shown, 0), 0x119);
        EXPECT_FALSE(sys::IsWindow(hidden)) << "the slot has one window";
        EXPECT_EQ(ClipboardContentState, 2) << "joining the viewer chain is no change of the clipboard";
        const sys::Rect client = sys::GetClientRect(GetMdiClientWindow());
        const sys::Rect placed = sys::GetWindowRect(shown);
        const sys::Point topLeft = sys::ScreenToClient(GetMdiClientWindow(), {placed.left, placed.top});
        EXPECT_EQ(topLeft.y, client.bottom * 2 / 3 + 2) << "first shown across the lower third";

        // Another program copies text.
        sys::UpdateWindow(shown);
        ASSERT_TRUE(sys::OpenClipboard(0));
        sys::EmptyClipboard();
        const char text[] = "Copied elsewhere";
        sys::SetClipboardData(sys::kClipboardText, text, sizeof text);
        sys::CloseClipboard();
        EXPECT_EQ(ClipboardContentState, 0);
        EXPECT_FALSE(sys::GetUpdateRects(shown).empty()) << "the new content is drawn";
        sys::UpdateWindow(shown);
        int inked = 0;
        for (int y = 2; y < 22; y++)
            for (int x = 2; x < 150; x++) inked += Pixel(shown, x, y) != kWhite;
        EXPECT_GT(inked, 20) << "the text is drawn at the top left";
        EXPECT_EQ(Pixel(shown, 300, 60), kWhite) << "on the window's white";
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("clipboard_window.png"));
    });
    steps.push_back([] {
        const sys::WindowHandle shown = GetClipboardWindow();
        ASSERT_NE(shown, 0u);
        const sys::Rect before = sys::GetWindowRect(shown);
        DispatchMenuCommand(kCommandShowClipboard);
        EXPECT_FALSE(sys::IsWindow(shown)) << "a second Show Clipboard hides it while it is in front";
        EXPECT_EQ(GetClipboardWindow(), 0u);
        EXPECT_EQ(GetNextClipboardViewer(), 0u);
        const sys::WindowHandle hidden = GetClipboardHiddenWindow();
        ASSERT_NE(hidden, 0u);
        EXPECT_EQ(sys::GetWindowWordValue(hidden, 0), 0x119);
        const sys::Rect r = sys::GetWindowRect(hidden);
        EXPECT_EQ(r.right - r.left, 1);
        EXPECT_EQ(r.bottom - r.top, 1);
        // Shown again where it was.
        DispatchMenuCommand(kCommandShowClipboard);
        ASSERT_NE(GetClipboardWindow(), 0u);
        EXPECT_EQ(sys::GetWindowRect(GetClipboardWindow()), before);
    });
    RunScript(std::move(steps));
}

// What's This?: the mode holds the mouse, and the next menu command asks
// for help on its entry instead of running; a click ends the mode too.
TEST_F(DocumentWindowTest, WhatsThisModeExplainsTheNextCommandInsteadOfRunningIt) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        const sys::WindowHandle frame = GetFrameWindow();
        sys::SendWindowMessage(frame, sys::kMessageCommand, kCommandWhatsThis, 0);
        EXPECT_TRUE(IsContextHelpMode());
        EXPECT_EQ(sys::GetCaptureWindow(), frame);
        sys::SendWindowMessage(frame, sys::kMessageCommand, kCommandShowClipboard, 0);
        EXPECT_FALSE(IsContextHelpMode());
        EXPECT_EQ(sys::GetCaptureWindow(), 0u);
        EXPECT_EQ(GetClipboardWindow(), 0u) << "the command is explained, not run";

        sys::SendWindowMessage(frame, sys::kMessageCommand, kCommandWhatsThis, 0);
        ASSERT_TRUE(IsContextHelpMode());
        sys::SendWindowMessage(frame, sys::kMessageLeftButtonDown, 0, (200 << 16) | 200);
        EXPECT_FALSE(IsContextHelpMode());
        EXPECT_EQ(sys::GetCaptureWindow(), 0u);

        sys::SendWindowMessage(frame, sys::kMessageCommand, kCommandWhatsThis, 0);
        const sys::Rect before = sys::GetWindowRect(frame);
        sys::SendWindowMessage(frame, sys::kMessageSysCommand, sys::kSysCommandMinimize, 0);
        EXPECT_FALSE(sys::IsIconic(frame)) << "a system command is explained, not carried out";
        EXPECT_EQ(sys::GetWindowRect(frame), before);
        sys::SendWindowMessage(frame, sys::kMessageCommand, kCommandWhatsThis, 0);
        EXPECT_FALSE(IsContextHelpMode());

        sys::SendWindowMessage(frame, sys::kMessageCommand, kCommandShowClipboard, 0);
        EXPECT_NE(GetClipboardWindow(), 0u) << "out of the mode commands run again";
    });
    RunScript(std::move(steps));
}

// F1 on one of the program's windows with Shift held enters What's This?;
// without Shift it does not.
TEST_F(DocumentWindowTest, ShiftF1OnAWindowEntersWhatsThisMode) {
    auto askAbout = [](sys::WindowHandle window) {
        sys::HelpInfo info;
        info.contextType = sys::kHelpContextWindow;
        info.item = window;
        return sys::SendWindowMessage(GetFrameWindow(), sys::kMessageHelp, 0, reinterpret_cast<sys::LParam>(&info));
    };
    std::vector<std::function<void()>> steps;
    steps.push_back([askAbout] {
        EXPECT_EQ(askAbout(GetMdiClientWindow()), 1);
        EXPECT_FALSE(IsContextHelpMode());
        sys::InjectKey(sys::kKeyShift, true);
    });
    steps.push_back([askAbout] {
        EXPECT_EQ(askAbout(GetMdiClientWindow()), 1);
        EXPECT_TRUE(IsContextHelpMode());
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandWhatsThis, 0);
        EXPECT_FALSE(IsContextHelpMode());
        sys::InjectKey(sys::kKeyShift, false);
    });
    RunScript(std::move(steps));
}

// Another program's palette reaches the document windows at once and again
// when the program asks to realise its own; the program's own windows do
// not count as a change.
TEST_F(DocumentWindowTest, PaletteChangesOfOtherProgramsReachTheDocumentWindows) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        const sys::WindowHandle frame = GetFrameWindow();
        const sys::WindowHandle shown = ShowClipboardWindow();
        ASSERT_NE(shown, 0u);
        sys::UpdateWindow(shown);
        EXPECT_EQ(sys::SendWindowMessage(frame, sys::kMessagePaletteChanged, frame, 0), 0);
        EXPECT_TRUE(sys::GetUpdateRects(shown).empty()) << "the frame's own palette is no change";
        EXPECT_EQ(sys::SendWindowMessage(frame, sys::kMessageQueryNewPalette, 0, 0), 0);

        const sys::WindowHandle elsewhere = 0x7FFFFFF0;  // another program's window
        EXPECT_EQ(sys::SendWindowMessage(frame, sys::kMessagePaletteChanged, elsewhere, 0), 0);
        EXPECT_FALSE(sys::GetUpdateRects(shown).empty()) << "passed to the document windows";
        sys::UpdateWindow(shown);
        EXPECT_EQ(sys::SendWindowMessage(frame, sys::kMessageQueryNewPalette, 0, 0), 1);
        EXPECT_FALSE(sys::GetUpdateRects(shown).empty());
        EXPECT_EQ(sys::SendWindowMessage(frame, sys::kMessageQueryNewPalette, 0, 0), 0) << "the change was passed on";
    });
    RunScript(std::move(steps));
}

// A change of the system's settings makes the interface fonts again; the
// open document window still paints with them.
TEST_F(DocumentWindowTest, ASettingsChangeMakesTheInterfaceFontsAgain) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        const int before = GetInterfaceResources().lineHeight;
        EXPECT_EQ(sys::SendWindowMessage(GetFrameWindow(), sys::kMessageSettingChange, 0, 0), 0);
        const InterfaceResources& fonts = GetInterfaceResources();
        sys::LogicalFont record{};
        EXPECT_TRUE(sys::GetFontRecord(fonts.dialogFont, &record)) << "a live font";
        EXPECT_TRUE(sys::GetFontRecord(fonts.smallFont, &record));
        EXPECT_EQ(fonts.lineHeight, before);
        sys::InvalidateWindowRect(window, nullptr, true);
        sys::UpdateWindow(window);
        EXPECT_TRUE(sys::GetUpdateRects(window).empty());
    });
    RunScript(std::move(steps));
}

std::vector<std::string> gPrintedFiles;
std::string gLastOpened;
std::int16_t CheckAny(const FileDialogReply&) { return 0; }
std::int16_t OpenByName(const FileDialogReply& request, std::int16_t) {
    gLastOpened = fs::path(request.path).filename().string();
    return 0;
}
void PrintOpened() { gPrintedFiles.push_back(gLastOpened); }

TEST_F(DocumentWindowTest, TheProgramsOwnCommandLineWithPrintModeQuitsAfterPrinting) {
    SetCommandLineHandler(nullptr);  // the program's own processing, not the recording fixture's
    CommandLineServices services;
    services.checkDocumentFile = CheckAny;
    services.openDocumentWindow = OpenByName;
    services.printCurrentDocument = PrintOpened;
    SetCommandLineServices(services);
    std::ofstream(root / "a.qxd") << "x";
    std::ofstream(root / "r\u00e9 sum\u00e9.qxd") << "x";
    gPrintedFiles.clear();
    bool quitByFallback = false;
    Rec().onTick = [&](int tick) {
        if (tick < 20) return;
        quitByFallback = true;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    // A quoted name with a space and letters beyond ASCII is one file.
    const std::string line =
        "vennar /P " + (root / "a.qxd").string() + " \"" + (root / "r\u00e9 sum\u00e9.qxd").string() + "\"";
    EXPECT_EQ(Run(sys::Utf8ToUtf16(line)), 0);
    EXPECT_EQ(gPrintedFiles, (std::vector<std::string>{"a.qxd", "r\u00e9 sum\u00e9.qxd"}));
    EXPECT_FALSE(quitByFallback) << "the program quits by itself after printing its own command line";
    SetCommandLineServices({});
}

TEST_F(DocumentWindowTest, ACommandLineHandedOverWhileADialogIsUpOpensNothing) {
    SetCommandLineHandler(nullptr);
    CommandLineServices services;
    services.checkDocumentFile = CheckAny;
    services.openDocumentWindow = OpenByName;
    SetCommandLineServices(services);
    std::ofstream(root / "a.qxd") << "x";
    gLastOpened.clear();
    std::uint32_t beeps = 0;
    std::vector<std::function<void()>> steps;
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandNewDocument, 0); });
    steps.push_back([&] {
        ASSERT_TRUE(sys::IsDialogWindow(sys::GetActiveWindow()));
        beeps = sys::GetMessageBeepCount();
        const std::string line = "vennar " + (root / "a.qxd").string();
        ForwardCommandLine(GetFrameWindow(), sys::Utf8ToUtf16(line));
    });
    steps.push_back([&] {
        EXPECT_TRUE(gLastOpened.empty());
        EXPECT_GT(sys::GetMessageBeepCount(), beeps) << "refused with the exclamation beep";
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([&] {
        const std::string line = "vennar " + (root / "a.qxd").string();
        ForwardCommandLine(GetFrameWindow(), sys::Utf8ToUtf16(line));
    });
    steps.push_back([] { EXPECT_EQ(gLastOpened, "a.qxd") << "once the dialog is gone it opens"; });
    RunScript(std::move(steps));
    SetCommandLineServices({});
}

}  // namespace
}  // namespace e2e

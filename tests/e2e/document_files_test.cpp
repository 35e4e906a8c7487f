// The real program on the headless backend keeps its work in files: a
// saved document opens again in a later run with the same pixels, Revert
// to Saved goes back to the file, auto-save writes the companion file at its
// interval and a run that ended without closing the document restores it
// from that file, and backups are numbered with the newest five kept.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "editing/undo_state.h"
#include "files/document/document_file.h"
#include "files/document_opening.h"
#include "files/document_saving.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/page_numbering.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "page_points.h"
#include "platform/file_manager.h"
#include "platform/fixed.h"
#include "platform/message_parameters.h"
#include "plugins/host_state_entries.h"
#include "scripted_program.h"
#include "shell/auto_save.h"
#include "shell/command_dispatch.h"
#include "shell/command_line.h"
#include "shell/document_menus.h"
#include "shell/document_window.h"
#include "model/item_invalidation.h"
#include "text/composed_lines.h"
#include "text/composition_records.h"
#include "text/story.h"
#include "shell/frame_window.h"
#include "shell/preferences_dialogs.h"
#include "shell/revert_to_saved.h"
#include "shell/view_scrolling.h"
#include "system/dialogs/file_dialog.h"
#include "system/menu/menu.h"
#include "system/window/input.h"
#include "tests/callback_subscriber.h"
#include "text/style_records.h"
#include "text/undo_record.h"
#include "ui/alert_answers.h"
#include "ui/event_polling.h"
#include "ui/file_dialogs.h"
#include "ui/framework_errors.h"
#include "ui/menu_handle_table.h"
#include "ui/menu_utilities.h"
#include "ui/pending_error.h"

namespace e2e {
namespace {

std::vector<std::int16_t> gAlerts;
std::int16_t gAnswer = 1;
std::vector<std::int16_t> gMessageCodes;  // the error reporter's messages, by code
std::int16_t AnswerAlert(const AlertQuestion& question) {
    gAlerts.push_back(question.alertId);
    if (question.alertId == 0) gMessageCodes.push_back(question.code);
    return gAnswer;
}

class DocumentFilesProgramTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        previous = SetAlertAnswerHook(&AnswerAlert);
        gAlerts.clear();
        gAnswer = 1;
        folder = root / "work";
        fs::create_directories(folder);
    }
    void TearDown() override {
        SetAlertAnswerHook(previous);
        ScriptedProgramTest::TearDown();
    }
    static int CountItems() {
        int count = 0;
        for (std::int16_t spread = 1; spread <= CountViewSpreads(); spread++)
            for (ItemRecord* item = GetSpreadFirstItem(spread, false); item; item = GetNextItem(item, false)) count++;
        return count;
    }
    static void AddBoxes(int count) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        for (int i = 0; i < count; i++) {
            ItemRecord* item = AllocItemRecord(i % 2 ? kItemPictureBox : kItemPlain, true);
            ASSERT_NE(item, nullptr);
            item->kind = i % 2 ? kItemPictureBox : kItemPlain;
            item->shape = i % 3 == 2 ? kShapeOval : kShapeRectangle;
            const Fixed left = page.left + IntToFixed(72 + 120 * i), top = page.top + IntToFixed(90 + 30 * i);
            item->geometry.box = {top, left, top + IntToFixed(100), left + IntToFixed(80)};
            item->frameWidth = IntToFixed(2);
            item->frameColor = 1;  // black
            item->frameShade = 0x10000;
            item->itemNumber = ++CurrentDocument->settings.itemCounter;
            RelinkItemAfter(item, spread);
        }
        MarkDocumentModified();
        sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
    }
    static std::vector<std::uint32_t> WindowPixels() {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        // The same view in both runs (where a document opens its view is
        // the reader's).
        ScrollViewTo(600, 40);
        sys::InvalidateWindowRect(window, nullptr, true);
        sys::UpdateWindow(window);
        const sys::Rect client = sys::GetClientRect(window);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < client.bottom; y++)
            for (int x = 0; x < client.right; x++) pixels.push_back(Pixel(window, x, y));
        return pixels;
    }
    static std::string OutputPath(const char* name) {
        const fs::path output = fs::path(VENNAR_TEST_OUTPUT_DIR) / "document_files";
        fs::create_directories(output);
        return (output / name).string();
    }
    static FileDialogReply ReplyFor(const fs::path& path) {
        FileDialogReply reply{};
        EXPECT_TRUE(FillFileDialogReply(&reply, path.c_str(), nullptr));
        return reply;
    }
    static void TurnOnAutoSave(bool backups) {
        ApplicationPreferences* preferences = GetApplicationPreferences();
        ASSERT_NE(preferences, nullptr);
        preferences->flags216 = static_cast<std::uint16_t>((preferences->flags216 & 0x00F3) | kPreferenceAutoSave |
                                                           (backups ? kPreferenceAutoBackup : 0) | (5 << 8));
        preferences->autoSaveInterval = 3277;  // 0.05 minutes: 3 seconds
    }

    fs::path folder;
    AlertAnswerHook previous = nullptr;
};

TEST_F(DocumentFilesProgramTest, ASavedDocumentOpensInTheNextRunWithTheSamePixels) {
    const fs::path path = folder / "layout.ZVD";
    std::vector<std::uint32_t> saved;
    int items = 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        AddBoxes(4);
        // A line typed into the automatic text box.
        TextBoxRecord* box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        CurrentTool = kToolContent;
        const FixedRect& r = box->geometry.box;
        const sys::Point at = ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)});
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
    });
    steps.push_back([] {
        sys::SetFocusWindow(GetActiveDocumentWindow());
        for (char c : std::string("KEPT TEXT")) sys::InjectKeyStroke(c == ' ' ? sys::kKeySpace : c, c == ' ' ? 0 : 1);
    });
    steps.push_back([&] {
        items = CountItems();
        SelectItem(nullptr);  // no handles or caret in the picture
        saved = WindowPixels();
        ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
        EXPECT_EQ(GetDocumentWindowTitle(CurrentDocumentSlot), "layout.ZVD");
        std::uint16_t placement = 0;
        std::memcpy(&placement, reinterpret_cast<const std::uint8_t*>(&CurrentDocument->settings) + 264, 2);
        EXPECT_EQ((placement >> 2) & 3, 1) << "the window's state goes with the document";
        EXPECT_EQ(CurrentDocument->changeFlags, 0);
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("saved.png"));
    });
    RunScript(std::move(steps));
    ASSERT_TRUE(fs::exists(path));

    std::vector<std::function<void()>> again;
    again.push_back([&] {
        ASSERT_EQ(OpenDocumentWindow(ReplyFor(path), 2), 0);
    });
    again.push_back([&] {
        ASSERT_NE(GetActiveDocumentWindow(), 0u);
        EXPECT_EQ(GetDocumentWindowTitle(CurrentDocumentSlot), "layout.ZVD");
        EXPECT_EQ(CountItems(), items);
        const std::vector<std::uint32_t> opened = WindowPixels();
        EXPECT_EQ(opened.size(), saved.size());
        std::size_t differing = 0, first = opened.size();
        for (std::size_t i = 0; i < std::min(opened.size(), saved.size()); i++)
            if (opened[i] != saved[i] && differing++ == 0) first = i;
        EXPECT_EQ(differing, 0u) << "the reopened document looks as it did when saved; first difference at pixel "
                                 << first;
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("opened.png"));
        // Opening it again only brings it to the front.
        const std::int32_t windows = OpenDocumentWindowCount;
        EXPECT_EQ(OpenDocumentWindow(ReplyFor(path), 2), 0);
        EXPECT_EQ(OpenDocumentWindowCount, windows);
    });
    RunScript(std::move(again));
}

// Text drawn at 100 % and then at 50 % with Greek Below 7 pt is greeked
// there (6 pixels), and again when the document saved so opens.
TEST_F(DocumentFilesProgramTest, TextSavedAtFiftyPercentOpensGreeked) {
    const fs::path path = folder / "greeked.ZVD";
    auto greeked = [] {
        TextBoxRecord* box = FirstAutomaticBox();
        const LineRecord* lines = box ? GetBoxLines(box) : nullptr;
        if (!lines || box->lineCount == 0) return -1;
        return (lines[0].flags & kLineGreeked) ? 1 : 0;
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        TextBoxRecord* box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(InsertStoryBytes(box->content, 0, "Small print", 11), 0);
        CurrentDocument->settings.displayFlags |= 0x0800;  // Greek Below
        CurrentDocument->settings.greekBelow = IntToFixed(7);
        RecomposeAllText(true);
    });
    steps.push_back([&] {
        // Composed and drawn at 100 % first.
        sys::UpdateWindow(GetActiveDocumentWindow());
        EXPECT_EQ(greeked(), 0);
        DispatchMenuCommand(702);  // View > 50 %
    });
    steps.push_back([&] {
        sys::UpdateWindow(GetActiveDocumentWindow());
        EXPECT_EQ(greeked(), 1) << "6 pixels are below 7 points";
        ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
    });
    RunScript(std::move(steps));
    ASSERT_TRUE(fs::exists(path));
    std::vector<std::function<void()>> again;
    again.push_back([&] { ASSERT_EQ(OpenDocumentWindow(ReplyFor(path), 2), 0); });
    again.push_back([&] {
        ASSERT_NE(GetActiveDocumentWindow(), 0u);
        sys::UpdateWindow(GetActiveDocumentWindow());
        EXPECT_EQ(greeked(), 1) << "the reopened 6-pixel text is greeked";
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("greeked_reopened.png"));
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(again));
}

// What the reader finds about a document reaches the user: an old document
// says it must be reflowed, one from a newer version that it will be.
TEST_F(DocumentFilesProgramTest, OpeningAnOldOrNewerDocumentSaysSo) {
    struct Case {
        std::uint16_t creator;
        std::int16_t message;
    };
    const Case cases[] = {{1, 21}, {12, 90}};
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    const auto pathOf = [&](const Case& c) { return folder / ("creator" + std::to_string(c.creator) + ".ZVD"); };
    steps.push_back([&] {
        for (const Case& c : cases) {
            CurrentDocument->settings.documentVersion = c.creator;
            ASSERT_EQ(SaveDocumentToPath(pathOf(c).string()), 0);
        }
    });
    RunScript(std::move(steps));
    std::vector<std::function<void()>> again;
    again.push_back([&] {
        for (const Case& c : cases) {
            gMessageCodes.clear();
            ASSERT_EQ(OpenDocumentWindow(ReplyFor(pathOf(c)), 2), 0);
            EXPECT_EQ(gMessageCodes, std::vector<std::int16_t>{c.message}) << "creator " << c.creator;
            EXPECT_EQ(CurrentDocument->settings.documentVersion, c.creator < 2 ? 2 : 10);
        }
    });
    RunScript(std::move(again));
}

TEST_F(DocumentFilesProgramTest, AReopenedDocumentsWindowGoesWhereItWasSaved) {
    const fs::path path = folder / "placed.ZVD";
    sys::Rect where{};
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::MoveWindow(window, 40, 30, 700, 500, true);
        sys::WindowPlacementInfo placement;
        ASSERT_TRUE(sys::GetWindowPlacementInfo(window, &placement));
        where = placement.normalRect;
        ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
    });
    RunScript(std::move(steps));
    std::vector<std::function<void()>> again;
    again.push_back([&] {
        DocumentPreferences* defaults = GetDefaultDocumentPreferences();
        ASSERT_NE(defaults, nullptr);
        defaults->editFlags = static_cast<std::uint16_t>((defaults->editFlags & ~0x000C) | 0x0004);
        ASSERT_EQ(OpenDocumentWindow(ReplyFor(path), 2), 0);
        sys::WindowPlacementInfo placement;
        ASSERT_TRUE(sys::GetWindowPlacementInfo(GetActiveDocumentWindow(), &placement));
        EXPECT_EQ(placement.normalRect, where);
    });
    RunScript(std::move(again));
}

TEST_F(DocumentFilesProgramTest, RevertToSavedAsksAndGoesBackToTheFile) {
    const fs::path path = folder / "revert.ZVD";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBoxes(2);
        ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
        const int saved = CountItems();
        AddBoxes(1);
        gAnswer = kAlertButtonCancel;
        gAlerts.clear();
        RevertToSaved(0);
        EXPECT_EQ(gAlerts, std::vector<std::int16_t>{513});
        EXPECT_EQ(CountItems(), saved + 1) << "Cancel keeps the changes";
        gAnswer = kAlertButtonOk;
        RevertToSaved(0);
        EXPECT_EQ(CountItems(), saved) << "OK shows the saved state";
        EXPECT_EQ(CurrentDocument->changeFlags & 0x03, 0) << "the reading left it unchanged";
        AddBoxes(1);
        ASSERT_EQ(SaveDocument(), 0) << "the reverted document saves again";
        EXPECT_EQ(CountItems(), saved + 1);

        // A module that takes the command over: nothing happens here. One
        // that answers the question: no question, and the reader is quiet.
        static int takeOver;
        takeOver = 1;
        test_callbacks::Subscribe({kCallbackRevertCommand, kCallbackRevertQuestion}, [](void* record) -> std::uint32_t {
            const std::int32_t callback = test_callbacks::CallbackIdOf(record);
            auto* bytes = static_cast<std::uint8_t*>(record);
            if (callback == kCallbackRevertCommand && takeOver) bytes[9] = 1;
            if (callback == kCallbackRevertQuestion && !takeOver) {
                std::uint8_t* answer = nullptr;
                std::memcpy(&answer, bytes + 8, sizeof answer);
                *answer = 1;
            }
            return 0;
        });
        AddBoxes(1);
        gAlerts.clear();
        RevertToSaved(0);
        EXPECT_EQ(CountItems(), saved + 2) << "the module did the revert";
        EXPECT_TRUE(gAlerts.empty());
        takeOver = 0;
        RevertToSaved(0);
        EXPECT_EQ(CountItems(), saved + 1) << "the module answered OK";
        EXPECT_TRUE(gAlerts.empty()) << "no question asked";
        EXPECT_EQ(DocumentOpenFlags, 0) << "the reader's alerts are allowed again afterwards";
        for (std::int32_t id : {kCallbackRevertCommand, kCallbackRevertQuestion}) DeactivateSubscriptions(id, 0, 0xFFFF);
    });
    RunScript(std::move(steps));
}

// Revert to Saved as the user reaches it: the File menu's command, offered
// once the document has a file, asking first and reading the file again.
TEST_F(DocumentFilesProgramTest, TheRevertCommandOfTheFileMenuAsksAndGoesBackToTheFile) {
    const fs::path path = folder / "menu revert.ZVD";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        const auto offered = [] {
            AdjustMenus(0);
            return !(sys::GetMenuState(GetMainMenuBar(), kCommandRevertToSaved, sys::kMenuByCommand) &
                     (sys::kMenuGrayed | sys::kMenuDisabled));
        };
        AddBoxes(2);
        ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
        const int saved = CountItems();
        AddBoxes(1);
        EXPECT_TRUE(offered()) << "a changed document with a file can go back to it";
        gAnswer = kAlertButtonCancel;
        gAlerts.clear();
        DispatchMenuCommand(kCommandRevertToSaved);
        EXPECT_EQ(gAlerts, std::vector<std::int16_t>{513});
        EXPECT_EQ(CountItems(), saved + 1) << "Cancel keeps the changes";
        gAnswer = kAlertButtonOk;
        DispatchMenuCommand(kCommandRevertToSaved);
        EXPECT_EQ(CountItems(), saved) << "OK shows the saved state";
        EXPECT_EQ(CurrentDocument->changeFlags & 0x03, 0) << "the reading left it unchanged";
        AddBoxes(1);
        ASSERT_EQ(SaveDocument(), 0) << "the reverted document saves again";
        EXPECT_EQ(CountItems(), saved + 1);
    });
    RunScript(std::move(steps));
}

TEST_F(DocumentFilesProgramTest, AutoSaveWritesItsCopyAndAnInterruptedRunRestoresIt) {
    const fs::path path = folder / "report.ZVD", copy = folder / "report.ASV", kept = folder / "kept.ASV";
    int manual = 0, automatic = 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        TurnOnAutoSave(false);
        AddBoxes(2);
        ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
        manual = CountItems();
        AddBoxes(1);  // changed after the manual save
        automatic = CountItems();
        CurrentDocument->autoSaveState[2] = 0;
    });
    // Three seconds an interval (180 ticks); the user at work, so the
    // second whole interval is awaited. The clock is the test's: the
    // reference time is set back instead.
    for (std::uint32_t elapsed : {0u, 100u, 200u, 300u}) {
        steps.push_back([elapsed] {
            CurrentDocument->autoSaveState[0] = GetTickCount60() - elapsed;
            LastDocumentKeystrokeTicks = GetTickCount60();
        });
        steps.push_back([&, elapsed] { EXPECT_FALSE(fs::exists(copy)) << "not yet after " << elapsed << " ticks"; });
    }
    steps.push_back([] { CurrentDocument->autoSaveState[0] = GetTickCount60() - 370; });
    steps.push_back([] {});
    steps.push_back([&] {
        ASSERT_TRUE(fs::exists(copy)) << "auto-saved at its interval";
        EXPECT_TRUE(HasAutoSaveFile(CurrentDocumentSlot));
        // What a killed process leaves: the copy stays (closing would delete
        // it), and the document file holds the manual save.
        fs::copy_file(copy, kept);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
    EXPECT_FALSE(fs::exists(copy)) << "closing the document deletes its copy";
    fs::rename(kept, copy);

    std::vector<std::function<void()>> again;
    again.push_back([&] {
        gAlerts.clear();
        ASSERT_EQ(OpenDocumentWindow(ReplyFor(path), 2), 0);
        EXPECT_EQ(gAlerts, std::vector<std::int16_t>{kDialogAutoSaveRestores});
        EXPECT_EQ(GetDocumentWindowTitle(CurrentDocumentSlot), "report.ZVD");
        EXPECT_EQ(CountItems(), automatic) << "the state of the last auto-save";
        EXPECT_TRUE(IsReadFromAutoSaveFile(CurrentDocumentSlot));
        // Alt: back to the last auto-save, the copy stays.
        EventModifiers = kModifierAlt;
        RevertToSaved(0);
        EventModifiers = 0;
        EXPECT_EQ(CountItems(), automatic);
        EXPECT_TRUE(fs::exists(copy));
        // Without Alt: the last manual save, and the copy is gone.
        RevertToSaved(0);
        EXPECT_EQ(CountItems(), manual);
        EXPECT_FALSE(fs::exists(copy));
    });
    RunScript(std::move(again));
}

// What the first run of the test below sends its parent once it has
// auto-saved: the item counts of the manual save and of the auto-save, and
// its own temporary folder.
struct KilledRunReport {
    std::int32_t manual = -1, automatic = -1;
    char root[256] = {};
};

// The first run of ARunKilledAfterAnAutoSaveIsRecoveredInTheNext, in a
// process of its own that the test starts and kills: saved, changed,
// auto-saved, then waiting with the document open.
TEST_F(DocumentFilesProgramTest, KilledRunFirstPart) {
    const char* where = std::getenv("VENNAR_E2E_KILLED_RUN");
    const char* channel = std::getenv("VENNAR_E2E_KILLED_REPORT");
    if (!where || !channel) GTEST_SKIP() << "started by ARunKilledAfterAnAutoSaveIsRecoveredInTheNext";
    const int report = std::atoi(channel);
    const fs::path path = fs::path(where) / "killed.ZVD", copy = fs::path(where) / "killed.ASV";
    KilledRunReport counts;
    std::snprintf(counts.root, sizeof counts.root, "%s", root.c_str());
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        TurnOnAutoSave(false);
        AddBoxes(2);
        ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
        counts.manual = CountItems();
        AddBoxes(3);
        counts.automatic = CountItems();
        CurrentDocument->autoSaveState[2] = 0;
        CurrentDocument->autoSaveState[0] = GetTickCount60() - 370;
    });
    steps.push_back([] {});
    steps.push_back([&] {
        ASSERT_TRUE(fs::exists(copy) && HasAutoSaveFile(CurrentDocumentSlot)) << "auto-saved";
        ASSERT_EQ(write(report, &counts, sizeof counts), static_cast<ssize_t>(sizeof counts));
        for (;;) pause();
    });
    RunScript(std::move(steps));
}

// A run really killed (SIGKILL) after its last auto-save: the next run
// offers the auto-saved state of the document (531), or, with the
// document's own file gone, offers the auto-save copy as the document
// (532); either way the document recovered is the one auto-saved, and it
// saves as the document.
TEST_F(DocumentFilesProgramTest, ARunKilledAfterAnAutoSaveIsRecoveredInTheNext) {
    struct Case {
        const char* what;
        bool documentGone;
        std::int16_t dialog;
    };
    for (const Case& c : {Case{"document kept", false, kDialogAutoSaveRestores},
                          Case{"document gone", true, kDialogAutoSaveOrphan}}) {
        SCOPED_TRACE(c.what);
        const fs::path path = folder / "killed.ZVD", copy = folder / "killed.ASV";
        fs::remove(path);
        fs::remove(copy);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        // The first run is this program again, started afresh (a forked copy
        // of a running program may hang on a lock another thread held).
        setenv("VENNAR_E2E_KILLED_RUN", folder.c_str(), 1);
        setenv("VENNAR_E2E_KILLED_REPORT", std::to_string(report[1]).c_str(), 1);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            execl("/proc/self/exe", "test_e2e", "--gtest_filter=DocumentFilesProgramTest.KilledRunFirstPart",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        unsetenv("VENNAR_E2E_KILLED_RUN");
        unsetenv("VENNAR_E2E_KILLED_REPORT");
        close(report[1]);
        KilledRunReport counts;
        const bool reported = read(report[0], &counts, sizeof counts) == static_cast<ssize_t>(sizeof counts);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(report[0]);
        if (counts.root[0] == '/') fs::remove_all(counts.root);
        ASSERT_TRUE(reported) << "the first run ended before its auto-save, status " << status;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_TRUE(fs::exists(copy)) << "the killed run leaves its auto-save copy";
        ASSERT_GT(counts.automatic, counts.manual);
        const int automatic = counts.automatic;
        if (c.documentGone) fs::remove(path);

        std::vector<std::function<void()>> again;
        again.push_back([&] {
            gAlerts.clear();
            gAnswer = kAlertButtonOk;
            ASSERT_EQ(OpenDocumentWindow(ReplyFor(c.documentGone ? copy : path), 2), 0);
            EXPECT_EQ(gAlerts, std::vector<std::int16_t>{c.dialog});
            EXPECT_EQ(GetDocumentWindowTitle(CurrentDocumentSlot), "killed.ZVD");
            EXPECT_EQ(CountItems(), automatic) << "the state of the last auto-save";
            AddBoxes(1);
            ASSERT_EQ(SaveDocument(), 0);
        });
        RunScript(std::move(again));
        EXPECT_FALSE(fs::exists(copy)) << "the recovered document saved into its own file";
        std::vector<std::function<void()>> third;
        third.push_back([&] {
            gAlerts.clear();
            ASSERT_EQ(OpenDocumentWindow(ReplyFor(path), 2), 0);
            EXPECT_TRUE(gAlerts.empty());
            EXPECT_EQ(CountItems(), automatic + 1) << "the recovered work and the change after it";
        });
        RunScript(std::move(third));
    }
}

// File > Save as and File > Open through their dialogs, as the user works:
// the document saved under the name typed; a damaged file chosen in Open is
// refused with its message (70, "Bad file format.", for a damaged version;
// the end-of-file error for a file cut short), opens no window and changes
// nothing, neither the file nor the document already open.
TEST_F(DocumentFilesProgramTest, SaveAsAndOpenWorkThroughTheirDialogsAndADamagedFileOpensNothing) {
    const fs::path path = folder / "dialogs.ZVD";
    struct Damage {
        const char* name;
        std::function<void(std::string&)> damage;
        std::int16_t message;
    };
    const Damage damages[] = {
        {"version.ZVD", [](std::string& b) { b.replace(8, 4, 4, '\xFF'); }, kMessageBadFileFormat},
        {"short.ZVD", [](std::string& b) { b.resize(b.size() / 2); }, kErrorEndOfFile},
    };
    int items = 0;
    std::int32_t windows = 0;
    std::vector<std::string> damagedBytes;
    auto typeIntoFileDialog = [](const fs::path& chosen, const char* title) {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), title);
        sys::SetDialogItemText(dialog, sys::kFileNameEditId, chosen.string());
        sys::InjectKeyStroke(sys::kKeyReturn);
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBoxes(3);
        items = CountItems();
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandSaveAs, 0);
    });
    steps.push_back([&] { typeIntoFileDialog(path, "Save As"); });
    steps.push_back([&] {
        ASSERT_TRUE(fs::exists(path)) << "saved under the name typed";
        EXPECT_EQ(GetDocumentWindowTitle(CurrentDocumentSlot), "dialogs.ZVD");
        EXPECT_EQ(CurrentDocument->changeFlags, 0);
        for (const Damage& d : damages) {
            std::string bytes = ReadAll(path);
            d.damage(bytes);
            std::ofstream(folder / d.name, std::ios::binary) << bytes;
            damagedBytes.push_back(ReadAll(folder / d.name));
        }
        windows = OpenDocumentWindowCount;
    });
    for (std::size_t i = 0; i < std::size(damages); i++) {
        const Damage& d = damages[i];
        steps.push_back([&] {
            gMessageCodes.clear();
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandOpen, 0);
        });
        steps.push_back([&] { typeIntoFileDialog(folder / d.name, "Open"); });
        steps.push_back([&, i] {
            EXPECT_EQ(gMessageCodes, std::vector<std::int16_t>{d.message}) << d.name;
            EXPECT_EQ(OpenDocumentWindowCount, windows) << "no window for " << d.name;
            EXPECT_EQ(ReadAll(folder / d.name), damagedBytes[i]) << d.name << " is left as it was";
            EXPECT_EQ(GetDocumentWindowTitle(CurrentDocumentSlot), "dialogs.ZVD");
            EXPECT_EQ(CountItems(), items);
            EXPECT_EQ(CurrentDocument->changeFlags, 0);
        });
    }
    RunScript(std::move(steps));
    EXPECT_TRUE(ScratchFolderEmpty()) << "the refused files left nothing in the scratch folder";

    // In a fresh run, Open shows the saved document.
    std::vector<std::function<void()>> again;
    again.push_back([&] {
        windows = OpenDocumentWindowCount;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandOpen, 0);
    });
    again.push_back([&] { typeIntoFileDialog(path, "Open"); });
    again.push_back([&] {
        EXPECT_EQ(OpenDocumentWindowCount, windows + 1);
        EXPECT_EQ(GetDocumentWindowTitle(CurrentDocumentSlot), "dialogs.ZVD");
        EXPECT_EQ(CountItems(), items);
    });
    RunScript(std::move(again));
}

// Revert empties the document before it reads it again: nothing of it is
// left to undo, and the menus that list its style sheets are built again
// from what was read.
TEST_F(DocumentFilesProgramTest, RevertBuildsTheDocumentMenusAgain) {
    const fs::path path = folder / "menus.ZVD";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBoxes(1);
        ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
        const sys::MenuHandle menu = GetMenuSlot(kMenuSlotParagraphStyleSheet);
        RebuildDocumentMenus();
        const int sheets = sys::GetMenuItemCount(menu);
        // A style sheet added after the save, as the Style Sheets dialog
        // would (which has the menus built again).
        Handle table = CurrentDocument->paragraphStyles;
        const std::int32_t size = GetHandleSize(table);
        ASSERT_GE(size, static_cast<std::int32_t>(sizeof(ParaStyleRecord)));
        ASSERT_TRUE(ResizeHandle(table, size + static_cast<std::int32_t>(sizeof(ParaStyleRecord))));
        ParaStyleRecord added = DerefHandleAs<ParaStyleRecord>(table)[0];
        std::strcpy(added.header.name, "Added");
        added.tabs = kNoHandle;
        added.tabCount = 0;
        std::memcpy(DerefHandleAs<std::uint8_t>(table) + size, &added, sizeof added);
        ForgetDocumentMenus(CurrentDocumentSlot);
        RebuildDocumentMenus();
        ASSERT_EQ(sys::GetMenuItemCount(menu), sheets + 1);
        // An item change Undo could take back: its item goes with the revert.
        ItemRecord* item = GetSpreadFirstItem(1, false);
        ASSERT_NE(item, nullptr);
        SelectItem(item);
        ItemChangeSubKind = -kItemChangePlain;
        PrepareUndo(kUndoItemChange);
        ASSERT_EQ(UndoState.recorded, kUndoItemChange);
        gAnswer = kAlertButtonOk;
        RevertToSaved(0);
        RebuildDocumentMenus();
        EXPECT_EQ(sys::GetMenuItemCount(menu), sheets) << "the style sheet menu lists the style sheets read";
        EXPECT_EQ(UndoState.recorded, kUndoNothing) << "nothing of the emptied document is left to undo";

        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Modules learn through host functions 518 and 519 that a document window
// was made or a document read again by Revert to Saved, and reset the flag.
TEST_F(DocumentFilesProgramTest, ModulesLearnOfNewWindowsAndRevertedDocuments) {
    Handle table = AllocateHandleClear(kHostApiTableBytes);
    ASSERT_NE(table, kNoHandle);
    FillHostApiTable(table);
    const auto* slots = DerefHandleAs<HostFunctionAddress>(table);
    const auto get = reinterpret_cast<std::uint32_t (*)(std::uint8_t*)>(slots[kHostGetWindowListChanged - kFirstHostFunctionNumber]);
    const auto set = reinterpret_cast<std::uint32_t (*)(std::uint32_t)>(slots[kHostSetWindowListChanged - kFirstHostFunctionNumber]);
    FreeHandle(table);
    ASSERT_NE(get, nullptr);
    ASSERT_NE(set, nullptr);
    const auto flag = [get] {
        std::uint8_t value = 0xEE;
        EXPECT_EQ(get(&value), 0u);
        return value;
    };
    const fs::path path = folder / "loaded.ZVD";
    std::vector<std::function<void()>> steps;
    steps.push_back([&] { EXPECT_EQ(set(0), 0u); });
    NewDocumentSteps(steps);
    steps.push_back([&] {
        EXPECT_EQ(flag(), 1) << "a new window";
        EXPECT_EQ(get(nullptr), kFrameworkNullResult);
        AddBoxes(1);
        ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
        EXPECT_EQ(set(0), 0u);
        EXPECT_EQ(flag(), 0);
        gAnswer = kAlertButtonOk;
        RevertToSaved(0);
        EXPECT_EQ(flag(), 1) << "the document read again";
        EXPECT_EQ(set(0x200), 0u);
        EXPECT_EQ(flag(), 0) << "only the low byte is the value";
        EXPECT_EQ(set(2), 0u);
        EXPECT_EQ(flag(), 1);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The colours a document was given are in its file: it opens with them,
// and Revert to Saved gives back the colours saved.
TEST_F(DocumentFilesProgramTest, ADocumentsColoursAreSavedWithIt) {
    const fs::path path = folder / "colours.ZVD";
    std::int32_t saved = 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        const ColorId added = AddNewColor(CurrentDocument->colorList);
        ASSERT_FALSE(added & kColorIdEndBit);
        saved = CountColors(CurrentDocument->colorList, 0);
        ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
        ASSERT_FALSE(AddNewColor(CurrentDocument->colorList) & kColorIdEndBit);
        gAnswer = kAlertButtonOk;
        RevertToSaved(0);
        EXPECT_EQ(CountColors(CurrentDocument->colorList, 0), saved) << "the colour added after the save goes";
        EXPECT_TRUE(IsColorInList(CurrentDocument->colorList, added));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
    std::vector<std::function<void()>> again;
    again.push_back([&] {
        ASSERT_EQ(OpenDocumentWindow(ReplyFor(path), 2), 0);
        EXPECT_EQ(CountColors(CurrentDocument->colorList, 0), saved) << "the reopened document has its colours";
    });
    RunScript(std::move(again));
}

// While a modal dialog is up the auto-save passes over the document it was
// opened on, and saves it once the dialog is gone; the others are saved meanwhile.
TEST_F(DocumentFilesProgramTest, AutoSaveLeavesTheCurrentDocumentAloneWhileAModalDialogIsUp) {
    const fs::path first = folder / "first.ZVD", second = folder / "second.ZVD";
    const fs::path firstCopy = folder / "first.ASV", secondCopy = folder / "second.ASV";
    std::int16_t firstSlot = -1, secondSlot = -1;
    sys::WindowHandle dialog = 0;
    auto due = [&] {
        for (std::int16_t slot : {firstSlot, secondSlot}) {
            DocumentRecord* record = GetDocumentRecord(slot);
            record->autoSaveState[0] = GetTickCount60() - 370;  // two intervals of 3 seconds
            record->autoSaveState[2] = 0;
        }
        LastDocumentKeystrokeTicks = GetTickCount60();
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        TurnOnAutoSave(false);
        firstSlot = CurrentDocumentSlot;
        ASSERT_EQ(SaveDocumentToPath(first.string()), 0);
        AddBoxes(1);
    });
    NewDocumentSteps(steps);
    steps.push_back([&] {
        secondSlot = CurrentDocumentSlot;
        ASSERT_NE(secondSlot, firstSlot);
        ASSERT_EQ(SaveDocumentToPath(second.string()), 0);
        AddBoxes(1);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandDocumentPreferences, 0);
    });
    steps.push_back([&] {
        dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        ASSERT_FALSE(sys::IsWindowEnabled(GetFrameWindow())) << "the modal dialog holds the program";
        EXPECT_EQ(CurrentDocumentSlot, secondSlot);
        due();
    });
    steps.push_back([] {});
    steps.push_back([&] {
        EXPECT_TRUE(fs::exists(firstCopy)) << "the other document is saved";
        EXPECT_FALSE(fs::exists(secondCopy)) << "not the one the dialog is open on";
        EXPECT_EQ(CurrentDocumentSlot, secondSlot);
        sys::PostWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked),
                               sys::GetDialogItem(dialog, sys::kIdCancel));
    });
    steps.push_back([&] {
        ASSERT_TRUE(sys::IsWindowEnabled(GetFrameWindow()));
        due();
    });
    steps.push_back([] {});
    steps.push_back([&] {
        EXPECT_TRUE(fs::exists(secondCopy)) << "saved once the dialog is gone";
        for (std::int16_t slot : {firstSlot, secondSlot}) GetDocumentRecord(slot)->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(DocumentFilesProgramTest, AnAutoSaveCopyWhoseDocumentIsGoneIsOfferedAsTheDocument) {
    const fs::path path = folder / "lost.ZVD", copy = folder / "lost.ASV";
    int items = 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBoxes(2);
        ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
        items = CountItems();
    });
    RunScript(std::move(steps));
    fs::rename(path, copy);
    std::vector<std::function<void()>> again;
    again.push_back([&] {
        gAnswer = kAlertButtonCancel;
        gAlerts.clear();
        EXPECT_EQ(OpenDocumentWindow(ReplyFor(copy), 2), kResultUserCancelled);
        EXPECT_EQ(gAlerts, std::vector<std::int16_t>{kDialogAutoSaveOrphan});
        EXPECT_TRUE(fs::exists(copy));
        gAnswer = kAlertButtonOk;
        ASSERT_EQ(OpenDocumentWindow(ReplyFor(copy), 2), 0);
        EXPECT_TRUE(fs::exists(path));
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_EQ(CountItems(), items);
    });
    RunScript(std::move(again));
}

TEST_F(DocumentFilesProgramTest, ATemplateOpensAsUntitledCopiesNamedInTurn) {
    const fs::path path = folder / "letter.ZVT";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBoxes(1);
        ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
    });
    RunScript(std::move(steps));
    std::vector<std::function<void()>> again;
    again.push_back([&] {
        FileDialogReply reply = ReplyFor(path);
        reply.fileType = MakeFourCharCode("ZVT\0");
        std::vector<std::string> titles;
        for (int i = 0; i < 2; i++) {
            ASSERT_EQ(OpenDocumentWindow(reply, 2), 0);
            titles.push_back(GetDocumentWindowTitle(CurrentDocumentSlot));
            EXPECT_TRUE(CurrentDocument->documentFlags & kDocumentFlagNoFile) << "untitled";
            EXPECT_TRUE(IsTemplateCopy(CurrentDocumentSlot));
        }
        ASSERT_EQ(titles.size(), 2u);
        EXPECT_NE(titles[0], titles[1]);
        EXPECT_EQ(titles[0].rfind("Document", 0), 0u) << titles[0];
        EXPECT_EQ(titles[1].rfind("Document", 0), 0u) << titles[1];
        EXPECT_TRUE(fs::exists(path)) << "the template itself is untouched";
        for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) {
            if (IsDocumentSlotInUse(slot)) GetDocumentRecord(slot)->changeFlags = 0;
        }
    });
    RunScript(std::move(again));
    EXPECT_TRUE(ScratchFolderEmpty()) << "the copies go when their windows close";
}

TEST_F(DocumentFilesProgramTest, ASaveFailingAtAnyWriteLeavesTheSavedFileAndTheDocumentSavable) {
    const fs::path path = folder / "careful.ZVD";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBoxes(2);
        ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
        const std::string before = ReadAll(path);
        AddBoxes(2);
        int failures = 0;
        for (int failAt = 0; failAt < 400; failAt++) {
            FailFileTransfersAfter(failAt, 1, ENOSPC);
            const std::int16_t result = SaveDocument();
            FailFileTransfersAfter(0, 0, 0);
            if (result == 0) break;
            failures++;
            ASSERT_EQ(result, kErrorDiskFull) << failAt;
            ASSERT_EQ(ReadAll(path), before) << "the saved file is untouched after a failure at write " << failAt;
        }
        EXPECT_GT(failures, 3);
        EXPECT_NE(ReadAll(path), before) << "the document saved in the end";
        EXPECT_EQ(CurrentDocument->changeFlags, 0);
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path(), path) << "nothing left beside the document";
    });
    RunScript(std::move(steps));
}

TEST_F(DocumentFilesProgramTest, SavesKeepTheFiveNewestBackups) {
    const fs::path path = folder / "book.ZVD";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        TurnOnAutoSave(true);
        ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
        for (int save = 1; save <= 7; save++) {
            AddBoxes(1);
            ASSERT_EQ(SaveDocument(), 0) << save;
        }
    });
    RunScript(std::move(steps));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"book.ZVD", "book3.ZVD", "book4.ZVD", "book5.ZVD", "book6.ZVD",
                                               "book7.ZVD"}));
}

}  // namespace
}  // namespace e2e

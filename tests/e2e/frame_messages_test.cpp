// The frame's answers to changes around the program: installed fonts that
// change (at once while the program is in front, otherwise once when it is
// activated or painted), a display change, and a click on the menu bar in
// What's This? mode, which opens the menu so that its entry is explained;
// the work of its tick, the menu entries it draws, and what moving a
// document window changes.
#include <gtest/gtest.h>

#include <vector>

#include "model/document.h"
#include "model/preference_records.h"
#include "platform/memory.h"
#include "platform/printer_access.h"
#include "platform/startup.h"
#include "scripted_program.h"
#include "shell/clipboard_window.h"
#include "shell/command_dispatch.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "shell/menu_adjustment.h"
#include "shell/startup_tables.h"
#include "system/draw/draw.h"
#include "system/ipc/single_instance.h"
#include "system/menu/menu_tracking.h"
#include "ui/current_event.h"
#include "ui/menu_utilities.h"
#include "ui/owner_drawn_menus.h"
#include "ui/palette.h"

namespace e2e {
namespace {

int gPaletteFontChanges = 0;
sys::LResult CountingPalette(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (message == sys::kMessageFontChange) gPaletteFontChanges++;
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

bool FontChangeQueued(sys::WindowHandle frame) {
    sys::QueuedMessage m;
    return sys::PeekWindowMessage(&m, frame, sys::kMessageFontChange, sys::kMessageFontChange, sys::kPeekNoRemove);
}

std::uint16_t DocumentFlags() {
    const sys::WindowHandle window = GetActiveDocumentWindow();
    const DocumentRecord* record =
        GetDocumentRecord(static_cast<std::int16_t>(sys::GetWindowWordValue(window, 0) & 0xFF));
    return record ? record->documentFlags : 0;
}

void ClearVerifyFonts() {
    const sys::WindowHandle window = GetActiveDocumentWindow();
    if (DocumentRecord* record = GetDocumentRecord(static_cast<std::int16_t>(sys::GetWindowWordValue(window, 0) & 0xFF)))
        record->documentFlags = static_cast<std::uint16_t>(record->documentFlags & ~kWindowFlagVerifyFonts);
}

DocumentRecord* ActiveDocument() {
    const sys::WindowHandle window = GetActiveDocumentWindow();
    if (window == 0) return nullptr;
    return GetDocumentRecord(static_cast<std::int16_t>(sys::GetWindowWordValue(window, 0) & 0xFF));
}

class FrameMessageTest : public ScriptedProgramTest {};

TEST_F(FrameMessageTest, AFontChangeIsAppliedOnceWhileTheProgramIsInFront) {
    sys::WindowHandle palette = 0, elsewhere = 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        const sys::WindowHandle frame = GetFrameWindow();
        palette = CreatePaletteWindow(GetProgramInstance(), 0, frame, CountingPalette, 1);
        ASSERT_NE(palette, 0u);
        sys::SetActiveWindow(frame);
        ASSERT_EQ(sys::GetActiveWindow(), frame);
        gPaletteFontChanges = 0;
        ClearVerifyFonts();

        // In front: applied at once, and the changes already queued are the same news.
        sys::PostWindowMessage(frame, sys::kMessageFontChange, 0, 0);
        sys::PostWindowMessage(frame, sys::kMessageFontChange, 0, 0);
        sys::SendWindowMessage(frame, sys::kMessageFontChange, 0, 0);
        EXPECT_EQ(gPaletteFontChanges, 1);
        EXPECT_FALSE(FontChangeQueued(frame));
        EXPECT_FALSE(DocumentFlags() & kWindowFlagVerifyFonts) << "no font of the document went missing";

        // Another program in front: nothing until the frame is activated again.
        elsewhere = sys::CreateWindowWithClass(0, kPaletteClass, "Elsewhere", sys::kStylePopup | sys::kStyleVisible,
                                               0, 0, 50, 50, 0, 0, GetProgramInstance(), nullptr);
        ASSERT_NE(elsewhere, 0u);
        sys::SetActiveWindow(elsewhere);
        ASSERT_NE(sys::GetActiveWindow(), frame);
        gPaletteFontChanges = 0;
        ClearVerifyFonts();
        sys::SendWindowMessage(frame, sys::kMessageFontChange, 0, 0);
        sys::SendWindowMessage(frame, sys::kMessageFontChange, 0, 0);
        EXPECT_EQ(gPaletteFontChanges, 0);
        EXPECT_FALSE(DocumentFlags() & kWindowFlagVerifyFonts);
        sys::SendWindowMessage(frame, sys::kMessageActivate, 1, 0);
        EXPECT_EQ(gPaletteFontChanges, 1) << "two changes, one rebuild";
        EXPECT_FALSE(DocumentFlags() & kWindowFlagVerifyFonts);
        sys::SendWindowMessage(frame, sys::kMessageActivate, 1, 0);
        EXPECT_EQ(gPaletteFontChanges, 1) << "nothing is pending any more";

        // A paint applies a pending change as well.
        sys::SetActiveWindow(elsewhere);
        ASSERT_NE(sys::GetActiveWindow(), frame);
        sys::SendWindowMessage(frame, sys::kMessageFontChange, 0, 0);
        EXPECT_EQ(gPaletteFontChanges, 1);
        sys::InvalidateWindowRect(frame, nullptr, false);
        sys::UpdateWindow(frame);
        EXPECT_EQ(gPaletteFontChanges, 2);
        sys::DestroyWindow(elsewhere);
        sys::DestroyWindow(palette);
        sys::SetActiveWindow(frame);
    });
    RunScript(std::move(steps));
}

// A palette holding the focus stands in front of the document for the
// menus: the document stays current for the palette's work, the menus take
// the rules without a document (no Item or Style menu) and Cut, Copy and
// Delete are offered for the palette's field. A click on the frame takes the
// palette's activation away, and the document's own rules come back.
TEST_F(FrameMessageTest, APaletteInFrontKeepsTheDocumentCurrentAndOffersItsEditEntries) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        const sys::WindowHandle frame = GetFrameWindow();
        const std::int16_t slot = CurrentDocumentSlot;
        ASSERT_GE(slot, 0);
        const sys::WindowHandle palette = CreatePaletteWindow(GetProgramInstance(), 0, frame, nullptr, 1);
        ASSERT_NE(palette, 0u);
        sys::ShowWindow(palette, sys::kShowNormal);
        sys::SetActiveWindow(palette);
        SetFocusedPaletteWindow(palette);
        const auto greyed = [](std::uint32_t id) {
            return (sys::GetMenuState(GetMainMenuBar(), id, sys::kMenuByCommand) & sys::kMenuGrayed) != 0;
        };
        AdjustMenus(0);
        EXPECT_EQ(CurrentDocumentSlot, slot) << "the palette works on the document behind it";
        EXPECT_EQ(GetLastAppliedMenuMask(), 0x1E3u);
        for (std::uint32_t id : {203u, 204u, 207u}) EXPECT_FALSE(greyed(id)) << id;
        EXPECT_TRUE(greyed(201));
        EXPECT_TRUE(greyed(208));

        // The frame clicked: the palette is deactivated, the document's rules apply.
        sys::SendWindowMessage(frame, sys::kMessageMouseActivate, static_cast<sys::WParam>(frame), 0);
        SetFocusedPaletteWindow(0);
        sys::SetActiveWindow(frame);
        AdjustMenus(0);
        EXPECT_EQ(CurrentDocumentSlot, slot);
        EXPECT_TRUE(GetLastAppliedMenuMask() & 0x10u) << "the Page menu of the document";
        sys::DestroyWindow(palette);
    });
    RunScript(std::move(steps));
}

// Printers may have changed with the system's settings: the printer table
// is read again before its next use.
TEST_F(FrameMessageTest, ASettingsChangeReadsThePrintersAgainBeforeTheirNextUse) {
    RunScript({[] {
        OpenPrintSession();
        ClosePrintSession();
        const Handle table = GetPrinterTable();
        if (table == kNoHandle) GTEST_SKIP() << "no printer table on this machine";
        ASSERT_EQ(DerefHandleAs<PrinterTableHeader>(table)->stale, 0);
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageSettingChange, 0, 0);
        ASSERT_EQ(GetPrinterTable(), table);
        EXPECT_EQ(DerefHandleAs<PrinterTableHeader>(table)->stale, 1);
    }});
}

TEST_F(FrameMessageTest, ADisplayChangeReadsTheScreenAgain) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        const sys::DeviceContext screen = sys::NewScreenInformationContext();
        const int dpi = sys::QueryDeviceCaps(screen, sys::kCapsLogPixelsX);
        sys::DeleteContext(screen);
        ASSERT_EQ(GetScreenProperties().pixelsPerInch, dpi);
        sys::SetScreenProperties(0, 0, dpi + 24);
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageDisplayChange, 32, 0);
        EXPECT_EQ(GetScreenProperties().pixelsPerInch, dpi + 24);
        sys::SetScreenProperties(0, 0, dpi);
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageDisplayChange, 32, 0);
        EXPECT_EQ(GetScreenProperties().pixelsPerInch, dpi);
    });
    RunScript(std::move(steps));
}

// In help mode a click on the menu bar opens the menu and the mode goes on;
// the entry chosen there is explained, not run.
TEST_F(FrameMessageTest, AMenuBarClickInWhatsThisModeOpensTheMenu) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        const sys::WindowHandle frame = GetFrameWindow();
        sys::SendWindowMessage(frame, sys::kMessageCommand, kCommandWhatsThis, 0);
        ASSERT_TRUE(IsContextHelpMode());
        sys::Rect edit{};
        ASSERT_TRUE(sys::GetMenuBarItemRect(frame, 1, &edit));
        const sys::Point screen{(edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2};
        const sys::Point client = sys::ScreenToClient(frame, screen);
        // Show Clip&board, typed once the menu is open.
        sys::InjectKeyStroke('B');
        sys::SendWindowMessage(frame, sys::kMessageLeftButtonDown, 0,
                               (static_cast<std::uint32_t>(client.y & 0xFFFF) << 16) | (client.x & 0xFFFF));
        EXPECT_TRUE(IsContextHelpMode()) << "the menu opened and the mode goes on";
        EXPECT_EQ(sys::GetCaptureWindow(), frame);
    });
    steps.push_back([] {
        EXPECT_FALSE(IsContextHelpMode()) << "the chosen entry ended the mode";
        EXPECT_EQ(GetClipboardWindow(), 0u) << "and was explained, not run";
        EXPECT_EQ(sys::GetCaptureWindow(), 0u);
    });
    RunScript(std::move(steps));
}

// A click on a window in What's This? mode asks for that window's context
// help while the mode is still on, so it is not taken for F1 on the frame
// (which opens the help topics); the mode ends afterwards.
TEST_F(FrameMessageTest, AClickInWhatsThisModeAsksAboutTheWindowUnderIt) {
    RunScript({[] {
        const sys::WindowHandle frame = GetFrameWindow();
        sys::SendWindowMessage(frame, sys::kMessageCommand, kCommandWhatsThis, 0);
        ASSERT_TRUE(IsContextHelpMode());
        GetCurrentEvent().wParam = 0;
        const sys::Rect client = sys::GetClientRect(GetMdiClientWindow());
        const sys::Point inside = sys::MapWindowPoint(GetMdiClientWindow(), frame,
                                                      sys::Point{client.right / 2, client.bottom / 2});
        ASSERT_EQ(sys::WindowFromPoint(sys::ClientToScreen(frame, inside)), GetMdiClientWindow());
        sys::SendWindowMessage(frame, sys::kMessageLeftButtonDown, 0,
                               (static_cast<std::uint32_t>(inside.y & 0xFFFF) << 16) | (inside.x & 0xFFFF));
        EXPECT_FALSE(IsContextHelpMode());
        EXPECT_EQ(sys::GetCaptureWindow(), 0u);
        EXPECT_NE(GetCurrentEvent().wParam & 0xFFFF, kCommandHelpTopics) << "no Help Topics command";
    }});
}

// The request a What's This? click sends carries the clicked window's own
// help id, which a control has from its template.
sys::HelpInfo gAsked{};
bool RecordHelpThenFrame(sys::WindowHandle frame, std::uint32_t message, sys::WParam wParam, sys::LParam lParam,
                         sys::LResult* result) {
    if (message == sys::kMessageHelp && lParam != 0) gAsked = *reinterpret_cast<const sys::HelpInfo*>(lParam);
    return MainFrameProc(frame, message, wParam, lParam, result);
}

TEST_F(FrameMessageTest, AWhatsThisClickAsksWithTheWindowsHelpId) {
    RunScript({[] {
        const sys::WindowHandle frame = GetFrameWindow();
        const sys::WindowHandle control = sys::CreateWindowWithClass(
            0, sys::kStaticClass, "", sys::kStyleChild | sys::kStyleVisible, 300, 300, 40, 30,
            GetMdiClientWindow(), 321, 0, nullptr);
        ASSERT_NE(control, 0u);
        sys::SetWindowProperty(control, sys::kHelpIdProperty, 4711);
        SetFrameMessageHandler(RecordHelpThenFrame);
        sys::SendWindowMessage(frame, sys::kMessageCommand, kCommandWhatsThis, 0);
        const sys::Point inside = sys::MapWindowPoint(control, frame, sys::Point{20, 15});
        ASSERT_EQ(sys::WindowFromPoint(sys::ClientToScreen(frame, inside)), control);
        gAsked = {};
        sys::SendWindowMessage(frame, sys::kMessageLeftButtonDown, 0,
                               (static_cast<std::uint32_t>(inside.y & 0xFFFF) << 16) | (inside.x & 0xFFFF));
        SetFrameMessageHandler(MainFrameProc);
        sys::DestroyWindow(control);
        EXPECT_EQ(gAsked.contextType, sys::kHelpContextWindow);
        EXPECT_EQ(gAsked.controlId, 321);
        EXPECT_EQ(gAsked.item, control);
        EXPECT_EQ(gAsked.contextId, 4711u);
    }});
}

// A hand-over whose text cannot be read is answered with the exclamation
// beep and dropped, its handle closed; a zero handle is ignored silently.
TEST_F(FrameMessageTest, AnUnreadableHandOverBeeps) {
    RunScript({[] {
        const sys::WindowHandle frame = GetFrameWindow();
        const std::size_t linesBefore = Rec().lines.size();
        const std::uint32_t beeps = sys::GetMessageBeepCount();
        sys::SendWindowMessage(frame, sys::kMessageCommandLineHandOver, 1, 0);
        EXPECT_EQ(sys::GetMessageBeepCount(), beeps) << "a zero handle";
        const sys::SharedMemoryHandle odd = sys::CreateSharedMemory(3);
        ASSERT_NE(odd, 0u);
        sys::SendWindowMessage(frame, sys::kMessageCommandLineHandOver, 1, odd);
        EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1) << "an odd size is no UTF-16 text";
        EXPECT_EQ(sys::MapSharedMemory(odd, nullptr), nullptr) << "the handle is closed";
        EXPECT_EQ(Rec().lines.size(), linesBefore);
    }});
}

// Each tick sends the palettes their pending updates unless a modal dialog
// holds the program, and reflows a document read with other fonts once,
// telling the user and offering Save.
TEST_F(FrameMessageTest, TheTickBroadcastsUpdatesAndReflowsADocumentOfOtherFonts) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        QueueUpdateBroadcast(kUpdateStyleSheets);
        sys::EnableWindow(GetFrameWindow(), false);
    });
    steps.push_back([] {
        EXPECT_EQ(GetPendingUpdates(), kUpdateStyleSheets) << "a modal dialog holds the updates back";
        sys::EnableWindow(GetFrameWindow(), true);
    });
    steps.push_back([] {
        EXPECT_EQ(GetPendingUpdates(), 0);
        DocumentRecord* record = ActiveDocument();
        ASSERT_NE(record, nullptr);
        record->changeFlags = 0;
        record->settings.layoutFlags |= 0x0020;
        Rec().boxes.clear();
    });
    steps.push_back([] {
        DocumentRecord* record = ActiveDocument();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->settings.layoutFlags & 0x0020, 0);
        ASSERT_EQ(Rec().boxes.size(), 1u);
        EXPECT_NE(Rec().boxes[0].find("reflowed using this system's fonts"), std::string::npos) << Rec().boxes[0];
        EXPECT_EQ(record->changeFlags, kChangedNoPrompt) << "Save is offered; closing does not ask";
        EXPECT_FALSE(sys::GetUpdateRects(GetActiveDocumentWindow()).empty()) << "the window is drawn again";
    });
    steps.push_back([] { EXPECT_EQ(Rec().boxes.size(), 1u) << "once"; });
    RunScript(std::move(steps));
}

// The menu entries the program draws itself: a font in its own face, an
// entry of no known kind left alone, and other controls' entries not taken.
TEST_F(FrameMessageTest, OwnerDrawnMenuEntriesAreMeasuredByTheirKind) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        const sys::WindowHandle frame = GetFrameWindow();
        sys::MeasureItemRecord font{};
        font.controlType = sys::kOwnerDrawMenu;
        font.itemId = kFontMenuFirstId;
        EXPECT_EQ(sys::SendWindowMessage(frame, sys::kMessageMeasureItem, 0, reinterpret_cast<sys::LParam>(&font)), 1);
        EXPECT_GT(font.itemHeight, 0u);
        EXPECT_GT(font.itemWidth, 0u);
        sys::MeasureItemRecord unknown{};
        unknown.controlType = sys::kOwnerDrawMenu;
        unknown.itemId = 105;
        EXPECT_EQ(sys::SendWindowMessage(frame, sys::kMessageMeasureItem, 0, reinterpret_cast<sys::LParam>(&unknown)), 1);
        EXPECT_EQ(unknown.itemHeight, 0u);
        sys::MeasureItemRecord list{};
        list.controlType = sys::kOwnerDrawMenu + 1;
        list.itemId = kFontMenuFirstId;
        EXPECT_EQ(sys::SendWindowMessage(frame, sys::kMessageMeasureItem, 0, reinterpret_cast<sys::LParam>(&list)), 0);
        EXPECT_EQ(list.itemHeight, 0u);
    });
    RunScript(std::move(steps));
}

// Moving a window offers Save only when the default preferences keep the
// windows' places with their documents.
TEST_F(FrameMessageTest, MovingAWindowOffersSaveWhenPlacesAreKept) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        DocumentRecord* record = ActiveDocument();
        DocumentPreferences* defaults = GetDefaultDocumentPreferences();
        ASSERT_TRUE(record && defaults);
        EXPECT_TRUE(sys::GetWindowLongValue(window, sys::kLongExStyle) & sys::kExStyleClientEdge);
        const std::uint16_t saved = defaults->editFlags;
        for (std::uint16_t bits : {0x0000, 0x0004, 0x0008}) {
            defaults->editFlags = static_cast<std::uint16_t>((saved & ~0x000C) | bits);
            record->changeFlags = 0;
            sys::SendWindowMessage(window, sys::kMessageMove, 0, (40 << 16) | 30);
            EXPECT_EQ(record->changeFlags, bits ? kChangedNoPrompt : 0) << bits;
        }
        defaults->editFlags = saved;
        record->changeFlags = 0;

        sys::UpdateWindow(window);
        sys::SendWindowMessage(window, sys::kMessageQueryNewPalette, 0, 0);
        EXPECT_FALSE(sys::GetUpdateRects(window).empty()) << "drawn again in the new palette";
    });
    RunScript(std::move(steps));
}

// The frame keeps its place and whether it was maximised from one run to
// the next.
TEST_F(FrameMessageTest, TheFrameComesBackWhereItWasLeft) {
    sys::Rect placed{};
    RunScript({[&placed] {
        const sys::WindowHandle frame = GetFrameWindow();
        sys::ShowWindow(frame, sys::kShowNormal);
        sys::SetWindowPosition(frame, 0, 40, 30, 900, 700, sys::kPosNoZOrder | sys::kPosNoActivate);
        placed = sys::GetWindowRect(frame);
    }});
    RunScript({[&placed] {
        const sys::WindowHandle frame = GetFrameWindow();
        EXPECT_FALSE(sys::IsZoomed(frame));
        EXPECT_EQ(sys::GetWindowRect(frame), placed);
        sys::ShowWindow(frame, sys::kShowMaximized);
    }});
    RunScript({[] { EXPECT_TRUE(sys::IsZoomed(GetFrameWindow())) << "maximised again"; }});
}

}  // namespace
}  // namespace e2e

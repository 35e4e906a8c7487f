#include "shell/frame_window.h"

#include "files/books/book_printing.h"
#include "print/print_job.h"
#include "shell/book_palette.h"
#include "editing/measurements.h"

#include "editing/line_width.h"
#include "editing/undo_state.h"
#include "files/text/get_text.h"
#include "files/append/append_commit.h"
#include "files/document_saving.h"
#include "shell/library_commands.h"
#include "shell/ole_container.h"
#include "shell/auto_save.h"
#include "shell/document_menus.h"
#include "shell/style_commands.h"
#include "shell/go_to_page_dialog.h"
#include "shell/preferences_dialogs.h"

#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_helpers.h"
#include "editing/duplicate.h"
#include "editing/frame_styles.h"
#include "editing/edit_commands.h"
#include "editing/picture_keys.h"
#include "editing/point_editing.h"
#include "editing/point_types.h"
#include "editing/rulers.h"
#include "model/document.h"
#include "model/halftone_dialog.h"
#include "model/item_services.h"
#include "model/layout_palette_window.h"
#include "model/page_dialogs.h"
#include "model/page_operations.h"
#include "pictures/ole/drop_target.h"
#include "pictures/ole/ole_commands.h"
#include "pictures/get_picture.h"
#include "pictures/picture_display.h"
#include "platform/font_table.h"
#include "platform/menus.h"
#include "platform/printer_access.h"
#include "platform/settings.h"
#include "platform/startup.h"
#include "print/print_job.h"
#include "print/print_styles_dialog.h"
#include "shell/application.h"
#include "shell/clipboard_window.h"
#include "shell/colors_dialog.h"
#include "shell/colors_palette.h"
#include "shell/command_dispatch.h"
#include "pictures/eps_import.h"
#include "shell/command_line.h"
#include "shell/document_window.h"
#include "shell/keyboard_language.h"
#include "shell/menu_commands.h"
#include "shell/message_loop.h"
#include "shell/scroll_bars.h"
#include "shell/splash_window.h"
#include "shell/startup_tables.h"
#include "shell/view_zoom.h"
#include "system/controls/control_messages.h"
#include "system/dragdrop/dropped_files.h"
#include "system/ipc/single_instance.h"
#include "system/menu/menu.h"
#include "system/module/module.h"
#include "system/window/mdi.h"
#include "system/window/messages.h"
#include "typography/font_change.h"
#include "ui/busy_cursor.h"
#include "ui/context_help.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/framework_errors.h"
#include "ui/interface_resources.h"
#include "ui/menu_utilities.h"
#include "ui/modeless_slots.h"
#include "ui/owner_drawn_menus.h"
#include "ui/palette.h"
#include "ui/pending_error.h"
#include "ui/window_geometry.h"
#include "typography/hjs_dialog.h"
#include "typography/lists_dialog.h"
#include "typography/style_sheets_dialog.h"

bool FrameClosing = false;
namespace {

constexpr std::int16_t kMenuBarResource = 1;
constexpr int kWindowMenuPosition = 7;
constexpr std::uint32_t kMdiClientId = 1;
constexpr std::uint32_t kFirstDocumentChildId = 2706;
constexpr std::uint32_t kMessageUpdateBroadcast = 0x7EA;
constexpr std::uint32_t kMessageFrameMoved = 0x7F0;
constexpr std::uint32_t kMessageFrameSized = 0x7F1;
constexpr std::int16_t kCallbackDeactivated = 11;
constexpr std::int16_t kCallbackActivated = 12;

struct PlainCallbackRecord {
    std::int32_t callback;
    std::int32_t result;
};

sys::MenuHandle gMenuBar = 0;

// Document windows are kept inside the MDI client's area.
bool MdiClientArea(sys::Rect* area) {
    const sys::WindowHandle mdiClient = GetMdiClientWindow();
    if (mdiClient == 0 || !sys::IsWindow(mdiClient)) return false;
    *area = sys::GetClientRect(mdiClient);
    return true;
}

void CreateMdiClient(sys::WindowHandle frame) {
    gMenuBar = LoadMenuResource(kMenuBarResource);
    if (gMenuBar != 0) {
        sys::SetWindowMenu(frame, gMenuBar);
        SetMainMenuBar(gMenuBar);
    }
    sys::ClientCreateInfo info;
    info.windowMenu = gMenuBar != 0 ? sys::GetSubMenu(gMenuBar, kWindowMenuPosition) : 0;
    info.firstChildId = kFirstDocumentChildId;
    const sys::Rect client = sys::GetClientRect(frame);
    const sys::WindowHandle mdiClient = sys::CreateWindowWithClass(
        sys::kExStyleClientEdge, sys::kMdiClientClassName, "",
        sys::kStyleChild | sys::kStyleVisible | sys::kStyleClipChildren | sys::kStyleVScroll | sys::kStyleHScroll,
        0, 0, client.right, client.bottom, frame, kMdiClientId, GetProgramInstance(), &info);
    SetMdiClientWindow(mdiClient);
    MessageLoopTables tables = GetMessageLoopTables();
    tables.frame = frame;
    tables.mdiClient = mdiClient;
    SetMessageLoopTables(tables);
    SetClientAreaHook(MdiClientArea);
    // New documents open in the client from now on.
    InstallDocumentWindowHooks();
    // Colours an EPS file adds as it is placed show in the colour menus.
    SetEpsImportHooks({[] {
        ForgetDocumentMenus(CurrentDocumentSlot);
        RebuildColorMenu(CurrentDocumentSlot);
    }});
    sys::AcceptDroppedFiles(frame, true);
    InstallOleContainerServices();
    RegisterDropTarget(frame, kFrameDropSlot);
}

void DestroyMdiClient() {
    SetClientAreaHook(nullptr);
    if (const sys::WindowHandle mdiClient = GetMdiClientWindow(); mdiClient != 0 && sys::IsWindow(mdiClient))
        sys::DestroyWindow(mdiClient);
    SetMdiClientWindow(0);
    MessageLoopTables tables = GetMessageLoopTables();
    tables.mdiClient = 0;
    SetMessageLoopTables(tables);
    SetMainMenuBar(0);  // the frame's bar, whichever the language switches made it
    gMenuBar = 0;
}

// The event record of a message the frame passes on.
QueueEventRecord& FillEvent(sys::WindowHandle frame, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    QueueEventRecord& event = GetCurrentEvent();
    event.window = static_cast<std::uint32_t>(frame);
    event.message = static_cast<std::uint16_t>(message);
    event.wParam = static_cast<std::uint32_t>(wParam);
    event.lParam = static_cast<std::uint32_t>(lParam);
    return event;
}

// "What's This?": while the mode is on the mouse is the frame's, the
// cursor is the help cursor and the next menu command asks for help on its
// entry instead of running.
bool gContextHelpMode = false;
sys::MenuHandle gHelpMenu = 0;
std::uint32_t gHelpItem = 0;

void ToggleContextHelpMode(sys::WindowHandle frame, std::uint16_t command, sys::WParam wParam) {
    gContextHelpMode = !gContextHelpMode;
    if (gContextHelpMode) {
        DeactivateActivePalette();
        sys::SetCaptureWindow(frame);
        SetCursorById(kCursorIdHelp);
    } else {
        sys::ReleaseCaptureWindow();
        RefreshCursorUnderMouse();
    }
    if (command == kCommandWhatsThis || ((wParam >> 16) & 0xFFFF) != 0) return;
    sys::HelpInfo info;
    info.contextType = sys::kHelpContextMenuItem;
    info.controlId = static_cast<std::int32_t>(gHelpItem);
    info.item = gHelpMenu;
    info.mousePosition = sys::GetMessagePosition();
    sys::SendWindowMessage(frame, sys::kMessageHelp, 0, reinterpret_cast<sys::LParam>(&info));
}

// The system's settings changed: the interface fonts are made again, the
// screen and the printers are read again, and every top-level window takes
// its own size again so that changed window metrics show.
void SettingsChanged() {
    CreateInterfaceResources(true);
    CreateInterfaceResources(false);
    ReadScreenDevice();
    // Printers may have come or gone: the table is read again before its next use.
    MarkPrinterTableStale();
    // Another keyboard layout brings its own shortcuts.
    ChooseKeyboardModule(true);
    for (sys::WindowHandle window : sys::GetTopLevelWindows()) {
        const sys::Rect r = sys::GetWindowRect(window);
        sys::SetWindowPosition(window, 0, 0, 0, r.right - r.left, r.bottom - r.top,
                               sys::kPosNoMove | sys::kPosNoActivate | sys::kPosNoZOrder | sys::kPosFrameChanged);
    }
}

// A click in help mode on the menu bar opens the menu, so that the entry
// chosen there is explained; anywhere else it asks about the window under
// it and ends the mode.
void HelpModeClick(sys::WindowHandle frame, sys::LParam lParam) {
    const sys::Point client{static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
    const sys::Point screen = sys::ClientToScreen(frame, client);
    const sys::LParam packed = static_cast<sys::LParam>((static_cast<std::uint32_t>(screen.y & 0xFFFF) << 16) |
                                                        static_cast<std::uint32_t>(screen.x & 0xFFFF));
    const auto hit = sys::SendWindowMessage(frame, sys::kMessageNcHitTest, 0, packed);
    sys::ReleaseCaptureWindow();
    if (hit == sys::kHitMenu) {
        // The menu runs its own loop; a command chosen in it arrives while
        // the mode is still on and is explained instead of run.
        sys::DefaultFrameProcedure(frame, GetMdiClientWindow(), sys::kMessageNcLeftButtonDown, sys::kHitMenu, packed);
        if (gContextHelpMode) sys::SetCaptureWindow(frame);
        return;
    }
    // Asked while the mode is still on, so that the request is not taken
    // for F1 on the frame.
    if (const sys::WindowHandle under = sys::WindowFromPoint(screen)) {
        sys::HelpInfo info;
        info.contextType = sys::kHelpContextWindow;
        info.controlId = static_cast<std::int32_t>(sys::GetWindowId(under));
        info.item = under;
        info.contextId = sys::GetWindowProperty(under, sys::kHelpIdProperty);
        info.mousePosition = screen;
        sys::SendWindowMessage(frame, sys::kMessageHelp, 0, reinterpret_cast<sys::LParam>(&info));
    }
    gContextHelpMode = false;
    RefreshCursorUnderMouse();
}

// The installed fonts changed. Applied at once while the program is in
// front; otherwise when the frame is next activated or painted, so that a
// run of changes made elsewhere costs one rebuild.
bool gFontChangePending = false;

// The font table is read again (further queued changes are the same news,
// and the palettes hear of it); the Font menu, the font lists and every open
// document follow. A document whose missing fonts changed shows them when
// its window is next activated.
void ApplyFontChange(sys::WindowHandle frame) {
    gFontChangePending = false;
    SetCursorById(-1);
    RebuildPlatformFontTable(frame);
    FontsChanged(0);
    RefreshCursorUnderMouse();
}

// Palettes realised by other programs since the document windows last
// realised theirs again.
std::uint16_t gPaletteChangesPending = 0;

sys::LResult PaletteMessage(sys::WindowHandle frame, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (message == sys::kMessageQueryNewPalette) {
        if (gPaletteChangesPending == 0 || sys::IsIconic(frame)) return 0;
        BroadcastToDocumentWindows(message, wParam, lParam);
        gPaletteChangesPending = 0;
        return 1;
    }
    // Our own windows share one palette: only another program's change counts.
    const auto realised = static_cast<sys::WindowHandle>(wParam);
    if (!sys::IsIconic(frame) && (realised == frame || sys::IsWindow(realised))) return 0;
    gPaletteChangesPending++;
    if (!sys::IsIconic(frame)) BroadcastToDocumentWindows(message, wParam, lParam);
    return 0;
}

constexpr const char* kHelpFileName = "Vennar.hlp";

bool KeyDown(int key) { return (sys::GetKeyState(key) & 0x8000) != 0; }

// F1 and the help mode's requests: Shift+F1 on one of the program's windows
// enters the mode, F1 on a window outside the mode opens the help topics,
// anything else is the context help of what was asked about.
void Help(sys::WindowHandle frame, sys::WParam wParam, sys::LParam lParam) {
    const auto* info = reinterpret_cast<const sys::HelpInfo*>(lParam);
    if (info == nullptr || KeyDown(sys::kKeyControl) || KeyDown(sys::kKeyMenu)) return;
    const bool aboutWindow = info->contextType == sys::kHelpContextWindow;
    const auto asked = static_cast<sys::WindowHandle>(info->item);
    if (KeyDown(sys::kKeyShift) && aboutWindow && asked != 0 && (asked == frame || sys::IsChildWindow(frame, asked))) {
        sys::SendWindowMessage(frame, sys::kMessageCommand, kCommandWhatsThis | (1u << 16), 0);
        return;
    }
    if (!gContextHelpMode && aboutWindow && sys::GetActiveWindow() == frame) {
        sys::SendWindowMessage(frame, sys::kMessageCommand, kCommandHelpTopics | (1u << 16), 0);
        return;
    }
    const std::string file = sys::GetProgramFolder() + "/" + kHelpFileName;
    const ContextHelpRequest request{file.c_str(), frame, info};
    if (!ShowContextHelp(request)) sys::DefaultFrameProcedure(frame, GetMdiClientWindow(), sys::kMessageHelp, wParam, lParam);
}

sys::LResult Command(sys::WindowHandle frame, sys::WParam wParam, sys::LParam lParam) {
    const std::uint16_t command = static_cast<std::uint16_t>(wParam & 0xFFFF);
    if (gContextHelpMode || command == kCommandWhatsThis) {
        ToggleContextHelpMode(frame, command, wParam);
        return 1;
    }
    // The first command while the splash shows closes it; only Close All
    // and Exit leave the palettes unopened.
    if (GetModelessSlotWindow(0) != 0)
        sys::SendWindowMessage(frame, kMessageCloseSplash,
                               command == kCommandCloseAll || command == kCommandExit ? 1 : 0, 0);
    FillEvent(frame, sys::kMessageCommand, wParam, lParam);
    DispatchMenuCommand(command);
    return 0;
}

// Close All, then the frame goes only when no window refused.
bool CloseFrame(sys::WindowHandle frame) {
    // The books first: each asks once about its open chapters, whose
    // windows then ask their own save questions.
    if (!CloseAllBookPalettes()) return false;
    FrameClosing = true;
    sys::SendWindowMessage(frame, sys::kMessageCommand, kCommandCloseAll, 0);
    if (GetMdiClientWindow() == 0 || sys::GetChildWindows(GetMdiClientWindow()).empty()) {
        CloseLibrariesAtQuit();
        sys::DestroyWindow(frame);
        return true;
    }
    FrameClosing = false;
    return false;
}

void DropFiles(sys::WParam wParam) {
    const auto drop = static_cast<sys::DropHandle>(wParam);
    std::vector<std::string> names;
    for (std::uint32_t i = 0, n = sys::GetDroppedFileCount(drop); i < n; i++)
        names.push_back(sys::GetDroppedFileName(drop, i));
    const std::string list = BuildDroppedFileList(names);
    ProcessCommandLine(list.c_str(), kDroppedFilesMode);
    sys::FinishDrop(drop);
}

// A document read with other fonts or older runaround is reflowed with
// this system's once it is current and on screen: the user is told, its
// window is drawn again and Save is offered.
constexpr std::uint16_t kLayoutReflowForSystemFonts = 0x0020;
constexpr std::int16_t kMessageReflowForSystemFonts = 20;

void ReflowForSystemFonts() {
    if (PrintDeviceKind() != kOutputScreen || !CurrentDocument || CurrentDocumentSlot < 0 ||
        CurrentDocumentSlot >= kClipboardDocumentSlot)
        return;
    DocumentSettings& settings = CurrentDocument->settings;
    if ((settings.layoutFlags & kLayoutReflowForSystemFonts) == 0) return;
    SetCursorById(kCursorIdArrow);
    settings.layoutFlags = static_cast<std::uint16_t>(settings.layoutFlags & ~kLayoutReflowForSystemFonts);
    AlertErrorCode(kMessageReflowForSystemFonts);
    SetCursorById(-1);
    if (sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot))
        sys::InvalidateWindowRect(window, nullptr, false);
    MarkDocumentChangedNoPrompt();
}

// The 200 ms tick. Nothing runs while an alert or a modeless window is
// being opened or closed; the palettes get their pending updates unless a
// modal dialog holds the program; the active document window gets its own
// tick; the cursor is set again, which drops a busy cursor that work asked
// for and no longer needs.
void FrameTick(sys::WindowHandle frame, sys::WParam wParam, sys::LParam lParam) {
    DrawingInterrupted = false;
    if (IsAlertInProgress() || IsModelessChangeBusy()) return;
    if (sys::IsWindowEnabled(frame)) BroadcastPendingUpdates();
    if (sys::GetActiveWindow() == frame)
        if (sys::WindowHandle active = GetActiveDocumentWindow())
            sys::SendWindowMessage(active, sys::kMessageTimer, wParam, lParam);
    ReflowForSystemFonts();
    AutoSaveTick();
    // A chapter's print job completed: the next chapter of the book prints.
    if (PrintRequestState() == 3) {
        PrintRequestState() = 0;
        ContinueBookPrinting(0);
    }
    if (const sys::CursorHandle cursor = sys::GetCursorShape()) SetCursorHandle(cursor);
}

// Menu entries drawn by the program: fonts in their own face, pictures of
// arrowheads and shapes, and entries with an icon beside their text.
OwnerDrawRoutine MenuDrawingRoutine(std::uint32_t id) {
    const auto fonts = static_cast<std::uint32_t>(CountFontFamilies());
    if (id >= kFontMenuFirstId && id < kFontMenuFirstId + fonts) return DrawFontMenuItem;
    if ((id >= 2500 && id <= 2505) || (id >= 1301 && id <= 1309)) return DrawBitmapMenuItem;
    if (id >= 2800 && id <= 11329 && !(id >= 7000 && id <= 9000) && !(id >= kCommandFirstLineStyle && id <= kCommandLastLineStyle))
        return DrawIconTextMenuItem;
    return nullptr;
}

bool OwnerDrawnMenuItem(std::uint32_t message, sys::LParam lParam) {
    void* record = reinterpret_cast<void*>(lParam);
    if (record == nullptr) return false;
    const bool measure = message == sys::kMessageMeasureItem;
    const std::uint32_t type = measure ? static_cast<sys::MeasureItemRecord*>(record)->controlType
                                       : static_cast<sys::DrawItemRecord*>(record)->controlType;
    if (type != sys::kOwnerDrawMenu) return false;
    const std::uint32_t id = measure ? static_cast<sys::MeasureItemRecord*>(record)->itemId
                                     : static_cast<sys::DrawItemRecord*>(record)->itemId;
    // Colour entries carry their colour id as item data, line styles their
    // frame style value.
    const bool colour = id >= 7000 && id <= 9000;
    const bool lineStyle = id >= kCommandFirstLineStyle && id <= kCommandLastLineStyle;
    HandleOwnerDrawItem(record, colour || lineStyle ? 1 : 0, measure,
                        colour ? DrawColorMenuItem : lineStyle ? HandleFrameStyleOwnerDraw : MenuDrawingRoutine(id));
    return true;
}

// Before a menu opens: the cursor is the one the mouse is over (the help
// cursor in help mode) and is shown, the menus that list the document's
// colours, dashes, style sheets and masters are brought up to date, and the
// entries are adjusted.
void InitMenu() {
    RefreshCursorUnderMouse();
    SetCursorHidden(false);
    if (gContextHelpMode) SetCursorById(kCursorIdHelp);
    RebuildDocumentMenus();
    AdjustMenus(0);
}

constexpr std::uint32_t kExclamationBeep = 0x30;

// A command line handed over by a second instance brings the program
// forward; while a modal dialog is up (or the frame is hidden) it is
// refused with a beep, and its mapping is closed here. False leaves the
// reading of the text to the start-up side.
bool HandOver(sys::WindowHandle frame, sys::LParam lParam) {
    if (sys::IsIconic(frame)) sys::ShowWindow(frame, sys::kShowRestore);
    const sys::WindowHandle focus = sys::GetFocusWindow();
    sys::SetFocusWindow(focus != 0 ? focus : frame);
    if (lParam == 0) return true;
    if (sys::IsWindowVisible(frame) && sys::IsWindowEnabled(frame)) return false;
    sys::MessageBeep(kExclamationBeep);
    if (static_cast<std::uint64_t>(lParam) <= 0xFFFFFFFFu)
        sys::CloseSharedMemory(static_cast<sys::SharedMemoryHandle>(lParam));
    return true;
}

void EnablePalettes(bool enable) {
    for (sys::WindowHandle window : sys::GetTopLevelWindows())
        if (IsFloatingPalette(window)) sys::EnableWindow(window, enable);
}

void ActivateApp(sys::WindowHandle frame, bool active) {
    // Coming back to the program: the palette that had the focus is forgotten.
    if (active) SetFocusedPaletteWindow(0);
    // Drops are taken only while the program is in front.
    if (active) EnableDropTargets();
    else DisableDropTargets();
    // Another program comes in front: the frame's caption goes inactive
    // even though one of its document windows keeps its state.
    if (!active && OpenDocumentWindowCount > 1) sys::SendWindowMessage(frame, sys::kMessageNcActivate, 0, 0);
    if (!sys::IsWindowVisible(frame)) return;
    PlainCallbackRecord record{active ? kCallbackActivated : kCallbackDeactivated, 0};
    DispatchModuleCallback(kTargetEveryone, record.callback, &record);
}

void EnterIdle(sys::WindowHandle frame, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    ModuleEventRecord record{kCallbackEvent, 0, &FillEvent(frame, message, wParam, lParam)};
    DispatchModuleCallback(kTargetEveryone, kCallbackEvent, &record);
}

}  // namespace

bool MainFrameProc(sys::WindowHandle frame, std::uint32_t message, sys::WParam wParam, sys::LParam lParam,
                   sys::LResult* result) {
    *result = 0;
    switch (message) {
        case sys::kMessageCreate:
            gContextHelpMode = false;
            gPaletteChangesPending = 0;
            gFontChangePending = false;
            CreateMdiClient(frame);
            return true;
        case sys::kMessageDestroy:
            // The palettes go first, so that nothing shows over a frame
            // that is going away.
            for (sys::WindowHandle window : sys::GetTopLevelWindows())
                if (IsFloatingPalette(window)) sys::ShowWindow(window, sys::kShowHide);
            DestroyClipboardDocumentWindow();
            DestroyMdiClient();
            sys::AcceptDroppedFiles(frame, false);
            RevokeDropTarget(frame, kFrameDropSlot);
            // The start-up side saves the placement and whether the frame is
            // maximised (a frame never shown has neither), cleans up and quits.
            return false;
        case sys::kMessageClose: CloseFrame(frame); return true;
        case sys::kMessageQueryEndSession: *result = CloseFrame(frame) ? 1 : 0; return true;
        case sys::kMessageCommand: *result = Command(frame, wParam, lParam); return true;
        case sys::kMessageSettingChange: SettingsChanged(); return true;
        case sys::kMessageFontChange:
            gFontChangePending = true;
            if (sys::GetActiveWindow() == frame) ApplyFontChange(frame);
            break;
        case sys::kMessageActivate:
            if ((wParam & 0xFFFF) != 0 && gFontChangePending) ApplyFontChange(frame);
            break;
        case sys::kMessagePaint:
            if (gFontChangePending) ApplyFontChange(frame);
            break;
        case sys::kMessageDisplayChange:
            // Another depth or resolution: the screen records and the colour
            // display mode follow it.
            ReadScreenDevice();
            RefreshScreenColorMode();
            break;
        case sys::kMessageHelp:
            Help(frame, wParam, lParam);
            *result = 1;
            return true;
        case sys::kMessageSysCommand: {
            const std::uint32_t command = static_cast<std::uint32_t>(wParam & 0xFFF0);
            if (!gContextHelpMode) {
                DeactivateActivePalette();
                break;
            }
            // In help mode a system command is explained, not carried out;
            // opening the system menu still works.
            if (command == sys::kSysCommandKeyMenu || command == sys::kSysCommandMouseMenu) break;
            sys::HelpInfo info;
            info.contextType = sys::kHelpContextMenuItem;
            info.controlId = static_cast<std::int32_t>(command);
            info.mousePosition = sys::GetMessagePosition();
            sys::SendWindowMessage(frame, sys::kMessageHelp, 0, reinterpret_cast<sys::LParam>(&info));
            return true;
        }
        case sys::kMessageMouseMove:
            if (gContextHelpMode) SetCursorById(kCursorIdHelp);
            break;
        case sys::kMessageLeftButtonDown:
            if (!gContextHelpMode) break;
            HelpModeClick(frame, lParam);
            return true;
        case sys::kMessageMenuSelect:
            if (gContextHelpMode && lParam != 0) {
                gHelpMenu = static_cast<sys::MenuHandle>(lParam);
                gHelpItem = static_cast<std::uint32_t>(wParam & 0xFFFF);
            }
            break;
        case sys::kMessageInitMenu: InitMenu(); return true;
        case sys::kMessageDrawItem: case sys::kMessageMeasureItem:
            if (!OwnerDrawnMenuItem(message, lParam)) break;
            *result = 1;
            return true;
        case sys::kMessageNcActivate:
            SetCursorHidden(false);
            // Clicking one of the program's palettes leaves the frame's caption active.
            if (wParam == 0 && IsFloatingPalette(static_cast<sys::WindowHandle>(lParam))) wParam = 1;
            break;
        case sys::kMessageSetCursor:
            if (((lParam >> 16) & 0xFFFF) != 0) SetCursorHidden(false);
            break;
        case sys::kMessageMouseActivate: DeactivateActivePalette(); break;
        case sys::kMessageDropFiles: DropFiles(wParam); break;
        case sys::kMessageMove: SendToPalettes(kMessageFrameMoved, wParam, lParam, false); break;
        case sys::kMessageSize:
            if (gPaletteChangesPending != 0 && wParam != sys::kSizeMinimized) {
                BroadcastToDocumentWindows(sys::kMessageQueryNewPalette, 0, 0);
                gPaletteChangesPending = 0;
            }
            SendToPalettes(kMessageFrameSized, wParam, lParam, false);
            break;
        case sys::kMessageQueryNewPalette: case sys::kMessagePaletteChanged:
            *result = PaletteMessage(frame, message, wParam, lParam);
            return true;
        case sys::kMessageEnable:
            EnablePalettes(wParam != 0);
            // Files dropped while a modal dialog is up would be lost.
            sys::AcceptDroppedFiles(frame, wParam != 0);
            break;
        case sys::kMessageActivateApp: ActivateApp(frame, wParam != 0); break;
        case sys::kMessageEnterIdle: EnterIdle(frame, message, wParam, lParam); break;
        case sys::kMessageTimer:
            if (wParam == kApplicationTimerId) FrameTick(frame, wParam, lParam);
            return false;
        case kMessageUpdateBroadcast: QueueUpdateBroadcast(wParam == 0 ? 1 : static_cast<std::uint16_t>(wParam)); break;
        case sys::kMessageCommandLineHandOver:
            return HandOver(frame, lParam);
        case kMessageCloseSplash:
            // The first command or command line: the splash goes and, unless
            // the program is about to close, the palettes the user keeps
            // shown open.
            if (GetModelessSlotWindow(0) != 0) OpenModelessWindowSlot(0, nullptr, 0);
            if (wParam == 0) {
                if (sys::IsIconic(frame)) sys::ShowWindow(frame, sys::kShowRestore);
                ShowStartupPalettes();
            }
            return true;
        default: break;
    }
    *result = sys::DefaultFrameProcedure(frame, GetMdiClientWindow(), message, wParam, lParam);
    return true;
}

bool IsContextHelpMode() { return gContextHelpMode; }

void BroadcastToDocumentWindows(std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    const sys::WindowHandle mdiClient = GetMdiClientWindow();
    if (mdiClient == 0) return;
    std::vector<sys::WindowHandle> children = sys::GetChildWindows(mdiClient);
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (sys::IsWindow(*child)) sys::SendWindowMessage(*child, message, wParam, lParam);
}

namespace {

// The document model's refusals, shown to the user as messages of list 502.
void ShowModelMessage(std::int16_t message) { AlertErrorCode(message); }

}  // namespace

void InstallFrameWindow() {
    InstallMenuAdjustment();
    SetFrameMessageHandler(MainFrameProc);
    SetModelMessageReporter(ShowModelMessage);
    // A harness that watches the command lines keeps its own entry.
    if (GetCommandLineHandler() == nullptr) InstallCommandLineHandler();
    InstallDocumentFileOperations();
    InstallLibraryCommands();
    InstallBookPalette();
    InstallPictureDisplay();
    InstallPictureCommands();
    // Command 109 and dropped files go to Get Text, which gives picture boxes to Get Picture.
    InstallTextFilterCommands();
    RegisterMenuCommands();
    RegisterZoomCommands();
    InstallLineStyleCommands();
    // The Edit menu's adjustment links itself once per process, the Undo
    // entry's whenever it is not already in front. Edit goes first: the
    // other way round a second start links Undo to Edit and Edit back to
    // Undo, and the menus are never adjusted again.
    InstallEditCommands();
    InstallUndoCommand();
    RegisterPageDialogCommands();
    RegisterPictureHalftoneCommand();
    RegisterOleCommands();
    RegisterGoToPageCommand();
    RegisterPreferencesDialogCommands();
    RegisterStyleSheetCommands();
    RegisterHjCommands();
    RegisterPrintStylesCommand();
    SetHjAppendHook(&AppendIntoHjTable);
    RegisterListsCommand();
    RegisterPointTypeCommands();
    InstallPointEditingKeys();
    InstallPictureContentKeys();
    RegisterRulerCommands();
    InstallMeasurementsPalette();
    InstallDocumentLayoutPalette();
    InstallColorsPalette();
    InstallColorsDialog();
    InstallUndoCommand();
    InstallScrollBarHooks();
    InstallDocumentWindowServices();
    InstallPrintCommands();
    InstallDuplicateCommands();
    RegisterCommandsNotBuilt();
    RegisterDocumentWindowClass();
}

#include "shell/application.h"

#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "pictures/picture_usage.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "platform/startup.h"
#include "shell/library_commands.h"
#include "shell/clipboard_window.h"
#include "shell/frame_window.h"
#include "shell/main_initialisation.h"
#include "shell/message_loop.h"
#include "shell/palette_shortcuts.h"
#include "shell/trap_info_palette.h"
#include "shell/quit_cleanup.h"
#include "shell/splash_window.h"
#include "shell/startup_tables.h"
#include "shell/tool_palette.h"
#include "system/controls/controls.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/ipc/single_instance.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "typography/style_sheets_palette.h"
#include "typography/find_change_dialog.h"
#include "typography/lists_palette.h"
#include "typography/usage_dialog.h"
#include "ui/busy_cursor.h"
#include "ui/interface_resources.h"
#include "ui/menu_utilities.h"
#include "ui/modeless_slots.h"
#include "ui/plain_dialogs.h"
#include "ui/preferences_store.h"
#include "ui/program_frame.h"
#include "ui/window_placement.h"

std::uint8_t SystemFlags = 0;

namespace {

// The version the program's system profile reports (Windows NT 4.0).
constexpr std::uint32_t kProfilePlatformId = 2;
constexpr std::uint32_t kProfileMajor = 4;
constexpr std::uint32_t kProfileMinor = 0;
constexpr std::uint32_t kProfileBuild = 1381;

// The sender id of the program's own command line.
constexpr sys::WParam kOwnSender = 0;
constexpr std::uint32_t kExclamationBeep = 0x30;

Handle gKeyTable = kNoHandle;
Handle gFramePlacement = kNoHandle;
CommandLineHandler gCommandLineHandler = nullptr;
FrameTickHandler gTickHandler = nullptr;
FrameMessageHandler gFrameHandler = nullptr;

void HandOver(sys::WParam sender, sys::LParam handle) {
    std::u16string text;
    if (!TakeHandOverText(handle, &text)) {
        // A text that cannot be read is dropped with a beep; no handle, no news.
        if (handle != 0) sys::MessageBeep(kExclamationBeep);
        return;
    }
    if (gCommandLineHandler != nullptr) gCommandLineHandler(text, sender == kOwnSender);
}

// The frame's own handling of what the frame window's procedure, set with
// SetFrameMessageHandler, leaves unanswered: hand-overs, the splash, the
// timer, closing and destruction.
sys::LResult FrameProcedure(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                            sys::LParam lParam) {
    sys::LResult result = 0;
    if (gFrameHandler != nullptr && gFrameHandler(window, message, wParam, lParam, &result)) return result;
    switch (message) {
        case sys::kMessageCommandLineHandOver: HandOver(wParam, lParam); return 0;
        case kMessageCloseSplash: CloseSplashWindow(); return 0;
        case sys::kMessageTimer:
            if (wParam == kApplicationTimerId) {
                if (gTickHandler != nullptr) gTickHandler();
                return 0;
            }
            break;
        case sys::kMessageClose: sys::DestroyWindow(window); return 0;
        case sys::kMessageDestroy:
            if (gFramePlacement != kNoHandle) {
                RecordWindowPlacement(window, gFramePlacement);
                SaveWindowPlacement(gFramePlacement);
                SettingsWriteNumber(0, kSettingPreferences, kSettingMaximizeApp, sys::IsZoomed(window) ? 1 : 0);
            }
            QuitCleanup(0, 2);
            sys::KillWindowTimer(window, kApplicationTimerId);
            sys::PostQuitMessage(0);
            SetFrameWindow(0);
            return 0;
        default: break;
    }
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

// The folder the user started the program in, before the program's own
// folder became the current directory.
std::filesystem::path gLaunchFolder;

// The folder a first start offers the file dialogs: where the user started
// the program, or the home folder when that was the program's own folder
// (where documents have no place and may not be writable).
std::string FirstStartFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::path(sys::GetProgramFolder());
    if (!gLaunchFolder.empty() && !std::filesystem::equivalent(gLaunchFolder, program, error))
        return gLaunchFolder.string();
    if (const char* home = std::getenv("HOME"); home && *home && std::filesystem::is_directory(home, error)) return home;
    return std::filesystem::current_path(error).string();
}

// Step 11 of the start: the start folder of FLDR 1, made when the
// preferences file has none.
void EnterStartFolder() {
    Handle folder = LoadResourceByType(kStartFolderType, 1);
    if (folder == kNoHandle && GetPreferencesFileReference() != 0) {
        std::string here = FirstStartFolder();
        folder = AllocateHandle(kStartFolderSize);
        if (folder != kNoHandle) {
            std::memset(DerefHandle(folder), 0, kStartFolderSize);
            std::memcpy(DerefHandle(folder), here.c_str(), std::min<std::size_t>(here.size(), kStartFolderSize - 1));
            std::int16_t current = GetCurrentResourceFile();
            SetCurrentResourceFile(GetPreferencesFileReference());
            AddResource(folder, kStartFolderType, 1, "");
            if (GetResourceError() != kResourceOk) {
                FreeHandle(folder);
                folder = kNoHandle;
            }
            SetCurrentResourceFile(current);
        }
    }
    if (folder == kNoHandle) return;
    const char* path = DerefHandleAs<const char>(folder);
    std::string text(path, strnlen(path, static_cast<std::size_t>(GetHandleSize(folder))));
    std::error_code error;
    if (!text.empty()) std::filesystem::current_path(text, error);
}

void DrainQueue() {
    sys::QueuedMessage message;
    while (sys::PeekWindowMessage(&message, 0, 0, 0, sys::kPeekRemove)) {
        if (message.message == sys::kMessageCommandLineHandOver && message.lParam != 0)
            sys::CloseSharedMemory(static_cast<sys::SharedMemoryHandle>(message.lParam));
    }
}

}  // namespace

bool CheckSystemVersion(std::uint8_t* flags) {
    const std::uint32_t platform = kProfilePlatformId, major = kProfileMajor, minor = kProfileMinor;
    if (platform == 0) return false;
    const bool nt = platform == 2;
    if (nt) *flags |= kSystemNt;
    if (major >= 4) *flags |= kSystemVersion4;
    if (major >= 4 && (nt || (kProfileBuild & 0xFFFF) > 1000)) *flags |= kSystemNewShell;
    return major >= 4 || (major == 3 && minor >= 51);
}

bool BuildKeyTable() {
    FreeKeyTable();
    gKeyTable = AllocateHandle(512);
    if (gKeyTable == kNoHandle) return false;
    LockHandle(gKeyTable);
    auto* table = DerefHandleAs<std::uint8_t>(gKeyTable);
    std::memset(table, 0, 512);
    for (int c = 32; c <= 122; ++c) {
        if (c >= 33 && c <= 47) continue;
        int scan = sys::KeyScanForCharacter(static_cast<char16_t>(c));
        if (scan == -1) continue;
        int key = scan & 0xFF, shift = (scan >> 8) & 7;
        if (shift == 1) table[2 * key + 1] = static_cast<std::uint8_t>(c);
        else if (shift == 0) table[2 * key] = static_cast<std::uint8_t>(c);
    }
    return true;
}

void FreeKeyTable() {
    if (gKeyTable == kNoHandle) return;
    UnlockHandle(gKeyTable);
    FreeHandle(gKeyTable);
    gKeyTable = kNoHandle;
}

const std::uint8_t* GetKeyCharTable() {
    return gKeyTable == kNoHandle ? nullptr : DerefHandleAs<const std::uint8_t>(gKeyTable);
}

bool RegisterShellWindowClasses(bool unregister) {
    const std::uintptr_t instance = GetProgramInstance();
    if (unregister) {
        sys::UnregisterWindowClass(kClipboardWindowClass, instance);
        sys::UnregisterWindowClass(kHiddenShellWindowClass, instance);
        return true;
    }
    sys::WindowClass clipboard;
    clipboard.name = kClipboardWindowClass;
    clipboard.style = sys::kClassStyleOwnDc;
    clipboard.procedure = ClipboardWindowProc;
    clipboard.windowExtraBytes = 2;
    clipboard.cursor = sys::LoadStandardCursor(sys::kCursorArrow);
    clipboard.background = sys::ClassBackground::System(sys::kColorWindow);
    clipboard.instance = instance;
    if (sys::RegisterWindowClass(clipboard) == 0) return false;
    sys::WindowClass hidden;
    hidden.name = kHiddenShellWindowClass;
    hidden.style = sys::kClassStyleOwnDc;
    hidden.procedure = sys::DefaultWindowProcedure;
    hidden.windowExtraBytes = 2;
    hidden.instance = instance;
    return sys::RegisterWindowClass(hidden) != 0;
}

sys::WindowHandle CreateFrameWindow(const char* className) {
    sys::WindowClass frameClass;
    frameClass.name = className;
    frameClass.procedure = FrameProcedure;
    frameClass.cursor = sys::LoadStandardCursor(sys::kCursorArrow);
    frameClass.background = sys::ClassBackground::System(sys::kColorAppWorkspace);
    frameClass.instance = GetProgramInstance();
    if (sys::RegisterWindowClass(frameClass) == 0) return 0;
    std::string title = GetIndexedString(500, 397);
    const sys::Rect desktop = sys::GetWindowRect(sys::GetDesktopWindowHandle());
    const sys::WindowHandle frame =
        sys::CreateWindowWithClass(0, className, title, sys::kStyleOverlappedWindow | sys::kStyleClipChildren, 0, 0,
                                   desktop.right - desktop.left, desktop.bottom - desktop.top, 0, 0, 0, nullptr);
    SetFrameWindow(frame);
    // Commands of 100 and up are looked up in the frame's menu bar.
    if (frame != 0) SetMainMenuBar(sys::GetWindowMenu(frame));
    return frame;
}

void ShowFrameWindow(sys::WindowHandle frame, int showCommand) {
    const sys::Rect client = sys::GetClientRect(frame);
    const sys::Point topLeft = sys::ClientToScreen(frame, sys::Point{client.left, client.top});
    const sys::Point bottomRight = sys::ClientToScreen(frame, sys::Point{client.right, client.bottom});
    SetPlacementResourceFile(GetPreferencesFileReference());
    gFramePlacement = LoadWindowPlacement(0, topLeft, bottomRight, 0, nullptr);
    if (gFramePlacement != kNoHandle) PlaceSavedWindow(frame, gFramePlacement, 0, true);
    sys::WindowPlacementInfo placement;
    sys::GetWindowPlacementInfo(frame, &placement);
    placement.showCommand = showCommand;
    if (SettingsReadNumber(0, kSettingPreferences, kSettingMaximizeApp, kDefaultMaximizeApp) != 0) {
        // A minimised start stays minimised, to come back maximised.
        if (showCommand == sys::kShowMinimized) placement.restoreToMaximized = true;
        else placement.showCommand = sys::kShowMaximized;
    }
    sys::SetWindowPlacementInfo(frame, placement);
}

bool ForwardCommandLine(sys::WindowHandle target, const std::u16string& commandLine) {
    const std::size_t bytes = (commandLine.size() + 1) * 2;
    sys::SharedMemoryHandle handle = sys::CreateSharedMemory(bytes);
    if (handle != 0) {
        std::uint8_t* view = sys::MapSharedMemory(handle, nullptr);
        std::memcpy(view, commandLine.c_str(), bytes);
    }
    return sys::PostWindowMessage(target, sys::kMessageCommandLineHandOver, kOwnSender, handle);
}

bool TakeHandOverText(sys::LParam lParam, std::u16string* text) {
    if (lParam == 0 || static_cast<std::uint64_t>(lParam) > 0xFFFFFFFFu) return false;
    const auto handle = static_cast<sys::SharedMemoryHandle>(lParam);
    std::size_t size = 0;
    const std::uint8_t* view = sys::MapSharedMemory(handle, &size);
    bool good = view != nullptr && size >= 2 && size % 2 == 0 && size <= kMaxHandOverBytes;
    if (good) {
        std::u16string received(size / 2, u'\0');
        std::memcpy(received.data(), view, size);
        // The text ends at its NUL, which must be the last character.
        good = received.back() == u'\0' && received.find(u'\0') == received.size() - 1;
        if (good) {
            received.pop_back();
            *text = std::move(received);
        }
    }
    sys::CloseSharedMemory(handle);
    return good;
}

void SetCommandLineHandler(CommandLineHandler handler) { gCommandLineHandler = handler; }
CommandLineHandler GetCommandLineHandler() { return gCommandLineHandler; }
void SetFrameTickHandler(FrameTickHandler handler) { gTickHandler = handler; }
void SetFrameMessageHandler(FrameMessageHandler handler) { gFrameHandler = handler; }

int RunApplication(const ApplicationArguments& arguments) {
    if (!CheckSystemVersion(&SystemFlags)) return 0;
    // A window of the old main class means the program runs already.
    if (sys::WindowHandle old = sys::FindWindowByClass("VennarMain")) {
        if (sys::IsIconic(old)) sys::ShowWindow(old, sys::kShowRestore);
        sys::SetForegroundWindow(old);
        return 0;
    }
    bool existed = false;
    sys::SemaphoreHandle semaphore = sys::CreateNamedSemaphore(kInstanceName, &existed);
    if (existed) {
        // Another instance is starting or running: wait until it is up, let
        // the next waiter pass, and give it our command line.
        sys::WaitNamedSemaphore(semaphore);
        sys::ReleaseNamedSemaphore(semaphore);
        sys::CloseNamedSemaphore(semaphore);
        sys::HandOverCommandLine(kInstanceName, arguments.commandLine);
        return 0;
    }
    sys::SetCursorShape(sys::LoadStandardCursor(sys::kCursorWait));
    InstallFrameWindow();
    // Show Tools and the start-up open the tool palette (unless a caller put its own in place).
    if (!GetShortcutWindowCallback(kShortcutToolPalette))
        SetShortcutWindowCallback(kShortcutToolPalette, ToolPaletteEventProc);
    if (!GetShortcutWindowCallback(kShortcutUsageDialog)) InstallUsageDialog();
    if (!HasPicturesUsagePage()) InstallPicturesUsagePage();
    if (!GetShortcutWindowCallback(kShortcutFindChangeDialog)) InstallFindChangeDialog();
    if (!GetShortcutWindowCallback(kShortcutTrapInfoPalette)) InstallTrapInfoPalette();
    if (!GetShortcutWindowCallback(kShortcutListsPalette))
        SetShortcutWindowCallback(kShortcutListsPalette, ListsPaletteProc);
    if (!GetShortcutWindowCallback(kShortcutStyleSheetsPalette))
        SetShortcutWindowCallback(kShortcutStyleSheetsPalette, StyleSheetsPaletteCallback);
    sys::RegisterStandardControls();
    std::error_code error;
    gLaunchFolder = std::filesystem::current_path(error);
    std::filesystem::current_path(sys::GetProgramFolder(), error);

    int exitCode = 0;
    const bool ownBlit = SettingsReadNumber(0, kSettingPreferences, kSettingZovakBlt, 0) != 0;
    if (PlatformStartup(1, 30, ownBlit ? 1 : 0)) {
        ReadScreenDevice();
        bool started = BuildKeyTable() && CreateInterfaceResources(false) && RegisterShellWindowClasses(false) &&
                       RegisterControlClasses(false) && CreateFrameWindow(kInstanceName) != 0 && AppStartup() == 0;
        if (started) {
            if (semaphore != 0) sys::ReleaseNamedSemaphore(semaphore);
            sys::StartCommandLineListener(kInstanceName, GetFrameWindow());
            EnterStartFolder();
            CloseSplashWindow();
            ShowFrameWindow(GetFrameWindow(), arguments.showCommand);
            // The palettes the user left shown open again with the frame.
            ShowStartupPalettes();
            ReopenLibrariesAtStart();
            ForwardCommandLine(GetFrameWindow(), arguments.commandLine);
            sys::SetWindowTimer(GetFrameWindow(), kApplicationTimerId, kApplicationTimerMs);
            if (arguments.quitAtOnce) sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
            exitCode = RunMessageLoop();
            sys::StopCommandLineListener(kInstanceName);
        }
        SetMessageLoopTables({});
        // A failed start never showed the frame; its destruction runs no second clean-up.
        if (GetFrameWindow() != 0 && sys::IsWindow(GetFrameWindow())) sys::DestroyWindow(GetFrameWindow());
        SetFrameWindow(0);
        gFramePlacement = kNoHandle;
        sys::UnregisterWindowClass(kInstanceName, GetProgramInstance());
        DrainQueue();
        FreeKeyTable();
        RegisterControlClasses(true);
        RegisterShellWindowClasses(true);
        CreateInterfaceResources(true);
        StopBusyTimer();
        PlatformShutdown();
        ResetQuitCleanup();
    }
    if (semaphore != 0) {
        sys::ReleaseNamedSemaphore(semaphore);
        sys::CloseNamedSemaphore(semaphore);
    }
    return exitCode;
}

#include "shell/application.h"

#include "platform/resource_manager.h"
#include "platform/startup.h"
#include "shell/busy_cursor.h"
#include "shell/message_loop.h"
#include "shell/preferences_file.h"
#include "system/ipc/single_instance.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kMessageDamaged = 2;

sys::LResult FrameProcedure(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                            sys::LParam lParam) {
    if (message == sys::kMessageCommandLineHandOver) {
        // The listener has checked the sender; the text is ours to free.
        if (lParam != 0) sys::CloseSharedMemory(static_cast<sys::SharedMemoryHandle>(lParam));
        return 0;
    }
    if (message == sys::kMessageDestroy) {
        sys::PostQuitMessage(0);
        return 0;
    }
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

sys::WindowHandle CreateFrameWindow() {
    sys::WindowClass frameClass;
    frameClass.name = kInstanceName;
    frameClass.procedure = FrameProcedure;
    frameClass.cursor = sys::LoadStandardCursor(sys::kCursorArrow);
    if (sys::RegisterWindowClass(frameClass) == 0) return 0;
    std::string title = GetIndexedString(500, 397);
    return sys::CreateWindowWithClass(0, kInstanceName, title.empty() ? "ZovakVennar Tessoran (tm)" : title,
                                      sys::kStyleOverlapped | sys::kStyleVisible, 0, 0, 1024, 768, 0, 0, 0,
                                      nullptr);
}

}  // namespace

bool CheckStartupStringCounts() {
    struct { std::int16_t list; std::int16_t count; } lists[] = {{500, 527}, {501, 28}, {510, 17}};
    bool right = true;
    for (const auto& list : lists) right = right && CountIndexedStrings(list.list) == list.count;
    if (!right) AlertErrorCode(kMessageDamaged);
    return right;
}

int RunApplication(const ApplicationArguments& arguments) {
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
    int exitCode = 0;
    if (PlatformStartup(1, 30, 1)) {
        CheckStartupStringCounts();
        std::uint8_t isNew = 0, upgraded = 0;
        if (OpenPreferencesFile(&isNew) == 0 && CheckPreferencesVersion(&upgraded) == 0) {
            sys::WindowHandle frame = CreateFrameWindow();
            if (frame != 0) {
                sys::StartCommandLineListener(kInstanceName, frame);
                MessageLoopTables tables;
                tables.frame = frame;
                SetMessageLoopTables(tables);
                if (semaphore != 0) sys::ReleaseNamedSemaphore(semaphore);
                if (arguments.quitAtOnce) sys::DestroyWindow(frame);
                exitCode = RunMessageLoop();
                sys::StopCommandLineListener(kInstanceName);
                SetMessageLoopTables({});
                if (sys::IsWindow(frame)) sys::DestroyWindow(frame);
            }
            ClosePreferencesFile(true);
        }
        StopBusyTimer();
        PlatformShutdown();
    }
    if (semaphore != 0) sys::CloseNamedSemaphore(semaphore);
    return exitCode;
}

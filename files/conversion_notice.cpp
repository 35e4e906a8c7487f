#include "files/conversion_notice.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/control_resources.h"
#include "platform/memory.h"
#include "platform/message_parameters.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/program_frame.h"

namespace {

constexpr std::uint32_t kTextItem = 10;
constexpr std::uint32_t kLeastShownTicks = 120;

sys::WindowHandle Notice = 0;
std::uint32_t ShownAt = 0;
std::string Text;

intptr_t NoticeProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam, sys::LParam) {
    if (message == sys::kMessageInitDialog) {
        sys::SetDialogItemText(dialog, kTextItem, Text);
        return 1;
    }
    return 0;
}

}  // namespace

void OpenConversionNotice(const char* text) {
    Text = text ? text : "";
    if (Notice) {
        sys::SetDialogItemText(Notice, kTextItem, Text);
        return;
    }
    // The notice belongs to the program's frame: a read without one (a tool
    // or a test reading files) shows nothing and does not wait.
    if (!GetFrameWindow()) return;
    void* copy = LoadDialogTemplate(kConversionNoticeTemplate);
    if (!copy) return;
    Notice = sys::CreateDialogFromTemplateData(static_cast<const std::uint8_t*>(copy), std::size_t(GetPointerSize(copy)),
                                               GetFrameWindow(), NoticeProc, 0);
    FreePointer(copy);
    if (!Notice) return;
    sys::ShowWindow(Notice, sys::kShowNormal);
    sys::UpdateWindow(Notice);
    ShownAt = GetTickCount60();
}

void CloseConversionNotice() {
    if (!Notice) return;
    // The notice is only painted: nothing is dispatched while waiting.
    while (GetTickCount60() - ShownAt < kLeastShownTicks) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sys::DestroyWindow(Notice);
    Notice = 0;
    Text.clear();
}

bool IsConversionNoticeOpen() { return Notice != 0; }
const char* GetConversionNoticeText() { return Notice ? Text.c_str() : ""; }

#include "shell/go_to_page_dialog.h"

#include "model/document.h"
#include "shell/command_dispatch.h"
#include "shell/page_field.h"
#include "shell/view_scrolling.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/control_handlers.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int32_t kPageField = 4;
// The priority word of a page-number error: the field is the control to select.
constexpr std::int16_t kFieldPriority = kPageField;

bool gWent = false;

void ApplySavedPlace() {
    std::uint32_t place = 0;
    if (!LookupWindowData(static_cast<std::uint32_t>(kGoToPageTemplate), &place)) return;
    sys::WindowHandle window = 0;
    GetCurrentWindowHandle(&window);
    sys::SetWindowPosition(window, 0, static_cast<std::int16_t>(place & 0xFFFF), static_cast<std::int16_t>(place >> 16), 0,
                           0, sys::kPosNoSize | sys::kPosNoZOrder | sys::kPosNoActivate);
}

void RememberPlace() {
    sys::Rect r{};
    if (GetWindowScreenRect(&r) != kFrameworkOk) return;
    StoreWindowData(static_cast<std::uint32_t>(kGoToPageTemplate),
                    (static_cast<std::uint32_t>(static_cast<std::uint16_t>(r.top)) << 16) |
                        static_cast<std::uint16_t>(r.left));
}

void GoToTypedPage() {
    char text[256] = {};
    GetDialogItemText(kPageField, text, sizeof text);
    ClearPendingError();
    const std::int16_t page = ParsePageNumberText(text, kFieldPriority);
    if (GetPendingErrorCode() != 0 || page < 1) {
        AlertPendingError();
        return;
    }
    bool closed = false;
    CloseCurrentDialog(kCloseAtOnce, 1, &closed);
    gWent = true;
    ScrollToPage(page);
}

void GoToPageCommand(std::uint16_t, CommandOutcome*) { RunGoToPageDialog(); }

}  // namespace

void GoToPageDialogProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kGoToPageTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventCreateControls:
            CreatePushButton(1, 0, kPushButtonDefault);
            CreateEditField(kPageField, 0, 0, kUnitText, 0, 0, 0);
            return;
        case kEventInitialise:
            ApplySavedPlace();
            SetFieldValue(kPageField, "", 0);
            return;
        case kEventItemHit:
            if (event->item == 1) GoToTypedPage();
            else event->result = kEventNotHandled;
            return;
        case kEventWindowEnds: RememberPlace(); return;
        default: event->result = kEventNotHandled; return;
    }
}

bool RunGoToPageDialog() {
    if (!CurrentDocument) return false;
    gWent = false;
    std::uint32_t id = 0;
    if (OpenDialogFromCallback(GoToPageDialogProc, 0, &id) != kFrameworkOk) return false;
    return gWent;
}

void RegisterGoToPageCommand() {
    RegisterCommandHandler(kCommandGoToPage, kCommandGoToPage, &GoToPageCommand, true, true);
}

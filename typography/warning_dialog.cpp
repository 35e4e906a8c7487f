#include "typography/warning_dialog.h"

#include <cstring>
#include <string>

#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/controls/image_list.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/alert_answers.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kCheckTextList = 500;
constexpr std::uint32_t kWarningOkItem = 1;
constexpr std::uint32_t kWarningIconItem = 2;
constexpr std::uint32_t kWarningTextItem = 3;
constexpr std::uint32_t kInformationIcon = 32516;

struct WarningRequest {
    std::string message;
    std::string checkText;  // empty: the template's own
    std::uint32_t icon = kInformationIcon;
    bool ticked = false;
};

WarningRequest* gRequest = nullptr;

// A text control would take "&" as a mnemonic mark.
std::string ShownLiterally(const std::string& text) {
    std::string shown;
    for (char c : text) {
        shown += c;
        if (c == '&') shown += '&';
    }
    return shown;
}

intptr_t AlertMessageProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (!gRequest) return HandleAlertDialogMessage(dialog, message, wParam, lParam);
    if (message == sys::kMessageInitDialog) {
        sys::SetDialogItemText(dialog, kWarningTextItem, ShownLiterally(gRequest->message));
        if (!gRequest->checkText.empty()) sys::SetDialogItemText(dialog, kWarningCheckBoxItem, gRequest->checkText);
        if (sys::WindowHandle icon = sys::GetDialogItem(dialog, kWarningIconItem))
            sys::SendWindowMessage(icon, sys::kStaticSetIcon, sys::LoadStandardIcon(gRequest->icon), 0);
    } else if (message == sys::kMessageCommand && sys::HighWord(wParam) == sys::kButtonClicked) {
        const std::uint32_t item = sys::LowWord(wParam);
        // The check box ticks itself; only OK or closing ends the warning.
        if (item == static_cast<std::uint32_t>(kWarningCheckBoxItem)) return 1;
        if (item == kWarningOkItem) gRequest->ticked = sys::IsDialogButtonChecked(dialog, kWarningCheckBoxItem) != 0;
    }
    return HandleAlertDialogMessage(dialog, message, wParam, lParam);
}

}  // namespace

std::int16_t ShowAlertMessage(std::int16_t message, std::int16_t checkText, std::int16_t templateId, std::int16_t icon) {
    WarningRequest request;
    request.message = GetIndexedString(kAlertTextList, message);
    if (checkText >= 0) request.checkText = GetIndexedString(kCheckTextList, checkText);
    if (icon >= 0) request.icon = static_cast<std::uint32_t>(icon);
    const std::int16_t dialog = templateId < 0 ? kWarningDialog : templateId;
    const std::int16_t answer = AnswerAlertWithoutScreen({dialog, 0, request.message.c_str(), kAlertOffersTemplate});
    if (answer >= 0) return answer == kWarningCheckBoxItem ? 1 : 0;
    WarningRequest* outer = gRequest;
    gRequest = &request;
    AlertWithInfoIcon(dialog, AlertMessageProc);
    gRequest = outer;
    return request.ticked ? 1 : 0;
}

namespace {

constexpr std::int32_t kPromptItem = 3;
constexpr std::int32_t kValueItem = 4;
constexpr std::int32_t kSuffixItem = 5;

ValuePromptRequest* PromptRequest() {
    std::intptr_t data = 0;
    GetWindowUserData(&data);
    return reinterpret_cast<ValuePromptRequest*>(data);
}

std::int16_t PromptTemplate(const ValuePromptRequest* request) {
    return request && request->templateId != 0 ? request->templateId : kValuePromptDialog;
}

}  // namespace

void ValuePromptProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = PromptTemplate(reinterpret_cast<const ValuePromptRequest*>(event->data2));
            answer->kind = kWindowModal;
            return;
        }
        case kEventAfterCreation: SetWindowUserData(event->data2); return;
        case kEventCreateControls: {
            const ValuePromptRequest* request = PromptRequest();
            if (!request) return;
            CreatePushButton(1, 0, kPushButtonDefault);
            // A system text control, right-aligned, so that a label's "&"
            // (as in "&Custom Shade:") marks the field's mnemonic.
            sys::WindowHandle window = 0;
            GetCurrentWindowHandle(&window);
            if (sys::WindowHandle label = sys::GetDialogItem(window, kPromptItem)) {
                const std::uint32_t style = sys::GetWindowStyle(label) & ~sys::kStaticTypeMask;
                sys::SetWindowLongValue(label, sys::kLongStyle, style | sys::kStaticRight);
            }
            CreateEditField(kValueItem, 0, request->style, request->unit, request->minimum, request->maximum,
                            request->check);
            return;
        }
        case kEventInitialise: {
            ValuePromptRequest* request = PromptRequest();
            if (!request) return;
            MoveCurrentWindowToStoredPlace(PromptTemplate(request));
            const std::string prompt(request->prompt, strnlen(request->prompt, sizeof request->prompt));
            if (!prompt.empty()) SetDialogItemText(kPromptItem, prompt.c_str());
            if (!request->suffix.empty()) SetDialogItemText(kSuffixItem, request->suffix.c_str());
            SetFieldValue(kValueItem, nullptr, request->value);
            SelectFieldText(kValueItem, 0, -1);
            // Only OK puts a value back.
            request->value = kValuePromptCancelled;
            return;
        }
        case kEventAccept: {
            ValuePromptRequest* request = PromptRequest();
            if (!request) return;
            std::int32_t value = 0;
            std::int16_t invalid = 0;
            ReadFieldValue(kValueItem, nullptr, &value, &invalid);
            if (!invalid) request->value = value;
            return;
        }
        case kEventWindowEnds: {
            const ValuePromptRequest* request = PromptRequest();
            StoreWindowData(static_cast<std::uint32_t>(PromptTemplate(request)), PackedCurrentWindowPlace());
            return;
        }
        default: event->result = kEventNotHandled; return;
    }
}

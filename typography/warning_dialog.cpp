#include "typography/warning_dialog.h"

#include <cstring>
#include <string>

#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/alert_answers.h"
#include "ui/cell_list.h"
#include "ui/pending_error.h"
#include "ui/scroll_pane.h"

namespace {

constexpr std::int16_t kCheckTextList = 500;
constexpr std::int32_t kWarningIconItem = 2;
constexpr std::int32_t kWarningTextItem = 3;
constexpr std::int16_t kInformationIcon = 32516;

struct WarningRequest {
    std::string message;
    std::string checkText;  // empty: the template's own
    std::int16_t templateId = kWarningDialog;
    std::int16_t icon = kInformationIcon;
    std::uint8_t result = 0;  // the check box's state when OK closed the warning
    CellList cells = kNoHandle;
};

WarningRequest* Request() {
    std::intptr_t data = 0;
    GetWindowUserData(&data);
    return reinterpret_cast<WarningRequest*>(data);
}

// A text control would take "&" as a mnemonic mark.
std::string ShownLiterally(const std::string& text) {
    std::string shown;
    for (char c : text) {
        shown += c;
        if (c == '&') shown += '&';
    }
    return shown;
}

}  // namespace

void AlertMessageProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            const auto* request = reinterpret_cast<const WarningRequest*>(event->data2);
            answer->templateId = request ? request->templateId : kWarningDialog;
            answer->kind = kWindowModal;
            return;
        }
        case kEventAfterCreation: SetWindowUserData(event->data2); return;
        case kEventCreateControls:
            CreatePushButton(1, 0, kPushButtonDefault);
            CreateCheckBox(kWarningCheckBoxItem, 0);
            // Item 3 stays the template's text control.
            CreateScrollPaneItem(kWarningIconItem, kPaneFixedCells, 0, 0);
            return;
        case kEventInitialise: {
            WarningRequest* request = Request();
            if (!request) return;
            SetDialogItemText(kWarningTextItem, ShownLiterally(request->message).c_str());
            if (!request->checkText.empty()) SetDialogItemText(kWarningCheckBoxItem, request->checkText.c_str());
            if (NewControlList(&request->cells) == kFrameworkOk) {
                // A failure is told by AddIconCell itself.
                if (AddIconCell(request->cells, kPositionLast, 0, request->icon) == kFrameworkOk)
                    SetScrollPaneCellList(kWarningIconItem, request->cells);
            }
            return;
        }
        case kEventAccept: {
            WarningRequest* request = Request();
            std::int16_t ticked = 0;
            if (request && GetCheckBoxValue(kWarningCheckBoxItem, &ticked) == kFrameworkOk)
                request->result = ticked ? 1 : 0;
            return;
        }
        case kEventWindowEnds: {
            WarningRequest* request = Request();
            if (request && request->cells != kNoHandle) {
                SetScrollPaneCellList(kWarningIconItem, kNoHandle);
                DisposeCellList(request->cells);
                request->cells = kNoHandle;
            }
            return;
        }
        default: event->result = kEventNotHandled; return;
    }
}

std::int16_t ShowAlertMessage(std::int16_t message, std::int16_t checkText, std::int16_t templateId, std::int16_t icon) {
    WarningRequest request;
    request.message = GetIndexedString(kAlertTextList, message);
    if (checkText >= 0) request.checkText = GetIndexedString(kCheckTextList, checkText);
    if (templateId >= 0) request.templateId = templateId;
    if (icon >= 0) request.icon = icon;
    const std::int16_t answer =
        AnswerAlertWithoutScreen({request.templateId, 0, request.message.c_str(), kAlertOffersTemplate});
    if (answer >= 0) return answer == kWarningCheckBoxItem ? 1 : 0;
    std::uint32_t id = 0;
    if (OpenDialogFromCallback(AlertMessageProc, reinterpret_cast<std::intptr_t>(&request), &id) != kFrameworkOk)
        return 0;
    return request.result;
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

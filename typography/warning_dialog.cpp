#include "typography/warning_dialog.h"

#include <string>

#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/controls/image_list.h"
#include "system/window/messages.h"
#include "system/window/window.h"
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

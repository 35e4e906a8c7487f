#include "typography/warning_dialog.h"

#include <string>

#include "platform/resource_manager.h"
#include "ui/alert_answers.h"
#include "ui/pending_error.h"

// The least of the warning until its dialog is built: the answer without a
// screen decides the check box; on a screen the message is shown with OK
// and the box counts as not ticked.
std::int16_t ShowAlertMessage(std::int16_t message, std::int16_t, std::int16_t templateId, std::int16_t) {
    const std::string text = GetIndexedString(kAlertTextList, message);
    const std::int16_t dialog = templateId < 0 ? kWarningDialog : templateId;
    const std::int16_t answer = AnswerAlertWithoutScreen({dialog, 0, text.c_str(), kAlertOffersTemplate});
    if (answer >= 0) return answer == kWarningCheckBoxItem ? 1 : 0;
    ShowErrorAlert(dialog, kIconInformation, text.c_str(), 0);
    return 0;
}

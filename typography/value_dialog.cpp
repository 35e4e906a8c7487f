#include "typography/value_dialog.h"

#include <cstring>

#include "typography/warning_dialog.h"
#include "ui/framework.h"

void RunValueDialog(ValueDialogRequest* request) {
    if (!request) return;
    ValuePromptRequest prompt;
    prompt.style = static_cast<std::int16_t>(request->kind);
    prompt.unit = request->unit;
    prompt.check = static_cast<std::int16_t>(request->precision);
    prompt.templateId = request->templateId;
    prompt.minimum = request->minimum;
    prompt.maximum = request->maximum;
    prompt.value = request->value;
    if (request->label) std::strncpy(prompt.prompt, request->label, sizeof prompt.prompt);
    if (request->suffix) prompt.suffix = request->suffix;
    std::uint32_t window = 0;
    // A prompt that could not open was not answered.
    if (OpenDialogFromCallback(ValuePromptProc, reinterpret_cast<std::intptr_t>(&prompt), &window) != 0) {
        request->value = kNoDialogValue;
        return;
    }
    request->value = prompt.value;
}

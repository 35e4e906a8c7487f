// The question a document asks when the kerning and tracking tables,
// hyphenation exceptions or frame data it was composed with are not the
// preferences' (alert 518): keep the document's own or use the preferences'.
#include <cstdint>
#include <string>

#include "files/document/document_header.h"
#include "files/document/document_reading.h"
#include "model/document.h"
#include "platform/resource_manager.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kAlertStrings = 507;
constexpr std::int16_t kListTemplate = 42;
constexpr std::int16_t kKerningLine = 43;
constexpr std::int16_t kExceptionsLine = 44;
constexpr std::int16_t kFrameLine = 45;
constexpr std::uint32_t kListItem = 4;
constexpr std::int16_t kUsePreferencesButton = 2;

std::string Line(bool shown, std::int16_t index) {
    return shown ? GetIndexedString(kAlertStrings, index) + "\r\n" : std::string();
}

intptr_t NonmatchingPreferencesFilter(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                                      sys::LParam lParam) {
    if (message == sys::kMessageInitDialog) sys::SetDialogItemText(dialog, kListItem, NonmatchingPreferencesList());
    return HandleAlertDialogMessage(dialog, message, wParam, lParam);
}

}  // namespace

std::string NonmatchingPreferencesList() {
    if (!CurrentDocument) return {};
    const DocumentSettings& h = CurrentDocument->settings;
    std::uint32_t application[3];
    GetApplicationStamps(application);
    const std::string kerning = Line(static_cast<std::uint32_t>(HeaderLong(h, 116)) != application[1], kKerningLine);
    const std::string exceptions =
        Line((HeaderWord(h, 4) & 0x80) && static_cast<std::uint32_t>(HeaderLong(h, 112)) != application[0], kExceptionsLine);
    const std::string frames = Line(static_cast<std::uint32_t>(HeaderLong(h, 208)) != application[2], kFrameLine);
    SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(kerning.c_str()),
                     reinterpret_cast<std::intptr_t>(exceptions.c_str()), reinterpret_cast<std::intptr_t>(frames.c_str()));
    const std::string text = GetIndexedString(kAlertStrings, kListTemplate);
    return ExpandMessageParams(text.c_str(), false);
}

bool CheckNonmatchingPrefs() {
    return AlertWithStopIcon(kAlertNonmatchingPreferences, NonmatchingPreferencesFilter) == kUsePreferencesButton;
}

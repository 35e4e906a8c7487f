// The Delete Style Sheet dialog: asks for the style sheet that takes the
// place of deleted ones that are in use, or cancels the deletion.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "system/window/window.h"
#include "text/style_records.h"
#include "typography/style_edit.h"
#include "typography/style_tables.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"

namespace {

constexpr std::int16_t kInterfaceTexts = 500;
constexpr std::int16_t kMessageTexts = 507;
constexpr std::int16_t kCaptionText = 397;
constexpr std::int16_t kNoStyleText = 180;
constexpr std::int16_t kStyleSheetsText = 227;
constexpr std::int16_t kStyleSheetText = 235;
constexpr std::int16_t kPluralQuestion = 46;
constexpr std::int32_t kQuestionItem = 3;
constexpr std::int32_t kReplacementLabel = 4;
constexpr std::int32_t kReplacementPopup = 5;

struct DeleteRequest {
    bool isCharacter = false;
    std::vector<std::int16_t> positions;
    std::vector<std::int16_t> rows;  // the 1-based number each pop-up row stands for, 0 No Style
};
DeleteRequest* gRequest = nullptr;
std::int16_t gChoice = 0;
DeleteStyleAnswerHook gHook = nullptr;

std::string Replaced(std::string text, const char* mark, const std::string& by) {
    if (const std::size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, by);
    return text;
}

// No Style first, then the other style sheets of the kind by name.
void FillRows(DeleteRequest& request) {
    const Handle table = request.isCharacter ? GetStyleEditState().charTable : GetStyleEditState().paraTable;
    const std::int32_t size = request.isCharacter ? kCharStyleBytes : kParaStyleBytes;
    const std::int32_t count = GetHandleSize(table) / size;
    std::vector<std::pair<std::string, std::int16_t>> named;
    for (std::int32_t i = 0; i < count; i++) {
        if (std::find(request.positions.begin(), request.positions.end(), i) != request.positions.end()) continue;
        const char* name = DerefHandleAs<char>(table) + i * size;
        named.emplace_back(std::string(name, strnlen(name, kStyleNameBytes - 1)), static_cast<std::int16_t>(i + 1));
    }
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        return CompareSystemTextNoCase(a.first.c_str(), b.first.c_str()) < 0;
    });
    request.rows.assign(1, 0);
    InsertListRowWithText(kReplacementPopup, kPositionLast, -1,
                          GetIndexedString(kInterfaceTexts, kNoStyleText).c_str());
    for (const auto& [name, number] : named) {
        InsertListRowWithText(kReplacementPopup, kPositionLast, -1, name.c_str());
        request.rows.push_back(number);
    }
    SelectListRow(kReplacementPopup, 0);
}

void PlaceWindow() {
    std::uint32_t place = 0;
    if (!LookupWindowData(static_cast<std::uint32_t>(kDeleteStyleSheetTemplate), &place)) return;
    sys::WindowHandle window = 0;
    GetCurrentWindowHandle(&window);
    sys::SetWindowPosition(window, 0, static_cast<std::int16_t>(place & 0xFFFF), static_cast<std::int16_t>(place >> 16),
                           0, 0, sys::kPosNoSize | sys::kPosNoZOrder | sys::kPosNoActivate);
}

void RememberWindow() {
    sys::Rect r{};
    if (GetWindowScreenRect(&r) != kFrameworkOk) return;
    StoreWindowData(static_cast<std::uint32_t>(kDeleteStyleSheetTemplate),
                    (static_cast<std::uint32_t>(static_cast<std::uint16_t>(r.top)) << 16) |
                        static_cast<std::uint16_t>(r.left));
}

}  // namespace

void DeleteStyleSheetDialog(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kDeleteStyleSheetTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventCreateControls:
            CreatePushButton(1, 0, kPushButtonDefault);
            CreatePushButton(2, 0, 0);
            CreatePopupControl(kReplacementPopup, kReplacementLabel, 0, nullptr);
            return;
        case kEventInitialise:
            PlaceWindow();
            gChoice = 0;
            SetTopWindowTitle(GetIndexedString(kInterfaceTexts, kCaptionText).c_str());
            if (gRequest && gRequest->positions.size() >= 2) {
                std::string text = GetIndexedString(kMessageTexts, kPluralQuestion);
                text = Replaced(text, "^1", GetIndexedString(kInterfaceTexts, kStyleSheetsText));
                text = Replaced(text, "^2", GetIndexedString(kInterfaceTexts, kStyleSheetText));
                SetDialogItemText(kQuestionItem, text.c_str());
            }
            if (gRequest) FillRows(*gRequest);
            return;
        case kEventItemHit:
            if (event->item == kReplacementPopup && event->data1 == kHitSelectionChanged && gRequest) {
                std::int32_t row = -1;
                GetListSelection(kReplacementPopup, &row);
                gChoice = row >= 0 && row < static_cast<std::int32_t>(gRequest->rows.size()) ? gRequest->rows[row] : 0;
            } else {
                event->result = kEventNotHandled;
            }
            return;
        case kEventCancel: gChoice = -1; return;
        case kEventWindowEnds: RememberWindow(); return;
        default: event->result = kEventNotHandled; return;
    }
}

DeleteStyleAnswerHook SetDeleteStyleAnswerHook(DeleteStyleAnswerHook hook) {
    DeleteStyleAnswerHook previous = gHook;
    gHook = hook;
    return previous;
}

std::int16_t RunDeleteStyleSheetDialog(Handle requestHandle) {
    DeleteRequest request;
    const std::int32_t words = GetHandleSize(requestHandle) / 2;
    if (words < 1) return -1;
    const auto* data = DerefHandleAs<std::int16_t>(requestHandle);
    request.isCharacter = data[0] == 1;
    request.positions.assign(data + 1, data + words);
    std::int16_t choice = -2;
    if (gHook) choice = gHook(request.isCharacter, request.positions.data(), static_cast<std::int32_t>(request.positions.size()));
    if (choice == -2) {
        DeleteRequest* outer = gRequest;
        gRequest = &request;
        gChoice = 0;
        std::uint32_t id = 0;
        if (OpenDialogFromCallback(DeleteStyleSheetDialog, 0, &id) != kFrameworkOk) gChoice = -1;
        gRequest = outer;
        choice = gChoice;
    }
    SetReplacementChoice(choice);
    return choice;
}

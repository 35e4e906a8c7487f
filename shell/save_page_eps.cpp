#include "shell/save_page_eps.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "colour/print_settings.h"
#include "model/document.h"
#include "model/page_numbering.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "pictures/eps_export.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "print/eps_export.h"
#include "print/print_records.h"
#include "shell/page_field.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/dialogs/file_dialog.h"
#include "ui/command_handlers.h"
#include "ui/file_dialogs.h"
#include "ui/file_type_lists.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "ui/program_frame.h"

namespace {

constexpr std::int16_t kTemplate = 168;
constexpr std::int16_t kTexts = 168;
constexpr std::int16_t kSizeText = 11;
constexpr std::int16_t kStartupStrings = 500;
constexpr std::int16_t kTiffPreviewText = 391, kNoPreviewText = 392;
constexpr std::int16_t kEpsTypeList = 628;

constexpr std::int32_t kPageField = 1201, kScaleField = 1203, kBleedField = 1205, kSpreadBox = 1206,
                       kSizeField = 1208, kFormatPopup = 1210, kPreviewPopup = 1212, kDataPopup = 1214,
                       kOpiPopup = 1216;

// Scale from 10 % to 1000 %, bleed up to 6 picas.
constexpr Fixed kMinimumScale = 0x10000 / 10, kMaximumScale = 10 * 0x10000;
constexpr Fixed kMaximumBleed = 72 * 0x10000;

EpsExportChoices gChoices;

// The dialog's state while it runs: the choices as they are read, and the
// page it names.
struct DialogState {
    EpsExportChoices choices;
    std::int16_t page = 0;
};
DialogState* gDialog = nullptr;

std::string ItemText(sys::WindowHandle page, std::int32_t item) {
    return sys::GetDialogItemText(page, static_cast<std::uint32_t>(item));
}

void FillPopup(sys::WindowHandle page, std::int32_t item, const std::vector<std::string>& entries, std::int16_t chosen) {
    const sys::WindowHandle popup = sys::GetDialogItem(page, static_cast<std::uint32_t>(item));
    for (const std::string& entry : entries)
        sys::SendWindowMessage(popup, sys::kComboAddString, 0, reinterpret_cast<sys::LParam>(entry.c_str()));
    sys::SendWindowMessage(popup, sys::kComboSetCurSel, static_cast<sys::WParam>(chosen));
}
std::int16_t PopupChoice(sys::WindowHandle page, std::int32_t item) {
    const sys::LResult chosen =
        sys::SendWindowMessage(sys::GetDialogItem(page, static_cast<std::uint32_t>(item)), sys::kComboGetCurSel);
    return static_cast<std::int16_t>(chosen < 0 ? 0 : chosen);
}
std::vector<std::string> Texts(std::int16_t list, std::initializer_list<std::int16_t> indexes) {
    std::vector<std::string> texts;
    for (std::int16_t index : indexes) texts.push_back(GetIndexedString(list, index));
    return texts;
}

// The width and height of the page (or its spread), in points.
bool PageSize(std::int16_t pageNumber, bool spread, Fixed* width, Fixed* height) {
    PageLocation at{};
    if (pageNumber <= 0 || !LocatePage(&at, pageNumber, false)) return false;
    SpreadRecord* record = GetSpreadByIndex(static_cast<std::int16_t>(at.spreadIndex));
    const PageEntry* page = record ? GetPageEntry(record, at.pageIndex) : nullptr;
    if (!page) return false;
    *width = page->rect.right - page->rect.left;
    *height = page->rect.bottom - page->rect.top;
    if (spread) {
        const PageEntry* first = GetPageEntry(record, 0);
        const PageEntry* last = GetPageEntry(record, CountSpreadPages(record) - 1);
        if (first && last) *width = last->rect.right - first->rect.left;
    }
    return true;
}

// The Size text: the exported area with its bleed at the scale, in the
// document's units; empty while a field cannot be read.
void ShowSize(sys::WindowHandle page) {
    std::string shown;
    Fixed scale = gDialog->choices.scale, bleed = gDialog->choices.bleed, width = 0, height = 0;
    const std::int16_t pageNumber = ParsePageNumberText(ItemText(page, kPageField).c_str(), -1);
    ClearPendingError();
    const bool spread = sys::IsDialogButtonChecked(page, kSpreadBox) == sys::kCheckChecked;
    const bool read = GetDialogMeasurement(page, kScaleField, kUnitPercent, 0, &scale) != kMeasureUnreadable &&
                      GetDialogMeasurement(page, kBleedField, kUnitDocument, 0, &bleed) != kMeasureUnreadable;
    if (read && PageSize(pageNumber, spread, &width, &height)) {
        const Fixed w = FixedMultiply(width + 2 * bleed, scale), h = FixedMultiply(height + 2 * bleed, scale);
        char a[64] = {}, b[64] = {};
        MeasurementToText(kUnitDocument, w, a);
        MeasurementToText(kUnitDocument | kUnitVertical, h, b);
        const std::string first = a, second = b;
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(first.c_str()),
                         reinterpret_cast<std::intptr_t>(second.c_str()), 0);
        shown = ExpandMessageParams(GetIndexedString(kTexts, kSizeText).c_str(), false);
    }
    sys::SetDialogItemText(page, kSizeField, shown);
}

// Shows the field's error and puts the focus in it; false.
bool Refuse(sys::WindowHandle page, std::int32_t item) {
    AlertPendingError();
    sys::MoveDialogFocus(page, sys::GetDialogItem(page, static_cast<std::uint32_t>(item)));
    sys::SendDialogItemMessage(page, static_cast<std::uint32_t>(item), sys::kEditSetSel, 0, -1);
    return false;
}

// Reads and checks every field; false (with the error shown) when one is wrong.
bool ReadChoices(sys::WindowHandle page) {
    ClearPendingError();
    DialogState& d = *gDialog;
    d.page = ParsePageNumberText(ItemText(page, kPageField).c_str(), 1);
    if (d.page <= 0) return Refuse(page, kPageField);
    Fixed scale = d.choices.scale;
    if (ReadItemValueInRange(page, kScaleField, kMinimumScale, kMaximumScale, kUnitPercent, 0, kMessageValueRange, 1,
                             &scale))
        return Refuse(page, kScaleField);
    Fixed bleed = d.choices.bleed;
    if (ReadItemValueInRange(page, kBleedField, 0, kMaximumBleed, kUnitDocument, 0, kMessageValueRange, 1, &bleed))
        return Refuse(page, kBleedField);
    d.choices.scale = scale;
    d.choices.bleed = bleed;
    d.choices.spread = sys::IsDialogButtonChecked(page, kSpreadBox) == sys::kCheckChecked;
    d.choices.format = PopupChoice(page, kFormatPopup);
    d.choices.preview = PopupChoice(page, kPreviewPopup);
    d.choices.data = PopupChoice(page, kDataPopup);
    d.choices.opi = PopupChoice(page, kOpiPopup);
    return true;
}

intptr_t SavePageAsEpsHook(sys::WindowHandle page, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (!gDialog) return 0;
    DialogState& d = *gDialog;
    switch (message) {
        case sys::kMessageInitDialog:
            sys::SetDialogItemText(page, kPageField, GetPageNumberText(d.page));
            SetDialogMeasurement(page, kScaleField, kUnitPercent, 0, d.choices.scale);
            SetDialogMeasurement(page, kBleedField, kUnitDocument, 0, d.choices.bleed);
            sys::CheckDialogButton(page, kSpreadBox, d.choices.spread ? sys::kCheckChecked : sys::kCheckUnchecked);
            FillPopup(page, kFormatPopup, Texts(kTexts, {1, 2, 3, 4}), d.choices.format);
            FillPopup(page, kPreviewPopup, Texts(kStartupStrings, {kTiffPreviewText, kNoPreviewText}), d.choices.preview);
            FillPopup(page, kDataPopup, Texts(kTexts, {5, 6, 7}), d.choices.data);
            FillPopup(page, kOpiPopup, Texts(kTexts, {8, 9, 10}), d.choices.opi);
            ShowSize(page);
            return 1;
        case sys::kMessageCommand: {
            const std::uint32_t item = wParam & 0xFFFF, code = (wParam >> 16) & 0xFFFF;
            if (((item == kPageField || item == kScaleField || item == kBleedField) && code == sys::kEditChange) ||
                item == kSpreadBox)
                ShowSize(page);
            return 0;
        }
        case sys::kMessageNotify: {
            const auto* notify = reinterpret_cast<const sys::FileDialogNotify*>(lParam);
            if (notify->header.code == sys::kFileNotifyTypeChange) SetDefaultExtFromFilter(notify);
            if (notify->header.code == sys::kFileNotifyInitDone) CenterWindowOverParent(sys::GetParentWindow(page));
            if (notify->header.code == sys::kFileNotifyFileOk && !ReadChoices(page)) {
                sys::SetDialogMessageResult(page, 1);
                return 1;
            }
            return 0;
        }
        default: return 0;
    }
}

void SavePageAsEpsCommand(std::uint16_t, CommandOutcome*) {
    if (!CurrentDocument) return;
    DialogState state;
    state.choices = gChoices;
    state.page = GetCurrentPageIndex();
    sys::DialogTemplate page;
    const bool havePage = ReadDialogTemplate(kTemplate, &page);
    if (!havePage) return;
    FileDialogReply reply{};
    gDialog = &state;
    const std::string name = "Page " + GetPageNumberText(state.page) + ".eps";
    const bool chosen = RunSaveFileDialog(GetFrameWindow(), 0, page.title.c_str(), GetFileTypeList(kEpsTypeList),
                                          &SavePageAsEpsHook, &page, &reply, nullptr, name.c_str()) &&
                        reply.good;
    gDialog = nullptr;
    if (!chosen) return;
    gChoices = state.choices;
    if (!SetEpsExportPage(state.page, gChoices.spread, reply.path)) return;
    const std::int16_t mode = ApplyEpsExportChoices(gChoices);
    const std::int16_t result = RunEpsExport(mode);
    // Cancelled questions have said all; other failures are reported.
    if (result != 0 && result != kEpsCancelled) AlertErrorCode(result);
}

}  // namespace

EpsExportChoices& SavePageAsEpsChoices() { return gChoices; }

std::int16_t ApplyEpsExportChoices(const EpsExportChoices& c) {
    PrintSettingsRecord& s = *PrintSettings();
    s.scale = c.scale;
    s.bleed = c.bleed;
    s.jobFlags &= ~(kJobSeparations | kJobSpreads | kJobDataMask | kJobOpiMask | kJobTilingMask | kJobRegistrationMask);
    if (c.spread) s.jobFlags |= kJobSpreads;
    if (c.format >= 2) s.jobFlags |= kJobSeparations;
    if ((s.jobFlags & kJobOutputMask) == 0) s.jobFlags |= 1u << 22;  // normal output
    s.jobFlags |= std::uint32_t(c.data) << 24;
    s.jobFlags |= std::uint32_t(c.opi) << kJobOpiShift;
    s.blockFlags = c.format == 1 ? s.blockFlags & ~kBlockCompositeColour : s.blockFlags | kBlockCompositeColour;
    if (PageOutputRecord* r = GetPageOutputRecord()) r->previewKind = c.preview == 0 ? kPreviewTiff : kPreviewNone;
    return c.format == 2 ? kEpsModeDcs1 : kEpsModeSingleFile;
}

void RegisterSavePageAsEpsCommand() {
    RegisterCommandHandler(kCommandSavePageAsEps, kCommandSavePageAsEps, &SavePageAsEpsCommand, false, false);
}

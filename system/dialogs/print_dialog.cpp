#include "system/dialogs/print_dialog.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "system/controls/controls.h"
#include "system/dialogs/dialog_builder.h"

namespace sys {

using namespace dialogs;

namespace {

struct PrintState {
    PrintDialogRequest* request = nullptr;
    std::vector<PrinterInfo> printers;
    bool setup = false;
};

LParam Text(const std::string& s) { return reinterpret_cast<LParam>(s.c_str()); }

int SelectedPrinter(WindowHandle d) { return static_cast<int>(SendDialogItemMessage(d, kPrintPrinterComboId, kComboGetCurSel)); }

void ShowPrinterStatus(WindowHandle d, PrintState& s) {
    int i = SelectedPrinter(d);
    if (i < 0 || i >= static_cast<int>(s.printers.size())) return;
    const PrinterInfo& p = s.printers[static_cast<size_t>(i)];
    SetDialogItemText(d, kPrintStatusId, (p.isDefault ? "Default printer; " : "") + std::string("Type: ") + p.driver +
                                              "; Where: " + p.port);
}

// A new printer brings its own settings, keeping what the user set that it supports.
void TakePrinterMode(WindowHandle d, PrintState& s) {
    int i = SelectedPrinter(d);
    if (i < 0 || i >= static_cast<int>(s.printers.size())) return;
    PrintDialogRequest& r = *s.request;
    DeviceMode fresh{};
    if (!GetPrinterDefaultDeviceMode(s.printers[static_cast<size_t>(i)].name, fresh)) return;
    if (r.hasMode) {
        fresh.orientation = r.mode.orientation ? r.mode.orientation : fresh.orientation;
        if (r.mode.paperSize && FindPaperSize(r.mode.paperSize)) fresh.paperSize = r.mode.paperSize;
        fresh.copies = r.mode.copies ? r.mode.copies : fresh.copies;
    }
    r.mode = fresh;
    r.hasMode = true;
}

void FillSetupFields(WindowHandle d, PrintState& s) {
    PrintDialogRequest& r = *s.request;
    WindowHandle sizes = GetDialogItem(d, kPrintPaperSizeId);
    SendWindowMessage(sizes, kComboResetContent);
    for (const PaperSizeInfo& p : KnownPaperSizes()) {
        LResult at = SendWindowMessage(sizes, kComboAddString, 0, Text(p.name));
        SendWindowMessage(sizes, kComboSetItemData, static_cast<WParam>(at), p.number);
        if (p.number == r.mode.paperSize) SendWindowMessage(sizes, kComboSetCurSel, static_cast<WParam>(at));
    }
    CheckRadioButton(d, kPrintPortraitId, kPrintLandscapeId,
                     r.mode.orientation == kOrientationLandscape ? kPrintLandscapeId : kPrintPortraitId);
}

void ReadSetupFields(WindowHandle d, PrintState& s) {
    PrintDialogRequest& r = *s.request;
    WindowHandle sizes = GetDialogItem(d, kPrintPaperSizeId);
    LResult sel = SendWindowMessage(sizes, kComboGetCurSel);
    if (sel >= 0) {
        r.mode.paperSize = static_cast<int16_t>(SendWindowMessage(sizes, kComboGetItemData, static_cast<WParam>(sel)));
        r.mode.fields |= kDeviceModePaperSize;
    }
    r.mode.orientation = IsDialogButtonChecked(d, kPrintLandscapeId) ? kOrientationLandscape : kOrientationPortrait;
    r.mode.fields |= kDeviceModeOrientation;
}

bool ReadPrintFields(WindowHandle d, PrintState& s) {
    PrintDialogRequest& r = *s.request;
    bool ok;
    int copies = static_cast<int>(GetDialogItemInteger(d, kPrintCopiesId, &ok, false));
    if (!ok || copies < 1 || copies > 9999) {
        ShowMessageBox(d, "The number of copies must be between 1 and 9999.", "Print", kMessageBoxOk | kMessageBoxIconExclamation);
        MoveDialogFocus(d, GetDialogItem(d, kPrintCopiesId));
        return false;
    }
    uint32_t range = IsDialogButtonChecked(d, kPrintPagesId) ? kPrintPageNumbers
                     : IsDialogButtonChecked(d, kPrintSelectionId) ? kPrintSelection : kPrintAllPages;
    uint16_t from = r.fromPage, to = r.toPage;
    if (range == kPrintPageNumbers) {
        bool okFrom, okTo;
        int64_t f = GetDialogItemInteger(d, kPrintFromId, &okFrom, false);
        int64_t t = GetDialogItemInteger(d, kPrintToId, &okTo, false);
        if (!okTo) t = f;
        if (!okFrom || f < r.minPage || f > r.maxPage || t < r.minPage || t > r.maxPage || t < f) {
            ShowMessageBox(d, "This value is not within the page range.\nEnter a number between " + std::to_string(r.minPage) +
                                  " and " + std::to_string(r.maxPage) + ".",
                           "Print", kMessageBoxOk | kMessageBoxIconExclamation);
            MoveDialogFocus(d, GetDialogItem(d, kPrintFromId));
            return false;
        }
        from = static_cast<uint16_t>(f);
        to = static_cast<uint16_t>(t);
    }
    r.flags = (r.flags & ~(kPrintSelection | kPrintPageNumbers | kPrintCollate | kPrintToFile)) | range;
    if (IsDialogButtonChecked(d, kPrintCollateId)) r.flags |= kPrintCollate;
    if (IsDialogButtonChecked(d, kPrintToFileId)) r.flags |= kPrintToFile;
    r.fromPage = from;
    r.toPage = to;
    r.copies = static_cast<uint16_t>(copies);
    r.mode.copies = static_cast<int16_t>(copies);
    r.mode.fields |= kDeviceModeCopies;
    r.mode.collate = (r.flags & kPrintCollate) ? 1 : 0;
    return true;
}

intptr_t PrintProc(WindowHandle d, uint32_t m, WParam wp, LParam lp);

DialogTemplate SetupTemplate(const PrintDialogRequest& r) {
    DialogTemplate t = NewTemplate("Print Setup", 250, 120);
    AddItem(t, kClassAtomButton, "", kIdStatic, "Printer", 6, 4, 238, 44, kChild | kButtonGroupBox);
    AddStatic(t, kIdStatic, "&Name:", 12, 18, 30, 8);
    AddItem(t, kClassAtomComboBox, "", kPrintPrinterComboId, "", 44, 16, 194, 80, kTab | kStyleGroup | kStyleVScroll | kComboDropDownList);
    AddStatic(t, kPrintStatusId, "", 12, 34, 226, 8, kStaticNoPrefix);
    AddItem(t, kClassAtomButton, "", kIdStatic, "Paper", 6, 52, 134, 34, kChild | kButtonGroupBox);
    AddStatic(t, kIdStatic, "Si&ze:", 12, 66, 24, 8);
    AddItem(t, kClassAtomComboBox, "", kPrintPaperSizeId, "", 38, 64, 96, 100, kTab | kStyleGroup | kStyleVScroll | kComboDropDownList);
    AddItem(t, kClassAtomButton, "", kIdStatic, "Orientation", 146, 52, 98, 34, kChild | kButtonGroupBox);
    AddButton(t, kPrintPortraitId, "P&ortrait", 152, 62, 88, 10, kButtonAutoRadio | kStyleGroup);
    AddItem(t, kClassAtomButton, "", kPrintLandscapeId, "L&andscape", 152, 73, 88, 10, kChild | kButtonAutoRadio);
    AddButton(t, kIdOk, "OK", 138, 100, 50, 14, kButtonDefaultPush | kStyleGroup);
    AddButton(t, kIdCancel, "Cancel", 194, 100, 50, 14);
    if (r.flags & kPrintShowHelp) AddButton(t, kIdHelp, "&Help", 6, 100, 50, 14);
    return t;
}

DialogTemplate PrintTemplate(const PrintDialogRequest& r) {
    DialogTemplate t = NewTemplate("Print", 250, 150);
    AddItem(t, kClassAtomButton, "", kIdStatic, "Printer", 6, 4, 238, 44, kChild | kButtonGroupBox);
    AddStatic(t, kIdStatic, "&Name:", 12, 18, 30, 8);
    AddItem(t, kClassAtomComboBox, "", kPrintPrinterComboId, "", 44, 16, 140, 80, kTab | kStyleGroup | kStyleVScroll | kComboDropDownList);
    AddButton(t, kPrintPropertiesId, "&Properties...", 188, 15, 50, 14);
    AddStatic(t, kPrintStatusId, "", 12, 34, 226, 8, kStaticNoPrefix);
    AddItem(t, kClassAtomButton, "", kIdStatic, "Print range", 6, 52, 134, 64, kChild | kButtonGroupBox);
    AddButton(t, kPrintAllId, "&All", 12, 63, 80, 10, kButtonAutoRadio | kStyleGroup);
    AddItem(t, kClassAtomButton, "", kPrintPagesId, "Pa&ges", 12, 76, 36, 10, kChild | kButtonAutoRadio);
    AddStatic(t, kIdStatic, "&from:", 50, 77, 20, 8);
    AddItem(t, kClassAtomEdit, "", kPrintFromId, "", 70, 75, 24, 12, kTab | kStyleGroup | kEditNumber, kExStyleClientEdge);
    AddStatic(t, kIdStatic, "&to:", 98, 77, 12, 8);
    AddItem(t, kClassAtomEdit, "", kPrintToId, "", 110, 75, 24, 12, kTab | kEditNumber, kExStyleClientEdge);
    AddItem(t, kClassAtomButton, "", kPrintSelectionId, "&Selection", 12, 92, 80, 10, kChild | kButtonAutoRadio | kStyleGroup);
    AddItem(t, kClassAtomButton, "", kIdStatic, "Copies", 146, 52, 98, 64, kChild | kButtonGroupBox);
    AddStatic(t, kIdStatic, "Number of &copies:", 152, 64, 60, 8);
    AddItem(t, kClassAtomEdit, "", kPrintCopiesId, "", 214, 62, 24, 12, kTab | kStyleGroup | kEditNumber, kExStyleClientEdge);
    AddButton(t, kPrintCollateId, "C&ollate", 152, 80, 80, 10, kButtonAutoCheckBox | kStyleGroup);
    if (!(r.flags & kPrintHidePrintToFile)) AddButton(t, kPrintToFileId, "Print to fi&le", 12, 124, 80, 10, kButtonAutoCheckBox);
    AddButton(t, kIdOk, "OK", 138, 130, 50, 14, kButtonDefaultPush | kStyleGroup);
    AddButton(t, kIdCancel, "Cancel", 194, 130, 50, 14);
    return t;
}

intptr_t PrintProc(WindowHandle d, uint32_t m, WParam wp, LParam lp) {
    PrintState* s = DialogState<PrintState>(d, m, lp);
    if (!s) return 0;
    PrintDialogRequest& r = *s->request;
    if (r.hook && (r.flags & kPrintEnableHook) && m != kMessageInitDialog)
        if (intptr_t handled = r.hook(d, m, wp, lp)) return handled;
    switch (m) {
        case kMessageInitDialog: {
            WindowHandle combo = GetDialogItem(d, kPrintPrinterComboId);
            int chosen = -1;
            for (size_t i = 0; i < s->printers.size(); ++i) {
                SendWindowMessage(combo, kComboAddString, 0, Text(s->printers[i].name));
                if (s->printers[i].name == r.device || (chosen < 0 && r.device.empty() && s->printers[i].isDefault))
                    chosen = static_cast<int>(i);
            }
            SendWindowMessage(combo, kComboSetCurSel, static_cast<WParam>(std::max(chosen, 0)));
            if (!r.hasMode) TakePrinterMode(d, *s);
            ShowPrinterStatus(d, *s);
            if (s->setup) {
                FillSetupFields(d, *s);
            } else {
                SetDialogItemInteger(d, kPrintFromId, r.fromPage, false);
                SetDialogItemInteger(d, kPrintToId, r.toPage, false);
                SetDialogItemInteger(d, kPrintCopiesId, r.copies, false);
                uint32_t range = (r.flags & kPrintPageNumbers) ? kPrintPagesId : (r.flags & kPrintSelection) ? kPrintSelectionId : kPrintAllId;
                CheckRadioButton(d, kPrintAllId, kPrintPagesId, range);
                CheckDialogButton(d, kPrintCollateId, (r.flags & kPrintCollate) ? kCheckChecked : kCheckUnchecked);
                CheckDialogButton(d, kPrintToFileId, (r.flags & kPrintToFile) ? kCheckChecked : kCheckUnchecked);
                if (r.flags & kPrintNoSelection) EnableWindow(GetDialogItem(d, kPrintSelectionId), false);
                if (r.flags & kPrintNoPageNumbers)
                    for (uint32_t id : {kPrintPagesId, kPrintFromId, kPrintToId}) EnableWindow(GetDialogItem(d, id), false);
            }
            if (r.hook && (r.flags & kPrintEnableHook)) r.hook(d, m, wp, reinterpret_cast<LParam>(&r));
            return 1;
        }
        case kMessageCommand: {
            uint32_t id = LowWord(wp), code = HighWord(wp);
            switch (id) {
                case kIdOk: {
                    if (s->setup) ReadSetupFields(d, *s);
                    else if (!ReadPrintFields(d, *s)) return 1;
                    int i = SelectedPrinter(d);
                    if (i >= 0 && i < static_cast<int>(s->printers.size())) r.device = s->printers[static_cast<size_t>(i)].name;
                    EndDialog(d, 1);
                    return 1;
                }
                case kIdCancel: EndDialog(d, 0); return 1;
                case kPrintPrinterComboId:
                    if (code == kComboSelChange) {
                        TakePrinterMode(d, *s);
                        ShowPrinterStatus(d, *s);
                        if (s->setup) FillSetupFields(d, *s);
                    }
                    return 1;
                case kPrintPropertiesId: {
                    // The printer's own settings: the setup dialog for this printer.
                    PrintState inner = *s;
                    PrintDialogRequest sub = r;
                    sub.flags = kPrintSetup;
                    int i = SelectedPrinter(d);
                    if (i >= 0 && i < static_cast<int>(s->printers.size())) sub.device = s->printers[static_cast<size_t>(i)].name;
                    inner.request = &sub;
                    inner.setup = true;
                    if (RunDialogFromTemplate(SetupTemplate(sub), d, PrintProc, reinterpret_cast<LParam>(&inner)) == 1) {
                        r.mode = sub.mode;
                        r.hasMode = true;
                    }
                    return 1;
                }
                case kPrintFromId:
                case kPrintToId:
                    if (code == kEditChange && GetFocusWindow() == GetDialogItem(d, id)) CheckRadioButton(d, kPrintAllId, kPrintPagesId, kPrintPagesId);
                    return 1;
            }
            return 0;
        }
    }
    return 0;
}

void FillChoice(PrintDialogRequest& r, const PrinterInfo& p) {
    r.device = p.name;
    r.driver = p.driver;
    r.port = p.port;
    std::strncpy(r.mode.deviceName, p.name.c_str(), kDeviceNameSize - 1);
    r.mode.deviceName[kDeviceNameSize - 1] = 0;
    if (r.flags & (kPrintReturnDc | kPrintReturnIc))
        r.dc = CreatePrinterContext(p.name, p.driver, p.port, &r.mode, !(r.flags & kPrintReturnDc));
}

}  // namespace

bool ShowPrintDialog(PrintDialogRequest& request) {
    RegisterStandardControls();
    PrintState state;
    state.printers = EnumeratePrinters();
    if (state.printers.empty()) return false;
    if (request.flags & kPrintReturnDefault) {
        PrinterInfo p = GetDefaultPrinter();
        if (!GetPrinterDefaultDeviceMode(p.name, request.mode)) return false;
        request.hasMode = true;
        FillChoice(request, p);
        return true;
    }
    PrintDialogRequest working = request;
    state.request = &working;
    state.setup = working.flags & kPrintSetup;
    DialogTemplate t = state.setup ? SetupTemplate(working) : PrintTemplate(working);
    intptr_t result = RunDialogFromTemplate(t, working.owner, PrintProc, reinterpret_cast<LParam>(&state));
    if (result != 1) return false;
    // The printer chosen: read back from the mode's device name set on OK.
    int chosen = 0;
    for (size_t i = 0; i < state.printers.size(); ++i)
        if (working.device == state.printers[i].name) chosen = static_cast<int>(i);
    request = working;
    FillChoice(request, state.printers[static_cast<size_t>(chosen)]);
    return true;
}

}  // namespace sys

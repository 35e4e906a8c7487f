// The missing-font check, the report and its two dialogs.
#include "typography/missing_fonts.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/font_cache.h"
#include "platform/font_table.h"
#include "platform/message_parameters.h"
#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/window.h"
#include "typography/font_lists.h"
#include "typography/font_reconcile.h"
#include "ui/document_windows.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "ui/text_utilities.h"

namespace {

MissingFontsHook gHook{};
bool gHasMissing[kDocumentSlotCount] = {};
bool gForbidReplacing[kDocumentSlotCount] = {};

constexpr std::int16_t kInterfaceTexts = 500;
constexpr std::int16_t kCaptionEntry = 53;
constexpr std::int16_t kUnknownEntry = 100;
constexpr std::int16_t kNotReplacedEntry = 434;
constexpr std::uint32_t kFrameworkQuery = 2024;

constexpr std::uint32_t kItemList = 4;
constexpr std::uint32_t kItemReplace = 3;
constexpr std::uint32_t kItemReset = 7;
constexpr std::uint32_t kItemCombo = 4;
constexpr std::uint32_t kItemHeightCombo = 5;
constexpr std::uint32_t kAlertTextItem = 3;

struct MissingFontsSession {
    Handle missing = kNoHandle;
    std::string title;
    std::vector<ReplacementPair> pairs;
    std::vector<std::string> names;  // each row's first column
    bool replacingAllowed = true;
    sys::WindowHandle dialog = 0;
};

std::string DocumentTitle() {
    const sys::WindowHandle window = CurrentDocumentSlot >= 0 ? GetDocumentWindowHandle(CurrentDocumentSlot) : 0;
    std::string title = window ? sys::GetWindowText(window) : "";
    if (title.size() > 256) title.resize(256);
    return title;
}

sys::WindowHandle DocumentWindow() {
    return CurrentDocumentSlot >= 0 ? GetDocumentWindowHandle(CurrentDocumentSlot) : 0;
}

void Centre(sys::WindowHandle dialog) {
    const sys::WindowHandle parent = sys::GetParentWindow(dialog);
    const sys::Rect area =
        parent ? sys::GetWindowRect(parent) : sys::Rect{0, 0, sys::GetSystemMetric(0), sys::GetSystemMetric(1)};
    const sys::Rect r = sys::GetWindowRect(dialog);
    sys::MoveWindow(dialog, area.left + (area.Width() - r.Width()) / 2, area.top + (area.Height() - r.Height()) / 2,
                    r.Width(), r.Height(), false);
}

// Shortens a text to a width of horizontal dialog units, in the dialog's font.
std::string FitToDialogUnits(sys::WindowHandle dialog, const std::string& text, std::int32_t units, bool path) {
    char buffer[kFontNameSize + 4] = {};
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    const sys::DialogBaseUnits base = sys::GetDialogBaseUnits(dialog);
    const std::int32_t width = base.x * units / 4;
    const auto dc = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(dialog));
    if (dc) {
        const sys::DrawObject previous = sys::SelectDrawingObject(dc, sys::GetDialogFont(dialog));
        if (path) AbbreviatePathToWidth(buffer, width, dc);
        else TruncateTextToWidth(buffer, width, dc);
        if (previous) sys::SelectDrawingObject(dc, previous);
        sys::ReleaseWindowDeviceContext(dialog, dc);
    }
    return buffer;
}

std::string RowText(const MissingFontsSession& s, std::size_t row, const std::string& second) {
    return s.names[row] + "\t" + second;
}

std::vector<std::int32_t> SelectedRows(sys::WindowHandle dialog) {
    const auto count = static_cast<std::int32_t>(sys::SendDialogItemMessage(dialog, kItemList, sys::kListGetSelCount));
    std::vector<std::int32_t> rows(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0)
        sys::SendDialogItemMessage(dialog, kItemList, sys::kListGetSelItems, static_cast<sys::WParam>(count),
                                   reinterpret_cast<sys::LParam>(rows.data()));
    return rows;
}

void ReplaceRowText(MissingFontsSession& s, std::int32_t row, const std::string& second) {
    sys::SendDialogItemMessage(s.dialog, kItemList, sys::kListDeleteString, static_cast<sys::WParam>(row));
    const std::string text = RowText(s, static_cast<std::size_t>(row), second);
    sys::SendDialogItemMessage(s.dialog, kItemList, sys::kListInsertString, static_cast<sys::WParam>(row),
                               reinterpret_cast<sys::LParam>(text.c_str()));
}

void UpdateButtons(MissingFontsSession& s) {
    const MissingFontsButtons buttons =
        MissingFontsButtonStates(s.pairs, SelectedRows(s.dialog), s.replacingAllowed);
    sys::EnableWindow(sys::GetDialogItem(s.dialog, kItemReplace), buttons.replace);
    sys::EnableWindow(sys::GetDialogItem(s.dialog, kItemReset), buttons.reset);
}

MissingFontsSession* gSession = nullptr;

intptr_t ReplacementFontProcedure(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam) {
    MissingFontsSession& s = *gSession;
    switch (message) {
        case sys::kMessageInitDialog: {
            Centre(dialog);
            const sys::LResult height = sys::SendDialogItemMessage(dialog, kItemHeightCombo, sys::kComboGetItemHeight, 0);
            if (height > 0) {
                sys::SendDialogItemMessage(dialog, kItemCombo, sys::kComboSetItemHeight, static_cast<sys::WParam>(-1),
                                           height);
                sys::SendDialogItemMessage(dialog, kItemCombo, sys::kComboSetItemHeight, 0, height);
            }
            FillFontComboBox(sys::GetDialogItem(dialog, kItemCombo), 0, kFillFonts);
            const std::vector<std::int32_t> rows = SelectedRows(s.dialog);
            std::int64_t choice = 0;
            if (!rows.empty()) {
                const ReplacementPair first = s.pairs[static_cast<std::size_t>(rows[0])];
                bool same = first.newId != first.oldId;
                for (std::int32_t row : rows) same = same && s.pairs[static_cast<std::size_t>(row)].newId == first.newId;
                if (same) {
                    char name[kFontFamilyNameSize] = {};
                    GetFontNameByNumber(first.newId, name);
                    if (!name[0]) {
                        choice = -1;
                    } else {
                        const sys::LResult at = sys::SendDialogItemMessage(dialog, kItemCombo, sys::kComboFindStringExact,
                                                                          static_cast<sys::WParam>(-1),
                                                                          reinterpret_cast<sys::LParam>(name));
                        choice = at < 0 ? 0 : at;
                    }
                }
            }
            sys::SendDialogItemMessage(dialog, kItemCombo, sys::kComboSetCurSel, static_cast<sys::WParam>(choice));
            return 1;
        }
        case kFrameworkQuery: sys::SetDialogMessageResult(dialog, 1); return 1;
        case sys::kMessageCommand: {
            const std::uint32_t id = sys::LowWord(wParam);
            if (id == kItemCombo && sys::HighWord(wParam) == sys::kComboEditChange) {
                // Completing sets the text, which tells of an update again.
                static bool completing = false;
                if (completing) return 1;
                completing = true;
                const std::string typed = sys::GetDialogItemText(dialog, kItemCombo);
                CompleteComboText(dialog, kItemCombo, typed.c_str(), 0);
                completing = false;
                return 1;
            }
            if (id == 2) {
                sys::EndDialog(dialog, 2);
                return 1;
            }
            if (id != 1) return 0;
            std::string name;
            for (char c : sys::GetDialogItemText(dialog, kItemCombo))
                if (static_cast<unsigned char>(c) >= 0x20 && name.size() < 255) name += c;
            std::int16_t number = 0;
            if (!name.empty()) FindFontNumberByName(name.c_str(), &number);
            if (number == 0) {
                AlertErrorCode(kMessageNoSuchFont);
                sys::SendDialogItemMessage(dialog, kItemCombo, sys::kComboSetEditSel, 0, 0xFFFF0000);
                return 1;
            }
            for (std::int32_t row : SelectedRows(s.dialog)) {
                ReplacementPair& pair = s.pairs[static_cast<std::size_t>(row)];
                if (pair.newId == number) continue;
                pair.newId = number;
                ReplaceRowText(s, row, name);
                sys::SendDialogItemMessage(s.dialog, kItemList, sys::kListSetSel, 1, row);
            }
            sys::EndDialog(dialog, 1);
            return 1;
        }
    }
    return 0;
}

intptr_t MissingFontsProcedure(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam) {
    MissingFontsSession& s = *gSession;
    switch (message) {
        case sys::kMessageInitDialog: {
            s.dialog = dialog;
            Centre(dialog);
            std::string caption = GetIndexedString(kInterfaceTexts, kCaptionEntry);
            if (const std::size_t at = caption.find('^'); at != std::string::npos) caption.replace(at, 1, s.title);
            sys::SetWindowText(dialog, caption);
            std::int32_t tab = 130;
            sys::SendDialogItemMessage(dialog, kItemList, sys::kListSetTabStops, 1, reinterpret_cast<sys::LParam>(&tab));
            const std::string unreplaced = GetIndexedString(kInterfaceTexts, kNotReplacedEntry);
            FontNameEntry entry;
            std::int32_t offset = kFontNameListHeaderSize;
            for (std::int16_t i = 0; i < GetFontListCount(s.missing); ++i) {
                if (ReadFontEntry(s.missing, &entry, &offset) != 0) break;
                s.pairs.push_back({entry.id, entry.id});
                const std::string name = entry.familyName[0]     ? entry.familyName
                                         : entry.postScriptName[0] ? entry.postScriptName
                                                                   : GetIndexedString(kInterfaceTexts, kUnknownEntry);
                s.names.push_back(FitToDialogUnits(dialog, name, 128, false));
                const std::string row = RowText(s, s.names.size() - 1, unreplaced);
                sys::SendDialogItemMessage(dialog, kItemList, sys::kListAddString, 0, reinterpret_cast<sys::LParam>(row.c_str()));
            }
            sys::EnableWindow(sys::GetDialogItem(dialog, kItemReplace), false);
            sys::EnableWindow(sys::GetDialogItem(dialog, kItemReset), false);
            return 1;
        }
        case kFrameworkQuery: sys::SetDialogMessageResult(dialog, 1); return 1;
        case sys::kMessageCommand: {
            const std::uint32_t id = sys::LowWord(wParam);
            const std::uint32_t code = sys::HighWord(wParam);
            const bool doubleClick = id == kItemList && code == sys::kListDoubleClick;
            if ((id == kItemReplace || doubleClick) && s.replacingAllowed && !SelectedRows(dialog).empty()) {
                RunModalDialog(0, dialog, ReplacementFontProcedure, kReplacementFontDialog, 0);
            } else if (id == kItemReset) {
                const std::string unreplaced = GetIndexedString(kInterfaceTexts, kNotReplacedEntry);
                for (std::int32_t row : SelectedRows(dialog)) {
                    ReplacementPair& pair = s.pairs[static_cast<std::size_t>(row)];
                    if (pair.newId == pair.oldId) continue;
                    pair.newId = pair.oldId;
                    ReplaceRowText(s, row, unreplaced);
                    sys::SendDialogItemMessage(dialog, kItemList, sys::kListSetSel, 1, row);
                }
            } else if (id == 1) {
                std::vector<FontReplacement> table;
                for (const ReplacementPair& pair : s.pairs) {
                    if (pair.newId == pair.oldId) continue;
                    FontReplacement r{};
                    r.source = pair.oldId;
                    r.newId = static_cast<std::uint16_t>(pair.newId);
                    table.push_back(r);
                }
                if (!table.empty() && CurrentDocument) ApplyFontReplacements(CurrentDocument, table, false);
                sys::EndDialog(dialog, 1);
                return 1;
            } else if (id == 2) {
                sys::EndDialog(dialog, 2);
                return 1;
            }
            UpdateButtons(s);
            return 1;
        }
    }
    return 0;
}

// Alert 529 shows the document's name in place of ^0.
intptr_t MissingFontsAlertFilter(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (message == sys::kMessageInitDialog) {
        const std::string text = sys::GetDialogItemText(dialog, kAlertTextItem);
        sys::SetDialogItemText(dialog, kAlertTextItem, ExpandMessageParams(text.c_str(), true));
    }
    return HandleAlertDialogMessage(dialog, message, wParam, lParam);
}

}  // namespace

MissingFontsHook* GetMissingFontsHook() { return &gHook; }

MissingFontsButtons MissingFontsButtonStates(const std::vector<ReplacementPair>& pairs,
                                             const std::vector<std::int32_t>& selectedRows, bool replacingAllowed) {
    MissingFontsButtons buttons;
    if (!replacingAllowed || selectedRows.empty()) return buttons;
    buttons.replace = true;
    for (const ReplacementPair& pair : pairs) buttons.reset = buttons.reset || pair.newId != pair.oldId;
    return buttons;
}

bool DocumentHasMissingFonts(std::int16_t slot) { return slot >= 0 && slot < kDocumentSlotCount && gHasMissing[slot]; }
void SetDocumentHasMissingFonts(std::int16_t slot, bool missing) {
    if (slot >= 0 && slot < kDocumentSlotCount) gHasMissing[slot] = missing;
}
void SetDocumentForbidsFontReplacing(std::int16_t slot, bool forbid) {
    if (slot >= 0 && slot < kDocumentSlotCount) gForbidReplacing[slot] = forbid;
}

bool CheckDocumentFonts(const DocumentRecord* document, Handle missing) {
    if (!document || missing == kNoHandle) return false;
    const Handle names = document->fontNameTables[0];
    std::int16_t found = 0;
    FontNameEntry entry;
    std::int32_t offset = kFontNameListHeaderSize;
    for (std::int16_t i = 0; i < GetFontListCount(names); ++i) {
        if (ReadFontEntry(names, &entry, &offset) != 0) break;
        const bool unnamed = !entry.familyName[0] && !entry.postScriptName[0];
        const bool scriptChanged = entry.id >= 0 && GetFontScriptCode(entry.id) != entry.scriptCode;
        if (entry.id >= -1 && !unnamed && !scriptChanged) continue;
        if (AppendFontEntry(missing, entry) != 0) break;
        ++found;
    }
    SetFontListCount(missing, found);
    return found > 0;
}

std::int16_t RunMissingFontsDialog(Handle missing, std::int16_t fontId) {
    const std::string title = DocumentTitle();
    if (missing == kNoHandle) {
        FontNameEntry entry;
        if (CurrentDocument &&
            FindFontEntry(CurrentDocument->fontNameTables[0], kNoHandle, fontId, &entry, nullptr) &&
            (entry.familyName[0] || entry.postScriptName[0])) {
            const char* name = entry.familyName[0] ? entry.familyName : entry.postScriptName;
            SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(title.c_str()), reinterpret_cast<std::intptr_t>(name), 0);
            AlertErrorCode(kMessageFontsMissingByName);
        } else {
            const std::string id = std::to_string(fontId);
            SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(title.c_str()),
                             reinterpret_cast<std::intptr_t>(id.c_str()), 0);
            AlertErrorCode(kMessageFontsMissingById);
        }
        return 0;
    }
    if (gHook.function) {
        gHook.installedNames = GetInstalledFontNameList();
        gHook.installedFaces = GetInstalledFontFaceList();
        gHook.missing = missing;
        return gHook.function(&gHook, CurrentDocument);
    }
    const sys::WindowHandle window = DocumentWindow();
    std::string shown = title;
    if (window) shown = FitToDialogUnits(window, title, 154, true);
    SetMessageParameters(shown.c_str(), "", "", "");
    if (AlertWithWarningIcon(kAlertMissingFonts, MissingFontsAlertFilter) != 1) return 0;
    MissingFontsSession session;
    session.missing = missing;
    session.title = title;
    session.replacingAllowed = !(CurrentDocumentSlot >= 0 && gForbidReplacing[CurrentDocumentSlot]);
    MissingFontsSession* previous = gSession;
    gSession = &session;
    RunModalDialog(0, window, MissingFontsProcedure, kMissingFontsDialog, 0);
    gSession = previous;
    return 0;
}

void ReportMissingFontsOnActivation(DocumentRecord* document) {
    if (!document || !(document->documentFlags & kDocumentFlagMissingFontsChanged)) return;
    Handle missing = NewFontNameList();
    if (missing == kNoHandle) return;
    if (CheckDocumentFonts(document, missing)) {
        document->documentFlags = static_cast<std::uint16_t>(document->documentFlags & ~kDocumentFlagMissingFontsChanged);
        RunMissingFontsDialog(missing, 0);
    }
    DisposeHandleAndClear(&missing);
}

#include "print/ppd_manager.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/control_resources.h"
#include "platform/folders.h"
#include "platform/menus.h"
#include "platform/message_parameters.h"
#include "platform/resource_manager.h"
#include "print/description_table.h"
#include "system/window/window.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"

namespace {

constexpr std::int16_t kPpdTexts = 519;
constexpr std::int16_t kSystemFolderText = 4;  // "System PPD Folder"
constexpr std::int16_t kLocalFolderText = 7;   // "Local PPD Folder"
constexpr std::int16_t kFolderErrorPriority = 13;
constexpr std::int32_t kFileNameLimit = 127;
constexpr std::int32_t kIncludeYes = 0;
constexpr std::int32_t kIncludeNo = 1;
constexpr std::int16_t kWalkAll = kDescriptionWalkHidden;  // hidden entries too, never deleted ones

std::intptr_t gUserValue = 0;
std::int16_t gOpenedOver = 0;  // the resource file current when the dialog opened

std::uint16_t RowEntry(std::int32_t row) {
    std::uint16_t entry = 0;
    std::int32_t length = 0;
    if (GetListRowData(kPpdList, row, sizeof entry, &entry, &length) != kFrameworkOk || length != sizeof entry) return 0;
    return entry;
}

bool BuiltIn(std::uint16_t entry) { return (GetDescriptionEntryFlags(entry) & kEntryBuiltIn) != 0; }

// Column 0 of a row: the check icon when included, an empty cell list when not.
void ShowIncluded(std::int32_t row, bool included) {
    CellList cells = kNoHandle;
    if (NewControlList(&cells) != kFrameworkOk) return;
    if (included) {
        // The mark is the program's own, whatever file is current.
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetProgramResourceFile());
        if (Handle image = LoadIconGroupImage(kCheckIcon); image != kNoHandle)
            AddIconHandleCell(cells, kPositionLast, 0, image, 16, 16);
        SetCurrentResourceFile(current);
    }
    SetListColumnCellList(kPpdList, row, 0, cells);
}

void SetRowIncluded(std::int32_t row, bool included) {
    const std::uint16_t entry = RowEntry(row);
    if (entry == 0 || BuiltIn(entry)) return;
    ShowIncluded(row, included);
    SetDescriptionShown(entry, included);
}

std::int32_t FirstSelected() {
    std::int32_t row = -1;
    GetNextSelectedRow(kPpdList, -1, &row);
    return row;
}

void EnableIncludeHeader() {
    SetControlState(kPpdIncludeHeader, FirstSelected() >= 0 ? kControlEnabled : kControlDisabled);
}

void OpenIncludePopup() {
    ShowIncludeState();
    sys::Rect header{};
    sys::WindowHandle window = 0;
    if (GetControlWindow(kPpdIncludeHeader, &window) != kFrameworkOk || window == 0) return;
    header = sys::GetWindowRect(window);
    std::int32_t chosen = -1;
    ShowPopupMenuControl(kPpdIncludePopup, sys::Point{header.left, header.bottom}, &chosen);
}

void CreateControls() {
    CreatePushButton(1, 0, kPushButtonDefault);
    CreatePushButton(2, 0, 0);
    CreatePushButton(kPpdUpdate, 0, 0);
    CreatePushButton(kPpdBrowse, 0, 0);
    CreatePushButton(kPpdIncludeHeader, 0, 0);
    CreatePushButton(kPpdNameHeader, 0, 0);
    CreateListControl(kPpdList, kListMultipleSelection);
    std::int32_t popup = kPpdIncludePopup, column = 0;
    CreatePopupMenuControl(&popup, 0, nullptr);
    SetListColumnHeader(kPpdList, 0, kPpdIncludeHeader, popup);
    AddListColumn(kPpdList, 0, kPpdNameHeader, 0, nullptr, &column);
    LayoutListColumns(kPpdList);
    for (std::int32_t item : {kPpdLocationHeading, kPpdFileNameHeading, kPpdLocation, kPpdFileName})
        CreateOwnerDrawStatic(item, 8);
    CreateEditField(kPpdFolderField, 0, 0, kUnitText, 0, 0, 0);
}

void Initialise() {
    MoveCurrentWindowToStoredPlace(kPpdManagerTemplate);
    // The headings are bold.
    for (std::int32_t item : {kPpdLocationHeading, kPpdFileNameHeading}) {
        char text[64] = {};
        GetDialogItemText(item, text, sizeof text);
        if (std::strncmp(text, "{b+}", 4) != 0) SetDialogItemText(item, (std::string("{b+}") + text).c_str());
    }
    // The menu comes from the interface's files: the chain the dialog was
    // opened over, else the program's own.
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(gOpenedOver);
    sys::MenuHandle menu = LoadMenuResource(kIncludeMenu);
    if (!menu) {
        SetCurrentResourceFile(GetProgramResourceFile());
        menu = LoadMenuResource(kIncludeMenu);
    }
    SetCurrentResourceFile(current);
    if (menu) {
        const sys::MenuHandle rows = sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
        FillPopupFromMenu(kPpdIncludePopup, rows, 0);
        sys::DestroyMenu(menu);
    }
    SetControlState(kPpdIncludeHeader, kControlDisabled);
    FillPpdList();
    SetFieldValue(kPpdFolderField, GetPpdFolder(kSystemPpdFolder).c_str(), 0);
}

void Rescan() {
    ScanPpdFolders();
    FillPpdList();
}

}  // namespace

void FillPpdList() {
    SetControlState(kPpdIncludeHeader, kControlDisabled);
    SelectListRow(kPpdList, -1);
    SetListRedraw(kPpdList, false);
    std::int32_t rows = 0, row = 0;
    GetListRowCount(kPpdList, &rows);
    for (std::uint16_t entry = FirstDescriptionEntry(kWalkAll); entry != 0;
         entry = NextDescriptionEntry(entry, kWalkAll)) {
        if (BuiltIn(entry)) continue;
        const std::string name = GetDescriptionEntryName(entry);
        if (name.empty()) continue;
        if (row >= rows) {
            std::int32_t added = 0;
            if (InsertListRow(kPpdList, kPositionLast, &added) != kFrameworkOk) break;
            ++rows;
        }
        SetListColumnText(kPpdList, row, 1, -1, name.c_str());
        ShowIncluded(row, (GetDescriptionEntryFlags(entry) & kEntryShown) != 0);
        SetListRowData(kPpdList, row, sizeof entry, &entry);
        ++row;
    }
    while (rows > row) DeleteListRow(kPpdList, --rows);
    SetListRedraw(kPpdList, true);
    ShowPpdEntryInfo();
}

void ShowPpdEntryInfo() {
    std::string location, fileName;
    const std::int32_t row = FirstSelected();
    std::int32_t second = -1;
    if (row >= 0) GetNextSelectedRow(kPpdList, row, &second);
    if (row >= 0 && second < 0) {
        const std::uint16_t file = GetDescriptionEntryFile(RowEntry(row));
        std::uint16_t folder = 0;
        if (file != 0 && GetDescriptionFileInfo(file, &folder, nullptr, nullptr, nullptr) &&
            (folder == kLocalPpdFolder || folder == kSystemPpdFolder)) {
            location = GetIndexedString(kPpdTexts, folder == kSystemPpdFolder ? kSystemFolderText : kLocalFolderText);
            fileName = GetDescriptionFilePath(file, false);
            if (fileName.size() > static_cast<std::size_t>(kFileNameLimit)) fileName.resize(kFileNameLimit);
        }
    }
    SetDialogItemText(kPpdLocation, location.c_str());
    SetDialogItemText(kPpdFileName, fileName.c_str());
}

std::int32_t ShowIncludeState() {
    bool anyShown = false, anyHidden = false;
    for (std::int32_t row = FirstSelected(); row >= 0;) {
        const std::uint16_t entry = RowEntry(row);
        if (entry != 0 && !BuiltIn(entry)) {
            if (GetDescriptionEntryFlags(entry) & kEntryShown) anyShown = true;
            else anyHidden = true;
        }
        std::int32_t next = -1;
        if (GetNextSelectedRow(kPpdList, row, &next) != kFrameworkOk) break;
        row = next;
    }
    const std::int32_t state = anyShown == anyHidden ? -1 : anyShown ? kIncludeYes : kIncludeNo;
    SelectListRow(kPpdIncludePopup, state);
    return state;
}

void SetPpdIncluded(std::int16_t mode, std::int32_t value) {
    if (mode == kIncludeToggleRow) {
        const std::uint16_t entry = RowEntry(value);
        if (entry == 0 || BuiltIn(entry)) return;
        SetRowIncluded(value, (GetDescriptionEntryFlags(entry) & kEntryShown) == 0);
        return;
    }
    if (value != kIncludeYes && value != kIncludeNo) return;
    for (std::int32_t row = FirstSelected(); row >= 0;) {
        SetRowIncluded(row, value == kIncludeYes);
        std::int32_t next = -1;
        if (GetNextSelectedRow(kPpdList, row, &next) != kFrameworkOk) break;
        row = next;
    }
}

bool ApplyPpdFolder() {
    // A path as long as the system allows: a shorter buffer would store a
    // cut path, another folder than the one typed.
    std::string path(4096, '\0');
    GetDialogItemText(kPpdFolderField, path.data(), static_cast<std::int32_t>(path.size()));
    path.resize(std::strlen(path.c_str()));
    if (path.empty()) return true;
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        SetMessageParameters(path.c_str(), nullptr, nullptr, nullptr);
        bool created = false;
        if (AlertWithWarningIcon(kAlertCreatePpdFolder, nullptr) == kAlertButtonOk) {
            error.clear();
            created = std::filesystem::create_directories(path, error) && !error;
        }
        if (!created) {
            ClearPendingError();
            PostControlError(kMessageCannotCreatePpdFolder, kFolderErrorPriority, kPpdFolderField, nullptr);
            AlertPendingError();
            bool moved = false;
            MoveFocusToControl(kPpdFolderField, 0, &moved);
            return false;
        }
    }
    SetPpdFolder(kSystemPpdFolder, path);
    Rescan();
    return true;
}

void BrowsePpdFolder() {
    std::string chosen;
    const std::string title = GetIndexedString(kPpdTexts, kSystemFolderText);
    if (!RunSelectFolderDialog(title.c_str(), GetPpdFolder(kSystemPpdFolder).c_str(), &chosen)) return;
    SetPpdFolder(kSystemPpdFolder, chosen);
    SetFieldValue(kPpdFolderField, chosen.c_str(), 0);
    Rescan();
}

namespace {

// The description table lives in the preferences file: it is current while
// the dialog's events are handled.
struct PreferencesCurrent {
    std::int16_t saved = GetCurrentResourceFile();
    PreferencesCurrent() {
        if (GetPreferencesFileReference() > 0) SetCurrentResourceFile(GetPreferencesFileReference());
    }
    ~PreferencesCurrent() { SetCurrentResourceFile(saved); }
};

}  // namespace

void HandlePpdManagerEvent(DialogEventRecord* event) {
    const PreferencesCurrent preferences;
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kPpdManagerTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventAfterCreation:
            BeginDescriptionEdit();
            gUserValue = 0;
            SetWindowUserData(0);
            return;
        case kEventCreateControls: CreateControls(); return;
        case kEventInitialise: Initialise(); return;
        case kEventItemHit:
            switch (event->item) {
                case kPpdUpdate:
                    ApplyPpdFolder();
                    Rescan();
                    return;
                case kPpdIncludeHeader: OpenIncludePopup(); return;
                case kPpdIncludePopup:
                    if (event->data1 == kHitPopupMenuChoice) SetPpdIncluded(kIncludeSelected, static_cast<std::int32_t>(event->data2));
                    return;
                case kPpdList:
                    if (event->data1 == kHitSelectionChanged) {
                        EnableIncludeHeader();
                        ShowPpdEntryInfo();
                    } else if (event->data1 == kHitCellClick && event->data2) {
                        const auto* click = reinterpret_cast<const ListCellClick*>(event->data2);
                        if (click->column == 0) SetPpdIncluded(kIncludeToggleRow, click->row);
                    }
                    return;
                case kPpdBrowse: BrowsePpdFolder(); return;
                default: event->result = kEventNotHandled; return;
            }
        case kEventValidate: event->result = ApplyPpdFolder() ? kEventNotHandled : kEventRefused; return;
        case kEventAccept:
            ApplyPpdFolder();
            gUserValue = 1;
            SetWindowUserData(1);
            return;
        case kEventWindowEnds:
            StoreWindowData(static_cast<std::uint32_t>(kPpdManagerTemplate), PackedCurrentWindowPlace());
            EndDescriptionEdit(gUserValue == 1);
            gUserValue = 0;
            return;
        default: event->result = kEventNotHandled; return;
    }
}

void RunPpdManagerDialog() {
    gOpenedOver = GetCurrentResourceFile();
    std::uint32_t id = 0;
    OpenDialogFromCallback(HandlePpdManagerEvent, 0, &id);
}

#include "shell/new_document_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "editing/rulers.h"
#include "model/layout_palette.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/master_pages.h"
#include "model/new_document.h"
#include "model/page_numbering.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "shell/document_window.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/menu/menu.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "text/reflow.h"
#include "ui/menu_utilities.h"
#include "ui/palette.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "ui/application_preferences.h"
#include "ui/preferences_store.h"

bool NewDocumentDialogMode = false;

namespace {

constexpr std::int32_t kSizePopup = 39, kWidthField = 9, kHeightField = 10, kPortrait = 36, kLandscape = 37;
constexpr std::int32_t kColumnsField = 12, kGutterField = 13, kTopField = 14, kLeftField = 16, kRightField = 17;
constexpr std::int32_t kLeftLabel = 28, kRightLabel = 29, kFacingBox = 11, kAutoTextBox = 33;
constexpr FourCharCode kUtilType = MakeFourCharCode("UTIL");
constexpr std::int16_t kPageSizesResource = 12;
constexpr Fixed kHalfPoint = kFixedHalf;
constexpr Fixed kSizeTolerance = 10;
constexpr Fixed kUnbounded = 0x7FFFFFFF;

// Every field is in the document's measures: widths in its horizontal one,
// heights in its vertical one.
constexpr std::int16_t kHorizontalUnit = kUnitDocument;
constexpr std::int16_t kVerticalUnit = static_cast<std::int16_t>(kUnitDocument | kUnitVertical);
std::int16_t FieldUnit(bool vertical) { return vertical ? kVerticalUnit : kHorizontalUnit; }
// The margin fields: top and bottom are vertical.
bool IsVerticalMargin(int index) { return index < 2; }

// Messages of list 502.
constexpr std::int16_t kMessageSpreadTooWide = 31;
constexpr std::int16_t kMessageMarginsOverlap = 41;
constexpr std::int16_t kMessageColumnsTooNarrow = 42;

enum class Mode { kNewDocument, kDocumentSetup, kMasterGuides };

Mode CurrentMode() {
    if (NewDocumentDialogMode) return Mode::kNewDocument;
    return MasterGuidesMode ? Mode::kMasterGuides : Mode::kDocumentSetup;
}
bool ShowsPageSize(Mode mode) { return mode != Mode::kMasterGuides; }
bool ShowsGuides(Mode mode) { return mode != Mode::kDocumentSetup; }

struct DialogState {
    Mode mode = Mode::kNewDocument;
    Fixed width = 0, height = 0;
    bool facing = false, automaticTextBox = true;
    bool facingMaster = false;  // Master Guides: the master spread shown has two pages
    std::int16_t columns = 1;
    Fixed gutter = 0;
    Fixed margins[4] = {};  // top, bottom, left (inside), right (outside)
    bool customShown = false;
    bool writingSize = false;  // the dialog itself rewrites the size fields
};
DialogState gState;
// The Automatic Text Box choice lives in the application preferences, so
// that it is offered again after a restart.
bool PreferredAutomaticTextBox() {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    return !preferences || (preferences->flags24 & kAppFlagsAutomaticTextBox) != 0;
}
void KeepAutomaticTextBox(bool on) {
    ApplicationPreferences* preferences = GetApplicationPreferences();
    if (!preferences) return;
    preferences->flags24 = static_cast<std::uint16_t>(on ? preferences->flags24 | kAppFlagsAutomaticTextBox
                                                         : preferences->flags24 & ~kAppFlagsAutomaticTextBox);
    SavePreferencesFile(GetApplicationPreferencesHandle());
}

// Where the dialogs stood when they last closed: New Document has its own
// place, Document Setup and Master Guides share one.
struct DialogPlace {
    bool known = false;
    sys::Point topLeft{};
};
DialogPlace gNewDocumentPlace, gSetupPlace;
DialogPlace& PlaceOf(Mode mode) { return mode == Mode::kNewDocument ? gNewDocumentPlace : gSetupPlace; }

void RememberPlace(sys::WindowHandle dialog) {
    const sys::Rect r = sys::GetWindowRect(dialog);
    DialogPlace& place = PlaceOf(gState.mode);
    place.known = true;
    place.topLeft = {r.left, r.top};
}

std::string CustomText() {
    std::string text = GetIndexedString(519, 6);
    return text.empty() ? "Custom" : text;
}

void SetPageSizeFields(sys::WindowHandle dialog, Fixed width, Fixed height) {
    gState.writingSize = true;
    SetDialogMeasurement(dialog, kWidthField, kHorizontalUnit, 0, width);
    SetDialogMeasurement(dialog, kHeightField, kVerticalUnit, 1, height);
    gState.writingSize = false;
}

void SelectSizeEntry(sys::WindowHandle dialog) {
    const std::int16_t standard = FindStandardPageSize(gState.width, gState.height);
    if (standard >= 0) {
        if (gState.customShown) {
            sys::SendDialogItemMessage(dialog, kSizePopup, sys::kComboDeleteString, 0);
            gState.customShown = false;
        }
        sys::SendDialogItemMessage(dialog, kSizePopup, sys::kComboSetCurSel, static_cast<sys::WParam>(standard));
        return;
    }
    if (!gState.customShown) {
        const std::string custom = CustomText();
        sys::SendDialogItemMessage(dialog, kSizePopup, sys::kComboInsertString, 0,
                                   reinterpret_cast<sys::LParam>(custom.c_str()));
        gState.customShown = true;
    }
    sys::SendDialogItemMessage(dialog, kSizePopup, sys::kComboSetCurSel, 0);
}

void SetOrientationButtons(sys::WindowHandle dialog) {
    sys::CheckRadioButton(dialog, kPortrait, kLandscape, gState.width <= gState.height ? kPortrait : kLandscape);
}

void SetMarginLabels(sys::WindowHandle dialog) {
    const bool insideOutside = gState.mode == Mode::kNewDocument
                                   ? gState.facing
                                   : gState.mode == Mode::kMasterGuides && gState.facing && gState.facingMaster;
    sys::SetDialogItemText(dialog, kLeftLabel, GetIndexedString(500, insideOutside ? 63 : 62));
    sys::SetDialogItemText(dialog, kRightLabel, GetIndexedString(500, insideOutside ? 65 : 64));
}

SpreadRecord* ShownMasterSpread() {
    if (!CurrentDocument || !CurrentDocument->masterView) return nullptr;
    return GetSpreadListEntry(static_cast<std::int32_t>(CurrentDocument->shownMasterPage) - 1);
}

void OpenFromDefaults() {
    DocumentSettings defaults;
    GetDefaultDocumentSettings(&defaults);
    // The defaults keep the page height and width where a document keeps its spread's.
    gState.height = defaults.spreadHeight > 0 ? defaults.spreadHeight : IntToFixed(792);
    gState.width = defaults.spreadWidth > 0 ? defaults.spreadWidth : IntToFixed(612);
    gState.facing = (defaults.layoutFlags & kLayoutFacingPages) != 0;
    gState.columns = defaults.columns > 0 ? defaults.columns : 1;
    gState.gutter = defaults.gutter;
    // The defaults hold the margins as entered: only a document's copy and
    // its pages keep them half a point larger.
    for (int i = 0; i < 4; i++) gState.margins[i] = defaults.margins[i];
    gState.automaticTextBox = PreferredAutomaticTextBox();
}

void OpenFromDocument() {
    const DocumentSettings& settings = CurrentDocument->settings;
    gState.facing = (settings.layoutFlags & kLayoutFacingPages) != 0;
    gState.width = settings.pageSize[0];
    gState.height = settings.pageSize[1];
    // The guides are those of the page shown; margins are stored 0.5 pt larger.
    SpreadRecord* master = gState.mode == Mode::kMasterGuides ? ShownMasterSpread() : nullptr;
    if (const PageEntry* page = master ? GetPageEntry(master, 0) : nullptr) {
        gState.columns = static_cast<std::int16_t>(page->columns > 0 ? page->columns : 1);
        gState.gutter = page->gutter;
        gState.margins[0] = page->topMargin - kHalfPoint;
        gState.margins[1] = page->bottomMargin - kHalfPoint;
        gState.margins[2] = page->insideMargin - kHalfPoint;
        gState.margins[3] = page->outsideMargin - kHalfPoint;
        gState.facingMaster = CountSpreadPages(master) == 2;
    }
}

// A facing document whose own masters have facing pages cannot become
// single-sided here.
bool HasFacingUserMaster() {
    const std::int32_t masters = CurrentDocument->settings.masterSpreadCount;
    for (std::int32_t m = 2; m < masters; m++) {
        if (CountSpreadPages(GetSpreadListEntry(m)) == 2) return true;
    }
    return false;
}

void Open(sys::WindowHandle dialog) {
    const Mode mode = CurrentMode();
    gState = DialogState{};
    gState.mode = mode;
    if (mode == Mode::kNewDocument) OpenFromDefaults();
    else OpenFromDocument();

    if (const DialogPlace& place = PlaceOf(mode); place.known)
        sys::SetWindowPosition(dialog, 0, place.topLeft.x, place.topLeft.y, 0, 0,
                               sys::kPosNoSize | sys::kPosNoZOrder | sys::kPosNoActivate);
    if (ShowsPageSize(mode)) {
        // The sizes are the entries of the menu's one pop-up.
        if (sys::MenuHandle menu = LoadMenuResource(kPageSizeMenu)) {
            const sys::MenuHandle sizes = sys::GetSubMenu(menu, 0);
            FillComboBoxFromMenu(dialog, kSizePopup, sizes != 0 ? sizes : menu, 1, kStandardPageSizeCount, true);
            sys::DestroyMenu(menu);
        }
        SelectSizeEntry(dialog);
        SetOrientationButtons(dialog);
        SetPageSizeFields(dialog, gState.width, gState.height);
        sys::CheckDialogButton(dialog, kFacingBox, gState.facing ? 1 : 0);
    }
    if (ShowsGuides(mode)) {
        sys::SetDialogItemInteger(dialog, kColumnsField, gState.columns, true);
        SetDialogMeasurement(dialog, kGutterField, kHorizontalUnit, 0, gState.gutter);
        for (int i = 0; i < 4; i++)
            SetDialogMeasurement(dialog, kTopField + i, FieldUnit(IsVerticalMargin(i)), IsVerticalMargin(i) ? 1 : 0,
                                 gState.margins[i]);
        SetMarginLabels(dialog);
    }
    if (mode == Mode::kNewDocument) sys::CheckDialogButton(dialog, kAutoTextBox, gState.automaticTextBox ? 1 : 0);
    if (mode == Mode::kDocumentSetup && gState.facing && HasFacingUserMaster())
        sys::EnableWindow(sys::GetDialogItem(dialog, kFacingBox), false);
    sys::MoveDialogFocus(dialog, sys::GetDialogItem(dialog, mode == Mode::kMasterGuides ? kColumnsField : kSizePopup));
}

void SizeTyped(sys::WindowHandle dialog) {
    if (gState.writingSize) return;
    Fixed width = gState.width, height = gState.height;
    if (GetDialogMeasurement(dialog, kWidthField, kHorizontalUnit, 0, &width) == kMeasureUnreadable) width = 0;
    if (GetDialogMeasurement(dialog, kHeightField, kVerticalUnit, 1, &height) == kMeasureUnreadable) height = 0;
    gState.width = width;
    gState.height = height;
    SelectSizeEntry(dialog);
    SetOrientationButtons(dialog);
}

void SizeChosen(sys::WindowHandle dialog) {
    std::int32_t index = static_cast<std::int32_t>(sys::SendDialogItemMessage(dialog, kSizePopup, sys::kComboGetCurSel));
    if (gState.customShown) {
        if (index == 0) return;
        sys::SendDialogItemMessage(dialog, kSizePopup, sys::kComboDeleteString, 0);
        gState.customShown = false;
        index--;
        sys::SendDialogItemMessage(dialog, kSizePopup, sys::kComboSetCurSel, static_cast<sys::WParam>(index));
    }
    Fixed width, height;
    if (!GetStandardPageSize(static_cast<std::int16_t>(index), &width, &height)) return;
    const bool landscape = gState.width > gState.height;
    gState.width = landscape ? height : width;
    gState.height = landscape ? width : height;
    SetPageSizeFields(dialog, gState.width, gState.height);
}

void OrientationClicked(sys::WindowHandle dialog, std::int32_t button) {
    const bool portraitNow = gState.width <= gState.height;
    if ((button == kPortrait) == portraitNow) return;
    // The texts change places as they stand, so that nothing is rounded.
    const std::string widthText = sys::GetDialogItemText(dialog, kWidthField);
    const std::string heightText = sys::GetDialogItemText(dialog, kHeightField);
    std::swap(gState.width, gState.height);
    gState.writingSize = true;
    sys::SetDialogItemText(dialog, kWidthField, heightText);
    sys::SetDialogItemText(dialog, kHeightField, widthText);
    gState.writingSize = false;
    SetOrientationButtons(dialog);
}

void FocusField(sys::WindowHandle dialog, std::int32_t item) {
    sys::MoveDialogFocus(dialog, sys::GetDialogItem(dialog, item));
    sys::SendDialogItemMessage(dialog, static_cast<std::uint32_t>(item), sys::kEditSetSel, 0, -1);
}

// Shows the pending error of a field and selects the field's text; false.
bool RefuseField(sys::WindowHandle dialog, std::int32_t item) {
    AlertPendingError();
    FocusField(dialog, item);
    return false;
}

// Reads one measurement field into *value (which holds the kept value): a
// text that still shows the kept value keeps it exactly. False, with the
// error shown, when it cannot be read or lies outside the range.
bool ReadMeasurementField(sys::WindowHandle dialog, std::int32_t item, bool vertical, Fixed minimum, Fixed maximum,
                          Fixed* value) {
    const std::int16_t unit = FieldUnit(vertical);
    Fixed read = *value;
    const std::int16_t state = GetDialogMeasurement(dialog, item, unit, vertical ? 1 : 0, &read);
    if (state != kMeasureUnreadable && read >= minimum && read <= maximum) {
        *value = read;
        return true;
    }
    ClearPendingError();
    Fixed parsed = *value;
    if (!ReadItemValueInRange(dialog, item, minimum, maximum, unit, vertical ? 1 : 0, kMessageValueRange, 1, &parsed)) {
        *value = parsed;
        return true;
    }
    return RefuseField(dialog, item);
}

// A whole number with blanks around it.
bool ParseWholeNumber(const std::string& text, std::int32_t* value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const long parsed = std::strtol(begin, &end, 10);
    if (end == begin) return false;
    while (*end == ' ' || *end == '\t') end++;
    if (*end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<std::int32_t>(parsed);
    return true;
}

struct Entered {
    Fixed width, height;
    bool facing;
    std::int16_t columns;
    Fixed gutter;
    Fixed margins[4];
};

bool ReadEntered(sys::WindowHandle dialog, Entered* out) {
    const Mode mode = gState.mode;
    out->width = gState.width;
    out->height = gState.height;
    out->facing = gState.facing;
    out->columns = gState.columns;
    out->gutter = gState.gutter;
    for (int i = 0; i < 4; i++) out->margins[i] = gState.margins[i];
    if (ShowsGuides(mode)) {
        std::int32_t columns = 0;
        if (!ParseWholeNumber(sys::GetDialogItemText(dialog, kColumnsField), &columns)) columns = 0;
        ClearPendingError();
        // The column field's item stands in the low byte of the priority word.
        if (CheckIntegerInRange(columns, 1, 30, 0, 0, kMessageNumberRange, kColumnsField))
            return RefuseField(dialog, kColumnsField);
        out->columns = static_cast<std::int16_t>(columns);
        if (!ReadMeasurementField(dialog, kGutterField, false, IntToFixed(3), IntToFixed(288), &out->gutter))
            return false;
    }
    if (ShowsPageSize(mode)) {
        out->facing = sys::IsDialogButtonChecked(dialog, kFacingBox) != 0;
        if (!ReadMeasurementField(dialog, kHeightField, true, IntToFixed(72), IntToFixed(3456), &out->height))
            return false;
        if (!ReadMeasurementField(dialog, kWidthField, false, IntToFixed(72), IntToFixed(out->facing ? 1728 : 3456),
                                  &out->width))
            return false;
    }
    if (ShowsGuides(mode)) {
        for (int i = 0; i < 4; i++) {
            const bool vertical = IsVerticalMargin(i);
            if (!ReadMeasurementField(dialog, kTopField + i, vertical, 0, vertical ? out->height : out->width,
                                      &out->margins[i]))
                return false;
        }
        const Fixed live = out->width - out->margins[2] - out->margins[3];
        const std::int64_t needed = static_cast<std::int64_t>(out->columns - 1) * out->gutter +
                                    static_cast<std::int64_t>(out->columns) * kFixedOne;
        if (live < needed) {
            AlertErrorCode(out->columns == 1 ? kMessageMarginsOverlap : kMessageColumnsTooNarrow);
            // The field to mend: the one the user just changed when the count stands.
            std::int32_t focus = kColumnsField;
            if (out->columns == 1) focus = kLeftField;
            else if (out->columns == gState.columns && out->margins[2] != gState.margins[2]) focus = kLeftField;
            else if (out->columns == gState.columns && out->margins[3] != gState.margins[3]) focus = kRightField;
            FocusField(dialog, focus);
            return false;
        }
        if (out->height - out->margins[0] - out->margins[1] < kFixedOne) {
            AlertErrorCode(kMessageMarginsOverlap);
            FocusField(dialog, kTopField);
            return false;
        }
    }
    return true;
}

// The page columns of the widest spread of the current view (from the
// third spread, the first user master, in Master Guides).
std::int32_t WidestSpreadColumns(bool facing) {
    std::int32_t columns = 1;
    if (facing) columns = std::max<std::int32_t>(2, GetSpreadColumnCount());
    const std::int16_t first = gState.mode == Mode::kMasterGuides ? 3 : 1;
    for (std::int16_t s = first; s <= CountViewSpreads(); s++)
        columns = std::max(columns, CountSpreadPages(GetSpreadByIndex(s)));
    return columns;
}

// The name of a page of the current view for a message.
std::string PageNameForMessage(std::int16_t pageNumber) {
    if (CurrentDocument->masterView) {
        PageLocation location;
        LocatePage(&location, pageNumber, false);
        return GetMasterPageName(location.spreadIndex);
    }
    return GetPageNumberText(pageNumber);
}

// One pass over the pages that the new format touches; 0 or the refusing
// message, with its page named in the message parameter.
std::int16_t CheckPages(const Entered& entered, Fixed hOffset, Fixed vOffset, const FixedRect& limit, bool apply) {
    const std::uint8_t savedView = CurrentDocument->masterView;
    std::int16_t result = 0;
    auto run = [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t page = first; page <= last && result == 0; page++) {
            result = CheckPageForSetup(static_cast<std::int16_t>(page), limit, entered.margins, entered.width,
                                       entered.height, hOffset, vOffset, entered.columns, entered.gutter, apply);
            if (result != 0) {
                const std::string name = PageNameForMessage(static_cast<std::int16_t>(page));
                SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(name.c_str()), 0, 0);
            }
        }
    };
    if (MasterGuidesMode) {
        if (SpreadRecord* master = ShownMasterSpread())
            run(master->firstPageNumber, master->firstPageNumber + CountSpreadPages(master) - 1);
    } else {
        CurrentDocument->masterView = 1;
        run(1, GetViewLastPageNumber());
        CurrentDocument->masterView = 0;
        if (result == 0) run(1, GetLastPageNumber());
    }
    CurrentDocument->masterView = savedView;
    return result;
}

// Document Setup and Master Guides: the spread stays within its largest
// width and every item on the pasteboard; the automatic text boxes are
// resized once every page has passed.
bool CheckExistingDocument(sys::WindowHandle dialog, const Entered& entered) {
    const DocumentSettings& settings = CurrentDocument->settings;
    Fixed width = entered.width, height = entered.height;
    Fixed hOffset = settings.pageOffset[0], vOffset = settings.pageOffset[1];
    ComputePasteboardSize(&width, &height, &hOffset, &vOffset, entered.facing);
    const std::int64_t pages = static_cast<std::int64_t>(WidestSpreadColumns(entered.facing)) * entered.width;
    if (pages > kMaxSpreadWidth) {
        AlertErrorCode(kMessageSpreadTooWide);
        FocusField(dialog, kWidthField);
        return false;
    }
    if (2LL * hOffset + pages > kMaxSpreadWidth)
        hOffset = std::max<Fixed>(static_cast<Fixed>((kMaxSpreadWidth - pages) / 2), GetPasteboardPreferences().gap);
    // Items may lie anywhere across, but within the new spread's height.
    const FixedRect limit{0, -kUnbounded, entered.height + 2 * vOffset + kFixedOne, kUnbounded};
    for (bool apply : {false, true}) {
        if (const std::int16_t message = CheckPages(entered, hOffset, vOffset, limit, apply); message != 0) {
            AlertErrorCode(message);
            return false;
        }
    }
    return true;
}

// The next new document starts from what was chosen now.
void KeepAsDefaults() {
    KeepAutomaticTextBox(gState.automaticTextBox);
    DocumentPreferences* defaults = GetDefaultDocumentPreferences();
    if (!defaults) return;
    auto* settings = reinterpret_cast<DocumentSettings*>(defaults);
    settings->layoutFlags = static_cast<std::uint16_t>(gState.facing ? settings->layoutFlags | kLayoutFacingPages
                                                                      : settings->layoutFlags & ~kLayoutFacingPages);
    settings->columns = gState.columns;
    settings->gutter = gState.gutter;
    for (int i = 0; i < 4; i++) settings->margins[i] = gState.margins[i];
    settings->spreadHeight = gState.height;
    settings->spreadWidth = gState.width;
    SavePreferencesFile(GetDefaultDocumentPreferencesHandle());
}

bool Accept(sys::WindowHandle dialog) {
    Entered entered;
    if (!ReadEntered(dialog, &entered)) return false;
    if (gState.mode != Mode::kNewDocument && !CheckExistingDocument(dialog, entered)) return false;
    gState.width = entered.width;
    gState.height = entered.height;
    gState.facing = entered.facing;
    gState.columns = entered.columns;
    gState.gutter = entered.gutter;
    for (int i = 0; i < 4; i++) gState.margins[i] = entered.margins[i];
    if (gState.mode == Mode::kNewDocument) {
        gState.automaticTextBox = sys::IsDialogButtonChecked(dialog, kAutoTextBox) != 0;
        KeepAsDefaults();
    }
    return true;
}

std::int16_t gNewSlot = -1;

// Runs one of the three dialogs with the program folder as the current
// folder; true for OK.
bool RunSetupDialog(std::int16_t templateId) {
    std::error_code error;
    const std::filesystem::path before = std::filesystem::current_path(error);
    const bool restore = !error;
    std::filesystem::current_path(sys::GetProgramFolder(), error);
    const intptr_t answer = RunModalDialog(0, 0, NewDocumentDialogProc, templateId, 0);
    NewDocumentDialogMode = false;
    if (restore) std::filesystem::current_path(before, error);
    return answer == sys::kIdOk;
}

// After a page format change of an open document: modules are told, the
// window shows the new format and the palettes hear of a new facing mode.
void AfterDocumentChange(bool facingBefore) {
    DocumentCallbackRecord record{};
    record.document = CurrentDocument;
    DispatchModuleCallback(kTargetEveryone, kCallbackDocumentSetup, &record);
    DocumentSettings& settings = CurrentDocument->settings;
    // Spread rulers measure from the zero point, which the new page format
    // may have left elsewhere: it is set again, and the rulers redrawn.
    if ((settings.displayFlags & kDisplaySpreadRulers) && !MasterGuidesMode) {
        Fixed point[2] = {settings.zeroPoint[0], settings.zeroPoint[1]};
        SetRulerZeroPoint(point);
    }
    if (!MasterGuidesMode && ((settings.layoutFlags & kLayoutFacingPages) != 0) != facingBefore)
        QueueUpdateBroadcast(4);
    if (const ApplicationPreferences* preferences = GetApplicationPreferences();
        preferences && (preferences->flags24 & kAppFlagsLayoutPaletteShown))
        InvalidateLayoutPalette();
    if (const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot))
        sys::InvalidateWindowRect(window, nullptr, false);
    ShowDocumentWindow(CurrentDocumentSlot);
}

bool CanEditCurrentDocument() {
    return CurrentDocument && CurrentDocumentSlot >= 0 && CurrentDocumentSlot < kClipboardDocumentSlot &&
           IsDocumentSlotInUse(CurrentDocumentSlot);
}

}  // namespace

bool GetStandardPageSize(std::int16_t index, Fixed* width, Fixed* height) {
    if (index < 0 || index >= kStandardPageSizeCount) return false;
    static const Fixed kFallback[2 * kStandardPageSizeCount] = {
        IntToFixed(612), IntToFixed(612), 0x0253468E, 0x01F2E5C9, IntToFixed(792),
        IntToFixed(792), IntToFixed(1008), 0x0349E3CA, 0x02C4A952, IntToFixed(1224)};
    const Fixed* sizes = kFallback;
    Handle resource = LoadResourceByType(kUtilType, kPageSizesResource);
    if (resource != kNoHandle && GetHandleSize(resource) >= static_cast<std::int32_t>(sizeof kFallback))
        sizes = DerefHandleAs<const Fixed>(resource);
    *width = sizes[index];
    *height = sizes[kStandardPageSizeCount + index];
    return true;
}

std::int16_t FindStandardPageSize(Fixed width, Fixed height) {
    for (std::int16_t i = 0; i < kStandardPageSizeCount; i++) {
        Fixed w, h;
        GetStandardPageSize(i, &w, &h);
        if ((std::abs(w - width) < kSizeTolerance && std::abs(h - height) < kSizeTolerance) ||
            (std::abs(h - width) < kSizeTolerance && std::abs(w - height) < kSizeTolerance))
            return i;
    }
    return -1;
}

bool IsItemOutside(ItemRecord* item, const FixedRect& rect, bool movedWithPage, Fixed widthChange, Fixed,
                   Fixed hOffsetChange, Fixed vOffsetChange) {
    FixedRect bounds;
    GetItemGeometryBounds(item, &bounds);
    if (movedWithPage) {
        PageLocation location;
        LocateItemPage(&location, item, false);
        const std::int32_t column = location.pageNumber < kOnNoPage ? location.column
                                                                    : std::max<std::int32_t>(0, PageColumn(bounds.left));
        OffsetFixedRect(bounds, column * widthChange + hOffsetChange, vOffsetChange);
    }
    return bounds.top < rect.top || bounds.left < rect.left || bounds.bottom > rect.bottom || bounds.right > rect.right;
}

std::int16_t CheckPageForSetup(std::int16_t pageNumber, const FixedRect& limit, const Fixed margins[4], Fixed width,
                               Fixed height, Fixed hOffset, Fixed vOffset, std::int16_t columns, Fixed gutter,
                               bool apply) {
    if (!CurrentDocument) return 0;
    const DocumentSettings& settings = CurrentDocument->settings;
    const bool masterView = CurrentDocument->masterView != 0;
    PageLocation location;
    LocatePage(&location, pageNumber, false);
    if (location.pageNumber != static_cast<std::uint16_t>(pageNumber)) return 0;
    SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
    const PageEntry* page = GetPageEntry(spread, location.pageIndex);
    if (!spread || !page) return 0;
    FixedRect oldBox;
    GetPageMarginRect(spread, &oldBox, location);
    OffsetFixedRect(oldBox, kFixedOne, kFixedOne);
    const Fixed oldWidth = settings.pageSize[0], oldHOffset = settings.pageOffset[0], oldVOffset = settings.pageOffset[1];
    const Fixed widthChange = width - oldWidth, heightChange = height - settings.pageSize[1];
    const Fixed hOffsetChange = hOffset - oldHOffset, vOffsetChange = vOffset - oldVOffset;

    // The new page where the old one stands; its automatic box inside its margins.
    FixedRect pageRect{0, 0, height, width};
    OffsetFixedRect(pageRect, oldHOffset + location.column * oldWidth, oldVOffset);
    Fixed top, bottom, left, right;
    if (MasterGuidesMode) {
        top = margins[0], bottom = margins[1], left = margins[2], right = margins[3];
    } else {
        top = page->topMargin - kHalfPoint, bottom = page->bottomMargin - kHalfPoint;
        left = page->insideMargin - kHalfPoint, right = page->outsideMargin - kHalfPoint;
    }
    const bool leftPage = masterView ? CountSpreadPages(spread) == 2 && location.pageIndex == 0
                                     : IsFacingMasterSpread(page->master) && settings.facing > location.column;
    if (leftPage) std::swap(left, right);
    FixedRect newBox{pageRect.top + top, pageRect.left + left, pageRect.bottom - bottom, pageRect.right - right};
    OffsetFixedRect(newBox, kFixedOne, kFixedOne);

    const std::int16_t offPasteboard = masterView ? kMessageMasterItemsOffPasteboard : kMessageItemsOffPasteboard;
    auto outside = [&](ItemRecord* item, const FixedRect& rect, bool moved) {
        return IsItemOutside(item, rect, moved, widthChange, heightChange, hOffsetChange, vOffsetChange);
    };
    std::vector<ItemRecord*> items;
    for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) items.push_back(item);
    std::int16_t result = 0;
    bool reflow = false;
    for (ItemRecord* item : items) {
        PageLocation at;
        LocateItemPage(&at, item, false);
        if (at.pageNumber >= kOnNoPage) {
            if (outside(item, limit, true)) result = offPasteboard;
        } else if (at.pageNumber == location.pageNumber) {
            TextBoxRecord* box = AsTextBox(item);
            if (!apply && masterView) {
                FixedRect bounds;
                GetItemGeometryBounds(item, &bounds);
                const bool tied = item->group != kNoItem || (box && (box->nextBox != kNoItem || box->previousBox != kNoItem));
                if (tied && bounds.left > (location.column + 1) * width + hOffset) result = kMessageMasterItemsOffPage;
            }
            if (result != 0) break;
            if (!box || !EqualFixedRects(box->geometry.box, oldBox)) {
                if (outside(item, limit, true)) result = offPasteboard;
            } else {
                // An automatic text box: what it constrains must fit its new area.
                GroupRecord* group = GroupAt(item->group);
                const bool constraining =
                    group && (group->groupFlags & kGroupConstrained) && GetGroupMember(group, 0) == item;
                for (std::int16_t i = 1; constraining && i < group->memberCount && result == 0; i++) {
                    if (ItemRecord* member = GetGroupMember(group, i); member && outside(member, newBox, false))
                        result = offPasteboard;
                }
                if (result == 0 && apply) {
                    if (MasterGuidesMode) {
                        box->columnCount = static_cast<std::uint8_t>(columns);
                        box->gutter = gutter;
                    }
                    InvalidateItem(box, 3, false);
                    SetItemBoxRect(box, newBox, true);
                    InvalidateItem(box, 3, false);
                    if (group) UpdateGroupGeometry(group);
                    MarkTextBoxForRecompose(box);
                    reflow = true;
                }
            }
        }
        if (result != 0) break;
    }
    if (reflow) ReflowChangedText(0);
    return result;
}

intptr_t NewDocumentDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam) {
    switch (message) {
        case sys::kMessageInitDialog: Open(dialog); return 0;
        case sys::kMessageCommand: {
            const std::int32_t id = sys::LowWord(wParam), code = sys::HighWord(wParam);
            if ((id == kWidthField || id == kHeightField) && code == sys::kEditChange) SizeTyped(dialog);
            else if (id == kSizePopup && code == sys::kComboSelChange) SizeChosen(dialog);
            else if ((id == kPortrait || id == kLandscape) && code == sys::kButtonClicked) OrientationClicked(dialog, id);
            else if (id == kFacingBox && code == sys::kButtonClicked) {
                gState.facing = sys::IsDialogButtonChecked(dialog, kFacingBox) != 0;
                if (ShowsGuides(gState.mode)) SetMarginLabels(dialog);
            } else if (id == kAutoTextBox && code == sys::kButtonClicked) {
                gState.automaticTextBox = sys::IsDialogButtonChecked(dialog, kAutoTextBox) != 0;
            } else if (id == sys::kIdOk) {
                if (!Accept(dialog)) return 1;
                RememberPlace(dialog);
                NewDocumentDialogMode = false;
                sys::EndDialog(dialog, sys::kIdOk);
            } else if (id == sys::kIdCancel) {
                RememberPlace(dialog);
                NewDocumentDialogMode = false;
                sys::EndDialog(dialog, sys::kIdCancel);
            }
            return 1;
        }
        default: return 0;
    }
}

std::int16_t RunNewDocumentDialog() {
    NewDocumentDialogMode = true;
    MasterGuidesMode = true;
    gNewSlot = -1;
    if (RunSetupDialog(kNewDocumentTemplate)) {
        gNewSlot = ApplyDocumentSetup(true, nullptr, gState.height, gState.width, gState.margins, gState.facing,
                                      gState.columns, gState.gutter, gState.automaticTextBox, 1);
    }
    MasterGuidesMode = false;
    if (gNewSlot >= 0) {
        DocumentCallbackRecord record{};
        record.document = GetDocumentRecord(gNewSlot);
        DispatchModuleCallback(kTargetEveryone, kCallbackNewDocument, &record);
        // The document is ready: its window shows now.
        ShowDocumentWindow(gNewSlot);
    }
    return gNewSlot;
}

bool RunDocumentSetupDialog() {
    if (!CanEditCurrentDocument()) return false;
    NewDocumentDialogMode = false;
    MasterGuidesMode = false;
    const bool facingBefore = (CurrentDocument->settings.layoutFlags & kLayoutFacingPages) != 0;
    if (!RunSetupDialog(kDocumentSetupTemplate)) return false;
    ApplyDocumentSetup(false, nullptr, gState.height, gState.width, gState.margins, gState.facing, gState.columns,
                       gState.gutter, false, 1);
    AfterDocumentChange(facingBefore);
    return true;
}

bool RunMasterGuidesDialog() {
    if (!CanEditCurrentDocument() || !ShownMasterSpread()) return false;
    NewDocumentDialogMode = false;
    MasterGuidesMode = true;
    const bool facing = (CurrentDocument->settings.layoutFlags & kLayoutFacingPages) != 0;
    const bool accepted = RunSetupDialog(kMasterGuidesTemplate);
    if (accepted) {
        // The guides go to the current spread, which is here the master shown.
        const std::int16_t savedSpread = CurrentDocument->currentSpread;
        CurrentDocument->currentSpread = static_cast<std::int16_t>(CurrentDocument->shownMasterPage);
        ApplyDocumentSetup(false, nullptr, CurrentDocument->settings.pageSize[1], CurrentDocument->settings.pageSize[0],
                           gState.margins, facing, gState.columns, gState.gutter, false, 1);
        CurrentDocument->currentSpread = savedSpread;
        AfterDocumentChange(facing);
    }
    MasterGuidesMode = false;
    return accepted;
}

#include "shell/preferences_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "callbacks/callback_registry.h"
#include "editing/modify_dialog.h"
#include "editing/measurements.h"
#include "editing/rulers.h"
#include "editing/undo_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item.h"
#include "model/item_invalidation.h"
#include "model/measurements_requests.h"
#include "model/new_document.h"
#include "model/preference_records.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/file_manager.h"
#include "platform/graphics_port.h"
#include "platform/measurement.h"
#include "platform/memory.h"
#include "platform/menus.h"
#include "platform/message_parameters.h"
#include "platform/resource_manager.h"
#include "plugins/include/vennar_plugin.h"
#include "shell/command_dispatch.h"
#include "shell/document_window.h"
#include "shell/environment_dialog.h"
#include "shell/keyboard_commands.h"
#include "shell/startup_tables.h"
#include "shell/tool_defaults.h"
#include "shell/tools.h"
#include "system/dialogs/folder_dialog.h"
#include "system/menu/menu.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/font_refresh.h"
#include "typography/preference_panes.h"
#include "ui/cell_list.h"
#include "ui/colour_chooser.h"
#include "ui/control_handlers.h"
#include "ui/display_factor.h"
#include "ui/group_box_class.h"
#include "ui/list_control.h"
#include "ui/menu_utilities.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"
#include "ui/quote_style.h"
#include "ui/tab_control.h"
#include "ui/tool_tips.h"

// shell/rulers.h names the ruler units as measurement.h does; only this is needed of it.
void InvalidateRuler(bool horizontal);

namespace {

constexpr std::int32_t kTabItem = 4;
constexpr std::int32_t kApplyButton = 3;
constexpr std::int32_t kNoTab = -1;
// The event the Application Preferences dialog sends to its shown panes
// when OK is pressed; the Save pane applies itself on it and may refuse.
constexpr std::uint32_t kEventApplyPanes = 0x28000000;
constexpr std::uint16_t kCommandShowTools = 714;
constexpr std::uint16_t kAppShowTools = 0x0010;  // flags24
constexpr Fixed kUsableScaleNumerator = 0x93B2E;
constexpr std::int32_t kLargestScalePercent = 800;

// ---- Record fields by offset ----------------------------------------------------

template <typename T>
T Get(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, sizeof value);
    return value;
}
template <typename T>
void Put(void* record, std::size_t offset, T value) {
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &value, sizeof value);
}

// Document preference fields the panes edit.
constexpr std::size_t kPointsPerInchFactor = 88;
constexpr std::size_t kCicerosFactor = 92;
constexpr std::size_t kOverprintLimit = 228;
constexpr std::size_t kKnockoutLimit = 232;
constexpr std::size_t kAutoAmount = 236;
constexpr std::size_t kIndeterminate = 240;
constexpr std::size_t kTrapFlags = 244;
constexpr std::size_t kEditFlags = 264;

constexpr std::uint16_t kPrefGuidesInFront = 0x0008;     // word 0
constexpr std::uint16_t kPrefPictureImport = 0x0060;     // word 0, bits 5-6
constexpr std::uint16_t kPrefMasterDelete = 0x0400;      // word 0
constexpr std::uint16_t kDisplayGreekPictures = 0x0002;  // word 2
constexpr std::uint16_t kDisplayGreekBelow = 0x0800;     // word 2
constexpr std::uint16_t kDisplayBlendsOff = 0x2000;      // word 2

constexpr std::uint16_t kTrapAbsolute = 0x0001, kTrapIgnoreWhite = 0x0002, kTrapProcess = 0x0004,
                        kTrapKnockoutAll = 0x0010;
constexpr Fixed kTrapOverprint = 0x6FFFFFFF;

constexpr std::uint16_t kSaveDocumentPositionMask = 0x000C;  // bits 2-3 of the word at 264
constexpr std::uint16_t kSaveDocumentPosition = 0x0004;

// A unit factor of 0 comes only from a damaged record: the default is shown.
Fixed FactorOrDefault(Fixed factor) { return factor > 0 ? factor : kFixedOne; }

// ---- Small helpers ------------------------------------------------------------------

bool NoDocumentOpen() { return GetEditedDocumentPreferences() == GetDefaultDocumentPreferences(); }

void FillFromMenu(std::int32_t item, std::int16_t menuId) {
    sys::MenuHandle menu = LoadMenuResource(menuId);
    if (!menu) return;
    const sys::MenuHandle rows = sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
    FillPopupFromMenu(item, rows, 0);
    sys::DestroyMenu(menu);
}

// A pop-up shows its chosen row.
void ShowRow(std::int32_t item, std::int32_t row) {
    SelectListRow(item, row);
    ScrollListToSelection(item);
}

std::int32_t SelectedRow(std::int32_t item) {
    std::int32_t row = -1;
    GetListSelection(item, &row);
    return row;
}

bool Checked(std::int32_t item) {
    std::int16_t value = 0;
    GetCheckBoxValue(item, &value);
    return value == 1;
}

std::int32_t FieldValue(std::int32_t item) {
    std::int32_t value = 0;
    std::int16_t invalid = 0;
    ReadFieldValue(item, nullptr, &value, &invalid);
    return value;
}

void Enable(std::int32_t item, bool enable) { SetControlState(item, enable ? kControlEnabled : kControlDisabled); }

std::uint16_t WithBits(std::uint16_t word, std::uint16_t mask, bool on) {
    return static_cast<std::uint16_t>(on ? word | mask : word & ~mask);
}

// The panes' pages all answer their template query the same way.
bool AnswerTemplate(DialogEventRecord* event, std::int16_t templateId) {
    if (event->event != kEventTemplateQuery) return false;
    reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = templateId;
    event->result = kEventHandled;
    return true;
}

void EmptyPane(DialogEventRecord* event, std::int16_t templateId) {
    if (!AnswerTemplate(event, templateId)) event->result = kEventNotHandled;
}

// ---- The two dialogs' common steps -------------------------------------------------

struct DialogState {
    std::int16_t templateId;
    std::int32_t callback;
    std::uint8_t rememberedTab = 0;
    std::int32_t requestedTab = kNoTab;
    std::int32_t requestedData = 0;
};
DialogState gDocumentDialog{kDocumentPreferencesTemplate, kCallbackDocumentPreferencesPanes};
DialogState gApplicationDialog{kApplicationPreferencesTemplate, kCallbackApplicationPreferencesPanes};

struct PaneEntry {
    DialogEventCallback callback;
    std::int16_t templateId;
};

std::uint32_t CreateTabbedControls(DialogState& state, const PaneEntry* panes, int count) {
    std::uint32_t e = CreateTabControl(kTabItem, 0);
    if (e == 0) e = CreatePushButton(kApplyButton, 0, 0);
    if (e != 0) return e;
    MoveCurrentWindowToStoredPlace(state.templateId);
    for (int i = 0; i < count && e == 0; ++i)
        e = AddTabPage(kTabItem, panes[i].callback, kPositionLast, panes[i].templateId, 0);
    if (e != 0) return e;
    SetControlState(kApplyButton, kControlHidden);
    PreferencesPanesRecord record{state.callback, 0, kTabItem};
    DispatchModuleCallback(kTargetEveryone, state.callback, &record);
    std::int32_t pages = 0;
    GetTabPageCount(kTabItem, &pages);
    std::int32_t tab = state.requestedTab;
    if (tab < 0) tab = state.rememberedTab < pages ? state.rememberedTab : 0;
    return SelectTabPage(kTabItem, tab);
}

void EndTabbedDialog(DialogState& state) {
    if (state.requestedTab < 0) {
        std::int32_t page = 0;
        if (GetCurrentTabPage(kTabItem, &page, nullptr) == kFrameworkOk && page >= 0)
            state.rememberedTab = static_cast<std::uint8_t>(page);
    }
    StoreWindowData(static_cast<std::uint32_t>(state.templateId), PackedCurrentWindowPlace());
}

// ---- General pane -------------------------------------------------------------------

constexpr std::int32_t kHorizontalMeasure = 22, kVerticalMeasure = 23, kPageInsertion = 24, kFraming = 25,
                       kGuides = 26, kItemCoordinates = 27, kPictureImport = 28, kMasterItems = 29;
constexpr std::int32_t kGreekBelowCheck = 4, kGreekPictures = 5, kAccurateBlends = 6, kAutoConstrain = 7,
                       kPointsPerInch = 8, kCicerosPerCm = 9, kSnapDistance = 10, kGreekBelowField = 11;
constexpr std::uint8_t kUnitRows[8] = {0, 5, 3, 4, 1, 7, 6, 10};

std::int32_t UnitRow(std::uint8_t unit) {
    for (int i = 0; i < 8; ++i)
        if (kUnitRows[i] == unit) return i;
    return 0;
}
std::uint8_t RowUnit(std::int32_t row) { return row >= 0 && row < 8 ? kUnitRows[row] : kUnitRows[0]; }

// What the General pane shows, and reads back on OK.
struct GeneralValues {
    std::uint8_t units[2];
    std::uint8_t pageInsertion, framing;
    bool guidesInFront, spreadCoordinates;
    std::uint8_t pictureImport;
    bool masterDelete, greekBelow, greekPictures, accurateBlends, autoConstrain;
    Fixed greekValue, pointsFactor, cicerosFactor;
    std::int16_t snap;
};

GeneralValues ReadGeneral(const DocumentPreferences& p) {
    GeneralValues v{};
    v.units[0] = p.measures[0];
    v.units[1] = p.measures[1];
    v.pageInsertion = p.autoPageInsertion;
    v.framing = p.framing;
    v.guidesInFront = p.preferenceFlags & kPrefGuidesInFront;
    v.spreadCoordinates = p.displayFlags & kDisplaySpreadRulers;
    v.pictureImport = static_cast<std::uint8_t>((p.preferenceFlags & kPrefPictureImport) >> 5);
    v.masterDelete = p.preferenceFlags & kPrefMasterDelete;
    v.greekBelow = p.displayFlags & kDisplayGreekBelow;
    v.greekPictures = p.displayFlags & kDisplayGreekPictures;
    v.accurateBlends = !(p.displayFlags & kDisplayBlendsOff);
    v.autoConstrain = p.layoutFlags & kLayoutAutoConstrain;
    v.greekValue = p.greekBelow;
    v.pointsFactor = FactorOrDefault(Get<Fixed>(&p, kPointsPerInchFactor));
    v.cicerosFactor = FactorOrDefault(Get<Fixed>(&p, kCicerosFactor));
    v.snap = p.snapDistance;
    return v;
}

GeneralValues gGeneralShown{};
// The two factors' fields as they read when shown.
Fixed gPointsShown = 0, gCicerosShown = 0;

void ShowGeneral() {
    const DocumentPreferences* p = GetEditedDocumentPreferences();
    if (!p) return;
    const GeneralValues v = ReadGeneral(*p);
    gGeneralShown = v;
    ShowRow(kHorizontalMeasure, UnitRow(v.units[0]));
    ShowRow(kVerticalMeasure, UnitRow(v.units[1]));
    ShowRow(kPageInsertion, std::min<std::int32_t>(v.pageInsertion, 3));
    ShowRow(kFraming, v.framing ? 0 : 1);
    ShowRow(kGuides, v.guidesInFront ? 1 : 0);
    ShowRow(kItemCoordinates, v.spreadCoordinates ? 1 : 0);
    ShowRow(kPictureImport, std::min<std::int32_t>(v.pictureImport, 2));
    ShowRow(kMasterItems, v.masterDelete ? 1 : 0);
    SetCheckBoxValue(kGreekBelowCheck, v.greekBelow);
    SetCheckBoxValue(kGreekPictures, v.greekPictures);
    SetCheckBoxValue(kAccurateBlends, v.accurateBlends);
    SetCheckBoxValue(kAutoConstrain, v.autoConstrain);
    SetFieldValue(kGreekBelowField, nullptr, v.greekValue);
    Enable(kGreekBelowField, v.greekBelow);
    SetFieldValue(kPointsPerInch, nullptr, FactorToPointsPerInch(v.pointsFactor));
    SetFieldValue(kCicerosPerCm, nullptr, FactorToCicerosPerCentimetre(v.cicerosFactor));
    SetFieldValue(kSnapDistance, nullptr, v.snap);
    gPointsShown = FieldValue(kPointsPerInch);
    gCicerosShown = FieldValue(kCicerosPerCm);
}

GeneralValues TakeGeneral() {
    GeneralValues v = gGeneralShown;
    v.units[0] = RowUnit(SelectedRow(kHorizontalMeasure));
    v.units[1] = RowUnit(SelectedRow(kVerticalMeasure));
    v.pageInsertion = static_cast<std::uint8_t>(std::max(0, SelectedRow(kPageInsertion)));
    v.framing = SelectedRow(kFraming) == 0 ? 1 : 0;
    v.guidesInFront = SelectedRow(kGuides) == 1;
    v.spreadCoordinates = SelectedRow(kItemCoordinates) == 1;
    v.pictureImport = static_cast<std::uint8_t>(std::max(0, SelectedRow(kPictureImport)));
    v.masterDelete = SelectedRow(kMasterItems) == 1;
    v.greekBelow = Checked(kGreekBelowCheck);
    v.greekPictures = Checked(kGreekPictures);
    v.accurateBlends = Checked(kAccurateBlends);
    v.autoConstrain = Checked(kAutoConstrain);
    // Turned off, the stored value stays for the next time it is turned on.
    if (v.greekBelow) v.greekValue = FieldValue(kGreekBelowField);
    // A factor whose field was left as shown is kept as stored: the shown
    // text is rounded, and reading it back would move the factor.
    const Fixed points = FieldValue(kPointsPerInch);
    if (points != gPointsShown) v.pointsFactor = PointsPerInchToFactor(points);
    const Fixed ciceros = FieldValue(kCicerosPerCm);
    if (ciceros != gCicerosShown) v.cicerosFactor = CicerosPerCentimetreToFactor(ciceros);
    v.snap = static_cast<std::int16_t>(FieldValue(kSnapDistance));
    return v;
}

void StoreFirstGroup(DocumentPreferences& p, const GeneralValues& v) {
    p.autoPageInsertion = v.pageInsertion;
    p.framing = v.framing;
    p.preferenceFlags = static_cast<std::uint16_t>((p.preferenceFlags & ~kPrefPictureImport) | (v.pictureImport << 5));
    p.preferenceFlags = WithBits(p.preferenceFlags, kPrefMasterDelete, v.masterDelete);
    p.layoutFlags = WithBits(p.layoutFlags, kLayoutAutoConstrain, v.autoConstrain);
}
void StoreSecondGroup(DocumentPreferences& p, const GeneralValues& v) {
    p.preferenceFlags = WithBits(p.preferenceFlags, kPrefGuidesInFront, v.guidesInFront);
    p.displayFlags = WithBits(p.displayFlags, kDisplayGreekBelow, v.greekBelow);
    if (v.greekBelow) p.greekBelow = v.greekValue;
    p.displayFlags = WithBits(p.displayFlags, kDisplayBlendsOff, !v.accurateBlends);
    p.displayFlags = WithBits(p.displayFlags, kDisplayGreekPictures, v.greekPictures);
    p.snapDistance = v.snap;
}
void StoreThirdGroup(DocumentPreferences& p, const GeneralValues& v) {
    p.measures[0] = v.units[0];
    p.measures[1] = v.units[1];
    p.displayFlags = WithBits(p.displayFlags, kDisplaySpreadRulers, v.spreadCoordinates);
    Put<Fixed>(&p, kPointsPerInchFactor, v.pointsFactor);
    Put<Fixed>(&p, kCicerosFactor, v.cicerosFactor);
}

sys::WindowHandle DocumentWindowOf(std::int16_t slot) {
    if (const GraphicsPort* port = GetDocumentPort(slot)) return port->window;
    const DocumentRecord* record = GetDocumentRecord(slot);
    return record ? record->port.window : 0;
}

void RedrawDocumentView() {
    if (const sys::WindowHandle window = DocumentWindowOf(CurrentDocumentSlot))
        sys::InvalidateWindowRect(window, nullptr, true);
}

// The rulers are strips of the document's window, whatever port the dialog draws in.
void RedrawRulers(bool horizontal, bool vertical) {
    GraphicsPort* previous = CurrentPort();
    GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot);
    if (!port) return;
    SetCurrentPort(port);
    if (horizontal) InvalidateRuler(true);
    if (vertical) InvalidateRuler(false);
    SetCurrentPort(previous);
}

void AcceptGeneral() {
    DocumentPreferences* p = GetEditedDocumentPreferences();
    if (!p) return;
    const GeneralValues v = TakeGeneral();
    const GeneralValues& o = gGeneralShown;
    if (NoDocumentOpen()) {
        StoreFirstGroup(*p, v);
        StoreSecondGroup(*p, v);
        StoreThirdGroup(*p, v);
        SavePreferencesFile(GetDefaultDocumentPreferencesHandle());
        return;
    }
    if (v.pageInsertion != o.pageInsertion || v.framing != o.framing || v.pictureImport != o.pictureImport ||
        v.masterDelete != o.masterDelete || v.autoConstrain != o.autoConstrain) {
        if (v.framing != o.framing) PrepareUndo(0);
        StoreFirstGroup(*p, v);
        MarkDocumentChangedNoPrompt();
    }
    const bool greekChanged = v.greekBelow != o.greekBelow || (v.greekBelow && v.greekValue != o.greekValue);
    if (greekChanged || v.guidesInFront != o.guidesInFront || v.accurateBlends != o.accurateBlends ||
        v.greekPictures != o.greekPictures || v.snap != o.snap) {
        StoreSecondGroup(*p, v);
        if (greekChanged) {
            ResetTextFontCache();
            RecomposeAllText(true);
        }
        RedrawDocumentView();
        MarkDocumentChangedNoPrompt();
    }
    const bool horizontal = v.units[0] != o.units[0];
    const bool vertical = v.units[1] != o.units[1];
    const bool both = v.spreadCoordinates != o.spreadCoordinates || v.pointsFactor != o.pointsFactor ||
                      v.cicerosFactor != o.cicerosFactor;
    if (horizontal || vertical || both) {
        if (p->displayFlags & kViewRulersShown) RedrawRulers(horizontal || both, vertical || both);
        StoreThirdGroup(*p, v);
        UpdateMeasurements(kMeasureForcedCurrentItem);
        MarkDocumentChangedNoPrompt();
    }
}

void GeneralPane(DialogEventRecord* event) {
    if (AnswerTemplate(event, kGeneralPaneTemplate)) return;
    event->result = kEventHandled;
    switch (event->event) {
        case kEventCreateControls:
            for (std::int32_t item = kHorizontalMeasure; item <= kMasterItems; ++item)
                CreatePopupControl(item, item - kHorizontalMeasure + 40, 0, nullptr);
            for (std::int32_t item = kGreekBelowCheck; item <= kAutoConstrain; ++item) CreateCheckBox(item, 0);
            CreateEditField(kPointsPerInch, 0, 0, kUnitNumber, IntToFixed(60), IntToFixed(80), 0);
            CreateEditField(kCicerosPerCm, 0, 0, static_cast<std::int16_t>(kUnitNumber + DecimalsModifier(4)),
                            IntToFixed(2), IntToFixed(3), 0);
            CreateEditField(kSnapDistance, 0, 0, kUnitInteger, 1, 216, 0);
            CreateEditField(kGreekBelowField, 0, 0, 109, IntToFixed(2), IntToFixed(720), 0);
            return;
        case kEventInitialise:
            FillFromMenu(kHorizontalMeasure, 20);
            FillFromMenu(kVerticalMeasure, 20);
            for (std::int16_t menu = 21; menu <= 26; ++menu) FillFromMenu(kPageInsertion + (menu - 21), menu);
            ShowGeneral();
            return;
        case kEventItemHit:
            if (event->item == kGreekBelowCheck) Enable(kGreekBelowField, Checked(kGreekBelowCheck));
            else event->result = kEventNotHandled;
            return;
        case kEventAccept: AcceptGeneral(); return;
        default: event->result = kEventNotHandled; return;
    }
}

// ---- Tool pane ----------------------------------------------------------------------

constexpr std::int32_t kToolList = 4, kModify = 5, kDefaultPrefs = 6, kSimilarTypes = 7, kSimilarShapes = 8,
                       kDefaultPalette = 9, kViewScaleGroup = 16, kMinimum = 11, kMaximum = 13, kIncrement = 15,
                       kUsableText = 19;
constexpr std::int16_t kZoomTool = 3;

struct ToolRow {
    std::int16_t tool;
    std::int16_t icon;
};
constexpr ToolRow kToolRows[] = {{3, 8403},  {4, 8405},  {33, 8443}, {32, 8442}, {34, 8444}, {35, 8445},
                                 {36, 8446}, {38, 8448}, {21, 8404}, {40, 8416}, {39, 8407}, {41, 8415},
                                 {23, 8417}, {24, 8406}, {43, 8441}, {27, 8412}, {26, 8411}, {49, 8457},
                                 {51, 8409}, {53, 8459}, {52, 8458}, {54, 8460}, {56, 8462}};
constexpr int kToolRowCount = sizeof kToolRows / sizeof kToolRows[0];

const std::vector<std::vector<std::int16_t>> kSimilarTypeGroups = {
    {4, 32, 33, 34, 35, 36, 38}, {21, 39, 40, 41, 23, 24, 43}, {27, 26, 49, 51}, {53, 52, 54, 56}};
const std::vector<std::vector<std::int16_t>> kSimilarShapeGroups = {
    {4, 21}, {35, 23}, {36, 24}, {32, 39}, {33, 40}, {34, 41}, {38, 43}, {27, 53}, {26, 52}, {49, 54}, {51, 56}};

struct ToolPaneState {
    std::vector<std::vector<std::uint8_t>> records;  // per row: the tool's default being edited
    bool resetPalette = false;
    std::string usablePattern;
};
ToolPaneState gTool;

// A copy of a default block (ReadToolDefaultItem's or GetToolDefaultsRecord's),
// which is freed: the Zoom record or an item record of its kind's size.
std::vector<std::uint8_t> TakeToolRecord(void* block) {
    if (!block) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    std::vector<std::uint8_t> copy(bytes, bytes + std::max<std::int32_t>(GetPointerSize(block), 0));
    FreePointer(block);
    return copy;
}

std::vector<std::int32_t> SelectedToolRows() {
    std::vector<std::int32_t> rows;
    for (std::int32_t row = -1; GetNextSelectedRow(kToolList, row, &row) == kFrameworkOk && row >= 0;)
        rows.push_back(row);
    return rows;
}

void ShowZoomFields() {
    const auto& record = gTool.records.empty() ? std::vector<std::uint8_t>{} : gTool.records[0];
    if (record.size() < sizeof(ZoomToolRecord)) return;
    ZoomToolRecord zoom;
    std::memcpy(&zoom, record.data(), sizeof zoom);
    SetFieldValue(kMinimum, nullptr, zoom.minimum);
    SetFieldValue(kMaximum, nullptr, zoom.maximum);
    SetFieldValue(kIncrement, nullptr, zoom.increment);
}

void AdjustToolButtons() {
    const std::vector<std::int32_t> rows = SelectedToolRows();
    const bool zoom = std::find(rows.begin(), rows.end(), 0) != rows.end();
    Enable(kModify, !zoom && !rows.empty());
    Enable(kDefaultPrefs, !rows.empty());
    const bool single = rows.size() == 1 && !zoom;
    Enable(kSimilarTypes, single);
    Enable(kSimilarShapes, single);
    for (std::int32_t item : {kMinimum, kMaximum, kIncrement, kMinimum - 1, kMaximum - 1, kIncrement - 1})
        Enable(item, zoom);
}

// The Modify dialog edits the chosen tool's default item in place, marked
// as a prototype while the dialog runs; for several tools it edits a group
// made of copies of their defaults, which go back into the rows after it.
void ModifyToolDefaults() {
    const std::vector<std::int32_t> rows = SelectedToolRows();
    if (rows.empty() || std::find(rows.begin(), rows.end(), 0) != rows.end()) return;
    for (std::int32_t row : rows)
        if (static_cast<std::size_t>(row) >= gTool.records.size() ||
            gTool.records[static_cast<std::size_t>(row)].size() < sizeof(ItemRecord))
            return;
    if (rows.size() == 1) {
        auto* item = reinterpret_cast<ItemRecord*>(gTool.records[static_cast<std::size_t>(rows[0])].data());
        item->flags |= kItemFlagToolDefault;
        ModifyDialogRequest request;
        request.item = item;
        RunModifyDialog(request);
        item->flags &= static_cast<std::uint16_t>(~kItemFlagToolDefault);
        return;
    }
    auto* group = static_cast<GroupRecord*>(AllocItemRecord(kItemGroup, true));
    if (!group) return;
    group->kind = kItemGroup;
    group->flags = kItemFlagToolDefault;
    group->content = AllocateHandleClear(static_cast<std::int32_t>(rows.size() * sizeof(ItemRef)));
    std::vector<ItemRecord*> members;
    bool made = group->content != kNoHandle;
    for (std::size_t i = 0; made && i < rows.size(); ++i) {
        const std::vector<std::uint8_t>& record = gTool.records[static_cast<std::size_t>(rows[i])];
        const std::uint8_t kind = reinterpret_cast<const ItemRecord*>(record.data())->kind;
        ItemRecord* member = kind < kItemKindCount && kind != kItemGroup && kind != kItemSpread
                                 ? AllocItemRecord(kind, true)
                                 : nullptr;
        if (!member) {
            made = false;
            break;
        }
        std::memcpy(static_cast<void*>(member), record.data(),
                    std::min<std::size_t>(record.size(), static_cast<std::size_t>(kItemRecordSize[kind])));
        member->flags |= kItemFlagToolDefault;
        member->group = RefOf(group);
        DerefHandleAs<ItemRef>(group->content)[i] = RefOf(member);
        members.push_back(member);
    }
    if (made) {
        group->memberCount = static_cast<std::int16_t>(members.size());
        ModifyDialogRequest request;
        request.item = group;
        RunModifyDialog(request);
        for (std::size_t i = 0; i < members.size(); ++i) {
            std::vector<std::uint8_t>& record = gTool.records[static_cast<std::size_t>(rows[i])];
            members[i]->flags &= static_cast<std::uint16_t>(~kItemFlagToolDefault);
            members[i]->group = kNoItem;
            std::memcpy(record.data(), static_cast<const void*>(members[i]),
                        std::min<std::size_t>(record.size(), static_cast<std::size_t>(kItemRecordSize[members[i]->kind])));
        }
    }
    for (ItemRecord* member : members) FreeItemRecord(member);
    if (group->content != kNoHandle) FreeHandle(group->content);
    FreeItemRecord(group);
}

void SelectSimilar(const std::vector<std::vector<std::int16_t>>& groups) {
    const std::vector<std::int32_t> rows = SelectedToolRows();
    if (rows.size() != 1) return;
    const std::int16_t tool = kToolRows[rows[0]].tool;
    for (const auto& group : groups) {
        if (std::find(group.begin(), group.end(), tool) == group.end()) continue;
        for (int row = 0; row < kToolRowCount; ++row)
            if (std::find(group.begin(), group.end(), kToolRows[row].tool) != group.end())
                SelectListRowRange(kToolList, row, 1, true);
    }
    AdjustToolButtons();
}

void ResetSelectedToDefaults() {
    const std::int16_t source = NoDocumentOpen() ? kToolDefaultsFactory : kToolDefaultsFromPreferences;
    for (std::int32_t row : SelectedToolRows()) {
        std::vector<std::uint8_t> copy = TakeToolRecord(ReadToolDefaultItem(kToolRows[row].tool, source));
        if (!copy.empty()) gTool.records[static_cast<std::size_t>(row)] = std::move(copy);
        if (row == 0) ShowZoomFields();
    }
}

// The usable maximum when the display limits it.
void ShowUsableScale() {
    const Fixed factor = GetDisplayFactor();
    const std::int32_t usable = UsableMaximumViewScale(factor);
    if (usable >= kLargestScalePercent) {
        SetDialogItemText(kUsableText, "");
        return;
    }
    const std::int32_t dpi = static_cast<std::int32_t>((static_cast<std::int64_t>(factor) * 72 + 0x8000) >> 16);
    std::string text = gTool.usablePattern;
    for (auto [mark, value] : {std::pair<const char*, std::int32_t>{"^1", dpi}, {"^2", usable}}) {
        const std::size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
    }
    SetDialogItemText(kUsableText, text.c_str());
}

void InitialiseToolPane() {
    gTool.records.assign(kToolRowCount, {});
    std::int32_t selected = 0;
    for (int row = 0; row < kToolRowCount; ++row) {
        const std::int16_t tool = kToolRows[row].tool;
        InsertListRowWithText(kToolList, kPositionLast, -1, GetToolName(tool));
        SetListRowValue(kToolList, row, kToolRows[row].icon);
        // The row shows the tool's icon; a tool whose icon is missing keeps its name.
        CellList icon = kNoHandle;
        if (NewControlList(&icon) == kFrameworkOk) {
            if (AddIconCell(icon, kPositionLast, 0, kToolRows[row].icon) == kFrameworkOk)
                SetListRowCellList(kToolList, row, icon);
            else
                DisposeCellList(icon);
        }
        gTool.records[static_cast<std::size_t>(row)] = TakeToolRecord(GetToolDefaultsRecord(tool));
        if (gDocumentDialog.requestedTab == 3 && kToolRows[row].icon == gDocumentDialog.requestedData) selected = row;
    }
    SelectListRow(kToolList, selected);
    ShowZoomFields();
    ShowUsableScale();
    AdjustToolButtons();
}

void DefaultToolPalette() {
    ApplicationPreferences* app = GetApplicationPreferences();
    if (app) {
        if (sys::GetKeyState(sys::kKeyControl) & 0x8000) app->flags224 ^= 0x0800;
        if (sys::GetKeyState(sys::kKeyShift) & 0x8000) app->flags224 ^= 0x1000;
    }
    gTool.resetPalette = true;
    Enable(kDefaultPalette, false);
}

// Every stored palette layout of the preferences file goes, so that the
// palette is built from the program's default layouts again.
void DiscardStoredLayouts() {
    const std::int16_t file = GetPreferencesFileReference();
    if (file == 0) return;
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(file);
    constexpr FourCharCode kLayoutType = MakeFourCharCode("LYYT");
    while (Handle layout = GetNthResourceInCurrentFile(kLayoutType, 1)) {
        RemoveResource(layout);
        if (GetResourceError() != kResourceOk) break;
    }
    SetCurrentResourceFile(previous);
    SavePreferencesFile();
}

std::int32_t ValidateToolPane() {
    std::int16_t valid = 1;
    ValidateField(kMinimum, &valid);
    if (!valid) return kEventRefused;
    ValidateField(kMaximum, &valid);
    if (!valid) return kEventRefused;
    if (FieldValue(kMaximum) < FieldValue(kMinimum)) {
        bool posted = false;
        PostControlError(kMessageMinimumAboveMaximum, 0, kMinimum, &posted);
        return kEventRefused;
    }
    return kEventNotHandled;
}

void AcceptToolPane() {
    if (!gTool.records.empty() && gTool.records[0].size() >= sizeof(ZoomToolRecord)) {
        ZoomToolRecord zoom{FieldValue(kMaximum), FieldValue(kMinimum), FieldValue(kIncrement)};
        std::memcpy(gTool.records[0].data(), &zoom, sizeof zoom);
    }
    for (int row = 0; row < kToolRowCount; ++row) {
        std::vector<std::uint8_t>& record = gTool.records[static_cast<std::size_t>(row)];
        if (!record.empty()) SaveToolDefaults(record.data(), kToolRows[row].tool, false);
    }
    if (!gTool.resetPalette) return;
    const ApplicationPreferences* app = GetApplicationPreferences();
    const bool shown = app && (app->flags24 & kAppShowTools);
    if (shown) DispatchMenuCommand(kCommandShowTools);
    DiscardStoredLayouts();
    if (shown) DispatchMenuCommand(kCommandShowTools);
}

void ToolPane(DialogEventRecord* event) {
    if (AnswerTemplate(event, kToolPaneTemplate)) return;
    event->result = kEventHandled;
    switch (event->event) {
        case kEventAfterCreation: gTool = ToolPaneState{}; return;
        case kEventCreateControls: {
            CreateListBoxControl(kToolList, kListMultipleSelection, nullptr);
            for (std::int32_t item = kModify; item <= kDefaultPalette; ++item) CreatePushButton(item, 0, 0);
            SetupDialogItemPair(kViewScaleGroup, 17, 0);
            CreateEditField(kMinimum, 0, 0, kUnitPercent, FixedRatio(10, 100), IntToFixed(4), 0);
            CreateEditField(kMaximum, 0, 0, kUnitPercent, FixedRatio(10, 100), IntToFixed(8), 0);
            CreateEditField(kIncrement, 0, 0, kUnitPercent, FixedRatio(1, 100), IntToFixed(4), 0);
            char pattern[256] = {};
            GetDialogItemText(kUsableText, pattern, sizeof pattern);
            gTool.usablePattern = pattern;
            return;
        }
        case kEventInitialise: InitialiseToolPane(); return;
        case kEventItemHit:
            switch (event->item) {
                case kToolList:
                    if (event->data1 == kHitSelectionChanged) AdjustToolButtons();
                    return;
                case kModify: ModifyToolDefaults(); return;
                case kDefaultPrefs: ResetSelectedToDefaults(); return;
                case kSimilarTypes: SelectSimilar(kSimilarTypeGroups); return;
                case kSimilarShapes: SelectSimilar(kSimilarShapeGroups); return;
                case kDefaultPalette: DefaultToolPalette(); return;
                default: event->result = kEventNotHandled; return;
            }
        case kEventValidate: event->result = ValidateToolPane(); return;
        case kEventAccept: AcceptToolPane(); return;
        case kEventWindowEnds: gTool.records.clear(); return;
        default: event->result = kEventNotHandled; return;
    }
}

// ---- Trapping pane ----------------------------------------------------------------

constexpr std::int32_t kTrapMethod = 5, kProcessTrapping = 7, kAutoAmountField = 9, kIndeterminateField = 12,
                       kKnockoutField = 15, kOverprintField = 17, kIgnoreWhite = 18;

void EnableTrappingControls() {
    const bool on = SelectedRow(kTrapMethod) != 2;
    for (std::int32_t item : {6, kProcessTrapping, 8, kAutoAmountField, 11, kIndeterminateField, 14, kKnockoutField, 16,
                              kOverprintField, kIgnoreWhite})
        Enable(item, on);
}

void ShowTrapAmount(std::int32_t item, Fixed value) {
    if (value == kTrapOverprint) SetComboFieldValue(item, nullptr, 0, 0);
    else SetComboFieldValue(item, nullptr, value, -1);
}

Fixed ReadTrapAmount(std::int32_t item) {
    char text[256] = {};
    std::int32_t value = 0, row = -1;
    std::int16_t invalid = 0;
    ReadComboFieldValue(item, text, &value, &invalid, &row);
    return row == 0 ? kTrapOverprint : value;
}

void ShowTrapping() {
    const DocumentPreferences* p = GetEditedDocumentPreferences();
    if (!p) return;
    const std::uint16_t flags = Get<std::uint16_t>(p, kTrapFlags);
    ShowRow(kTrapMethod, (flags & kTrapKnockoutAll) ? 2 : (flags & kTrapAbsolute) ? 0 : 1);
    ShowRow(kProcessTrapping, (flags & kTrapProcess) ? 0 : 1);
    ShowTrapAmount(kAutoAmountField, Get<Fixed>(p, kAutoAmount));
    ShowTrapAmount(kIndeterminateField, Get<Fixed>(p, kIndeterminate));
    SetFieldValue(kKnockoutField, nullptr, Get<Fixed>(p, kKnockoutLimit));
    SetFieldValue(kOverprintField, nullptr, Get<Fixed>(p, kOverprintLimit));
    SetCheckBoxValue(kIgnoreWhite, (flags & kTrapIgnoreWhite) ? 1 : 0);
    EnableTrappingControls();
}

void AcceptTrapping() {
    DocumentPreferences* p = GetEditedDocumentPreferences();
    if (!p) return;
    std::uint16_t flags = Get<std::uint16_t>(p, kTrapFlags);
    const std::int32_t method = SelectedRow(kTrapMethod);
    flags = WithBits(flags, kTrapKnockoutAll, method == 2);
    flags = WithBits(flags, kTrapAbsolute, method == 0);
    flags = WithBits(flags, kTrapProcess, SelectedRow(kProcessTrapping) == 0);
    flags = WithBits(flags, kTrapIgnoreWhite, Checked(kIgnoreWhite));
    Put<std::uint16_t>(p, kTrapFlags, flags);
    Put<Fixed>(p, kAutoAmount, ReadTrapAmount(kAutoAmountField));
    Put<Fixed>(p, kIndeterminate, ReadTrapAmount(kIndeterminateField));
    Put<Fixed>(p, kKnockoutLimit, FieldValue(kKnockoutField));
    Put<Fixed>(p, kOverprintLimit, FieldValue(kOverprintField));
    if (NoDocumentOpen()) SavePreferencesFile(GetDefaultDocumentPreferencesHandle());
    else MarkDocumentModified();
}

void TrappingPane(DialogEventRecord* event) {
    if (AnswerTemplate(event, kTrappingPaneTemplate)) return;
    event->result = kEventHandled;
    switch (event->event) {
        case kEventCreateControls:
            CreatePopupControl(kTrapMethod, 4, 0, nullptr);
            CreatePopupControl(kProcessTrapping, 6, 0, nullptr);
            CreateComboField(0, 0, 0, 112, 0, IntToFixed(36), 0, kAutoAmountField, 8, 0, nullptr);
            CreateComboField(0, 0, 0, 112, IntToFixed(-36), IntToFixed(36), 0, kIndeterminateField, 11, 0, nullptr);
            CreateEditField(kKnockoutField, 0, 0, kUnitPercent, 0, kFixedOne, 0);
            CreateEditField(kOverprintField, 0, 0, kUnitPercent, 0, kFixedOne, 0);
            CreateCheckBox(kIgnoreWhite, 0);
            return;
        case kEventInitialise:
            FillFromMenu(kTrapMethod, 95);
            FillFromMenu(kProcessTrapping, 137);
            for (std::int32_t item : {kAutoAmountField, kIndeterminateField}) {
                sys::MenuHandle menu = LoadMenuResource(951);
                const sys::MenuHandle rows = menu && sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
                const std::string text =
                    rows ? sys::GetMenuString(rows, 0, sys::kMenuByPosition) : std::string("Overprint");
                AddComboFieldRow(item, text.c_str(), kTrapOverprint);
                if (menu) sys::DestroyMenu(menu);
            }
            ShowTrapping();
            return;
        case kEventItemHit:
            if (event->item == kTrapMethod && event->data1 == kHitSelectionChanged) EnableTrappingControls();
            else event->result = kEventNotHandled;
            return;
        case kEventAccept: AcceptTrapping(); return;
        default: event->result = kEventNotHandled; return;
    }
}

constexpr PaneEntry kDocumentPanes[] = {{GeneralPane, kGeneralPaneTemplate},
                                        {ParagraphPrefsPaneProc, kParagraphPaneTemplate},
                                        {CharacterPrefsPaneProc, kCharacterPaneTemplate},
                                        {ToolPane, kToolPaneTemplate},
                                        {TrappingPane, kTrappingPaneTemplate}};

// ---- Display pane -------------------------------------------------------------------

constexpr std::int32_t kMarginColour = 7, kRulerColour = 8, kGridColour = 9, kOffscreen = 16, kColourTiffs = 18,
                       kGrayTiffs = 20, kDpiField = 22;
constexpr std::size_t kColourSlots[3] = {6, 8, 7};  // margin (108), ruler guides (120), grid (114) in colours[]
constexpr std::uint16_t kAppGrayLevels = 0x0400;    // flags24

struct DisplayState {
    PreferenceColour colours[3];
    CellList labels[3];  // swatch and label of each colour button
};
DisplayState gDisplay;

Fixed TypedDisplayFactor() { return FixedRatio(FieldValue(kDpiField), 72); }

// A colour button shows its colour in a small framed swatch before its label.
constexpr FourCharCode kGuideSwatchCell = MakeFourCharCode("gcol");
constexpr std::int32_t kSwatchWidth = 20, kSwatchHeight = 10;

std::int32_t DrawGuideSwatch(CellDrawRequest* request) {
    if (request->event == kCellEventMeasure) {
        request->width = kSwatchWidth + 4;
        request->height = kSwatchHeight;
        return 1;
    }
    PreferenceColour colour;
    std::memcpy(&colour, request->data, sizeof colour);
    const std::int32_t top = (request->top + request->bottom - kSwatchHeight) / 2;
    const sys::DrawRect box{request->left + 2, top, request->left + 2 + kSwatchWidth, top + kSwatchHeight};
    const auto dc = static_cast<sys::DeviceContext>(request->deviceContext);
    const sys::DrawObject fill = sys::NewSolidBrush(
        sys::MakeColorRef(static_cast<std::uint8_t>(colour.red >> 8), static_cast<std::uint8_t>(colour.green >> 8),
                          static_cast<std::uint8_t>(colour.blue >> 8)));
    const sys::DrawObject frame = sys::NewSolidBrush(sys::MakeColorRef(0, 0, 0));
    sys::FillRectWithBrush(dc, box, fill);
    sys::FrameRectWithBrush(dc, box, frame);
    sys::DeleteDrawingObject(fill);
    sys::DeleteDrawingObject(frame);
    return 1;
}

std::string ButtonLabel(std::int32_t item) {
    char label[64] = {};
    GetDialogItemText(item, label, sizeof label);
    return ConvertMenuAmpersands(label, true);
}

void MakeColourButton(std::int32_t item) {
    if (!FindCellKind(kGuideSwatchCell)) RegisterCellKind(kGuideSwatchCell, DrawGuideSwatch);
    CellList& cells = gDisplay.labels[item - kMarginColour];
    if (NewControlList(&cells) != kFrameworkOk) return;
    const PreferenceColour none{0, 0, 0};
    AddCustomCell(cells, kPositionLast, kGuideSwatchCell, 0, &none, sizeof none);
    AddSpaceCell(cells, kPositionLast, 0, 4, 1);
    AddTextCell(cells, kPositionLast, 0, 0, 0, ButtonLabel(item).c_str());
    CreateButtonControl(item, cells, 0, 0);
}

void ShowGuideColour(std::int32_t item) {
    const int i = item - kMarginColour;
    if (gDisplay.labels[i] != kNoHandle)
        SetCustomCellData(gDisplay.labels[i], 0, &gDisplay.colours[i], sizeof gDisplay.colours[i]);
    InvalidateControl(item, true);
}

void DisposeColourButtons() {
    for (CellList& cells : gDisplay.labels) {
        if (cells != kNoHandle) DisposeCellList(cells);
        cells = kNoHandle;
    }
}

void ChooseGuideColour(std::int32_t item) {
    const std::string title = ButtonLabel(item);
    PreferenceColour& colour = gDisplay.colours[item - kMarginColour];
    RgbColour48 chosen{};
    if (ChooseColorWithSystemDialog(title.c_str(), {colour.red, colour.green, colour.blue}, &chosen)) {
        colour = {chosen.red, chosen.green, chosen.blue};
        ShowGuideColour(item);
    }
}

void ShowDisplay() {
    const ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return;
    for (int i = 0; i < 3; ++i) {
        gDisplay.colours[i] = app->colours[kColourSlots[i]];
        ShowGuideColour(kMarginColour + i);
    }
    const std::int32_t dpi =
        static_cast<std::int32_t>((static_cast<std::int64_t>(GetDisplayFactor()) * 72 + 0x8000) >> 16);
    SetFieldValue(kDpiField, nullptr, dpi);
    SetCheckBoxValue(kOffscreen, (app->flags26 & kAppFlagsOffscreenDrawing) ? 1 : 0);
    ShowRow(kColourTiffs, app->colourTiffDepth == 1 ? 1 : 0);
    ShowRow(kGrayTiffs, (app->flags24 & kAppGrayLevels) ? 1 : 0);
    if (IsMonochromeScreen())
        for (std::int32_t item = 4; item <= kGridColour; ++item) Enable(item, false);
}

// Open documents shown larger than the new factor allows are told of.
void CheckViewScales() {
    const std::int32_t usable = UsableMaximumViewScale(TypedDisplayFactor());
    const Fixed limit = FixedRatio(usable, 100);
    for (std::int16_t slot = 0; slot < kWindowSlotCount - 1; ++slot) {
        if (!IsDocumentSlotInUse(slot)) continue;
        const DocumentRecord* record = GetDocumentRecord(slot);
        if (record && record->settings.viewScale > limit) {
            SetAlertTextsFromList(kAlertViewScaleReduced, 0, 0, 0);
            AlertWithInfoIcon(512, nullptr);
            return;
        }
    }
}

void AcceptDisplay() {
    ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return;
    const Fixed factor = TypedDisplayFactor();
    app->displayFactor = factor;
    const bool offscreen = Checked(kOffscreen);
    if (offscreen != ((app->flags26 & kAppFlagsOffscreenDrawing) != 0)) app->flags30 |= kAppFlagsOffscreenChosen;
    app->flags26 = WithBits(app->flags26, kAppFlagsOffscreenDrawing, offscreen);
    app->colourTiffDepth = static_cast<std::int16_t>(SelectedRow(kColourTiffs) == 1 ? 1 : 0);
    app->flags24 = WithBits(app->flags24, kAppGrayLevels, SelectedRow(kGrayTiffs) == 1);
    bool colourChanged = false;
    for (int i = 0; i < 3; ++i) {
        PreferenceColour& stored = app->colours[kColourSlots[i]];
        if (!IsMonochromeScreen() && std::memcmp(&stored, &gDisplay.colours[i], sizeof stored) != 0)
            colourChanged = true;
        stored = gDisplay.colours[i];
    }
    if (factor != GetDisplayFactor()) SetDisplayFactor(factor, static_cast<std::int16_t>(colourChanged ? 0 : 1));
    if (!colourChanged) return;
    for (std::int16_t slot = 0; slot < kWindowSlotCount - 1; ++slot) {
        if (!IsDocumentSlotInUse(slot) || IsLibrarySlot(slot)) continue;
        if (const sys::WindowHandle window = DocumentWindowOf(slot)) sys::InvalidateWindowRect(window, nullptr, true);
    }
}

void DisplayPane(DialogEventRecord* event) {
    if (AnswerTemplate(event, kDisplayPaneTemplate)) return;
    event->result = kEventHandled;
    switch (event->event) {
        case kEventCreateControls:
            for (std::int32_t item = kMarginColour; item <= kGridColour; ++item) MakeColourButton(item);
            CreateCheckBox(kOffscreen, 0);
            CreatePopupControl(kColourTiffs, 17, 0, nullptr);
            CreatePopupControl(kGrayTiffs, 19, 0, nullptr);
            CreateEditField(kDpiField, 0, 0, kUnitInteger, 36, 300, 0);
            return;
        case kEventInitialise:
            FillFromMenu(kColourTiffs, 402);
            FillFromMenu(kGrayTiffs, 403);
            ShowDisplay();
            return;
        case kEventItemHit:
            if (event->item >= kMarginColour && event->item <= kGridColour) ChooseGuideColour(event->item);
            else event->result = kEventNotHandled;
            return;
        case kEventApplyPanes: CheckViewScales(); event->result = kEventNotHandled; return;
        case kEventAccept: AcceptDisplay(); return;
        case kEventWindowEnds: DisposeColourButtons(); return;
        default: event->result = kEventNotHandled; return;
    }
}

// ---- Interactive pane ---------------------------------------------------------------

constexpr std::int32_t kScrolling = 4, kSpeedScroll = 6, kLiveScroll = 7, kQuotesFormat = 11, kSmartQuotes = 12,
                       kShowContents = 15, kLiveRefresh = 16, kDelayField = 18, kPasteboardField = 21,
                       kDragAndDrop = 22, kShowToolTips = 23;
constexpr std::uint16_t kAppLiveScroll = 0x0001;   // flags26
constexpr std::uint16_t kAppSmartQuotes = 0x0010;  // flags28
constexpr std::uint16_t kAppSpeedScroll = 0x0020;  // flags28
constexpr std::uint16_t kAppDragAndDrop = 0x0020;  // flags216
constexpr std::int16_t kQuoteStylesId = 17;

constexpr std::int16_t kFirstQuoteStyleBitmap = 500;
constexpr FourCharCode kQuoteStyleCell = MakeFourCharCode("qbmp");
constexpr FourCharCode kBitmapResourceType = 2;
constexpr std::int32_t kQuoteStyleWidth = 40, kQuoteStyleHeight = 12;

// A row of the Quotes pop-up shows its style's bitmap.
std::int32_t DrawQuoteStyleCell(CellDrawRequest* request) {
    if (request->event == kCellEventMeasure) {
        request->width = kQuoteStyleWidth + 4;
        request->height = kQuoteStyleHeight;
        return 1;
    }
    std::int16_t id = 0;
    std::memcpy(&id, request->data, sizeof id);
    const std::int32_t top = (request->top + request->bottom - kQuoteStyleHeight) / 2;
    DrawFileBitmapResource(static_cast<sys::DeviceContext>(request->deviceContext), request->left + 2, top, id,
                           kBitmapResourceType, 0, sys::kRopSourceCopy);
    return 1;
}

// The quote characters of a style, the pop-up row's text: the double
// pair, then the single pair.
std::string QuoteStyleText(int style) {
    Handle styles = LoadResourceByType(kPreferencesType, kQuoteStylesId);
    if (styles == kNoHandle || GetHandleSize(styles) < (style + 1) * 4) return std::to_string(style + 1);
    const auto* bytes = static_cast<const std::uint8_t*>(DerefHandle(styles)) + style * 4;
    const char text[] = {static_cast<char>(bytes[0]), static_cast<char>(bytes[1]), ' ', ' ',
                         static_cast<char>(bytes[2]), static_cast<char>(bytes[3]), '\0'};
    return text;
}

void ShowInteractive() {
    const ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return;
    std::int32_t shown = 0;
    SetSliderValue(kScrolling, app->scrollSpeed, &shown);
    SetCheckBoxValue(kSpeedScroll, (app->flags28 & kAppSpeedScroll) ? 1 : 0);
    SetCheckBoxValue(kLiveScroll, (app->flags26 & kAppLiveScroll) ? 1 : 0);
    ShowRow(kQuotesFormat, std::min<std::int32_t>(app->quotesFormat, 4));
    SetCheckBoxValue(kSmartQuotes, (app->flags28 & kAppSmartQuotes) ? 1 : 0);
    SetRadioGroupValue((app->flags30 & kAppFlagsLiveRefresh) ? kLiveRefresh : kShowContents);
    SetFieldValue(kDelayField, nullptr, FixedRatio(app->dragDelay, 60));
    SetFieldValue(kPasteboardField, nullptr, app->pasteboardWidth);
    SetCheckBoxValue(kDragAndDrop, (app->flags216 & kAppDragAndDrop) ? 1 : 0);
    SetCheckBoxValue(kShowToolTips, (app->flags30 & kAppFlagsShowToolTips) ? 1 : 0);
}

}  // namespace

void RebuildPasteboards() {
    const std::int16_t previous = CurrentDocumentSlot;
    for (std::int16_t slot = 0; slot < kWindowSlotCount - 1; ++slot) {
        if (!IsDocumentSlotInUse(slot) || IsLibrarySlot(slot)) continue;
        SetCurrentDocument(slot);
        if (!CurrentDocument) continue;
        DocumentSettings& s = CurrentDocument->settings;
        const bool zeroAtColumn = s.zeroPoint[1] == s.pageOffset[0];
        ApplyDocumentSetup(false, nullptr, s.pageSize[1], s.pageSize[0], s.margins,
                           (s.layoutFlags & kLayoutFacingPages) != 0, s.columns, s.gutter, false, 0);
        if ((s.displayFlags & kDisplaySpreadRulers) && zeroAtColumn) {
            Fixed point[2] = {s.zeroPoint[0], s.pageOffset[0]};
            SetRulerZeroPoint(point);
        }
    }
    SetCurrentDocument(previous);
}

namespace {

void AcceptInteractive() {
    ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return;
    const Fixed seconds = FieldValue(kDelayField);
    app->dragDelay = static_cast<std::int16_t>((static_cast<std::int64_t>(seconds) * 60 + 0x8000) >> 16);
    std::int32_t radio = kShowContents;
    GetRadioGroupValue(kShowContents, &radio);
    const bool liveRefresh = radio == kLiveRefresh;
    if (liveRefresh != ((app->flags30 & kAppFlagsLiveRefresh) != 0)) app->flags30 |= kAppFlagsDragDelayChosen;
    app->flags30 = WithBits(app->flags30, kAppFlagsLiveRefresh, liveRefresh);
    const Fixed pasteboard = FieldValue(kPasteboardField);
    const bool pasteboardChanged = pasteboard != app->pasteboardWidth;
    app->pasteboardWidth = pasteboard;
    app->flags216 = WithBits(app->flags216, kAppDragAndDrop, Checked(kDragAndDrop));
    app->flags26 = WithBits(app->flags26, kAppLiveScroll, Checked(kLiveScroll));
    app->flags28 = WithBits(app->flags28, kAppSpeedScroll, Checked(kSpeedScroll));
    app->flags28 = WithBits(app->flags28, kAppSmartQuotes, Checked(kSmartQuotes));
    std::int32_t speed = app->scrollSpeed;
    GetSliderValue(kScrolling, &speed);
    app->scrollSpeed = static_cast<std::int16_t>(std::clamp(speed, 1, 144));
    const bool tips = Checked(kShowToolTips);
    if (tips != ((app->flags30 & kAppFlagsShowToolTips) != 0)) {
        app->flags30 = WithBits(app->flags30, kAppFlagsShowToolTips, tips);
        SetToolTipsEnabled(tips);
    }
    const std::int32_t quotes = std::max(0, SelectedRow(kQuotesFormat));
    app->quotesFormat = static_cast<std::uint8_t>(quotes);
    SetQuoteStyle(static_cast<std::int16_t>(quotes));
    if (pasteboardChanged && CurrentDocument && CurrentDocumentSlot >= 0 && OpenDocumentWindowCount > 1)
        RebuildPasteboards();
}

void InteractivePane(DialogEventRecord* event) {
    if (AnswerTemplate(event, kInteractivePaneTemplate)) return;
    event->result = kEventHandled;
    switch (event->event) {
        case kEventCreateControls:
            CreateSlider(kScrolling, 1, 144, 1, 0, 0);
            for (std::int32_t item : {kSpeedScroll, kLiveScroll, kSmartQuotes, kDragAndDrop, kShowToolTips})
                CreateCheckBox(item, 0);
            CreatePopupControl(kQuotesFormat, 10, 0, nullptr);
            CreateRadioGroup(kShowContents, kLiveRefresh, 0);
            CreateEditField(kDelayField, 0, 0, kUnitNumber, FixedRatio(1, 10), IntToFixed(5), 0);
            CreateEditField(kPasteboardField, 0, 0, kUnitPercent, 0, kFixedOne, 0);
            return;
        case kEventInitialise:
            if (!FindCellKind(kQuoteStyleCell)) RegisterCellKind(kQuoteStyleCell, DrawQuoteStyleCell);
            for (int style = 0; style < 5; ++style) {
                InsertListRowWithText(kQuotesFormat, kPositionLast, -1, QuoteStyleText(style).c_str());
                CellList cells = kNoHandle;
                const std::int16_t bitmap = static_cast<std::int16_t>(kFirstQuoteStyleBitmap + style);
                if (NewControlList(&cells) != kFrameworkOk) continue;
                AddCustomCell(cells, kPositionLast, kQuoteStyleCell, 0, &bitmap, sizeof bitmap);
                SetListRowCellList(kQuotesFormat, style, cells);
            }
            ShowInteractive();
            return;
        case kEventAccept: AcceptInteractive(); return;
        default: event->result = kEventNotHandled; return;
    }
}

// ---- Save pane ----------------------------------------------------------------------

constexpr std::int32_t kAutoSave = 5, kEvery = 7, kAutoBackup = 10, kKeep = 12, kDocumentFolder = 16,
                       kOtherFolder = 17, kBrowse = 18, kFolderField = 20, kAutoLibrarySave = 21,
                       kSaveDocumentPositionCheck = 25, kDestinationGroup = 14;
constexpr FourCharCode kBackupFolderType = MakeFourCharCode("BACK");
constexpr std::int16_t kBackupFolderId = 1000;
constexpr std::size_t kBackupPathOffset = 8;
constexpr std::uint16_t kAppAutoSave = 0x0004, kAppAutoBackup = 0x0008;  // flags216
constexpr std::uint16_t kAppAutoLibrarySave = 0x0800;                   // flags26
constexpr std::int16_t kSaveTab = 2;

struct SaveState {
    bool pending = false;
    std::string folder;
};
SaveState gSave;

std::string DocumentFolderText() { return GetIndexedString(500, 338); }

// The stored backup folder: its path, false when there is none.
bool StoredBackupFolder(std::string* path) {
    Handle folder = LoadResourceByType(kBackupFolderType, kBackupFolderId);
    if (folder == kNoHandle) return false;
    const std::int32_t size = GetHandleSize(folder);
    path->clear();
    if (size > static_cast<std::int32_t>(kBackupPathOffset)) {
        const char* text = static_cast<const char*>(DerefHandle(folder)) + kBackupPathOffset;
        *path = std::string(text, strnlen(text, static_cast<std::size_t>(size) - kBackupPathOffset));
    }
    return true;
}

void AdjustSaveControls() {
    const bool autoSave = Checked(kAutoSave);
    const bool backup = Checked(kAutoBackup);
    std::int32_t radio = kDocumentFolder;
    GetRadioGroupValue(kDocumentFolder, &radio);
    Enable(kEvery, autoSave);
    Enable(6, autoSave);
    for (std::int32_t item : {11, kKeep, 13, kDocumentFolder, kOtherFolder}) Enable(item, backup);
    const bool other = backup && radio == kOtherFolder;
    Enable(kBrowse, other);
    Enable(kFolderField, other);
    Enable(19, other);
}

void ShowDocumentFolder() {
    std::string text = DocumentFolderText();
    if (CurrentDocument && CurrentDocumentSlot >= 0 && OpenDocumentWindowCount > 1) {
        std::string path;
        if (CurrentDocument->documentFileRef != 0 &&
            GetFileReferencePath(static_cast<std::int16_t>(CurrentDocument->documentFileRef), path) == kFileOk)
            text = std::filesystem::path(path).parent_path().string();
    }
    SetFieldValue(kFolderField, text.c_str(), 0);
}

void ShowSave() {
    const ApplicationPreferences* app = GetApplicationPreferences();
    const DocumentPreferences* defaults = GetDefaultDocumentPreferences();
    if (!app) return;
    SetCheckBoxValue(kAutoSave, (app->flags216 & kAppAutoSave) ? 1 : 0);
    SetCheckBoxValue(kAutoBackup, (app->flags216 & kAppAutoBackup) ? 1 : 0);
    SetFieldValue(kEvery, nullptr, app->autoSaveInterval);
    SetFieldValue(kKeep, nullptr, app->flags216 >> 8);
    SetCheckBoxValue(kAutoLibrarySave, (app->flags26 & kAppAutoLibrarySave) ? 1 : 0);
    const bool position =
        defaults && (Get<std::uint16_t>(defaults, kEditFlags) & kSaveDocumentPositionMask) == kSaveDocumentPosition;
    SetCheckBoxValue(kSaveDocumentPositionCheck, position ? 1 : 0);
    gSave = SaveState{};
    std::string path;
    if (StoredBackupFolder(&path)) {
        gSave.pending = true;
        gSave.folder = path;
        SetFieldValue(kFolderField, path.c_str(), 0);
        SetRadioGroupValue(kOtherFolder);
    } else {
        SetFieldValue(kFolderField, DocumentFolderText().c_str(), 0);
        SetRadioGroupValue(kDocumentFolder);
    }
    AdjustSaveControls();
}

void BrowseForFolder() {
    sys::FolderDialogRequest request;
    sys::WindowHandle window = 0;
    GetCurrentWindowHandle(&window);
    request.owner = window;
    request.title = GetIndexedString(500, 54);
    request.initialFolder = gSave.pending ? gSave.folder : std::string();
    if (!sys::ShowFolderDialog(request) || request.folder.empty()) return;
    gSave.pending = true;
    gSave.folder = request.folder;
    SetFieldValue(kFolderField, request.folder.c_str(), 0);
}

void BringSaveTabForward() {
    std::uint32_t pane = 0, dialog = 0;
    GetCurrentWindowId(&pane);
    if (GetParentWindowId(pane, &dialog) != kFrameworkOk || PushCurrentWindow(dialog) != kFrameworkOk) return;
    SelectTabPage(kTabItem, kSaveTab);
    PopCurrentWindow();
    SetControlFocus(kFolderField, 0);
}

void WriteBackupFolder(bool keep) {
    const std::int16_t file = GetPreferencesFileReference();
    if (file == 0) return;
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(file);
    Handle stored = LoadResourceFromCurrentFile(kBackupFolderType, kBackupFolderId);
    Handle changed = kNoHandle;
    if (!keep) {
        if (stored != kNoHandle) RemoveResource(stored);
    } else {
        const std::size_t size = kBackupPathOffset + gSave.folder.size() + 1;
        Handle record = stored != kNoHandle ? stored : AllocateHandleClear(static_cast<std::int32_t>(size));
        if (record != kNoHandle && ResizeHandle(record, static_cast<std::int32_t>(size))) {
            auto* bytes = static_cast<std::uint8_t*>(DerefHandle(record));
            std::memset(bytes, 0, kBackupPathOffset);
            std::memcpy(bytes + kBackupPathOffset, gSave.folder.c_str(), gSave.folder.size() + 1);
            if (stored == kNoHandle) AddResource(record, kBackupFolderType, kBackupFolderId, "");
            changed = record;
        }
    }
    SetCurrentResourceFile(previous);
    SavePreferencesFile(changed);
}

std::int32_t ApplySavePreferences() {
    const bool backup = Checked(kAutoBackup);
    std::int32_t radio = kDocumentFolder;
    GetRadioGroupValue(kDocumentFolder, &radio);
    const bool other = radio == kOtherFolder;
    if (backup && other) {
        char text[256] = {};
        GetDialogItemText(kFolderField, text, sizeof text);
        const std::string path = text;
        if (path.empty() || path == DocumentFolderText()) {
            gSave.pending = false;
        } else {
            std::error_code error;
            if (!std::filesystem::is_directory(path, error)) {
                SetMessageParameters(path.c_str(), nullptr, nullptr, nullptr);
                const std::int16_t answer = AlertWithWarningIcon(kAlertCreateFolder, nullptr);
                if (answer == kAlertButtonOk) {
                    if (!std::filesystem::create_directories(path, error) || error)
                        AlertErrorCode(kMessageCannotCreateFolder);
                } else {
                    if (answer == kAlertButtonNo) BringSaveTabForward();
                    return kEventRefused;
                }
            }
            gSave.pending = true;
            gSave.folder = path;
        }
    }
    WriteBackupFolder(other && gSave.pending);

    ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return kEventNotHandled;
    const std::int32_t keep = std::clamp<std::int32_t>((FieldValue(kKeep)), 1, 100);
    const Fixed every = FieldValue(kEvery);
    const bool intervalChanged = every != app->autoSaveInterval;
    app->flags216 = static_cast<std::uint16_t>((app->flags216 & 0x00FF) | (keep << 8));
    app->autoSaveInterval = every;
    app->flags26 = WithBits(app->flags26, kAppAutoLibrarySave, Checked(kAutoLibrarySave));
    const bool autoSave = Checked(kAutoSave);
    app->flags216 = WithBits(app->flags216, kAppAutoSave, autoSave);
    app->flags216 = WithBits(app->flags216, kAppAutoBackup, backup);
    if (autoSave && intervalChanged)
        for (std::int16_t slot = 0; slot < kWindowSlotCount - 1; ++slot)
            if (DocumentRecord* record = IsDocumentSlotInUse(slot) ? GetDocumentRecord(slot) : nullptr) {
                record->autoSaveState[0] = 0;  // the reference time
                record->autoSaveState[2] = 0;  // the intervals counted
            }

    if (DocumentPreferences* defaults = GetDefaultDocumentPreferences()) {
        const std::uint16_t before = Get<std::uint16_t>(defaults, kEditFlags);
        const std::uint16_t position = Checked(kSaveDocumentPositionCheck) ? kSaveDocumentPosition : 0;
        const std::uint16_t after = static_cast<std::uint16_t>((before & ~kSaveDocumentPositionMask) | position);
        if (after != before) {
            Put<std::uint16_t>(defaults, kEditFlags, after);
            MarkResourceChanged(GetDefaultDocumentPreferencesHandle());
        }
    }
    return kEventNotHandled;
}

void SavePane(DialogEventRecord* event) {
    if (AnswerTemplate(event, kSavePaneTemplate)) return;
    event->result = kEventHandled;
    switch (event->event) {
        case kEventCreateControls:
            for (std::int32_t item : {kAutoSave, kAutoBackup, kAutoLibrarySave, kSaveDocumentPositionCheck})
                CreateCheckBox(item, 0);
            CreateEditField(kEvery, 0, 0, kUnitNumber, FixedRatio(1, 4), IntToFixed(10000), 0);
            CreateEditField(kKeep, 0, 0, kUnitInteger, 1, 100, 0);
            CreateRadioGroup(kDocumentFolder, kOtherFolder, 0);
            CreatePushButton(kBrowse, 0, 0);
            CreateEditField(kFolderField, 0, 0, kUnitText, 0, 0, 0);
            SetupDialogItemPair(kDestinationGroup, 15, 0);
            return;
        case kEventInitialise: ShowSave(); return;
        case kEventItemHit:
            switch (event->item) {
                case kAutoSave:
                case kAutoBackup:
                case kOtherFolder: AdjustSaveControls(); return;
                case kDocumentFolder:
                    ShowDocumentFolder();
                    AdjustSaveControls();
                    return;
                case kBrowse: BrowseForFolder(); return;
                default: event->result = kEventNotHandled; return;
            }
        case kEventApplyPanes: event->result = ApplySavePreferences(); return;
        case kEventWindowEnds: gSave = SaveState{}; return;
        default: event->result = kEventNotHandled; return;
    }
}

// ---- The Vennmods pane -------------------------------------------------------------

// When the module manager shows itself at start-up: bits 0-2 of the second
// word at offset 232 of the application record (the manager's own working
// copy is its own; this pane keeps one of its own until it ends).
constexpr std::int32_t kShowGroup = 3, kWhenGroup = 4, kShowAlways = 5, kShowWhen = 6, kOnFolderChange = 7,
                       kOnLoadError = 8;
constexpr std::uint16_t kManagerAlways = 0x1, kManagerFolderChange = 0x2, kManagerLoadError = 0x4;

struct ModulePaneState {
    bool exists = false;
    std::uint16_t options = 0;
};
ModulePaneState gModulePane;

void AdjustModulePane() {
    const bool always = (gModulePane.options & kManagerAlways) != 0;
    SetRadioGroupValue(always ? kShowAlways : kShowWhen);
    for (std::int32_t item : {kWhenGroup, kOnFolderChange, kOnLoadError}) Enable(item, !always);
    SetCheckBoxValue(kOnFolderChange, (gModulePane.options & kManagerFolderChange) ? 1 : 0);
    SetCheckBoxValue(kOnLoadError, (gModulePane.options & kManagerLoadError) ? 1 : 0);
}

}  // namespace

void ModulePreferencesPane(DialogEventRecord* event) {
    if (AnswerTemplate(event, kVennmodsPaneTemplate)) return;
    event->result = kEventHandled;
    switch (event->event) {
        case kEventAfterCreation: {
            const ApplicationPreferences* app = GetApplicationPreferences();
            if (!app) {
                event->result = kEventRefused;
                return;
            }
            const std::uint16_t options = app->moduleManager[1];
            gModulePane = {true, static_cast<std::uint16_t>(options & (kManagerAlways | kManagerFolderChange | kManagerLoadError))};
            return;
        }
        case kEventCreateControls:
            SetupDialogItemPair(kShowGroup, 0, 0);
            SetupDialogItemPair(kWhenGroup, 0, 0);
            CreateRadioGroup(kShowAlways, kShowWhen, 0);
            CreateCheckBox(kOnFolderChange, 0);
            CreateCheckBox(kOnLoadError, 0);
            return;
        case kEventInitialise: AdjustModulePane(); return;
        case kEventItemHit:
            switch (event->item) {
                case kShowAlways:
                case kShowWhen:
                    gModulePane.options = WithBits(gModulePane.options, kManagerAlways, event->item == kShowAlways);
                    AdjustModulePane();
                    return;
                case kOnFolderChange:
                    gModulePane.options = static_cast<std::uint16_t>(gModulePane.options ^ kManagerFolderChange);
                    return;
                case kOnLoadError:
                    gModulePane.options = static_cast<std::uint16_t>(gModulePane.options ^ kManagerLoadError);
                    return;
                default: event->result = kEventNotHandled; return;
            }
        case kEventApplyPanes:
            if (ApplicationPreferences* app = GetApplicationPreferences(); app && gModulePane.exists) {
                const std::uint16_t options = app->moduleManager[1];
                constexpr std::uint16_t kOwn = kManagerAlways | kManagerFolderChange | kManagerLoadError;
                app->moduleManager[1] = static_cast<std::uint16_t>((options & ~kOwn) | (gModulePane.options & kOwn));
            }
            return;
        case kEventWindowEnds: gModulePane = ModulePaneState{}; return;
        default: event->result = kEventNotHandled; return;
    }
}

namespace {

constexpr PaneEntry kApplicationPanes[] = {{DisplayPane, kDisplayPaneTemplate},
                                           {InteractivePane, kInteractivePaneTemplate},
                                           {SavePane, kSavePaneTemplate},
                                           {ModulePreferencesPane, kVennmodsPaneTemplate}};

// ---- The dialog callbacks ------------------------------------------------------------

std::string DocumentCaption() {
    if (NoDocumentOpen()) return GetIndexedString(500, 50);
    std::string title = GetDocumentWindowTitle(CurrentDocumentSlot);
    std::string caption = GetIndexedString(500, 49);
    const std::size_t mark = caption.find("^1");
    if (mark == std::string::npos) return caption;
    constexpr std::size_t kLongest = 128;
    const std::size_t room = kLongest - (caption.size() - 2);
    if (title.size() > room) title = title.substr(0, room > 3 ? room - 3 : 0) + "...";
    caption.replace(mark, 2, title);
    return caption;
}

void NoteRequest(DialogState& state, std::intptr_t parameter) {
    const auto* request = reinterpret_cast<const PreferencesRequest*>(parameter);
    state.requestedTab = request ? request->tab : kNoTab;
    state.requestedData = request ? request->data : 0;
}

void TabbedDialog(DialogEventRecord* event, DialogState& state, const PaneEntry* panes, int count) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = state.templateId;
            answer->kind = kWindowModal;
            return;
        }
        case kEventAfterCreation:
            NoteRequest(state, event->data2);
            if (&state == &gDocumentDialog) SetTopWindowTitle(DocumentCaption().c_str());
            return;
        case kEventCreateControls: {
            const std::uint32_t e = CreateTabbedControls(state, panes, count);
            if (e != 0) {
                bool closed = false;
                CloseCurrentDialog(kCloseAtOnce, 1, &closed);
            }
            return;
        }
        case kEventWindowEnds: EndTabbedDialog(state); return;
        default: event->result = kEventNotHandled; return;
    }
}

void DocumentPreferencesCommand(std::uint16_t command, CommandOutcome*) {
    PreferencesRequest request{0, command == kCommandDocumentPreferencesTab1 ? 1 : 4};
    RunDocumentPreferencesDialog(command == kCommandDocumentPreferences ? nullptr : &request);
}

void ApplicationPreferencesCommand(std::uint16_t, CommandOutcome*) { RunApplicationPreferencesDialog(nullptr); }

}  // namespace

std::int32_t UsableMaximumViewScale(Fixed displayFactor) {
    if (displayFactor <= 0) return kLargestScalePercent;
    const Fixed usable = FixedDivide(kUsableScaleNumerator, displayFactor);
    const std::int64_t percent = (static_cast<std::int64_t>(usable) * 100) >> 16;
    return static_cast<std::int32_t>(std::min<std::int64_t>(percent, kLargestScalePercent));
}

void DocumentPreferencesDialogProc(DialogEventRecord* event) {
    TabbedDialog(event, gDocumentDialog, kDocumentPanes, static_cast<int>(std::size(kDocumentPanes)));
}

void ApplicationPreferencesDialogProc(DialogEventRecord* event) {
    if (event->event == kEventValidate) {
        // The shown panes apply what must be checked first; a refusal keeps the dialog.
        std::int32_t answer = 0;
        SendEventToTabPages(kTabItem, 0, kEventApplyPanes, -1, 0, 0, &answer);
        event->result = answer == kEventRefused ? kEventRefused : kEventHandled;
        return;
    }
    TabbedDialog(event, gApplicationDialog, kApplicationPanes, static_cast<int>(std::size(kApplicationPanes)));
}

bool RunDocumentPreferencesDialog(const PreferencesRequest* request) {
    std::uint32_t id = 0;
    if (OpenDialogFromCallback(DocumentPreferencesDialogProc, reinterpret_cast<std::intptr_t>(request), &id) !=
        kFrameworkOk)
        return false;
    return GetLastDialogResult() == 2;
}

bool RunApplicationPreferencesDialog(const PreferencesRequest* request) {
    std::uint32_t id = 0;
    if (OpenDialogFromCallback(ApplicationPreferencesDialogProc, reinterpret_cast<std::intptr_t>(request), &id) !=
        kFrameworkOk)
        return false;
    return GetLastDialogResult() == 2;
}

void RegisterPreferencesDialogCommands() {
    RegisterCommandHandler(kCommandApplicationPreferences, kCommandApplicationPreferences,
                           &ApplicationPreferencesCommand, false, true);
    RegisterCommandHandler(kCommandDocumentPreferences, kCommandDocumentPreferences, &DocumentPreferencesCommand,
                           false, true);
    RegisterCommandHandler(kCommandDocumentPreferencesTab1, kCommandDocumentPreferencesTab4,
                           &DocumentPreferencesCommand, false, true);
}

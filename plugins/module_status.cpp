// Module status texts: status words and messages, the module's information
// strings and version text, and what the About request decides.
#include "plugins/module_status.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "platform/resource_manager.h"
#include "plugins/kill_list.h"
#include "plugins/module_manager.h"
#include "plugins/module_table.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "platform/file_manager.h"
#include "shell/language_modules.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/controls/image_list.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/framework_errors.h"
#include "ui/plain_dialogs.h"
#include "ui/program_languages.h"

namespace {

constexpr std::int32_t kTextSize = 256;
constexpr std::int16_t kInfoStringList = 29000;

ModuleStatusHooks gHooks;

void CopyOut(char* out, const std::string& text) {
    if (!out) return;
    const std::size_t n = std::min<std::size_t>(text.size(), kTextSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

std::string Replace(std::string text, const std::string& with) {
    const std::size_t at = text.find('^');
    if (at != std::string::npos) text.replace(at, 1, with);
    return text;
}

// The record's slot in the module table, -1 for a record outside it (a
// missing-module record).
std::int16_t SlotOf(const ModuleRecord* module) {
    for (std::int16_t i = 0; i < GetModuleCount(); ++i)
        if (GetModuleRecord(i) == module) return i;
    return -1;
}

std::string OwnMessage(const ModuleRecord* module) {
    const std::int16_t slot = SlotOf(module);
    return slot >= 0 ? GetModuleErrorText(slot) : std::string();
}

bool InEnabledFolder(const ModuleRecord* module) { return (module->flags & kModuleEnabled) != 0; }

// A module of the table whose resources can be read: its code was loaded,
// or its file lies in the disabled folder, where it is described from the
// file without running.
bool Readable(const ModuleRecord* module) {
    if (module->instance) return true;
    return SlotOf(module) > 0 && !InEnabledFolder(module) && module->status != kStatusMissingModule &&
           module->status != kStatusOutsideModulesFolder;
}

}  // namespace

void SetModuleStatusHooks(const ModuleStatusHooks& hooks) { gHooks = hooks; }

bool IsStartupManagerStep() { return gHooks.startupManagerStep && gHooks.startupManagerStep(); }

std::int16_t GetModuleStatusIndex(const ModuleRecord* module) {
    if (!module) return kStatusWordError;
    const std::uint16_t status = module->status;
    if (status < 2 || (!InEnabledFolder(module) && status != kStatusMissingModule)) {
        if (IsStartupManagerStep())
            return (module->flags & kModuleEnabledNextStart) ? kStatusWordLoading : kStatusWordIdle;
        if (module->order == 0 || (status > 1 && !(module->flags & kModuleMayRunListed)) || !InEnabledFolder(module))
            return kStatusWordInactive;
        return kStatusWordActive;
    }
    return status == kStatusMissingModule ? kStatusWordNotFound : kStatusWordError;
}

std::uint16_t GetModuleMessageIndex(const ModuleRecord* module, std::uint8_t detailed) {
    if (!module) return 2;
    const std::uint16_t status = module->status;
    if (!InEnabledFolder(module) && status != kStatusMissingModule) return 1;
    if (status == kStatusOwnErrorText) return OwnMessage(module).empty() ? 2 : 16;
    if (detailed) return status;
    switch (status) {
        case 3: case 4: case 5: case 6: case 8: case 29: return 11;
        case 17: case 18: case 25: case 27: return 21;
        default: return status;
    }
}

void GetModuleStatusText(char* out, const ModuleRecord* module, std::uint8_t withNumber, std::uint16_t* outKind,
                         char* outExtra) {
    if (!out) return;
    out[0] = 0;
    if (!module) return;
    const std::uint16_t code = GetModuleMessageIndex(module, withNumber);
    std::string text;
    bool fallBack = false;
    if (code == 0 || code == 1) {
        const std::int16_t word = GetModuleStatusIndex(module);
        if (word == kStatusWordIdle || word == kStatusWordInactive)
            text = GetManagerString(kModuleManagerTextList, IsStartupManagerStep() ? 18 : 17);
        else
            text = GetManagerString(kModuleStatusMessageList, 1);
    } else if (code == kStatusObsolete) {
        KillListEntry entry;
        if (GetKillListEntry(static_cast<std::int16_t>(module->statusDetail), &entry)) {
            const KillListTexts texts = MakeKillListTexts(entry);
            text = texts.reason;
            if (outKind && texts.updates) {
                CopyOut(outExtra, texts.remedy);
                *outKind = kStatusExtraUpdates;
            }
        }
    } else if (code == kStatusIdConflict) {
        const auto* conflict = reinterpret_cast<const ModuleConflictRecord*>(module->statusDetail);
        const std::int16_t other = conflict ? static_cast<std::int16_t>(conflict->otherSlot) : -1;
        const ModuleRecord* otherRecord = other >= 0 ? GetModuleRecord(other) : nullptr;
        if (!otherRecord)
            text = GetManagerString(kModuleStatusMessageList, 10);
        else
            text = Replace(GetManagerString(kModuleStatusMessageList, 9), otherRecord->name ? otherRecord->name : "");
    } else if (code == kStatusOwnErrorText) {
        text = OwnMessage(module);
        fallBack = true;
    } else {
        text = GetManagerString(kModuleStatusMessageList, static_cast<std::int16_t>(code));
        fallBack = true;
    }
    if (fallBack && text.empty()) text = GetManagerString(kModuleStatusMessageList, 2);
    if (withNumber && code != 0) {
        text += " [" + std::to_string(code);
        switch (code) {
            case 2: case 7: case 17: case 18: case 19: case 25: {
                std::uint64_t detail = module->statusDetail;
                if (detail >= kPluginNoHostRecord && detail <= kPluginNoHostRecord + 0x13) detail -= kPluginNoHostRecord;
                text += "," + std::to_string(detail);
                break;
            }
            default: break;
        }
        text += "]";
    }
    CopyOut(out, text);
}

void AddModuleStatusCells(const ModuleRecord* module, CellList cells, std::uint8_t punctuation) {
    if (!module || cells == kNoHandle) return;
    std::int16_t word = GetModuleStatusIndex(module);
    if (punctuation && word == kStatusWordNotFound) word = kStatusWordError;
    std::string text = GetManagerString(kModuleStatusWordList, word);
    if (punctuation) text += ". ";
    AddTextCell(cells, kPositionLast, 0, 0, 0, text.c_str());
    if ((module->status > 1 && InEnabledFolder(module)) || module->status == kStatusMissingModule) {
        AddTextCell(cells, kPositionLast, 0, 0, 0, " ");
        AddIconCell(cells, kPositionLast, 0, kModuleWarningIcon);
    }
}

void GetModuleListString(char* out, std::int16_t listId, std::int16_t n) {
    if (!out) return;
    out[0] = 0;
    const Handle list = LoadResourceFromCurrentFile(kStringListType, listId);
    const std::int32_t size = GetHandleSize(list);
    if (list == kNoHandle || size < 2 || n < 1) return;
    const auto* data = DerefHandleAs<const char>(list);
    const std::uint16_t count =
        static_cast<std::uint16_t>(static_cast<std::uint8_t>(data[0]) | static_cast<std::uint8_t>(data[1]) << 8);
    if (n > count) return;
    const char* end = data + size;
    const char* at = data + 2;
    for (std::int16_t i = 1; i <= n; ++i) {
        const char* nul = static_cast<const char*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
        if (!nul) return;
        if (i == n) {
            CopyOut(out, std::string(at, static_cast<std::size_t>(nul - at)));
            return;
        }
        at = nul + 1;
    }
}

std::int32_t GetModuleInfoString(const ModuleRecord* module, std::int16_t n, char* out) {
    if (!out) return 0;
    out[0] = 0;
    if (!module) return 0;
    if (module->status == kStatusMissingModule) {
        MissingModuleStrings strings;
        if (gHooks.missingModuleStrings && gHooks.missingModuleStrings(module, &strings)) {
            switch (n) {
                case 1: CopyOut(out, strings.description); break;
                case 2: CopyOut(out, strings.company); break;
                case 3: CopyOut(out, strings.support); break;
                case 4: CopyOut(out, strings.updates); break;
                default: break;
            }
        }
        return static_cast<std::int32_t>(std::strlen(out));
    }
    if (!Readable(module)) return 0;
    const std::int16_t language = GetInterfaceLanguage();
    GetModuleListString(out, static_cast<std::int16_t>(kInfoStringList + language), n);
    if (!out[0]) GetModuleListString(out, kInfoStringList, n);
    if (!out[0] && ((n >= 1 && n <= 4) || (n >= 10 && n <= 19)) && module->resourceFile != kNoResourceFile) {
        std::string text;
        const auto file = static_cast<std::int16_t>(module->resourceFile);
        if (!LoadStringTableText(file, static_cast<std::uint16_t>(language * 20 + kInfoStringList + n), text) ||
            text.empty())
            LoadStringTableText(file, static_cast<std::uint16_t>(kInfoStringList + n), text);
        CopyOut(out, text);
    }
    return static_cast<std::int32_t>(std::strlen(out));
}

void GetModuleVersionText(std::int16_t module, char* outVersion, char* outCopyright) {
    if (outVersion) outVersion[0] = 0;
    if (outCopyright) outCopyright[0] = 0;
    const ModuleRecord* record = GetModuleRecord(module);
    std::vector<std::uint8_t> block;
    if (!record || !sys::ReadModuleVersionInfo(GetModulePath(module), block) || block.empty()) return;
    const std::uint8_t* value = nullptr;
    std::uint32_t length = 0;
    if (!sys::QueryVersionValue(block.data(), block.size(), "\\VarFileInfo\\Translation", value, length) || length < 4)
        return;
    char table[16];
    std::snprintf(table, sizeof table, "%04x%04x", value[0] | value[1] << 8, value[2] | value[3] << 8);
    const std::string base = std::string("\\StringFileInfo\\") + table + "\\";
    std::string version;
    if (sys::QueryVersionString(block.data(), block.size(), base + "FileVersion", version) && !version.empty() &&
        outVersion)
        CopyOut(outVersion, std::string(record->name ? record->name : "") + " " + version);
    std::string copyright;
    if (outCopyright && sys::QueryVersionString(block.data(), block.size(), base + "LegalCopyright", copyright))
        CopyOut(outCopyright, copyright);
}

namespace {

// Callback 95 unless the built-in dialog is asked for, then the dialog.
void ShowModuleAboutWithStrings(ModuleRecord* module) {
    const bool bothHeld = (sys::GetKeyState(sys::kKeyShift) & 0x8000) && (sys::GetKeyState(sys::kKeyControl) & 0x8000);
    if (!IsStartupManagerStep() && module->status != kStatusMissingModule && !bothHeld) {
        const std::int16_t slot = SlotOf(module);
        if (slot >= 0) {
            ModuleOwnAboutRecord record{};
            DispatchModuleCallback(slot, kCallbackShowOwnAbout, &record);
            if (record.taken & 0xFF) return;
        }
    }
    RunModuleAboutDialog(module);
}

}  // namespace

void ShowModuleAbout(ModuleRecord* module) {
    if (!module) return;
    // The texts come from the manager's copies of its string lists, which
    // a module's own resource file made current cannot hide.
    const bool loadedHere = !ManagerStringsLoaded();
    if (loadedHere && LoadManagerStrings() != 0) {
        ReleaseManagerStrings();
        return;
    }
    ShowModuleAboutWithStrings(module);
    if (loadedHere) ReleaseManagerStrings();
}


namespace {

std::string ListText(std::int16_t list, std::int16_t n) { return GetManagerString(list, n); }

std::string InfoString(const ModuleRecord* module, std::int16_t n) {
    char text[kTextSize];
    GetModuleInfoString(module, n, text);
    return text;
}

// A text of the module's information resource (record offset), for a module
// that identified itself with that resource.
std::string InfoResourceText(const ModuleRecord* module, int offset) {
    const std::int16_t slot = SlotOf(module);
    if (slot < 0 || !(module->flags & kModuleIdentityFromResource)) return {};
    std::uint8_t info[kModuleInfoRecordSize] = {};
    if (GetModuleInfo(slot, info) != 0) return {};
    return std::string(reinterpret_cast<const char*>(info + offset), strnlen(reinterpret_cast<const char*>(info + offset), 63));
}

// Record offsets of the information resource's texts the About rows fall
// back on.
constexpr int kInfoCopyright = 92;
constexpr int kInfoCompany = 156;
constexpr int kInfoSupport = 28;

}  // namespace

std::vector<ModuleAboutRow> MakeModuleAboutRows(ModuleRecord* module, bool shiftHeld) {
    std::vector<ModuleAboutRow> rows;
    if (!module) return rows;
    const bool missing = module->status == kStatusMissingModule;
    const bool loaded = Readable(module);
    const std::int16_t slot = SlotOf(module);
    char copyright[kTextSize] = {};
    if (!missing && slot >= 0) {
        ModuleDescriptionRecord record{{0, 0}, copyright};
        DispatchModuleCallback(slot, kCallbackModuleDescription, &record);
        copyright[kTextSize - 1] = 0;
    }
    auto label = [](std::int16_t n) { return ListText(kModuleAboutLabelList, n); };
    auto add = [&](std::int16_t n, const std::string& value) { rows.push_back({label(n), true, value, false}); };
    auto addIfAny = [&](std::int16_t n, const std::string& value) {
        if (!value.empty()) add(n, value);
    };

    const std::string name = module->name && *module->name ? module->name : ListText(kModuleManagerTextList, 7);
    add(1, name);
    if (module->status != kStatusOutsideModulesFolder)
        add(2, ListText(kModuleManagerTextList, (module->flags & kModuleEnabledNextStart) ? 3 : 4));
    if (!missing) add(11, slot >= 0 ? GetModulePath(slot) : std::string());
    if (module->kind >= 4) add(15, ListText(kModuleManagerTextList, 3));
    else if (module->kind == 3) add(15, ListText(kModuleManagerTextList, 4));
    if (loaded && slot >= 0) {
        char version[kTextSize], legal[kTextSize];
        GetModuleVersionText(slot, version, legal);
        addIfAny(10, version);
        std::string text = copyright;
        if (text.empty()) text = InfoResourceText(module, kInfoCopyright);
        if (text.empty()) text = legal;
        addIfAny(9, text);
    }
    std::string company = InfoString(module, 2);
    if (company.empty()) company = InfoResourceText(module, kInfoCompany);
    addIfAny(19, company);
    std::string support = InfoString(module, 3);
    if (support.empty()) support = InfoResourceText(module, kInfoSupport);
    addIfAny(20, support);

    char status[kTextSize], extra[kTextSize] = {};
    std::uint16_t kind = 0;
    GetModuleStatusText(status, module, shiftHeld, &kind, extra);
    rows.push_back({label(12), true, status, true});
    addIfAny(21, kind == kStatusExtraUpdates && extra[0] ? std::string(extra) : InfoString(module, 4));
    addIfAny(18, InfoString(module, 1));
    if (!missing) {
        for (std::int16_t n = 10; n <= 18; n += 2) {
            const std::string customLabel = InfoString(module, n), value = InfoString(module, n + 1);
            if (!customLabel.empty() || !value.empty()) rows.push_back({customLabel, !customLabel.empty(), value, false});
        }
    }
    return rows;
}

// ---- The About layout ---------------------------------------------------------------

namespace {

constexpr std::int32_t kLabelItem = 4;
constexpr std::int32_t kValueItem = 5;
constexpr std::int32_t kFirstRowItem = 6;
constexpr std::uint32_t kAboutRowClassGroups = 0x48;

// Where the next row goes and what the rows show. Each row control's cell
// list stays here until ResetAboutLayout, so a control never paints a list
// that is gone.
struct AboutLayout {
    bool begun = false;
    sys::WindowHandle window = 0;
    std::int32_t labelLeft = 0, valueLeft = 0;
    std::int32_t top = 0, margin = 0, right = 0;
    std::int32_t nextItem = kFirstRowItem;
    std::vector<std::pair<std::int32_t, CellList>> cells;
};
AboutLayout gLayout;

CellList CellsOfItem(std::int32_t item) {
    for (const auto& [id, cells] : gLayout.cells)
        if (id == item) return cells;
    return kNoHandle;
}

// A row control: its cells from its left edge on the dialog's static
// background, in the dialog's font.
void AboutRowProc(ControlEventRecord* event) {
    if (event->event != kControlPaint) return;
    event->result = 1;
    const auto dc = static_cast<sys::DeviceContext>(event->data1);
    const sys::WindowHandle control = gLayout.window ? sys::GetDialogItem(gLayout.window, static_cast<std::uint32_t>(event->item)) : 0;
    if (!dc || !control) return;
    const sys::Rect client = sys::GetClientRect(control);
    const auto brush = static_cast<sys::DrawObject>(sys::SendWindowMessage(
        gLayout.window, sys::kMessageControlColorStatic, static_cast<sys::WParam>(dc), static_cast<sys::LParam>(control)));
    const sys::DrawObject fill = brush ? brush : sys::NewSolidBrush(sys::GetSystemColor(sys::kColorButtonFace));
    sys::FillRectWithBrush(dc, {client.left, client.top, client.right, client.bottom}, fill);
    if (!brush) sys::DeleteDrawingObject(fill);
    const CellList cells = CellsOfItem(event->item);
    if (cells == kNoHandle) return;
    const sys::DrawObject font = sys::GetDialogFont(gLayout.window);
    const sys::DrawObject previous = font ? sys::SelectDrawingObject(dc, font) : 0;
    sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    DrawCellList(cells, static_cast<std::uintptr_t>(dc), client.left, client.top, client.right, client.bottom);
    if (previous) sys::SelectDrawingObject(dc, previous);
}

// The list a row control shows: a copy of the given cells, then the text
// (and the colon) as text cells. kNoHandle when it cannot be made.
CellList RowCells(CellList given, const std::string& text, const std::string& colon) {
    CellList cells = kNoHandle;
    if (given != kNoHandle) {
        if (DuplicateCellList(given, &cells) != 0) return kNoHandle;
    } else if (NewControlList(&cells) != 0) {
        return kNoHandle;
    }
    if ((!text.empty() && AddTextCell(cells, kPositionLast, 0, 0, 0, text.c_str()) != 0) ||
        (!colon.empty() && AddTextCell(cells, kPositionLast, 0, 0, 0, colon.c_str()) != 0)) {
        DisposeCellList(cells);
        return kNoHandle;
    }
    return cells;
}

// The text of every text cell, in order.
std::string CellsText(CellList cells) {
    std::string text;
    std::int32_t count = 0;
    GetCellCount(cells, &count);
    for (std::int32_t i = 0; i < count; ++i) {
        FourCharCode kind = 0;
        if (GetCellKind(cells, i, &kind) != 0 || kind != kCellText) continue;
        char part[kTextSize] = {};
        GetTextCell(cells, i, sizeof part, nullptr, part);
        text += part;
    }
    return text;
}

sys::DrawSize MeasureCells(CellList cells) {
    sys::DrawSize size{};
    const auto dc = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(gLayout.window));
    const sys::DrawObject font = sys::GetDialogFont(gLayout.window);
    const sys::DrawObject previous = dc && font ? sys::SelectDrawingObject(dc, font) : 0;
    std::int32_t width = 0, height = 0;
    MeasureCellList(cells, static_cast<std::uintptr_t>(dc), &width, &height);
    if (previous) sys::SelectDrawingObject(dc, previous);
    if (dc) sys::ReleaseWindowDeviceContext(gLayout.window, dc);
    size.cx = width;
    size.cy = height;
    return size;
}

// A row control at the rectangle (client coordinates) showing the cells,
// bound to its handler; the list is the layout's from here on.
std::uint32_t AddRowControl(std::int32_t item, CellList cells, const sys::Rect& r) {
    const sys::WindowHandle control = sys::CreateWindowWithClass(
        0, kFrameworkControlClass, CellsText(cells), sys::kStyleChild | sys::kStyleVisible, r.left, r.top,
        r.right - r.left, r.bottom - r.top, gLayout.window, static_cast<std::uint32_t>(item), 0, nullptr);
    if (!control) {
        DisposeCellList(cells);
        return kFrameworkMemoryShort;
    }
    gLayout.cells.emplace_back(item, cells);
    std::uint32_t handler = 0;
    if (std::uint32_t e = CreateControlHandler(AboutRowProc, 0, &handler)) return e;
    return BindDialogControl(handler, item);
}

}  // namespace

std::uint32_t BeginAboutLayout() {
    ResetAboutLayout();
    sys::WindowHandle window = 0;
    if (std::uint32_t e = GetCurrentWindowHandle(&window)) return e;
    sys::Rect labels{}, values{};
    if (std::uint32_t e = GetItemRectInWindow(kLabelItem, &labels)) return e;
    if (std::uint32_t e = GetItemRectInWindow(kValueItem, &values)) return e;
    if (!IsControlClassRegistered(AboutRowProc))
        if (std::uint32_t e = RegisterControlClass(AboutRowProc, kAboutRowClassGroups)) return e;
    SetControlState(kLabelItem, kControlHidden);
    SetControlState(kValueItem, kControlHidden);
    gLayout.begun = true;
    gLayout.window = window;
    gLayout.labelLeft = labels.left;
    gLayout.valueLeft = values.left;
    gLayout.top = gLayout.margin = labels.top;
    gLayout.right = values.left;
    return 0;
}

std::uint32_t AddAboutRow(const char* label, CellList labelCells, std::uint8_t colon, const char* value,
                          CellList valueCells) {
    if (!gLayout.begun || !sys::IsWindow(gLayout.window)) return kFrameworkNoWindow;
    const std::string labelText = label ? label : "";
    const std::string colonText = colon && !labelText.empty() ? GetManagerString(kModuleManagerTextList, 5) : "";
    const CellList labelList = RowCells(labelCells, labelText, colonText);
    if (labelList == kNoHandle) return kFrameworkMemoryShort;
    const CellList valueList = RowCells(valueCells, value ? value : "", "");
    if (valueList == kNoHandle) {
        DisposeCellList(labelList);
        return kFrameworkMemoryShort;
    }
    const sys::DrawSize labelSize = MeasureCells(labelList), valueSize = MeasureCells(valueList);
    const std::int32_t height = std::max(labelSize.cy, valueSize.cy);
    const std::int32_t top = gLayout.top;
    const std::int32_t labelTop = top + (height - labelSize.cy) / 2, valueTop = top + (height - valueSize.cy) / 2;
    const std::int32_t item = gLayout.nextItem;
    gLayout.nextItem += 2;
    gLayout.top += height + 2;
    const std::int32_t valueRight = gLayout.valueLeft + valueSize.cx;
    gLayout.right = std::max(gLayout.right, valueRight);
    const std::uint32_t labelError = AddRowControl(
        item, labelList, {gLayout.labelLeft, labelTop, gLayout.labelLeft + labelSize.cx, labelTop + labelSize.cy});
    const std::uint32_t valueError =
        AddRowControl(item + 1, valueList, {gLayout.valueLeft, valueTop, valueRight, valueTop + valueSize.cy});
    return labelError ? labelError : valueError;
}

void ResetAboutLayout() {
    for (const auto& entry : gLayout.cells) DisposeCellList(entry.second);
    gLayout = {};
}

namespace {

// After the last row: 6 pixels, the Close button under the rows centred
// between the labels' left edge and the values' right edge, and the window
// fitted round them with its centre kept.
void FinishAboutLayout() {
    if (!gLayout.begun) return;
    const sys::WindowHandle dialog = gLayout.window;
    sys::Rect button{};
    if (GetItemRectInWindow(1, &button) != 0) return;
    const std::int32_t top = gLayout.top + 6;
    const std::int32_t buttonWidth = button.right - button.left, buttonHeight = button.bottom - button.top;
    MoveControlTo(1, gLayout.labelLeft + (gLayout.right - gLayout.labelLeft - buttonWidth) / 2, top, true);
    const sys::Rect outer = sys::GetWindowRect(dialog), inner = sys::GetClientRect(dialog);
    const std::int32_t width = gLayout.right + gLayout.labelLeft + (outer.right - outer.left) - inner.right;
    const std::int32_t height = top + buttonHeight + gLayout.margin + (outer.bottom - outer.top) - inner.bottom;
    const std::int32_t centreX = (outer.left + outer.right) / 2, centreY = (outer.top + outer.bottom) / 2;
    sys::MoveWindow(dialog, centreX - width / 2, centreY - height / 2, width, height, true);
}

// What the open About dialog works on.
struct AboutState {
    ModuleRecord* module = nullptr;
    std::int16_t savedFile = 0;
    bool openedFile = false;  // the module's resource file was opened for the dialog
};
AboutState gAbout;

void InitialiseAbout() {
    ModuleRecord* module = gAbout.module;
    SetControlState(2, kControlHidden);
    BeginAboutLayout();
    if (Readable(module) && module->resourceFile != kNoResourceFile)
        SetCurrentResourceFile(static_cast<std::int16_t>(module->resourceFile));
    const bool shift = (sys::GetKeyState(sys::kKeyShift) & 0x8000) != 0;
    const std::vector<ModuleAboutRow> rows = MakeModuleAboutRows(module, shift);
    for (const ModuleAboutRow& row : rows) {
        CellList status = kNoHandle;
        if (row.statusCells && NewControlList(&status) == 0) AddModuleStatusCells(module, status, 1);
        AddAboutRow(row.label.c_str(), kNoHandle, row.colon, row.value.c_str(), status);
        if (status != kNoHandle) DisposeCellList(status);
    }
    if (!rows.empty()) SetTopWindowTitle(Replace(GetManagerString(kModuleManagerTextList, 6), rows.front().value).c_str());
    const std::int16_t slot = SlotOf(module);
    if (module->status != kStatusMissingModule && !IsStartupManagerStep() && slot >= 0) {
        CallbackHeader done{};
        DispatchModuleCallback(slot, kCallbackAboutRowsDone, &done);
    }
    FinishAboutLayout();
}

// Closes what the dialog opened and makes the remembered file current again.
void EndAbout() {
    ResetAboutLayout();
    if (gAbout.openedFile) OpenModuleResourceFile(false, gAbout.module);
    gAbout.openedFile = false;
    SetCurrentResourceFile(gAbout.savedFile);
}

void ModuleAboutDialog(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kModuleAboutTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventAfterCreation: {
            // A module whose resource file is closed gets it back for the dialog.
            ModuleRecord* module = gAbout.module;
            gAbout.savedFile = GetCurrentResourceFile();
            if (module->resourceFile == kNoResourceFile && SlotOf(module) > 0) {
                OpenModuleResourceFile(true, module);
                gAbout.openedFile = module->resourceFile != kNoResourceFile;
                SetCurrentResourceFile(gAbout.savedFile);
            }
            return;
        }
        case kEventCreateControls:
            CreateOwnerDrawStatic(kLabelItem, 0);
            CreateOwnerDrawStatic(kValueItem, 0);
            CreatePushButton(1, 0, kPushButtonDefault);
            CreatePushButton(2, 0, 0);
            return;
        case kEventInitialise: InitialiseAbout(); return;
        case kEventWindowEnds: EndAbout(); return;
        default: event->result = kEventNotHandled; return;
    }
}

}  // namespace

void RunModuleAboutDialog(ModuleRecord* module) {
    if (!module || gAbout.module) return;
    gAbout = {module, GetCurrentResourceFile(), false};
    std::uint32_t id = 0;
    OpenDialogFromCallback(ModuleAboutDialog, 0, &id);
    EndAbout();  // when the window could not be made or ended without its last event
    gAbout = {};
}

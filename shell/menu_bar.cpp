#include "shell/menu_bar.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "colour/blends.h"
#include "editing/line_width.h"
#include "model/document.h"
#include "model/item.h"
#include "model/preference_records.h"
#include "platform/control_resources.h"
#include "platform/font_table.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "platform/string_utils.h"
#include "shell/command_dispatch.h"
#include "shell/document_menus.h"
#include "shell/frame_window.h"
#include "shell/keyboard_language.h"
#include "shell/language_modules.h"
#include "shell/language_switch.h"
#include "shell/main_initialisation.h"
#include "shell/menu_adjustment.h"
#include "shell/message_loop.h"
#include "system/keyboard/keyboard_layout.h"
#include "system/menu/menu_tracking.h"
#include "system/module/module.h"
#include "system/window/mdi.h"
#include "system/window/messages.h"
#include "typography/font_change.h"
#include "ui/menu_handle_table.h"
#include "ui/menu_utilities.h"
#include "ui/owner_drawn_menus.h"
#include "ui/palette.h"
#include "ui/program_frame.h"

namespace {

constexpr FourCharCode kAcceleratorType = sys::kResourceTypeAccelerator;
constexpr std::int16_t kMenuBarResource = 1;
constexpr std::int16_t kStylePopupsResource = 2;
constexpr int kBarWindowMenu = 7;
constexpr int kBarMenuCount = 9;
constexpr std::int16_t kInterfaceWords = 500;
constexpr std::int16_t kColorTitle = 460;
constexpr std::int16_t kShadeTitle = 461;
constexpr std::int16_t kCtrlWord = 189;
constexpr std::int16_t kShiftWord = 190;
constexpr std::int16_t kAltWord = 191;
constexpr std::int16_t kLanguageNames = 499;
constexpr int kProgramLanguagePosition = 24;  // 0-based, in the Edit menu
constexpr std::uint16_t kFirstLanguageCommand = 225;
// The languages' ids end where the text Style menu's (301 on) begin.
constexpr std::uint16_t kLastLanguageCommand =
    kFirstLanguageCommand + kMaxLanguageModules - 1 < 300 ? kFirstLanguageCommand + kMaxLanguageModules - 1 : 300;
constexpr std::int16_t kPointSizeFormat = 106;
constexpr std::int16_t kFontSizeFormat = 109;
constexpr std::uint8_t kUnitPoints = 4;
constexpr std::uint16_t kMacKeyboardOffset = 1000;
constexpr std::size_t kKeyNameLimit = 32;

// Picture Style positions of the shared sub-menus, and the line Style ones.
constexpr int kPictureColorPosition = 0, kPictureShadePosition = 1;
constexpr int kLineColorPosition = 3, kLineShadePosition = 4;
// The text Style menu's last two entries: the separator and Story Language.
constexpr int kStoryLanguagePosition = 22, kStoryLanguageSeparator = 21;

bool gBuilt = false;
std::vector<Fixed> gSizePresets, gWidthPresets;
int gTypeStyleCount = 0;

std::vector<std::uint8_t> gLanguageMenuCodes;
std::uint8_t gLanguageMenuPosition[kMaxLanguageModules] = {};

constexpr int kTableCount = 6;
constexpr std::int16_t kTableBases[kTableCount] = {100, 200, 300, 400, 500, 600};
sys::AcceleratorHandle gTables[kTableCount] = {};

// The pictures the Shape and Arrowheads entries show, loaded once each.
std::map<std::int32_t, sys::DrawObject> gPictures;
std::vector<std::uint32_t> gPictureCommands;

bool MacKeyboardCommands() { return SettingsReadNumber(0, kSettingPreferences, kSettingMacKBCommands, 0) != 0; }

std::string EntryText(sys::MenuHandle menu, int position) {
    return sys::GetMenuString(menu, static_cast<std::uint32_t>(position), sys::kMenuByPosition);
}

std::string WithoutAmpersands(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '&') out += c;
    return out;
}

// Entries 2 to the last, parsed in the point-size format from the last up;
// with font sizes shown in another unit the Size entries are shown in it.
void ReadPresets(sys::MenuHandle menu, std::vector<Fixed>& presets, bool reformatSizes) {
    const int count = menu != 0 ? sys::GetMenuItemCount(menu) : 0;
    presets.assign(static_cast<std::size_t>(count > 0 ? count + 1 : 1), 0);
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    const bool points = preferences == nullptr || preferences->formatUnits[1] == kUnitPoints;
    for (int position = count; position >= 2; --position) {
        const std::string text = WithoutAmpersands(EntryText(menu, position - 1));
        Fixed value = 0;
        if (TextToMeasurement(kPointSizeFormat, 0, &value, text.c_str())) presets[position] = value;
        if (!reformatSizes || points) continue;
        Fixed size = 0;
        if (!TextToMeasurement(kFontSizeFormat, 0, &size, text.c_str())) continue;
        char shown[kMeasurementTextSize];
        MeasurementToText(kFontSizeFormat, size, shown);
        SetMenuEntryText(menu, position, shown, true);
    }
}

void FileBarMenus(sys::MenuHandle bar) {
    // Menus beyond the nine stand ahead of File (a maximised document
    // window's system menu), never behind it.
    const int offset = std::max(0, sys::GetMenuItemCount(bar) - kBarMenuCount);
    for (int slot = kMenuSlotFile; slot <= kMenuSlotHelp; ++slot)
        SetMenuSlot(bar, slot - kMenuSlotFile + offset, slot);
    if (const sys::MenuHandle popups = LoadMenuResource(kStylePopupsResource); popups != 0) {
        SetMenuSlot(popups, -1, kMenuSlotStylePopups);
        SetMenuSlot(popups, 0, kMenuSlotPictureStyle);
        SetMenuSlot(popups, 1, kMenuSlotLineStyle);
    }
    struct { int slot, parent, position; } subMenus[] = {
        {kMenuSlotNew, kMenuSlotFile, 0},          {kMenuSlotPreferences, kMenuSlotEdit, 16},
        {kMenuSlotProgramLanguage, kMenuSlotEdit, 24}, {kMenuSlotFont, kMenuSlotTextStyle, 0},
        {kMenuSlotColor, kMenuSlotTextStyle, 3},   {kMenuSlotShade, kMenuSlotTextStyle, 4},
        {kMenuSlotSize, kMenuSlotTextStyle, 1},    {kMenuSlotTypeStyle, kMenuSlotTextStyle, 2},
        {kMenuSlotAlignment, kMenuSlotTextStyle, 12}, {kMenuSlotCharacterStyleSheet, kMenuSlotTextStyle, 9},
        {kMenuSlotParagraphStyleSheet, kMenuSlotTextStyle, 17}, {kMenuSlotWidth, kMenuSlotLineStyle, 2},
        {kMenuSlotArrowheads, kMenuSlotLineStyle, 1}, {kMenuSlotLineStyleList, kMenuSlotLineStyle, 0},
        {kMenuSlotShape, kMenuSlotItem, 22},       {kMenuSlotItemEdit, kMenuSlotItem, 24},
        {kMenuSlotMerge, kMenuSlotItem, 13},       {kMenuSlotSplit, kMenuSlotItem, 14},
        {kMenuSlotPointSegmentType, kMenuSlotItem, 26}, {kMenuSlotContent, kMenuSlotItem, 23},
        {kMenuSlotDisplay, kMenuSlotPage, 13},     {kMenuSlotCheckSpelling, kMenuSlotUtilities, 0},
    };
    for (const auto& sub : subMenus) {
        const sys::MenuHandle parent = GetMenuSlot(sub.parent);
        SetMenuSlot(parent != 0 ? sys::GetSubMenu(parent, sub.position) : 0, -1, sub.slot);
    }
}

// One owner-drawn entry per installed font, in columns when the screen is too short.
void FillFontMenu() {
    const sys::MenuHandle menu = GetMenuSlot(kMenuSlotFont);
    if (menu == 0) return;
    while (sys::GetMenuItemCount(menu) > 0) sys::DeleteMenuItem(menu, 0, sys::kMenuByPosition);
    const std::int16_t count = CountFontFamilies();
    for (std::int16_t n = 1; n <= count; ++n)
        sys::AppendMenuItem(menu, sys::kMenuOwnerDraw, kFontMenuFirstId + static_cast<std::uint32_t>(n) - 1, "",
                            GetFontTechnology(static_cast<std::uint16_t>(n | 0x8000)));
    SplitOverlongMenu(menu, 0);
}

// The shared Color and Shade sub-menus as pop-up entries of a Style menu.
void ShareColorAndShade(sys::MenuHandle menu, int colorPosition, int shadePosition) {
    if (menu == 0) return;
    const struct { int position, slot; std::int16_t title; } entries[] = {
        {colorPosition, kMenuSlotColor, kColorTitle}, {shadePosition, kMenuSlotShade, kShadeTitle}};
    for (const auto& entry : entries) {
        const sys::MenuHandle shared = GetMenuSlot(entry.slot);
        if (shared == 0 || entry.position >= sys::GetMenuItemCount(menu)) continue;
        sys::ModifyMenuItem(menu, static_cast<std::uint32_t>(entry.position), sys::kMenuByPosition | sys::kMenuPopup,
                            shared, GetIndexedString(kInterfaceWords, entry.title));
    }
}

// Each entry shows the picture its text names; the picture is drawn by command id.
void MakePictureEntries(sys::MenuHandle menu) {
    const int count = menu != 0 ? sys::GetMenuItemCount(menu) : 0;
    for (int position = 0; position < count; ++position) {
        const std::int32_t id = sys::GetMenuItemId(menu, position);
        if (id <= 0) continue;
        std::int32_t picture = 0;
        ParseDecimalInteger(EntryText(menu, position).c_str(), &picture);
        const std::int32_t flags = sys::GetMenuState(menu, static_cast<std::uint32_t>(position), sys::kMenuByPosition);
        const std::uint32_t kept = flags < 0 ? 0 : static_cast<std::uint32_t>(flags) & (sys::kMenuGrayed | sys::kMenuDisabled | sys::kMenuChecked);
        sys::ModifyMenuItem(menu, static_cast<std::uint32_t>(position), sys::kMenuByPosition | sys::kMenuOwnerDraw | kept,
                            static_cast<std::uint64_t>(id), "", static_cast<std::uint64_t>(picture));
        auto found = gPictures.find(picture);
        if (found == gPictures.end())
            found = gPictures.emplace(picture, LoadBitmapFromResource(static_cast<std::int16_t>(picture))).first;
        OwnerDrawnMenuEntry entry;
        entry.bitmap = found->second;
        if (entry.bitmap == 0) continue;
        SetOwnerDrawnMenuEntry(static_cast<std::uint32_t>(id), entry);
        gPictureCommands.push_back(static_cast<std::uint32_t>(id));
    }
}

void MakeOwnerDrawn(std::uint32_t command) {
    sys::MenuHandle owner = 0;
    int position = -1;
    const sys::MenuHandle style = GetMenuSlot(kMenuSlotTextStyle), page = GetMenuSlot(kMenuSlotPage);
    for (sys::MenuHandle menu : {style, page})
        if (menu != 0 && owner == 0) sys::FindMenuItem(menu, command, sys::kMenuByCommand, &owner, &position);
    if (owner == 0 || position < 0) return;
    const std::string text = EntryText(owner, position);
    sys::ModifyMenuItem(owner, static_cast<std::uint32_t>(position), sys::kMenuByPosition | sys::kMenuOwnerDraw, command,
                        text, 0);
    // Drawn with its text until the list's own code gives it its icon.
    OwnerDrawnMenuEntry entry;
    entry.text = text;
    SetOwnerDrawnMenuEntry(command, entry);
}

// Edit > Program Language: one entry per registered language, alphabetically,
// command 225 + the registration index. Without modules the entry goes.
void BuildProgramLanguageMenu() {
    gLanguageMenuCodes.clear();
    std::memset(gLanguageMenuPosition, 0, sizeof gLanguageMenuPosition);
    const sys::MenuHandle edit = GetMenuSlot(kMenuSlotEdit);
    const sys::MenuHandle menu = GetMenuSlot(kMenuSlotProgramLanguage);
    if (menu == 0 || edit == 0) return;
    if (GetLanguageModuleCount() == 0) {
        sys::DeleteMenuItem(edit, kProgramLanguagePosition, sys::kMenuByPosition);
        SetMenuSlot(0, -1, kMenuSlotProgramLanguage);
        return;
    }
    while (sys::GetMenuItemCount(menu) > 0) sys::DeleteMenuItem(menu, 0, sys::kMenuByPosition);
    std::vector<std::string> names;
    const std::vector<std::uint8_t>& codes = GetLanguageCodeList();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::string name = GetIndexedString(kLanguageNames, static_cast<std::int16_t>(codes[i] + 1));
        std::size_t at = 0;
        while (at < names.size() && strcasecmp(names[at].c_str(), name.c_str()) <= 0) ++at;
        sys::InsertMenuItem(menu, static_cast<std::uint32_t>(at), sys::kMenuByPosition, kFirstLanguageCommand + i, name);
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(at), name);
        gLanguageMenuCodes.insert(gLanguageMenuCodes.begin() + static_cast<std::ptrdiff_t>(at), codes[i]);
    }
    for (std::size_t at = 0; at < gLanguageMenuCodes.size(); ++at)
        if (gLanguageMenuCodes[at] < kMaxLanguageModules)
            gLanguageMenuPosition[gLanguageMenuCodes[at]] = static_cast<std::uint8_t>(at + 1);
}

// Edit > Program Language > (a language): the entry's command gives the language.
void SwitchToChosenLanguage(std::uint16_t command, CommandOutcome*) {
    const std::size_t index = command - kFirstLanguageCommand;
    const std::vector<std::uint8_t>& codes = GetLanguageCodeList();
    if (index >= codes.size() || codes[index] == GetInterfaceLanguage()) return;
    SwitchInterfaceLanguage(codes[index], true);
}

sys::AcceleratorHandle LoadTableFrom(std::int16_t file, std::int16_t id) {
    const std::int16_t current = GetCurrentResourceFile();
    if (SetCurrentResourceFile(file) == nullptr) return 0;  // a file that is not open has no tables
    const Handle resource = LoadResourceFromCurrentFile(kAcceleratorType, id);
    SetCurrentResourceFile(current);
    if (resource == kNoHandle) return 0;
    const sys::AcceleratorHandle table = sys::LoadAcceleratorTableFromResource(
        DerefHandleAs<const std::uint8_t>(resource), static_cast<std::size_t>(GetHandleSize(resource)));
    ReleaseResourceHandle(resource);
    return table;
}

// All six from one file, or none.
bool LoadTableSet(std::int16_t file, std::int16_t k, bool mac, sys::AcceleratorHandle out[kTableCount]) {
    bool all = true;
    for (int t = 0; t < kTableCount; ++t) {
        const std::int16_t id = static_cast<std::int16_t>(kTableBases[t] + k + (t == 0 && mac ? kMacKeyboardOffset : 0));
        out[t] = file != 0 ? LoadTableFrom(file, id) : 0;
        all = all && out[t] != 0;
    }
    if (all) return true;
    for (int t = 0; t < kTableCount; ++t)
        if (out[t] != 0) sys::DestroyAcceleratorTable(out[t]);
    return false;
}

void PublishTables() {
    MessageLoopTables tables = GetMessageLoopTables();
    tables.main = gTables[0];
    tables.style = gTables[1];
    tables.functionKeys = gTables[4];
    SetMessageLoopTables(tables);
    SetPaletteAcceleratorTable(gTables[5]);
}

std::string WithShortcut(const std::string& text, const sys::AcceleratorEntry& entry) {
    return text.substr(0, text.find_first_of("\t\b")) + '\b' + KeyNameText(entry);
}

void WriteShortcuts(sys::MenuHandle menu, sys::AcceleratorHandle table) {
    if (menu == 0 || table == 0) return;
    for (const sys::AcceleratorEntry& entry : sys::GetAcceleratorEntries(table)) {
        if (entry.flags & sys::kAcceleratorNoInvert) continue;
        sys::MenuHandle owner = 0;
        int position = -1;
        if (!sys::FindMenuItem(menu, entry.command, sys::kMenuByCommand, &owner, &position) || owner == 0) continue;
        const std::int32_t state = sys::GetMenuState(owner, static_cast<std::uint32_t>(position), sys::kMenuByPosition);
        if (state < 0) continue;
        if ((state & sys::kMenuOwnerDraw) != 0) {
            // An owner-drawn entry draws the text kept for its command; a
            // picture without text has nothing to put a shortcut behind.
            OwnerDrawnMenuEntry* drawn = FindOwnerDrawnMenuEntry(entry.command);
            if (drawn != nullptr && !drawn->text.empty()) drawn->text = WithShortcut(drawn->text, entry);
            continue;
        }
        const std::string text = WithShortcut(EntryText(owner, position), entry);
        sys::MenuItemInfo info;
        info.mask = sys::kMenuInfoText;
        info.text = text;
        sys::SetMenuItemInfo(owner, static_cast<std::uint32_t>(position), true, info);
    }
}

}  // namespace

void BuildMenuBar() {
    const sys::WindowHandle frame = GetFrameWindow();
    const bool first = !gBuilt;
    gBuilt = true;
    SetFontMenuCheckState(0xFFFF);
    ResetMenuCheckCaches();
    SetShortcutKeyNamer(KeyNameText);
    // The frame was made with the program's own menu 1: the first build in
    // the program's own language keeps it.
    const bool keep = first && GetInterfaceLanguageResourceFile() <= 0;
    if (!keep && frame != 0) {
        if (GetMenuSlot(kMenuSlotPictureStyle) != 0 && GetMenuSlot(kMenuSlotLineStyle) != 0 && CurrentItem != nullptr &&
            AsTextBox(CurrentItem) == nullptr) {
            // The text Style menu goes back into the bar before the old bar goes.
            ItemRecord* item = CurrentItem;
            CurrentItem = nullptr;
            AdjustMenus(0);
            CurrentItem = item;
        }
        FreeStyleMenus();
        if (const sys::MenuHandle bar = LoadMenuResource(kMenuBarResource); bar != 0) {
            const sys::MenuHandle old = sys::GetWindowMenu(frame);
            sys::SetWindowMenu(frame, bar);
            if (const sys::WindowHandle client = GetMdiClientWindow(); client != 0)
                sys::SendWindowMessage(client, sys::kMessageMdiSetMenu, bar,
                                       static_cast<sys::LParam>(sys::GetSubMenu(bar, kBarWindowMenu)));
            SetMainMenuBar(bar);
            if (old != 0 && old != bar) sys::DestroyMenu(old);
        }
    } else {
        FreeStyleMenus();
    }
    const sys::MenuHandle bar = GetMainMenuBar();
    if (bar == 0) return;
    FileBarMenus(bar);
    InitBlendStyles();
    gTypeStyleCount = std::max(0, sys::GetMenuItemCount(GetMenuSlot(kMenuSlotTypeStyle)));
    if (!first) FillFontMenu();
    ReadPresets(GetMenuSlot(kMenuSlotSize), gSizePresets, true);
    ReadPresets(GetMenuSlot(kMenuSlotWidth), gWidthPresets, false);
    // The line commands' width list: the entries after "Other...".
    for (int index = 0; index < kLineWidthListSize && index + 2 < static_cast<int>(gWidthPresets.size()); ++index)
        SetLineWidthListEntry(index, gWidthPresets[static_cast<std::size_t>(index) + 2]);
    ShareColorAndShade(GetMenuSlot(kMenuSlotPictureStyle), kPictureColorPosition, kPictureShadePosition);
    ShareColorAndShade(GetMenuSlot(kMenuSlotLineStyle), kLineColorPosition, kLineShadePosition);
    MakePictureEntries(GetMenuSlot(kMenuSlotShape));
    MakePictureEntries(GetMenuSlot(kMenuSlotArrowheads));
    // The new menus hold no document's lists yet: the line styles come from
    // the defaults until a document's are wanted.
    ResetDocumentMenus();
    RebuildLineStyleMenu(kDefaultsSlot);
    for (std::uint32_t command : {2800u, 4900u, 11200u}) MakeOwnerDrawn(command);
    AddShortcutsToMenus(GetHeldKeyboardLanguage());
    BuildProgramLanguageMenu();
    if (const sys::MenuHandle style = GetMenuSlot(kMenuSlotTextStyle);
        style != 0 && sys::GetMenuItemCount(style) > kStoryLanguagePosition) {
        sys::DeleteMenuItem(style, kStoryLanguagePosition, sys::kMenuByPosition);
        sys::DeleteMenuItem(style, kStoryLanguageSeparator, sys::kMenuByPosition);
    }
    if (first)
        RegisterCommandHandler(kFirstLanguageCommand, kLastLanguageCommand, SwitchToChosenLanguage, false, true);
    if (frame != 0) sys::DrawMenuBar(frame);
}

void ResetMenuBar() {
    gBuilt = false;
    gSizePresets.clear();
    gWidthPresets.clear();
    gTypeStyleCount = 0;
    gLanguageMenuCodes.clear();
    std::memset(gLanguageMenuPosition, 0, sizeof gLanguageMenuPosition);
    FreeAcceleratorTables();
    // The entries go before the pictures they draw.
    for (std::uint32_t command : gPictureCommands) ForgetOwnerDrawnMenuEntry(command);
    gPictureCommands.clear();
    for (const auto& [picture, bitmap] : gPictures)
        if (bitmap != 0) sys::DeleteDrawingObject(bitmap);
    gPictures.clear();
}

std::uint8_t GetLanguageMenuPosition(std::int16_t language) {
    return language >= 0 && language < kMaxLanguageModules ? gLanguageMenuPosition[language] : 0;
}

Fixed GetSizePreset(int position) {
    return position >= 1 && position < static_cast<int>(gSizePresets.size()) ? gSizePresets[position] : 0;
}
Fixed GetWidthPreset(int position) {
    return position >= 1 && position < static_cast<int>(gWidthPresets.size()) ? gWidthPresets[position] : 0;
}
int GetTypeStyleEntryCount() { return gTypeStyleCount; }

bool LoadAcceleratorTables(std::int16_t k, std::int16_t keyboardFile) {
    FreeAcceleratorTables();
    const bool mac = MacKeyboardCommands();
    sys::AcceleratorHandle loaded[kTableCount] = {};
    bool ok = LoadTableSet(GetProgramResourceFile(), k, mac, loaded);
    if (!ok) ok = LoadTableSet(keyboardFile > 0 ? keyboardFile : GetProgramResourceFile(), 0, false, loaded);
    if (ok) std::memcpy(gTables, loaded, sizeof gTables);
    PublishTables();
    return ok;
}

void FreeAcceleratorTables() {
    for (sys::AcceleratorHandle& table : gTables) {
        if (table != 0) sys::DestroyAcceleratorTable(table);
        table = 0;
    }
    PublishTables();
}

sys::AcceleratorHandle GetAcceleratorTable(AcceleratorTable table) {
    switch (table) {
        case AcceleratorTable::kMain: return gTables[0];
        case AcceleratorTable::kTextStyle: return gTables[1];
        case AcceleratorTable::kLineStyle: return gTables[2];
        case AcceleratorTable::kPictureStyle: return gTables[3];
        case AcceleratorTable::kFunctionKeys: return gTables[4];
        case AcceleratorTable::kPalette: return gTables[5];
    }
    return 0;
}

void UseStyleAcceleratorTable(AcceleratorTable table) {
    MessageLoopTables tables = GetMessageLoopTables();
    tables.style = GetAcceleratorTable(table);
    SetMessageLoopTables(tables);
}

void AddShortcutsToMenus(std::int16_t) {
    // The tables held are those the keyboard's language loaded, from the
    // program with the language's offset or from the module with none: the
    // same the ids would name again.
    const bool functionKeys = SettingsReadNumber(0, kSettingPreferences, kSettingShowFKeysInMenu, 0) != 0;
    const sys::MenuHandle bar = GetMainMenuBar();
    WriteShortcuts(bar, gTables[0]);
    WriteShortcuts(GetMenuSlot(kMenuSlotTextStyle), gTables[1]);
    WriteShortcuts(GetMenuSlot(kMenuSlotLineStyle), gTables[2]);
    WriteShortcuts(GetMenuSlot(kMenuSlotPictureStyle), gTables[3]);
    if (functionKeys) WriteShortcuts(bar, gTables[4]);
}

std::string KeyNameText(const sys::AcceleratorEntry& entry) {
    std::string text;
    if (entry.flags & sys::kAcceleratorControl) text += GetIndexedString(kInterfaceWords, kCtrlWord) + "+";
    if (entry.flags & sys::kAcceleratorAlt) text += GetIndexedString(kInterfaceWords, kAltWord) + "+";
    if (entry.flags & sys::kAcceleratorShift) text += GetIndexedString(kInterfaceWords, kShiftWord) + "+";
    int character = entry.key;
    if (entry.flags & sys::kAcceleratorVirtualKey) {
        character = sys::CharacterForKey(entry.key, 0, false);
        if (character >= 'a' && character <= 'z') character -= 'a' - 'A';
    }
    if (character >= 0x20 && character != 0x7F && character < 0x100) {
        text += static_cast<char>(character);
    } else {
        std::string name = sys::GetKeyName(entry.key);
        if (name.size() > kKeyNameLimit) name.resize(kKeyNameLimit);
        text += name;
    }
    return text;
}

std::string GetMenuResourceEntryText(std::int16_t menuId, int index) {
    const sys::MenuHandle menu = LoadMenuResource(menuId);
    if (menu == 0) return {};
    std::string text;
    if (index >= 0 && index < sys::GetMenuItemCount(menu)) text = EntryText(menu, index);
    sys::DestroyMenu(menu);
    return text;
}

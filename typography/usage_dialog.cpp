#include "typography/usage_dialog.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "callbacks/callback_registry.h"
#include "callbacks/host_api_table.h"
#include "files/picture_check.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/master_page_view.h"
#include "model/measurements_requests.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/file_manager.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "plugins/include/vennar_plugin.h"
#include "shell/palette_shortcuts.h"
#include "shell/view_commands.h"
#include "system/controls/control_messages.h"
#include "system/font/font.h"
#include "system/font/font_tables.h"
#include "system/window/window.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text/text_selection_display.h"
#include "typography/apply_style_sheet.h"
#include "typography/character_dialog.h"
#include "typography/find_change.h"
#include "typography/font_lists.h"
#include "typography/font_names.h"
#include "ui/busy_cursor.h"
#include "ui/command_handlers.h"
#include "ui/control_handlers.h"
#include "ui/event_polling.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "ui/tab_control.h"
#include "ui/window_geometry.h"

namespace {

constexpr std::int16_t kStringList = 500;
constexpr std::int16_t kAlertList = 507;
constexpr std::int16_t kStylePlainSuffix = 96;  // 96 to 99: <P>, <B>, <I>, <B+I>
constexpr std::int16_t kReplaceText = 108, kShowFirstText = 109, kShowNextText = 110;
constexpr std::int16_t kNoSelectionText = 115, kSeveralText = 116;
constexpr std::int16_t kPostScriptNameText = 120, kTypeText = 121, kTrueTypeText = 122, kType1Text = 123,
                       kFileNameText = 125, kVersionText = 361, kDashText = 436;
constexpr std::int16_t kCannotFindFont = 48, kCannotIdentifyFont = 49;
constexpr std::int16_t kReplaceOneQuestion = 26, kReplaceSeveralQuestion = 27;
constexpr std::int16_t kMessageNoSuchFont = 61;  // list 502
constexpr std::int16_t kAlertReplaceFont = 513;
constexpr std::int32_t kButtonGap = 7;  // pixels below the tab control and the information
constexpr std::uint32_t kFontPageTimerMs = 100;

// Items of the Replace Font dialog.
constexpr std::int32_t kReplaceCurrentName = 6;
constexpr std::int32_t kReplaceFontPopup = 4;
constexpr std::int32_t kReplaceFontLabel = 3;

// What lives while the dialog is open, and what it remembers between openings.
struct UsageState {
    UsageOpening opening{-1, kUsageMenuFlags};
    std::uint32_t dialog = 0;
    std::uint32_t fontsPage = 0;
    std::int32_t fontsPageIndex = -1;
    std::int32_t lastPage = -1;
    bool moreInformation = false;        // as the open dialog shows it
    bool rememberedMoreInformation = false;
    // The dialog's field and button row as the template lays them out.
    sys::Rect fieldRect{};
    bool laidOut = false;
};
UsageState gUsage;
FontSearchState gSearch;
DialogEventCallback gPicturesPage = nullptr;
std::int16_t gPicturesTemplate = 0;

std::string Text(std::int16_t list, std::int16_t index) { return GetIndexedString(list, index); }

bool MissingForm() { return (gUsage.opening.flags & kUsageMissingForm) != 0; }

// Runs fn with the dialog as the current window (the buttons and the
// information field are the dialog's, the list the page's).
template <typename F>
void InWindow(std::uint32_t window, F fn) {
    if (window == 0 || PushCurrentWindow(window) != kFrameworkOk) return;
    fn();
    PopCurrentWindow();
}

bool AltHeld() { return (ModifierWord() & kModifierAlt) != 0; }

// ---- Rows -----------------------------------------------------------------------------

FontUsageKey RowKey(std::int32_t list, std::int32_t row) {
    FontUsageKey key{0, 0};
    std::int32_t length = 0;
    GetListRowData(list, row, sizeof key, &key, &length);
    return key;
}

std::string DisplayName(std::int16_t font) {
    char name[kFontDisplayNameSize] = {};
    FontNameForId(font, name);
    return name;
}

std::vector<std::int32_t> SelectedRows(std::int32_t list) {
    std::vector<std::int32_t> rows;
    std::int32_t row = -1;
    while (GetNextSelectedRow(list, row, &row) == kFrameworkOk && row >= 0) rows.push_back(row);
    return rows;
}

void SetShowButtonText(bool next) {
    InWindow(gUsage.dialog, [&] { SetDialogItemText(kUsageShowButton, Text(kStringList, next ? kShowNextText : kShowFirstText).c_str()); });
}

// ---- The dialog's layout ----------------------------------------------------------------

// Field 7 shown below the tab control with the button row below it, or
// hidden with the buttons 7 pixels below the tab control; the window takes
// the height the row needs.
void LayOutUsageDialog(bool more) {
    sys::Rect tabs{}, field{};
    if (GetControlBounds(kUsageTabs, &tabs) != kFrameworkOk) return;
    if (!gUsage.laidOut) {
        GetControlBounds(kUsageInformation, &field);
        gUsage.fieldRect = field;
        gUsage.laidOut = true;
    }
    field = gUsage.fieldRect;
    SetControlState(kUsageInformation, more ? kControlEnabled : kControlHidden);
    std::int32_t rowTop = tabs.bottom + kButtonGap;
    if (more) {
        const sys::Rect placed{field.left, rowTop, field.right, rowTop + field.Height()};
        SetControlBounds(kUsageInformation, placed, true);
        rowTop = placed.bottom + kButtonGap;
    }
    // The row is as tall as its tallest control; each sits in its middle.
    constexpr std::int32_t kRow[] = {kUsageActionButton, kUsageShowButton, kUsageMoreInformation, kUsageOkButton,
                                     kUsageCloseButton};
    std::int32_t rowHeight = 0;
    for (std::int32_t item : kRow) {
        sys::Rect r{};
        if (GetControlBounds(item, &r) == kFrameworkOk) rowHeight = std::max(rowHeight, r.Height());
    }
    for (std::int32_t item : kRow) {
        sys::Rect r{};
        if (GetControlBounds(item, &r) == kFrameworkOk) MoveControlTo(item, r.left, rowTop + (rowHeight - r.Height()) / 2, true);
    }
    const std::int32_t rowBottom = rowTop + rowHeight;
    sys::Rect outer{}, client{};
    if (GetWindowScreenRect(&outer) != kFrameworkOk || GetWindowClientRect(&client) != kFrameworkOk) return;
    const std::int32_t height = outer.Height() - client.Height() + rowBottom + kButtonGap;
    sys::WindowHandle window = 0;
    GetCurrentWindowHandle(&window);
    sys::SetWindowPosition(window, 0, 0, 0, outer.Width(), height,
                           sys::kPosNoMove | sys::kPosNoZOrder | sys::kPosNoActivate);
}

std::uint32_t CurrentPageWindow(std::int32_t* page = nullptr) {
    std::int32_t index = -1;
    std::uint32_t window = 0;
    if (GetCurrentTabPage(kUsageTabs, &index, &window) != kFrameworkOk) return 0;
    if (page) *page = index;
    return window;
}

void SendToCurrentPage(std::uint32_t event, std::intptr_t data1) {
    if (const std::uint32_t page = CurrentPageWindow()) SendDialogEvent(page, event, -1, data1, 0, nullptr);
}

std::uint32_t AddUsagePages() {
    const std::uint32_t flags = gUsage.opening.flags;
    std::uint32_t e = kFrameworkOk;
    gUsage.fontsPageIndex = -1;
    if (!(flags & (kUsagePicturesOnly | kUsageModulePagesOnly))) {
        e = AddTabPage(kUsageTabs, FontUsagePageCallback, kPositionLast, kFontUsagePageTemplate, 0);
        if (e == kFrameworkOk) gUsage.fontsPageIndex = 0;
    }
    if (e == kFrameworkOk && gPicturesPage && !(flags & kUsageModulePagesOnly))
        e = AddTabPage(kUsageTabs, gPicturesPage, kPositionLast, gPicturesTemplate, 0);
    if (e != kFrameworkOk) return e;
    if (!(flags & kUsagePicturesOnly)) {
        UsagePagesRecord record{kCallbackUsagePages, 0, kUsageTabs, flags};
        DispatchModuleCallback(kTargetEveryone, kCallbackUsagePages, &record);
    }
    return kFrameworkOk;
}

void InitialiseUsageDialog() {
    MoveCurrentWindowToStoredPlace(MissingForm() ? kUsageMissingTemplate : kUsageTemplate);
    SetCheckBoxValue(kUsageMoreInformation, gUsage.moreInformation ? 1 : 0);
    LayOutUsageDialog(gUsage.moreInformation);
    if (!MissingForm()) SetControlState(kUsageOkButton, kControlHidden);
    if (AddUsagePages() != kFrameworkOk) return;
    std::int32_t pages = 0;
    GetTabPageCount(kUsageTabs, &pages);
    if (pages == 0) {
        CloseCurrentDialog(kCloseAtOnce, 1, nullptr);
        return;
    }
    std::int32_t page = gUsage.opening.page;
    if (page < 0 || page >= pages) page = gUsage.lastPage;
    if (page < 0 || page >= pages) page = 0;
    SelectTabPage(kUsageTabs, page);
}

// The More Information check box: the field shown or hidden, the page told.
void SetMoreInformation() {
    std::int16_t value = 0;
    GetCheckBoxValue(kUsageMoreInformation, &value);
    gUsage.moreInformation = value == 1;
    LayOutUsageDialog(gUsage.moreInformation);
    SendToCurrentPage(kUsagePageMoreInformation, value);
}

}  // namespace

// ---- The dialog -------------------------------------------------------------------------

void SetPicturesUsagePage(DialogEventCallback callback, std::int16_t templateId) {
    gPicturesPage = callback;
    gPicturesTemplate = templateId;
}

bool HasPicturesUsagePage() { return gPicturesPage != nullptr; }

std::uint32_t UsageOpeningFlags() { return gUsage.opening.flags; }
std::uint32_t UsageDialogWindow() { return gUsage.dialog; }

FontSearchState& GetFontSearchState() { return gSearch; }

void RestartFontSearch() {
    gSearch.restart = true;
    gSearch.found = false;
    gSearch.ended = false;
    gSearch.spread = 1;
    gSearch.start = gSearch.end = 0;
    gSearch.item = nullptr;
}

void UsageDialogCallback(DialogEventRecord* event) {
    event->result = kEventNotHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            if (const auto* opening = reinterpret_cast<const UsageOpening*>(event->data2)) gUsage.opening = *opening;
            else gUsage.opening = {-1, kUsageMenuFlags};
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = MissingForm() ? kUsageMissingTemplate : kUsageTemplate;
            // The missing form answers an output command, which waits for it.
            answer->kind = MissingForm() ? kWindowModal : kWindowModeless;
            event->result = kEventHandled;
            return;
        }
        case kEventAfterCreation:
            GetCurrentWindowId(&gUsage.dialog);
            gUsage.fontsPage = 0;
            gUsage.laidOut = false;
            gUsage.moreInformation = gUsage.rememberedMoreInformation;
            RestartFontSearch();
            gSearch.row = -1;
            event->result = kEventHandled;
            return;
        case kEventCreateControls:
            CreatePushButton(kUsageActionButton, 0, kPushButtonDefault);
            CreatePushButton(kUsageShowButton, 0, 0);
            CreatePushButton(kUsageCloseButton, 0, 0);
            CreatePushButton(kUsageOkButton, 0, 0);
            CreateTabControl(kUsageTabs, 0);
            CreateCheckBox(kUsageMoreInformation, 0);
            event->result = kEventHandled;
            return;
        case kEventInitialise:
            InitialiseUsageDialog();
            event->result = kEventHandled;
            return;
        case kEventItemHit:
            if (event->item == kUsageActionButton) {
                SendToCurrentPage(kUsagePageAction, 0);
                event->result = kEventHandled;
            } else if (event->item == kUsageShowButton) {
                SendToCurrentPage(kUsagePageShow, 0);
                event->result = kEventHandled;
            } else if (event->item == kUsageMoreInformation) {
                SetMoreInformation();
                event->result = kEventHandled;
            } else if (event->item == kUsageOkButton && MissingForm()) {
                std::int32_t refused = 0;
                ValidateCurrentDialog(&refused);
                if (refused) return;
                SendToCurrentPage(kUsagePageOk, 0);
                CloseCurrentDialog(kCloseAtOnce, 2, nullptr);
                event->result = kEventHandled;
            } else if (event->item == kUsageOkButton) {
                // Outside the missing form the button is a page's own.
                SendToCurrentPage(kUsagePageOk, 0);
                event->result = kEventHandled;
            }
            return;
        case 14:
            if (TextBoxRecord* box = CurrentTextBox) {
                const StoryRecord* story = DerefStory(GetBoxStory(box));
                if (story && story->selectionDisplayCount <= 0) ShowTextSelection(box);
            }
            return;
        case kUsageTabRequest: {
            std::int32_t page = -1;
            CurrentPageWindow(&page);
            if (page == static_cast<std::int32_t>(event->data1)) {
                CloseCurrentDialog(kCloseAtOnce, 1, nullptr);
            } else {
                std::int32_t pages = 0;
                GetTabPageCount(kUsageTabs, &pages);
                if (event->data1 >= 0 && event->data1 < pages) SelectTabPage(kUsageTabs, static_cast<std::int32_t>(event->data1));
            }
            event->result = kEventHandled;
            return;
        }
        case kEventWindowEnds: {
            StoreWindowData(static_cast<std::uint32_t>(MissingForm() ? kUsageMissingTemplate : kUsageTemplate), PackedCurrentWindowPlace());
            if (!MissingForm()) {
                std::int32_t page = -1;
                if (CurrentPageWindow(&page) || page >= 0) gUsage.lastPage = page;
                gUsage.rememberedMoreInformation = gUsage.moreInformation;
            }
            gUsage.dialog = 0;
            gUsage.fontsPage = 0;
            event->result = kEventHandled;
            return;
        }
        default: return;
    }
}

bool OpenUsageDialog(const UsageOpening& opening) {
    if (!CurrentDocument || CurrentDocumentSlot < 0) return false;
    if (const std::uint32_t open = GetShortcutWindowId(kShortcutUsageDialog)) {
        if (opening.page >= 0) SendDialogEvent(open, kUsageTabRequest, -1, opening.page, 0, nullptr);
        return true;
    }
    return OpenShortcutWindow(kShortcutUsageDialog, reinterpret_cast<std::intptr_t>(&opening));
}

namespace {

void UsageMenuCommand(std::uint16_t, CommandOutcome*) {
    if (!OpenUsageDialog({-1, kUsageMenuFlags})) SystemBeep();
}

}  // namespace

void InstallUsageDialog() {
    SetShortcutWindowCallback(kShortcutUsageDialog, UsageDialogCallback);
    // The picture checks of opening and reverting show the Pictures page
    // alone (told when a module opened the document in mode 3).
    SetPictureUsageOpener([](bool modeThree) {
        OpenUsageDialog({-1, kUsagePictureCheckFlags | (modeThree ? kUsageMissingForm : 0u)});
    });
    RegisterCommandHandler(kCommandUsage, kCommandUsage, UsageMenuCommand, false, true);
}

std::uint32_t OpenUsageDialogForModule(std::intptr_t parameter, std::uint32_t* windowId) {
    if (!windowId) return kFrameworkNullResult;
    *windowId = 0;
    if (!CurrentDocument || CurrentDocumentSlot < 0) return kFrameworkNoWindow;
    if (!GetShortcutWindowId(kShortcutUsageDialog) && !OpenShortcutWindow(kShortcutUsageDialog, parameter))
        return kFrameworkNoWindow;
    *windowId = GetShortcutWindowId(kShortcutUsageDialog);
    return kFrameworkOk;
}

void RegisterUsageHostFunctions() {
    RegisterHostFunction(kHostOpenUsageDialog, HostAddress<&OpenUsageDialogForModule>());
}

// ---- Rows and the list ------------------------------------------------------------------

std::uint16_t UsageFlagOfStyle(std::uint16_t typeStyle) {
    return static_cast<std::uint16_t>(1u << (typeStyle & (kStyleBold | kStyleItalic)));
}

std::uint16_t StyleOfUsageFlag(std::uint16_t flag) {
    switch (flag) {
        case kUsageBold: return kStyleBold;
        case kUsageItalic: return kStyleItalic;
        case kUsageBoldItalic: return kStyleBold | kStyleItalic;
        default: return 0;
    }
}

std::string FontUsageRowText(FontUsageKey key) {
    std::int16_t suffix = kStylePlainSuffix;
    if (key.style == kUsageBold) suffix = kStylePlainSuffix + 1;
    else if (key.style == kUsageItalic) suffix = kStylePlainSuffix + 2;
    else if (key.style == kUsageBoldItalic) suffix = kStylePlainSuffix + 3;
    return DisplayName(key.font) + Text(kStringList, suffix);
}

std::int32_t FindOrInsertFontRow(std::int32_t list, FontUsageKey key, std::int32_t* selected) {
    const std::string name = DisplayName(key.font);
    std::int32_t count = 0;
    GetListRowCount(list, &count);
    auto compare = [&](std::int32_t row) {
        const FontUsageKey other = RowKey(list, row);
        const int byName = CompareSystemText(name.c_str(), DisplayName(other.font).c_str());
        if (byName != 0) return byName;
        return key.style == other.style ? 0 : (key.style < other.style ? -1 : 1);
    };
    // Rows of one name are ordered by flag, so one search finds the place.
    std::int32_t low = 0, high = count;
    while (low < high) {
        const std::int32_t middle = (low + high) / 2;
        const int c = compare(middle);
        if (c == 0) return middle;
        if (c < 0) high = middle;
        else low = middle + 1;
    }
    const std::string text = FontUsageRowText(key);
    if (InsertListRowWithText(list, low == count ? kPositionLast : low, -1, text.c_str()) != kFrameworkOk) return -1;
    SetListRowData(list, low, sizeof key, &key);
    if (selected && *selected >= 0 && low <= *selected) ++*selected;
    return low;
}

// Every character format of the document's text, run by run, story by
// story (a story is visited from its first box); the runs are read again
// after each visit, which may move the story's blocks.
void ForEachDocumentTextFormat(const std::function<void(const CharFormatRecord&)>& visit) {
    const std::int16_t spreads = CountViewSpreads();
    for (std::int16_t i = 1; i <= spreads; i++) {
        SpreadRecord* spread = GetSpreadByIndex(i);
        if (!spread) continue;
        for (ItemRecord* item = ItemAt(spread->next); item && item->kind != kItemSpread; item = ItemAt(item->next)) {
            if (ItemAt(item->spread) != spread) break;
            TextBoxRecord* box = item->kind == kItemTextBox ? AsTextBox(item) : nullptr;
            if (!box || ItemAt(box->previousBox)) continue;
            Handle story = GetBoxStory(box);
            const StoryRecord* record = DerefStory(story);
            const TextRunEntry* runs = GetCharRuns(story);
            for (std::int32_t r = 0; record && runs && r < record->charRunCount; r++) {
                CharFormatRecord format{};
                if (!GetCharFormatRecord(CurrentDocumentSlot, runs[r].format, &format)) continue;
                visit(format);
                runs = GetCharRuns(story);
                record = DerefStory(story);
            }
        }
    }
}

std::vector<FontUsageKey> CollectDocumentFontUsage() {
    std::vector<FontUsageKey> keys;
    if (!CurrentDocument || CurrentDocumentSlot < 0) return keys;
    const std::int16_t spreads = CountViewSpreads();
    for (std::int16_t i = 1; i <= spreads; i++)
        if (SpreadRecord* spread = GetSpreadByIndex(i)) SyncEmptyStoryRuns(static_cast<ItemRecord*>(spread));
    CompactCharFormatsIn(CurrentDocumentSlot);
    std::map<std::int16_t, std::uint16_t> flags;
    ForEachDocumentTextFormat([&](const CharFormatRecord& format) {
        if (format.attributes.font == kNoFontId) return;  // 65535: no font
        flags[format.attributes.font] |= UsageFlagOfStyle(format.attributes.style);
    });
    for (const auto& [font, set] : flags)
        for (std::uint16_t flag : {kUsagePlain, kUsageBold, kUsageItalic, kUsageBoldItalic})
            if (set & flag) keys.push_back({font, flag});
    return keys;
}

void FillFontUsageList(std::int32_t list) {
    DeleteAllListRows(list);
    const std::vector<FontUsageKey> keys = CollectDocumentFontUsage();
    SetListRedraw(list, false);
    for (const FontUsageKey& key : keys) FindOrInsertFontRow(list, key, nullptr);
    SetListRedraw(list, true);
}

// ---- Information ------------------------------------------------------------------------

namespace {

void AddLine(std::string& text, const std::string& label, const std::string& value) {
    if (!text.empty()) text += "\r\n";
    text += label;
    if (!value.empty()) text += " " + value;
}

// The label texts end in a space of their own ("File Name: "); the line
// takes one space between label and value.
std::string Label(std::int16_t index) {
    std::string label = Text(kStringList, index);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return label;
}

std::uint16_t BigEndian16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

}  // namespace

std::string Type1VersionText(const char* path) {
    std::int16_t reference = 0;
    if (!path || !*path || OpenFileReference(0, 0, path, 1, &reference) != 0) return Text(kStringList, kDashText);
    std::uint8_t head[66] = {};
    std::int32_t count = sizeof head;
    const FileError error = ReadFromFile(reference, &count, head);
    CloseFileReference(reference);
    if (error != 0 || count != static_cast<std::int32_t>(sizeof head)) return Text(kStringList, kDashText);
    return std::to_string(head[1]) + "." + std::to_string(head[0]);
}

std::string TrueTypeVersionText(std::int16_t font) {
    const std::string dash = Text(kStringList, kDashText);
    char family[kFontFamilyNameSize] = {};
    GetFontNameByNumber(font, family);
    if (!family[0]) return dash;
    std::vector<std::uint8_t> table;
    if (!sys::ReadFontTable(family, false, false, sys::MakeFontTableTag('n', 'a', 'm', 'e'), table)) return dash;
    // The sixth name record, whatever its name id.
    constexpr std::size_t kRecord = 6 + 5 * 12;
    if (table.size() < kRecord + 12) return dash;
    const std::uint16_t storage = BigEndian16(table, 4);
    const std::uint16_t platform = BigEndian16(table, kRecord);
    const std::uint16_t length = BigEndian16(table, kRecord + 8);
    const std::uint16_t offset = BigEndian16(table, kRecord + 10);
    const std::size_t at = static_cast<std::size_t>(storage) + offset;
    if (at > table.size() || length > table.size() - at) return dash;
    std::string version;
    if (platform == 0 || platform == 3) {
        for (std::size_t i = 0; i + 1 < length; i += 2) {
            const char32_t c = static_cast<char32_t>((table[at + i] << 8) | table[at + i + 1]);
            const std::uint8_t ansi = sys::UnicodeToCodePage1252(c);
            version += static_cast<char>(ansi ? ansi : '?');
        }
    } else if (platform == 1 || platform == 2) {
        version.assign(reinterpret_cast<const char*>(table.data() + at), length);
    }
    if (version.size() > 127) version.resize(127);
    return version.empty() ? dash : version;
}

std::string FontInformationText(FontUsageKey key) {
    std::string text;
    const std::string dash = Text(kStringList, kDashText);
    char family[kFontFamilyNameSize] = {};
    GetFontNameByNumber(key.font, family);
    if (!family[0]) {
        FontNameEntry entry;
        const bool known = CurrentDocument && FindFontEntry(CurrentDocument->fontNameTables[0], kNoHandle, key.font, &entry, nullptr);
        AddLine(text, Text(kAlertList, known && entry.familyName[0] ? kCannotFindFont : kCannotIdentifyFont), "");
        if (known && entry.postScriptName[0]) AddLine(text, Label(kPostScriptNameText), entry.postScriptName);
        return text;
    }
    char name[kFontStyleNameSize] = {};
    char file[1024] = {};
    const std::int16_t slot = GetFontStyleFace(key.font, static_cast<std::int16_t>(StyleOfUsageFlag(key.style)), name, file);
    const std::uint16_t technology = GetFontTechnology(static_cast<std::uint16_t>(key.font));
    std::string path = file;
    // Faces registered by name only are found in the fonts folder.
    if (technology == kFontTechnologyTrueType && !path.empty() && path[0] != '/') {
        char folder[1024] = {};
        if (GetFontsFolder(folder, sizeof folder)) path = std::string(folder) + "/" + path;
    }
    std::string type = dash;
    if (technology == kFontTechnologyTrueType) type = Text(kStringList, kTrueTypeText);
    else if (technology == kFontTechnologyType1) type = Text(kStringList, kType1Text);
    std::string version = dash;
    if (slot >= 0 && technology == kFontTechnologyTrueType) version = TrueTypeVersionText(key.font);
    else if (slot >= 0 && technology == kFontTechnologyType1) version = Type1VersionText(path.c_str());
    AddLine(text, Label(kPostScriptNameText), name[0] ? name : dash);
    AddLine(text, Label(kFileNameText), path.empty() ? dash : path);
    AddLine(text, Text(kStringList, kTypeText), type);
    AddLine(text, Label(kVersionText), version.empty() ? dash : version);
    return text;
}

namespace {

// The information field of the dialog for the page's list: -2 none, -3
// several, -4 blank, else the row.
void IdentifyFont(std::int32_t list, std::int32_t row) {
    std::string text;
    if (row == kUsageNoSelection) text = Text(kStringList, kNoSelectionText);
    else if (row == kUsageSeveralRows) text = Text(kStringList, kSeveralText);
    else if (row >= 0) text = FontInformationText(RowKey(list, row));
    InWindow(gUsage.dialog, [&] { SetDialogItemText(kUsageInformation, text.c_str()); });
}

void UpdateFontUsageButtons(std::int32_t list) {
    const std::vector<std::int32_t> rows = SelectedRows(list);
    InWindow(gUsage.dialog, [&] {
        SetControlState(kUsageActionButton, rows.empty() ? kControlDisabled : kControlEnabled);
        SetControlState(kUsageShowButton, rows.size() == 1 ? kControlEnabled : kControlDisabled);
    });
    if (!gUsage.moreInformation) return;
    IdentifyFont(list, rows.empty() ? kUsageNoSelection : rows.size() > 1 ? kUsageSeveralRows : rows[0]);
}

// The row of the current text box's selection when its font and its type
// style are each one over the whole selection (the row has the style's low
// bits).
bool SelectionKey(FontUsageKey* key) {
    TextBoxRecord* box = CurrentItem && CurrentItem->kind == kItemTextBox ? AsTextBox(CurrentItem) : nullptr;
    Handle story = box ? GetBoxStory(box) : kNoHandle;
    if (!story) return false;
    CharAttributeSet set{};
    const std::int32_t font = GetCharAttribute(story, 1, &set, false);
    const std::int32_t shared = GetCharAttribute(story, 2, &set, false);
    const std::int32_t either = GetCharAttribute(story, 2, &set, true);
    // The whole type style must be one, not only its bold and italic bits.
    if (font < 0 || font == 0xFFFF || shared < 0 || shared != either) return false;
    *key = {static_cast<std::int16_t>(font), UsageFlagOfStyle(static_cast<std::uint16_t>(shared))};
    return true;
}

// Alt held: "Show First"; otherwise "Show Next" once a search has found
// something, and the label as it is when none has.
void ShowButtonForSearch() {
    if (AltHeld()) SetShowButtonText(false);
    else if (gSearch.found && !gSearch.ended) SetShowButtonText(true);
}

void ShowSelectedOccurrence() {
    std::vector<std::int32_t> rows = SelectedRows(kFontUsageList);
    if (rows.size() != 1) return;
    if (AltHeld() || gSearch.row != rows[0]) RestartFontSearch();
    gSearch.row = rows[0];
    std::int32_t start = 0, end = 0;
    ShowNextFontOccurrence(RowKey(kFontUsageList, rows[0]), &start, &end);
    SetShowButtonText(!AltHeld());
}

}  // namespace

// ---- The Fonts page ---------------------------------------------------------------------

void FontUsagePageCallback(DialogEventRecord* event) {
    event->result = kEventNotHandled;
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kFontUsagePageTemplate;
            event->result = kEventHandled;
            return;
        case kEventAfterCreation:
            GetCurrentWindowId(&gUsage.fontsPage);
            return;
        case kEventCreateControls:
            CreateListBoxControl(kFontUsageList, kListMultipleSelection, nullptr);
            event->result = kEventHandled;
            return;
        case kEventInitialise: {
            FillFontUsageList(kFontUsageList);
            FontUsageKey key{};
            std::int32_t row = -1, count = 0;
            GetListRowCount(kFontUsageList, &count);
            if (SelectionKey(&key)) row = FindOrInsertFontRow(kFontUsageList, key, nullptr);
            else if (count > 0) row = 0;
            SelectListRow(kFontUsageList, row);
            ScrollListToSelection(kFontUsageList);
            std::uint32_t timer = 0;
            StartWindowTimer(kFontPageTimerMs, 0, &timer);
            InWindow(gUsage.dialog, [] { SetDialogItemText(kUsageActionButton, Text(kStringList, kReplaceText).c_str()); });
            SetShowButtonText(false);
            RestartFontSearch();
            gSearch.row = row;
            event->result = kEventHandled;
            return;
        }
        case kEventItemHit:
            if (event->item != kFontUsageList) return;
            if (event->data1 == kHitSelectionChanged) {
                UpdateFontUsageButtons(kFontUsageList);
                const std::vector<std::int32_t> rows = SelectedRows(kFontUsageList);
                const std::int32_t row = rows.size() == 1 ? rows[0] : -1;
                if (row != gSearch.row) {
                    RestartFontSearch();
                    gSearch.row = row;
                    SetShowButtonText(false);
                }
                event->result = kEventHandled;
            } else if (event->data1 == kHitDoubleClick && (ModifierWord() & (kModifierAlt | kModifierShift | kModifierControl)) == 0) {
                SendDialogEvent(0, kUsagePageAction, -1, 0, 0, nullptr);
                event->result = kEventHandled;
            }
            return;
        case 22:  // shown
            InWindow(gUsage.dialog, [] { SetDialogItemText(kUsageActionButton, Text(kStringList, kReplaceText).c_str()); });
            SetShowButtonText(gSearch.found && !gSearch.ended);
            UpdateFontUsageButtons(kFontUsageList);
            return;
        case 23:  // hidden
            if (gUsage.moreInformation) InWindow(gUsage.dialog, [] { SetDialogItemText(kUsageInformation, ""); });
            return;
        case kEventTimer:
        case kEventModifiersChanged: {
            std::uint32_t current = 0;
            InWindow(gUsage.dialog, [&] { current = CurrentPageWindow(); });
            if (current == gUsage.fontsPage && current != 0) ShowButtonForSearch();
            if (event->event == kEventTimer) UpdateFontUsageButtons(kFontUsageList);
            return;
        }
        case kUsagePageAction: {
            if (SelectedRows(kFontUsageList).empty()) return;
            if (!CurrentDocument || CurrentDocumentSlot < 0) {
                SystemBeep();
                event->result = kEventHandled;
                return;
            }
            std::uint32_t opened = 0;
            OpenDialogFromCallback(ReplaceFontDialogCallback, static_cast<std::intptr_t>(gUsage.fontsPage), &opened);
            event->result = kEventHandled;
            return;
        }
        case kUsagePageShow:
            ShowSelectedOccurrence();
            event->result = kEventHandled;
            return;
        case kUsagePageMoreInformation:
            if (event->data1) UpdateFontUsageButtons(kFontUsageList);
            event->result = kEventHandled;
            return;
        case kEventWindowEnds:
            gUsage.fontsPage = 0;
            return;
        default: return;
    }
}

// ---- Finding and replacing ----------------------------------------------------------------

TextBoxRecord* ShowNextFontOccurrence(FontUsageKey key, std::int32_t* outStart, std::int32_t* outEnd) {
    FindAttributeCriteria criteria;
    criteria.font = key.font;
    criteria.style = StyleOfUsageFlag(key.style);
    criteria.styleCare = kStyleBold | kStyleItalic;
    criteria.mask = kCriterionFont | kCriterionStyle;
    if (gSearch.restart) {
        gSearch.spread = 1;
        gSearch.item = nullptr;
        gSearch.start = gSearch.end = 0;
        gSearch.ended = false;
    }
    TextBoxRecord* box = nullptr;
    std::int32_t start = 0, end = 0;
    const std::int16_t spreads = CountViewSpreads();
    while (!gSearch.ended && gSearch.spread <= spreads) {
        SpreadRecord* spread = GetSpreadByIndex(gSearch.spread);
        ItemRecord* first = spread ? ItemAt(spread->next) : nullptr;
        bool found = false;
        if (first && first->kind != kItemSpread) {
            box = MatchTextAttributes(first, criteria, true, &gSearch.start, &gSearch.end, &gSearch.restart, &gSearch.item,
                                      false, &found, &start, &end);
        }
        if (box && found) break;
        box = nullptr;
        // The next spread is searched from its start.
        gSearch.spread++;
        gSearch.restart = true;
        gSearch.start = gSearch.end = 0;
    }
    gSearch.restart = false;
    if (!box) {
        if (!gSearch.replaceAll) SystemBeep();
        gSearch.ended = true;
        gSearch.found = false;
        return nullptr;
    }
    gSearch.found = true;
    gSearch.start = start;
    gSearch.end = end;
    if (outStart) *outStart = start;
    if (outEnd) *outEnd = end;
    UseCurrentDocumentPort();
    if (CurrentTool != kToolContent) ChangeCurrentTool(kToolContent, 0);
    if (CurrentItem != box) {
        if (TextBoxRecord* old = CurrentTextBox) {
            const StoryRecord* left = DerefStory(GetBoxStory(old));
            if (left && left->selectionDisplayCount > 0) HideTextSelection(old);
        }
        if (CurrentDocument && CurrentDocument->masterView) {
            const SpreadRecord* spread = SpreadAt(box->spread);
            for (std::int16_t i = 1; i <= CountViewSpreads(); i++) {
                if (GetSpreadByIndex(i) != spread) continue;
                if (CurrentDocument->shownMasterPage != static_cast<std::uint16_t>(i)) RequestMasterPageView(i, true);
                break;
            }
        }
        SelectItem(box);
        AdjustMenus(0);
    }
    CurrentTextBox = box;
    Handle story = GetBoxStory(box);
    if (gSearch.replaceAll) {
        SetStorySelection(story, start, end);
        return box;
    }
    ScrollTextRangeIntoView(box, start, end);
    const StoryRecord* record = DerefStory(story);
    const bool shown = record && record->selectionDisplayCount > 0;
    if (shown) HideTextSelection(box);
    SetStorySelection(story, start, end);
    if (shown) ShowTextSelection(box);
    UpdateMeasurements(kMeasureCurrentItem);
    return box;
}

void ReplaceFontEverywhere(FontUsageKey key, std::int16_t newFont) {
    // The dialog stays open when the last document closes.
    if (!CurrentDocument || CurrentDocumentSlot < 0) return;
    SetCursorById(-1);
    gSearch.replaceAll = true;
    RestartFontSearch();
    TextBoxRecord* last = nullptr;
    std::int32_t lastStart = 0, lastEnd = 0;
    std::int32_t start = 0, end = 0;
    while (TextBoxRecord* box = ShowNextFontOccurrence(key, &start, &end)) {
        Handle story = GetBoxStory(box);
        const StoryRecord* record = DerefStory(story);
        if (record && !(record->flagsWord & kStoryHiddenBySuppression)) {
            SetSelectionCharAttribute(-101, newFont);
            NoteStoryTextChange(story, start, end - start, kChangeRestyle);
            if (DerefStory(story)->length == 0) SyncEmptyStoryRuns(story);
        }
        last = box;
        lastStart = start;
        lastEnd = end;
    }
    gSearch.replaceAll = false;
    RestartFontSearch();
    ReflowChangedText(0);
    if (last) {
        if (CurrentItem != last) SelectItem(last);
        CurrentTextBox = last;
        ScrollTextRangeIntoView(last, lastStart, lastEnd);
        SetStorySelection(GetBoxStory(last), lastStart, lastEnd);
        UpdateMeasurements(kMeasureCurrentItem);
    }
    RefreshCursorUnderMouse();
}

// ---- Replace Font -------------------------------------------------------------------------

namespace {

std::uint32_t gReplacePage = 0;

std::string FieldText(std::int32_t item) {
    char text[256] = {};
    GetDialogItemText(item, text, sizeof text);
    return text;
}

// The pop-up's entry of the name, without regard to case; empty when none.
std::string PopupEntry(const std::string& name) {
    std::int32_t count = 0;
    GetComboFieldRow(kReplaceFontPopup, -1, nullptr, nullptr, &count);
    for (std::int32_t i = 0; i < count; ++i) {
        std::string entry;
        std::int32_t number = 0;
        if (GetComboFieldRow(kReplaceFontPopup, i, &entry, &number, nullptr) != kFrameworkOk) continue;
        if (CompareSystemTextNoCase(entry.c_str(), name.c_str()) == 0) return entry;
    }
    return {};
}

bool ConfirmReplace(const std::vector<FontUsageKey>& keys, const std::string& newName) {
    if (keys.size() == 1) {
        const std::string suffix = FontUsageRowText({keys[0].font, keys[0].style}).substr(DisplayName(keys[0].font).size());
        if (DisplayName(keys[0].font) == newName) return true;
        const std::string current = FontUsageRowText(keys[0]);
        const std::string replacement = newName + suffix;
        SetMessageParams(kUnitText, 0, reinterpret_cast<std::intptr_t>(current.c_str()),
                         reinterpret_cast<std::intptr_t>(replacement.c_str()), 0);
        SetAlertTextsFromList(0, kReplaceOneQuestion, 0, 0);
    } else {
        SetMessageParams(kUnitText, 0, reinterpret_cast<std::intptr_t>(newName.c_str()), 0, 0);
        SetAlertTextsFromList(0, kReplaceSeveralQuestion, 0, 0);
    }
    return AlertWithWarningIcon(kAlertReplaceFont, nullptr) == kAlertButtonOk;
}

void ReplaceSelectedRows(std::int16_t newFont, const std::string& newName) {
    std::int32_t reached = -1;
    InWindow(gReplacePage, [&] {
        std::vector<std::int32_t> rows = SelectedRows(kFontUsageList);
        while (!rows.empty()) {
            const std::int32_t row = rows[0];
            const FontUsageKey key = RowKey(kFontUsageList, row);
            reached = row;
            if (DisplayName(key.font) == newName) break;
            ReplaceFontEverywhere(key, newFont);
            std::int32_t at = row;
            std::int32_t target = FindOrInsertFontRow(kFontUsageList, {newFont, key.style}, &at);
            DeleteListRow(kFontUsageList, at);
            if (target > at) target--;
            reached = target;
            rows = SelectedRows(kFontUsageList);
        }
        SelectListRow(kFontUsageList, reached);
        ScrollListToSelection(kFontUsageList);
        UpdateFontUsageButtons(kFontUsageList);
        InvalidateControl(kFontUsageList, true);
    });
}

}  // namespace

void ReplaceFontDialogCallback(DialogEventRecord* event) {
    event->result = kEventNotHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            gReplacePage = static_cast<std::uint32_t>(event->data2);
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kReplaceFontTemplate;
            answer->kind = kWindowModal;
            event->result = kEventHandled;
            return;
        }
        case kEventCreateControls:
            CreateComboField(0, 0, 0, kUnitText, 0, 0, 0, kReplaceFontPopup, kReplaceFontLabel, 0, nullptr);
            event->result = kEventHandled;
            return;
        case kEventInitialise: {
            MoveCurrentWindowToStoredPlace(kReplaceFontTemplate);
            std::string current;
            InWindow(gReplacePage, [&] {
                const std::vector<std::int32_t> rows = SelectedRows(kFontUsageList);
                if (rows.size() == 1) current = FontUsageRowText(RowKey(kFontUsageList, rows[0]));
                else if (rows.size() > 1) current = Text(kStringList, kSeveralText);
            });
            SetDialogItemText(kReplaceCurrentName, current.c_str());
            // The installed fonts, numbered as the font list numbers them.
            FillFontPopup(kReplaceFontPopup, true);
            SetComboFieldValue(kReplaceFontPopup, nullptr, 0, 0);
            event->result = kEventHandled;
            return;
        }
        case kEventValidate: {
            std::string typed;
            for (char c : FieldText(kReplaceFontPopup))
                if (static_cast<unsigned char>(c) >= 0x20) typed += c;
            const std::string name = PopupEntry(typed);
            if (name.empty()) {
                PostControlError(kMessageNoSuchFont, 0, kReplaceFontPopup, nullptr);
                event->result = kEventRefused;
                return;
            }
            std::vector<FontUsageKey> keys;
            InWindow(gReplacePage, [&] {
                for (std::int32_t row : SelectedRows(kFontUsageList)) keys.push_back(RowKey(kFontUsageList, row));
            });
            if (keys.empty() || !ConfirmReplace(keys, name)) {
                sys::WindowHandle dialog = 0;
                GetCurrentWindowHandle(&dialog);
                sys::SendDialogItemMessage(dialog, kReplaceFontPopup, sys::kComboSetEditSel, 0, 0xFFFF0000);
                event->result = kEventRefused;
                return;
            }
            return;
        }
        case kEventAccept: {
            std::string name = PopupEntry(FieldText(kReplaceFontPopup));
            std::int16_t number = 0;
            FindFontNumberByName(name.c_str(), &number);
            if (number > 0) ReplaceSelectedRows(number, name);
            event->result = kEventHandled;
            return;
        }
        case kEventWindowEnds:
            StoreWindowData(static_cast<std::uint32_t>(kReplaceFontTemplate), PackedCurrentWindowPlace());
            if (TextBoxRecord* box = CurrentTextBox) {
                const StoryRecord* story = DerefStory(GetBoxStory(box));
                if (story && story->selectionDisplayCount <= 0) ShowTextSelection(box);
            }
            event->result = kEventHandled;
            return;
        default: return;
    }
}

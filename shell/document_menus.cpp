#include "shell/document_menus.h"
#include "shell/language_switch.h"

#include "editing/dash_styles.h"
#include "editing/frame_styles.h"
#include "files/append/append_commit.h"
#include "files/append/append_dialogs.h"
#include "files/append/append_merge.h"
#include "files/text/rtf_reader.h"
#include "shell/screen_invalidation.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "geometry/stroke/dash_stripe.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/master_pages.h"
#include "model/selection.h"
#include "model/text_records.h"
#include "platform/four_char_code.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "text/current_format.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_formats.h"
#include "typography/default_para_styles.h"
#include "typography/hjs_dialog.h"
#include "typography/paragraph_panes.h"
#include "typography/style_edit.h"
#include "ui/menu_handle_table.h"
#include "ui/menu_utilities.h"
#include "ui/owner_drawn_menus.h"

namespace {

constexpr std::int16_t kNotBuilt = -1;
constexpr std::int16_t kInterfaceList = 500;
constexpr std::int16_t kStringAutoLeading = 48;
constexpr std::int16_t kStringShortcutF = 187;
constexpr std::int16_t kStringCtrl = 189;
constexpr std::int16_t kStringShift = 190;
constexpr std::int16_t kStringAlt = 191;
constexpr std::int16_t kStringKeypad = 192;
// Measurements of leading: points with their unit.
constexpr std::int16_t kLeadingFormat = 110;

struct Built {
    std::int16_t lineStyle = kNotBuilt;
    std::int16_t color = kNotBuilt;
    std::int16_t styleSheets = kNotBuilt;
};
Built gBuilt;
std::vector<std::int16_t> gColorIds;
std::vector<std::int16_t> gParagraphPositions{0}, gCharacterPositions{0};
char gNameBuffer[256] = {};

std::int16_t Remembered(std::int16_t slot) { return slot == kDefaultsSlot ? kNotBuilt : slot; }

void DeleteAllEntries(sys::MenuHandle menu) {
    while (sys::GetMenuItemCount(menu) > 0) sys::DeleteMenuItem(menu, 0, sys::kMenuByPosition);
}

DocumentRecord* SlotRecord(std::int16_t slot) {
    DocumentRecord* record = slot >= 0 ? GetDocumentRecord(slot) : nullptr;
    return record && record->self ? record : nullptr;
}

// A None colour belongs to a solid line that is not a text path being typed in.
bool WantsNoneColor() {
    const ItemRecord* item = CurrentItem;
    if (!item || !ShapeInMask(item->shape, kLineShapeMask) || item->frameStyle != kSolidDashStyleId) return false;
    return !(item->kind == kItemTextBox && CurrentTool == kToolContent);
}

std::string ListString(std::int16_t index) { return GetIndexedString(kInterfaceList, index); }

// Calls visit with the format of every character run that overlaps the
// selection of the story.
template <typename Visit>
void ForSelectedRuns(Handle story, Visit visit) {
    const StoryRecord* s = DerefStory(story);
    const TextRunEntry* runs = s ? GetCharRuns(story) : nullptr;
    if (!runs) return;
    const std::int32_t from = std::min(s->selectionStart, s->selectionEnd);
    const std::int32_t to = std::max(s->selectionStart, s->selectionEnd);
    std::int32_t start = 0;
    for (std::int32_t i = 0; i < s->charRunCount && start < to; i++) {
        const std::int32_t end = start + runs[i].length;
        if (end > from) {
            CharFormatRecord format{};
            if (GetCharFormatRecord(CurrentDocumentSlot, runs[i].format, &format)) visit(format.attributes);
        }
        start = end;
        runs = GetCharRuns(story);  // the table may move while formats are read
        s = DerefStory(story);
    }
}

void CheckByNumber(sys::MenuHandle menu, std::int32_t base, std::int32_t current) {
    const int count = menu ? sys::GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; i++) {
        const std::int32_t id = sys::GetMenuItemId(menu, i);
        sys::CheckMenuItem(menu, static_cast<std::uint32_t>(i),
                           sys::kMenuByPosition | (id - base == current ? sys::kMenuChecked : sys::kMenuUnchecked));
    }
}

}  // namespace

bool RebuildLineStyleMenu(std::int16_t slot) {
    if (slot == gBuilt.lineStyle) return false;
    const sys::MenuHandle menu = GetMenuSlot(kMenuSlotLineStyleList);
    if (menu) DeleteAllEntries(menu);
    if (slot != kNotBuilt && menu) {
        Handle list = kNoHandle;
        bool own = false;
        if (slot >= 0) {
            if (DocumentRecord* record = SlotRecord(slot)) list = record->dashStyles;
        } else {
            own = AcquireDashStyleList(&list);
        }
        const std::int32_t count = list != kNoHandle ? GetHandleSize(list) / static_cast<std::int32_t>(sizeof(DashStyleRecord)) : 0;
        for (std::int32_t i = 0; i < count; i++) {
            const std::uint16_t id = DerefHandleAs<DashStyleRecord>(list)[i].id;
            AppendMenuEntry(menu, kMenuEntryOwnerDrawn, kCommandFirstLineStyle + static_cast<std::uint64_t>(i), nullptr,
                            id);
        }
        if (own) ReleaseDashStyleList(list);
        SplitOverlongMenu(menu, 0);
    }
    gBuilt.lineStyle = Remembered(slot);
    return true;
}

bool RebuildColorMenu(std::int16_t slot) {
    const bool none = WantsNoneColor();
    const bool startsWithNone = !gColorIds.empty() && gColorIds[0] == kColorNoneId;
    if (slot == gBuilt.color && (gColorIds.empty() || startsWithNone == none)) return false;
    const sys::MenuHandle menu = GetMenuSlot(kMenuSlotColor);
    if (menu) DeleteAllEntries(menu);
    gColorIds.clear();
    Handle list = kNoHandle;
    if (slot >= 0) {
        if (DocumentRecord* record = SlotRecord(slot)) list = record->colorList;
    }
    if (none) {
        gColorIds.push_back(kColorNoneId);
        if (menu) AppendMenuEntry(menu, kMenuEntryOwnerDrawn, kCommandFirstColor, nullptr,
                                  static_cast<std::uint64_t>(static_cast<std::int64_t>(kColorNoneId)));
    }
    // A negative slot lists the colours of the list in use without a document.
    if (list != kNoHandle || slot < 0) {
        for (ColorId id = GetFirstColorId(list, 0); !(id & kColorIdEndBit); id = GetNextColorId(list, 0, id)) {
            const auto k = static_cast<std::uint64_t>(gColorIds.size());
            gColorIds.push_back(static_cast<std::int16_t>(id));
            if (menu) AppendMenuEntry(menu, kMenuEntryOwnerDrawn, kCommandFirstColor + k, nullptr, id);
        }
    }
    if (menu) SplitOverlongMenu(menu, 0);
    gBuilt.color = Remembered(slot);
    return true;
}

bool RebuildStyleSheetMenus(std::int16_t slot) {
    if (slot == gBuilt.styleSheets) return false;
    const sys::MenuHandle paragraph = GetMenuSlot(kMenuSlotParagraphStyleSheet);
    const sys::MenuHandle character = GetMenuSlot(kMenuSlotCharacterStyleSheet);
    for (sys::MenuHandle menu : {paragraph, character}) {
        if (!menu) continue;
        for (int i = sys::GetMenuItemCount(menu) - 1; i >= 1; i--)
            sys::DeleteMenuItem(menu, static_cast<std::uint32_t>(i), sys::kMenuByPosition);
    }
    gParagraphPositions.assign(1, 0);
    gCharacterPositions.assign(1, 0);
    if (slot == kDefaultsSlot) {
        if (Handle defaults = LoadDefaultParaStyles(false, false); defaults != kNoHandle) {
            if (paragraph) AddStyleSheetMenuEntries(paragraph, defaults);
            ReleaseDefaultParaStyles(defaults, false, false);
        }
        if (Handle styles = LoadResourceByType(MakeFourCharCode("STYT"), 1); styles != kNoHandle) {
            if (character) AddStyleSheetMenuEntries(character, styles);
            ReleaseResourceHandle(styles);
        }
    } else if (DocumentRecord* record = SlotRecord(slot)) {
        DocumentRecord* saved = CurrentDocument;
        CurrentDocument = record;
        if (paragraph) AddStyleSheetMenuEntries(paragraph, record->paragraphStyles);
        if (character) AddStyleSheetMenuEntries(character, record->characterStyles);
        CurrentDocument = saved;
    }
    gBuilt.styleSheets = Remembered(slot);
    return true;
}

void RebuildDocumentMenus() {
    const std::int16_t slot = CurrentDocument ? CurrentDocumentSlot : kNotBuilt;
    RebuildLineStyleMenu(slot);
    RebuildColorMenu(slot);
    RebuildStyleSheetMenus(slot);
    RebuildDisplayMenu(slot);
}

bool RebuildDisplayMenu(std::int16_t slot) {
    // The menu bar is built again on a change of language: the new submenu
    // is handed over, and so filled afresh.
    static sys::MenuHandle handed = 0;
    const sys::MenuHandle menu = GetMenuSlot(kMenuSlotDisplay);
    if (menu != handed) {
        SetMasterPageDisplayMenu(menu);
        handed = menu;
    }
    return FillMasterPageMenu(slot < 0 ? -1 : slot);
}

std::int32_t ColorMenuEntryCount() { return static_cast<std::int32_t>(gColorIds.size()); }
std::int16_t ColorMenuIdAt(std::int32_t k) {
    return k >= 0 && k < ColorMenuEntryCount() ? gColorIds[static_cast<std::size_t>(k)] : 0;
}

void DrawColorMenuItem(const OwnerDrawItem& item, std::uint64_t data) {
    const auto id = static_cast<std::int16_t>(data);
    if (id == kColorNoneId) {
        DrawSwatchTextMenuItem(item, sys::kInvalidColor, "None");
        return;
    }
    char name[256] = {};
    GetColorName(GetCurrentColorList(), static_cast<ColorId>(id), 0, sizeof name, name);
    std::uint16_t rgb[3] = {};
    GetColorRgbById(rgb, static_cast<ColorId>(id), kFixedOne);
    DrawSwatchTextMenuItem(item,
                           sys::MakeColorRef(static_cast<std::uint8_t>(rgb[0] >> 8), static_cast<std::uint8_t>(rgb[1] >> 8),
                                             static_cast<std::uint8_t>(rgb[2] >> 8)),
                           std::string(name, strnlen(name, sizeof name)));
}

std::int16_t StyleSheetAtMenuPosition(bool paragraph, std::int32_t position) {
    const auto& table = paragraph ? gParagraphPositions : gCharacterPositions;
    return position >= 0 && position < static_cast<std::int32_t>(table.size()) ? table[static_cast<std::size_t>(position)]
                                                                               : 0;
}

std::int32_t AddStyleSheetMenuEntries(sys::MenuHandle menu, Handle list) {
    const std::int32_t size = list != kNoHandle ? GetHandleSize(list) : 0;
    // An empty list has no first record whose kind could be read.
    if (!menu || size < kCharStyleBytes) return 0;
    const bool isCharacter = IsCharStyleTable(list);
    const std::int32_t recordSize = isCharacter ? kCharStyleBytes : kParaStyleBytes;
    const std::int32_t count = size / recordSize;
    const std::uint32_t base = static_cast<std::uint32_t>(sys::GetMenuItemId(menu, 0));
    auto& positions = isCharacter ? gCharacterPositions : gParagraphPositions;
    positions.assign(static_cast<std::size_t>(count) + 1, 0);
    std::vector<std::string> names;  // the names of the entries added, in menu order
    for (std::int32_t n = 1; n <= count; n++) {
        const auto* header = reinterpret_cast<const StyleSheetHeader*>(DerefHandleAs<std::uint8_t>(list) + (n - 1) * recordSize);
        const std::string name(header->name, strnlen(header->name, sizeof(header->name)));
        std::size_t low = 0, high = names.size();
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            if (strcasecmp(names[middle].c_str(), name.c_str()) <= 0) low = middle + 1;
            else high = middle;
        }
        std::string text = name;
        std::string shortcut;
        if (FormatShortcutText(header->keyCode, header->keyModifiers, &shortcut)) text += '\b' + shortcut;
        InsertMenuEntry(menu, static_cast<std::int32_t>(low) + 1, 0, base + static_cast<std::uint32_t>(n), text.c_str());
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(low), name);
        positions.insert(positions.begin() + static_cast<std::ptrdiff_t>(low) + 1, static_cast<std::int16_t>(n));
        positions.pop_back();
    }
    // The entries keep their texts: only a system older than this program's
    // (version 4 without NT) drew them as icon and text.
    SplitOverlongMenu(menu, 1);
    return count;
}

void CheckStyleSheetMenuItems(Handle story) {
    const StoryRecord* s = story != kNoHandle ? DerefStory(story) : nullptr;
    // No Style is the menus' first entry, number 0; without a story no
    // entry is checked (no number is -1).
    const auto number = [s](std::uint16_t style) -> std::int32_t {
        if (!s) return -1;
        return style == kNoStyleSheet ? 0 : style;
    };
    CheckByNumber(GetMenuSlot(kMenuSlotParagraphStyleSheet), kCommandFirstParagraphStyleSheet,
                  number(s ? s->insertionParaStyle : 0));
    CheckByNumber(GetMenuSlot(kMenuSlotCharacterStyleSheet), kCommandFirstCharacterStyleSheet,
                  number(s ? s->insertionCharStyle : 0));
}

SelectionTypeStyles GetSelectionTypeStyles(std::int16_t which, std::uint16_t given) {
    SelectionTypeStyles result;
    const TextBoxRecord* box = which == 0 ? AsTextBox(CurrentItem) : nullptr;
    const Handle story = box ? GetBoxStory(box) : kNoHandle;
    if (story == kNoHandle || IsSelectionEmpty(story)) {
        result.common = static_cast<std::uint16_t>(given & ~0x0080);
        result.hasPlain = result.common == 0;
        return result;
    }
    std::uint16_t any = 0, all = 0xFFFF;
    ForSelectedRuns(story, [&](const CharAttributeSet& a) {
        if (a.specialKind & kSpecialFlagsMask) return;
        const auto bits = static_cast<std::uint16_t>(a.style & ~0x0080);
        any |= bits;
        all &= bits;
        if (bits == 0) result.hasPlain = true;
    });
    result.mixed = static_cast<std::uint16_t>(any ^ all);
    result.common = all;
    return result;
}

bool FormatShortcutText(std::uint16_t key, std::uint16_t modifiers, std::string* out) {
    out->clear();
    if (modifiers & 0x80) return false;
    const bool shift = modifiers & 0x04, control = modifiers & 0x08, alt = modifiers & 0x20;
    std::string keyText;
    if (key >= 0x60 && key <= 0x69) {
        keyText = ListString(kStringKeypad) + static_cast<char>('0' + key - 0x60);
    } else if (key >= 0x70 && key <= 0x7E) {
        const int number = key - 0x6F;
        if (number == 10) return false;
        if (number == 1 && !(shift && !control && !alt)) return false;
        if ((number == 4 || number == 6) && (control || alt)) return false;
        keyText = ListString(kStringShortcutF) + std::to_string(number);
    } else {
        return false;
    }
    if (control) *out += ListString(kStringCtrl) + "+";
    if (alt) *out += ListString(kStringAlt) + "+";
    if (shift) *out += ListString(kStringShift) + "+";
    *out += keyText;
    return true;
}

std::string FormatLeadingText(Fixed leading, std::int16_t incremental) {
    if (static_cast<std::uint32_t>(leading) == 0x80000000u || incremental == -1) return {};
    if (leading == 0 && !incremental) return ListString(kStringAutoLeading);
    char buffer[kMeasurementTextSize] = {};
    MeasurementToText(kLeadingFormat, leading, buffer);
    std::string text = buffer;
    if (incremental && leading >= 0) text.insert(text.begin(), '+');
    return text;
}

const char* CopyListedName(Handle list, std::int32_t index) {
    gNameBuffer[0] = 0;
    const std::int32_t size = list != kNoHandle ? GetHandleSize(list) : 0;
    if (index < 1 || size <= 4) return gNameBuffer;
    const char* bytes = reinterpret_cast<const char*>(DerefHandle(list));
    std::int32_t at = 4;
    for (std::int32_t n = 1; n < index; n++) {
        while (at < size && bytes[at] != 0) at++;
        if (at >= size) return gNameBuffer;  // the list ends before that name
        at++;
    }
    std::int32_t length = 0;
    while (at + length < size && bytes[at + length] != 0) length++;
    if (at >= size) return gNameBuffer;
    length = std::min<std::int32_t>(length, sizeof(gNameBuffer) - 1);
    std::memcpy(gNameBuffer, bytes + at, static_cast<std::size_t>(length));
    gNameBuffer[length] = 0;
    return gNameBuffer;
}

const char* GetSharedNameBuffer() { return gNameBuffer; }

char* SplitAtTabOrBackspace(char* text) {
    if (!text) return nullptr;
    for (char* p = text; *p; p++) {
        if (*p == '\t' || *p == '\b') {
            *p = 0;
            return p + 1;
        }
    }
    return nullptr;
}

std::uint16_t MasterIndexOfDisplayEntry(std::uint32_t command) {
    if (command <= kCommandDisplayDocument || command - kCommandDisplayDocument > 0xFF) return 0;
    return FindMasterByOrdinal(static_cast<std::uint8_t>(command - kCommandDisplayDocument));
}

void ResetDocumentMenus() {
    gBuilt = Built{};
    gColorIds.clear();
    gParagraphPositions.assign(1, 0);
    gCharacterPositions.assign(1, 0);
}

void ForgetDocumentMenus(std::int16_t slot) {
    // Not kNotBuilt: that is also what the menus without a document remember.
    constexpr std::int16_t kForgotten = -3;
    for (std::int16_t* built : {&gBuilt.lineStyle, &gBuilt.color, &gBuilt.styleSheets})
        if (*built == slot) *built = kForgotten;
}

namespace {

// A style sheet edit that ends rebuilds these menus.
const bool gStyleEditHooksInstalled = [] {
    SetStyleEditHooks({RebuildStyleSheetMenus});
    SetParagraphPaneHooks({FormatLeadingText, BuildLanguagePopup, DrawStylePopupCell});
    return true;
}();

// An Append that ends rebuilds the same menus and redraws the document.
const bool gAppendCommitHooksInstalled = [] {
    // The tables changed under the menus: they are built again even for
    // the slot they show.
    AppendCommitHooks hooks;
    hooks.rebuildStyleSheetMenus = [](std::int16_t slot) {
        const std::int16_t shown = slot == kNoDocumentSlot ? kDefaultsSlot : slot;
        ForgetDocumentMenus(shown);
        return RebuildStyleSheetMenus(shown);
    };
    hooks.rebuildLineStyleMenu = [](std::int16_t slot) {
        const std::int16_t shown = slot == kNoDocumentSlot ? kDefaultsSlot : slot;
        ForgetDocumentMenus(shown);
        return RebuildLineStyleMenu(shown);
    };
    hooks.rebuildColorMenu = [](std::int16_t slot) {
        const std::int16_t shown = slot == kNoDocumentSlot ? kDefaultsSlot : slot;
        ForgetDocumentMenus(shown);
        return RebuildColorMenu(shown);
    };
    hooks.invalidateDocumentView = InvalidateCurrentDocumentView;
    SetAppendCommitHooks(hooks);
    // A colour table or the style sheets read from RTF may add colours or
    // styles to the document.
    RtfReaderHooks rtf;
    rtf.rebuildColorMenu = RebuildColorMenu;
    rtf.rebuildStyleSheetMenus = RebuildStyleSheetMenus;
    SetRtfReaderHooks(rtf);
    AppendDescriptionHooks describers;
    describers.describeDash = [](const std::uint8_t* record, Handle text) {
        return DescribeDashStripe(*reinterpret_cast<const DashStyleRecord*>(record), true, text);
    };
    describers.describeHj = [](const std::uint8_t* record, Handle text) {
        HJRecord hj;
        std::memcpy(&hj, record, sizeof hj);
        return BuildHjDescription(hj, true, text);
    };
    SetAppendDescriptionHooks(describers);
    InstallAppendDialogs();
    SetAppendDashRowDrawer([](const std::uint8_t* record, std::uintptr_t dc, const sys::Rect& r, bool selected) {
        DashStyleRecord drawn = *reinterpret_cast<const DashStyleRecord*>(record);
        MakeDashStyleDrawable(&drawn);
        DrawDashStyleCell(static_cast<sys::DeviceContext>(dc), drawn, sys::DrawRect{r.left, r.top, r.right, r.bottom}, true,
                          selected, false);
    });
    return true;
}();

}  // namespace

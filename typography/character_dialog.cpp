#include "typography/character_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "colour/colour_list.h"
#include "colour/colour_swatches.h"
#include "platform/fixed.h"
#include "platform/font_cache.h"
#include "platform/font_table.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "system/menu/menu.h"
#include "system/window/window.h"
#include "ui/control_handlers.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr std::int32_t kOk = 1, kCancel = 2, kApply = 3, kFont = 4, kFontLabel = 5, kSize = 6, kSizeLabel = 9,
                       kShade = 8, kShadeLabel = 7, kScale = 10, kKern = 11, kBaseline = 12, kFirstStyle = 13,
                       kKernLabel = 33, kColourLabel = 34, kColour = 35, kScaleKind = 36, kScaleLabel = 37,
                       kBaselineLabel = 38;
constexpr std::int16_t kTexts = 500;
constexpr std::int16_t kTitledCaption = 139;
constexpr std::int16_t kMixedColours = 308;
constexpr std::int16_t kTrackLabelText = 56;
constexpr std::int16_t kKernLabelText = 57;
constexpr std::int16_t kScaleKindMenu = 96;
constexpr std::int16_t kNoSuchFont = 61;
constexpr std::int16_t kSizeUnit = 109;
constexpr std::int16_t kShiftUnit = 4117;
constexpr std::uint16_t kMixedColour = 0xFFFE;
constexpr Fixed kMixedFixed = static_cast<Fixed>(0x80000000);

// Partner of each style (index), -1 none: Underline/Word Underline,
// All Caps/Small Caps, Superscript/Subscript.
constexpr std::int32_t kPartners[kTypeStyleCount] = {-1, -1, -1, 4, 3, -1, -1, -1, 9, 8, 11, 10, -1};

struct Panel {
    CharDialogParameters parameters;
    CharAttributeSet edit{};
    Fixed shiftPoints = 0;
    std::uint8_t styles[kTypeStyleCount] = {};
    std::uint8_t found[kTypeStyleCount] = {};
    bool kernAtCaret = false;
    bool accepted = false;
    CharAttributeSet before{};
};
Panel* gPanel = nullptr;
bool gLastAccepted = false;
const CharDialogParameters* gOpening = nullptr;

std::string Text(std::int16_t list, std::int16_t index) { return GetIndexedString(list, index); }

void ShowStyles(const Panel& p) {
    for (std::int32_t i = 0; i < kTypeStyleCount; i++) SetCheckBoxValue(kFirstStyle + i, p.styles[i]);
}

std::int32_t ColourRow(ColorId id) {
    std::int32_t count = 0;
    GetListRowCount(kColour, &count);
    for (std::int32_t row = 0; row < count; row++) {
        ColorId at = 0;
        if (GetColorPopupItemId(kColour, row, &at) == kFrameworkOk && at == id) return row;
    }
    return -1;
}

// Every control from the edit buffer.
void FillCharControls(Panel& p) {
    const CharAttributeSet& a = p.edit;
    char name[256] = {};
    if (a.font != -1) GetFontNameByNumber(a.font, name);
    SetComboFieldValue(kFont, name, 0, -1);
    SetComboFieldValue(kSize, nullptr, a.size, -1);
    // The mixed row is there only while the colours are mixed.
    std::int32_t count = 0;
    GetListRowCount(kColour, &count);
    ColorId first = 0;
    const bool hasMixedRow = count > 0 && GetColorPopupItemId(kColour, 0, &first) == kFrameworkOk && first == kMixedColour;
    if (a.color == kMixedColour && !hasMixedRow) {
        AppendColorPopupRow(kColour, 0, GetCurrentColorList(), kMixedColour, 1, Text(kTexts, kMixedColours).c_str());
    } else if (a.color != kMixedColour && hasMixedRow) {
        DeleteListRow(kColour, 0);
    }
    SelectListRow(kColour, ColourRow(a.color));
    SetComboFieldValue(kShade, nullptr, a.shade, -1);
    SetControlState(kShade, a.color == 0 ? kControlDisabled : kControlEnabled);
    SelectListRow(kScaleKind, (a.flags & 1) ? 1 : 0);
    SetFieldValue(kScale, nullptr, a.scale);
    SetFieldValue(kKern, nullptr, p.kernAtCaret ? a.kern : a.track);
    SetFieldValue(kBaseline, nullptr, p.shiftPoints);
    ShowStyles(p);
}

// Every control into the edit buffer; false when a field does not read.
bool ReadCharControls(Panel& p) {
    CharAttributeSet& a = p.edit;
    char text[256] = {};
    std::int32_t value = 0, row = -1;
    std::int16_t invalid = 0;
    ReadComboFieldValue(kFont, text, &value, &invalid, &row);
    if (text[0]) {
        std::int16_t number = 0;
        FindFontNumberByName(text, &number);
        if (number > 0) a.font = number;
    }
    ReadComboFieldValue(kSize, nullptr, &value, &invalid, &row);
    if (invalid) return false;
    a.size = value;
    std::int32_t colourRow = -1;
    GetListSelection(kColour, &colourRow);
    ColorId colour = a.color;
    if (colourRow >= 0 && GetColorPopupItemId(kColour, colourRow, &colour) == kFrameworkOk) a.color = colour;
    ReadComboFieldValue(kShade, nullptr, &value, &invalid, &row);
    if (invalid) return false;
    a.shade = value;
    std::int32_t kind = 0;
    GetListSelection(kScaleKind, &kind);
    a.flags = static_cast<std::uint16_t>((a.flags & ~1u) | (kind == 1 ? 1u : 0u));
    ReadFieldValue(kScale, nullptr, &value, &invalid);
    if (invalid) return false;
    a.scale = value;
    SetFieldRange(kKern, IntToFixed(-500), IntToFixed(500));
    ReadFieldValue(kKern, nullptr, &value, &invalid);
    if (invalid) return false;
    (p.kernAtCaret ? a.kern : a.track) = value;
    ReadFieldValue(kBaseline, nullptr, &value, &invalid);
    if (invalid) return false;
    p.shiftPoints = value;
    a.baselineShift = value == kMixedFixed || a.size == kMixedFixed || a.size == 0
                          ? kMixedFixed
                          : -FixedDivide(value, a.size);
    a.style = TypeStyleWord(p.styles);
    return true;
}

void LoadCharDialogValues(Panel& p) {
    p.shiftPoints = p.edit.baselineShift == kMixedFixed ? kMixedFixed : -FixedMultiply(p.edit.baselineShift, p.edit.size);
    TypeStyleStates(p.edit.style, p.styles);
    std::memcpy(p.found, p.styles, sizeof p.found);
    FillCharControls(p);
}

void FillShadePopup() {
    const sys::MenuHandle frame = LoadMenuResource(1);
    sys::MenuHandle style = frame ? sys::GetSubMenu(frame, 2) : 0;
    sys::MenuHandle shade = 0;
    for (int i = 0; style && i < sys::GetMenuItemCount(style); i++) {
        const std::string label = sys::GetMenuString(style, static_cast<std::uint32_t>(i), sys::kMenuByPosition);
        if (label == "Sha&de") shade = sys::GetSubMenu(style, i);
    }
    for (int i = 1; shade && i < sys::GetMenuItemCount(shade); i++) {
        std::string label;
        sys::SplitMenuText(sys::GetMenuString(shade, static_cast<std::uint32_t>(i), sys::kMenuByPosition), &label, nullptr);
        label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
        AddComboFieldRow(kShade, label.c_str(), FixedRatio((i - 1) * 10, 100));
    }
    if (frame) sys::DestroyMenu(frame);
}

void NoteCharDialogChange(Panel& p) {
    std::uint32_t owner = 0, self = 0;
    GetCurrentWindowId(&self);
    if (GetParentWindowId(self, &owner) == kFrameworkOk && owner != 0) {
        std::int32_t result = 0;
        SendDialogEvent(owner, kEventAttributesChanged, 0, 0, 0, &result);
    }
    (void)p;
}

bool Validate(Panel& p) {
    if (!ReadCharControls(p)) return false;
    const Fixed limit = LargestBaselineShift(p.edit.size);
    if (p.shiftPoints != kMixedFixed && (p.shiftPoints < -limit || p.shiftPoints > limit)) {
        const std::int32_t low = -limit, high = limit;
        std::int16_t outside = 0;
        bool posted = false;
        CheckFieldRange(kBaseline, &low, &high, kBaseline, &outside, &posted);
        return false;
    }
    char text[256] = {};
    std::int32_t value = 0, row = -1;
    std::int16_t invalid = 0;
    ReadComboFieldValue(kFont, text, &value, &invalid, &row);
    if (text[0]) {
        std::int16_t number = 0;
        FindFontNumberByName(text, &number);
        if (number <= 0) {
            { bool posted = false; PostControlError(kNoSuchFont, kFont, kFont, &posted); }
            return false;
        }
    }
    return true;
}

void Accept(Panel& p) {
    if (!ReadCharControls(p)) return;
    if (p.parameters.target) {
        *p.parameters.target = p.edit;
        if (p.edit.font > 0) p.parameters.target->script = static_cast<std::uint8_t>(GetFontScriptCode(p.edit.font));
    }
    p.accepted = true;
    gLastAccepted = true;
}

void Initialise(Panel& p) {
    if (!p.parameters.embedded) MoveCurrentWindowToStoredPlace(kCharacterAttributesTemplate);
    if (p.parameters.target) p.edit = *p.parameters.target;
    p.before = p.edit;
    FillFontPopup(kFont, false);
    for (std::int16_t points : kStandardFontSizes) {
        const std::string label = std::to_string(points) + " pt";
        AddComboFieldRow(kSize, label.c_str(), IntToFixed(points));
    }
    FillColorPopup(kColour, GetCurrentColorList());
    FillShadePopup();
    const sys::MenuHandle kinds = LoadMenuResource(kScaleKindMenu);
    if (kinds) {
        FillPopupFromMenu(kScaleKind, sys::GetSubMenu(kinds, 0) ? sys::GetSubMenu(kinds, 0) : kinds, 0);
        sys::DestroyMenu(kinds);
    }
    SetDialogItemText(kKernLabel, Text(kTexts, p.kernAtCaret ? kKernLabelText : kTrackLabelText).c_str());
    LoadCharDialogValues(p);
    if (p.parameters.titled) {
        SetControlState(kApply, kControlHidden);
    } else if (p.parameters.embedded) {
        SetControlState(kApply, kControlHidden);
        if (p.parameters.mode == 1) {
            for (std::int32_t item : {kOk, kCancel}) {
                sys::Rect r{};
                GetControlBounds(item, &r);
                MoveControlTo(item, r.left, r.top - 16, true);
            }
        } else {
            SetControlState(kOk, kControlHidden);
            SetControlState(kCancel, kControlHidden);
        }
    }
    if (p.parameters.focusGiven) SetControlFocus(p.parameters.focusItem, 0);
}

}  // namespace

void FillFontPopup(std::int32_t item, bool withIcons) {
    const std::int16_t count = CountFontFamilies();
    for (std::int16_t number = 1; number <= count; number++) {
        char name[256] = {};
        GetFontNameByNumber(number, name);
        AddComboFieldRow(item, name, number);
        // Not built: the technology icons (CICN 178 and 179) of the rows.
        (void)withIcons;
    }
}

const std::uint16_t kTypeStyleBits[kTypeStyleCount] = {0,      0x0001, 0x0002, 0x0004, 0x1000, 0x0200, 0x0008,
                                                       0x0010, 0x0400, 0x0800, 0x0020, 0x0040, 0x0100};

void TypeStyleStates(std::uint16_t style, std::uint8_t states[kTypeStyleCount]) {
    if (style == 0xFFFF) {
        for (std::int32_t i = 0; i < kTypeStyleCount; i++) states[i] = 2;
        return;
    }
    bool any = false;
    for (std::int32_t i = 1; i < kTypeStyleCount; i++) {
        states[i] = (style & kTypeStyleBits[i]) ? 1 : 0;
        any = any || states[i];
    }
    states[0] = any ? 0 : 1;
}

std::uint16_t TypeStyleWord(const std::uint8_t states[kTypeStyleCount]) {
    std::uint16_t word = 0;
    for (std::int32_t i = 1; i < kTypeStyleCount; i++) {
        if (states[i] == 2) return 0xFFFF;
        if (states[i] == 1) word |= kTypeStyleBits[i];
    }
    return word;
}

void ClickTypeStyle(std::uint8_t states[kTypeStyleCount], const std::uint8_t found[kTypeStyleCount], std::int32_t index) {
    if (index < 0 || index >= kTypeStyleCount) return;
    if (index == 0) {
        bool othersOff = true;
        for (std::int32_t i = 1; i < kTypeStyleCount; i++) othersOff = othersOff && states[i] == 0;
        if (states[0] == 2 || found[0] != 2 || othersOff) {
            states[0] = 1;
            for (std::int32_t i = 1; i < kTypeStyleCount; i++) states[i] = 0;
        } else {
            states[0] = 2;
            for (std::int32_t i = 1; i < kTypeStyleCount; i++)
                if (states[i] == 1) states[i] = 0;
        }
        return;
    }
    std::uint8_t& s = states[index];
    if (s == 2) s = 1;
    else if (s == 1) s = 0;
    else s = found[index] == 2 ? 2 : 1;
    const std::int32_t partner = kPartners[index];
    if (partner >= 0 && states[partner] == 1 && (s == 1 || s == 2)) states[partner] = 0;
    bool on = false, mixed = false;
    for (std::int32_t i = 1; i < kTypeStyleCount; i++) {
        on = on || states[i] == 1;
        mixed = mixed || states[i] == 2;
    }
    states[0] = on ? 0 : mixed ? 2 : 1;
}

Fixed LargestBaselineShift(Fixed size) { return size == kMixedFixed ? IntToFixed(135) : 3 * size; }

void CharacterAttributesPanel(DialogEventRecord* event) {
    event->result = kEventHandled;
    Panel* p = gPanel;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            gOpening = reinterpret_cast<const CharDialogParameters*>(event->data2);
            const bool page = gOpening && gOpening->embedded;
            answer->templateId = page ? kCharacterAttributesPage : kCharacterAttributesTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventAfterCreation: {
            auto* panel = new Panel;
            if (gOpening) panel->parameters = *gOpening;
            panel->kernAtCaret = false;
            gPanel = panel;
            SetWindowUserData(reinterpret_cast<std::intptr_t>(panel));
            if (panel->parameters.titled) {
                std::string caption = Text(kTexts, kTitledCaption);
                std::string name = panel->parameters.name;
                const std::size_t at = caption.find("^1");
                const std::size_t room = 127 - (caption.size() - (at == std::string::npos ? 0 : 2));
                if (name.size() > room) name = name.substr(0, room > 3 ? room - 3 : 0) + "...";
                if (at != std::string::npos) caption.replace(at, 2, name);
                SetTopWindowTitle(caption.c_str());
            }
            return;
        }
        case kEventCreateControls:
            CreateComboField(0, 0, 0, kUnitText, 0, 0, 0, kFont, kFontLabel, 0, nullptr);
            CreateComboField(0, 0, 0, kSizeUnit, IntToFixed(2), IntToFixed(720), 0, kSize, kSizeLabel, 0, nullptr);
            CreatePopupControl(kColour, kColourLabel, 0, nullptr);
            CreateComboField(0, 0, 0, kUnitPercent, 0, kFixedOne, 0, kShade, kShadeLabel, 0, nullptr);
            CreatePopupControl(kScaleKind, 0, 0, nullptr);
            CreateEditField(kScale, 0, 0, kUnitPercent, FixedRatio(25, 100), IntToFixed(4), 0);
            CreateEditField(kKern, 0, 0, kUnitNumber, IntToFixed(-500), IntToFixed(500), 0);
            CreateEditField(kBaseline, 0, 0, kShiftUnit, IntToFixed(-135), IntToFixed(135), 0);
            for (std::int32_t i = 0; i < kTypeStyleCount; i++) CreateCheckBox(kFirstStyle + i, 0);
            CreatePushButton(kOk, 0, kPushButtonDefault);
            CreatePushButton(kCancel, 0, 0);
            CreatePushButton(kApply, 0, 0);
            return;
        case kEventInitialise:
            if (p) Initialise(*p);
            return;
        case kEventReloadAttributes:
            if (p && event->data1) {
                std::memcpy(&p->edit, reinterpret_cast<const void*>(event->data1), sizeof p->edit);
                LoadCharDialogValues(*p);
            }
            return;
        case kEventItemHit:
            if (!p) return;
            if (event->item >= kFirstStyle && event->item < kFirstStyle + kTypeStyleCount) {
                ClickTypeStyle(p->styles, p->found, event->item - kFirstStyle);
                ShowStyles(*p);
                NoteCharDialogChange(*p);
                return;
            }
            switch (event->item) {
                case kColour:
                    if (event->data1 == kHitSelectionChanged) {
                        std::int32_t row = -1;
                        GetListSelection(kColour, &row);
                        ColorId id = 0;
                        if (row >= 0 && GetColorPopupItemId(kColour, row, &id) == kFrameworkOk) {
                            p->edit.color = id;
                            SetControlState(kShade, id == 0 ? kControlDisabled : kControlEnabled);
                        }
                        NoteCharDialogChange(*p);
                    }
                    return;
                case kFont: case kSize: case kShade: case kScaleKind: NoteCharDialogChange(*p); return;
                case kOk: case kCancel: {
                    // Embedded, they close the owner window.
                    std::uint32_t self = 0, owner = 0;
                    GetCurrentWindowId(&self);
                    const bool embedded = p->parameters.embedded && GetParentWindowId(self, &owner) == kFrameworkOk && owner;
                    if (embedded) PushCurrentWindow(owner);
                    bool closed = false;
                    CloseCurrentDialog(event->item == kOk ? kCloseAccept : kCloseCancel, event->item, &closed);
                    if (embedded) PopCurrentWindow();
                    return;
                }
                case kApply: {
                    std::int32_t refused = 0;
                    if (ValidateCurrentDialog(&refused) == kFrameworkOk && !refused) Accept(*p);
                    return;
                }
                default: event->result = kEventNotHandled; return;
            }
        case kEventFieldLeft:
            if (p && event->item == kFont) {
                char text[256] = {};
                std::int32_t value = 0, row = -1;
                std::int16_t invalid = 0;
                ReadComboFieldValue(kFont, text, &value, &invalid, &row);
                std::int16_t number = 0;
                if (text[0]) FindFontNumberByName(text, &number);
                if (text[0] && number <= 0) {
                    { bool posted = false; PostControlError(kNoSuchFont, kFont, kFont, &posted); }
                    event->result = kEventRefused;
                }
            }
            return;
        case kEventValidate:
            if (p && !Validate(*p)) event->result = kEventRefused;
            return;
        case kEventAccept:
            if (p) Accept(*p);
            return;
        case kEventCancel: return;
        case kEventWindowEnds:
            if (p && !p->parameters.embedded) {
                sys::Rect r{};
                if (GetWindowScreenRect(&r) == kFrameworkOk)
                    StoreWindowData(kCharacterAttributesTemplate,
                                    (static_cast<std::uint32_t>(static_cast<std::uint16_t>(r.top)) << 16) |
                                        static_cast<std::uint16_t>(r.left));
            }
            if (gPanel == p) gPanel = nullptr;
            delete p;
            return;
        default: event->result = kEventNotHandled; return;
    }
}

bool RunCharacterAttributesDialog(const CharDialogParameters& parameters) {
    std::uint32_t id = 0;
    Panel* outer = gPanel;
    gLastAccepted = false;
    const bool opened = OpenDialogFromCallback(CharacterAttributesPanel, reinterpret_cast<std::intptr_t>(&parameters), &id) ==
                        kFrameworkOk;
    gPanel = outer;
    return opened && gLastAccepted;
}

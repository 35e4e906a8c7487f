#include <algorithm>
#include <cstring>
#include <string>

#include "colour/colour_list.h"
#include "ui/menu_utilities.h"
#include "colour/colour_swatches.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "platform/four_char_code.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "system/menu/menu.h"
#include "text/text_attributes.h"
#include "typography/paragraph_dialog.h"
#include "typography/paragraph_panes.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"

namespace {

// Items of the rule above; the rule below's are 22 further on.
constexpr std::int32_t kOn = 4, kLength = 6, kFromLeft = 7, kFromRight = 8, kOffset = 9, kStyle = 10, kWidth = 11,
                       kColour = 12, kShade = 13, kFrame = 5, kLengthLabel = 14, kStyleLabel = 18, kWidthLabel = 19,
                       kColourLabel = 20, kShadeLabel = 21;
constexpr std::int32_t kBelow = 22;
constexpr std::int16_t kLengthMenu = 10;
constexpr std::int16_t kTexts = 500, kMixedColours = 308, kMixedLengths = 313;
constexpr std::int16_t kWidthUnit = 108;
constexpr std::uint16_t kMixedColour = 0xFFFE;
constexpr std::int16_t kImproperNumber = 25;

// The indents the From Left and From Right ranges follow: the smallest and
// largest of the selection's paragraphs (or the style's own, both the same).
struct RuleIndents {
    Fixed smallestLeft = 0, largestLeft = 0, smallestRight = 0, largestRight = 0;
};

struct RulesState {
    RuleIndents indents;
    bool mixedColourRow[2] = {};
    bool mixedLengthRow[2] = {};
    std::uint32_t typed = 0;
    bool filling = false;
};
RulesState gRules;

std::int32_t At(int rule, std::int32_t item) { return item + rule * kBelow; }
ParaRule& RuleOf(ParaDialogWork* work, int rule) { return rule ? work->record.paragraph.ruleBelow : work->record.paragraph.ruleAbove; }

std::int32_t RowCount(std::int32_t item) {
    std::int32_t n = 0;
    GetListRowCount(item, &n);
    return n;
}

std::int32_t ColourRow(std::int32_t item, ColorId id) {
    for (std::int32_t row = 0; row < RowCount(item); row++) {
        ColorId at = 0;
        if (GetColorPopupItemId(item, row, &at) == kFrameworkOk && at == id) return row;
    }
    return -1;
}

void SetOffsetUnits(int rule, bool percent, Fixed width) {
    const std::int32_t item = At(rule, kOffset);
    // Changing the unit shows the value again, which is not typing.
    const bool filling = gRules.filling;
    gRules.filling = true;
    if (percent) {
        SetFieldUnits(item, kUnitPercent, 0);
        SetFieldRange(item, 0, kFixedOne);
    } else {
        const FixedBounds b = RuleOffsetBounds(width);
        SetFieldUnits(item, kUnitDocumentVertical, 0);
        SetFieldRange(item, b.low, b.high);
    }
    gRules.filling = filling;
}

void ShowRuleControls(ParaDialogWork* work, int rule, bool refill) {
    gRules.filling = true;
    const ParaRule& r = RuleOf(work, rule);
    const std::uint16_t on = work->switches[kSwitchRuleAbove + rule];
    const std::uint16_t text = work->switches[kSwitchRuleAboveText + rule];
    const std::uint16_t percent = work->switches[kSwitchRuleAbovePercent + rule];
    SetCheckBoxValue(At(rule, kOn), on == kSwitchMixed ? 2 : static_cast<std::int16_t>(on != 0));
    if (refill) {
        const std::int32_t colour = At(rule, kColour), length = At(rule, kLength);
        if (r.color == kMixedColour && !gRules.mixedColourRow[rule]) {
            AppendColorPopupRow(colour, 0, GetCurrentColorList(), kMixedColour, 1,
                                GetIndexedString(kTexts, kMixedColours).c_str());
            gRules.mixedColourRow[rule] = true;
        } else if (r.color != kMixedColour && gRules.mixedColourRow[rule]) {
            DeleteListRow(colour, 0);
            gRules.mixedColourRow[rule] = false;
        }
        if (text == kSwitchMixed && !gRules.mixedLengthRow[rule]) {
            InsertListRowWithText(length, 0, -1, GetIndexedString(kTexts, kMixedLengths).c_str());
            gRules.mixedLengthRow[rule] = true;
        } else if (text != kSwitchMixed && gRules.mixedLengthRow[rule]) {
            DeleteListRow(length, 0);
            gRules.mixedLengthRow[rule] = false;
        }
    }
    if (on == 1 || refill) {
        SetFieldValue(At(rule, kFromLeft), nullptr, r.fromLeft);
        SetFieldValue(At(rule, kFromRight), nullptr, r.fromRight);
        SetOffsetUnits(rule, percent == 1, r.width);
        SetFieldValue(At(rule, kOffset), nullptr, percent == kSwitchMixed ? kMixedValue : r.offset);
        if (r.width == 0) SetComboFieldValue(At(rule, kWidth), nullptr, 0, 0);
        else SetComboFieldValue(At(rule, kWidth), nullptr, r.width, -1);
        SetComboFieldValue(At(rule, kShade), nullptr, r.shade, -1);
        const bool lengthRow = gRules.mixedLengthRow[rule];
        SelectListRow(At(rule, kLength), text == kSwitchMixed ? 0 : static_cast<std::int32_t>(text) + (lengthRow ? 1 : 0));
        std::int32_t styleRow = -1;
        const std::uint8_t styleByte = static_cast<std::uint8_t>(r.style & 0xFF);
        for (std::int32_t row = 0; styleByte != 255 && row < RowCount(At(rule, kStyle)); row++) {
            std::int32_t id = 0;
            GetListRowValue(At(rule, kStyle), row, &id);
            if ((id & 0xFF) == styleByte) {
                styleRow = row;
                break;
            }
        }
        SelectListRow(At(rule, kStyle), styleRow);
        SelectListRow(At(rule, kColour), ColourRow(At(rule, kColour), r.color));
    }
    const std::int16_t state = on == 1 ? kControlEnabled : kControlDisabled;
    for (std::int32_t item : {kLength, kLengthLabel, kFromLeft, kFromLeft + 8, kFromRight, kFromRight + 8, kOffset,
                              kOffset + 8, kStyle, kStyleLabel, kWidth, kWidthLabel, kColour, kColourLabel})
        SetControlState(At(rule, item), state);
    const std::int16_t shade = on == 1 && r.color != 0 ? kControlEnabled : kControlDisabled;
    SetControlState(At(rule, kShade), shade);
    SetControlState(At(rule, kShadeLabel), shade);
    gRules.filling = false;
}

// The Width menu's first entry after "Other...": the hairline, width 0
// whatever the points-per-inch factor.
constexpr Fixed kHairlineWidth = 0;

void ReadRuleControls(ParaDialogWork* work, int rule, bool readPopups) {
    ParaRule& r = RuleOf(work, rule);
    std::uint16_t* s = work->switches;
    if (readPopups) {
        std::int16_t value = 0;
        GetCheckBoxValue(At(rule, kOn), &value);
        s[kSwitchRuleAbove + rule] = value == 2 ? kSwitchMixed : static_cast<std::uint16_t>(value != 0);
    }
    if (s[kSwitchRuleAbove + rule] == 0) return;
    if (readPopups) {
        std::int32_t row = 0;
        GetListSelection(At(rule, kLength), &row);
        const bool lengthRow = gRules.mixedLengthRow[rule];
        s[kSwitchRuleAboveText + rule] =
            lengthRow && row == 0 ? kSwitchMixed : static_cast<std::uint16_t>(std::max(0, row - (lengthRow ? 1 : 0)));
        GetListSelection(At(rule, kStyle), &row);
        std::int32_t id = 0;
        if (row >= 0 && GetListRowValue(At(rule, kStyle), row, &id) == kFrameworkOk) r.style = static_cast<std::uint16_t>(id & 0xFF);
        GetListSelection(At(rule, kColour), &row);
        ColorId colour = r.color;
        if (row >= 0 && GetColorPopupItemId(At(rule, kColour), row, &colour) == kFrameworkOk) r.color = colour;
    }
    std::int32_t value = 0, picked = -1;
    std::int16_t invalid = 0;
    ReadComboFieldValue(At(rule, kWidth), nullptr, &value, &invalid, &picked);
    if (!invalid) r.width = picked == 0 ? kHairlineWidth : value;
    auto field = [&](std::int32_t item, Fixed* to) {
        std::int32_t v = 0;
        std::int16_t bad = 0;
        ReadFieldValue(item, nullptr, &v, &bad);
        if (!bad) *to = v;
        return !bad;
    };
    field(At(rule, kFromLeft), &r.fromLeft);
    field(At(rule, kFromRight), &r.fromRight);
    Fixed offset = r.offset;
    if (field(At(rule, kOffset), &offset) && offset != kMixedValue) {
        r.offset = offset;
        std::int16_t unit = 0;
        std::int32_t style = 0;
        GetFieldUnits(At(rule, kOffset), &unit, &style);
        s[kSwitchRuleAbovePercent + rule] = unit == kUnitPercent ? 1 : 0;
    }
    ReadComboFieldValue(At(rule, kShade), nullptr, &value, &invalid, &picked);
    if (!invalid) r.shade = value;
}

void FillStylePopup(std::int32_t item) {
    const bool document = CurrentDocumentSlot >= 0 && CurrentDocument;
    const Handle list = document ? CurrentDocument->dashStyles : LoadResourceByType(MakeFourCharCode("LNDF"), 1);
    const std::int32_t count = list != kNoHandle ? GetHandleSize(list) / static_cast<std::int32_t>(sizeof(DashStyleRecord)) : 0;
    for (std::int32_t i = 0; i < count; i++) {
        const DashStyleRecord& style = DerefHandleAs<DashStyleRecord>(list)[i];
        char name[68] = {};
        std::memcpy(name, style.name, sizeof name - 1);
        // The name stays the row's text, for typing ahead.
        InsertListRowWithText(item, kPositionLast, -1, name);
        SetListRowValue(item, RowCount(item) - 1, style.id);
    }
    if (!document && list != kNoHandle) ReleaseResourceHandle(list);
}

// A pop-up's rows from the Width or Shade submenu without its "Other..."
// row; the first width row is Hairline, 0.
void FillFromFrameMenu(std::int32_t item, std::int32_t firstCommand, bool hairlineZero) {
    const std::vector<std::string> labels = SubmenuLabelsAfter(firstCommand);
    for (std::size_t i = 0; i < labels.size(); i++) {
        Fixed value = 0;
        if (!(hairlineZero && i == 0)) TextToMeasurement(hairlineZero ? kWidthUnit : kUnitPercent, 0, &value, labels[i].c_str());
        AddComboFieldRow(item, labels[i].c_str(), value);
    }
}

// From Left: from minus the left indent to that plus the column width; From
// Right: from minus the right indent to the largest indent less both indents
// and the rule's From Left; each at least a point above its lower bound.
// Over paragraphs whose indents differ, the range holds for every one.
FixedBounds FromLeftBounds(const RuleIndents& i, Fixed largest) {
    return {-i.smallestLeft, std::max(-i.largestLeft + largest, -i.smallestLeft + kFixedOne)};
}
FixedBounds FromRightBounds(const RuleIndents& i, Fixed largest, Fixed fromLeft) {
    if (fromLeft == kMixedValue) fromLeft = 0;
    return {-i.smallestRight, std::max(largest - i.largestLeft - i.largestRight - fromLeft, -i.smallestRight + kFixedOne)};
}

// The selection's indents (their extremes where they differ), or in style
// sheet mode the style's; the indents edited on the Formats page stay in the
// record.
void TakeRuleIndents(const ParaDialogWork& work) {
    if (const Handle story = GetParagraphDialogStory(); story != kNoHandle) {
        GetParaAttribute(story, 26, nullptr);
        const ParaIndentExtremes& e = GetParaIndentExtremes();
        gRules.indents = {e.smallestLeft, e.largestLeft, e.smallestRight, e.largestRight};
        return;
    }
    const ParaAttributeSet& a = work.record.paragraph;
    const Fixed left = a.leftIndent == kMixedValue ? 0 : a.leftIndent;
    const Fixed right = a.rightIndent == kMixedValue ? 0 : a.rightIndent;
    gRules.indents = {left, left, right, right};
}

void SetFromLeftAndRightRanges(ParaDialogWork* work) {
    const Fixed largest = GetLargestParagraphIndent();
    for (int rule = 0; rule < 2; rule++) {
        const FixedBounds left = FromLeftBounds(gRules.indents, largest);
        const FixedBounds right = FromRightBounds(gRules.indents, largest, RuleOf(work, rule).fromLeft);
        SetFieldRange(At(rule, kFromLeft), left.low, left.high);
        SetFieldRange(At(rule, kFromRight), right.low, right.high);
    }
}

// The framework checks edit fields only: the Width and Shade pop-ups' typed
// texts are checked here. An empty one keeps a mixed value.
bool ComboInRange(std::int32_t item, Fixed low, Fixed high, std::int16_t unit, Fixed current) {
    std::int32_t value = 0, row = -1;
    std::int16_t invalid = 0;
    ReadComboFieldValue(item, nullptr, &value, &invalid, &row);
    if (row >= 0 || !invalid) return true;
    std::uint32_t pane = 0;
    GetCurrentWindowId(&pane);
    const auto word = static_cast<std::int16_t>(item << 8 | item);
    return !ReadItemValueInRange(GetFrameworkSystemWindow(pane), item, low, high, unit, 0, kMessageValueRange, word,
                                 &current);
}

bool Validate(ParaDialogWork* work) {
    for (int rule = 0; rule < 2; rule++) ReadRuleControls(work, rule, true);
    TakeRuleIndents(*work);
    bool good = true;
    const Fixed largest = GetLargestParagraphIndent();
    for (int rule = 0; rule < 2; rule++) {
        if (work->switches[kSwitchRuleAbove + rule] != 1) continue;
        const ParaRule& r = RuleOf(work, rule);
        good = ComboInRange(At(rule, kWidth), 0, kMostRuleWidth, kWidthUnit, r.width) && good;
        if (r.color != 0) good = ComboInRange(At(rule, kShade), 0, kFixedOne, kUnitPercent, r.shade) && good;
        const FixedBounds right = FromRightBounds(gRules.indents, largest, r.fromLeft);
        const Fixed low = right.low, high = right.high;
        std::int16_t outside = 0;
        bool posted = false;
        CheckFieldRange(At(rule, kFromRight), &low, &high, static_cast<std::int16_t>(At(rule, kFromRight)), &outside, &posted);
        good = good && !outside;
        // An empty offset is refused only where the rule had one (offsets
        // that differ between paragraphs show empty and stay each one's).
        char text[256] = {};
        GetDialogItemText(At(rule, kOffset), text, sizeof text);
        const std::uint16_t percent = work->switches[kSwitchRuleAbovePercent + rule];
        if ((text[0] == 0 && r.offset != kMixedValue) || percent == kSwitchMixed) {
            // The priority word 0xFF00 | item: a negative priority byte puts
            // it ahead of every range message, the low byte takes the focus.
            PostPendingError(kImproperNumber, static_cast<std::int16_t>(At(rule, kOffset) - 256));
            good = false;
        } else if (work->switches[kSwitchRuleAbovePercent + rule] == 0 && r.width <= kMostRuleWidth) {
            const FixedBounds b = RuleOffsetBounds(r.width);
            CheckFieldRange(At(rule, kOffset), &b.low, &b.high, static_cast<std::int16_t>(At(rule, kOffset)), &outside, &posted);
            good = good && !outside;
        }
    }
    return good;
}

void StoreRulesIntoStyle(const ParaDialogWork& work, ParaStyleRecord* style) {
    ParaAttributeSet& to = style->paragraph;
    for (int rule = 0; rule < 2; rule++) {
        const std::uint16_t* s = work.switches;
        auto setFlag = [&](int attribute, bool on) {
            to.flags = static_cast<std::uint16_t>(on ? to.flags | ParaFlagBit(attribute) : to.flags & ~ParaFlagBit(attribute));
        };
        setFlag(6 + rule, s[kSwitchRuleAbove + rule] == 1);
        if (s[kSwitchRuleAbove + rule] != 1) continue;
        setFlag(8 + rule, s[kSwitchRuleAboveText + rule] == 1);
        setFlag(10 + rule, s[kSwitchRuleAbovePercent + rule] == 1);
        (rule ? to.ruleBelow : to.ruleAbove) = rule ? work.record.paragraph.ruleBelow : work.record.paragraph.ruleAbove;
    }
}

// Selection mode: each rule value that differs from the selection's is set
// (the length, percent and values only for a rule that is on).
bool ApplyRuleChanges(const ParaDialogWork& work) {
    const Handle story = GetParagraphDialogStory();
    if (story == kNoHandle) return false;
    bool changed = false;
    auto set = [&](std::int16_t n, std::int32_t value, std::int32_t mixed) {
        if (value == mixed || value == GetParaAttribute(story, n, nullptr)) return;
        SetParaAttribute(story, n, value, nullptr);
        changed = true;
    };
    auto flag = [](std::uint16_t v) { return v == kSwitchMixed ? -1 : static_cast<std::int32_t>(v); };
    for (int rule = 0; rule < 2; rule++) {
        const std::uint16_t* s = work.switches;
        const std::uint16_t on = s[kSwitchRuleAbove + rule];
        set(static_cast<std::int16_t>(6 + rule), flag(on), -1);
        if (on != 1) continue;
        set(static_cast<std::int16_t>(8 + rule), flag(s[kSwitchRuleAboveText + rule]), -1);
        set(static_cast<std::int16_t>(10 + rule), flag(s[kSwitchRuleAbovePercent + rule]), -1);
        const ParaRule& r = rule ? work.record.paragraph.ruleBelow : work.record.paragraph.ruleAbove;
        const std::int16_t base = rule ? 39 : 32;
        set(base, r.width, kMixedValue);
        set(static_cast<std::int16_t>(base + 1), r.style, kMixedByte);
        set(static_cast<std::int16_t>(base + 2), r.color, kMixedColour);
        set(static_cast<std::int16_t>(base + 3), r.shade, kMixedValue);
        set(static_cast<std::int16_t>(base + 4), r.fromLeft, kMixedValue);
        set(static_cast<std::int16_t>(base + 5), r.fromRight, kMixedValue);
        set(static_cast<std::int16_t>(base + 6), r.offset, kMixedValue);
    }
    return changed;
}

void Initialise(ParaDialogWork* work) {
    gRules = RulesState{};
    for (int rule = 0; rule < 2; rule++) {
        const sys::MenuHandle lengths = LoadMenuResource(kLengthMenu);
        if (lengths) {
            FillPopupFromMenu(At(rule, kLength), sys::GetSubMenu(lengths, 0) ? sys::GetSubMenu(lengths, 0) : lengths, 0);
            sys::DestroyMenu(lengths);
        }
        FillColorPopup(At(rule, kColour), GetCurrentColorList());
        FillStylePopup(At(rule, kStyle));
        FillFromFrameMenu(At(rule, kWidth), kWidthOtherCommand, true);
        FillFromFrameMenu(At(rule, kShade), kShadeOtherCommand, false);
        ShowRuleControls(work, rule, true);
    }
}

}  // namespace

FixedBounds RuleOffsetBounds(Fixed width) {
    const Fixed half = (width == kMixedValue ? kMostRuleOffset : width) / 2;
    return {-half, kMostRuleOffset - half};
}

int OffsetTextKind(const std::string& text) {
    if (text.find('%') != std::string::npos) return 1;
    for (unsigned char c : text)
        if (!((c >= '0' && c <= '9') || c == ' ' || c == 0xA0 || c == '.' || c == ',' || c == '+' || c == '-')) return -1;
    return 0;
}

void ParaRulesPane(DialogEventRecord* event) {
    event->result = kEventHandled;
    ParaDialogWork* work = GetParagraphDialogWork();
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kRulesPaneTemplate;
            return;
        case kEventCreateControls:
            for (int rule = 0; rule < 2; rule++) {
                CreateEditField(At(rule, kFromLeft), 0, 0, kUnitDocumentHorizontal, 0, 0, 0);
                CreateEditField(At(rule, kFromRight), 0, 0, kUnitDocumentHorizontal, 0, 0, 0);
                CreateEditField(At(rule, kOffset), 0, 0, kUnitDocumentVertical, 0, kMostRuleOffset, 0);
                CreatePopupControl(At(rule, kLength), At(rule, kLengthLabel), 0, nullptr);
                CreatePopupControl(At(rule, kStyle), At(rule, kStyleLabel), 0, GetParagraphPaneHooks().drawLineStyleRow);
                CreatePopupControl(At(rule, kColour), At(rule, kColourLabel), 0, nullptr);
                CreateComboField(0, 0, 0, kWidthUnit, 0, kMostRuleWidth, 0, At(rule, kWidth), At(rule, kWidthLabel), 0, nullptr);
                CreateComboField(0, 0, 0, kUnitPercent, 0, kFixedOne, 0, At(rule, kShade), At(rule, kShadeLabel), 0, nullptr);
                CreateCheckBox(At(rule, kOn), 0);
                (void)kFrame;
            }
            return;
        case kEventInitialise:
            if (work) Initialise(work);
            return;
        case 4: {  // typing
            if (gRules.filling || !work) return;
            const int rule = event->item >= kBelow + kOn ? 1 : 0;
            const std::int32_t base = event->item - rule * kBelow;
            if (base == kOffset) {
                char text[256] = {};
                GetDialogItemText(event->item, text, sizeof text);
                const int kind = OffsetTextKind(text);
                std::int16_t unit = 0;
                std::int32_t style = 0;
                GetFieldUnits(event->item, &unit, &style);
                if (kind == 1 && unit != kUnitPercent) {
                    SetOffsetUnits(rule, true, 0);
                    work->switches[kSwitchRuleAbovePercent + rule] = 1;
                } else if (kind == 0 && unit == kUnitPercent) {
                    std::int32_t width = 0, picked = -1;
                    std::int16_t invalid = 0;
                    char widthText[256] = {};
                    ReadComboFieldValue(At(rule, kWidth), widthText, &width, &invalid, &picked);
                    SetOffsetUnits(rule, false, widthText[0] == 0 || invalid ? kMixedValue : picked == 0 ? 0 : width);
                    work->switches[kSwitchRuleAbovePercent + rule] = 0;
                }
                // The new unit showed the old value: the typed text stays.
                char now[256] = {};
                GetDialogItemText(event->item, now, sizeof now);
                if (std::strcmp(now, text) != 0) {
                    gRules.filling = true;
                    SetDialogItemText(event->item, text);
                    const auto end = static_cast<std::int32_t>(std::strlen(text));
                    SelectFieldText(event->item, end, end);
                    gRules.filling = false;
                }
            }
            if (base == kFromLeft || base == kFromRight || base == kOffset || base == kWidth || base == kShade)
                gRules.typed |= 1u << (base - kOn + 1 + 16 * rule);  // a bit per field of each rule
            else
                event->result = kEventNotHandled;
            return;
        }
        case kEventFieldLeft:
            if (gRules.typed) {
                gRules.typed = 0;
                NoteParagraphDialogChange();
            }
            return;
        case kEventItemHit: {
            if (!work || gRules.filling) return;
            const int rule = event->item >= kBelow + kOn ? 1 : 0;
            const std::int32_t base = event->item - rule * kBelow;
            std::uint16_t* s = work->switches;
            if (base == kOn) {
                std::uint16_t& on = s[kSwitchRuleAbove + rule];
                on = on == kSwitchMixed ? 1 : on == 1 ? 0 : 1;
                ShowRuleControls(work, rule, false);
                NoteParagraphDialogChange();
            } else if ((base == kLength || base == kStyle || base == kColour) && event->data1 == kHitSelectionChanged) {
                ReadRuleControls(work, rule, true);
                if (base == kColour) {
                    const std::int16_t state = RuleOf(work, rule).color != 0 ? kControlEnabled : kControlDisabled;
                    SetControlState(At(rule, kShade), state);
                    SetControlState(At(rule, kShadeLabel), state);
                }
                NoteParagraphDialogChange();
            } else if ((base == kWidth || base == kShade) && event->data1 == kHitSelectionChanged) {
                NoteParagraphDialogChange();
            } else {
                event->result = kEventNotHandled;
            }
            return;
        }
        case kEventPageShown:
            NoteParagraphPageShown(false);
            if (!work) return;
            TakeRuleIndents(*work);
            SetFromLeftAndRightRanges(work);
            return;
        case kEventPageHidden:
            if (work && IsParagraphDialogStyleMode())
                if (ParaStyleRecord* style = GetCurrentStyleRecord())
                    for (int rule = 0; rule < 2; rule++) {
                        const bool on = work->switches[kSwitchRuleAbove + rule] == 1;
                        const std::uint16_t bit = ParaFlagBit(6 + rule);
                        style->paragraph.flags = static_cast<std::uint16_t>(on ? style->paragraph.flags | bit : style->paragraph.flags & ~bit);
                    }
            return;
        case kEventValidate: {
            if (!work) return;
            // A White rule keeps its shade.
            const Fixed shades[2] = {work->record.paragraph.ruleAbove.shade, work->record.paragraph.ruleBelow.shade};
            if (!Validate(work)) event->result = kEventRefused;
            for (int rule = 0; rule < 2; rule++)
                if (RuleOf(work, rule).color == 0) RuleOf(work, rule).shade = shades[rule];
            return;
        }
        case kEventAccept:
        case kEventApply:
            if (!work || !ParagraphPaneApplies()) return;
            if (!IsParagraphDialogStyleMode() && !PrepareParagraphTextChange()) return;
            for (int rule = 0; rule < 2; rule++) ReadRuleControls(work, rule, true);
            if (IsParagraphDialogStyleMode()) {
                if (ParaStyleRecord* style = GetCurrentStyleRecord()) StoreRulesIntoStyle(*work, style);
            } else if (ApplyRuleChanges(*work)) {
                MarkParagraphDialogChanged();
            }
            return;
        case kEventPageStore:
            if (event->data1) {
                auto* snapshot = reinterpret_cast<ParaDialogWork*>(event->data1);
                for (int rule = 0; rule < 2; rule++) {
                    snapshot->switches[kSwitchRuleAbovePercent + rule] = work ? work->switches[kSwitchRuleAbovePercent + rule] : 0;
                    ReadRuleControls(snapshot, rule, true);
                }
            }
            return;
        case kEventPageLoad:
            if (event->data1 && work) {
                auto* snapshot = reinterpret_cast<ParaDialogWork*>(event->data1);
                for (int rule = 0; rule < 2; rule++) {
                    ShowRuleControls(snapshot, rule, true);
                    work->switches[kSwitchRuleAbovePercent + rule] = snapshot->switches[kSwitchRuleAbovePercent + rule];
                    ReadRuleControls(work, rule, true);
                }
            }
            return;
        case kEventPageRefresh:
            if (work)
                for (int rule = 0; rule < 2; rule++) ShowRuleControls(work, rule, true);
            return;
        case kEventWindowEnds: gRules = RulesState{}; return;
        default: event->result = kEventNotHandled; return;
    }
}

#include "shell/colour_space_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "colour/colour_models.h"
#include "colour/colour_output.h"
#include "colour/colour_swatches.h"
#include "colour/value_conversion.h"
#include "shell/colors_dialog.h"
#include "system/controls/dialog.h"
#include "ui/control_handlers.h"

namespace {

constexpr std::int32_t kWheel = 1, kFirstLabel = 2, kFirstField = 6, kFirstSlider = 10, kBrightness = 14;
constexpr std::int32_t kComponents = 4;
constexpr std::uint32_t kEventShowModel = 0x20000001, kEventSetValue = 0x20000004, kEventRedraw = 0x30000001,
                        kEventReload = 0x30000002, kEventPaneCode = 0xA0000002;
constexpr std::int32_t kFromSlider = 0, kFromField = 1, kFromBrightness = 2, kFromWheel = 3, kFromModel = 9;
constexpr FourCharCode kHsb = MakeFourCharCode("ZHSB");

std::int32_t SliderRange(const ColorComponentDescriptor& d) { return d.steps > 0 ? static_cast<std::int32_t>(d.steps) : 100; }

bool Describe(FourCharCode model, std::int32_t index, ColorComponentDescriptor* d) {
    *d = ColorComponentDescriptor{};
    return SendModelOperation(model, 306, 0, 0, {static_cast<std::uint32_t>(index), ColorRequestPointer(d)}) != 0;
}

// Stores the value through the dialog, which redraws the swatch and the pane.
void Store(FourCharCode model, const char* text, bool commit, std::int32_t source) {
    ColorsDialogState* s = GetColorsDialogState();
    if (!s || !s->editWindow) return;
    const std::uint32_t window = s->editWindow;
    SendDialogEvent(window, kEventSetValue, commit ? 1 : 0, static_cast<std::intptr_t>(model),
                    reinterpret_cast<std::intptr_t>(text), nullptr);
    SendDialogEvent(window, kEventRedraw, 0, source, 0, nullptr);
}

void StoreComponents(FourCharCode model, const std::uint16_t* components, std::int32_t source) {
    char text[kColorValueSize] = {};
    if (!EncodeModelValueString(model, components, text)) return;
    Store(model, text, true, source);
}

// The wheel's hue and saturation at a brightness, into the pane model.
void StoreHsb(const HsbValue& hsb, std::int32_t source) {
    ColorsDialogState* s = GetColorsDialogState();
    if (!s) return;
    const FourCharCode model = s->paneModel;
    const std::uint16_t components[4] = {hsb.hue, hsb.saturation, hsb.brightness, 0};
    char hsbText[kColorValueSize] = {}, text[kColorValueSize] = {};
    if (!EncodeModelValueString(kHsb, components, hsbText)) return;
    if (ConvertColorValue(kHsb, hsbText, 0, 65535, 0, model, 0, text) == 0) return;
    Store(model, text, true, source);
}

bool PaneComponents(std::uint16_t* components) {
    ColorsDialogState* s = GetColorsDialogState();
    return s && IsColorModelRegistered(s->paneModel) && DecodeModelValueString(s->paneModel, s->paneValue, components);
}

void SpaceFieldChanged(std::int32_t itemId) {
    ColorsDialogState* s = GetColorsDialogState();
    const std::int32_t i = itemId - kFirstField;
    std::uint16_t components[8] = {};
    ColorComponentDescriptor d;
    if (!s || !PaneComponents(components) || !Describe(s->paneModel, i, &d)) return;
    std::int32_t value = 0;
    std::int16_t invalid = 0;
    ReadFieldValue(itemId, nullptr, &value, &invalid);
    if (invalid) return;
    const std::uint16_t component = SpaceComponentFromField(d, value);
    if (component == components[i]) return;
    components[i] = component;
    StoreComponents(s->paneModel, components, kFromField);
}

void SpaceSliderMoved(std::int32_t itemId) {
    ColorsDialogState* s = GetColorsDialogState();
    const std::int32_t i = itemId - kFirstSlider;
    std::uint16_t components[8] = {};
    ColorComponentDescriptor d;
    if (!s || !PaneComponents(components) || !Describe(s->paneModel, i, &d)) return;
    std::int32_t position = 0;
    GetSliderValue(itemId, &position);
    components[i] = SpaceComponentFromSlider(d, position);
    StoreComponents(s->paneModel, components, kFromSlider);
}

void BrightnessSliderMoved(std::int32_t itemId) {
    HsbValue hsb{};
    GetColorWheelColor(kWheel, &hsb);
    std::int32_t position = 0;
    GetSliderValue(itemId, &position);
    hsb.brightness = static_cast<std::uint16_t>(std::clamp((position * 65535 + 50) / 100, 0, 65535));
    StoreHsb(hsb, kFromBrightness);
}

void WheelClicked() {
    HsbValue hsb{};
    if (!GetColorWheelColor(kWheel, &hsb)) return;
    StoreHsb(hsb, kFromWheel);
}

}  // namespace

std::int32_t SpaceSliderPosition(const ColorComponentDescriptor& d, std::uint16_t component) {
    if (d.highest <= d.lowest) return 0;
    const std::int64_t c = std::clamp<std::int64_t>(component, d.lowest, d.highest) - d.lowest;
    return static_cast<std::int32_t>(c * SliderRange(d) / (d.highest - d.lowest));
}

std::uint16_t SpaceComponentFromSlider(const ColorComponentDescriptor& d, std::int32_t position) {
    if (d.highest <= d.lowest) return d.lowest;
    const std::int64_t range = SliderRange(d), p = std::clamp<std::int64_t>(position, 0, range);
    return static_cast<std::uint16_t>(d.lowest + ((d.highest - d.lowest) * p + range / 2) / range);
}

Fixed SpaceFieldValue(const ColorComponentDescriptor& d, std::uint16_t component) {
    if (d.highest <= d.lowest) return d.shownLowest;
    const Fixed step = FixedDivide(d.shownHighest - d.shownLowest, d.highest - d.lowest);
    return d.shownLowest + FixedMultiply(static_cast<Fixed>(component) - d.lowest, step);
}

std::uint16_t SpaceComponentFromField(const ColorComponentDescriptor& d, Fixed value) {
    if (d.highest <= d.lowest || d.shownHighest == d.shownLowest) return d.lowest;
    const Fixed part = FixedDivide(value - d.shownLowest, d.shownHighest - d.shownLowest);
    const std::int32_t c = d.lowest + FixedMultiply(d.highest - d.lowest, part);
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(c, d.lowest, d.highest));
}

bool GetPaneValueInModel(FourCharCode model, char* outText) {
    ColorsDialogState* s = GetColorsDialogState();
    if (!s) return false;
    FourCharCode own = 0;
    char value[kColorValueSize] = {};
    GetColorValue(s->editList, s->colorId, 1, &own, value);
    if (own == model) {
        std::memcpy(outText, value, sizeof value);
        return true;
    }
    return ConvertColorValue(own, value, 0, 65535, 0, model, 0, outText) != 0;
}

bool GetColorAsHsb(Handle list, ColorId colorId, std::int32_t shade, HsbValue* outHsb) {
    FourCharCode own = 0;
    char value[kColorValueSize] = {}, hsb[kColorValueSize] = {};
    GetColorValue(list, colorId, 1, &own, value);
    std::uint16_t c[8] = {};
    if (ConvertColorValue(own, value, 0, shade, 0, kHsb, 0, hsb) == 0 || !DecodeModelValueString(kHsb, hsb, c))
        return false;
    *outHsb = HsbValue{c[0], c[1], c[2]};
    return true;
}

void ShowModelInSpacePane(FourCharCode model) {
    ColorsDialogState* s = GetColorsDialogState();
    if (!s) return;
    const std::int32_t n = std::min(GetModelComponentCount(model), kComponents);
    // The value last set in full, in this model: looking at a colour in
    // other models changes nothing of it, coming back finds it as it was.
    char text[kColorValueSize] = {};
    const std::string committed(s->committedValue);
    const FourCharCode from = s->committedModel;
    if (from == model && !committed.empty())
        std::snprintf(text, sizeof text, "%s", committed.c_str());
    else if (from == 0 || committed.empty() ||
             ConvertColorValue(from, committed.c_str(), 0, 65535, 0, model, 0, text) == 0)
        GetPaneValueInModel(model, text);
    Store(model, text, false, kFromModel);
    for (std::int32_t i = 0; i < kComponents; ++i) {
        const std::int16_t state = i < n ? kControlEnabled : kControlHidden;
        if (i < n) {
            char name[64] = {};
            ModelComponentName(model, i, 2, sizeof name, name);
            SetControlText(kFirstLabel + i, name);
            // Each component's slider runs over its own range (degrees, steps of LAB...).
            ColorComponentDescriptor d;
            std::int32_t settings[8] = {};
            if (Describe(model, i, &d) && GetSliderSettings(kFirstSlider + i, settings) == 0 &&
                settings[1] != SliderRange(d)) {
                settings[0] = 0;
                settings[1] = SliderRange(d);
                settings[3] = std::max(1, SliderRange(d) / 10);
                SetSliderSettings(kFirstSlider + i, settings);
            }
        }
        for (std::int32_t item : {kFirstLabel + i, kFirstField + i, kFirstSlider + i}) SetControlState(item, state);
    }
}

void UpdateSpacePane(std::int32_t source) {
    ColorsDialogState* s = GetColorsDialogState();
    std::uint16_t components[8] = {};
    if (!s || !PaneComponents(components)) return;
    const FourCharCode model = s->paneModel;
    const std::int32_t n = std::min(GetModelComponentCount(model), kComponents);
    for (std::int32_t i = 0; i < n; ++i) {
        ColorComponentDescriptor d;
        if (!Describe(model, i, &d)) continue;
        if (source != kFromSlider) SetSliderValue(kFirstSlider + i, SpaceSliderPosition(d, components[i]), nullptr);
        if (source == kFromField) continue;
        Fixed value = SpaceFieldValue(d, components[i]);
        std::int32_t style = 0;
        if (d.displayFormat == 101) {
            value = std::clamp<Fixed>(value, 0, 0x10000);
            style = 11;
        } else if (d.displayFormat == 100) {
            style = 3;
        } else if (d.displayFormat == 105) {
            style = 7;
        }
        const auto field = kFirstField + i;
        SetFieldRange(field, d.shownLowest, d.shownHighest);
        std::int16_t unit = 0;
        std::int32_t shownStyle = 0, shown = 0;
        std::int16_t invalid = 0;
        GetFieldUnits(field, &unit, &shownStyle);
        if (unit != static_cast<std::int16_t>(d.displayFormat) || shownStyle != style)
            SetFieldUnits(field, static_cast<std::int16_t>(d.displayFormat), style);
        ReadFieldValue(field, nullptr, &shown, &invalid);
        if (shown != value || invalid) SetFieldValue(field, nullptr, value);
    }
    HsbValue hsb{};
    const bool known = GetColorAsHsb(s->editList, s->colorId, 65535, &hsb);
    if (source != kFromBrightness && source != kFromWheel && known)
        SetSliderValue(kBrightness, hsb.brightness * 100 / 65535, nullptr);
    if (source == kFromWheel) return;
    if (source == kFromBrightness) {
        HsbValue wheel{};
        GetColorWheelColor(kWheel, &wheel);
        std::int32_t position = 0;
        GetSliderValue(kBrightness, &position);
        wheel.brightness = static_cast<std::uint16_t>(std::clamp(position * 65535 / 100, 0, 65535));
        hsb = wheel;
    } else if (!known) {
        return;
    }
    if (IsWheelPaletteActive()) ScaleWheelPalette(GetWheelPalette(), hsb.brightness);
    SetColorWheelColor(kWheel, &hsb);
}

void ColorSpacePaneProc(DialogEventRecord* event) {
    event->result = kEventNotHandled;
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kColorSpacePaneTemplate;
            event->result = kEventHandled;
            return;
        case kEventPaneCode:
            event->result = static_cast<std::int32_t>(kColorSpacePaneCode);
            return;
        case kEventAfterCreation: {
            // The wheel's own swatch palette, its base colours (rescaled to
            // each brightness as drawn), installed into the palette edit.
            const Handle palette = NewSwatchPalette(kWheelPaletteSize);
            if (palette == kNoHandle) return;
            const std::uint16_t* base = GetWheelBaseColors();
            for (std::int32_t i = 0; i < kWheelPaletteSize; ++i) SetSwatchPaletteColor(palette, i, base + i * 3);
            SetWheelPalette(palette);
            InstallSwatchPalette(palette);
            return;
        }
        case kEventWindowEnds:
            if (const Handle palette = GetWheelPalette(); palette != kNoHandle) {
                if (IsWheelPaletteActive()) RemoveSwatchPalette(palette);
                SetWheelPalette(kNoHandle);
                DisposeSwatchPalette(palette);
            }
            return;
        case kEventCreateControls:
            CreateColorWheelControl(kWheel);
            for (std::int32_t i = 0; i < kComponents; ++i) {
                CreateEditField(kFirstField + i, 0, 0, 100, 0, 0x10000, 27);
                SetFieldValue(kFirstField + i, nullptr, 0);  // a hidden field must still read as valid
                CreateSlider(kFirstSlider + i, 0, 100, 1, 10, 0);
            }
            CreateSlider(kBrightness, 100, 0, 1, 10, 0);
            event->result = kEventHandled;
            return;
        case kEventShowModel:
            ShowModelInSpacePane(static_cast<FourCharCode>(event->data1));
            event->result = kEventHandled;
            return;
        case kEventRedraw:
            UpdateSpacePane(static_cast<std::int32_t>(event->data1));
            event->result = kEventHandled;
            return;
        case kEventReload:
            // Only a colour of one of this pane's models is shown again: the
            // value of a Multi-Ink or library colour is not this pane's to
            // store (storing it would make a mix a colour of one model).
            if (ColorsDialogState* s = GetColorsDialogState();
                s && GetColorKind(s->editList, s->colorId) == kColorKindModel &&
                static_cast<FourCharCode>(SendModelOperation(s->paneModel, 6, 0, 0)) == kColorSpacePaneCode)
                ShowModelInSpacePane(s->paneModel);
            event->result = kEventHandled;
            return;
        case kEventValidate: {
            // OK pressed while a component field still has the focus: its
            // typed value was never left, so it is taken now.
            std::uint32_t page = 0;
            GetCurrentWindowId(&page);
            const sys::WindowHandle focus = sys::GetFocusWindow(), window = GetFrameworkSystemWindow(page);
            for (std::int32_t item = kFirstField; item < kFirstField + kComponents; ++item)
                if (focus && window && sys::GetDialogItem(window, item) == focus) SpaceFieldChanged(item);
            return;
        }
        case kEventFieldLeft:
            // A value typed into a field arrives when the field is left (the
            // framework has checked it then); its text changes are not heard,
            // since the pane's own writes into the fields raise them too.
            if (event->item < kFirstField || event->item >= kFirstField + kComponents) return;
            SpaceFieldChanged(event->item);
            event->result = kEventHandled;
            return;
        case kEventItemHit:
        case kEventItemChanged:
            if (event->item == kWheel && event->event == kEventItemHit) WheelClicked();
            else if (event->item >= kFirstField && event->item < kFirstField + kComponents) SpaceFieldChanged(event->item);
            else if (event->item >= kFirstSlider && event->item < kFirstSlider + kComponents) SpaceSliderMoved(event->item);
            else if (event->item == kBrightness) BrightnessSliderMoved(event->item);
            else return;
            event->result = kEventHandled;
            return;
        default: return;
    }
}

// The colour space pane of the Edit Colour dialog (template 296): the HSB
// wheel with its brightness slider and up to four components of the pane
// model, each a label, a value field and a slider. Every change is stored at
// once into the colour through the dialog, which then redraws the pane.
#pragma once

#include <cstdint>

#include "colour/builtin_models.h"
#include "colour/colour_list.h"
#include "colour/colour_wheel.h"
#include "platform/fixed.h"
#include "ui/framework.h"

constexpr std::int16_t kColorSpacePaneTemplate = 296;
constexpr FourCharCode kColorSpacePaneCode = MakeFourCharCode("Spac");

// Where a component of the value array stands on its slider (0 to range) and
// in its field, and back. A component whose maximum equals its minimum has
// nothing to move: it stays at its minimum (slider 0, field minimum).
std::int32_t SpaceSliderPosition(const ColorComponentDescriptor& d, std::uint16_t component);
std::uint16_t SpaceComponentFromSlider(const ColorComponentDescriptor& d, std::int32_t position);
Fixed SpaceFieldValue(const ColorComponentDescriptor& d, std::uint16_t component);
std::uint16_t SpaceComponentFromField(const ColorComponentDescriptor& d, Fixed value);

void ColorSpacePaneProc(DialogEventRecord* event);
void ShowModelInSpacePane(FourCharCode model);
void UpdateSpacePane(std::int32_t source);
// The colour's value slot 1 text in model (converted at full shade when the
// slot holds another model); false when it cannot be had.
bool GetPaneValueInModel(FourCharCode model, char* outText);
bool GetColorAsHsb(Handle list, ColorId colorId, std::int32_t shade, HsbValue* outHsb);

// The Multi-Ink pane of the Edit Colour dialog (template 298): the inks of
// one process ink set and the spot colours of the list, each with the shade
// it has in the colour; a shade chosen for the selected inks goes straight
// into the colour's components.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"
#include "ui/framework.h"

constexpr std::int16_t kMultiInkPaneTemplate = 298;
constexpr std::int16_t kShadeMenu = 511;

#pragma pack(push, 1)
struct InkRowData {
    std::uint16_t ink;
    std::int32_t shade;       // 16.16 as shown; -1 when the ink is not part of the colour
    std::uint32_t component;  // the component's record id, 0 when none
    std::uint8_t one;
    std::uint8_t zero[3];
};
#pragma pack(pop)
static_assert(sizeof(InkRowData) == 14);

void MultiInkPaneProc(DialogEventRecord* event);
void FillProcessInkSets(std::int32_t popupId);
void RefreshInkRow(std::int32_t listId, std::int32_t row, ColorId inkId);
// Model 0 lists the inks of every process ink set.
void FillInkList(std::int32_t listId, FourCharCode model, ColorId selectInk);
// The shade typed (16.16), or -1 when cancelled.
std::int32_t AskCustomShade(std::int32_t initialShade);
void ProcessInkSetChanged(DialogEventRecord* event);
// The row of the shade menu that shows a component's shade: "Other.." (11)
// when it lies between the tenths.
std::int32_t ShadeMenuRow(std::int32_t shade);

// The Traps dialog (template 299), opened by Edit Trap in the
// Colors dialog for one colour, the object colour: one row per possible
// background (the indeterminate background first) with how the object traps
// against it ("Trap"), how the background traps against the object
// ("Reverse") and whether the two directions are linked. It edits the trap
// records of the Colors dialog's nested edit copy.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"
#include "ui/framework.h"

constexpr std::int16_t kTrapSpecTemplate = 299;
constexpr std::int16_t kCustomTrapTemplate = 301;
constexpr std::int16_t kTrapChoiceMenu = 514;
constexpr std::int16_t kTrapDependencyMenu = 515;
constexpr std::int16_t kDependentIcon = 8630, kIndependentIcon = 8631, kDependencyHeaderIcon = 8632;

// The items of template 299; the pop-ups are the dialog's own controls.
constexpr std::int32_t kTrapOkButton = 1, kTrapCancelButton = 2, kTrapBackgroundHeader = 3, kTrapForwardHeader = 4,
                       kTrapReverseHeader = 5, kTrapList = 6, kTrapDependencyHeader = 7, kTrapForwardPopup = 8,
                       kTrapReversePopup = 9, kTrapDependencyPopup = 10;
// The list's columns.
constexpr std::int32_t kTrapColumnBackground = 0, kTrapColumnForward = 1, kTrapColumnDependency = 2,
                       kTrapColumnReverse = 3;
// Rows of the trap pop-ups (menu 514) and of the dependency pop-up (menu 515).
constexpr std::int32_t kTrapRowDefault = 0, kTrapRowOverprint = 1, kTrapRowKnockout = 2, kTrapRowAutoPlus = 3,
                       kTrapRowAutoMinus = 4, kTrapRowCustom = 5;
constexpr std::int32_t kTrapRowDependent = 0, kTrapRowIndependent = 1;

#pragma pack(push, 1)
struct TrapRowData {
    std::uint16_t background;  // 0xFFFC for the indeterminate row
    std::uint8_t indeterminate;
    std::uint8_t independent;
    std::uint8_t zero[6];
    std::uint32_t forwardRecord;  // object over background, 0 none
    std::uint32_t reverseRecord;  // background over object, 0 none
};
#pragma pack(pop)
static_assert(sizeof(TrapRowData) == 18);

void TrapSpecDialogProc(DialogEventRecord* event);
// Runs the dialog on the Colors dialog state's edit list and colour; true
// when it ended with OK.
bool RunTrapSpecDialog();

void FillTrapList(std::int32_t itemId);
void BuildTrapRow(std::int32_t itemId, std::int32_t row, ColorId backgroundId);
// The pop-ups show what the selected rows (or the one row given) share.
void RefreshTrapPopups(std::int32_t row);
// A row chosen in the pop-up of header 4 (the trap) or 5 (the reverse):
// event->item is the header or its pop-up, event->data2 the row.
void ApplyTrapChoice(DialogEventRecord* event);
std::int32_t ReverseTrapValue(std::int32_t value);
// The custom trap typed (16.16 points), or 0x7FFFFFFD when cancelled.
std::int32_t AskCustomTrap(std::int32_t initial);
void DependencyChosen(DialogEventRecord* event);
void SetRowIndependence(bool independent, std::int32_t row);
void ToggleRowIndependence(std::int32_t row);

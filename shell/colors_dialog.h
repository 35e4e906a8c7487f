// Edit > Colors: the modal dialog in which the user manages the colours of
// the current document, or the default colours without one. Everything is
// done on an edit copy of the list; Save resolves the replacements of
// deleted colours and commits the copy, Cancel discards it.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"
#include "ui/framework.h"

constexpr std::int16_t kColorsDialogTemplate = 294;
constexpr std::int16_t kReplaceColorTemplate = 231;
constexpr std::int16_t kColorsFilterMenu = 512;

// The items of template 294.
constexpr std::int32_t kColorsSaveButton = 1, kColorsCancelButton = 2, kColorsNewButton = 3, kColorsEditButton = 4,
                       kColorsDuplicateButton = 5, kColorsDeleteButton = 6, kColorsFilterPopup = 8,
                       kColorsListItem = 9, kColorsAppendButton = 10, kColorsDescription = 11,
                       kColorsEditTrapButton = 12;
// The Show filters (rows of the pop-up) and the filter of the replacement pop-up.
constexpr std::int32_t kFilterAll = 0, kFilterSpot = 1, kFilterProcess = 2, kFilterMultiInk = 3, kFilterInUse = 4,
                       kFilterNotUsed = 5, kFilterAllBut = 100;
constexpr FourCharCode kColorReplacementType = MakeFourCharCode("CLPR");

struct ColorsDialogState {
    Handle editList;
    Handle originalList;
    ColorId colorId;  // 0xFFFC none
    std::uint32_t committedModel;
    std::uint32_t paneModel;
    char committedValue[256];
    char paneValue[256];
    std::uint32_t dialogWindow;
    std::uint32_t editWindow;
    std::uint32_t modelRow;
    std::uint8_t accepted;
    std::uint8_t sliderStyle;
    ColorId replacement;
    std::int32_t customTrap;
    std::int32_t customReverseTrap;
    std::uint32_t lastKind;
    std::uint32_t lastSpot;
    std::uint32_t lastModel;
    std::uint32_t startModel;
    std::uint32_t inkSetRow;
    std::uint32_t parentList;
    std::uint32_t revertModelRow;
    std::uint32_t revertModel;
    char revertValue[256];
    Handle usage;
    // Not part of the shared record's meaning: the dialog's own.
    std::int32_t filter;
    Handle swatchPalette;
};

// The state of the dialog that is open (null when none).
ColorsDialogState* GetColorsDialogState();
// Creates the state with its edit copy of the current list; false when
// memory or the list failed (nothing is left behind).
bool InitColorsDialogState();
// Commits (accepted) or discards the edit copy and frees the state.
void EndColorsDialogState(bool accepted);

void ColorsDialogProc(DialogEventRecord* event);
void ReplaceColorDialogProc(DialogEventRecord* event);
// Fills list item with colour entry rows of the edit list; rows whose colour
// is selectId become selected; flags bit 0: no scrolling to the selection.
std::uint32_t FillColorsList(std::int32_t itemId, ColorId selectId, std::int32_t filter, std::uint32_t flags);
void UpdateColorsButtons(std::int32_t itemId);

// The replacement record of a deleted colour in the edit list.
bool AddColorReplacement(Handle list, ColorId deleted, ColorId replacement);
// Resolves the chains of replacement records of the deleted colours,
// replaces their uses and purges them; the number of colours replaced.
std::int32_t SaveColorReplacements();
// Deletes the colours (last first); with a replacement each gets its
// replacement record.
void DeleteColorsWithReplacement(const ColorId* ids, std::int32_t count, bool replace, ColorId replacement);

bool NewColorCommand();
bool EditColorCommand();
bool DuplicateColorCommand();
bool DeleteColorsCommand();
bool AppendColorsCommand();
bool CompareColorsCommand();
bool EditTrapCommand();

// The Edit Colour dialog (template 295) on the state's colour and edit
// list, and what its panes ask of it.
void EditColorDialogProc(DialogEventRecord* event);
void InitEditColorPanes(Handle list, ColorId colorId, bool first, std::intptr_t param);
void ModelPopupChanged(DialogEventRecord* event, std::int32_t itemId);
// False when the user refused (the kind and spot setting stay).
bool SetColorKindChecked(std::uint32_t kind);
bool SetSpotChecked(bool spot);
std::int32_t SetPaneValue(FourCharCode model, const char* text, bool commit);
// A multi-ink colour's committed and pane model and value: that of the one
// colour it resolves to, or of its process inks, else its own slot 1.
void GetMultiInkDisplayModel();
// Asks the Edit Colour dialog to redraw its swatch, warning and panes
// (event 0x30000001); source 8: after a revert.
void RedrawEditColorSwatch(std::int32_t source, std::intptr_t detail);

// Edit > Colors (219).
void InstallColorsDialog();

// Edit > Dashes & Stripes: the current document's dash and stripe styles
// (or the defaults without a document) listed, created, edited,
// duplicated, deleted with a replacement and saved or cancelled at once.
// Every change is made on a working copy that reaches the document only on
// Save.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geometry/stroke/dash_stripe.h"
#include "system/window/window.h"

constexpr std::uint16_t kCommandDashesStripes = 222;
constexpr std::int16_t kDashesStripesTemplate = 236;
constexpr std::int16_t kConfirmDeleteReplaceTemplate = 238;

// The filter pop-up's rows.
enum DashFilter : std::int16_t {
    kShowAllDashes = 0,
    kShowDashes = 1,
    kShowStripes = 2,
    kShowDashesInUse = 3,
    kShowDashesNotUsed = 4,
};

constexpr std::uint16_t kUnsavedDashStyleId = 0xFFFF;  // created or duplicated in the dialog
constexpr std::uint16_t kFreshDashStyleId = 0xFFFE;    // handed to the editor by New

struct DashDialogRecord {
    Handle workingList = kNoHandle;
    std::int16_t workingCount = 0;
    // One entry per deleted stored style in deletion order, with the id
    // that replaces it (0xFFFF none). Styles never saved leave no entry: an
    // index would be taken for an id.
    std::vector<std::uint16_t> deletedIds, replacementIds;
    std::vector<std::uint16_t> editedIds;
    std::int32_t editedCount = 0;
    std::int32_t newCount = 0;
    std::int16_t filter = kShowAllDashes;
    std::int16_t nextDashNumber = 1, nextStripeNumber = 1;
};

// A sorted copy of the current list; false when it cannot be made.
bool OpenDashDialogRecord(DashDialogRecord* record);
void CloseDashDialogRecord(DashDialogRecord* record);
DashStyleRecord* WorkingDashStyle(const DashDialogRecord& record, std::int32_t index);
bool DashPassesFilter(const DashDialogRecord& record, std::int32_t index, std::int16_t filter);

// New: a fresh record of the kind named "New Dash", "New Dash 2" ... (the
// first free name); Cancel of the editor gives the number back.
DashStyleRecord NewDialogDashStyle(DashDialogRecord* record, std::uint8_t kind);
void GiveBackDashNumber(DashDialogRecord* record, std::uint8_t kind);
// "Copy of ^1", then "Copy (^2) of ^1" until no record has the name.
std::string DuplicateDashStyleName(const DashDialogRecord& record, const char* name);
// Stores what the editor gave back: oldIndex -1 for a new or duplicated
// style. Answers the record's new index, -1 when it could not be stored.
std::int32_t StoreDialogDashStyle(DashDialogRecord* record, const DashStyleRecord& style, std::int32_t oldIndex);

// Deletes the records at the indexes (Solid is kept). When one of the
// stored ones is in use (itself, or as the replacement of a style deleted
// before), chooseReplacement is asked for the index of the style that
// replaces them (-1 cancels: nothing is deleted). A new style chosen takes
// the id of the first stored style of the batch. False when cancelled.
using ReplacementChooser = std::function<std::int32_t(const std::vector<std::int32_t>& batch)>;
bool DeleteDialogDashStyles(DashDialogRecord* record, std::vector<std::int32_t> indexes,
                            const ReplacementChooser& chooseReplacement);

// Save: the working list becomes the document's (its undo dropped) or the
// defaults, deleted styles are replaced where they are used, the change is
// announced and the colour-cycling names are checked. Answers whether
// anything changed.
bool SaveDashDialog(DashDialogRecord* record);

// The dialog itself: Edit > Dashes & Stripes.
intptr_t DashesStripesDialog(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam);
bool RunDashesStripesDialog();
void InstallDashStripeCommands();

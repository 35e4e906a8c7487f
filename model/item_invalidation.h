// Item invalidation: the screen areas an item covered are marked for
// repainting (in its spread's coordinates, when the spread is in view) and
// the text boxes that must be recomposed are marked for reflow. Nothing is
// drawn here.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"

// While set, invalidating a lone text box does not compose it at once.
extern bool DeferComposition;

// Recompose states given to text boxes (read by the composer).
constexpr std::uint8_t kRecomposeContinuing = 3;
constexpr std::uint8_t kRecomposeWhole = 4;

// The document window that shows the spreads installs these: it answers
// which spreads are in view and takes the areas to repaint, in view pixels
// relative to the spread's own origin (the item coordinates at the view
// scale). Without them no spread is in view and only reflow marks are made.
struct ScreenInvalidationHooks {
    bool (*isSpreadInView)(std::int16_t spreadIndex) = nullptr;
    void (*invalidateArea)(std::int16_t spreadIndex, const ShortRect& area) = nullptr;
};
void SetScreenInvalidationHooks(const ScreenInvalidationHooks& hooks);
// The spread index of an item whose spread is shown, 0 otherwise.
std::int16_t VisibleSpreadOf(ItemRecord* item);

void InvalidateItem(ItemRecord* item, std::uint16_t flags, bool recompose);
// The area the item covers on screen (with its text-path or clipping extent).
void InvalidateItemRegion(ItemRecord* item, std::uint16_t flags);
// For the current item: the handles of the path being edited (clipping or
// runaround path, the item's own path with selected points) and a clipped
// picture's visible area.
void InvalidateItemPathHandles(ItemRecord* item);
// Only the frame band of an item (each member of a group).
void InvalidateItemFrame(ItemRecord* item);
// Where the items behind the item overlap its screen rectangle.
void InvalidateOverlapsBehind(ItemRecord* item);
void MarkTextBoxForRecompose(TextBoxRecord* box);
// Invalidates the whole spread when it is in view; false when it is not.
bool InvalidateSpread(std::int16_t spreadIndex);
// Invalidates an area of the spread (view pixels from its origin) when it is in view.
void InvalidateSpreadArea(std::int16_t spreadIndex, const ShortRect& area);
// The text boxes behind the item (every box without passedOnly) whose text
// meets the region lose their cached text shape and are marked for reflow;
// shown simple items with item runaround on the way take their area out of
// the region first. The last item looked at. With regionHoldsChange the
// region holds all of the change of the text shapes (the difference of an
// item's old and new wrap areas), so that a box composed now is composed
// only from the lines it meets.
ItemRecord* RewrapTextInRegion(ItemRecord* item, ShapeRegion* region, bool passedOnly, bool recomposeNow,
                               bool regionHoldsChange = false);
// A text box behind the item (groups: behind a member) whose bounds meet it.
bool HasTextBoxBehind(ItemRecord* item);
// Set while a group's members are disposed (lone boxes are then only marked).
extern bool DisposingGroup;
// Marks every text box of every spread for recomposition.
void RecomposeAllText(bool now);

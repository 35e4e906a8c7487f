// Ruler guides: the per-page and per-pasteboard guide lists, pulling a new
// guide out of a ruler, moving, removing and double-clicking a guide, and
// drawing or invalidating one guide line.
//
// The rulers' press handling (rulers.h) pulls new guides; the content click
// asks TrackGuideClick before it treats a press as a click on an item.
#pragma once

#include <cstdint>

#include "model/spread.h"
#include "platform/fixed.h"
#include "platform/memory.h"
#include "system/draw/draw.h"

// A guide's record in its list (14 bytes): position, colour id, view-scale
// threshold, flags.
using GuideRecord = GuideEntry;
constexpr std::uint16_t kGuideCannotMove = 0x0001;
constexpr std::uint16_t kGuideSurvivesRemoval = 0x0002;
constexpr std::uint16_t kGuideMadeInMasterView = 0x0004;

// Orientations: pulled out of the vertical or the horizontal ruler.
constexpr std::int16_t kGuideVertical = 1;
constexpr std::int16_t kGuideHorizontal = 2;
constexpr std::int16_t kMaxGuidesPerOrientation = 250;
// The first page index that means the spread's pasteboard.
constexpr std::uint16_t kPasteboardPage = 2001;

// Module callback 36: a guide was double-clicked.
constexpr std::int32_t kCallbackGuideDoubleClick = 36;
struct GuideDoubleClickRecord {
    std::uint32_t header[2];
    std::uint32_t guideIndex;  // vertical guides counted first
    std::uint32_t guideList;   // a module may set it to 0: the click is done
};
static_assert(sizeof(GuideDoubleClickRecord) == 16);

// The guide list of a page of the spread, or of its pasteboard for a page
// index of 2001 or more; a list is made when there is none (kNoHandle when
// memory runs out).
Handle GetGuideList(SpreadRecord* spread, std::uint16_t pageIndex);
// The pixel column (or row) of a guide at the position, in the view
// coordinates of its spread at the view scale.
std::int16_t GuidePixel(Fixed position, Fixed viewScale);

// Of a list's guides, the one within 1 pixel of the pointer (spread view
// coordinates); the later of two at the same distance when it can be moved.
struct GuideHit {
    std::int16_t orientation = 0;  // 0: none
    std::int16_t index = -1;       // within its orientation
};
GuideHit FindGuideHit(Handle list, std::int16_t pointerH, std::int16_t pointerV, Fixed viewScale);

// A new guide in the list of the page (or the pasteboard). A negative
// position, one already taken by a guide of the orientation, or a spread
// beyond those of the view is ignored; a 251st guide beeps.
// The pen of one ruler guide, the spread drawing's (installed at start-up).
struct GuidePenHooks {
    void (*setGuidePen)(const GuideRecord* guide) = nullptr;
};
void SetGuidePenHooks(const GuidePenHooks& hooks);
void AddRulerGuide(std::int16_t orientation, SpreadRecord* spread, std::uint16_t pageIndex, const GuideRecord& record);
// Removes a guide from its list (its line is not invalidated).
void RemoveRulerGuide(Handle list, std::int16_t orientation, std::int16_t index);
void InvalidateGuideLine(SpreadRecord* spread, std::int16_t orientation, Fixed position);

// A press on a guide: a double click goes to the modules, a guide that can
// move follows the mouse (its list may change with the page it is dropped
// on; dropped outside its spread it is deleted). False when no guide was
// hit, or the press was released without moving (a click on what lies
// under it).
bool TrackGuideClick();
// Follows a guide line with the mouse until the release (XOR, grey). On
// return location is the page location of the release (its spread index
// that of the tracked spread) and point the drop point, or (-1, -1) when
// the release was not over a spread in the view.
void TrackGuideDrag(std::int16_t orientation, bool fromRuler, SpreadRecord** spread, PageLocation* location,
                    FixedPoint* point);
// The clip of a guide drag: the spread under the pointer (any, or only the
// home spread) joined with the rulers.
void SetGuideDragClip(bool anySpread, std::int16_t home, sys::DrawObject region, std::int16_t* index,
                      SpreadRecord** spread, sys::DrawObject viewClip);

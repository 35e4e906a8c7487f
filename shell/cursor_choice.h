// The temporary tools that modifier keys make of the current one: Alt turns
// it into the page grabber, Control with the space bar into the zoom tool,
// except where the mouse rests on a point of the current item that the
// keys would otherwise edit.
//
// Called by the document window's key routing and cursor choice, and by
// the press handling before a press goes to the tools.
#pragma once

#include "platform/fixed.h"
#include "system/window/window.h"
#include "ui/cursor_ids.h"
#include "ui/event_polling.h"

// Application preference bits (the interaction word, flags28).
constexpr std::uint16_t kPreferenceNoAltGrabber = 0x0200;
constexpr std::uint16_t kPreferencePictureReferenceGuard = 0x2000;

// True when Alt alone (of Shift, Control, Alt and 0x40) makes the grabber
// of the press or key in the event. With snap the point is snapped before
// the handles are tested.
bool WantsAltGrabber(const QueueEventRecord* event, bool snap);
// True when Control without Shift and the space bar held make the zoom tool.
bool WantsSpaceZoom(const QueueEventRecord* event, bool snap);

// The picture box whose reference point an Alt press in it fixed, or null.
struct ItemRecord;
extern ItemRecord* PictureReferenceBox;

// What the cursor is chosen from: the tool and keys, what the mouse rests
// on and the state of the current item.
struct CursorSituation {
    std::int16_t tool;
    std::uint16_t modifiers;  // kModifierShift, kModifierControl, kModifierAlt
    bool inView;              // in the view, over a located spread
    bool thumbnails;
    bool spaceZoom;
    bool altGrabber;
    // A selection handle of the current item under the mouse.
    bool handleHit;
    std::uint8_t handleKind;  // 0 or 1 box handles, 2 path, 4 runaround, 8 clipping
    bool onPoint;             // a point rather than a segment
    std::uint8_t pointKind;   // 0 corner, 1 smooth, 2 symmetrical
    // The next point of a path being drawn, which has no position yet.
    bool pointWithoutPosition;
    bool inWindowRegion;      // the event point lies in the window's visible region
    bool pointRemovable;      // its sub-path keeps more than one point without it
    // The current item, and what lies under the mouse.
    bool hasCurrentItem;
    std::uint8_t currentKind;  // kItem... of the current item
    bool locked;
    bool anchored;
    bool pointEditing;        // a path item whose points are being drawn
    bool underConstruction;   // the item's path is being drawn (item flag bit 11)
    bool pathRunaround;       // it has a runaround path
    bool pathShape;
    bool hasPicture;
    bool pictureReference;
    bool linked;           // a text box with a previous or a next box
    bool constrainedMember;  // a member of a constrained group
    bool onCurrentItem;    // the item under the mouse is the current one (its story for text)
    bool groupUnderMouse;  // the item found is a group
    bool isLine;           // the current item is a line
    bool moduleContent;    // a module's item that has its module
};
// The cursor id for the situation (kCursorFromText for a text box under
// the Content tool, kCursorFromModules for a module's item).
std::int16_t ChooseCursorId(const CursorSituation& s);
// Chooses and sets the cursor of a document window from the mouse's place.
void ChooseDocumentCursor(sys::WindowHandle window);
// A mouse move without a button: the rulers' marks follow the snapped mouse
// of the creation tools, and the Measurements palette shows the point.
void TrackMouseFeedback();
// The snapped mouse point of the last feedback (spread points).
extern FixedPoint LastSnappedCreationPoint;

// The text code's own cursor for a text box under the Content tool; until
// it installs one the arrow shows.
using TextBoxCursorSetter = void (*)(ItemRecord* box);
void SetTextBoxCursorSetter(TextBoxCursorSetter setter);

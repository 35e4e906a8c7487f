// The cursor a document window shows for a tool, the keys held and what
// lies under the mouse.
#include <gtest/gtest.h>

#include "model/item.h"
#include "shell/cursor_choice.h"
#include "ui/event_polling.h"

namespace {

constexpr std::uint16_t kShift = kModifierShift, kControl = kModifierControl, kAlt = kModifierAlt;

CursorSituation On(std::int16_t tool, std::uint16_t keys) {
    CursorSituation s{};
    s.tool = tool;
    s.modifiers = keys;
    s.inView = true;
    return s;
}

CursorSituation Current(std::int16_t tool, std::uint16_t keys, std::uint8_t kind) {
    CursorSituation s = On(tool, keys);
    s.hasCurrentItem = true;
    s.currentKind = kind;
    s.onCurrentItem = true;
    return s;
}

CursorSituation Handle(CursorSituation s, std::uint8_t kind, bool onPoint, std::uint8_t pointKind = 0) {
    s.handleHit = true;
    s.handleKind = kind;
    s.onPoint = onPoint;
    s.pointKind = pointKind;
    return s;
}

template <typename F>
CursorSituation With(CursorSituation s, F change) {
    change(s);
    return s;
}

TEST(CursorChoice, ToolKeysAndPlaceGiveTheCursor) {
    struct Case { const char* what; CursorSituation situation; std::int16_t cursor; };
    const Case cases[] = {
        {"outside the view", With(On(0, 0), [](auto& s) { s.inView = false; }), kCursorArrow},
        {"zoom tool", On(3, 0), kCursorZoomIn},
        {"zoom tool with Alt", On(3, kAlt), kCursorZoomOut},
        {"zoom tool in thumbnails", With(On(3, 0), [](auto& s) { s.thumbnails = true; }), kCursorArrow},
        {"Control and space", With(On(0, kControl), [](auto& s) { s.spaceZoom = true; }), kCursorZoomIn},
        {"Control, Alt and space", With(On(0, kControl | kAlt), [](auto& s) { s.spaceZoom = true; }), kCursorZoomOut},
        {"Alt grabber", With(On(0, kAlt), [](auto& s) { s.altGrabber = true; }), kCursorGrabber},
        {"Item tool, nothing selected", On(0, 0), kCursorArrow},
        {"Item tool on the selection", Current(0, 0, kItemPlain), kCursorMove},
        {"Item tool on a locked item", With(Current(0, 0, kItemPlain), [](auto& s) { s.locked = true; }), kCursorLocked},
        {"Item tool on an anchored item", With(Current(0, 0, kItemPlain), [](auto& s) { s.anchored = true; }), kCursorArrow},
        {"Item tool beside the selection", With(Current(0, 0, kItemPlain), [](auto& s) { s.onCurrentItem = false; }), kCursorArrow},
        {"a resize handle", Handle(Current(0, 0, kItemPlain), 1, false), kCursorResize},
        {"a handle of a locked item", With(Handle(Current(0, 0, kItemPlain), 1, false), [](auto& s) { s.locked = true; }), kCursorLocked},
        {"a point outside point editing", Handle(Current(0, 0, kItemPlain), 2, true, 1), 42},
        {"a segment outside point editing", Handle(Current(0, 0, kItemPlain), 2, false), kCursorHandSegment},
        {"Alt on a point", Handle(Current(0, kAlt, kItemPlain), 2, true), kCursorPointAdd},
        {"Control alone does not edit points", Handle(Current(0, kControl, kItemPlain), 2, true), kCursorMove},
        {"a point in point editing", With(Handle(Current(0, 0, kItemPlain), 2, true), [](auto& s) { s.pointEditing = true; }), kCursorCrosshair},
        {"Control+Alt on a segment in point editing",
         With(Handle(Current(0, kControl | kAlt, kItemPlain), 2, false), [](auto& s) { s.pointEditing = true; }), kCursorPoint},
        {"Content tool on a text box", Current(1, 0, kItemTextBox), kCursorFromText},
        {"Content tool on an empty box", Current(1, 0, kItemPlain), kCursorMove},
        {"Content tool on a picture", With(Current(1, 0, kItemPictureBox), [](auto& s) { s.hasPicture = true; }), kCursorGrabber},
        {"Content tool, Control on a picture", With(Current(1, kControl | kAlt, kItemPictureBox), [](auto& s) { s.hasPicture = true; }), kCursorCrosshair},
        {"Content tool on an empty picture box", Current(1, 0, kItemPictureBox), kCursorArrow},
        {"Control alone routes as the Item tool", Current(1, kControl, kItemTextBox), kCursorMove},
        {"rotation tool", Current(2, 0, kItemPlain), kCursorRotation},
        {"rotation tool on a locked item", With(Current(2, 0, kItemPlain), [](auto& s) { s.locked = true; }), kCursorLocked},
        {"Linking tool on a text box", Current(30, 0, kItemTextBox), kCursorLinkBox},
        {"Linking tool on a picture box", Current(30, 0, kItemPictureBox), kCursorArrow},
        {"Linking tool on a box a group constrains", With(Current(30, 0, kItemTextBox), [](auto& s) { s.constrainedMember = true; }), kCursorArrow},
        {"Unlinking tool on a linked box", With(Current(31, 0, kItemTextBox), [](auto& s) { s.linked = true; }), kCursorUnlinkBox},
        {"Unlinking tool on a box alone", Current(31, 0, kItemTextBox), kCursorArrow},
        {"a creation tool", On(4, 0), kCursorCrosshair},
        {"a creation tool in thumbnails", With(On(4, 0), [](auto& s) { s.thumbnails = true; }), kCursorArrow},
        {"a creation tool with Control on the selection", Current(4, kControl, kItemPlain), kCursorMove},
        {"a creation tool with Control elsewhere", With(Current(4, kControl, kItemPlain), [](auto& s) { s.onCurrentItem = false; }), kCursorArrow},
        {"Shift alone keeps the tool's cursor", Current(0, kShift, kItemPlain), kCursorMove},
        {"a corner point", Handle(Current(0, 0, kItemPlain), 2, true, 0), 40},
        {"a symmetrical point", Handle(Current(0, 0, kItemPlain), 2, true, 2), 41},
        {"Alt and Shift on a runaround point", With(Handle(Current(0, kAlt | kShift, kItemPlain), 4, true),
                                                     [](auto& s) { s.pathRunaround = true; }), kCursorRunaroundPointAdd},
        {"Alt and Shift on a path point", Handle(Current(0, kAlt | kShift, kItemPlain), 2, true), kCursorPointAdd},
        {"Shift+Control on a point of a box", Handle(Current(0, kShift | kControl, kItemPlain), 2, true, 1), 42},
        {"Shift+Control on a point of a line",
         With(Handle(Current(0, kShift | kControl, kItemPlain), 2, true), [](auto& s) { s.isLine = true; }), kCursorMove},
        {"Control alone on a point of a path being drawn", With(Handle(Current(0, kControl, kItemPlain), 2, true, 2), [](auto& s) {
             s.pointEditing = s.underConstruction = true;
         }), 41},
        {"the next point of a path being drawn", With(Handle(Current(4, 0, kItemPlain), 2, true), [](auto& s) {
             s.pointEditing = s.underConstruction = s.pointWithoutPosition = s.inWindowRegion = true;
         }), kCursorCrosshair},
        {"the next point with Control alone", With(Handle(Current(4, kControl, kItemPlain), 2, true), [](auto& s) {
             s.pointEditing = s.underConstruction = s.pointWithoutPosition = s.inWindowRegion = true;
         }), kCursorArrow},
        {"a point a box being drawn can spare", With(Handle(Current(4, 0, kItemPlain), 2, true), [](auto& s) {
             s.pointEditing = s.underConstruction = s.pointRemovable = true;
         }), kCursorPoint},
        {"a point of a line being drawn", With(Handle(Current(4, 0, kItemPlain), 2, true), [](auto& s) {
             s.pointEditing = s.underConstruction = s.pointRemovable = s.isLine = true;
         }), kCursorCrosshair},
        {"Content tool on a module's item", With(Current(1, 0, kItemModule), [](auto& s) { s.moduleContent = true; }),
         kCursorFromModules},
        {"Content tool on an item without its module", Current(1, 0, kItemModule), kCursorArrow},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseCursorId(c.situation), c.cursor) << c.what;
}

}  // namespace

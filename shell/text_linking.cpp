#include "shell/text_linking.h"

#include <algorithm>
#include <cstdlib>

#include "editing/chain_link_arrows.h"
#include "editing/current_tool.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_regions.h"
#include "model/item_shapes.h"
#include "geometry/regions/path_regions.h"
#include "geometry/regions/shape_region.h"
#include "geometry/stroke/path_offset.h"
#include "model/marching_outline.h"
#include "model/mouse_drag.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "shell/document_window.h"
#include "shell/mouse_location.h"
#include "shell/spread_painting.h"
#include "text/reflow.h"
#include "text/text_chain.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kCursorArrow = 0;
constexpr std::int16_t kCursorLink = 9;
constexpr std::int16_t kCursorUnlink = 10;
constexpr std::uint16_t kPenModeXor = 10;
// The automatic text link icon: 32 points square, 5 points in from a master page's corner.
constexpr std::int16_t kIconInsetPoints = 5, kIconSizePoints = 32;

// The arrow polygon shown highlighted while a press tracks it.
bool gArrowShown = false;

bool IsAnchored(ItemRecord* item) { return item && FindAnchorOwnerBox(item) != item; }

bool HasLinks(const TextBoxRecord* box) { return box->nextBox != kNoItem || box->previousBox != kNoItem; }

bool StoryHoldsText(Handle story) { return story != kNoHandle && GetStoryLength(story) > 0; }

void ToggleArrow() {
    const Handle polygon = GetChainArrowPolygon();
    if (polygon == kNoHandle || !CurrentPort()) return;
    PenState pen;
    GetPenState(&pen);
    SetPenMode(kPenModeXor);
    PaintPolygon(polygon);
    SetPenState(&pen);
    gArrowShown = !gArrowShown;
}

void ShowArrow(bool show) {
    if (show != gArrowShown) ToggleArrow();
}

// The area a link's release must land in, in port pixels of the box's
// spread: a box's view shape one point larger all round, whatever lies over
// it; a text path's outline widened to the document's hit tolerance when
// that is larger than its stroke (counted as at least one point).
ShapeRegion MakeLinkTargetArea(ItemRecord* box) {
    if (!ShapeInMask(box->shape, kLineShapeMask)) return MakeItemViewShape(box, true, kShapeWantRegion);
    ShapeRegion area;
    Handle path = MakeItemOutlinePath(box, 0, kOutlineInView, 0, false);
    if (!path) return area;
    const Fixed tolerance = IntToFixed(static_cast<std::int8_t>(CurrentDocument->settings.hitBytes[0]));
    const Fixed d = tolerance - std::max(box->frameWidth, kFixedOne);
    if (d > 0) PathOffset(path, -FixedMultiply(d, CurrentDocument->settings.viewScale), false, 0, false);
    if (sys::DrawObject region = CreatePathRegion(path, nullptr, false)) {
        area.kind = kShapeRegionSystem;
        area.handle = region;
    }
    DisposeHandleAndClear(&path);
    return area;
}

// Whether a screen point lies in the target area (origin of the box's spread).
bool ReleasedOn(const ShapeRegion& area, ShortPoint release) {
    ShortPoint p = release;
    ScreenPointToPort(&p);
    return ShapeRegionContainsPoint(IntToFixed(p.v), IntToFixed(p.h), area);
}

void InvalidateDocumentWindow() {
    if (sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot))
        sys::InvalidateWindowRect(window, nullptr, false);
}

// The chain arrows of the current text box, drawn in XOR: a change of its
// links takes them away first and draws the new ones after.
void ToggleCurrentChainArrows() {
    if (AsTextBox(CurrentItem)) DrawTextChainLinks(CurrentItem);
}

void SwitchToReturnTool() {
    if (ReturnTool != CurrentTool) SetCurrentTool(ReturnTool, 0);
}

// A press point in port pixels.
ShortPoint PortPointOfPress() {
    const QueueEventRecord& event = GetCurrentEvent();
    ShortPoint p{event.h, event.v};
    ScreenPointToPort(&p);
    return p;
}

ShortPoint ViewPointOf(FixedPoint page) {
    const FixedPoint p = ScalePointToView(page.v, page.h);
    return {static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
}

bool InSquare(ShortPoint p, ShortPoint centre, std::int32_t size) {
    const std::int32_t half = size / 2;
    return std::abs(p.h - centre.h) <= half && std::abs(p.v - centre.v) <= half;
}

struct UnlinkTarget {
    bool outgoing;
    TextBoxRecord* other;
    std::int16_t automaticSide;  // the incoming link is a master page's automatic link
    ShortPoint centre;
    std::int32_t size;
};

std::int16_t AutomaticSideOf(const TextBoxRecord* box);

// The arrow end nearer the press decides which link is cut; the press must
// lie in the square about it.
bool FindUnlinkTarget(TextBoxRecord* box, UnlinkTarget* out) {
    FixedPoint leaving{}, arriving{};
    GetItemLinkPoint(box, true, &leaving);
    GetItemLinkPoint(box, false, &arriving);
    const ShortPoint at = PortPointOfPress();
    // The arrow ends themselves decide which is nearer; the square about
    // the outgoing end stands a point back along the arrow.
    auto distance = [&](ShortPoint p) {
        const std::int64_t dh = p.h - at.h, dv = p.v - at.v;
        return dh * dh + dv * dv;
    };
    out->outgoing = distance(ViewPointOf(leaving)) < distance(ViewPointOf(arriving));
    leaving.h -= kFixedOne;
    leaving.v -= kFixedOne;
    const ShortPoint outPoint = ViewPointOf(leaving), inPoint = ViewPointOf(arriving);
    out->other = TextBoxAt(out->outgoing ? box->nextBox : box->previousBox);
    out->automaticSide = !out->outgoing && !out->other ? AutomaticSideOf(box) : 0;
    out->centre = out->outgoing ? outPoint : inPoint;
    out->size = UnlinkSquareSize(CurrentDocument->settings.viewScale);
    return (out->other != nullptr || out->automaticSide != 0) && InSquare(at, out->centre, out->size);
}

// --- The automatic text link of a master page -----------------------------------------

// The master spread master-page view shows.
SpreadRecord* ShownMasterSpread() {
    if (!CurrentDocument || !CurrentDocument->masterView) return nullptr;
    return GetSpreadListEntry(static_cast<std::int16_t>(CurrentDocument->shownMasterPage - 1));
}

// The slot of the master page (side 1 left or single, 2 right) in the
// document's list of automatic text boxes; -1 when it has none.
std::int32_t AutomaticSlot(std::int16_t side) {
    SpreadRecord* master = ShownMasterSpread();
    if (!master || side < 1 || side > CountSpreadPages(master)) return -1;
    // Entries follow the master pages' numbers from 1.
    const std::int32_t slot = master->firstPageNumber + side - 2;
    return slot >= 0 && slot < GetHandleSize(CurrentDocument->masterTextBoxes) / 4 ? slot : -1;
}

TextBoxRecord* AutomaticBoxOfSide(std::int16_t side) {
    const std::int32_t slot = AutomaticSlot(side);
    return slot < 0 ? nullptr : TextBoxAt(DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[slot]);
}

// The side whose automatic text box the box is, 0 for none.
std::int16_t AutomaticSideOf(const TextBoxRecord* box) {
    if (!box) return 0;
    for (std::int16_t side = 1; side <= 2; side++)
        if (AutomaticBoxOfSide(side) == box) return side;
    return 0;
}

constexpr std::uint16_t kAutomaticBoxFlag = 0x0004;     // of the box flags
constexpr std::uint16_t kAutomaticRightPage = 0x0001;   // of the automatic text flags
constexpr std::uint16_t kAutomaticOfMaster = 0x0002;

// Hands the automatic link of a master page to box (none removes it): the
// box that held it loses its marks.
void SetAutomaticBox(std::int16_t side, TextBoxRecord* box) {
    const std::int32_t slot = AutomaticSlot(side);
    if (slot < 0) return;
    if (TextBoxRecord* old = AutomaticBoxOfSide(side)) {
        old->boxFlags = static_cast<std::uint16_t>(old->boxFlags & ~kAutomaticBoxFlag);
        old->autoTextFlags = static_cast<std::uint16_t>(old->autoTextFlags & ~(kAutomaticRightPage | kAutomaticOfMaster));
    }
    DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[slot] = box ? RefOf(box) : kNoItem;
    if (box) {
        box->boxFlags |= kAutomaticBoxFlag;
        box->autoTextFlags = static_cast<std::uint16_t>(box->autoTextFlags | kAutomaticOfMaster | (side == 2 ? kAutomaticRightPage : 0));
    }
}

// The icon rectangle of a master page in points, as the marching outline
// keeps it (the page's own offset included, the page's place not).
ShortRect IconRectPoints() {
    const DocumentSettings& s = CurrentDocument->settings;
    const std::int16_t h = static_cast<std::int16_t>(FixedRoundToInt(s.pageOffset[0])), v = static_cast<std::int16_t>(FixedRoundToInt(s.pageOffset[1]));
    return ShortRect{static_cast<std::int16_t>(h + kIconInsetPoints), static_cast<std::int16_t>(v + kIconInsetPoints),
                     static_cast<std::int16_t>(h + kIconInsetPoints + kIconSizePoints),
                     static_cast<std::int16_t>(v + kIconInsetPoints + kIconSizePoints)};
}

// The side of the master page whose icon rectangle holds the point (spread
// coordinates), 0 for none.
std::int16_t IconSideAt(FixedPoint at) {
    SpreadRecord* master = ShownMasterSpread();
    if (!master) return 0;
    const DocumentSettings& s = CurrentDocument->settings;
    const ShortRect icon = IconRectPoints();
    for (std::int16_t side = 1; side <= CountSpreadPages(master); side++) {
        const Fixed left = master->geometry.box.left + (side - 1) * s.pageSize[0];
        const Fixed top = master->geometry.box.top;
        if (at.h >= left + IntToFixed(icon.left) && at.h < left + IntToFixed(icon.right) && at.v >= top + IntToFixed(icon.top) &&
            at.v < top + IntToFixed(icon.bottom))
            return side;
    }
    return 0;
}

std::int16_t IconSideOfPress() {
    if (!ShownMasterSpread()) return 0;
    const QueueEventRecord& event = GetCurrentEvent();
    SetSpreadOrigin(1);
    return IconSideAt(ScreenPointToPage({event.h, event.v}));
}

// The master page under the press (1 or 2), 0 off the shown master's pages.
std::int16_t MasterSideOfPress() {
    SpreadRecord* master = ShownMasterSpread();
    if (!master) return 0;
    const QueueEventRecord& event = GetCurrentEvent();
    SetSpreadOrigin(1);
    const FixedPoint at = ScreenPointToPage({event.h, event.v});
    for (std::int16_t side = 1; side <= CountSpreadPages(master); side++) {
        const FixedRect& page = GetPageEntry(master, side - 1)->rect;
        if (at.h >= page.left && at.h < page.right && at.v >= page.top && at.v < page.bottom) return side;
    }
    return 0;
}

bool IconOutlined() {
    return CurrentDocument && CurrentDocument->masterView && (CurrentDocument->documentFlags & kWindowFlagMarchingOutline) &&
           !GetMarchingOutlineItem();
}

void OutlineIcon(std::int16_t side) {
    // In master view the shown master's spread index is the one in view.
    SetMarchingOutlineTarget(nullptr, static_cast<std::int16_t>(side - 1),
                             static_cast<std::int16_t>(CurrentDocument->shownMasterPage), IconRectPoints());
    DrawMarchingOutline(true, false, nullptr);
    CurrentDocument->documentFlags |= kWindowFlagMarchingOutline;
}

void OutlineBox(TextBoxRecord* box) {
    SetMarchingOutlineTarget(box, 0, GetItemSpreadIndex(box), ShortRect{0, 0, 0, 0});
    DrawMarchingOutline(true, false, box);
    CurrentDocument->documentFlags |= kWindowFlagMarchingOutline;
}

// The icon rectangle of a side in port pixels of the shown master spread.
void InvalidateIcon(std::int16_t side) {
    SpreadRecord* master = ShownMasterSpread();
    if (!master) return;
    const DocumentSettings& s = CurrentDocument->settings;
    const ShortRect icon = IconRectPoints();
    const Fixed left = master->geometry.box.left + (side - 1) * s.pageSize[0], top = master->geometry.box.top;
    const ShortPoint a = ViewPointOf({top + IntToFixed(icon.top), left + IntToFixed(icon.left)});
    const ShortPoint b = ViewPointOf({top + IntToFixed(icon.bottom), left + IntToFixed(icon.right)});
    SetSpreadOrigin(1);
    InvalidatePortRect(ShortRect{static_cast<std::int16_t>(a.h - 1), static_cast<std::int16_t>(a.v - 1),
                                 static_cast<std::int16_t>(b.h + 1), static_cast<std::int16_t>(b.v + 1)});
}

}  // namespace

std::int32_t UnlinkSquareSize(Fixed viewScale) {
    if (viewScale <= kFixedOne) return 20;
    return FixedRoundToInt(FixedMultiply(IntToFixed(20), viewScale));
}

void ReportLinkError(std::int16_t message) {
    ShowArrow(false);
    if (message != 0) AlertErrorCode(message);
}

std::int16_t CheckTextLink(TextBoxRecord* source, TextBoxRecord* box) {
    if (IsAnchored(box)) return kLinkErrorAnchored;
    // A box that is itself linked gives its text to its chain when it leaves it.
    const bool boxText = !HasLinks(box) && StoryHoldsText(box->content);
    const bool sourceText = StoryHoldsText(source->content);
    if (CurrentDocument && CurrentDocument->masterView) {
        if (boxText || sourceText) return kLinkErrorMasterText;
        return 0;
    }
    if (boxText && sourceText) return kLinkErrorBothHoldText;
    return 0;
}

std::int16_t MakeTextLink(TextBoxRecord* source, TextBoxRecord* box) {
    if (!source || !box || source == box) return kMemoryFull;
    TextBoxRecord* oldPrevious = TextBoxAt(box->previousBox);
    TextBoxRecord* oldNext = TextBoxAt(box->nextBox);
    TextBoxRecord* sourceNext = TextBoxAt(source->nextBox);
    if (sourceNext == box) return 0;
    // A box already in a chain leaves it first; a source in the middle of
    // its chain takes the new box in before the rest.
    if (sourceNext) UnlinkTextBox(source, 2, true);
    if (oldPrevious || oldNext) UnlinkTextBox(box, 0, false);
    if (TextBoxAt(source->nextBox) == nullptr && LinkTextBoxes(source, box, true)) {
        if (sourceNext && sourceNext != box && sourceNext->previousBox == kNoItem) LinkTextBoxes(box, sourceNext, true);
        return 0;
    }
    // Refused: the links the boxes had are made again, so that nothing of
    // either chain is lost.
    if (sourceNext && source->nextBox == kNoItem) LinkTextBoxes(source, sourceNext, true);
    if (oldPrevious && box->previousBox == kNoItem && oldPrevious->nextBox == kNoItem)
        LinkTextBoxes(oldPrevious, box, true);
    if (oldNext && box->nextBox == kNoItem && oldNext->previousBox == kNoItem) LinkTextBoxes(box, oldNext, true);
    return kMemoryFull;
}

namespace {

// A press on no box in master-page view works on the icon of the page under
// it: the outline goes on there, moves there, or goes off on its own page.
bool ToggleIconOutline() {
    const std::int16_t side = MasterSideOfPress();
    const bool onIcon = IconOutlined();
    const std::int16_t outlinedSide = onIcon ? static_cast<std::int16_t>(GetMarchingOutlinePage() + 1) : 0;
    if (CurrentDocument->documentFlags & kWindowFlagMarchingOutline) {
        ItemRecord* outlined = GetMarchingOutlineItem();
        DrawMarchingOutline(false, false, outlined);
        if (outlined) SetCurrentItem(nullptr);
    }
    if (side != 0 && side != outlinedSide) OutlineIcon(side);
    InvalidateDocumentWindow();  // the chain arrows follow the outline
    return false;
}

// The link from a master page's automatic text box to a box.
bool LinkFromAutomaticBox(std::int16_t side, TextBoxRecord* box) {
    if (IsAnchored(box)) {
        ReportLinkError(kLinkErrorAnchored);
        return true;
    }
    if (AutomaticBoxOfSide(side) == box) {
        DrawMarchingOutline(false, false, nullptr);
        OutlineBox(box);
        return true;
    }
    if (!HasLinks(box) && StoryHoldsText(box->content)) {
        ReportLinkError(kLinkErrorMasterText);
        return true;
    }
    ShowArrow(false);
    PrepareUndo(0);
    const std::int16_t toolBefore = CurrentTool;
    CurrentTool = kToolContent;
    if (HasLinks(box)) UnlinkTextBox(box, 0, false);
    SetAutomaticBox(side, box);
    CurrentTool = toolBefore;
    InvalidateIcon(side);
    DrawMarchingOutline(false, false, nullptr);
    OutlineBox(box);
    MarkDocumentModified();
    InvalidateDocumentWindow();
    SwitchToReturnTool();
    return true;
}

}  // namespace

bool LinkTextBoxAtMouse(ItemRecord* item) {
    if (!CurrentDocument) return false;
    SetCursorById(IsAnchored(CurrentItem) ? kCursorArrow : kCursorLink);
    const bool master = ShownMasterSpread() != nullptr;
    TextBoxRecord* box = AsTextBox(item);
    if (!box) return master && (!item || item->kind == kItemSpread) ? ToggleIconOutline() : false;
    const bool outlined = (CurrentDocument->documentFlags & kWindowFlagMarchingOutline) != 0;
    ItemRecord* sourceItem = outlined ? GetMarchingOutlineItem() : nullptr;
    TextBoxRecord* source = AsTextBox(sourceItem);
    // From the icon of a master page: only to a box of that page.
    const std::int16_t iconSide = IconOutlined() ? static_cast<std::int16_t>(GetMarchingOutlinePage() + 1) : 0;
    if (iconSide != 0 && MasterSideOfPress() != iconSide) {
        DrawMarchingOutline(false, false, nullptr);
        InvalidateDocumentWindow();
        return true;
    }
    if (iconSide == 0 && (!outlined || !source)) {
        if (IsAnchored(box)) return false;
        OutlineBox(box);
        return false;
    }
    if (box == source) {
        DrawMarchingOutline(false, false, source);
        return false;
    }
    // The link is tracked inside the document view: the arrow and the
    // outline never draw over the rulers or the scroll bars. Whatever way
    // the press ends, the pen is reset, the origin is the box's spread and
    // the port's own clip comes back.
    struct LinkTrack {
        explicit LinkTrack(ItemRecord* target) : box(target) {}
        ~LinkTrack() {
            if (CurrentPort()) {
                ResetPen();
                SetSpreadOrigin(GetItemSpreadIndex(box));
            }
        }
        LinkTrack(const LinkTrack&) = delete;
        LinkTrack& operator=(const LinkTrack&) = delete;
        ItemRecord* box;
    };
    const TrackClip clip;
    const LinkTrack track(box);
    // The arrow from the source follows the mouse in and out of the box.
    const bool alreadyNext = iconSide != 0 ? AutomaticBoxOfSide(iconSide) == box : TextBoxAt(source->nextBox) == box;
    ViewStateRecord view;
    SaveViewState(&view);
    gArrowShown = false;
    const bool built = iconSide != 0 ? BuildChainLinkArrowFromIcon(iconSide, box, 0) : BuildChainLinkArrow(source, box, 0);
    if (built && !alreadyNext) ShowArrow(true);
    RestoreViewState(view);
    SetSpreadOrigin(GetItemSpreadIndex(box));
    ShapeRegion target = MakeLinkTargetArea(box);
    const QueueEventRecord& press = GetCurrentEvent();
    const ShortPoint release = FollowMouseUntilRelease({press.h, press.v}, [&](ShortPoint at) {
        DrawMarchingOutline(false, true, iconSide != 0 ? nullptr : source);
        if (built && !alreadyNext) {
            SaveViewState(&view);
            SetSpreadOrigin(GetItemSpreadIndex(box));
            ShowArrow(ReleasedOn(target, at));
            RestoreViewState(view);
        }
    });
    SaveViewState(&view);
    SetSpreadOrigin(GetItemSpreadIndex(box));
    const bool inside = ReleasedOn(target, release);
    RestoreViewState(view);
    DisposeShapeRegion(&target);
    if (!inside) {
        ShowArrow(false);
        return false;
    }
    if (iconSide != 0) return LinkFromAutomaticBox(iconSide, box);
    if (alreadyNext) {
        DrawMarchingOutline(false, false, source);
        OutlineBox(box);
        return true;
    }
    if (const std::int16_t refused = CheckTextLink(source, box)) {
        ReportLinkError(refused);
        return true;
    }
    ShowArrow(false);
    PrepareUndo(0);
    const std::int16_t toolBefore = CurrentTool;
    // Text moves between the boxes' stories as the Content tool moves it.
    SpreadRecord* shown = ShownMasterSpread();
    if (source->nextBox != kNoItem || HasLinks(box) || StoryHoldsText(box->content) || StoryHoldsText(source->content) ||
        (shown && box->spread == RefOf(shown)))
        CurrentTool = kToolContent;
    ToggleCurrentChainArrows();
    const std::int16_t error = MakeTextLink(source, box);
    ToggleCurrentChainArrows();
    CurrentTool = toolBefore;
    if (error != 0) {
        // The arrow goes; a chain that could not take the box says nothing more.
        ReportLinkError(0);
        return true;
    }
    DrawMarchingOutline(false, false, source);
    ReflowChangedText(0);
    OutlineBox(box);
    MarkDocumentModified();
    InvalidateDocumentWindow();
    SwitchToReturnTool();
    return true;
}

bool IsPressOnUnlinkSquare() {
    TextBoxRecord* box = AsTextBox(CurrentItem);
    UnlinkTarget target;
    return box && CurrentDocument && FindUnlinkTarget(box, &target);
}

namespace {

// Takes the automatic link away from a master page.
void CutAutomaticLink(std::int16_t side) {
    PrepareUndo(0);
    ToggleCurrentChainArrows();
    SetAutomaticBox(side, nullptr);
    ToggleCurrentChainArrows();
    InvalidateIcon(side);
    MarkDocumentModified();
    InvalidateDocumentWindow();
}

// No current item in master-page view: the arrow from the icon of the page
// under the press to its automatic text box is cut on a release in the icon.
void UnlinkAutomaticBoxAtIcon() {
    const std::int16_t side = IconSideOfPress();
    TextBoxRecord* automatic = side != 0 ? AutomaticBoxOfSide(side) : nullptr;
    if (!automatic) return;
    ViewStateRecord view;
    SaveViewState(&view);
    gArrowShown = false;
    const bool built = BuildChainLinkArrowFromIcon(side, automatic, 0);
    if (built) ShowArrow(true);
    RestoreViewState(view);
    auto inIcon = [side](ShortPoint screen) {
        SetSpreadOrigin(1);
        return IconSideAt(ScreenPointToPage(screen)) == side;
    };
    const QueueEventRecord& press = GetCurrentEvent();
    const ShortPoint release = FollowMouseUntilRelease({press.h, press.v}, [&](ShortPoint screen) {
        if (built) {
            SaveViewState(&view);
            const bool inside = inIcon(screen);
            RestoreViewState(view);
            SaveViewState(&view);
            ShowArrow(inside);
            RestoreViewState(view);
        }
    });
    SaveViewState(&view);
    const bool inside = inIcon(release);
    RestoreViewState(view);
    SaveViewState(&view);
    ShowArrow(false);
    RestoreViewState(view);
    if (!inside) {
        InvalidateDocumentWindow();  // the chain arrows are drawn again
        SwitchToReturnTool();
        return;
    }
    CutAutomaticLink(side);
    SwitchToReturnTool();
}

}  // namespace

void UnlinkTextBoxAtMouse() {
    if (!CurrentDocument) return;
    SetCursorById(IsAnchored(CurrentItem) ? kCursorArrow : kCursorUnlink);
    TextBoxRecord* box = AsTextBox(CurrentItem);
    if (!box) {
        if (ShownMasterSpread()) UnlinkAutomaticBoxAtIcon();
        return;
    }
    const QueueEventRecord& press = GetCurrentEvent();
    if (press.modifiers & kModifierShift) {
        if (HasLinks(box)) {
            PrepareUndo(0);
            ToggleCurrentChainArrows();
            UnlinkTextBox(box, 0, false);
            ToggleCurrentChainArrows();
            ReflowChangedText(0);
            MarkDocumentModified();
            InvalidateDocumentWindow();
        } else if (const std::int16_t side = AutomaticSideOf(box)) {
            CutAutomaticLink(side);
        }
        SwitchToReturnTool();
        return;
    }
    UnlinkTarget target;
    if (!FindUnlinkTarget(box, &target)) return;
    const bool outgoing = target.outgoing;
    TextBoxRecord* other = target.other;
    const std::int16_t automaticSide = target.automaticSide;
    const ShortPoint centre = target.centre;
    const std::int32_t size = target.size;
    ViewStateRecord view;
    SaveViewState(&view);
    gArrowShown = false;
    const bool built = automaticSide != 0 ? BuildChainLinkArrowFromIcon(automaticSide, box, 0)
                       : outgoing         ? BuildChainLinkArrow(box, other, 0)
                                          : BuildChainLinkArrow(other, box, 0);
    if (built) ShowArrow(true);
    RestoreViewState(view);
    const ShortPoint release = FollowMouseUntilRelease({press.h, press.v}, [&](ShortPoint screen) {
        ShortPoint p = screen;
        ScreenPointToPort(&p);
        if (built) {
            SaveViewState(&view);
            ShowArrow(InSquare(p, centre, size));
            RestoreViewState(view);
        }
    });
    ShortPoint last = release;
    ScreenPointToPort(&last);
    ShowArrow(false);
    if (!InSquare(last, centre, size)) {
        // A press that cut nothing still ends a one-time use of the tool.
        SwitchToReturnTool();
        return;
    }
    if (automaticSide != 0) {
        CutAutomaticLink(automaticSide);
        SwitchToReturnTool();
        return;
    }
    PrepareUndo(0);
    ToggleCurrentChainArrows();
    UnlinkTextBox(box, outgoing ? 2 : 1, true);
    ToggleCurrentChainArrows();
    ReflowChangedText(0);
    MarkDocumentModified();
    InvalidateDocumentWindow();
    SwitchToReturnTool();
}

bool IsMasterAutomaticBox(ItemRecord* item) { return AutomaticSideOf(AsTextBox(item)) != 0; }

bool IsPressOnMasterIcon() { return IconSideOfPress() != 0; }

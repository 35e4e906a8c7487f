#include "shell/text_linking.h"

#include <cstdlib>

#include "editing/chain_link_arrows.h"
#include "editing/current_tool.h"
#include "editing/mouse_drag.h"
#include "editing/text_undo.h"
#include "geometry/items/view_scale.h"
#include "geometry/regions/item_regions.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/selection.h"
#include "model/spread.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "shell/busy_cursor.h"
#include "shell/document_window.h"
#include "shell/message_loop.h"
#include "shell/model_services_shell.h"
#include "shell/mouse_location.h"
#include "shell/ruler_marks.h"
#include "shell/spread_painting.h"
#include "shell/view_state.h"
#include "text/reflow.h"
#include "text/text_chain.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kCursorArrow = 0;
constexpr std::int16_t kCursorLink = 9;
constexpr std::int16_t kCursorUnlink = 10;
constexpr std::uint16_t kPenModeXor = 10;

// The arrow polygon shown highlighted while a press tracks it.
bool gArrowShown = false;

bool IsAnchored(ItemRecord* item) { return item && GetAnchorOwner(item) != item; }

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

// The box the release lands on: the press point's item must be the target.
bool ReleasedOn(ItemRecord* target, ShortPoint release) {
    QueueEventRecord& event = GetCurrentEvent();
    const QueueEventRecord saved = event;
    event.h = release.h;
    event.v = release.v;
    ItemRecord* hit = FindItemAtPoint(nullptr, true);
    event = saved;
    return hit == target;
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
    ShortPoint centre;
    std::int32_t size;
};

// The arrow end nearer the press decides which link is cut; the press must
// lie in the square about it.
bool FindUnlinkTarget(TextBoxRecord* box, UnlinkTarget* out) {
    FixedPoint leaving{}, arriving{};
    GetItemLinkPoint(box, true, &leaving);
    GetItemLinkPoint(box, false, &arriving);
    leaving.h -= kFixedOne;
    leaving.v -= kFixedOne;
    const ShortPoint at = PortPointOfPress();
    const ShortPoint outPoint = ViewPointOf(leaving), inPoint = ViewPointOf(arriving);
    auto distance = [&](ShortPoint p) { return std::abs(p.h - at.h) + std::abs(p.v - at.v); };
    out->outgoing = distance(outPoint) < distance(inPoint);
    out->other = TextBoxAt(out->outgoing ? box->nextBox : box->previousBox);
    out->centre = out->outgoing ? outPoint : inPoint;
    out->size = UnlinkSquareSize(CurrentDocument->settings.viewScale);
    return out->other != nullptr && InSquare(at, out->centre, out->size);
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

bool LinkTextBoxAtMouse(ItemRecord* item) {
    if (!CurrentDocument) return false;
    SetCursorById(IsAnchored(CurrentItem) ? kCursorArrow : kCursorLink);
    TextBoxRecord* box = AsTextBox(item);
    const bool outlined = (CurrentDocument->documentFlags & kWindowFlagMarchingOutline) != 0;
    ItemRecord* sourceItem = outlined ? GetMarchingOutlineItem() : nullptr;
    TextBoxRecord* source = AsTextBox(sourceItem);
    if (!box) return false;
    if (!outlined || !source) {
        if (IsAnchored(box)) return false;
        SetMarchingOutlineTarget(box, 0, GetItemSpreadIndex(box), ShortRect{0, 0, 0, 0});
        DrawMarchingOutline(true, false, box);
        CurrentDocument->documentFlags |= kWindowFlagMarchingOutline;
        return false;
    }
    if (box == source) {
        DrawMarchingOutline(false, false, source);
        return false;
    }
    // The arrow from the source follows the mouse in and out of the box.
    const bool alreadyNext = TextBoxAt(source->nextBox) == box;
    ViewStateRecord view;
    SaveViewState(&view);
    gArrowShown = false;
    const bool built = BuildChainLinkArrow(source, box, 0);
    if (built && !alreadyNext) ShowArrow(true);
    RestoreViewState(view);
    SetSpreadOrigin(GetItemSpreadIndex(box));
    const QueueEventRecord& press = GetCurrentEvent();
    const ShortPoint release = FollowMouseUntilRelease({press.h, press.v}, [&](ShortPoint at) {
        DrawMarchingOutline(false, true, source);
        if (built && !alreadyNext) {
            SaveViewState(&view);
            ShowArrow(ReleasedOn(box, at));
            RestoreViewState(view);
        }
    });
    if (!ReleasedOn(box, release)) {
        ShowArrow(false);
        return false;
    }
    if (alreadyNext) {
        DrawMarchingOutline(false, false, source);
        SetMarchingOutlineTarget(box, 0, GetItemSpreadIndex(box), ShortRect{0, 0, 0, 0});
        DrawMarchingOutline(true, false, box);
        CurrentDocument->documentFlags |= kWindowFlagMarchingOutline;
        return true;
    }
    if (const std::int16_t refused = CheckTextLink(source, box)) {
        ReportLinkError(refused);
        return true;
    }
    ShowArrow(false);
    PrepareUndo(0);
    const std::int16_t toolBefore = CurrentTool;
    ToggleCurrentChainArrows();
    const std::int16_t error = MakeTextLink(source, box);
    ToggleCurrentChainArrows();
    CurrentTool = toolBefore;
    if (error != 0) {
        ReportLinkError(error);
        return true;
    }
    DrawMarchingOutline(false, false, source);
    ReflowChangedText(0);
    SetMarchingOutlineTarget(box, 0, GetItemSpreadIndex(box), ShortRect{0, 0, 0, 0});
    DrawMarchingOutline(true, false, box);
    CurrentDocument->documentFlags |= kWindowFlagMarchingOutline;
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

void UnlinkTextBoxAtMouse() {
    if (!CurrentDocument) return;
    SetCursorById(IsAnchored(CurrentItem) ? kCursorArrow : kCursorUnlink);
    TextBoxRecord* box = AsTextBox(CurrentItem);
    if (!box) return;
    const QueueEventRecord& press = GetCurrentEvent();
    if ((press.modifiers & kModifierShift) && HasLinks(box)) {
        PrepareUndo(0);
        ToggleCurrentChainArrows();
        UnlinkTextBox(box, 0, false);
        ToggleCurrentChainArrows();
        ReflowChangedText(0);
        MarkDocumentModified();
        InvalidateDocumentWindow();
        SwitchToReturnTool();
        return;
    }
    UnlinkTarget target;
    if (!FindUnlinkTarget(box, &target)) return;
    const bool outgoing = target.outgoing;
    TextBoxRecord* other = target.other;
    const ShortPoint centre = target.centre;
    const std::int32_t size = target.size;
    ViewStateRecord view;
    SaveViewState(&view);
    gArrowShown = false;
    const bool built = outgoing ? BuildChainLinkArrow(box, other, 0) : BuildChainLinkArrow(other, box, 0);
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
    if (!InSquare(last, centre, size)) return;
    PrepareUndo(0);
    ToggleCurrentChainArrows();
    UnlinkTextBox(box, outgoing ? 2 : 1, true);
    ToggleCurrentChainArrows();
    ReflowChangedText(0);
    MarkDocumentModified();
    InvalidateDocumentWindow();
    SwitchToReturnTool();
}

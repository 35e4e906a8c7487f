#include "editing/bezier_drawing.h"

#include "editing/path_edit_tracking.h"
#include "editing/path_point_editing.h"
#include "editing/track_record.h"
#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_services.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/stroke/path_offset.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_placement.h"
#include "model/item_rewrap.h"
#include "model/item_shapes.h"
#include "model/new_item_hooks.h"
#include "model/path_point_marks.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/tool_display.h"
#include "platform/graphics_port.h"
#include "text/text_chain.h"
#include "ui/current_event.h"
#include "ui/pending_error.h"

namespace {

std::uint8_t gSavedMode = 0;
ItemRecord* gParent = nullptr;
// Whether the tool's default box has no background: it keeps none when
// its drawing is finished.
bool gDefaultNoBackground = false;

constexpr std::uint8_t kEditingModeBits = 0xF0;
constexpr std::uint8_t kEditingShapes = 0x20;
constexpr std::uint16_t kBoxNoBackground = 0x0001;
constexpr std::int16_t kTooFewPoints = 82;

struct ToolShape {
  std::int16_t tool;
  std::uint8_t kind;
  std::uint8_t shape;
};
constexpr ToolShape kToolShapes[] = {
    {18, kItemPlain, kShapePathBox},         {24, kItemPictureBox, kShapePathBox},
    {36, kItemTextBox, kShapePathBox},       {37, kItemTextBox, kShapePathBoxHidden},
    {42, kItemPictureBox, kShapePathBoxHidden}, {47, kItemPlain, kShapePathBox},
    {49, kItemPlain, kShapePathLine},        {50, kItemPlain, kShapePathLineHidden},
    {54, kItemTextBox, kShapePathLine},      {55, kItemTextBox, kShapePathLineHidden},
};

const ToolShape* ShapeOfTool(std::int16_t tool) {
  for (const ToolShape& t : kToolShapes)
    if (t.tool == tool) return &t;
  return nullptr;
}

bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }

std::uint8_t& EditingModeByte() { return *reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings.editFlags); }

// A new path of one empty sub-path of Bezier triples with flag bytes, open
// and filled while it is drawn.
Handle NewDrawingPath() {
  Handle path = NewEmptyPath();
  if (!path) return kNoHandle;
  if (PathAddSubPath(path, kSubPathBezier | kSubPathHasFlags) < 0) {
    FreeHandle(path);
    return kNoHandle;
  }
  PathData(path)->flags = static_cast<std::uint16_t>((PathData(path)->flags | kPathFillOpen) & ~kPathClosed);
  InvalidatePathCache(path, -1);
  ClassifyPath(path);
  return path;
}

void FinishPathOf(ItemRecord*) { FinishBezierDrawing(true, true, true); }

void DeleteTooFew(ItemRecord* item) {
  AlertErrorCode(kTooFewPoints);
  DisposeItem(item, true);
  if (CurrentItem == item) SetCurrentItem(nullptr);
  NewItemParent() = nullptr;
  EditingModeByte() = static_cast<std::uint8_t>((EditingModeByte() & ~kEditingModeBits) | gSavedMode);
}

// The box is cut to what its parent can hold, 128 units inside its edge.
void CutBoxToParent(ItemRecord* item, ItemRecord* parent) {
  ShapeRegion inner = GetItemInnerShape(parent, 2);
  if (ShapeRegionKind(inner) != kShapeRegionPath || !inner.handle) {
    DisposeShapeRegion(&inner);
    return;
  }
  Handle area = inner.handle;
  PathReplaceWithCopy(&area);
  DisposeShapeRegion(&inner);
  if (!area) return;
  PathOffset(area, 0x80, true, 0, false);
  for (Handle* path : {&item->geometry.path, ToolScratchItem && ShapeInMask(ToolScratchItem->shape, kOwnPathShapeMask)
                                                 ? &ToolScratchItem->geometry.path
                                                 : static_cast<Handle*>(nullptr)}) {
    if (!path || !*path) continue;
    NormalizePath(path, kNormalizeEvenOdd, false, true);
    PathIntersect(area, *path, *path);
    DerivePointTypes(*path, true);
  }
  FreeHandle(area);
}

void MoveLineOffEdge(ItemRecord* item, std::uint8_t side) {
  Fixed dv = 0, dh = 0;
  switch (side) {
    case kSideTop: dv = kFixedOne; break;
    case kSideLeft: dh = kFixedOne; break;
    case kSideRight: dh = -kFixedOne; break;
    case kSideBottom: dv = -kFixedOne; break;
    default: return;
  }
  PathTranslate(item->geometry.path, dh, dv);
  if (ToolScratchItem && ToolScratchItem->geometry.path && ShapeInMask(ToolScratchItem->shape, kOwnPathShapeMask))
    PathTranslate(ToolScratchItem->geometry.path, dh, dv);
}

}  // namespace

std::uint8_t& SavedItemEditingMode() { return gSavedMode; }
ItemRecord*& NewItemParent() { return gParent; }

bool IsBezierDrawingTool(std::int16_t tool) { return ShapeOfTool(tool) != nullptr; }

void InstallBezierDrawing() { GetToolDisplayServices().finishPathDrawing = FinishPathOf; }

void BeginBezierItem(std::int16_t tool) {
  const ToolShape* t = ShapeOfTool(tool);
  if (!CurrentDocument || !t) {
    SystemBeep();
    return;
  }
  InstallBezierDrawing();
  gSavedMode = static_cast<std::uint8_t>(EditingModeByte() & kEditingModeBits);
  EditingModeByte() = static_cast<std::uint8_t>((EditingModeByte() & ~kEditingModeBits) | kEditingShapes);
  SpreadRecord* spread = GetSpreadByIndex(CurrentDocument->currentSpread > 0 ? CurrentDocument->currentSpread : 1);
  ItemRecord* after = CurrentItem;
  // Byte 427 of the document record lies in its settings at 5.
  const bool insideCurrent = CurrentItem && (reinterpret_cast<const std::uint8_t*>(&CurrentDocument->settings)[5] & 0x40);
  gParent = insideCurrent ? CurrentItem : spread;
  // The item is made as the tool's defaults would make it: the creating
  // tool's kind and shape, being drawn, with an open path of no anchors.
  ItemRecord* item = AllocItemRecord(t->kind, true);
  Handle path = item ? NewDrawingPath() : kNoHandle;
  if (!item || !path || !spread) {
    if (item) FreeItemRecord(item);
    if (path) FreeHandle(path);
    EditingModeByte() = static_cast<std::uint8_t>((EditingModeByte() & ~kEditingModeBits) | gSavedMode);
    SystemBeep();
    return;
  }
  item->kind = t->kind;
  // The new item starts from its tool's default (frame, colours, runaround).
  InitItemForTool(item, 0, 0, tool);
  // A text box or text path is typed into as soon as it is finished: it
  // gets its empty story now, and gives it up again if it is deleted.
  if (TextBoxRecord* box = AsTextBox(item)) {
    box->content = kNoHandle;
    if (CreateBoxStory(box, 0) != 0) {
      FreeItemRecord(item);
      FreeHandle(path);
      EditingModeByte() = static_cast<std::uint8_t>((EditingModeByte() & ~kEditingModeBits) | gSavedMode);
      SystemBeep();
      return;
    }
  }
  gDefaultNoBackground = (item->flags & kBoxNoBackground) != 0;
  item->shape = t->shape;
  item->geometry.path = path;
  item->itemFlags |= kItemAsDrawn;
  if (!IsLine(item)) item->flags |= kBoxNoBackground;
  item->itemNumber = ++CurrentDocument->settings.itemCounter;
  RelinkItemAfter(item, after ? after : spread);
  InvalidateItemCaches(item, kChangeReachMembers | kChangeAll);
  const std::int16_t tool0 = ReturnTool;
  ReturnTool = tool;
  SelectItem(item);
  ReturnTool = tool0;
  HandleHitRecord hit{};
  InitHandleHitRecord(&hit, item, 0, 0, 1, kTrackHitOwnPath);
  TrackPathEdit(hit);
}

void FinishBezierDrawing(bool releaseBuffer, bool finish, bool redraw) {
  ItemRecord* item = CurrentItem;
  if (!item || !(item->itemFlags & kItemAsDrawn) || !item->geometry.path) return;
  if (releaseBuffer) ReleaseEditOffscreen();
  Handle path = item->geometry.path;
  if (PathData(path)->subPathCount < 1 || CountDistinctAnchors(path, 0) < 2) {
    DeleteTooFew(item);
    return;
  }
  if (!finish) return;
  const bool box = !IsLine(item);
  if (box) {
    if (!(PathData(path)->flags & kPathClosed)) {
      const FixedPoint before = PathGetControlBefore(path, 0, 0), a = PathGetPoint(path, 0, 0),
                       after = PathGetControlAfter(path, 0, 0);
      PathInsertPoint(path, 0, -1, kSmoothPointFlag, before.v, before.h, a.v, a.h, after.v, after.h);
      PathData(path)->flags |= kPathClosed;
    }
    if (!gDefaultNoBackground) item->flags &= static_cast<std::uint16_t>(~kBoxNoBackground);
  }
  ItemRecord* parent = gParent ? gParent : GetSpreadByIndex(1);
  PlacementCheck placement;
  BeginPlacementCheck(item, kPlacementReshape, &placement, nullptr);
  EditingModeByte() = static_cast<std::uint8_t>((EditingModeByte() & ~kEditingModeBits) | gSavedMode);
  item->itemFlags &= static_cast<std::uint16_t>(~kItemAsDrawn);
  PathData(path)->flags &= static_cast<std::uint16_t>(~kPathFillOpen);
  InvalidatePathCache(path, -1);
  InvalidateItemCaches(item, kChangeReachMembers | kChangeAll);
  if (ItemRecord* scratch = ToolScratchItem; scratch && ShapeInMask(scratch->shape, kOwnPathShapeMask) && scratch->geometry.path) {
    scratch->itemFlags &= static_cast<std::uint16_t>(~kItemAsDrawn);
    PathData(scratch->geometry.path)->flags &= static_cast<std::uint16_t>(~kPathFillOpen);
    DeselectAllPathPoints(scratch->geometry.path);
  }
  if (redraw) InvalidateItem(item, 0, item->kind == kItemTextBox);
  if (box && IsPathAreaNegligible(path)) {
    EndPlacementCheck(&placement);
    AlertErrorCode(kTooFewPoints);
    DisposeItem(item, true);
    if (CurrentItem == item) SetCurrentItem(nullptr);
    gParent = nullptr;
    return;
  }
  if (std::uint16_t refused = CheckItemPlacement(item, &placement, true); refused != 0) {
    if (box) CutBoxToParent(item, parent);
    else MoveLineOffEdge(item, PlacementSide(refused));
    InvalidatePathCache(item->geometry.path, -1);
    InvalidateItemCaches(item, kChangeReachMembers | kChangeAll);
  }
  EndPlacementCheck(&placement);
  gParent = nullptr;
  DeselectAllPathPoints(item->geometry.path);
  if (redraw) {
    InvalidateItem(item, 16, true);
    InvalidateItemAndWrap(item, nullptr, false);
    UpdateDocumentWindowNow();
  }
}

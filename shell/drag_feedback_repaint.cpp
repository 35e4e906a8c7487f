#include "shell/drag_feedback_repaint.h"

#include "editing/drag_feedback.h"
#include "geometry/regions/shape_region.h"
#include "model/drag_state.h"
#include "model/ruler_marks.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"

void RedrawDragFeedback() {
    if ((DragFeedbackState != 1 && DragFeedbackState != 2) || !CurrentPort()) return;
    PenState pen;
    GetPenState(&pen);
    sys::DrawObject saved = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(saved);
    sys::DrawObject area = sys::NewRectRegion(0, 0, 0, 0);
    ShapeRegion drawable = MakeDrawRectShape(kWantSystemRegion);
    if (ShapeRegionKind(drawable) == kShapeRegionSystem) sys::CombineRegions(area, drawable.handle, saved, sys::kCombineAnd);
    DisposeShapeRegion(&drawable);
    SetClipRegion(area);
    sys::DrawObject rulers = GetRulerRegion();
    sys::CombineRegions(rulers, rulers, saved, sys::kCombineAnd);
    DrawDragFeedback(area, rulers, DragFeedbackImage);
    SetClipRegion(saved);
    sys::DeleteDrawingObject(area);
    sys::DeleteDrawingObject(rulers);
    sys::DeleteDrawingObject(saved);
    SetPenState(&pen);
}

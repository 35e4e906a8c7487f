#include "pictures/picture_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "colour/print_settings.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_region_services.h"
#include "model/item_regions.h"
#include "model/item_rewrap.h"
#include "model/item_services.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_display.h"
#include "platform/graphics_port.h"
#include "system/window/window.h"

namespace {

constexpr Fixed kMinimumFitScale = 0x1999;   // 10 %
constexpr Fixed kMaximumFitScale = 0xA0000;  // 1000 %
bool gFitToLarger = false;

Fixed ToFixed(double value) {
    return static_cast<Fixed>(std::clamp(std::llround(value * 65536.0), static_cast<long long>(INT32_MIN),
                                         static_cast<long long>(INT32_MAX)));
}

// Whether the job being output draws pictures at their full resolution:
// printing, to PostScript or another device, with the print settings'
// Normal picture output (not Low Resolution or Rough).
bool OutputAtFullResolution() {
    const std::int16_t mode = GetOutputMode();
    if (mode == kOutputScreen || mode == kOutputOffscreen) return false;
    constexpr std::uint32_t kNormalOutput = 1u << 22;
    const PrintSettingsRecord* settings = PrintSettings();
    return settings && (settings->jobFlags & kJobOutputMask) == kNormalOutput;
}

bool IsPictureTransformed(PictureBoxRecord* box) {
    return IsItemTransformed(box) || (box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical)) ||
           GetPictureField(box, picture_fields::kAngle) != 0 || GetPictureField(box, picture_fields::kSkew) != 0;
}

FixedRect Bounds(const FixedPoint* points, int count) {
    FixedRect r{points[0].v, points[0].h, points[0].v, points[0].h};
    for (int i = 1; i < count; ++i) {
        r.top = std::min(r.top, points[i].v), r.bottom = std::max(r.bottom, points[i].v);
        r.left = std::min(r.left, points[i].h), r.right = std::max(r.right, points[i].h);
    }
    return r;
}

// A point of the picture in the box's own (untransformed) coordinates.
FixedPoint PictureToBox(PictureBoxRecord* box, Fixed v, Fixed h) {
    if (!IsItemTransformed(box)) return TransformPoint(v, h, GetPictureTransform(box));
    TransformRecord inBox;
    ComputePictureTransformInBox(box, &inBox);
    return TransformPoint(v, h, &inBox);
}

// The box's clipping lets the picture out of the box, or the box is the
// current item with its clipping or runaround path shown for editing.
bool ShowsBeyondTheBox(PictureBoxRecord* box) {
    if (!IsClippingRestrictedToBox(box)) return true;
    if (box != CurrentItem || !CurrentDocument) return false;
    constexpr std::uint16_t kEditRunaround = 0x0040, kEditClipping = 0x0080;
    const std::uint16_t mode = CurrentDocument->settings.editFlags;
    if ((mode & kEditClipping) && box->clippingType >= 2 &&
        (box->clippingPath != kNoHandle || box->clippingReference != 0))
        return true;
    return (mode & kEditRunaround) && box->runaroundType > 1 &&
           (box->runaroundPath != kNoHandle || box->runaroundReference != 0);
}

}  // namespace

void SetFitToLargerScale(bool larger) { gFitToLarger = larger; }

void GetPictureOffset(PictureBoxRecord* box, Fixed* horizontal, Fixed* vertical) {
    if (box->flags & kItemFlagUnlinked) {
        if (horizontal) *horizontal = GetPictureField(box, picture_fields::kOffsetH);
        if (vertical) *vertical = GetPictureField(box, picture_fields::kOffsetV);
        return;
    }
    FixedRect c;
    GetBoxContentRect(box, &c, false);
    const FixedPoint origin = PictureToBox(box, 0, 0);
    if (horizontal) *horizontal = origin.h - c.left;
    if (vertical) *vertical = origin.v - c.top;
}

PictureOffsetLimits GetPictureOffsetLimits(PictureBoxRecord* box, bool exact) {
    const ShortRect frame = GetPictureFrameField(box);
    const Fixed pWidth = IntToFixed(frame.right - frame.left), pHeight = IntToFixed(frame.bottom - frame.top);
    // The picture's rectangle at scale 1.0, as its pixels land at its
    // scale: the size it is shown at, taken to where it stands.
    ShortRect shown{};
    ComputePictureScreenRect(box, &shown, kFixedOne);
    const FixedRect r{0, 0, IntToFixed(shown.bottom - shown.top), IntToFixed(shown.right - shown.left)};
    FixedRect c;
    GetBoxContentRect(box, &c, false);
    PictureOffsetLimits limits{-(r.right - r.left) - kFixedOne, (c.right - c.left) + kFixedOne,
                               -(r.bottom - r.top) - kFixedOne, (c.bottom - c.top) + kFixedOne};
    if (box->clippingType >= 2) {
        if (Handle path = GetClippingPath(box)) {
            const FixedRect b = PathData(path)->bounds;
            if (b.right < pWidth) limits.minimumH = -b.right - kFixedOne;
            if (b.bottom < pHeight) limits.minimumV = -b.bottom - kFixedOne;
            if (b.left > 0) limits.maximumH -= b.left;
            if (b.top > 0) limits.maximumV -= b.top;
        }
    }
    if (IsPictureTransformed(box) && (box->content != kNoHandle || box->contentReference != 0)) {
        const FixedPoint corners[4] = {PictureToBox(box, 0, 0), PictureToBox(box, 0, pWidth),
                                       PictureToBox(box, pHeight, 0), PictureToBox(box, pHeight, pWidth)};
        // Measured from where the picture stands (the content corner moved
        // by the offsets), as r is: the overhang of the turn is what counts,
        // not where the box or the picture happens to be.
        const Fixed placedH = c.left + GetPictureField(box, picture_fields::kOffsetH);
        const Fixed placedV = c.top + GetPictureField(box, picture_fields::kOffsetV);
        FixedRect t = Bounds(corners, 4);
        t.left -= placedH, t.right -= placedH, t.top -= placedV, t.bottom -= placedV;
        if (!exact) {
            if (t.left < r.left) limits.maximumH += r.left - t.left;
            if (t.right > r.right) limits.minimumH += r.right - t.right;
            if (t.top < r.top) limits.maximumV += r.top - t.top;
            if (t.bottom > r.bottom) limits.minimumV += r.bottom - t.bottom;
        } else {
            FixedPoint o = corners[0];
            o.h -= placedH, o.v -= placedV;
            limits.minimumH += (r.right - t.right) - r.left + o.h;
            limits.minimumV += (r.bottom - t.bottom) - r.top + o.v;
            limits.maximumH += o.h - t.left;
            limits.maximumV += o.v - t.top;
        }
    }
    return limits;
}

namespace {

// The selection marks are drawn in XOR: each removal pairs with a drawing.
void ShowSelectionMarks(bool show) {
    if (auto draw = GetItemRegionServices().drawSelectionMarks) draw(0, show);
}

// The document window painted now; without the marks while they are down,
// since whoever took them down draws them again.
void UpdateWindowNow(bool marksDown) {
    if (marksDown) {
        if (auto update = GetItemRegionServices().updateWindowWithoutMarks) update();
        return;
    }
    if (const GraphicsPort* port = CurrentPort(); port && port->window) sys::UpdateWindow(port->window);
}

}  // namespace

bool MovePictureContent(Fixed dh, Fixed dv) {
    PictureBoxRecord* box = AsPictureBox(CurrentItem);
    if (!box || IsPictureLocked(box)) return false;
    // A picture that shows beyond the box, or a path being edited over it,
    // leaves marks outside the box's own area: where it stood goes now, and
    // the repaint redraws the marks. Otherwise they are taken down for the
    // move.
    const bool beyond = ShowsBeyondTheBox(box);
    if (beyond) InvalidateItem(box, 0, false);
    const PictureOffsetLimits limits = GetPictureOffsetLimits(box, false);
    const Fixed oldH = GetPictureField(box, picture_fields::kOffsetH);
    const Fixed oldV = GetPictureField(box, picture_fields::kOffsetV);
    const Fixed newH = std::clamp(static_cast<Fixed>(oldH + dh), std::min(limits.minimumH, limits.maximumH),
                                  std::max(limits.minimumH, limits.maximumH));
    const Fixed newV = std::clamp(static_cast<Fixed>(oldV + dv), std::min(limits.minimumV, limits.maximumV),
                                  std::max(limits.minimumV, limits.maximumV));
    if (newH == oldH && newV == oldV) return false;
    ViewStateRecord view;
    SaveViewState(&view);
    SetCurrentSpreadOrigin();
    const bool marksDown = !beyond;
    if (marksDown) ShowSelectionMarks(false);
    // A runaround that follows the picture moves the text round it: its
    // area before the move bounds the rewrap.
    const bool rewrap = box->runaroundType != 1 && AffectsTextWrap(box);
    ShapeRegion oldArea{};
    if (rewrap) GetItemUpdateRegion(box, &oldArea);
    SetPictureField(box, picture_fields::kOffsetH, newH);
    SetPictureField(box, picture_fields::kOffsetV, newV);
    InvalidatePictureCaches(box, kPictureChangeOffset | kPictureChangeRunaround);
    if (rewrap) {
        InvalidateItemAndWrap(box, &oldArea, false);
        DisposeShapeRegion(&oldArea);
    }
    InvalidateItem(box, 16, false);
    UpdateWindowNow(marksDown);
    if (marksDown) ShowSelectionMarks(true);
    RestoreViewState(view);
    if (CurrentDocument) MarkDocumentChangedNoPrompt();
    return true;
}

bool FitPictureToBox(PictureBoxRecord* box, bool centreOnly, bool proportional, bool noRedraw, bool forOutput) {
    if (!box) return false;
    // Erased first when it shows beyond the box, also when the caller
    // redraws: its redraw covers the new place only. The repaint of that
    // area then stands for taking the marks down.
    const bool erased = ShowsBeyondTheBox(box);
    if (erased) InvalidateItem(box, 0, false);
    FixedRect c;
    GetBoxContentRect(box, &c, false);
    const FixedRect p = GetPictureBounds100(box);
    const Fixed pWidth = p.right - p.left, pHeight = p.bottom - p.top;
    const Fixed factorH = GetPictureResolutionFactor(box, false), factorV = GetPictureResolutionFactor(box, true);
    Fixed scaleH = GetPictureScale(box, false), scaleV = GetPictureScale(box, true);
    Fixed effectiveH = FixedMultiply(scaleH, factorH), effectiveV = FixedMultiply(scaleV, factorV);
    if (!centreOnly) {
        if (pWidth <= 0 || pHeight <= 0) return false;
        // A fit made for full-resolution output overlaps the box edges by a
        // further point, so that no sliver of background shows at the
        // device's finer pixels.
        const Fixed grow = forOutput && OutputAtFullResolution() ? 2 * kFixedOne : kFixedOne;
        const double w = FixedToDouble(c.right - c.left + 2 * grow), h = FixedToDouble(c.bottom - c.top + 2 * grow);
        const double a = FixedToDouble(GetPictureField(box, picture_fields::kAngle)) * FixedToDouble(205888) / 180.0;
        double fitH = (w * std::fabs(std::cos(a)) + h * std::fabs(std::sin(a))) / FixedToDouble(pWidth);
        double fitV = (w * std::fabs(std::sin(a)) + h * std::fabs(std::cos(a))) / FixedToDouble(pHeight);
        if (proportional) fitH = fitV = gFitToLarger ? std::max(fitH, fitV) : std::min(fitH, fitV);
        effectiveH = ToFixed(fitH);
        effectiveV = ToFixed(fitV);
        if (!forOutput) {
            effectiveH = std::clamp(effectiveH, kMinimumFitScale, kMaximumFitScale);
            effectiveV = std::clamp(effectiveV, kMinimumFitScale, kMaximumFitScale);
        }
        scaleH = FixedDivide(effectiveH, factorH);
        scaleV = FixedDivide(effectiveV, factorV);
    }
    const Fixed offsetH = (c.right - FixedMultiply(pWidth, effectiveH) - c.left) / 2;
    const Fixed offsetV = (c.bottom - FixedMultiply(pHeight, effectiveV) - c.top) / 2;
    const bool offsetsChange = offsetH != GetPictureField(box, picture_fields::kOffsetH) ||
                               offsetV != GetPictureField(box, picture_fields::kOffsetV);
    const bool scalesChange = scaleH != GetPictureScale(box, false) || scaleV != GetPictureScale(box, true);
    const bool changed = offsetsChange || scalesChange;
    if (!changed && !noRedraw) return false;
    const bool marksDown = !noRedraw && !erased;
    if (!noRedraw) {
        SetCurrentSpreadOrigin();
        if (marksDown) ShowSelectionMarks(false);
        PrepareUndo(kUndoNothing);
    }
    InvalidatePictureCaches(box, static_cast<std::uint16_t>(0x40 | (offsetsChange ? 4 : 0) | (scalesChange ? 8 : 0)));
    SetPictureField(box, picture_fields::kScaleH, scaleH);
    SetPictureField(box, picture_fields::kScaleV, scaleV);
    SetPictureField(box, picture_fields::kOffsetH, offsetH);
    SetPictureField(box, picture_fields::kOffsetV, offsetV);
    if (!noRedraw) {
        InvalidateItem(box, 16, false);
        if (box->runaroundType > 1) InvalidateItemAndWrap(box, nullptr, false);
        if (CurrentDocument) MarkDocumentChangedNoPrompt();
        if (marksDown) ShowSelectionMarks(true);
    }
    return changed;
}

bool FitCurrentPictureToBox(bool centreOnly, bool proportional) {
    return FitPictureToBox(AsPictureBox(CurrentItem), centreOnly, proportional, false, false);
}

namespace {

struct ProxyPrinting {
    bool on = false;
    std::int32_t originH = 0, originV = 0;
} gProxy;

}  // namespace

void SetPictureProxyPrinting(bool printing, std::int32_t originH, std::int32_t originV) {
    gProxy = {printing, printing ? originH : 0, printing ? originV : 0};
}

bool IsPictureProxyPrinting() { return gProxy.on; }

void GetPictureProxyOrigin(std::int32_t* horizontal, std::int32_t* vertical) {
    if (horizontal) *horizontal = gProxy.originH;
    if (vertical) *vertical = gProxy.originV;
}

void GetPicturePixelOffsets(PictureBoxRecord* box, Fixed* horizontal, Fixed* vertical) {
    using namespace picture_fields;
    Fixed h = box ? GetPictureField(box, kOffsetH) : 0, v = box ? GetPictureField(box, kOffsetV) : 0;
    if (box && gProxy.on) {
        // In 64 bits: a far origin at a large scale stays within the
        // offsets' range rather than wrapping.
        const auto moved = [](Fixed offset, Fixed scale, std::int32_t origin) {
            const std::int64_t sum = std::int64_t(offset) + std::int64_t(scale) * origin;
            return Fixed(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
        };
        h = moved(h, GetPictureScale(box, false), gProxy.originH);
        v = moved(v, GetPictureScale(box, true), gProxy.originV);
    }
    if (horizontal) *horizontal = h;
    if (vertical) *vertical = v;
}

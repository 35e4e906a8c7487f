#include "print/picture_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "colour/blends.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/colour_output.h"
#include "geometry/items/item_bounds.h"
#include "geometry/items/item_caches.h"
#include "geometry/items/item_outline.h"
#include "geometry/items/item_services.h"
#include "geometry/items/item_shapes.h"
#include "geometry/regions/shape_region.h"
#include "model/item.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_display.h"
#include "pictures/preview_colour.h"
#include "platform/graphics_port.h"
#include "platform/metafile_playback.h"
#include "platform/transform.h"
#include "print/item_drawing.h"
#include "print/postscript_drawing.h"
#include "print/postscript_stream.h"
#include "print/print_settings.h"
#include "shell/startup_records.h"

namespace {

Fixed ViewScale() { return GetGeometrySettings().viewScale; }

bool HasPictureData(const PictureBoxRecord* box) { return box->content != kNoHandle || box->contentReference != 0; }

// The clipping types past 1 clip to a path computed from the picture, when
// the box holds one (in memory or on disk).
bool HasClippingPath(const PictureBoxRecord* box) {
    return box->clippingType >= 2 && (box->clippingPath != kNoHandle || box->clippingReference != 0);
}

// A clipping path's clip keeps to the box itself unless the path may reach
// past it. A clipping type without an area of its own keeps the picture to
// the box's inside, as the screen does.
bool ClipsToItsPath(PictureBoxRecord* box) {
    return HasClippingPath(box) && ShapeRegionKind(GetPictureClipArea(box, 0)) == kShapeRegionPath;
}

bool IsPictureTransformed(PictureBoxRecord* box) {
    return IsItemTransformed(box) || (box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical)) ||
           GetPictureField(box, picture_fields::kAngle) != 0 || GetPictureField(box, picture_fields::kSkew) != 0;
}

// What the picture holds: 0 records drawn through the port, 1 and above
// pixels (black and white, grey, indexed, direct colour).
std::uint16_t PictureKind(PictureBoxRecord* box) {
    const std::uint16_t kind = GetPictureColorClass(box);
    return kind != 0 ? kind : GetDataColorClass(box->content);
}

// A region's bounds; false when it has none.
bool RegionBounds(sys::DrawObject region, ShortRect* out) {
    sys::DrawRect r{};
    if (!region || sys::GetRegionBounds(region, &r) == 0) return false;
    *out = ShortRect{std::int16_t(r.left), std::int16_t(r.top), std::int16_t(r.right), std::int16_t(r.bottom)};
    return true;
}

// An upright picture of pixels lying wholly inside a plain rectangular box
// needs no clip of the box.
bool LiesInsideBox(PictureBoxRecord* box) {
    if (!IsSimpleLineOrRect(box) || PictureKind(box) == 0 || IsPictureTransformed(box)) return false;
    ShortRect picture{};
    ComputePictureScreenRect(box, &picture, ViewScale());
    ShapeRegion inner = MakeItemInsideFrameShape(box, kShapeWantRegion);
    ShortRect inside{};
    const bool bounded = ShapeRegionKind(inner) == kShapeRegionSystem && RegionBounds(inner.handle, &inside);
    DisposeShapeRegion(&inner);
    return bounded && picture.left >= inside.left && picture.top >= inside.top && picture.right <= inside.right &&
           picture.bottom <= inside.bottom;
}

// An affine map in doubles: h' = a h + c v + tx, v' = b h + d v + ty, the
// order PostScript's matrices take.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    // This one, then the other.
    Affine Then(const Affine& o) const {
        return {o.a * a + o.c * b, o.b * a + o.d * b, o.a * c + o.c * d, o.b * c + o.d * d, o.a * tx + o.c * ty + o.tx,
                o.b * tx + o.d * ty + o.ty};
    }
    bool Inverse(Affine* out) const {
        const double det = a * d - b * c;
        if (std::fabs(det) < 1e-12) return false;
        out->a = d / det, out->b = -b / det, out->c = -c / det, out->d = a / det;
        out->tx = -(out->a * tx + out->c * ty);
        out->ty = -(out->b * tx + out->d * ty);
        return true;
    }
    void Apply(double h, double v, double* oh, double* ov) const {
        *oh = a * h + c * v + tx;
        *ov = b * h + d * v + ty;
    }
    bool Upright() const { return b == 0 && c == 0; }
};

// A transform record as it maps points (whatever its kind), sampled as the
// screen samples it.
Affine AffineOf(const TransformRecord* t) {
    const Fixed unit = IntToFixed(256);
    const FixedPoint o = TransformPoint(0, 0, t), x = TransformPoint(0, unit, t), y = TransformPoint(unit, 0, t);
    Affine m;
    m.a = FixedToDouble(x.h - o.h) / 256, m.b = FixedToDouble(x.v - o.v) / 256;
    m.c = FixedToDouble(y.h - o.h) / 256, m.d = FixedToDouble(y.v - o.v) / 256;
    m.tx = FixedToDouble(o.h), m.ty = FixedToDouble(o.v);
    return m;
}

// Document coordinates to view coordinates: the view scale about the
// document origin (1, 1).
Affine ViewMap() {
    const double s = FixedToDouble(ViewScale());
    return {s, 0, 0, s, 1 - s, 1 - s};
}

// The placement of the picture data: from its own coordinates (its frame
// moved to the origin, in the data's units) to view coordinates, as the
// screen places it: an upright picture at the content's origin moved by the
// offsets and scaled, any other through the picture's transform (which
// holds the box's turn, the picture's angle, skew and flips). False when
// the data has no extent.
bool PlacePictureData(PictureBoxRecord* box, ShortRect* data, Affine* out) {
    const ShortRect frame = GetPictureFrameField(box);
    *data = ShortRect{0, 0, std::int16_t(frame.right - frame.left), std::int16_t(frame.bottom - frame.top)};
    if (data->right <= 0 || data->bottom <= 0) return false;
    Affine m;
    if (!IsPictureTransformed(box)) {
        FixedRect content{};
        GetBoxContentRect(box, &content, false);
        m = {FixedToDouble(GetPictureScale(box, false)), 0, 0, FixedToDouble(GetPictureScale(box, true)),
             FixedToDouble(content.left + GetPictureField(box, picture_fields::kOffsetH)),
             FixedToDouble(content.top + GetPictureField(box, picture_fields::kOffsetV))};
    } else {
        // The data spans the picture's local rectangle, which the transform
        // takes onto the page.
        const FixedRect local = GetPictureLocalRect(box);
        if (local.right <= local.left || local.bottom <= local.top) return false;
        const Affine toLocal{FixedToDouble(local.right - local.left) / data->right, 0, 0,
                             FixedToDouble(local.bottom - local.top) / data->bottom, FixedToDouble(local.left),
                             FixedToDouble(local.top)};
        m = toLocal.Then(AffineOf(GetPictureTransform(box)));
    }
    *out = m.Then(ViewMap());
    return true;
}

// The part of the data that can show: the box's content rectangle taken
// onto the page and back into the data's coordinates, in whole units, within
// the data's frame. Empty when none shows.
ShortRect VisibleDataRect(PictureBoxRecord* box, const ShortRect& data, const Affine& place) {
    FixedRect content{};
    GetBoxContentRect(box, &content, false);
    Affine back;
    if (!place.Inverse(&back)) return ShortRect{};
    Affine toPage;
    if (IsItemTransformed(box)) toPage = AffineOf(GetItemTransform(box));
    const Affine m = toPage.Then(ViewMap()).Then(back);
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const Fixed h : {content.left, content.right})
        for (const Fixed v : {content.top, content.bottom}) {
            double x, y;
            m.Apply(FixedToDouble(h), FixedToDouble(v), &x, &y);
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    const auto clamp = [](double e, std::int32_t lo, std::int32_t hi) {
        return std::int16_t(std::clamp<double>(e, lo, hi));
    };
    ShortRect r{clamp(std::floor(left), data.left, data.right), clamp(std::floor(top), data.top, data.bottom),
                clamp(std::ceil(right), data.left, data.right), clamp(std::ceil(bottom), data.top, data.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return ShortRect{};
    return r;
}

Fixed ToFixed(double value) { return static_cast<Fixed>(std::lround(std::clamp(value, -32767.0, 32767.0) * 65536.0)); }

void WriteMatrix(const Affine& m, std::int16_t flags) {
    for (const double f : {m.a, m.b, m.c, m.d, m.tx, m.ty}) WritePsFixed(ToFixed(f), 4);
    WritePsOperator(800, 140, flags);
}

// The placement written: an upright one as its origin ("t") and scale
// ("S"), any other as the six numbers of its matrix ("R0").
void WritePlacement(const Affine& place, bool upright) {
    if (upright && place.Upright()) {
        WritePsPoint(ToFixed(place.tx), ToFixed(place.ty), 2);
        WritePsOperator(801, 25, kPsLineAfter);
        WritePsPoint(ToFixed(place.a), ToFixed(place.d), 4);
        WritePsOperator(801, 26, kPsLineAfter);
    } else {
        WriteMatrix(place, kPsLineAfter);
    }
}

// The picture data drawn through the port in its own coordinates, the
// part that can show put in force as the device context's clip, as the
// drawing procedures expect it (they then write no clip of their own).
void DrawPictureThroughPort(PictureBoxRecord* box, const ShortRect& data, const Affine& place) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    const ShortRect visible = VisibleDataRect(box, data, place);
    if (visible.right <= visible.left) return;
    sys::DrawObject saved = sys::NewRectRegion(0, 0, 0, 0);
    sys::DrawObject region = sys::NewRectRegion(visible.left, visible.top, visible.right, visible.bottom);
    if (saved && region) {
        GetClipRegion(saved);
        SetClipRegion(region);
        ShortRect clip{};
        if (sys::GetClipRegion(port->dc, region) == 1 && RegionBounds(region, &clip)) {
            SetPsPictureClip(box, &clip);
            DrawPictureData(box->content, data);
            SetPsPictureClip(nullptr, nullptr);
        }
        SetClipRegion(saved);
    }
    for (sys::DrawObject r : {saved, region})
        if (r) sys::DeleteDrawingObject(r);
}

bool Separating() { return (GetPsOutputFlags() & kJobSeparations) != 0; }
bool CompositeColour() {
    const Handle settings = GetPrintSettingsRecord();
    if (Separating() || settings == kNoHandle) return false;
    std::uint32_t flags = 0;
    std::memcpy(&flags, DerefHandle(settings), sizeof flags);
    return (flags & kBlockCompositeColour) != 0;
}

}  // namespace

void WritePictureBoxClip(PictureBoxRecord* box) {
    if (ClipsToItsPath(box) || LiesInsideBox(box)) return;
    const Fixed inset = HasBoxFrame(box) ? box->frameWidth : 0;
    Handle shape = MakeItemOutlinePath(box, inset, kOutlineInView, ComputeCurveSegmentCount(box, inset), false);
    if (!shape) return;
    WritePsOperator(801, 71, kPsSpaceAfter);
    WritePsPath(shape);
    WritePsOperator(801, 72, kPsLineAfter);
    DisposeHandleAndClear(&shape);
}

void WriteClippingPathClip(PictureBoxRecord* box) {
    const ShapeRegion area = GetPictureClipArea(box, 0);
    if (ShapeRegionKind(area) != kShapeRegionPath) return;
    WritePsOperator(801, 71, kPsSpaceAfter);
    WritePsPath(area.handle);
    WritePsOperator(800, 151, kPsSpaceAfter);
    WritePsOperator(801, 97, kPsLineAfter);
}

bool PreparePicturePlate(PictureBoxRecord* box) {
    // Black-and-white and grey pictures paint in the picture colour, which
    // the plate's ink value of that colour already decides.
    const std::uint16_t kind = PictureKind(box);
    // The resource survey draws every picture to learn the inks it uses.
    if (kind == 1 || kind == 2 || !Separating() || PsSurveyDrawing() || GetColorPrintState().plate < 0) return true;
    const ColorId plate = static_cast<ColorId>(GetColorPrintState().plate);
    if (plate == kColorCyan || plate == kColorMagenta || plate == kColorYellow || plate == kColorBlack) return true;
    // A spot plate: the picture's inks are process inks, so its area is
    // white here.
    ShortRect data{};
    Affine place;
    if (!PlacePictureData(box, &data, &place)) return false;
    const bool transformed = IsPictureTransformed(box);
    double top = data.top, left = data.left, bottom = data.bottom, right = data.right;
    if (transformed) {
        WritePsOperator(801, 23, kPsSpaceAfter);
        WriteMatrix(place, kPsSpaceAfter);
    } else {
        place.Apply(data.left, data.top, &left, &top);
        place.Apply(data.right, data.bottom, &right, &bottom);
    }
    WritePsOperator(801, 23, kPsSpaceAfter);
    WritePsPoint(ToFixed(top), ToFixed(left), 2);
    WritePsPoint(ToFixed(bottom), ToFixed(right), 2);
    WritePsOperator(801, 50, kPsSpaceAfter);
    WritePsOperator(800, 92, kPsLineAfter);
    if (transformed) WritePsOperator(801, 24, kPsLineAfter);
    return false;
}

void WritePictureToPostScript(PictureBoxRecord* box) {
    if (!box || GetPsStreamError() != 0 || !HasPictureData(box)) return;
    if (box->pictureFlags & (kPictureNotDrawn | kPictureNoPrint)) return;
    if (LoadPictureData(box, 0) != 0 || box->content == kNoHandle) return;
    ShortRect data{};
    Affine place;
    if (!PlacePictureData(box, &data, &place)) return;
    // The clips and the placement hold inside a save of the graphics state;
    // after it the stream holds again what it held before, which its caches
    // must say.
    const bool writing = !PsSurveyDrawing();
    const PsDrawingState before = GetPsDrawingState();
    const std::int16_t grey = PsLastGreyLevel();
    if (writing) {
        WritePsOperator(801, 23, kPsLineAfter);
        WritePictureBoxClip(box);
        if (ClipsToItsPath(box)) WriteClippingPathClip(box);
    }
    if (PreparePicturePlate(box)) {
        if (writing) WritePlacement(place, !IsPictureTransformed(box));
        PsLastGreyLevel() = -2;
        GetPsDrawingState().lastPenSize = ShortPoint{-1, -1};
        // A black-and-white picture is a mask painted in the picture colour.
        const bool mask = PictureKind(box) == 1;
        if (mask) SetOutputItemColor(GetPictureColor(box), GetPictureField(box, picture_fields::kShade));
        DrawPictureThroughPort(box, data, place);
        if (mask) ResetItemDrawingColor();
    }
    if (writing) WritePsOperator(801, 24, kPsLineAfter);
    GetPsDrawingState() = before;
    PsLastGreyLevel() = grey;
    InvalidatePsColorCache();
}

void GetOutputColorComponents(std::uint16_t colorId, Fixed shade, bool planes, std::uint16_t out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0;
    const Handle list = GetCurrentColorList();
    const std::uint32_t output = GetPsOutputFlags();
    std::uint32_t purpose;
    ColorId plate = kCompositePlate;
    if (planes) {
        purpose = 0x30002;
    } else if (Separating()) {
        const bool printsAsProcess = (output & kJobModelPlates) ||
                                     (GetOutputToFile() && list != kNoHandle && GetColorKind(list, colorId) == 2);
        purpose = printsAsProcess ? 0x110001 : 0x10001;
        plate = MapProcessColorId(0, static_cast<ColorId>(GetColorPrintState().plate));
    } else {
        purpose = output & kJobGreyConversion ? 0x50002 : 0x90002;
    }
    FourCharCode model = 0;
    std::uint16_t values[8] = {};
    GetColorForOutput(list, colorId, std::clamp<Fixed>(shade, 0, kFixedOne - 1), purpose, plate, &model, values,
                      kNoHandle);
    std::copy(values, values + 4, out);
}

namespace {

struct BlendEnd {
    std::uint16_t color;
    Fixed shade;
};

bool IsSpotColor(std::uint16_t id) { return GetColorAttribute(GetCurrentColorList(), id, 1) != 0; }
bool IsRegistrationColor(std::uint16_t id) { return GetColorAttribute(GetCurrentColorList(), id, 104) != 0; }

// A blend's unit square (colour A at its left edge, B at its right) laid
// over the box's content: its left-right axis along the blend's angle
// (counter-clockwise from the horizontal), long and wide enough to cover
// the content at that angle, turned with the box.
Affine PlaceBlend(ItemRecord* item, Fixed angle) {
    FixedRect content{};
    GetBoxContentRect(item, &content, false);
    const double w = FixedToDouble(content.right - content.left), h = FixedToDouble(content.bottom - content.top);
    const double r = FixedToDouble(angle) * std::acos(-1.0) / 180.0;
    double c = std::cos(r), s = std::sin(r);
    if (std::fabs(c) < 1e-9) c = 0;
    if (std::fabs(s) < 1e-9) s = 0;
    const double along = w * std::fabs(c) + h * std::fabs(s), across = w * std::fabs(s) + h * std::fabs(c);
    const double cx = FixedToDouble(content.left) + w / 2, cy = FixedToDouble(content.top) + h / 2;
    // The page's vertical axis runs down: a positive angle turns upwards.
    Affine m{along * c, -along * s, across * s, across * c, 0, 0};
    m.tx = cx - (m.a + m.c) / 2;
    m.ty = cy - (m.b + m.d) / 2;
    if (IsItemTransformed(item)) m = m.Then(AffineOf(GetItemTransform(item)));
    return m.Then(ViewMap());
}

// One end of a blend in the custom form: its inks, and what tells a
// registration or spot colour from a process one.
void WriteCustomBlendEnd(const BlendEnd& end) {
    const bool registration = IsRegistrationColor(end.color), spot = !registration && IsSpotColor(end.color);
    std::uint16_t inks[4];
    GetOutputColorComponents(end.color, spot ? kFixedOne : end.shade, true, inks);
    WritePsOperator(802, 13, 0);
    WritePsCmykColor(inks, false);
    if (registration) {
        WritePsFixed(end.shade, 3);
        WritePsOperator(802, 17, kPsSpaceAfter);
        WritePsOperator(802, 32, kPsSpaceAfter);
    } else if (spot) {
        char name[kColorValueSize] = {};
        GetColorName(GetCurrentColorList(), end.color, 0, sizeof name, name);
        WritePsText(MakePsString(std::string(name).substr(0, 80).c_str(), true).c_str());
        WritePsOperator(802, 17, kPsSpaceAfter);
        WritePsFixed(end.shade, 3);
    } else {
        WritePsOperator(802, 17, kPsSpaceAfter);
        WritePsOperator(802, 31, kPsSpaceAfter);
    }
}

}  // namespace

bool WriteItemBlendToPostScript(ItemRecord* item) {
    BlendAttachment blend{};
    if (!item || !GetItemBlend(item, &blend) || blend.creator != 0) return false;
    if (PsSurveyDrawing() || GetPsStreamError() != 0) return true;
    const BlendEnd a{item->backgroundColor, static_cast<Fixed>(item->backgroundShade)};
    const BlendEnd b{blend.secondColor == kPaletteNone ? std::uint16_t(kColorWhite) : blend.secondColor,
                     blend.secondShade};
    const PsDrawingState before = GetPsDrawingState();
    const std::int16_t grey = PsLastGreyLevel();
    WritePsOperator(801, 23, kPsLineAfter);
    // Within the box's shape inside its frame.
    const Fixed inset = HasBoxFrame(item) ? item->frameWidth : 0;
    if (Handle shape = MakeItemOutlinePath(item, inset, kOutlineInView, ComputeCurveSegmentCount(item, inset), false)) {
        WritePsOperator(801, 71, kPsSpaceAfter);
        WritePsPath(shape);
        WritePsOperator(801, 72, kPsLineAfter);
        DisposeHandleAndClear(&shape);
    }
    WritePlacement(PlaceBlend(item, blend.angle), true);
    if (!CompositeColour()) {
        // Grey levels: white is 1.
        for (const BlendEnd& end : {a, b}) {
            std::uint16_t inks[4];
            GetOutputColorComponents(end.color, end.shade, false, inks);
            WritePsFixed(kFixedOne - Fixed(inks[0]) - (inks[0] >= 0x8000 ? 1 : 0), 3);
        }
        WritePsOperator(800, 126, kPsLineAfter);
    } else if (IsSpotColor(a.color) || IsSpotColor(b.color) || IsRegistrationColor(a.color) ||
               IsRegistrationColor(b.color)) {
        WriteCustomBlendEnd(a);
        WriteCustomBlendEnd(b);
        WritePsOperator(800, 85, kPsLineAfter);
    } else {
        for (const BlendEnd& end : {a, b}) {
            std::uint16_t inks[4];
            GetOutputColorComponents(end.color, end.shade, true, inks);
            WritePsCmykColor(inks, false);
        }
        WritePsOperator(800, 127, kPsLineAfter);
    }
    WritePsOperator(801, 24, kPsLineAfter);
    GetPsDrawingState() = before;
    PsLastGreyLevel() = grey;
    InvalidatePsColorCache();
    return true;
}

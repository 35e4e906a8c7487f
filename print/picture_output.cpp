#include "print/picture_output.h"
#include "colour/item_trap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/blends.h"
#include "colour/builtin_models.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/colour_output.h"
#include "colour/context_stack.h"
#include "colour/pixel_jobs.h"
#include "colour/print_settings.h"
#include "colour/value_conversion.h"
#include "geometry/paths/path_record.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "pictures/bitmap_rows.h"
#include "pictures/eps_export.h"
#include "pictures/mask_procs.h"
#include "pictures/eps_header.h"
#include "pictures/eps_plates.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_display.h"
#include "pictures/picture_import.h"
#include "pictures/preview_colour.h"
#include "pictures/raster_pipeline.h"
#include "pictures/raster_reader.h"
#include "pictures/raster_row_source.h"
#include "platform/file_manager.h"
#include "platform/graphics_port.h"
#include "platform/metafile_playback.h"
#include "platform/resource_manager.h"
#include "platform/transform.h"
#include "files/text/get_text.h"
#include "print/eps_filters.h"
#include "print/frame_trap_output.h"
#include "print/item_drawing.h"
#include "print/opi_comments.h"
#include "print/postscript_bits.h"
#include "print/postscript_drawing.h"
#include "print/postscript_framing.h"
#include "print/postscript_job_header.h"
#include "print/postscript_stream.h"
#include "print/postscript_text.h"
#include "print/print_records.h"
#include "print/print_status.h"
#include "ui/application_preferences.h"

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

// The width by which trapping widens a box's content on the current plate.
// The trap engine gives a picture's content only overprint or knockout,
// never a spread, so it is 0; the box clip, the visible part of an image
// and the clip of a drawn picture all grow by it.
Fixed PictureTrapWidth(const ItemRecord* item) { return GetItemTrapWidth(item); }

// An upright picture of pixels lying wholly inside a plain rectangular box
// (its content grown by the trap width) needs no clip of the box. The test
// is made in points, not in whole pixels of the view: a picture a fraction
// of a point wider than its box must still be cut by it.
bool LiesInsideBox(PictureBoxRecord* box, Fixed trap) {
    if (!IsSimpleLineOrRect(box) || PictureKind(box) == 0 || IsPictureTransformed(box)) return false;
    FixedRect content{};
    GetBoxContentRect(box, &content, false);
    // Placed as the screen places it: at the content's origin moved by the
    // offsets, its frame scaled (in 64 bits, as a large frame at a large
    // scale passes the 16.16 range).
    const ShortRect frame = GetPictureFrameField(box);
    const std::int64_t left = std::int64_t(content.left) + GetPictureField(box, picture_fields::kOffsetH);
    const std::int64_t top = std::int64_t(content.top) + GetPictureField(box, picture_fields::kOffsetV);
    const std::int64_t right = left + std::int64_t(frame.right - frame.left) * GetPictureScale(box, false);
    const std::int64_t bottom = top + std::int64_t(frame.bottom - frame.top) * GetPictureScale(box, true);
    if (right < left || bottom < top) return false;
    return left >= std::int64_t(content.left) - trap && top >= std::int64_t(content.top) - trap &&
           right <= std::int64_t(content.right) + trap && bottom <= std::int64_t(content.bottom) + trap;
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
    const Fixed trap = PictureTrapWidth(box);
    content.left -= trap, content.top -= trap, content.right += trap, content.bottom += trap;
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
            DrawPictureWithCallback(box, box->content, data);
            SetPsPictureClip(nullptr, nullptr);
        }
        SetClipRegion(saved);
    }
    for (sys::DrawObject r : {saved, region})
        if (r) sys::DeleteDrawingObject(r);
}

constexpr std::uint16_t kNoBackground = 0x0001;  // the box's background colour is None
// Clipping option bits read by the box clip of an embedded EPS file: it is
// cut by the box too only for a plain clipping path (type 3) with bit 4
// set and bit 0 (a path edited by hand) clear.
constexpr std::uint8_t kClipOptionEdited = 0x01;
constexpr std::uint8_t kClipOptionBit4 = 0x10;

// A clip string written by WritePictureBoxClip or for the clipping path
// whose save EndPictureBoxClip ends, and the saves opened for clips too
// long for a string, which it ends too.
bool gClipStringPending = false;
std::int16_t gClipSaves = 0;

// Whether a path's text fits in one PostScript string (at most 65,535
// characters on most interpreters), reckoned at nine characters a number
// and four for each operator.
bool PathFitsInString(Handle path) {
    const PathRecord* record = PathData(path);
    if (!record) return true;
    std::int64_t characters = 0;
    for (std::int16_t s = 0; s < record->subPathCount; ++s) {
        const SubPathRecord* sub = PathSubPath(path, s);
        if (!sub) continue;
        const std::int64_t anchors = SubPathAnchorCount(sub);
        characters += (IsBezierSubPath(sub) ? 3 * 2 * 9 + 4 : 2 * 9 + 4) * (anchors + 1);
    }
    return characters < 60000;
}

// Opens a clip string, or, for a path too long for one, a save of its own
// that holds the clip written directly; false for the latter.
bool BeginClipString(Handle path) {
    if (!PathFitsInString(path)) {
        WritePsOperator(801, 23, kPsLineAfter);
        ++gClipSaves;
        return false;
    }
    WritePsOperator(802, 11, 0);
    return true;
}
// The clipping path's clip, as a clip string when `mayBeString` is set.
void WriteClippingPathClipAs(PictureBoxRecord* box, bool mayBeString);

void EndClipString(bool asString) {
    if (!asString) return;
    WritePsOperator(800, 27, kPsLineAfter);
    gClipStringPending = true;
}
constexpr std::int32_t kCallbackPictureImage = 119;  // a picture's image is about to be written

bool Separating() { return (GetPsOutputFlags() & kJobSeparations) != 0; }
bool CompositeColour() {
    const Handle settings = GetPrintSettingsRecord();
    if (Separating() || settings == kNoHandle) return false;
    std::uint32_t flags = 0;
    std::memcpy(&flags, DerefHandle(settings), sizeof flags);
    return (flags & kBlockCompositeColour) != 0;
}

// The job puts the CMYK inks of placed pictures on a six-ink model's plates.
bool PictureInksOnModelPlates() {
    const auto* settings = DerefHandleAs<const PrintSettingsRecord>(GetPrintSettingsRecord());
    return settings && (settings->jobOptions & kOptionHexachromePictures);
}

// The CMYK plates of cyan, magenta, yellow and black.
constexpr std::int16_t kProcessInkPlate[4] = {kColorCyan, kColorMagenta, kColorYellow, kColorBlack};

// The Print Colors setting "Composite Color", whether or not the job
// separates.
bool ColourFlag() {
    const Handle settings = GetPrintSettingsRecord();
    if (settings == kNoHandle) return false;
    std::uint32_t flags = 0;
    std::memcpy(&flags, DerefHandle(settings), sizeof flags);
    return (flags & kBlockCompositeColour) != 0;
}

// The output's colour request: separated or composite, for a process
// device, in colour with the Print Colors setting "Composite Color".
std::uint32_t OutputColourRequest() {
    return (Separating() ? kPurposeSeparation : kPurposeComposite) | kPurposeProcessDevice |
           (ColourFlag() ? kPurposeColorDevice : 0u);
}
// The model that request is answered with: the separation model on plates
// (CMYK, or the inks of a model such as the six-ink one when the output
// asks for it), CMYK for composite colour.
FourCharCode OutputRequestModel() { return GetSeparationModel(OutputColourRequest()); }

// The current plate's component among the inks of `model`, -1 when the
// plate is none of them (a spot colour's, or another model's ink). The
// four default process colours stand for CMYK's inks in a list that has
// none of its own.
int PlateInkComponent(FourCharCode model) {
    const std::int16_t plate = GetColorPrintState().plate;
    if (plate <= 0 || model == 0) return -1;
    const Handle list = GetCurrentColorList();
    return GetPlateComponent(list, MapProcessColorId(list, ColorId(plate)), model);
}

}  // namespace

void WritePictureBoxClip(ItemRecord* item, bool inSave, bool eps) {
    gClipStringPending = false;
    gClipSaves = 0;
    if (!item) return;
    PictureBoxRecord* box = AsPictureBox(item);
    // A clipping path's own clip keeps the picture to the box where it
    // must; only an embedded EPS file may be cut by the box as well.
    if (box && HasClippingPath(box) &&
        (!eps || box->clippingType != 3 || !(box->clipOptions & kClipOptionBit4) ||
         (box->clipOptions & kClipOptionEdited)))
        return;
    const Fixed trap = PictureTrapWidth(item);
    if (box && LiesInsideBox(box, trap)) return;
    const Fixed inset = (HasBoxFrame(item) ? item->frameWidth : 0) - trap;
    Handle shape = MakeItemOutlinePath(item, inset, kOutlineInView, ComputeCurveSegmentCount(item, inset), false);
    if (!shape) return;
    const bool asString = EpsOutputMode == 0 && !inSave && BeginClipString(shape);
    WritePsOperator(801, 71, kPsSpaceAfter);
    WritePsPath(shape);
    WritePsOperator(801, 72, asString ? 0 : kPsLineAfter);
    EndClipString(asString);
    DisposeHandleAndClear(&shape);
}

void EndPictureBoxClip() {
    for (; gClipSaves > 0; --gClipSaves) WritePsOperator(801, 24, kPsLineAfter);
    if (!gClipStringPending) return;
    WritePsOperator(800, 19, kPsLineAfter);
    gClipStringPending = false;
}

void WriteClippingPathClip(PictureBoxRecord* box) { WriteClippingPathClipAs(box, false); }

namespace {

void WriteClippingPathClipAs(PictureBoxRecord* box, bool mayBeString) {
    if (!box || !HasClippingPath(box)) return;
    const ShapeRegion area = GetPictureClipArea(box, 0);
    Handle inside = kNoHandle;
    Handle path = area.handle;
    if (ShapeRegionKind(area) != kShapeRegionPath) {
        // A clipping type without an area of its own keeps the picture to
        // the box's inside, as the screen does.
        const Fixed inset = HasBoxFrame(box) ? box->frameWidth : 0;
        path = inside = MakeItemOutlinePath(box, inset, kOutlineInView, ComputeCurveSegmentCount(box, inset), false);
        if (!path) return;
    }
    const bool asString = mayBeString && BeginClipString(path);
    WritePsOperator(801, 71, kPsSpaceAfter);
    WritePsPath(path);
    WritePsOperator(800, 151, kPsSpaceAfter);
    WritePsOperator(801, 97, asString ? 0 : kPsLineAfter);
    EndClipString(asString);
    DisposeHandleAndClear(&inside);
}

}  // namespace

bool PreparePicturePlate(PictureBoxRecord* box) {
    // Black-and-white and grey pictures paint in the picture colour, which
    // the plate's ink value of that colour already decides.
    const std::uint16_t kind = PictureKind(box);
    // The resource survey draws every picture to learn the inks it uses.
    if (!Separating() || PsSurveyDrawing() || GetColorPrintState().plate < 0) return true;
    // A picture that overprints on this plate leaves what lies under it.
    std::uint16_t overprint = 0;
    ComputeItemTrap(box, kTrapPartPicture, 0, &overprint);
    if (overprint) return false;
    if (kind == 1 || kind == 2) return true;
    // A plate of one of the output model's inks takes its component of the
    // picture.
    if (PlateInkComponent(OutputRequestModel()) >= 0) return true;
    // Any other plate (a spot colour's): the picture's inks are the
    // model's, so its area is white here.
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

bool NeedsCmykPlanes(PictureBoxRecord* box, std::uint16_t kind) {
    if (!CompositeColour() || kind == 1) return false;
    if (kind >= 3) return true;
    // A grey picture needs inks only when it or its background has a colour.
    const auto coloured = [](std::uint16_t id, Fixed shade) {
        return id != kColorWhite && id != kColorBlack && shade != 0;
    };
    return coloured(GetPictureColor(box), GetPictureField(box, picture_fields::kShade)) ||
           (!(box->flags & kNoBackground) && coloured(box->backgroundColor, Fixed(box->backgroundShade)));
}

namespace {

// What an image of the stored raster writes: its kind, the raster's rows,
// and the part of it that can show.
struct ImagePlan {
    std::uint16_t kind = 0;
    BitmapRowLayout layout;
    bool planes = false;
    std::int32_t firstColumn = 0, firstRow = 0, columns = 0, rows = 0;
};

// The kind the image path writes, 0 when the picture is drawn through the
// port instead: grey and indexed pictures are written from their colour
// table, direct colour from its pixels; anything else (a metafile, a table
// that does not match its depth) is drawn.
std::uint16_t ImageKind(PictureBoxRecord* box, BitmapRowLayout* layout) {
    const std::uint16_t kind = PictureKind(box);
    if (kind == 0 || !GetBitmapRowLayout(box->content, layout)) return 0;
    if (layout->width <= 0 || layout->height <= 0) return 0;
    if (kind <= 3 && (layout->bits > 8 || layout->colors <= 0)) return 0;
    if (kind == 1 && layout->bits != 1) return 0;
    if (kind >= 4 && layout->bits <= 8) return 0;
    return kind;
}

// Pixel (column, row) of the raster to the page: a pixel spans its share
// of the data's frame, which the placement takes onto the page.
Affine PixelsToPage(const ShortRect& data, const BitmapRowLayout& layout, const Affine& place) {
    const Affine pixels{double(data.right - data.left) / layout.width, 0, 0, double(data.bottom - data.top) / layout.height,
                        0, 0};
    return pixels.Then(place);
}

// Crops the raster to the pixels the box can show, one pixel of margin on
// each side: the box's inside, or the clipping path's bounds when the clip
// follows the path, taken back into the raster's pixels. False when none
// shows.
bool CropImage(PictureBoxRecord* box, const Affine& pixels, ImagePlan* plan) {
    double corners[4][2];
    if (ClipsToItsPath(box)) {
        FixedRect b{};
        GetPathBounds(GetPictureClipArea(box, 0).handle, &b);
        const Fixed trap = PictureTrapWidth(box);
        b.left -= trap, b.top -= trap, b.right += trap, b.bottom += trap;
        const double l = FixedToDouble(b.left), t = FixedToDouble(b.top), r = FixedToDouble(b.right),
                     btm = FixedToDouble(b.bottom);
        const double c[4][2] = {{l, t}, {r, t}, {l, btm}, {r, btm}};
        std::memcpy(corners, c, sizeof c);
    } else {
        FixedRect content{};
        GetBoxContentRect(box, &content, false);
        const Fixed trap = PictureTrapWidth(box);
        content.left -= trap, content.top -= trap, content.right += trap, content.bottom += trap;
        Affine toPage;
        if (IsItemTransformed(box)) toPage = AffineOf(GetItemTransform(box));
        toPage = toPage.Then(ViewMap());
        int i = 0;
        for (const Fixed h : {content.left, content.right})
            for (const Fixed v : {content.top, content.bottom}) {
                toPage.Apply(FixedToDouble(h), FixedToDouble(v), &corners[i][0], &corners[i][1]);
                ++i;
            }
    }
    Affine back;
    if (!pixels.Inverse(&back)) return false;
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const auto& c : corners) {
        double x, y;
        back.Apply(c[0], c[1], &x, &y);
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
    const std::int32_t w = plan->layout.width, h = plan->layout.height;
    if (right <= 0 || bottom <= 0 || left >= w || top >= h) return false;
    const auto first = [](double edge) { return std::max<std::int32_t>(0, std::int32_t(std::floor(edge)) - 1); };
    const auto count = [](double edge, std::int32_t from, std::int32_t whole) {
        return std::min<std::int32_t>(whole - from, std::int32_t(std::ceil(edge - from)) + 1);
    };
    plan->firstColumn = first(left);
    plan->firstRow = first(top);
    plan->columns = count(right, plan->firstColumn, w);
    plan->rows = count(bottom, plan->firstRow, h);
    return plan->columns > 0 && plan->rows > 0;
}

// Rough output sends no pictures (the Output setting's two bits are 0).
bool RoughOutput() { return (GetPsOutputFlags() & kJobOutputMask) == 0; }
bool NormalOutput() { return (GetPsOutputFlags() & kJobOutputMask) == (1u << 22); }

// The picture bar of the detailed status window follows the rows of
// pictures that have a file of their own, and every picture drawn through
// the port (a pasted one too).
bool PictureProgressWanted(const PictureBoxRecord* box, bool needsRecord = true) {
    const PrintSettingsRecord* s = PrintSettings();
    return s && (s->jobOptions & kOptionDetailedStatus) && (!needsRecord || box->pictureRecord != kNoHandle);
}

std::uint32_t ImageDataFormat() { return (GetPsOutputFlags() >> kPsDataFormatShift) & 3; }

// Bytes of one written row, before encoding.
std::int32_t ImageRowBytes(const ImagePlan& plan) {
    if (plan.kind == 1) return (plan.columns + 7) / 8;
    return plan.planes ? 4 * plan.columns : plan.columns;
}

// The placement of the visible pixels, the image's size and matrix, and the
// procedure that reads its rows.
void WriteImageHeader(PictureBoxRecord* box, const Affine& pixels, const ImagePlan& plan) {
    if (!IsPictureTransformed(box) && pixels.Upright()) {
        WritePsPoint(ToFixed(plan.columns * pixels.a), ToFixed(plan.rows * pixels.d), 4);
        WritePsPoint(ToFixed(pixels.tx + plan.firstColumn * pixels.a), ToFixed(pixels.ty + plan.firstRow * pixels.d), 2);
        WritePsOperator(801, 55, kPsLineAfter);
    } else {
        const Affine visible{double(plan.columns), 0, 0, double(plan.rows), double(plan.firstColumn),
                             double(plan.firstRow)};
        WriteMatrix(visible.Then(pixels), kPsLineAfter);
    }
    WritePsIntegerPair(plan.columns, plan.rows);
    if (plan.kind == 1) {
        // Dark pixels are the 0 bits the mask paints.
        WritePsOperator(801, 83, 0);
        WritePsOperator(802, 13, 0);
    } else {
        WritePsOperator(802, 14, 0);
    }
    WritePsInteger(plan.columns);
    WritePsOperator(802, 15, kPsSpaceAfter);
    WritePsInteger(plan.rows);
    WritePsOperator(800, 105, kPsSpaceAfter);
    if (plan.kind == 1) WritePsIntegerPair((plan.columns + 7) / 8, 1);
    else WritePsIntegerPair(plan.columns, plan.planes ? 4 : 1);
    WritePsOperator(800, 93, kPsLineAfter);
}

// Runs the steps over `count` 8-bit pixels of `model` into `target`; the
// pixels of the result, `components` bytes each. False when the steps fail.
bool RunImageSteps(FourCharCode model, std::uint32_t sourceComponents, const std::uint8_t* source,
                   std::uint32_t count, const std::vector<PixelStep>& steps, FourCharCode target,
                   std::vector<std::uint8_t>* out, std::uint32_t* components) {
    PixelJob job = MakeRowPixelJob(model, count, steps, target);
    const auto bytes = std::int32_t(count * sourceComponents);
    if (CopyBytesToNewHandle(source, &job.buffer, bytes) != 0) return false;
    const std::int32_t error = RunPixelJob(&job);
    bool done = false;
    if (error == 0 && job.current.bits == 8 && job.current.components > 0) {
        const auto* p = DerefHandleAs<const std::uint8_t>(job.buffer);
        const std::uint32_t n = job.current.components;
        if (p && std::uint32_t(GetHandleSize(job.buffer)) >=
                     job.current.firstComponentOffset + (count - 1) * job.current.bytesPerPixel + n) {
            out->resize(std::size_t(count) * n);
            for (std::uint32_t i = 0; i < count; ++i)
                std::memcpy(out->data() + std::size_t(i) * n,
                            p + job.current.firstComponentOffset + std::size_t(i) * job.current.bytesPerPixel, n);
            *components = n;
            done = true;
        }
    }
    for (Handle h : {job.buffer, job.secondBuffer})
        if (h != kNoHandle) FreeHandle(h);
    return done;
}

// The steps a picture's settings put on its pixels before they are
// converted for output: the negative, then the contrast curves.
std::vector<PixelStep> PictureSteps(PictureBoxRecord* box, FourCharCode sourceModel) {
    std::vector<PixelStep> steps;
    PixelStep step{};
    if (AddNegativeStep(box, &step) == 0) {
        step.model = sourceModel;
        steps.push_back(step);
    }
    if (BuildContrastTable(box, &step) == 0) steps.push_back(step);
    return steps;
}

void FreeSteps(std::vector<PixelStep>& steps) {
    for (PixelStep& s : steps)
        if (s.table) FreeHandle(s.table);
    steps.clear();
}

// Converted samples of `count` RGB pixels (or pixels of the model given,
// `components` bytes each) as written: four inks with planes, else one
// grey level (white 255) of the page or of the plate's ink. Empty on
// failure.
std::vector<std::uint8_t> ConvertColourPixels(const std::vector<PixelStep>& steps, const std::uint8_t* rgb,
                                              std::uint32_t count, bool planes, int plate,
                                              FourCharCode source = kModelRgb, std::uint32_t components = 3) {
    const FourCharCode model = steps.back().model;
    const bool inks = model != kModelGray;
    const std::uint32_t wanted = inks ? std::uint32_t(std::max(GetModelComponentCount(model), 0)) : 1u;
    std::vector<std::uint8_t> converted, samples;
    std::uint32_t n = 0;
    if (!RunImageSteps(source, components, rgb, count, steps, model, &converted, &n) || n != wanted ||
        (planes && n != 4))
        return samples;
    if (planes) return converted;
    samples.resize(count);
    // A plate of no ink of the model takes none of the picture.
    if (inks && plate < 0) std::fill(converted.begin(), converted.end(), 0);
    else if (inks) ExtractPixelComponent(converted.data(), std::int32_t(count), n, std::uint32_t(plate));
    for (std::uint32_t i = 0; i < count; ++i) samples[i] = std::uint8_t(255 - converted[i]);
    return samples;
}

// What each colour-table entry writes, for grey and indexed pictures: a
// grey picture's ink levels go through its curves and are then coloured,
// full ink taking the picture colour and none the background, in the
// output's inks.
bool ColourGreyLevels(PictureBoxRecord* box, bool planes, std::vector<std::uint8_t> levels,
                      std::vector<std::uint8_t>* table);

bool BuildPaletteSamples(PictureBoxRecord* box, const ImagePlan& plan, std::vector<std::uint8_t>* table) {
    const std::int32_t colours = std::min(plan.layout.colors, 256);
    const std::uint32_t n = plan.planes ? 4 : 1;
    table->assign(256 * n, plan.planes ? 0 : 255);
    if (plan.kind >= 3) {
        std::vector<std::uint8_t> rgb(std::size_t(colours) * 3);
        PictureTableToRgb(box->content, rgb.data());
        // The palette is converted once, as a row of its colours.
        std::unique_ptr<PixelConversion, void (*)(PixelConversion*)> conversion(
            CreatePixelConversion(colours, plan.planes), FreePixelConversion);
        if (!conversion) return false;
        for (const PixelStep& step : PictureSteps(box, kModelRgb))
            if (!InsertPixelConversionStep(conversion.get(), step)) return false;
        if (!RunPixelConversionSteps(conversion.get(), rgb.data(), colours) ||
            conversion->row.size() != std::size_t(colours) * n)
            return false;
        std::copy(conversion->row.begin(), conversion->row.end(), table->begin());
        return true;
    }
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(colours));
    PictureTableToGrey(box->content, levels.data());
    return ColourGreyLevels(box, plan.planes, std::move(levels), table);
}

// The written samples of grey ink levels (255 full ink), entry by entry:
// through the picture's curves, then coloured, full ink taking the picture
// colour and none the background. `table` holds 256 entries.
bool ColourGreyLevels(PictureBoxRecord* box, bool planes, std::vector<std::uint8_t> levels,
                      std::vector<std::uint8_t>* table) {
    const std::int32_t colours = std::int32_t(levels.size());
    const std::uint32_t n = planes ? 4 : 1;
    table->assign(256 * n, planes ? 0 : 255);
    std::vector<PixelStep> steps = PictureSteps(box, kModelGray);
    if (!steps.empty()) {
        std::vector<std::uint8_t> curved;
        std::uint32_t components = 0;
        const bool done =
            RunImageSteps(kModelGray, 1, levels.data(), std::uint32_t(colours), steps, kModelGray, &curved, &components);
        FreeSteps(steps);
        if (!done || components != 1) return false;
        levels = curved;
    }
    std::uint16_t picture[4], background[4];
    GetOutputColorComponents(GetPictureColor(box), GetPictureField(box, picture_fields::kShade), planes, picture);
    if (box->flags & kNoBackground) GetOutputColorComponents(kColorWhite, kFixedOne, planes, background);
    else GetOutputColorComponents(box->backgroundColor, Fixed(box->backgroundShade), planes, background);
    for (std::int32_t e = 0; e < colours; ++e) {
        const std::uint64_t k = 257u * levels[std::size_t(e)];
        for (std::uint32_t c = 0; c < n; ++c) {
            const auto ink = std::uint8_t((picture[c] * k + background[c] * (65535 - k)) >> 24);
            (*table)[std::size_t(e) * n + c] = planes ? ink : std::uint8_t(255 - ink);
        }
    }
    return true;
}

// The visible rows of the raster as written, top row first; empty when
// they cannot be made.
std::vector<std::uint8_t> ImageRows(PictureBoxRecord* box, const ImagePlan& plan) {
    const std::int32_t rowBytes = ImageRowBytes(plan), w = plan.columns;
    std::vector<std::uint8_t> rows(std::size_t(rowBytes) * plan.rows), failed;
    std::vector<std::uint8_t> table;
    bool dark[256] = {};
    if (plan.kind == 1) {
        std::uint8_t rgb[256 * 3] = {};
        PictureTableToRgb(box->content, rgb);
        for (int e = 0; e < std::min(plan.layout.colors, 256); ++e)
            dark[e] = rgb[3 * e] + rgb[3 * e + 1] + rgb[3 * e + 2] < 3 * 128;
    } else if (plan.kind <= 3 && !BuildPaletteSamples(box, plan, &table)) {
        return failed;
    }
    // Palette pictures look their indexes up in the converted palette;
    // direct colour is converted row by row.
    std::unique_ptr<PixelConversion, void (*)(PixelConversion*)> conversion(nullptr, FreePixelConversion);
    if (plan.kind >= 2) {
        conversion.reset(CreatePixelConversion(w, plan.planes));
        if (!conversion) return failed;
        if (plan.kind <= 3) {
            SetPixelConversionToGrey(conversion.get(), w, false, table);
        } else {
            for (const PixelStep& step : PictureSteps(box, kModelRgb))
                if (!InsertPixelConversionStep(conversion.get(), step)) return failed;
        }
    }
    std::vector<std::uint8_t> pixels(std::size_t(w) * (plan.kind >= 4 ? 3 : 1));
    // Plain rows are read where they lie, from the top; run-length rows
    // only in their stored order, from the bottom, so they are unpacked
    // first (rows the data ends before stay at entry 0).
    const std::int32_t height = plan.layout.height, start = FirstBitmapRowPosition(plan.layout);
    const bool runLength = plan.layout.format == kRowsRle8 || plan.layout.format == kRowsRle4;
    std::vector<std::uint8_t> unpacked;
    if (runLength) {
        unpacked.assign(std::size_t(w) * std::size_t(height), 0);
        std::int32_t position = start;
        for (std::int32_t y = height - 1; y >= plan.firstRow; --y)
            if (ReadBitmapRow(box->content, &position, plan.firstColumn, w, unpacked.data() + std::size_t(y) * w) != w)
                break;
    }
    bool done = true;
    for (std::int32_t y = plan.firstRow; y < plan.firstRow + plan.rows && done; ++y) {
        if (GetPsStreamError() != 0) {
            done = false;
            break;
        }
        if (runLength) {
            std::memcpy(pixels.data(), unpacked.data() + std::size_t(y) * w, std::size_t(w));
        } else {
            std::int32_t position = start - y * plan.layout.rowBytes;
            done = ReadBitmapRow(box->content, &position, plan.firstColumn, w, pixels.data()) == w;
            if (!done) break;
        }
        std::uint8_t* out = rows.data() + std::size_t(y - plan.firstRow) * rowBytes;
        if (plan.kind == 1) {
            // Light pixels are set bits; the padding bits stay unpainted.
            std::memset(out, 0xFF, std::size_t(rowBytes));
            for (std::int32_t x = 0; x < w; ++x)
                if (dark[pixels[std::size_t(x)]]) out[x / 8] &= std::uint8_t(~(0x80 >> (x % 8)));
        } else {
            done = RunPixelConversionSteps(conversion.get(), pixels.data(), w) &&
                   conversion->row.size() == std::size_t(rowBytes);
            if (done) std::memcpy(out, conversion->row.data(), conversion->row.size());
        }
    }
    return done ? rows : failed;
}

// The stored raster written as an image: cropped to what the box shows,
// its pixels converted for the page or plate, in the job's data form.
void WriteImageRows(PictureBoxRecord* box, const Affine& pixels, const ImagePlan& plan,
                    const std::vector<std::uint8_t>& rows, bool binarySection = false);

void WriteStoredRaster(PictureBoxRecord* box, const ShortRect& data, const Affine& place, ImagePlan plan) {
    const Affine pixels = PixelsToPage(data, plan.layout, place);
    if (!CropImage(box, pixels, &plan)) return;
    const std::vector<std::uint8_t> rows = ImageRows(box, plan);
    if (rows.empty()) return;
    WriteImageRows(box, pixels, plan, rows);
}

// The image of the visible rows (`plan.rows` rows of the written form, top
// row first): its header, its binary section's exact count, and the rows in
// the job's data form.
void WriteImageRows(PictureBoxRecord* box, const Affine& pixels, const ImagePlan& plan,
                    const std::vector<std::uint8_t>& rows, bool binarySection) {
    const std::int32_t rowBytes = ImageRowBytes(plan);
    // The binary section counts the encoded rows and the operator's text.
    std::int32_t encoded = 0;
    std::vector<std::uint8_t> plane(std::size_t(plan.columns));
    for (std::int32_t r = 0; r < plan.rows; ++r) {
        const std::uint8_t* row = rows.data() + std::size_t(r) * rowBytes;
        if (!plan.planes) {
            encoded += PsImageDataLength(row, rowBytes);
            continue;
        }
        for (int ink = 0; ink < 4; ++ink) {
            for (std::int32_t x = 0; x < plan.columns; ++x) plane[std::size_t(x)] = row[4 * x + ink];
            encoded += PsImageDataLength(plane.data(), plan.columns);
        }
    }
    Handle work = AllocateHandle(2 * rowBytes + 1);
    Handle scratch = AllocateHandle(rowBytes + 1);
    if (work != kNoHandle && scratch != kNoHandle) {
        WriteImageHeader(box, pixels, plan);
        const std::int16_t word = plan.planes ? 40 : plan.kind == 1 ? 38 : 37;
        // Data an OPI server may replace is always in a binary section.
        const bool section = binarySection || ImageDataFormat() != kPsDataHex;
        if (section) {
            WritePsOperator(803, 3, kPsLineBefore | kPsSpaceAfter);
            WritePsInteger(encoded + (word == 40 ? 11 : word == 38 ? 10 : 6));
            WritePsLine("");
        }
        WritePsOperator(801, word, 0);
        SetPsPlanarFlag(plan.planes);
        const bool progress = PictureProgressWanted(box);
        for (std::int32_t r = 0; r < plan.rows && GetPsStreamError() == 0; ++r) {
            if (progress) UpdatePictureProgress(r, plan.rows);
            const std::uint8_t* row = rows.data() + std::size_t(r) * rowBytes;
            if (plan.kind == 1) WritePsImageRow(row, rowBytes, work);
            else WritePsColorImageRow(row, rowBytes, scratch, work);
        }
        if (progress) UpdatePictureProgress(plan.rows, plan.rows);
        SetPsPlanarFlag(false);
        if (section) WritePsOperator(803, 18, kPsLineBefore | kPsLineAfter);
    }
    for (Handle h : {work, scratch})
        if (h != kNoHandle) FreeHandle(h);
}

// The placeholder of a picture not sent: the box's outline in a thin line
// and a cross from corner to corner, black on a light background (and on a
// blend or no background), white on a dark one. A path-shaped box with a
// frame shows nothing (its frame is its outline); one without a frame its
// outline only.
void WriteRoughPicture(PictureBoxRecord* box) {
    if (PsSurveyDrawing()) return;
    const bool pathShaped = ShapeInMask(box->shape, kOwnPathShapeMask);
    if (pathShaped && box->frameWidth != 0) return;
    bool whiteLines = false;
    if (!GetItemBlend(box, nullptr) && !(box->flags & kNoBackground)) {
        std::uint16_t rgb[3] = {0xFFFF, 0xFFFF, 0xFFFF};
        GetColorDisplayRgb(GetCurrentColorList(), box->backgroundColor, kFixedOne, rgb);
        const Fixed shade = Fixed(box->backgroundShade);
        const Fixed average = Fixed((std::int32_t(rgb[0]) + rgb[1] + rgb[2]) / 3);
        whiteLines = FixedMultiply(average, shade) - shade + kFixedOne <= 0x7FFF;
    }
    WritePsInteger(whiteLines ? 1 : 0);
    WritePsOperator(801, 65, kPsSpaceAfter);
    if (box->frameWidth == 0) {
        if (Handle outline = MakeItemOutlinePath(box, 0, kOutlineInView, ComputeCurveSegmentCount(box, 0), false)) {
            WriteShapeStrokeWidth(kFixedOne / 2, kPsLineAfter);
            WritePsOperator(801, 96, kPsLineAfter);
            WritePsPath(outline);
            WritePsOperator(801, 18, kPsLineAfter);
            DisposeHandleAndClear(&outline);
        }
        // "o" set the pen, which no save restores.
        GetPsDrawingState().lastPenSize = ShortPoint{-1, -1};
        ResetShapeStrokeWidth();
    }
    if (!pathShaped) {
        if (!IsSimpleLineOrRect(box)) {
            if (Handle shape = MakeItemOutlinePath(box, 0, kOutlineInView, ComputeCurveSegmentCount(box, 0), false)) {
                WritePsOperator(801, 71, kPsSpaceAfter);
                WritePsPath(shape);
                WritePsOperator(801, 72, kPsLineAfter);
                DisposeHandleAndClear(&shape);
            }
        }
        // The cross is drawn in the box's own upright coordinates.
        Affine toPage = ViewMap();
        if (IsPictureTransformed(box)) {
            WriteMatrix(AffineOf(GetItemTransform(box)).Then(ViewMap()), kPsLineAfter);
            toPage = Affine{};
        }
        FixedRect r{};
        GetItemShapeRect(box, &r, false);
        const Fixed quarter = kFixedOne / 4;
        const double left = FixedToDouble(r.left + quarter), top = FixedToDouble(r.top + quarter),
                     right = FixedToDouble(r.right - quarter), bottom = FixedToDouble(r.bottom - quarter);
        for (const auto& [h, v] : {std::pair{left, top}, {right, bottom}, {right, top}, {left, bottom}}) {
            double x, y;
            toPage.Apply(h, v, &x, &y);
            WritePsPoint(ToFixed(x), ToFixed(y), 2);
        }
        WritePsFixed(kFixedOne / 2, 2);
        WritePsOperator(800, 49, kPsSpaceAfter);
    }
    WritePsOperator(801, 24, kPsLineAfter);
    // The restore took back the colour set here.
    InvalidatePsColorCache();
}

// A picture drawn through the port's PostScript procedures (records, or a
// raster that cannot go out as an image): its clips as clip strings whose
// save ends with them (in EPS export inside a save of its own), the
// placement, and the drawing; afterwards the matrix, the screen, the
// current point and the colour are put back.
void DrawPictureRecordsForPs(PictureBoxRecord* box, const ShortRect& data, const Affine& place, bool writing) {
    const bool eps = EpsOutputMode != 0;
    const PsDrawingState before = GetPsDrawingState();
    if (writing) {
        WritePsOperator(800, 94, kPsLineAfter);
        if (eps) WritePsOperator(801, 23, kPsLineAfter);
        WritePictureBoxClip(box, false, false);
        if (HasClippingPath(box) && CurrentDocument && CurrentDocument->settings.documentVersion > 3) {
            // Outside EPS export the clipping path too goes out as a clip
            // string: a direct clip would hold for the rest of the page.
            WriteClippingPathClipAs(box, !eps);
        }
    }
    const bool restores = eps || gClipStringPending || gClipSaves > 0;
    if (PreparePicturePlate(box)) {
        if (writing) WritePlacement(place, !IsPictureTransformed(box));
        PsLastGreyLevel() = -2;
        GetPsDrawingState().lastPenSize = ShortPoint{-1, -1};
        // A black-and-white picture is a mask painted in the picture colour.
        const bool mask = PictureKind(box) == 1;
        if (mask) SetOutputItemColor(GetPictureColor(box), GetPictureField(box, picture_fields::kShade));
        const bool progress = writing && PictureProgressWanted(box, false);
        if (progress) UpdatePictureProgress(0, 1);
        DrawPictureThroughPort(box, data, place);
        if (progress) UpdatePictureProgress(1, 1);
        if (mask) ResetItemDrawingColor();
        // A font the picture chose ends with the save around it.
        if (restores) ForgetPsFont();
    }
    if (writing) {
        if (eps) WritePsOperator(801, 24, kPsLineAfter);
        WritePsOperator(800, 95, kPsLineAfter);
        EndPictureBoxClip();
        WritePsOperator(800, 17, kPsLineAfter);
    }
    // The pen's sizes are not part of the graphics state, and the picture's
    // paint may still be in force: both are written again. The screen was
    // put back.
    GetPsDrawingState() = before;
    GetPsDrawingState().lastPenSize = ShortPoint{-1, -1};
    GetPsDrawingState().plainColor = true;
    PsLastGreyLevel() = -2;
}

// --- Pictures printed from their files ----------------------------------------

bool IsSpotColor(std::uint16_t id) { return GetColorAttribute(GetCurrentColorList(), id, 1) != 0; }

// The raster reader reads TIFF and Scitex files, and the types whose
// import filter decodes rows for it; the other raster types keep their
// whole picture in the document.
bool ReadFromItsFile(std::uint32_t type) {
    return type == kPictureTypeTiff || IsScitexType(type) || IsImportFilterEnabled(type);
}

// The colour contexts pushed while a picture prints: the picture, its
// stored raster's image, the image read from its file.
constexpr std::uint32_t kContextSubjectBox = MakeFourCharCode("ZBOX");
constexpr std::uint32_t kContextPrintingPicture = 2, kContextPrintingImage = 6, kContextPrintingFile = 7;
constexpr std::int32_t kCallbackFileImageBegins = 197;  // a picture's image from its file follows
constexpr std::int32_t kCallbackFileImageEnded = 198;
constexpr std::int32_t kCallbackFilePipelineRequest = 367;  // the request that reads the file for the output


constexpr std::int32_t kCallbackEpsBegins = 189;  // an EPS file's PostScript follows
constexpr std::int32_t kCallbackEpsEnded = 188;
constexpr std::int16_t kEpsNotEmbedded = 2;       // print the preview instead
constexpr std::int32_t kCallbackEpsCopy = 315;    // a module may copy an EPS file's PostScript itself
struct EpsCopyCallback {
    CallbackHeader header;
    ItemRecord* item;
    std::int16_t plate;        // the current plate
    std::int16_t file;         // the open file, at the start of its PostScript
    std::int32_t bufferSize;
    void* buffer;              // a buffer the module may use
    std::int16_t taken;        // set by a module that copied the text
};

struct ItemCallback {
    CallbackHeader header;
    ItemRecord* item;
};
void TellModules(std::int32_t id, ItemRecord* item) {
    ItemCallback record{{}, item};
    DispatchModuleCallback(kTargetEveryone, id, &record);
}

// The bytes of a picture's file: the file itself, or for an EPS kept in the
// document the PostScript text at the end of its data.
struct PictureSource : EpsSource {
    // 0, or the open's error (the file is missing or cannot be read).
    std::int16_t Open(PictureBoxRecord* box, bool mayBeKept) {
        const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
        const bool keptCopy = mayBeKept && (head.flags & kPictureRecordKeptInDocument);
        const std::int16_t e = OpenEpsSource(box, this, mayBeKept);
        return e != 0 && keptCopy ? kEpsNotEmbedded : e;
    }
};

bool IsProcessPlate(std::int16_t plate) {
    return plate == kColorCyan || plate == kColorMagenta || plate == kColorYellow || plate == kColorBlack;
}

std::string ColourName(std::uint16_t id) {
    char name[kColorValueSize] = {};
    GetColorName(GetCurrentColorList(), id, 0, sizeof name, name);
    return name;
}

// Whether a colour of this name prints on a plate of its own.
// Whether an EPS separated onto the plates of a six-ink model (`model`)
// uses CMYK inks: it names process inks, or a custom colour of some ink
// that is not a spot colour nor an ink of that model.
bool EpsUsesProcessInks(const EpsInfoRecord& info, FourCharCode model) {
    if (info.flags & (kEpsCyan | kEpsMagenta | kEpsYellow | kEpsBlack)) return true;
    const Handle list = GetCurrentColorList();
    for (const std::string& line : EpsListStrings(info.cmykCustomColors)) {
        std::uint16_t cmyk[4] = {};
        std::string name;
        if (!ParseCmykCustomColor(line, cmyk, &name, true)) continue;
        if (!cmyk[0] && !cmyk[1] && !cmyk[2] && !cmyk[3]) continue;
        const std::uint32_t found = FindColorByPlateName(name.c_str());
        if (found & 0x8000u) return true;
        const ColorId id = static_cast<ColorId>(found);
        if (IsSpotColor(id)) continue;
        ProcessInkInfo ink{};
        if (GetProcessInkInfo(list, id, &ink) == 0 || ink.model == 0 || ink.model != model || ink.model == kModelCmyk)
            return true;
    }
    return false;
}

bool PrintsOnItsOwnPlate(const std::string& name) {
    const Handle list = GetCurrentColorList();
    if (list == kNoHandle || (GetPsOutputFlags() & kJobModelPlates)) return false;
    const ColorId id = FindColorByName(list, name.c_str(), 0);
    return id != 0 && id != kPaletteNone && IsSpotColor(id);
}

// The EPS's own coordinates (its bounding box, y up) onto the page, laid
// over the picture's frame where the screen shows its preview.
bool PlaceEps(PictureBoxRecord* box, const EpsInfoRecord& info, Affine* out) {
    double llx = FixedToDouble(info.boundsLeft), lly = FixedToDouble(info.boundsTop);
    double urx = FixedToDouble(info.boundsRight), ury = FixedToDouble(info.boundsBottom);
    if (!info.boundsLeft && !info.boundsTop && !info.boundsRight && !info.boundsBottom) {
        // No bounding box: the bounds the record keeps for the file.
        const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
        llx = FixedToDouble(head.boundsLeft), lly = FixedToDouble(head.boundsTop);
        urx = FixedToDouble(head.boundsRight), ury = FixedToDouble(head.boundsBottom);
    }
    if (!(urx > llx) || !(ury > lly)) return false;
    ShortRect data{};
    Affine place;
    if (!PlacePictureData(box, &data, &place)) return false;
    const Affine toData{double(data.right) / (urx - llx), 0, 0, -double(data.bottom) / (ury - lly),
                        -llx * double(data.right) / (urx - llx), ury * double(data.bottom) / (ury - lly)};
    *out = toData.Then(place);
    return true;
}

}  // namespace

std::int16_t ReadPlacedEpsInfo(PictureBoxRecord* box, EpsInfoRecord* info, std::uint16_t mode) {
    std::memset(info, 0, sizeof *info);
    if (!box || box->pictureRecord == kNoHandle) return kEpsNotEmbedded;
    PictureSource source;
    if (const std::int16_t e = source.Open(box, true)) return e;
    return ParseEpsHeader(*source.stream, std::uint16_t(kEpsPrinting | mode), info, box);
}

namespace {

// The EPS's own PostScript between %%BeginDocument: and %%EndDocument, in a
// dictionary that silences showpage, placed where its preview shows; a
// page of this program's own loses its copies of the procedure sets the
// job has sent. 0, or the error that ended the copy.
std::int16_t CopyEpsDocument(PictureBoxRecord* box, EpsInfoRecord& info, PictureSource& source, const Affine& place,
                             bool ownSet, bool smoothSet, bool dcsPlate) {
    WritePsOperator(801, 79, kPsLineAfter);
    // A file that sets text in Symbol takes the job's re-encoded Symbol
    // font under its font number.
    if (info.symbolFontIndex > 0) {
        for (std::int16_t line = 1; line <= 4; ++line) WritePsOperator(805, line, kPsLineAfter);
        WritePsText(("/f" + std::to_string(info.symbolFontIndex)).c_str());
        WritePsOperator(805, 5, kPsSpaceBefore | kPsLineAfter);
    }
    WritePsOperator(800, 74, kPsSpaceAfter);
    WritePsOperator(801, 43, kPsLineAfter);
    if (place.Upright()) {
        WritePsPoint(ToFixed(place.a), ToFixed(place.d), 4);
        WritePsPoint(ToFixed(place.tx), ToFixed(place.ty), 2);
        WritePsOperator(801, 25, kPsSpaceAfter);
        WritePsOperator(801, 26, kPsLineAfter);
    } else {
        WriteMatrix(place, kPsLineAfter);
    }
    if (!ownSet && !smoothSet) WritePsOperator(805, 22, kPsLineAfter);
    WritePsOperator(803, 5, kPsSpaceAfter);
    // A line break in the file's name would end the comment early.
    std::string path = GetPictureFileRecordPath(box->pictureRecord);
    path.erase(std::remove_if(path.begin(), path.end(), [](char c) { return c == '\r' || c == '\n'; }), path.end());
    WritePsLine(path.c_str());
    std::int16_t result = 0;
    const std::int64_t total = std::int64_t(info.postScriptEnd) - info.postScriptStart;
    const bool progress = PictureProgressWanted(box);
    ProcSetFilterState procSets = MakeProcSetFilterState(info);
    procSets.ownWanted = ownSet;
    procSets.smoothWanted = ownSet && smoothSet;
    ImageChannelFilterState image = MakeImageChannelFilterState(info);
    std::vector<char> chunk(std::size_t(std::min<std::int64_t>(std::max<std::int64_t>(total, 1), 65536)));
    std::int64_t done = 0;
    if (source.stream->Seek(info.postScriptStart) != 0) result = kPictureUnreadable;
    // A module may copy a file's plain PostScript itself, from the open
    // file at its start.
    if (result == 0 && !info.imageDataStart[0] && source.reference != 0 && !(Separating() && dcsPlate) &&
        IsCallbackSubscribed(kCallbackEpsCopy) > 0) {
        EpsCopyCallback record{{}, box, GetColorPrintState().plate, source.reference, std::int32_t(chunk.size()),
                               chunk.data(), 0};
        DispatchModuleCallback(kTargetEveryone, kCallbackEpsCopy, &record);
        if (record.taken) done = total;
    }
    while (result == 0 && done < total && GetPsStreamError() == 0) {
        if (progress) UpdatePictureProgress(std::int32_t(done / 1024), std::int32_t(total / 1024));
        std::int32_t n = std::int32_t(std::min<std::int64_t>(std::int64_t(chunk.size()), total - done));
        const FileError e = source.stream->Read(chunk.data(), &n);
        if (n > 0) {
            // The job has sent the program's own sets; a file that carries
            // them has them left out before any other rewriting.
            if (ownSet || smoothSet) StripEmbeddedProcSets(&procSets, chunk.data(), std::size_t(n));
            else if (info.imageDataStart[0] || image.dropLineFeed)
                FilterEpsImageChannel(&info, &image, chunk.data(), std::size_t(n));
            else WritePsData(chunk.data(), n);
            done += n;
        }
        if (e != 0 || n <= 0) result = std::int16_t(e != 0 ? e : -39);
    }
    FlushEmbeddedProcSets(&procSets);
    FlushEpsImageChannel(&info, &image);
    WritePsLine("");
    if (progress) UpdatePictureProgress(std::int32_t(total / 1024), std::int32_t(total / 1024));
    WritePsOperator(803, 20, kPsLineAfter);
    WritePsOperator(801, 11, kPsLineAfter);
    return result;
}

}  // namespace

std::int16_t EmbedEpsWithDsc(PictureBoxRecord* box) {
    if (!box || box->pictureRecord == kNoHandle) return kEpsNotEmbedded;
    // The OPI server puts the file in place of its comments.
    const std::uint32_t opiSetting = GetOpiSetting();
    const bool omitted = opiSetting == 2 || PictureOmittedByOpi(box, opiSetting);
    PictureSource source;
    if (const std::int16_t e = source.Open(box, true)) return e;
    EpsInfoRecord info;
    if (const std::int16_t e = ParseEpsHeader(*source.stream, kEpsPrinting | kEpsCollectColors, &info, box)) return e;
    struct FreeInfo {
        EpsInfoRecord* info;
        Handle array = kNoHandle;
        ~FreeInfo() {
            FreeEpsInfoRecord(info);
            DisposeHandleAndClear(&array);
        }
    } freeInfo{&info};
    Affine place;
    // A file without a placement, or (on a composite page) without a body,
    // prints its preview.
    if (!PlaceEps(box, info, &place)) return kEpsNotEmbedded;
    if (!Separating() && (info.flags & kEpsEndsInComments)) return kEpsNotEmbedded;
    bool ownSet = (info.flags & kEpsOwnProcSet) != 0;
    bool smoothSet = ownSet && (info.flags & kEpsSmoothProcSet);
    bool setUp = false;
    std::string plateName;
    std::string ownPlates = "[]";
    std::int16_t dcsPlate = 0;  // 1: the file's own plate for this separation is the source
    // When the job puts the CMYK inks of placed pictures on the plates of a
    // six-ink model, the picture separates on the plate of cyan, magenta,
    // yellow or black of that model as on the CMYK plate of the same ink;
    // the job's plate is put back on every way out.
    struct PlateRestore {
        std::int16_t saved = GetColorPrintState().plate;
        ~PlateRestore() { GetColorPrintState().plate = saved; }
    } restore;
    if (Separating() && !PsSurveyDrawing() && PictureInksOnModelPlates() && GetColorPrintState().plate > 0) {
        ProcessInkInfo ink{};
        const Handle list = GetCurrentColorList();
        if (GetProcessInkInfo(list, ColorId(GetColorPrintState().plate), &ink) != 0 && ink.model != 0 &&
            ink.model != kModelCmyk && ink.component >= 0 && ink.component < 4 && EpsUsesProcessInks(info, ink.model))
            GetColorPrintState().plate = kProcessInkPlate[ink.component];
    }
    const std::int16_t plate = GetColorPrintState().plate;
    if (Separating() && !PsSurveyDrawing()) {
        // The separation procedure sets of a page of ours do not apply.
        ownSet = smoothSet = false;
        const bool processPlate = IsProcessPlate(plate);
        if (info.flags & (kEpsDcs1 | kEpsDcs2)) {
            // A DCS file prints this plate's own data when it has it; else
            // its composite body is separated as any EPS is.
            std::string name;
            if (const std::int16_t e = SelectEpsPlateForSeparation(box, &info, &source, &freeInfo.array, &name, &dcsPlate))
                return e;
            if (!name.empty()) plateName = name;
            if (freeInfo.array != kNoHandle)
                ownPlates.assign(DerefHandleAs<const char>(freeInfo.array), std::size_t(GetHandleSize(freeInfo.array)));
            if (!dcsPlate && (info.flags & kEpsEndsInComments)) return 0;
        } else {
            const std::vector<std::string> customColors = EpsListStrings(info.customColorNames);
            if (!processPlate && plate > 0 && IsSpotColor(std::uint16_t(plate))) {
                const std::string name = ColourName(std::uint16_t(plate));
                if (std::find(customColors.begin(), customColors.end(), name) != customColors.end())
                    plateName = MakePsString(name.c_str(), true);
            }
            ownPlates = PsVocabularyWord(802, 13);
            for (const std::string& name : customColors)
                if (PrintsOnItsOwnPlate(name)) ownPlates += MakePsString(name.c_str(), true);
            ownPlates += PsVocabularyWord(802, 17);
        }
        // On a plate of no colour model's ink (a spot colour's) that the
        // file has no ink for, with nothing of the box to knock out, nothing
        // at all is written; a model's plates always take the file.
        const bool backgroundPrints =
            !(box->flags & kNoBackground) && box->backgroundColor != kColorWhite && box->backgroundShade != 0;
        ProcessInkInfo plateInk{};
        const bool modelPlate = plate > 0 &&
                                GetProcessInkInfo(GetCurrentColorList(), ColorId(plate), &plateInk) != 0 &&
                                plateInk.model != 0;
        if (!modelPlate && !backgroundPrints && !(info.flags & kEpsMarksAllPlates) && plateName.empty() && !dcsPlate &&
            (box->clippingType <= 1 || (HasClippingPath(box) && !(box->clipOptions & 0x04))))
            return 0;
        const ApplicationPreferences* preferences = GetApplicationPreferences();
        const bool noSetUpWhenOmitted = preferences && (preferences->flags28 & kAppFlagsNoSetUpForOmittedEps);
        setUp = PsJobHasEpsSeparation() && !dcsPlate && !(omitted && noSetUpWhenOmitted);
    }
    if (PsSurveyDrawing()) return 0;
    WritePsOperator(800, 81, kPsLineAfter);
    if (info.flags & kEpsNoDotGain) WritePsOperator(800, 113, kPsLineAfter);
    WritePictureBoxClip(box, true, true);
    if (HasClippingPath(box) &&
        !(box->clippingType == 3 && (box->clipOptions & kClipOptionBit4) && !(box->clipOptions & kClipOptionEdited)))
        WriteClippingPathClip(box);
    TellModules(kCallbackEpsBegins, box);
    if (setUp) {
        WritePsLine(plateName.empty() ? "null" : plateName.c_str());
        WritePsData(ownPlates.data(), std::int32_t(ownPlates.size()));
        WritePsInteger(plate);
        WritePsOperator(800, 57, kPsLineAfter);
    }
    std::int16_t result = 0;
    const bool opi = omitted && source.reference != 0;
    if (opi) WriteOpiComments(box, std::int16_t(info.volume), false);
    if (!omitted) result = CopyEpsDocument(box, info, source, place, ownSet, smoothSet, dcsPlate != 0);
    if (opi) WritePsOperator(803, 21, kPsLineAfter);
    if (setUp) WritePsOperator(801, 11, kPsLineAfter);
    TellModules(kCallbackEpsEnded, box);
    WritePsOperator(800, 82, kPsLineAfter);
    // The EPS's fonts and paint ended with its save.
    ForgetPsFont();
    return result;
}

namespace {

// The model of the file's own samples, which the picture's negative and
// contrast work in: grey (darkness), RGB (palette pictures too) or CMYK
// (ink); other models count as RGB.
struct FileSamples {
    FourCharCode model = 0;
};

FileSamples FileSampleForm(const RasterReadSummary& s) {
    if (s.colorModel == kModelGray || s.photometric <= 1) return {kModelGray};
    if (s.colorModel == kModelCmyk || s.photometric == 5) return {kModelCmyk};
    return {kModelRgb};
}

// The resolution the file is read at for the output, in the file's pixels
// per inch: the printer's for bitmaps, with Full Resolution TIFF Output,
// for pictures that are never downsampled and when the resolution factor
// times the screen frequency is 0; otherwise that product, within 60 to
// 2400; either for the picture's scale.
void FileOutputResolution(PictureBoxRecord* box, std::uint16_t kind, Fixed frequency, Fixed* h, Fixed* v) {
    const PrintSettingsRecord* settings = PrintSettings();
    const double sh = FixedToDouble(GetPictureScale(box, false)) * FixedToDouble(GetPictureResolutionFactor(box, false));
    const double sv = FixedToDouble(GetPictureScale(box, true)) * FixedToDouble(GetPictureResolutionFactor(box, true));
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    // The default preferences' factor is 2.0; a factor of 0 asks for the
    // printer's resolution.
    const double factor = preferences ? FixedToDouble(preferences->pictureResolutionFactor) : 2.0;
    const double wanted = factor * FixedToDouble(frequency);
    const bool fullResolution = (GetPsOutputFlags() & kJobFullResolutionTiff) != 0;
    const bool downsampled = (box->pictureFlags & kPictureDownsampled) != 0;
    const auto fixed = [](double d) { return Fixed(std::llround(std::clamp(d, 0.0, 32767.0) * 65536.0)); };
    if (kind == 1 || fullResolution || !downsampled || wanted == 0) {
        const double printer = settings ? double(settings->resolution) : 0;
        *h = fixed(printer * sh), *v = fixed(printer * sv);
        return;
    }
    *h = fixed(std::clamp(wanted * sh, 60.0, 2400.0));
    *v = fixed(std::clamp(wanted * sv, 60.0, 2400.0));
}

// A file pixel in the picture's data units: the picture's unit size over
// the file's pixels per point, its 16.16 resolution divided by 72 (the
// placement adds the scale). A resolution too small to give a pixel per
// point in 16.16 counts as 72 dpi.
double FilePixelSpan(PictureBoxRecord* box, bool vertical, Fixed resolution) {
    const Fixed perPoint = resolution > 0 ? resolution / 72 : 0;
    return FixedToDouble(GetPictureResolutionFactor(box, vertical)) / (perPoint > 0 ? FixedToDouble(perPoint) : 1.0);
}

// What the pipeline is asked to deliver for the output: grey (for a
// bitmap, a grey picture, and colour on a grey page), unless planes are
// used or a plate takes a colour picture; then the model the output's
// colour request is answered with (CMYK for composite colour, the
// separation model on plates), of which a plate takes its own component.
// A bitmap comes as bits, set where light unless the picture is a
// negative; other rows than planes come inverted, as the image operator
// takes them (255 white).
struct FileRequestForm {
    FourCharCode model = kModelGray;
    std::uint8_t bits = 8;
    int channel = -1;  // the plate's component, -1 all of them
    bool inverted = false;
};

FileRequestForm FileRequestFor(PictureBoxRecord* box, std::uint16_t kind, bool planes) {
    FileRequestForm form;
    form.bits = kind == 1 ? 1 : 8;
    if (planes || (Separating() && kind >= 3)) {
        form.model = OutputRequestModel();
        // Planes are the four inks of CMYK.
        if (form.model == 0 || (planes && GetModelComponentCount(form.model) != 4)) form.model = kModelCmyk;
    }
    if (Separating() && form.model != kModelGray) form.channel = PlateInkComponent(form.model);
    form.inverted = kind == 1 ? !(box->pictureFlags & kPictureNegative) : !planes;
    return form;
}

// Starts the pipeline on the open read at the resolution asked for, to
// deliver the rows in the form asked for. 0 or the pipeline's error.
std::int16_t StartFilePipeline(std::uint16_t kind, const FileRequestForm& form, Fixed h, Fixed v) {
    PipelineRequest request{};
    request.resolutionH = h;
    request.resolutionV = v;
    request.options = kPipelineKeepTarget;
    // The conversion's purpose: the output's colour request.
    request.destination = OutputColourRequest();
    request.model = form.model;
    request.layout.bits = form.bits;
    request.layout.alignment = 1;
    request.layout.inverted = form.inverted ? 1 : 0;
    if (form.channel >= 0) {
        request.options |= kPipelineOneChannel;
        request.channel = std::int8_t(form.channel);
    }
    request.kind = std::int16_t(kind);
    request.budget = 1 << 20;
    // A module may change the request: it gets a copy, which is taken back.
    if (IsCallbackSubscribed(kCallbackFilePipelineRequest) > 0) {
        struct {
            CallbackHeader header;
            PipelineRequest request;
        } record{{}, request};
        DispatchModuleCallback(kTargetEveryone, kCallbackFilePipelineRequest, &record);
        request = record.request;
    }
    return PicturePipeline(request);
}

// A picture file's pixels, row by row, as the image path writes them:
// bits for a bitmap (set where light), one grey level or four inks per
// pixel otherwise, from the rows of the pipeline the plan crops. The
// pipeline converts them: the picture's negative and contrast run on the
// file's own samples before the model conversion, and a grey picture is
// coloured in from its grey levels by a step before it.
bool FileImageRows(PictureBoxRecord* box, const ImagePlan& plan, const FileSamples& file, const FileRequestForm& form,
                   std::vector<std::uint8_t>* rows) {
    const RasterPipelineState& state = GetRasterPipelineState();
    if (SetReadWindow(plan.firstColumn, plan.firstRow, plan.columns, plan.rows) != 0) return false;
    const std::int32_t rowBytes = ImageRowBytes(plan), w = std::min<std::int32_t>(plan.columns, std::int32_t(state.width));
    const std::uint32_t perPixel = form.model == kModelGray || form.channel >= 0
                                       ? 1u
                                       : std::uint32_t(std::max(GetModelComponentCount(form.model), 1));
    const std::size_t delivered =
        plan.kind == 1 ? (std::size_t(std::max(w, 0)) + 7) / 8 : std::size_t(std::max(w, 0)) * perPixel;
    std::vector<PixelStep> steps;
    struct FreeOnExit {
        std::vector<PixelStep>& steps;
        ~FreeOnExit() { FreeSteps(steps); }
    } freeSteps{steps};
    if (plan.kind == 2) {
        // Each grey level (its ink, 0-255) becomes the output's inks, or
        // the ink of the page's grey or the plate, which the inverted rows
        // turn into what is written.
        std::vector<std::uint8_t> levels(256), table;
        for (int g = 0; g < 256; ++g) levels[std::size_t(g)] = std::uint8_t(g);
        if (!ColourGreyLevels(box, plan.planes, levels, &table) || table.size() != 256u * perPixel) return false;
        if (!plan.planes)
            for (std::uint8_t& written : table) written = std::uint8_t(255 - written);
        PixelStep colourise{};
        colourise.kind = 2;
        colourise.purpose = kPurposePixelStep;
        colourise.model = form.model;
        colourise.bits = 8;
        if (CopyBytesToNewHandle(table.data(), &colourise.table, std::int32_t(table.size())) != 0) return false;
        steps.push_back(colourise);
    } else if (plan.kind >= 3) {
        steps = PictureSteps(box, file.model);
    }
    for (const PixelStep& step : steps)
        if (InsertConversionStep(step) != 0) return false;
    try {
        rows->assign(std::size_t(rowBytes) * std::size_t(plan.rows), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    bool done = true;
    std::int32_t y = 0;
    while (done && y < plan.rows) {
        RasterBandRequest band{};
        if (GetPsStreamError() != 0 || ReadRasterBand(&band) != 0) {
            done = false;
            break;
        }
        if (band.rows == 0) break;
        const std::uint32_t bandRowBytes = state.job->current.rowBytes;
        if (std::size_t(bandRowBytes) < delivered) {
            done = false;
            break;
        }
        for (std::uint32_t i = 0; i < band.rows && y < plan.rows; ++i, ++y) {
            const std::uint8_t* in = DerefHandleAs<const std::uint8_t>(band.band) + std::size_t(i) * bandRowBytes;
            std::uint8_t* out = rows->data() + std::size_t(y) * rowBytes;
            std::memcpy(out, in, std::min<std::size_t>(delivered, std::size_t(rowBytes)));
        }
    }
    return done && y == plan.rows;
}

}  // namespace

std::int16_t WriteRasterPictureFromFile(PictureBoxRecord* box) {
    if (!box || box->pictureRecord == kNoHandle) return 1;
    const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    if (!ReadFromItsFile(head.fileType) || IsRasterReadOpen()) return 1;
    PictureSource source;
    if (const std::int16_t e = source.Open(box, false)) return e;
    // A file that is no longer what the record says prints the stored
    // raster, unless a module takes the file as of that type.
    const std::string path = GetPictureFileRecordPath(box->pictureRecord);
    FileTypeQueryRecord query{};
    query.folder = std::uint16_t(head.volume);
    query.item = box;
    query.fileType = GetFileTypeFromName(path.c_str());
    query.askedType = head.fileType;
    const std::size_t slash = path.find_last_of("/\\:");
    std::strncpy(query.name, path.c_str() + (slash == std::string::npos ? 0 : slash + 1), sizeof query.name - 1);
    DispatchModuleCallback(kTargetEveryone, kCallbackFileTypeQuery, &query);
    if (!query.answer && GetPictureFileType(path.c_str()) != head.fileType) return 1;
    ImagePlan plan;
    plan.kind = PictureKind(box);
    if (plan.kind == 0) return 1;
    if (PsSurveyDrawing()) return 0;
    ShortRect data{};
    Affine place;
    if (!PlacePictureData(box, &data, &place)) return 1;
    const PsDrawingState before = GetPsDrawingState();
    const std::int16_t grey = PsLastGreyLevel();
    WritePsOperator(801, 21, kPsLineAfter);
    std::int16_t result = ReadRasterPicture(*source.stream, 0, 0, head.fileType, box);
    bool plateOk = false;
    if (result == 0) {
        plan.planes = NeedsCmykPlanes(box, plan.kind);
        PsFourComponentImage() = plan.planes;
        WritePictureBoxClip(box, true, false);
        if (HasClippingPath(box)) WriteClippingPathClip(box);
        TellModules(kCallbackPictureImage, box);
        plateOk = PreparePicturePlate(box);
    }
    // An OPI server replaces what the comments name; the settings may
    // leave the data out for it. A colour picture on a plate it has no ink
    // for still names its file.
    bool opi = false;
    const std::uint32_t opiSetting = GetOpiSetting();
    const bool writes = result == 0 && (plateOk || plan.kind >= 3);
    std::optional<ScopedColorContext> fileContext;
    if (writes) {
        TellModules(kCallbackFileImageBegins, box);
        fileContext.emplace(kContextPrintingFile, 0, kContextSubjectBox, ColorRequestPointer(box));
        // A bitmap is a mask painted in the picture colour, set before the
        // OPI comments: an OPI server's image in their place paints in it.
        if (plan.kind == 1) SetOutputItemColor(GetPictureColor(box), GetPictureField(box, picture_fields::kShade));
    }
    if (writes) {
        const ApplicationPreferences* preferences = GetApplicationPreferences();
        const bool opiInEps = preferences && (preferences->flags26 & kAppFlagsOpiInEps);
        if (opiInEps || EpsOutputMode == 0 || opiSetting != 0) {
            WriteOpiComments(box, GetPictureFileRecordHead(box->pictureRecord).volume, true);
            opi = true;
        }
    }
    // The picture's screen is set whether or not its data follows.
    const Fixed frequency = writes ? LoadScreenFrequencies(box) : 0;
    if (result == 0 && plateOk && opiSetting != 1 && opiSetting != 2 && !PictureOmittedByOpi(box, opiSetting)) {
        // The file read at the output's resolution: the pipeline reduces
        // it by whole blocks of pixels, each written as one.
        const RasterReadSummary s = GetRasterReadSummary();
        const FileSamples file = FileSampleForm(s);
        const FileRequestForm form = FileRequestFor(box, plan.kind, plan.planes);
        Fixed resolutionH = 0, resolutionV = 0;
        FileOutputResolution(box, plan.kind, frequency, &resolutionH, &resolutionV);
        std::int16_t started = s.width > 0 && s.height > 0 ? StartFilePipeline(plan.kind, form, resolutionH, resolutionV)
                                                           : kPictureUnreadable;
        const RasterPipelineState& state = GetRasterPipelineState();
        if (started == 0 && (state.reducedWidth == 0 || state.reducedHeight == 0)) started = kPictureUnreadable;
        if (started != 0) {
            result = started;
        } else {
            // A reduced pixel spans its block of the file's pixels.
            const Affine block{state.factorH * FilePixelSpan(box, false, s.xResolution), 0, 0,
                               state.factorV * FilePixelSpan(box, true, s.yResolution), 0, 0};
            const Affine pixels = block.Then(place);
            plan.layout.width = std::int32_t(std::min<std::uint32_t>(state.reducedWidth, 0x7FFFFFFF));
            plan.layout.height = std::int32_t(std::min<std::uint32_t>(state.reducedHeight, 0x7FFFFFFF));
            std::vector<std::uint8_t> rows;
            if (CropImage(box, pixels, &plan)) {
                if (FileImageRows(box, plan, file, form, &rows)) WriteImageRows(box, pixels, plan, rows, opi);
                else result = kPictureUnreadable;
            }
        }
    }
    if (opi) WritePsOperator(803, 21, kPsLineAfter);
    if (writes) {
        if (plan.kind == 1) ResetItemDrawingColor();
        fileContext.reset();
        TellModules(kCallbackFileImageEnded, box);
    }
    EndRasterRead();
    WritePsOperator(801, 20, kPsLineAfter);
    PsFourComponentImage() = false;
    GetPsDrawingState() = before;
    PsLastGreyLevel() = grey;
    InvalidatePsColorCache();
    return result;
}

PixelConversion* CreatePixelConversion(std::int32_t width, bool planes, FourCharCode sourceModel) {
    if (width < 0) return nullptr;
    auto* conversion = new (std::nothrow) PixelConversion;
    if (!conversion) return nullptr;
    conversion->width = width;
    conversion->planes = planes;
    conversion->sourceModel = sourceModel;
    conversion->sourceComponents = sourceModel == kModelCmyk ? 4 : sourceModel == kModelGray ? 1 : 3;
    PixelStep convert{};
    convert.kind = 1;
    // Composite colour goes out as four CMYK planes; a plate takes its own
    // component of the separation model's inks.
    convert.model = planes ? kModelCmyk : Separating() ? OutputRequestModel() : kModelGray;
    if (convert.model == 0) convert.model = kModelGray;
    convert.purpose = OutputColourRequest();
    convert.bits = 8;
    conversion->steps.push_back(convert);
    conversion->model = convert.model;
    conversion->plateComponent = convert.model != kModelGray && !planes ? PlateInkComponent(convert.model) : -1;
    // RGB going to the page's grey with no module in the conversion is
    // converted as the model conversion does it, from tables of each
    // widened sample's weight in the lightness (19661 r + 38666 g +
    // 7209 b) >> 16.
    conversion->directGrey = sourceModel == kModelRgb && convert.model == kModelGray &&
                             IsCallbackSubscribed(kCallbackPixelJob) == 0 &&
                             IsCallbackSubscribed(kCallbackConvertComponents) == 0;
    for (std::uint32_t v = 0; v < 256; ++v) {
        conversion->weights[0][v] = 19661u * 257u * v;
        conversion->weights[1][v] = 38666u * 257u * v;
        conversion->weights[2][v] = 7209u * 257u * v;
    }
    try {
        conversion->row.resize(std::size_t(width) * (planes ? 4 : 1));
    } catch (const std::bad_alloc&) {
        delete conversion;
        return nullptr;
    }
    return conversion;
}

bool InsertPixelConversionStep(PixelConversion* conversion, const PixelStep& step) {
    if (!conversion || conversion->steps.size() >= std::size_t(kMaxPixelSteps)) return false;
    conversion->steps.insert(conversion->steps.end() - 1, step);
    conversion->directGrey = false;
    return true;
}

void SetPixelConversionToGrey(PixelConversion* conversion, std::int32_t width, bool bitmap,
                              const std::vector<std::uint8_t>& palette) {
    if (!conversion || width < 0) return;
    FreeSteps(conversion->steps);
    conversion->directGrey = false;
    conversion->sourceModel = kModelGray;
    conversion->sourceComponents = 1;
    conversion->width = width;
    conversion->lookupComponents = bitmap || !conversion->planes ? 1 : 4;
    conversion->lookup.assign(256 * std::size_t(conversion->lookupComponents), 0);
    std::copy_n(palette.begin(), std::min(palette.size(), conversion->lookup.size()), conversion->lookup.begin());
    conversion->row.assign(std::size_t(width) * conversion->lookupComponents, 0);
}

bool RunPixelConversionSteps(PixelConversion* conversion, const std::uint8_t* pixels, std::int32_t count) {
    if (!conversion || !pixels || count < 0 || count > conversion->width) return false;
    std::uint8_t* out = conversion->row.data();
    if (!conversion->lookup.empty()) {
        const std::uint32_t n = conversion->lookupComponents;
        const std::uint8_t* table = conversion->lookup.data();
        if (n == 1)
            for (std::int32_t x = 0; x < count; ++x) out[x] = table[pixels[x]];
        else
            for (std::int32_t x = 0; x < count; ++x) std::memcpy(out + std::size_t(x) * n, table + std::size_t(pixels[x]) * n, n);
        return true;
    }
    if (conversion->directGrey) {
        const auto& [red, green, blue] = conversion->weights;
        for (std::int32_t x = 0; x < count; ++x, pixels += 3) {
            const std::uint32_t light = (red[pixels[0]] + green[pixels[1]] + blue[pixels[2]]) >> 16;
            out[x] = std::uint8_t(255 - ((65535 - light) >> 8));
        }
        return true;
    }
    const std::vector<std::uint8_t> samples =
        ConvertColourPixels(conversion->steps, pixels, std::uint32_t(count), conversion->planes,
                            conversion->plateComponent, conversion->sourceModel,
                            conversion->sourceComponents);
    if (samples.size() != std::size_t(count) * (conversion->planes ? 4 : 1)) return false;
    std::copy(samples.begin(), samples.end(), conversion->row.begin());
    return true;
}

void ExtractPixelComponent(std::uint8_t* row, std::int32_t count, std::uint32_t components, std::uint32_t index) {
    if (!row || components == 0) return;
    if (index >= components) index = 0;
    for (std::int32_t x = 0; x < count; ++x) row[x] = row[std::size_t(x) * components + index];
}

void FreePixelConversion(PixelConversion* conversion) {
    if (!conversion) return;
    FreeSteps(conversion->steps);
    delete conversion;
}

Fixed GetItemTrapWidth(const ItemRecord*) { return 0; }

bool GetPictureImagePlacement(PictureBoxRecord* box, double width, double height, double out[6], Fixed resolutionH,
                              Fixed resolutionV) {
    if (!box || !(width > 0) || !(height > 0)) return false;
    ShortRect data{};
    Affine place;
    if (!PlacePictureData(box, &data, &place)) return false;
    const bool file = resolutionH > 0 && resolutionV > 0;
    const Affine image = Affine{file ? FilePixelSpan(box, false, resolutionH) : double(data.right - data.left) / width, 0, 0,
                                file ? FilePixelSpan(box, true, resolutionV) : double(data.bottom - data.top) / height, 0, 0}
                             .Then(place);
    const double m[6] = {image.a, image.b, image.c, image.d, image.tx, image.ty};
    std::memcpy(out, m, sizeof m);
    return true;
}

void MapItemPointToView(ItemRecord* item, Fixed h, Fixed v, double* x, double* y) {
    Affine toView;
    if (item && IsItemTransformed(item)) toView = AffineOf(GetItemTransform(item));
    toView.Then(ViewMap()).Apply(FixedToDouble(h), FixedToDouble(v), x, y);
}

namespace {
void WriteBlendPicture(PictureBoxRecord* box);
}  // namespace

void WritePictureToPostScript(PictureBoxRecord* box) {
    if (!box || GetPsStreamError() != 0) return;
    if (box->pictureFlags & (kPictureNotDrawn | kPictureNoPrint)) return;
    if (IsBlendPictureBox(box)) {
        // Rough output shows no blends.
        if (RoughOutput() && EpsOutputMode == 0) return;
        // A module that leaves the blend output word at 0 has its blend
        // picture printed as any other picture; otherwise the blend is
        // painted across the box by the program's procedures or the module's.
        if (BlendOutputWord != 0) {
            WriteBlendPicture(box);
            return;
        }
    }
    if ((!HasPictureData(box) || RoughOutput()) && EpsOutputMode == 0) {
        WriteRoughPicture(box);
        return;
    }
    if (!HasPictureData(box) || LoadPictureData(box, 0) != 0 || box->content == kNoHandle) return;
    // Modules converting colours learn that this box is being printed.
    const ScopedColorContext printing(kContextPrintingPicture, 0, kContextSubjectBox, ColorRequestPointer(box));
    // In Normal output an EPS file prints its own PostScript and a TIFF its
    // file's pixels; when they cannot, the picture kept in the document
    // prints instead.
    if (!PsSurveyDrawing() && box->pictureRecord != kNoHandle && NormalOutput()) {
        const std::uint32_t type = GetPictureFileRecordHead(box->pictureRecord).fileType;
        std::int16_t result = 1;
        if (type == kPictureTypeEpsf || type == kPictureTypeEpsp) result = EmbedEpsWithDsc(box);
        else if (ReadFromItsFile(type)) result = WriteRasterPictureFromFile(box);
        if (result == 0 || GetPsStreamError() != 0) {
            InvalidatePsColorCache();
            return;
        }
    }
    ShortRect data{};
    Affine place;
    if (!PlacePictureData(box, &data, &place)) return;
    const bool writing = !PsSurveyDrawing();
    ImagePlan plan;
    plan.kind = writing ? ImageKind(box, &plan.layout) : 0;
    if (plan.kind == 0) {
        DrawPictureRecordsForPs(box, data, place, writing);
        InvalidatePsColorCache();
        return;
    }
    // A stored raster goes out as an image of its own, inside a save of the
    // graphics state that holds its clips and placement; after it the
    // stream holds again what it held before, which its caches must say.
    const PsDrawingState before = GetPsDrawingState();
    const std::int16_t grey = PsLastGreyLevel();
    plan.planes = NeedsCmykPlanes(box, plan.kind);
    PsFourComponentImage() = plan.planes;
    WritePsOperator(801, 23, kPsLineAfter);
    WritePictureBoxClip(box, true, false);
    if (HasClippingPath(box)) WriteClippingPathClip(box);
    // Modules may add to the picture's clip.
    struct {
        CallbackHeader header;
        ItemRecord* item;
    } record{{}, box};
    DispatchModuleCallback(kTargetEveryone, kCallbackPictureImage, &record);
    if (PreparePicturePlate(box)) {
        // A black-and-white picture is a mask painted in the picture colour.
        if (plan.kind == 1) SetOutputItemColor(GetPictureColor(box), GetPictureField(box, picture_fields::kShade));
        LoadScreenFrequencies(box);
        const ScopedColorContext image(kContextPrintingImage, 0, kContextSubjectBox, ColorRequestPointer(box));
        WriteStoredRaster(box, data, place, plan);
        if (plan.kind == 1) ResetItemDrawingColor();
    }
    WritePsOperator(801, 24, kPsLineAfter);
    PsFourComponentImage() = false;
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

constexpr std::int32_t kCallbackBlendPostScript = 49;  // a module writes its blend's painting

// What a module hears when its blend is painted: the box's content
// rectangle, a copy of the blend's attachment, the plate being printed and
// how the two colours before it were written (separated, in colour, in the
// custom form of arrays).
struct BlendPostScriptRecord {
    CallbackHeader header;
    FixedRect* content;
    Handle blend;
    std::uint16_t plate;
    std::uint8_t separating;
    std::uint8_t colour;
    std::uint8_t customForm;
};

// The custom form keeps spot and registration colours as themselves: a
// plain blend's colours print as they are.
bool BlendAllowsCustomForm(const BlendAttachment* blend) { return !blend || IsPlainBlend(*blend); }

// The blend branch of the picture output: the blend picture's placement,
// then the two colours and the word that paints the blend across it, or
// for a module's blend picture the module's own painting.
void WriteBlendPicture(PictureBoxRecord* box) {
    ItemRecord* item = BlendItemBeingDrawn();
    if (!item || PsSurveyDrawing()) return;
    const BlendAttachment* attachment = BlendBeingDrawn();
    const bool builtIn = IsBuiltInBlendPicture(box->content);
    const std::uint32_t creator = attachment ? attachment->creator : 0;
    const BlendEnd a{box->backgroundColor, static_cast<Fixed>(box->backgroundShade)};
    const BlendEnd b{GetPictureColor(box), GetPictureField(box, picture_fields::kShade)};
    const PsDrawingState before = GetPsDrawingState();
    const std::int16_t grey = PsLastGreyLevel();
    WritePsOperator(800, 94, kPsLineAfter);
    WritePsOperator(801, 23, kPsLineAfter);
    // Within the box's shape inside its frame, reaching under the frame by
    // the background's trap as a flat background does (the item's own
    // traps, which the box's neighbours decide).
    const Fixed inset = (HasBoxFrame(item) ? item->frameWidth : 0) - GetItemBackgroundTrapInset(item);
    if (Handle shape = MakeItemOutlinePath(box, inset, kOutlineInView, ComputeCurveSegmentCount(box, inset), false)) {
        WritePsOperator(801, 71, kPsSpaceAfter);
        WritePsPath(shape);
        WritePsOperator(801, 72, kPsLineAfter);
        DisposeHandleAndClear(&shape);
    }
    if (builtIn) {
        WritePlacement(PlaceBlend(box, GetPictureField(box, picture_fields::kAngle)), true);
    } else {
        // A module paints in its picture's own coordinates, laid over the
        // box as the picture would be.
        ShortRect data{};
        Affine place;
        LoadPictureData(box, 0);
        if (PlacePictureData(box, &data, &place)) WritePlacement(place, !IsPictureTransformed(box));
    }
    const bool colour = CompositeColour();
    const bool custom = colour &&
                        (IsSpotColor(a.color) || IsSpotColor(b.color) || IsRegistrationColor(a.color) ||
                         IsRegistrationColor(b.color)) &&
                        BlendAllowsCustomForm(attachment);
    if (!colour) {
        // Grey levels: white is 1.
        for (const BlendEnd& end : {a, b}) {
            std::uint16_t inks[4];
            GetOutputColorComponents(end.color, end.shade, false, inks);
            WritePsFixed(kFixedOne - Fixed(inks[0]) - (inks[0] >= 0x8000 ? 1 : 0), 3);
        }
    } else if (custom) {
        WriteCustomBlendEnd(a);
        WriteCustomBlendEnd(b);
    } else {
        for (const BlendEnd& end : {a, b}) {
            std::uint16_t inks[4];
            GetOutputColorComponents(end.color, end.shade, true, inks);
            WritePsCmykColor(inks, false);
        }
    }
    if (builtIn) {
        WritePsOperator(800, !colour ? 126 : custom ? 85 : 127, kPsLineAfter);
    } else if (attachment) {
        FixedRect content{};
        GetBoxContentRect(box, &content, false);
        Handle blend = kNoHandle;
        if (CopyBytesToNewHandle(attachment, &blend, sizeof *attachment) == 0) {
            BlendPostScriptRecord record{{},
                                         &content,
                                         blend,
                                         static_cast<std::uint16_t>(GetColorPrintState().plate),
                                         static_cast<std::uint8_t>(Separating()),
                                         static_cast<std::uint8_t>(colour),
                                         static_cast<std::uint8_t>(custom)};
            CallModuleByCreator(creator, kCallbackBlendPostScript, &record);
            FreeHandle(blend);
        }
    }
    WritePsOperator(801, 24, kPsLineAfter);
    WritePsOperator(800, 95, kPsLineAfter);
    EndPictureBoxClip();
    WritePsOperator(800, 17, kPsLineAfter);
    GetPsDrawingState() = before;
    PsLastGreyLevel() = grey;
    InvalidatePsColorCache();
}

}  // namespace

bool WriteItemBlendToPostScript(ItemRecord* item) {
    if (GetPsStreamError() != 0) {
        BlendAttachment blend{};
        return item && GetItemBlend(item, &blend);
    }
    return DrawItemBlendOn(item, true);
}

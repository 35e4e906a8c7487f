#include "colour/blends.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "colour/colour_helpers.h"
#include "model/drag_state.h"
#include "model/item_bounds.h"
#include "model/item_outline.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "model/master_links.h"
#include "pictures/picture_display.h"
#include "platform/graphics_port.h"
#include "platform/startup.h"
#include "platform/transform.h"
#include "system/draw/draw.h"

#include "callbacks/callback_registry.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_rewrap.h"
#include "model/mouse_hits.h"
#include "model/selection.h"
#include "model/tagged_data.h"
#include "model/tool_display.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "ui/palette.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

std::vector<BlendStyleEntry> gStyles;
constexpr Fixed kFull = 0x10000;
constexpr Fixed kTurn = 360 * 0x10000;
constexpr std::int16_t kErrorPriority = 0x0100;

BlendStyleEntry MakeStyle(std::uint32_t creator, std::uint16_t id, std::uint16_t a, std::uint16_t b, const char* name) {
    BlendStyleEntry entry{};
    entry.creator = creator;
    entry.styleId = id;
    entry.extra1 = a;
    entry.extra2 = b;
    std::strncpy(entry.name, name ? name : "", sizeof entry.name - 1);
    return entry;
}

std::vector<ItemRecord*> Targets() {
    std::vector<ItemRecord*> items;
    if (!CurrentItem) return items;
    if (GroupRecord* group = AsGroup(CurrentItem)) {
        for (std::int16_t i = 0; i < CountGroupMembers(group); ++i)
            if (ItemRecord* member = GetGroupMember(group, i)) items.push_back(member);
    } else {
        items.push_back(CurrentItem);
    }
    return items;
}

bool IsLine(const ItemRecord* item) { return item->shape >= kShapeLine && item->shape <= kShapePathLine; }
// Bit 0 of the flag word: a box without background.
bool BackgroundNone(const ItemRecord* item) { return (item->flags & 1) != 0; }
// Bit 0 of the frame flags: a frame (a line) without colour.
constexpr std::uint8_t kFrameNoColor = 0x01;
bool FrameNone(const ItemRecord* item) { return (item->lineFlags & kFrameNoColor) != 0; }
std::int16_t FrameColor(const ItemRecord* item) {
    return FrameNone(item) ? std::int16_t(-3) : static_cast<std::int16_t>(item->frameColor);
}
// The text of a text path is its content; its line is every other part.
bool TakesLineColor(const ItemRecord* item, std::int32_t part) {
    return IsLine(item) && !(part == kPaletteContent && item->kind == kItemTextBox);
}

void WriteAttachment(ItemRecord* item, const BlendAttachment& blend) {
    Handle data = kNoHandle;
    if (CopyBytesToNewHandle(&blend, &data, sizeof blend) != 0) return;  // no room: simply not written
    if (SetTaggedData(TaggedItem(item), kTaggedItem, kBlendTag, data) != kTaggedDone) FreeHandle(data);
}

// Reads a percentage or angle field: an empty field or one showing the value
// unchanged keeps it; false for text that is no number.
bool ReadField(const char* text, std::int16_t unit, Fixed* value) {
    std::string t = text ? text : "";
    if (t.find_first_not_of(" \t") == std::string::npos) return true;
    Fixed read = *value == kMixedFixed ? 0 : *value;
    if (ParseMeasurementIfChanged(unit, 0, &read, t.c_str()) == kMeasureUnreadable) return false;
    *value = read;
    return true;
}

constexpr Fixed kQuarter = 90 * 0x10000;
// The document's view flags: Accurate Blends off.
constexpr std::uint16_t kDisplayFlagBlendsOff = 0x2000;

struct BlendPictureRecord {
    CallbackHeader header;
    ItemRecord* item;
    Handle attachment;
    Handle picture;            // answer
    std::uint16_t disposal;    // answer: 0 free the picture after use, 1 keep it purgeable
    std::int16_t outputWord;   // in and out
    std::int16_t rotated;
};

// The content rectangle's corners in port pixels, through the item's turn.
void ContentCornersInView(ItemRecord* item, double (&x)[4], double (&y)[4]) {
    FixedRect content{};
    GetBoxContentRect(item, &content, false);
    TransformRecord view;
    MakeViewScaleTransform(ItemViewScale(), &view);
    if (IsItemTransformed(item)) ConcatTransforms(GetItemTransform(item), &view, &view);
    const FixedPoint corners[4] = {{content.top, content.left},
                                   {content.top, content.right},
                                   {content.bottom, content.right},
                                   {content.bottom, content.left}};
    for (int i = 0; i < 4; ++i) {
        const FixedPoint p = TransformPoint(corners[i].v, corners[i].h, &view);
        x[i] = FixedToDouble(p.h);
        y[i] = FixedToDouble(p.v);
    }
}

std::uint16_t Mix(std::uint16_t a, std::uint16_t b, double t) {
    return static_cast<std::uint16_t>(std::lround(a + (double(b) - double(a)) * t));
}

// The linear blend across the item's content: the axis runs along the
// angle (counter-clockwise, the page's vertical axis running down) through
// the item's own turn, from A where the content starts along it to B where
// it ends. Bands of a pixel (up to 256 of them) when blends are drawn
// accurately, else coarser ones.
void PaintLinearBlend(ItemRecord* item, double degrees, ColorId colorA, Fixed shadeA, ColorId colorB, Fixed shadeB,
                      bool accurate) {
    double x[4], y[4];
    ContentCornersInView(item, x, y);
    const double r = degrees * std::acos(-1.0) / 180.0;
    // The content's own axes in the view (a turned box carries its blend).
    const double ex = x[1] - x[0], ey = y[1] - y[0], fx = x[3] - x[0], fy = y[3] - y[0];
    const double el = std::hypot(ex, ey), fl = std::hypot(fx, fy);
    if (el < 1e-9 || fl < 1e-9) return;
    double c = std::cos(r), sn = std::sin(r);
    if (std::fabs(c) < 1e-9) c = 0;
    if (std::fabs(sn) < 1e-9) sn = 0;
    double ux = c * ex / el - sn * fx / fl, uy = c * ey / el - sn * fy / fl;
    const double ul = std::hypot(ux, uy);
    if (ul < 1e-9) return;
    ux /= ul, uy /= ul;
    double lo = 1e300, hi = -1e300;
    for (int i = 0; i < 4; ++i) {
        const double d = x[i] * ux + y[i] * uy;
        lo = std::min(lo, d), hi = std::max(hi, d);
    }
    const double span = hi - lo;
    if (span <= 0) return;
    std::uint16_t a[3], b[3];
    GetColorRgbById(a, colorA, shadeA);
    GetColorRgbById(b, colorB, shadeB);
    // Far enough across to cover the content whatever the angle.
    double cx = 0, cy = 0;
    for (int i = 0; i < 4; ++i) cx += x[i] / 4, cy += y[i] / 4;
    const double across = el + fl + 4, vx = -uy, vy = ux;
    const double base = cx * ux + cy * uy;
    // 256 bands already step by less than a level of an 8-bit channel.
    const int bands = std::max(1, accurate ? std::min(256, static_cast<int>(std::ceil(span)))
                                           : std::min(32, static_cast<int>(std::ceil(span / 4))));
    for (int k = 0; k < bands; ++k) {
        // The band's colour is taken at its middle.
        const double t = (k + 0.5) / bands;
        SetForeColorRGB(RGBColor{Mix(a[0], b[0], t), Mix(a[1], b[1], t), Mix(a[2], b[2], t)});
        // A little overlap keeps rounding from leaving gaps between bands.
        const double d0 = lo + span * k / bands - (k ? 0.5 : 1), d1 = lo + span * (k + 1) / bands + (k + 1 < bands ? 0.5 : 1);
        const double p[4][2] = {{d0, -across}, {d1, -across}, {d1, across}, {d0, across}};
        Handle polygon = BeginPolygon();
        for (int i = 0; i <= 4; ++i) {
            const double* q = p[i % 4];
            const double px = cx + (q[0] - base) * ux + q[1] * vx, py = cy + (q[0] - base) * uy + q[1] * vy;
            const auto h = static_cast<std::int16_t>(std::clamp(std::lround(px), -32000L, 32000L));
            const auto v = static_cast<std::int16_t>(std::clamp(std::lround(py), -32000L, 32000L));
            if (i == 0) MovePenTo(h, v);
            else DrawLineTo(h, v);
        }
        EndPolygon();
        if (polygon) {
            PaintPolygon(polygon);
            DisposeHandleAndClear(&polygon);
        }
    }
}

// A module's blend picture placed as the picture drawing places any
// picture: at 100 % from the content's corner, turned about its middle by
// the box's picture angle and with the box; painted row by row in runs of
// one colour wherever the placed picture lies.
void PaintModulePicture(PictureBoxRecord* box, Handle picture) {
    // The temporary box takes its frame from the picture now: its turn is
    // reckoned from that frame.
    LoadPictureData(box, 0);
    box->cacheFlags = static_cast<std::uint16_t>(box->cacheFlags & ~kCacheContentTransform);
    const FixedRect local = GetPictureLocalRect(box);
    const TransformRecord* toPage = GetPictureTransform(box);
    if (!toPage || local.right <= local.left || local.bottom <= local.top) return;
    TransformRecord view, toView, back;
    MakeViewScaleTransform(ItemViewScale(), &view);
    ConcatTransforms(toPage, &view, &toView);
    InvertTransform(&toView, &back);
    // The pixels the placed picture can reach.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const Fixed v : {local.top, local.bottom})
        for (const Fixed h : {local.left, local.right}) {
            const FixedPoint q = TransformPoint(v, h, &toView);
            left = std::min(left, FixedToDouble(q.h)), right = std::max(right, FixedToDouble(q.h));
            top = std::min(top, FixedToDouble(q.v)), bottom = std::max(bottom, FixedToDouble(q.v));
        }
    const double scale = FixedToDouble(ItemViewScale());
    const long sw = std::lround(FixedToDouble(local.right - local.left) * scale);
    const long sh = std::lround(FixedToDouble(local.bottom - local.top) * scale);
    const long x0 = std::lround(std::floor(left)), y0 = std::lround(std::floor(top));
    const long x1 = std::lround(std::ceil(right)), y1 = std::lround(std::ceil(bottom));
    if (sw <= 0 || sh <= 0 || sw > 8192 || sh > 8192 || x1 - x0 > 16384 || y1 - y0 > 16384) return;
    std::vector<std::uint32_t> pixels;
    if (!RenderPictureToPixels(picture, static_cast<std::int32_t>(sw), static_cast<std::int32_t>(sh), &pixels) ||
        pixels.size() < static_cast<std::size_t>(sw * sh))
        return;
    const double lw = FixedToDouble(local.right - local.left), lh = FixedToDouble(local.bottom - local.top);
    const auto paint = [](long row, long from, long to, std::uint32_t value) {
        const auto channel = [&](int shift) { return static_cast<std::uint16_t>(((value >> shift) & 0xFF) * 257); };
        SetForeColorRGB(RGBColor{channel(16), channel(8), channel(0)});
        PaintShortRect(ShortRect{static_cast<std::int16_t>(from), static_cast<std::int16_t>(row),
                                 static_cast<std::int16_t>(to), static_cast<std::int16_t>(row + 1)});
    };
    for (long row = y0; row < y1; ++row) {
        long start = 0;
        std::uint32_t run = 0;
        bool inRun = false;
        for (long col = x0; col <= x1; ++col) {
            bool inside = false;
            std::uint32_t value = 0;
            if (col < x1) {
                // The pixel's middle in the picture's own coordinates.
                const FixedPoint q = TransformPoint(IntToFixed(std::int32_t(row)) + kFixedHalf,
                                                    IntToFixed(std::int32_t(col)) + kFixedHalf, &back);
                const double u = FixedToDouble(q.h - local.left) / lw, t = FixedToDouble(q.v - local.top) / lh;
                if (u >= 0 && u < 1 && t >= 0 && t < 1) {
                    const long sx = std::min(sw - 1, static_cast<long>(u * sw));
                    const long sy = std::min(sh - 1, static_cast<long>(t * sh));
                    value = pixels[static_cast<std::size_t>(sy * sw + sx)];
                    inside = true;
                }
            }
            if (inRun && (!inside || value != run)) {
                paint(row, start, col, run);
                inRun = false;
            }
            if (inside && !inRun) {
                start = col;
                run = value;
                inRun = true;
            }
        }
    }
}

bool PictureShownGreeked(ItemRecord* item) {
    if (item->kind != kItemPictureBox || item == CurrentItem) return false;
    auto* box = static_cast<PictureBoxRecord*>(item);
    if (box->pictureRecord == kNoHandle) return false;
    if ((box->pictureFlags & kPictureGreeked) || (box->pictureDisplay[0] & kPictureDisplayGreekedByte)) return true;
    return CurrentDocument && (CurrentDocument->settings.displayFlags & kViewGreekPictures);
}

}  // namespace

std::int16_t BlendSkipCounter = 0;

void InitBlendStyles() {
    SetItemBlendTest([](ItemRecord* item) { return GetItemBlend(item, nullptr); });
    if (!gStyles.empty()) gStyles.erase(gStyles.begin());
    // Style id 0 stands for Solid (no blend) in an attachment: the built-in
    // linear blend has an id of its own.
    gStyles.insert(gStyles.begin(), MakeStyle(0, kLinearBlendStyleId, 3, 2, GetIndexedString(500, 463).c_str()));
}

bool RegisterBlendStyle(std::uint32_t creator, std::uint16_t styleId, std::uint16_t extra1, std::uint16_t extra2,
                        const char* name) {
    if (gStyles.empty()) InitBlendStyles();
    gStyles.push_back(MakeStyle(creator, styleId, extra1, extra2, name));
    return true;
}

std::int32_t CountBlendStyles() {
    if (gStyles.empty()) InitBlendStyles();
    return static_cast<std::int32_t>(gStyles.size());
}

bool GetBlendStyle(std::int32_t index, BlendStyleEntry* out) {
    if (index < 0 || index >= CountBlendStyles() || !out) return false;
    *out = gStyles[index];
    return true;
}

bool GetBlendAttachment(ItemRecord* item, BlendAttachment* out) {
    if (!item || !out) return false;
    BlendAttachment blend{};
    if (ReadTaggedData(TaggedItem(item), kTaggedItem, kBlendTag, &blend, sizeof blend) != sizeof blend) return false;
    *out = blend;
    return true;
}

bool GetItemBlend(ItemRecord* item, BlendAttachment* out) {
    BlendAttachment blend{};
    if (!GetBlendAttachment(item, &blend)) return false;
    const bool active = blend.creator != 0 ? FindModuleByCreator(blend.creator) != kNoModule
                                           : blend.secondColor != item->backgroundColor ||
                                                 blend.secondShade != static_cast<Fixed>(item->backgroundShade);
    if (active && out) *out = blend;
    return active;
}

BlendDrawing ResolveBlendDrawing(const BlendAttachment& blend) {
    BlendDrawing out{blend.angle, blend.angle, static_cast<std::int16_t>(blend.styleId), false, false};
    Fixed& angle = out.angle;
    while (angle < 0) angle += kTurn;
    while (angle >= kTurn) angle -= kTurn;
    out.normalisedAngle = angle;
    if (blend.extra1 & 4) angle %= kQuarter;
    if ((blend.extra1 & 2) && (angle == kQuarter || angle == 3 * kQuarter)) {
        out.style = static_cast<std::int16_t>(out.style + 1);
        out.rotated = true;
        angle -= kQuarter;
    }
    if ((blend.extra1 & 1) && angle == kQuarter) {
        angle = 0;
        out.ninetyToZero = true;
    }
    return out;
}

std::int16_t BlendOutputWord = 0;

namespace {

PictureBoxRecord* gBlendBox = nullptr;
ItemRecord* gBlendItem = nullptr;
bool gBlendOnPostScript = false;
BlendAttachment gBlendDrawn{};

// The program's blend pictures: a small record naming the built-in style,
// which the picture drawing paints as a linear blend across the box.
constexpr std::uint32_t kBlendPictureTag = MakeFourCharCode("BLND");
struct BuiltInBlendPicture {
    std::uint32_t tag;
    std::int16_t style;
};

bool ReadBuiltInBlendPicture(Handle picture, BuiltInBlendPicture* out) {
    if (picture == kNoHandle || GetHandleSize(picture) != std::int32_t(sizeof(BuiltInBlendPicture))) return false;
    const void* bytes = DerefHandle(picture);
    if (!bytes) return false;
    std::memcpy(out, bytes, sizeof *out);
    return out->tag == kBlendPictureTag;
}

// While a blend is drawn the document's greek-pictures option is off, so
// that a greeked box still shows its blend; it is put back afterwards
// whatever the drawing did.
class BlendDrawingScope {
public:
    BlendDrawingScope(PictureBoxRecord* box, ItemRecord* item, const BlendAttachment& blend, bool postScript) {
        gBlendBox = box;
        gBlendOnPostScript = postScript;
        gBlendItem = item;
        gBlendDrawn = blend;
        if (CurrentDocument) {
            greek_ = CurrentDocument->settings.displayFlags & kViewGreekPictures;
            CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewGreekPictures);
        }
    }
    ~BlendDrawingScope() {
        if (CurrentDocument) CurrentDocument->settings.displayFlags |= greek_;
        gBlendBox = nullptr;
        gBlendItem = nullptr;
        gBlendOnPostScript = false;
        gBlendDrawn = BlendAttachment{};
    }
    BlendDrawingScope(const BlendDrawingScope&) = delete;
    BlendDrawingScope& operator=(const BlendDrawingScope&) = delete;

private:
    std::uint16_t greek_ = 0;
};

// The temporary picture box of a blend: the item's own first part (its
// geometry, colours, frame and traps) holding the blend picture, with none
// of the item's caches, tagged data, runaround or clipping, so that nothing
// it computes or frees can reach the item's.
std::unique_ptr<PictureBoxRecord> MakeBlendPictureBox(ItemRecord* item, Handle picture, Fixed angle, bool quarterTurn,
                                                      const BlendAttachment& blend) {
    std::unique_ptr<PictureBoxRecord> box(new (std::nothrow) PictureBoxRecord);
    if (!box) return box;
    std::memset(static_cast<void*>(box.get()), 0, sizeof(PictureBoxRecord));
    std::memcpy(static_cast<void*>(box.get()), item, sizeof(ItemRecord));
    box->kind = kItemPictureBox;
    box->flags &= static_cast<std::uint16_t>(~1u);  // an opaque background
    box->content = picture;
    box->contentReference = 0;
    box->embeddedObject = 0;
    box->taggedData = kNoHandle;
    box->runaroundType = 0;
    box->runaroundPath = kNoHandle;
    box->runaroundReference = 0;
    std::memset(box->caches, 0, sizeof box->caches);
    box->cacheFlags = 0;
    std::memset(box->cacheWords, 0, sizeof box->cacheWords);
    SetPictureField(box.get(), picture_fields::kScaleH, kFixedOne);
    SetPictureField(box.get(), picture_fields::kScaleV, kFixedOne);
    SetPictureField(box.get(), picture_fields::kAngle, angle);
    if (quarterTurn) box->pictureFlags |= kPictureBlendQuarterTurn;
    SetPictureColor(box.get(), blend.secondColor == kPaletteNone ? std::uint16_t(kColorWhite) : blend.secondColor);
    SetPictureField(box.get(), picture_fields::kShade, blend.secondShade);
    box->clippingType = 0;
    return box;
}

// Whatever the drawing left in the temporary box's caches.
void ReleaseBlendPictureBox(PictureBoxRecord* box) {
    FreeItemShapeCaches(box);
    FreePictureRenderCache(box);
    DisposeHandleAndClear(&box->renderPath);
    box->content = kNoHandle;
}

}  // namespace

bool IsBlendPictureBox(const ItemRecord* box) { return box && box == gBlendBox; }
bool IsBuiltInBlendPicture(Handle picture) {
    BuiltInBlendPicture builtIn{};
    return ReadBuiltInBlendPicture(picture, &builtIn);
}
const BlendAttachment* BlendBeingDrawn() { return gBlendBox ? &gBlendDrawn : nullptr; }
ItemRecord* BlendItemBeingDrawn() { return gBlendItem; }
bool BlendDrawnOnPostScript() { return gBlendBox && gBlendOnPostScript; }

Handle GetBuiltInBlendPicture(std::int16_t style) {
    static Handle pictures[2] = {kNoHandle, kNoHandle};
    const int index = style - static_cast<std::int16_t>(kLinearBlendStyleId);
    if (index < 0 || index > 1) return kNoHandle;
    if (pictures[index] == kNoHandle) {
        const BuiltInBlendPicture data{kBlendPictureTag, style};
        Handle made = kNoHandle;
        if (CopyBytesToNewHandle(&data, &made, sizeof data) != 0) return kNoHandle;
        pictures[index] = made;
    }
    return pictures[index];
}

void PaintBlendPictureBox(PictureBoxRecord* box) {
    if (!box || box->content == kNoHandle) return;
    BuiltInBlendPicture builtIn{};
    if (!ReadBuiltInBlendPicture(box->content, &builtIn)) {
        PaintModulePicture(box, box->content);
        return;
    }
    const bool accurate = !CurrentDocument || !(CurrentDocument->settings.displayFlags & kDisplayFlagBlendsOff);
    // The quarter-turned style runs up the box; a quarter turn taken back
    // to 0 degrees is drawn turned.
    const double degrees = FixedToDouble(GetPictureField(box, picture_fields::kAngle)) +
                           (builtIn.style != static_cast<std::int16_t>(kLinearBlendStyleId) ? 90 : 0) +
                           (box->pictureFlags & kPictureBlendQuarterTurn ? 90 : 0);
    PaintLinearBlend(box, degrees, box->backgroundColor, static_cast<Fixed>(box->backgroundShade),
                     GetPictureColor(box), GetPictureField(box, picture_fields::kShade), accurate);
}

bool IsPlainBlend(const BlendAttachment& blend) {
    if (blend.creator == 0) return true;
    struct {
        CallbackHeader header;
        std::uint8_t plain;  // answer
    } record{{}, 0};
    CallModuleByCreator(blend.creator, kCallbackPlainBlend, &record);
    return record.plain != 0;
}

bool DrawItemBlend(ItemRecord* item) { return DrawItemBlendOn(item, GetOutputMode() == kOutputPostScript); }

bool DrawItemBlendOn(ItemRecord* item, bool postScript) {
    if (!item) return false;
    if (GetOutputMode() == kOutputScreen && PictureShownGreeked(item)) return false;
    // Blends are not redrawn while an item drag is shown.
    if (DragFeedbackState != 0 && (BlendSkipCounter > 1 || IsMouseButtonStillDown())) {
        BlendSkipCounter = 3;
        return false;
    }
    BlendAttachment blend{};
    if (!GetItemBlend(item, &blend)) return false;
    BlendDrawing drawing = ResolveBlendDrawing(blend);

    Handle picture = kNoHandle;
    std::uint16_t disposal = 0;
    bool modulePicture = false;
    if (blend.creator != 0) {
        Handle attachment = kNoHandle;
        if (CopyBytesToNewHandle(&blend, &attachment, sizeof blend) == 0) {
            BlendPictureRecord record{{}, item, attachment, kNoHandle, 0, BlendOutputWord,
                                      static_cast<std::int16_t>(drawing.rotated)};
            if (FindModuleByCreator(blend.creator) != kNoModule)
                CallModuleByCreator(blend.creator, kCallbackBlendPicture, &record);
            picture = record.picture;
            disposal = record.disposal;
            BlendOutputWord = record.outputWord;
            FreeHandle(attachment);
        }
        modulePicture = picture != kNoHandle;
        if (!modulePicture) {
            // A module that gives no picture: the program's linear blend at
            // the attachment's angle.
            BlendAttachment linear = blend;
            linear.creator = 0;
            linear.styleId = kLinearBlendStyleId;
            linear.extra1 = 2;
            drawing = ResolveBlendDrawing(linear);
        }
    }
    if (!modulePicture) {
        picture = GetBuiltInBlendPicture(drawing.style);
        // A built-in style the program has no picture of (an older file's)
        // draws as the linear blend, as it always has.
        if (picture == kNoHandle)
            picture = GetBuiltInBlendPicture(
                static_cast<std::int16_t>(kLinearBlendStyleId + (drawing.rotated ? 1 : 0)));
        if (picture == kNoHandle) {
            BlendOutputWord = 0;
            return false;
        }
        BlendOutputWord = -1;
    }
    if (modulePicture) MakeHandleUnpurgeable(picture);
    // PostScript turns the picture by the angle as it stands; the screen
    // draws the quarter-turned style and the taken-back quarter itself.
    const bool asItStands = postScript && BlendOutputWord != 0;
    std::unique_ptr<PictureBoxRecord> box =
        MakeBlendPictureBox(item, picture, asItStands ? drawing.normalisedAngle : drawing.angle,
                            !asItStands && drawing.ninetyToZero, blend);
    if (!box) {
        // No room for the picture box: the flat colour instead.
        if (modulePicture) {
            if (disposal == 0) FreeHandle(picture);
            else MakeHandlePurgeable(picture);
        }
        BlendOutputWord = 0;
        return false;
    }

    PenState pen;
    GetPenState(&pen);
    ResetPen();
    bool drawn = true;
    {
        BlendDrawingScope scope(box.get(), item, blend, postScript);
        if (postScript) {
            DrawPictureBoxContent(box.get(), 0, false);
        } else {
            // Within the shape inside the frame, as the flat background paints.
            const Fixed inset = HasBoxFrame(item) ? IntToFixed(GetFramePixelWidth(item)) : 0;
            const sys::DrawObject saved = sys::NewRectRegion(0, 0, 0, 0);
            const sys::DrawObject shape = MakeItemRegion(item, inset, kShapeWantRegion | kShapeAtViewScale);
            if (saved && shape) {
                GetClipRegion(saved);
                if (const sys::DrawObject narrowed = sys::NewRectRegion(0, 0, 0, 0)) {
                    sys::CombineRegions(narrowed, saved, shape, sys::kCombineAnd);
                    SetClipRegion(narrowed);
                    sys::DeleteDrawingObject(narrowed);
                }
                DrawPictureBoxContent(box.get(), 0, false);
                SetClipRegion(saved);
            }
            drawn = saved && shape;
            if (saved) sys::DeleteDrawingObject(saved);
            if (shape) sys::DeleteDrawingObject(shape);
        }
    }
    ReleaseBlendPictureBox(box.get());
    if (modulePicture) {
        if (disposal == 0) FreeHandle(picture);
        else MakeHandlePurgeable(picture);
    }
    BlendOutputWord = 0;
    SetPenState(&pen);
    ResetItemDrawingColor();
    return drawn;
}

bool NormaliseBlendAngle(Fixed* angle) {
    if (*angle < -kTurn || *angle > kTurn) return false;
    while (*angle <= -kTurn) *angle += kTurn;
    while (*angle >= kTurn) *angle -= kTurn;
    return true;
}

void GetPaletteColorState(std::int32_t part, PaletteColorState* out, bool secondColor) {
    PaletteColorState state{-3, kFull, 0, 0};
    bool first = true;
    std::uint32_t firstBlendCreator = 0;
    std::uint16_t firstBlendStyle = 0;
    bool sawBlend = false;
    for (ItemRecord* item : Targets()) {
        BlendAttachment blend{};
        bool blended = GetBlendAttachment(item, &blend);
        std::int16_t color;
        Fixed shade;
        if (part == kPaletteFrame) {
            color = FrameColor(item);
            shade = static_cast<Fixed>(item->frameShade);
        } else if (part == kPaletteContent) {
            color = 0;
            shade = kFull;
            if (PictureBoxRecord* picture = AsPictureBox(item)) {
                color = static_cast<std::int16_t>(GetPictureColor(picture));
                shade = GetPictureField(picture, picture_fields::kShade);
            } else if (const Handle story = item->kind == kItemTextBox ? GetBoxStory(item) : kNoHandle) {
                // A text box shows the colour of its selected text.
                CharAttributeSet set{};
                const std::int32_t c = GetCharAttribute(story, 5, &set, false);
                const std::int32_t v = GetCharAttribute(story, 7, &set, false);
                color = c == kMixedColor ? std::int16_t(-2) : static_cast<std::int16_t>(c);
                shade = v == kMixedValue ? kMixedFixed : v;
            }
        } else {
            color = BackgroundNone(item) ? -3 : static_cast<std::int16_t>(item->backgroundColor);
            shade = static_cast<Fixed>(item->backgroundShade);
            if (IsLine(item)) {
                color = FrameColor(item);
                shade = static_cast<Fixed>(item->frameShade);
            } else if (secondColor && blended) {
                color = blend.secondColor == kPaletteNone ? std::int16_t(-3)
                                                          : static_cast<std::int16_t>(blend.secondColor);
                shade = blend.secondShade;
            }
        }
        std::int16_t style = blended ? static_cast<std::int16_t>(blend.styleId) : 0;
        Fixed angle = blended ? blend.angle : 0;
        if (first) {
            state = {color, shade, angle, style};
            first = false;
        } else {
            if (color != state.color) state.color = -2;
            if (shade != state.shade) state.shade = kMixedFixed;
            if (angle != state.angle) state.angle = kMixedFixed;
            if (style != state.style) {
                bool otherBlend = blended && sawBlend &&
                                  (blend.creator != firstBlendCreator || blend.styleId != firstBlendStyle);
                state.style = state.style == -2 || otherBlend ? -2 : -1;
            }
        }
        if (blended && !sawBlend) {
            sawBlend = true;
            firstBlendCreator = blend.creator;
            firstBlendStyle = blend.styleId;
        }
    }
    if (out) *out = state;
}

bool ApplyPaletteColor(const PaletteColorFields& fields, std::int32_t stylePosition, std::int32_t part) {
    PaletteColorState state;
    GetPaletteColorState(part, &state, fields.editingSecondColor);
    ClearPendingError();
    const std::int32_t mixedFills = CountBlendStyles() + 2;
    const bool blendStyle = stylePosition >= 2 && stylePosition < mixedFills;
    Fixed angle = state.angle;
    if (part == kPaletteBackground && blendStyle) {
        if (!ReadField(fields.angleText, kUnitDegrees, &angle)) return PostPendingError(kMessageImproperNumber, kErrorPriority), false;
        // The range message names the bounds of the field.
        if (angle != kMixedFixed && !NormaliseBlendAngle(&angle)) {
            CheckValueInRange(angle, -kTurn, kTurn, kUnitDegrees, 0, kMessageValueRange, kErrorPriority);
            return false;
        }
    }
    ColorId color = fields.rowColor;
    Fixed shade = state.shade;
    // None keeps the shade shown, as does a background shown in White.
    if (color != kPaletteNone && !(part == kPaletteBackground && state.color == 0)) {
        if (!ReadField(fields.shadeText, kUnitPercent, &shade))
            return PostPendingError(kMessageImproperNumber, kErrorPriority), false;
        if (shade != kMixedFixed &&
            CheckValueInRange(shade, 0, kFull, kUnitPercent, 0, kMessageValueRange, kErrorPriority))
            return false;
    }
    BlendStyleEntry style{};
    if (blendStyle) GetBlendStyle(stylePosition - 2, &style);
    const std::int16_t shownColor = color == kPaletteNone ? -3 : color == kPaletteMixed ? -2 : static_cast<std::int16_t>(color);
    if (shownColor == state.color && shade == state.shade &&
        (part != kPaletteBackground || stylePosition == mixedFills || (stylePosition == 1 && state.style == 0) ||
         (blendStyle && angle == state.angle &&
          (state.style == static_cast<std::int16_t>(style.styleId) || state.style == 0 || state.style == -1))))
        return true;

    // The change is one Undo of the item; the selected text of a text box
    // prepares its own text undo below instead.
    UseCurrentDocumentPort();
    if (!(part == kPaletteContent && CurrentItem && CurrentItem->kind == kItemTextBox)) PrepareUndo(kUndoItemChange);

    for (ItemRecord* item : Targets()) {
        ColorId itemColor = color;
        Fixed itemShade = shade;
        BlendAttachment blend{};
        const bool blended = GetBlendAttachment(item, &blend);
        if (TakesLineColor(item, part) || part == kPaletteFrame) {
            if (itemColor == kPaletteMixed) itemColor = FrameNone(item) ? kPaletteNone : item->frameColor;
            if (itemShade == kMixedFixed) itemShade = static_cast<Fixed>(item->frameShade);
            // None is the frame's (the line's) no-colour flag, with colour 0
            // stored, as the Style menu and the Modify dialog set it.
            if (itemColor == kPaletteNone) item->lineFlags |= kFrameNoColor;
            else item->lineFlags &= static_cast<std::uint8_t>(~kFrameNoColor);
            item->frameColor = itemColor == kPaletteNone ? 0 : itemColor;
            item->frameShade = static_cast<std::uint32_t>(itemShade);
            InvalidateItemFrame(item);
        } else if (part == kPaletteBackground) {
            // What the user left mixed keeps the member's own value of the colour edited.
            const bool second = fields.editingSecondColor && blended;
            if (itemColor == kPaletteMixed)
                itemColor = second ? blend.secondColor : BackgroundNone(item) ? kPaletteNone : item->backgroundColor;
            if (itemShade == kMixedFixed)
                itemShade = second ? blend.secondShade : static_cast<Fixed>(item->backgroundShade);
            const bool wasNone = BackgroundNone(item);
            // The colour chosen decides whether the box has a background;
            // a blend's second colour brings it on, but None as the second
            // colour does not take the whole background away.
            const bool secondOfBlend = fields.editingSecondColor && blendStyle;
            if (itemColor == kPaletteNone && !secondOfBlend) item->flags |= 1;
            else if (itemColor != kPaletteNone) item->flags &= static_cast<std::uint16_t>(~1u);
            if (secondOfBlend) {
                BlendAttachment fresh{style.creator, style.styleId, style.extra1, style.extra2, itemColor,
                                      itemShade, angle == kMixedFixed ? blend.angle : angle, 0};
                WriteAttachment(item, fresh);
            } else {
                if (stylePosition == 1 && blended) {
                    SetTaggedData(TaggedItem(item), kTaggedItem, kBlendTag, kNoHandle);
                } else if (blendStyle && blended) {
                    if (angle != kMixedFixed && angle != blend.angle) blend.angle = angle;
                    if (blend.creator != style.creator || blend.styleId != style.styleId) {
                        blend.creator = style.creator;
                        blend.styleId = style.styleId;
                        blend.extra1 = style.extra1;
                    }
                    WriteAttachment(item, blend);
                }
                if (itemColor != kPaletteNone) item->backgroundColor = itemColor;
                item->backgroundShade = static_cast<std::uint32_t>(itemShade);
            }
            InvalidateItem(item, 0, false);
            if (WrapFollowsBackground(item) && wasNone != BackgroundNone(item)) {
                FreeRunaroundCache(item);
                InvalidateItemAndWrap(item, nullptr, false);
            }
        } else if (PictureBoxRecord* picture = part == kPaletteContent ? AsPictureBox(item) : nullptr) {
            if (itemColor != kPaletteMixed && itemColor != kPaletteNone) SetPictureColor(picture, itemColor);
            if (itemShade != kMixedFixed) SetPictureField(picture, picture_fields::kShade, itemShade);
            InvalidatePictureCaches(picture, kPictureChangeColor);
            InvalidateItem(item, 0, false);
        } else if (part == kPaletteContent && item->kind == kItemTextBox && CurrentTool == kToolContent &&
                   item == CurrentTextBox && GetBoxStory(item) != kNoHandle) {
            // The selected text takes the colour as character attributes,
            // with its own undo, and is set again where it changed.
            if (!PrepareTextUndo(kUndoStyleChange)) continue;
            ToolDisplayServices& display = GetToolDisplayServices();
            if (display.showTextSelection) display.showTextSelection(item, false);
            if (color != kPaletteMixed && color != kPaletteNone) SetSelectionCharAttribute(-105, color);
            if (shade != kMixedFixed) SetSelectionCharAttribute(-107, shade);
            ReflowChangedText(1);
            if (display.showTextSelection) display.showTextSelection(item, true);
        } else {
            continue;
        }
        MarkDocumentModified();
    }
    // The palettes follow the item they show.
    QueueUpdateBroadcast(1);
    return true;
}

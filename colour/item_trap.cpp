#include "colour/item_trap.h"

#include <algorithm>
#include <compare>
#include <map>
#include <cstring>

#include "colour/blends.h"
#include "colour/builtin_models.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_models.h"
#include "colour/colour_output.h"
#include "colour/colour_tagged.h"
#include "colour/default_colours.h"
#include "colour/print_settings.h"
#include "colour/trap_record_copy.h"
#include "colour/value_conversion.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/custom_trap_data.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/item_services.h"
#include "model/line_drawing.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "pictures/picture_box.h"
#include "pictures/preview_colour.h"
#include "platform/transform.h"
#include "print/postscript_stream.h"
#include "text/current_format.h"
#include "text/story.h"

namespace {

TrapState gState{};

// What WriteTrapStateOperators last wrote on this page.
bool gWrittenOverprint = false;
constexpr Fixed kNothingWritten = 0x7FFFFFFF;
Fixed gWrittenWidth = kNothingWritten;

constexpr std::uint16_t kUnknownColor = 0xFFFF;
constexpr std::uint16_t kOwnColorUnknown = 0xFFFC;
constexpr std::uint16_t kTransparentBackground = 0x0001;
constexpr std::uint16_t kSuppressPrintout = 0x0010;
constexpr std::uint16_t kPrefAbsolute = 0x1, kPrefIgnoreWhite = 0x2, kPrefProcess = 0x4, kPrefKnockoutAll = 0x10;
constexpr std::uint8_t kFrameKindBitmap = 1;

constexpr std::uint16_t kAppFlagRichBlack = 0x0040;  // of the word at byte 174

bool IsCode(TrapValue v) { return v == kTrapOverprint || (v >= kTrapAutoMinus && v <= kTrapDefault); }
bool IsChoke(TrapValue v) { return v < 0; }
bool IsSpread(TrapValue v) { return v >= 0 && !IsCode(v); }

Handle List() { return GetCurrentColorList(); }

Fixed Abs(Fixed v) { return v < 0 ? -v : v; }

bool PostScriptOutput() { return PrintDeviceKind() > 0; }
bool Separations() {
    const PrintSettingsRecord* s = PrintSettings();
    return s && (s->jobFlags & kJobSeparations);
}
std::uint32_t FirstWord() {
    const PrintSettingsRecord* s = PrintSettings();
    return s ? s->blockFlags : 0;
}
bool ColourOutput() { return FirstWord() & kBlockCompositeColour; }
std::uint32_t DeviceLevel() { return (FirstWord() >> 3) & 3; }

// ---- item fields ------------------------------------------------------------------

bool HasFrame(const ItemRecord* item) { return item->frameWidth > 0 && HasBoxFrame(item); }

// A bitmap frame is drawn from its bitmap set, whose id the style field
// holds: it is neither a dash nor a stripe frame.
bool StyleOf(const ItemRecord* item, DashStyleRecord* style) {
    *style = DashStyleRecord{};
    if (item->frameKind == kFrameKindBitmap && !ShapeInMask(item->shape, kLineShapeMask)) return false;
    return GetItemStyleRecord(item, style);
}

bool GapsOpen(const ItemRecord* item, const DashStyleRecord& style) {
    return (item->lineFlags & kGapColorNone) || style.count < 2;
}

// The 3-bit item trap code of a part.
std::uint16_t ItemTrapCode(const ItemRecord* item, std::uint16_t part) {
    const std::uint16_t w = item->trapWord, second = item->secondTrapWord;
    switch (part) {
        case kTrapPartBackground:
        case kTrapPartLine: return (w >> 6) & 7;
        case kTrapPartFrameInside: return (w >> 3) & 7;
        case kTrapPartFrameOutside: return w & 7;
        case kTrapPartFrameMiddle:
        case kTrapPartLineMiddle: return second & 7;
        case kTrapPartGapInside:
        case kTrapPartGap: return (w >> 9) & 7;
        case kTrapPartGapOutside: return (w >> 12) & 7;
        case kTrapPartText:
            return (CurrentTextFormats.character.attributes.flags & kCharTrapCodeMask) >> kCharTrapCodeShift;
        default: return 0;  // a picture box keeps its own
    }
}

// The custom data slot of a part (the picture's lies on the item content).
std::int16_t CustomSlot(std::uint16_t part) {
    switch (part) {
        case kTrapPartBackground:
        case kTrapPartLine: return 0;
        case kTrapPartFrameInside: return 1;
        case kTrapPartFrameOutside: return 2;
        case kTrapPartPicture: return 5;
        case kTrapPartGapInside: return 6;
        case kTrapPartGapOutside: return 7;
        case kTrapPartGap: return 8;
        case kTrapPartFrameMiddle:
        case kTrapPartLineMiddle: return 9;
        default: return -1;
    }
}

std::uint16_t PictureColorKind(ItemRecord* item) {
    PictureBoxRecord* box = AsPictureBox(item);
    if (!box || box->content == kNoHandle) return 0;
    std::uint16_t kind = GetPictureColorClass(box);
    if (kind == 0) kind = GetDataColorClass(box->content);
    return kind;
}

// The colour and shade of a part into the trap state.
void LoadPartColor(ItemRecord* item, std::uint16_t part) {
    switch (part) {
        case kTrapPartBackground:
            if (GetItemBlend(item, nullptr)) {
                gState.objectColor = kUnknownColor;
                gState.objectShade = kFixedOne;
                gState.backgroundColor = kOwnColorUnknown;
            } else {
                gState.objectColor = item->backgroundColor;
                gState.objectShade = static_cast<Fixed>(item->backgroundShade);
            }
            return;
        case kTrapPartText:
            gState.objectColor = CurrentTextFormats.character.attributes.color;
            gState.objectShade = CurrentTextFormats.character.attributes.shade;
            return;
        case kTrapPartPicture: {
            const std::uint16_t kind = PictureColorKind(item);
            if (PictureBoxRecord* box = AsPictureBox(item); box && (kind == 1 || kind == 2)) {
                gState.objectColor = GetPictureColor(box);
                gState.objectShade = GetPictureField(box, picture_fields::kShade);
            } else {
                gState.objectColor = kUnknownColor;
                gState.objectShade = kFixedOne;
                gState.backgroundColor = kOwnColorUnknown;
            }
            return;
        }
        case kTrapPartGapInside:
        case kTrapPartGapOutside:
        case kTrapPartGap:
            gState.objectColor = GetLineGapColor(item);
            gState.objectShade = GetLineGapShade(item);
            return;
        default:
            gState.objectColor = item->frameColor;
            gState.objectShade = static_cast<Fixed>(item->frameShade);
            return;
    }
}

// ---- rectangles of the walk behind -------------------------------------------------

// The item's bounds on the page. A box keeps a one-point margin around its
// shape in its outer bounds; a box narrower or lower than twice that has no
// inner rectangle in that direction, and is bounded there by its outer one,
// so that it still has an edge to trap.
FixedRect BoundsOf(ItemRecord* item) {
    FixedRect r{}, outer{};
    GetItemBounds(item, &r, false, 0);
    if (r.right > r.left && r.bottom > r.top) return r;
    GetItemBounds(item, &outer, true, 0);
    if (r.right <= r.left) r.left = outer.left, r.right = outer.right;
    if (r.bottom <= r.top) r.top = outer.top, r.bottom = outer.bottom;
    return r;
}
bool StrictlyInside(const FixedRect& inner, const FixedRect& outer) {
    return inner.left > outer.left && inner.top > outer.top && inner.right < outer.right && inner.bottom < outer.bottom;
}
FixedRect Inset(FixedRect r, Fixed by) {
    InsetFixedRect(r, by, by);
    return r;
}

// The picture's rectangle on the page, within its box; false for a box
// without a picture or a picture outside it.
bool PictureArea(ItemRecord* item, FixedRect* area) {
    PictureBoxRecord* box = AsPictureBox(item);
    if (!box || box->content == kNoHandle) return false;
    const FixedRect local = GetPictureLocalRect(box);
    if (local.right <= local.left || local.bottom <= local.top) return false;
    GetTransformedRectBounds(area, local.top, local.left, local.bottom, local.right, GetPictureTransform(item));
    return IntersectFixedRects(*area, BoundsOf(item), area);
}

// ---- areas of the walk behind -------------------------------------------------------

// An area on the page held as a path, owned. An area that could not be made
// (out of memory) is empty: nothing meets it.
class Area {
public:
    Area() = default;
    explicit Area(Handle path) : path_(path) {}
    Area(Area&& other) noexcept : path_(other.path_) { other.path_ = kNoHandle; }
    Area& operator=(Area&& other) noexcept {
        if (this != &other) {
            DisposeHandleAndClear(&path_);
            path_ = other.path_;
            other.path_ = kNoHandle;
        }
        return *this;
    }
    Area(const Area&) = delete;
    Area& operator=(const Area&) = delete;
    ~Area() { DisposeHandleAndClear(&path_); }

    Handle path() const { return path_; }
    bool Empty() const { return path_ == kNoHandle || IsPathEmpty(&path_); }
    FixedRect Bounds() const {
        FixedRect r{};
        if (!Empty()) GetPathBounds(path_, &r);
        return r;
    }
    bool Meets(const Area& other) const {
        return !Empty() && !other.Empty() && PathIntersect(path_, other.path_, kNoHandle);
    }
    // Whether some of this area lies outside the other.
    bool Leaves(const Area& other) const {
        if (Empty()) return false;
        return other.Empty() || PathSubtract(path_, other.path_, kNoHandle);
    }
    void Remove(const Area& other) {
        if (!Empty() && !other.Empty() && !PathSubtract(path_, other.path_, path_)) SetEmpty();
    }
    void Keep(const Area& other) {
        if (Empty()) return;
        if (other.Empty() || !PathIntersect(path_, other.path_, path_)) SetEmpty();
    }

private:
    void SetEmpty() { DisposeHandleAndClear(&path_); }
    Handle path_ = kNoHandle;
};

bool Proper(const FixedRect& r) { return r.right > r.left && r.bottom > r.top; }

Area RectArea(const FixedRect& r) { return Proper(r) ? Area(NewRectPath(r)) : Area(); }

// The item's shape on the page, inset (a line: its stroked outline); empty
// where the inset leaves nothing.
Area ShapeAt(ItemRecord* item, Fixed inset) {
    if (!ShapeInMask(item->shape, kLineShapeMask)) {
        FixedRect r{};
        GetItemBounds(item, &r, false, 0);
        if (r.right - r.left <= 2 * inset || r.bottom - r.top <= 2 * inset) return Area();
    }
    Area area(MakeItemOutlinePath(item, ShapeInMask(item->shape, kLineShapeMask) ? 0 : inset, kOutlineTransformed, 0,
                                  inset == 0));
    if (!Proper(area.Bounds())) return Area();
    return area;
}

// The band of a box's shape between two insets.
Area Ring(ItemRecord* item, Fixed from, Fixed to) {
    Area ring = ShapeAt(item, from);
    ring.Remove(ShapeAt(item, to));
    return ring;
}

// A part's zone, and for an area zone its core: the zone less a sliver along
// its edge, which a layer that reaches the edge leaves.
constexpr Fixed kEdgeSliver = 0x400;  // 1/64 pt

TrapValue AddItemBackgroundColors(ItemRecord* item, TrapValue a) {
    if (gState.flags & kTrapIndeterminateMet) return a;
    a = AddBackgroundColor(a, item->backgroundColor, static_cast<Fixed>(item->backgroundShade));
    BlendAttachment blend{};
    if (!(gState.flags & kTrapIndeterminateMet) && GetItemBlend(item, &blend))
        a = AddBackgroundColor(a, blend.secondColor, blend.secondShade);
    return a;
}

// ---- plates ------------------------------------------------------------------------

// Separated colours split into this model's inks; the plates of its inks
// are the process plates.
constexpr std::uint32_t kSplitPurpose = kPurposeSeparation | kPurposeProcessDevice;

// A colour split into the inks of the output process model.
struct InkSplit {
    FourCharCode model = 0;
    std::int32_t count = 0;  // at most 8
    std::uint16_t inks[8] = {};
};

// The component of the plate being printed in the model; -1 when the plate
// is none of its inks. The plate may be named by a default colour's id or by
// the list's own process ink.
std::int32_t PlateComponentOf(FourCharCode model) {
    const Handle list = List();
    const ColorId plate = static_cast<ColorId>(GetColorPrintState().plate);
    std::int32_t k = GetPlateComponent(list, MapProcessColorId(list, plate), model);
    if (k < 0) k = GetPlateComponent(list, plate, model);
    return k;
}

bool IsProcessPlate() { return PlateComponentOf(GetSeparationModel(kSplitPurpose)) >= 0; }

bool PartPrintsOnPlate(ItemRecord* item, std::uint16_t part) {
    if (part == kTrapPartPicture && gState.objectColor == kUnknownColor) return IsProcessPlate();
    if (gState.objectColor != kUnknownColor && ColorHasInkOnPrintPlate(gState.objectColor, gState.objectShade))
        return true;
    BlendAttachment blend{};
    if (part == kTrapPartBackground && GetItemBlend(item, &blend)) {
        return ColorHasInkOnPrintPlate(item->backgroundColor, static_cast<Fixed>(item->backgroundShade)) ||
               ColorHasInkOnPrintPlate(blend.secondColor, blend.secondShade);
    }
    return false;
}

// The inks (0 to 0xFFFF) of a colour that separates into the process inks
// alone; false for spot and Multi-Ink colours and for colours the engine
// does not know.
bool ProcessInks(ColorId id, Fixed shade, InkSplit* split) {
    *split = InkSplit{};
    if (id == kUnknownColor || id == kOwnColorUnknown || GetColorKind(0, id) == kColorKindMultiInk) return false;
    FourCharCode model = 0;
    std::uint16_t c[8] = {};
    Handle spots = AllocateHandleClear(16);
    GetColorForOutput(0, id, shade, kSplitPurpose, kCompositePlate, &model, c, spots);
    std::int16_t spotCount = 0;
    if (spots != kNoHandle && GetHandleSize(spots) >= 2) std::memcpy(&spotCount, DerefHandleAs<std::uint8_t>(spots), 2);
    DisposeHandleAndClear(&spots);
    if (model == 0 || model != GetSeparationModel(kSplitPurpose) || spotCount != 0) return false;
    split->model = model;
    split->count = std::clamp<std::int32_t>(GetModelComponentCount(model), 0, 8);
    std::copy(c, c + split->count, split->inks);
    return split->count > 0;
}

// The share of the current plate's ink in a colour; 0 on a plate that is
// not a process ink.
std::uint16_t PlateInkAmount(const InkSplit& split) {
    const std::int32_t k = PlateComponentOf(split.model);
    return k >= 0 && k < split.count ? split.inks[k] : 0;
}

// Process trapping stays on only between two process colours of one
// background each.
void CheckProcessTrapping(InkSplit* object, InkSplit* background) {
    if (!(gState.flags & kTrapProcessTrapping)) return;
    const bool applies = !(gState.flags & (kTrapSeveralBackgrounds | kTrapWhiteMet)) && gState.objectShade != 0 &&
                         gState.backgroundShade != 0 && ProcessInks(gState.objectColor, gState.objectShade, object) &&
                         ProcessInks(gState.backgroundColor, gState.backgroundShade, background);
    if (!applies) gState.flags &= ~kTrapProcessTrapping;
}

// One colour has at least as much of every ink as the other.
bool InksDominate(const InkSplit& a, const InkSplit& b) {
    bool aCovers = true, bCovers = true;
    for (std::int32_t i = 0; i < std::min(a.count, b.count); ++i)
        aCovers &= a.inks[i] >= b.inks[i], bCovers &= b.inks[i] >= a.inks[i];
    return aCovers || bCovers;
}

// The key component of the output process model: Black of CMYK, the one
// ink of grey; -1 for a model without a key ink, whose colours are never
// rich blacks.
std::int32_t KeyComponent(FourCharCode model) {
    if (model == kModelCmyk) return 3;
    if (model == kModelGray) return 0;
    return -1;
}

// A process colour at full shade whose key ink reaches the Overprint Limit
// and that carries some other ink too.
bool IsRichBlack(ColorId id, Fixed shade) {
    if (id == kUnknownColor || id == kOwnColorUnknown || shade != kFixedOne) return false;
    const Handle list = List();
    if (IsColorLight(list, id, shade, true) || GetColorAttribute(list, id, 2) == 0 ||
        GetColorKind(list, id) == kColorKindMultiInk)
        return false;
    InkSplit split;
    if (!ProcessInks(id, shade, &split)) return false;
    const std::int32_t key = KeyComponent(split.model);
    if (key < 0 || key >= split.count) return false;
    const Fixed limit = GetTrappingPreferences().overprintLimit;
    const std::uint16_t keyLimit = limit >= kFixedOne ? 0xFFFF : static_cast<std::uint16_t>(std::max<Fixed>(limit, 0));
    if (split.inks[key] < keyLimit) return false;
    for (std::int32_t i = 0; i < split.count; ++i)
        if (i != key && split.inks[i] != 0) return true;
    return false;
}

// Whether the plate being printed is the key ink's.
bool OnKeyPlate() {
    const FourCharCode model = GetSeparationModel(kSplitPurpose);
    const std::int32_t key = KeyComponent(model);
    return key >= 0 && PlateComponentOf(model) == key;
}

// The darkness of a colour's ink on the plate being printed alone: the
// plate's ink at the colour's amount of it (paper where it has none).
Fixed PlateDarkness(const InkSplit& split) {
    const std::uint16_t amount = PlateInkAmount(split);
    if (amount == 0) return kFixedOne;
    const Handle list = List();
    const ColorId plate = MapProcessColorId(list, static_cast<ColorId>(GetColorPrintState().plate));
    return GetColorDarkness(list, plate, amount > 0x8000 ? amount + 1 : amount);
}

// How much ink a darkness stands for: 0 for paper to 0xFFFF for full ink.
std::uint16_t InkFraction(Fixed darkness) {
    const Fixed lightness = FixedDivide(FixedDivide(kFixedOne, darkness) - 0x66E, 0xF992);
    return static_cast<std::uint16_t>(-(lightness + (lightness < 0x8000 ? 1 : 0)));
}

// The value for the plate being printed, and whether the part overprints
// there. Between two process colours (process trapping) each plate carries
// half the trap, the colour with more of that plate's ink growing into the
// other; a small object keeps it only against a background that much inkier
// (or lighter, for a choke) on that plate. Against a rich black the black's
// other inks are held back from its edge, so that they never show beyond
// the black ink when the plates are out of register.
TrapValue AdjustTrapForPlate(ItemRecord* item, std::uint16_t part, TrapValue v, std::uint16_t* overprint) {
    *overprint = 0;
    if (v == kTrapOverprint || v == kTrapNeutral) *overprint = 1, v = 0;
    InkSplit objectInks, backgroundInks;
    CheckProcessTrapping(&objectInks, &backgroundInks);
    const bool adjustable = (gState.flags & kTrapPlateAdjustable) && (gState.flags & kTrapSecondCondition);
    const bool process = adjustable && (gState.flags & kTrapProcessTrapping);
    if (process) v = std::abs(v);
    const TrapLimits limits = GetTrapLimits();
    bool objectRich = false;
    if (adjustable && limits.richBlackTrapping) {
        objectRich = IsRichBlack(gState.objectColor, gState.objectShade);
        if (objectRich != IsRichBlack(gState.backgroundColor, gState.backgroundShade)) gState.flags |= kTrapRichBlack;
    }
    if (!Separations()) return v;
    const bool prints = PartPrintsOnPlate(item, part);
    const TrappingPreferences prefs = GetTrappingPreferences();
    if (gState.flags & kTrapRichBlack) {
        const bool key = OnKeyPlate();
        const bool autoOverprints = prefs.autoAmount == kTrapOverprint;
        if (!objectRich) {
            if (*overprint == 0) {
                if (v == 0) {
                    if (!key && !prints && !autoOverprints) v = std::abs(prefs.autoAmount);
                } else if (v > 0) {
                    if (key) v = 0;
                } else if (!key) {
                    v = 0;
                }
            } else if (prints) {
                *overprint = 0;
            }
        } else if (*overprint == 0 && v != 0) {
            if ((v < 0 && key) || (v > 0 && !key)) v = 0;
        } else if (key) {
            *overprint = 0, v = 0;
        } else if (!autoOverprints) {
            *overprint = 0, v = -std::abs(prefs.autoAmount);
        }
        return v;
    }
    if (process && *overprint == 0 && v != 0) {
        if ((prefs.flags & kPrefAbsolute) && InksDominate(objectInks, backgroundInks)) return 0;
        const std::uint16_t ao = PlateInkAmount(objectInks), ab = PlateInkAmount(backgroundInks);
        if (!(prefs.flags & kPrefAbsolute) && (gState.flags & kTrapAutomatic)) {
            const Fixed difference = static_cast<Fixed>((static_cast<std::int64_t>(std::abs(ao - ab)) << 16) / 0xFFFF);
            v = prefs.autoAmount == kTrapOverprint ? 0 : FixedMultiply(prefs.autoAmount, difference);
        }
        v = std::abs(v) >> 1;
        if (ab == ao) return 0;
        v = ao < ab ? -v : v;
        if ((gState.flags & kTrapSmallObject) && v != 0) {
            const Handle list = List();
            if (v > 0) {
                const std::uint16_t fo = InkFraction(PlateDarkness(objectInks));
                const std::uint16_t fb =
                    InkFraction(GetColorDarkness(list, gState.backgroundColor, gState.backgroundShade));
                if (fo == 0 || fb / fo < limits.smallSpreadRatio) v = 0;
            } else {
                const std::uint16_t fo = InkFraction(GetColorDarkness(list, gState.objectColor, gState.objectShade));
                const std::uint16_t fb = InkFraction(PlateDarkness(backgroundInks));
                if (fb == 0 || fo / fb < limits.smallChokeRatio) v = 0;
            }
        }
        return v;
    }
    if (gState.flags & kTrapPlateAdjustable) {
        if (prints) {
            *overprint = 0;
            if (v < 0) v = 0;
        } else if (v > 0) {
            v = 0;
        }
    } else if (prints) {
        *overprint = 0;
    }
    return v;
}

}  // namespace

TrapState& GetTrapState() { return gState; }

TrappingPreferences GetTrappingPreferences() {
    TrappingPreferences p;
    const std::uint8_t* record = nullptr;
    if (CurrentDocument) record = reinterpret_cast<const std::uint8_t*>(&CurrentDocument->settings);
    else if (const DocumentPreferences* d = GetDefaultDocumentPreferences()) record = reinterpret_cast<const std::uint8_t*>(d);
    if (!record) return p;
    std::memcpy(&p.overprintLimit, record + 228, 4);
    std::memcpy(&p.knockoutLimit, record + 232, 4);
    std::memcpy(&p.autoAmount, record + 236, 4);
    std::memcpy(&p.indeterminate, record + 240, 4);
    std::memcpy(&p.flags, record + 244, 2);
    return p;
}

TrapLimits GetTrapLimits() {
    TrapLimits limits;
    const ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return limits;
    limits.smallestProportionalTrap = app->trapValue164;
    limits.smallTextSize = app->trapValue184;
    limits.smallObjectSize = app->trapValue192;
    limits.smallSpreadRatio = app->trapValues200[0];
    limits.smallChokeRatio = app->trapValues200[1];
    limits.coveringFrameWidth = app->trapValue228;
    limits.richBlackTrapping = app->flags174 & kAppFlagRichBlack;
    limits.ignoreTextBehind = app->carried172[0] != 0;
    limits.ignorePicturesBehind = app->carried172[1] != 0;
    return limits;
}

// ---- the pair rules ----------------------------------------------------------------

TrapValue GetSpecifiedTrap(Handle list, ColorId object, Fixed objectShade, ColorId background, Fixed) {
    if (!list) list = List();
    const TrappingPreferences prefs = GetTrappingPreferences();
    TrapValue value = kTrapDefault;
    if (list) {
        // An indeterminate background has the record that names no background.
        const std::uint16_t record =
            FindTrapSpecRecord(list, object, background == kUnknownColor ? kTrapIndeterminate : background);
        TrapSpecData data{};
        if (record != 0 && GetTaggedRecordData(list, record, sizeof data, &data) == static_cast<std::int32_t>(sizeof data))
            value = data.value;
    }
    if (value == kTrapOverprint && objectShade < prefs.overprintLimit) {
        value = kTrapDefault;
        gState.flags |= kTrapOverprintLimitApplied;
    }
    switch (value) {
        case kTrapKnockoutSpec: return 0;
        case kTrapAutoPlus: return prefs.autoAmount;
        case kTrapAutoMinus: return prefs.autoAmount == kTrapOverprint ? kTrapOverprint : -prefs.autoAmount;
        default: return value;
    }
}

bool IsColorLight(Handle list, ColorId color, Fixed shade, bool useKnockoutLimit) {
    if (color == kColorWhite) return true;
    // Neither an indeterminate nor an unknown own colour is ever paper.
    if (color == kUnknownColor || color == kOwnColorUnknown) return false;
    const Fixed limit = useKnockoutLimit ? GetTrappingPreferences().knockoutLimit : 0;
    const std::int32_t grey = GetColorGreyValue(list ? list : List(), color, shade, 0);
    return grey <= limit;
}

Fixed GetColorDarkness(Handle list, ColorId color, Fixed shade) {
    if (shade == 0) return kFixedOne;
    if (!list) list = List();
    ColorTrapRecord trap{};
    if (GetColorTrapRecord(list, color, &trap) && trap.darkness != 0xFFFFFFFFu &&
        static_cast<Fixed>(trap.darkness) >= kFixedOne) {
        const Fixed v = static_cast<Fixed>(trap.darkness);
        if (shade == kFixedOne) return v;
        const Fixed reflectance = FixedMultiply(shade, FixedDivide(kFixedOne, v)) - shade + kFixedOne;
        return FixedDivide(kFixedOne, reflectance);
    }
    const std::int32_t g = GetColorGreyValue(list, color, shade, 0);
    std::int32_t t = 0x10000 - g;
    if (g > 0x8000) --t;
    const Fixed reflectance = static_cast<Fixed>((static_cast<std::int64_t>(t) * 0xF992) >> 16) + 0x66E;
    return FixedDivide(kFixedOne, reflectance);
}

TrapValue MergeTrapValues(TrapValue a, TrapValue n) {
    if (n == a) return n;
    if (a == kTrapConflict || n == kTrapConflict) return kTrapConflict;
    if (a == kTrapNeutral) return n;
    if (n == kTrapNeutral) return a;
    gState.flags |= kTrapValuesCombined;
    if (IsSpread(a) || IsSpread(n)) {
        if (!(IsSpread(a) && a > 0 && IsSpread(n) && n > 0)) return kTrapConflict;
        return std::min(a, n);
    }
    if (a == kTrapOverprint) return n;
    if (n == kTrapOverprint) return a;
    return std::max(a, n);  // of two chokes the one nearer zero
}

TrapValue GetColorPairTrap(Handle list, ColorId object, Fixed objectShade, ColorId background, Fixed backgroundShade) {
    if (!list) list = List();
    const TrappingPreferences prefs = GetTrappingPreferences();
    const TrapValue specified = object == kUnknownColor ? kTrapDefault
                                                        : GetSpecifiedTrap(list, object, objectShade, background, backgroundShade);
    if (object == kUnknownColor) return 0;
    const bool paper = IsColorLight(list, background, backgroundShade, false);
    if (IsColorLight(list, object, objectShade, true)) {
        if (paper) return kTrapOverprint;
        if (specified != 0 && object != kColorWhite) gState.flags |= kTrapKnockoutLimitApplied;
        return 0;
    }
    if (paper) return (prefs.flags & kPrefIgnoreWhite) ? kTrapNeutral : kTrapOverprint;
    if (background == object) return kTrapNeutral;
    if (specified != kTrapDefault) {
        gState.flags &= ~kTrapAutomatic;
        return specified;
    }
    if (object == kColorBlack && objectShade >= prefs.overprintLimit) return kTrapOverprint;
    if (background == kUnknownColor) return prefs.indeterminate;
    if (prefs.autoAmount == kTrapOverprint) return kTrapOverprint;
    if (object == kColorBlack) gState.flags |= kTrapOverprintLimitApplied;
    const Fixed darkObject = GetColorDarkness(list, object, objectShade);
    const Fixed darkBackground = GetColorDarkness(list, background, backgroundShade);
    Fixed magnitude = prefs.autoAmount;
    if (!(prefs.flags & kPrefAbsolute)) {
        const auto lightness = [](Fixed d) {
            return FixedDivide(FixedDivide(kFixedOne, d) - 0x66E, 0xF992);
        };
        magnitude = FixedMultiply(prefs.autoAmount, Abs(lightness(darkBackground) - lightness(darkObject)));
        if (magnitude < GetTrapLimits().smallestProportionalTrap) magnitude = 0;
    }
    return darkBackground < darkObject ? -magnitude : magnitude;
}

// ---- backgrounds -------------------------------------------------------------------

TrapValue AddBackgroundColor(TrapValue a, ColorId c, Fixed s) {
    const Handle list = List();
    const bool paper = c != kUnknownColor && IsColorLight(list, c, s, false);
    const auto recordedPaper = [&] {
        return gState.backgroundColor != kUnknownColor &&
               IsColorLight(list, gState.backgroundColor, gState.backgroundShade, false);
    };
    if (c == kUnknownColor) {
        gState.flags |= kTrapUnknownMet;
    } else if (paper) {
        gState.flags |= kTrapWhiteMet;
        if (GetTrappingPreferences().flags & kPrefIgnoreWhite) {
            if ((gState.flags & kTrapBackgroundRecorded) && IsChoke(a) && !recordedPaper())
                gState.flags &= ~kTrapChokeAllowed;
            return a;
        }
    }
    const TrapValue n = GetColorPairTrap(list, gState.objectColor, gState.objectShade, c, s);
    TrapValue v = MergeTrapValues(a, n);
    if (!(gState.flags & kTrapBackgroundRecorded)) {
        gState.backgroundColor = c;
        gState.backgroundShade = s;
        gState.flags |= kTrapBackgroundRecorded;
    } else if (!(paper && recordedPaper())) {
        if (c != gState.backgroundColor || s != gState.backgroundShade) gState.flags |= kTrapSeveralBackgrounds;
        if (v == kTrapConflict) {
            gState.flags |= kTrapIndeterminateMet;
            gState.backgroundColor = kUnknownColor;
            gState.backgroundShade = 0;
            v = GetColorPairTrap(list, gState.objectColor, gState.objectShade, kUnknownColor, 0);
        } else if (a == kTrapNeutral || v != kTrapNeutral) {
            gState.backgroundColor = c;
            gState.backgroundShade = s;
        }
    }
    if (IsChoke(v) && ((gState.flags & (kTrapSeveralBackgrounds | kTrapUnknownMet)) ||
                       ((gState.flags & kTrapWhiteMet) && !recordedPaper())))
        gState.flags &= ~kTrapChokeAllowed;
    return v;
}

// ---- the trap caches of a print job ---------------------------------------------------

namespace {

// While a job prints, what the search behind found for each item part is
// kept per spread, so that the plates and pages of the spread do not repeat
// it. Text parts are told apart by the composed line and the colour of the
// character.
struct TrapCacheKey {
    const ItemRecord* item;
    std::uint16_t part, lineIndex, color;
    Fixed shade;
    auto operator<=>(const TrapCacheKey&) const = default;
};
std::map<std::int16_t, std::map<TrapCacheKey, TrapState>> gTrapCaches;

TrapCacheKey CacheKeyOf(const ItemRecord* item, std::uint16_t part) {
    if (part != kTrapPartText) return {item, part, 0, 0, 0};
    return {item, part, gState.lineIndex, gState.objectColor, gState.objectShade};
}

std::map<TrapCacheKey, TrapState>* SpreadTrapCache(const ItemRecord* item) {
    if (gTrapCaches.empty() || item->kind == kItemModule) return nullptr;
    const auto found = gTrapCaches.find(GetItemSpreadIndex(item));
    return found == gTrapCaches.end() ? nullptr : &found->second;
}

TrapValue SearchBackgroundColors(ItemRecord* item, std::uint16_t part, bool overridePresent);

}  // namespace

void AllocSpreadTrapCache(std::int16_t spreadIndex) { gTrapCaches.try_emplace(spreadIndex); }

// The map holds no room beyond what it uses: what was found stays, nothing
// is to be given back.
void TrimSpreadTrapCache(std::int16_t) {}

void FreeTrapCaches() { gTrapCaches.clear(); }

TrapValue FindBackgroundColors(ItemRecord* item, std::uint16_t part, bool overridePresent) {
    std::map<TrapCacheKey, TrapState>* cache = SpreadTrapCache(item);
    if (!cache) return SearchBackgroundColors(item, part, overridePresent);
    const TrapCacheKey key = CacheKeyOf(item, part);
    if (const auto slot = cache->find(key); slot != cache->end()) {
        gState = slot->second;
        return gState.value;
    }
    const TrapValue value = SearchBackgroundColors(item, part, overridePresent);
    (*cache)[key] = gState;
    return value;
}

namespace {

// A text box whose story has any text.
bool HoldsText(ItemRecord* box) {
    std::int32_t length = 0;
    return GetStorySelection(box, nullptr, nullptr, nullptr, &length) && length > 0;
}

TrapValue SearchBackgroundColors(ItemRecord* item, std::uint16_t part, bool overridePresent) {
    TrapValue a = kTrapNeutral;
    const bool separations = Separations();
    DashStyleRecord style{};
    const bool styled = StyleOf(item, &style);
    const Fixed lastEntry = styled && style.count > 0 ? style.segments[style.count - 1] : kFixedOne;
    const bool striped = styled && style.kind == kStripeKind && style.count >= 2;
    const bool openStriped = striped && item->frameKind != kFrameKindBitmap && (style.count % 2) == 0 && (item->lineFlags & kGapColorNone);
    const bool framed = HasFrame(item);
    const bool backgroundColoured = !(item->flags & kTransparentBackground);
    Fixed largestSpread = 0x7FFFFFFF, smallestChoke = static_cast<Fixed>(0x80000000u);
    bool areaZone = true;
    FixedRect zone = BoundsOf(item);
    const TrapLimits limits = GetTrapLimits();
    if (part >= kTrapPartFrameInside) {
        const Fixed w = item->frameWidth;
        if (w == 0) gState.flags &= ~kTrapSmallObject;
        else if (w <= limits.smallObjectSize) gState.flags |= kTrapSmallObject;
        else gState.flags &= ~kTrapSmallObject;
    }
    const auto finish = [&](TrapValue v) {
        if ((part == kTrapPartFrameInside || part == kTrapPartFrameOutside) && item->frameKind == kFrameKindBitmap &&
            v != kTrapOverprint)
            v = 0;
        if (!IsCode(v)) {
            if (v > largestSpread) v = largestSpread;
            if (v < smallestChoke) v = smallestChoke;
        }
        gState.value = v;
        return v;
    };
    switch (part) {
        case kTrapPartBackground:
            if (framed) zone = Inset(zone, item->frameWidth);
            if (!framed || openStriped) {
                if (gState.objectColor == kUnknownColor) return finish(0);
                if (zone.right - zone.left <= limits.smallObjectSize || zone.bottom - zone.top <= limits.smallObjectSize)
                    gState.flags |= kTrapSmallObject;
            }
            break;
        case kTrapPartText: areaZone = false; break;
        case kTrapPartPicture: break;
        case kTrapPartFrameInside:
        case kTrapPartGapInside:
        case kTrapPartFrameOutside:
        case kTrapPartGapOutside:
            smallestChoke = -(striped ? FixedMultiply(item->frameWidth, lastEntry) : item->frameWidth) / 2;
            if (openStriped && (part == kTrapPartFrameInside || part == kTrapPartGapInside)) areaZone = false;
            break;
        case kTrapPartLine:
            if (item->frameWidth == 0) return finish(kTrapNeutral);
            if (!(styled && style.count >= 2)) smallestChoke = -item->frameWidth / 2;
            areaZone = false;
            break;
        case kTrapPartGap:
            if (!(styled && style.count >= 2)) smallestChoke = -item->frameWidth / 2;
            areaZone = false;
            break;
        default: areaZone = false; break;  // the middles
    }
    // A middle between coloured gaps meets only the gap colour.
    if ((part == kTrapPartFrameMiddle || part == kTrapPartLineMiddle) && !GapsOpen(item, style))
        return finish(AddBackgroundColor(a, GetLineGapColor(item), GetLineGapShade(item)));
    // The item's own layers: inside its frame its picture, where the picture
    // reaches the frame's inner edge, then its background. A one-colour
    // picture shows its own colour; a grey one also lets the box colour (or
    // without a background the paper) through its light parts.
    FixedRect picture{};
    const bool holdsPicture = PictureArea(item, &picture);
    if ((part == kTrapPartFrameInside || part == kTrapPartGapInside) && (backgroundColoured || holdsPicture)) {
        const std::uint16_t kind = PictureColorKind(item);
        const bool meets = holdsPicture && !StrictlyInside(picture, Inset(BoundsOf(item), item->frameWidth));
        if (meets) {
            PictureBoxRecord* box = AsPictureBox(item);
            if (kind == 1 || kind == 2) {
                const ColorId colour = GetPictureColor(box);
                if (!backgroundColoured || colour != item->backgroundColor)
                    a = AddBackgroundColor(a, colour, GetPictureField(box, picture_fields::kShade));
            } else {
                a = AddBackgroundColor(a, kUnknownColor, 0);
            }
        }
        if (backgroundColoured) return finish(AddItemBackgroundColors(item, a));
        if (meets && kind == 2 && !openStriped) a = AddBackgroundColor(a, kColorWhite, 0);
    }
    if (part == kTrapPartText && backgroundColoured && !ShapeInMask(item->shape, kLineShapeMask))
        return finish(AddItemBackgroundColors(item, a));
    // A background under its own frame.
    if (part == kTrapPartBackground && framed) {
        if (openStriped) {
            if (!separations) return finish(0);
            largestSpread = FixedMultiply(item->frameWidth, lastEntry) / 2;
        } else {
            gState.flags &= ~kTrapPlateAdjustable;
            const bool dashFrame = styled && style.kind == kDashKind && style.count >= 2;
            if ((item->frameKind == kFrameKindBitmap || dashFrame) && (item->lineFlags & kGapColorNone)) {
                if (!separations || gState.objectColor == kUnknownColor || !dashFrame) return finish(0);
                if (!(item->lineFlags & kLineColorNone))
                    a = AddBackgroundColor(a, item->frameColor, static_cast<Fixed>(item->frameShade));
                largestSpread = item->frameWidth / 2;
                gState.flags |= kTrapPlateAdjustable;
            } else {
                gState.flags |= kTrapSpreadUnderFrame;
                return finish((striped && !(item->lineFlags & kGapColorNone) ? FixedMultiply(item->frameWidth, lastEntry)
                                                                             : item->frameWidth) /
                              2);
            }
        }
    }
    // The part's zone on the page, by its real shape: the area inside the
    // frame for the background, the text and the picture; for a frame's
    // parts a band across the edge it traps (half the frame's width to
    // either side) or along its middle; a line's stroke for its parts. A box too small
    // for its shape to hold any area is taken by its bounds.
    const Fixed w = item->frameWidth;
    const bool lineItem = ShapeInMask(item->shape, kLineShapeMask);
    const Fixed content = framed ? w : 0;
    Area area, core;
    const auto band = [&](Fixed from, Fixed to) {
        area = Ring(item, from, to);
        if (areaZone) core = Ring(item, from + kEdgeSliver, to - kEdgeSliver);
    };
    if (lineItem || part == kTrapPartLine || part == kTrapPartGap || part == kTrapPartLineMiddle) {
        area = ShapeAt(item, 0);
    } else if (part == kTrapPartFrameInside || part == kTrapPartGapInside) {
        band(w / 2, w + w / 2);  // across the frame's inner edge
    } else if (part == kTrapPartFrameOutside || part == kTrapPartGapOutside) {
        band(-w / 2, w / 2);  // across its outer edge
    } else if (part == kTrapPartFrameMiddle) {
        band(w / 4, w - w / 4);
    } else {
        area = ShapeAt(item, content);
        if (areaZone) core = ShapeAt(item, content + kEdgeSliver);
        if (part == kTrapPartPicture && holdsPicture) {
            area.Keep(RectArea(picture));
            if (areaZone) core.Keep(RectArea(Inset(picture, kEdgeSliver)));
        }
    }
    if (area.Empty()) {
        // Too small for its shape: its bounds, as when no shape could be made.
        area = RectArea(part == kTrapPartBackground && framed ? Inset(BoundsOf(item), w) : BoundsOf(item));
        if (area.Empty()) area = RectArea(BoundsOf(item));
        core = Area();
    }
    if (area.Empty()) return finish(AddBackgroundColor(a, kColorWhite, 0));

    // The items behind, nearest first. In an area zone a layer counts where
    // it reaches the zone's edge (one lying wholly inside is passed over);
    // in a band every layer that meets it counts. What a layer covers is
    // taken from what is left of the zone; what is left at the end meets
    // the paper.
    const auto counts = [&](const Area& layer) {
        if (!layer.Meets(area)) return false;
        return !areaZone || core.Empty() || layer.Leaves(core);
    };
    for (ItemRecord* behind = GetNextItem(item, false); behind && !area.Empty(); behind = GetNextItem(behind, false)) {
        if (behind->kind == kItemSpread || behind->kind == kItemGroup || (behind->flags & kSuppressPrintout)) continue;
        FixedRect b{};
        GetItemBounds(behind, &b, true, 0);
        if (!IntersectFixedRects(b, area.Bounds(), nullptr)) continue;
        const bool line = ShapeInMask(behind->shape, kLineShapeMask);
        const bool framedBehind = behind->frameWidth > 0 && (line || HasBoxFrame(behind));
        if (framedBehind) {
            DashStyleRecord other{};
            const bool otherStyled = StyleOf(behind, &other);
            const bool gapsColoured = otherStyled && other.count >= 2 && !(behind->lineFlags & kGapColorNone);
            const bool frameNone = behind->lineFlags & kLineColorNone;
            if (!frameNone || gapsColoured) {
                const Area frame = line ? ShapeAt(behind, 0) : Ring(behind, 0, behind->frameWidth);
                if (counts(frame)) {
                    if (!frameNone)
                        a = AddBackgroundColor(a, behind->frameColor, static_cast<Fixed>(behind->frameShade));
                    if (gapsColoured) a = AddBackgroundColor(a, GetLineGapColor(behind), GetLineGapShade(behind));
                    // A frame or line wide enough and without open gaps
                    // hides what lies under it.
                    const bool solid =
                        !(otherStyled && other.count >= 2) && (line || behind->frameKind != kFrameKindBitmap);
                    if (behind->frameWidth >= limits.coveringFrameWidth && !frameNone &&
                        (solid || !(behind->lineFlags & kGapColorNone)))
                        area.Remove(frame);
                }
            }
        }
        // A picture behind shows its colour where it is one-colour (a grey
        // one also the box's colour, or the paper, through its light
        // parts), else no single colour; it hides what lies under it unless
        // it is a one-bit picture, whose white parts let it show.
        PictureBoxRecord* pictureBox = AsPictureBox(behind);
        FixedRect pictureRect{};
        if (!limits.ignorePicturesBehind && pictureBox && !area.Empty() &&
            !(pictureBox->pictureFlags & (kPictureNotDrawn | kPictureNoPrint)) && PictureArea(behind, &pictureRect)) {
            Area shown = ShapeAt(behind, HasFrame(behind) ? behind->frameWidth : 0);
            shown.Keep(RectArea(pictureRect));
            if (counts(shown)) {
                const std::uint16_t kind = PictureColorKind(behind);
                const bool boxless = behind->flags & kTransparentBackground;
                if (kind == 1 || kind == 2) {
                    const ColorId colour = GetPictureColor(pictureBox);
                    if (boxless || colour != behind->backgroundColor)
                        a = AddBackgroundColor(a, colour, GetPictureField(pictureBox, picture_fields::kShade));
                    if (kind == 2)
                        a = boxless ? AddBackgroundColor(a, kColorWhite, 0) : AddItemBackgroundColors(behind, a);
                } else {
                    a = AddBackgroundColor(a, kUnknownColor, 0);
                }
                if (kind != 1) area.Remove(shown);
            }
        }
        // Text behind is of no single colour: its box's content area (a
        // text path's bounds, which hold its text) where it meets the zone.
        const bool textBehind = behind->kind == kItemTextBox && HoldsText(behind);
        if (!limits.ignoreTextBehind && textBehind && part != kTrapPartText && !area.Empty()) {
            const Area text = line ? RectArea(b) : ShapeAt(behind, HasFrame(behind) ? behind->frameWidth : 0);
            if (counts(text)) a = AddBackgroundColor(a, kUnknownColor, 0);
        }
        if (!line && !(behind->flags & kTransparentBackground) && !area.Empty()) {
            const Area inside = ShapeAt(behind, HasFrame(behind) ? behind->frameWidth : 0);
            if (counts(inside)) {
                // Text with nothing of its own under it and no runaround to
                // keep the text behind away may stand on that text.
                const bool onText = part == kTrapPartText &&
                                    ((item->flags & kTransparentBackground) || lineItem) &&
                                    item->runaroundType == 0 && textBehind;
                a = onText ? AddBackgroundColor(a, kUnknownColor, 0) : AddItemBackgroundColors(behind, a);
                area.Remove(inside);
            }
        }
        if ((gState.flags & kTrapIndeterminateMet) ||
            (part == kTrapPartText && IsChoke(a) && !(gState.flags & kTrapChokeAllowed)) ||
            (overridePresent && (gState.flags & kTrapSeveralBackgrounds)))
            return finish(a);
    }
    if (!area.Empty()) a = AddBackgroundColor(a, kColorWhite, 0);
    return finish(a);
}

}  // namespace

// ---- per part ----------------------------------------------------------------------

TrapValue GetItemTrapOverride(ItemRecord* item, std::uint16_t part, std::uint16_t* code) {
    const TrappingPreferences prefs = GetTrappingPreferences();
    switch (*code) {
        case 1: return kTrapOverprint;
        case 2: return 0;
        case 3: return prefs.autoAmount;
        case 4: return prefs.autoAmount == kTrapOverprint ? kTrapOverprint : -prefs.autoAmount;
        case 5: {
            if (part == kTrapPartText) return CurrentTextFormats.character.attributes.trapValue;
            Fixed value = 0;
            const std::int16_t slot = CustomSlot(part);
            if (slot >= 0 && ReadCustomTrapData(slot, item, &value)) return value;
            return 0;
        }
        default:
            // Codes 6 and 7 belong to modules; none answers them here.
            *code = 0;
            return 0;
    }
}

TrapValue GetItemPartTrap(ItemRecord* item, std::uint16_t part) {
    std::uint16_t code = ItemTrapCode(item, part);
    const bool blended = part == kTrapPartBackground && GetItemBlend(item, nullptr);
    TrapValue value = 0;
    if (part == kTrapPartPicture) {
        if (gState.objectColor != kUnknownColor && code == 0) {
            const TrapValue found = FindBackgroundColors(item, part, false);
            if (found == kTrapOverprint) value = found;
        }
        gState.flags &= ~kTrapPlateAdjustable;
    } else {
        value = FindBackgroundColors(item, part, code != 0);
    }
    if (blended && !(gState.flags & kTrapSpreadUnderFrame)) {
        value = 0;
        gState.flags &= ~kTrapPlateAdjustable;
    }
    if (code == 0) return value;
    const TrapValue found = value;
    const TrapValue override = GetItemTrapOverride(item, part, &code);
    if (code == 0) return found;
    if ((part == kTrapPartBackground && blended) || part == kTrapPartPicture)
        return override == kTrapOverprint ? kTrapOverprint : 0;
    if (part == kTrapPartText && IsChoke(override)) {
        const bool recordedPaper =
            gState.backgroundColor != kUnknownColor &&
            IsColorLight(List(), gState.backgroundColor, gState.backgroundShade, false);
        if ((gState.flags & (kTrapSeveralBackgrounds | kTrapUnknownMet)) ||
            ((gState.flags & kTrapWhiteMet) && !recordedPaper))
            gState.flags &= ~kTrapChokeAllowed;
    }
    return override;
}

TrapValue ComputeItemTrap(ItemRecord* item, std::uint16_t part, std::uint16_t mode, std::uint16_t* overprint) {
    if (overprint) *overprint = 0;
    if (!item || part > kTrapPartLineMiddle) return 0;
    const bool query = mode & kTrapModeQuery;
    PrintSettingsRecord* settings = PrintSettings();
    const std::uint32_t savedJobFlags = settings ? settings->jobFlags : 0;
    if (query && settings) settings->jobFlags &= ~kJobSeparations;

    const TrappingPreferences prefs = GetTrappingPreferences();
    const std::uint16_t lineIndex = gState.lineIndex;
    gState = TrapState{};
    gState.lineIndex = lineIndex;
    gState.flags = kTrapAutomatic | kTrapChokeAllowed | kTrapPlateAdjustable | kTrapSecondCondition;
    if (prefs.flags & kPrefKnockoutAll) gState.flags |= kTrapKnockoutAll;
    if (!(prefs.flags & kPrefAbsolute)) gState.flags |= kTrapProportional;
    if (prefs.flags & kPrefProcess) gState.flags |= kTrapProcessTrapping;
    LoadPartColor(item, part);

    const bool separations = Separations();
    bool compute = false;
    if (gState.flags & kTrapKnockoutAll) compute = false;
    else if (query) compute = true;
    else if (PostScriptOutput())
        compute = separations || (ColourOutput() && (DeviceLevel() != 0 || (mode & kTrapModeCompositeValue)));

    TrapValue value = 0;
    std::uint16_t over = 0;
    if (compute) {
        if (gState.objectColor != kUnknownColor && GetColorAttribute(List(), gState.objectColor, 104) != 0) {
            gState.flags &= ~(kTrapProportional | kTrapProcessTrapping);
            gState.backgroundColor = kOwnColorUnknown;
        } else {
            value = AdjustTrapForPlate(item, part, GetItemPartTrap(item, part), &over);
        }
    }
    if (!query && !separations) {
        if ((mode & kTrapModeWriteState) && PostScriptOutput()) WriteTrapStateOperators(over != 0, value);
        if (mode & kTrapModeCompositeValue) {
            if (overprint) *overprint = over;
        } else {
            value = 0;
        }
    } else {
        if (overprint) *overprint = over;
        if (part == kTrapPartText && value < 0 && !(gState.flags & kTrapChokeAllowed)) {
            value = 0;
            if (!(gState.flags & kTrapUnknownMet)) gState.flags |= kTrapSeveralBackgrounds;
        }
    }
    gState.value = value;
    if (query && settings) settings->jobFlags = savedJobFlags;
    return value;
}

// ---- composite operators -------------------------------------------------------------

void WriteTrapStateOperators(bool overprint, Fixed width) {
    if (!PostScriptOutput() || Separations() || !ColourOutput() || DeviceLevel() == 0) return;
    const bool level2 = DeviceLevel() == 2;
    if (gWrittenWidth == kNothingWritten) {
        gWrittenOverprint = overprint;
        WritePsOperator(800, overprint ? 72 : 74, kPsLineAfter);
        if (level2) {
            gWrittenWidth = width;
            WritePsFixed(width, 2);
            WritePsOperator(800, 59, kPsLineAfter);
        }
        return;
    }
    if (overprint) {
        if (!gWrittenOverprint) {
            WritePsOperator(800, 72, kPsLineAfter);
            gWrittenOverprint = true;
        }
        if (gWrittenWidth != 0 && level2) {
            WritePsOperator(800, 73, kPsLineAfter);
            gWrittenWidth = 0;
        }
        return;
    }
    if (gWrittenOverprint) {
        WritePsOperator(800, 74, kPsLineAfter);
        gWrittenOverprint = false;
    }
    if (width != gWrittenWidth && level2) {
        gWrittenWidth = width;
        WritePsFixed(width, 2);
        WritePsOperator(800, 59, kPsLineAfter);
    }
}

void ResetTrapOperatorState() {
    gWrittenOverprint = false;
    gWrittenWidth = kNothingWritten;
}

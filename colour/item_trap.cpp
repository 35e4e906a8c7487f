#include "colour/item_trap.h"

#include <algorithm>
#include <array>
#include <compare>
#include <unordered_map>
#include <vector>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "colour/blends.h"
#include "colour/builtin_models.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_models.h"
#include "colour/colour_output.h"
#include "colour/colour_tagged.h"
#include "colour/default_colours.h"
#include "colour/print_settings.h"
#include "colour/trap_specs.h"
#include "colour/value_conversion.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/paths/rect_answers.h"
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
#include "text/font_measure.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "text/composed_lines.h"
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
bool StyleOfNow(const ItemRecord* item, DashStyleRecord* style) {
    *style = DashStyleRecord{};
    if (item->frameKind == kFrameKindBitmap && !ShapeInMask(item->shape, kLineShapeMask)) return false;
    return GetItemStyleRecord(item, style);
}
bool StyleOf(const ItemRecord* item, DashStyleRecord* style);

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
        case kTrapPartPicture:
            if (const PictureBoxRecord* box = AsPictureBox(const_cast<ItemRecord*>(item)))
                return box->pictureTrapCode & 7;
            return 0;
        default: return 0;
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
// `blended`: whether the part is a blended background.
void LoadPartColor(ItemRecord* item, std::uint16_t part, bool blended) {
    switch (part) {
        case kTrapPartBackground:
            if (blended) {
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
    // The path, which the area no longer owns.
    Handle Release() {
        const Handle path = path_;
        path_ = kNoHandle;
        return path;
    }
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
    // Joins the other area to this one (taking it when this one is empty).
    void Add(Area&& other) {
        if (other.Empty()) return;
        if (Empty()) {
            *this = std::move(other);
            return;
        }
        PathUnion(path_, other.path_, path_);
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

// Whether a box's shape at the inset leaves nothing (a line's never).
bool InsetLeavesNothing(ItemRecord* item, Fixed inset) {
    if (ShapeInMask(item->shape, kLineShapeMask)) return false;
    FixedRect r{};
    GetItemBounds(item, &r, false, 0);
    return r.right - r.left <= 2 * inset || r.bottom - r.top <= 2 * inset;
}

// A rectangle box that stands on the page as it is (no transform, not even
// a move): its outline at an inset is the path of its shape's rectangle
// inset, which `rect` receives. False for any other item.
bool PlainRectangleAt(ItemRecord* item, Fixed inset, FixedRect* rect) {
    if (item->shape != kShapeRectangle || GetItemTransform(item)->kind != kTransformIdentity) return false;
    GetItemShapeRect(item, rect, false);
    if (inset != 0) InsetFixedRect(*rect, inset, inset);
    return true;
}

// The item's shape on the page, inset (a line: its stroked outline); empty
// where the inset leaves nothing.
Area ShapeAt(ItemRecord* item, Fixed inset) {
    if (InsetLeavesNothing(item, inset)) return Area();
    if (FixedRect r; PlainRectangleAt(item, inset, &r)) return RectArea(r);
    Area area(MakeItemOutlinePath(item, ShapeInMask(item->shape, kLineShapeMask) ? 0 : inset, kOutlineTransformed, 0,
                                  inset == 0));
    if (!Proper(area.Bounds())) return Area();
    return area;
}

// The band of a box's shape between two insets. Where both edges are
// rectangles, `sides` (when given) receives the band's four sides.
Area Ring(ItemRecord* item, Fixed from, Fixed to, std::vector<FixedRect>* sides = nullptr) {
    // A plain rectangle's band made from its edges' rectangles, without
    // their paths, where that answers.
    if (FixedRect o, i; PlainRectangleAt(item, from, &o) && PlainRectangleAt(item, to, &i)) {
        const bool outer = !InsetLeavesNothing(item, from) && Proper(o);
        const bool inner = outer && !InsetLeavesNothing(item, to) && Proper(i);
        if (!outer) return Area();
        if (!inner) return RectArea(o);
        Area ring(NewEmptyPath());
        const int left = ring.path() != kNoHandle ? RectLessRect(o, i, ring.path()) : -1;
        if (left >= 0) {
            if (sides)
                *sides = {{o.top, o.left, i.top, o.right},
                          {i.bottom, o.left, o.bottom, o.right},
                          {o.top, o.left, o.bottom, i.left},
                          {o.top, i.right, o.bottom, o.right}};
            return left ? std::move(ring) : Area();
        }
    }
    Area ring = ShapeAt(item, from);
    const Area inner = ShapeAt(item, to);
    if (sides && !ring.Empty() && !inner.Empty() && IsPathRectangle(ring.path()) && IsPathRectangle(inner.path())) {
        const FixedRect o = ring.Bounds(), i = inner.Bounds();
        *sides = {{o.top, o.left, i.top, o.right},
                  {i.bottom, o.left, o.bottom, o.right},
                  {o.top, o.left, o.bottom, i.left},
                  {o.top, i.right, o.bottom, o.right}};
    }
    ring.Remove(inner);
    return ring;
}

// A part's zone, and for an area zone its core: the zone less a sliver along
// its edge, which a layer that reaches the edge leaves.
constexpr Fixed kEdgeSliver = 0x400;  // 1/64 pt

// Whether the outer area less the hole has the outer area's bounds and is
// not empty: both rectangles, the hole held by the outer one well beyond
// the set operations' tolerance (a hole punched in it, or nothing taken).
bool RectHoleKeepsBounds(const FixedRect& o, const FixedRect& h) {
    constexpr Fixed kWellInside = 0x100;
    return std::int64_t{o.left} + kWellInside <= h.left && std::int64_t{o.top} + kWellInside <= h.top &&
           std::int64_t{h.right} + kWellInside <= o.right && std::int64_t{h.bottom} + kWellInside <= o.bottom;
}
bool HoleKeepsBounds(const Area& outer, const Area& hole) {
    if (outer.Empty() || hole.Empty() || !IsPathRectangle(outer.path()) || !IsPathRectangle(hole.path())) return false;
    return RectHoleKeepsBounds(outer.Bounds(), hole.Bounds());
}

// A plain rectangle's shape at the inset (ShapeAt's RectArea) as its
// rectangle, where it holds some area; false for any other item.
bool PlainRectangleShapeAt(ItemRecord* item, Fixed inset, FixedRect* rect) {
    return !InsetLeavesNothing(item, inset) && PlainRectangleAt(item, inset, rect) && Proper(*rect);
}

}  // namespace

namespace {
class SearchColours;
TrapValue AddBackgroundColorWith(TrapValue a, ColorId c, Fixed s, SearchColours* colours);
TrapValue AddItemBackgroundColorsWith(ItemRecord* item, TrapValue a, SearchColours* colours) {
    if (gState.flags & kTrapIndeterminateMet) return a;
    a = AddBackgroundColorWith(a, item->backgroundColor, static_cast<Fixed>(item->backgroundShade), colours);
    BlendAttachment blend{};
    if (!(gState.flags & kTrapIndeterminateMet) && GetItemBlend(item, &blend))
        a = AddBackgroundColorWith(a, blend.secondColor, blend.secondShade, colours);
    return a;
}
}  // namespace

TrapValue AddItemBackgroundColors(ItemRecord* item, TrapValue a) { return AddItemBackgroundColorsWith(item, a, nullptr); }

// ---- plates ------------------------------------------------------------------------

namespace {

// Separated colours split into this model's inks; the plates of its inks
// are the process plates.
constexpr std::uint32_t kSplitPurpose = kPurposeSeparation | kPurposeProcessDevice;

// A colour split into the inks of the output process model.
struct InkSplit {
    FourCharCode model = 0;
    std::int32_t count = 0;  // at most 8
    std::uint16_t inks[8] = {};
};

std::int16_t CurrentPlate() { return GetColorPrintState().plate; }

// Answers remembered while a print job holds its trap caches (its colours
// and settings cannot change then), for output only.
struct RememberedInks {
    bool found;
    InkSplit split;
};
// The area a text box's lines take, as the search behind made it, with what
// it was made from.
struct KeptTextLines {
    std::vector<FixedRect> rects;
    FixedRect frame{};
    bool transformed = false;
    TransformRecord transform{};
    Area area;
    // The lines' rectangles on the page, whose union the area is, when the
    // text is at most moved (else none).
    std::vector<FixedRect> pageRects;
    bool rectsOnPage = false;
    std::uint32_t checkedPage = 0;  // the page whose writing last checked them
};
// A box's frame as the search behind made it (the ring and, for a
// rectangular one, its four sides), with what it was made from.
// Whether a kept area is empty, and its bounds (Area::Empty, Area::Bounds).
struct LayerFacts {
    bool empty = true;
    FixedRect bounds{};
};
struct KeptFrameRing {
    FixedRect bounds{};
    Fixed width = 0;
    std::uint8_t shape = 0;
    Area ring;
    LayerFacts facts;
    std::vector<FixedRect> sides;
};
// An item's shape at an inset as the search behind made it.
struct KeptShapeKey {
    const ItemRecord* item;
    Fixed inset;
    bool rectangle;
    bool operator==(const KeptShapeKey&) const = default;
};
struct KeptShapeKeyHash {
    std::size_t operator()(const KeptShapeKey& k) const {
        const std::uint64_t h = (reinterpret_cast<std::uintptr_t>(k.item) ^
                                 (std::uint64_t{static_cast<std::uint32_t>(k.inset)} << 1 | k.rectangle) << 32) *
                                0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};
struct KeptShape {
    bool made = false;
    FixedRect bounds{};
    std::uint8_t shape = 0;
    Area area;
    LayerFacts facts;
    std::vector<FixedRect> rects;
};
// The words a kept value is made from (a pair's value, see PairTrap).
struct PlateAdjustKey {
    std::array<std::uint32_t, 18> words{};
    bool operator==(const PlateAdjustKey&) const = default;
};
struct PlateAdjustKeyHash {
    // Word pairs weighed apart (the products do not wait on each other),
    // then mixed.
    std::size_t operator()(const PlateAdjustKey& k) const {
        std::uint64_t h = 0;
        for (std::size_t i = 0; i + 1 < k.words.size(); i += 2)
            h += (std::uint64_t{k.words[i]} << 32 | k.words[i + 1]) * (0x9E3779B97F4A7C15ull + 2 * i);
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};
// Values kept by their keys, the last asked of each hash's slot at hand in
// front of the map (most parts ask again what an earlier part asked).
template <typename Key, typename Hash, typename Value, std::size_t kFront>
class FrontedMemo {
public:
    const Value* Find(const Key& key) {
        Slot& slot = SlotOf(key);
        if (slot.used && slot.key == key) return &slot.value;
        const auto found = all_.find(key);
        if (found == all_.end()) return nullptr;
        slot = {true, key, found->second};
        return &slot.value;
    }
    void Put(const Key& key, const Value& value) {
        all_.emplace(key, value);
        SlotOf(key) = {true, key, value};
    }
    void clear() {
        all_.clear();
        for (Slot& slot : front_) slot.used = false;
    }

private:
    struct Slot {
        bool used = false;
        Key key{};
        Value value{};
    };
    Slot& SlotOf(const Key& key) { return front_[Hash{}(key) & (kFront - 1)]; }
    std::array<Slot, kFront> front_{};
    std::unordered_map<Key, Value, Hash> all_;
};
template <typename Value>
using WordsMemo = FrontedMemo<PlateAdjustKey, PlateAdjustKeyHash, Value, 128>;
struct PlateAdjustment {
    TrapValue value;
    std::uint16_t overprint;
    std::uint32_t flags;
};
// What a plate's answer is made from besides the part: the colour list, the
// output and the trapping preferences and limits, which stay the same
// through most jobs. Each distinct set the job meets is numbered, and an
// answer is kept by that number with the part's own words.
struct PlateTerms {
    std::array<std::uint32_t, 10> words{};
    bool operator==(const PlateTerms&) const = default;
};
struct PlateAnswerKey {
    std::uint32_t terms;
    std::uint32_t platePart;  // the plate in the high half, the part in the low
    std::uint32_t value;
    std::uint32_t objectColor, objectShade, backgroundColor, backgroundShade, flags;
    bool operator==(const PlateAnswerKey&) const = default;
};
struct PlateAnswerKeyHash {
    std::size_t operator()(const PlateAnswerKey& k) const {
        std::uint64_t h = (std::uint64_t{k.terms} << 32 | k.platePart) * 0x9E3779B97F4A7C15ull;
        h += (std::uint64_t{k.value} << 32 | k.objectColor) * 0xC2B2AE3D27D4EB4Full;
        h += (std::uint64_t{k.objectShade} << 32 | k.backgroundColor) * 0x165667B19E3779F9ull;
        h += (std::uint64_t{k.backgroundShade} << 32 | k.flags) * 0x27D4EB2F165667C5ull;
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};
// The plate answers of a job, with the numbered terms they were worked out
// under.
class PlateAnswers {
public:
    // The number of these terms in this job.
    std::uint32_t TermsNumber(const PlateTerms& terms) {
        if (last_ < terms_.size() && terms_[last_] == terms) return static_cast<std::uint32_t>(last_);
        last_ = static_cast<std::size_t>(std::find(terms_.begin(), terms_.end(), terms) - terms_.begin());
        if (last_ == terms_.size()) terms_.push_back(terms);
        return static_cast<std::uint32_t>(last_);
    }
    const PlateAdjustment* Find(const PlateAnswerKey& key) { return answers_.Find(key); }
    void Put(const PlateAnswerKey& key, const PlateAdjustment& value) { answers_.Put(key, value); }
    void clear() {
        answers_.clear();
        terms_.clear();
        last_ = 0;
    }

private:
    FrontedMemo<PlateAnswerKey, PlateAnswerKeyHash, PlateAdjustment, 256> answers_;
    std::vector<PlateTerms> terms_;
    std::size_t last_ = 0;
};
// A pair's value with what working it out did to the trap state's flags
// and the trap error word.
struct RememberedPair {
    TrapValue value;
    std::uint32_t setFlags;
    bool clearsAutomatic;
    bool readRecords;
    std::uint16_t trapError;
};
// What the search found of an item behind, the first time it looked at it
// in the job: its kept frame and inside, its frame style, whether it holds
// text.
struct BehindFacts {
    KeptFrameRing* ring = nullptr;
    KeptShape* stroke = nullptr;  // a line's
    KeptShape* inside = nullptr;
    const DashStyleRecord* style = nullptr;
    bool styled = false;
    std::int8_t holdsText = -1;
};
struct BehindList {
    bool made = false;
    std::vector<ItemRecord*> items;
    std::vector<FixedRect> bounds;
    std::vector<BehindFacts> facts;
    std::unordered_map<const ItemRecord*, std::size_t> at;
};
struct RememberedStyle {
    bool found;
    DashStyleRecord style;
};
// The pairs and papers the searches of a job ask, by their colours alone,
// for as long as the list and the preferences they were found with stay
// (each search compares those once). A slot holds the last asked of it.
struct SearchColourMemo {
    struct PairSlot {
        bool used = false;
        ColorId object = 0, c = 0;
        Fixed objectShade = 0, s = 0;
        RememberedPair pair{};
    };
    struct LightSlot {
        bool used = false;
        bool light = false;
        ColorId c = 0;
        Fixed s = 0;
    };
    static constexpr int kPairBits = 10, kLightBits = 6;
    bool known = false;
    std::array<std::uint32_t, 7> context{};
    std::array<PairSlot, std::size_t{1} << kPairBits> pairs{};
    std::array<LightSlot, std::size_t{1} << kLightBits> lights{};
    void clear() {
        known = false;
        for (PairSlot& slot : pairs) slot.used = false;
        for (LightSlot& slot : lights) slot.used = false;
    }
};
struct JobMemo {
    bool active = false;
    std::unordered_map<std::uint16_t, RememberedStyle> styles;
    std::unordered_map<const ItemRecord*, BehindList> behindLists;
    std::unordered_map<const ItemRecord*, KeptTextLines> textLines;
    std::unordered_map<const ItemRecord*, KeptFrameRing> frameRings;
    std::unordered_map<KeptShapeKey, KeptShape, KeptShapeKeyHash> shapes;
    std::unordered_map<ColourMemoKey, RememberedInks, ColourMemoKeyHash> inks;
    std::unordered_map<ColourMemoKey, std::int32_t, ColourMemoKeyHash> greys;
    std::unordered_map<ColourMemoKey, bool, ColourMemoKeyHash> richBlacks;
    std::unordered_map<ColourMemoKey, std::int32_t, ColourMemoKeyHash> plateComponents;
    std::unordered_map<ColourMemoKey, ColorId, ColourMemoKeyHash> processIds;
    // Whether each colour of a list is registration: unknown (-1), 0 or 1,
    // by colour id, for each list asked.
    struct Registrations {
        Handle list;
        std::vector<std::int8_t> known;
    };
    std::vector<Registrations> registrations;
    PlateAnswers plateAdjustments;
    WordsMemo<RememberedPair> pairs;
    SearchColourMemo searchColours;
    void Reset(bool on) {
        active = on;
        pairs.clear();
        searchColours.clear();
        styles.clear();
        behindLists.clear();
        processIds.clear();
        registrations.clear();
        plateAdjustments.clear();
        inks.clear();
        greys.clear();
        richBlacks.clear();
        plateComponents.clear();
        textLines.clear();
        frameRings.clear();
        shapes.clear();
        RememberPlateInks(on);
    }
};
JobMemo gMemo;

bool Remembering() { return gMemo.active && PostScriptOutput(); }

// The style of an item's frame is found by its style id in the document's
// list, which a job does not change: while a job remembers, each id's
// style is looked up once.
// The style where the job keeps it, else in `scratch`; `found` as StyleOf
// answers.
const DashStyleRecord* StyleRef(const ItemRecord* item, DashStyleRecord* scratch, bool* found) {
    if (!Remembering() || (item->frameKind == kFrameKindBitmap && !ShapeInMask(item->shape, kLineShapeMask))) {
        *found = StyleOfNow(item, scratch);
        return scratch;
    }
    auto kept = gMemo.styles.find(item->frameStyle);
    if (kept == gMemo.styles.end()) {
        const bool now = StyleOfNow(item, scratch);
        kept = gMemo.styles.emplace(item->frameStyle, RememberedStyle{now, *scratch}).first;
    }
    *found = kept->second.found;
    return &kept->second.style;
}
bool StyleOf(const ItemRecord* item, DashStyleRecord* style) {
    bool found = false;
    const DashStyleRecord* kept = StyleRef(item, style, &found);
    if (kept != style) *style = *kept;
    return found;
}

// A box's whole frame as a ring, with its sides where it is rectangular;
// kept for the job while a job remembers (its items do not change then).
// `scratch` holds them when they are not kept.
// `entry`, when given, holds the kept ring found for the item before in
// this job (or receives it).
const Area& FrameRingOf(ItemRecord* item, Area* scratch, std::vector<FixedRect>* scratchSides,
                        const std::vector<FixedRect>** sides, const LayerFacts** keptBounds,
                        KeptFrameRing** entry = nullptr) {
    *keptBounds = nullptr;
    if (!Remembering()) {
        scratchSides->clear();
        *scratch = Ring(item, 0, item->frameWidth, scratchSides);
        *sides = scratchSides;
        return *scratch;
    }
    if (entry && *entry) {
        *sides = &(*entry)->sides;
        *keptBounds = &(*entry)->facts;
        return (*entry)->ring;
    }
    const FixedRect bounds = BoundsOf(item);
    KeptFrameRing& kept = gMemo.frameRings[item];
    if (!(kept.bounds == bounds) || kept.width != item->frameWidth || kept.shape != item->shape || kept.ring.Empty()) {
        kept.sides.clear();
        kept.ring = Ring(item, 0, item->frameWidth, &kept.sides);
        kept.bounds = bounds;
        kept.width = item->frameWidth;
        kept.shape = item->shape;
        kept.facts = {kept.ring.Empty(), kept.ring.Bounds()};
    }
    if (entry) *entry = &kept;
    *sides = &kept.sides;
    *keptBounds = &kept.facts;
    return kept.ring;
}

// The item's shape at an inset (ShapeAt) with, when `rectangle` asks and it
// is a rectangle, that rectangle; kept for the job like the frame rings.
const Area& KeptShapeOf(ItemRecord* item, Fixed inset, bool rectangle, Area* scratch,
                        std::vector<FixedRect>* scratchRects, const std::vector<FixedRect>** rects,
                        const LayerFacts** keptBounds, KeptShape** entry = nullptr) {
    const auto make = [&](Area* area, std::vector<FixedRect>* held) {
        *area = ShapeAt(item, inset);
        held->clear();
        if (rectangle && !area->Empty() && IsPathRectangle(area->path())) held->push_back(area->Bounds());
    };
    *keptBounds = nullptr;
    *rects = scratchRects;
    if (!Remembering()) {
        make(scratch, scratchRects);
        return *scratch;
    }
    if (entry && *entry) {
        *rects = &(*entry)->rects;
        *keptBounds = &(*entry)->facts;
        return (*entry)->area;
    }
    const FixedRect bounds = BoundsOf(item);
    KeptShape& kept = gMemo.shapes[{item, inset, rectangle}];
    if (!kept.made || !(kept.bounds == bounds) || kept.shape != item->shape) {
        make(&kept.area, &kept.rects);
        kept.made = true;
        kept.bounds = bounds;
        kept.shape = item->shape;
        kept.facts = {kept.area.Empty(), kept.area.Bounds()};
    }
    if (entry) *entry = &kept;
    *rects = &kept.rects;
    *keptBounds = &kept.facts;
    return kept.area;
}

// MapProcessColorId, remembered while a job remembers.
ColorId ProcessColorIdOf(Handle list, ColorId id) {
    if (!Remembering()) return MapProcessColorId(list, id);
    const ColourMemoKey key{list, id, 0, 0};
    if (const auto found = gMemo.processIds.find(key); found != gMemo.processIds.end()) return found->second;
    const ColorId mapped = MapProcessColorId(list, id);
    gMemo.processIds.emplace(key, mapped);
    return mapped;
}

// The component of a plate in the model; -1 when the plate is none of its
// inks. The plate may be named by a default colour's id or by the list's
// own process ink.
std::int32_t PlateComponentOf(Handle list, FourCharCode model, std::int16_t plate) {
    const ColourMemoKey key{list, static_cast<std::uint16_t>(plate), 0, model};
    if (Remembering())
        if (const auto found = gMemo.plateComponents.find(key); found != gMemo.plateComponents.end())
            return found->second;
    const ColorId id = static_cast<ColorId>(plate);
    std::int32_t k = GetPlateComponent(list, ProcessColorIdOf(list, id), model);
    if (k < 0) k = GetPlateComponent(list, id, model);
    if (Remembering()) gMemo.plateComponents.emplace(key, k);
    return k;
}

bool IsProcessPlate() { return PlateComponentOf(List(), GetSeparationModel(kSplitPurpose), CurrentPlate()) >= 0; }

// The inks (0 to 0xFFFF) of a colour that separates into the process inks
// alone; false for spot and Multi-Ink colours and for colours the engine
// does not know.

bool SplitIntoProcessInks(Handle list, ColorId id, Fixed shade, InkSplit* split);

bool ProcessInks(Handle list, ColorId id, Fixed shade, InkSplit* split) {
    if (!Remembering()) return SplitIntoProcessInks(list, id, shade, split);
    const ColourMemoKey key{list, id, shade, 0};
    if (const auto found = gMemo.inks.find(key); found != gMemo.inks.end()) {
        *split = found->second.split;
        return found->second.found;
    }
    const bool found = SplitIntoProcessInks(list, id, shade, split);
    gMemo.inks.emplace(key, RememberedInks{found, *split});
    return found;
}

bool SplitIntoProcessInks(Handle list, ColorId id, Fixed shade, InkSplit* split) {
    *split = InkSplit{};
    if (id == kUnknownColor || id == kOwnColorUnknown || GetColorKind(list, id) == kColorKindMultiInk) return false;
    FourCharCode model = 0;
    std::uint16_t c[8] = {};
    Handle spots = AllocateHandleClear(16);
    GetColorForOutput(list, id, shade, kSplitPurpose, kCompositePlate, &model, c, spots);
    std::int16_t spotCount = 0;
    if (spots != kNoHandle && GetHandleSize(spots) >= 2) std::memcpy(&spotCount, DerefHandleAs<std::uint8_t>(spots), 2);
    DisposeHandleAndClear(&spots);
    if (model == 0 || model != GetSeparationModel(kSplitPurpose) || spotCount != 0) return false;
    split->model = model;
    split->count = std::clamp<std::int32_t>(GetModelComponentCount(model), 0, 8);
    std::copy(c, c + split->count, split->inks);
    return split->count > 0;
}

std::uint16_t InkAmountOnPlate(Handle list, const InkSplit& split, std::int16_t plate) {
    const std::int32_t k = PlateComponentOf(list, split.model, plate);
    return k >= 0 && k < split.count ? split.inks[k] : 0;
}

// The key component of the output process model: Black of CMYK, the one
// ink of grey; -1 for a model without a key ink, whose colours are never
// rich blacks.
std::int32_t KeyComponent(FourCharCode model) {
    if (model == kModelCmyk) return 3;
    if (model == kModelGray) return 0;
    return -1;
}

bool OnPlate(Handle list, ColorId ink) {
    if (ink == kUnknownColor) return false;
    const ColorId plate = static_cast<ColorId>(CurrentPlate());
    return plate == ink || ProcessColorIdOf(list, plate) == ink;
}

// How much ink a darkness stands for: 0 for paper to 0xFFFF for full ink.
std::uint16_t InkFraction(Fixed darkness) {
    const Fixed lightness = FixedDivide(FixedDivide(kFixedOne, darkness) - 0x66E, 0xF992);
    return static_cast<std::uint16_t>(-(lightness + (lightness < 0x8000 ? 1 : 0)));
}

}  // namespace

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

std::uint16_t GetPlateInkAmount(Handle list, ColorId color, Fixed shade, std::int16_t plate) {
    if (!list) list = List();
    InkSplit split;
    if (!ProcessInks(list, color, shade, &split)) return 0;
    return InkAmountOnPlate(list, split, plate);
}

// The plate's ink at the colour's amount of it (paper where it has none):
// the ink's stored darkness when it has one, else its grey value.
Fixed GetPlateDarkness(Handle list, ColorId color, Fixed shade, std::int16_t plate) {
    if (!list) list = List();
    std::uint32_t amount = GetPlateInkAmount(list, color, shade, plate);
    if (amount == 0) return kFixedOne;
    if (amount > 0x8000) ++amount;  // 0xFFFF stands for the full ink
    const ColorId ink = ProcessColorIdOf(list, static_cast<ColorId>(plate));
    return GetColorDarkness(list, ink, static_cast<Fixed>(amount));
}

ColorId GetKeyPlateInk(Handle list, ColorId) {
    if (!list) list = List();
    if (KeyComponent(GetSeparationModel(kSplitPurpose)) < 0) return kUnknownColor;
    return ProcessColorIdOf(list, kColorBlack);
}

// A process colour at full shade whose key ink reaches the Overprint Limit
// and that carries some other ink too.
namespace {
bool IsRichBlackColour(Handle list, ColorId id, Fixed shade);
}  // namespace

bool IsRichBlack(Handle list, ColorId id, Fixed shade) {
    if (!list) list = List();
    if (id == kUnknownColor || id == kOwnColorUnknown || shade != kFixedOne) return false;
    if (!Remembering()) return IsRichBlackColour(list, id, shade);
    // The answer follows the two limits as well as the colour.
    const TrappingPreferences prefs = GetTrappingPreferences();
    const ColourMemoKey key{list, id, prefs.overprintLimit, static_cast<std::uint32_t>(prefs.knockoutLimit)};
    if (const auto found = gMemo.richBlacks.find(key); found != gMemo.richBlacks.end()) return found->second;
    const bool rich = IsRichBlackColour(list, id, shade);
    gMemo.richBlacks.emplace(key, rich);
    return rich;
}

namespace {

bool IsRichBlackColour(Handle list, ColorId id, Fixed shade) {
    if (IsColorLight(list, id, shade, true) || GetColorAttribute(list, id, 2) == 0 ||
        GetColorKind(list, id) == kColorKindMultiInk)
        return false;
    InkSplit split;
    if (!ProcessInks(list, id, shade, &split)) return false;
    const std::int32_t key = KeyComponent(split.model);
    if (key < 0 || key >= split.count) return false;
    const Fixed limit = GetTrappingPreferences().overprintLimit;
    const std::uint16_t keyLimit = limit >= kFixedOne ? 0xFFFF : static_cast<std::uint16_t>(std::max<Fixed>(limit, 0));
    if (split.inks[key] < keyLimit) return false;
    for (std::int32_t i = 0; i < split.count; ++i)
        if (i != key && split.inks[i] != 0) return true;
    return false;
}

}  // namespace

// One colour has at least as much of every ink as the other.
bool InksDominate(Handle list, ColorId a, Fixed shadeA, ColorId b, Fixed shadeB) {
    if (!list) list = List();
    InkSplit x, y;
    if (!ProcessInks(list, a, shadeA, &x) || !ProcessInks(list, b, shadeB, &y)) return false;
    bool aCovers = true, bCovers = true;
    for (std::int32_t i = 0; i < std::min(x.count, y.count); ++i)
        aCovers &= x.inks[i] >= y.inks[i], bCovers &= y.inks[i] >= x.inks[i];
    return aCovers || bCovers;
}

// Process trapping stays on only between two process colours of one
// background each.
void CheckProcessTrapping(Handle list) {
    if (!(gState.flags & kTrapProcessTrapping)) return;
    if (!list) list = List();
    InkSplit object, background;
    const bool applies = !(gState.flags & (kTrapSeveralBackgrounds | kTrapWhiteMet)) && gState.objectShade != 0 &&
                         gState.backgroundShade != 0 &&
                         ProcessInks(list, gState.objectColor, gState.objectShade, &object) &&
                         ProcessInks(list, gState.backgroundColor, gState.backgroundShade, &background);
    if (!applies) gState.flags &= ~kTrapProcessTrapping;
}

// The value for the plate being printed, and whether the part overprints
// there. Between two process colours (process trapping) each plate carries
// half the trap, the colour with more of that plate's ink growing into the
// other; a small object keeps it only against a background that much inkier
// (or lighter, for a choke) on that plate. Against a rich black the black's
// other inks are held back from its edge, so that they never show beyond
// the black ink when the plates are out of register.
namespace {
TrapValue AdjustTrapForPlateNow(ItemRecord* item, std::uint16_t part, TrapValue v, std::uint16_t* overprint);

// What one ask reads once for all its steps: whether the part is a blended
// background, whether the output is separated, the document's trapping
// preferences.
struct AskFacts {
    bool blended;
    bool separations;
    TrappingPreferences prefs;
};

// While a job remembers, each plate's answer is kept by everything it is
// made from: the part's colours and state, the plate and the preferences.
// A picture of unknown colour or a blended background reads the item too,
// and is worked out each time.
TrapValue AdjustTrapForPlateAsked(ItemRecord* item, std::uint16_t part, TrapValue v, std::uint16_t* overprint,
                                  const AskFacts& facts) {
    if (!Remembering() || (part == kTrapPartPicture && gState.objectColor == kUnknownColor) || facts.blended)
        return AdjustTrapForPlateNow(item, part, v, overprint);
    const TrappingPreferences& prefs = facts.prefs;
    const TrapLimits limits = GetTrapLimits();
    const ColorPrintState& print = GetColorPrintState();
    PlateTerms terms;
    terms.words = {static_cast<std::uint32_t>(List()),
                   (facts.separations ? 1u : 0u) | (print.printFlags & 0x8000 ? 2u : 0u) |
                       (print.convertMultiInkSpots ? 4u : 0u) | (limits.richBlackTrapping ? 8u : 0u),
                   static_cast<std::uint32_t>(prefs.overprintLimit),
                   static_cast<std::uint32_t>(prefs.knockoutLimit),
                   static_cast<std::uint32_t>(prefs.autoAmount),
                   static_cast<std::uint32_t>(prefs.indeterminate),
                   prefs.flags,
                   static_cast<std::uint32_t>(limits.smallSpreadRatio),
                   static_cast<std::uint32_t>(limits.smallChokeRatio),
                   static_cast<std::uint32_t>(limits.smallestProportionalTrap)};
    const PlateAnswerKey key{gMemo.plateAdjustments.TermsNumber(terms),
                             static_cast<std::uint32_t>(static_cast<std::uint16_t>(CurrentPlate())) << 16 | part,
                             static_cast<std::uint32_t>(v),
                             gState.objectColor,
                             static_cast<std::uint32_t>(gState.objectShade),
                             gState.backgroundColor,
                             static_cast<std::uint32_t>(gState.backgroundShade),
                             gState.flags};
    if (const PlateAdjustment* found = gMemo.plateAdjustments.Find(key)) {
        *overprint = found->overprint;
        gState.flags = found->flags;
        return found->value;
    }
    const TrapValue value = AdjustTrapForPlateNow(item, part, v, overprint);
    gMemo.plateAdjustments.Put(key, PlateAdjustment{value, *overprint, gState.flags});
    return value;
}

}  // namespace

TrapValue AdjustTrapForPlate(ItemRecord* item, std::uint16_t part, TrapValue v, std::uint16_t* overprint) {
    const AskFacts facts{part == kTrapPartBackground && GetItemBlend(item, nullptr), Separations(),
                         GetTrappingPreferences()};
    return AdjustTrapForPlateAsked(item, part, v, overprint, facts);
}

namespace {

TrapValue AdjustTrapForPlateNow(ItemRecord* item, std::uint16_t part, TrapValue v, std::uint16_t* overprint) {
    const Handle list = List();
    *overprint = 0;
    if (v == kTrapOverprint || v == kTrapNeutral) *overprint = 1, v = 0;
    CheckProcessTrapping(list);
    const bool adjustable = (gState.flags & kTrapPlateAdjustable) && (gState.flags & kTrapSecondCondition);
    const bool process = adjustable && (gState.flags & kTrapProcessTrapping);
    if (process) v = std::abs(v);
    const TrapLimits limits = GetTrapLimits();
    bool objectRich = false;
    if (adjustable && limits.richBlackTrapping) {
        objectRich = IsRichBlack(list, gState.objectColor, gState.objectShade);
        if (objectRich != IsRichBlack(list, gState.backgroundColor, gState.backgroundShade))
            gState.flags |= kTrapRichBlack;
    }
    if (!Separations()) return v;
    const bool prints = PartPrintsOnPlate(item, part);
    const TrappingPreferences prefs = GetTrappingPreferences();
    if (gState.flags & kTrapRichBlack) {
        const bool autoOverprints = prefs.autoAmount == kTrapOverprint;
        if (!objectRich) {
            const bool key = OnPlate(list, GetKeyPlateInk(list, gState.backgroundColor));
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
            return v;
        }
        const bool key = OnPlate(list, GetKeyPlateInk(list, gState.objectColor));
        if (*overprint == 0 && v != 0) {
            if ((v < 0 && key) || (v > 0 && !key)) v = 0;
        } else if (key) {
            *overprint = 0, v = 0;
        } else if (!autoOverprints) {
            *overprint = 0, v = -std::abs(prefs.autoAmount);
        }
        return v;
    }
    if (process && *overprint == 0 && v != 0) {
        if ((prefs.flags & kPrefAbsolute) &&
            InksDominate(list, gState.objectColor, gState.objectShade, gState.backgroundColor, gState.backgroundShade))
            return 0;
        const std::int16_t plate = CurrentPlate();
        const std::uint16_t ao = GetPlateInkAmount(list, gState.objectColor, gState.objectShade, plate);
        const std::uint16_t ab = GetPlateInkAmount(list, gState.backgroundColor, gState.backgroundShade, plate);
        if (!(prefs.flags & kPrefAbsolute) && (gState.flags & kTrapAutomatic)) {
            const Fixed difference = static_cast<Fixed>((static_cast<std::int64_t>(std::abs(ao - ab)) << 16) / 0xFFFF);
            v = prefs.autoAmount == kTrapOverprint ? 0 : FixedMultiply(prefs.autoAmount, difference);
        }
        v = std::abs(v) >> 1;
        if (ab == ao) return 0;
        v = ao < ab ? -v : v;
        if ((gState.flags & kTrapSmallObject) && v != 0) {
            if (v > 0) {
                const std::uint16_t fo =
                    InkFraction(GetPlateDarkness(list, gState.objectColor, gState.objectShade, plate));
                const std::uint16_t fb =
                    InkFraction(GetColorDarkness(list, gState.backgroundColor, gState.backgroundShade));
                if (fo == 0 || fb / fo < limits.smallSpreadRatio) v = 0;
            } else {
                const std::uint16_t fo = InkFraction(GetColorDarkness(list, gState.objectColor, gState.objectShade));
                const std::uint16_t fb =
                    InkFraction(GetPlateDarkness(list, gState.backgroundColor, gState.backgroundShade, plate));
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
        // A damaged record (wrong size, keys unlike its data, no trap value)
        // reads as the default.
        const std::uint16_t record =
            FindTrapRecord(list, object, background == kUnknownColor ? kTrapIndeterminate : background);
        TrapSpecData data{};
        if (record != 0 && ReadTrapRecord(list, record, &data)) value = data.value;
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

namespace {

// GetColorGreyValue of the colour (as a whole, on no plate).
std::int32_t GreyOf(Handle list, ColorId color, Fixed shade) {
    if (!Remembering()) return GetColorGreyValue(list, color, shade, 0);
    const ColourMemoKey key{list, color, shade, 0};
    if (const auto found = gMemo.greys.find(key); found != gMemo.greys.end()) return found->second;
    const std::int32_t grey = GetColorGreyValue(list, color, shade, 0);
    gMemo.greys.emplace(key, grey);
    return grey;
}

}  // namespace

bool IsColorLight(Handle list, ColorId color, Fixed shade, bool useKnockoutLimit) {
    if (color == kColorWhite) return true;
    // Neither an indeterminate nor an unknown own colour is ever paper.
    if (color == kUnknownColor || color == kOwnColorUnknown) return false;
    const Fixed limit = useKnockoutLimit ? GetTrappingPreferences().knockoutLimit : 0;
    const std::int32_t grey = GreyOf(list ? list : List(), color, shade);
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
    const std::int32_t g = GreyOf(list, color, shade);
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

namespace {

TrapValue PairTrapNow(Handle list, ColorId object, Fixed objectShade, ColorId background, Fixed backgroundShade,
                      bool withPairRecords, const TrappingPreferences& prefs);

// While a job remembers, a pair's value is kept by what it is made from:
// the colours, the list and the preferences (its trap records and colours
// stay as they are until the job ends). The pair as the job keeps it,
// worked out the first time it is asked.
RememberedPair RememberedPairOf(Handle list, ColorId object, Fixed objectShade, ColorId background,
                                Fixed backgroundShade, bool withPairRecords, const TrappingPreferences& prefs) {
    PlateAdjustKey key;
    key.words = {static_cast<std::uint32_t>(list),
                 object,
                 static_cast<std::uint32_t>(objectShade),
                 background,
                 static_cast<std::uint32_t>(backgroundShade),
                 withPairRecords ? 1u : 0u,
                 static_cast<std::uint32_t>(prefs.overprintLimit),
                 static_cast<std::uint32_t>(prefs.knockoutLimit),
                 static_cast<std::uint32_t>(prefs.autoAmount),
                 static_cast<std::uint32_t>(prefs.indeterminate),
                 prefs.flags,
                 static_cast<std::uint32_t>(GetTrapLimits().smallestProportionalTrap)};
    constexpr std::uint32_t kSetByPair = kTrapKnockoutLimitApplied | kTrapOverprintLimitApplied;
    if (const RememberedPair* found = gMemo.pairs.Find(key)) return *found;
    // Worked out from flags that hold only what the pair may change. The
    // error word, set to no code it can hold, tells whether the records
    // were read.
    const std::uint32_t flags = gState.flags;
    gState.flags = kTrapAutomatic;
    constexpr std::uint16_t kUntouched = 0xFFFF;
    const std::uint16_t error = SetTrapError(kUntouched);
    RememberedPair pair{};
    pair.value = PairTrapNow(list, object, objectShade, background, backgroundShade, withPairRecords, prefs);
    pair.setFlags = gState.flags & kSetByPair;
    pair.clearsAutomatic = !(gState.flags & kTrapAutomatic);
    pair.trapError = GetTrapError();
    pair.readRecords = pair.trapError != kUntouched;
    if (!pair.readRecords) SetTrapError(error);
    gState.flags = flags;
    gMemo.pairs.Put(key, pair);
    return pair;
}

// What working out the pair did, done again.
TrapValue ApplyPair(const RememberedPair& pair) {
    gState.flags |= pair.setFlags;
    if (pair.clearsAutomatic) gState.flags &= ~kTrapAutomatic;
    if (pair.readRecords) SetTrapError(pair.trapError);
    return pair.value;
}

TrapValue PairTrap(Handle list, ColorId object, Fixed objectShade, ColorId background, Fixed backgroundShade,
                   bool withPairRecords) {
    if (!list) list = List();
    const TrappingPreferences prefs = GetTrappingPreferences();
    if (!Remembering()) return PairTrapNow(list, object, objectShade, background, backgroundShade, withPairRecords, prefs);
    return ApplyPair(RememberedPairOf(list, object, objectShade, background, backgroundShade, withPairRecords, prefs));
}

TrapValue PairTrapNow(Handle list, ColorId object, Fixed objectShade, ColorId background, Fixed backgroundShade,
                      bool withPairRecords, const TrappingPreferences& prefs) {
    const TrapValue specified = object == kUnknownColor || !withPairRecords
                                    ? kTrapDefault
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

}  // namespace

TrapValue GetColorPairTrap(Handle list, ColorId object, Fixed objectShade, ColorId background, Fixed backgroundShade) {
    return PairTrap(list, object, objectShade, background, backgroundShade, true);
}

std::int32_t ComputeDefaultTrap(Handle list, ColorId object, Fixed objectShade, ColorId background,
                                Fixed backgroundShade) {
    const TrapState kept = gState;
    TrapValue value = PairTrap(list, object, objectShade, background, backgroundShade, false);
    gState = kept;
    // What merges as no trap still prints as an overprint between two colours.
    if (value == kTrapNeutral) value = kTrapOverprint;
    return value;
}

// ---- backgrounds -------------------------------------------------------------------

namespace {

// What the searches ask of the colours they meet: whether each is paper,
// and its pair with the object as the job keeps it. A search's colour
// list, preferences and object colour stay as they are while it runs;
// while a job remembers, the answers are kept with it (see
// SearchColourMemo).
class SearchColours {
public:
    // The trap limits the search has read (they too stay as they are).
    void Limits(const TrapLimits* limits) { limits_ = limits; }
    Handle list() {
        Ready();
        return list_;
    }
    bool IgnoresWhite() {
        Ready();
        return (remembering_ ? prefs_ : GetTrappingPreferences()).flags & kPrefIgnoreWhite;
    }
    bool Light(ColorId c, Fixed s) {
        Ready();
        if (!remembering_) return IsColorLight(list_, c, s, false);
        SearchColourMemo::LightSlot& slot = gMemo.searchColours.lights[Slot<SearchColourMemo::kLightBits>(c, s)];
        if (!slot.used || slot.c != c || slot.s != s) slot = {true, IsColorLight(list_, c, s, false), c, s};
        return slot.light;
    }
    TrapValue Pair(ColorId c, Fixed s) {
        Ready();
        const ColorId object = gState.objectColor;
        const Fixed objectShade = gState.objectShade;
        if (!remembering_) return GetColorPairTrap(list_, object, objectShade, c, s);
        SearchColourMemo::PairSlot& slot = gMemo.searchColours.pairs[Slot<SearchColourMemo::kPairBits>(c, s, object, objectShade)];
        if (!slot.used || slot.c != c || slot.s != s || slot.object != object || slot.objectShade != objectShade)
            slot = {true, object, c, objectShade, s, RememberedPairOf(list_, object, objectShade, c, s, true, prefs_)};
        return ApplyPair(slot.pair);
    }

private:
    // A slot of 2^bits by the colour and its shade (and another colour and
    // shade), mixed so that the top bits hold all of them.
    template <int bits>
    static std::size_t Slot(ColorId c, Fixed s, ColorId c2 = 0, Fixed s2 = 0) {
        std::uint64_t h = (std::uint64_t{c} << 32 | static_cast<std::uint32_t>(s)) * 0x9E3779B97F4A7C15ull +
                          (std::uint64_t{c2} << 32 | static_cast<std::uint32_t>(s2)) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(h >> (64 - bits));
    }
    void Ready() {
        if (ready_) return;
        ready_ = true;
        list_ = List();
        remembering_ = Remembering();
        if (!remembering_) return;
        prefs_ = GetTrappingPreferences();
        const std::array<std::uint32_t, 7> context = {static_cast<std::uint32_t>(list_),
                                                      static_cast<std::uint32_t>(prefs_.overprintLimit),
                                                      static_cast<std::uint32_t>(prefs_.knockoutLimit),
                                                      static_cast<std::uint32_t>(prefs_.autoAmount),
                                                      static_cast<std::uint32_t>(prefs_.indeterminate),
                                                      prefs_.flags,
                                                      static_cast<std::uint32_t>(
                                                          limits_ ? limits_->smallestProportionalTrap : GetTrapLimits().smallestProportionalTrap)};
        SearchColourMemo& memo = gMemo.searchColours;
        if (!memo.known || memo.context != context) {
            memo.clear();
            memo.known = true;
            memo.context = context;
        }
    }
    bool ready_ = false, remembering_ = false;
    const TrapLimits* limits_ = nullptr;
    Handle list_ = kNoHandle;
    TrappingPreferences prefs_;
};

TrapValue AddBackgroundColorWith(TrapValue a, ColorId c, Fixed s, SearchColours* colours) {
    const Handle list = colours ? colours->list() : List();
    const auto light = [&](ColorId x, Fixed shade) {
        return colours ? colours->Light(x, shade) : IsColorLight(list, x, shade, false);
    };
    const auto pair = [&](ColorId x, Fixed shade) {
        return colours ? colours->Pair(x, shade)
                       : GetColorPairTrap(list, gState.objectColor, gState.objectShade, x, shade);
    };
    const bool paper = c != kUnknownColor && light(c, s);
    const auto recordedPaper = [&] {
        return gState.backgroundColor != kUnknownColor && light(gState.backgroundColor, gState.backgroundShade);
    };
    if (c == kUnknownColor) {
        gState.flags |= kTrapUnknownMet;
    } else if (paper) {
        gState.flags |= kTrapWhiteMet;
        if (colours ? colours->IgnoresWhite() : (GetTrappingPreferences().flags & kPrefIgnoreWhite)) {
            if ((gState.flags & kTrapBackgroundRecorded) && IsChoke(a) && !recordedPaper())
                gState.flags &= ~kTrapChokeAllowed;
            return a;
        }
    }
    const TrapValue n = pair(c, s);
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
            v = pair(kUnknownColor, 0);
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

}  // namespace

TrapValue AddBackgroundColor(TrapValue a, ColorId c, Fixed s) { return AddBackgroundColorWith(a, c, s, nullptr); }

// ---- the trap caches of a print job ---------------------------------------------------

namespace {

// While a job prints, what the search behind found for each item part is
// kept per spread, so that the plates and pages of the spread do not repeat
// it. Text parts are told apart by the composed line and the colour of the
// character.
constexpr std::int32_t kSlotSize = static_cast<std::int32_t>(sizeof(TrapState));

// The spreads that hold a cache in this job.
std::vector<std::int16_t> gCachedSpreads;

Handle& SpreadCacheOf(SpreadRecord* spread) { return spread->trapCache; }

struct CacheHeader {
    std::uint32_t used;
    std::uint32_t free;
};

struct TextKey {
    std::uint16_t line, color;
    Fixed shade;
    bool operator==(const TextKey&) const = default;
};

std::vector<TextKey> FindTextKeys(ItemRecord* item);

// What a text box's keys are made from, but for the formats' own colours
// (which a print job cannot change): its story, lines and runs.
void TextKeyInputs(ItemRecord* item, std::vector<std::int32_t>* inputs) {
    inputs->clear();
    if (item->kind != kItemTextBox) return;
    TextBoxRecord* box = static_cast<TextBoxRecord*>(item);
    const Handle story = GetBoxStory(box);
    const StoryRecord* record = DerefStory(story);
    const LineRecord* lines = GetBoxLines(box);
    inputs->push_back(static_cast<std::int32_t>(story));
    if (!record || !lines) return;
    const TextRunEntry* runs = GetCharRuns(story);
    inputs->insert(inputs->end(), {GetStoryDocument(story), record->length, record->charRunCount, box->lineCount,
                                   box->firstCharOffset, runs ? 1 : 0});
    for (std::int32_t i = 0; i < box->lineCount; ++i) {
        inputs->push_back(lines[i].kind);
        inputs->push_back(lines[i].start);
    }
    for (std::int32_t r = 0; runs && r < record->charRunCount; ++r) {
        inputs->push_back(runs[r].format);
        inputs->push_back(runs[r].length);
    }
}

// A job's text keys, each with what it was made from.
struct RememberedTextKeys {
    std::vector<std::int32_t> inputs;
    std::vector<TextKey> keys;
    std::uint32_t checkedPage = 0;  // the page whose writing last checked them
};
std::unordered_map<const ItemRecord*, RememberedTextKeys> gTextKeys;
// Counts the pages a job writes: writing a page changes no box's text, so
// keys checked once in a page hold for the rest of it.
std::uint32_t gTextKeysPage = 1;
void ForgetBehindWalk();

// The distinct (line, colour, shade) of the characters a text box shows;
// while a job remembers, made again only when the box's lines or runs
// have changed (checked once a page).
const std::vector<TextKey>& TextKeysOf(ItemRecord* item) {
    // Only a text box has any.
    static const std::vector<TextKey> none;
    if (item->kind != kItemTextBox) return none;
    if (!Remembering()) {
        static std::vector<TextKey> found;
        found = FindTextKeys(item);
        return found;
    }
    RememberedTextKeys& kept = gTextKeys[item];
    if (kept.checkedPage == gTextKeysPage && !kept.inputs.empty()) return kept.keys;
    static std::vector<std::int32_t> inputs;
    TextKeyInputs(item, &inputs);
    if (kept.inputs.empty() || kept.inputs != inputs) {
        kept.keys = FindTextKeys(item);
        kept.inputs = inputs;
    }
    kept.checkedPage = gTextKeysPage;
    return kept.keys;
}

std::vector<TextKey> FindTextKeys(ItemRecord* item) {
    std::vector<TextKey> keys;
    if (item->kind != kItemTextBox) return keys;
    TextBoxRecord* box = static_cast<TextBoxRecord*>(item);
    const Handle story = GetBoxStory(box);
    const StoryRecord* record = DerefStory(story);
    const LineRecord* lines = GetBoxLines(box);
    if (!record || !lines) return keys;
    const TextRunEntry* runs = GetCharRuns(story);
    const std::int16_t document = GetStoryDocument(story);
    for (std::int32_t i = 0; i < box->lineCount; ++i) {
        if (lines[i].kind >= kLineSentinelBase) continue;
        const std::int32_t start = box->firstCharOffset + lines[i].start;
        std::int32_t end = record->length;
        for (std::int32_t k = i + 1; k < box->lineCount; ++k)
            if (lines[k].start >= 0 && lines[k].kind < kLineSentinelBase) {
                end = box->firstCharOffset + lines[k].start;
                break;
            }
        std::int32_t run = 0, runStart = 0;
        if (FindCharRunAt(story, std::min(start, std::max(0, record->length - 1)), &run, &runStart, true) < 0) continue;
        // Keys of other lines differ in their line: only this line's are
        // looked through.
        const auto lineKeys = static_cast<std::ptrdiff_t>(keys.size());
        for (; runs && run < record->charRunCount && runStart < std::max(end, start + 1); ++run) {
            CharFormatRecord format{};
            if (GetCharFormatRecord(document, runs[run].format, &format)) {
                const TextKey key{static_cast<std::uint16_t>(i), format.attributes.color, format.attributes.shade};
                if (std::find(keys.begin() + lineKeys, keys.end(), key) == keys.end()) keys.push_back(key);
            }
            runStart += runs[run].length;
        }
    }
    return keys;
}

bool IsLineItem(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }

// The number of slots of the item before its text slots, and the slot of a
// part among them (-1 when the item has none for it; text: the first text
// slot).
std::int32_t PlainSlotCount(ItemRecord* item) {
    if (IsLineItem(item)) return 3;
    std::int32_t n = item->frameWidth > 0 ? 6 : 1;
    if (PictureBoxRecord* box = AsPictureBox(item); box && box->content != kNoHandle) ++n;
    return n;
}

std::int32_t PartSlot(ItemRecord* item, std::uint16_t part) {
    if (part == kTrapPartText) return PlainSlotCount(item);
    if (IsLineItem(item)) {
        switch (part) {
            case kTrapPartLine: return 0;
            case kTrapPartLineMiddle: return 1;
            case kTrapPartGap: return 2;
            default: return -1;
        }
    }
    const bool framed = item->frameWidth > 0;
    switch (part) {
        case kTrapPartBackground: return 0;
        case kTrapPartFrameInside: return framed ? 1 : -1;
        case kTrapPartFrameMiddle: return framed ? 2 : -1;
        case kTrapPartFrameOutside: return framed ? 3 : -1;
        case kTrapPartGapInside: return framed ? 4 : -1;
        case kTrapPartGapOutside: return framed ? 5 : -1;
        case kTrapPartPicture: return AsPictureBox(item) && AsPictureBox(item)->content != kNoHandle ? (framed ? 6 : 1) : -1;
        default: return -1;
    }
}

bool HoldsCache(std::int16_t spreadIndex) {
    return std::find(gCachedSpreads.begin(), gCachedSpreads.end(), spreadIndex) != gCachedSpreads.end();
}

// Only the spreads this job gave a cache hold one: the field means nothing
// on any other.
// The last spread asked and its cache, until a cache is made or freed.
// Its items name their spread record: an item of the same record, seen in
// the same view, belongs to the same spread.
struct LastSpreadCache {
    std::int16_t index = -1;
    Handle cache = kNoHandle;
    ItemRef spread = kNoItem;
    bool masterView = false;
} gLastSpreadCache;

Handle CacheOfItem(const ItemRecord* item) {
    if (gCachedSpreads.empty() || item->kind == kItemModule) return kNoHandle;
    const bool masterView = CurrentDocument && CurrentDocument->masterView;
    if (item->spread != kNoItem && item->spread == gLastSpreadCache.spread &&
        masterView == gLastSpreadCache.masterView && gLastSpreadCache.cache != kNoHandle)
        return gLastSpreadCache.cache;
    const std::int16_t index = GetItemSpreadIndex(item);
    if (index == gLastSpreadCache.index && gLastSpreadCache.cache != kNoHandle) return gLastSpreadCache.cache;
    SpreadRecord* spread = HoldsCache(index) ? GetSpreadByIndex(index) : nullptr;
    const Handle cache = spread ? SpreadCacheOf(spread) : kNoHandle;
    gLastSpreadCache = {index, cache, item->spread, masterView};
    return cache;
}

// The item's slots, made on first use: the text slots carry their keys.
bool EnsureSlots(ItemRecord* item, Handle cache) {
    std::uint16_t& first = ItemTrapCacheSlot(item);
    if (first != 0) return true;
    const std::vector<TextKey>& keys = TextKeysOf(item);
    const std::int32_t count = PlainSlotCount(item) + static_cast<std::int32_t>(std::max<std::size_t>(keys.size(), item->kind == kItemTextBox ? 1 : 0));
    CacheHeader header{};
    std::memcpy(&header, DerefHandleAs<std::uint8_t>(cache), sizeof header);
    const std::uint32_t need = static_cast<std::uint32_t>(count * kSlotSize);
    if (header.free < need) {
        const std::int32_t grow = ((need - header.free + kTrapCacheStep - 1) / kTrapCacheStep) * kTrapCacheStep;
        const std::int32_t size = GetHandleSize(cache);
        if (!ResizeHandle(cache, size + grow)) return false;
        std::memset(DerefHandleAs<std::uint8_t>(cache) + size, 0, static_cast<std::size_t>(grow));
        header.free += static_cast<std::uint32_t>(grow);
    }
    const std::uint32_t number = (header.used - kTrapCacheHeaderSize) / kSlotSize + 1;
    if (number > 0xFFFF) return false;  // no more slots can be named
    std::uint8_t* base = DerefHandleAs<std::uint8_t>(cache);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        TrapState slot{};
        slot.lineIndex = keys[k].line;
        slot.objectColor = keys[k].color;
        slot.objectShade = keys[k].shade;
        std::memcpy(base + header.used + (PlainSlotCount(item) + k) * kSlotSize, &slot, sizeof slot);
    }
    header.used += need;
    header.free -= need;
    std::memcpy(base, &header, sizeof header);
    first = static_cast<std::uint16_t>(number);
    return true;
}

// The item's first slot number (0 while it has none).
std::uint16_t FirstSlotOf(const ItemRecord* item) {
    std::uint16_t first;
    std::memcpy(&first, item->cacheWords + sizeof(ItemValueCaches), sizeof first);
    return first;
}

// The byte offset of the part's slot in the cache (its bytes at `base`,
// `size` of them); -1 for none.
std::int32_t SlotOffset(ItemRecord* item, std::uint16_t part, const std::uint8_t* base, std::int32_t size,
                        const TrapState& state) {
    std::int32_t slot = PartSlot(item, part);
    if (slot < 0) return -1;
    const std::int32_t first = kTrapCacheHeaderSize + (FirstSlotOf(item) - 1) * kSlotSize;
    if (part == kTrapPartText) {
        const std::vector<TextKey>& textKeys = TextKeysOf(item);
        const std::int32_t keys = std::max<std::int32_t>(1, static_cast<std::int32_t>(textKeys.size()));
        const auto holds = [&](std::int32_t k) {
            // The story may have gained lines since its slots were made.
            if (first + (slot + k + 1) * kSlotSize > size) return false;
            TrapState held{};
            std::memcpy(&held, base + first + (slot + k) * kSlotSize, sizeof held);
            return held.lineIndex == state.lineIndex && held.objectColor == state.objectColor &&
                   held.objectShade == state.objectShade;
        };
        // The keys run in line order and the slots were made from them: the
        // key's place names its slot unless the keys changed since. The slots
        // hold distinct keys, so the slot found there is the first to match.
        const TextKey wanted{state.lineIndex, static_cast<std::uint16_t>(state.objectColor), state.objectShade};
        std::int32_t at = -1;
        for (auto k = std::lower_bound(textKeys.begin(), textKeys.end(), wanted.line,
                                       [](const TextKey& key, std::uint16_t line) { return key.line < line; });
             k != textKeys.end() && k->line == wanted.line; ++k)
            if (*k == wanted) {
                at = static_cast<std::int32_t>(k - textKeys.begin());
                break;
            }
        if (at >= 0 && holds(at)) {
            slot += at;
        } else {
            for (std::int32_t k = 0; k < keys; ++k)
                if (holds(k)) {
                    slot += k;
                    break;
                }
        }
    }
    const std::int32_t offset = first + slot * kSlotSize;
    return offset + kSlotSize <= size ? offset : -1;
}

TrapValue SearchBackgroundColors(ItemRecord* item, std::uint16_t part, bool overridePresent);

}  // namespace

Handle GetSpreadTrapCache(std::int16_t spreadIndex) {
    SpreadRecord* spread = HoldsCache(spreadIndex) ? GetSpreadByIndex(spreadIndex) : nullptr;
    return spread ? SpreadCacheOf(spread) : kNoHandle;
}

std::uint16_t& ItemTrapCacheSlot(ItemRecord* item) {
    static_assert(sizeof(ItemValueCaches) + sizeof(std::uint16_t) <= sizeof(ItemRecord::cacheWords));
    return *reinterpret_cast<std::uint16_t*>(item->cacheWords + sizeof(ItemValueCaches));
}

void AllocSpreadTrapCache(std::int16_t spreadIndex) {
    ++gTextKeysPage;
    SpreadRecord* spread = GetSpreadByIndex(spreadIndex);
    if (!spread || HoldsCache(spreadIndex)) return;
    const Handle cache = AllocateHandleClear(kTrapCacheStep);
    if (cache == kNoHandle) return;  // the job prints without a cache
    if (gCachedSpreads.empty()) gMemo.Reset(true), gTextKeys.clear(), ForgetBehindWalk();
    gLastSpreadCache = {};
    const CacheHeader header{kTrapCacheHeaderSize, kTrapCacheStep - kTrapCacheHeaderSize};
    std::memcpy(DerefHandleAs<std::uint8_t>(cache), &header, sizeof header);
    SpreadCacheOf(spread) = cache;
    gCachedSpreads.push_back(spreadIndex);
    // A slot number left in an item (read from a file, or by a job that never
    // ended) names nothing in the new cache.
    for (ItemRecord* item = GetSpreadFirstItem(spreadIndex, false); item; item = GetNextItem(item, false))
        ItemTrapCacheSlot(item) = 0;
}

// After a page is sent: the handle keeps only what it uses.
void TrimSpreadTrapCache(std::int16_t spreadIndex) {
    ++gTextKeysPage;
    const Handle cache = GetSpreadTrapCache(spreadIndex);
    if (cache == kNoHandle) return;
    CacheHeader header{};
    std::memcpy(&header, DerefHandleAs<std::uint8_t>(cache), sizeof header);
    if (!ResizeHandle(cache, static_cast<std::int32_t>(header.used))) return;
    header.free = 0;
    std::memcpy(DerefHandleAs<std::uint8_t>(cache), &header, sizeof header);
}

namespace {
constexpr std::size_t kMaxJobEndHooks = 8;
void (*gJobEndHooks[kMaxJobEndHooks])() = {};
}  // namespace

bool TrapJobHoldsCaches() { return Remembering(); }
bool AddTrapJobEndHook(void (*hook)()) {
    if (!hook) return false;
    for (auto& slot : gJobEndHooks) {
        if (slot == hook) return true;
        if (!slot) {
            slot = hook;
            return true;
        }
    }
    return false;
}

void FreeTrapCaches() {
    for (const std::int16_t index : gCachedSpreads) {
        SpreadRecord* spread = GetSpreadByIndex(index);
        if (!spread) continue;
        DisposeHandleAndClear(&SpreadCacheOf(spread));
        for (ItemRecord* item = GetSpreadFirstItem(index, false); item; item = GetNextItem(item, false))
            ItemTrapCacheSlot(item) = 0;
    }
    gCachedSpreads.clear();
    gLastSpreadCache = {};
    gMemo.Reset(false);
    gTextKeys.clear();
    ForgetBehindWalk();
    for (const auto hook : gJobEndHooks)
        if (hook) hook();
}

bool LookUpTrapCache(ItemRecord* item, std::uint16_t part, TrapState* state) {
    const Handle cache = CacheOfItem(item);
    if (cache == kNoHandle || (FirstSlotOf(item) == 0 && !EnsureSlots(item, cache))) return false;
    std::int32_t size = 0;
    const auto* base = static_cast<const std::uint8_t*>(DerefHandleWithSize(cache, &size));
    const std::int32_t offset = SlotOffset(item, part, base, size, *state);
    if (offset < 0) return false;
    TrapState held{};
    std::memcpy(&held, base + offset, sizeof held);
    if (!(held.flags & kTrapCacheValid)) return false;
    held.flags &= ~kTrapCacheValid;
    *state = held;
    return true;
}

bool StoreTrapCache(ItemRecord* item, std::uint16_t part, const TrapState& state) {
    const Handle cache = CacheOfItem(item);
    if (cache == kNoHandle || (FirstSlotOf(item) == 0 && !EnsureSlots(item, cache))) return false;
    std::int32_t size = 0;
    auto* base = static_cast<std::uint8_t*>(DerefHandleWithSize(cache, &size));
    const std::int32_t offset = SlotOffset(item, part, base, size, state);
    if (offset < 0) return false;
    TrapState held = state;
    held.flags |= kTrapCacheValid;
    std::memcpy(base + offset, &held, sizeof held);
    return true;
}

// A part of a striped frame is as wide as the stripes or gaps it stands
// for: the inside part the innermost stripe, the outside part the
// outermost, the middle and the gaps what lies between them.
namespace {
// TestSmallFramePart with the frame's style (`styled` as StyleOf answers)
// and the small object size at hand.
void TestSmallFramePartWith(ItemRecord* item, std::uint16_t part, const DashStyleRecord& style, bool styled,
                            Fixed smallObjectSize) {
    Fixed w = item->frameWidth;
    // StyleOf gives no style for a bitmap frame.
    if (w > 0 && styled && style.kind == kStripeKind && style.count >= 2) {
        const Fixed first = style.segments[0], last = style.segments[style.count - 1];
        switch (part) {
            case kTrapPartFrameInside: w = FixedMultiply(w, last); break;
            case kTrapPartFrameOutside:
                w = FixedMultiply(w, first);
                if (w == 0) w = smallObjectSize;
                break;
            case kTrapPartGapOutside: break;
            default: {
                const Fixed between = FixedMultiply(w, kFixedOne - last - first);
                w = between > 0 ? between : FixedMultiply(w, last);
                break;
            }
        }
    }
    if (w > 0 && w <= smallObjectSize) gState.flags |= kTrapSmallObject;
    else gState.flags &= ~kTrapSmallObject;
}
}  // namespace

void TestSmallFramePart(ItemRecord* item, std::uint16_t part) {
    DashStyleRecord scratch;
    bool styled = false;
    const DashStyleRecord* style = item->frameWidth > 0 ? StyleRef(item, &scratch, &styled) : &scratch;
    TestSmallFramePartWith(item, part, *style, styled, GetTrapLimits().smallObjectSize);
}

namespace {

// The part whose colours behind the last ask took from the spread's cache.
struct CacheTaken {
    const ItemRecord* item = nullptr;
    std::uint16_t part = 0;
} gCacheTaken;

}  // namespace

TrapValue FindBackgroundColors(ItemRecord* item, std::uint16_t part, bool overridePresent) {
    if (LookUpTrapCache(item, part, &gState)) {
        gCacheTaken = {item, part};
        return gState.value;
    }
    const TrapValue value = SearchBackgroundColors(item, part, overridePresent);
    StoreTrapCache(item, part, gState);
    return value;
}

bool TrapAskTookSpreadCache(const ItemRecord* item, std::uint16_t part) {
    return item && gCacheTaken.item == item && gCacheTaken.part == part;
}

bool ModuleAnswersItemTrap(const ItemRecord* item, std::uint16_t part) { return ItemTrapCode(item, part) >= 6; }

namespace {

// A text box whose story has any text.
bool HoldsText(ItemRecord* box) {
    std::int32_t length = 0;
    return GetStorySelection(box, nullptr, nullptr, nullptr, &length) && length > 0;
}

// A rectangle of a text box's text frame (item coordinates) on the page.
Area TextRectArea(TextBoxRecord* box, FixedRect r) {
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    OffsetFixedRect(r, columns.frame.left, columns.frame.top);
    Area area = RectArea(r);
    if (!area.Empty()) {
        if (const TransformRecord* t = GetTextContentTransform(box)) TransformPath(area.path(), t);
    }
    return area;
}

// The area a text box's text takes: its composed lines, from the top to the
// bottom of each across its extent.
Area TextLinesArea(ItemRecord* item) {
    Area area;
    if (item->kind != kItemTextBox || ShapeInMask(item->shape, kLineShapeMask)) return area;
    TextBoxRecord* box = static_cast<TextBoxRecord*>(item);
    // Lines not composed yet say nothing of where the text lies: the whole
    // content area holds it.
    if (box->recomposeState != kStateComposed || !(box->compositionFlags & kLinesValid))
        return ShapeAt(item, HasFrame(item) ? item->frameWidth : 0);
    // Each line united with the lines before it. A line that would only be
    // added after them (far from all of them) is noted rather than united,
    // and the noted lines are joined in one pass when the next union needs
    // their path or at the end: the path the unions one after another give,
    // without copying the growing union once per line.
    std::vector<Area> noted;
    JoinedPathBounds bounds;
    const auto join = [&] {
        if (noted.size() == 1) return std::move(noted[0]);
        std::vector<Handle> paths;
        for (const Area& a : noted) paths.push_back(a.path());
        Area joined(NewEmptyPath());
        if (joined.path() != kNoHandle &&
            ConcatenatePathList(paths.data(), static_cast<std::int32_t>(paths.size()), joined.path())) {
            PathData(joined.path())->flags |= kPathSimple | kPathSimplicityValid;
            return joined;
        }
        Area united = std::move(noted[0]);
        for (std::size_t k = 1; k < noted.size(); ++k) united.Add(std::move(noted[k]));
        return united;
    };
    const LineRecord* lines = GetBoxLines(box);
    for (std::int32_t i = 0; lines && i < box->lineCount; ++i) {
        const LineRecord L = GetBoxLines(box)[i];
        if (L.kind >= kLineSentinelBase || L.right <= L.left) continue;
        Area line = TextRectArea(box, {std::min(L.top, L.baseline - L.kind), L.left,
                                       std::max(L.bottom, L.baseline + L.descent), L.right});
        if (line.Empty()) continue;
        if (noted.empty()) {
            bounds.Start(line.path());
            noted.push_back(std::move(line));
        } else if (PathUnionOnlyJoins(bounds, line.path())) {
            bounds.Join(line.path());
            noted.push_back(std::move(line));
        } else {
            area = join();
            area.Add(std::move(line));
            noted.clear();
            bounds.Start(area.path());
            noted.push_back(std::move(area));
        }
    }
    if (!noted.empty()) area = join();
    return area;
}

// TextLinesArea, kept while a job remembers: every item in front of a text
// box meets the same lines, whose union costs far more than checking that
// the lines and the text frame are still those it was made from. `scratch`
// holds the area when it is not kept.
const Area& TextLinesAreaOf(ItemRecord* item, Area* scratch, const std::vector<FixedRect>** pageRects) {
    *pageRects = nullptr;
    TextBoxRecord* box = item->kind == kItemTextBox ? static_cast<TextBoxRecord*>(item) : nullptr;
    if (!Remembering() || !box || ShapeInMask(item->shape, kLineShapeMask) || box->recomposeState != kStateComposed ||
        !(box->compositionFlags & kLinesValid)) {
        *scratch = TextLinesArea(item);
        return *scratch;
    }
    // Writing a page changes no box's text: lines checked once in a page
    // hold for the rest of it.
    KeptTextLines& kept = gMemo.textLines[item];
    if (kept.checkedPage == gTextKeysPage && !(kept.rects.empty() && kept.area.Empty())) {
        if (kept.rectsOnPage) *pageRects = &kept.pageRects;
        return kept.area;
    }
    std::vector<FixedRect> rects;
    const LineRecord* lines = GetBoxLines(box);
    for (std::int32_t i = 0; lines && i < box->lineCount; ++i) {
        const LineRecord L = GetBoxLines(box)[i];
        if (L.kind >= kLineSentinelBase || L.right <= L.left) continue;
        rects.push_back({std::min(L.top, L.baseline - L.kind), L.left, std::max(L.bottom, L.baseline + L.descent),
                         L.right});
    }
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    const TransformRecord* t = GetTextContentTransform(box);
    kept.checkedPage = gTextKeysPage;
    if (kept.rects != rects || kept.frame != columns.frame || kept.transformed != (t != nullptr) ||
        (t && !(kept.transform == *t)) || (kept.rects.empty() && kept.area.Empty())) {
        kept.area = TextLinesArea(item);
        kept.rects = std::move(rects);
        kept.frame = columns.frame;
        kept.transformed = t != nullptr;
        kept.transform = t ? *t : TransformRecord{};
        kept.pageRects.clear();
        kept.rectsOnPage = !t || t->kind == kTransformIdentity || t->kind == kTransformTranslate;
        for (std::size_t i = 0; kept.rectsOnPage && i < kept.rects.size(); ++i) {
            FixedRect r = kept.rects[i];
            OffsetFixedRect(r, columns.frame.left, columns.frame.top);
            if (!Proper(r)) continue;
            if (t) {
                const FixedPoint a = TransformPoint(r.top, r.left, t), b = TransformPoint(r.bottom, r.right, t);
                r = {a.v, a.h, b.v, b.h};
            }
            kept.pageRects.push_back(r);
        }
    }
    if (kept.rectsOnPage) *pageRects = &kept.pageRects;
    return kept.area;
}

bool IsCurvedShape(std::uint8_t shape) { return shape == 6 || shape == 7 || shape == 9 || shape == 11; }

// The current character's cell on its composed line: from the font's ascent
// above the baseline (moved by the baseline shift) to its descent below,
// across the line. A paragraph rule the line overlaps adds its colour where
// its band overlaps the cell, and cuts the cell there; the item's own frame
// adds its colours where the cell meets it. Empty when the box holds no
// such line (the caller then takes its content area).
Area TextCell(ItemRecord* item, bool overridePresent, TrapValue* a) {
    if (item->kind != kItemTextBox || ShapeInMask(item->shape, kLineShapeMask)) return Area();
    TextBoxRecord* box = static_cast<TextBoxRecord*>(item);
    if (box->recomposeState != kStateComposed || !(box->compositionFlags & kLinesValid)) return Area();
    const LineRecord* lines = GetBoxLines(box);
    const std::int32_t index = gState.lineIndex;
    if (!lines || index >= box->lineCount || lines[index].kind >= kLineSentinelBase) return Area();
    const LineRecord L = lines[index];
    const CharAttributeSet& format = CurrentTextFormats.character.attributes;
    const FaceMetrics& face = GetFaceMetrics(format.font, format.style);
    const std::int32_t em = face.unitsPerEm > 0 ? face.unitsPerEm : 1000;
    const Fixed ascent = static_cast<Fixed>(static_cast<std::int64_t>(format.size) * face.ascent / em);
    const Fixed descent = static_cast<Fixed>(static_cast<std::int64_t>(format.size) * face.descent / em);
    // The stored shift is -(shift / size): points up, against the page's v.
    const Fixed baseline = L.baseline + (format.baselineShift ? FixedMultiply(format.baselineShift, format.size) : 0);
    FixedRect cell{baseline - ascent, L.left, baseline + descent, L.right};
    const auto decided = [&] {
        return (gState.flags & kTrapIndeterminateMet) || (IsChoke(*a) && !(gState.flags & kTrapChokeAllowed)) ||
               (overridePresent && (gState.flags & kTrapSeveralBackgrounds));
    };
    const auto rule = [&](const LineRecord& r, bool above) {
        const Fixed top = r.baseline - r.inkDepth, bottom = r.baseline + r.inkDepth;
        if (bottom <= cell.top || top >= cell.bottom) return;
        *a = AddBackgroundColor(*a, static_cast<ColorId>(r.dropCapScale), r.descent);
        if (above) cell.top = std::max(cell.top, bottom);
        else cell.bottom = std::min(cell.bottom, top);
    };
    if (L.flags2 & kLine2OverlapsRuleBefore) {
        for (std::int32_t k = index - 1; k >= 0; --k)
            if (lines[k].kind == kLineRule) {
                rule(lines[k], !(lines[k].flags & kRuleBelow));
                break;
            }
    }
    if ((L.flags2 & kLine2OverlapsRuleAfter) && !decided() && cell.bottom > cell.top && index + 1 < box->lineCount &&
        GetBoxLines(box)[index + 1].kind == kLineRule)
        rule(GetBoxLines(box)[index + 1], false);
    if (cell.bottom <= cell.top || cell.right <= cell.left) return Area();
    if (IsCurvedShape(item->shape)) InsetFixedRect(cell, -(cell.right - cell.left) / 8, 0);
    Area area = TextRectArea(box, cell);
    if (area.Empty() || decided() || !HasFrame(item)) return area;
    Area frame = Ring(item, 0, item->frameWidth);
    if (frame.Meets(area)) {
        if (!(item->lineFlags & kLineColorNone))
            *a = AddBackgroundColor(*a, item->frameColor, static_cast<Fixed>(item->frameShade));
        DashStyleRecord style{};
        if (StyleOf(item, &style) && !GapsOpen(item, style))
            *a = AddBackgroundColor(*a, GetLineGapColor(item), GetLineGapShade(item));
    }
    return area;
}

// The layers of one item behind that count for a zone.
enum : std::uint8_t { kLayerFrame = 1, kLayerPicture = 2, kLayerText = 4, kLayerInside = 8 };

// The last walk over the items behind a zone that two parts share: each
// item that met the zone with its layers that counted, and whether the walk
// went to its end (then whether anything of the zone was left) or stopped
// early (then what was left of the zone). Only the geometry decides what
// counts; the colours are the part's own.
// A layer's cover still to be taken from a zone: its outline, its bounds
// and, where it is a union of rectangles, those.
// A layer the job keeps (see KeptShapeOf) is not copied to wait: the
// cut reads it where it is kept.
struct WaitingCut {
    Area owned;
    const Area* kept;
    FixedRect bounds;
    std::vector<FixedRect> ownRects;
    const std::vector<FixedRect>* keptRects = nullptr;  // with `kept`, where they are kept
    const Area& layer() const { return kept ? *kept : owned; }
    const std::vector<FixedRect>& rects() const { return keptRects ? *keptRects : ownRects; }
};

struct BehindWalk {
    struct Step {
        ItemRecord* behind;
        std::uint8_t found;
    };
    const ItemRecord* item = nullptr;
    std::uint8_t zone = 0;
    bool areaZone = false;
    Fixed coveringFrameWidth = 0;
    bool ignoreTextBehind = false, ignorePicturesBehind = false;
    std::vector<Step> steps;
    bool complete = false, areaEmpty = false;
    // What was left of the zone, less the layers' covers not yet taken
    // from it, which a next part that goes on takes as its own.
    Handle left = kNoHandle;
    std::vector<WaitingCut> leftCuts;

    bool Matches(const ItemRecord* of, std::uint8_t z, bool area, const TrapLimits& limits) const {
        return item == of && zone == z && areaZone == area && coveringFrameWidth == limits.coveringFrameWidth &&
               ignoreTextBehind == limits.ignoreTextBehind && ignorePicturesBehind == limits.ignorePicturesBehind &&
               (complete || left != kNoHandle);
    }
    void Start(const ItemRecord* of, std::uint8_t z, bool area, const TrapLimits& limits) {
        Clear();
        item = of;
        zone = z;
        areaZone = area;
        coveringFrameWidth = limits.coveringFrameWidth;
        ignoreTextBehind = limits.ignoreTextBehind;
        ignorePicturesBehind = limits.ignorePicturesBehind;
    }
    // Takes what is left of the zone and the covers still to be taken from
    // it; false when nothing is left.
    bool KeepArea(Area&& area, std::vector<WaitingCut>&& cuts) {
        if (area.Empty()) return false;
        left = area.Release();
        leftCuts = std::move(cuts);
        return true;
    }
    Area TakeArea(std::vector<WaitingCut>* cuts) {
        Area taken(left);
        left = kNoHandle;
        *cuts = std::move(leftCuts);
        leftCuts.clear();
        return taken;
    }
    void Clear() {
        DisposeHandleAndClear(&left);
        leftCuts.clear();
        item = nullptr;
        steps.clear();
        complete = areaEmpty = false;
    }
};
BehindWalk gBehindWalk;
void ForgetBehindWalk() { gBehindWalk.Clear(); }

// Whether the search behind looks at an item of a spread's list.
bool CountsBehind(const ItemRecord* item) {
    return item->kind != kItemSpread && item->kind != kItemGroup && !(item->flags & kSuppressPrintout);
}
bool Overlaps(const FixedRect& a, const FixedRect& b) {
    return b.right > a.left && b.left < a.right && b.bottom > a.top && b.top < a.bottom;
}

// A spread's items that the search behind looks at, in the order of its
// list, with their outer bounds: made once a job (its items stay as they
// are until it ends) instead of stepping through the list and reading
// every item's bounds for every part.
BehindList* BehindListOf(ItemRecord* from) {
    SpreadRecord* spread = SpreadAt(from->spread);
    if (!spread) return nullptr;
    BehindList& list = gMemo.behindLists[spread];
    if (!list.made) {
        list.made = true;
        for (ItemRecord* item = GetNextItem(spread, false); item; item = GetNextItem(item, false)) {
            // An item not looked at starts the search at the next one that is.
            list.at.emplace(item, list.items.size());
            if (!CountsBehind(item)) continue;
            FixedRect b{};
            GetItemBounds(item, &b, true, 0);
            list.items.push_back(item);
            list.bounds.push_back(b);
        }
        list.facts.resize(list.items.size());
    }
    return list.at.contains(from) ? &list : nullptr;
}

TrapValue SearchBackgroundColors(ItemRecord* item, std::uint16_t part, bool overridePresent) {
    TrapValue a = kTrapNeutral;
    SearchColours colours;
    const auto add = [&](TrapValue v, ColorId c, Fixed s) { return AddBackgroundColorWith(v, c, s, &colours); };
    const auto addItem = [&](ItemRecord* of, TrapValue v) { return AddItemBackgroundColorsWith(of, v, &colours); };
    const bool separations = Separations();
    DashStyleRecord styleScratch;
    bool styled = false;
    const DashStyleRecord& style = *StyleRef(item, &styleScratch, &styled);
    const Fixed lastEntry = styled && style.count > 0 ? style.segments[style.count - 1] : kFixedOne;
    const bool striped = styled && style.kind == kStripeKind && style.count >= 2;
    const bool openStriped = striped && item->frameKind != kFrameKindBitmap && (style.count % 2) == 0 && (item->lineFlags & kGapColorNone);
    const bool framed = HasFrame(item);
    const bool backgroundColoured = !(item->flags & kTransparentBackground);
    Fixed largestSpread = 0x7FFFFFFF, smallestChoke = static_cast<Fixed>(0x80000000u);
    bool areaZone = true;
    FixedRect zone = BoundsOf(item);
    const TrapLimits limits = GetTrapLimits();
    colours.Limits(&limits);
    if (part >= kTrapPartFrameInside) TestSmallFramePartWith(item, part, style, styled, limits.smallObjectSize);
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
        case kTrapPartText:
            if (CurrentTextFormats.character.attributes.size <= limits.smallTextSize)
                gState.flags |= kTrapSmallObject;
            areaZone = false;
            break;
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
    // Text meets the rules and the frame its character's cell reaches
    // before anything of the box it stands in.
    Area textCell;
    if (part == kTrapPartText) textCell = TextCell(item, overridePresent, &a);
    // A middle between coloured gaps meets only the gap colour.
    if ((part == kTrapPartFrameMiddle || part == kTrapPartLineMiddle) && !GapsOpen(item, style))
        return finish(add(a, GetLineGapColor(item), GetLineGapShade(item)));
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
                    a = add(a, colour, GetPictureField(box, picture_fields::kShade));
            } else {
                a = add(a, kUnknownColor, 0);
            }
        }
        if (backgroundColoured) return finish(addItem(item, a));
        if (meets && kind == 2 && !openStriped) a = add(a, kColorWhite, 0);
    }
    if (part == kTrapPartText && backgroundColoured && !ShapeInMask(item->shape, kLineShapeMask))
        return finish(addItem(item, a));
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
                    a = add(a, item->frameColor, static_cast<Fixed>(item->frameShade));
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
    // A frame's two parts on one side of an edge (the frame and its gaps)
    // share their zone, as a line's parts share its stroke: the walk of the
    // first is taken again for the next while a job remembers, its layers'
    // colours added anew. A walk that went to its end needs no zone.
    const std::uint8_t sharedZone = part == kTrapPartFrameInside || part == kTrapPartGapInside     ? 1
                                    : part == kTrapPartFrameOutside || part == kTrapPartGapOutside ? 2
                                    : part == kTrapPartLine || part == kTrapPartGap ||
                                            part == kTrapPartLineMiddle
                                        ? 3
                                        : 0;
    BehindWalk& walk = gBehindWalk;
    const bool shares = sharedZone != 0 && Remembering();
    const bool matches = shares && walk.Matches(item, sharedZone, areaZone, limits);
    const bool replaysWhole = matches && walk.complete;
    // A line's stroke, where the first part's walk stopped early, is what
    // that walk left of it: that is taken below and no stroke is made.
    const bool resumesStroke = matches && !walk.complete && ShapeInMask(item->shape, kLineShapeMask);
    const Fixed w = item->frameWidth;
    const bool lineItem = ShapeInMask(item->shape, kLineShapeMask);
    const Fixed content = framed ? w : 0;
    Area area, core;
    // A band's core as the outer edge's shape with the inner edge's shape
    // still to be taken from it, where that keeps the core's bounds and
    // leaves it some area (rectangles, the hole well inside): the walk
    // mostly needs only those, and takes the hole out when it reads the core.
    Area coreHole;
    // A plain rectangle's core whose hole keeps its bounds is held as the
    // two rectangles until it is read: its emptiness and bounds are the
    // outer rectangle's.
    bool coreAsRects = false;
    FixedRect coreRect{}, coreHoleRect{};
    const auto band = [&](Fixed from, Fixed to) {
        area = Ring(item, from, to);
        if (!areaZone) return;
        if (PlainRectangleShapeAt(item, from + kEdgeSliver, &coreRect) &&
            PlainRectangleShapeAt(item, to - kEdgeSliver, &coreHoleRect) && RectHoleKeepsBounds(coreRect, coreHoleRect)) {
            coreAsRects = true;
            return;
        }
        core = ShapeAt(item, from + kEdgeSliver);
        coreHole = ShapeAt(item, to - kEdgeSliver);
        if (!HoleKeepsBounds(core, coreHole)) {
            core.Remove(coreHole);
            coreHole = Area();
        }
    };
    const auto coreNow = [&]() -> const Area& {
        if (coreAsRects) {
            core = RectArea(coreRect);
            coreHole = RectArea(coreHoleRect);
            coreAsRects = false;
        }
        if (!coreHole.Empty()) {
            core.Remove(coreHole);
            coreHole = Area();
        }
        return core;
    };
    if (replaysWhole || resumesStroke) {
        // The kept walk answers, or holds the zone: no zone is made.
    } else if (lineItem || part == kTrapPartLine || part == kTrapPartGap || part == kTrapPartLineMiddle) {
        area = ShapeAt(item, 0);
    } else if (part == kTrapPartFrameInside || part == kTrapPartGapInside) {
        band(w / 2, w + w / 2);  // across the frame's inner edge
    } else if (part == kTrapPartFrameOutside || part == kTrapPartGapOutside) {
        band(-w / 2, w / 2);  // across its outer edge
    } else if (part == kTrapPartFrameMiddle) {
        band(w / 4, w - w / 4);
    } else if (part == kTrapPartText && !textCell.Empty()) {
        area = std::move(textCell);
        if ((gState.flags & kTrapIndeterminateMet) || (IsChoke(a) && !(gState.flags & kTrapChokeAllowed)) ||
            (overridePresent && (gState.flags & kTrapSeveralBackgrounds)))
            return finish(a);
    } else {
        area = ShapeAt(item, content);
        if (areaZone) core = ShapeAt(item, content + kEdgeSliver);
        // A background ends where a picture that hides it begins; a one-bit
        // picture lets it show through.
        if (part == kTrapPartBackground && holdsPicture && PictureColorKind(item) != 1) {
            area.Remove(RectArea(picture));
            if (areaZone) core.Remove(RectArea(Inset(picture, -kEdgeSliver)));
        }
        if (part == kTrapPartPicture && holdsPicture) {
            area.Keep(RectArea(picture));
            if (areaZone) core.Keep(RectArea(Inset(picture, kEdgeSliver)));
        }
    }
    if (!replaysWhole && !resumesStroke && area.Empty()) {
        // Too small for its shape: its bounds, as when no shape could be made.
        area = RectArea(part == kTrapPartBackground && framed ? Inset(BoundsOf(item), w) : BoundsOf(item));
        if (area.Empty()) area = RectArea(BoundsOf(item));
        core = Area();
        coreHole = Area();
        coreAsRects = false;
    }
    if (!replaysWhole && !resumesStroke && area.Empty()) return finish(add(a, kColorWhite, 0));

    // The items behind, nearest first. In an area zone a layer counts where
    // it reaches the zone's edge (one lying wholly inside is passed over);
    // in a band every layer that meets it counts. What a layer covers is
    // taken from what is left of the zone; what is left at the end meets
    // the paper.
    // What a layer covers is taken from the zone only when a later question
    // needs it: a layer clear of every cut still waiting (their bounds apart
    // by the margin, or their rectangles not overlapping) meets the zone as
    // it meets the zone before them, and one whose rectangles clearly meet
    // the zone outside the cuts' bounds meets it after them. Otherwise the
    // cuts are made, in the order they came, as they would have been at once.
    std::vector<WaitingCut> cuts;
    // The cuts' bounds, and those grown by the margin, in the cuts' order.
    std::vector<FixedRect> cutBounds, grownCuts;
    const auto addCutBounds = [&](const FixedRect& bounds) {
        if (cutBounds.capacity() == 0) {
            cutBounds.reserve(8);
            grownCuts.reserve(8);
        }
        cutBounds.push_back(bounds);
        grownCuts.push_back(Inset(bounds, -kClearRectMargin));
    };
    // The zone's emptiness and bounds, read again only after it changed
    // (the walk asks them for every item behind).
    bool zoneKnown = false, zoneEmpty = true;
    FixedRect zoneBox{};
    // The zone's edges as rectangles are met against them, read once for
    // each state of the zone (dropped with zoneKnown).
    ClearRectPath zoneEdges;
    bool zoneEdgesRead = false;
    const auto noZone = [&] {
        if (!zoneKnown) {
            zoneEmpty = area.Empty();
            zoneBox = area.Bounds();
            zoneKnown = true;
            zoneEdgesRead = false;
        }
        return zoneEmpty;
    };
    // RectUnionMeetsPathClearly(rects, area.path(), zoneBox) for a zone
    // that is not empty.
    const auto rectsMeetZone = [&](const std::vector<FixedRect>& rects) {
        if (!zoneEdgesRead) {
            zoneEdges.Read(area.path());
            zoneEdgesRead = true;
        }
        return zoneEdges.MeetsRectUnion(rects, zoneBox);
    };
    const auto cut = [&](Area&& layer, std::vector<FixedRect>&& pieces) {
        if (noZone() || layer.Empty()) return;
        const FixedRect bounds = layer.Bounds();
        if (cuts.capacity() == 0) cuts.reserve(8);
        addCutBounds(bounds);
        cuts.push_back({std::move(layer), nullptr, bounds, std::move(pieces)});
    };
    const auto cutKept = [&](const Area& layer, const LayerFacts& facts, const std::vector<FixedRect>& rects) {
        if (noZone() || facts.empty) return;
        const FixedRect& bounds = facts.bounds;
        if (cuts.capacity() == 0) cuts.reserve(8);
        addCutBounds(bounds);
        cuts.push_back({Area(), &layer, bounds, {}, &rects});
    };
    const auto settle = [&] {
        for (const WaitingCut& c : cuts) area.Remove(c.layer());
        cuts.clear();
        cutBounds.clear();
        grownCuts.clear();
        zoneKnown = false;
        zoneEdgesRead = false;
    };
    const auto overlap = [](const FixedRect& x, const FixedRect& y) {
        return x.left < y.right && y.left < x.right && x.top < y.bottom && y.top < x.bottom;
    };
    const auto clearOfCuts = [&](const FixedRect& bounds, const std::vector<FixedRect>* inside) {
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            const WaitingCut& c = cuts[i];
            if (!Overlaps(bounds, grownCuts[i])) continue;
            if (!inside || inside->empty() || c.rects().empty()) return false;
            for (const FixedRect& x : *inside)
                for (const FixedRect& y : c.rects())
                    if (overlap(x, y)) return false;
        }
        return true;
    };
    // Whether anything of the zone is left, the cuts made only when no
    // corner of the zone lies clear of them. A rectangle covering the
    // zone's bounds leaves nothing, whatever came before it. (The zone's
    // bounds while cuts wait hold what is left, so the walk may look at
    // items beyond it; their layers meet nothing that is left.)
    const auto zoneLeft = [&] {
        if (noZone()) return false;
        if (cuts.empty()) return true;
        const FixedRect zoneBounds = zoneBox;
        for (const WaitingCut& c : cuts)
            if (const std::vector<FixedRect>& p = c.rects();
                p.size() == 1 && p[0].left <= zoneBounds.left && p[0].top <= zoneBounds.top &&
                p[0].right >= zoneBounds.right && p[0].bottom >= zoneBounds.bottom) {
                cuts.clear();
                cutBounds.clear();
                grownCuts.clear();
                area = Area();
                zoneKnown = false;
                zoneEdgesRead = false;
                return false;
            }
        if (PathHasAnchorClearOf(area.path(), cutBounds)) return true;
        settle();
        return !area.Empty();
    };
    // Whether the layer leaves the core is asked first: the core stays as
    // it was while the zone is cut into pieces, so that test is the cheaper,
    // and it keeps a layer inside the zone from being set against them.
    // A layer that is a union of rectangles (a rectangular box's inside,
    // its frame as four sides, a text's lines) is answered from them where
    // the answer is clear, without its outline set against the zone.
    const FixedRect coreBounds = coreAsRects ? coreRect : core.Bounds();
    const auto coreEmpty = [&] { return !coreAsRects && core.Empty(); };
    std::vector<FixedRect> clearPieces;
    // `facts`, when given, tell the layer's emptiness and bounds.
    const auto counts = [&](const Area& layer, const std::vector<FixedRect>* inside = nullptr,
                            const LayerFacts* facts = nullptr) {
        if (areaZone && !coreEmpty() && !(inside && RectsClearlyLeave(*inside, coreBounds)) &&
            !layer.Leaves(coreNow()))
            return false;
        const auto layerEmpty = [&] { return facts ? facts->empty : layer.Empty(); };
        if (!cuts.empty() && !layerEmpty() && !noZone() &&
            !clearOfCuts(facts ? facts->bounds : layer.Bounds(), inside)) {
            if (inside && !inside->empty()) {
                // Rectangle by rectangle, those that reach the zone's bounds.
                const FixedRect zoneBounds = zoneBox;
                for (const FixedRect& r : *inside) {
                    if (!Overlaps(r, zoneBounds)) continue;
                    clearPieces.clear();
                    RectLessRects(r, grownCuts, &clearPieces);
                    if (!clearPieces.empty() && rectsMeetZone(clearPieces) == 1)
                        return true;
                }
            }
            settle();
        }
        if (inside && !inside->empty() && !layerEmpty() && !noZone()) {
            const int clear = rectsMeetZone(*inside);
            if (clear >= 0) return clear == 1;
        }
        if (!layerEmpty() && !noZone() && PathsClearlyApart(layer.path(), area.path()) == 0) return false;
        return layer.Meets(area);
    };    // Which of an item's layers count (what they cover taken from the zone),
    // found from the geometry alone.
    // What is found of each item behind is kept with the job's list.
    const auto styleOf = [](ItemRecord* behind, BehindFacts* facts, DashStyleRecord* scratch, bool* styled) {
        if (facts && facts->style) {
            *styled = facts->styled;
            return facts->style;
        }
        const DashStyleRecord* style = StyleRef(behind, scratch, styled);
        // Kept only where the job keeps it (not in the scratch record).
        if (facts && style != scratch) {
            facts->style = style;
            facts->styled = *styled;
        }
        return style;
    };
    const auto holdsText = [](ItemRecord* behind, BehindFacts* facts) {
        if (behind->kind != kItemTextBox) return false;
        if (!facts) return HoldsText(behind);
        if (facts->holdsText < 0) facts->holdsText = HoldsText(behind) ? 1 : 0;
        return facts->holdsText == 1;
    };
    const auto layersCounting = [&](ItemRecord* behind, const FixedRect& b, BehindFacts* facts) {
        std::uint8_t found = 0;
        const bool line = ShapeInMask(behind->shape, kLineShapeMask);
        const bool framedBehind = behind->frameWidth > 0 && (line || HasBoxFrame(behind));
        if (framedBehind) {
            DashStyleRecord otherScratch;
            bool otherStyled = false;
            const DashStyleRecord& other = *styleOf(behind, facts, &otherScratch, &otherStyled);
            const bool gapsColoured = otherStyled && other.count >= 2 && !(behind->lineFlags & kGapColorNone);
            const bool frameNone = behind->lineFlags & kLineColorNone;
            if (!frameNone || gapsColoured) {
                Area scratch;
                std::vector<FixedRect> scratchSides;
                const std::vector<FixedRect>* sides = &scratchSides;
                const LayerFacts* keptBounds = nullptr;
                const Area& frame = line ? KeptShapeOf(behind, 0, false, &scratch, &scratchSides, &sides, &keptBounds,
                                                       facts ? &facts->stroke : nullptr)
                                         : FrameRingOf(behind, &scratch, &scratchSides, &sides, &keptBounds,
                                                       facts ? &facts->ring : nullptr);
                if (counts(frame, sides, keptBounds)) {
                    found |= kLayerFrame;
                    // A frame or line wide enough and without open gaps
                    // hides what lies under it.
                    const bool solid =
                        !(otherStyled && other.count >= 2) && (line || behind->frameKind != kFrameKindBitmap);
                    if (behind->frameWidth >= limits.coveringFrameWidth && !frameNone &&
                        (solid || !(behind->lineFlags & kGapColorNone)))
                    {
                        if (keptBounds) cutKept(frame, *keptBounds, *sides);
                        else cut(std::move(scratch), std::move(scratchSides));
                    }
                }
            }
        }
        PictureBoxRecord* pictureBox = AsPictureBox(behind);
        FixedRect pictureRect{};
        if (!limits.ignorePicturesBehind && pictureBox && !noZone() &&
            !(pictureBox->pictureFlags & (kPictureNotDrawn | kPictureNoPrint)) && PictureArea(behind, &pictureRect)) {
            Area shown = ShapeAt(behind, HasFrame(behind) ? behind->frameWidth : 0);
            shown.Keep(RectArea(pictureRect));
            if (counts(shown)) {
                found |= kLayerPicture;
                if (PictureColorKind(behind) != 1) cut(std::move(shown), {});
            }
        }
        const bool textBehind = holdsText(behind, facts);
        if (!limits.ignoreTextBehind && textBehind && part != kTrapPartText && !noZone()) {
            Area scratch;
            const std::vector<FixedRect>* lineRects = nullptr;
            const Area& text = line ? (scratch = RectArea(b)) : TextLinesAreaOf(behind, &scratch, &lineRects);
            if (counts(text, lineRects)) found |= kLayerText;
        }
        if (!line && !(behind->flags & kTransparentBackground) && !noZone()) {
            Area scratch;
            std::vector<FixedRect> scratchHeld;
            const std::vector<FixedRect>* held = &scratchHeld;
            const LayerFacts* keptBounds = nullptr;
            const Area& inside = KeptShapeOf(behind, HasFrame(behind) ? behind->frameWidth : 0, true, &scratch,
                                             &scratchHeld, &held, &keptBounds, facts ? &facts->inside : nullptr);
            if (counts(inside, held, keptBounds)) {
                found |= kLayerInside;
                if (keptBounds) cutKept(inside, *keptBounds, *held);
                else cut(std::move(scratch), std::move(scratchHeld));
            }
        }
        return found;
    };
    // The colours of the layers that count, in the order they lie.
    const auto addLayers = [&](ItemRecord* behind, std::uint8_t found, BehindFacts* facts) {
        if (found & kLayerFrame) {
            DashStyleRecord otherScratch;
            bool otherStyled = false;
            const DashStyleRecord& other = *styleOf(behind, facts, &otherScratch, &otherStyled);
            const bool gapsColoured = otherStyled && other.count >= 2 && !(behind->lineFlags & kGapColorNone);
            if (!(behind->lineFlags & kLineColorNone))
                a = add(a, behind->frameColor, static_cast<Fixed>(behind->frameShade));
            if (gapsColoured) a = add(a, GetLineGapColor(behind), GetLineGapShade(behind));
        }
        // A picture behind shows its colour where it is one-colour (a grey
        // one also the box's colour, or the paper, through its light
        // parts), else no single colour; it hides what lies under it unless
        // it is a one-bit picture, whose white parts let it show.
        if (found & kLayerPicture) {
            PictureBoxRecord* pictureBox = AsPictureBox(behind);
            const std::uint16_t kind = PictureColorKind(behind);
            const bool boxless = behind->flags & kTransparentBackground;
            if (kind == 1 || kind == 2) {
                const ColorId colour = GetPictureColor(pictureBox);
                if (boxless || colour != behind->backgroundColor)
                    a = add(a, colour, GetPictureField(pictureBox, picture_fields::kShade));
                if (kind == 2) a = boxless ? add(a, kColorWhite, 0) : addItem(behind, a);
            } else {
                a = add(a, kUnknownColor, 0);
            }
        }
        // Text behind is of no single colour: where its composed lines (a
        // text path's bounds, which hold its text) meet the zone.
        if (found & kLayerText) a = add(a, kUnknownColor, 0);
        if (found & kLayerInside) {
            // Text with nothing of its own under it and no runaround to
            // keep the text behind away may stand on that text.
            const bool textBehind = holdsText(behind, facts);
            const bool onText = part == kTrapPartText && ((item->flags & kTransparentBackground) || lineItem) &&
                                item->runaroundType == 0 && textBehind;
            a = onText ? add(a, kUnknownColor, 0) : addItem(behind, a);
        }
    };
    const auto stops = [&] {
        return (gState.flags & kTrapIndeterminateMet) ||
               (part == kTrapPartText && IsChoke(a) && !(gState.flags & kTrapChokeAllowed)) ||
               (overridePresent && (gState.flags & kTrapSeveralBackgrounds));
    };
    ItemRecord* from = GetNextItem(item, false);
    if (shares && walk.Matches(item, sharedZone, areaZone, limits)) {
        for (const BehindWalk::Step& step : walk.steps) {
            addLayers(step.behind, step.found, nullptr);
            if (stops()) return finish(a);
        }
        if (walk.complete) {
            if (!walk.areaEmpty) a = add(a, kColorWhite, 0);
            return finish(a);
        }
        // The first part's walk stopped early: on from where it stopped,
        // with what it left of the zone.
        area = walk.TakeArea(&cuts);
        zoneKnown = false;
        zoneEdgesRead = false;
        for (const WaitingCut& c : cuts) addCutBounds(c.bounds);
        from = GetNextItem(walk.steps.back().behind, false);
        walk.Clear();
    } else if (shares) {
        walk.Start(item, sharedZone, areaZone, limits);
    }
    const bool recording = shares && walk.item == item;
    // An item behind whose bounds meet the zone's: true when the search
    // stops there.
    const auto meet = [&](ItemRecord* behind, const FixedRect& b, BehindFacts* facts) {
        const std::uint8_t found = layersCounting(behind, b, facts);
        if (recording) walk.steps.push_back({behind, found});
        addLayers(behind, found, facts);
        if (!stops()) return false;
        if (recording && !walk.KeepArea(std::move(area), std::move(cuts))) walk.Clear();
        return true;
    };
    if (BehindList* list = from && Remembering() ? BehindListOf(from) : nullptr) {
        const std::size_t count = list->items.size();
        std::size_t i = list->at.find(from)->second;
        while (i < count && !noZone()) {
            // The zone changes only where an item is met.
            const FixedRect zoneBounds = zoneBox;
            while (i < count && !Overlaps(list->bounds[i], zoneBounds)) ++i;
            if (i == count) break;
            if (meet(list->items[i], list->bounds[i], &list->facts[i])) return finish(a);
            ++i;
        }
    } else {
        for (ItemRecord* behind = from; behind && !noZone(); behind = GetNextItem(behind, false)) {
            if (!CountsBehind(behind)) continue;
            FixedRect b{};
            GetItemBounds(behind, &b, true, 0);
            if (!Overlaps(b, zoneBox)) continue;
            if (meet(behind, b, nullptr)) return finish(a);
        }
    }
    const bool left = zoneLeft();
    if (recording) {
        walk.complete = true;
        walk.areaEmpty = !left;
    }
    if (left) a = add(a, kColorWhite, 0);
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
        default: {
            // Codes 6 and 7 belong to modules: the first that takes the
            // offer answers; without one the code stands for nothing.
            if (IsCallbackSubscribed(kCallbackItemTrapValue) <= 0) {
                *code = 0;
                return 0;
            }
            ItemTrapCallbackRecord record{};
            record.callbackId = kCallbackItemTrapValue;
            record.item = item;
            record.slot = static_cast<std::uint16_t>(CustomSlot(part));  // 0xFFFF for text
            record.code = code;
            record.format = &CurrentTextFormats;
            record.result = 0;
            DispatchModuleCallback(kTargetFirstEligible, kCallbackItemTrapValue, &record);
            return static_cast<TrapValue>(record.result);
        }
    }
}

namespace {

TrapValue PartTrapAsked(ItemRecord* item, std::uint16_t part, bool blended) {
    std::uint16_t code = ItemTrapCode(item, part);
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

}  // namespace

TrapValue GetItemPartTrap(ItemRecord* item, std::uint16_t part) {
    return PartTrapAsked(item, part, part == kTrapPartBackground && GetItemBlend(item, nullptr));
}

namespace {

// Registration prints on every plate and is never trapped.
bool IsRegistrationColour(Handle list, ColorId id) {
    if (!Remembering()) return GetColorAttribute(list, id, 104) != 0;
    auto of = std::find_if(gMemo.registrations.begin(), gMemo.registrations.end(),
                           [&](const JobMemo::Registrations& r) { return r.list == list; });
    if (of == gMemo.registrations.end())
        of = gMemo.registrations.insert(of, {list, std::vector<std::int8_t>(std::size_t{0x10000}, std::int8_t{-1})});
    std::int8_t& known = of->known[id];
    if (known < 0) known = GetColorAttribute(list, id, 104) != 0 ? 1 : 0;
    return known != 0;
}

}  // namespace

namespace {

// A box's text asks for its trap run after run, most of them on the same
// line in the same format. While a job remembers, the last text answer on
// a plate is kept with what it was made from (codes that modules answer
// excepted), and one asked again on the same page takes it: writing a page
// changes neither the colour list nor the application's preferences.
struct LastTextTrap {
    bool valid = false;
    const ItemRecord* item = nullptr;
    std::uint16_t lineIndex = 0, mode = 0;
    std::uint32_t page = 0;
    ColorPrintState print{};
    TrappingPreferences prefs{};
    CharAttributeSet format{};
    TrapState state{};
    TrapValue value = 0;
    std::uint16_t overprint = 0;

    bool Holds(const LastTextTrap& other) const {
        const auto samePrefs = [](const TrappingPreferences& a, const TrappingPreferences& b) {
            return a.overprintLimit == b.overprintLimit && a.knockoutLimit == b.knockoutLimit &&
                   a.autoAmount == b.autoAmount && a.indeterminate == b.indeterminate && a.flags == b.flags;
        };
        return valid && item == other.item && lineIndex == other.lineIndex && mode == other.mode &&
               page == other.page && print.plate == other.print.plate &&
               print.firstFlags == other.print.firstFlags && print.outputFlags == other.print.outputFlags &&
               print.printFlags == other.print.printFlags &&
               print.convertMultiInkSpots == other.print.convertMultiInkSpots && samePrefs(prefs, other.prefs) &&
               std::memcmp(&format, &other.format, sizeof format) == 0;
    }
} gLastTextTrap;

TrapValue ComputeItemTrapNow(ItemRecord* item, std::uint16_t part, std::uint16_t mode, std::uint16_t* overprint);

}  // namespace

TrapValue ComputeItemTrap(ItemRecord* item, std::uint16_t part, std::uint16_t mode, std::uint16_t* overprint) {
    if (overprint) *overprint = 0;
    gCacheTaken = {};
    if (!item || part > kTrapPartLineMiddle) return 0;
    const bool keepsText = part == kTrapPartText && !(mode & kTrapModeQuery) && Remembering() && Separations() &&
                           ItemTrapCode(item, part) < 6;
    if (!keepsText) return ComputeItemTrapNow(item, part, mode, overprint);
    LastTextTrap asked;
    {
        asked.valid = true;
        asked.item = item;
        asked.lineIndex = gState.lineIndex;
        asked.mode = mode;
        asked.page = gTextKeysPage;
        asked.print = GetColorPrintState();
        asked.prefs = GetTrappingPreferences();
        asked.format = CurrentTextFormats.character.attributes;
        if (gLastTextTrap.Holds(asked)) {
            gState = gLastTextTrap.state;
            if (overprint) *overprint = gLastTextTrap.overprint;
            return gLastTextTrap.value;
        }
    }
    std::uint16_t over = 0;
    const TrapValue value = ComputeItemTrapNow(item, part, mode, &over);
    if (overprint) *overprint = over;
    asked.state = gState;
    asked.value = value;
    asked.overprint = over;
    gLastTextTrap = asked;
    return value;
}

namespace {

TrapValue ComputeItemTrapNow(ItemRecord* item, std::uint16_t part, std::uint16_t mode, std::uint16_t* overprint) {
    const bool query = mode & kTrapModeQuery;
    PrintSettingsRecord* settings = PrintSettings();
    const std::uint32_t savedJobFlags = settings ? settings->jobFlags : 0;
    if (query && settings) settings->jobFlags &= ~kJobSeparations;

    const AskFacts facts{part == kTrapPartBackground && GetItemBlend(item, nullptr),
                         settings && (settings->jobFlags & kJobSeparations), GetTrappingPreferences()};
    const TrappingPreferences& prefs = facts.prefs;
    const std::uint16_t lineIndex = gState.lineIndex;
    gState = TrapState{};
    gState.lineIndex = lineIndex;
    gState.flags = kTrapAutomatic | kTrapChokeAllowed | kTrapPlateAdjustable | kTrapSecondCondition;
    if (prefs.flags & kPrefKnockoutAll) gState.flags |= kTrapKnockoutAll;
    if (!(prefs.flags & kPrefAbsolute)) gState.flags |= kTrapProportional;
    if (prefs.flags & kPrefProcess) gState.flags |= kTrapProcessTrapping;
    LoadPartColor(item, part, facts.blended);

    const bool separations = facts.separations;
    bool compute = false;
    if (gState.flags & kTrapKnockoutAll) compute = false;
    else if (query) compute = true;
    else if (PostScriptOutput())
        compute = separations || (ColourOutput() && (DeviceLevel() != 0 || (mode & kTrapModeCompositeValue)));

    TrapValue value = 0;
    std::uint16_t over = 0;
    if (compute) {
        if (gState.objectColor != kUnknownColor && IsRegistrationColour(List(), gState.objectColor)) {
            gState.flags &= ~(kTrapProportional | kTrapProcessTrapping);
            gState.backgroundColor = kOwnColorUnknown;
        } else {
            value = AdjustTrapForPlateAsked(item, part, PartTrapAsked(item, part, facts.blended), &over, facts);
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

}  // namespace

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

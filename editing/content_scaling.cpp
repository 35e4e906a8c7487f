#include "editing/content_scaling.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "callbacks/callback_registry.h"
#include "geometry/items/fixed_geometry.h"
#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_handles.h"
#include "pictures/picture_box.h"
#include "platform/memory.h"
#include "platform/transform.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/story_copy.h"
#include "text/text_attributes.h"

namespace {

// One Fixed degree per radian, as the angle services count.
constexpr double kFixedDegreesPerRadian = 3754936.206169363;
constexpr Fixed kUnit = 32 << 16;  // the unit frame's axes, in points

constexpr Fixed kSmallestScale = 6553;     // 0.1
constexpr Fixed kLargestScale = 0xA0000;   // 10.0
constexpr Fixed kSkewLimit = 0x4B0000;     // 75 degrees
constexpr Fixed kSmallestGutter = 0x30000, kLargestGutter = 0x1200000;
constexpr Fixed kSmallestSize = 0x20000, kLargestSize = 0x2D00000;
constexpr Fixed kLargestLeading = 0x4380000;
constexpr Fixed kSmallestCharScale = 16384, kLargestCharScale = 0x40000;

constexpr std::int16_t kCallbackModuleContentScaled = 385;
constexpr std::int16_t kTargetUnknownModule = -2;

// The attribute commands of the text selection; negative leaves the
// highlight alone.
constexpr std::int16_t kSizeCommand = -103, kHorizontalScaleCommand = -104, kVerticalScaleCommand = -113;
constexpr std::int16_t kSizeAttribute = 3, kHorizontalScaleAttribute = 4, kVerticalScaleAttribute = 13;
constexpr std::int16_t kIncrementalLeadingAttribute = 3, kLeadingAttribute = 29;
constexpr std::uint32_t kAnchoredItemKind = 1;

constexpr std::uint16_t kPictureContentChange = 0x4C;

Fixed Clamp(Fixed value, Fixed low, Fixed high) { return value < low ? low : (value > high ? high : value); }

Fixed ToFixedDegrees(double radians) {
    // Truncated, then brought within one turn either way.
    const double value = std::trunc(radians * kFixedDegreesPerRadian);
    return static_cast<Fixed>(std::fmod(value, 360.0 * 65536.0));
}

FixedRect ContentRect(ItemRecord* item) {
    FixedRect r{};
    GetBoxContentRect(item, &r, false);
    return r;
}

// The unit frame of the content through the reference's content transform,
// in its untransformed coordinates, carried from the reference content
// rectangle to the new one axis by axis.
void MapUnitFrame(const TransformRecord& content, ItemRecord* reference, const FixedRect& from, const FixedRect& to,
                  FixedPoint out[3]) {
    TransformRecord toBox = content;
    TransformRecord inverse;
    InvertTransform(GetItemTransform(reference), &inverse);
    ConcatTransforms(&toBox, &inverse, &toBox);
    const FixedPoint unit[3] = {{0, 0}, {0, kUnit}, {kUnit, 0}};
    const Fixed fromWidth = from.right - from.left, fromHeight = from.bottom - from.top;
    for (int i = 0; i < 3; i++) {
        const FixedPoint p = TransformPoint(unit[i].v, unit[i].h, &toBox);
        out[i].h = fromWidth ? to.left + MulDivSaturated(p.h - from.left, to.right - to.left, fromWidth) : p.h;
        out[i].v = fromHeight ? to.top + MulDivSaturated(p.v - from.top, to.bottom - to.top, fromHeight) : p.v;
    }
}

struct FrameValues {
    Fixed angle, skew, scaleAcross, scaleDown;
};

FrameValues ValuesOfFrame(const FixedPoint p[3], Fixed baseAcross, Fixed baseDown) {
    FrameValues f;
    f.angle = VectorAngle(p[0].v, p[0].h, p[1].v, p[1].h);
    f.skew = SkewFromVectors(p[0].v, p[0].h, p[2].v, p[2].h, f.angle);
    f.scaleAcross = ScaleFromVector(p[0].v, p[0].h, p[1].v, p[1].h, baseAcross);
    f.scaleDown = SkewedScaleFromVector(p[0].v, p[0].h, p[2].v, p[2].h, f.skew, baseDown);
    return f;
}

void ClearContentTransform(ItemRecord* item) {
    item->cacheFlags = static_cast<std::uint16_t>(item->cacheFlags & ~kCacheContentTransform);
}

// The current item and text box as a selection call found them.
struct CurrentBoxScope {
    ItemRecord* item = CurrentItem;
    TextBoxRecord* text = CurrentTextBox;
    explicit CurrentBoxScope(ItemRecord* box) {
        CurrentItem = box;
        CurrentTextBox = AsTextBox(box);
    }
    ~CurrentBoxScope() {
        CurrentItem = item;
        CurrentTextBox = text;
    }
};

struct Run {
    std::int32_t start, end;
};

// The runs of a table copied out, since setting attributes rewrites it.
std::vector<Run> CopyRuns(const TextRunEntry* entries, std::int32_t count) {
    std::vector<Run> runs;
    std::int32_t start = 0;
    for (std::int32_t i = 0; entries && i < count; i++) {
        runs.push_back({start, start + entries[i].length});
        start += entries[i].length;
    }
    return runs;
}

void SelectInBoth(ItemRecord* reference, ItemRecord* box, std::int32_t start, std::int32_t end) {
    SelectTextInBox(reference, start, end, false);
    SelectTextInBox(box, start, end, false);
}

// Runs f once over the whole text, or run by run when the reference's value
// over the whole text is mixed.
template <typename Apply>
void OverTextOrRuns(ItemRecord* reference, ItemRecord* box, std::int32_t length, const std::vector<Run>& runs,
                    bool mixed, Apply apply) {
    if (!mixed) {
        apply();
        return;
    }
    for (const Run& run : runs) {
        SelectInBoth(reference, box, run.start, run.end);
        apply();
    }
    SelectInBoth(reference, box, 0, length);
}

void ScaleSizes(ItemRecord* reference, ItemRecord* box, Fixed sy, std::int32_t length, const std::vector<Run>& runs) {
    const Handle from = GetBoxStory(reference);
    SelectInBoth(reference, box, 0, length);
    const bool mixed = GetCharAttribute(from, kSizeAttribute, nullptr, false) == kMixedValue;
    OverTextOrRuns(reference, box, length, runs, mixed, [&] {
        const Fixed size = GetCharAttribute(from, kSizeAttribute, nullptr, false);
        SetCharAttributeInBox(box, kSizeCommand, Clamp(FixedMultiply(size, sy), kSmallestSize, kLargestSize));
    });
}

void ScaleLeading(ItemRecord* reference, ItemRecord* box, Fixed sy, std::int32_t length, const std::vector<Run>& paras) {
    const Handle from = GetBoxStory(reference), to = GetBoxStory(box);
    SelectInBoth(reference, box, 0, length);
    const bool mixed = GetParaAttribute(from, kLeadingAttribute, nullptr) == kMixedValue;
    OverTextOrRuns(reference, box, length, paras, mixed, [&] {
        const Fixed leading = GetParaAttribute(from, kLeadingAttribute, nullptr);
        if (leading == 0 || leading == kMixedValue) return;  // automatic stays automatic
        const bool incremental = GetParaAttribute(from, kIncrementalLeadingAttribute, nullptr) == 1;
        const Fixed scaled = FixedMultiply(leading, sy);
        SetParaAttribute(to, kLeadingAttribute, Clamp(scaled, incremental ? -kLargestLeading : 0, kLargestLeading),
                         nullptr);
    });
}

// A width change that differs from the height change goes to the
// character scale: a horizontal scale grows by sx / sy; text that carries a
// vertical scale takes the change in its size and the inverse in its scale.
void ScaleCharacterShape(ItemRecord* reference, ItemRecord* box, Fixed sx, Fixed sy, std::int32_t length,
                         const std::vector<Run>& runs) {
    const Handle from = GetBoxStory(reference);
    SelectInBoth(reference, box, 0, length);
    const bool mixed = GetCharAttribute(from, kSizeAttribute, nullptr, false) == kMixedValue ||
                       GetCharAttribute(from, kHorizontalScaleAttribute, nullptr, false) == kMixedValue ||
                       GetCharAttribute(from, kVerticalScaleAttribute, nullptr, false) == kMixedValue;
    OverTextOrRuns(reference, box, length, runs, mixed, [&] {
        const Fixed vertical = GetCharAttribute(from, kVerticalScaleAttribute, nullptr, false);
        // A scale of exactly 1.0 counts as horizontal.
        if (vertical != kFixedOne) {
            const Fixed size = GetCharAttribute(from, kSizeAttribute, nullptr, false);
            SetCharAttributeInBox(box, kSizeCommand,
                                  Clamp(MulDivSaturated(size, sx, sy), kSmallestSize, kLargestSize));
            SetCharAttributeInBox(box, kVerticalScaleCommand,
                                  Clamp(MulDivSaturated(vertical, sy, sx), kSmallestCharScale, kLargestCharScale));
        } else {
            const Fixed horizontal = GetCharAttribute(from, kHorizontalScaleAttribute, nullptr, false);
            SetCharAttributeInBox(box, kHorizontalScaleCommand,
                                  Clamp(MulDivSaturated(horizontal, sx, sy), kSmallestCharScale, kLargestCharScale));
        }
    });
}

void ScaleAnchoredItems(TextBoxRecord* box, Fixed sx, Fixed sy) {
    const Handle story = GetBoxStory(box);
    TransformRecord scale;
    MakeScaleTransform(sx, sy, &scale);
    for (std::int32_t offset = 0; DerefStory(story) && offset < DerefStory(story)->length;) {
        const std::int32_t end = GetSpecialGroupEnd(story, offset);
        if (GetSpecialKindAt(story, offset) == kAnchoredItemKind) {
            if (ItemRecord* item = FindAnchoredItemAt(story, offset, box)) TransformItemGeometry(item, &scale, 2, nullptr);
        }
        offset = end > offset ? end : offset + 1;
    }
}

// The text of the reference put back into the box: the anchored items of
// the box are not counted while its story is emptied, so that they stay.
void RestoreTextFromReference(TextBoxRecord* reference, TextBoxRecord* box) {
    const std::uint16_t anchored = box->anchoredCount;
    box->anchoredCount = 0;
    ClearStoryText(box);
    box->anchoredCount = anchored;
    CopyStoryIntoBox(CurrentDocumentSlot, reference, CurrentDocumentSlot, box);
}

struct ModuleScaleRecord {
    std::uint32_t words[2];
    ItemRecord* reference;
    ItemRecord* item;
    const FixedRect* referenceRect;
    const FixedRect* newRect;
    std::uint32_t moduleData;
};

}  // namespace

ItemRecord* NewContentReference(ItemRecord* item) {
    if (!item || item->kind >= kItemKindCount || item->kind == kItemGroup || item->kind == kItemSpread) return nullptr;
    // Outside the item pools: the copy is no item of any document.
    auto* copy = static_cast<ItemRecord*>(std::calloc(1, static_cast<std::size_t>(kItemRecordSize[item->kind])));
    if (!copy) return nullptr;
    std::memcpy(static_cast<void*>(copy), item, static_cast<std::size_t>(kItemRecordSize[item->kind]));
    // Caches and links stay with the item; the copy rebuilds what it reads.
    std::memset(copy->caches, 0, sizeof copy->caches);
    copy->cacheFlags = 0;
    // The runaround and clipping paths stay shared: the copy only reads them.
    copy->next = kNoItem;
    Handle path = ShapeInMask(item->shape, kOwnPathShapeMask) ? item->geometry.path : kNoHandle;
    if (path != kNoHandle && CloneHandleInPlace(&path) != 0) {
        std::free(copy);
        return nullptr;
    }
    if (path != kNoHandle) copy->geometry.path = path;
    if (TextBoxRecord* text = AsTextBox(copy)) {
        const Handle source = GetBoxStory(item);
        text->content = kNoHandle;
        text->nextBox = text->previousBox = kNoItem;
        text->anchoredCount = 0;
        text->lineTable = text->wrapAreaPath = text->cachedTextPath = text->savedLines = kNoHandle;
        text->lineCount = 0;
        text->savedLineCount = 0;
        if (const StoryRecord* s = DerefStory(source)) {
            Handle story = NewStory(GetStoryDocument(source));
            if (story == kNoHandle || InsertStoryRange(story, 0, source, 0, s->length, true) != 0) {
                if (story != kNoHandle) DisposeStory(story);
                text->content = kNoHandle;
                DisposeContentReference(copy);
                return nullptr;
            }
            s = DerefStory(source);
            StoryRecord* c = DerefStory(story);
            c->insertionChar = s->insertionChar;
            c->insertionCharStyle = s->insertionCharStyle;
            c->insertionPara = s->insertionPara;
            c->insertionParaStyle = s->insertionParaStyle;
            c->selectionStart = s->selectionStart;
            c->selectionEnd = s->selectionEnd;
            text->content = story;
        }
    }
    if (PictureBoxRecord* picture = AsPictureBox(copy)) {
        picture->purgeNext = picture->purgePrevious = kNoItem;
        picture->renderPath = kNoHandle;
        picture->renderRegion = picture->renderOffscreen = 0;
        std::memset(picture->visibleCaches, 0, sizeof picture->visibleCaches);
    }
    return copy;
}

void DisposeContentReference(ItemRecord* reference) {
    if (!reference) return;
    if (ShapeInMask(reference->shape, kOwnPathShapeMask) && reference->geometry.path != kNoHandle)
        FreeHandle(reference->geometry.path);
    if (TextBoxRecord* text = AsTextBox(reference); text && text->content != kNoHandle) DisposeStory(text->content);
    std::free(reference);
}

Fixed VectorAngle(Fixed fromV, Fixed fromH, Fixed toV, Fixed toH) {
    return ToFixedDegrees(std::atan2(static_cast<double>(fromV) - toV, static_cast<double>(toH) - fromH));
}

Fixed SkewFromVectors(Fixed originV, Fixed originH, Fixed axisV, Fixed axisH, Fixed angle) {
    const double axis = std::trunc(std::atan2(static_cast<double>(axisV) - originV,
                                              static_cast<double>(originH) - axisH) *
                                   kFixedDegreesPerRadian);
    double skew = static_cast<double>(angle) + 90.0 * 65536.0 - axis;
    while (skew > 180.0 * 65536.0) skew -= 360.0 * 65536.0;
    while (skew < -180.0 * 65536.0) skew += 360.0 * 65536.0;
    return Clamp(static_cast<Fixed>(skew), -kSkewLimit, kSkewLimit);
}

Fixed ScaleFromVector(Fixed originV, Fixed originH, Fixed endV, Fixed endH, Fixed base) {
    const Fixed length = ComputeVectorLength(endH - originH, endV - originV) >> 5;
    const Fixed product = FixedMultiply(length, base);
    if (product < kSmallestScale) return FixedDivide(kSmallestScale, base);
    if (product > kLargestScale) return FixedDivide(kLargestScale, base);
    return FixedDivide(product, base);
}

Fixed SkewedScaleFromVector(Fixed originV, Fixed originH, Fixed axisV, Fixed axisH, Fixed skew, Fixed base) {
    // The skew in radians: degrees times pi / 180.
    const Fixed radians = MulDivSaturated(skew, 205888, 180 << 16);
    const Fixed length = FixedMultiply(ComputeVectorLength(axisH - originH, axisV - originV) >> 5, FixedCosine(radians));
    const Fixed product = FixedMultiply(length, base);
    if (product < kSmallestScale) return FixedDivide(kSmallestScale, base);
    if (product > kLargestScale) return FixedDivide(kLargestScale, base);
    return FixedDivide(product, base);
}

void SelectTextInBox(ItemRecord* box, std::int32_t start, std::int32_t end, bool) {
    const CurrentBoxScope scope(box);
    if (const Handle story = GetBoxStory(box)) {
        SetStorySelection(story, start, end);
        // As a selection made in the box, the insertion formats follow the text.
        UpdateInsertionCharFormat(story);
    }
}

void SetCharAttributeInBox(ItemRecord* box, std::int16_t attribute, std::int32_t value) {
    const CurrentBoxScope scope(box);
    SetSelectionCharAttribute(attribute, value);
}

void ScalePictureWithBox(ItemRecord* reference, ItemRecord* box, const FixedRect& referenceRect,
                         const FixedRect& newRect) {
    PictureBoxRecord* picture = AsPictureBox(box);
    if (!picture || !AsPictureBox(reference)) return;
    TransformRecord content;
    SetIdentityTransform(&content);
    ComputePictureTransform(reference, &content, false);
    FixedPoint p[3];
    MapUnitFrame(content, reference, referenceRect, newRect, p);
    const FrameValues f = ValuesOfFrame(p, GetPictureResolutionFactor(picture, false),
                                        GetPictureResolutionFactor(picture, true));
    SetPictureField(picture, picture_fields::kAngle, f.angle);
    SetPictureField(picture, picture_fields::kSkew, f.skew);
    SetPictureField(picture, picture_fields::kScaleH, f.scaleAcross);
    SetPictureField(picture, picture_fields::kScaleV, f.scaleDown);
    ClearContentTransform(box);
    // The picture's origin, with the new angle, skew and scales but the
    // old offsets, is moved to where the frame mapping put it.
    ComputePictureTransform(box, &content, false);
    const FixedPoint page = TransformPoint(0, 0, &content);
    TransformRecord inverse;
    InvertTransform(GetItemTransform(box), &inverse);
    const FixedPoint origin = TransformPoint(page.v, page.h, &inverse);
    OffsetPictureInBox(picture, p[0].h - origin.h, p[0].v - origin.v);
    ClearContentTransform(box);
    InvalidatePictureCaches(picture, kPictureContentChange);
}

void ScaleTextWithBox(ItemRecord* reference, ItemRecord* item, const FixedRect& referenceRect,
                      const FixedRect& newRect) {
    TextBoxRecord* box = AsTextBox(item);
    TextBoxRecord* from = AsTextBox(reference);
    if (!box || !from) return;
    // Flips are left out: a flipped box's text keeps its own direction.
    TransformRecord content;
    SetIdentityTransform(&content);
    ComputeTextContentTransform(reference, &content, false);
    FixedPoint p[3];
    MapUnitFrame(content, reference, referenceRect, newRect, p);
    const FrameValues f = ValuesOfFrame(p, kFixedOne, kFixedOne);
    const Fixed sx = f.scaleAcross, sy = f.scaleDown;
    box->textAngle = f.angle;
    box->textSkew = f.skew;
    ClearContentTransform(item);

    box->gutter = Clamp(FixedMultiply(from->gutter, sx), kSmallestGutter, kLargestGutter);
    // Insets: 0 top, 1 left, 2 right, 3 bottom.
    for (int i = 0; i < 4; i++) {
        if (from->textInsets[i] == 0) continue;
        box->textInsets[i] = FixedMultiply(from->textInsets[i], i == 0 || i == 3 ? sy : sx);
    }
    const Handle story = GetBoxStory(box);
    if (!story || !GetBoxStory(reference)) return;
    // A box of a chain shares its story with the other boxes: its text is
    // never replaced, only given the reference's values again.
    const bool chained = box->previousBox != kNoItem || box->nextBox != kNoItem;
    if (sx == kFixedOne && sy == kFixedOne && !chained) {
        // Back at the start size: the reference's text as it was, not text
        // multiplied by 1.
        RestoreTextFromReference(from, box);
        return;
    }
    // Overflowing text must not add pages while it is being scaled.
    std::uint8_t* autoPages = CurrentDocument ? &CurrentDocument->settings.autoPageInsertion : nullptr;
    const std::uint8_t savedAutoPages = autoPages ? *autoPages : 0;
    if (autoPages) *autoPages = 0;
    const StoryRecord* s = DerefStory(story);
    const std::int32_t length = s->length, selectionStart = s->selectionStart, selectionEnd = s->selectionEnd;
    const std::vector<Run> charRuns = CopyRuns(GetCharRuns(GetBoxStory(reference)), DerefStory(GetBoxStory(reference))->charRunCount);
    const std::vector<Run> paraRuns = CopyRuns(GetParaRuns(GetBoxStory(reference)), DerefStory(GetBoxStory(reference))->paraRunCount);
    if (sy != kFixedOne || chained) {
        ScaleSizes(reference, item, sy, length, charRuns);
        ScaleLeading(reference, item, sy, length, paraRuns);
    }
    if (sx != sy || chained) ScaleCharacterShape(reference, item, sx, sy, length, charRuns);
    ScaleAnchoredItems(box, sx, sy);
    if (autoPages) *autoPages = savedAutoPages;
    SelectInBoth(reference, item, selectionStart, selectionEnd);
}

void ScaleContentWithBox(ItemRecord* reference, ItemRecord* item) {
    if (!reference || !item || reference == item) return;
    // Text on a line follows the line's path, not a content rectangle.
    if (ShapeInMask(reference->shape, kLineShapeMask)) return;
    const FixedRect from = ContentRect(reference), to = ContentRect(item);
    switch (reference->kind) {
        case kItemTextBox: ScaleTextWithBox(reference, item, from, to); break;
        case kItemPictureBox: ScalePictureWithBox(reference, item, from, to); break;
        case kItemModule: {
            ModuleScaleRecord record{};
            record.reference = reference;
            record.item = item;
            record.referenceRect = &from;
            record.newRect = &to;
            record.moduleData = AsModuleItem(reference)->moduleSettingLong;
            const std::int16_t module = AsModuleItem(item) ? AsModuleItem(item)->moduleIndex : 0;
            DispatchModuleCallback(module > 0 ? module : kTargetUnknownModule, kCallbackModuleContentScaled, &record);
            break;
        }
        default: break;
    }
}

namespace {

// The item transform of the document model scales content through these.
const bool gInstalled = [] {
    SetContentScalingHooks({NewContentReference, DisposeContentReference, ScaleContentWithBox});
    return true;
}();

}  // namespace

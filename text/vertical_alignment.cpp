#include "text/vertical_alignment.h"

#include <algorithm>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "model/document.h"
#include "text/anchored_items.h"
#include "text/composed_lines.h"
#include "text/story.h"
#include "text/text_chain.h"

namespace {

constexpr Fixed kHalfPoint = 0x8000;
constexpr Fixed kOnePoint = 0x10000;

bool IsRule(const LineRecord& r) { return r.kind == kLineRule; }
bool IsText(const LineRecord& r) { return !IsLineSentinel(r.kind); }
bool IsGridLockedText(const LineRecord& r) { return IsText(r) && (r.flags & kLineGridLocked); }

// How far a rule moves against the justified step t it stands in: a rule
// above keeps its distance to the line below it, a rule below to the line
// above it, and a relative rule takes its share of the gap.
Fixed RuleShare(const LineRecord& rule, Fixed t) {
    const bool below = (rule.flags & kRuleBelow) != 0;
    if (rule.flags & kRuleAbsoluteOffset) return below ? 0 : t;
    return below ? FixedMultiply(t, rule.wordSpace) : FixedMultiply(t, kOnePoint - rule.wordSpace);
}

Fixed WholeSteps(Fixed value, Fixed grid) { return grid > 0 ? value - value % grid : value; }

void MarkRuleOverlaps(LineRecord* lines, std::int32_t from, std::int32_t to, std::int32_t count) {
    const LineRecord* lastRule = nullptr;
    auto ruleBand = [](const LineRecord& r, Fixed* top, Fixed* bottom) {
        *top = r.baseline - r.inkDepth + kHalfPoint;
        *bottom = r.baseline + r.inkDepth - kHalfPoint;
        return *top < *bottom;
    };
    for (std::int32_t i = from; i < to; ++i) {
        LineRecord& r = lines[i];
        if (IsRule(r)) {
            lastRule = &r;
            continue;
        }
        if (!IsText(r)) continue;
        r.flags2 &= static_cast<std::uint16_t>(~(kLine2OverlapsRuleBefore | kLine2OverlapsRuleAfter));
        const Fixed top = std::min(r.baseline - r.kind, r.top - kOnePoint);
        const Fixed bottom = std::max(r.baseline + r.descent, r.bottom + kOnePoint);
        Fixed rt = 0, rb = 0;
        if (lastRule && ruleBand(*lastRule, &rt, &rb) && rt < bottom && top < rb) r.flags2 |= kLine2OverlapsRuleBefore;
        if (i + 1 < to && i + 1 < count - 1 && IsRule(lines[i + 1]) && ruleBand(lines[i + 1], &rt, &rb) && rt < bottom &&
            top < rb)
            r.flags2 |= kLine2OverlapsRuleAfter;
    }
}

}  // namespace

namespace {
Fixed HeldToFixed(std::int64_t value) {
    return static_cast<Fixed>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}
}  // namespace

void AlignBoxVertically(TextBoxRecord* box) {
    LineRecord* lines = GetBoxLines(box);
    if (!lines) return;
    const std::int32_t count = box->lineCount;
    const bool lineBox = ShapeInMask(box->shape, kLineShapeMask);
    VerticalOffsetsCallbackRecord record{{}, box, kNoHandle};
    DispatchModuleCallback(kTargetEveryone, kCallbackVerticalOffsets, &record);
    const Fixed* offsets = nullptr;
    if (record.offsets != kNoHandle) {
        if (!lineBox && GetHandleSize(record.offsets) / 4 == count) offsets = DerefHandleAs<Fixed>(record.offsets);
        else DisposeHandleAndClear(&record.offsets);
        lines = GetBoxLines(box);
    }
    const Fixed scale = CurrentDocument && CurrentDocument->settings.viewScale > 0 ? CurrentDocument->settings.viewScale : kOnePoint;
    const Fixed pixel = static_cast<Fixed>((std::int64_t{1} << 32) / scale);
    Fixed grid = 0;
    if (CurrentDocument) grid = CurrentDocument->settings.baselineGridIncrement;
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    const Fixed frameDepth = columns.frame.bottom - columns.frame.top;
    // Shapes other than rectangles have one inset, the first.
    const Fixed insetTop = box->textInsets[0];
    const Fixed insetBottom = box->shape == kShapeRectangle ? box->textInsets[3] : box->textInsets[0];
    std::int32_t i = 0;
    while (i < count) {
        std::int32_t e = i;
        while (e < count && lines[e].kind < kLineColumnEnd) ++e;
        const std::int32_t end = std::min(e, count - 1);
        Fixed colTop = lines[end].top, colBottom = lines[end].bottom;
        // Held to a Fixed: a damaged box's frame can lie at the range's end.
        if (colTop == 0 && insetTop > pixel) colTop = HeldToFixed(std::int64_t{pixel} - insetTop);
        if (colBottom == frameDepth && insetBottom > pixel)
            colBottom = HeldToFixed(std::int64_t{frameDepth} - pixel + insetBottom);
        MarkRuleOverlaps(lines, i, e, count);
        std::int32_t n = 0, g = 0, k = 0;
        Fixed lowest = static_cast<Fixed>(0x80000000);
        std::int32_t lastText = -1, lastGridItem = -1;
        for (std::int32_t j = i; j < e; ++j) {
            const LineRecord& r = lines[j];
            if (IsText(r)) {
                ++n;
                if (lastText >= 0 && (lines[lastText].flags & kLineEndsParagraph)) ++g;
                if (r.flags & kLineGridLocked) {
                    ++k;
                    lastGridItem = j;
                }
                lowest = std::max(lowest, r.baseline + r.inkDepth);
                lastText = j;
            } else if (IsRule(r)) {
                // A rule is tied to the grid through the line it belongs to.
                const bool below = (r.flags & kRuleBelow) != 0;
                if ((!below && j + 1 < e && IsGridLockedText(lines[j + 1])) ||
                    (below && j > i && IsGridLockedText(lines[j - 1]))) {
                    ++k;
                    lastGridItem = j;
                }
                lowest = std::max(lowest, r.baseline + r.inkDepth);
            }
        }
        Fixed s = 0, lineStep = 0, paraStep = 0, gridRemainder = 0;
        const bool plain = e < count && lines[e].alignmentShift == 1;
        if (!offsets && !lineBox && box->verticalAlignment != 0 && plain && n > 0) {
            Fixed f = colBottom - lowest;
            if (lastText >= 0 && (lines[lastText].flags & kLineGridLocked)) f = WholeSteps(f, grid);
            f = std::max<Fixed>(f, 0);
            switch (box->verticalAlignment) {
                case 1:
                    s = f / 2;
                    if (k > 0 && grid > 0) {
                        const Fixed rest = s % grid;
                        s -= rest;
                        if (rest > grid / 2 && s >= grid) s += grid;
                    }
                    break;
                case 2:
                    s = f;
                    if (k > 0 && grid > 0 && !(lines[end].flags & kLineGridLocked)) {
                        s = WholeSteps(s, grid);
                        gridRemainder = f - s;  // the lines after the last grid-locked one take it
                    }
                    break;
                case 3:
                    if (g == 0) {
                        if (n > 1) lineStep = f / (n - 1);
                    } else {
                        paraStep = f / g;
                        if (paraStep > box->interParagraphMax) {
                            paraStep = box->interParagraphMax;
                            if (n > 1) lineStep = (f - paraStep * g) / (n - 1);
                        }
                    }
                    break;
                default: break;
            }
        }
        for (std::int32_t j = i; j < e; ++j) {
            LineRecord& r = lines[j];
            if (r.kind >= kLineSkip) continue;
            if (offsets) s = offsets[j];
            if (r.alignmentShift != s) {
                r.alignmentShift = s;
                if (GetBoxStory(box) == EditedStory && (FirstChangedLine.offset < 0 || FirstChangedLine.box != box ||
                                                         FirstChangedLine.line > j))
                    FirstChangedLine = {box, static_cast<std::int16_t>(j), r.start + box->firstCharOffset};
            }
            if (s != 0) {
                r.baseline += s;
                r.top += s;
                r.bottom += s;
                if (IsText(r)) {
                    const std::int32_t to = j + 1 < count ? lines[j + 1].start : r.start;
                    MoveAnchoredItemsBy(box, r.start + box->firstCharOffset, to + box->firstCharOffset, s);
                    lines = GetBoxLines(box);
                }
            }
            if (!lineBox) {
                lines[j].top = std::max(lines[j].top, colTop);
                lines[j].bottom = std::min(lines[j].bottom, colBottom);
            }
            if (lineStep != 0 || paraStep != 0) {
                const Fixed t = lineStep + paraStep;
                if (IsRule(r)) s -= RuleShare(r, t);
                if (j + 1 < e && IsRule(lines[j + 1])) {
                    s += RuleShare(lines[j + 1], t);
                } else {
                    const bool paragraphEnd = IsRule(r) || (IsText(r) && (r.flags & kLineEndsParagraph));
                    s += lineStep + (paragraphEnd ? paraStep : 0);
                }
            }
            if (j == lastGridItem) s += gridRemainder;
        }
        i = e + 1;
    }
    DisposeHandleAndClear(&record.offsets);
}

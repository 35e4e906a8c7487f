// Rectangle arithmetic and sets of disjoint rectangles (update areas).
#include <algorithm>

#include "system/window/window_internal.h"

namespace sys {

Rect IntersectRects(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.IsEmpty()) return Rect{};
    return r;
}

Rect UnionRects(const Rect& a, const Rect& b) {
    if (a.IsEmpty()) return b.IsEmpty() ? Rect{} : b;
    if (b.IsEmpty()) return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

Rect OffsetRect(const Rect& r, int dx, int dy) { return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

namespace detail {

// The parts of r outside cut: up to four rectangles.
static void Difference(const Rect& r, const Rect& cut, RectList& out) {
    Rect c = IntersectRects(r, cut);
    if (c.IsEmpty()) {
        out.push_back(r);
        return;
    }
    if (r.top < c.top) out.push_back(Rect{r.left, r.top, r.right, c.top});
    if (c.bottom < r.bottom) out.push_back(Rect{r.left, c.bottom, r.right, r.bottom});
    if (r.left < c.left) out.push_back(Rect{r.left, c.top, c.left, c.bottom});
    if (c.right < r.right) out.push_back(Rect{c.right, c.top, r.right, c.bottom});
}

void SubtractRect(RectList& list, const Rect& r) {
    if (r.IsEmpty()) return;
    RectList out;
    for (const Rect& e : list) Difference(e, r, out);
    list.swap(out);
}

void AddRect(RectList& list, const Rect& r) {
    if (r.IsEmpty()) return;
    RectList pieces{r};
    for (const Rect& e : list) SubtractRect(pieces, e);
    list.insert(list.end(), pieces.begin(), pieces.end());
}

RectList IntersectList(const RectList& list, const Rect& r) {
    RectList out;
    for (const Rect& e : list) {
        Rect c = IntersectRects(e, r);
        if (!c.IsEmpty()) out.push_back(c);
    }
    return out;
}

Rect BoundsOf(const RectList& list) {
    Rect b;
    for (const Rect& e : list) b = UnionRects(b, e);
    return b;
}

void OffsetList(RectList& list, int dx, int dy) {
    for (Rect& e : list) e = OffsetRect(e, dx, dy);
}

}  // namespace detail
}  // namespace sys

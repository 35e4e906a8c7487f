#include "model/document_view_hooks.h"

std::int16_t AutoScrollKind = 0;

namespace {
DocumentViewHooks Hooks;
}  // namespace

DocumentViewHooks GetDocumentViewHooks() { return Hooks; }
void SetDocumentViewHooks(const DocumentViewHooks& hooks) { Hooks = hooks; }

bool ViewScrollToPage(std::int16_t page) { return Hooks.scrollToPage && Hooks.scrollToPage(page); }

void ViewScrollTo(std::int32_t h, std::int32_t v) {
    if (Hooks.scrollViewTo) Hooks.scrollViewTo(h, v);
}

void ViewScrollBy(std::int32_t dh, std::int32_t dv) {
    if (Hooks.scrollView) Hooks.scrollView(dh, dv);
}

bool ViewAutoScroll(std::int16_t kind, ShortPoint point, sys::DrawObject clip, sys::DrawObject region2,
                    sys::DrawObject region3) {
    return Hooks.autoScrollDuringDrag && Hooks.autoScrollDuringDrag(kind, point, clip, region2, region3);
}

bool ViewScrollItemIntoView(ItemRecord* item) { return !Hooks.scrollItemIntoView || Hooks.scrollItemIntoView(item); }

void ViewZoom(Fixed scale, std::int16_t mode, const ShortRect* target) {
    if (Hooks.zoomView) Hooks.zoomView(scale, mode, target);
}

void ViewUpdateScrollBars() {
    if (Hooks.updateScrollBars) Hooks.updateScrollBars();
}

void ViewUpdatePageField(std::uint16_t page) {
    if (Hooks.updatePageField) Hooks.updatePageField(page);
}

void ViewInvalidateRuler(bool horizontal) {
    if (Hooks.invalidateRuler) Hooks.invalidateRuler(horizontal);
}

void ViewInvalidateAll() {
    if (Hooks.invalidateView) Hooks.invalidateView();
}

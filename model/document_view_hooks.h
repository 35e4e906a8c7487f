// What the document model and the code that edits it ask of the current
// document's view: scrolling it (to a page, to positions, by distances, an
// item into it, on past its edge during a drag), zooming it, and bringing
// its scroll bars, page field, rulers and whole area up to date. The
// document window installs what each one does; until it does, a request
// does nothing and answers as when no view is open.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/graphics_port.h"
#include "system/draw/draw.h"

struct ItemRecord;

// Special scales of a zoom request.
constexpr Fixed kZoomFitInWindow = 0;
constexpr Fixed kZoomThumbnails = -1;
// Its modes.
constexpr std::int16_t kZoomPreview = -1;     // show the percentage only
constexpr std::int16_t kZoomScaleOnly = 0;    // scroll position unchanged
constexpr std::int16_t kZoomKeepTopLeft = 1;
constexpr std::int16_t kZoomCentre = 2;       // the mouse point (or the marquee) to the view centre
constexpr std::int16_t kZoomKeepPoint = 3;    // the zoom point stays where it is on the screen
constexpr std::int16_t kZoomCentreCurrent = 4;  // the current page or item to the view centre

// The kind of the auto-scroll in progress, 0 otherwise.
extern std::int16_t AutoScrollKind;

struct DocumentViewHooks {
    bool (*scrollToPage)(std::int16_t page) = nullptr;                // true when the view moved
    void (*scrollViewTo)(std::int32_t h, std::int32_t v) = nullptr;   // scroll positions
    void (*scrollView)(std::int32_t dh, std::int32_t dv) = nullptr;   // pixel distances
    // One step of a drag at a port point; true when the view moved.
    bool (*autoScrollDuringDrag)(std::int16_t kind, ShortPoint point, sys::DrawObject clip, sys::DrawObject region2,
                                 sys::DrawObject region3) = nullptr;
    bool (*scrollItemIntoView)(ItemRecord* item) = nullptr;           // its top-left just inside; true
    void (*zoomView)(Fixed scale, std::int16_t mode, const ShortRect* target) = nullptr;
    void (*updateScrollBars)() = nullptr;
    void (*updatePageField)(std::uint16_t page) = nullptr;            // 0: the current page
    void (*invalidateRuler)(bool horizontal) = nullptr;
    void (*invalidateView)() = nullptr;                               // the whole view
};
// An installer takes the hooks, sets its own and puts them back.
DocumentViewHooks GetDocumentViewHooks();
void SetDocumentViewHooks(const DocumentViewHooks& hooks);

// The requests, each through its hook.
bool ViewScrollToPage(std::int16_t page);
void ViewScrollTo(std::int32_t h, std::int32_t v);
void ViewScrollBy(std::int32_t dh, std::int32_t dv);
bool ViewAutoScroll(std::int16_t kind, ShortPoint point, sys::DrawObject clip, sys::DrawObject region2,
                    sys::DrawObject region3);
bool ViewScrollItemIntoView(ItemRecord* item);
void ViewZoom(Fixed scale, std::int16_t mode, const ShortRect* target);
void ViewUpdateScrollBars();
void ViewUpdatePageField(std::uint16_t page);
void ViewInvalidateRuler(bool horizontal);
void ViewInvalidateAll();

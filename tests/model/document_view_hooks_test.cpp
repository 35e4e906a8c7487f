#include <gtest/gtest.h>

#include "model/document_view_hooks.h"
#include "model/mouse_hits.h"

// Without the document window's hooks the requests answer as when no view
// is open: nothing scrolls, an item counts as brought into view, and the
// mouse is over no page and hits nothing.
TEST(DocumentViewHooksTest, EmptyHooksGiveTheAnswersOfNoOpenView) {
    const DocumentViewHooks savedView = GetDocumentViewHooks();
    const MouseHitHooks savedMouse = GetMouseHitHooks();
    SetDocumentViewHooks({});
    SetMouseHitHooks({});

    EXPECT_FALSE(ViewScrollToPage(3));
    EXPECT_FALSE(ViewAutoScroll(4, ShortPoint{5, 5}, 0, 0, 0));
    EXPECT_TRUE(ViewScrollItemIntoView(nullptr));
    ViewScrollTo(10, 10);
    ViewScrollBy(1, 1);
    ViewZoom(kZoomThumbnails, kZoomKeepTopLeft, nullptr);
    ViewUpdateScrollBars();
    ViewUpdatePageField(0);
    ViewInvalidateRuler(true);
    ViewInvalidateAll();

    PageLocation location{7, 7, 7, 7, 7};
    MouseLocatePage(&location);
    EXPECT_EQ(location.spreadIndex, 0);
    EXPECT_EQ(location.pageNumber, 0);
    EXPECT_FALSE(MouseLocateSpread(true));
    EXPECT_EQ(MouseFindItem(nullptr, true), nullptr);

    SetDocumentViewHooks(savedView);
    SetMouseHitHooks(savedMouse);
}

// Where the view stands in a facing-pages document of several spreads, in
// the real program on an X server of its own (Xvfb) with the SDL backend,
// driven through XTEST: Fit in Window on a master spread, Thumbnails, Go to
// and the scroll bar's reach. The screens are kept (test output folder
// e2e_view_placement). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editing/master_view.h"
#include "model/document.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "shell/scroll_bars.h"
#include "shell/view_scrolling.h"
#include "shell/view_zoom.h"
#include "system/controls/dialog.h"
#include "system/window/window.h"
#include "ui/document_windows.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

std::function<bool()> After(int ticks) {
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

// The view rectangle and a page's rectangle in port pixels, as drawn now.
struct Placement {
    ShortRect view{}, page{};
};
Placement PlaceOf(std::int16_t spread, std::int16_t column, std::int16_t pageNumber) {
    Placement p;
    EXPECT_TRUE(UseCurrentDocumentPort());
    ResetViewOrigin();
    GetDocViewRect(&p.view);
    ShortRect page;
    GetPageViewRect(pageNumber, &page);
    ShortPoint origin;
    GetSpreadOrigin(spread, &origin);
    const Fixed scale = CurrentDocument->settings.viewScale;
    const Fixed left = CurrentDocument->settings.pageOffset[0] + column * CurrentDocument->settings.pageSize[0];
    const std::int32_t h = origin.h + (FixedMultiply(scale, left) >> 16) + CurrentPort()->portRect.left;
    const std::int32_t v = origin.v + (FixedMultiply(scale, CurrentDocument->settings.pageOffset[1]) >> 16) +
                           CurrentPort()->portRect.top;
    OffsetShortRect(&page, static_cast<std::int16_t>(h - page.left), static_cast<std::int16_t>(v - page.top));
    p.page = page;
    return p;
}

bool Inside(const ShortRect& inner, const ShortRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

class XtestViewPlacement : public XtestProgramTest {
protected:
    XtestViewPlacement() : XtestProgramTest("e2e_view_placement") {}

    std::vector<Step> NewFacingDocument(int pages) {
        return {
            {"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
            {"N", [this] { Key(XK_n); }, nullptr},
            {"D", [this] { Key(XK_d); }, [] { return IsActiveDialogTitled("New Document"); }},
            {"facing pages",
             [] {
                 const sys::WindowHandle dialog = sys::GetActiveWindow();
                 sys::CheckDialogButton(dialog, 11, sys::kCheckChecked);
                 sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(11, sys::kButtonClicked),
                                        sys::GetDialogItem(dialog, 11));
             },
             After(3)},
            {"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }},
            {"pages", [pages] { ASSERT_TRUE(InsertPages(1, static_cast<std::int16_t>(pages - 1), 0, nullptr)); },
             [pages] { return GetLastPageNumber() == pages; }},
        };
    }
};

// Fit in Window on a facing master spread shows both its pages; Thumbnails
// open with the left pages in view, the scroll position not past where the
// spreads' width ends.
TEST_F(XtestViewPlacement, FitOnAMasterSpreadAndThumbnailsShowTheLeftPages) {
    Placement masterLeft, masterRight, thumbLeft;
    std::int32_t thumbH = -1, thumbHMax = -1;
    std::vector<Step> steps = NewFacingDocument(9);
    std::vector<Step> more = {
        {"a moment", nullptr, After(10)},
        {"Shift+F4 shows the master page", [this] { Key(XK_F4, {XK_Shift_L}); },
         [] { return CurrentDocument->masterView != 0; }},
        {"View > Fit in Window by its key", [this] { Key(XK_0, {XK_Control_L}); }, After(20)},
        {"the master spread fitted", nullptr,
         [&] {
             EXPECT_TRUE(CurrentDocument->settings.displayFlags & kViewFitInWindow);
             KeepScreen("master_fit.png");
             masterLeft = PlaceOf(1, 0, 1);
             masterRight = PlaceOf(1, 1, 2);
             return true;
         }},
        {"Shift+F4 back to the pages", [this] { Key(XK_F4, {XK_Shift_L}); },
         [] { return CurrentDocument->masterView == 0; }},
        {"View > Thumbnails", [] { DispatchMenuCommand(kCommandThumbnails); },
         [] { return (CurrentDocument->settings.displayFlags & kViewThumbnails) != 0; }},
        {"a moment for the thumbnails", nullptr, After(20)},
        {"the thumbnails", nullptr,
         [&] {
             KeepScreen("thumbnails.png");
             thumbLeft = PlaceOf(2, 0, 2);
             thumbH = CurrentDocument->scrollH;
             thumbHMax = CurrentDocument->scrollHMax;
             return true;
         }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
    EXPECT_TRUE(Inside(masterLeft.page, masterLeft.view)) << "the master's left page is in view: " << masterLeft.page.left;
    EXPECT_TRUE(Inside(masterRight.page, masterRight.view)) << "and its right page: " << masterRight.page.right;
    EXPECT_TRUE(Inside(thumbLeft.page, thumbLeft.view)) << "page 2, a left page, is in view in Thumbnails: "
                                                        << thumbLeft.page.left << " (view from " << thumbLeft.view.left << ")";
    EXPECT_EQ(thumbH, 0) << "the spreads fit the view's width: nothing to scroll";
    EXPECT_EQ(thumbHMax, 0) << "nor does the bar offer any";
}

// Go to places a page where the page field places it, and names it there.
TEST_F(XtestViewPlacement, GoToPlacesAPageAsThePageFieldDoes) {
    struct Place {
        std::int32_t h, v;
        std::string field;
    };
    std::vector<std::pair<Place, Place>> seen;
    auto here = [] {
        return Place{CurrentDocument->scrollH, CurrentDocument->scrollV,
                     sys::GetWindowText(GetPageField(GetActiveDocumentWindow()))};
    };
    std::vector<Step> steps = NewFacingDocument(9);
    for (const char* page : {"6", "9", "1"}) {
        const std::string typed = page;
        auto pair = std::make_shared<std::pair<Place, Place>>();
        std::vector<Step> more = {
            {"the first page", [] { ScrollToPage(-1); }, After(5)},
            {"Page > Go to by Ctrl+J", [this] { Key(XK_j, {XK_Control_L}); }, [] { return IsActiveDialogTitled("Go to Page"); }},
            {"the page and Return", [this, typed] {
                 Type(typed);
                 Key(XK_Return);
             },
             [] { return GetActiveDocumentWindow() != 0 && !sys::IsDialogWindow(sys::GetActiveWindow()); }},
            {"a moment", nullptr, After(10)},
            {"where Go to put it", nullptr,
             [this, pair, typed, &here] {
                 pair->first = here();
                 KeepScreen("go_to_" + typed + ".png");
                 return true;
             }},
            {"the first page again", [] { ScrollToPage(-1); }, After(5)},
            {"the page typed into the page field", [this, typed] {
                 const sys::Rect r = sys::GetWindowRect(GetPageField(GetActiveDocumentWindow()));
                 Click({r.left + 10, (r.top + r.bottom) / 2});
                 Key(XK_Home);
                 Key(XK_End, {XK_Shift_L});
                 Type(typed);
                 Key(XK_Return);
             },
             After(10)},
            {"where the field put it", nullptr,
             [this, pair, typed, &here, &seen] {
                 pair->second = here();
                 KeepScreen("page_field_" + typed + ".png");
                 seen.push_back(*pair);
                 return true;
             }},
        };
        steps.insert(steps.end(), more.begin(), more.end());
    }
    Play(std::move(steps));
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& [goTo, field] : seen) {
        EXPECT_EQ(goTo.h, field.h) << field.field;
        EXPECT_EQ(goTo.v, field.v) << field.field;
        EXPECT_EQ(goTo.field, field.field) << "Go to names the page in the page field";
    }
}

}  // namespace
}  // namespace e2e

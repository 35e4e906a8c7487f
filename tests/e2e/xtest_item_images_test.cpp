// The images of items drawn offscreen in the real program on an X server of
// its own (Xvfb) with the SDL backend: a box with a red frame rendered as
// the image that follows the mouse in a drag (a bitmap of the screen's own
// format) and as the rotation tool renders it (a bitmap section) keeps its
// frame red in both, and the drag image is as deep as the screen. Shown on
// the document window, the images are kept as a screen (test output folder
// e2e_item_images). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/items/view_scale.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "pictures/item_offscreen.h"
#include "platform/offscreen.h"
#include "system/draw/draw.h"
#include "ui/document_windows.h"
#include "xtest_session.h"

namespace e2e {
namespace {

constexpr sys::ColorRef kRed = 0x0000FF, kWhite = 0xFFFFFF;

// What one rendering of the box holds.
struct ImageColours {
    int depth = 0;
    int red = 0, white = 0, other = 0;
};

ImageColours ReadImage(Handle image) {
    ImageColours c;
    PixelMapRecord* map = LockOffscreenBuffer(image);
    if (!map) return c;
    c.depth = map->pixelSize;
    const sys::DeviceContext dc = sys::NewMemoryContext(0);
    const sys::DrawObject kept = sys::SelectDrawingObject(dc, map->systemBitmap);
    for (int y = 0; y < map->bounds.bottom - map->bounds.top; ++y)
        for (int x = 0; x < map->bounds.right - map->bounds.left; ++x) {
            const sys::ColorRef p = sys::GetPixelColor(dc, x, y);
            (p == kRed ? c.red : p == kWhite ? c.white : c.other)++;
        }
    sys::SelectDrawingObject(dc, kept);
    sys::DeleteContext(dc);
    UnlockOffscreenBuffer(image);
    return c;
}

// The image copied onto the document window at a place of its own.
void ShowOnWindow(Handle image, int left, int top) {
    const sys::WindowHandle window = GetActiveDocumentWindow();
    PixelMapRecord* map = LockOffscreenBuffer(image);
    if (!window || !map) return;
    const sys::DeviceContext dc = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(window));
    const sys::DeviceContext source = sys::NewMemoryContext(dc);
    const sys::DrawObject kept = sys::SelectDrawingObject(source, map->systemBitmap);
    sys::TransferBlock(dc, left, top, map->bounds.right - map->bounds.left, map->bounds.bottom - map->bounds.top, source,
                       0, 0, sys::kRopSourceCopy);
    sys::SelectDrawingObject(source, kept);
    sys::DeleteContext(source);
    sys::ReleaseWindowDeviceContext(window, dc);
    UnlockOffscreenBuffer(image);
}

class XtestItemImages : public XtestProgramTest {
protected:
    XtestItemImages() : XtestProgramTest("e2e_item_images") {}
};

TEST_F(XtestItemImages, AFramesColourSurvivesTheDragAndRotationImages) {
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    ItemRecord* box = nullptr;
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a box with a 4 pt red frame", [&] {
                         SpreadRecord* spread = GetSpreadByIndex(1);
                         const FixedRect page = GetPageEntry(spread, 0)->rect;
                         box = AllocItemRecord(kItemPlain, true);
                         box->kind = kItemPlain;
                         box->shape = kShapeRectangle;
                         box->geometry.box = {page.top + IntToFixed(72), page.left + IntToFixed(72),
                                              page.top + IntToFixed(144), page.left + IntToFixed(216)};
                         box->frameWidth = IntToFixed(4);
                         box->frameColor = 2;  // red
                         box->frameShade = static_cast<std::uint32_t>(kFixedOne);
                         box->itemNumber = ++CurrentDocument->settings.itemCounter;
                         RelinkItemAfter(box, spread);
                     }, after(5)});
    steps.push_back({"both images", nullptr, [&] {
                         constexpr std::uint32_t kFollowsTheMouse = 0x61C & ~kRenderInvert;
                         const struct {
                             const char* what;
                             PixelFormat format;
                         } images[] = {{"the drag image", kFormatMarked},
                                       {"the rotation image", ToDibPixelFormat(kFormatMarked)}};
                         int left = 400;
                         ImageColours seen[2];
                         for (int i = 0; i < 2; ++i) {
                             SCOPED_TRACE(images[i].what);
                             const Handle image = RenderItemsOffscreen(box, nullptr, ItemViewScale(), nullptr,
                                                                       kFollowsTheMouse, images[i].format, nullptr, nullptr);
                             EXPECT_NE(image, kNoHandle);
                             if (!image) continue;
                             seen[i] = ReadImage(image);
                             EXPECT_EQ(seen[i].depth, 32) << "as deep as the screen";
                             EXPECT_GT(seen[i].red, 500) << "the frame is red";
                             EXPECT_GT(seen[i].white, seen[i].red) << "inside it the box is white";
                             EXPECT_EQ(seen[i].other, 0);
                             ShowOnWindow(image, left, 500);
                             left += 250;
                             DisposeOffscreenBuffer(image);
                         }
                         EXPECT_EQ(seen[0].red, seen[1].red) << "the two images draw the same frame";
                         KeepScreen("item_images.png");
                         return true;
                     }});
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e

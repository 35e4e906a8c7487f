#include "platform/icon_drawing.h"
#include "platform/control_resources.h"

#include "port_fixture.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

// A list of a 16 by 16 colour image (red) and a one-bit variant (black square).
sys::ImageListHandle TwoImageList() {
    sys::ImageListHandle list = sys::NewImageList(16, 16, 0);
    std::vector<std::uint32_t> red(256, 0xFF0000), dark(256, 0x000000);
    std::vector<std::uint8_t> none;
    sys::IconHandle a = sys::NewIcon(16, 16, red, none);
    sys::IconHandle b = sys::NewIcon(16, 16, dark, none);
    sys::AddIconToImageList(list, a);
    sys::AddIconToImageList(list, b);
    sys::DestroyIcon(a);
    sys::DestroyIcon(b);
    return list;
}

TEST_F(PortTest, IconsAreAlignedAndPickTheirVariant) {
    sys::ImageListHandle list = TwoImageList();
    DrawImageListIconInPort(ShortRect{10, 10, 30, 30}, kIconCentreVertically | kIconCentreHorizontally, 0, list);
    EXPECT_EQ(Pixel(12, 12), 0xFF0000u);  // (2, 2) into the 20 by 20 rectangle
    EXPECT_EQ(Pixel(11, 11), 0xFFFFFFu);
    EXPECT_EQ(Pixel(27, 27), 0xFF0000u);
    EXPECT_EQ(Pixel(28, 28), 0xFFFFFFu);
    DrawImageListIconInPort(ShortRect{40, 0, 64, 30}, kIconBottom, 0, list);
    EXPECT_EQ(Pixel(40, 13), 0xFFFFFFu);  // bottom-aligned: 30 - 16
    EXPECT_EQ(Pixel(40, 14), 0xFF0000u);
    // Into a monochrome memory bitmap the one-bit variant is used.
    sys::DeviceContext mem = sys::NewMemoryContext(0);
    sys::DrawObject mono = sys::NewBitmap(16, 16, 1, 1, nullptr);
    const sys::DrawObject old = sys::SelectDrawingObject(mem, mono);
    sys::PatternFill(mem, 0, 0, 16, 16, sys::kRopWhiteness);
    DrawImageListIcon(mem, LongRect{0, 0, 16, 16}, 0, 0, list);
    EXPECT_EQ(sys::GetPixelColor(mem, 5, 5), 0u);
    sys::SelectDrawingObject(mem, old);
    sys::DeleteDrawingObject(mono);
    sys::DeleteContext(mem);
    sys::DestroyImageList(list);
}

TEST_F(PortTest, DisabledIconsAreEmbossedShadowOverHighlight) {
    sys::ImageListHandle list = TwoImageList();
    DrawImageListIconInPort(ShortRect{0, 0, 16, 16}, 0, kIconDisabled, list);
    const std::uint32_t shadow = sys::GetSystemColor(sys::kColorButtonShadow);
    const std::uint32_t highlight = sys::GetSystemColor(sys::kColorButtonHighlight);
    auto rgb = [](std::uint32_t bgr) { return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF); };
    EXPECT_EQ(Pixel(5, 5), rgb(shadow));       // the shadow wins where both lie
    EXPECT_EQ(Pixel(16, 16), rgb(highlight));  // the highlight shows one pixel right and down
    sys::DestroyImageList(list);
}

}  // namespace

namespace {

TEST_F(PortTest, ImageListImagesAreStretchedToTheirRectangle) {
    sys::ImageListHandle list = TwoImageList();
    DrawImageListImage(port.dc, ShortRect{4, 4, 36, 20}, list);  // 32 by 16 from the 16 by 16 image
    EXPECT_EQ(Pixel(4, 4), 0xFF0000u);
    EXPECT_EQ(Pixel(35, 19), 0xFF0000u);
    EXPECT_EQ(Pixel(36, 10), 0xFFFFFFu) << "nothing past the rectangle";
    EXPECT_EQ(Pixel(10, 20), 0xFFFFFFu);
    EXPECT_EQ(Pixel(3, 3), 0xFFFFFFu);
    sys::DestroyImageList(list);
}

}  // namespace

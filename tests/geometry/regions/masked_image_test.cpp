// Images drawn through their mask and a clip.
#include "geometry/regions/masked_image.h"
#include "tests/platform/port_fixture.h"

namespace {

class MaskedImageTest : public PortTest {};

TEST_F(MaskedImageTest, TheMaskAndTheClipBothLimitTheCopy) {
    TestMap image(16, 16, 32);
    image.Fill(0xFF0000);
    const ShortRect r{0, 0, 16, 16};
    const sys::DrawObject leftHalf = sys::NewRectRegion(0, 0, 8, 16);    // in image coordinates
    const sys::DrawObject topHalf = sys::NewRectRegion(0, 0, 64, 8);     // in destination coordinates
    ShapeRegion mask{};
    mask.kind = kShapeRegionSystem;
    mask.handle = static_cast<std::uint32_t>(leftHalf);
    struct Case {
        bool masked;
        std::uint16_t clipKind;
        std::int16_t mode;
        bool drawn;
        int red;
    } const cases[] = {
        {false, kShapeRegionNone, kImageCopy, true, 256},
        {true, kShapeRegionNone, kImageMaskedCopy, true, 128},
        {true, kShapeRegionSystem, kImageMaskedCopy, true, 64},
        {false, kShapeRegionSystem, kImageOr, true, 128},
        // A deep image dithered onto a screen of fewer colours is still drawn.
        {false, kShapeRegionNone, std::int16_t(kImageCopy | kModeDither), true, 256},
        {true, kShapeRegionNone, std::int16_t(kImageMaskedCopy | kModeDither), true, 128},
        {false, kShapeRegionNone, 5, false, 0},
        {false, kShapeRegionPath, kImageCopy, false, 0},
    };
    for (const Case& c : cases) {
        surface->Fill(0xFFFFFF);
        EXPECT_EQ(DrawMaskedImage(&image.map, c.masked ? mask : ShapeRegion{}, &surface->map, r, r, r, c.mode,
                                  c.clipKind, static_cast<std::uint32_t>(topHalf)),
                  c.drawn);
        EXPECT_EQ(CountPixels(0xFF0000), c.red) << c.masked << " " << c.clipKind << " " << c.mode;
    }
    EXPECT_FALSE(DrawMaskedImage(nullptr, mask, &surface->map, r, r, r, kImageCopy, kShapeRegionNone, 0));
    sys::DeleteDrawingObject(leftHalf);
    sys::DeleteDrawingObject(topHalf);
}

}  // namespace

// Selection by the mouse, driven by synthetic mouse events on the headless
// display, and the outline tracing its feedback uses.
#include <gtest/gtest.h>

#include "../platform/port_fixture.h"
#include "geometry/paths/path_record.h"
#include "model/item_handles.h"
#include "model_fixture.h"

namespace {

class PortDrawingTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        OpenGraphicsPort(&port);
        surface = std::make_unique<TestMap>(64, 64, 32);
        surface->Fill(0xFFFFFF);
        SetPortPixelMap(&surface->map);
    }
    void TearDown() override {
        SetCurrentPort(&port);
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        surface.reset();
        ModelTest::TearDown();
    }
    int Marked() const {
        int n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) n += surface->Pixel(x, y) != 0xFFFFFF;
        return n;
    }
    GraphicsPort port{};
    std::unique_ptr<TestMap> surface;
};

TEST_F(PortDrawingTest, AnOutlineTracedAsAPortPathKeepsItsCornersInXor) {
    Handle path = NewRectPath({Pt(10), Pt(10), Pt(30), Pt(40)});
    SetPenMode(10);
    DrawPathOutline(path, nullptr, 0);
    EXPECT_EQ(surface->Pixel(10, 10), 0xFFFFFFu);  // its lines meet there twice
    surface->Fill(0xFFFFFF);
    DrawPathOutline(path, nullptr, kOutlinePortPath);
    EXPECT_EQ(surface->Pixel(10, 10), 0u);
    EXPECT_EQ(surface->Pixel(40, 30), 0u);
    EXPECT_EQ(Marked(), 2 * (30 + 20));
    DrawPathOutline(path, nullptr, kOutlinePortPath);  // the same trace takes it away
    EXPECT_EQ(Marked(), 0);
    FreeHandle(path);
}

}  // namespace

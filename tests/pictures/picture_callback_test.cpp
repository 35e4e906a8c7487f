// A recorded picture drawn through DrawPictureWithCallback while the picture
// display colours a box's picture: drawing colour 2 is the box's picture
// colour while the records play, and black again after; without that
// colouring it stays black.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../model/model_fixture.h"
#include "../platform/metafile_builder.h"
#include "../platform/port_fixture.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "model/picture_fields.h"
#include "pictures/mask_procs.h"
#include "pictures/preview_colour.h"
#include "platform/graphics_device.h"

namespace {

DrawingProcs gDefaults{};
std::vector<RGBColor> gColourTwo;

bool NoteColourTwo(sys::DrawObject* handles, const sys::MetafileRecord* record, std::uint32_t count,
                   MetafilePlayback* context) {
    if (const RGBColor* state = GetPortColorState()) gColourTwo.push_back(state[2]);
    return gDefaults.metafileRecord(handles, record, count, context);
}

class PictureCallbackTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_GE(NewDocument(false), 0);
        OpenGraphicsPort(&port);
        surface = std::make_unique<TestMap>(64, 64, 32);
        surface->Fill(0xFFFFFF);
        SetPortPixelMap(&surface->map);
        InitDrawingProcs(&gDefaults);
        procs = gDefaults;
        procs.metafileRecord = NoteColourTwo;
        port.drawingProcs = &procs;
        MetafileBuilder m;
        m.objects = 1;
        m.Brush(sys::MakeColorRef(0, 0, 0)).Select(0);
        m.Rectangle(10, 10, 20, 20);
        box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(0), Pt(0), Pt(80), Pt(100)}));
        box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 64, 64});
        SetPictureColor(box, kColorRed);
        SetPictureField(box, picture_fields::kShade, kFixedOne);
    }
    void TearDown() override {
        port.drawingProcs = nullptr;
        SetCurrentPort(&port);
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        surface.reset();
        ModelTest::TearDown();
    }
    GraphicsPort port{};
    DrawingProcs procs{};
    std::unique_ptr<TestMap> surface;
    PictureBoxRecord* box = nullptr;
};

TEST_F(PictureCallbackTest, ColourTwoIsThePictureColourWhileTheDisplayColoursTheBox) {
    SetCurrentPort(&port);
    SetDrawingColor(2, kColorRed, kFixedOne);
    const RGBColor red = GetPortColorState()[2];
    ResetDrawingColor(2);
    const RGBColor black{0, 0, 0};
    ASSERT_NE(red, black) << "the port keeps no colour 2";
    for (const bool colouring : {true, false}) {
        SCOPED_TRACE(colouring ? "the display colours the box" : "no colouring");
        gColourTwo.clear();
        if (colouring) ApplyPreviewColorProcessing(box, 0);
        DrawPictureWithCallback(box, box->content, ShortRect{0, 0, 64, 64});
        if (colouring) RestorePreviewColors();
        ASSERT_FALSE(gColourTwo.empty()) << "no record was played";
        for (const RGBColor& c : gColourTwo) EXPECT_EQ(c, colouring ? red : black);
        EXPECT_EQ(GetPortColorState()[2], black) << "and it is reset after";
    }
}

}  // namespace

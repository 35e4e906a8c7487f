// A recorded picture drawn through DrawPictureWithCallback while the picture
// display colours a box's picture: drawing colour 2 is the box's picture
// colour while the records play, and black again after; without that
// colouring it stays black.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../callback_subscriber.h"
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

// Modules hear the drawing of a recorded picture before (1) and after (0)
// for drawing without an item and for picture boxes of every type but the
// one-channel types 1 and 2.
std::vector<std::pair<std::uintptr_t, std::uint32_t>> gTold;
std::size_t gPlayedBefore = 0;
void NoteDrawing(std::int16_t, void* record) {
    const auto* r = static_cast<const PictureDrawingCallbackRecord*>(record);
    if (r->value == 0) gPlayedBefore = gColourTwo.size();
    gTold.push_back({r->item, r->value});
}

TEST_F(PictureCallbackTest, ModulesHearThePictureDrawnAroundIt) {
    SetCurrentPort(&port);
    test_callbacks::Listen({kCallbackPictureDrawing}, NoteDrawing);
    struct Case {
        const char* what;
        ItemRecord* item;
        std::uint8_t type;
        bool told;
    };
    const Case cases[] = {
        {"no item", nullptr, 0, true}, {"item 1", reinterpret_cast<ItemRecord*>(1), 0, true},
        {"type 0", box, 0, true},      {"type 1", box, 1, false},
        {"type 2", box, 2, false},     {"type 3", box, 3, true},
    };
    for (const Case& c : cases) {
        gTold.clear();
        gColourTwo.clear();
        box->pictureContentType = c.type;
        DrawPictureWithCallback(c.item, box->content, ShortRect{0, 0, 64, 64});
        ASSERT_FALSE(gColourTwo.empty()) << c.what << ": the picture is drawn";
        if (!c.told) {
            EXPECT_TRUE(gTold.empty()) << c.what;
            continue;
        }
        const auto item = reinterpret_cast<std::uintptr_t>(c.item);
        ASSERT_EQ(gTold.size(), 2u) << c.what;
        EXPECT_EQ(gTold[0], std::make_pair(item, 1u)) << c.what;
        EXPECT_EQ(gTold[1], std::make_pair(item, 0u)) << c.what;
        EXPECT_EQ(gPlayedBefore, gColourTwo.size()) << c.what << ": told after the drawing";
    }
    test_callbacks::StopHost();
}

}  // namespace

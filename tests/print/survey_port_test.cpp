// The port a spread's pictures are drawn through while it is surveyed: it
// is clipped to the surveyed area, rounded to whole points, and the port
// in force before the survey is in force after it.
#include <gtest/gtest.h>

#include "model/item_list.h"
#include "model/spread.h"
#include "pictures/mask_procs.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "pictures/picture_import.h"
#include "platform/graphics_port.h"
#include "print/page_survey.h"
#include "print/print_records.h"
#include "system/draw/draw.h"
#include "tests/callback_subscriber.h"
#include "tests/model/item_document_test.h"
#include "tests/platform/metafile_builder.h"
#include "tests/print/ps_job_fixture.h"

namespace {

sys::DrawRect gClip{};
int gDrawn = 0;
bool gNamed = false;

class SurveyPort : public psjob::PsJobOn<ItemDocumentTest> {
protected:
    void TearDown() override {
        test_callbacks::StopHost();
        psjob::PsJobOn<ItemDocumentTest>::TearDown();
    }
};

TEST_F(SurveyPort, TheSurveyPortIsClippedToTheArea) {
    ASSERT_NE(GetPrintJobRecord(), nullptr);
    MetafileBuilder m;
    m.objects = 2;
    m.Brush(sys::MakeColorRef(0, 0, 0)).Select(0).Pen(sys::MakeColorRef(0, 0, 0)).Select(1);
    m.Record(sys::kMetaPolygon, {3, 0, 16, 8, 0, 16, 16});
    auto* box = static_cast<PictureBoxRecord*>(AllocItemRecord(kItemPictureBox, true));
    ASSERT_NE(box, nullptr);
    box->kind = kItemPictureBox;
    box->shape = kShapeRectangle;
    box->geometry.box = {Pt(10), Pt(10), Pt(26), Pt(26)};
    box->flags |= 0x0001;
    box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 16, 16});
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeWmf;
    head.boundsBottom = head.boundsRight = IntToFixed(16);
    box->pictureRecord = NewPictureFileRecord(head, "/p/drawn.wmf");
    ResetPictureFieldsForImport(box);
    box->pictureContentType = 0;
    RelinkItemAfter(box, spread);
    gDrawn = 0;
    test_callbacks::Subscribe(kCallbackPictureDrawing, [](void* record) -> std::uint32_t {
        if (static_cast<PictureDrawingCallbackRecord*>(record)->value != 1) return 0;
        ++gDrawn;
        gNamed = CurrentPort() == GetSurveyPort() && +GetPrintJobRecord()->surveyPort == 1u;
        gClip = {};
        const sys::DrawObject region = sys::NewRectRegion(0, 0, 0, 0);
        if (GraphicsPort* port = CurrentPort(); port && sys::GetClipRegion(port->dc, region) == 1)
            sys::GetRegionBounds(region, &gClip);
        sys::DeleteDrawingObject(region);
        return 0;
    });
    GraphicsPort* before = CurrentPort();
    // An area of fractional points: 0.4 rounds down, 0.6 up.
    const FixedRect area{Pt(1) + 0x6666, Pt(2) + 0x999A, Pt(121) + 0x6666, Pt(201) + 0x999A};
    SurveySpreadResources(spread, &area, true, false, true, true, 1);
    EXPECT_EQ(CurrentPort(), before);
    ASSERT_EQ(gDrawn, 1) << "the picture is drawn through the survey port";
    EXPECT_TRUE(gNamed) << "the job record names the port while the survey draws";
    EXPECT_EQ(+GetPrintJobRecord()->surveyPort, 0u) << "and no longer once the survey is over";
    EXPECT_EQ(gClip.left, 3);
    EXPECT_EQ(gClip.top, 1);
    EXPECT_EQ(gClip.right, 202);
    EXPECT_EQ(gClip.bottom, 121);
}

}  // namespace

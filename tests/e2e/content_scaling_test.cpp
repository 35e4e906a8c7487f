// Box content in the real program when a box is resized by its handle:
// with Control its text grows with the content area and comes back with it;
// without Control a picture keeps its place on the page.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editing/measurements.h"
#include "editing/track_record.h"
#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_handles.h"
#include "model/item_list.h"
#include "model/measurements_requests.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "platform/graphics_port.h"
#include "platform/measurement.h"
#include "platform/transform.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "system/controls/dialog.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/text_formats.h"

namespace e2e {
namespace {

class ContentScalingProgramTest : public ScriptedProgramTest {
protected:
    static ItemRecord* AddItem(std::uint8_t kind, Fixed width, Fixed height) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kind, true);
        item->kind = kind;
        item->shape = kShapeRectangle;
        const Fixed top = page.top + IntToFixed(100), left = page.left + IntToFixed(100);
        item->geometry.box = {top, left, top + height, left + width};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        return item;
    }
    static sys::Point ScreenOf(FixedPoint page) {
        EXPECT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        const FixedPoint p = ScalePointToView(page.v, page.h);
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return {q.h, q.v};
    }
    // Drags the handle of the current item by (dh, dv) pixels, Control
    // pressed once the drag is under way; the track runs after this step,
    // so the next step lets Control go.
    static void DragHandle(ItemRecord* item, std::int16_t handle, int dh, int dv, bool control) {
        const sys::Point from = ScreenOf(GetItemHandlePoint(HandleHit{item, kNoHandle, -1, handle, 0, 1}));
        const sys::Point to{from.x + dh, from.y + dv};
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + dh / 4, from.y + dv / 4});
        if (control) sys::InjectKey(sys::kKeyControl, true);
        sys::InjectMouseMove({from.x + dh / 2, from.y + dv / 2});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    }
    static Fixed SizeOf(ItemRecord* box) {
        const Handle story = GetBoxStory(box);
        CharFormatRecord record{};
        GetCharFormatRecord(GetStoryDocument(story), GetCharRuns(story)[0].format, &record);
        return record.attributes.size;
    }
    static double ContentHeight(ItemRecord* box) {
        FixedRect r{};
        GetBoxContentRect(box, &r, false);
        return r.bottom - r.top;
    }
};

TEST_F(ContentScalingProgramTest, ControlScalesTheTextWithTheContentArea) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    Fixed start = 0;
    double height = 0;
    steps.push_back([&] {
        box = AddItem(kItemTextBox, IntToFixed(100), IntToFixed(50));
        ASSERT_EQ(CreateBoxStory(AsTextBox(box), 0), 0);
        ASSERT_EQ(InsertStoryBytes(GetBoxStory(box), 0, "hello", 5), 0);
        start = SizeOf(box);
        height = ContentHeight(box);
        CurrentTool = kToolItem;
        SetCurrentItem(box);
        DragHandle(box, 8, 60, 50, true);  // the bottom-right handle, twice as high
    });
    steps.push_back([&] {
        sys::InjectKey(sys::kKeyControl, false);
        ASSERT_GT(ContentHeight(box), height * 1.9);
        EXPECT_NEAR(SizeOf(box), start * ContentHeight(box) / height, 16);
        // A second drag scales from the box as the first left it: back at
        // the start size the text is back within rounding.
        DragHandle(box, 8, -60, -50, true);
    });
    steps.push_back([&] {
        sys::InjectKey(sys::kKeyControl, false);
        EXPECT_EQ(ContentHeight(box), height);
        EXPECT_NEAR(SizeOf(box), start, 16);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(ContentScalingProgramTest, WithoutControlAPictureKeepsItsPlaceOnThePage) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* item = nullptr;
    FixedPoint before{};
    steps.push_back([&] {
        item = AddItem(kItemPictureBox, IntToFixed(120), IntToFixed(80));
        auto* box = AsPictureBox(item);
        SetPictureField(box, picture_fields::kScaleH, kFixedOne);
        SetPictureField(box, picture_fields::kScaleV, kFixedOne);
        // A picture record makes the box one that holds a picture.
        box->pictureRecord = NewPictureFileRecord(PictureFileRecordHead{}, "missing.tif");
        ASSERT_NE(box->pictureRecord, kNoHandle);
        InvalidateItemCaches(item, 0x8080);
        before = TransformPoint(0, 0, GetPictureTransform(item));
        CurrentTool = kToolItem;
        SetCurrentItem(item);
        DragHandle(item, 1, -30, -20, false);  // the top-left handle, up and left
    });
    steps.push_back([&] {
        EXPECT_LT(item->geometry.box.left + IntToFixed(20), GetPageEntry(GetSpreadByIndex(1), 0)->rect.left + IntToFixed(100));
        const FixedPoint after = TransformPoint(0, 0, GetPictureTransform(item));
        EXPECT_NEAR(FixedToDouble(after.h), FixedToDouble(before.h), 0.01);
        EXPECT_NEAR(FixedToDouble(after.v), FixedToDouble(before.v), 0.01);
        EXPECT_EQ(GetPictureField(AsPictureBox(item), picture_fields::kScaleH), kFixedOne);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The texts the palette's fields are given while a track runs (the track
// holds a scratch item), as the user sees them before the release.
struct FieldWatch {
    static std::vector<std::string>& Seen(int slot) {
        static std::vector<std::string> seen[2];
        return seen[slot];
    }
    static sys::WindowProcedure& Previous(int slot) {
        static sys::WindowProcedure previous[2];
        return previous[slot];
    }
    template <int slot>
    static sys::LResult Procedure(sys::WindowHandle window, std::uint32_t message, sys::WParam w, sys::LParam l) {
        if (message == sys::kMessageSetText && l && ToolScratchItem) Seen(slot).emplace_back(reinterpret_cast<const char*>(l));
        return sys::CallWindowProcedure(Previous(slot), window, message, w, l);
    }
    static void Watch(std::uint32_t scaleField, std::uint32_t offsetField) {
        const sys::WindowHandle palette = GetMeasurementsPalette().window;
        Seen(0).clear();
        Seen(1).clear();
        Previous(0) = sys::SetWindowProcedure(sys::GetDialogItem(palette, scaleField), &Procedure<0>);
        Previous(1) = sys::SetWindowProcedure(sys::GetDialogItem(palette, offsetField), &Procedure<1>);
    }
    static void Unwatch(std::uint32_t scaleField, std::uint32_t offsetField) {
        const sys::WindowHandle palette = GetMeasurementsPalette().window;
        sys::SetWindowProcedure(sys::GetDialogItem(palette, scaleField), Previous(0));
        sys::SetWindowProcedure(sys::GetDialogItem(palette, offsetField), Previous(1));
    }
};

TEST_F(ContentScalingProgramTest, TheMeasurementsPaletteShowsThePicturesValuesWhileItsBoxIsResized) {
    constexpr std::uint32_t kScaleAcross = 15, kOffsetAcross = 19;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* item = nullptr;
    steps.push_back([&] {
        if (!IsMeasurementsPaletteShown()) DispatchMenuCommand(kCommandMeasurements);
        ASSERT_TRUE(IsMeasurementsPaletteShown());
        item = AddItem(kItemPictureBox, IntToFixed(120), IntToFixed(80));
        auto* box = AsPictureBox(item);
        SetPictureField(box, picture_fields::kScaleH, kFixedOne);
        SetPictureField(box, picture_fields::kScaleV, kFixedOne);
        box->pictureRecord = NewPictureFileRecord(PictureFileRecordHead{}, "missing.tif");
        ASSERT_NE(box->pictureRecord, kNoHandle);
        InvalidateItemCaches(item, 0x8080);
        CurrentTool = kToolItem;
        SetCurrentItem(item);
        UpdateMeasurements(kMeasureCurrentItem);
        FieldWatch::Watch(kScaleAcross, kOffsetAcross);
        // The bottom-right handle with Control: 120 wide becomes 180.
        DragHandle(item, 8, 60, 40, true);
    });
    steps.push_back([&] {
        sys::InjectKey(sys::kKeyControl, false);
        const auto& scales = FieldWatch::Seen(0);
        ASSERT_FALSE(scales.empty()) << "the track refreshes the palette";
        EXPECT_NE(scales.back().find("150"), std::string::npos) << "shown while dragging: " << scales.back();
        EXPECT_GT(GetPictureField(AsPictureBox(item), picture_fields::kScaleH), kFixedOne) << "Control scaled the picture";
        FieldWatch::Unwatch(kScaleAcross, kOffsetAcross);
        FieldWatch::Watch(kScaleAcross, kOffsetAcross);
        // The top-left handle without Control: the picture keeps its page
        // place, so its offset in the box grows by the 30 points.
        DragHandle(item, 1, -30, -20, false);
    });
    steps.push_back([&] {
        FieldWatch::Unwatch(kScaleAcross, kOffsetAcross);
        const auto& offsets = FieldWatch::Seen(1);
        ASSERT_FALSE(offsets.empty()) << "the track refreshes the palette";
        Fixed shown = 0;
        EXPECT_TRUE(TextToMeasurement(kCodeHorizontal, 0, &shown, offsets.back().c_str())) << offsets.back();
        const Fixed offset = GetPictureField(AsPictureBox(item), picture_fields::kOffsetH);
        EXPECT_GT(offset, IntToFixed(20)) << "the picture kept its place";
        EXPECT_NEAR(FixedToDouble(shown), FixedToDouble(offset), 0.1) << "shown while dragging: " << offsets.back();
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

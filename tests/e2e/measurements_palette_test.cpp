// The real program's Measurements palette: View > Show Measurements opens it
// with the current box's position and size; typed X and Y move the box
// together when the palette commits; a bad field is refused with its
// message and keeps the focus; an unchanged refresh rewrites nothing; a
// flip is recorded for undo; the palette's place survives a restart. Each
// layout's picture is kept beside the test output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/program_resources.h"
#include "../editing/path_edit_fixture.h"
#include "editing/current_tool.h"
#include "editing/edit_commands.h"
#include "editing/freehand.h"
#include "editing/measurements.h"
#include "editing/picture_move.h"
#include "editing/point_types.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "editing/undo_state.h"
#include "geometry/items/view_scale.h"
#include "geometry/paths/path_record.h"
#include "geometry/stroke/dash_stripe.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_delete.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/measurements_requests.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "page_points.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "platform/graphics_port.h"
#include "platform/measurement.h"
#include "platform/transform.h"
#include "platform/resource_manager.h"
#include "platform/startup.h"
#include "scripted_program.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "shell/splash_window.h"
#include "shell/spread_painting.h"
#include "system/clipboard/clipboard.h"
#include "system/controls/control_messages.h"
#include "system/display/png_writer.h"
#include "system/display/surface.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/menu/menu.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "tests/callback_subscriber.h"
#include "text/anchored_items.h"
#include "text/composed_lines.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "text/undo_record.h"
#include "ui/alert_answers.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/field_edit_commands.h"
#include "ui/menu_handle_table.h"
#include "ui/menu_utilities.h"
#include "ui/palette.h"
#include "ui/preferences_store.h"
#include "ui/tool_tips.h"

namespace e2e {
namespace {

std::vector<std::string> gAlerts;
std::int16_t Answer(const AlertQuestion& question) {
    gAlerts.emplace_back(question.text ? question.text : "");
    return 1;
}

constexpr Fixed Pt(int points) { return IntToFixed(points); }

std::string OutputPath(const std::string& name) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "measurements_palette";
    fs::create_directories(folder);
    return (folder / name).string();
}

class MeasurementsPaletteTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        previous = SetAlertAnswerHook(&Answer);
        gAlerts.clear();
    }
    void TearDown() override {
        SetAlertAnswerHook(previous);
        ScriptedProgramTest::TearDown();
    }
    // A box on the first page, 72 pt from its top-left corner, current.
    static ItemRecord* AddBox(std::uint8_t kind, std::uint8_t shape) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kind, true);
        item->kind = kind;
        item->shape = shape;
        item->geometry.box = {page.top + Pt(72), page.left + Pt(72), page.top + Pt(216), page.left + Pt(288)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        if (PictureBoxRecord* box = AsPictureBox(item)) box->clippingType = 1;
        item->runaroundType = 1;
        RelinkItemAfter(item, spread);
        SetCurrentItem(item);
        CurrentTool = kToolItem;
        return item;
    }
    // The document closes without asking to be saved.
    static void Unmodified() {
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    }
    static sys::WindowHandle Palette() { return GetMeasurementsPalette().window; }
    // View > Show Measurements; when the palette opened with the program (the
    // preferences keep it shown), the refresh a new selection sends it.
    static void ShowPalette() {
        if (!IsMeasurementsPaletteShown()) DispatchMenuCommand(kCommandMeasurements);
        else UpdateMeasurements(kMeasureCurrentItem);
    }
    static std::string Field(std::uint32_t id) { return sys::GetDialogItemText(Palette(), id); }
    // A field's value in points.
    static Fixed Value(std::int32_t id, std::uint8_t code = kCodeHorizontal) {
        Fixed value = 0;
        EXPECT_TRUE(TextToMeasurement(code, code == kCodeVertical ? 1 : 0, &value, GetMeasurementFieldText(id).c_str()))
            << GetMeasurementFieldText(id);
        return value;
    }
    static FixedRect Rect(ItemRecord* item) {
        FixedRect r{};
        GetItemShapeRect(item, &r, false);
        return r;
    }
    // Typing into a field: it gains the focus (the field before it is left) and takes the text.
    static void Type(std::uint32_t id, const char* text) {
        const sys::WindowHandle field = sys::GetDialogItem(Palette(), id);
        sys::SetFocusWindow(field);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(static_cast<std::uint16_t>(id), sys::kEditSetFocusNote),
                               static_cast<sys::LParam>(field));
        sys::SetDialogItemText(Palette(), id, text);
    }
    static void Tab(std::uint32_t to) {
        const sys::WindowHandle field = sys::GetDialogItem(Palette(), to);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(static_cast<std::uint16_t>(to), sys::kEditSetFocusNote),
                               static_cast<sys::LParam>(field));
    }
    static sys::LResult Commit() { return sys::SendWindowMessage(Palette(), kMessagePaletteCommit, 0, 0); }
    static void SavePicture(const std::string& name) {
        sys::UpdateWindow(Palette());
        EXPECT_TRUE(sys::SaveWindowAsPng(Palette(), OutputPath(name)));
    }
    AlertAnswerHook previous = nullptr;
};

TEST_F(MeasurementsPaletteTest, TypedPositionMovesTheBoxOnCommitAndBadFieldsKeepTheFocus) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    FixedRect start{};
    steps.push_back([&] {
        box = AddBox(kItemPictureBox, kShapeRectangle);
        start = Rect(box);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        EXPECT_TRUE(IsMeasurementsPaletteShown());
        // The box's origin 72 pt into the page and its size within its 1-pt border.
        EXPECT_EQ(Value(3), Pt(72));
        EXPECT_EQ(Value(5, kCodeVertical), Pt(72));
        EXPECT_NEAR(Value(7), Pt(214), Pt(1) / 10);
        EXPECT_NEAR(Value(9, kCodeVertical), Pt(142), Pt(1) / 10);
        EXPECT_EQ(Field(11), "0\xB0");
        SavePicture("picture_box.png");

        // Tab checks X only; the box moves at the commit, X and Y together.
        Type(3, "2\"");
        Type(5, "3\"");
        EXPECT_EQ(Rect(box).left, start.left) << "leaving X moves nothing";
        EXPECT_EQ(Commit(), 0);
        EXPECT_EQ(Rect(box).left, start.left + Pt(72));
        EXPECT_EQ(Rect(box).top, start.top + Pt(144));
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
        EXPECT_TRUE(gAlerts.empty());

        // 400 degrees is refused when the angle field is left; the focus stays there.
        Type(11, "400");
        Tab(3);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_NE(gAlerts[0].find("Value must be between"), std::string::npos) << gAlerts[0];
        EXPECT_NE(gAlerts[0].find("360"), std::string::npos) << gAlerts[0];
        EXPECT_EQ(GetMeasurementsPalette().focusedField, 11);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::kIdCancel, 0);
        EXPECT_EQ(Field(11), "0\xB0") << "Escape puts the item's values back";

        // An emptied X is not a number.
        Type(3, "");
        Tab(5);
        ASSERT_EQ(gAlerts.size(), 2u) << gAlerts[1] << " | " << gAlerts.back();
        EXPECT_EQ(gAlerts[1], "Improper number or measurement.");
        EXPECT_EQ(GetMeasurementsPalette().focusedField, 3);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::kIdCancel, 0);
        EXPECT_EQ(Value(3), Pt(144));
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// A multiple selection and a Bezier box take typed values as one item: X
// moves every member once, W scales the members from the group's left edge,
// a Bezier box's points follow its new width, and a constraining box takes
// its constrained items along (a rectangular box shown after the Bezier box
// shows its corner radius again, so that the commit can read it).
TEST_F(MeasurementsPaletteTest, TypedValuesMoveAndScaleAGroupAndABezierBox) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ItemRecord* first = AddBox(kItemPictureBox, kShapeRectangle);
        ItemRecord* second = AddBox(kItemPictureBox, kShapeRectangle);
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        second->geometry.box = {page.top + Pt(252), page.left + Pt(144), page.top + Pt(324), page.left + Pt(216)};
        InvalidateItemCaches(second, 0x81FF);
        SetCurrentItem(nullptr);
        GroupRecord* group = NewGroupItem(GetSpreadByIndex(1));
        ASSERT_NE(group, nullptr);
        AddItemToGroup(first, false);
        AddItemToGroup(second, false);
        UpdateGroupGeometry(group);
        SetCurrentItem(group);
        ShowPalette();
        const FixedRect a = Rect(first), b = Rect(second), g = Rect(group);
        const Fixed x = Value(3), width = Value(7);

        Type(3, FormatMeasurement(kCodeHorizontal, x + Pt(36)).c_str());
        EXPECT_EQ(Commit(), 0);
        EXPECT_EQ(Rect(first).left, a.left + Pt(36)) << "each member moves once";
        EXPECT_EQ(Rect(second).left, b.left + Pt(36));
        EXPECT_EQ(Rect(second).top, b.top);
        EXPECT_EQ(Value(3), x + Pt(36));
        UndoLastOperation();
        EXPECT_EQ(Rect(first).left, a.left);
        EXPECT_EQ(Rect(second).left, b.left);

        UpdateMeasurements(kMeasureCurrentItem);
        Type(7, FormatMeasurement(kCodeHorizontal, 2 * width).c_str());
        EXPECT_EQ(Commit(), 0);
        EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
        const Fixed tolerance = Pt(1) / 100;
        EXPECT_NEAR(Rect(group).right - Rect(group).left, 2 * (g.right - g.left), tolerance);
        EXPECT_NEAR(Rect(first).left, a.left, tolerance) << "the group's left edge stays";
        EXPECT_NEAR(Rect(first).right - Rect(first).left, 2 * (a.right - a.left), tolerance);
        // The members' stored boxes, a point outside their shapes, scale
        // with the group's.
        const double scale = static_cast<double>(2 * (g.right - g.left) + Pt(2)) / ((g.right - g.left) + Pt(2));
        const Fixed outerLeft = g.left - Pt(1);
        EXPECT_NEAR(second->geometry.box.left - outerLeft, scale * (b.left - Pt(1) - outerLeft), tolerance);
        EXPECT_NEAR(second->geometry.box.right - outerLeft, scale * (b.right + Pt(1) - outerLeft), tolerance);
        EXPECT_EQ(Rect(second).bottom - Rect(second).top, b.bottom - b.top) << "H was not typed";
        EXPECT_NEAR(Value(7), 2 * width, tolerance);
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
        UndoLastOperation();
        EXPECT_EQ(Rect(first).right, a.right);
        EXPECT_EQ(Rect(second).left, b.left);

        // A Bezier box: its points are mapped onto the typed rectangle.
        SetCurrentItem(nullptr);
        ItemRecord* bezier = AddBox(kItemPictureBox, kShapeRectangle);
        bezier->shape = kShapePathBox;
        bezier->geometry.path = NewRectPath({page.top + Pt(360), page.left + Pt(72), page.top + Pt(432), page.left + Pt(144)});
        InvalidateItemCaches(bezier, 0x81FF);
        SetCurrentItem(bezier);
        UpdateMeasurements(kMeasureCurrentItem);
        const FixedRect c = Rect(bezier);
        const Fixed bx = Value(3), bw = Value(7);
        Type(7, FormatMeasurement(kCodeHorizontal, bw + Pt(72)).c_str());
        EXPECT_EQ(Commit(), 0);
        EXPECT_NEAR(Rect(bezier).right - Rect(bezier).left, (c.right - c.left) + Pt(72), tolerance);
        EXPECT_EQ(Rect(bezier).left, c.left);
        EXPECT_EQ(Value(3), bx);
        EXPECT_NEAR(Value(7), bw + Pt(72), tolerance);

        // A constraining box moves with the items it constrains.
        SetCurrentItem(nullptr);
        ItemRecord* outer = AddBox(kItemPictureBox, kShapeRectangle);
        outer->geometry.box = {page.top + Pt(450), page.left + Pt(72), page.top + Pt(594), page.left + Pt(288)};
        ItemRecord* inner = AddBox(kItemPictureBox, kShapeRectangle);
        inner->geometry.box = {page.top + Pt(486), page.left + Pt(108), page.top + Pt(522), page.left + Pt(144)};
        SetCurrentItem(nullptr);
        GroupRecord* constrained = NewGroupItem(GetSpreadByIndex(1));
        ASSERT_NE(constrained, nullptr);
        AddItemToGroup(outer, false);
        AddItemToGroup(inner, false);
        constrained->groupFlags &= static_cast<std::uint16_t>(~kGroupTemporary);
        ToggleGroupConstraint(constrained);
        UpdateGroupGeometry(constrained);
        ASSERT_EQ(GetGroupMember(constrained, 0), outer);
        SetCurrentItem(outer);
        UpdateMeasurements(kMeasureCurrentItem);
        const FixedRect o = Rect(outer), i = Rect(inner);
        EXPECT_EQ(Field(13), FormatMeasurement(kCodeHorizontal, 0)) << "the radius shows again after the Bezier box";
        Type(3, FormatMeasurement(kCodeHorizontal, Value(3) + Pt(36)).c_str());
        EXPECT_EQ(Commit(), 0);
        EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
        EXPECT_EQ(Rect(outer).left, o.left + Pt(36));
        EXPECT_EQ(Rect(inner).left, i.left + Pt(36)) << "the constrained item goes along";
        UndoLastOperation();
        EXPECT_EQ(Rect(outer).left, o.left);
        EXPECT_EQ(Rect(inner).left, i.left);
        // Turning the box turns the group about the box's centre.
        UpdateMeasurements(kMeasureCurrentItem);
        const FixedPoint before = TransformPoint(i.top, i.left, GetItemTransform(inner));
        Type(11, "30");
        EXPECT_EQ(Commit(), 0);
        EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
        EXPECT_EQ(GetItemEffectiveAngle(outer), Pt(30));
        EXPECT_EQ(GetItemEffectiveAngle(inner), Pt(30)) << "the constrained item turns with its box";
        const FixedPoint after = TransformPoint(Rect(inner).top, Rect(inner).left, GetItemTransform(inner));
        const double cv = (o.top + o.bottom) / 2.0, ch = (o.left + o.right) / 2.0;
        const double cs = std::cos(M_PI / 6), sn = std::sin(M_PI / 6);
        // Turned anticlockwise on the page (v grows downwards).
        const double dv = before.v - cv, dh = before.h - ch;
        EXPECT_NEAR(after.h, ch + dh * cs + dv * sn, Pt(1) / 10);
        EXPECT_NEAR(after.v, cv - dh * sn + dv * cs, Pt(1) / 10);
        UndoLastOperation();
        EXPECT_EQ(GetItemEffectiveAngle(inner), 0);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// A master item moved within its page stays linked to its master; moved
// onto the pasteboard it is an item of its own.
TEST_F(MeasurementsPaletteTest, AMasterItemTypedOffItsPageLosesItsMasterLink) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ItemRecord* box = AddBox(kItemPictureBox, kShapeRectangle);
        box->masterItemNumber = 7;
        ShowPalette();
        Type(3, FormatMeasurement(kCodeHorizontal, Value(3) + Pt(36)).c_str());
        EXPECT_EQ(Commit(), 0);
        EXPECT_EQ(box->masterItemNumber, 7) << "still on its page";
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        Type(3, FormatMeasurement(kCodeHorizontal, (page.right - page.left) + Pt(36)).c_str());
        EXPECT_EQ(Commit(), 0);
        EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
        EXPECT_GT(Rect(box).left, page.right);
        EXPECT_EQ(box->masterItemNumber, 0);

        // A line's typed endpoints follow the same rule.
        SpreadRecord* spread = GetSpreadByIndex(1);
        ItemRecord* line = AllocItemRecord(kItemPlain, true);
        line->kind = kItemPlain;
        line->shape = kShapeLine;
        line->frameWidth = Pt(1);
        line->geometry.ends[0] = {page.top + Pt(100), page.left + Pt(100)};
        line->geometry.ends[1] = {page.top + Pt(200), page.left + Pt(200)};
        line->itemNumber = ++CurrentDocument->settings.itemCounter;
        line->masterItemNumber = 8;
        RelinkItemAfter(line, spread);
        SetCurrentItem(line);
        SetLineMode(0);
        UpdateMeasurements(kMeasureCurrentItem);
        Type(5, FormatMeasurement(kCodeVertical, Value(5) + Pt(36)).c_str());
        EXPECT_EQ(Commit(), 0);
        EXPECT_EQ(line->masterItemNumber, 8) << "still on its page";
        const Fixed pastPage = (page.right - page.left) + Pt(36);
        Type(3, FormatMeasurement(kCodeHorizontal, pastPage).c_str());
        Type(7, FormatMeasurement(kCodeHorizontal, pastPage + Pt(50)).c_str());
        EXPECT_EQ(Commit(), 0);
        EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
        EXPECT_EQ(line->masterItemNumber, 0);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(MeasurementsPaletteTest, UnchangedRefreshWritesNothingAndFlipsRecordNoUndo) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        ItemRecord* box = AddBox(kItemPictureBox, kShapeRectangle);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        sys::SetDialogItemText(Palette(), 7, "scribble");
        UpdateMeasurements(kMeasureCurrentItem);
        EXPECT_EQ(Field(7), "scribble") << "a slot whose value did not change is not rewritten";
        UpdateMeasurements(kMeasureForcedCurrentItem);
        EXPECT_NEAR(Value(7), Pt(214), Pt(1) / 10);

        PrepareUndo(kUndoNothing);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(31, sys::kButtonClicked), 0);
        EXPECT_TRUE(box->itemFlags & kItemFlipHorizontal);
        EXPECT_EQ(UndoState.recorded, kUndoNothing) << "a flip records no undo state";
        EXPECT_EQ(sys::SendDialogItemMessage(Palette(), 31, sys::kButtonGetCheck, 0, 0), sys::kCheckChecked);
        SavePicture("flipped.png");
        // A move, then a flip: the move stays the operation Undo takes back,
        // and its Undo and Redo carry the flip along.
        const Fixed left = Rect(box).left;
        Type(3, "3\"");
        EXPECT_EQ(Commit(), 0);
        const Fixed moved = Rect(box).left;
        EXPECT_NE(moved, left);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(32, sys::kButtonClicked), 0);
        EXPECT_TRUE(box->itemFlags & kItemFlipVertical);
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
        EXPECT_EQ(GetUndoMenuText(), "&Undo Item Change\tCtrl+Z");
        UndoLastOperation();
        EXPECT_EQ(UndoState.recorded, kUndoUndone);
        EXPECT_EQ(Rect(box).left, left) << "the move is undone";
        EXPECT_FALSE(box->itemFlags & kItemFlipVertical) << "the item as it was before the move";
        RedoLastOperation();
        EXPECT_EQ(Rect(box).left, moved);
        EXPECT_TRUE(box->itemFlags & kItemFlipVertical) << "Redo brings the flip back with the move";

        // Other layouts: a plain box, a line in Endpoints mode, the tracking point.
        AddBox(kItemPlain, kShapeOval);
        UpdateMeasurements(kMeasureCurrentItem);
        SavePicture("other_item.png");
        UpdateMeasurements(kMeasureNothing);
        SavePicture("empty.png");
        EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(Palette(), 3)));

        // A guide shows its one coordinate, the tracking point both.
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        MeasurementsTrackingPoint = FixedPoint{page.top + Pt(101), page.left + Pt(201)};
        struct Case {
            std::int16_t request;
            const char* picture;
            bool x, y;
        };
        for (const Case& c : {Case{kMeasureHorizontalGuide, "horizontal_guide.png", false, true},
                              Case{kMeasureVerticalGuide, "vertical_guide.png", true, false},
                              Case{kMeasureTrackingPoint, "tracking_point.png", true, true}}) {
            UpdateMeasurements(c.request);
            SavePicture(c.picture);
            EXPECT_EQ(Field(3).empty(), !c.x) << c.picture;
            EXPECT_EQ(Field(5).empty(), !c.y) << c.picture;
            if (c.x) { EXPECT_NEAR(Value(3), PasteboardToRulerPoint(MeasurementsTrackingPoint).h, Pt(1) / 10); }
            if (c.y) { EXPECT_NEAR(Value(5, kCodeVertical), PasteboardToRulerPoint(MeasurementsTrackingPoint).v, Pt(1) / 10); }
        }
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(MeasurementsPaletteTest, PictureFieldsApplyWhenLeftWithinTheirLimits) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    PictureBoxRecord* box = nullptr;
    steps.push_back([&] {
        box = AsPictureBox(AddBox(kItemPictureBox, kShapeRectangle));
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        EXPECT_EQ(Field(15), "100%");
        EXPECT_EQ(Field(17), "100%");
        SavePicture("picture_fields.png");

        struct Refusal {
            std::uint32_t field;
            const char* text;
            const char* limits[2];
        };
        const Refusal refusals[] = {
            {15, "2000", {"10%", "1000%"}}, {25, "80", {"-75", "75"}}, {23, "720", {"-360", "360"}}};
        for (const Refusal& r : refusals) {
            gAlerts.clear();
            Type(r.field, r.text);
            Tab(r.field == 15 ? 17 : 15);
            ASSERT_EQ(gAlerts.size(), 1u) << r.text;
            EXPECT_NE(gAlerts[0].find("Value must be between"), std::string::npos) << gAlerts[0];
            for (const char* limit : r.limits) EXPECT_NE(gAlerts[0].find(limit), std::string::npos) << gAlerts[0];
            EXPECT_EQ(GetMeasurementsPalette().focusedField, static_cast<std::int32_t>(r.field));
            sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::kIdCancel, 0);
        }
        EXPECT_EQ(GetPictureField(box, picture_fields::kSkew), 0);
        EXPECT_EQ(GetPictureScale(box, false), kFixedOne);
        gAlerts.clear();

        // A field is applied when it is left, with an item change for undo.
        PrepareUndo(kUndoNothing);
        Type(25, "75");
        Tab(23);
        EXPECT_EQ(GetPictureField(box, picture_fields::kSkew), Pt(75));
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
        // 360 on an unturned picture is no change and shows 0 again; on a turned one it is 0.
        Type(23, "360");
        Tab(15);
        EXPECT_EQ(GetPictureField(box, picture_fields::kAngle), 0);
        EXPECT_EQ(Field(23), "0\xB0");
        Type(23, "30");
        Tab(15);
        EXPECT_EQ(GetPictureField(box, picture_fields::kAngle), Pt(30));
        Type(23, "360");
        Tab(15);
        EXPECT_EQ(GetPictureField(box, picture_fields::kAngle), 0);
        Type(19, "10 pt");
        Tab(21);
        EXPECT_EQ(GetPictureFieldValue(box, 19), Pt(10));
        EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];

        // The offset spinner moves the picture by the nudge step after applying X+.
        const Fixed before = GetPictureFieldValue(box, 19);
        sys::UpDownNotify note;
        note.header = sys::NotifyHeader{sys::GetDialogItem(Palette(), 27), 27, sys::kUpDownDeltaPos};
        note.delta = 1;
        sys::SendWindowMessage(Palette(), sys::kMessageNotify, 27, reinterpret_cast<sys::LParam>(&note));
        const ApplicationPreferences* preferences = GetApplicationPreferences();
        ASSERT_NE(preferences, nullptr);
        EXPECT_EQ(GetPictureFieldValue(box, 19), before + preferences->nudgeDistance);
        EXPECT_NEAR(Value(19), before + preferences->nudgeDistance, Pt(1) / 10) << "the palette shows where it went";
        sys::InjectKey(sys::kKeyMenu, true);
    });
    steps.push_back([&] {
        // With Alt held a scale typed into one axis goes to both.
        Type(15, "50");
        Tab(17);
        EXPECT_EQ(GetPictureScale(box, false), kFixedOne / 2);
        EXPECT_EQ(GetPictureScale(box, true), kFixedOne / 2);
        sys::InjectKey(sys::kKeyMenu, false);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(MeasurementsPaletteTest, LinesShowTheirValuesByLineMode) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        const Fixed width = page.right - page.left;
        ItemRecord* line = AllocItemRecord(kItemPlain, true);
        line->kind = kItemPlain;
        line->shape = kShapeLine;
        line->frameWidth = Pt(1);
        // Drawn from the pasteboard right of the page back onto the page.
        line->geometry.ends[0] = {page.top + Pt(100), page.left + width + Pt(36)};
        line->geometry.ends[1] = {page.top + Pt(200), page.left + Pt(100)};
        line->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(line, spread);
        SetCurrentItem(line);
        CurrentTool = kToolItem;
        SetLineMode(0);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        SavePicture("line_endpoints.png");
        // Both ends are measured from the page of the left-hand one.
        const FixedPoint first = line->geometry.ends[0], second = line->geometry.ends[1];
        const FixedPoint leftEnd = PasteboardToRulerPoint(second);
        EXPECT_NEAR(Value(7), leftEnd.h, Pt(1) / 10);
        EXPECT_NEAR(Value(3), leftEnd.h + (first.h - second.h), Pt(1) / 10);
        // Y1 typed anew moves only the first end; X2 typed back as shown stays where it is.
        const int y1 = (PasteboardToRulerPoint(first).v >> 16) + 1;
        Type(5, (std::to_string(y1) + " pt").c_str());
        Type(7, GetMeasurementFieldText(7).c_str());
        EXPECT_EQ(Commit(), 0);
        FixedPoint a{}, b{};
        GetItemBoundPoints(line, &a, &b);
        const FixedPoint movedFirst = TransformPoint(a.v, a.h, GetItemTransform(line));
        const FixedPoint keptSecond = TransformPoint(b.v, b.h, GetItemTransform(line));
        EXPECT_EQ(movedFirst.h, first.h);
        EXPECT_EQ(movedFirst.v, first.v + Pt(1));
        EXPECT_EQ(keptSecond.h, second.h);
        EXPECT_EQ(keptSecond.v, second.v);

        // An orthogonal line shows its angle by the way it was drawn.
        SetLineMode(1);
        struct Case {
            FixedPoint end;
            const char* angle;
        };
        const Case cases[] = {{{page.top + Pt(50), page.left + Pt(200)}, "90\xB0"},
                              {{page.top + Pt(200), page.left + Pt(100)}, "180\xB0"},
                              {{page.top + Pt(350), page.left + Pt(200)}, "270\xB0"},
                              {{page.top + Pt(200), page.left + Pt(300)}, "0\xB0"}};
        ItemRecord* orthogonal = AllocItemRecord(kItemPlain, true);
        orthogonal->kind = kItemPlain;
        orthogonal->shape = kShapeOrthogonalLine;
        orthogonal->frameWidth = Pt(1);
        orthogonal->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(orthogonal, spread);
        SetCurrentItem(orthogonal);
        for (const Case& c : cases) {
            SetItemBoundPoints(orthogonal, FixedPoint{page.top + Pt(200), page.left + Pt(200)}, c.end, true);
            UpdateMeasurements(kMeasureCurrentItem);
            EXPECT_EQ(Field(7), c.angle);
        }
        SavePicture("line_first_point.png");
        // A typed angle turns the line about its first point, its length kept;
        // an orthogonal line stays one, turned by its angle.
        SetItemBoundPoints(orthogonal, FixedPoint{page.top + Pt(200), page.left + Pt(200)},
                           FixedPoint{page.top + Pt(200), page.left + Pt(300)}, true);
        UpdateMeasurements(kMeasureForcedCurrentItem);
        const Fixed startX = Value(3), startY = Value(5, kCodeVertical);
        Type(7, "30");
        gAlerts.clear();
        EXPECT_EQ(Commit(), 0) << (gAlerts.empty() ? std::string("no alert") : gAlerts[0]);
        EXPECT_EQ(Field(7), "30\xB0");
        EXPECT_NEAR(Value(9), Pt(100), Pt(1) / 10);
        EXPECT_NEAR(Value(3), startX, Pt(1) / 10);
        EXPECT_NEAR(Value(5, kCodeVertical), startY, Pt(1) / 10);
        EXPECT_EQ(orthogonal->geometry.ends[0].v, orthogonal->geometry.ends[1].v) << "still orthogonal in itself";
        SetLineMode(0);

        // The width: chosen from the list, typed, or "Hairline"; beyond 864 pt refused.
        sys::SendDialogItemMessage(Palette(), 63, sys::kComboSetCurSel, 3, 0);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(63, sys::kComboSelEndOk),
                               static_cast<sys::LParam>(sys::GetDialogItem(Palette(), 63)));
        EXPECT_EQ(orthogonal->frameWidth, FixedMultiply(Pt(4), GetMeasurementSettings().pointsPerInchRatio));
        gAlerts.clear();
        for (const char* text : {"hairline", "900 pt"}) {
            Type(63, text);
            Tab(3);
        }
        EXPECT_EQ(orthogonal->frameWidth, 0);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_NE(gAlerts[0].find("Value must be between"), std::string::npos) << gAlerts[0];
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::kIdCancel, 0);
        EXPECT_EQ(Field(63), "Hairline");

        // Above the pasteboard's top edge no placement takes a wider line:
        // the typed and the chosen width are refused with the placement message.
        const Fixed edge = spread->geometry.box.top;
        SetItemBoundPoints(orthogonal, FixedPoint{edge - Pt(4), page.left + Pt(200)},
                           FixedPoint{edge - Pt(4), page.left + Pt(300)}, true);
        UpdateMeasurements(kMeasureForcedCurrentItem);
        gAlerts.clear();
        Type(63, "12 pt");
        Tab(3);
        EXPECT_EQ(orthogonal->frameWidth, 0) << "the typed width is refused";
        EXPECT_EQ(gAlerts.size(), 1u);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::kIdCancel, 0);
        sys::SendDialogItemMessage(Palette(), 63, sys::kComboSetCurSel, 3, 0);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(63, sys::kComboSelEndOk),
                               static_cast<sys::LParam>(sys::GetDialogItem(Palette(), 63)));
        EXPECT_EQ(orthogonal->frameWidth, 0) << "the chosen width is refused";
        EXPECT_EQ(gAlerts.size(), 2u);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(MeasurementsPaletteTest, OffThePasteboardBlamesTheFieldThatMovedIt) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        ItemRecord* box = AddBox(kItemPictureBox, kShapeRectangle);
        const FixedRect start = Rect(box);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        struct Case {
            std::uint32_t field;
            const char* text;
        };
        for (const Case& c : {Case{3, "-5000 pt"}, Case{7, "20000 pt"}}) {
            gAlerts.clear();
            Type(c.field, c.text);
            EXPECT_EQ(Commit(), 1) << c.text;
            ASSERT_EQ(gAlerts.size(), 1u) << c.text;
            EXPECT_EQ(gAlerts[0], "The item cannot be positioned off the pasteboard.");
            EXPECT_EQ(GetMeasurementsPalette().focusedField, static_cast<std::int32_t>(c.field));
            EXPECT_EQ(Rect(box).left, start.left);
            EXPECT_EQ(Rect(box).right, start.right);
            sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::kIdCancel, 0);
        }
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(MeasurementsPaletteTest, PointFieldsShowAndSetTheSelectedPoints) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        const double t = D(page.top), l = D(page.left);
        constexpr std::uint8_t kSel = kSelectedPointFlag;
        // An open Bezier line: a corner, a smooth point with 50-pt handles, a corner.
        ItemRecord* line = AllocItemRecord(kItemPlain, true);
        line->kind = kItemPlain;
        line->shape = kShapePathLine;
        line->frameWidth = Pt(1);
        line->geometry.path = NewTestPath({{t + 100, l + 100, t + 100, l + 100, t + 100, l + 150, 0},
                                           {t + 200, l + 200, t + 200, l + 150, t + 200, l + 250, kSmoothPointFlag},
                                           {t + 100, l + 300, t + 100, l + 260, t + 100, l + 300, 0}},
                                          false);
        UpdatePathBounds(line->geometry.path);
        line->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(line, spread);
        InvalidateItemCaches(line, 0x81FF);
        SetCurrentItem(line);
        CurrentTool = kToolContent;
        CurrentDocument->settings.editFlags = kEditModeShape;
        const Handle path = line->geometry.path;
        auto select = [&](std::initializer_list<int> anchors) {
            for (std::int16_t k = 0; k < 3; ++k) PathSetPointFlags(path, 0, k, kSel, kPointFlagsClear);
            for (int k : anchors) PathSetPointFlags(path, 0, static_cast<std::int16_t>(k), kSel, kPointFlagsSet);
            UpdateMeasurements(kMeasureCurrentItem);
        };
        auto shown = [&](std::uint32_t id) { return sys::IsWindowVisible(sys::GetDialogItem(Palette(), id)); };
        ShowPalette();
        ASSERT_NE(Palette(), 0u);

        select({});
        SavePicture("bezier_line.png");
        EXPECT_TRUE(shown(63)) << "a Bezier line's width";
        EXPECT_FALSE(shown(67));
        select({1});
        SavePicture("path_points.png");
        EXPECT_EQ(Field(71), "180\xB0");
        EXPECT_EQ(Field(75), "0\xB0");
        EXPECT_NEAR(Value(73), Pt(50), Pt(1) / 10);
        EXPECT_NEAR(Value(77), Pt(50), Pt(1) / 10);
        EXPECT_TRUE(shown(71) && shown(75));
        EXPECT_EQ(sys::SendDialogItemMessage(Palette(), 34, sys::kButtonGetCheck, 0, 0), sys::kCheckChecked)
            << "the smooth point's button is pressed";

        // The ends of an open line: a first point has no incoming handle, a last no outgoing one.
        select({0});
        EXPECT_FALSE(shown(71));
        EXPECT_TRUE(shown(75));
        select({2});
        EXPECT_TRUE(shown(71));
        EXPECT_FALSE(shown(75));
        // Two points whose X differ: XP is blank, the common YP shows; a blank field left blank changes nothing.
        select({0, 2});
        EXPECT_TRUE(shown(71) && shown(75));
        EXPECT_EQ(Field(67), "");
        EXPECT_NE(Field(69), "");
        EXPECT_TRUE(sys::IsWindowEnabled(sys::GetDialogItem(Palette(), 36)) == false) << "no segment between them";
        gAlerts.clear();
        Type(67, "");
        Tab(69);
        EXPECT_TRUE(gAlerts.empty());
        EXPECT_EQ(PathGetPoint(path, 0, 0).h, P(l + 100));

        // A smooth point's outgoing handle turned to 90 turns the incoming one to -90, lengths kept.
        select({1});
        PrepareUndo(kUndoNothing);
        Type(75, "90");
        Tab(77);
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
        EXPECT_EQ(PathGetControlAfter(path, 0, 1), (FixedPoint{P(t + 150), P(l + 200)}));
        EXPECT_EQ(PathGetControlBefore(path, 0, 1), (FixedPoint{P(t + 250), P(l + 200)}));
        // 400 degrees is refused with the limits.
        Type(71, "400");
        Tab(73);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_NE(gAlerts[0].find("-360"), std::string::npos) << gAlerts[0];
        EXPECT_EQ(GetMeasurementsPalette().focusedField, 71);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::kIdCancel, 0);

        // On a turned line a typed YP is where the point then shows.
        line->angle = IntToFixed(30);
        InvalidateItemCaches(line, 0x81FF);
        select({1});
        const Fixed typed = Value(69, kCodeVertical) + Pt(12);
        char text[32];
        std::snprintf(text, sizeof text, "%.3f pt", D(typed));
        Type(69, text);
        Tab(67);
        UpdateMeasurements(kMeasureForcedCurrentItem);
        EXPECT_NEAR(Value(69, kCodeVertical), typed, Pt(1) / 10);
        EXPECT_TRUE(gAlerts.size() == 1u) << gAlerts.back();
        CurrentDocument->settings.editFlags = 0;
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(MeasurementsPaletteTest, ACornerRadiusRoundsAPictureBoxAndZeroSquaresIt) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        ItemRecord* box = AddBox(kItemPictureBox, kShapeRectangle);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        ASSERT_TRUE(sys::IsWindowVisible(sys::GetDialogItem(Palette(), 13)));
        Type(13, "10 pt");
        Tab(3);
        EXPECT_EQ(box->shape, kShapeRectangle) << "the radius waits for the commit";
        EXPECT_EQ(Commit(), 0);
        EXPECT_EQ(box->shape, kShapeRoundedRect);
        EXPECT_EQ(box->cornerRadius, Pt(20));
        EXPECT_NEAR(Value(13), Pt(10), Pt(1) / 10);
        Type(13, "0");
        EXPECT_EQ(Commit(), 0);
        EXPECT_EQ(box->shape, kShapeRectangle);
        // A radius beyond 144 pt is refused when the field is left.
        Type(13, "200 pt");
        Tab(3);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_NE(gAlerts[0].find("Value must be between"), std::string::npos) << gAlerts[0];
        EXPECT_EQ(GetMeasurementsPalette().focusedField, 13);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::kIdCancel, 0);
        // 360 on an unturned box changes nothing and shows 0 again.
        Type(11, "360");
        EXPECT_EQ(Commit(), 0);
        EXPECT_EQ(GetItemEffectiveAngle(box), 0);
        EXPECT_EQ(Field(11), "0\xB0");
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// A table's cell shows its table's geometry (and no columns of its own);
// a typed X moves the whole table, and the cell stays current under the
// Item tool.
TEST_F(MeasurementsPaletteTest, ATableCellShowsAndMovesItsWholeTable) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        ItemRecord* table = AddBox(kItemPictureBox, kShapeRectangle);
        ItemRecord* cell = AddBox(kItemTextBox, kShapeRectangle);
        cell->geometry.box = {page.top + Pt(72), page.left + Pt(72), page.top + Pt(108), page.left + Pt(144)};
        InvalidateItemCaches(cell, 0x81FF);
        table->itemFlags |= kItemTableFlag;
        cell->itemFlags |= kItemTableFlag;
        SetCurrentItem(nullptr);
        GroupRecord* grid = NewGroupItem(GetSpreadByIndex(1));
        ASSERT_NE(grid, nullptr);
        AddItemToGroup(table, false);
        AddItemToGroup(cell, false);
        grid->groupFlags &= static_cast<std::uint16_t>(~kGroupTemporary);
        grid->itemFlags |= kItemTableFlag;
        ToggleGroupConstraint(grid);
        UpdateGroupGeometry(grid);
        ASSERT_EQ(GetGroupMember(grid, 0), table);
        SetCurrentItem(cell);
        CurrentTool = kToolItem;
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        const FixedRect t = Rect(table), c = Rect(cell);
        EXPECT_NEAR(Value(7), t.right - t.left, Pt(1) / 10) << "the table's width, not the cell's";
        EXPECT_NEAR(Value(9, kCodeVertical), t.bottom - t.top, Pt(1) / 10);
        EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(Palette(), 13))) << "a cell has no Cols";

        Type(3, FormatMeasurement(kCodeHorizontal, Value(3) + Pt(36)).c_str());
        EXPECT_EQ(Commit(), 0);
        EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
        EXPECT_EQ(Rect(table).left, t.left + Pt(36));
        EXPECT_EQ(Rect(cell).left, c.left + Pt(36)) << "the cell stays in its table";
        EXPECT_EQ(Rect(cell).right - Rect(cell).left, c.right - c.left);
        EXPECT_EQ(CurrentItem, cell);
        UndoLastOperation();
        EXPECT_EQ(Rect(table).left, t.left);
        EXPECT_EQ(Rect(cell).left, c.left);

        // The deletion record notes the tool each move of the table ran
        // under: set for the Content tool, clear for the Item tool.
        auto otherTool = [] {
            const auto* record = DerefHandleAs<TextBoxRecord>(DeletionUndoRecord);
            return record && (record->cacheFlags & kUndoToolSwitched) != 0;
        };
        for (const std::int16_t tool : {kToolContent, kToolItem, kToolContent}) {
            CurrentTool = tool;
            SetCurrentItem(cell);
            UpdateMeasurements(kMeasureCurrentItem);
            const Fixed left = Rect(table).left;
            Type(3, FormatMeasurement(kCodeHorizontal, Value(3) + Pt(9)).c_str());
            EXPECT_EQ(Commit(), 0);
            EXPECT_EQ(Rect(table).left, left + Pt(9)) << tool;
            EXPECT_EQ(otherTool(), tool != kToolItem) << tool;
        }
        CurrentTool = kToolItem;
        SetCurrentItem(cell);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// The Modify dialog's typed origin and size: ruler values in, the item's
// rectangle out, and what changed reported.
TEST_F(MeasurementsPaletteTest, AnOriginAndSizeMoveAndResizeFromRulerValues) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ItemRecord* box = AddBox(kItemPictureBox, kShapeRectangle);
        FixedRect r{};
        FixedPoint origin{};
        GetItemRulerOrigin(box, &r, &origin);
        const FixedPoint size{r.bottom - r.top, r.right - r.left};
        bool moved = true, resized = true;
        SetItemOriginAndSize(box, origin, size, &moved, &resized);
        EXPECT_FALSE(moved);
        EXPECT_FALSE(resized);
        EXPECT_EQ(Rect(box), r);
        SetItemOriginAndSize(box, {origin.v + Pt(10), origin.h + Pt(36)}, size, &moved, &resized);
        EXPECT_TRUE(moved);
        EXPECT_FALSE(resized);
        EXPECT_EQ(Rect(box).left, r.left + Pt(36));
        EXPECT_EQ(Rect(box).top, r.top + Pt(10));
        SetItemOriginAndSize(box, {origin.v + Pt(10), origin.h + Pt(36)}, {size.v, size.h + Pt(20)}, &moved, &resized);
        EXPECT_FALSE(moved);
        EXPECT_TRUE(resized);
        EXPECT_EQ(Rect(box).left, r.left + Pt(36));
        EXPECT_EQ(Rect(box).right - Rect(box).left, size.h + Pt(20));
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// The pixels of a window's client area, row by row.
std::vector<std::uint32_t> ClientPixels(sys::WindowHandle window) {
    std::vector<std::uint32_t> pixels;
    sys::WindowSurface surface;
    sys::Point origin{};
    if (!sys::GetWindowSurface(window, &surface, &origin)) return pixels;
    const sys::Rect client = sys::GetClientRect(window);
    const sys::WindowHandle top = sys::GetTopLevelWindow(window);
    for (int y = 0; y < client.bottom - client.top; ++y)
        for (int x = 0; x < client.right - client.left; ++x) pixels.push_back(sys::GetSurfacePixel(top, origin.x + x, origin.y + y));
    return pixels;
}

// A box moved by typed values looks as a fresh painting shows it: its
// handles are drawn again in the document (the palette's port is current
// while it commits), and under the Linking tool its chain's arrow goes
// along, none left where the box was.
TEST_F(MeasurementsPaletteTest, ABoxMovedByTypedValuesShowsItsHandlesAndItsChainsArrow) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        ItemRecord* first = AddBox(kItemTextBox, kShapeRectangle);
        ItemRecord* second = AddBox(kItemTextBox, kShapeRectangle);
        second->geometry.box = {page.top + Pt(288), page.left + Pt(144), page.top + Pt(360), page.left + Pt(288)};
        InvalidateItemCaches(second, 0x81FF);
        ASSERT_EQ(CreateBoxStory(AsTextBox(first), 0), 0);
        ASSERT_EQ(CreateBoxStory(AsTextBox(second), 0), 0);
        ASSERT_TRUE(LinkTextBoxes(AsTextBox(first), AsTextBox(second)));
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        for (const std::int16_t tool : {kToolItem, kToolLinking}) {
            SetCurrentItem(first);
            CurrentTool = tool;
            sys::InvalidateWindowRect(window, nullptr, true);
            sys::UpdateWindow(window);
            ShowPalette();
            Type(3, FormatMeasurement(kCodeHorizontal, Value(3) + Pt(72)).c_str());
            EXPECT_EQ(Commit(), 0);
            EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
            sys::UpdateWindow(window);
            const std::vector<std::uint32_t> shown = ClientPixels(window);
            ASSERT_FALSE(shown.empty());
            sys::InvalidateWindowRect(window, nullptr, true);
            sys::UpdateWindow(window);
            EXPECT_TRUE(ClientPixels(window) == shown) << "tool " << tool << ": the window differs from a fresh painting";
        }
        CurrentTool = ReturnTool = kToolItem;
        // The palette's buttons change the item in the document too.
        ItemRecord* picture = AddBox(kItemPictureBox, kShapeRectangle);
        picture->geometry.box = {page.top + Pt(400), page.left + Pt(72), page.top + Pt(480), page.left + Pt(216)};
        InvalidateItemCaches(picture, 0x81FF);
        SetCurrentItem(picture);
        sys::InvalidateWindowRect(window, nullptr, true);
        sys::UpdateWindow(window);
        ShowPalette();
        for (const std::uint32_t button : {31u, 32u}) {
            sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(static_cast<std::uint16_t>(button), sys::kButtonClicked), 0);
            sys::UpdateWindow(window);
            const std::vector<std::uint32_t> shown = ClientPixels(window);
            sys::InvalidateWindowRect(window, nullptr, true);
            sys::UpdateWindow(window);
            EXPECT_TRUE(ClientPixels(window) == shown) << "button " << button << ": the window differs from a fresh painting";
        }
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

std::vector<ItemRecord*> gResized;

// A group of lines keeps the angle its lines give it, whatever was typed:
// the angle field shows the group's. A module's own item hears that W
// resized it.
TEST_F(MeasurementsPaletteTest, ATurnedGroupShowsItsOwnAngleAndAModuleItemHearsItsResize) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ItemRecord* first = AddBox(kItemPlain, kShapeLine);
        ItemRecord* second = AddBox(kItemPlain, kShapeLine);
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        second->geometry.box = {page.top + Pt(252), page.left + Pt(144), page.top + Pt(324), page.left + Pt(216)};
        InvalidateItemCaches(second, 0x81FF);
        SetCurrentItem(nullptr);
        GroupRecord* group = NewGroupItem(GetSpreadByIndex(1));
        ASSERT_NE(group, nullptr);
        AddItemToGroup(first, false);
        AddItemToGroup(second, false);
        UpdateGroupGeometry(group);
        SetCurrentItem(group);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        ASSERT_EQ(Field(11), "0\xB0");
        Type(11, "30");
        EXPECT_EQ(Commit(), 0);
        EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
        EXPECT_NE(first->angle, 0) << "the lines turned";
        const Fixed shown = GetItemEffectiveAngle(group);
        ASSERT_NE(shown, Pt(30));
        EXPECT_EQ(Field(11), FormatMeasurement(kCodeDegrees, shown)) << "not the typed 30";
        UndoLastOperation();

        SetCurrentItem(nullptr);
        ItemRecord* module = AddBox(kItemModule, kShapeRectangle);
        UpdateMeasurements(kMeasureCurrentItem);
        gResized.clear();
        test_callbacks::Subscribe(152, [](void* record) -> std::uint32_t {
            gResized.push_back(static_cast<ItemRecord**>(record)[1]);
            return 0;
        });
        Type(3, FormatMeasurement(kCodeHorizontal, Value(3) + Pt(18)).c_str());
        EXPECT_EQ(Commit(), 0);
        EXPECT_TRUE(gResized.empty()) << "a move is no resize";
        Type(7, FormatMeasurement(kCodeHorizontal, Value(7) + Pt(36)).c_str());
        EXPECT_EQ(Commit(), 0);
        DeactivateSubscriptions(152, 0, 0xFFFF);
        EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
        ASSERT_EQ(gResized.size(), 1u);
        EXPECT_EQ(gResized[0], module);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// A member of a group turned through the angle field: its group's bounds
// take in the turned member at once. A group's line values are its origin
// and angle.
TEST_F(MeasurementsPaletteTest, ATurnedMemberWidensItsGroup) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ItemRecord* first = AddBox(kItemPictureBox, kShapeRectangle);
        ItemRecord* second = AddBox(kItemPictureBox, kShapeRectangle);
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        second->geometry.box = {page.top + Pt(252), page.left + Pt(144), page.top + Pt(324), page.left + Pt(216)};
        InvalidateItemCaches(second, 0x81FF);
        SetCurrentItem(nullptr);
        GroupRecord* group = NewGroupItem(GetSpreadByIndex(1));
        ASSERT_NE(group, nullptr);
        AddItemToGroup(first, false);
        AddItemToGroup(second, false);
        UpdateGroupGeometry(group);
        // A group's line values: its origin and angle, the rest mixed.
        FixedRect shape{};
        FixedPoint origin{};
        GetItemRulerOrigin(group, &shape, &origin);
        Fixed values[4] = {Pt(1), Pt(1), Pt(1), Pt(1)};
        EXPECT_TRUE(LineValuesByMode(group, 1, values, false));
        EXPECT_EQ(values[0], origin.h);
        EXPECT_EQ(values[1], origin.v);
        EXPECT_EQ(values[2], GetItemEffectiveAngle(group));
        EXPECT_EQ(values[3], kMeasureMixed) << "a group has no length";
        SetCurrentItem(first);
        CurrentTool = kToolContent;
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        Type(11, "45");
        EXPECT_EQ(Commit(), 0);
        EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
        EXPECT_EQ(first->angle, Pt(45));
        const FixedRect shown = group->geometry.box;
        UpdateGroupGeometry(group);
        EXPECT_EQ(group->geometry.box, shown) << "the group's bounds were already those of its turned member";
        CurrentTool = kToolItem;
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// A press at a page point of the item's spread.
void PressPage(const ItemRecord* item, FixedPoint page) {
    UseCurrentDocumentPort();
    SetSpreadOrigin(GetItemSpreadIndex(item));
    const FixedPoint p = ScalePointToView(page.v, page.h);
    ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
    PortPointToScreen(&q);
    ResetViewOrigin();
    const sys::Point at{q.h, q.v};
    sys::InjectMouseMove(at);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
}

TEST_F(MeasurementsPaletteTest, TextFieldsShowAndSetTheSelectionsAttributes) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    char firstFont[256] = {};
    steps.push_back([&] {
        box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        CurrentTool = kToolContent;
        const FixedRect& r = box->geometry.box;
        // The press selects the box and places the caret.
        PressPage(box, {r.top + Pt(20), r.left + Pt(20)});
    });
    steps.push_back([&] {
        ASSERT_EQ(CurrentTextBox, box);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        SavePicture("text_box.png");
        EXPECT_NE(Field(50), "") << "the insertion font";
        EXPECT_EQ(Field(15), "auto");
        EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(Palette(), 17))) << "no kerning before the first character";
        const Handle story = GetBoxStory(box);
        Type(51, "24");
        Tab(50);
        EXPECT_EQ(GetCharAttribute(story, 3, nullptr, false), Pt(24));
        EXPECT_EQ(Field(51), "24 pt");
        // Typing the start of a font's name completes it from the list.
        sys::SendDialogItemMessage(Palette(), 50, sys::kComboGetListText, 0, reinterpret_cast<sys::LParam>(firstFont));
        ASSERT_GT(std::strlen(firstFont), 2u);
        Type(50, "");
        for (int k = 0; k < 2; ++k) {
            const unsigned char c = static_cast<unsigned char>(firstFont[k]);
            if (std::isupper(c)) sys::InjectKeyStroke(c, 1);
            else sys::InjectKeyStroke(std::toupper(c));
        }
    });
    steps.push_back([&] {
        EXPECT_EQ(Field(50), firstFont);
        const Handle story = GetBoxStory(box);
        Type(50, "No Such Font");
        Tab(51);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], "This font does not exist.");
        EXPECT_EQ(GetMeasurementsPalette().focusedField, 50);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::kIdCancel, 0);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(55, sys::kButtonClicked), 0);
        EXPECT_EQ(GetParaAttribute(story, 18, nullptr), 2) << "Right";
        EXPECT_EQ(sys::SendDialogItemMessage(Palette(), 55, sys::kButtonGetCheck, 0, 0), sys::kCheckChecked);
        Type(15, "20 pt");
        Tab(51);
        EXPECT_EQ(GetParaAttribute(story, 29, nullptr), Pt(20));
        // A size chosen from the list: the Size menu's 18 pt.
        sys::SendDialogItemMessage(Palette(), 51, sys::kComboSetCurSel, 5, 0);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(51, sys::kComboSelEndOk),
                               static_cast<sys::LParam>(sys::GetDialogItem(Palette(), 51)));
        EXPECT_EQ(GetCharAttribute(story, 3, nullptr, false), Pt(18));
        EXPECT_EQ(Field(51), "18 pt");
        // With the Points/Inch factor 2 the list applies what the Size menu
        // applies, and the field shows the entry chosen.
        SetMeasurementSettingsReader([] {
            MeasurementSettings settings = ReadPreferenceMeasurementSettings();
            settings.pointsPerInchRatio = IntToFixed(2);
            return settings;
        });
        sys::SendDialogItemMessage(Palette(), 51, sys::kComboSetCurSel, 5, 0);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(51, sys::kComboSelEndOk),
                               static_cast<sys::LParam>(sys::GetDialogItem(Palette(), 51)));
        EXPECT_EQ(GetCharAttribute(story, 3, nullptr, false), Pt(36));
        EXPECT_EQ(Field(51), "18 pt");
        SetMeasurementSettingsReader(ReadPreferenceMeasurementSettings);
        sys::SendDialogItemMessage(Palette(), 51, sys::kComboSetCurSel, 5, 0);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(51, sys::kComboSelEndOk),
                               static_cast<sys::LParam>(sys::GetDialogItem(Palette(), 51)));
        ASSERT_EQ(GetCharAttribute(story, 3, nullptr, false), Pt(18));
        // A range shows the tracking field and its spinner; with nothing
        // selected no text control stays, the spinner neither.
        DerefStory(story)->selectionStart = 0;
        DerefStory(story)->selectionEnd = 3;
        UpdateMeasurements(kMeasureForcedCurrentItem);
        EXPECT_TRUE(sys::IsWindowVisible(sys::GetDialogItem(Palette(), 59)));
        // A caret kerns only after a character that can be kerned against.
        ASSERT_EQ(InsertStoryBytes(story, 0, "ab\r", 3), 0);
        for (const auto& [caret, shown] : {std::pair{3, false}, std::pair{2, true}, std::pair{0, false}}) {
            SetStorySelection(story, caret, caret);
            UpdateMeasurements(kMeasureCurrentItem);
            EXPECT_EQ(sys::IsWindowVisible(sys::GetDialogItem(Palette(), 17)), shown) << "caret at " << caret;
            EXPECT_EQ(sys::IsWindowVisible(sys::GetDialogItem(Palette(), 59)), shown) << "caret at " << caret;
        }
        // At a caret the field shows and sets the kerning the next typed
        // character gets, not that of the character before the caret.
        SetStorySelection(story, 2, 2);
        UpdateMeasurements(kMeasureCurrentItem);
        const auto spin = [](int delta) {
            sys::UpDownNotify note;
            note.header = sys::NotifyHeader{sys::GetDialogItem(Palette(), 59), 59, sys::kUpDownDeltaPos};
            note.delta = delta;
            sys::SendWindowMessage(Palette(), sys::kMessageNotify, 59, reinterpret_cast<sys::LParam>(&note));
        };
        struct KernStep {
            const char* typed;  // nullptr: the spinner steps up once
            std::int32_t kern;
            const char* shown;
        } kernSteps[] = {{"10", 10, "10"}, {nullptr, 20, "20"}, {"0", 0, "0"}};
        for (const KernStep& k : kernSteps) {
            if (k.typed) {
                Type(17, k.typed);
                Tab(51);
            } else {
                spin(1);
            }
            const char* step = k.typed ? k.typed : "the spinner";
            EXPECT_EQ(GetCharAttribute(story, 8, nullptr, true), IntToFixed(k.kern)) << step;
            EXPECT_EQ(GetCharAttribute(story, 8, nullptr, false), 0) << step << ": the character before keeps its kerning";
            EXPECT_EQ(Field(17), k.shown) << step;
        }
        SetCurrentItem(nullptr);
        UpdateMeasurements(kMeasureCurrentItem);
        for (std::uint32_t id : {15u, 17u, 50u, 51u, 58u, 59u}) EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(Palette(), id))) << id;
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(MeasurementsPaletteTest, AnAnchoredBoxShowsItsAlignmentInPlaceOfXAndY) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        ItemRecord* box = AddBox(kItemPictureBox, kShapeRectangle);
        box->anchorId = 1;
        box->itemFlags |= 0x0004;  // aligned with the text ascent
        box->flags &= static_cast<std::uint16_t>(~kItemFlagLocked);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        SavePicture("anchored.png");
        EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(Palette(), 3)));
        EXPECT_TRUE(sys::IsWindowVisible(sys::GetDialogItem(Palette(), 29)));
        EXPECT_EQ(sys::SendDialogItemMessage(Palette(), 29, sys::kButtonGetCheck, 0, 0), sys::kCheckChecked)
            << "the ascent, read from the item's alignment and not from its lock";
        EXPECT_EQ(sys::SendDialogItemMessage(Palette(), 30, sys::kButtonGetCheck, 0, 0), sys::kCheckUnchecked);
        box->itemFlags &= static_cast<std::uint16_t>(~0x0004);
        UpdateMeasurements(kMeasureCurrentItem);
        EXPECT_EQ(sys::SendDialogItemMessage(Palette(), 30, sys::kButtonGetCheck, 0, 0), sys::kCheckChecked);
        EXPECT_EQ(sys::SendDialogItemMessage(Palette(), 29, sys::kButtonGetCheck, 0, 0), sys::kCheckUnchecked);
        box->itemFlags |= 0x0004;
        UpdateMeasurements(kMeasureCurrentItem);
        PrepareUndo(kUndoNothing);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(30, sys::kButtonClicked), 0);
        EXPECT_EQ(box->itemFlags & 0x0004, 0) << "now on the baseline";
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
        box->anchorId = 0;
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(MeasurementsPaletteTest, PlacementSurvivesARestart) {
    sys::Rect moved{}, full{};
    {
        std::vector<std::function<void()>> steps;
        steps.push_back([&] {
            ShowPalette();
            ASSERT_NE(Palette(), 0u);
            const sys::Rect r = sys::GetWindowRect(Palette());
            full = r;
            // Saved narrower, as a palette of fewer fields would be: the
            // fields of this one must not be cut off when it comes back.
            sys::MoveWindow(Palette(), 300, 200, r.right - r.left - 120, r.bottom - r.top - 6, true);
            moved = sys::GetWindowRect(Palette());
        });
        RunScript(steps);
    }
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
        const ApplicationPreferences* preferences = GetApplicationPreferences();
        ASSERT_NE(preferences, nullptr);
        EXPECT_TRUE(preferences->flags24 & 0x20) << "the preferences remember the palette shown";
        ASSERT_NE(Palette(), 0u) << "the palette shown at the end comes back at start-up";
        const sys::Rect r = sys::GetWindowRect(Palette());
        EXPECT_EQ(r.left, moved.left);
        EXPECT_EQ(r.top, moved.top);
        EXPECT_EQ(r.right - r.left, full.right - full.left) << "the palette keeps the size of its fields";
        EXPECT_EQ(r.bottom - r.top, full.bottom - full.top);
        // The first command's close of the splash leaves it as it is.
        sys::SendWindowMessage(GetFrameWindow(), kMessageCloseSplash, 0, 0);
        EXPECT_EQ(sys::GetWindowRect(Palette()).left, moved.left);
    });
    steps.push_back([&] {
        DispatchMenuCommand(kCommandMeasurements);
        EXPECT_EQ(Palette(), 0u) << "Hide Measurements";
    });
    RunScript(steps);
}

// The offset fields follow a picture while the Content tool drags it in its box.
// With an item-creation tool chosen, a refresh of the current item shows
// the last tracked pointer position while the pointer is over the document
// view, and nothing when it is elsewhere.
TEST_F(MeasurementsPaletteTest, ACreationToolShowsThePointerOverTheViewAndNothingElsewhere) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox(kItemTextBox, kShapeRectangle);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        CurrentTool = kToolRectangleTextBox;
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        MeasurementsTrackingPoint = {page.top + Pt(37), page.left + Pt(19)};
        const sys::Rect window = sys::GetWindowRect(GetActiveDocumentWindow());
        sys::InjectMouseMove({(window.left + window.right) / 2, (window.top + window.bottom) / 2});
        UpdateMeasurements(kMeasureCurrentItem);
        ASSERT_TRUE(sys::IsWindowVisible(sys::GetDialogItem(Palette(), 3))) << "the pointer's X";
        EXPECT_NEAR(Value(3), Pt(18), Pt(1) / 10);
        EXPECT_NEAR(Value(5, kCodeVertical), Pt(36), Pt(1) / 10);
        EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(Palette(), 7))) << "no width for a pointer";
        sys::InjectMouseMove({window.left + 1, window.top + 1});
        UpdateMeasurements(kMeasureCurrentItem);
        EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(Palette(), 3))) << "off the view";
        CurrentTool = kToolItem;
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// A text box whose selection is not displayed (its story's selection
// display suppressed) shows no text part, even with the Content tool.
TEST_F(MeasurementsPaletteTest, ASuppressedSelectionShowsNoTextPart) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    steps.push_back([&] {
        box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        CurrentTool = kToolContent;
        const FixedRect& r = box->geometry.box;
        PressPage(box, {r.top + Pt(20), r.left + Pt(20)});
        PressPage(box, {r.top + Pt(20), r.left + Pt(20)});
    });
    steps.push_back([&] {
        ASSERT_EQ(CurrentTextBox, box);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        const sys::WindowHandle font = sys::GetDialogItem(Palette(), 50);
        EXPECT_TRUE(sys::IsWindowVisible(font));
        StoryRecord* story = DerefStory(GetBoxStory(box));
        story->flagsWord |= kStoryHiddenBySuppression;
        UpdateMeasurements(kMeasureCurrentItem);
        EXPECT_FALSE(sys::IsWindowVisible(font)) << "suppressed";
        // Nor does the font command jump into the palette (the field would
        // show again under the focus).
        sys::SendWindowMessage(Palette(), kMessageMeasurementsFocus, kFocusFontField, 0);
        EXPECT_NE(GetMeasurementsPalette().focusedField, 50);
        sys::ShowWindow(font, sys::kShowNoActivate);
        sys::SendWindowMessage(Palette(), kMessageMeasurementsFocus, kFocusFontField, 0);
        EXPECT_NE(GetMeasurementsPalette().focusedField, 50) << "the selection is not displayed";
        sys::ShowWindow(font, sys::kShowHide);
        EXPECT_TRUE(sys::IsWindowVisible(sys::GetDialogItem(Palette(), 3))) << "the box's own fields stay";
        story->flagsWord &= static_cast<std::uint16_t>(~kStoryHiddenBySuppression);
        UpdateMeasurements(kMeasureCurrentItem);
        EXPECT_TRUE(sys::IsWindowVisible(font)) << "shown again";
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// A grey 40 by 30 picture imported into the box.
void ImportGreyPicture(PictureBoxRecord* box) {
    constexpr int kWidth = 40, kHeight = 30, kRowBytes = (kWidth * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + kRowBytes * kHeight, 0x80);
    std::memset(dib.data(), 0, 40);
    const std::int32_t fields[] = {40, kWidth, kHeight};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeBmp;
    head.boundsBottom = IntToFixed(kHeight);
    head.boundsRight = IntToFixed(kWidth);
    box->pictureRecord = NewPictureFileRecord(head, "/nowhere/grey.bmp");
    ResetPictureFieldsForImport(box);
}

// However the palette came to a picture box with the Content tool (open
// before anything was selected, after a text box, after the Item tool),
// all six picture fields show the picture's values.
TEST_F(MeasurementsPaletteTest, PictureFieldsShowWhateverThePaletteShowedBefore) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        ItemRecord* text = AddBox(kItemTextBox, kShapeRectangle);
        PictureBoxRecord* box = AsPictureBox(AddBox(kItemPictureBox, kShapeRectangle));
        ImportGreyPicture(box);
        const auto allShown = [](const char* how) {
            for (const std::uint32_t id : {15u, 17u, 19u, 21u, 23u, 25u})
                EXPECT_FALSE(Field(id).empty()) << how << ": field " << id;
            EXPECT_EQ(Value(19), 0) << how;
            EXPECT_EQ(Field(15), "100%") << how;
        };
        SetCurrentItem(nullptr);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        UpdateMeasurements(kMeasureCurrentItem);
        SetCurrentItem(box);
        CurrentTool = kToolContent;
        UpdateMeasurements(kMeasureCurrentItem);
        allShown("after nothing");
        SetCurrentItem(text);
        UpdateMeasurements(kMeasureCurrentItem);
        SetCurrentItem(box);
        UpdateMeasurements(kMeasureCurrentItem);
        allShown("after a text box");
        CurrentTool = kToolRotation;
        UpdateMeasurements(kMeasureCurrentItem);
        CurrentTool = kToolContent;
        UpdateMeasurements(kMeasureCurrentItem);
        allShown("after the rotation tool");
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(MeasurementsPaletteTest, PictureOffsetsFollowADragInTheBox) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        PictureBoxRecord* box = AsPictureBox(AddBox(kItemPictureBox, kShapeRectangle));
        // A grey 40 by 30 picture at the box's top left.
        constexpr int kWidth = 40, kHeight = 30, kRowBytes = (kWidth * 3 + 3) / 4 * 4;
        std::vector<std::uint8_t> dib(40 + kRowBytes * kHeight, 0x80);
        std::memset(dib.data(), 0, 40);
        const std::int32_t fields[] = {40, kWidth, kHeight};
        std::memcpy(dib.data(), fields, sizeof fields);
        const std::uint16_t planesBits[] = {1, 24};
        std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeBmp;
        head.boundsBottom = IntToFixed(kHeight);
        head.boundsRight = IntToFixed(kWidth);
        box->pictureRecord = NewPictureFileRecord(head, "/nowhere/grey.bmp");
        ResetPictureFieldsForImport(box);
        CurrentTool = kToolContent;
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        const Fixed fieldAcross = Value(19), fieldDown = Value(21, kCodeVertical);
        const Fixed startAcross = GetPictureField(box, picture_fields::kOffsetH);
        const Fixed startDown = GetPictureField(box, picture_fields::kOffsetV);

        // Pressed inside the box and dragged 30 pt across, 20 pt down.
        UseCurrentDocumentPort();
        SetSpreadOrigin(GetItemSpreadIndex(box));
        const FixedRect& r = box->geometry.box;
        const FixedPoint p = ScalePointToView(r.top + Pt(40), r.left + Pt(40));
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        const Fixed scale = CurrentDocument->settings.viewScale;
        const int dh = FixedRoundToInt(FixedMultiply(Pt(30), scale)), dv = FixedRoundToInt(FixedMultiply(Pt(20), scale));
        QueueEventRecord& event = GetCurrentEvent();
        event = QueueEventRecord{};
        event.message = 513;
        event.h = q.h;
        event.v = q.v;
        event.time = 1000;
        PictureLastClickTime = 0;
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {q.h, q.v});
        sys::InjectMouseMove({q.h + dh, q.v + dv});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {q.h + dh, q.v + dv});
        TrackItemDrag();
        const Fixed across = GetPictureField(box, picture_fields::kOffsetH);
        const Fixed down = GetPictureField(box, picture_fields::kOffsetV);
        ASSERT_NE(across, startAcross) << "the picture moved";
        EXPECT_NEAR(Value(19) - fieldAcross, across - startAcross, Pt(1) / 10);
        EXPECT_NEAR(Value(21, kCodeVertical) - fieldDown, down - startDown, Pt(1) / 10);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// While an item is dragged, X follows the item being dragged, step by step.
std::vector<Fixed> gDraggedX;
MeasurementsRequestHooks gRealRequests;
void NoteDraggedX(std::int16_t request) {
    gRealRequests.updateMeasurements(request);
    if (request != kMeasureScratchItem) return;
    Fixed value = 0;
    if (TextToMeasurement(kCodeHorizontal, 0, &value, GetMeasurementFieldText(3).c_str())) gDraggedX.push_back(value);
}

TEST_F(MeasurementsPaletteTest, XFollowsAnItemWhileItIsDragged) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    FixedRect start{};
    steps.push_back([&] {
        box = AddBox(kItemPlain, kShapeRectangle);
        start = Rect(box);
        ApplicationPreferences* preferences = GetApplicationPreferences();
        ASSERT_NE(preferences, nullptr);
        preferences->dragDelay = 30000;  // the outline
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        gRealRequests = GetMeasurementsRequestHooks();
        ASSERT_NE(gRealRequests.updateMeasurements, nullptr);
        MeasurementsRequestHooks noting = gRealRequests;
        noting.updateMeasurements = &NoteDraggedX;
        SetMeasurementsRequestHooks(noting);
        gDraggedX.clear();
        UseCurrentDocumentPort();
        SetSpreadOrigin(GetItemSpreadIndex(box));
        const FixedPoint p = ScalePointToView(start.top + Pt(20), start.left + Pt(20));
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        const int dh = FixedRoundToInt(FixedMultiply(Pt(36), CurrentDocument->settings.viewScale));
        sys::InjectMouseMove({q.h, q.v});
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {q.h, q.v});
        sys::InjectMouseMove({q.h + dh / 2, q.v});
        sys::InjectMouseMove({q.h + dh, q.v});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {q.h + dh, q.v});
    });
    steps.push_back([&] {
        SetMeasurementsRequestHooks(gRealRequests);
        ASSERT_GT(Rect(box).left, start.left) << "the box moved";
        ASSERT_FALSE(gDraggedX.empty()) << "the palette was not told of the dragged item";
        EXPECT_NEAR(gDraggedX.back(), Pt(72) + (Rect(box).left - start.left), Pt(1) / 10);
        Unmodified();
    });
    RunScript(steps);
}

// While a freehand stroke is drawn, X and Y show where the pointer is.
TEST_F(MeasurementsPaletteTest, AFreehandStrokeShowsThePointerPosition) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        ItemRecord* scratch = AllocItemRecord(kItemPlain, true);
        scratch->kind = kItemPlain;
        scratch->shape = kShapePathBox;
        scratch->spread = RefOf(spread);
        scratch->itemFlags |= kItemBusy;
        ToolScratchItem = scratch;
        CurrentTool = ReturnTool = kToolItem;

        // A stroke to the right and down, one point at a time as the track draws.
        static std::vector<sys::Point> screen;
        static std::vector<FixedPoint> wanted;
        static std::vector<FixedPoint> shown;
        static std::size_t next;
        screen.clear();
        wanted.clear();
        shown.clear();
        UseCurrentDocumentPort();
        SetSpreadOrigin(1);
        for (int i = 0; i <= 6; i++) {
            const FixedPoint at{page.top + Pt(100 + 10 * i), page.left + Pt(100 + 15 * i)};
            const FixedPoint p = ScalePointToView(at.v, at.h);
            ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
            PortPointToScreen(&q);
            screen.push_back({q.h, q.v});
            wanted.push_back(PasteboardToRulerPoint(at));
        }
        next = 1;
        static auto injectNext = [] {
            if (next < screen.size()) sys::InjectMouseMove(screen[next]);
            else if (next == screen.size()) sys::InjectMouseButton(sys::MouseButton::kLeft, false, screen.back());
            next++;
        };
        static DrawingProcs procs;
        InitDrawingProcs(&procs);
        procs.line = [](std::uint32_t point) {
            DefaultLineProc(point);
            // A segment to the pointer's newest place, or a ruler mark.
            if (!Field(3).empty()) shown.push_back({Value(5, kCodeVertical), Value(3)});
            injectNext();
        };
        GraphicsPort* port = CurrentPort();
        ASSERT_NE(port, nullptr);
        port->drawingProcs = &procs;
        const FixedPoint start{page.top + Pt(100), page.left + Pt(100)};
        ResetViewOrigin();
        sys::InjectMouseMove(screen[0]);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, screen[0]);
        injectNext();
        TrackFreehandTool(start.v, start.h);
        port->drawingProcs = nullptr;
        ASSERT_FALSE(shown.empty());
        for (const FixedPoint& at : shown) {
            const bool onTheStroke = std::any_of(wanted.begin(), wanted.end(), [&](const FixedPoint& w) {
                return std::abs(at.h - w.h) <= Pt(2) && std::abs(at.v - w.v) <= Pt(2);
            });
            EXPECT_TRUE(onTheStroke) << at.h / 65536.0 << ", " << at.v / 65536.0;
        }
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// A row's item data in one of the palette's lists.
std::uint32_t RowData(sys::WindowHandle palette, std::uint32_t list, sys::LResult row) {
    return static_cast<std::uint32_t>(
        sys::SendDialogItemMessage(palette, list, sys::kComboGetItemData, static_cast<sys::WParam>(row), 0));
}
sys::LResult Chosen(sys::WindowHandle palette, std::uint32_t list) {
    return sys::SendDialogItemMessage(palette, list, sys::kComboGetCurSel, 0, 0);
}
// The user picks a row of a drop-down list.
void Pick(sys::WindowHandle palette, std::uint32_t list, sys::LResult row) {
    sys::SendDialogItemMessage(palette, list, sys::kComboSetCurSel, static_cast<sys::WParam>(row), 0);
    sys::SendWindowMessage(palette, sys::kMessageCommand, sys::MakeLong(static_cast<std::uint16_t>(list), sys::kComboSelEndOk),
                           static_cast<sys::LParam>(sys::GetDialogItem(palette, list)));
}

TEST_F(MeasurementsPaletteTest, ALineShowsItsStyleAndArrowheadsAndTheListsSetThem) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        // The document's own dashes and stripes (a new one has none yet).
        if (CurrentDocument->dashStyles != kNoHandle) FreeHandle(CurrentDocument->dashStyles);
        CurrentDocument->dashStyles = test_resources::DefaultDashStyles();
        // A square picture box first: its angle and radius are 0, as the
        // line's mode and style are.
        AddBox(kItemPictureBox, kShapeRectangle);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* line = AllocItemRecord(kItemPlain, true);
        line->kind = kItemPlain;
        line->shape = kShapeLine;
        line->frameWidth = Pt(4);
        line->frameStyle = 0;
        line->geometry.ends[0] = {page.top + Pt(100), page.left + Pt(100)};
        line->geometry.ends[1] = {page.top + Pt(160), page.left + Pt(300)};
        line->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(line, spread);
        SetCurrentItem(line);
        SetLineMode(0);
        UpdateMeasurements(kMeasureCurrentItem);
        SavePicture("line_lists.png");
        EXPECT_EQ(sys::GetDialogItemText(Palette(), 4), "X1:") << "the line mode's labels";
        ASSERT_EQ(sys::SendDialogItemMessage(Palette(), 60, sys::kComboGetCount, 0, 0), 4) << "the four line modes";
        EXPECT_EQ(Chosen(Palette(), 60), 0) << "Endpoints";
        // One row per style of the document, the line's chosen; one per arrowhead.
        const std::int16_t styles = CountDashStyles(CurrentDocument->dashStyles);
        ASSERT_GT(styles, 3);
        ASSERT_EQ(sys::SendDialogItemMessage(Palette(), 64, sys::kComboGetCount, 0, 0), styles);
        ASSERT_GE(Chosen(Palette(), 64), 0);
        EXPECT_EQ(RowData(Palette(), 64, Chosen(Palette(), 64)), 0u) << "Solid";
        ASSERT_EQ(sys::SendDialogItemMessage(Palette(), 65, sys::kComboGetCount, 0, 0), 6);
        EXPECT_EQ(RowData(Palette(), 65, Chosen(Palette(), 65)), 2500u);

        // Picked from the lists: the line takes the style and the arrowheads.
        const std::uint32_t style = RowData(Palette(), 64, 3);
        Pick(Palette(), 64, 3);
        EXPECT_EQ(line->frameStyle, style);
        Pick(Palette(), 65, 4);
        EXPECT_EQ((line->lineFlags >> 2) & 0x0F, 4);
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
        // Another line shows its own.
        line->frameStyle = static_cast<std::uint16_t>(RowData(Palette(), 64, 1));
        line->lineFlags = static_cast<std::uint8_t>((line->lineFlags & ~0x3C) | (2 << 2));
        UpdateMeasurements(kMeasureCurrentItem);
        EXPECT_EQ(Chosen(Palette(), 64), 1);
        EXPECT_EQ(Chosen(Palette(), 65), 2);
        // The chosen rows are drawn: a dash sample, an arrowhead picture.
        sys::UpdateWindow(Palette());
        const sys::Rect styleField = sys::GetWindowRect(sys::GetDialogItem(Palette(), 64));
        const sys::Point corner = sys::ScreenToClient(Palette(), {styleField.left, styleField.top});
        int black = 0;
        for (int x = 4; x < styleField.Width() - 20; ++x)
            for (int y = 3; y < styleField.Height() - 3; ++y) black += Pixel(Palette(), corner.x + x, corner.y + y) == 0;
        EXPECT_GT(black, 10) << "the style's sample shows in the list";
        SavePicture("line_lists_chosen.png");
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(MeasurementsPaletteTest, TheEditMenuWorksOnTheFocusedFieldNotOnTheDocument) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        ItemRecord* box = AddBox(kItemPictureBox, kShapeRectangle);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        Type(3, "12 pt");
        const sys::WindowHandle field = sys::GetDialogItem(Palette(), 3);
        ASSERT_EQ(sys::GetFocusWindow(), field);
        EXPECT_EQ(FocusedPaletteWindow(), Palette());
        // Each as the user chooses it: the menus adjusted as they open, then the command.
        const struct {
            std::uint16_t command;
            bool selectAll;
            const char* text;
        } cases[] = {
            {kCommandCopy, true, "12 pt"}, {kCommandDelete, false, ""}, {kCommandPaste, false, "12 pt"},
            {kCommandCut, true, ""},       {kCommandPaste, false, "12 pt"},
        };
        for (const auto& c : cases) {
            if (c.selectAll) sys::SendWindowMessage(field, sys::kEditSetSel, 0, -1);
            sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
            sys::SendWindowMessage(GetFrameWindow(), sys::kMessageCommand, c.command, 0);
            EXPECT_EQ(Field(3), c.text) << c.command;
            EXPECT_EQ(CurrentItem, box) << "the box is neither cut nor deleted: " << c.command;
        }
        // The focus back in the document: Cut is the document's again.
        sys::SetFocusWindow(GetDocumentWindowHandle(CurrentDocumentSlot));
        EXPECT_EQ(FocusedPaletteWindow(), 0u);
        UpdateMeasurements(kMeasureForcedCurrentItem);
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCut, 0);
        EXPECT_EQ(CurrentItem, nullptr) << "the box is cut";
        // Another program's copy leaves nothing of this test for the next.
        ASSERT_TRUE(sys::OpenClipboard(0));
        sys::EmptyClipboard();
        sys::CloseClipboard();
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// The palette's window as it opens: the width list holds the Width menu's
// entries after "Other...", the font box is as tall as the size box, and
// under an older shell the palette's own procedure paints the empty labels'
// icons.
TEST_F(MeasurementsPaletteTest, TheWindowOpensWithTheProgramsListsAndTallFontBox) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox(kItemPictureBox, kShapeRectangle);
        if (IsMeasurementsPaletteShown()) DispatchMenuCommand(kCommandMeasurements);
        ASSERT_EQ(Palette(), 0u);
        // Without a saved placement the palette stands at the frame's lower left.
        const std::int16_t kept = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        if (const Handle saved = LoadResourceFromCurrentFile(MakeFourCharCode("WLOC"), kMeasurementsPlacement))
            RemoveResource(saved);
        SetCurrentResourceFile(kept);
        DispatchMenuCommand(kCommandMeasurements);
        ASSERT_NE(Palette(), 0u);
        const sys::Rect frame = sys::GetWindowRect(GetFrameWindow()), shown = sys::GetWindowRect(Palette());
        EXPECT_EQ(shown.left, frame.left + sys::GetDialogBaseUnits(Palette()).x * 7 / 2 + 4);
        DispatchMenuCommand(kCommandMeasurements);
        ASSERT_EQ(Palette(), 0u);
        // A width entry's text as the language module could give it.
        const sys::MenuHandle widths = GetMenuSlot(kMenuSlotWidth);
        ASSERT_NE(widths, 0u);
        const std::uint32_t second = static_cast<std::uint32_t>(sys::GetMenuItemId(widths, 2));
        ASSERT_TRUE(ModifyMenuEntry(widths, 2, sys::kMenuString, second, "1,5 pt"));
        SetPlatformFlag(kPlatformVersion4, false);
        DispatchMenuCommand(kCommandMeasurements);
        SetPlatformFlag(kPlatformVersion4, true);
        ModifyMenuEntry(widths, 2, sys::kMenuString, second, "1 pt");
        ASSERT_NE(Palette(), 0u);

        const auto row = [](std::uint32_t list, sys::LResult index) {
            char text[64] = {};
            sys::SendDialogItemMessage(Palette(), list, sys::kComboGetListText, static_cast<sys::WParam>(index),
                                       reinterpret_cast<sys::LParam>(text));
            return std::string(text);
        };
        EXPECT_EQ(sys::SendDialogItemMessage(Palette(), 63, sys::kComboGetCount, 0, 0), 7);
        EXPECT_EQ(row(63, 0), "Hairline");
        EXPECT_EQ(row(63, 1), "1,5 pt") << "the list shows the menu's own texts";
        EXPECT_EQ(row(63, 6), "12 pt");

        for (const sys::WParam part : {static_cast<sys::WParam>(-1), static_cast<sys::WParam>(0)})
            EXPECT_EQ(sys::SendDialogItemMessage(Palette(), 50, sys::kComboGetItemHeight, part, 0),
                      sys::SendDialogItemMessage(Palette(), 51, sys::kComboGetItemHeight, part, 0))
                << "font box part " << static_cast<std::int64_t>(part);

        EXPECT_EQ(sys::GetWindowProcedure(Palette()), &MeasurementsPaletteSubclassProc);
        // The angle label (12) is empty: its colour request paints the icon.
        const sys::WindowHandle label = sys::GetDialogItem(Palette(), 12);
        ASSERT_NE(label, 0u);
        const sys::DeviceContext dc = sys::NewMemoryContext(0);
        EXPECT_NE(sys::SendWindowMessage(Palette(), sys::kMessageControlColorStatic, static_cast<sys::WParam>(dc),
                                         static_cast<sys::LParam>(label)),
                  0);
        sys::DeleteContext(dc);
        DispatchMenuCommand(kCommandMeasurements);
        EXPECT_EQ(Palette(), 0u);
        DispatchMenuCommand(kCommandMeasurements);
        EXPECT_NE(sys::GetWindowProcedure(Palette()), &MeasurementsPaletteSubclassProc)
            << "a version 4 shell needs no subclass";
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(MeasurementsPaletteTest, ButtonsHaveTheirTipsAndANewFontListIsShown) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox(kItemPictureBox, kShapeRectangle);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        auto tip = [](std::uint32_t id) {
            const char* text = GetAttachedToolTip(sys::GetDialogItem(Palette(), id));
            return std::string(text ? text : "");
        };
        EXPECT_EQ(tip(31), "Flip Horizontal");
        EXPECT_EQ(tip(32), "Flip Vertical");
        EXPECT_EQ(tip(29), "Align with Text Ascent");
        EXPECT_EQ(tip(57), "Forced");
        EXPECT_EQ(tip(37), "Curved Segment");
        // On a text path the horizontal flip flips the text.
        TextBoxRecord* box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        box->shape = kShapeLine;
        box->geometry.ends[0] = {page.top + Pt(300), page.left + Pt(100)};
        box->geometry.ends[1] = {page.top + Pt(100), page.left + Pt(400)};
        InvalidateItemCaches(box, kChangeAll);
        SetCurrentItem(box);
        CurrentTool = kToolContent;
        UpdateMeasurements(kMeasureCurrentItem);
        EXPECT_EQ(tip(31), "Flip Text");
        ItemRecord* picture = AddBox(kItemPictureBox, kShapeRectangle);
        UpdateMeasurements(kMeasureCurrentItem);
        EXPECT_EQ(CurrentItem, picture);
        EXPECT_EQ(tip(31), "Flip Horizontal");

        // The system's fonts change: the font list is made anew.
        const sys::LResult fonts = sys::SendDialogItemMessage(Palette(), 50, sys::kComboGetCount, 0, 0);
        ASSERT_GT(fonts, 0);
        sys::SendDialogItemMessage(Palette(), 50, sys::kComboResetContent, 0, 0);
        sys::SendWindowMessage(Palette(), sys::kMessageFontChange, 0, 0);
        EXPECT_EQ(sys::SendDialogItemMessage(Palette(), 50, sys::kComboGetCount, 0, 0), fonts);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(MeasurementsPaletteTest, InADropCapTheSizeIsAPercentageOfTheTextAfterIt) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        TextBoxRecord* box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        const Handle story = GetBoxStory(box);
        ASSERT_EQ(InsertStoryBytes(story, 0, "abcdef\rxyz", 10), 0);
        const auto sized = [&](Fixed size) {
            CharFormatRecord record{};
            record.attributes = DerefStory(story)->insertionChar;
            record.attributes.size = size;
            return FindOrAddCharFormat(record, nullptr);
        };
        ASSERT_EQ(SetCharRunFormat(story, 0, 2, sized(Pt(36))), 0);
        ASSERT_EQ(SetCharRunFormat(story, 2, 10, sized(Pt(12))), 0);
        const auto select = [&](std::int32_t from, std::int32_t to) {
            DerefStory(story)->selectionStart = from;
            DerefStory(story)->selectionEnd = to;
        };
        select(0, 2);
        SetParaAttribute(story, 19, 3, nullptr);  // three lines deep
        SetParaAttribute(story, 20, 2, nullptr);  // two characters
        SetCurrentItem(box);
        CurrentTool = kToolContent;
        CurrentTextBox = box;
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        UpdateMeasurements(kMeasureCurrentItem);
        SavePicture("drop_cap.png");
        auto row = [](sys::LResult index) {
            char text[256] = {};
            sys::SendDialogItemMessage(Palette(), 51, sys::kComboGetListText, static_cast<sys::WParam>(index),
                                       reinterpret_cast<sys::LParam>(text));
            return std::string(text);
        };
        EXPECT_EQ(Field(51), "300%") << "36 pt over the 12 pt after the drop cap";
        ASSERT_EQ(sys::SendDialogItemMessage(Palette(), 51, sys::kComboGetCount, 0, 0), 8);
        EXPECT_EQ(row(0), "25%");
        EXPECT_EQ(row(7), "400%");
        // A percentage picked is applied by the commit that follows it.
        Type(51, "");
        Pick(Palette(), 51, 5);
        EXPECT_EQ(Commit(), 0);
        EXPECT_EQ(Field(51), "200%");
        EXPECT_EQ(GetCharAttribute(story, 3, nullptr, false), Pt(24));
        // Typed, likewise; beyond what a size may be it is refused.
        Type(51, "50%");
        EXPECT_EQ(Commit(), 0);
        EXPECT_EQ(GetCharAttribute(story, 3, nullptr, false), Pt(6));
        Type(51, "9000%");
        EXPECT_EQ(Commit(), 1);
        EXPECT_EQ(GetCharAttribute(story, 3, nullptr, false), Pt(6));
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::kIdCancel, 0);
        // After the drop cap the sizes are points again.
        select(8, 8);
        UpdateMeasurements(kMeasureCurrentItem);
        EXPECT_EQ(Value(51, kCodeFontSize), Pt(12)) << Field(51);
        EXPECT_NE(row(0), "25%");
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The palette's controls that a layout shows, by id, with their rectangles
// in the palette's client area.
std::vector<std::pair<std::uint32_t, sys::Rect>> ShownControls(sys::WindowHandle palette) {
    std::vector<std::pair<std::uint32_t, sys::Rect>> shown;
    for (std::uint32_t id = 3; id <= 77; ++id) {
        const sys::WindowHandle control = sys::GetDialogItem(palette, id);
        if (!control || !sys::IsWindowVisible(control)) continue;
        const sys::Rect r = sys::GetWindowRect(control);
        const sys::Point a = sys::ScreenToClient(palette, {r.left, r.top});
        const sys::Point b = sys::ScreenToClient(palette, {r.right, r.bottom});
        shown.push_back({id, sys::Rect{a.x, a.y, b.x, b.y}});
    }
    return shown;
}

// The width of a text in the control's own font.
int TextWidthIn(sys::WindowHandle control, const std::string& text) {
    const sys::DeviceContext dc = sys::NewMemoryContext(0);
    const auto font = static_cast<sys::DrawObject>(sys::SendWindowMessage(control, sys::kMessageGetFont, 0, 0));
    const sys::DrawObject old = font ? sys::SelectDrawingObject(dc, font) : 0;
    sys::DrawSize size{};
    sys::GetTextExtentOf(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (old) sys::SelectDrawingObject(dc, old);
    sys::DeleteContext(dc);
    return size.cx;
}

}  // namespace

// The template is 410 by 26 dialog units; the font, size and style boxes
// and the rows of buttons take their places from their actual sizes: the
// size box beside the font box, the style box under both and as wide, the
// alignment and point buttons in rows without gaps, the anchor buttons one
// under the other and the flip buttons in one column.
TEST_F(MeasurementsPaletteTest, TheControlsStandWhereTheirActualSizesPutThem) {
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
        // Without a saved placement the palette has the template's size.
        if (IsMeasurementsPaletteShown()) DispatchMenuCommand(kCommandMeasurements);
        const std::int16_t kept = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        if (const Handle saved = LoadResourceFromCurrentFile(MakeFourCharCode("WLOC"), kMeasurementsPlacement))
            RemoveResource(saved);
        SetCurrentResourceFile(kept);
        ShowPalette();
        const sys::WindowHandle p = Palette();
        ASSERT_NE(p, 0u);
        const sys::DialogBaseUnits base = sys::GetDialogBaseUnits(p);
        const sys::Rect client = sys::GetClientRect(p);
        EXPECT_EQ(client.right, (410 * base.x + 2) / 4);
        EXPECT_EQ(client.bottom, (26 * base.y + 4) / 8);
        auto rect = [&](std::uint32_t id) {
            const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(p, id));
            const sys::Point a = sys::ScreenToClient(p, {r.left, r.top});
            const sys::Point b = sys::ScreenToClient(p, {r.right, r.bottom});
            return sys::Rect{a.x, a.y, b.x, b.y};
        };
        const sys::Rect font = rect(50), size = rect(51), style = rect(52);
        EXPECT_EQ(size.left, font.right);
        EXPECT_EQ(size.top, font.top);
        EXPECT_EQ(style.top, font.bottom) << "under the boxes as tall as they are";
        EXPECT_EQ(style.left, font.left);
        EXPECT_EQ(style.right, size.right);
        for (const auto& [first, last] : {std::pair{53u, 57u}, std::pair{33u, 35u}, std::pair{36u, 37u}})
            for (std::uint32_t id = first + 1; id <= last; ++id) {
                EXPECT_EQ(rect(id).left, rect(id - 1).right) << id;
                EXPECT_EQ(rect(id).top, rect(id - 1).top) << id;
            }
        EXPECT_EQ(rect(30).top, rect(29).bottom);
        EXPECT_EQ(rect(30).left, rect(29).left);
        EXPECT_EQ(rect(32).left, rect(31).left);
    });
    RunScript(steps);
}

// In every layout the fields a layout shows lie apart inside the palette,
// and the widest value each field can show in any of the document's units
// (a position of four digits with its sign, three decimals and the unit;
// an angle of three with its sign and the degree sign) fits the field whole.
TEST_F(MeasurementsPaletteTest, EveryLayoutShowsItsFieldsApartAndTheirValuesWhole) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        const double t = D(page.top), l = D(page.left);
        DocumentPreferences* units = GetEditedDocumentPreferences();
        ASSERT_NE(units, nullptr);
        const std::int16_t keptUnits[2] = {units->measures[0], units->measures[1]};
        // The widest text of a field's kind over every unit.
        auto widest = [&](std::uint8_t code, std::initializer_list<double> values) {
            int most = 0;
            std::string text;
            for (const std::int16_t unit : {kUnitInches, kUnitDecimalInches, kUnitMillimetres, kUnitCentimetres,
                                            kUnitPicas, kUnitPoints, kUnitCiceros, kUnitQ, kUnitAgates}) {
                units->measures[0] = units->measures[1] = unit;
                for (const double v : values) {
                    const std::string shown = FormatMeasurement(code, static_cast<Fixed>(v * 65536));
                    const int width = TextWidthIn(sys::GetDialogItem(Palette(), 3), shown);
                    if (width > most) most = width, text = shown;
                }
            }
            units->measures[0] = keptUnits[0], units->measures[1] = keptUnits[1];
            return std::make_pair(most, text);
        };
        // A point 1234.567 mm left of the ruler's zero, and one as far
        // right; 105.481 mm is what the X of a box on an A4 page shows.
        const std::initializer_list<double> positions = {-3499.56, 3499.56, 299.0, -2879.99};
        const std::initializer_list<double> angles = {-359.999, 359.999, -123.456};
        auto check = [&](const char* layout) {
            UpdateMeasurements(kMeasureForcedCurrentItem);
            const sys::WindowHandle p = Palette();
            const sys::Rect client = sys::GetClientRect(p);
            const auto shown = ShownControls(p);
            ASSERT_FALSE(shown.empty()) << layout;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const auto& [id, r] = shown[i];
                // The palette is 26 dialog units tall, which two combo boxes
                // (a font height and 8 pixels each) fill exactly only with a
                // 13-pixel font; this system's is 12, so the lower one's
                // frame may lose its last row. What it shows stays inside.
                const bool combo = sys::GetWindowClassName(sys::GetDialogItem(p, id)) == "ComboBox";
                const int frame = combo ? 1 : 0;
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom - frame <= client.bottom)
                    << layout << ": control " << id << " lies outside the palette";
                for (std::size_t k = i + 1; k < shown.size(); ++k) {
                    const sys::Rect& o = shown[k].second;
                    EXPECT_FALSE(r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom)
                        << layout << ": controls " << id << " and " << shown[k].first << " overlap";
                }
                const sys::WindowHandle control = sys::GetDialogItem(p, id);
                if (sys::GetWindowClassName(control) != "Edit") continue;
                sys::Rect area{};
                sys::SendWindowMessage(control, sys::kEditGetRect, 0, reinterpret_cast<sys::LParam>(&area));
                const bool angle = id == 11 || id == 23 || id == 25 || id == 71 || id == 75 ||
                                   ((id == 7) && sys::GetDialogItemText(p, 8).empty());
                const bool percent = id == 15 || id == 17;
                const auto [width, text] = angle     ? widest(kCodeDegrees, angles)
                                           : percent ? widest(kCodePercent, {-10.0, 10.0})
                                           : id == 73 || id == 77 || id == 13 ? widest(kCodeHorizontal, {3499.56})
                                                                              : widest(kCodeHorizontal, positions);
                EXPECT_LE(width, area.right - area.left)
                    << layout << ": \"" << text << "\" is cut in field " << id;
            }
            SavePicture(std::string("fields_") + layout + ".png");
        };
        ShowPalette();
        ASSERT_NE(Palette(), 0u);

        ItemRecord* picture = AddBox(kItemPictureBox, kShapeRoundedRect);
        check("picture_box");
        AddBox(kItemTextBox, kShapeRectangle);
        check("text_box_item_tool");
        ItemRecord* line = AllocItemRecord(kItemPlain, true);
        line->kind = kItemPlain;
        line->shape = kShapeLine;
        line->frameWidth = Pt(1);
        line->geometry.ends[0] = {page.top + Pt(100), page.left + Pt(36)};
        line->geometry.ends[1] = {page.top + Pt(200), page.left + Pt(100)};
        line->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(line, spread);
        SetCurrentItem(line);
        for (std::int16_t mode = 0; mode < 4; ++mode) {
            SetLineMode(mode);
            check(("line_mode_" + std::to_string(mode)).c_str());
        }
        SetLineMode(0);
        ItemRecord* curve = AllocItemRecord(kItemPlain, true);
        curve->kind = kItemPlain;
        curve->shape = kShapePathLine;
        curve->frameWidth = Pt(1);
        curve->geometry.path = NewTestPath({{t + 100, l + 100, t + 100, l + 100, t + 100, l + 150, 0},
                                            {t + 200, l + 200, t + 200, l + 150, t + 200, l + 250, kSmoothPointFlag},
                                            {t + 100, l + 300, t + 100, l + 260, t + 100, l + 300, 0}},
                                           false);
        UpdatePathBounds(curve->geometry.path);
        curve->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(curve, spread);
        InvalidateItemCaches(curve, 0x81FF);
        SetCurrentItem(curve);
        check("bezier_line");
        CurrentTool = kToolContent;
        CurrentDocument->settings.editFlags = kEditModeShape;
        PathSetPointFlags(curve->geometry.path, 0, 1, kSelectedPointFlag, kPointFlagsSet);
        check("path_point");
        PathSetPointFlags(curve->geometry.path, 0, 1, kSelectedPointFlag, kPointFlagsClear);
        CurrentDocument->settings.editFlags = 0;
        CurrentTool = kToolItem;
        SetCurrentItem(nullptr);
        GroupRecord* group = NewGroupItem(spread);
        ASSERT_NE(group, nullptr);
        AddItemToGroup(picture, false);
        AddItemToGroup(line, false);
        group->groupFlags &= static_cast<std::uint16_t>(~kGroupTemporary);
        UpdateGroupGeometry(group);
        SetCurrentItem(group);
        check("group");
    });
    steps.push_back([&] {
        TextBoxRecord* box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        CurrentTool = kToolContent;
        const FixedRect& r = box->geometry.box;
        PressPage(box, {r.top + Pt(20), r.left + Pt(20)});
        PressPage(box, {r.top + Pt(20), r.left + Pt(20)});
    });
    steps.push_back([&] {
        UpdateMeasurements(kMeasureForcedCurrentItem);
        const auto shown = ShownControls(Palette());
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t k = i + 1; k < shown.size(); ++k) {
                const sys::Rect &r = shown[i].second, &o = shown[k].second;
                EXPECT_FALSE(r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom)
                    << "text: controls " << shown[i].first << " and " << shown[k].first << " overlap";
            }
        SavePicture("fields_text_content.png");
        CurrentTool = kToolItem;
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// What the palette can change of an item, as one comparable text: its
// geometry, flips, frame and line settings, picture fields, path points and
// the attributes of a text box's selection.
std::string PaletteState(ItemRecord* item) {
    std::string s;
    const auto add = [&s](const char* name, long long value) {
        s += name;
        s += '=';
        s += std::to_string(value);
        s += ' ';
    };
    FixedRect r{};
    GetItemShapeRect(item, &r, false);
    add("top", r.top), add("left", r.left), add("bottom", r.bottom), add("right", r.right);
    // The anchored item here has no anchor character in any text, so each
    // recomposition marks it as not shown: that bit is the text's, not the palette's.
    const std::uint16_t itemFlags =
        item->anchorId != 0 ? static_cast<std::uint16_t>(item->itemFlags & ~kAnchorHidden) : item->itemFlags;
    add("angle", item->angle), add("itemFlags", itemFlags), add("frameWidth", item->frameWidth);
    add("frameStyle", item->frameStyle), add("lineFlags", item->lineFlags), add("radius", item->cornerRadius);
    add("shape", item->shape);
    if (item->shape == kShapeLine)
        for (const FixedPoint& end : item->geometry.ends) add("end.v", end.v), add("end.h", end.h);
    if (PictureBoxRecord* box = AsPictureBox(item))
        for (std::int32_t field : {15, 17, 19, 21, 23, 25}) add("picture", GetPictureFieldValue(box, field));
    if (ShapeInMask(item->shape, kOwnPathShapeMask) && item->geometry.path != kNoHandle) {
        const Handle path = item->geometry.path;
        for (std::int16_t k = 0; k < 3; ++k) {
            const FixedPoint p = PathGetPoint(path, 0, k), a = PathGetControlAfter(path, 0, k),
                             b = PathGetControlBefore(path, 0, k);
            add("p", p.v), add("p", p.h), add("a", a.v), add("a", a.h), add("b", b.v), add("b", b.h);
            add("flags", PathGetPointFlags(path, 0, k) & ~kSelectedPointFlag);
        }
    }
    if (TextBoxRecord* box = AsTextBox(item)) {
        add("columns", box->columnCount);
        const Handle story = GetBoxStory(box);
        for (std::int16_t attribute : {1, 2, 3, 8, 9}) add("char", GetCharAttribute(story, attribute, nullptr, false));
        for (std::int16_t attribute : {3, 18, 29}) add("para", GetParaAttribute(story, attribute, nullptr));
    }
    return s;
}

// Every field, button and list of the palette that changes the document,
// each applied through the palette: Undo gives the old state, Redo the new,
// Undo the old again. (The line mode list sets a preference, not the
// document; the flips record no undo state of their own.)
TEST_F(MeasurementsPaletteTest, EveryFieldButtonAndListIsUndoneRedoneAndUndoneAgain) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        if (CurrentDocument->dashStyles != kNoHandle) FreeHandle(CurrentDocument->dashStyles);
        CurrentDocument->dashStyles = test_resources::DefaultDashStyles();
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        const double t = D(page.top), l = D(page.left);

        ItemRecord* picture = AddBox(kItemPictureBox, kShapeRectangle);
        ItemRecord* anchored = AddBox(kItemPictureBox, kShapeRectangle);
        anchored->anchorId = 1;
        anchored->itemFlags |= 0x0004;
        ItemRecord* line = AllocItemRecord(kItemPlain, true);
        line->kind = kItemPlain;
        line->shape = kShapeLine;
        line->frameWidth = Pt(1);
        line->geometry.ends[0] = {page.top + Pt(100), page.left + Pt(100)};
        line->geometry.ends[1] = {page.top + Pt(160), page.left + Pt(300)};
        line->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(line, spread);
        ItemRecord* bezier = AllocItemRecord(kItemPlain, true);
        bezier->kind = kItemPlain;
        bezier->shape = kShapePathLine;
        bezier->frameWidth = Pt(1);
        bezier->geometry.path = NewTestPath({{t + 300, l + 100, t + 300, l + 100, t + 300, l + 150, 0},
                                             {t + 400, l + 200, t + 400, l + 150, t + 400, l + 250, kSmoothPointFlag},
                                             {t + 300, l + 300, t + 300, l + 260, t + 300, l + 300, 0}},
                                            false);
        UpdatePathBounds(bezier->geometry.path);
        bezier->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(bezier, spread);
        InvalidateItemCaches(bezier, 0x81FF);
        TextBoxRecord* text = FirstAutomaticBox();
        ASSERT_NE(text, nullptr);
        const Handle story = GetBoxStory(text);
        ASSERT_EQ(InsertStoryBytes(story, 0, "abcdef\rghi", 10), 0);
        SetLineMode(0);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);

        enum Target { kPicture, kAnchored, kLine, kBezier, kPoints, kText, kTextItem };
        // Makes the target current as the user would have it.
        const auto choose = [&](Target target) -> ItemRecord* {
            CurrentDocument->settings.editFlags = 0;
            CurrentTextBox = nullptr;
            ItemRecord* item = nullptr;
            switch (target) {
                case kPicture: item = picture; break;
                case kAnchored:
                    item = anchored;
                    anchored->itemFlags &= static_cast<std::uint16_t>(~kAnchorHidden);
                    break;
                case kLine: item = line; break;
                case kBezier: item = bezier; break;
                case kPoints: item = bezier; break;
                case kText:
                case kTextItem: item = text; break;
            }
            SetCurrentItem(item);
            CurrentTool = target == kText || target == kPoints ? kToolContent : kToolItem;
            if (target == kText) {
                CurrentTextBox = text;
                SetStorySelection(story, 0, 3);
            }
            if (target == kPoints) {
                CurrentDocument->settings.editFlags = kEditModeShape;
                for (std::int16_t k = 0; k < 3; ++k)
                    PathSetPointFlags(bezier->geometry.path, 0, k, kSelectedPointFlag, k == 1 ? kPointFlagsSet : kPointFlagsClear);
            }
            UpdateMeasurements(kMeasureForcedCurrentItem);
            return item;
        };
        const auto press = [](std::uint32_t id) {
            sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(static_cast<std::uint16_t>(id), sys::kButtonClicked), 0);
        };
        const auto spin = [](std::uint32_t id, int delta) {
            sys::UpDownNotify note;
            note.header = sys::NotifyHeader{sys::GetDialogItem(Palette(), id), id, sys::kUpDownDeltaPos};
            note.delta = delta;
            sys::SendWindowMessage(Palette(), sys::kMessageNotify, id, reinterpret_cast<sys::LParam>(&note));
        };
        const auto typeAndCommit = [](std::uint32_t id, const char* value) {
            return [id, value] {
                Type(id, value);
                EXPECT_EQ(Commit(), 0) << value;
            };
        };
        // Tab moves the keyboard focus into the next field as well.
        const auto typeAndTab = [](std::uint32_t id, const char* value, std::uint32_t to) {
            return [id, value, to] {
                Type(id, value);
                sys::SetFocusWindow(sys::GetDialogItem(Palette(), to));
                Tab(to);
            };
        };
        char otherFont[256] = {};
        const std::string font = FontNameOf(GetCharAttribute(story, 1, nullptr, false));
        for (sys::WParam row = 0; row < 3 && (!otherFont[0] || font == otherFont); ++row)
            sys::SendDialogItemMessage(Palette(), 50, sys::kComboGetListText, row, reinterpret_cast<sys::LParam>(otherFont));

        struct Case {
            const char* name;
            Target target;
            std::function<void()> prepare;  // before the state to go back to
            std::function<void()> apply;    // through the palette
            // The field typed into. It gets the focus before the state is
            // noted: the field that had it is left then, and a field left
            // as it was may apply its shown value.
            std::uint32_t field = 0;
        };
        const std::function<void()> none = [] {};
        const std::vector<Case> cases = {
            {"X", kPicture, none, typeAndCommit(3, "3\""), 3},
            {"Y", kPicture, none, typeAndCommit(5, "4\""), 5},
            {"W", kPicture, none, typeAndCommit(7, "4\""), 7},
            {"H", kPicture, none, typeAndCommit(9, "3\""), 9},
            {"angle", kPicture, none, typeAndCommit(11, "30"), 11},
            {"corner radius", kPicture, none, typeAndCommit(13, "12 pt"), 13},
            {"picture X%", kPicture, none, typeAndTab(15, "50", 17), 15},
            {"picture Y%", kPicture, none, typeAndTab(17, "40", 15), 17},
            {"picture X+", kPicture, none, typeAndTab(19, "10 pt", 21), 19},
            {"picture Y+", kPicture, none, typeAndTab(21, "12 pt", 19), 21},
            {"picture angle", kPicture, none, typeAndTab(23, "30", 15), 23},
            {"picture skew", kPicture, none, typeAndTab(25, "20", 15), 25},
            {"picture X+ spinner", kPicture, none, [&] { spin(27, 1); }},
            {"picture Y+ spinner", kPicture, none, [&] { spin(28, -1); }},
            {"baseline alignment", kAnchored, none, [&] { press(30); }},
            {"ascent alignment", kAnchored, [&] { press(30); }, [&] { press(29); }},
            {"line X1", kLine, none, typeAndCommit(3, "2\""), 3},
            {"line Y1", kLine, none, typeAndCommit(5, "3\""), 5},
            {"line X2", kLine, none, typeAndCommit(7, "5\""), 7},
            {"line Y2", kLine, none, typeAndCommit(9, "4\""), 9},
            {"line width typed", kLine, none, typeAndTab(63, "6 pt", 3), 63},
            {"line width list", kLine, none, [&] { Pick(Palette(), 63, 4); }},
            {"line style list", kLine, none, [&] { Pick(Palette(), 64, 3); }},
            {"arrowheads list", kLine, none, [&] { Pick(Palette(), 65, 4); }},
            {"Bezier line width", kBezier, none, typeAndCommit(63, "4 pt"), 63},
            {"point XP", kPoints, none, typeAndTab(67, "5\"", 69), 67},
            {"point YP", kPoints, none, typeAndTab(69, "7\"", 67), 69},
            {"first handle angle", kPoints, none, typeAndTab(71, "150", 67), 71},
            {"first handle length", kPoints, none, typeAndTab(73, "30 pt", 67), 73},
            {"second handle angle", kPoints, none, typeAndTab(75, "90", 67), 75},
            {"second handle length", kPoints, none, typeAndTab(77, "70 pt", 67), 77},
            {"symmetrical point", kPoints, none, [&] { press(33); }},
            {"corner point", kPoints, none, [&] { press(35); }},
            {"smooth point", kPoints, [&] { press(35); }, [&] { press(34); }},
            {"straight segment", kPoints,
             [&] { PathSetPointFlags(bezier->geometry.path, 0, 0, kSelectedPointFlag, kPointFlagsSet); UpdateMeasurements(kMeasureCurrentItem); },
             [&] { press(36); }},
            {"curved segment", kPoints,
             [&] {
                 PathSetPointFlags(bezier->geometry.path, 0, 0, kSelectedPointFlag, kPointFlagsSet);
                 UpdateMeasurements(kMeasureCurrentItem);
                 press(36);
             },
             [&] { press(37); }},
            {"columns", kTextItem, none, typeAndCommit(13, "2"), 13},
            {"leading", kText, none, typeAndTab(15, "20 pt", 51), 15},
            {"tracking", kText, none, typeAndTab(17, "10", 51), 17},
            {"font", kText, none, [&] { typeAndTab(50, otherFont, 51)(); }, 50},
            {"size typed", kText, none, typeAndTab(51, "24", 50), 51},
            {"size list", kText, none, [&] { Pick(Palette(), 51, 5); }},
            {"centre alignment", kText, none, [&] { press(54); }},
            {"right alignment", kText, none, [&] { press(55); }},
            {"justified alignment", kText, none, [&] { press(56); }},
            {"forced alignment", kText, none, [&] { press(57); }},
            {"left alignment", kText, [&] { press(55); }, [&] { press(53); }},
            {"leading spinner", kText, [&] { typeAndTab(15, "14 pt", 51)(); }, [&] { spin(58, -1); }},
            {"tracking spinner", kText, none, [&] { spin(59, 1); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            gAlerts.clear();
            ItemRecord* item = choose(c.target);
            c.prepare();
            sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::kIdCancel, 0);
            if (c.target == kAnchored) choose(c.target);
            if (c.field) Type(c.field, Field(c.field).c_str());
            PrepareUndo(kUndoNothing);
            const std::string before = PaletteState(item);
            c.apply();
            // Escape leaves the palette, so that the Edit menu works on the document.
            sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::kIdCancel, 0);
            const std::string after = PaletteState(item);
            EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
            EXPECT_NE(after, before) << "the palette changed nothing";
            ASSERT_NE(UndoState.recorded, kUndoNothing) << "nothing to undo";
            // Edit > Undo as the menu offers it.
            const auto undo = [](const char* verb) {
                AdjustMenus(0);
                const std::string entry = sys::GetMenuString(GetMainMenuBar(), kCommandUndo, 0);
                EXPECT_EQ(entry.rfind(verb, 0), 0u) << entry;
                DispatchMenuCommand(kCommandUndo);
            };
            undo("&Undo ");
            EXPECT_EQ(PaletteState(item), before) << "Undo; after the change " << after;
            undo("&Redo ");
            EXPECT_EQ(PaletteState(item), after) << "Redo";
            undo("&Undo ");
            EXPECT_EQ(PaletteState(item), before) << "Undo again";
        }
        anchored->anchorId = 0;
        CurrentDocument->settings.editFlags = 0;
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// The text fields' own rules: the leading field takes "auto", an absolute
// leading, or "+n" and "-n" for an incremental one, within -1080 to 1080
// points; tracking (a range) and kerning (a caret) lie within -500 to 500.
// A refused value keeps the paragraph's leading and the field's focus. The
// style box shows each type style set, mixed or clear for the selection.
TEST_F(MeasurementsPaletteTest, LeadingTrackingAndTheStyleBoxFollowTheirRules) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        TextBoxRecord* box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        const Handle story = GetBoxStory(box);
        ASSERT_EQ(InsertStoryBytes(story, 0, "abcdef\rghi", 10), 0);
        const auto styled = [&](std::uint16_t style) {
            CharFormatRecord record{};
            record.attributes = DerefStory(story)->insertionChar;
            record.attributes.style = style;
            return FindOrAddCharFormat(record, nullptr);
        };
        ASSERT_EQ(SetCharRunFormat(story, 0, 2, styled(kStyleBold | kStyleItalic)), 0);
        ASSERT_EQ(SetCharRunFormat(story, 2, 6, styled(kStyleBold)), 0);
        SetCurrentItem(box);
        CurrentTool = kToolContent;
        CurrentTextBox = box;
        SetStorySelection(story, 0, 6);
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        UpdateMeasurements(kMeasureForcedCurrentItem);

        // Bold in every character, italic in some, underline in none.
        EXPECT_TRUE(GetMeasurementsPalette().styleAll & kStyleBold);
        EXPECT_FALSE(GetMeasurementsPalette().styleAll & kStyleItalic);
        EXPECT_TRUE(GetMeasurementsPalette().styleSome & kStyleItalic);
        EXPECT_FALSE((GetMeasurementsPalette().styleAll | GetMeasurementsPalette().styleSome) & kStyleUnderline);
        sys::UpdateWindow(Palette());
        SavePicture("style_box.png");
        const sys::WindowHandle styleBox = sys::GetDialogItem(Palette(), 52);
        ASSERT_NE(styleBox, 0u);
        const sys::Rect cells = sys::GetWindowRect(styleBox);
        const sys::Point corner = sys::ScreenToClient(Palette(), {cells.left, cells.top});
        const auto cellPixel = [&](int cell) {
            return Pixel(Palette(), corner.x + cells.Width() * cell / 12 + 2, corner.y + 2) & 0xFFFFFF;
        };
        EXPECT_EQ(cellPixel(0), 0x000000u) << "bold: set";
        EXPECT_EQ(cellPixel(1), 0x808080u) << "italic: mixed";
        EXPECT_EQ(cellPixel(2), 0xFFFFFFu) << "underline: clear";
        SetStorySelection(story, 2, 6);
        UpdateMeasurements(kMeasureCurrentItem);
        sys::UpdateWindow(Palette());
        EXPECT_EQ(cellPixel(1), 0xFFFFFFu) << "no italic in the selection";

        // The leading field, from 14 pt absolute each time.
        struct Leading {
            const char* text;
            bool accepted;
            Fixed leading;
            bool incremental;
            const char* message;  // the start of the refusal
        };
        const Leading leadings[] = {
            {"auto", true, 0, false, nullptr},
            {"AUTO", true, 0, false, nullptr},
            {"20", true, Pt(20), false, nullptr},
            {"+2", true, Pt(2), true, nullptr},
            {"-3 pt", true, -Pt(3), true, nullptr},
            {"1080", true, Pt(1080), false, nullptr},
            {"+1080", true, Pt(1080), true, nullptr},
            {"-1080", true, -Pt(1080), true, nullptr},
            {"1081", false, 0, false, "Value must be between -1080 pt and 1080 pt."},
            {"+1081", false, 0, false, "Value must be between -1080 pt and 1080 pt."},
            {"-1081", false, 0, false, "Value must be between -1080 pt and 1080 pt."},
            {"twelve", false, 0, false, "Improper number or measurement."},
            {"", false, 0, false, "Improper number or measurement."},
        };
        for (const Leading& c : leadings) {
            SCOPED_TRACE(c.text);
            SetParaAttribute(story, 29, Pt(14), nullptr);
            SetParaAttribute(story, 3, 0, nullptr);
            UpdateMeasurements(kMeasureForcedCurrentItem);
            ASSERT_EQ(Field(15), "14 pt");
            gAlerts.clear();
            PrepareUndo(kUndoNothing);
            Type(15, c.text);
            Tab(51);
            if (c.accepted) {
                EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
                EXPECT_EQ(GetParaAttribute(story, 29, nullptr), c.leading);
                EXPECT_EQ(GetParaAttribute(story, 3, nullptr), c.incremental ? 1 : 0);
                EXPECT_EQ(UndoState.recorded, kUndoFormatChange);
            } else {
                ASSERT_EQ(gAlerts.size(), 1u);
                EXPECT_EQ(gAlerts[0], c.message);
                EXPECT_EQ(GetParaAttribute(story, 29, nullptr), Pt(14)) << "the old leading stays";
                EXPECT_EQ(GetParaAttribute(story, 3, nullptr), 0);
                EXPECT_EQ(GetMeasurementsPalette().focusedField, 15) << "the field keeps the focus";
                EXPECT_EQ(UndoState.recorded, kUndoNothing);
            }
            sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::kIdCancel, 0);
        }

        // Tracking for a range, kerning for a caret.
        struct Tracking {
            std::int32_t from, to;
            const char* text;
            bool accepted;
            std::int16_t attribute;
            Fixed value;
        };
        const Tracking trackings[] = {
            {0, 6, "10", true, 9, Pt(10)},       {0, 6, "-500", true, 9, -Pt(500)},
            {0, 6, "500", true, 9, Pt(500)},     {0, 6, "501", false, 9, 0},
            {0, 6, "-501", false, 9, 0},         {0, 6, "wide", false, 9, 0},
            {0, 6, "", false, 9, 0},             {2, 2, "600", false, 8, 0},
            {2, 2, "  ", false, 8, 0},
        };
        for (const Tracking& c : trackings) {
            SCOPED_TRACE(c.text);
            SetStorySelection(story, 0, 6);
            SetSelectionCharAttribute(9, 0);
            SetStorySelection(story, c.from, c.to);
            if (c.from == c.to) SetSelectionCharAttribute(8, 0);
            UpdateMeasurements(kMeasureForcedCurrentItem);
            gAlerts.clear();
            PrepareUndo(kUndoNothing);
            Type(17, c.text);
            Tab(51);
            if (c.accepted) {
                EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
                // What the palette reads back for the selection (a caret's kerning is its pair's).
                std::int32_t v[kMeasurementSlots] = {};
                bool range = false;
                GetTextPartValues(box, v, &range);
                EXPECT_EQ(range, c.attribute == 9);
                EXPECT_EQ(v[7], c.value);
                EXPECT_EQ(UndoState.recorded, kUndoStyleChange);
            } else {
                ASSERT_EQ(gAlerts.size(), 1u);
                std::int32_t v[kMeasurementSlots] = {};
                bool range = false;
                GetTextPartValues(box, v, &range);
                EXPECT_EQ(v[7], 0) << "unchanged";
                EXPECT_EQ(GetMeasurementsPalette().focusedField, 17);
            }
            sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::kIdCancel, 0);
        }
        // A range of mixed tracking shows an empty field: left empty, it
        // changes nothing and asks nothing.
        SetStorySelection(story, 0, 3);
        SetSelectionCharAttribute(9, Pt(10));
        SetStorySelection(story, 0, 6);
        UpdateMeasurements(kMeasureForcedCurrentItem);
        ASSERT_EQ(Field(17), "");
        gAlerts.clear();
        PrepareUndo(kUndoNothing);
        Type(17, "");
        Tab(51);
        EXPECT_TRUE(gAlerts.empty());
        EXPECT_EQ(UndoState.recorded, kUndoNothing);
        SetStorySelection(story, 0, 3);
        EXPECT_EQ(GetCharAttribute(story, 9, nullptr, false), Pt(10));
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

}  // namespace e2e

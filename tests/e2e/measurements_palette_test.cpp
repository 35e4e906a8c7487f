// The real program's Measurements palette: View > Show Measurements opens it
// with the current box's position and size; typed X and Y move the box
// together when the palette commits; a bad field is refused with its
// message and keeps the focus; an unchanged refresh rewrites nothing; a
// flip is recorded for undo; the palette's place survives a restart. Each
// layout's picture is kept beside the test output.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editing/measurements.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "geometry/items/item_outline.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "platform/measurement.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/splash_window.h"
#include "shell/preference_records.h"
#include "shell/model_services_shell.h"
#include "system/display/png_writer.h"
#include "system/display/surface.h"
#include "system/window/messages.h"
#include "ui/alert_answers.h"
#include "ui/palette.h"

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
        DispatchMenuCommand(kCommandMeasurements);
        ASSERT_NE(Palette(), 0u);
        EXPECT_TRUE(IsMeasurementsPaletteShown());
        // The box's origin 72 pt into the page and its size within its 1-pt border.
        EXPECT_EQ(Value(3), Pt(72));
        EXPECT_EQ(Value(5, kCodeVertical), Pt(72));
        EXPECT_NEAR(Value(7), Pt(214), Pt(1) / 10);
        EXPECT_NEAR(Value(9, kCodeVertical), Pt(142), Pt(1) / 10);
        EXPECT_EQ(Field(11), "0\xC2\xB0");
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
        EXPECT_EQ(Field(11), "0\xC2\xB0") << "Escape puts the item's values back";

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

TEST_F(MeasurementsPaletteTest, UnchangedRefreshWritesNothingAndFlipsAreRecordedForUndo) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        ItemRecord* box = AddBox(kItemPictureBox, kShapeRectangle);
        DispatchMenuCommand(kCommandMeasurements);
        ASSERT_NE(Palette(), 0u);
        sys::SetDialogItemText(Palette(), 7, "scribble");
        UpdateMeasurements(kMeasureCurrentItem);
        EXPECT_EQ(Field(7), "scribble") << "a slot whose value did not change is not rewritten";
        UpdateMeasurements(kMeasureForcedCurrentItem);
        EXPECT_NEAR(Value(7), Pt(214), Pt(1) / 10);

        PrepareUndo(kUndoNothing);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(31, sys::kButtonClicked), 0);
        EXPECT_TRUE(box->itemFlags & kItemFlipHorizontal);
        EXPECT_EQ(UndoState.recorded, kUndoItemChange) << "the flip is the operation Undo takes back";
        EXPECT_EQ(sys::SendDialogItemMessage(Palette(), 31, sys::kButtonGetCheck, 0, 0), sys::kCheckChecked);
        SavePicture("flipped.png");

        // Other layouts: a plain box, a line in Endpoints mode, the tracking point.
        AddBox(kItemPlain, kShapeOval);
        UpdateMeasurements(kMeasureCurrentItem);
        SavePicture("other_item.png");
        UpdateMeasurements(kMeasureNothing);
        SavePicture("empty.png");
        EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(Palette(), 3)));
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(MeasurementsPaletteTest, PlacementSurvivesARestart) {
    sys::Rect moved{};
    {
        std::vector<std::function<void()>> steps;
        steps.push_back([&] {
            DispatchMenuCommand(kCommandMeasurements);
            ASSERT_NE(Palette(), 0u);
            const sys::Rect r = sys::GetWindowRect(Palette());
            sys::MoveWindow(Palette(), 300, 200, r.right - r.left, r.bottom - r.top, true);
            moved = sys::GetWindowRect(Palette());
        });
        RunScript(steps);
    }
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        const ApplicationPreferences* preferences = GetApplicationPreferences();
        ASSERT_NE(preferences, nullptr);
        EXPECT_TRUE(preferences->flags24 & 0x20) << "the preferences remember the palette shown";
        // What the first command does: the splash goes and the kept palettes open.
        sys::SendWindowMessage(GetFrameWindow(), kMessageCloseSplash, 0, 0);
    });
    steps.push_back([&] {
        ASSERT_NE(Palette(), 0u) << "the palette shown at the end comes back at start-up";
        const sys::Rect r = sys::GetWindowRect(Palette());
        EXPECT_EQ(r.left, moved.left);
        EXPECT_EQ(r.top, moved.top);
        DispatchMenuCommand(kCommandMeasurements);
        EXPECT_EQ(Palette(), 0u);
    });
    RunScript(steps);
}

}  // namespace
}  // namespace e2e

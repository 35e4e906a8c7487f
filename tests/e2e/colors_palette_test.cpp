// The real program's Colors palette: View > Show Colors lists the document's
// colours with swatches; a clicked row colours the current box's part; a
// colour renamed elsewhere rebuilds the list at the next update; a swatch
// dragged over boxes previews each and gives every box it left its colour
// back, and a drag that ends without a drop (on empty space, or Escape)
// changes nothing. Pictures of the palette are kept beside the test output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "colour/blends.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "system/window/input.h"
#include "scripted_program.h"
#include "shell/colors_palette.h"
#include "shell/view_commands.h"
#include "system/controls/control_messages.h"
#include "system/draw/draw.h"
#include "system/display/png_writer.h"
#include "ui/palette.h"
#include "ui/application_preferences.h"
#include "ui/current_event.h"
#include "ui/menu_utilities.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"

namespace e2e {
namespace {

constexpr Fixed Pt(int points) { return IntToFixed(points); }

std::string OutputPath(const std::string& name) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "colors_palette";
    fs::create_directories(folder);
    return (folder / name).string();
}

class ColorsPaletteTest : public ScriptedProgramTest {
protected:
    // A box on the first page, 72 pt in from its top-left corner.
    static ItemRecord* AddBox(int offset) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        item->geometry.box = {page.top + Pt(72 + offset), page.left + Pt(72), page.top + Pt(144 + offset),
                              page.left + Pt(216)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        item->backgroundColor = kColorWhite;
        item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        item->runaroundType = 1;
        RelinkItemAfter(item, spread);
        return item;
    }
    static sys::WindowHandle Palette() { return GetColorsPaletteWindow(); }
    static void ShowPalette() {
        if (!Palette()) DispatchMenuCommand(kCommandColorsPalette);
        SendToPalettes(kMessagePaletteRefresh, kUpdateGeneral, 0, false);
    }
    static std::int32_t Rows() {
        return static_cast<std::int32_t>(sys::SendDialogItemMessage(Palette(), kColorsList, sys::kListGetCount));
    }
    static std::string RowText(std::int32_t row) {
        char text[80] = {};
        sys::SendDialogItemMessage(Palette(), kColorsList, sys::kListGetText, static_cast<sys::WParam>(row),
                                   reinterpret_cast<sys::LParam>(text));
        return text;
    }
    static std::int32_t RowOf(ColorId id) {
        for (std::int32_t r = 0; r < Rows(); ++r)
            if (ListRowColorId(r) == id) return r;
        return -1;
    }
    static std::int32_t SelectedRow() {
        return static_cast<std::int32_t>(sys::SendDialogItemMessage(Palette(), kColorsList, sys::kListGetCurSel));
    }
    // A click on a row: the list's selection changes and tells the palette.
    static void ClickRow(std::int32_t row) {
        sys::SendDialogItemMessage(Palette(), kColorsList, sys::kListSetCurSel, static_cast<sys::WParam>(row));
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(kColorsList, sys::kListSelChange),
                               static_cast<sys::LParam>(sys::GetDialogItem(Palette(), kColorsList)));
    }
    static void SavePicture(const std::string& name) {
        sys::UpdateWindow(Palette());
        EXPECT_TRUE(sys::SaveWindowAsPng(Palette(), OutputPath(name)));
    }
    static void Unmodified() {
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    }
};

TEST_F(ColorsPaletteTest, ListsTheColoursAndAClickedRowColoursTheBackground) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ItemRecord* box = AddBox(0);
        SetCurrentItem(box);
        CurrentTool = kToolItem;
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        const ApplicationPreferences* preferences = GetApplicationPreferences();
        ASSERT_NE(preferences, nullptr);
        EXPECT_NE(preferences->flags174 & 0x02, 0) << "the preferences keep the palette shown";
        EXPECT_EQ(sys::GetWindowText(Palette()), "Colors");

        // The background part of a box shows None first, then the list in its order.
        const Handle list = CurrentDocument->colorList;
        ASSERT_GT(Rows(), 9);
        EXPECT_EQ(RowText(0), "None ");
        EXPECT_EQ(ListRowColorId(0), 0xFFFD);
        std::int32_t row = 1;
        for (ColorId id = GetFirstColorId(list, 0); (id & 0x8000) == 0; id = GetNextColorId(list, 0, id), ++row)
            EXPECT_EQ(ListRowColorId(row), id) << row;
        EXPECT_EQ(row, Rows());
        EXPECT_EQ(SelectedRow(), RowOf(kColorWhite)) << "the box's white background is shown";
        SavePicture("background.png");

        // A click on Cyan colours the background with the shade shown.
        ClickRow(RowOf(kColorCyan));
        EXPECT_EQ(box->backgroundColor, kColorCyan);
        EXPECT_EQ(box->flags & 1, 0);
        EXPECT_NE(CurrentDocument->changeFlags, 0) << "the document is changed";
        // The None row takes the background away.
        ClickRow(RowOf(0xFFFD));
        EXPECT_EQ(box->flags & 1, 1);
        ClickRow(RowOf(kColorCyan));
        EXPECT_EQ(box->flags & 1, 0);

        // The frame part: no None row for a box frame, and the frame takes the colour.
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(15, sys::kButtonClicked), 0);
        EXPECT_NE(RowText(0), "None ");
        ClickRow(RowOf(kColorRed));
        EXPECT_EQ(box->frameColor, kColorRed);
        EXPECT_EQ(box->backgroundColor, kColorCyan) << "the background keeps its colour";
        SavePicture("frame.png");

        // Without a current item the list is deselected and disabled.
        SetCurrentItem(nullptr);
        SendToPalettes(kMessagePaletteRefresh, kUpdateGeneral, 0, false);
        EXPECT_EQ(SelectedRow(), -1);
        EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(Palette(), kColorsList)));
        EXPECT_EQ(sys::GetDialogItemText(Palette(), kColorsShadeCombo), "");
        EXPECT_EQ(SelectColorRow(kColorRed), -2);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// Each part button shows its part's picture with the item's mark beside it:
// the box mark (bitmap 355) for a box's frame, content and background.
TEST_F(ColorsPaletteTest, PartButtonsShowTheirPictureAndTheBoxMark) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        SetCurrentItem(AddBox(0));
        CurrentTool = kToolItem;
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        for (std::int32_t button : {15, 16, 17}) {
            const auto image = static_cast<sys::DrawObject>(
                sys::SendDialogItemMessage(Palette(), button, sys::kButtonGetImage, sys::kImageBitmap, 0));
            ASSERT_NE(image, 0u) << button;
            sys::BitmapInfo info{};
            ASSERT_TRUE(sys::GetBitmapInfo(image, &info));
            EXPECT_EQ(info.width, 12 + 1 + 4) << "the 12-pixel picture, a gap and the 4-pixel mark: " << button;
            sys::DeviceContext screen = sys::NewScreenInformationContext();
            sys::DeviceContext memory = sys::NewMemoryContext(screen);
            const sys::DrawObject old = sys::SelectDrawingObject(memory, image);
            const std::int32_t top = (info.height - 4) / 2;
            EXPECT_EQ(sys::GetPixelColor(memory, 13, top) & 0xFFFFFF, 0x000000u) << "the mark's corner: " << button;
            EXPECT_EQ(sys::GetPixelColor(memory, 14, top + 1) & 0xFFFFFF, 0xC0C0C0u) << "inside the mark: " << button;
            EXPECT_EQ(sys::GetPixelColor(memory, 12, top) & 0xFFFFFF, 0xC0C0C0u) << "the gap: " << button;
            sys::SelectDrawingObject(memory, old);
            sys::DeleteContext(memory);
            sys::DeleteContext(screen);
        }
        SavePicture("part_buttons.png");
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(ColorsPaletteTest, ARenameElsewhereRebuildsTheListAndSelectionFollowsIds) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        SetCurrentItem(AddBox(0));
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        const Handle list = CurrentDocument->colorList;
        const std::uint32_t before = ColorsListSignature(list);
        EXPECT_EQ(ColorsListSignature(list), before) << "an unchanged list keeps its signature";
        EXPECT_FALSE(RefreshColorsListIfChanged(Palette()));

        ASSERT_EQ(SetColorName(list, kColorGreen, 0, "Leaf"), 1);
        EXPECT_NE(ColorsListSignature(list), before);
        SendToPalettes(kMessagePaletteRefresh, kUpdateGeneral, 0, false);
        const std::int32_t row = RowOf(kColorGreen);
        ASSERT_GE(row, 0);
        EXPECT_EQ(RowText(row), "Leaf");
        EXPECT_EQ(SelectedRow(), RowOf(kColorWhite)) << "the shown colour stays selected";

        // Mixed deselects; None selects the None row; an id not in the list row 0.
        EXPECT_EQ(SelectColorRow(0xFFFE), -2);
        EXPECT_EQ(SelectedRow(), -1);
        EXPECT_EQ(SelectColorRow(0xFFFD), 0);
        EXPECT_EQ(SelectColorRow(kColorBlue), RowOf(kColorBlue));
        EXPECT_EQ(SelectColorRow(0x7000), 0);
        EXPECT_EQ(SelectedRow(), 0);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(ColorsPaletteTest, ADraggedSwatchPreviewsEachBoxAndGivesBackEveryBoxItLeft) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ItemRecord* first = AddBox(0);
        ItemRecord* second = AddBox(144);
        second->frameColor = kColorBlue;
        second->frameShade = static_cast<std::uint32_t>(kFixedOne / 2);
        SetCurrentItem(first);
        const std::uint32_t halfShade = static_cast<std::uint32_t>(kFixedOne / 2);
        first->backgroundShade = halfShade;
        CurrentDocument->changeFlags = 0;

        SwatchDragPreview drag(kColorMagenta, CurrentDocumentSlot);
        EXPECT_TRUE(drag.Track(first, false));
        drag.Show(false);
        EXPECT_EQ(first->backgroundColor, kColorMagenta) << "previewed";
        EXPECT_EQ(first->backgroundShade, halfShade) << "the preview keeps the shade without Alt";

        // Over the second box's frame: the first gets its own colour back.
        EXPECT_TRUE(drag.Track(second, true));
        EXPECT_EQ(first->backgroundColor, kColorWhite);
        drag.Show(true);
        EXPECT_EQ(second->frameColor, kColorMagenta);
        EXPECT_EQ(second->frameShade, static_cast<std::uint32_t>(kFixedOne)) << "Alt previews at full shade";
        EXPECT_EQ(second->backgroundColor, kColorWhite) << "only the frame is previewed";
        // The same target again changes nothing.
        EXPECT_FALSE(drag.Track(second, true));

        // The pointer leaves for empty space and the button goes up there.
        EXPECT_TRUE(drag.Track(nullptr, false));
        EXPECT_EQ(second->frameColor, kColorBlue);
        EXPECT_EQ(second->frameShade, halfShade);
        EXPECT_FALSE(drag.Drop(false)) << "a drop on empty space changes nothing";
        EXPECT_EQ(CurrentDocument->changeFlags, 0);

        // A drag that ends without a release (capture lost, Escape) takes its preview back.
        SwatchDragPreview cancelled(0xFFFD, CurrentDocumentSlot);
        cancelled.Track(first, false);
        cancelled.Show(false);
        EXPECT_EQ(first->flags & 1, 1) << "None previews a box without background";
        cancelled.Restore();
        EXPECT_EQ(first->flags & 1, 0);
        EXPECT_EQ(first->backgroundColor, kColorWhite);
        EXPECT_EQ(CurrentDocument->changeFlags, 0);

        // A drop colours for good, at full shade with Alt, and marks the document changed.
        SwatchDragPreview dropped(kColorYellow, CurrentDocumentSlot);
        dropped.Track(first, false);
        dropped.Show(false);
        EXPECT_TRUE(dropped.Drop(true));
        EXPECT_EQ(first->backgroundColor, kColorYellow);
        EXPECT_EQ(first->backgroundShade, static_cast<std::uint32_t>(kFixedOne));
        EXPECT_NE(CurrentDocument->changeFlags, 0);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// A bad value keeps the item as it was and selects the field that holds it
// again: a shade out of range is the shade field's, not the angle's.
TEST_F(ColorsPaletteTest, ABadShadeIsReportedAndItsFieldTakesTheFocus) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ItemRecord* box = nullptr;
    steps.push_back([] {
        box = AddBox(0);
        box->backgroundColor = kColorCyan;
        SetCurrentItem(box);
        CurrentTool = kToolItem;
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        sys::SetDialogItemText(Palette(), kColorsShadeCombo, "150%");
        sys::PostWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(1, 0), 0);
    });
    steps.push_back([] {
        const sys::WindowHandle alert = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(alert)) << "the range is reported";
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        EXPECT_EQ(box->backgroundShade, static_cast<std::uint32_t>(kFixedOne)) << "the item keeps its shade";
        const sys::WindowHandle shade = sys::GetDialogItem(Palette(), kColorsShadeCombo);
        const sys::WindowHandle focus = sys::GetFocusWindow();
        EXPECT_TRUE(focus == shade || sys::GetParentWindow(focus) == shade) << "the shade field is selected again";

        // An unreadable angle of a blend is the angle field's.
        ASSERT_GT(CountBlendStyles(), 0);
        sys::SetDialogItemText(Palette(), kColorsShadeCombo, "100%");
        sys::SendDialogItemMessage(Palette(), kColorsBlendCombo, sys::kComboSetCurSel, 1);
        sys::SetDialogItemText(Palette(), kColorsAngleField, "abc");
        sys::PostWindowMessage(Palette(), sys::kMessageCommand, sys::MakeLong(1, 0), 0);
    });
    steps.push_back([] {
        ASSERT_TRUE(sys::IsDialogWindow(sys::GetActiveWindow())) << "the bad angle is reported";
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        EXPECT_EQ(sys::GetFocusWindow(), sys::GetDialogItem(Palette(), kColorsAngleField));
        BlendAttachment blend{};
        EXPECT_FALSE(GetItemBlend(box, &blend)) << "the box gets no blend";
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// Control with a click on a colour row asks for the Colors dialog instead of
// colouring: with the dialog's command unavailable it only beeps. On the
// None row Control is a plain click.
TEST_F(ColorsPaletteTest, AControlClickAsksForTheColorsDialogOrBeeps) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ItemRecord* box = AddBox(0);
        SetCurrentItem(box);
        CurrentTool = kToolItem;
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        EnableMenuEntry(GetMainMenuBar(), kCommandColorsDialog, false);
        GetCurrentEvent().modifiers = kModifierControl;
        const std::int32_t beeps = CountSystemBeeps();
        ClickRow(RowOf(kColorRed));
        EXPECT_EQ(CountSystemBeeps(), beeps + 1);
        EXPECT_EQ(box->backgroundColor, kColorWhite) << "the colour is not applied";
        EXPECT_EQ(TakeColorsDialogStartColor(), 0xFFFF);
        EXPECT_EQ(SelectedRow(), RowOf(kColorWhite)) << "the shown colour stays selected";

        ClickRow(RowOf(0xFFFD));
        EXPECT_EQ(box->flags & 1, 1) << "None is applied";
        EXPECT_EQ(CountSystemBeeps(), beeps + 1);
        // Control with Shift is no Control-click.
        GetCurrentEvent().modifiers = kModifierControl | kModifierShift;
        ClickRow(RowOf(kColorRed));
        EXPECT_EQ(box->backgroundColor, kColorRed);
        GetCurrentEvent().modifiers = 0;
        EnableMenuEntry(GetMainMenuBar(), kCommandColorsDialog, true);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// The whole drag by the pointer: a press on a row's swatch, moves over a box
// and a release there colour the box's background.
TEST_F(ColorsPaletteTest, ASwatchDraggedByThePointerColoursTheBoxItIsReleasedOn) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ItemRecord* box = nullptr;
    static sys::Point swatch{}, inside{};
    static std::uint16_t flags = 0;
    steps.push_back([] {
        box = AddBox(0);
        SetCurrentItem(box);
        CurrentTool = kToolItem;
        ShowPalette();
        ASSERT_NE(Palette(), 0u);
        CurrentDocument->changeFlags = 0;
        flags = GetApplicationPreferences()->flags26;
        const sys::WindowHandle list = sys::GetDialogItem(Palette(), kColorsList);
        sys::Rect row{};
        sys::SendWindowMessage(list, sys::kListGetItemRect, static_cast<sys::WParam>(RowOf(kColorRed)),
                               reinterpret_cast<sys::LParam>(&row));
        swatch = sys::ClientToScreen(list, {row.left + 3, (row.top + row.bottom) / 2});
        auto onPage = [](int h, int v) {
            const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
            UseCurrentDocumentPort();
            SetSpreadOrigin(1);
            const FixedPoint p = ScalePointToView(page.top + Pt(v), page.left + Pt(h));
            ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
            PortPointToScreen(&q);
            ResetViewOrigin();
            return sys::Point{q.h, q.v};
        };
        inside = onPage(144, 108);
        // Away from the palette and over the box, released there; all moves
        // come before the press is handled, so the press's own point counts.
        sys::InjectMouseMove(swatch);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, swatch);
        sys::InjectMouseMove({swatch.x - 30, swatch.y + 5});
        sys::InjectMouseMove(inside);
        sys::InjectMouseMove({inside.x + 1, inside.y});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {inside.x + 1, inside.y});
    });
    steps.push_back([] {
        EXPECT_EQ(box->backgroundColor, kColorRed) << "dropped on the box";
        EXPECT_NE(CurrentDocument->changeFlags, 0);
        EXPECT_EQ(GetApplicationPreferences()->flags26, flags) << "the preferences get back their flags";
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

}  // namespace
}  // namespace e2e

// The real program on the headless backend, driven through the Edit and
// Item menus: Cut then Paste brings a box back in the middle of the spread
// with Undo greyed, Duplicate offsets a copy, Step and Repeat makes its
// copies and Undo takes them away again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "editing/clipboard_document.h"
#include "editing/duplicate.h"
#include "editing/edit_commands.h"
#include "editing/system_clipboard.h"
#include "editing/undo_state.h"
#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "system/clipboard/clipboard.h"
#include "system/controls/dialog.h"
#include "system/display/surface.h"
#include "system/menu/menu.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/undo_record.h"
#include "ui/field_edit_commands.h"
#include "ui/menu_utilities.h"
#include "ui/palette.h"

namespace e2e {
namespace {

void TypeStepAndRepeat(void*) {
    const sys::WindowHandle dialog = sys::GetActiveWindow();
    if (!dialog || !sys::IsDialogWindow(dialog) || sys::GetWindowText(dialog) != "Step and Repeat" ||
        sys::GetWindowProperty(dialog, "e2e.answered"))
        return;
    sys::SetWindowProperty(dialog, "e2e.answered", 1);
    // The dialog as it opens: one copy, the offsets of the last use.
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "edit_menu";
    fs::create_directories(folder);
    EXPECT_TRUE(sys::SaveWindowAsPng(dialog, (folder / "step_and_repeat.png").string()));
    sys::SetDialogItemText(dialog, 3, "3");
    sys::SetDialogItemText(dialog, 4, "10pt");
    sys::SetDialogItemText(dialog, 5, "0");
    sys::PostWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(sys::kIdOk, sys::kButtonClicked), 0);
}

class EditMenuProgramTest : public ScriptedProgramTest {
protected:
    // As the user chooses it: the menus are adjusted as they open, then the command runs.
    static void Command(std::uint16_t id) {
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageCommand, id, 0);
    }
    static std::vector<ItemRecord*> Items() {
        std::vector<ItemRecord*> items;
        SpreadRecord* spread = GetSpreadByIndex(1);
        for (ItemRecord* item = GetNextItem(spread, false); item; item = GetNextItem(item, false)) items.push_back(item);
        return items;
    }
    static FixedRect Bounds(ItemRecord* item) {
        FixedRect r;
        GetItemGeometryBounds(item, &r);
        return r;
    }
    // A plain box on the first page, selected with the Item tool.
    static ItemRecord* PlaceBox() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        item->kind = kItemPlain;
        item->shape = kShapeRectangle;
        const Fixed left = GetPageEntry(spread, 0)->rect.left;
        item->geometry.box = {IntToFixed(72), left + IntToFixed(72), IntToFixed(144), left + IntToFixed(180)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        CurrentTool = kToolItem;
        SetCurrentItem(item);
        return item;
    }
    void RemoveASelectedBox(std::uint16_t command);
};

TEST_F(EditMenuProgramTest, CutThenPasteCentresTheBoxAndUndoIsGreyed) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_NE(CurrentDocument, nullptr);
        const std::size_t before = Items().size();
        PlaceBox();
        EXPECT_NE(ItemMarkerFormat, 0) << "registered at start-up";
        Command(kCommandCut);
        EXPECT_EQ(ClipboardKind, kClipboardItems);
        EXPECT_TRUE(IsPrivateClipboardDataPresent());
        EXPECT_EQ(Items().size(), before);
        EXPECT_TRUE(CanUndoOrRedo()) << "the cut item can come back";
        Command(kCommandPaste);
        ASSERT_EQ(Items().size(), before + 1);
        ItemRecord* pasted = CurrentItem;
        ASSERT_NE(pasted, nullptr);
        // The middle of the part of the spread that the window shows.
        const FixedRect r = Bounds(pasted), area = GetSpreadByIndex(1)->geometry.box;
        ViewStateRecord view;
        SaveViewState(&view);
        SetSpreadOrigin(1);
        ShortRect shown;
        GetDocViewRect(&shown);
        RestoreViewState(view);
        const Fixed scale = CurrentDocument->settings.viewScale;
        auto points = [scale](int pixels) { return FixedDivide(IntToFixed(pixels), scale); };
        const Fixed left = std::max(area.left, points(shown.left)), right = std::min(area.right, points(shown.right));
        const Fixed top = std::max(area.top, points(shown.top)), bottom = std::min(area.bottom, points(shown.bottom));
        EXPECT_NEAR((r.left + r.right) / 2, (left + right) / 2, IntToFixed(1));
        EXPECT_NEAR((r.top + r.bottom) / 2, (top + bottom) / 2, IntToFixed(1));
        EXPECT_TRUE(r.left >= area.left && r.right <= area.right && r.top >= area.top && r.bottom <= area.bottom);
        EXPECT_EQ(r.right - r.left, IntToFixed(108));
        EXPECT_FALSE(CanUndoOrRedo()) << "an item paste leaves Can't Undo";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The screen pixel at a point of the first spread, or that many pixels
// right (dx) and down (dy) of it.
std::uint32_t SpreadPixel(Fixed v, Fixed h, int dx = 0, int dy = 0) {
    EXPECT_TRUE(UseCurrentDocumentPort());
    SetSpreadOrigin(1);
    const FixedPoint p = ScalePointToView(v, h);
    ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h) + dx), static_cast<std::int16_t>(FixedRoundToInt(p.v) + dy)};
    PortPointToScreen(&q);
    ResetViewOrigin();
    const sys::WindowHandle frame = GetFrameWindow();
    const sys::Rect r = sys::GetWindowRect(frame);
    return sys::GetSurfacePixel(frame, q.h - r.left, q.v - r.top) & 0xFFFFFF;
}

TEST_F(EditMenuProgramTest, APastedBoxIsDrawnSelectedWhereItLands) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    FixedRect pasted{};
    steps.push_back([&] {
        ItemRecord* box = PlaceBox();
        box->backgroundColor = 2;  // red
        box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        Command(kCommandCut);
    });
    steps.push_back([&] {
        Command(kCommandPaste);
        ASSERT_NE(CurrentItem, nullptr);
        pasted = Bounds(CurrentItem);
    });
    steps.push_back([&] {
        const Fixed midV = (pasted.top + pasted.bottom) / 2, midH = (pasted.left + pasted.right) / 2;
        EXPECT_EQ(SpreadPixel(midV, midH), 0xFF0000u) << "the pasted box is drawn";
        // The handles are inverted over what lies under them: the red inside, the black outline ring.
        EXPECT_EQ(SpreadPixel(pasted.top, pasted.left, 1, 1), 0x00FFFFu) << "with its selection marks";
        // The handles stand half outside the box, beyond what the paste repainted.
        EXPECT_EQ(SpreadPixel(pasted.top, pasted.left, -2, -2), 0x000000u) << "the top-left handle's outer half";
        EXPECT_EQ(SpreadPixel(pasted.top, pasted.right, 1, -2), 0x000000u) << "the top-right handle's outer half";
        EXPECT_EQ(SpreadPixel(pasted.bottom, pasted.left, -2, 1), 0x000000u) << "the bottom-left handle's outer half";
        EXPECT_EQ(SpreadPixel(pasted.top, pasted.left, -6, -6), 0xFFFFFFu) << "and nothing past them";
        // Its selected outline lies in the pixel ring just outside it: black
        // on the row the box's top edge falls on, red from the row below.
        const Fixed pixel = FixedDivide(kFixedOne, CurrentDocument->settings.viewScale);
        const Fixed along = pasted.left + (pasted.right - pasted.left) / 4;  // clear of the handles
        EXPECT_EQ(SpreadPixel(pasted.top, along), 0x000000u) << "with its selected outline";
        EXPECT_EQ(SpreadPixel(pasted.top + pixel, along), 0xFF0000u) << "outside the box";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The screen pixels of a rectangle of the first spread, widened by `margin`
// pixels on each side.
std::vector<std::uint32_t> SpreadPixels(const FixedRect& r, int margin) {
    std::vector<std::uint32_t> pixels;
    EXPECT_TRUE(UseCurrentDocumentPort());
    SetSpreadOrigin(1);
    const FixedPoint a = ScalePointToView(r.top, r.left), b = ScalePointToView(r.bottom, r.right);
    ShortPoint from{static_cast<std::int16_t>(FixedRoundToInt(a.h) - margin), static_cast<std::int16_t>(FixedRoundToInt(a.v) - margin)};
    ShortPoint to{static_cast<std::int16_t>(FixedRoundToInt(b.h) + margin), static_cast<std::int16_t>(FixedRoundToInt(b.v) + margin)};
    PortPointToScreen(&from);
    PortPointToScreen(&to);
    ResetViewOrigin();
    const sys::WindowHandle frame = GetFrameWindow();
    const sys::Rect w = sys::GetWindowRect(frame);
    for (int y = from.v; y <= to.v; ++y)
        for (int x = from.h; x <= to.h; ++x) pixels.push_back(sys::GetSurfacePixel(frame, x - w.left, y - w.top) & 0xFFFFFF);
    return pixels;
}

// A picture pasted into its box leaves the box current with its marks
// drawn whole, as a fresh paint of the selected box shows them.
TEST_F(EditMenuProgramTest, APicturePastedIntoItsBoxShowsTheBoxsMarks) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    PictureBoxRecord* box = nullptr;
    FixedRect placed{};
    std::vector<std::uint32_t> pasted;
    steps.push_back([&] {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const Fixed left = GetPageEntry(spread, 0)->rect.left;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        ASSERT_NE(item, nullptr);
        item->kind = kItemPictureBox;
        box = AsPictureBox(item);
        ASSERT_NE(box, nullptr);
        box->shape = kShapeRectangle;
        box->geometry.box = {IntToFixed(72), left + IntToFixed(72), IntToFixed(144), left + IntToFixed(180)};
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        // A 4 by 4 grey picture.
        std::vector<std::uint8_t> dib(40 + 4 * 12, 0x80);
        std::memset(dib.data(), 0, 40);
        const std::int32_t fields[] = {40, 4, 4};
        std::memcpy(dib.data(), fields, sizeof fields);
        const std::uint16_t planesBits[] = {1, 24};
        std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        ASSERT_NE(box->content, kNoHandle);
        RelinkItemAfter(box, spread);
        CurrentTool = kToolContent;
        SetCurrentItem(box);
        placed = Bounds(box);
        sys::InvalidateWindowRect(GetDocumentWindowHandle(CurrentDocumentSlot), nullptr, true);
    });
    steps.push_back([&] {
        // The picture's copy itself: what Paste reads back.
        CopyContentToClipboard();
        ASSERT_EQ(ReadSystemClipboard(kNoHandle, PictureRecordFormat), 0) << "the picture's record is offered";
        // Moved since, unseen: the paste puts it back where it was copied.
        SetPictureField(box, picture_fields::kOffsetH, IntToFixed(40));
        SetPictureField(box, picture_fields::kOffsetV, IntToFixed(30));
        Command(kCommandPaste);
        EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), 0) << "the copied settings came back";
        EXPECT_EQ(CurrentItem, box) << "the box stays current";
    });
    steps.push_back([&] {
        pasted = SpreadPixels(placed, 8);
        sys::InvalidateWindowRect(GetDocumentWindowHandle(CurrentDocumentSlot), nullptr, true);
        sys::UpdateWindow(GetDocumentWindowHandle(CurrentDocumentSlot));
        const std::vector<std::uint32_t> fresh = SpreadPixels(placed, 8);
        ASSERT_EQ(pasted.size(), fresh.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < fresh.size(); ++i) differing += pasted[i] != fresh[i];
        EXPECT_EQ(differing, 0u) << "the paste shows what a fresh paint of the selected box shows";
        EXPECT_EQ(SpreadPixel(placed.top, placed.left, -2, -2), 0x000000u) << "the top-left handle's outer half";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The handles go with a cut or deleted box, also where they stood outside it.
void EditMenuProgramTest::RemoveASelectedBox(std::uint16_t command) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    FixedRect placed{};
    steps.push_back([&] {
        ItemRecord* box = PlaceBox();
        placed = Bounds(box);
        sys::InvalidateWindowRect(GetDocumentWindowHandle(CurrentDocumentSlot), nullptr, true);
    });
    steps.push_back([&] {
        ASSERT_EQ(SpreadPixel(placed.top, placed.left, -2, -2), 0x000000u) << "the box is shown selected";
        ASSERT_EQ(SpreadPixel(placed.top, placed.right, 1, -2), 0x000000u);
        Command(command);
        ASSERT_EQ(CurrentItem, nullptr);
    });
    steps.push_back([&] {
        EXPECT_EQ(SpreadPixel(placed.top, placed.left, -2, -2), 0xFFFFFFu) << "no half handle is left";
        EXPECT_EQ(SpreadPixel(placed.top, placed.right, 1, -2), 0xFFFFFFu);
        EXPECT_EQ(SpreadPixel(placed.bottom, placed.left, -2, 1), 0xFFFFFFu);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(EditMenuProgramTest, ACutBoxTakesItsHandlesWithIt) { RemoveASelectedBox(kCommandCut); }
TEST_F(EditMenuProgramTest, ADeletedBoxTakesItsHandlesWithIt) { RemoveASelectedBox(kCommandDelete); }

TEST_F(EditMenuProgramTest, DuplicateAndStepAndRepeatMakeCopiesThatUndoRemoves) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ItemRecord* box = PlaceBox();
        const Fixed left = Bounds(box).left, top = Bounds(box).top;
        Command(kCommandDuplicate);
        ItemRecord* copy = CurrentItem;
        ASSERT_NE(copy, box);
        EXPECT_EQ(Bounds(copy).left - left, IntToFixed(18));
        EXPECT_EQ(Bounds(copy).top - top, IntToFixed(18));
        EXPECT_EQ(UndoState.recorded, kUndoDuplication);
        EXPECT_EQ(UndoState.documentSlot, CurrentDocumentSlot);
        EXPECT_TRUE(CanUndoOrRedo());
        Command(kCommandUndo);
        const std::vector<ItemRecord*> left_ = Items();
        EXPECT_EQ(std::find(left_.begin(), left_.end(), copy), left_.end()) << "Undo removed the copy";

        SetCurrentItem(box);
        const std::size_t before = Items().size();
        // The user types 3 copies of 10 pt across, none down, into the dialog.
        sys::SetIdleHook(TypeStepAndRepeat, nullptr);
        Command(kCommandStepAndRepeat);
        sys::SetIdleHook(AnswerBoxes, nullptr);
        ASSERT_EQ(Items().size(), before + 3);
        EXPECT_EQ(Bounds(CurrentItem).left - left, IntToFixed(30)) << "the last copy is selected";
        Command(kCommandUndo);
        EXPECT_EQ(Items().size(), before);
        DuplicateOffsets = {IntToFixed(18), IntToFixed(18)};
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// A click on a tool palette's caption makes the palette the active window
// but leaves the document's menus as they were; an open library palette,
// active, still gets the menus of a library.
TEST_F(EditMenuProgramTest, AnActiveToolPaletteLeavesTheDocumentMenusAndALibraryPaletteTakesThem) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_NE(CurrentDocument, nullptr);
        const std::int16_t document = CurrentDocumentSlot;
        PlaceBox();
        const sys::WindowHandle tools = CreatePaletteWindow(0, 0, GetFrameWindow(), sys::DefaultWindowProcedure, 9001);
        const sys::WindowHandle library = CreatePaletteWindow(0, 0, GetFrameWindow(), sys::DefaultWindowProcedure, 9002);
        ASSERT_NE(tools, 0u);
        ASSERT_NE(library, 0u);
        constexpr std::int16_t kLibrarySlot = 20;
        MarkLibrarySlot(kLibrarySlot, library);
        auto greyed = [](std::int32_t id) { return (GetMenuEntryFlags(GetMainMenuBar(), id, false) & 1) != 0; };
        // The Item menu in the bar, greyed as a whole without a document.
        auto itemMenuGreyed = [] {
            const sys::MenuHandle bar = GetMainMenuBar();
            sys::MenuHandle owner = 0;
            int position = -1;
            if (!sys::FindMenuItem(bar, kCommandDuplicate, 0, &owner, &position)) return true;
            for (int i = 0; i < sys::GetMenuItemCount(bar); i++)
                if (sys::GetSubMenu(bar, i) == owner) return (GetMenuEntryFlags(bar, i + 1, true) & 1) != 0;
            return true;
        };
        struct Case {
            sys::WindowHandle active;
            bool documentMenus;
        } cases[] = {{GetFrameWindow(), true}, {tools, true}, {library, false}, {tools, true}};
        for (const Case& c : cases) {
            sys::ShowWindow(c.active, sys::kShowNormal);
            sys::SetActiveWindow(c.active);
            ASSERT_EQ(sys::GetActiveWindow(), c.active);
            sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
            EXPECT_EQ(itemMenuGreyed(), !c.documentMenus)
                << (c.active == tools ? "tool palette" : c.active == library ? "library" : "document");
            EXPECT_FALSE(greyed(kCommandCut)) << "the Edit entries address the document or the library";
            if (c.documentMenus) { EXPECT_EQ(CurrentDocumentSlot, document); }
            SetCurrentDocument(document);
        }
        MarkLibrarySlot(kLibrarySlot, 0);
        sys::DestroyWindow(tools);
        sys::DestroyWindow(library);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

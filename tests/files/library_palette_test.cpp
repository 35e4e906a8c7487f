// The library palette's layout and its labels: where palettes open, how
// many columns fit, what a press hits, the scroll range in quarter rows
// (also past 32,767 pixels), what a resize repaints, entries moved by two
// reversals, and label ids, the sorted Labels menu and its filter.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document_folder_fixture.h"
#include "files/library/library_file.h"
#include "files/library/library_labels.h"
#include "files/library/library_palette_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/page_operations.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "platform/memory.h"
#include "program_documents.h"
#include "system/menu/menu.h"
#include "ui/alert_answers.h"
#include "ui/menu_utilities.h"

namespace {

LibraryGeometry Geometry(std::int32_t width, std::int32_t height, std::int32_t position = 0, std::int32_t cell = 72) {
    LibraryGeometry g;
    g.width = width;
    g.height = height;
    g.cellSize = cell;
    g.scrollPosition = position;
    return g;
}

TEST(LibraryPaletteGeometry, PalettesOpenAtTheRightEdgeAndStepDownAndLeft) {
    const PalettePlacement first = PlaceLibraryPalette(1280, 1024, 17, 72, 0, true);
    EXPECT_EQ(first.left, 1280 - (72 + 29 + 17));
    EXPECT_EQ(first.top, 103);
    EXPECT_EQ(first.rows, 3);
    EXPECT_EQ(first.clientWidth, 17 + 72 + 14);
    EXPECT_EQ(first.clientHeight, 72 + 14 + 2 * 80);
    const PalettePlacement second = PlaceLibraryPalette(1280, 1024, 17, 72, 1, true);
    EXPECT_EQ(second.left, first.left - 12);
    EXPECT_EQ(second.top, first.top + 12);
    EXPECT_EQ(second.rows, 3);
    // Without the new shell the scroll bar counts one pixel less.
    EXPECT_EQ(PlaceLibraryPalette(1280, 1024, 17, 72, 0, false).left, 1280 - (72 + 29 + 16));
    EXPECT_EQ(LibraryMinimumClient(17, 72, false).x, 17 + 72 + 13);
    // The budget is cut at the bottom of the screen.
    EXPECT_EQ(PlaceLibraryPalette(1280, 103 + 170, 17, 72, 0, true).rows, 2);
}

TEST(LibraryPaletteGeometry, ColumnsScrollRangeAndCellsInView) {
    struct Case {
        std::int32_t width, height, shown, columns, maximum;
    } cases[] = {
        {240, 300, 10, 2, 4 * 5 - (300 - 3) / 20},
        {160, 300, 10, 1, 4 * 10 - 14},
        {50, 300, 3, 1, 0},      // narrower than a cell: still one column
        {240, 300, 0, 2, 0},     // empty: the scroll bar is disabled
        {400, 1000, 4, 4, 0},
    };
    for (const Case& c : cases) {
        const LibraryGeometry g = Geometry(c.width, c.height);
        EXPECT_EQ(LibraryColumns(g), c.columns) << c.width;
        EXPECT_EQ(LibraryScrollMaximum(g, c.shown), c.maximum) << c.width;
    }
    // Quarter rows: position 6 starts at row 1 pulled up by two quarters.
    const LibraryGeometry g = Geometry(240, 300, 6);
    EXPECT_EQ(FirstVisibleShownIndex(g), 2);
    const sys::Rect cell = ShownCellRect(g, 2);
    EXPECT_EQ(cell.left, 3);
    EXPECT_EQ(cell.top, 3 - 2 * 20);
    EXPECT_EQ(cell.bottom - cell.top, 80);
    EXPECT_EQ(ShownCellRect(g, 3).left, 83);
    // Only the cells that meet the area, stopping below the control.
    EXPECT_EQ(CellsToPaint(g, 100, {0, 0, 240, 300}), (std::vector<std::int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(CellsToPaint(g, 100, {100, 50, 240, 60}), (std::vector<std::int32_t>{5}));
}

TEST(LibraryPaletteGeometry, ALongOneColumnLibraryPassesSixteenBitPixels) {
    // 2,000 entries of 80 pixels: 160,000 pixels of cells.
    const LibraryGeometry top = Geometry(100, 400);
    const std::int32_t maximum = LibraryScrollMaximum(top, 2000);
    EXPECT_EQ(maximum, 4 * 2000 - (400 - 3) / 20);
    EXPECT_EQ(ShownCellRect(top, 1999).top, 3 + 1999 * 80);
    const LibraryGeometry end = Geometry(100, 400, maximum);
    const std::vector<std::int32_t> cells = CellsToPaint(end, 2000, {0, 0, 100, 400});
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.back(), 1999);
    EXPECT_LE(cells.size(), 7u);
    // Scrolled to the end, the last cell ends where the range says.
    EXPECT_EQ(ShownCellRect(end, 1999).bottom, 3 + (4 * 2000 - maximum) * 20);
}

TEST(LibraryPaletteGeometry, PressesNearBordersMarkInsertionsNeverEntries) {
    // Two columns of 80-pixel cells from (3, 3); entries 1 to 5 shown.
    const LibraryGeometry g = Geometry(240, 300);
    const std::vector<std::int16_t> shown = {1, 2, 3, 4, 5};
    struct Case {
        const char* name;
        sys::Point point;
        bool insertOnly;
        std::int16_t hit;
    } cases[] = {
        {"inside entry 1", {40, 40}, false, 1},
        {"inside entry 1, insert only", {40, 40}, true, -1},
        {"within 3 of entry 1's left border", {5, 40}, false, -1},
        {"just outside entry 1, left", {1, 40}, false, -1},
        {"within 3 of entry 1's right border, left half of nothing", {81, 40}, false, -2},
        {"entry 2's left border", {84, 40}, false, -2},
        {"inside entry 2, right half", {140, 40}, false, 2},
        {"right of the row's last cell", {230, 40}, false, -3},
        {"inside entry 4", {120, 120}, false, 4},
        {"entry 5, right half near border", {80, 200}, false, -6},
        {"below the last cell", {40, 290}, false, -6},
    };
    for (const Case& c : cases) EXPECT_EQ(HitTestCells(g, shown, 5, c.point, c.insertOnly), c.hit) << c.name;
    // One column: the upper half marks before, the lower after.
    const LibraryGeometry narrow = Geometry(100, 300);
    EXPECT_EQ(HitTestCells(narrow, shown, 5, {40, 4}, false), -1);
    EXPECT_EQ(HitTestCells(narrow, shown, 5, {40, 81}, false), -2);
    EXPECT_EQ(HitTestCells(narrow, shown, 5, {40, 162}, false), -3);
    // Hidden entries take no cell: entry 3 follows entry 1.
    EXPECT_EQ(HitTestCells(g, {1, 3}, 3, {120, 40}, false), 3);
    EXPECT_EQ(HitTestCells(g, {1, 3}, 3, {40, 120}, false), -4);
}

TEST(LibraryPaletteGeometry, ResizingRepaintsOnlyWhatTheSystemDoesNot) {
    const sys::Rect whole{0, 0, 250, 300};
    struct Case {
        const char* name;
        std::int32_t oldWidth, newWidth, position, oldPosition;
        std::vector<sys::Rect> areas;
    } cases[] = {
        {"the scroll position changed", 240, 250, 5, 4, {whole}},
        {"columns changed while scrolled", 160, 250, 4, 4, {whole}},
        {"a whole column more at the top", 163, 250, 0, 0, {{163, 0, 250, 300}, {0, 83, 250, 300}}},
        {"narrower within a column", 250, 240, 0, 0, {{0, 83, 240, 300}, {163, 0, 240, 300}}},
        {"narrower to whole columns", 250, 163, 0, 0, {{0, 83, 163, 300}}},
        {"wider within the column", 240, 242, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const std::vector<sys::Rect> areas = ResizeInvalidation(Geometry(c.newWidth, 300, c.position), c.oldWidth, c.oldPosition);
        ASSERT_EQ(areas.size(), c.areas.size()) << c.name;
        for (std::size_t i = 0; i < areas.size(); i++) {
            EXPECT_EQ(areas[i].left, c.areas[i].left) << c.name << i;
            EXPECT_EQ(areas[i].top, c.areas[i].top) << c.name << i;
            EXPECT_EQ(areas[i].right, c.areas[i].right) << c.name << i;
        }
    }
}

std::int16_t gOpened = -1;

// Libraries with entries, for moving and labels.
class LibraryEntriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = "/tmp/vennar-libpal-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        setenv("TMPDIR", folder_.c_str(), 1);
        InitDocumentTable();
        ASSERT_EQ(CreateScratchFiles(), 0);
        ASSERT_TRUE(program_documents::OpenProgramResourcesAndFonts());
        previous_ = SetAlertAnswerHook([](const AlertQuestion&) -> std::int16_t { return 1; });
        LibraryWindowHooks hooks;
        hooks.openPalette = [](std::int16_t slot, const char*) {
            gOpened = slot;
            return true;
        };
        SetLibraryWindowHooks(hooks);
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        SetLibraryWindowHooks({});
        for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) {
            LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
            if (record->labelsMenu) sys::DestroyMenu(record->labelsMenu);
            *record = {};
            MarkLibrarySlot(slot, 0);
        }
        GetLibrarySelection() = {};
        CloseTestDocumentsAndFolder(folder_);
        program_documents::CloseFonts();
    }

    // A library of entries whose boxes are n points high (n = 1, 2, ...).
    std::int16_t Library(std::int16_t entries) {
        gOpened = -1;
        EXPECT_EQ(CreateLibraryAtPath(folder_ + "/lib" + std::to_string(count_++) + ".zvl"), 0);
        const std::int16_t slot = gOpened;
        EXPECT_GE(slot, 0);
        SetCurrentDocument(slot);
        for (std::int16_t e = 0; e < entries; e++) {
            EXPECT_TRUE(InsertEmptySpreads(e, 1));
            ItemRecord* item = AllocItemRecord(kItemPlain, true);
            item->kind = kItemPlain;
            item->shape = kShapeRectangle;
            item->geometry.box = {0, 0, (e + 1) << 16, 10 << 16};
            RelinkItemAfter(item, GetLibraryEntrySpread(static_cast<std::int16_t>(e + 1)));
            EnsureLibraryEntryRecord(static_cast<std::int16_t>(e + 1));
        }
        LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
        if (record->labelsMenu) sys::DestroyMenu(record->labelsMenu);
        *record = {};
        record->labelsMenu = MakeLabelsMenu("All", "Unlabeled");
        RebuildLabelsMenu(slot, 0, false);
        return slot;
    }
    std::vector<std::int32_t> Order() {
        std::vector<std::int32_t> heights;
        for (std::int16_t e = 1; e <= CountLibraryEntries(); e++)
            heights.push_back(GetLibraryEntryItem(e)->geometry.box.bottom >> 16);
        return heights;
    }
    std::vector<std::string> MenuTexts(std::int16_t slot) {
        const sys::MenuHandle menu = GetLibraryWindowRecord(slot)->labelsMenu;
        std::vector<std::string> texts;
        for (int p = 3; p < sys::GetMenuItemCount(menu); p++)
            texts.push_back(sys::GetMenuString(menu, static_cast<std::uint32_t>(p), sys::kMenuByPosition));
        return texts;
    }
    bool Checked(std::int16_t slot, std::uint16_t id) {
        const std::int32_t state = sys::GetMenuState(GetLibraryWindowRecord(slot)->labelsMenu, id, sys::kMenuByCommand);
        return state != -1 && (state & sys::kMenuChecked);
    }
    std::uint16_t IdOfEntry(std::int16_t entry) { return LabelIdOf(GetLibraryEntryRecord(entry)->labelWord); }

    std::string folder_;
    int count_ = 0;
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(LibraryEntriesTest, EntriesMoveByTwoReversals) {
    struct Case {
        std::int16_t from, to, landed;
        std::vector<std::int32_t> order;
    } cases[] = {
        {3, 0, 1, {3, 1, 2, 4, 5}},  // the third before the first
        {1, 4, 4, {2, 3, 4, 1, 5}},
        {5, 2, 3, {1, 2, 5, 3, 4}},
        {3, 3, 3, {1, 2, 3, 4, 5}},  // onto itself
        {3, 2, 3, {1, 2, 3, 4, 5}},  // between itself and its neighbour
    };
    for (const Case& c : cases) {
        const std::int16_t fresh = Library(5);
        SetCurrentDocument(fresh);
        GetDocumentRecord(fresh)->changeFlags = 0;
        EXPECT_EQ(MoveLibraryEntry(c.from, c.to), c.landed) << c.from << "->" << c.to;
        EXPECT_EQ(Order(), c.order) << c.from << "->" << c.to;
        EXPECT_EQ(GetDocumentRecord(fresh)->changeFlags != 0, c.order != (std::vector<std::int32_t>{1, 2, 3, 4, 5}))
            << c.from << "->" << c.to;
        ASSERT_TRUE(CloseLibrary(fresh));
    }
}

TEST_F(LibraryEntriesTest, LabelsShareIdsAndKeepTheMenuSorted) {
    const std::int16_t slot = Library(4);
    ASSERT_NE(SetEntryLabel(slot, 1, "beta"), kNoHandle);
    SetEntryLabel(slot, 2, "Alpha");
    SetEntryLabel(slot, 3, "gamma");
    SetEntryLabel(slot, 4, "R&D");
    EXPECT_EQ(MenuTexts(slot), (std::vector<std::string>{"Alpha", "beta", "gamma", "R&&D"}));
    EXPECT_EQ(GetEntryLabel(slot, 4), "R&D");
    EXPECT_EQ(SetEntryLabel(slot, 5, "beyond"), kNoHandle);
    EXPECT_EQ(GetEntryLabel(slot, 5), "");
    SetCurrentDocument(slot);
    EXPECT_EQ(IdOfEntry(1), 210);
    EXPECT_EQ(IdOfEntry(2), 211);

    // One id per text: the second "gamma" takes the first's.
    SetEntryLabel(slot, 1, "gamma");
    EXPECT_EQ(IdOfEntry(1), IdOfEntry(3));
    EXPECT_EQ(MenuTexts(slot), (std::vector<std::string>{"Alpha", "gamma", "R&&D"})) << "beta is no longer used";
    // Removing it from one keeps the menu entry, from both removes it.
    SetEntryLabel(slot, 1, "");
    EXPECT_EQ(IdOfEntry(1), 209);
    EXPECT_EQ(MenuTexts(slot), (std::vector<std::string>{"Alpha", "gamma", "R&&D"}));
    SetEntryLabel(slot, 3, "");
    EXPECT_EQ(MenuTexts(slot), (std::vector<std::string>{"Alpha", "R&&D"}));
    // A freed id is given again, the lowest first.
    SetEntryLabel(slot, 3, "delta");
    EXPECT_EQ(IdOfEntry(3), 210);

    SetEntryLabel(slot, 2, std::string(300, 'x'));
    EXPECT_EQ(GetEntryLabel(slot, 2).size(), 255u);
}

TEST_F(LibraryEntriesTest, TheChecksOfTheLabelsMenuFilterTheEntries) {
    const std::int16_t slot = Library(3);
    SetEntryLabel(slot, 1, "A");
    SetEntryLabel(slot, 2, "B");
    ApplyLabelFilter(slot);
    EXPECT_EQ(ShownCountOf(GetLibraryWindowRecord(slot)->stateWord), 3);
    const std::uint16_t a = (SetCurrentDocument(slot), IdOfEntry(1));

    // Unchecking All checks Unlabeled and every label.
    ChooseLabelsMenuEntry(slot, kLabelIdAll);
    EXPECT_FALSE(Checked(slot, kLabelIdAll));
    EXPECT_TRUE(Checked(slot, kLabelIdUnlabeled));
    EXPECT_TRUE(Checked(slot, a));
    EXPECT_EQ(ShownCountOf(GetLibraryWindowRecord(slot)->stateWord), 3);
    // Checking All again unchecks the rest.
    ChooseLabelsMenuEntry(slot, kLabelIdAll);
    EXPECT_TRUE(Checked(slot, kLabelIdAll));
    EXPECT_FALSE(Checked(slot, kLabelIdUnlabeled));
    // Only A: entries 2 and 3 are hidden, and a hidden selection goes.
    GetLibrarySelection() = {slot, 2};
    ChooseLabelsMenuEntry(slot, a);
    EXPECT_FALSE(Checked(slot, kLabelIdAll));
    EXPECT_EQ(ShownCountOf(GetLibraryWindowRecord(slot)->stateWord), 1);
    SetCurrentDocument(slot);
    EXPECT_TRUE(GetLibraryEntryRecord(1)->labelWord & kLabelWordShown);
    EXPECT_FALSE(GetLibraryEntryRecord(2)->labelWord & kLabelWordShown);
    EXPECT_TRUE(GetLibraryEntryRecord(1)->labelWord & kLabelWordChecked) << "the check is kept for the file";
    EXPECT_EQ(GetLibrarySelection().position, 0);
    EXPECT_NE(GetDocumentRecord(slot)->changeFlags, 0);
    // Unchecking the last checked label checks All again.
    ChooseLabelsMenuEntry(slot, a);
    EXPECT_TRUE(Checked(slot, kLabelIdAll));
    EXPECT_EQ(ShownCountOf(GetLibraryWindowRecord(slot)->stateWord), 3);
}

// The only entry labelled A, renamed B while only A is checked: A leaves
// the menu, and with no check left on any entry the menu falls back to All.
// Clearing a label for a deletion keeps the text for the caller.
TEST_F(LibraryEntriesTest, ARenamedOrClearedLabelLeavesTheMenu) {
    const std::int16_t slot = Library(2);
    SetEntryLabel(slot, 1, "A");
    SetCurrentDocument(slot);
    const std::uint16_t a = IdOfEntry(1);
    ChooseLabelsMenuEntry(slot, a);
    ASSERT_FALSE(Checked(slot, kLabelIdAll));
    SetEntryLabel(slot, 1, "B");
    SetCurrentDocument(slot);
    EXPECT_NE(IdOfEntry(1), a);
    EXPECT_EQ(MenuTexts(slot), (std::vector<std::string>{"B"}));
    EXPECT_FALSE(GetLibraryEntryRecord(1)->labelWord & kLabelWordChecked) << "a new id starts unchecked";
    EXPECT_TRUE(Checked(slot, kLabelIdAll));

    SetEntryLabel(slot, 2, "C");
    ClearEntryLabel(slot, 2);
    SetCurrentDocument(slot);
    EXPECT_EQ(IdOfEntry(2), kLabelIdUnlabeled);
    EXPECT_EQ(MenuTexts(slot), (std::vector<std::string>{"B"}));
    EXPECT_NE(GetLibraryEntryRecord(2)->label, kNoHandle);
}

TEST_F(LibraryEntriesTest, OneCheckedLabelReopensFiltered) {
    const std::int16_t slot = Library(3);
    SetEntryLabel(slot, 1, "A");
    SetEntryLabel(slot, 2, "B");
    SetCurrentDocument(slot);
    const std::uint16_t b = IdOfEntry(2);
    ChooseLabelsMenuEntry(slot, b);
    const std::string path = GetDocumentWindowName(slot);
    ASSERT_TRUE(CloseLibrary(slot));
    sys::DestroyMenu(GetLibraryWindowRecord(slot)->labelsMenu);
    *GetLibraryWindowRecord(slot) = {};

    FileDialogReply reply{};
    reply.good = 1;
    reply.fileType = kLibraryFileType;
    std::snprintf(reply.path, sizeof reply.path, "%s", path.c_str());
    ASSERT_EQ(OpenLibrary(&reply), 0);
    std::int16_t again = -1;
    for (std::int16_t s = 0; s < kClipboardDocumentSlot; s++)
        if (IsDocumentSlotInUse(s) && IsLibrarySlot(s) && GetDocumentWindowName(s) == path) again = s;
    ASSERT_GE(again, 0);
    // As the palette opens: the menu from the entries, then the filter.
    GetLibraryWindowRecord(again)->labelsMenu = MakeLabelsMenu("All", "Unlabeled");
    RebuildLabelsMenu(again, 0, false);
    ApplyLabelFilter(again);
    EXPECT_FALSE(Checked(again, kLabelIdAll));
    EXPECT_TRUE(Checked(again, b));
    EXPECT_EQ(ShownCountOf(GetLibraryWindowRecord(again)->stateWord), 1);
}

// The labels of a split menu in reading order (each menu's own labels, then
// those of the part at its first position), and the largest menu's size.
struct SplitMenu {
    std::vector<std::string> labels;
    int parts = 0;
    int tallest = 0;
};
void ReadPart(sys::MenuHandle menu, int first, SplitMenu& out) {
    const int count = sys::GetMenuItemCount(menu);
    out.tallest = std::max(out.tallest, count);
    const sys::MenuHandle part = sys::GetSubMenu(menu, first);
    for (int p = part ? first + 1 : first; p < count; p++) {
        EXPECT_EQ(sys::GetSubMenu(menu, p), 0u) << "a part only at the first position";
        out.labels.push_back(sys::GetMenuString(menu, static_cast<std::uint32_t>(p), sys::kMenuByPosition));
    }
    if (part) {
        out.parts++;
        ReadPart(part, 0, out);
    }
}

// A Labels menu taller than the screen cascades: the menu holds a part at
// position 3 and as many labels as fit; a part that overflows holds the
// next part first. A rebuild undoes the split and makes it again, so the
// labels stay sorted and whole, and checks reach labels inside the parts.
TEST_F(LibraryEntriesTest, AnOverlongLabelsMenuCascadesAndARebuildLaysItOutAgain) {
    const int perColumn = MenuEntriesPerColumn();
    const std::int16_t entries = static_cast<std::int16_t>(2 * perColumn);
    const std::int16_t slot = Library(entries);
    std::vector<std::string> expected;
    for (std::int16_t e = 1; e <= entries; e++) {
        char text[8];
        std::snprintf(text, sizeof text, "L%03d", e);
        expected.push_back(text);
        // Given in reverse, so every label is inserted before the others.
        SetEntryLabel(slot, static_cast<std::int16_t>(entries + 1 - e), text);
    }
    std::reverse(expected.begin(), expected.end());
    std::sort(expected.begin(), expected.end());
    const sys::MenuHandle menu = GetLibraryWindowRecord(slot)->labelsMenu;
    SplitMenu split;
    ReadPart(menu, 3, split);
    EXPECT_EQ(split.labels, expected);
    EXPECT_EQ(split.parts, 2);
    EXPECT_LE(split.tallest, perColumn);
    EXPECT_EQ(sys::GetMenuItemCount(menu), perColumn);

    // The last label sits in the innermost part; checking it filters.
    SetCurrentDocument(slot);
    const std::uint16_t last = IdOfEntry(1);  // "L<entries>"
    ChooseLabelsMenuEntry(slot, last);
    EXPECT_TRUE(Checked(slot, last));
    EXPECT_EQ(ShownCountOf(GetLibraryWindowRecord(slot)->stateWord), 1);

    // A label leaving rebuilds the menu: still sorted, still split, the
    // check kept from the entries.
    SetEntryLabel(slot, 2, "");
    expected.erase(std::find(expected.begin(), expected.end(), "L" + std::to_string(entries - 1)));
    split = {};
    ReadPart(menu, 3, split);
    EXPECT_EQ(split.labels, expected);
    EXPECT_TRUE(Checked(slot, last));
    // Short enough again: no part is left.
    for (std::int16_t e = 3; e <= entries; e++) SetEntryLabel(slot, e, "");
    split = {};
    ReadPart(menu, 3, split);
    EXPECT_EQ(split.parts, 0);
    EXPECT_EQ(split.labels, std::vector<std::string>{"L" + std::to_string(entries)});
}

}  // namespace

// The library pane of Edit Color in the real program, on a fixture library
// of eight pages of seven inks named 180 to 234 (the last place empty): the
// grid follows the keys and type-ahead, a typed entry is found, and the
// chosen entry names the colour and becomes its value. A picture of the
// pane is kept beside the test output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_libraries.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "colour/colour_swatches.h"
#include "colour/colour_tagged.h"
#include "model/document.h"
#include "colour/swatch_grid.h"
#include "colour/value_conversion.h"
#include "platform/graphics_device.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "scripted_program.h"
#include "shell/colors_dialog.h"
#include "shell/colors_palette.h"
#include "system/controls/control_messages.h"
#include "system/controls/image_list.h"
#include "system/display/png_writer.h"
#include "system/window/messages.h"
#include "tests/colour/library_fixtures.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"
#include "ui/tab_control.h"

namespace e2e {
namespace {

constexpr FourCharCode kLibrary = MakeFourCharCode("PnCo");

class ColourLibraryPaneTest : public ScriptedProgramTest {
protected:
    static std::uint32_t Dialog() {
        const ColorsDialogState* s = GetColorsDialogState();
        return s ? s->dialogWindow : 0;
    }
    static void Press(std::uint32_t window, std::int32_t item) {
        const sys::WindowHandle w = GetFrameworkSystemWindow(window);
        sys::SendWindowMessage(w, sys::kMessageCommand, sys::MakeLong(item, sys::kButtonClicked), sys::GetDialogItem(w, item));
    }
    static std::string Value(ColorId id) {
        FourCharCode model = 0;
        char value[kColorValueSize] = {};
        GetColorValue(GetColorsDialogState()->editList, id, 1, &model, value);
        return model == kLibrary ? value : std::string("not the library: ") + value;
    }
    static std::string Text(std::uint32_t window, std::int32_t item) {
        return sys::GetWindowText(sys::GetDialogItem(GetFrameworkSystemWindow(window), item));
    }
    static void AddLibrary() {
        char pattern[] = "/tmp/vennar-library-pane-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        const std::string path = folder_ + "/fixture.clb";
        ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
        ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &file_), kResourceOk);
        library_fixtures::AddLegacyLibrary(3, 8, 7, /*emptyLast=*/true);
        ASSERT_TRUE(RegisterColorLibraries());
        ASSERT_TRUE(IsColorModelRegistered(kLibrary));
    }
    static void RemoveLibrary() {
        ShutDownColorLibraries();
        CloseResourceFile(file_);
        std::filesystem::remove_all(folder_);
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    }
    static void EditColour(ColorId colour) {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        std::int32_t count = 0;
        GetListRowCount(kColorsListItem, &count);
        for (std::int32_t r = 0; r < count; ++r) {
            ColorRowKey key{};
            GetListRowData(kColorsListItem, r, sizeof key, &key, nullptr);
            if (key.colorId == colour) SelectListRow(kColorsListItem, r);
        }
        NotifyItemHit(kColorsListItem, kHitSelectionChanged, 0, nullptr);
        PopCurrentWindow();
        Press(Dialog(), kColorsEditButton);
    }
    static inline std::string folder_;
    static inline std::int16_t file_ = 0;
    static GridSelection Selection(std::uint32_t pane) {
        GridSelection s{};
        EXPECT_EQ(PushCurrentWindow(pane), kFrameworkOk);
        GetGridSelection(4, &s);
        PopCurrentWindow();
        return s;
    }
};

TEST_F(ColourLibraryPaneTest, TheGridAndTheFieldChooseTheEntry) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId colour;
    static std::uint32_t edit, pane;
    steps.push_back([] {
        AddLibrary();
        const Handle list = CurrentDocument->colorList;
        colour = AddNewColor(list);
        SetColorName(list, colour, 0, "Plain");
        const std::uint16_t red[3] = {65535, 0, 0};
        char value[kColorValueSize] = {};
        ASSERT_TRUE(EncodeModelValueString(MakeFourCharCode("ZRGB"), red, value));
        SetColorValue(list, colour, 1, MakeFourCharCode("ZRGB"), value);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] { EditColour(colour); });
    steps.push_back([] {
        edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        std::int32_t rows = 0, row = -1;
        GetListRowCount(4, &rows);
        for (std::int32_t r = 0; r < rows; ++r) {
            std::int32_t code = 0;
            GetListRowValue(4, r, &code);
            if (static_cast<FourCharCode>(code) == kLibrary) row = r;
        }
        ASSERT_GT(row, 0) << "the library's row follows the colour spaces and Multi-Ink";
        SelectListRow(4, row);
        NotifyItemHit(4, 0, 0, nullptr);
        std::int32_t page = -1;
        GetCurrentTabPage(14, &page, &pane);
        PopCurrentWindow();
        ASSERT_EQ(page, 2) << "the library page";
        ASSERT_NE(pane, 0u);
        const GridSelection s = Selection(pane);
        EXPECT_EQ(static_cast<FourCharCode>(s.model), kLibrary);
        EXPECT_EQ(s.pages, 8);
        EXPECT_EQ(s.perPage, 7);
        EXPECT_EQ(s.page, -1) << "an RGB colour has no entry to select";
        EXPECT_EQ(Value(colour).rfind("not the library", 0), 0u) << "showing the library changes nothing";

        const sys::WindowHandle grid = sys::GetDialogItem(GetFrameworkSystemWindow(pane), 4);
        ASSERT_NE(grid, sys::WindowHandle{});
        sys::SetFocusWindow(grid);
        sys::SendWindowMessage(grid, sys::kMessageKeyDown, sys::kKeyHome);
        EXPECT_EQ(Value(colour), "NAM=180") << "a key that moves the selection chooses the entry";
        EXPECT_EQ(Text(edit, 3), "Ink 180 C") << "the colour takes the entry's long name";
        EXPECT_EQ(Text(pane, 2), "180") << "the field shows its short name";

        for (char c : std::string("185")) sys::SendWindowMessage(grid, sys::kMessageChar, static_cast<sys::WParam>(c));
        GridSelection found = Selection(pane);
        EXPECT_EQ(found.page, 0);
        EXPECT_EQ(found.entry, 5);
        EXPECT_EQ(Value(colour), "NAM=185") << "\"1\", \"8\" and \"5\" typed at once find 185";

        sys::SendWindowMessage(grid, sys::kMessageKeyDown, sys::kKeyEnd);
        found = Selection(pane);
        EXPECT_EQ(found.page, 7);
        EXPECT_EQ(found.entry, 5) << "End: the last entry there is (the last place is empty)";
        EXPECT_EQ(found.first, 5);
        EXPECT_EQ(Value(colour), "NAM=234");
        sys::SendWindowMessage(grid, sys::kMessageKeyDown, sys::kKeyPrior);
        found = Selection(pane);
        EXPECT_EQ(found.page, 4);
        EXPECT_EQ(found.first, 2);

        // Dragged 21 pixels past the right edge: two pages on (one for
        // every 8 pixels), the selection to the cell under the pointer.
        {
            const sys::Rect r = sys::GetClientRect(grid);
            const int column = r.Width() / 3, cell = (r.Height() - kGridScrollBarHeight) / 7;
            const sys::WindowHandle was = sys::SetCaptureWindow(grid);
            const GridSelection before = Selection(pane);
            const int x = 3 * column + 20, y = cell + cell / 2;
            sys::SendWindowMessage(grid, sys::kMessageMouseMove, 0, sys::MakeLong(x, y));
            sys::SetCaptureWindow(was);
            const GridSelection after = Selection(pane);
            EXPECT_EQ(after.first, before.first + 2);
            EXPECT_EQ(after.page, after.first + 2);
            EXPECT_EQ(after.entry, 1);
            sys::SendWindowMessage(grid, sys::kMessageKeyDown, sys::kKeyPrior);
        }

        // An entry typed into the field and left.
        const sys::WindowHandle field = sys::GetDialogItem(GetFrameworkSystemWindow(pane), 2);
        sys::SetFocusWindow(field);
        sys::SetWindowText(field, "200");
        sys::SendWindowMessage(field, sys::kEditSetModify, 1);
        sys::SetFocusWindow(grid);
        found = Selection(pane);
        EXPECT_EQ(found.page, 2);
        EXPECT_EQ(found.entry, 6);
        EXPECT_EQ(found.first, 1) << "the entry's page is shown second";
        EXPECT_EQ(Value(colour), "NAM=200");
        EXPECT_EQ(Text(edit, 3), "Ink 200 C");
        // Text no entry has leaves everything as it is.
        sys::SetFocusWindow(field);
        sys::SetWindowText(field, "999");
        sys::SendWindowMessage(field, sys::kEditSetModify, 1);
        sys::SetFocusWindow(grid);
        EXPECT_EQ(Selection(pane).entry, 6);
        EXPECT_EQ(Value(colour), "NAM=200");

        const sys::WindowHandle w = GetFrameworkSystemWindow(edit);
        sys::UpdateWindow(w);
        const std::filesystem::path out = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "colors_dialog";
        std::filesystem::create_directories(out);
        EXPECT_TRUE(sys::SaveWindowAsPng(w, (out / "edit_color_library.png").string()));
        Press(edit, 1);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        EXPECT_EQ(GetColorsDialogState()->editWindow, 0u);
        EXPECT_EQ(Value(colour), "NAM=200") << "OK keeps the library colour";
        char name[64] = {};
        GetColorName(GetColorsDialogState()->editList, colour, 0, sizeof name, name);
        EXPECT_STREQ(name, "Ink 200 C");
        Press(Dialog(), kColorsCancelButton);
    });
    steps.push_back(RemoveLibrary);
    RunScript(steps);
}

// A Multi-Ink colour of one library ink at full shade shows that ink's
// value, and the library page's field its entry.
TEST_F(ColourLibraryPaneTest, AMixOfOneLibraryInkShowsItsEntry) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId ink, mix;
    steps.push_back([] {
        AddLibrary();
        const Handle list = CurrentDocument->colorList;
        ink = AddNewColor(list);
        SetColorName(list, ink, 0, "Ink 185 C");
        SetColorValue(list, ink, 1, kLibrary, "NAM=185");
        SetColorAttribute(list, ink, 1, 1);
        mix = AddNewColor(list);
        SetColorName(list, mix, 0, "Mix");
        SetColorKind(list, mix, kColorKindMultiInk);
        MultiInkComponent component{};
        component.color = mix;
        component.ink = ink;
        component.shade = 0x10000;
        ASSERT_NE(AddMultiInkComponent(list, &component), 0);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] { EditColour(mix); });
    steps.push_back([] {
        const ColorsDialogState* s = GetColorsDialogState();
        ASSERT_NE(s->editWindow, 0u);
        EXPECT_EQ(s->committedModel, kLibrary);
        EXPECT_STREQ(s->committedValue, "NAM=185");
        const std::uint32_t edit = s->editWindow;
        std::uint32_t multi = 0, library = 0;
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        GetTabPageWindow(14, 0, &multi);
        GetTabPageWindow(14, 2, &library);
        PopCurrentWindow();
        ASSERT_NE(multi, 0u);
        ASSERT_NE(library, 0u);
        // The shade set again: the display model is worked out anew.
        ASSERT_EQ(PushCurrentWindow(multi), kFrameworkOk);
        std::int32_t rows = 0, row = -1;
        GetListRowCount(1, &rows);
        for (std::int32_t r = 0; r < rows; ++r) {
            std::uint16_t data[7] = {};
            GetListRowData(1, r, sizeof data, data, nullptr);
            if (data[0] == ink) row = r;
        }
        ASSERT_GE(row, 0) << "the library ink is one of the spot colours offered";
        SelectListRow(1, row);
        NotifyItemHit(6, kHitPopupMenuChoice, 10, nullptr);
        PopCurrentWindow();
        EXPECT_EQ(Text(library, 2), "185") << "the library page's field holds the entry";
        Press(edit, 2);
    });
    steps.push_back([] { Press(Dialog(), kColorsCancelButton); });
    steps.push_back(RemoveLibrary);
    RunScript(steps);
}

// On a screen that works through a palette each swatch is drawn by an entry
// of the grid's own palette holding its colour; the palette goes with the dialog.
TEST_F(ColourLibraryPaneTest, APaletteScreenDrawsSwatchesByTheGridsPalette) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId colour;
    steps.push_back([] {
        AddLibrary();
        SetSimulatedScreenFormat(8, true);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        const Handle list = CurrentDocument->colorList;
        colour = AddNewColor(list);
        SetColorName(list, colour, 0, "Ink 185 C");
        SetColorValue(list, colour, 1, kLibrary, "NAM=185");
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] { EditColour(colour); });
    steps.push_back([] {
        const ColorsDialogState* s = GetColorsDialogState();
        ASSERT_NE(s->editWindow, 0u);
        const std::uint32_t edit = s->editWindow;
        std::uint32_t pane = 0;
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        GetTabPageWindow(14, 2, &pane);
        PopCurrentWindow();
        const GridSelection shown = Selection(pane);
        EXPECT_EQ(shown.page, 0);
        EXPECT_EQ(shown.entry, 5) << "the colour's entry is selected";
        const Handle palette = GetGridPalette();
        ASSERT_NE(palette, kNoHandle);
        EXPECT_TRUE(IsGridPaletteInstalled());
        ASSERT_EQ(PushCurrentWindow(pane), kFrameworkOk);
        DrawSwatchGrid(4, true);
        PopCurrentWindow();
        // Entry 187 is page 1, row 0 of seven: palette entry (1 * 7 + 0) mod 30.
        char rgbText[kColorValueSize] = {};
        ASSERT_EQ(ConvertColorValue(kLibrary, "NAM=187", 0, 65535, 0, MakeFourCharCode("ZRGB"), 0, rgbText), 1);
        std::uint16_t want[4] = {};
        ASSERT_TRUE(DecodeModelValueString(MakeFourCharCode("ZRGB"), rgbText, want));
        std::uint16_t got[3] = {};
        CopySwatchPaletteColors(palette, 7, 1, got);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(got[c], want[c]) << c;
        EXPECT_NE(GetSwatchPaletteIndex(palette, 7), kNoPaletteEntry);
        Press(edit, 2);
    });
    steps.push_back([] {
        EXPECT_EQ(GetGridPalette(), kNoHandle) << "the palette ends with the dialog";
        EXPECT_FALSE(IsGridPaletteInstalled());
        Press(Dialog(), kColorsCancelButton);
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    });
    steps.push_back(RemoveLibrary);
    RunScript(steps);
}

// The pane's button 6 carries its icon and is hidden from the pane's opening.
TEST_F(ColourLibraryPaneTest, TheIconButtonIsHidden) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { DispatchMenuCommand(kCommandColorsDialog); });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        Press(Dialog(), kColorsNewButton);
    });
    steps.push_back([] {
        const std::uint32_t edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        std::uint32_t pane = 0;
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        GetTabPageWindow(14, 2, &pane);
        PopCurrentWindow();
        const sys::WindowHandle button = sys::GetDialogItem(GetFrameworkSystemWindow(pane), 6);
        ASSERT_NE(button, sys::WindowHandle{});
        EXPECT_FALSE(sys::GetWindowStyle(button) & sys::kStyleVisible);
        const auto icon = static_cast<sys::IconHandle>(
            sys::SendWindowMessage(button, sys::kButtonGetImage, sys::kImageIcon, 0));
        std::int32_t w = 0, h = 0;
        EXPECT_TRUE(icon != 0 && sys::GetIconSize(icon, &w, &h)) << "icon 8633";
        EXPECT_EQ(w, 16);
        Press(edit, 2);
    });
    steps.push_back([] { Press(Dialog(), kColorsCancelButton); });
    RunScript(steps);
}

// OK with the focus in the entry field takes what was typed there, and only
// that: a field that was not typed in leaves the colour and its own name.
TEST_F(ColourLibraryPaneTest, OkTakesTheFieldOnlyWhenTypedIn) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId colour;
    static bool typed = false;
    for (const bool typing : {false, true}) {
        steps.push_back([typing] {
            typed = typing;
            if (!typing) AddLibrary();
            const Handle list = CurrentDocument->colorList;
            colour = AddNewColor(list);
            SetColorName(list, colour, 0, typing ? "Typed Green" : "My Green");
            SetColorValue(list, colour, 1, kLibrary, "NAM=185");
            DispatchMenuCommand(kCommandColorsDialog);
        });
        steps.push_back([] { EditColour(colour); });
        steps.push_back([] {
            const std::uint32_t edit = GetColorsDialogState()->editWindow;
            ASSERT_NE(edit, 0u);
            std::uint32_t pane = 0;
            ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
            GetTabPageWindow(14, 2, &pane);
            PopCurrentWindow();
            const sys::WindowHandle field = sys::GetDialogItem(GetFrameworkSystemWindow(pane), 2);
            ASSERT_NE(field, sys::WindowHandle{});
            sys::SetFocusWindow(field);
            EXPECT_EQ(Text(pane, 2), "185");
            if (typed) {
                sys::SetWindowText(field, "200");
                sys::SendWindowMessage(field, sys::kEditSetModify, 1);
            }
            Press(edit, 1);
        });
        steps.push_back([] {
            ASSERT_NE(Dialog(), 0u);
            ASSERT_EQ(GetColorsDialogState()->editWindow, 0u) << "OK closed Edit Color";
            char name[64] = {};
            GetColorName(GetColorsDialogState()->editList, colour, 0, sizeof name, name);
            if (typed) {
                EXPECT_EQ(Value(colour), "NAM=200") << "the typed entry, confirmed at once";
                EXPECT_STREQ(name, "Ink 200 C");
            } else {
                EXPECT_EQ(Value(colour), "NAM=185");
                EXPECT_STREQ(name, "My Green") << "an untouched field renames nothing";
            }
            Press(Dialog(), kColorsCancelButton);
        });
    }
    steps.push_back(RemoveLibrary);
    RunScript(steps);
}

// Each drawing after a move of the selection or the pages (the columns that
// stay are moved, only the rest drawn) leaves the grid as a full drawing does.
TEST_F(ColourLibraryPaneTest, AMovedGridLooksAsWhenDrawnInFull) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId colour;
    steps.push_back([] {
        AddLibrary();
        const Handle list = CurrentDocument->colorList;
        colour = AddNewColor(list);
        SetColorName(list, colour, 0, "Ink 185 C");
        SetColorValue(list, colour, 1, kLibrary, "NAM=185");
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] { EditColour(colour); });
    steps.push_back([] {
        const std::uint32_t edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        std::uint32_t pane = 0;
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        GetTabPageWindow(14, 2, &pane);
        SelectTabPage(14, 2);
        PopCurrentWindow();
        ASSERT_NE(pane, 0u);
        const sys::WindowHandle grid = sys::GetDialogItem(GetFrameworkSystemWindow(pane), 4);
        ASSERT_NE(grid, sys::WindowHandle{});
        const auto pixels = [pane] {
            std::vector<sys::ColorRef> out;
            EXPECT_EQ(PushCurrentWindow(pane), kFrameworkOk);
            sys::Rect r{};
            GetItemLocalRect(4, &r);
            sys::DeviceContext dc = 0;
            if (BeginControlDrawing(4) == 0 && GetControlDrawingDC(4, &dc) == 0 && dc)
                for (int y = r.top; y < r.bottom - kGridScrollBarHeight; ++y)
                    for (int x = r.left; x < r.right; ++x) out.push_back(sys::GetPixelColor(dc, x, y) & 0xFFFFFF);
            EndControlDrawing(4);
            PopCurrentWindow();
            return out;
        };
        const auto full = [pane] {
            ASSERT_EQ(PushCurrentWindow(pane), kFrameworkOk);
            DrawSwatchGrid(4, true);
            PopCurrentWindow();
        };
        const auto first = [pane](std::int32_t page) {
            ASSERT_EQ(PushCurrentWindow(pane), kFrameworkOk);
            SetGridFirstPage(4, page, true);
            PopCurrentWindow();
        };
        const auto key = [grid](std::intptr_t k) { sys::SendWindowMessage(grid, sys::kMessageKeyDown, k); };
        const std::pair<const char*, std::function<void()>> moves[] = {
            {"Right to the second page", [&] { key(sys::kKeyRight); }},
            {"Right past the third visible page", [&] { key(sys::kKeyRight); key(sys::kKeyRight); }},
            {"two pages on", [&] { first(3); }},
            {"one page back", [&] { first(2); }},
            {"two pages back", [&] { first(0); }},
            {"one page on", [&] { first(1); }},
            {"Down over a page's end", [&] { for (int i = 0; i < 7; ++i) key(sys::kKeyDown); }},
            {"Left past the first visible page", [&] { for (int i = 0; i < 3; ++i) key(sys::kKeyLeft); }},
        };
        full();
        for (const auto& [what, move] : moves) {
            move();
            const auto moved = pixels();
            full();
            const auto drawn = pixels();
            ASSERT_FALSE(drawn.empty());
            ASSERT_EQ(moved.size(), drawn.size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < moved.size(); ++i) differ += moved[i] != drawn[i];
            EXPECT_EQ(differ, 0u) << what << ", first page " << Selection(pane).first;
        }
        Press(edit, 2);
    });
    steps.push_back([] { Press(Dialog(), kColorsCancelButton); });
    steps.push_back(RemoveLibrary);
    RunScript(steps);
}

}  // namespace
}  // namespace e2e

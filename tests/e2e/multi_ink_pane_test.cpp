// The Multi-Ink pane of Edit Color in the real program: the inks of the
// process ink set and the list's spot colours (never the default colours
// nor the colour itself) with their shades; a shade chosen from the Shade
// menu adds, changes or removes the selected inks' components; switching
// the set away from inks in the mix asks first. A picture of the pane is
// kept beside the test output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "colour/colour_copy.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "colour/colour_swatches.h"
#include "colour/colour_tagged.h"
#include "model/document.h"
#include "scripted_program.h"
#include "shell/colors_dialog.h"
#include "shell/colors_palette.h"
#include "shell/multi_ink_pane.h"
#include "system/display/png_writer.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "ui/alert_answers.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/tab_control.h"

namespace e2e {
namespace {

std::vector<std::string> gAlerts;
std::int16_t gAnswer = kAlertButtonOk;
std::int16_t Answer(const AlertQuestion& question) {
    gAlerts.emplace_back(question.text ? question.text : "");
    return gAnswer;
}

class MultiInkPaneTest : public ScriptedProgramTest {
protected:
    static std::uint32_t Dialog() {
        const ColorsDialogState* s = GetColorsDialogState();
        return s ? s->dialogWindow : 0;
    }
    static void Press(std::uint32_t window, std::int32_t item) {
        const sys::WindowHandle w = GetFrameworkSystemWindow(window);
        sys::SendWindowMessage(w, sys::kMessageCommand, sys::MakeLong(item, sys::kButtonClicked), sys::GetDialogItem(w, item));
    }
    // The rows of the ink list: ink and shade text.
    static std::vector<std::pair<ColorId, std::string>> Rows() {
        std::vector<std::pair<ColorId, std::string>> rows;
        std::int32_t count = 0;
        GetListRowCount(1, &count);
        for (std::int32_t r = 0; r < count; ++r) {
            InkRowData data{};
            GetListRowData(1, r, sizeof data, &data, nullptr);
            char text[kListCellTextSize] = {};
            GetListCellText(1, r, 1, text);
            rows.emplace_back(data.ink, text);
        }
        return rows;
    }
    static std::int32_t RowOf(ColorId ink) {
        const auto rows = Rows();
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r].first == ink) return static_cast<std::int32_t>(r);
        return -1;
    }
    static std::string ShadeText(ColorId ink) {
        const std::int32_t row = RowOf(ink);
        return row < 0 ? "no row" : Rows()[static_cast<std::size_t>(row)].second;
    }
    static void ChooseShade(ColorId ink, std::int32_t menuRow) {
        SelectListRow(1, RowOf(ink));
        NotifyItemHit(1, kHitSelectionChanged, 0, nullptr);
        NotifyItemHit(6, kHitPopupMenuChoice, menuRow, nullptr);
    }
    static std::uint32_t ShadeOf(ColorId colour, ColorId ink) {
        const Handle list = GetColorsDialogState()->editList;
        const std::uint16_t c = FindMultiInkComponent(list, colour, ink);
        MultiInkComponent component{};
        if (c == 0 || GetMultiInkComponent(list, c, &component) != 1) return 0xFFFFFFFF;
        return component.shade;
    }
};

TEST(MultiInkShadeMenu, AShadeBetweenTheTenthsShowsOther) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 0}, {6553, 1}, {19660, 3}, {21627, 11}, {65535, 10}, {0x10000, 10}, {6553 * 5 + 16, 5}, {6553 * 5 + 17, 11}};
    for (auto [shade, row] : cases) EXPECT_EQ(ShadeMenuRow(shade), row) << shade;
}

TEST_F(MultiInkPaneTest, ShadesMakeTheMixAndASwitchOfSetAsksFirst) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId sage, mix;
    static std::uint32_t edit, pane;
    static AlertAnswerHook previous;
    gAlerts.clear();
    previous = SetAlertAnswerHook(&Answer);
    steps.push_back([] {
        const Handle list = CurrentDocument->colorList;
        sage = AddNewColor(list);
        SetColorName(list, sage, 0, "Sage");
        const std::uint16_t green[3] = {20000, 40000, 20000};
        char value[kColorValueSize] = {};
        ASSERT_TRUE(EncodeModelValueString(MakeFourCharCode("ZRGB"), green, value));
        SetColorValue(list, sage, 1, MakeFourCharCode("ZRGB"), value);
        SetColorAttribute(list, sage, 1, 1);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        Press(Dialog(), kColorsNewButton);
    });
    steps.push_back([] {
        edit = GetColorsDialogState()->editWindow;
        mix = GetColorsDialogState()->colorId;
        ASSERT_NE(edit, 0u);
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        SetFieldValue(3, "Mix", 0);
        std::int32_t models = 0, multi = -1;
        GetListRowCount(4, &models);
        for (std::int32_t r = 0; r < models; ++r) {
            std::int32_t code = -1;
            GetListRowValue(4, r, &code);
            if (code == 0) multi = r;
        }
        ASSERT_GE(multi, 0);
        SelectListRow(4, multi);
        NotifyItemHit(4, 0, 0, nullptr);
        std::int32_t page = -1;
        GetCurrentTabPage(14, &page, &pane);
        PopCurrentWindow();
        ASSERT_EQ(page, 0) << "the Multi-Ink page";
        const Handle list = GetColorsDialogState()->editList;
        EXPECT_EQ(GetColorKind(list, mix), kColorKindMultiInk);

        ASSERT_EQ(PushCurrentWindow(pane), kFrameworkOk);
        std::int32_t sets = 0;
        GetListRowCount(5, &sets);
        ASSERT_GE(sets, 2) << "CMYK and Hexachrome have process inks";
        std::int32_t setRow = -1, code = 0;
        GetListSelection(5, &setRow);
        GetListRowValue(5, setRow, &code);
        EXPECT_EQ(static_cast<FourCharCode>(code), MakeFourCharCode("ZCMK")) << "a new mix starts on the first set";
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 4u + 4u) << "four process inks, then Red, Green, Blue and Sage";
        for (std::size_t r = 0; r < 4; ++r) EXPECT_TRUE(GetColorAttribute(list, rows[r].first, 107)) << r;
        for (const auto& [ink, shade] : rows) {
            EXPECT_NE(ink, mix) << "never the colour itself";
            EXPECT_TRUE(ink > 8 || (ink >= 2 && ink <= 4)) << "never White, Black, C, M, Y nor Registration: " << ink;
            EXPECT_EQ(shade, "-");
        }
        std::int16_t state = 0;
        GetControlState(3, &state);
        EXPECT_EQ(state, kControlDisabled) << "no row selected: no shade to set";

        ChooseShade(sage, 0);
        EXPECT_EQ(CountMultiInkComponents(list, mix), 0) << "0% on an ink that is not in the mix changes nothing";
        GetControlState(3, &state);
        EXPECT_EQ(state, kControlEnabled);
        ChooseShade(sage, 1);
        EXPECT_EQ(ShadeOf(mix, sage), 6553u);
        EXPECT_EQ(ShadeText(sage), "10%");
        ChooseShade(sage, 0);
        EXPECT_EQ(ShadeOf(mix, sage), 0xFFFFFFFFu) << "0% takes the ink out";
        EXPECT_EQ(ShadeText(sage), "-");
        ChooseShade(sage, 5);
        EXPECT_EQ(ShadeOf(mix, sage), 32767u);

        // The Shade header opens the menu; Down three times and Return is 20%.
        const ColorId cyan = rows[0].first;
        SelectListRow(1, RowOf(cyan));
        NotifyItemHit(1, kHitSelectionChanged, 0, nullptr);
        sys::InjectKeyStroke(sys::kKeyDown);
        sys::InjectKeyStroke(sys::kKeyDown);
        sys::InjectKeyStroke(sys::kKeyDown);
        sys::InjectKeyStroke(sys::kKeyReturn);
        NotifyItemHit(3, 0, 0, nullptr);
        EXPECT_EQ(ShadeOf(mix, cyan), 13107u);
        EXPECT_EQ(ShadeText(cyan), "20%");
        // "Other.." asks for the shade, the field taking the keys: Escape
        // cancels, then 33 and Return sets 33%.
        sys::InjectKeyStroke(sys::kKeyEscape);
        NotifyItemHit(6, kHitPopupMenuChoice, 11, nullptr);
        EXPECT_EQ(ShadeOf(mix, cyan), 13107u) << "a cancelled custom shade changes nothing";
        sys::InjectKeyStroke('3');
        sys::InjectKeyStroke('3');
        sys::InjectKeyStroke(sys::kKeyReturn);
        NotifyItemHit(6, kHitPopupMenuChoice, 11, nullptr);
        EXPECT_NEAR(ShadeOf(mix, cyan), 21627u, 1u);
        EXPECT_EQ(ShadeText(cyan), "33%");
        ChooseShade(cyan, 2);
        ASSERT_EQ(ShadeOf(mix, cyan), 13107u);
        PopCurrentWindow();
        const sys::WindowHandle w = GetFrameworkSystemWindow(edit);
        sys::UpdateWindow(w);
        const std::filesystem::path out = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "colors_dialog";
        std::filesystem::create_directories(out);
        EXPECT_TRUE(sys::SaveWindowAsPng(w, (out / "edit_color_multi_ink.png").string()));

        // Another set, with cyan in the mix: asked first; Cancel keeps all.
        ASSERT_EQ(PushCurrentWindow(pane), kFrameworkOk);
        std::int32_t other = -1;
        for (std::int32_t r = 0; r < sets; ++r)
            if (r != setRow) other = r;
        gAnswer = kAlertButtonCancel;
        gAlerts.clear();
        SelectListRow(5, other);
        NotifyItemHit(5, 0, 0, nullptr);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_NE(gAlerts[0].find("You have selected one or more"), std::string::npos) << gAlerts[0];
        EXPECT_EQ(gAlerts[0].find('^'), std::string::npos) << gAlerts[0];
        GetListSelection(5, &code);
        EXPECT_EQ(code, setRow) << "Cancel selects the previous set again";
        EXPECT_EQ(ShadeOf(mix, cyan), 13107u);
        gAnswer = kAlertButtonOk;
        SelectListRow(5, other);
        NotifyItemHit(5, 0, 0, nullptr);
        EXPECT_EQ(ShadeOf(mix, cyan), 0xFFFFFFFFu) << "OK takes the other set's inks out";
        EXPECT_EQ(ShadeOf(mix, sage), 32767u) << "spot colours stay";
        EXPECT_EQ(RowOf(cyan), -1) << "the list shows the new set's inks";
        PopCurrentWindow();
        Press(edit, 1);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        EXPECT_EQ(GetColorsDialogState()->editWindow, 0u);
        const Handle list = GetColorsDialogState()->editList;
        const ColorId kept = FindColorByName(list, "Mix", 0);
        ASSERT_EQ(kept & 0x8000, 0);
        EXPECT_EQ(GetColorKind(list, kept), kColorKindMultiInk);
        EXPECT_EQ(ShadeOf(kept, sage), 32767u);
        Press(Dialog(), kColorsCancelButton);
        SetAlertAnswerHook(previous);
    });
    steps.push_back([] {
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
}

// A mix of inks of two sets opens on the set of its first ink without a
// question: only a set the user chooses asks.
TEST_F(MultiInkPaneTest, OpeningAMixOfTwoSetsAsksNothing) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId mix;
    static AlertAnswerHook previous;
    gAlerts.clear();
    gAnswer = kAlertButtonCancel;
    previous = SetAlertAnswerHook(&Answer);
    steps.push_back([] {
        const Handle list = CurrentDocument->colorList;
        const ColorId hexa = FindProcessInkColor(list, MakeFourCharCode("PnHx"), 0, kFindProcessInkCreate);
        const ColorId cyan = FindProcessInkColor(list, MakeFourCharCode("ZCMK"), 0, kFindProcessInkCreate);
        ASSERT_EQ(hexa & 0x8000, 0);
        ASSERT_EQ(cyan & 0x8000, 0);
        mix = AddNewColor(list);
        SetColorName(list, mix, 0, "Mix");
        SetColorKind(list, mix, kColorKindMultiInk);
        for (ColorId ink : {hexa, cyan}) {
            MultiInkComponent component{};
            component.color = mix;
            component.ink = ink;
            component.shade = 0x8000;
            ASSERT_NE(AddMultiInkComponent(list, &component), 0);
        }
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        std::int32_t count = 0;
        GetListRowCount(kColorsListItem, &count);
        for (std::int32_t r = 0; r < count; ++r) {
            ColorRowKey key{};
            GetListRowData(kColorsListItem, r, sizeof key, &key, nullptr);
            if (key.colorId == mix) SelectListRow(kColorsListItem, r);
        }
        PopCurrentWindow();
        Press(Dialog(), kColorsEditButton);
    });
    steps.push_back([] {
        const std::uint32_t edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
        std::uint32_t pane = 0;
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        GetTabPageWindow(14, 0, &pane);
        PopCurrentWindow();
        ASSERT_EQ(PushCurrentWindow(pane), kFrameworkOk);
        std::int32_t row = -1, code = 0;
        GetListSelection(5, &row);
        GetListRowValue(5, row, &code);
        PopCurrentWindow();
        EXPECT_EQ(static_cast<FourCharCode>(code), MakeFourCharCode("PnHx")) << "the set of the first ink";
        EXPECT_EQ(CountMultiInkComponents(GetColorsDialogState()->editList, mix), 2);
        Press(edit, 2);
    });
    steps.push_back([] {
        Press(Dialog(), kColorsCancelButton);
        SetAlertAnswerHook(previous);
        gAnswer = kAlertButtonOk;
    });
    steps.push_back([] {
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
}

// A module's model with process inks that gives no name of its own is
// shown by its code, in reading order, in the Model pop-up and among the
// process ink sets.
std::int32_t NamelessInkModel(ColorModelRequest* request) {
    if (request->handled) return request->result;
    switch (request->operation) {
        case 400: request->result = 1; break;
        case 6: request->result = static_cast<std::int32_t>(MakeFourCharCode("Spac")); break;
        default: return 0;
    }
    request->handled = 1;
    return request->result;
}

TEST_F(MultiInkPaneTest, AModelWithoutANameShowsItsCode) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static std::uint32_t edit;
    steps.push_back([] {
        ASSERT_EQ(RegisterColorModelHandler(MakeFourCharCode("Tsk1"), NamelessInkModel), 1);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        Press(Dialog(), kColorsNewButton);
    });
    steps.push_back([] {
        edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        const auto texts = [](std::int32_t item) {
            std::vector<std::string> out;
            std::int32_t rows = 0;
            GetListRowCount(item, &rows);
            for (std::int32_t r = 0; r < rows; ++r) {
                char text[256] = {};
                GetListRowText(item, r, sizeof text, text, nullptr);
                out.emplace_back(text);
            }
            return out;
        };
        const auto has = [](const std::vector<std::string>& rows, const char* text) {
            return std::find(rows.begin(), rows.end(), text) != rows.end();
        };
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        const auto models = texts(4);
        std::uint32_t pane = 0;
        GetTabPageWindow(14, 0, &pane);
        PopCurrentWindow();
        EXPECT_TRUE(has(models, "Tsk1")) << "the Model pop-up";
        ASSERT_EQ(PushCurrentWindow(pane), kFrameworkOk);
        const auto sets = texts(5);
        PopCurrentWindow();
        EXPECT_TRUE(has(sets, "Tsk1")) << "the process ink sets";
        EXPECT_TRUE(has(sets, "CMYK"));
        Press(edit, 2);
    });
    steps.push_back([] { Press(Dialog(), kColorsCancelButton); });
    steps.push_back([] {
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
}

// A spot colour that mixes use asks before it becomes a Multi-Ink colour
// itself: Cancel keeps it spot, its model and the mixes; OK takes it out of them.
TEST_F(MultiInkPaneTest, ASpotInkOfMixesAsksBeforeItBecomesAMix) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId sage, mixA, mixB;
    static AlertAnswerHook previous;
    gAlerts.clear();
    previous = SetAlertAnswerHook(&Answer);
    steps.push_back([] {
        const Handle list = CurrentDocument->colorList;
        sage = AddNewColor(list);
        SetColorName(list, sage, 0, "Sage");
        const std::uint16_t green[3] = {20000, 40000, 20000};
        char value[kColorValueSize] = {};
        ASSERT_TRUE(EncodeModelValueString(MakeFourCharCode("ZRGB"), green, value));
        SetColorValue(list, sage, 1, MakeFourCharCode("ZRGB"), value);
        SetColorAttribute(list, sage, 1, 1);
        for (ColorId* mix : {&mixA, &mixB}) {
            *mix = AddNewColor(list);
            SetColorName(list, *mix, 0, mix == &mixA ? "Mix A" : "Mix B");
            SetColorKind(list, *mix, kColorKindMultiInk);
            MultiInkComponent component{};
            component.color = *mix;
            component.ink = sage;
            component.shade = 0x8000;
            ASSERT_NE(AddMultiInkComponent(list, &component), 0);
        }
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        std::int32_t count = 0;
        GetListRowCount(kColorsListItem, &count);
        for (std::int32_t r = 0; r < count; ++r) {
            ColorRowKey key{};
            GetListRowData(kColorsListItem, r, sizeof key, &key, nullptr);
            if (key.colorId == sage) SelectListRow(kColorsListItem, r);
        }
        PopCurrentWindow();
        Press(Dialog(), kColorsEditButton);
    });
    steps.push_back([] {
        const std::uint32_t edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        std::int32_t rows = 0, multi = -1, before = -1;
        GetListRowCount(4, &rows);
        for (std::int32_t r = 0; r < rows; ++r) {
            std::int32_t code = -1;
            GetListRowValue(4, r, &code);
            if (code == 0) multi = r;
        }
        GetListSelection(4, &before);
        ASSERT_GE(multi, 0);
        ASSERT_NE(before, multi);
        const Handle list = GetColorsDialogState()->editList;
        gAnswer = kAlertButtonCancel;
        gAlerts.clear();
        SelectListRow(4, multi);
        NotifyItemHit(4, 0, 0, nullptr);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0].rfind("This color is part of the Multi-Ink definition of other colors, including 'Mix ", 0), 0u)
            << gAlerts[0];
        std::int32_t now = -1;
        GetListSelection(4, &now);
        EXPECT_EQ(now, before) << "Cancel: the Model pop-up stays on its row";
        EXPECT_EQ(GetColorKind(list, sage), kColorKindModel);
        EXPECT_NE(GetColorAttribute(list, sage, 1), 0u) << "Cancel keeps it spot";
        std::int16_t spot = 0;
        GetCheckBoxValue(5, &spot);
        EXPECT_EQ(spot, 1);
        EXPECT_EQ(CountMultiInkComponents(list, mixA), 1);
        EXPECT_EQ(CountMultiInkComponents(list, mixB), 1);

        gAnswer = kAlertButtonOk;
        SelectListRow(4, multi);
        NotifyItemHit(4, 0, 0, nullptr);
        EXPECT_EQ(GetColorKind(list, sage), kColorKindMultiInk);
        EXPECT_EQ(GetColorAttribute(list, sage, 1), 0u);
        EXPECT_EQ(CountMultiInkComponents(list, mixA), 0) << "OK takes it out of the mixes";
        EXPECT_EQ(CountMultiInkComponents(list, mixB), 0);
        PopCurrentWindow();
        Press(edit, 2);
    });
    steps.push_back([] {
        Press(Dialog(), kColorsCancelButton);
        SetAlertAnswerHook(previous);
    });
    steps.push_back([] {
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
}

}  // namespace
}  // namespace e2e

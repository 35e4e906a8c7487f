// Edit > Colors in the real program: the dialog lists the document's
// colours and enables what each may do; deleted colours are replaced only
// at Save, chains of replacements resolving to their last colour (Black
// where a deleted colour has none); Cancel leaves the list as it was; a
// colour only a tool default uses asks for its replacement. Pictures of
// the windows are kept beside the test output.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_swatches.h"
#include "colour/colour_tagged.h"
#include "colour/colour_wheel.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "pictures/picture_box.h"
#include "platform/graphics_device.h"
#include "scripted_program.h"
#include "shell/colors_dialog.h"
#include "shell/colors_palette.h"
#include "shell/colour_space_pane.h"
#include "shell/tool_defaults.h"
#include "system/controls/control_messages.h"
#include "system/display/png_writer.h"
#include "ui/alert_answers.h"
#include "ui/pending_error.h"
#include "ui/framework.h"
#include "platform/memory.h"
#include "ui/control_handlers.h"
#include "ui/event_polling.h"
#include "ui/list_control.h"
#include "ui/tab_control.h"
#include "colour/colour_models.h"

namespace e2e {
namespace {

std::string OutputPath(const std::string& name) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "colors_dialog";
    fs::create_directories(folder);
    return (folder / name).string();
}

class ColorsDialogTest : public ScriptedProgramTest {
protected:
    static ItemRecord* AddBox(ColorId background) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        item->geometry.box = {page.top + IntToFixed(72), page.left + IntToFixed(72), page.top + IntToFixed(144),
                              page.left + IntToFixed(144)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        item->backgroundColor = background;
        RelinkItemAfter(item, spread);
        return item;
    }
    static ColorId Named(const char* name) {
        const Handle list = CurrentDocument->colorList;
        const ColorId id = AddNewColor(list);
        EXPECT_EQ(SetColorName(list, id, 0, name), 1);
        return id;
    }
    static std::uint32_t Dialog() {
        const ColorsDialogState* s = GetColorsDialogState();
        return s ? s->dialogWindow : 0;
    }
    static void Press(std::uint32_t window, std::int32_t item) {
        const sys::WindowHandle w = GetFrameworkSystemWindow(window);
        sys::SendWindowMessage(w, sys::kMessageCommand, sys::MakeLong(item, sys::kButtonClicked), sys::GetDialogItem(w, item));
    }
    static std::int32_t RowOfColor(ColorId id) {
        std::int32_t count = 0;
        GetListRowCount(kColorsListItem, &count);
        for (std::int32_t r = 0; r < count; ++r) {
            ColorRowKey key{};
            GetListRowData(kColorsListItem, r, sizeof key, &key, nullptr);
            if (key.colorId == id) return r;
        }
        return -1;
    }
    // A click on the colour's row alone.
    static void Select(ColorId id) {
        SelectListRow(kColorsListItem, RowOfColor(id));
        NotifyItemHit(kColorsListItem, kHitSelectionChanged, 0, nullptr);
    }
    static std::int16_t ControlState(std::int32_t item) {
        std::int16_t state = 0;
        GetControlState(item, &state);
        return state;
    }
    static std::vector<std::uint8_t> Bytes(Handle h) {
        const auto* p = DerefHandleAs<std::uint8_t>(h);
        return std::vector<std::uint8_t>(p, p + GetHandleSize(h));
    }
    static void SavePicture(std::uint32_t window, const std::string& name) {
        const sys::WindowHandle w = GetFrameworkSystemWindow(window);
        sys::UpdateWindow(w);
        EXPECT_TRUE(sys::SaveWindowAsPng(w, OutputPath(name)));
    }
    static void Unmodified() {
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    }
};

TEST_F(ColorsDialogTest, ReplacementsResolveAtSaveAlongTheirChains) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    struct Ids {
        ColorId a, b, c, x, y;
        ItemRecord *first, *second;
    };
    static Ids ids;
    steps.push_back([] {
        ids.a = Named("Apricot");
        ids.b = Named("Brick");
        ids.c = Named("Cobalt");
        ids.x = Named("Xanadu");
        ids.y = Named("Yew");
        ids.first = AddBox(ids.a);
        ids.second = AddBox(ids.x);
        CurrentDocument->changeFlags = 0;
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u) << "the dialog is up";
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        EXPECT_EQ(sys::GetWindowText(GetFrameworkSystemWindow(Dialog())).rfind("Colors for ", 0), 0u);
        SavePicture(Dialog(), "colors.png");
        // The fixed colours: White can be neither edited nor deleted, Registration not duplicated.
        Select(kColorWhite);
        EXPECT_EQ(ControlState(kColorsEditButton), kControlDisabled);
        EXPECT_EQ(ControlState(kColorsDeleteButton), kControlDisabled);
        EXPECT_EQ(ControlState(kColorsEditTrapButton), kControlDisabled);
        Select(kColorRegistration);
        EXPECT_EQ(ControlState(kColorsDuplicateButton), kControlDisabled);
        Select(ids.a);
        for (std::int32_t item : {kColorsEditButton, kColorsDeleteButton, kColorsDuplicateButton, kColorsEditTrapButton})
            EXPECT_EQ(ControlState(item), kControlEnabled) << item;

        // A by B, then B by C; X by Y, and Y deleted without a replacement.
        const ColorId a = ids.a, b = ids.b, c = ids.c, x = ids.x, y = ids.y;
        DeleteColorsWithReplacement(&a, 1, true, b);
        DeleteColorsWithReplacement(&b, 1, true, c);
        DeleteColorsWithReplacement(&x, 1, true, y);
        DeleteColorsWithReplacement(&y, 1, false, 0);
        EXPECT_EQ(ids.first->backgroundColor, a) << "nothing is replaced before Save";
        EXPECT_EQ(CurrentDocument->changeFlags, 0);
        PopCurrentWindow();
        Press(Dialog(), kColorsSaveButton);
    });
    steps.push_back([] {
        EXPECT_EQ(Dialog(), 0u) << "Save closes the dialog";
        EXPECT_EQ(ids.first->backgroundColor, ids.c) << "A to B to C resolves to C";
        EXPECT_EQ(ids.second->backgroundColor, kColorBlack) << "a chain's deleted end without a record gives Black";
        const Handle list = CurrentDocument->colorList;
        EXPECT_FALSE(IsColorInList(list, ids.a));
        EXPECT_FALSE(IsColorInList(list, ids.b));
        EXPECT_TRUE(IsColorInList(list, ids.c));
        EXPECT_NE(CurrentDocument->changeFlags, 0) << "Save marks the document changed";
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// Without a document the dialog edits the default colours: its title says
// so, and a colour made and saved there joins the default list.
TEST_F(ColorsDialogTest, WithoutADocumentTheDefaultColoursAreEdited) {
    std::vector<std::function<void()>> steps;
    static Handle defaults;
    steps.push_back([] {
        defaults = GetCurrentColorList();
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        EXPECT_EQ(sys::GetWindowText(GetFrameworkSystemWindow(Dialog())), "Default Colors");
        Press(Dialog(), kColorsNewButton);
    });
    steps.push_back([] {
        const std::uint32_t edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        SetFieldValue(3, "Umber", 0);
        PopCurrentWindow();
        Press(edit, 1);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        EXPECT_EQ(FindColorByName(defaults, "Umber", 0) & 0x8000, 0x8000) << "nothing before Save";
        Press(Dialog(), kColorsSaveButton);
    });
    steps.push_back([] {
        EXPECT_EQ(Dialog(), 0u);
        const ColorId umber = FindColorByName(GetCurrentColorList(), "Umber", 0);
        ASSERT_EQ(umber & 0x8000, 0) << "saved into the defaults";
        // Back as they were for the tests that follow.
        DeleteColor(GetCurrentColorList(), umber);
        PurgeColor(GetCurrentColorList(), umber);
    });
    RunScript(steps);
}

// The Show pop-up filters the list by separation, kind and use, and keeps
// the selected colour selected where it is still listed.
TEST_F(ColorsDialogTest, TheShowFilterListsEachKindOfColour) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId spot, process, mix;
    steps.push_back([] {
        const Handle list = CurrentDocument->colorList;
        spot = Named("Spotty");
        SetColorAttribute(list, spot, 1, 1);
        process = Named("Proc");
        SetColorAttribute(list, process, 1, 0);
        mix = Named("Mix");
        SetColorKind(list, mix, kColorKindMultiInk);
        MultiInkComponent component{};
        component.color = mix;
        component.ink = spot;
        component.shade = 0x8000;
        ASSERT_NE(AddMultiInkComponent(list, &component), 0);
        AddBox(spot);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        Select(spot);
        struct Case {
            std::int32_t filter;
            bool spot, process, mix;
        };
        // In this order the selected colour is listed by the first three.
        const Case cases[] = {
            {kFilterSpot, true, false, false},    {kFilterInUse, true, false, false},   {kFilterAll, true, true, true},
            {kFilterProcess, false, true, false}, {kFilterMultiInk, false, false, true}, {kFilterNotUsed, false, true, true},
        };
        for (const Case& c : cases) {
            SelectListRow(kColorsFilterPopup, c.filter);
            NotifyItemChanged(kColorsFilterPopup, kHitSelectionChanged, 0, nullptr);
            EXPECT_EQ(RowOfColor(spot) >= 0, c.spot) << c.filter;
            EXPECT_EQ(RowOfColor(process) >= 0, c.process) << c.filter;
            EXPECT_EQ(RowOfColor(mix) >= 0, c.mix) << c.filter;
            std::int32_t selected = -1;
            GetListSelection(kColorsListItem, &selected);
            if (c.spot) EXPECT_EQ(selected, RowOfColor(spot)) << c.filter << ": the selection stays";
        }
        PopCurrentWindow();
        Press(Dialog(), kColorsCancelButton);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// Two colours selected with the compare modifier held turn Append into
// Compare; releasing it turns it back.
TEST_F(ColorsDialogTest, TheCompareModifierTurnsAppendIntoCompare) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId sage, teal;
    steps.push_back([] {
        sage = Named("Sage");
        teal = Named("Teal");
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        Select(sage);
        SelectListRowRange(kColorsListItem, RowOfColor(teal), 1, true);
        const std::uint16_t saved = ModifierWord();
        auto shown = [] {
            char text[64] = {};
            GetControlText(kColorsAppendButton, text, sizeof text);
            return std::string(text);
        };
        for (auto [modifiers, text] : {std::pair<std::uint16_t, const char*>{kModifierAlt, "Compare"},
                                      std::pair<std::uint16_t, const char*>{0, "&Append..."}}) {
            ModifierWord() = modifiers;
            std::int32_t answer = 0;
            SendDialogEvent(Dialog(), kEventModifiersChanged, 0, 0, 0, &answer);
            EXPECT_EQ(shown(), text);
        }
        // The timer's tick follows the keys only while the dialog has the keyboard.
        ModifierWord() = kModifierAlt;
        const sys::WindowHandle focus = sys::GetFocusWindow();
        sys::SetFocusWindow(0);
        std::int32_t answer = 0;
        SendDialogEvent(Dialog(), kEventTimer, 0, 0, 0, &answer);
        EXPECT_EQ(shown(), "&Append...") << "the keyboard is elsewhere";
        sys::SetFocusWindow(sys::GetDialogItem(GetFrameworkSystemWindow(Dialog()), kColorsListItem));
        SendDialogEvent(Dialog(), kEventTimer, 0, 0, 0, &answer);
        EXPECT_EQ(shown(), "Compare");
        sys::SetFocusWindow(focus);
        ModifierWord() = saved;
        PopCurrentWindow();
        Press(Dialog(), kColorsCancelButton);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(ColorsDialogTest, CancelLeavesTheListByteForByte) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static std::vector<std::uint8_t> before;
    static ColorId teal;
    steps.push_back([] {
        teal = Named("Teal");
        AddBox(teal);
        CurrentDocument->changeFlags = 0;
        before = Bytes(CurrentDocument->colorList);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        Press(Dialog(), kColorsNewButton);  // Edit Color opens on the new colour
    });
    steps.push_back([] {
        const std::uint32_t edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        Press(edit, 2);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        EXPECT_EQ(GetColorsDialogState()->editWindow, 0u);
        EXPECT_EQ(FindColorByName(GetColorsDialogState()->editList, "New Color", 0) & 0x8000, 0x8000)
            << "a cancelled new colour goes";
        const ColorId t = teal;
        DeleteColorsWithReplacement(&t, 1, true, kColorRed);
        EXPECT_TRUE(GetColorAttribute(GetColorsDialogState()->editList, t, 108));
        Press(Dialog(), kColorsCancelButton);
    });
    steps.push_back([] {
        EXPECT_EQ(Dialog(), 0u);
        EXPECT_EQ(Bytes(CurrentDocument->colorList), before);
        EXPECT_EQ(CurrentDocument->changeFlags, 0) << "Cancel leaves the document unchanged";
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

std::vector<std::string> gAlerts;
std::int16_t Answer(const AlertQuestion& question) {
    gAlerts.emplace_back(question.text ? question.text : "");
    return 1;
}

// When the heap cannot hold the dialog's state the dialog says so and gives
// the screen palette back rather than staying open with nothing to edit.
TEST_F(ColorsDialogTest, WithoutMemoryForItsStateTheDialogGivesThePaletteBack) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        gAlerts.clear();
        const AlertAnswerHook previous = SetAlertAnswerHook(&Answer);
        DialogEventRecord event{kEventAfterCreation, -1, 0, 0, 0};
        FailAllocationsAfter(0);
        ColorsDialogProc(&event);
        StopFailingAllocations();
        SetAlertAnswerHook(previous);
        EXPECT_EQ(GetColorsDialogState(), nullptr);
        EXPECT_FALSE(IsPaletteEditOpen()) << "the palette is given back";
        EXPECT_EQ(gAlerts.size(), 1u) << "the memory error is shown";
        event = DialogEventRecord{kEventWindowEnds, -1, 0, 0, 0};
        ColorsDialogProc(&event);
        EXPECT_FALSE(IsPaletteEditOpen());
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// Edit Color refuses an empty name and another colour's; the original half
// of the swatch takes back every edit; OK keeps the new name.
TEST_F(ColorsDialogTest, EditColorChecksTheNameAndRevertsByTheOriginalHalf) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId sage;
    static AlertAnswerHook previous;
    gAlerts.clear();
    previous = SetAlertAnswerHook(&Answer);
    steps.push_back([] {
        sage = Named("Sage");
        Named("Teal");
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        Select(sage);
        PopCurrentWindow();
        Press(Dialog(), kColorsEditButton);
    });
    steps.push_back([] {
        const std::uint32_t edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        SavePicture(edit, "edit_color.png");
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        char name[256] = {};
        GetDialogItemText(3, name, sizeof name);
        EXPECT_STREQ(name, "Sage");
        SetFieldValue(3, "teal", 0);
        PopCurrentWindow();
        Press(edit, 1);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], "This Color name is already in use. Please use a different name.");
        ASSERT_NE(GetColorsDialogState()->editWindow, 0u) << "the dialog stays open";
        PushCurrentWindow(edit);
        SetFieldValue(3, "   ", 0);
        PopCurrentWindow();
        Press(edit, 1);
        ASSERT_EQ(gAlerts.size(), 2u);
        EXPECT_EQ(gAlerts[1], "Please specify a name.");

        // Spot off and a new name, then the original half: both as they were.
        PushCurrentWindow(edit);
        const Handle list = GetColorsDialogState()->editList;
        const std::uint32_t spot = GetColorAttribute(list, sage, 1);
        EXPECT_TRUE(SetSpotChecked(!spot));
        SetFieldValue(3, "Moss", 0);
        NotifyItemHit(6, 1, 0, nullptr);
        EXPECT_EQ(GetColorAttribute(GetColorsDialogState()->editList, sage, 1), spot);
        GetDialogItemText(3, name, sizeof name);
        EXPECT_STREQ(name, "Sage");
        SetFieldValue(3, "Sage", 0);
        PopCurrentWindow();
        Press(edit, 1);  // its own name is no clash
        EXPECT_EQ(gAlerts.size(), 2u);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        EXPECT_EQ(GetColorsDialogState()->editWindow, 0u) << "OK closed Edit Color";
        EXPECT_TRUE(IsColorInList(GetColorsDialogState()->editList, sage));
        Press(Dialog(), kColorsCancelButton);
        SetAlertAnswerHook(previous);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// Registration is edited for its value only: its name, model, spot and
// halftone controls are disabled.
TEST_F(ColorsDialogTest, RegistrationKeepsItsNameModelAndSeparation) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { DispatchMenuCommand(kCommandColorsDialog); });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        Select(kColorRegistration);
        EXPECT_EQ(ControlState(kColorsEditButton), kControlEnabled);
        PopCurrentWindow();
        Press(Dialog(), kColorsEditButton);
    });
    steps.push_back([] {
        const std::uint32_t edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        for (std::int32_t item : {3, 4, 5, 12}) EXPECT_EQ(ControlState(item), kControlDisabled) << item;
        PopCurrentWindow();
        Press(edit, 1);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        EXPECT_EQ(GetColorsDialogState()->editWindow, 0u) << "OK closes it";
        EXPECT_EQ(FindColorByName(GetColorsDialogState()->editList, "Registration", 0), kColorRegistration);
        Press(Dialog(), kColorsCancelButton);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// A colour given in a model no module registers opens with its second
// value, which becomes its first; without a second, with its third.
TEST_F(ColorsDialogTest, AValueOfAnUnknownModelOpensWithTheSecondOrThird) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId sage, ghost;
    static char rgb[kColorValueSize], third[kColorValueSize];
    static FourCharCode rgbModel = MakeFourCharCode("ZRGB"), thirdModel;
    steps.push_back([] {
        const Handle list = CurrentDocument->colorList;
        ghost = Named("Ghost");
        ASSERT_EQ(SetColorValue(list, ghost, 1, MakeFourCharCode("Qzzz"), "NAM=7"), 1);
        GetColorValue(list, ghost, 3, &thirdModel, third);
        ASSERT_NE(thirdModel, 0u);
        sage = Named("Sage");
        const std::uint16_t green[3] = {0x1000, 0x9000, 0x3000};
        ASSERT_TRUE(EncodeModelValueString(MakeFourCharCode("ZRGB"), green, rgb));
        ASSERT_EQ(SetColorValue(list, sage, 1, MakeFourCharCode("Qzzz"), "NAM=7"), 1);
        ASSERT_EQ(SetColorValue(list, sage, 2, MakeFourCharCode("ZRGB"), rgb), 1);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    struct Case {
        ColorId* color;
        FourCharCode* model;
        const char* value;
    };
    for (Case c : {Case{&sage, &rgbModel, rgb}, Case{&ghost, &thirdModel, third}}) {
        steps.push_back([c] {
            ASSERT_NE(Dialog(), 0u);
            ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
            Select(*c.color);
            PopCurrentWindow();
            Press(Dialog(), kColorsEditButton);
        });
        steps.push_back([c] {
            const ColorsDialogState* s = GetColorsDialogState();
            ASSERT_NE(s->editWindow, 0u);
            EXPECT_EQ(s->committedModel, *c.model);
            EXPECT_STREQ(s->committedValue, c.value);
            FourCharCode model = 0;
            char value[kColorValueSize] = {};
            GetColorValue(s->editList, *c.color, 1, &model, value);
            EXPECT_EQ(model, *c.model);
            EXPECT_STREQ(value, c.value);
            Press(s->editWindow, 2);
        });
    }
    steps.push_back([] { Press(Dialog(), kColorsCancelButton); });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// Spot turned off for an ink of one mix asks first, naming the mix: Cancel
// keeps it spot and in the mix, OK makes it process and takes it out.
TEST_F(ColorsDialogTest, SpotOffForAnInkOfAMixAsksFirst) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId ink, mix;
    static AlertAnswerHook previous;
    static std::int16_t answer;
    gAlerts.clear();
    previous = SetAlertAnswerHook([](const AlertQuestion& question) -> std::int16_t {
        gAlerts.emplace_back(question.text ? question.text : "");
        return answer;
    });
    steps.push_back([] {
        const Handle list = CurrentDocument->colorList;
        ink = Named("Sage");
        SetColorAttribute(list, ink, 1, 1);
        mix = Named("Mix");
        SetColorKind(list, mix, kColorKindMultiInk);
        MultiInkComponent component{};
        component.color = mix;
        component.ink = ink;
        component.shade = 0x8000;
        ASSERT_NE(AddMultiInkComponent(list, &component), 0);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        Select(ink);
        PopCurrentWindow();
        Press(Dialog(), kColorsEditButton);
    });
    steps.push_back([] {
        const std::uint32_t edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        for (std::int16_t a : {kAlertButtonCancel, kAlertButtonOk}) {
            answer = a;
            SetCheckBoxValue(5, 0);
            NotifyItemHit(5, 1, 0, nullptr);
            const Handle list = GetColorsDialogState()->editList;
            const bool kept = a == kAlertButtonCancel;
            std::int16_t box = -1;
            GetCheckBoxValue(5, &box);
            EXPECT_EQ(box, kept ? 1 : 0) << a;
            EXPECT_EQ(GetColorAttribute(list, ink, 1) != 0, kept) << a;
            EXPECT_EQ(CountMultiInkComponents(list, mix), kept ? 1 : 0) << a;
            EXPECT_EQ(ControlState(12), kept ? kControlEnabled : kControlDisabled) << a << ": the halftone";
        }
        ASSERT_EQ(gAlerts.size(), 2u);
        EXPECT_EQ(gAlerts[0], "This color is part of the Multi-Ink definition of 'Mix'. This change requires that this "
                              "relationship be removed. OK to proceed?");
        PopCurrentWindow();
        Press(edit, 2);
    });
    steps.push_back([] {
        Press(Dialog(), kColorsCancelButton);
        SetAlertAnswerHook(previous);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// A new colour starts where the last accepted one ended: its model, and
// process when that was process.
TEST_F(ColorsDialogTest, ANewColourStartsFromTheLastAcceptedOne) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static std::int32_t cmykRow = -1;
    steps.push_back([] { DispatchMenuCommand(kCommandColorsDialog); });
    steps.push_back([] { Press(Dialog(), kColorsNewButton); });
    steps.push_back([] {
        const std::uint32_t edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        std::int32_t rows = 0;
        GetListRowCount(4, &rows);
        for (std::int32_t r = 0; r < rows; ++r) {
            std::int32_t code = 0;
            GetListRowValue(4, r, &code);
            if (static_cast<FourCharCode>(code) == MakeFourCharCode("ZCMK")) cmykRow = r;
        }
        ASSERT_GE(cmykRow, 0);
        SelectListRow(4, cmykRow);
        NotifyItemHit(4, kHitSelectionChanged, 0, nullptr);
        SetCheckBoxValue(5, 0);
        NotifyItemHit(5, 1, 0, nullptr);
        PopCurrentWindow();
        Press(edit, 1);
    });
    steps.push_back([] {
        ASSERT_EQ(GetColorsDialogState()->editWindow, 0u);
        EXPECT_EQ(FindColorByName(GetColorsDialogState()->editList, "New Color", 0) & 0x8000, 0);
        Press(Dialog(), kColorsNewButton);
    });
    steps.push_back([] {
        const ColorsDialogState* s = GetColorsDialogState();
        ASSERT_NE(s->editWindow, 0u);
        ASSERT_EQ(PushCurrentWindow(s->editWindow), kFrameworkOk);
        char name[256] = {};
        GetDialogItemText(3, name, sizeof name);
        EXPECT_STREQ(name, "New Color 2");
        std::int32_t row = -1;
        std::int16_t spot = -1;
        GetListSelection(4, &row);
        GetCheckBoxValue(5, &spot);
        EXPECT_EQ(row, cmykRow);
        EXPECT_EQ(spot, 0);
        FourCharCode model = 0;
        char value[kColorValueSize] = {};
        GetColorValue(s->editList, s->colorId, 1, &model, value);
        EXPECT_EQ(model, MakeFourCharCode("ZCMK")) << "white given in CMYK";
        PopCurrentWindow();
        Press(s->editWindow, 2);
    });
    steps.push_back([] { Press(Dialog(), kColorsCancelButton); });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// The colour space pane: RGB shows three components; a slider, a typed value
// and the brightness slider each go straight into the colour; a value out of
// the field's range changes nothing; the brightness keeps the wheel's hue.
TEST_F(ColorsDialogTest, TheColourSpacePaneEditsTheValueAtOnce) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId sage;
    static AlertAnswerHook previous;
    gAlerts.clear();
    previous = SetAlertAnswerHook(&Answer);
    steps.push_back([] {
        sage = Named("Sage");
        const std::uint16_t red[3] = {65535, 0, 0};
        char value[kColorValueSize] = {};
        ASSERT_TRUE(EncodeModelValueString(MakeFourCharCode("ZRGB"), red, value));
        SetColorValue(CurrentDocument->colorList, sage, 1, MakeFourCharCode("ZRGB"), value);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        Select(sage);
        PopCurrentWindow();
        Press(Dialog(), kColorsEditButton);
    });
    steps.push_back([] {
        const std::uint32_t edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        std::int32_t page = -1;
        std::uint32_t pane = 0;
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        GetCurrentTabPage(14, &page, &pane);
        PopCurrentWindow();
        ASSERT_EQ(page, 1) << "RGB is edited by the colour space page";
        ASSERT_NE(pane, 0u);
        auto components = [] {
            FourCharCode model = 0;
            char value[kColorValueSize] = {};
            GetColorValue(GetColorsDialogState()->editList, sage, 1, &model, value);
            std::vector<std::uint16_t> c(4, 0);
            EXPECT_TRUE(DecodeModelValueString(model, value, c.data()));
            return c;
        };
        ASSERT_EQ(PushCurrentWindow(pane), kFrameworkOk);
        EXPECT_EQ(ControlState(9), kControlHidden);
        EXPECT_EQ(ControlState(13), kControlHidden);
        EXPECT_NE(ControlState(8), kControlHidden);
        std::int32_t shown = 0;
        std::int16_t invalid = 0;
        ReadFieldValue(6, nullptr, &shown, &invalid);
        EXPECT_EQ(shown, kFixedOne);

        SetSliderValue(11, 50, nullptr);
        NotifyItemHit(11, 0, 0, nullptr);
        EXPECT_EQ(components()[1], 32768);
        ReadFieldValue(7, nullptr, &shown, &invalid);
        EXPECT_NEAR(shown, 0x8000, 1) << "the field follows the slider";

        const sys::WindowHandle field = sys::GetDialogItem(GetFrameworkSystemWindow(pane), 8);
        sys::SetWindowText(field, "25%");
        NotifyItemHit(8, 0, 0, nullptr);
        EXPECT_NEAR(components()[2], 16384, 1);
        std::int32_t position = 0;
        GetSliderValue(12, &position);
        EXPECT_EQ(position, 25);
        sys::SetWindowText(field, "150%");
        NotifyItemHit(8, 0, 0, nullptr);
        EXPECT_NEAR(components()[2], 16384, 1) << "out of range: nothing changes";

        // Typed by the user and left by moving the focus: the framework's own
        // path, with no item hit of the test's making.
        const sys::WindowHandle blue = sys::GetDialogItem(GetFrameworkSystemWindow(pane), 8);
        sys::SetFocusWindow(blue);
        sys::SetWindowText(blue, "75%");
        sys::SendWindowMessage(blue, sys::kEditSetModify, 1);
        sys::SetFocusWindow(sys::GetDialogItem(GetFrameworkSystemWindow(pane), 12));
        EXPECT_NEAR(components()[2], 49151, 1) << "a typed value reaches the colour when the field is left";
        GetSliderValue(12, &position);
        EXPECT_EQ(position, 74) << "49151 of 65535 is 74.99 steps, and positions are truncated";
        // Left for a control of the dialog outside the pane: the same.
        sys::SetFocusWindow(blue);
        sys::SetWindowText(blue, "60%");
        sys::SendWindowMessage(blue, sys::kEditSetModify, 1);
        sys::SetFocusWindow(sys::GetDialogItem(GetFrameworkSystemWindow(edit), 3));
        EXPECT_NEAR(components()[2], 39321, 1) << "leaving the pane for the name field keeps the value";

        HsbValue before{}, after{};
        GetColorWheelColor(1, &before);
        SetSliderValue(14, 40, nullptr);
        NotifyItemHit(14, 0, 0, nullptr);
        GetColorWheelColor(1, &after);
        GetSliderValue(14, &position);
        EXPECT_EQ(position, 40) << "the slider stays where it was put";
        EXPECT_EQ(after.hue, before.hue);
        EXPECT_EQ(after.saturation, before.saturation);
        HsbValue colour{};
        ASSERT_TRUE(GetColorAsHsb(GetColorsDialogState()->editList, sage, 65535, &colour));
        EXPECT_NEAR(colour.brightness, 26214, 300);
        PopCurrentWindow();
        SavePicture(edit, "edit_color_space.png");

        // Another model of the same pane: its components and slider ranges.
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        std::int32_t rows = 0, hsbRow = -1;
        GetListRowCount(4, &rows);
        for (std::int32_t r = 0; r < rows; ++r) {
            std::int32_t code = 0;
            GetListRowValue(4, r, &code);
            if (static_cast<FourCharCode>(code) == MakeFourCharCode("ZHSB")) hsbRow = r;
        }
        ASSERT_GE(hsbRow, 0);
        SelectListRow(4, hsbRow);
        NotifyItemHit(4, 0, 0, nullptr);
        GetCurrentTabPage(14, &page, nullptr);
        PopCurrentWindow();
        EXPECT_EQ(page, 1);
        EXPECT_EQ(GetColorsDialogState()->paneModel, MakeFourCharCode("ZHSB"));
        ASSERT_EQ(PushCurrentWindow(pane), kFrameworkOk);
        std::int32_t settings[8] = {};
        GetSliderSettings(10, settings);
        EXPECT_EQ(std::max(settings[0], settings[1]), 360) << "hue runs in degrees";
        GetSliderSettings(12, settings);
        GetSliderValue(12, &position);
        EXPECT_NEAR(position, 144, 2) << "brightness 40% of 360 steps";
        PopCurrentWindow();
        Press(edit, 2);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        EXPECT_EQ(GetColorsDialogState()->editWindow, 0u);
        Press(Dialog(), kColorsCancelButton);
        SetAlertAnswerHook(previous);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// Looking at a colour in other models of the pane converts it from the value
// last set in full, so that coming back to that model finds it unchanged.
TEST_F(ColorsDialogTest, BrowsingModelsLeavesTheValueAsItWasSet) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId sage;
    static char sageValue[kColorValueSize];
    steps.push_back([] {
        sage = Named("Sage");
        const std::uint16_t green[3] = {0x2345, 0xC123, 0x4567};
        ASSERT_TRUE(EncodeModelValueString(MakeFourCharCode("ZRGB"), green, sageValue));
        SetColorValue(CurrentDocument->colorList, sage, 1, MakeFourCharCode("ZRGB"), sageValue);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        Select(sage);
        PopCurrentWindow();
        Press(Dialog(), kColorsEditButton);
    });
    steps.push_back([] {
        const std::uint32_t edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        auto choose = [](FourCharCode code) {
            std::int32_t rows = 0;
            GetListRowCount(4, &rows);
            for (std::int32_t r = 0; r < rows; ++r) {
                std::int32_t value = 0;
                GetListRowValue(4, r, &value);
                if (static_cast<FourCharCode>(value) == code) {
                    SelectListRow(4, r);
                    NotifyItemHit(4, 0, 0, nullptr);
                    return true;
                }
            }
            return false;
        };
        for (FourCharCode code : {MakeFourCharCode("ZCMK"), MakeFourCharCode("ZLAB"), MakeFourCharCode("ZHSB"),
                                  MakeFourCharCode("ZRGB")}) {
            ASSERT_TRUE(choose(code)) << FourCharCodeToString(code);
            EXPECT_EQ(GetColorsDialogState()->paneModel, code);
        }
        FourCharCode model = 0;
        char value[kColorValueSize] = {};
        GetColorValue(GetColorsDialogState()->editList, sage, 1, &model, value);
        EXPECT_EQ(model, MakeFourCharCode("ZRGB"));
        EXPECT_STREQ(value, sageValue) << "back in RGB, the value it was given";
        PopCurrentWindow();
        Press(edit, 2);
    });
    steps.push_back([] { Press(Dialog(), kColorsCancelButton); });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// On a screen that works through a palette the wheel is drawn through its own
// swatch palette, installed while the colour space page exists and given
// back with the dialog.
TEST_F(ColorsDialogTest, APaletteScreenDrawsTheWheelThroughItsInstalledPalette) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId sage;
    static std::uint16_t firstWheelEntry;
    steps.push_back([] {
        SetSimulatedScreenFormat(8, true);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        sage = Named("Sage");
        const std::uint16_t green[3] = {0x8000, 0xC000, 0x8000};
        char value[kColorValueSize] = {};
        ASSERT_TRUE(EncodeModelValueString(MakeFourCharCode("ZRGB"), green, value));
        SetColorValue(CurrentDocument->colorList, sage, 1, MakeFourCharCode("ZRGB"), value);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        Select(sage);
        PopCurrentWindow();
        Press(Dialog(), kColorsEditButton);
    });
    steps.push_back([] {
        const std::uint32_t edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        const Handle palette = GetWheelPalette();
        ASSERT_NE(palette, kNoHandle);
        EXPECT_TRUE(IsWheelPaletteActive()) << "installed into the palette edit";
        // Every entry of the wheel, the list's swatches and the two-colour
        // swatch has a program palette entry of its own.
        std::set<std::uint16_t> taken;
        for (std::int32_t i = 0; i < kWheelPaletteSize; ++i) taken.insert(GetSwatchPaletteIndex(palette, i));
        for (std::int32_t i = 0; i < 10; ++i) taken.insert(GetSwatchPaletteIndex(GetColorListSwatchPalette(), i));
        for (std::int32_t i = 0; i < 2; ++i) taken.insert(GetSwatchPaletteIndex(GetDialogSwatchPalette(), i));
        EXPECT_EQ(taken.count(kNoPaletteEntry), 0u);
        EXPECT_EQ(taken.size(), static_cast<std::size_t>(kWheelPaletteSize + 10 + 2));
        firstWheelEntry = GetSwatchPaletteIndex(palette, 0);
        SavePicture(edit, "edit_color_space_palette_screen.png");
        Press(edit, 2);
    });
    steps.push_back([] {
        EXPECT_EQ(GetWheelPalette(), kNoHandle) << "the palette ends with the dialog";
        Press(Dialog(), kColorsEditButton);
    });
    steps.push_back([] {
        ASSERT_NE(GetColorsDialogState()->editWindow, 0u);
        EXPECT_EQ(GetSwatchPaletteIndex(GetWheelPalette(), 0), firstWheelEntry) << "its entries were given back";
        Press(GetColorsDialogState()->editWindow, 2);
    });
    steps.push_back([] {
        Press(Dialog(), kColorsCancelButton);
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// Duplicate opens Edit Color on "Copy of ..." with the source's value; a
// revert there keeps the copy as it was made; OK puts it into the edit copy
// of the list, and Save into the document.
TEST_F(ColorsDialogTest, DuplicateMakesACopyThatSaveKeeps) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId sage;
    static Handle editList;
    static char sageValue[kColorValueSize];
    steps.push_back([] {
        sage = Named("Sage");
        const std::uint16_t green[3] = {0x2000, 0xC000, 0x4000};
        ASSERT_TRUE(EncodeModelValueString(MakeFourCharCode("ZRGB"), green, sageValue));
        SetColorValue(CurrentDocument->colorList, sage, 1, MakeFourCharCode("ZRGB"), sageValue);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        editList = GetColorsDialogState()->editList;
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        Select(sage);
        PopCurrentWindow();
        Press(Dialog(), kColorsDuplicateButton);
    });
    steps.push_back([] {
        const std::uint32_t edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        char name[256] = {};
        GetDialogItemText(3, name, sizeof name);
        EXPECT_STREQ(name, "Copy of Sage");
        SetFieldValue(3, "Moss", 0);
        NotifyItemHit(6, 1, 0, nullptr);  // the original half
        GetDialogItemText(3, name, sizeof name);
        EXPECT_STREQ(name, "Copy of Sage") << "a revert keeps the copy as it was made";
        const ColorsDialogState* s = GetColorsDialogState();
        EXPECT_EQ(FindColorByName(s->editList, "Copy of Sage", 0), s->colorId);
        PopCurrentWindow();
        Press(edit, 1);
    });
    steps.push_back([] {
        ColorsDialogState* s = GetColorsDialogState();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->editWindow, 0u);
        EXPECT_EQ(s->editList, editList) << "the dialog works on its own edit copy again";
        const ColorId copy = FindColorByName(s->editList, "Copy of Sage", 0);
        ASSERT_EQ(copy & 0x8000, 0);
        FourCharCode model = 0;
        char value[kColorValueSize] = {};
        GetColorValue(s->editList, copy, 1, &model, value);
        EXPECT_EQ(model, MakeFourCharCode("ZRGB"));
        EXPECT_STREQ(value, sageValue);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        EXPECT_GE(RowOfColor(copy), 0) << "the list shows the copy";
        PopCurrentWindow();
        Press(Dialog(), kColorsSaveButton);
    });
    steps.push_back([] {
        EXPECT_EQ(Dialog(), 0u);
        EXPECT_EQ(FindColorByName(CurrentDocument->colorList, "Copy of Sage", 0) & 0x8000, 0);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// A multi-ink colour made of one spot ink at full shade shows that ink's value.
TEST_F(ColorsDialogTest, AMultiInkColourShowsTheValueItResolvesTo) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId ink, mix;
    static char inkValue[kColorValueSize];
    steps.push_back([] {
        const Handle list = CurrentDocument->colorList;
        ink = Named("Sage");
        const std::uint16_t green[3] = {0, 40000, 0};
        ASSERT_TRUE(EncodeModelValueString(MakeFourCharCode("ZRGB"), green, inkValue));
        SetColorValue(list, ink, 1, MakeFourCharCode("ZRGB"), inkValue);
        SetColorAttribute(list, ink, 1, 1);
        mix = Named("Mix");
        SetColorKind(list, mix, kColorKindMultiInk);
        MultiInkComponent component{};
        component.color = mix;
        component.ink = ink;
        component.shade = 0x10000;
        ASSERT_NE(AddMultiInkComponent(list, &component), 0);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        Select(mix);
        PopCurrentWindow();
        Press(Dialog(), kColorsEditButton);
    });
    steps.push_back([] {
        const ColorsDialogState* s = GetColorsDialogState();
        ASSERT_NE(s->editWindow, 0u);
        EXPECT_EQ(s->committedModel, MakeFourCharCode("ZRGB"));
        EXPECT_STREQ(s->committedValue, inkValue);
        EXPECT_STREQ(s->paneValue, inkValue);
        Press(s->editWindow, 2);
    });
    steps.push_back([] {
        Press(Dialog(), kColorsCancelButton);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// The original half of a Multi-Ink colour's swatch takes back its edits and
// asks nothing: the colour stays a mix of its inks.
TEST_F(ColorsDialogTest, ARevertedMultiInkColourStaysAMix) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId ink, mix;
    static AlertAnswerHook previous;
    gAlerts.clear();
    previous = SetAlertAnswerHook(&Answer);
    steps.push_back([] {
        const Handle list = CurrentDocument->colorList;
        ink = Named("Sage");
        const std::uint16_t green[3] = {0, 40000, 0};
        char value[kColorValueSize] = {};
        ASSERT_TRUE(EncodeModelValueString(MakeFourCharCode("ZRGB"), green, value));
        SetColorValue(list, ink, 1, MakeFourCharCode("ZRGB"), value);
        SetColorAttribute(list, ink, 1, 1);
        mix = Named("Mix");
        SetColorKind(list, mix, kColorKindMultiInk);
        MultiInkComponent component{};
        component.color = mix;
        component.ink = ink;
        component.shade = 0x8000;
        ASSERT_NE(AddMultiInkComponent(list, &component), 0);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        Select(mix);
        PopCurrentWindow();
        Press(Dialog(), kColorsEditButton);
    });
    steps.push_back([] {
        const std::uint32_t edit = GetColorsDialogState()->editWindow;
        ASSERT_NE(edit, 0u);
        EXPECT_TRUE(gAlerts.empty());
        ASSERT_EQ(PushCurrentWindow(edit), kFrameworkOk);
        SetFieldValue(3, "Blend", 0);
        NotifyItemHit(6, 1, 0, nullptr);  // the original half
        EXPECT_TRUE(gAlerts.empty()) << (gAlerts.empty() ? "" : gAlerts[0]);
        const ColorsDialogState* s = GetColorsDialogState();
        EXPECT_EQ(GetColorKind(s->editList, mix), kColorKindMultiInk);
        EXPECT_EQ(CountMultiInkComponents(s->editList, mix), 1);
        std::int32_t row = -1, value = -1, page = -1;
        GetListSelection(4, &row);
        GetListRowValue(4, row, &value);
        EXPECT_EQ(value, 0) << "the Model pop-up stays on Multi-Ink";
        GetCurrentTabPage(14, &page, nullptr);
        EXPECT_EQ(page, 0);
        PopCurrentWindow();
        Press(edit, 2);
    });
    steps.push_back([] {
        Press(Dialog(), kColorsCancelButton);
        SetAlertAnswerHook(previous);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// Two used colours deleted at once ask one question in the plural; OK
// gives both the replacement chosen, Black unless another is picked.
TEST_F(ColorsDialogTest, DeletingTwoUsedColoursAsksOnceForTheirReplacement) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId sage, teal;
    static ItemRecord *first, *second;
    steps.push_back([] {
        sage = Named("Sage");
        teal = Named("Teal");
        first = AddBox(sage);
        second = AddBox(teal);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        Select(sage);
        SelectListRowRange(kColorsListItem, RowOfColor(teal), 1, true);
        NotifyItemHit(kColorsListItem, kHitSelectionChanged, 0, nullptr);
        EXPECT_EQ(ControlState(kColorsDeleteButton), kControlEnabled);
        EXPECT_EQ(ControlState(kColorsEditButton), kControlDisabled);
        PopCurrentWindow();
        Press(Dialog(), kColorsDeleteButton);
    });
    steps.push_back([] {
        const sys::WindowHandle question = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(question));
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(question, 2)),
                  "OK to delete these colors and replace them with another color wherever they are used?");
        const std::uint32_t id = FindWindowIdForSystemWindow(question);
        ASSERT_EQ(PushCurrentWindow(id), kFrameworkOk);
        std::int32_t count = 0, red = -1;
        GetListRowCount(4, &count);
        for (std::int32_t r = 0; r < count; ++r) {
            ColorRowKey key{};
            GetListRowData(4, r, sizeof key, &key, nullptr);
            if (key.colorId == kColorRed) red = r;
        }
        ASSERT_GE(red, 0);
        SelectListRow(4, red);
        NotifyItemHit(4, kHitSelectionChanged, 0, nullptr);
        PopCurrentWindow();
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        Press(Dialog(), kColorsSaveButton);
    });
    steps.push_back([] {
        EXPECT_EQ(first->backgroundColor, kColorRed);
        EXPECT_EQ(second->backgroundColor, kColorRed);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// An EPS picture whose file has gone may use any colour: deleting one asks
// first (message 74), and Cancel there deletes nothing.
TEST_F(ColorsDialogTest, AMovedEpsFileWarnsBeforeAColourIsDeleted) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId plum;
    static AlertAnswerHook previous;
    static Handle record;
    gAlerts.clear();
    previous = SetAlertAnswerHook([](const AlertQuestion& question) -> std::int16_t {
        gAlerts.emplace_back(question.text ? question.text : "");
        return kAlertButtonCancel;
    });
    steps.push_back([] {
        plum = Named("Plum");
        auto* picture = static_cast<PictureBoxRecord*>(AddBox(kColorWhite));
        const std::string path = "/nonexistent/moved away.eps";
        record = AllocateHandle(static_cast<std::int32_t>(sizeof(PictureFileRecordHead) + path.size() + 1));
        std::memset(DerefHandle(record), 0, GetHandleSize(record));
        DerefHandleAs<PictureFileRecordHead>(record)->fileType = MakeFourCharCode("EPSF");
        std::memcpy(DerefHandleAs<std::uint8_t>(record) + sizeof(PictureFileRecordHead), path.c_str(), path.size() + 1);
        picture->pictureRecord = record;
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        Select(plum);
        PopCurrentWindow();
        Press(Dialog(), kColorsDeleteButton);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_NE(gAlerts[0].find("cannot determine whether the colors you are deleting are used by EPS"), std::string::npos)
            << gAlerts[0];
        EXPECT_NE(gAlerts[0].find("74"), std::string::npos) << "the message number is shown";
        EXPECT_FALSE(GetColorAttribute(GetColorsDialogState()->editList, plum, 108)) << "Cancel deletes nothing";
        Press(Dialog(), kColorsCancelButton);
        SetAlertAnswerHook(previous);
    });
    steps.push_back([] {
        for (ItemRecord* item = GetNextItem(GetSpreadByIndex(1), false); item && item->kind != kItemSpread;
             item = GetNextItem(item, false))
            if (PictureBoxRecord* box = AsPictureBox(item); box && box->pictureRecord == record) box->pictureRecord = kNoHandle;
        FreeHandle(record);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

TEST_F(ColorsDialogTest, AColourOnlyAToolDefaultUsesAsksForItsReplacement) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ColorId olive;
    steps.push_back([] {
        olive = Named("Olive");
        auto* item = static_cast<ItemRecord*>(ObtainToolDefaultItem(kToolRectangleTextBox, kToolDefaultsFromDocument));
        ASSERT_NE(item, nullptr);
        item->backgroundColor = olive;
        ASSERT_EQ(SaveToolDefaults(item, kToolRectangleTextBox, true), 0);
        DispatchMenuCommand(kCommandColorsDialog);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        ASSERT_EQ(PushCurrentWindow(Dialog()), kFrameworkOk);
        Select(olive);
        PopCurrentWindow();
        Press(Dialog(), kColorsDeleteButton);  // the replacement question opens
    });
    steps.push_back([] {
        const sys::WindowHandle question = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(question));
        EXPECT_EQ(sys::GetWindowText(question), "Delete Color");
        const std::uint32_t id = FindWindowIdForSystemWindow(question);
        ASSERT_NE(id, 0u);
        SavePicture(id, "replace.png");
        EXPECT_EQ(GetColorsDialogState()->replacement, kColorBlack) << "Black is offered first";
        // The colour being deleted is no replacement for itself.
        ASSERT_EQ(PushCurrentWindow(id), kFrameworkOk);
        std::int32_t count = 0, black = -1;
        GetListRowCount(4, &count);
        EXPECT_GT(count, 5);
        for (std::int32_t r = 0; r < count; ++r) {
            ColorRowKey key{};
            GetListRowData(4, r, sizeof key, &key, nullptr);
            EXPECT_NE(key.colorId, olive) << r;
            if (key.colorId == kColorBlack) black = r;
        }
        std::int32_t selected = -1;
        GetListSelection(4, &selected);
        EXPECT_EQ(selected, black);
        PopCurrentWindow();
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        ASSERT_NE(Dialog(), 0u);
        EXPECT_TRUE(GetColorAttribute(GetColorsDialogState()->editList, olive, 108)) << "deleted in the edit copy";
        Press(Dialog(), kColorsSaveButton);
    });
    steps.push_back([] {
        auto* item = static_cast<ItemRecord*>(ReadToolDefaultItem(kToolRectangleTextBox, kToolDefaultsFromDocument));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->backgroundColor, kColorBlack) << "the tool default takes the replacement";
        FreePointer(item);
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

}  // namespace
}  // namespace e2e

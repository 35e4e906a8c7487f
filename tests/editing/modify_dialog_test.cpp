// The Modify dialog: the change word and what it decides, the pages an
// item gets, the Box page's fill values written into items, and the
// dialog driven as a user drives it (OK without change, Apply then
// Cancel, Apply then OK, a box made too small).
#include "editing/modify_dialog.h"

#include <gtest/gtest.h>

#include "ui/menu_utilities.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../model/dialog_driver.h"
#include "colour/blends.h"
#include "editing/measurements.h"
#include "editing/undo_state.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/line_drawing.h"
#include "model/outline_settings.h"
#include "model/picture_fields.h"
#include "colour/colour_swatches.h"
#include "platform/measurement.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "model/undo_recording.h"
#include "editing/moved_text.h"
#include "platform/font_table.h"
#include "text/anchored_items.h"
#include "text/composed_lines.h"
#include "text/current_format.h"
#include "text/font_measure.h"
#include "text/line_composer.h"
#include "text/reflow.h"
#include "text/story.h"
#include "ui/event_polling.h"
#include "ui/item_key_handlers.h"
#include "text/text_chain.h"
#include "../pictures/tiff_builder.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/get_picture.h"
#include "pictures/picture_import.h"
#include "ui/filter_registry.h"
#include "pictures/outline_path.h"
#include "pictures/picture_box.h"
#include "pictures/picture_trace.h"
#include "preview_mask_module.h"
#include "pictures/trace_panes.h"
#include "platform/memory.h"
#include "platform/offscreen.h"
#include "system/draw/draw.h"
#include "system/window/input.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/progress.h"
#include "system/controls/control_messages.h"
#include "ui/list_control.h"
#include "ui/tab_control.h"
#include "editing/outline_panes.h"
#include "ui/alert_answers.h"
#include "editing/bitmap_frames.h"
#include "model/item_painting.h"
#include "model/item_services.h"
#include "shell/command_dispatch.h"
#include "shell/item_commands.h"
#include "shell/spread_painting.h"
#include "system/display/surface.h"

namespace {

constexpr std::int32_t kFrameWidth = 7, kFrameStyle = 10, kGapColour = 21, kGapShade = 23;

TEST(ModifyChangeWord, FlagsAddWhatTheyImplyAndDecideRedrawAndCaches) {
    struct Case {
        std::uint16_t noted, word;
        std::int16_t redraw;
        std::uint16_t caches;
    };
    const Case cases[] = {
        {0x000, 0x000, -1, 0},
        {0x001, 0x001, 16, 0},
        {0x002, 0x002, -1, 0},
        {0x003, 0x003, 0, 0},
        {0x010, 0x011, 16, 0x8008},
        {0x020, 0x031, 16, 0x8001},
        {0x040, 0x042, -1, 0x8080},
        {0x060, 0x073, 0, 0x8081},
        {0x100, 0x143, 2, 0x81FF},
        {0x200, 0x373, 3, 0x81FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "noted 0x" << std::hex << c.noted);
        NoteModifyChange(0xFFFF);
        EXPECT_EQ(NoteModifyChange(c.noted), c.word);
        EXPECT_EQ(NoteModifyChange(0), c.word) << "0 only answers the word";
        EXPECT_EQ(ModifyRedrawKind(c.word), c.redraw);
        EXPECT_EQ(ModifyCacheFlags(c.word), c.caches);
    }
    NoteModifyChange(0xFFFF);
    NoteModifyChange(0x001);
    EXPECT_EQ(NoteModifyChange(0x002), 0x003) << "flags collect";
    EXPECT_EQ(NoteModifyChange(0xFFFF), 0);
}

class ModifyDialogTest : public DialogDriverTest {
protected:
    void SetUp() override {
        DialogDriverTest::SetUp();
        ASSERT_EQ(InitWindowDataTable(), 0u);
        ASSERT_EQ(StartDialogFramework(), 0u);
        NewDocument(false);
        spread = GetSpreadByIndex(1);
        RememberedModifyPage() = 0;
        PrepareUndo(kUndoNothing);
        CurrentDocument->changeFlags = 0;
    }
    void TearDown() override {
        StopDialogFramework();
        DisposeWindowDataTable();
        DialogDriverTest::TearDown();
    }
    FixedRect OnPage(double left, double top, double width, double height) const {
        const Fixed pageLeft = GetPageEntry(spread, 0)->rect.left;
        return {Pt(top), pageLeft + Pt(left), Pt(top + height), pageLeft + Pt(left + width)};
    }
    ItemRecord* Box(std::uint8_t kind = kItemPlain, double width = 100, double height = 50) {
        return AddBox(spread, kind, OnPage(72, 72, width, height));
    }
    ItemRecord* Line() {
        ItemRecord* line = AllocItemRecord(kItemPlain, true);
        line->kind = kItemPlain;
        line->shape = kShapeLine;
        line->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(line, spread);
        const Fixed left = GetPageEntry(spread, 0)->rect.left;
        SetItemBoundPoints(line, {Pt(200), left + Pt(72)}, {Pt(200), left + Pt(172)}, true);
        return line;
    }
    // A text box as the program makes one: one column, a gutter of 12 pt.
    TextBoxRecord* TextBox(double width, double height) {
        auto* box = static_cast<TextBoxRecord*>(Box(kItemTextBox, width, height));
        box->columnCount = 1;
        box->gutter = Pt(12);
        return box;
    }
    static std::vector<ModifyPage> Pages(ItemRecord* item, std::int32_t command = kModifyCommand,
                                         std::uint8_t focus = 0, std::int32_t remembered = 0,
                                         std::int32_t* first = nullptr) {
        ModifyDialogRequest request;
        request.item = item;
        request.command = command;
        request.focusFlag = focus;
        const ModifyPagePlan plan = PlanModifyPages(item, request, remembered);
        if (first) *first = plan.first;
        return plan.pages;
    }
    static Fixed Width(ItemRecord* item) {
        FixedRect r{};
        GetItemShapeRect(item, &r, false);
        return r.right - r.left;
    }
    // Works on the Box page (the first) as its current window.
    static void OnBoxPage(sys::WindowHandle dialog, const std::function<void()>& work) {
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        std::uint32_t page = 0;
        GetTabPageWindow(5, 0, &page);
        PopCurrentWindow();
        ASSERT_NE(page, 0u);
        PushCurrentWindow(page);
        work();
        PopCurrentWindow();
    }
    // Works on the page shown as its current window.
    static void OnShownPage(sys::WindowHandle dialog, const std::function<void()>& work) {
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        std::int32_t index = -1;
        std::uint32_t page = 0;
        GetCurrentTabPage(5, &index, &page);
        PopCurrentWindow();
        ASSERT_NE(page, 0u);
        PushCurrentWindow(page);
        work();
        PopCurrentWindow();
    }
    static void SetText(std::int32_t item, const char* text) {
        sys::WindowHandle field = 0;
        GetControlWindow(item, &field);
        sys::SetWindowText(field, text);
    }
    static std::string RowText(std::int32_t item, std::int32_t row) {
        char text[256] = {};
        GetListRowText(item, row, sizeof text, text, nullptr);
        return text;
    }
    static std::vector<std::string> ComboRows(std::int32_t item) {
        std::int32_t count = 0;
        GetComboFieldRow(item, -1, nullptr, nullptr, &count);
        std::vector<std::string> rows;
        for (std::int32_t r = 0; r < count; ++r) {
            std::string text;
            GetComboFieldRow(item, r, &text, nullptr, nullptr);
            rows.push_back(text);
        }
        return rows;
    }
    static bool IsEnabled(std::int32_t item) {
        std::int16_t state = 0;
        GetControlState(item, &state);
        return state == kControlEnabled;
    }
    static void Choose(std::int32_t item, std::int32_t row) {
        SelectListRow(item, row);
        std::int32_t result = 0;
        NotifyItemHit(item, kHitSelectionChanged, row, &result);
    }
    // Clicks a button of the current window as the mouse does.
    static void Click(std::int32_t item) {
        sys::WindowHandle button = 0;
        GetControlWindow(item, &button);
        sys::SendWindowMessage(sys::GetParentWindow(button), sys::kMessageCommand,
                               sys::MakeLong(static_cast<std::uint32_t>(item), sys::kButtonClicked), button);
    }
    static bool OpenOn(ItemRecord* item, std::int32_t command) {
        SetCurrentItem(item);
        ModifyDialogRequest request;
        request.item = item;
        request.command = command;
        return RunModifyDialog(request);
    }
    static void TypeWidth(sys::WindowHandle dialog, const char* text) {
        OnBoxPage(dialog, [&] {
            sys::WindowHandle field = 0;
            GetControlWindow(14, &field);
            sys::SetWindowText(field, text);
        });
    }
    static bool Open(ItemRecord* item) {
        SetCurrentItem(item);
        ModifyDialogRequest request;
        request.item = item;
        return RunModifyDialog(request);
    }
    SpreadRecord* spread = nullptr;
};

using P = ModifyPage;

TEST_F(ModifyDialogTest, ThePagesFollowTheItemAndTheCommand) {
    ItemRecord* plain = Box();
    ItemRecord* text = Box(kItemTextBox);
    ItemRecord* picture = Box(kItemPictureBox);
    ItemRecord* line = Line();
    EXPECT_EQ(Pages(plain), (std::vector<P>{P::kBox, P::kFrame, P::kRunaround}));
    EXPECT_EQ(Pages(text), (std::vector<P>{P::kBox, P::kText, P::kFrame, P::kRunaround}));
    EXPECT_EQ(Pages(picture), (std::vector<P>{P::kBox, P::kPicture, P::kFrame, P::kRunaround}));
    EXPECT_EQ(Pages(line), (std::vector<P>{P::kLine, P::kRunaround}));
    picture->embeddedObject = 1;  // a picture in the box: Clipping too
    EXPECT_EQ(Pages(picture).back(), P::kClipping);
    picture->flags |= kItemFlagToolDefault;  // a tool's default never gets Clipping
    EXPECT_EQ(Pages(picture).back(), P::kRunaround);
    picture->flags &= static_cast<std::uint16_t>(~kItemFlagToolDefault);

    std::int32_t first = -1;
    Pages(text, kModifyFrameCommand, 0, 0, &first);
    EXPECT_EQ(first, 2) << "Frame... opens on the Frame page";
    Pages(picture, kModifyCommand, 1, 3, &first);
    EXPECT_EQ(first, 1) << "Shade Other opens on the Picture page, whatever was remembered";
    Pages(text, kModifyCommand, 0, 3, &first);
    EXPECT_EQ(first, 3) << "four pages: the remembered page 3";
    Pages(line, kModifyCommand, 0, 3, &first);
    EXPECT_EQ(first, 0) << "two pages: the first";
}

TEST_F(ModifyDialogTest, LinesMixedWithBoxesGetOneGroupPage) {
    ItemRecord* box = Box(kItemTextBox);
    ItemRecord* line = Line();
    GroupRecord* group = nullptr;
    SelectItem(box);
    AddToSelection(line);
    group = AsGroup(CurrentItem);
    ASSERT_NE(group, nullptr);
    ModifyDialogRequest request;
    request.item = group;
    const ModifyPagePlan plan = PlanModifyPages(group, request, 0);
    EXPECT_EQ(plan.pages, std::vector<P>{P::kBox}) << "no Text, Frame or Runaround page";
    EXPECT_TRUE(plan.groupTitle);
}

TEST_F(ModifyDialogTest, TheBoxFillValuesChangeCornersColoursAndBlends) {
    // A rectangle given a radius rounds its corners; a radius of 0 squares
    // a concave box.
    ItemRecord* rect = Box();
    BoxFillValues v;
    v.radius = Pt(10);
    NoteModifyChange(0xFFFF);
    ApplyBoxFillValues(rect, v);
    EXPECT_EQ(rect->shape, kShapeRoundedRect);
    EXPECT_EQ(rect->cornerRadius, Pt(20));
    EXPECT_EQ(NoteModifyChange(0) & 0x120, 0x120);
    ItemRecord* concave = Box();
    concave->shape = kShapeConcaveRect;
    concave->cornerRadius = Pt(12);
    v.radius = 0;
    ApplyBoxFillValues(concave, v);
    EXPECT_EQ(concave->shape, kShapeRectangle);

    // A blend chosen on a coloured box is attached; Solid takes it away,
    // and so does colour None.
    for (const bool byNone : {false, true}) {
        SCOPED_TRACE(byNone ? "None" : "Solid");
        ItemRecord* box = Box();
        box->backgroundColor = 4;
        BoxFillValues blend;
        blend.styleChosen = true;
        blend.style = kLinearBlendStyleId;
        blend.secondColour = 5;
        blend.angle = IntToFixed(45);
        ApplyBoxFillValues(box, blend);
        BlendAttachment attached{};
        ASSERT_TRUE(GetBlendAttachment(box, &attached));
        EXPECT_EQ(attached.styleId, kLinearBlendStyleId);
        EXPECT_EQ(attached.secondColor, 5);
        EXPECT_EQ(attached.angle, IntToFixed(45));
        BoxFillValues off;
        off.styleChosen = true;
        off.style = byNone ? kLinearBlendStyleId : 0;
        if (byNone) off.colour = kColorNone;
        ApplyBoxFillValues(box, off);
        EXPECT_FALSE(GetBlendAttachment(box, &attached));
        EXPECT_EQ((box->flags & 1) != 0, byNone);
    }

    // Mixed rows and empty fields leave each item's own values.
    ItemRecord* kept = Box();
    kept->backgroundColor = 3;
    kept->backgroundShade = static_cast<std::uint32_t>(FixedRatio(40, 100));
    BoxFillValues mixed;
    mixed.colour = kColorMixed;
    mixed.styleChosen = true;
    mixed.style = 0xFFFF;
    NoteModifyChange(0xFFFF);
    ApplyBoxFillValues(kept, mixed);
    EXPECT_EQ(kept->backgroundColor, 3);
    EXPECT_EQ(kept->backgroundShade, static_cast<std::uint32_t>(FixedRatio(40, 100)));
    EXPECT_EQ(NoteModifyChange(0), 0);

    // A line takes the colour as its own line colour.
    ItemRecord* line = Line();
    BoxFillValues red;
    red.colour = 6;
    red.shade = FixedRatio(50, 100);
    ApplyBoxFillValues(line, red);
    EXPECT_EQ(line->frameColor, 6);
    EXPECT_EQ(line->frameShade, static_cast<std::uint32_t>(FixedRatio(50, 100)));
    EXPECT_FALSE(GetBlendAttachment(line, nullptr));
}

TEST_F(ModifyDialogTest, OkWithoutChangeLeavesTheDocumentAlone) {
    ItemRecord* box = Box();
    gSteps.push_back([](sys::WindowHandle dialog) { PressOk(dialog); });
    EXPECT_TRUE(Open(box));
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
    EXPECT_EQ(NoteModifyChange(0), 0);
}

TEST_F(ModifyDialogTest, ApplyThenCancelTakesTheChangeBack) {
    ItemRecord* box = Box();
    const Fixed before = Width(box);
    Fixed applied = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        TypeWidth(dialog, "200 pt");
        PressButton(dialog, 3);
        applied = Width(box);
        EXPECT_TRUE(ModifyUndoPrepared());
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(Open(box));
    EXPECT_EQ(applied, Pt(200));
    EXPECT_EQ(Width(box), before);
}

TEST_F(ModifyDialogTest, ApplyThenOkIsOneUndoStep) {
    ItemRecord* box = Box();
    const Fixed before = Width(box);
    gSteps.push_back([&](sys::WindowHandle dialog) {
        TypeWidth(dialog, "200 pt");
        PressButton(dialog, 3);
        TypeWidth(dialog, "150 pt");
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(box));
    EXPECT_EQ(Width(box), Pt(150));
    EXPECT_NE(CurrentDocument->changeFlags, 0);
    EXPECT_EQ(UndoState.recorded, kUndoItemChange);
    UndoLastOperation();
    EXPECT_EQ(Width(box), before) << "the one step goes back to before the Apply";
}

// The Width field's lower limit is the box's minimum size, which the
// page takes when it is shown; a box that is below its minimum once the
// page's values are in it (here its frame grew in the scratch copy after
// the page was shown) is refused as too small. Either way on Width.
TEST_F(ModifyDialogTest, ABoxTooSmallIsRefusedOnWidth) {
    struct Case {
        const char* width;
        Fixed scratchFrame;
        const char* message;  // its beginning
    };
    const Case cases[] = {
        {"0.5 pt", 0, "Value must be between "},
        {"40 pt", Pt(30), "This box is too small."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ItemRecord* box = Box(kItemTextBox);
        const Fixed before = Width(box);
        std::string focus;
        gAlerts.clear();
        gSteps.clear();
        gNextStep = 0;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            if (c.scratchFrame) ModifyScratchItem()->frameWidth = c.scratchFrame;
            TypeWidth(dialog, c.width);
            PressOk(dialog);
            const sys::WindowHandle f = sys::GetFocusWindow();
            focus = f ? std::to_string(sys::GetWindowId(f)) : "";
        });
        EXPECT_FALSE(Open(box));
        ASSERT_FALSE(gAlerts.empty());
        EXPECT_EQ(gAlerts[0].rfind(c.message, 0), 0u) << gAlerts[0];
        EXPECT_EQ(focus, "14");
        EXPECT_EQ(Width(box), before) << "nothing applied";
        EXPECT_EQ(box->frameWidth, 0);
        EXPECT_EQ(CurrentDocument->changeFlags, 0);
    }
}

// A box anchored in text shows Align with Text in place of its origin and
// the Offset as the anchor offset negated; Ascent disables the Offset.
TEST_F(ModifyDialogTest, AnAnchoredBoxTakesItsAlignmentAndTheOffsetNegated) {
    TextBoxRecord* box = TextBox(100, 50);
    box->anchorId = 3;
    box->anchorOffset = Pt(4);
    std::string offset;
    bool alignShown = false, acrossShown = true, offsetOn = false, offsetOnAtAscent = true, labelOnAtAscent = true;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnBoxPage(dialog, [&] {
            char text[64] = {};
            GetDialogItemText(12, text, sizeof text);
            offset = text;
            std::int16_t state = 0;
            GetControlState(4, &state);
            alignShown = state != kControlHidden;
            GetControlState(9, &state);
            acrossShown = state != kControlHidden;
            offsetOn = IsEnabled(12);
            SetText(12, "6 pt");
            Click(6);  // Ascent
            offsetOnAtAscent = IsEnabled(12);
            labelOnAtAscent = IsEnabled(10);
        });
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(box));
    char shown[64] = {};
    MeasurementToText(kUnitDocumentVertical, -Pt(4), shown);
    EXPECT_EQ(offset, shown);
    EXPECT_TRUE(alignShown);
    EXPECT_FALSE(acrossShown);
    EXPECT_TRUE(offsetOn) << "at the baseline";
    EXPECT_FALSE(offsetOnAtAscent);
    EXPECT_FALSE(labelOnAtAscent);
    EXPECT_NE(box->itemFlags & kAnchorAscent, 0);
    EXPECT_EQ(box->anchorOffset, -Pt(6)) << "stored negated";
}

// A picture box and a line anchored in text show their offset from the
// baseline negated and take a typed one, as a text box does.
TEST_F(ModifyDialogTest, AnchoredPicturesAndLinesShowAndTakeTheirOffset) {
    struct Case {
        const char* what;
        bool line;
        std::int32_t field;
    };
    const Case cases[] = {{"picture box", false, 12}, {"line", true, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRecord* item = c.line ? Line() : Box(kItemPictureBox);
        item->anchorId = 3;
        item->anchorOffset = Pt(4);
        std::string shown;
        gAlerts.clear();
        gSteps.clear();
        gNextStep = 0;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            OnBoxPage(dialog, [&] {
                char text[64] = {};
                GetDialogItemText(c.field, text, sizeof text);
                shown = text;
                SetText(c.field, "6 pt");
            });
            PressOk(dialog);
        });
        EXPECT_TRUE(Open(item)) << (gAlerts.empty() ? "" : gAlerts[0]);
        char expected[64] = {};
        MeasurementToText(kUnitDocumentVertical, -Pt(4), expected);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(item->anchorOffset, -Pt(6)) << "stored negated";
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
        UndoLastOperation();
        EXPECT_EQ(item->anchorOffset, Pt(4));
    }
}

// The box copy the dialog worked on goes when it ends: work on its text
// begun and not ended leaves no text-box context naming it.
TEST_F(ModifyDialogTest, AnEndedDialogLeavesNoTextContextOnItsCopy) {
    TextBoxRecord* box = TextBox(100, 50);
    TextBoxRecord* during = nullptr;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        EnterTextBoxContext(AsTextBox(ModifyScratchItem()));
        during = GetTextContextBox();
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(box));
    EXPECT_NE(during, nullptr);
    EXPECT_EQ(GetTextContextBox(), nullptr);
    LeaveTextBoxContext();
}

// The Box page applies what it holds also when another page is shown at OK.
TEST_F(ModifyDialogTest, ACornerRadiusTypedOnTheBoxPageIsAppliedFromAnotherPage) {
    ItemRecord* box = Box(kItemPlain, 200, 100);
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnBoxPage(dialog, [] { SetText(22, "10 pt"); });
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        SelectTabPage(5, 1);
        PopCurrentWindow();
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(box));
    EXPECT_EQ(box->shape, kShapeRoundedRect);
    EXPECT_EQ(box->cornerRadius, Pt(20)) << "the corner size is twice the radius";
}

// A box typed off the pasteboard is refused on the field that goes with
// the side the check names: past the left edge its right side (Width),
// past the right edge its left side (Origin Across); nothing moves.
// The position fields take the pasteboard's range: across from a page
// width and the pasteboard margin (612 pt each) left of the page to the
// margin right of it, down from the 36-pt margin above it to below it.
// Inside the range a move off the pasteboard is refused on the offending
// side's field.
TEST_F(ModifyDialogTest, AMoveOffThePasteboardIsRefusedOnTheOffendingSidesField) {
    struct Case {
        std::int32_t field;
        const char* text;
        const char* message;
        const char* focus;
    };
    const char* kOff = "The item cannot be positioned off the pasteboard.";
    const Case cases[] = {
        {9, "-1224 pt", kOff, "14"},
        {9, "1220 pt", kOff, "9"},
        {9, "-1225 pt", "Value must be between -431.8 mm and 431.8 mm.", "9"},
        {12, "-37 pt", "Value must be between -12.7 mm and 292.1 mm.", "12"},
        {12, "829 pt", "Value must be between -12.7 mm and 292.1 mm.", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " " << c.text);
        ItemRecord* box = Box();
        FixedRect before{};
        GetItemShapeRect(box, &before, false);
        std::string focus;
        gAlerts.clear();
        gSteps.clear();
        gNextStep = 0;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            OnBoxPage(dialog, [&] { SetText(c.field, c.text); });
            PressOk(dialog);
            const sys::WindowHandle f = sys::GetFocusWindow();
            focus = f ? std::to_string(sys::GetWindowId(f)) : "";
        });
        EXPECT_FALSE(Open(box));
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], c.message);
        EXPECT_EQ(focus, c.focus);
        FixedRect after{};
        GetItemShapeRect(box, &after, false);
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
    }
}

// A page validated into a group's scratch copy leaves the real members
// alone: Cancel after a page switch keeps their shade, and OK records the
// shade they had in its undo step.
TEST_F(ModifyDialogTest, AGroupsMembersChangeOnlyWhenThePagesApply) {
    ItemRecord* first = Box();
    ItemRecord* second = Box(kItemPlain, 60, 40);
    first->backgroundColor = second->backgroundColor = 1;
    first->backgroundShade = second->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    SelectItem(first);
    AddToSelection(second);
    ItemRecord* group = CurrentItem;
    ASSERT_EQ(group->kind, kItemGroup);
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        RememberedModifyPage() = 0;
        gSteps.clear();
        gNextStep = 0;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            OnBoxPage(dialog, [] { SetText(28, "30%"); });
            PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
            SelectTabPage(5, 1);  // leaving the Box page validates it
            PopCurrentWindow();
            EXPECT_EQ(first->backgroundShade, static_cast<std::uint32_t>(kFixedOne)) << "validated, not applied";
            PressButton(dialog, ok ? sys::kIdOk : sys::kIdCancel);
        });
        EXPECT_EQ(Open(group), ok);
        const std::uint32_t wanted = static_cast<std::uint32_t>(ok ? FixedRatio(30, 100) : kFixedOne);
        EXPECT_EQ(first->backgroundShade, wanted);
        EXPECT_EQ(second->backgroundShade, wanted);
    }
    UndoLastOperation();
    EXPECT_EQ(first->backgroundShade, static_cast<std::uint32_t>(kFixedOne)) << "the undo step had the old shade";
    EXPECT_EQ(second->backgroundShade, static_cast<std::uint32_t>(kFixedOne));
}

// Boxes with different blends show "Mixed Fills"; OK leaves each its own.
TEST_F(ModifyDialogTest, DifferentBlendsShowMixedFillsAndKeepThemOnOk) {
    ItemRecord* blended = Box();
    ItemRecord* plain = Box(kItemPlain, 60, 40);
    blended->backgroundColor = plain->backgroundColor = 4;
    BoxFillValues blend;
    blend.styleChosen = true;
    blend.style = kLinearBlendStyleId;
    blend.secondColour = 5;
    ApplyBoxFillValues(blended, blend);
    SelectItem(blended);
    AddToSelection(plain);
    ItemRecord* group = CurrentItem;
    ASSERT_EQ(group->kind, kItemGroup);
    std::string shown;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnBoxPage(dialog, [&] {
            std::int32_t row = -1;
            GetListSelection(33, &row);
            shown = row >= 0 ? RowText(33, row) : "";
        });
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(group));
    EXPECT_EQ(shown, "Mixed Fills");
    BlendAttachment attached{};
    ASSERT_TRUE(GetBlendAttachment(blended, &attached));
    EXPECT_EQ(attached.styleId, kLinearBlendStyleId);
    EXPECT_FALSE(GetBlendAttachment(plain, &attached));
}

// The blend's angle and second colour are set only for a blend style:
// neither "Mixed Fills" nor Solid (the second row below "Mixed Fills")
// has them. The angles offered are those of the blend angle menu.
TEST_F(ModifyDialogTest, TheBlendValuesAreOnlyForABlendStyle) {
    ItemRecord* blended = Box();
    ItemRecord* plain = Box(kItemPlain, 60, 40);
    blended->backgroundColor = plain->backgroundColor = 4;
    BoxFillValues blend;
    blend.styleChosen = true;
    blend.style = kLinearBlendStyleId;
    blend.secondColour = 5;
    ApplyBoxFillValues(blended, blend);
    SelectItem(blended);
    AddToSelection(plain);
    struct Seen {
        std::string row;
        bool angle, colour;
    };
    std::vector<Seen> seen;
    std::vector<std::string> angles;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnBoxPage(dialog, [&] {
            const auto look = [&] {
                std::int32_t row = -1;
                GetListSelection(33, &row);
                seen.push_back({row >= 0 ? RowText(33, row) : "", IsEnabled(35), IsEnabled(38)});
            };
            look();
            std::int32_t count = 0;
            GetListRowCount(33, &count);
            for (std::int32_t row = 0; row < count; ++row) {
                BlendStyleEntry entry{};
                std::int32_t length = 0;
                GetListRowData(33, row, sizeof entry, &entry, &length);
                if (entry.styleId == 0 || entry.styleId == kLinearBlendStyleId) {
                    Choose(33, row);
                    look();
                }
            }
            angles = ComboRows(35);
        });
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(Open(CurrentItem));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].row, "Mixed Fills");
    EXPECT_EQ(seen[1].row, "Solid");
    for (int i : {0, 1}) {
        SCOPED_TRACE(seen[i].row);
        EXPECT_FALSE(seen[i].angle);
        EXPECT_FALSE(seen[i].colour);
    }
    EXPECT_TRUE(seen[2].angle) << seen[2].row;
    EXPECT_TRUE(seen[2].colour);
    EXPECT_EQ(angles, (std::vector<std::string>{"0\xB0", "45\xB0", "90\xB0", "135\xB0", "180\xB0"}));
}

// Revert takes back what the pages validated: the item is copied again
// and every page shows it; OK then changes nothing.
TEST_F(ModifyDialogTest, RevertShowsTheItemAgainAndOkLeavesItAlone) {
    ItemRecord* box = Box();
    const Fixed before = Width(box);
    std::string typed, reverted, initial;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnBoxPage(dialog, [&] {
            char text[64] = {};
            GetDialogItemText(14, text, sizeof text);
            initial = text;
        });
        TypeWidth(dialog, "200 pt");
        const std::uint32_t id = FindWindowIdForSystemWindow(dialog);
        PushCurrentWindow(id);
        SelectTabPage(5, 1);  // the Box page is validated into the scratch item
        PopCurrentWindow();
        OnBoxPage(dialog, [&] {
            char text[64] = {};
            GetDialogItemText(14, text, sizeof text);
            typed = text;
        });
        PushCurrentWindow(id);
        SendDialogEvent(0, kEventRevert, -1, 0, 0, nullptr);
        PopCurrentWindow();
        OnBoxPage(dialog, [&] {
            char text[64] = {};
            GetDialogItemText(14, text, sizeof text);
            reverted = text;
        });
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(box));
    EXPECT_EQ(typed, "200 pt");
    EXPECT_EQ(reverted, initial);
    EXPECT_EQ(Width(box), before);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
    EXPECT_EQ(CurrentDocument->changeFlags, 0) << "nothing changed";
}

// Control+Shift+Z in a page's field reverts: the field shows the item again.
TEST_F(ModifyDialogTest, ControlShiftZInAFieldReverts) {
    ItemRecord* box = Box();
    const Fixed before = Width(box);
    std::string initial, reverted;
    const auto widthText = [](sys::WindowHandle dialog) {
        std::string shown;
        OnBoxPage(dialog, [&] {
            char text[64] = {};
            GetDialogItemText(14, text, sizeof text);
            shown = text;
        });
        return shown;
    };
    gSteps.push_back([&](sys::WindowHandle dialog) {
        initial = widthText(dialog);
        TypeWidth(dialog, "200 pt");
        OnBoxPage(dialog, [] {
            sys::WindowHandle field = 0;
            GetControlWindow(14, &field);
            sys::SetFocusWindow(field);
        });
        sys::InjectKeyStroke('Z', 3);
    });
    gSteps.push_back([&](sys::WindowHandle dialog) {
        reverted = widthText(dialog);
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(box));
    EXPECT_NE(initial, "200 pt");
    EXPECT_EQ(reverted, initial);
    EXPECT_EQ(Width(box), before);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
}

// A tool's default item: no Apply, and OK puts the values straight into
// it with no undo step and no change to the document.
TEST_F(ModifyDialogTest, AToolDefaultTakesTheValuesWithoutApplyOrUndo) {
    ItemRecord* prototype = Box(kItemPlain, 200, 100);
    prototype->flags |= kItemFlagToolDefault;
    bool applyEnabled = true;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        applyEnabled = sys::IsWindowEnabled(sys::GetDialogItem(dialog, 3));
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        SelectTabPage(5, 1);
        PopCurrentWindow();
        OnShownPage(dialog, [] { SetText(kFrameWidth, "4 pt"); });
        PressOk(dialog);
    });
    ModifyDialogRequest request;
    request.item = prototype;
    EXPECT_TRUE(RunModifyDialog(request));
    EXPECT_FALSE(applyEnabled);
    EXPECT_EQ(prototype->frameWidth, Pt(4));
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
    prototype->flags &= static_cast<std::uint16_t>(~kItemFlagToolDefault);
}

// A box left out of printing shows its picture's setting mixed and fixed;
// a picture that takes no colour has no colour or shade to set.
TEST_F(ModifyDialogTest, ThePicturePageFollowsTheBoxPrintoutAndThePictureKind) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    box->flags |= 0x0010;         // Suppress Printout of the box
    box->pictureContentType = 0;  // a colour picture
    std::int16_t suppress = -1;
    bool suppressOn = true, colourOn = true, shadeOn = true;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        SelectTabPage(5, 1);
        PopCurrentWindow();
        OnShownPage(dialog, [&] {
            GetCheckBoxValue(18, &suppress);
            suppressOn = IsEnabled(18);
            colourOn = IsEnabled(22);
            shadeOn = IsEnabled(24);
        });
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(box));
    EXPECT_EQ(suppress, 2);
    EXPECT_FALSE(suppressOn);
    EXPECT_FALSE(colourOn);
    EXPECT_FALSE(shadeOn);
    EXPECT_EQ(box->pictureFlags & kPictureNoPrint, 0) << "the mixed box changes nothing";
}

// Shade Other on a picture box: the Picture page with the focus in its
// Shade field; the page is not remembered for the next Modify.
TEST_F(ModifyDialogTest, ShadeOtherOpensThePicturePageOnItsShadeAndIsNotRemembered) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    box->pictureContentType = 1;  // a picture that takes a colour
    std::int32_t page = -1;
    std::string focus;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        GetCurrentTabPage(5, &page, nullptr);
        PopCurrentWindow();
        // The Shade pop-up is editable: the focus is in its text part.
        const sys::WindowHandle f = sys::GetFocusWindow();
        focus = f ? std::to_string(sys::GetWindowId(sys::GetParentWindow(f))) : "";
        PressOk(dialog);
    });
    SetCurrentItem(box);
    ModifyDialogRequest request;
    request.item = box;
    request.command = kModifyCommand;
    request.focusField = 24;
    request.focusFlag = 1;
    EXPECT_TRUE(RunModifyDialog(request));
    EXPECT_EQ(page, 1);
    EXPECT_EQ(focus, "24");
    EXPECT_EQ(RememberedModifyPage(), 0);
}

// ---- The Frame page ------------------------------------------------------------------

TEST_F(ModifyDialogTest, FrameOpensOnTheFramePageAndSetsTheWidth) {
    ItemRecord* box = Box(kItemPlain, 200, 100);
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [] { SetText(kFrameWidth, "4 pt"); });
        PressOk(dialog);
    });
    EXPECT_TRUE(OpenOn(box, kModifyFrameCommand));
    EXPECT_EQ(box->frameWidth, Pt(4));
    EXPECT_EQ(UndoState.recorded, kUndoItemChange);
    EXPECT_NE(CurrentDocument->changeFlags, 0);
    UndoLastOperation();
    EXPECT_EQ(box->frameWidth, 0);
}

TEST_F(ModifyDialogTest, TheWidthListAndTheGapFollowTheStyle) {
    ItemRecord* box = Box(kItemPlain, 200, 100);
    std::vector<std::string> widths;
    bool solidGap = true, stripeGap = false;
    std::vector<std::string> bitmapWidths;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            widths = ComboRows(kFrameWidth);
            std::int32_t styles = 0;
            GetListRowCount(kFrameStyle, &styles);
            for (std::int32_t r = 0; r < styles; ++r) {
                std::int32_t code = 0;
                GetListRowValue(kFrameStyle, r, &code);
                std::uint8_t simple = 0;
                std::int32_t length = 0;
                GetListRowData(kFrameStyle, r, 1, &simple, &length);
                if (code == 0) {
                    Choose(kFrameStyle, r);
                    solidGap = IsEnabled(kGapColour) || IsEnabled(kGapShade);
                } else if (code < 8000 && length == 1 && simple == 0 && !stripeGap) {
                    Choose(kFrameStyle, r);
                    stripeGap = IsEnabled(kGapColour);
                } else if (code >= 8000 && code < 16000 && bitmapWidths.empty()) {
                    Choose(kFrameStyle, r);
                    bitmapWidths = ComboRows(kFrameWidth);
                }
            }
        });
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(OpenOn(box, kModifyFrameCommand));
    ASSERT_EQ(widths.size(), 7u);
    EXPECT_EQ(widths[0], "0 pt") << "not Hairline";
    const std::vector<std::string> menu = SubmenuLabelsAfter(kWidthOtherCommand);
    ASSERT_EQ(menu.size(), widths.size());
    EXPECT_EQ(std::vector<std::string>(widths.begin() + 1, widths.end()), std::vector<std::string>(menu.begin() + 1, menu.end()))
        << "the Width menu's rows after Hairline";
    EXPECT_FALSE(solidGap) << "a solid frame has no gaps";
    EXPECT_TRUE(stripeGap);
    ASSERT_FALSE(bitmapWidths.empty()) << "the program's bitmap frames are offered for a rectangle";
    EXPECT_GE(bitmapWidths.size(), widths.size());
}

TEST_F(ModifyDialogTest, AFrameTooWideForItsBoxIsRefusedOnWidth) {
    CurrentDocument->settings.framing = 1;  // frames inside
    ItemRecord* box = Box(kItemTextBox, 20, 20);
    std::string focus;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [] { SetText(kFrameWidth, "12 pt"); });
        PressOk(dialog);
        // The focus is in the editable pop-up's edit part.
        sys::WindowHandle f = sys::GetFocusWindow();
        if (f && sys::GetWindowId(f) == 1001) f = sys::GetParentWindow(f);
        focus = f ? std::to_string(sys::GetWindowId(f)) : "";
    });
    EXPECT_FALSE(OpenOn(box, kModifyFrameCommand));
    ASSERT_FALSE(gAlerts.empty());
    EXPECT_TRUE(gAlerts[0].find("too small") != std::string::npos || gAlerts[0].find("too large") != std::string::npos)
        << gAlerts[0];
    EXPECT_EQ(focus, "7");
    EXPECT_EQ(box->frameWidth, 0);
}

// The preview, as the page paints it: a picture box 5 pixels within the
// control (a 2-pixel sunken edge, then 3 pixels of window background)
// framed 18 points wide at 100 %, one pixel a point.
class FramePreviewTest : public ModifyDialogTest {
protected:
    void SetUp() override {
        ModifyDialogTest::SetUp();
        kept = GetItemPaintingHooks();
        keptGeometry = GetItemGeometryHooks();
        InstallItemPaintingHooks();
        InstallBitmapFrameDrawing();
        box = Box(kItemPictureBox, 200, 100);
        box->frameWidth = Pt(1);
        box->frameColor = kColorBlack;
        box->frameShade = static_cast<std::uint32_t>(kFixedOne);
        box->lineFlags = kGapColorNone;
    }
    void TearDown() override {
        SetItemPaintingHooks(kept);
        GetItemGeometryHooks() = keptGeometry;
        ModifyDialogTest::TearDown();
    }
    // The control's pixels (0x00RRGGBB), rows top first; painted afresh
    // when asked, else as the page's own paints left them.
    struct Pixels {
        std::int32_t width = 0, height = 0;
        std::vector<std::uint32_t> rgb;
        std::uint32_t At(std::int32_t x, std::int32_t y) const {
            return rgb[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        }
        bool operator==(const Pixels&) const = default;
    };
    // update false: as they stand, before pending paints are done.
    static Pixels Preview(bool repaint, bool update = true) {
        sys::WindowHandle window = 0;
        GetControlWindow(5, &window);
        Pixels p;
        if (!window) return p;
        if (repaint) RedrawControlNow(5);
        else if (update) sys::UpdateWindow(window);
        sys::WindowSurface surface;
        sys::Point origin{};
        if (!sys::GetWindowSurface(window, &surface, &origin)) return p;
        const sys::Rect client = sys::GetClientRect(window);
        p.width = client.right - client.left;
        p.height = client.bottom - client.top;
        for (std::int32_t y = 0; y < p.height; ++y)
            for (std::int32_t x = 0; x < p.width; ++x) {
                const std::uint8_t* b = surface.pixels + std::size_t(origin.y + y) * std::size_t(surface.stride) +
                                        std::size_t(origin.x + x) * 4;
                p.rgb.push_back(std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0]);
            }
        return p;
    }
    static std::int32_t StyleRow(const std::function<bool(std::int32_t code, std::uint8_t simple)>& wanted) {
        std::int32_t rows = 0;
        GetListRowCount(10, &rows);
        for (std::int32_t r = 0; r < rows; ++r) {
            std::int32_t code = 0, length = 0;
            std::uint8_t simple = 0;
            GetListRowValue(10, r, &code);
            GetListRowData(10, r, 1, &simple, &length);
            if (wanted(code, simple)) return r;
        }
        return -1;
    }
    static std::int32_t ColourRow(std::int32_t popup, ColorId colour) {
        std::int32_t rows = 0;
        GetListRowCount(popup, &rows);
        for (std::int32_t r = 0; r < rows; ++r) {
            ColorId id = 0;
            if (GetColorPopupItemId(popup, r, &id) == kFrameworkOk && id == colour) return r;
        }
        return -1;
    }
    // Runs the work on the Frame page of the box's dialog, then cancels.
    void OnFramePage(const std::function<void()>& work) {
        gSteps.push_back([&](sys::WindowHandle dialog) {
            OnShownPage(dialog, work);
            PressButton(dialog, sys::kIdCancel);
        });
        EXPECT_FALSE(OpenOn(box, kModifyFrameCommand));
    }
    static constexpr std::int32_t kEdge = 5, kFrame = 18;
    static constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000;
    ItemPaintingHooks kept;
    ItemGeometryHooks keptGeometry;
    ItemRecord* box = nullptr;
};

TEST_F(FramePreviewTest, APlainFrameIsEighteenPointsWideWhateverTheWidthField) {
    Pixels p;
    std::uint32_t window = 0;
    OnFramePage([&] {
        p = Preview(true);
        window = sys::GetSystemColor(sys::kColorWindow);
    });
    ASSERT_GT(p.width, 2 * (kEdge + kFrame) + 20);
    const std::uint32_t background = (window & 0xFF) << 16 | (window & 0xFF00) | (window >> 16 & 0xFF);
    const std::int32_t middle = p.height / 2;
    EXPECT_EQ(p.At(kEdge - 1, middle), background) << "the window background between the edge and the box";
    EXPECT_NE(p.At(0, middle), background) << "the sunken edge";
    for (std::int32_t x : {kEdge, kEdge + kFrame - 1, p.width - kEdge - 1, p.width - kEdge - kFrame})
        EXPECT_EQ(p.At(x, middle), kBlack) << "frame at x " << x;
    for (std::int32_t y : {kEdge, kEdge + kFrame - 1, p.height - kEdge - 1})
        EXPECT_EQ(p.At(p.width / 3, y), kBlack) << "frame at y " << y;
    EXPECT_EQ(p.At(kEdge + kFrame, middle), kWhite) << "the 1-pt width is not what the preview draws";
    EXPECT_EQ(p.At(kEdge + kFrame + 10, middle), kWhite) << "the box inside";
    EXPECT_EQ(box->frameWidth, Pt(1)) << "drawing the preview leaves the item alone";
}

TEST_F(FramePreviewTest, PatternedAndBitmapStylesAndTheColourShowAsTheyAreChosen) {
    struct Shown {
        std::string what;
        Pixels pixels;
    };
    std::vector<Shown> shown;
    OnFramePage([&] {
        shown.push_back({"solid", Preview(true)});
        // Each choice shows without a repaint asked of the control.
        const auto choose = [&](const char* what, std::int32_t popup, std::int32_t row) {
            ASSERT_GE(row, 0) << what;
            Choose(popup, row);
            shown.push_back({what, Preview(false)});
        };
        choose("dashed", 10, StyleRow([](std::int32_t code, std::uint8_t simple) {
                   DashStyleRecord r{};
                   return code < 8000 && !simple && GetDashStyle(std::uint16_t(code), &r, kNoHandle) &&
                          r.kind == kDashKind;
               }));
        choose("striped", 10, StyleRow([](std::int32_t code, std::uint8_t simple) {
                   DashStyleRecord r{};
                   return code < 8000 && !simple && GetDashStyle(std::uint16_t(code), &r, kNoHandle) &&
                          r.kind == kStripeKind;
               }));
        choose("bitmap", 10, StyleRow([](std::int32_t code, std::uint8_t) { return code >= 8000 && code < 16000; }));
        choose("solid again", 10, StyleRow([](std::int32_t code, std::uint8_t) { return code == 0; }));
        choose("red", 14, ColourRow(14, kColorRed));
    });
    ASSERT_EQ(shown.size(), 6u);
    const auto row = [](const Pixels& p, std::int32_t y) {
        std::vector<std::uint32_t> r;
        for (std::int32_t x = kEdge + kFrame; x < p.width - kEdge - kFrame; ++x) r.push_back(p.At(x, y));
        return r;
    };
    const auto column = [](const Pixels& p, std::int32_t x) {
        std::vector<std::uint32_t> c;
        for (std::int32_t y = kEdge; y < kEdge + kFrame; ++y) c.push_back(p.At(x, y));
        return c;
    };
    const auto changes = [](const std::vector<std::uint32_t>& v) {
        int n = 0;
        for (std::size_t i = 1; i < v.size(); ++i) n += v[i] != v[i - 1];
        return n;
    };
    const Pixels& solid = shown[0].pixels;
    const std::int32_t across = solid.width / 2, down = kEdge + kFrame / 2;
    EXPECT_EQ(changes(row(solid, down)), 0) << "a solid frame's top edge is one colour";
    EXPECT_EQ(changes(column(solid, across)), 0);
    EXPECT_GE(changes(row(shown[1].pixels, down)), 4) << "dashes and gaps along the top edge";
    EXPECT_GE(changes(column(shown[2].pixels, across)), 2) << "stripes across the top edge";
    EXPECT_NE(shown[3].pixels, solid) << "a bitmap frame draws its own design";
    EXPECT_EQ(shown[4].pixels, solid) << "back to solid";
    EXPECT_EQ(shown[5].pixels.At(kEdge + 2, solid.height / 2), kRed) << "the frame's colour";
}

// A choice redraws the preview at once with the new record: the frame is
// there before any pending paint is done.
TEST_F(FramePreviewTest, AChoiceIsDrawnAtOnce) {
    Pixels before, after;
    OnFramePage([&] {
        before = Preview(true);
        Choose(14, ColourRow(14, kColorRed));
        after = Preview(false, false);
    });
    ASSERT_GT(after.width, 2 * kEdge);
    EXPECT_EQ(before.At(kEdge + 2, before.height / 2), kBlack);
    EXPECT_EQ(after.At(kEdge + 2, after.height / 2), kRed);
}

// ---- The Line page ---------------------------------------------------------------------

constexpr std::int32_t kLineStyle = 5, kLineWidth = 7, kLineColour = 34, kSlotLabels[4] = {23, 25, 27, 29},
                       kSlots[4] = {24, 26, 28, 30};

TEST_F(ModifyDialogTest, TheLineModeLabelsAndFormatsItsFourFields) {
    ItemRecord* line = Line();
    std::vector<std::string> midpoint, endpoints;
    std::string width;
    std::int16_t endpointUnit = 0, firstPointUnit = 0;
    SetLineMode(2);
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            char text[256] = {};
            for (std::int32_t label : kSlotLabels) {
                GetDialogItemText(label, text, sizeof text);
                midpoint.push_back(text);
            }
            GetDialogItemText(kLineWidth, text, sizeof text);
            width = text;
            Choose(12, 0);
            for (std::int32_t label : kSlotLabels) {
                GetDialogItemText(label, text, sizeof text);
                endpoints.push_back(text);
            }
            std::int32_t style = 0;
            GetFieldUnits(kSlots[3], &endpointUnit, &style);
            Choose(12, 1);
            GetFieldUnits(kSlots[3], &firstPointUnit, &style);
            Choose(12, 0);
        });
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(Open(line));
    EXPECT_EQ(midpoint, (std::vector<std::string>{"&Midpoint Across:", "M&idpoint Down:", "An&gle:", "L&ength:"}));
    EXPECT_EQ(endpoints, (std::vector<std::string>{"&First Across:", "F&irst Down:", "Las&t Across:", "Last Dow&n:"}));
    EXPECT_EQ(width, "Hairline");
    // Last Down is a vertical value; the Length a horizontal one.
    EXPECT_EQ(endpointUnit, kUnitDocumentVertical);
    EXPECT_EQ(firstPointUnit, kUnitDocumentHorizontal);
    EXPECT_EQ(GetLineMode(), 0) << "the mode chosen is kept";
}

TEST_F(ModifyDialogTest, LastDownInEndpointsMovesTheLastPointDown) {
    ItemRecord* line = Line();
    SetLineMode(0);
    Fixed before[4] = {}, after[4] = {};
    GetLineValuesByMode(line, 0, before);
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            char text[64] = {};
            MeasurementToText(kUnitDocumentVertical, before[3] + Pt(36), text);
            SetText(kSlots[3], text);
        });
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(line)) << gAlerts.size() << " " << (gAlerts.empty() ? "" : gAlerts[0]) << " focus " << gFocusAfterAlert;
    GetLineValuesByMode(line, 0, after);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_NEAR(after[3], before[3] + Pt(36), 66) << "Last Down moved by half an inch";
}

// A straight line's position fields in Endpoints take the pasteboard's
// ranges: Last Across the across range, Last Down the down range.
TEST_F(ModifyDialogTest, EndpointFieldsTakeThePasteboardRanges) {
    struct Case {
        std::int32_t field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {24, "1225 pt", "Value must be between -431.8 mm and 431.8 mm."},
        {26, "-37 pt", "Value must be between -12.7 mm and 292.1 mm."},
        {28, "-1225 pt", "Value must be between -431.8 mm and 431.8 mm."},
        {30, "829 pt", "Value must be between -12.7 mm and 292.1 mm."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " " << c.text);
        ItemRecord* line = Line();
        SetLineMode(0);
        gAlerts.clear();
        gSteps.clear();
        gNextStep = 0;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            OnShownPage(dialog, [&] { SetText(c.field, c.text); });
            PressOk(dialog);
        });
        EXPECT_FALSE(Open(line));
        ASSERT_FALSE(gAlerts.empty());
        EXPECT_EQ(gAlerts[0], c.message);
    }
}

// A line anchored in text that is not straight has no origin: Width,
// Height and Angle move one slot down with their labels, units and ranges,
// and show the line's values there.
TEST_F(ModifyDialogTest, AnAnchoredPathLineShowsItsSizeOneSlotDown) {
    ItemRecord* line = AddBox(spread, kItemPlain, {});
    line->shape = kShapePathLine;
    Handle path = NewEmptyPath();
    const Fixed left = GetPageEntry(spread, 0)->rect.left;
    const FixedPoint points[] = {{Pt(100), left + Pt(100)}, {Pt(130), left + Pt(200)}, {Pt(100), left + Pt(300)}};
    ASSERT_EQ(PathAddSubPathWithPoints(path, points, 3, 3, 0, 0), 0);
    PathData(path)->flags &= ~kPathClosed;
    UpdatePathBounds(path);
    SetItemPath(line, path);
    line->anchorId = 3;
    std::vector<std::string> labels, values;
    std::int16_t units[3] = {};
    std::int32_t widthMaximum = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            char text[256] = {};
            for (std::int32_t label : {25, 27, 29}) {
                GetDialogItemText(label, text, sizeof text);
                labels.push_back(text);
            }
            std::int32_t style = 0, minimum = 0;
            for (int i = 0; i < 3; ++i) {
                GetFieldUnits(kSlots[i + 1], &units[i], &style);
                GetDialogItemText(kSlots[i + 1], text, sizeof text);
                values.push_back(text);
            }
            GetFieldRange(kSlots[1], &minimum, &widthMaximum);
        });
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(Open(line));
    EXPECT_EQ(labels, (std::vector<std::string>{"&Width:", "&Height:", "An&gle:"}));
    EXPECT_EQ(units[0], kUnitDocumentHorizontal);
    EXPECT_EQ(units[1], kUnitDocumentVertical);
    EXPECT_EQ(units[2], kUnitDegrees);
    EXPECT_EQ(widthMaximum, Pt(1224)) << "the across range";
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FALSE(values[0].empty()) << "the width";
    EXPECT_FALSE(values[1].empty()) << "the height";
    EXPECT_FALSE(values[2].empty()) << "the angle";

    // The width typed in its slot sizes the line.
    gSteps.clear();
    gNextStep = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            char text[64] = {};
            MeasurementToText(kUnitDocumentHorizontal, Pt(144), text);
            SetText(kSlots[1], text);
        });
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(line));
    FixedRect rect{};
    FixedPoint origin{};
    GetItemRulerOrigin(line, &rect, &origin);
    EXPECT_NEAR(rect.right - rect.left, Pt(144), kFixedOne / 10) << "within a tenth of a point";
}

// Switching the line mode first checks the page as OK would: a point
// typed off the pasteboard is refused there, the old mode stays and the
// line is not moved by a later OK.
TEST_F(ModifyDialogTest, AModeSwitchRefusesAPointOffThePasteboardAndKeepsTheMode) {
    ItemRecord* line = Line();
    SetLineMode(0);
    Fixed before[4] = {}, after[4] = {};
    GetLineValuesByMode(line, 0, before);
    std::size_t alertsAtSwitch = 0;
    std::int32_t modeRow = -1;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            // Both ends past the pasteboard's left, within the fields' range.
            SetText(kSlots[0], "-1224 pt");
            SetText(kSlots[2], "-1220 pt");
            Choose(12, 1);
            alertsAtSwitch = gAlerts.size();
            GetListSelection(12, &modeRow);
        });
        PressOk(dialog);
    });
    Open(line);
    EXPECT_EQ(alertsAtSwitch, 1u);
    ASSERT_FALSE(gAlerts.empty());
    EXPECT_EQ(gAlerts[0], "The item cannot be positioned off the pasteboard.");
    EXPECT_EQ(modeRow, 0) << "the old mode stays";
    EXPECT_EQ(GetLineMode(), 0);
    GetLineValuesByMode(line, 0, after);
    EXPECT_EQ(after[2], before[2]) << "the line kept its last point";
}

// A line made shorter than a point is refused on Length, the message naming 1 pt.
TEST_F(ModifyDialogTest, ALineTooShortIsRefusedOnLengthWithItsLeastLength) {
    ItemRecord* line = Line();
    SetLineMode(1);
    std::string focus;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] { SetText(kSlots[3], "0 pt"); });
        PressOk(dialog);
        const sys::WindowHandle f = sys::GetFocusWindow();
        focus = f ? std::to_string(sys::GetWindowId(f)) : "";
    });
    EXPECT_FALSE(Open(line));
    ASSERT_FALSE(gAlerts.empty());
    char least[64] = {};
    MeasurementToText(kUnitDocumentHorizontal, kFixedOne, least);
    EXPECT_EQ(gAlerts[0], std::string("Line must be at least ") + least + " long.");
    EXPECT_EQ(focus, "30");
    SetLineMode(0);
}

TEST_F(ModifyDialogTest, ADashedStyleTakesNoneAwayAndTheLineBecomesBlack) {
    ItemRecord* line = Line();
    line->lineFlags |= kLineColorNone;
    line->frameColor = 0;
    bool noneBefore = false, noneAfter = true;
    std::uint16_t chosen = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            ColorId id = 0;
            noneBefore = GetColorPopupItemId(kLineColour, 0, &id) == kFrameworkOk && id == kColorNone;
            std::int32_t styles = 0;
            GetListRowCount(kLineStyle, &styles);
            for (std::int32_t r = 0; r < styles; ++r) {
                std::int32_t code = 0;
                std::uint8_t simple = 1;
                std::int32_t length = 0;
                GetListRowValue(kLineStyle, r, &code);
                GetListRowData(kLineStyle, r, 1, &simple, &length);
                if (code != 0 && code < 8000 && simple == 0) {
                    Choose(kLineStyle, r);
                    break;
                }
            }
            noneAfter = GetColorPopupItemId(kLineColour, 0, &id) == kFrameworkOk && id == kColorNone;
            std::int32_t row = -1;
            GetListSelection(kLineColour, &row);
            ColorId selected = 0;
            GetColorPopupItemId(kLineColour, row, &selected);
            chosen = selected;
        });
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(line));
    EXPECT_TRUE(noneBefore);
    EXPECT_FALSE(noneAfter);
    EXPECT_EQ(chosen, 1) << "Black";
    EXPECT_NE(line->frameStyle, 0);
    EXPECT_EQ(line->lineFlags & kLineColorNone, 0);
    EXPECT_EQ(line->frameColor, 1);
}

// A line anchored in text is edited in First Point mode whatever mode is
// remembered: only its Angle and Length show beside Align with Text, and a
// Length too short is refused there, naming the least length.
TEST_F(ModifyDialogTest, AnAnchoredStraightLineShowsAngleAndLength) {
    ItemRecord* line = Line();
    line->anchorId = 3;
    SetLineMode(0);
    std::vector<std::string> labels;
    std::vector<std::int32_t> hidden;
    bool alignShown = false;
    std::string focus;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            char text[256] = {};
            for (std::int32_t label : {27, 29}) {
                GetDialogItemText(label, text, sizeof text);
                labels.push_back(text);
            }
            for (std::int32_t id = 11; id <= 30; ++id) {
                std::int16_t state = 0;
                GetControlState(id, &state);
                if (state == kControlHidden) hidden.push_back(id);
            }
            std::int16_t state = 0;
            GetControlState(13, &state);
            alignShown = state != kControlHidden;
            SetText(kSlots[3], "0 pt");
        });
        PressOk(dialog);
        const sys::WindowHandle f = sys::GetFocusWindow();
        focus = f ? std::to_string(sys::GetWindowId(f)) : "";
    });
    EXPECT_FALSE(Open(line));
    EXPECT_EQ(labels, (std::vector<std::string>{"An&gle:", "L&ength:"}));
    EXPECT_EQ(hidden, (std::vector<std::int32_t>{11, 12, 19, 20, 21, 22, 23, 24, 25, 26}));
    EXPECT_TRUE(alignShown);
    ASSERT_FALSE(gAlerts.empty());
    char least[64] = {};
    MeasurementToText(kUnitDocumentHorizontal, kFixedOne, least);
    EXPECT_EQ(gAlerts[0], std::string("Line must be at least ") + least + " long.");
    EXPECT_EQ(focus, "30") << "the Length field";
    EXPECT_EQ(GetLineMode(), 0) << "the remembered mode is not the anchored line's";
}

// The colour pop-ups offer None unless a line drawn with a style of two or
// more segments is among the items: a dashed line opens on its own colour,
// and OK leaves it as it was.
TEST_F(ModifyDialogTest, ADashedLineIsOfferedNoNoneAndKeepsItsColour) {
    std::uint16_t dashed = 0;
    for (std::uint16_t id = 1; id < 64 && !dashed; ++id) {
        DashStyleRecord record{};
        if (GetDashStyle(id, &record, kNoHandle) && record.count >= 2) dashed = id;
    }
    ASSERT_NE(dashed, 0);
    ItemRecord* solid = Line();
    ItemRecord* line = Line();
    line->frameStyle = dashed;
    line->frameColor = 4;
    ItemRecord* box = Box();
    EXPECT_TRUE(AllowsNoneColor(solid));
    EXPECT_TRUE(AllowsNoneColor(box));
    EXPECT_FALSE(AllowsNoneColor(line));
    ColorId first = 0, chosen = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            GetColorPopupItemId(kLineColour, 0, &first);
            std::int32_t row = -1;
            GetListSelection(kLineColour, &row);
            GetColorPopupItemId(kLineColour, row, &chosen);
        });
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(line));
    EXPECT_NE(first, kColorNone);
    EXPECT_EQ(chosen, 4);
    EXPECT_EQ(line->frameColor, 4);
    EXPECT_EQ(UndoState.recorded, kUndoNothing) << "nothing changed";
    SelectItem(box);
    AddToSelection(line);
    EXPECT_FALSE(AllowsNoneColor(CurrentItem)) << "a group holding the dashed line";
}

// A group of lines gets the Line page titled "Group". Lines of different
// colours show "Mixed Colors" first and None once below it, whatever
// style is chosen: a dashed one takes None away and chooses Black for all.
TEST_F(ModifyDialogTest, AGroupOfLinesIsTitledGroupAndOffersNoneOnce) {
    ItemRecord* first = Line();
    ItemRecord* second = Line();
    first->frameColor = 2;
    second->frameColor = 3;
    SelectItem(first);
    AddToSelection(second);
    ItemRecord* group = CurrentItem;
    ASSERT_EQ(group->kind, kItemGroup);
    char title[64] = {};
    // The ids of the colour list's first rows, on opening, after a solid
    // style and after a dashed one.
    std::vector<std::vector<std::uint16_t>> lists;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        GetTabPageTitle(5, 0, title, sizeof title);
        PopCurrentWindow();
        OnShownPage(dialog, [&] {
            const auto look = [&] {
                std::vector<std::uint16_t> ids;
                std::int32_t count = 0;
                GetListRowCount(kLineColour, &count);
                for (std::int32_t r = 0; r < count && r < 3; ++r) {
                    ColorId id = 0;
                    GetColorPopupItemId(kLineColour, r, &id);
                    ids.push_back(id);
                }
                lists.push_back(ids);
            };
            look();
            std::int32_t styles = 0;
            GetListRowCount(kLineStyle, &styles);
            std::int32_t solidRow = -1, dashedRow = -1;
            for (std::int32_t r = 0; r < styles; ++r) {
                std::uint8_t simple = 1;
                std::int32_t length = 0;
                GetListRowData(kLineStyle, r, 1, &simple, &length);
                if (simple && solidRow < 0) solidRow = r;
                if (!simple && dashedRow < 0) dashedRow = r;
            }
            ASSERT_GE(solidRow, 0);
            ASSERT_GE(dashedRow, 0);
            Choose(kLineStyle, solidRow);
            look();
            Choose(kLineStyle, dashedRow);
            look();
        });
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(group));
    EXPECT_STREQ(title, "Group");
    ASSERT_EQ(lists.size(), 3u);
    const std::uint16_t kBlack = 1;
    EXPECT_EQ(lists[0][0], kColorMixed);
    EXPECT_EQ(lists[0][1], kColorNone);
    EXPECT_NE(lists[0][2], kColorNone);
    EXPECT_EQ(lists[1], lists[0]) << "a solid style keeps the list";
    EXPECT_NE(lists[2][0], kColorNone);
    EXPECT_NE(lists[2][0], kColorMixed);
    EXPECT_EQ(first->frameColor, kBlack);
    EXPECT_EQ(second->frameColor, kBlack);
}

// ---- The Picture page ------------------------------------------------------------------

constexpr std::int32_t kScaleAcross = 9, kPictureShade = 24;

TEST_F(ModifyDialogTest, AScaleWithoutABaseFactorIsTheScaleTyped) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    SetPictureField(box, picture_fields::kResolutionH, 0);  // never set
    SetPictureField(box, picture_fields::kScaleH, FixedRatio(1, 2));
    EXPECT_EQ(DisplayedPictureScale(box, false), FixedRatio(1, 2));
    EXPECT_EQ(StoredPictureScale(box, false, IntToFixed(2)), IntToFixed(2));
    SetPictureField(box, picture_fields::kResolutionH, IntToFixed(2));
    EXPECT_EQ(DisplayedPictureScale(box, false), kFixedOne);
    EXPECT_EQ(StoredPictureScale(box, false, IntToFixed(2)), kFixedOne);
}

TEST_F(ModifyDialogTest, ScaleAcrossRefusesOneThousandAndOnePercent) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [] { SetText(kScaleAcross, "1001%"); });
        PressOk(dialog);
    });
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [] { SetText(kScaleAcross, "1000%"); });
        PressOk(dialog);
    });
    ModifyDialogRequest request;
    request.item = box;
    request.focusFlag = 1;  // Shade Other: the Picture page
    request.focusField = kPictureShadeField;
    SetCurrentItem(box);
    RememberedModifyPage() = 0;
    EXPECT_TRUE(RunModifyDialog(request));
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(gAlerts[0].find("between"), std::string::npos) << gAlerts[0];
    EXPECT_EQ(DisplayedPictureScale(box, false), IntToFixed(10));
    EXPECT_EQ(RememberedModifyPage(), 0) << "Shade Other is not remembered";
}

// ---- The Text page ---------------------------------------------------------------------

constexpr std::int32_t kTextColumns = 5, kTextInset = 9, kTextAlignment = 25;

// Opens the Text page (the second) of a text box and runs the work on it before OK.
struct TextPageRun {
    std::string inset;
    bool alignment = false;
};

TEST_F(ModifyDialogTest, TheTextPageKeepsDifferingInsetsAndAlignsOnlyRectangles) {
    for (const bool rounded : {false, true}) {
        SCOPED_TRACE(rounded ? "rounded" : "rectangle");
        auto* box = TextBox(200, 100);
        const Fixed insets[4] = {Pt(1), Pt(2), Pt(3), Pt(4)};
        for (int i = 0; i < 4; ++i) box->textInsets[i] = insets[i];
        if (rounded) box->shape = kShapeRoundedRect, box->cornerRadius = Pt(10);
        TextPageRun run;
        gSteps.clear();
        gNextStep = 0;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
            SelectTabPage(5, 1);
            PopCurrentWindow();
            OnShownPage(dialog, [&] {
                char text[64] = {};
                GetDialogItemText(kTextInset, text, sizeof text);
                run.inset = text;
                run.alignment = IsEnabled(kTextAlignment);
            });
            PressOk(dialog);
        });
        EXPECT_TRUE(Open(box));
        EXPECT_EQ(run.inset, "") << "four different insets";
        for (int i = 0; i < 4; ++i) EXPECT_EQ(box->textInsets[i], insets[i]);
        EXPECT_EQ(run.alignment, !rounded);
    }
}

TEST_F(ModifyDialogTest, ColumnsTooNarrowAreRefusedOnColumns) {
    auto* box = TextBox(40, 100);
    std::string focus;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        SelectTabPage(5, 1);
        PopCurrentWindow();
        OnShownPage(dialog, [] { SetText(kTextColumns, "8"); });
        PressOk(dialog);
        const sys::WindowHandle f = sys::GetFocusWindow();
        focus = f ? std::to_string(sys::GetWindowId(f)) : "";
    });
    EXPECT_FALSE(Open(box));
    ASSERT_FALSE(gAlerts.empty());
    EXPECT_NE(gAlerts[0].find("narrow"), std::string::npos) << gAlerts[0];
    EXPECT_EQ(focus, "5");
    EXPECT_EQ(box->columnCount, 1);
}

// Boxes that differ in running text around all sides show the box mixed;
// OK leaves each its own.
TEST_F(ModifyDialogTest, DifferentAllSidesRunaroundsShowMixedAndAreKept) {
    auto* around = TextBox(100, 60);
    auto* plain = TextBox(80, 60);
    around->boxFlags |= 0x0040;
    SelectItem(around);
    AddToSelection(plain);
    ItemRecord* group = CurrentItem;
    ASSERT_EQ(group->kind, kItemGroup);
    std::int16_t shown = -1;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        SelectTabPage(5, 1);
        PopCurrentWindow();
        OnShownPage(dialog, [&] { GetCheckBoxValue(28, &shown); });
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(group));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(around->boxFlags & 0x00C0, 0x0040);
    EXPECT_EQ(plain->boxFlags & 0x00C0, 0);
}

// Columns is a count: out of its range it says "Number", not "Value".
TEST_F(ModifyDialogTest, ColumnsOutOfRangeAreReportedAsANumber) {
    auto* box = TextBox(200, 100);
    gSteps.push_back([&](sys::WindowHandle dialog) {
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        SelectTabPage(5, 1);
        PopCurrentWindow();
        OnShownPage(dialog, [] { SetText(kTextColumns, "31"); });
        PressOk(dialog);
    });
    EXPECT_FALSE(Open(box));
    ASSERT_FALSE(gAlerts.empty());
    EXPECT_EQ(gAlerts[0], "Number must be between 1 and 30.");
    EXPECT_EQ(box->columnCount, 1);
}

// The Text Path page: radio buttons 4 to 7 with their pictures 8 to 11,
// Align Text (15), Align with Line (17) and Flip Text (20).
constexpr std::int32_t kPathRotate = 4, kPathRibbonPicture = 10, kPathTextAlign = 15, kPathLineAlign = 17,
                       kPathFlip = 20;

struct PathPageRun {
    std::int32_t checked = 0;
    std::int32_t textAlign = -2, lineAlign = -2;
    std::int16_t flip = -1;
};

TEST_F(ModifyDialogTest, ATextPathGetsTheLineAndTextPathPages) {
    auto* path = static_cast<TextBoxRecord*>(Box(kItemTextBox));
    path->shape = kShapeLine;
    const Fixed left = GetPageEntry(spread, 0)->rect.left;
    SetItemBoundPoints(path, {Pt(300), left + Pt(72)}, {Pt(300), left + Pt(272)}, true);
    EXPECT_EQ(Pages(path), (std::vector<P>{P::kLine, P::kTextPath, P::kRunaround}));
}

// Paths that differ show no orientation checked, no alignment row and Flip
// Text mixed; OK untouched keeps each its own, and the values chosen then
// go to every path as one undo step.
TEST_F(ModifyDialogTest, TextPathsThatDifferShowNothingChosenAndTakeWhatIsChosen) {
    const Fixed left = GetPageEntry(spread, 0)->rect.left;
    const auto makePath = [&](double down, std::uint8_t first, std::uint8_t second, std::uint8_t textAlign, bool flip) {
        auto* path = static_cast<TextBoxRecord*>(Box(kItemTextBox));
        path->shape = kShapeLine;
        SetItemBoundPoints(path, {Pt(down), left + Pt(72)}, {Pt(down), left + Pt(272)}, true);
        path->textPathOrientation[0] = first;
        path->textPathOrientation[1] = second;
        path->textPathTextAlignment = textAlign;
        path->textPathLineAlignment = 1;
        if (flip) path->itemFlags |= kItemFlipHorizontal;
        return path;
    };
    TextBoxRecord* rotated = makePath(300, 1, 1, 0, false);
    TextBoxRecord* stepped = makePath(400, 0, 0, 2, true);
    SelectItem(rotated);
    AddToSelection(stepped);
    ItemRecord* group = CurrentItem;
    ASSERT_EQ(group->kind, kItemGroup);
    const auto showPathPage = [](sys::WindowHandle dialog) {
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        SelectTabPage(5, 1);
        PopCurrentWindow();
    };
    PathPageRun run;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        showPathPage(dialog);
        OnShownPage(dialog, [&] {
            GetRadioGroupValue(kPathRotate, &run.checked);
            GetListSelection(kPathTextAlign, &run.textAlign);
            GetListSelection(kPathLineAlign, &run.lineAlign);
            GetCheckBoxValue(kPathFlip, &run.flip);
        });
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(group));
    EXPECT_EQ(run.checked, -1) << "no orientation checked";
    EXPECT_EQ(run.textAlign, -1);
    EXPECT_EQ(run.lineAlign, 1) << "the line alignment they share";
    EXPECT_EQ(run.flip, 2);
    EXPECT_EQ(rotated->textPathOrientation[0], 1);
    EXPECT_EQ(stepped->textPathOrientation[0], 0);
    EXPECT_EQ(stepped->textPathTextAlignment, 2);
    EXPECT_EQ(rotated->itemFlags & kItemFlipHorizontal, 0);
    EXPECT_NE(stepped->itemFlags & kItemFlipHorizontal, 0);
    EXPECT_EQ(CurrentDocument->changeFlags, 0) << "nothing changed";

    // A click on the ribbon picture checks its radio button.
    gSteps.clear();
    gNextStep = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        showPathPage(dialog);
        OnShownPage(dialog, [&] {
            sys::WindowHandle picture = 0;
            GetControlWindow(kPathRibbonPicture, &picture);
            sys::SendWindowMessage(picture, sys::kMessageLeftButtonDown, 1, sys::MakeLong(4, 4));
            sys::SendWindowMessage(picture, sys::kMessageLeftButtonUp, 0, sys::MakeLong(4, 4));
            GetRadioGroupValue(kPathRotate, &run.checked);
            Choose(kPathTextAlign, 3);
            SetCheckBoxValue(kPathFlip, 1);
        });
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(group));
    EXPECT_EQ(run.checked, 6) << "the ribbon's radio button";
    for (TextBoxRecord* path : {rotated, stepped}) {
        EXPECT_EQ(path->textPathOrientation[0], 1);
        EXPECT_EQ(path->textPathOrientation[1], 0);
        EXPECT_EQ(path->textPathTextAlignment, 3);
        EXPECT_EQ(path->textPathLineAlignment, 1);
        EXPECT_NE(path->itemFlags & kItemFlipHorizontal, 0);
    }
    EXPECT_NE(CurrentDocument->changeFlags, 0);
    UndoLastOperation();
    EXPECT_EQ(rotated->textPathOrientation[1], 1) << "one undo step takes every path back";
    EXPECT_EQ(stepped->textPathOrientation[0], 0);
    EXPECT_EQ(stepped->textPathTextAlignment, 2);
    EXPECT_EQ(rotated->itemFlags & kItemFlipHorizontal, 0) << "Flip Text taken back too";
    EXPECT_NE(stepped->itemFlags & kItemFlipHorizontal, 0);
}

TEST(FramePreview, PatternedStylesDrawEighteenPoints) {
    FrameRecord dashed{};
    dashed.width = IntToFixed(2);
    dashed.styleClass = 0;
    dashed.styleId = 3;
    EXPECT_EQ(FramePreviewWidth(dashed), IntToFixed(18));
    FrameRecord module{};
    module.styleClass = 2;
    EXPECT_EQ(FramePreviewWidth(module), IntToFixed(18));
}

}  // namespace

// ---- The Runaround and Clipping pages ----------------------------------------------------

class OutlinePagesTest : public ModifyDialogTest {
protected:
    // Works on the shown page's fields page (its tab control 3) as the current window.
    static void OnFieldsPage(const std::function<void()>& work) {
        std::int32_t index = -1;
        std::uint32_t page = 0;
        GetCurrentTabPage(3, &index, &page);
        ASSERT_NE(page, 0u);
        PushCurrentWindow(page);
        work();
        PopCurrentWindow();
    }
    static std::vector<std::string> TypeRows() {
        std::int32_t count = 0;
        GetListRowCount(5, &count);
        std::vector<std::string> rows;
        for (std::int32_t r = 0; r < count; ++r) rows.push_back(RowText(5, r));
        return rows;
    }
    static std::int16_t State(std::int32_t item) {
        std::int16_t state = 0;
        GetControlState(item, &state);
        return state;
    }
    // Types the text over a field's whole contents, key by key.
    static void TypeInField(std::int32_t item, const char* text) {
        SetControlFocus(item, 0);
        sys::WindowHandle field = 0;
        GetControlWindow(item, &field);
        sys::SendWindowMessage(field, sys::kEditSetSel, 0, -1);
        for (const char* c = text; *c; ++c) sys::SendWindowMessage(field, sys::kMessageChar, static_cast<std::uint8_t>(*c), 0);
    }
};

TEST_F(OutlinePagesTest, TheTypeRowsFollowTheItemKind) {
    using Rows = std::vector<std::string>;
    struct Case {
        const char* name;
        ItemRecord* item;
        Rows rows;
    };
    const Case cases[] = {
        {"text box", TextBox(100, 50), {"None ", "Item"}},
        {"line", Line(), {"None ", "Item", "Manual"}},
        {"picture box", Box(kItemPictureBox),
         {"None ", "Item", "Auto Image", "Embedded Path", "Alpha Channel", "Non-White Areas", "Same As Clipping",
          "Picture Bounds"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            OnShownPage(dialog, [&] { rows = TypeRows(); });
            PressOk(dialog);
        });
        OpenOn(c.item, kModifyRunaroundCommand);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(OutlinePagesTest, APictureBoxWithoutPictureGreysThePictureRows) {
    ItemRecord* box = Box(kItemPictureBox);
    std::vector<bool> enabled;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            for (std::int32_t row = 0; row < 8; ++row) {
                bool on = false;
                IsListRowEnabled(5, row, &on);
                enabled.push_back(on);
            }
        });
        PressOk(dialog);
    });
    OpenOn(box, kModifyRunaroundCommand);
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, false, false, false, false, false}));
}

// A TIFF with an extra channel and a path resource offers Embedded Path and
// Alpha Channel; choosing them traces the channel and converts the path.
TEST_F(OutlinePagesTest, APictureWithAChannelAndAPathOffersBoth) {
    std::vector<std::uint32_t> resources;
    auto put16 = [&](std::uint32_t v) { resources.insert(resources.end(), {(v >> 8) & 0xFF, v & 0xFF}); };
    auto put32 = [&](std::uint32_t v) { put16(v >> 16), put16(v & 0xFFFF); };
    for (char c : std::string("8BIM")) resources.push_back(std::uint8_t(c));
    put16(2000);
    resources.insert(resources.end(), {1, 'P'});
    put32(5 * 26);
    const double knots[][2] = {{0, 0}, {0, 0.5}, {1, 0.5}, {1, 0}};
    put16(0);
    for (int k = 0; k < 12; ++k) put16(0);
    for (const auto& knot : knots) {
        put16(2);
        for (int k = 0; k < 3; ++k) put32(std::uint32_t(knot[0] * 16777216)), put32(std::uint32_t(knot[1] * 16777216));
    }
    // 40 x 20 grey and alpha, the alpha opaque on the right half.
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) pixels.insert(pixels.end(), {0x40, std::uint8_t(x >= 20 ? 0xFF : 0)});
    TiffBuilder b;
    b.Long(256, 40).Long(257, 20).Add(258, 3, {8, 8}).Short(259, 1).Short(262, 1).Short(277, 2).Long(278, 20);
    b.Long(273, 4000).Long(279, std::uint32_t(pixels.size())).Add(282, 5, {72, 1}).Add(283, 5, {72, 1}).Short(296, 2);
    b.Short(338, 2).Add(34377, 1, resources).Data(4000, pixels);
    const std::vector<std::uint8_t> file = b.Build();
    const std::string path = testing::TempDir() + "channel_and_path.tif";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    ItemRecord* box = Box(kItemPictureBox);
    SetCurrentItem(box);
    ASSERT_EQ(GetPictureCommand(path.c_str()), 0);
    // Alpha Channel is offered while the picture's filter is on.
    ASSERT_TRUE(RegisterPictureImportFilter(0, "TIFF", kPictureTypeTiff, kImportFilterDecodesRows));
    std::vector<bool> enabled;
    std::vector<std::string> rows;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            rows = TypeRows();
            for (std::int32_t row = 0; row < std::int32_t(rows.size()); ++row) {
                bool on = false;
                IsListRowEnabled(5, row, &on);
                enabled.push_back(on);
            }
        });
        PressOk(dialog);
    });
    OpenOn(box, kModifyRunaroundCommand);
    ASSERT_EQ(rows.size(), enabled.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r] == "Embedded Path" || rows[r] == "Alpha Channel") EXPECT_TRUE(enabled[r]) << rows[r];
    }

    // The source pop-up: the unnamed channel by its number, the path by its
    // name; a picture box without a picture has neither.
    const auto sourceRows = [&](ItemRecord* item, std::uint8_t type, std::int16_t* state) {
        std::vector<std::string> texts;
        item->runaroundType = type;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            OnShownPage(dialog, [&] {
                OnFieldsPage([&] {
                    std::int32_t count = 0;
                    GetListRowCount(2, &count);
                    for (std::int32_t r = 0; r < count; ++r) texts.push_back(RowText(2, r));
                    *state = State(2);
                });
            });
            PressButton(dialog, sys::kIdCancel);
        });
        OpenOn(item, kModifyRunaroundCommand);
        return texts;
    };
    std::int16_t state = 0;
    EXPECT_EQ(sourceRows(box, kOutlineAlphaChannel, &state), std::vector<std::string>{"Channel 1"});
    EXPECT_EQ(state, kControlEnabled);
    EXPECT_EQ(sourceRows(box, kOutlineEmbeddedPath, &state), std::vector<std::string>{"P"});
    ItemRecord* empty = Box(kItemPictureBox);
    EXPECT_EQ(sourceRows(empty, kOutlineAlphaChannel, &state), std::vector<std::string>{"Missing"});
    EXPECT_EQ(state, kControlDisabled);
    box->runaroundType = kOutlineItem;

    // The builds the panes call on the scratch copy, for a pane that shows
    // its preview.
    SetPanePreviewShownProc([] { return true; });
    OutlineSettings s = GetRunaroundSettings(box);
    s.type = kOutlineAlphaChannel, s.sourceIndex = 0, s.threshold = kFixedOne / 2, s.innerEdges = 1;
    SetRunaroundSettings(box, s);
    ComputeOutlinePath(box, kTraceScanSources | kTraceNoPath);
    for (const std::uint8_t type : {kOutlineAlphaChannel, kOutlineEmbeddedPath}) {
        s.type = type;
        SetRunaroundSettings(box, s);
        Handle outline = ComputeOutlinePath(box, kTraceQuick);
        ASSERT_NE(outline, kNoHandle) << int(type);
        FixedRect r{};
        UpdatePathBounds(outline);
        GetPathBounds(outline, &r);
        const FixedRect frame = GetPictureLocalRect(AsPictureBox(box));
        // The channel is opaque on the right half, the path covers the left.
        EXPECT_NEAR(r.left, type == kOutlineAlphaChannel ? frame.right / 2 : 0, 2) << int(type);
        EXPECT_NEAR(r.right, type == kOutlineAlphaChannel ? frame.right : frame.right / 2, 2) << int(type);
        FreeHandle(outline);
    }
    SetPanePreviewShownProc(nullptr);
    ReleaseOutlineScan(true);
    std::remove(path.c_str());
}

TEST_F(OutlinePagesTest, ItemOnARectangleOffersFourEdgesAndOnALineOneOutset) {
    struct Case {
        const char* name;
        ItemRecord* item;
        std::vector<std::int16_t> states;  // fields 2, 4, 6, 8 of the edge page
        const char* firstLabel;
    };
    ItemRecord* rectangle = TextBox(100, 50);
    rectangle->runaroundType = kOutlineItem;
    ItemRecord* line = Line();
    line->runaroundType = kOutlineItem;
    const Case cases[] = {
        {"rectangle", rectangle, {kControlEnabled, kControlEnabled, kControlEnabled, kControlEnabled}, "&Top:"},
        {"line", line, {kControlEnabled, kControlDisabled, kControlDisabled, kControlDisabled}, "Ou&tset:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int16_t> states;
        char label[32] = {};
        gSteps.push_back([&](sys::WindowHandle dialog) {
            OnShownPage(dialog, [&] {
                OnFieldsPage([&] {
                    for (std::int32_t field : {2, 4, 6, 8}) states.push_back(State(field));
                    GetDialogItemText(1, label, sizeof label);
                });
            });
            PressOk(dialog);
        });
        OpenOn(c.item, kModifyRunaroundCommand);
        EXPECT_EQ(states, c.states);
        EXPECT_STREQ(label, c.firstLabel);
    }
}

// Typing in the single Outset field (Item on a line) recomputes the outline
// a second after the change, not at once.
TEST_F(OutlinePagesTest, TheSingleOutsetFieldRecomputesASecondAfterTyping) {
    ItemRecord* line = Line();
    line->runaroundType = kOutlineItem;
    std::uint32_t typedAt = 0, recomputedAfter = 0;
    bool timerStarted = false, recomputedAtOnce = true;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            OnFieldsPage([&] { TypeInField(2, "5"); });
        });
        typedAt = sys::GetTickCount();
        timerStarted = RunaroundPaneState().timerId != 0;
        recomputedAtOnce = LastAppliedSettings(false).outset == Pt(5);
    });
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const std::uint32_t elapsed = sys::GetTickCount() - typedAt;
        if (LastAppliedSettings(false).outset != Pt(5) && elapsed < 10000) {
            --gNextStep;  // look again at the next idle moment
            return;
        }
        recomputedAfter = elapsed;
        PressOk(dialog);
    });
    OpenOn(line, kModifyRunaroundCommand);
    EXPECT_TRUE(timerStarted);
    EXPECT_FALSE(recomputedAtOnce);
    EXPECT_GE(recomputedAfter, 950u);
    EXPECT_LT(recomputedAfter, 10000u) << "recomputed at last";
    EXPECT_EQ(line->runaroundOutsets[0], Pt(5));
}

// Typing in one of the four edge fields (Item on a rectangle) starts no
// timer; leaving the field for the next marks the recompute, which runs
// after one and a half seconds in the next field.
TEST_F(OutlinePagesTest, AnEdgeFieldRecomputesAfterItIsLeft) {
    ItemRecord* box = TextBox(100, 50);
    box->runaroundType = kOutlineItem;
    std::uint32_t leftAt = 0, recomputedAfter = 0;
    bool timerWhileTyping = true, timerAfterLeaving = false;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            OnFieldsPage([&] {
                TypeInField(2, "5");
                timerWhileTyping = RunaroundPaneState().timerId != 0;
                SetControlFocus(4, 0);
            });
        });
        leftAt = sys::GetTickCount();
        timerAfterLeaving = RunaroundPaneState().timerId != 0;
    });
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const std::uint32_t elapsed = sys::GetTickCount() - leftAt;
        if (LastAppliedSettings(false).outset != Pt(5) && elapsed < 10000) {
            --gNextStep;
            return;
        }
        recomputedAfter = elapsed;
        PressOk(dialog);
    });
    OpenOn(box, kModifyRunaroundCommand);
    EXPECT_FALSE(timerWhileTyping);
    EXPECT_TRUE(timerAfterLeaving);
    EXPECT_GE(recomputedAfter, 1450u);
    EXPECT_LT(recomputedAfter, 10000u) << "recomputed at last";
    EXPECT_EQ(box->runaroundOutsets[0], Pt(5));
}

// A pending recompute starts the pane's two-second timer when the focus
// moves to one of its controls other than the type pop-up, the buttons and
// the check boxes; the timer then recomputes.
TEST_F(OutlinePagesTest, FocusOnThePreviewStartsTheTwoSecondRecompute) {
    ItemRecord* box = TextBox(100, 50);
    box->runaroundType = kOutlineItem;
    std::uint32_t focusedAt = 0, recomputedAfter = 0;
    bool timerOnCheckBox = true, timerOnPreview = false;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            OutlinePaneState& pane = RunaroundPaneState();
            pane.paneFlags |= kPaneRecomputePending;
            sys::WindowHandle control = 0;
            GetControlWindow(14, &control);  // Invert
            sys::SetFocusWindow(control);
            timerOnCheckBox = pane.timerId != 0;
            GetControlWindow(1, &control);  // the preview
            sys::SetFocusWindow(control);
            timerOnPreview = pane.timerId != 0;
        });
        focusedAt = sys::GetTickCount();
    });
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const std::uint32_t elapsed = sys::GetTickCount() - focusedAt;
        if ((RunaroundPaneState().paneFlags & kPaneRecomputePending) && elapsed < 10000) {
            --gNextStep;
            return;
        }
        recomputedAfter = elapsed;
        PressOk(dialog);
    });
    OpenOn(box, kModifyRunaroundCommand);
    EXPECT_FALSE(timerOnCheckBox);
    EXPECT_TRUE(timerOnPreview);
    EXPECT_GE(recomputedAfter, 1950u);
    EXPECT_LT(recomputedAfter, 10000u) << "recomputed at last";
}

// An edited Noise field marks the recompute when it is left; the
// one-and-a-half-second timer starts only when the focus goes on to another
// control of the fields page, not when it leaves for the pane's check box.
TEST_F(OutlinePagesTest, LeavingAFieldForAnotherOfThePageStartsTheTimer) {
    struct Case {
        const char* name;
        bool toPageField;
        bool timer;
    };
    for (const Case& c : {Case{"to Smoothness", true, true}, Case{"to Invert", false, false}}) {
        SCOPED_TRACE(c.name);
        auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
        box->embeddedObject = 1;
        box->contentReference = 5;
        SetPictureFrameField(box, {0, 0, 40, 30});
        box->runaroundType = kOutlineNonWhiteAreas;
        box->runaroundPath = NewRectPath({Pt(10), Pt(10), Pt(20), Pt(20)});
        bool pending = false, timer = !c.timer;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            OnShownPage(dialog, [&] {
                OnFieldsPage([&] {
                    TypeInField(8, "7");  // Noise
                    if (c.toPageField) SetControlFocus(10, 0);
                });
                if (!c.toPageField) {
                    sys::WindowHandle control = 0;
                    GetControlWindow(14, &control);  // Invert, on the pane
                    sys::SetFocusWindow(control);
                }
                pending = (RunaroundPaneState().paneFlags & kPaneRecomputePending) != 0;
                timer = RunaroundPaneState().timerId != 0;
            });
            PressButton(dialog, sys::kIdCancel);
        });
        OpenOn(box, kModifyRunaroundCommand);
        box->contentReference = 0;
        EXPECT_TRUE(pending);
        EXPECT_EQ(timer, c.timer);
    }
}

// A click that arrives while the pane is still busy with another event is
// the user's and is handled; the rows the pane selects itself are not
// taken for the user's choice.
TEST_F(OutlinePagesTest, AClickWhileThePaneIsBusyIsHandled) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    box->embeddedObject = 1;  // a picture in the box, 40 by 30 points
    box->contentReference = 5;
    SetPictureFrameField(box, {0, 0, 40, 30});
    box->runaroundType = kOutlineNonWhiteAreas;
    box->runaroundPath = NewRectPath({Pt(10), Pt(10), Pt(20), Pt(20)});
    std::uint8_t invert = 0xFF, typeAfter = 0xFF;
    bool stillBusy = false;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            OutlinePaneState& pane = RunaroundPaneState();
            pane.paneFlags |= kPaneBusy;
            Click(14);  // Invert: subtracted from the bounds at once
            invert = pane.settings.invert;
            stillBusy = (pane.paneFlags & kPaneBusy) != 0;
            Choose(5, 1);  // Item
            typeAfter = pane.settings.type;
            pane.paneFlags &= static_cast<std::uint16_t>(~kPaneBusy);
        });
        PressOk(dialog);
    });
    OpenOn(box, kModifyRunaroundCommand);
    box->contentReference = 0;
    EXPECT_EQ(invert, 1);
    EXPECT_TRUE(stillBusy) << "the outer event still runs";
    EXPECT_EQ(typeAfter, kOutlineItem);
    EXPECT_EQ(box->runaroundType, kOutlineItem);
}

// Filling and selecting the Source pop-up when the page is shown is the
// page's own doing: no change, and the crop mark stays.
TEST_F(OutlinePagesTest, ShowingTheSourcePopupIsNoChange) {
    ItemRecord* box = Box(kItemPictureBox);
    OutlineSettings s = GetRunaroundSettings(box);
    s.type = kOutlineAlphaChannel;
    s.flags |= kOutlineCropped;
    SetRunaroundSettings(box, s);
    std::uint16_t flags = 0, paneFlags = 0xFFFF;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            flags = RunaroundPaneState().settings.flags;
            paneFlags = RunaroundPaneState().paneFlags;
        });
        PressButton(dialog, sys::kIdCancel);
    });
    OpenOn(box, kModifyRunaroundCommand);
    EXPECT_TRUE(flags & kOutlineCropped);
    EXPECT_FALSE(paneFlags & kPaneChanged);
}

// The fields page's Source pop-up: a choice made while the pane is busy is
// taken (the path is no longer current, the hand-edit and crop marks go),
// and the busy bit stays for the outer event.
TEST_F(OutlinePagesTest, ASourceChoiceWhileThePaneIsBusyIsHandled) {
    ItemRecord* box = Box(kItemPictureBox);
    box->runaroundType = kOutlineAlphaChannel;
    std::uint16_t flags = 0xFFFF, paneFlags = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            OutlinePaneState& pane = RunaroundPaneState();
            pane.settings.flags |= kOutlineUserEdited | kOutlineCropped;
            pane.paneFlags |= kPaneBusy | kPanePathCurrent;
            OnFieldsPage([] { Choose(2, 0); });
            flags = pane.settings.flags;
            paneFlags = pane.paneFlags;
            pane.paneFlags &= static_cast<std::uint16_t>(~kPaneBusy);
        });
        PressButton(dialog, sys::kIdCancel);
    });
    OpenOn(box, kModifyRunaroundCommand);
    EXPECT_EQ(flags & (kOutlineUserEdited | kOutlineCropped), 0);
    EXPECT_FALSE(paneFlags & kPanePathCurrent);
    EXPECT_TRUE(paneFlags & kPaneBusy) << "the outer event still runs";
}

TEST_F(OutlinePagesTest, OkWithoutChangeWritesNothing) {
    ItemRecord* box = TextBox(100, 50);
    box->runaroundType = kOutlineItem;
    box->runaroundOutsets[0] = Pt(1);
    gSteps.push_back([](sys::WindowHandle dialog) { PressOk(dialog); });
    EXPECT_TRUE(OpenOn(box, kModifyRunaroundCommand));
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
    EXPECT_EQ(box->runaroundType, kOutlineItem);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
}

TEST_F(OutlinePagesTest, ApplyThenCancelRestoresTheRunaroundAndTheBackground) {
    ItemRecord* box = Box(kItemPictureBox);
    box->runaroundType = kOutlineItem;
    box->runaroundOutsets[0] = Pt(1);
    box->flags &= static_cast<std::uint16_t>(~1);
    std::uint8_t applied = 0xFF;
    bool appliedNoBackground = false;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] { Choose(5, 0); });  // None
        PressButton(dialog, 3);
        applied = box->runaroundType;
        appliedNoBackground = box->flags & 1;
        EXPECT_NE(CurrentDocument->changeFlags, 0);
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(OpenOn(box, kModifyRunaroundCommand));
    EXPECT_EQ(applied, kOutlineNone);
    EXPECT_TRUE(appliedNoBackground) << "None shows what lies behind the box";
    EXPECT_EQ(box->runaroundType, kOutlineItem);
    EXPECT_EQ(box->runaroundOutsets[0], Pt(1));
    EXPECT_FALSE(box->flags & 1);
}

// Apply then Cancel puts back what the picture box had when the dialog
// opened: its clipping type and path (Clipping pane), and its background
// blend, which Apply of None with its no-background flag removed.
TEST_F(OutlinePagesTest, ApplyThenCancelRestoresTheClippingAndTheBlend) {
    InitBlendStyles();
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    // A 40 x 30 picture in the box, white.
    constexpr int kWidth = 40, kHeight = 30, kRowBytes = kWidth * 3;
    std::vector<std::uint8_t> dib(40 + kRowBytes * kHeight, 0xFF);
    const std::int32_t fields[] = {40, kWidth, kHeight};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    std::memset(dib.data() + 16, 0, 24);
    box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeBmp;
    head.boundsBottom = IntToFixed(kHeight);
    head.boundsRight = IntToFixed(kWidth);
    box->pictureRecord = NewPictureFileRecord(head, "/p/white.bmp");
    ResetPictureFieldsForImport(box);
    LoadPictureData(box, 0);
    box->runaroundType = kOutlineItem;
    box->clippingType = kOutlinePictureBounds;
    box->clippingPath = NewRectPath({0, 0, Pt(30), Pt(40)});
    box->backgroundColor = 2;
    box->backgroundShade = 0x10000;
    box->flags |= 1;  // the blend shows through no background
    const BlendAttachment blend{0, kLinearBlendStyleId, 3, 0, 5, 0x10000, 0, 0};
    Handle data = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(&blend, &data, sizeof blend), 0);
    ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, kBlendTag, data), kTaggedDone);
    ASSERT_TRUE(GetItemBlend(box, nullptr));

    std::uint8_t appliedClipping = 0xFF;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] { Choose(5, 0); });  // Item
        PressButton(dialog, 3);
        appliedClipping = box->clippingType;
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(OpenOn(box, kModifyClippingCommand));
    EXPECT_EQ(appliedClipping, kOutlineItem);
    EXPECT_EQ(box->clippingType, kOutlinePictureBounds);
    ASSERT_NE(box->clippingPath, kNoHandle) << "the path of the time the dialog opened";
    FixedRect bounds{};
    GetPathBounds(box->clippingPath, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, Pt(40));

    bool blendAfterApply = true;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] { Choose(5, 0); });  // None
        PressButton(dialog, 3);
        blendAfterApply = GetItemBlend(box, nullptr);
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(OpenOn(box, kModifyRunaroundCommand));
    EXPECT_FALSE(blendAfterApply) << "a box that shows what lies behind it has no blend";
    EXPECT_EQ(box->runaroundType, kOutlineItem);
    EXPECT_TRUE(box->flags & 1);
    BlendAttachment back{};
    ASSERT_TRUE(GetItemBlend(box, &back));
    EXPECT_EQ(back.secondColor, 5);
}

// Text behind a box flows round the box's outline as it is applied: Apply
// of None lets the text run over the box, Cancel brings back the wrap
// round the old outline. The lines are those that composition afresh gives.
TEST_F(OutlinePagesTest, TextBehindReflowsRoundTheNewOutlineAndAfterCancelTheOld) {
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    const std::int16_t font = FontNumberOfName("Liberation Sans");
    ASSERT_GT(font, 0) << "Liberation Sans is not installed";
    TextBoxRecord* text = AddStoryBox(spread, OnPage(10, 10, 180, 180));
    ASSERT_NE(text, nullptr);
    text->compositionFlags = 0x0004;
    DerefStory(text->content)->insertionChar.font = font;
    DerefStory(text->content)->insertionChar.size = Pt(12);
    DerefStory(text->content)->insertionChar.scale = kFixedOne;
    SelectItem(text);
    CurrentTool = kToolContent;
    CurrentTextBox = text;
    for (int i = 0; i < 90; i++)
        for (const char ch : std::string("word ")) {
            QueueEventRecord key{};
            key.message = sys::kMessageChar;
            key.wParam = static_cast<std::uint8_t>(ch);
            GetItemKeyHandlers().textKey(key);
        }
    CurrentTool = kToolItem;
    SelectItem(nullptr);
    CurrentTextBox = nullptr;
    ItemRecord* front = AddBox(spread, kItemPlain, OnPage(60, 60, 80, 80));
    front->runaroundType = kOutlineItem;
    for (Fixed& outset : front->runaroundOutsets) outset = Pt(1);
    if (!HasRunaroundItemInFront(text)) RelinkItemAfter(text, spread);
    ASSERT_TRUE(HasRunaroundItemInFront(text));

    struct Line {
        std::int32_t start;
        Fixed left, right;
        bool operator==(const Line&) const = default;
    };
    // The lines as the idle reflow leaves them, or composed afresh.
    auto lines = [&](bool afresh) {
        if (afresh) {
            FreeRunaroundCache(front);
            text->wrapAreaFlags[kWrapAreaComputed] = 0;
            MarkTextForRecompose(text, 1);
        }
        ReflowChangedText(0);
        std::vector<Line> out;
        const LineRecord* records = GetBoxLines(text);
        for (std::int32_t i = 0; records && i < text->lineCount; i++)
            out.push_back({records[i].start, records[i].left, records[i].right});
        return out;
    };
    const std::vector<Line> wrapped = lines(true);
    ASSERT_GT(wrapped.size(), 5u);
    std::vector<Line> applied, appliedAfresh;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] { Choose(5, 0); });  // None
        PressButton(dialog, 3);
        applied = lines(false);
        appliedAfresh = lines(true);
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(OpenOn(front, kModifyRunaroundCommand));
    EXPECT_NE(applied, wrapped) << "the text runs over the box now";
    EXPECT_EQ(applied, appliedAfresh);
    EXPECT_EQ(front->runaroundType, kOutlineItem);
    EXPECT_EQ(lines(false), wrapped) << "round the old outline again";
    DisposeComposerBuffer();
    ResetCurrentFormats();
    FreeFontTable();
    ForgetFaceMetrics();
}

// Choosing Auto Image for a picture that has a clipping path asks first
// (alert 513); Cancel puts the old row back and changes nothing.
std::vector<std::int16_t> gAskedAlerts;
std::int16_t CancelAlert(const AlertQuestion& question) {
    gAskedAlerts.push_back(question.alertId);
    gAlerts.push_back(question.text ? question.text : "");
    return 2;
}

TEST_F(OutlinePagesTest, AutoImageOverAClippingPathAsksAndCancelPutsTheRowBack) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    box->embeddedObject = 1;  // a picture in the box
    box->contentReference = 5;
    SetPictureFrameField(box, {0, 0, 40, 30});
    box->runaroundType = kOutlineItem;
    box->clippingType = kOutlinePictureBounds;
    box->clippingPath = NewRectPath({0, 0, Pt(30), Pt(40)});
    std::int32_t row = -1;
    std::uint8_t paneType = 0xFF;
    gAskedAlerts.clear();
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            const AlertAnswerHook previous = SetAlertAnswerHook(CancelAlert);
            Choose(5, 2);  // Auto Image
            SetAlertAnswerHook(previous);
            GetListSelection(5, &row);
            paneType = RunaroundPaneState().settings.type;
        });
        PressOk(dialog);
    });
    OpenOn(box, kModifyRunaroundCommand);
    box->contentReference = 0;
    EXPECT_EQ(gAskedAlerts, (std::vector<std::int16_t>{513}));
    ASSERT_FALSE(gAlerts.empty());
    EXPECT_EQ(gAlerts.back(), "OK to delete the existing clipping for this picture?");
    EXPECT_EQ(row, 1) << "the row of Item again";
    EXPECT_EQ(paneType, kOutlineItem);
    EXPECT_EQ(box->runaroundType, kOutlineItem);
    EXPECT_EQ(box->clippingType, kOutlinePictureBounds) << "the picture keeps its clipping";
    EXPECT_NE(box->clippingPath, kNoHandle);
}

// An outline edited by hand shows "User-Edited Path" as the last row,
// selected and greyed; choosing a row, even that of the outline's own type,
// takes the row away and the outline is no longer user-edited.
TEST_F(OutlinePagesTest, AHandEditedOutlineShowsUserEditedPathUntilARowIsChosen) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    box->embeddedObject = 1;
    box->contentReference = 5;
    SetPictureFrameField(box, {0, 0, 40, 30});
    box->runaroundType = kOutlinePictureBounds;
    box->runaroundPath = NewRectPath({0, 0, Pt(30), Pt(40)});
    box->runaroundFlags = kOutlineUserEdited;
    std::vector<std::string> rowsBefore, rowsAfter;
    std::int32_t selected = -1;
    bool lastEnabled = true;
    std::uint16_t flagsAfter = 0xFFFF;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            rowsBefore = TypeRows();
            GetListSelection(5, &selected);
            IsListRowEnabled(5, static_cast<std::int32_t>(rowsBefore.size()) - 1, &lastEnabled);
            Choose(5, 7);  // Picture Bounds, the outline's own type
            rowsAfter = TypeRows();
            flagsAfter = RunaroundPaneState().settings.flags;
        });
        PressButton(dialog, sys::kIdCancel);
    });
    OpenOn(box, kModifyRunaroundCommand);
    box->contentReference = 0;
    ASSERT_FALSE(rowsBefore.empty());
    EXPECT_EQ(rowsBefore.back(), "User-Edited Path");
    EXPECT_EQ(selected, static_cast<std::int32_t>(rowsBefore.size()) - 1);
    EXPECT_FALSE(lastEnabled) << "the row is shown, not offered";
    EXPECT_EQ(rowsAfter.size(), rowsBefore.size() - 1);
    EXPECT_TRUE(std::find(rowsAfter.begin(), rowsAfter.end(), "User-Edited Path") == rowsAfter.end());
    EXPECT_FALSE(flagsAfter & kOutlineUserEdited);
}

// A picture whose file is gone is reported when the Clipping pane is
// first shown, once in each opening of the dialog however often the pane
// comes back.
std::int16_t OkAlert(const AlertQuestion& question) {
    gAskedAlerts.push_back(question.alertId);
    gAlerts.push_back(question.text ? question.text : "");
    return 1;
}

TEST_F(OutlinePagesTest, AMissingPictureFileIsReportedOncePerOpening) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    box->embeddedObject = 1;
    box->contentReference = 5;
    SetPictureFrameField(box, {0, 0, 40, 30});
    box->pictureRecord = NewPictureFileRecord(PictureFileRecordHead{}, (testing::TempDir() + "gone/missing.tif").c_str());
    ASSERT_NE(box->pictureRecord, kNoHandle);
    gAskedAlerts.clear();
    const AlertAnswerHook previous = SetAlertAnswerHook(OkAlert);
    for (int opening = 0; opening < 2; ++opening) {
        gSteps.clear();
        gNextStep = 0;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
            std::int32_t index = -1;
            std::uint32_t page = 0;
            EXPECT_EQ(SelectTabPage(5, 3), 0u);  // Runaround
            GetCurrentTabPage(5, &index, &page);
            EXPECT_EQ(index, 3);
            EXPECT_EQ(SelectTabPage(5, 4), 0u);  // Clipping again
            GetCurrentTabPage(5, &index, &page);
            EXPECT_EQ(index, 4);
            PopCurrentWindow();
            PressOk(dialog);
        });
        OpenOn(box, kModifyClippingCommand);
    }
    SetAlertAnswerHook(previous);
    box->contentReference = 0;
    EXPECT_EQ(gAskedAlerts, (std::vector<std::int16_t>{512, 512}));
    ASSERT_FALSE(gAlerts.empty());
    EXPECT_EQ(gAlerts[0].rfind("Disk file for this picture could not be found", 0), 0u) << gAlerts[0];
}

// Invert on a traced outline keeps at once what the picture's bounds leave
// outside it, without tracing; turned off again, the outline is traced anew.
TEST_F(OutlinePagesTest, InvertSubtractsATracedOutlineFromThePictureBoundsAtOnce) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    box->embeddedObject = 1;  // a picture in the box, 40 by 30 points
    box->contentReference = 5;
    SetPictureFrameField(box, {0, 0, 40, 30});
    box->runaroundType = kOutlineNonWhiteAreas;
    box->runaroundBytes[0] = 1;  // inner edges kept
    box->runaroundPath = NewRectPath({Pt(10), Pt(10), Pt(20), Pt(20)});
    std::int16_t pendingAfterOn = -1, subPaths = -1, invertAfterOff = -1;
    std::uint8_t invert = 0xFF;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            Click(14);  // Invert
            const OutlineSettings& s = RunaroundPaneState().settings;
            invert = s.invert;
            if (s.path) {
                UpdatePathBounds(s.path);
                subPaths = PathData(s.path)->subPathCount;
            }
            pendingAfterOn = (RunaroundPaneState().paneFlags & kPaneRecomputePending) ? 1 : 0;
            Click(14);  // off again: traced anew
            invertAfterOff = RunaroundPaneState().settings.invert;
        });
        PressButton(dialog, sys::kIdCancel);
    });
    OpenOn(box, kModifyRunaroundCommand);
    box->contentReference = 0;
    EXPECT_EQ(invert, 1);
    EXPECT_EQ(subPaths, 2) << "the bounds with the outline as its hole";
    EXPECT_EQ(pendingAfterOn, 0) << "nothing left to recompute";
    EXPECT_EQ(invertAfterOff, 0);
}

TEST_F(OutlinePagesTest, AnAnchoredItemShowsItemWithThePopupDisabled) {
    ItemRecord* box = TextBox(100, 50);
    box->anchorId = 3;
    box->runaroundType = kOutlineNone;
    std::int16_t state = 0;
    std::vector<std::string> rows;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            state = State(5);
            rows = TypeRows();
        });
        PressOk(dialog);
    });
    OpenOn(box, kModifyRunaroundCommand);
    EXPECT_EQ(state, kControlDimmed);
    EXPECT_EQ(box->runaroundType, kOutlineItem);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "None ");
}

TEST_F(OutlinePagesTest, EscapeAndAltKeysInAFieldsPageReachTheDialog) {
    // Escape in the Top field cancels the dialog.
    ItemRecord* box = TextBox(100, 50);
    box->runaroundType = kOutlineItem;
    bool stillOpen = false;
    const auto focusTop = [](sys::WindowHandle dialog) {
        OnShownPage(dialog, [] {
            OnFieldsPage([] {
                sys::WindowHandle field = 0;
                GetControlWindow(2, &field);
                sys::SetFocusWindow(field);
            });
        });
    };
    gSteps.push_back([&](sys::WindowHandle dialog) {
        focusTop(dialog);
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    gSteps.push_back([&](sys::WindowHandle dialog) {
        stillOpen = true;
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(OpenOn(box, kModifyRunaroundCommand));
    EXPECT_FALSE(stillOpen) << "Escape did not reach the dialog";

    // Alt+A in the Top field presses Apply.
    gSteps.clear();
    gNextStep = 0;
    box->runaroundOutsets[0] = Pt(1);
    Fixed applied = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        focusTop(dialog);
        OnShownPage(dialog, [] { OnFieldsPage([] { SetText(2, "5 pt"); }); });
        sys::InjectKeyStroke('A', 4);
    });
    gSteps.push_back([&](sys::WindowHandle dialog) {
        applied = box->runaroundOutsets[0];
        PressOk(dialog);
    });
    EXPECT_TRUE(OpenOn(box, kModifyRunaroundCommand));
    EXPECT_EQ(applied, Pt(5)) << "Alt+A did not press Apply";
    EXPECT_EQ(box->runaroundOutsets[0], Pt(5));
}

TEST_F(OutlinePagesTest, TheClippingPointCountFollowsEachRecomputation) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    box->embeddedObject = 1;  // a picture in the box, 40 by 30 pixels
    box->contentReference = 5;
    SetPictureFrameField(box, {0, 0, 40, 30});
    std::string labels, before, after;
    int ownerDrawn = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            char text[256] = {};
            GetDialogItemText(10, text, sizeof text);
            labels = text;
            GetDialogItemText(11, text, sizeof text);
            before = text;
            for (std::int32_t info : {10, 11}) {
                // The framework draws them, a line for each carriage return.
                sys::WindowHandle w = 0;
                GetControlWindow(info, &w);
                ownerDrawn += (sys::GetWindowStyle(w) & sys::kStaticTypeMask) == sys::kStaticOwnerDraw;
            }
            Choose(5, 4);  // Picture Bounds: a path of four corners
            GetDialogItemText(11, text, sizeof text);
            after = text;
        });
        PressButton(dialog, sys::kIdCancel);
    });
    OpenOn(box, kModifyClippingCommand);
    box->contentReference = 0;
    const auto lastLine = [](const std::string& s) { return s.substr(s.rfind('\r') + 1); };
    EXPECT_EQ(labels, "Alpha Channels:\rEmbedded Paths:\rPoints:");
    EXPECT_EQ(ownerDrawn, 2);
    EXPECT_EQ(lastLine(before), "") << "Item has no path";
    EXPECT_EQ(lastLine(after), "4") << "the four corners of the picture's bounds";
}

// A page a module might add to the pane's module area (tab control 17).
std::vector<std::intptr_t> gModuleAreaShown;  // the second datum of each event 22
void ModuleAreaPage(DialogEventRecord* event) {
    if (event->event == 22) gModuleAreaShown.push_back(event->data2);
    event->result = event->event == kEventTemplateQuery ? kEventNotHandled : kEventHandled;
}

TEST_F(OutlinePagesTest, TheModuleAreaHearsOfEveryRecomputation) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    box->embeddedObject = 1;
    box->contentReference = 5;
    SetPictureFrameField(box, {0, 0, 40, 30});
    gModuleAreaShown.clear();
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            ASSERT_EQ(AddTabPage(17, ModuleAreaPage, kPositionLast, 305, 0), 0u);
            ASSERT_EQ(SelectTabPage(17, 0), 0u);
            gModuleAreaShown.clear();
            Choose(5, 4);  // Picture Bounds: a path
            Choose(5, 0);  // Item: none
        });
        PressButton(dialog, sys::kIdCancel);
    });
    OpenOn(box, kModifyClippingCommand);
    box->contentReference = 0;
    ASSERT_FALSE(gModuleAreaShown.empty());
    EXPECT_EQ(gModuleAreaShown.front(), 1) << "a type above Item with a path";
    EXPECT_EQ(gModuleAreaShown.back(), 0);
}

// The picture's non-white mask for the tracer: one 20 x 10 blob in 40 x 30
// pixels. Each trace notes whether the pane traced in the small progress
// window.
std::vector<bool> gTracedInProgressWindow;
Handle BlobMask() {
    std::uint32_t error = 0;
    const OutlinePaneContext* context = CurrentOutlinePaneContext(&error);
    gTracedInProgressWindow.push_back(context && context->progressWindow != 0 && context->statusControl == 1);
    constexpr int kWidth = 40, kHeight = 30;
    Handle buffer = NewOffscreenBuffer(0x1441, PackPoint(0, 0), PackPoint(kWidth, kHeight), 0, kNoHandle, true, -1, nullptr);
    const std::uint32_t rowBytes = sys::DibRowBytes(kWidth, 1);
    std::vector<std::uint8_t> rows(std::size_t(rowBytes) * kHeight, 0xFF);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 30; ++x) rows[y * rowBytes + x / 8] &= std::uint8_t(~(0x80 >> (x % 8)));
    PixelMapRecord* map = LockOffscreenBuffer(buffer);
    sys::DeviceContext dc = sys::NewMemoryContext(0);
    sys::SetDibPixels(dc, map->systemBitmap, 0, kHeight, rows.data(), rows.size(), sys::OneBitTopDownDib(kWidth, kHeight),
                      sys::kDibRgbColors);
    sys::DeleteContext(dc);
    UnlockOffscreenBuffer(buffer);
    return buffer;
}

TEST_F(OutlinePagesTest, OkTracesAPaneNotShownInTheProgressWindow) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    box->embeddedObject = 1;
    preview_mask_module::GiveWhitePicture(box, 40, 30);
    preview_mask_module::Install(BlobMask);
    gTracedInProgressWindow.clear();
    std::int16_t templateAfter = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            Choose(5, 3);  // Non-White Areas
            OnFieldsPage([] { SetText(10, "2"); });  // a smoothness not yet traced
        });
        // Another page is shown; the Clipping pane keeps its typed value.
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        SelectTabPage(5, 0);
        PopCurrentWindow();
        gTracedInProgressWindow.clear();
        PressOk(dialog);
        templateAfter = CurrentOutlinePaneTemplate();
    });
    EXPECT_TRUE(OpenOn(box, kModifyClippingCommand));
    preview_mask_module::Remove();
    box->contentReference = 0;
    EXPECT_EQ(gTracedInProgressWindow, std::vector<bool>{true});
    EXPECT_EQ(templateAfter, kRunaroundPaneTemplate) << "the other pane's template after the Clipping pane";
    EXPECT_EQ(box->clippingType, kOutlineNonWhiteAreas);
    EXPECT_EQ(GetClippingSettings(box).smoothness, IntToFixed(2));
    EXPECT_NE(box->clippingPath, kNoHandle);
}

// What the pane's progress bar (control 13) showed while the picture was
// traced, with the tracer's progress at 40 percent (a message paints it at
// once; a bare update waits out the repaint interval).
struct BarSeen {
    std::int16_t state = 0;
    std::intptr_t position = -1;
};
std::vector<BarSeen> gBarWhileTracing;
Handle MaskNotingTheBar() {
    UpdateProgressBar(40, 0);
    ShowProgressMessage("");
    BarSeen seen;
    GetControlState(13, &seen.state);
    sys::WindowHandle bar = 0;
    if (GetControlWindow(13, &bar) == 0 && bar) seen.position = sys::SendWindowMessage(bar, sys::kProgressGetPos, 0, 0);
    gBarWhileTracing.push_back(seen);
    return BlobMask();
}

TEST_F(OutlinePagesTest, ThePanesProgressBarShowsWhileATraceRuns) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    box->embeddedObject = 1;
    preview_mask_module::GiveWhitePicture(box, 40, 30);
    preview_mask_module::Install(MaskNotingTheBar);
    gBarWhileTracing.clear();
    std::int16_t stateAfter = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            GetControlState(13, &stateAfter);
            EXPECT_EQ(stateAfter, kControlHidden) << "no progress before a trace";
            Choose(5, 5);  // Non-White Areas
            GetControlState(13, &stateAfter);
        });
        PressButton(dialog, sys::kIdCancel);
    });
    OpenOn(box, kModifyRunaroundCommand);
    preview_mask_module::Remove();
    box->contentReference = 0;
    ASSERT_FALSE(gBarWhileTracing.empty());
    EXPECT_EQ(gBarWhileTracing.front().state, kControlEnabled);
    EXPECT_EQ(gBarWhileTracing.front().position, 40);
    EXPECT_EQ(stateAfter, kControlHidden) << "the bar goes when the recomputation ends";
}

// A trace for Auto Image that fails (here interrupted) leaves the picture
// the clipping it had, not a Non-White Areas clipping without a path.
Handle InterruptedMask() {
    UserInterruptState() = kUserInterrupt;
    return BlobMask();
}

TEST_F(OutlinePagesTest, AFailedAutoImageTraceRestoresTheClipping) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    box->embeddedObject = 1;
    preview_mask_module::GiveWhitePicture(box, 40, 30);
    box->runaroundType = kOutlineItem;
    box->clippingType = kOutlineItem;
    preview_mask_module::Install(InterruptedMask);
    OutlineSettings working{}, paneClipping{};
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            Choose(5, 2);  // Auto Image
            working = GetClippingSettings(ModifyScratchItem());
            paneClipping = ClippingPaneState().settings;
        });
        PressButton(dialog, sys::kIdCancel);
    });
    OpenOn(box, kModifyRunaroundCommand);
    preview_mask_module::Remove();
    ClearUserInterrupt();
    box->contentReference = 0;
    EXPECT_EQ(working.type, kOutlineItem);
    EXPECT_EQ(paneClipping.type, kOutlineItem);
    EXPECT_EQ(box->clippingType, kOutlineItem);
}

TEST_F(OutlinePagesTest, AFullTraceIsNotRepeatedOnOk) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    box->embeddedObject = 1;
    preview_mask_module::GiveWhitePicture(box, 40, 30);
    preview_mask_module::Install(BlobMask);
    gTracedInProgressWindow.clear();
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] { Choose(5, 5); });  // Non-White Areas
        PressOk(dialog);
    });
    EXPECT_TRUE(OpenOn(box, kModifyRunaroundCommand));
    preview_mask_module::Remove();
    box->contentReference = 0;
    EXPECT_EQ(box->runaroundType, kOutlineNonWhiteAreas);
    EXPECT_NE(box->runaroundPath, kNoHandle);
    EXPECT_EQ(gTracedInProgressWindow.size(), 1u) << "the tracer traces at full resolution: once is enough";
}

TEST_F(OutlinePagesTest, ASourceRowBeyondThePicturesPathsLoadsAsTheFirst) {
    auto* box = static_cast<PictureBoxRecord*>(Box(kItemPictureBox));
    box->embeddedObject = 1;
    box->runaroundType = kOutlineEmbeddedPath;
    box->runaroundBytes[2] = 7;  // the eighth path of a picture that has none
    std::uint8_t loaded = 0xFF;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        loaded = RunaroundPaneState().settings.sourceIndex;
        PressButton(dialog, sys::kIdCancel);
    });
    OpenOn(box, kModifyRunaroundCommand);
    EXPECT_EQ(loaded, 0);
}

namespace {

// A frame coloured None shows no row in the Color pop-up (which has no
// None): OK untouched leaves it None, not White.
TEST_F(ModifyDialogTest, AFrameColouredNoneStaysNoneOnAnUntouchedOk) {
    ItemRecord* box = Box(kItemPlain, 200, 100);
    box->frameWidth = Pt(2);
    box->frameColor = 0;
    box->lineFlags = static_cast<std::uint8_t>(box->lineFlags | kLineColorNone);
    std::int32_t row = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] { GetListSelection(14, &row); });
        PressOk(dialog);
    });
    EXPECT_TRUE(OpenOn(box, kModifyFrameCommand));
    EXPECT_EQ(row, -1);
    EXPECT_TRUE(box->lineFlags & kLineColorNone);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
}

// Members whose frames differ only in being None (a None colour is kept
// as 0, White's id) show "Mixed Colors" for the frame and for the gaps,
// and an untouched OK leaves each its own colour; the preview is drawn
// with no colour of its own making.
TEST_F(ModifyDialogTest, FramesDifferingOnlyInNoneShowMixedAndKeepTheirColours) {
    ItemRecord* white = Box();
    ItemRecord* none = Box(kItemPlain, 60, 40);
    for (ItemRecord* box : {white, none}) {
        box->frameWidth = Pt(2);
        box->frameColor = 0;
        std::memset(box->frameExtra, 0, 2);  // the gap colour
        box->lineFlags = 0;
    }
    none->lineFlags = kLineColorNone | kGapColorNone;
    SelectItem(white);
    AddToSelection(none);
    ItemRecord* group = CurrentItem;
    ASSERT_EQ(group->kind, kItemGroup);
    std::string frame, gap;
    std::int16_t previewColour = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            std::int32_t row = -1;
            GetListSelection(14, &row);
            frame = row >= 0 ? RowText(14, row) : "";
            GetListSelection(kGapColour, &row);
            gap = row >= 0 ? RowText(kGapColour, row) : "";
        });
        previewColour = CurrentFramePreview().record.colour;
        PressOk(dialog);
    });
    EXPECT_TRUE(OpenOn(group, kModifyFrameCommand));
    EXPECT_EQ(frame, "Mixed Colors");
    EXPECT_EQ(gap, "Mixed Colors");
    EXPECT_EQ(white->lineFlags & (kLineColorNone | kGapColorNone), 0);
    EXPECT_EQ(none->lineFlags & (kLineColorNone | kGapColorNone), kLineColorNone | kGapColorNone);
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
    EXPECT_NE(previewColour, static_cast<std::int16_t>(kColorMixed));
}

// The page opens with the gap controls as the frame's style has them (a
// dashed frame's gaps take a colour and a shade, a solid frame's none) and
// the preview's record taken from what it shows.
TEST_F(ModifyDialogTest, TheFramePageOpensWithTheGapsAsTheStyleHasThem) {
    std::uint16_t dashed = 0;
    for (std::uint16_t id = 1; id < 64 && !dashed; ++id) {
        DashStyleRecord r{};
        if (GetDashStyle(id, &r, kNoHandle) && r.kind == kDashKind && r.count >= 2) dashed = id;
    }
    ASSERT_NE(dashed, 0);
    struct Case {
        std::uint16_t style;
        bool gaps;
    };
    for (const Case c : {Case{0, false}, Case{dashed, true}}) {
        SCOPED_TRACE(c.style);
        ItemRecord* box = Box(kItemPlain, 200, 100);
        box->frameWidth = Pt(2);
        box->frameColor = kColorBlack;
        box->frameShade = static_cast<std::uint32_t>(kFixedOne);
        box->frameStyle = c.style;
        std::memset(box->frameExtra, 0, 2);
        std::memcpy(&box->frameExtra[2], &kFixedOne, sizeof kFixedOne);  // the gap shade
        bool gapColour = !c.gaps, gapShade = !c.gaps;
        FramePreview preview;
        gSteps.clear();
        gNextStep = 0;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            OnShownPage(dialog, [&] {
                gapColour = IsEnabled(kGapColour);
                gapShade = IsEnabled(kGapShade);
            });
            preview = CurrentFramePreview();
            PressButton(dialog, sys::kIdCancel);
        });
        EXPECT_FALSE(OpenOn(box, kModifyFrameCommand));
        EXPECT_EQ(gapColour, c.gaps);
        EXPECT_EQ(gapShade, c.gaps) << "White gaps take a shade";
        EXPECT_TRUE(preview.loaded);
        EXPECT_EQ(preview.record.styleId, static_cast<std::int16_t>(c.style));
        EXPECT_EQ(preview.record.colour, static_cast<std::int16_t>(kColorBlack));
    }
}

// Each refusal of a frame width names its cause and puts the focus on
// Width; nothing is applied.
TEST_F(ModifyDialogTest, FrameWidthRefusalsNameTheirCauseOnWidth) {
    struct Case {
        const char* what;
        std::uint8_t framing;  // 1 frames inside
        double left, top;
        const char* width;
        bool constrained;      // a member of a constrained group
        const char* message;
    };
    const Case cases[] = {
        {"inside, content too small", 1, 72, 72, "12 pt", false, "This box is too small."},
        {"outside, past the pasteboard's left", 0, -700, 72, "100 pt", false,
         "The frame thickness would put this item off the pasteboard."},
        {"outside, past the pasteboard's top", 0, 72, -30, "100 pt", false,
         "The frame thickness would put this item off the pasteboard."},
        {"outside, past the constraining box", 0, 80, 80, "20 pt", true,
         "The frame thickness would put this item outside its constraining box."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentDocument->settings.framing = c.framing;
        ItemRecord* box = AddBox(spread, kItemTextBox, OnPage(c.left, c.top, 20, 20));
        if (c.constrained) {
            SelectItem(AddBox(spread, kItemPlain, OnPage(70, 70, 70, 70)));
            AddToSelection(box);
            GroupSelection();
            ASSERT_NE(AsGroup(CurrentItem), nullptr);
            AsGroup(CurrentItem)->groupFlags |= kGroupConstrained;
        }
        std::string focus;
        gAlerts.clear();
        gSteps.clear();
        gNextStep = 0;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            OnShownPage(dialog, [&] { SetText(kFrameWidth, c.width); });
            PressOk(dialog);
            sys::WindowHandle f = sys::GetFocusWindow();
            if (f && sys::GetWindowId(f) == 1001) f = sys::GetParentWindow(f);  // the pop-up's edit part
            focus = f ? std::to_string(sys::GetWindowId(f)) : "";
            PressButton(dialog, sys::kIdCancel);
        });
        EXPECT_FALSE(OpenOn(box, kModifyFrameCommand));
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], c.message);
        EXPECT_EQ(focus, "7");
        EXPECT_EQ(box->frameWidth, 0);
    }
}

}  // namespace

namespace {

// A bitmap frame's own width (at most 42 pt) stands once in the Width
// list, in order among the menu's widths; other styles list only those.
TEST_F(ModifyDialogTest, ABitmapFramesOwnWidthJoinsTheWidthListInOrder) {
    ItemRecord* box = Box(kItemPlain, 200, 100);
    struct Seen {
        std::int32_t code;
        std::vector<Fixed> values;
    };
    std::vector<Seen> seen;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            std::int32_t styles = 0;
            GetListRowCount(kFrameStyle, &styles);
            for (std::int32_t r = 0; r < styles; ++r) {
                std::int32_t code = 0;
                GetListRowValue(kFrameStyle, r, &code);
                code &= 0xFFFF;
                if (code != 0 && (code < 8000 || code >= 16000)) continue;
                Choose(kFrameStyle, r);
                Seen s{code, {}};
                std::int32_t count = 0;
                GetComboFieldRow(kFrameWidth, -1, nullptr, nullptr, &count);
                for (std::int32_t w = 0; w < count; ++w) {
                    std::int32_t value = 0;
                    GetComboFieldRow(kFrameWidth, w, nullptr, &value, nullptr);
                    s.values.push_back(value);
                }
                seen.push_back(s);
            }
        });
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(OpenOn(box, kModifyFrameCommand));
    ASSERT_GE(seen.size(), 2u);
    const std::vector<Fixed> menu = seen.front().values;  // the solid style
    ASSERT_EQ(menu.size(), 7u);
    bool inserted = false;
    for (const Seen& s : seen) {
        SCOPED_TRACE(testing::Message() << "style code " << s.code);
        EXPECT_TRUE(std::is_sorted(s.values.begin(), s.values.end()));
        if (s.code == 0) continue;
        std::int32_t own = 0;
        std::int16_t set = 0;
        ASSERT_TRUE(GetBitmapFrameElement(static_cast<std::uint16_t>(s.code - 8000), 42, &own, &set));
        const Fixed width = IntToFixed(std::min(own, 42));
        EXPECT_EQ(std::count(s.values.begin(), s.values.end(), width), 1);
        const bool onMenu = std::count(menu.begin(), menu.end(), width) != 0;
        EXPECT_EQ(s.values.size(), menu.size() + (onMenu ? 0 : 1));
        inserted = inserted || !onMenu;
    }
    EXPECT_TRUE(inserted) << "some bitmap frame's width is not one of the menu's";
}

// The page shown when a Modify dialog closes is where the next Modify
// opens, when the item has that page.
TEST_F(ModifyDialogTest, TheNextModifyOpensOnThePageShownAtClosing) {
    ItemRecord* text = Box(kItemTextBox);
    std::int32_t shown = -1;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        SelectTabPage(5, 3);
        PopCurrentWindow();
        PressOk(dialog);
    });
    gSteps.push_back([&](sys::WindowHandle dialog) {
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        GetCurrentTabPage(5, &shown, nullptr);
        PopCurrentWindow();
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_TRUE(Open(text));
    EXPECT_EQ(RememberedModifyPage(), 3);
    EXPECT_FALSE(Open(text));
    EXPECT_EQ(shown, 3);
}

// While a runaround path is edited, a colour change applied by the dialog
// leaves the document's edit mode as it was.
TEST_F(ModifyDialogTest, TheEditModeSurvivesTheMarksBeingRedrawn) {
    ItemRecord* box = Box(kItemPlain, 200, 100);
    CurrentDocument->settings.editFlags = 0x0043;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnBoxPage(dialog, [] { SetText(22, "10 pt"); });
        PressOk(dialog);
    });
    EXPECT_TRUE(Open(box));
    EXPECT_EQ(box->shape, kShapeRoundedRect);
    EXPECT_EQ(CurrentDocument->settings.editFlags, 0x0043);
}

}  // namespace

namespace {

// Shade "Other..." follows the Style menu: on a text path the Item tool's
// menu is the line's (the Line page, its Shade field), the Content tool's
// the text's (the Modify dialog stays shut).
TEST_F(ModifyDialogTest, ShadeOtherOnATextPathFollowsTheTool) {
    RegisterItemCommands();
    auto* path = static_cast<TextBoxRecord*>(Box(kItemTextBox));
    path->shape = kShapeLine;
    const Fixed left = GetPageEntry(spread, 0)->rect.left;
    SetItemBoundPoints(path, {Pt(300), left + Pt(72)}, {Pt(300), left + Pt(272)}, true);
    SetCurrentItem(path);
    const std::int16_t keptTool = CurrentTool;
    std::int32_t focus = -1;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        focus = ModifyFocusField();
        PressButton(dialog, sys::kIdCancel);
    });
    bool again = false;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        again = true;
        PressButton(dialog, sys::kIdCancel);
    });
    CurrentTool = kToolItem;
    DispatchMenuCommand(kCommandShadeOther);
    EXPECT_EQ(gNextStep, 1u) << "the Modify dialog opened";
    EXPECT_EQ(focus, kLineShadeField);
    CurrentTool = kToolContent;
    DispatchMenuCommand(kCommandShadeOther);
    EXPECT_FALSE(again) << "no second Modify dialog";
    CurrentTool = keptTool;
    SetModifyMenuQuery(nullptr);
}

}  // namespace

// A group whose frames differ in style but agree in colour: no style row is
// chosen, so the gaps are off, and the preview draws the colour and shade
// that the page shows; an untouched OK keeps each member's style.
TEST_F(ModifyDialogTest, AGroupOfMixedStylesPreviewsTheColourShown) {
    std::uint16_t dashed = 0;
    for (std::uint16_t id = 1; id < 64 && !dashed; ++id) {
        DashStyleRecord r{};
        if (GetDashStyle(id, &r, kNoHandle) && r.kind == kDashKind && r.count >= 2) dashed = id;
    }
    ASSERT_NE(dashed, 0);
    ItemRecord* solid = Box();
    ItemRecord* dash = Box(kItemPlain, 60, 40);
    for (ItemRecord* box : {solid, dash}) {
        box->frameWidth = Pt(2);
        box->frameColor = kColorBlack;
        box->frameShade = static_cast<std::uint32_t>(kFixedOne);
        std::memset(box->frameExtra, 0, 2);
        std::memcpy(&box->frameExtra[2], &kFixedOne, sizeof kFixedOne);
        box->lineFlags = 0;
    }
    dash->frameStyle = dashed;
    SelectItem(solid);
    AddToSelection(dash);
    ItemRecord* group = CurrentItem;
    ASSERT_EQ(group->kind, kItemGroup);
    std::int32_t styleRow = 0;
    bool gapColour = false, gapShade = false;
    FramePreview preview;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        OnShownPage(dialog, [&] {
            GetListSelection(kFrameStyle, &styleRow);
            gapColour = IsEnabled(kGapColour);
            gapShade = IsEnabled(kGapShade);
        });
        preview = CurrentFramePreview();
        PressOk(dialog);
    });
    EXPECT_TRUE(OpenOn(group, kModifyFrameCommand));
    EXPECT_EQ(styleRow, -1);
    EXPECT_FALSE(gapColour) << "no style chosen: no gaps";
    EXPECT_FALSE(gapShade);
    EXPECT_EQ(preview.record.colour, static_cast<std::int16_t>(kColorBlack));
    EXPECT_EQ(preview.record.shade, kFixedOne);
    EXPECT_EQ(solid->frameStyle, 0);
    EXPECT_EQ(dash->frameStyle, dashed);
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
}

// Labels of one page that share an Alt letter take the focus in turn to
// the control after each; a label whose control is disabled or hidden
// leaves the focus where it was.
TEST_F(ModifyDialogTest, AltLettersSharedOnAPageTakeTheFocusInTurn) {
    struct Case {
        const char* what;
        bool line;
        bool anchored;
        bool dashed;             // a dashed line with black gaps
        std::int32_t start;      // the control with the focus first
        char letter;
        std::vector<std::int32_t> reached;  // after each press
    };
    const Case cases[] = {
        // The blend is Solid: its Angle is off, and the letter stays with the box's.
        {"box: the box's and the blend's Angle", false, false, false, 14, 'G', {18, 18}},
        {"line in Midpoint: Mode and Midpoint Across", true, false, false, 7, 'M', {12, 24, 12}},
        {"dashed line in Midpoint: Length and the gap's Shade", true, false, true, 7, 'E', {30, 43, 30}},
        // A solid line's gap Shade is off.
        {"solid line in Midpoint: the gap's Shade is off", true, false, false, 7, 'E', {30, 30}},
        {"anchored box at the ascent: Offset is off", false, true, false, 18, 'F', {18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRecord* item = nullptr;
        if (c.line) {
            item = Line();
            SetLineMode(2);
        } else {
            item = Box(kItemPictureBox);
        }
        if (c.dashed) {
            std::uint16_t dashed = 0;
            for (std::uint16_t id = 1; id < 64 && !dashed; ++id) {
                DashStyleRecord r{};
                if (GetDashStyle(id, &r, kNoHandle) && r.kind == kDashKind && r.count >= 2) dashed = id;
            }
            ASSERT_NE(dashed, 0);
            item->frameStyle = dashed;
            const std::uint16_t black = kColorBlack;
            std::memcpy(&item->frameExtra[0], &black, sizeof black);
            item->lineFlags = 0;
        }
        if (c.anchored) {
            item->anchorId = 3;
            item->itemFlags |= kAnchorAscent;
        }
        std::vector<std::int32_t> reached;
        gSteps.clear();
        gNextStep = 0;
        const auto focused = [] {
            const sys::WindowHandle focus = sys::GetFocusWindow();
            sys::WindowHandle w = focus;
            // An editable pop-up's edit field answers for its pop-up.
            while (w && sys::GetParentWindow(w) && sys::GetWindowId(w) > 1000) w = sys::GetParentWindow(w);
            return w ? static_cast<std::int32_t>(sys::GetWindowId(w)) : -1;
        };
        gSteps.push_back([&](sys::WindowHandle dialog) {
            OnShownPage(dialog, [&] {
                sys::WindowHandle field = 0;
                GetControlWindow(c.start, &field);
                sys::SetFocusWindow(field);
            });
            sys::InjectKeyStroke(c.letter, 4);
        });
        for (std::size_t i = 1; i < c.reached.size(); ++i)
            gSteps.push_back([&](sys::WindowHandle) {
                reached.push_back(focused());
                sys::InjectKeyStroke(c.letter, 4);
            });
        gSteps.push_back([&](sys::WindowHandle dialog) {
            reached.push_back(focused());
            PressButton(dialog, sys::kIdCancel);
        });
        EXPECT_FALSE(Open(item));
        EXPECT_EQ(reached, c.reached);
    }
}

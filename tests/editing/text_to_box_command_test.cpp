// Style > Text to Box through the dispatcher on composed text: the refusals
// and their alerts, the caution for styles outlines cannot show, the new
// box below the line, and the anchored box that Undo takes back out of the
// text and Redo puts in again.
#include "editing/text_to_box_command.h"

#include <cstring>
#include <memory>

#include "../platform/port_fixture.h"
#include "edit_fixture.h"
#include "editing/current_tool.h"
#include "editing/undo_state.h"
#include "geometry/paths/path_record.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/selection.h"
#include "model/text_records.h"
#include "model/undo_recording.h"
#include "platform/font_table.h"
#include "shell/command_dispatch.h"
#include "shell/item_merge.h"
#include "shell/style_commands.h"
#include "system/font/font.h"
#include "text/composed_lines.h"
#include "text/current_format.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "text/text_selection.h"
#include "text/undo_record.h"
#include "ui/pending_error.h"

namespace {

double ToPointsOf(Fixed f) { return f / 65536.0; }

class TextToBoxCommandTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
        InstallUndoCommand();
        RegisterStyleCommands();
        answer_ = kAlertButtonOk;
        SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
            Alerts().push_back(q.code != 0 ? q.code : q.alertId);
            return answer_;
        });
        EventModifiers = 0;
    }
    void TearDown() override {
        EventModifiers = 0;
        EditTest::TearDown();
    }
    TextBoxRecord* TextBox(const char* text, double top = 100, double height = 100) {
        TextBoxRecord* box = AddStoryBox(spread_, OnPage(100, top, 300, height));
        EXPECT_EQ(InsertStoryBytes(box->content, 0, text, static_cast<std::int32_t>(strlen(text))), 0);
        Compose(box);
        return box;
    }
    static void Compose(TextBoxRecord* box) { ComposeTextChain(box, 0, kNoChangeEnd, false, false); }
    void Select(TextBoxRecord* box, std::int32_t start, std::int32_t end) {
        SetCurrentItem(box);
        CurrentTextBox = box;
        CurrentTool = kToolContent;
        SetStorySelection(box->content, start, end);
    }
    // Every character format of [start, end) edited.
    template <typename Edit>
    void Chars(TextBoxRecord* box, std::int32_t start, std::int32_t end, Edit edit) {
        const std::int16_t slot = CurrentDocumentSlot;
        for (std::int32_t at = start; at < end;) {
            std::int32_t index = 0, runStart = 0;
            const std::int32_t format = FindCharRunAt(box->content, at, &index, &runStart, true);
            const std::int32_t runEnd = std::min(end, runStart + GetCharRuns(box->content)[index].length);
            CharFormatRecord record{};
            ASSERT_TRUE(GetCharFormatRecord(slot, format, &record));
            edit(record.attributes);
            bool added = false;
            const std::int32_t made = FindOrAddCharFormatIn(slot, record, &added);
            ASSERT_GE(made, 0);
            ASSERT_EQ(SetCharRunFormat(box->content, at, runEnd, made), 0);
            ReleaseCharFormatIn(slot, made, false);
            at = runEnd;
        }
        ResetCurrentFormats();
    }
    template <typename Edit>
    void Paragraphs(TextBoxRecord* box, Edit edit) {
        const std::int16_t slot = CurrentDocumentSlot;
        std::int32_t index = 0, runStart = 0;
        const std::int32_t format = FindParaRunAt(box->content, 0, &index, &runStart);
        ParaFormatRecord record{};
        ASSERT_TRUE(GetParaFormatRecord(slot, format, &record));
        record.attributes.hjIndex = 0;
        edit(record.attributes);
        bool added = false;
        const std::int32_t made = FindOrAddParaFormatIn(slot, record, &added);
        ASSERT_GE(made, 0);
        ASSERT_EQ(SetParaRunFormat(box->content, 0, DerefStory(box->content)->length, made), 0);
        ReleaseParaFormatIn(slot, made, false);
        ResetCurrentFormats();
    }
    static std::int16_t answer_;
};
std::int16_t TextToBoxCommandTest::answer_ = kAlertButtonOk;

TEST_F(TextToBoxCommandTest, SelectionsThatCannotBecomeOneBoxAlertAndChangeNothing) {
    TextBoxRecord* lines = TextBox("Hello world\rSecond line");
    TextBoxRecord* first = TextBox("Linked\rtext runs on", 250, 24);
    TextBoxRecord* second = TextBox("", 300, 100);
    ASSERT_TRUE(LinkTextBoxes(first, second));
    Compose(first);
    ASSERT_GT(second->lineCount, 0);
    TextBoxRecord* small = TextBox("Far too much text for so small a box to show all of it", 400, 16);
    struct Case {
        const char* name;
        TextBoxRecord* box;
        std::int32_t start, end;
        std::int16_t alert;
    } cases[] = {
        {"two lines", lines, 6, 15, 154},
        {"only spaces", lines, 5, 6, 159},
        {"two boxes", first, 0, 12, 155},
        {"the end in overflow text", small, 0, 50, 158},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Alerts().clear();
        Select(c.box, c.start, c.end);
        const std::size_t before = ItemsOf(spread_).size();
        DispatchMenuCommand(kCommandTextToBox);
        EXPECT_EQ(Alerts(), std::vector<std::int16_t>{c.alert});
        EXPECT_EQ(ItemsOf(spread_).size(), before);
        EXPECT_EQ(CurrentItem, c.box);
    }
}

TEST_F(TextToBoxCommandTest, TheLineBecomesABoxBelowItUnlessTheCautionIsCancelled) {
    TextBoxRecord* box = TextBox("  Hello world");
    Select(box, 0, 7);  // the leading spaces are left out
    DispatchMenuCommand(kCommandTextToBox);
    EXPECT_TRUE(Alerts().empty());
    ItemRecord* made = CurrentItem;
    ASSERT_NE(made, box);
    ASSERT_EQ(made->kind, kItemPictureBox);
    EXPECT_EQ(made->shape, kShapePathBox);
    EXPECT_EQ(DerefStory(box->content)->selectionStart, 2);
    EXPECT_EQ(DerefStory(box->content)->selectionEnd, 7);
    FixedRect b;
    GetPathBounds(made->geometry.path, &b);
    const FixedRect text = Bounds(box);
    // Five letters of the box's text, moved down by the size of the type.
    EXPECT_GT(b.left, text.left);
    EXPECT_LT(b.right, text.left + Pt(100));
    EXPECT_GT(b.right - b.left, Pt(15));
    EXPECT_GT(b.bottom, text.top + Pt(12));
    EXPECT_EQ(UndoState.recorded, kUndoNothing);

    // Underlined text cannot be shown by outlines: asked first.
    Select(box, 8, 13);
    SetSelectionCharAttribute(2, kStyleUnderline);
    Compose(box);
    const std::size_t before = ItemsOf(spread_).size();
    Alerts().clear();
    answer_ = kAlertButtonCancel;
    DispatchMenuCommand(kCommandTextToBox);
    EXPECT_EQ(Alerts(), std::vector<std::int16_t>{513});
    EXPECT_EQ(ItemsOf(spread_).size(), before) << "cancelling makes no box";
    EXPECT_EQ(CurrentItem, box);
    Alerts().clear();
    answer_ = kAlertButtonOk;
    DispatchMenuCommand(kCommandTextToBox);
    EXPECT_EQ(Alerts(), std::vector<std::int16_t>{513});
    EXPECT_EQ(ItemsOf(spread_).size(), before + 1);
}

TEST_F(TextToBoxCommandTest, TheNewBoxEndsTheTextEditingAndDeselectsCleanly) {
    TextBoxRecord* box = TextBox("Hello world");
    Select(box, 0, 5);
    // A view to draw in, as the program has.
    TestMap surface(400, 400, 32);
    surface.Fill(0xFFFFFF);
    GraphicsPort port{};
    OpenGraphicsPort(&port);
    SetPortPixelMap(&surface.map);
    // Each show and hide of a box's text selection, in order.
    static std::vector<std::pair<ItemRecord*, bool>> shown;
    shown.clear();
    ToolDisplayServices& services = GetToolDisplayServices();
    const auto saved = services.showTextSelection;
    services.showTextSelection = [](ItemRecord* item, bool show) { shown.emplace_back(item, show); };
    DispatchMenuCommand(kCommandTextToBox);
    ItemRecord* made = CurrentItem;
    SelectItem(nullptr);
    services.showTextSelection = saved;
    SetPortPixelMap(nullptr);
    CloseGraphicsPort(&port);
    ASSERT_NE(made, box);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, kItemPictureBox);
    EXPECT_EQ(CurrentItem, nullptr);
    // The highlight comes off the text box once, and nothing shows it again.
    EXPECT_EQ(shown, (std::vector<std::pair<ItemRecord*, bool>>{{box, false}}));
}

TEST_F(TextToBoxCommandTest, AnAnchoredBoxTakesTheTextsPlaceUntilUndoAndComesBackWithRedo) {
    TextBoxRecord* box = TextBox("one Hello two");
    Select(box, 4, 9);
    // The highlight of the selection is inverted off before the box takes its place.
    static std::vector<std::pair<std::int32_t, std::int32_t>> inverted;
    inverted.clear();
    TextSelectionDisplay& display = GetTextSelectionDisplay();
    const TextSelectionDisplay saved = display;
    display.invertRange = [](Handle, std::int32_t start, std::int32_t end) { inverted.emplace_back(start, end); };
    EventModifiers = kModifierAlt;
    DispatchMenuCommand(kCommandTextToBox);
    EventModifiers = 0;
    display = saved;
    EXPECT_EQ(inverted, (std::vector<std::pair<std::int32_t, std::int32_t>>{{4, 9}}));
    EXPECT_TRUE(Alerts().empty());
    auto anchored = [&]() -> ItemRecord* {
        const std::string text = Text(box->content);
        const std::size_t at = text.find('\x04');
        return at == std::string::npos ? nullptr
                                       : FindStoryAnchoredItem(box->content, static_cast<std::int32_t>(at));
    };
    ItemRecord* item = anchored();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, kItemPictureBox);
    EXPECT_EQ(Text(box->content).substr(0, 4), "one ");
    EXPECT_EQ(Text(box->content).find("Hello"), std::string::npos);
    EXPECT_EQ(UndoState.recorded, kUndoTextToBox);
    EXPECT_EQ(box->anchoredCount, 1);

    DispatchMenuCommand(kCommandUndo);
    EXPECT_EQ(Text(box->content), "one Hello two");
    EXPECT_EQ(anchored(), nullptr);
    EXPECT_EQ(box->anchoredCount, 0);
    EXPECT_EQ(ItemsOf(spread_).size(), 1u) << "the box is gone";

    DispatchMenuCommand(kCommandUndo);  // Redo
    ASSERT_NE(anchored(), nullptr);
    EXPECT_EQ(Text(box->content).find("Hello"), std::string::npos);
    EXPECT_EQ(UndoState.recorded, kUndoTextToBox);
    ExpectConsistent();
}

TEST_F(TextToBoxCommandTest, AnItemAnchoredInTheLineJoinsTheBoxWithItsOutline) {
    TextBoxRecord* box = TextBox("one Hello two");
    Select(box, 4, 9);
    EventModifiers = kModifierAlt;
    DispatchMenuCommand(kCommandTextToBox);
    EventModifiers = 0;
    const std::size_t at = Text(box->content).find('\x04');
    ASSERT_NE(at, std::string::npos);
    ItemRecord* anchoredBox = FindStoryAnchoredItem(box->content, static_cast<std::int32_t>(at));
    ASSERT_NE(anchoredBox, nullptr);
    Compose(box);
    Handle outline = MakeItemOutlinePath(anchoredBox, 0, kOutlineTransformed, GetOutlineParameter(), false);
    ASSERT_NE(outline, kNoHandle);
    FixedRect expected;
    GetPathBounds(outline, &expected);
    FreeHandle(outline);
    // The anchored box stands in the first line, after "one ".
    const FixedRect text = Bounds(box);
    EXPECT_GT(expected.left, text.left + Pt(10));
    EXPECT_LT(expected.right, text.left + Pt(100));
    EXPECT_GE(expected.top, text.top);
    EXPECT_LT(expected.bottom, text.top + Pt(20));

    // "one " and the anchored box, which ends the selection.
    Select(box, 0, GetSpecialGroupEnd(box->content, static_cast<std::int32_t>(at)));
    Alerts().clear();
    DispatchMenuCommand(kCommandTextToBox);
    EXPECT_TRUE(Alerts().empty());
    ItemRecord* made = CurrentItem;
    ASSERT_NE(made, static_cast<ItemRecord*>(box));
    ASSERT_NE(made, anchoredBox);
    FixedRect b;
    GetPathBounds(made->geometry.path, &b);
    EXPECT_NEAR(ToPointsOf(b.right), ToPointsOf(expected.right), 0.01) << "the box reaches the anchored item's end";
    EXPECT_NEAR(ToPointsOf(b.right - b.left), ToPointsOf(expected.right) - ToPointsOf(Bounds(box).left), 2.0);
}

// A turned box's text becomes the upright box of its unturned line; text on
// a path keeps its glyphs standing along the path.
TEST_F(TextToBoxCommandTest, TurnedTextIsTakenUnturnedAndTextOnAPathFollowsIt) {
    auto convert = [&](TextBoxRecord* box, std::int32_t end) -> FixedRect {
        Select(box, 0, end);
        Alerts().clear();
        DispatchMenuCommand(kCommandTextToBox);
        EXPECT_TRUE(Alerts().empty());
        FixedRect b{};
        if (CurrentItem != box && CurrentItem) GetPathBounds(CurrentItem->geometry.path, &b);
        return b;
    };
    TextBoxRecord* upright = TextBox("Hello", 100, 60);
    TextBoxRecord* turned = TextBox("Hello", 300, 60);
    turned->angle = IntToFixed(30);
    InvalidateItemCaches(turned, kChangeAll);
    Compose(turned);
    const FixedRect a = convert(upright, 5), b = convert(turned, 5);
    EXPECT_EQ(b.right - b.left, a.right - a.left);
    EXPECT_EQ(b.bottom - b.top, a.bottom - a.top) << "the letters stand on one horizontal line";
    EXPECT_EQ(b.left - a.left, 0);
    EXPECT_EQ(b.top - a.top, Pt(200)) << "where the unturned box has the line";

    const Fixed pageLeft = GetPageEntry(spread_, 0)->rect.left;
    TextBoxRecord* path = TextBox("Along the path", 100, 60);
    path->shape = kShapeLine;
    path->geometry.ends[0] = {Pt(500), pageLeft + Pt(100)};
    path->geometry.ends[1] = {Pt(300), pageLeft + Pt(400)};
    InvalidateItemCaches(path, kChangeAll);
    Compose(path);
    ASSERT_GT(path->lineCount, 0);
    const FixedRect p = convert(path, 5);
    // "Along" runs about 34 pt up the slope of 2 in 3.
    EXPECT_GT(p.bottom - p.top, Pt(20));
    EXPECT_GT(p.right - p.left, Pt(25));
    EXPECT_GT(p.left, pageLeft + Pt(90));
    EXPECT_LT(p.right, pageLeft + Pt(160));
}

// The ink of one glyph as FreeType gives it at an exact size: its height
// and width in points ('H' has straight sides, so the outline's points
// bound it exactly).
struct GlyphBox {
    double width, height;
};
GlyphBox ReferenceBox(const char* family, std::uint8_t ch, double size) {
    const std::shared_ptr<sys::FontFace> face = sys::OpenFontFace(family, false, false);
    EXPECT_NE(face, nullptr) << family;
    if (!face) return {0, 0};
    std::vector<std::vector<sys::FontFace::OutlinePoint>> contours;
    EXPECT_TRUE(face->Outline(ch, size, nullptr, contours, nullptr, nullptr));
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    for (const auto& contour : contours)
        for (const auto& p : contour) {
            left = std::min(left, p.x / 65536.0);
            right = std::max(right, p.x / 65536.0);
            bottom = std::min(bottom, p.y / 65536.0);
            top = std::max(top, p.y / 65536.0);
        }
    return {right - left, top - bottom};
}

double ToPoints(Fixed f) { return f / 65536.0; }

// A three-line drop cap and a run scaled vertically turned into boxes, in a
// TrueType and a Type 1 font: the outline stands as big and where the
// composed text has it.
TEST_F(TextToBoxCommandTest, DropCapsAndVerticalScaleKeepTheComposedSizes) {
    struct Case {
        const char* name;
        const char* family;
        bool dropCap;
        double verticalScale;  // 0: none
    } cases[] = {
        {"drop cap, TrueType", "Liberation Sans", true, 0},
        {"drop cap, Type 1", "Nimbus Sans", true, 0},
        {"vertical scale 50 %, TrueType", "Liberation Sans", false, 0.5},
        {"vertical scale 180 %, Type 1", "Nimbus Sans", false, 1.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int16_t font = 0;
        FindFontNumberByName(c.family, &font);
        ASSERT_NE(font, 0);
        const char* text =
            "Here the text runs on beside its first letter for a few lines of the box, "
            "long enough to pass the drop cap and go on under it for a line or two.";
        TextBoxRecord* box = AddStoryBox(spread_, OnPage(100, 100, 300, 100));
        ASSERT_EQ(InsertStoryBytes(box->content, 0, text, static_cast<std::int32_t>(strlen(text))), 0);
        const std::int32_t length = DerefStory(box->content)->length;
        Chars(box, 0, length, [&](CharAttributeSet& a) {
            a.font = font;
            a.size = Pt(12);
        });
        if (c.dropCap) {
            Paragraphs(box, [](ParaAttributeSet& p) {
                p.dropCapLines = 3;
                p.dropCapChars = 1;
            });
        } else {
            Chars(box, 0, 1, [&](CharAttributeSet& a) {
                a.scale = Pt(c.verticalScale);
                a.flags |= kCharScaleVertical;
            });
        }
        Compose(box);
        const LineRecord* lines = GetBoxLines(box);
        ASSERT_GT(box->lineCount, 3);
        double size = 12, height = 12 * (c.verticalScale ? c.verticalScale : 1);
        double baseline = ToPoints(lines[0].baseline);
        if (c.dropCap) {
            ASSERT_EQ(lines[0].dropCapChars, 1);
            ASSERT_GT(lines[0].dropCapScale, 256);
            size = height = 12 * lines[0].dropCapScale / 256.0;
            baseline = ToPoints(lines[2].baseline);  // the drop cap stands on the third line
        }
        const GlyphBox h = ReferenceBox(c.family, 'H', size);
        const GlyphBox tall = ReferenceBox(c.family, 'H', height);

        Select(box, 0, 1);
        DispatchMenuCommand(kCommandTextToBox);
        EXPECT_TRUE(Alerts().empty());
        ItemRecord* made = CurrentItem;
        ASSERT_NE(made, box);
        ASSERT_EQ(made->kind, kItemPictureBox);
        FixedRect b;
        GetPathBounds(made->geometry.path, &b);
        TextColumns columns{};
        SetupTextColumns(box, &columns);
        EXPECT_NEAR(ToPoints(b.right - b.left), h.width, 0.05);
        EXPECT_NEAR(ToPoints(b.bottom - b.top), tall.height, 0.05);
        // On its baseline, moved down by the size of the type.
        EXPECT_NEAR(ToPoints(b.bottom), ToPoints(columns.frame.top) + baseline + 12, 0.05);
        DisposeItem(made, true);
        SetCurrentItem(box);
    }
}

}  // namespace

#include "colour/blends.h"
#include "colour/colour_helpers.h"

#include "editing/undo_state.h"
#include "geometry/tool_state.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/runaround.h"
#include "model/selection.h"
#include "model/tagged_data.h"
#include "model/undo_recording.h"
#include "pictures/picture_box.h"
#include "shell/mouse_location.h"
#include "tests/model/model_fixture.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/undo_record.h"
#include "ui/palette.h"
#include "ui/pending_error.h"

namespace {

struct BlendTest : ModelTest {
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        spread = AppendDocumentSpread();
        box = AddBox(spread, kItemPlain, {Pt(10), Pt(10), Pt(100), Pt(100)});
        ASSERT_NE(box, nullptr);
        box->backgroundColor = 2;
        box->backgroundShade = 0x10000;
        SetCurrentItem(box);
    }
    void TearDown() override {
        PrepareUndo(kUndoNothing);
        ModelTest::TearDown();
    }
    bool Apply(ColorId row, const char* shade, const char* angle, std::int32_t position, bool second = false) {
        return ApplyPaletteColor({row, shade, angle, second}, position, kPaletteBackground);
    }
    SpreadRecord* spread = nullptr;
    ItemRecord* box = nullptr;
};

TEST_F(BlendTest, ABlendIsWrittenForTheSecondColourAndSolidDropsIt) {
    ASSERT_TRUE(Apply(5, "50%", "45", 2, true));
    BlendAttachment blend{};
    ASSERT_TRUE(GetBlendAttachment(box, &blend));
    EXPECT_EQ(+blend.secondColor, 5);
    EXPECT_EQ(+blend.secondShade, 0x8000);
    EXPECT_EQ(+blend.angle, 45 * 0x10000);
    EXPECT_EQ(blend.creator, 0u);
    EXPECT_EQ(blend.styleId, 10000) << "the built-in Linear Blend, not 0 (Solid)";
    EXPECT_EQ(+blend.extra1, 3);
    EXPECT_EQ(+blend.extra2, 2);
    EXPECT_EQ(box->backgroundColor, 2) << "the first colour stays";

    PaletteColorState state{};
    GetPaletteColorState(kPaletteBackground, &state);
    EXPECT_EQ(state.style, 10000);

    ASSERT_TRUE(Apply(2, "", "", 1));
    EXPECT_FALSE(GetBlendAttachment(box, &blend));
    EXPECT_EQ(box->backgroundColor, 2);
}

TEST_F(BlendTest, AnglesOfAFullTurnBecomeZeroAndLargerOnesAreRefused) {
    struct Case {
        const char* text;
        bool accepted;
        Fixed stored;
    };
    for (const Case& c : {Case{"360", true, 0}, Case{"-360", true, 0}, Case{"-90", true, -90 * 0x10000},
                          Case{"450", false, 0}, Case{"abc", false, 0}}) {
        SCOPED_TRACE(c.text);
        SetTaggedData(TaggedItem(box), kTaggedItem, kBlendTag, kNoHandle);
        EXPECT_EQ(Apply(4, "100%", c.text, 2, true), c.accepted);
        BlendAttachment blend{};
        EXPECT_EQ(GetBlendAttachment(box, &blend), c.accepted);
        if (c.accepted) EXPECT_EQ(+blend.angle, c.stored);
        else EXPECT_EQ(GetPendingErrorCode(), std::string(c.text) == "abc" ? kMessageImproperNumber : kMessageValueRange);
    }
}

// The range message names its bounds: the angle's and the shade's.
TEST_F(BlendTest, TheRangeErrorNamesTheBoundsOfTheField) {
    struct Case {
        const char* shade;
        const char* angle;
        const char* low;
        const char* high;
    };
    for (const Case& c : {Case{"100%", "450", "-360\xB0", "360\xB0"}, Case{"150%", "45", "0%", "100%"}}) {
        SCOPED_TRACE(c.angle);
        ClearPendingError();
        EXPECT_FALSE(Apply(4, c.shade, c.angle, 2, true));
        ASSERT_EQ(GetPendingErrorCode(), kMessageValueRange);
        const std::string text = ExpandMessageParams("^ to ^", false);
        EXPECT_EQ(text, std::string(c.low) + " to " + c.high);
    }
}

// A blend is active when it draws two colours: the program's own with a
// second colour or shade of its own, or a module's while that module is
// loaded. The drawing and hit code ask through the test start-up installs.
TEST_F(BlendTest, OnlyABlendOfTwoColoursOrOfALoadedModuleIsActive) {
    InitBlendStyles();
    struct Case {
        const char* what;
        std::uint32_t creator;
        ColorId second;
        Fixed shade;
        bool active;
    };
    for (const Case& c : {Case{"the box colour at its shade", 0, 2, 0x10000, false},
                          Case{"another colour", 0, 5, 0x10000, true}, Case{"another shade", 0, 2, 0x8000, true},
                          Case{"a module's, not loaded", MakeFourCharCode("XBLD"), 5, 0x10000, false}}) {
        SCOPED_TRACE(c.what);
        BlendAttachment blend{c.creator, 1, 0, 0, c.second, c.shade, 0, 0};
        Handle data = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(&blend, &data, sizeof blend), 0);
        ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, kBlendTag, data), kTaggedDone);
        EXPECT_TRUE(GetBlendAttachment(box, &blend)) << "stored either way";
        EXPECT_EQ(IsItemBlendActive(box), c.active);
    }
}

// The drawing form of an angle: brought into a turn, then the style's flags
// (bit 0 90 becomes 0, bit 1 90 and 270 turn the style, bit 2 modulo 90).
TEST(BlendDrawing, AnglesComeIntoATurnAndTheStyleFlagsApply) {
    struct Case {
        const char* what;
        std::uint16_t flags;
        double angle;
        double normalised, drawn;
        std::int16_t style;
        bool rotated, ninetyToZero;
    } cases[] = {{"a negative angle", 0, -90, 270, 270, 10000, false, false},
                 {"the linear style at 90", 3, 90, 90, 0, 10001, true, false},
                 {"the linear style at 270", 3, 270, 270, 180, 10001, true, false},
                 {"the linear style at 45", 3, 45, 45, 45, 10000, false, false},
                 {"90 into 0", 1, 90, 90, 0, 10000, false, true},
                 {"modulo 90", 4, -225, 135, 45, 10000, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BlendAttachment blend{0, kLinearBlendStyleId, c.flags, 0, 5, 0x10000, Pt(c.angle), 0};
        const BlendDrawing d = ResolveBlendDrawing(blend);
        EXPECT_EQ(d.normalisedAngle, Pt(c.normalised));
        EXPECT_EQ(d.angle, Pt(c.drawn));
        EXPECT_EQ(d.style, c.style);
        EXPECT_EQ(d.rotated, c.rotated);
        EXPECT_EQ(d.ninetyToZero, c.ninetyToZero);
    }
}

// Off the screen's greeked pictures and during a drag no blend is drawn;
// a module blend whose module is missing is none.
TEST_F(BlendTest, NoBlendIsDrawnForAGreekedPictureOrAMissingModule) {
    InitBlendStyles();
    const BlendAttachment missing{MakeFourCharCode("XBLD"), 1, 0, 0, 5, 0x10000, 0, 0};
    Handle data = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(&missing, &data, sizeof missing), 0);
    ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, kBlendTag, data), kTaggedDone);
    EXPECT_FALSE(DrawItemBlend(box));

    auto* picture = static_cast<PictureBoxRecord*>(AddBox(spread, kItemPictureBox, {Pt(10), Pt(10), Pt(100), Pt(100)}));
    ASSERT_NE(picture, nullptr);
    picture->backgroundColor = 2;
    picture->backgroundShade = 0x10000;
    const BlendAttachment blend{0, kLinearBlendStyleId, 3, 0, 5, 0x10000, 0, 0};
    ASSERT_EQ(CopyBytesToNewHandle(&blend, &data, sizeof blend), 0);
    ASSERT_EQ(SetTaggedData(TaggedItem(picture), kTaggedItem, kBlendTag, data), kTaggedDone);
    ASSERT_TRUE(GetItemBlend(picture, nullptr));
    Handle held = AllocateHandleClear(4);  // stands for the picture the box holds
    picture->pictureRecord = held;
    picture->pictureFlags |= kPictureGreeked;
    CurrentItem = nullptr;
    EXPECT_FALSE(DrawItemBlend(picture)) << "greeked";
    picture->pictureRecord = kNoHandle;
    FreeHandle(held);
}

// While the palette edits the blend's second colour it shows and compares
// that colour, and what is left mixed keeps the second colour.
TEST_F(BlendTest, TheSecondColourIsShownAndChangedOnItsOwn) {
    ASSERT_TRUE(Apply(5, "100%", "45", 2, true));
    PaletteColorState state{};
    GetPaletteColorState(kPaletteBackground, &state, true);
    EXPECT_EQ(state.color, 5);
    GetPaletteColorState(kPaletteBackground, &state);
    EXPECT_EQ(state.color, 2);
    ASSERT_TRUE(Apply(kPaletteMixed, "50%", "", 2, true));
    BlendAttachment blend{};
    ASSERT_TRUE(GetBlendAttachment(box, &blend));
    EXPECT_EQ(+blend.secondColor, 5);
    EXPECT_EQ(+blend.secondShade, 0x8000);
    EXPECT_EQ(box->backgroundShade, 0x10000u) << "the first colour's shade stays";
    ASSERT_TRUE(Apply(2, "100%", "", 2, true));
    ASSERT_TRUE(GetBlendAttachment(box, &blend));
    EXPECT_EQ(+blend.secondColor, 2) << "the box colour can be the second colour too";
    EXPECT_EQ(+blend.secondShade, 0x10000);
    EXPECT_EQ(+blend.angle, 45 * 0x10000);
}

// A colour chosen for the blend's second colour gives a box without
// background one; None as the second colour leaves the background on.
TEST_F(BlendTest, ASecondColourBringsTheBackgroundOn) {
    box->flags |= 1;
    ASSERT_TRUE(Apply(5, "100%", "0", 2, true));
    EXPECT_FALSE(box->flags & 1) << "a second colour brings the background on";
    EXPECT_EQ(box->backgroundColor, 2);
    ASSERT_TRUE(Apply(kPaletteNone, "", "", 2, true));
    EXPECT_FALSE(box->flags & 1) << "None as the second colour keeps the background";
    BlendAttachment blend{};
    ASSERT_TRUE(GetBlendAttachment(box, &blend));
    EXPECT_EQ(+blend.secondColor, +kPaletteNone);
}

// None keeps the shade shown: its field is not read.
TEST_F(BlendTest, NoneLeavesTheShadeFieldUnread) {
    ASSERT_TRUE(Apply(kPaletteNone, "abc", "", 1));
    EXPECT_TRUE(box->flags & 1);
    EXPECT_EQ(box->backgroundShade, 0x10000u);
}

TEST_F(BlendTest, APictureBoxShowsAndTakesItsPictureColourAsContent) {
    PictureBoxRecord* picture = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(120), Pt(10), Pt(200), Pt(100)}));
    ASSERT_NE(picture, nullptr);
    SetPictureColor(picture, 1);
    SetPictureField(picture, picture_fields::kShade, 0x10000);
    SetCurrentItem(picture);
    PaletteColorState state{};
    GetPaletteColorState(kPaletteContent, &state);
    EXPECT_EQ(state.color, 1);
    EXPECT_EQ(state.shade, 0x10000);
    ASSERT_TRUE(ApplyPaletteColor({5, "40%", "", false}, 1, kPaletteContent));
    EXPECT_EQ(GetPictureColor(picture), 5);
    EXPECT_EQ(GetPictureField(picture, picture_fields::kShade), 0x6666);
    EXPECT_EQ(picture->backgroundColor, 0) << "the background is another part";
}

TEST_F(BlendTest, SelectedTextShowsAndTakesTheContentColourAsCharacterAttributes) {
    TextBoxRecord* text = AddStoryBox(spread, {Pt(120), Pt(10), Pt(300), Pt(200)});
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(InsertStoryBytes(text->content, 0, "Hello world", 11), 0);
    StoryRecord* story = DerefStory(text->content);
    story->selectionStart = 0;
    story->selectionEnd = 5;
    SetCurrentItem(text);
    const std::int16_t tool = CurrentTool;
    CurrentTool = kToolContent;
    CurrentTextBox = text;  // the box the content tool edits
    CharAttributeSet set{};
    const std::int32_t before = GetCharAttribute(text->content, 5, &set, false);
    ASSERT_TRUE(ApplyPaletteColor({5, "40%", "", false}, 1, kPaletteContent));
    EXPECT_EQ(GetCharAttribute(text->content, 5, &set, false), 5);
    EXPECT_EQ(GetCharAttribute(text->content, 7, &set, false), 0x6666);
    PaletteColorState state{};
    GetPaletteColorState(kPaletteContent, &state);
    EXPECT_EQ(state.color, 5);
    EXPECT_EQ(state.shade, 0x6666);
    // The rest of the text keeps its colour, and the box's own colours stay.
    story = DerefStory(text->content);
    story->selectionStart = 6;
    story->selectionEnd = 11;
    EXPECT_EQ(GetCharAttribute(text->content, 5, &set, false), before);
    EXPECT_EQ(text->backgroundColor, 0);
    // Across both the selection reads mixed.
    story = DerefStory(text->content);
    story->selectionStart = 0;
    GetPaletteColorState(kPaletteContent, &state);
    EXPECT_EQ(state.color, -2);
    CurrentTool = tool;
    CurrentTextBox = nullptr;
}

// The Style menu's colour and shade: a line's own, None setting its
// no-colour flag; the selected text's; a picture box's picture colour.
TEST_F(BlendTest, StyleMenuColoursGoToTheLineTheSelectedTextOrThePicture) {
    ItemRecord* line = AddBox(spread, kItemPlain, {Pt(10), Pt(200), Pt(10), Pt(400)});
    line->shape = kShapeLine;
    line->frameColor = 2;
    SetCurrentItem(line);
    ApplyColorToSelection(kNoHandle, 0xFFFD, 0, true);
    EXPECT_TRUE(line->lineFlags & 1);
    EXPECT_FALSE(line->flags & 1) << "a line has no background to leave out";
    EXPECT_EQ(line->frameColor, 0);
    ApplyColorToSelection(kNoHandle, 4, 0, true);
    EXPECT_FALSE(line->lineFlags & 1);
    EXPECT_EQ(line->frameColor, 4);
    ApplyColorToSelection(kNoHandle, 0, 0x8000, false);
    EXPECT_EQ(line->frameShade, 0x8000u);
    EXPECT_EQ(line->frameColor, 4);

    TextBoxRecord* text = AddStoryBox(spread, {Pt(120), Pt(10), Pt(300), Pt(200)});
    ASSERT_EQ(InsertStoryBytes(text->content, 0, "Hello world", 11), 0);
    DerefStory(text->content)->selectionStart = 0;
    DerefStory(text->content)->selectionEnd = 5;
    SetCurrentItem(text);
    CurrentTextBox = text;
    ApplyColorToSelection(text->content, 3, 0, true);
    CharAttributeSet set{};
    EXPECT_EQ(GetCharAttribute(text->content, 5, &set, false), 3);
    EXPECT_FALSE(text->flags & 1) << "the box itself is not coloured";
    CurrentTextBox = nullptr;

    PictureBoxRecord* picture = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(320), Pt(10), Pt(400), Pt(100)}));
    SetCurrentItem(picture);
    ApplyColorToSelection(kNoHandle, 5, 0, true);
    ApplyColorToSelection(kNoHandle, 0, 0x4000, false);
    EXPECT_EQ(GetPictureColor(picture), 5);
    EXPECT_EQ(GetPictureField(picture, picture_fields::kShade), 0x4000);
}

// A line's None is its no-colour flag, whichever way it was chosen; the
// text of a text path takes the content colour, its line the others.
TEST_F(BlendTest, ALinesNoneIsItsNoColourFlagAndATextPathsTextTakesTheContentColour) {
    ItemRecord* line = AddBox(spread, kItemPlain, {Pt(10), Pt(200), Pt(10), Pt(400)});
    line->shape = kShapeLine;
    line->frameColor = 4;
    SetCurrentItem(line);
    ASSERT_TRUE(ApplyPaletteColor({kPaletteNone, "", "", false}, 1, kPaletteFrame));
    EXPECT_TRUE(line->lineFlags & 1);
    EXPECT_FALSE(line->flags & 1) << "a line has no background to leave out";
    EXPECT_EQ(line->frameColor, 0);
    PaletteColorState state{};
    for (const std::int32_t part : {kPaletteFrame, kPaletteBackground}) {
        GetPaletteColorState(part, &state);
        EXPECT_EQ(state.color, -3) << part;
    }
    ASSERT_TRUE(ApplyPaletteColor({5, "", "", false}, 1, kPaletteBackground));
    EXPECT_FALSE(line->lineFlags & 1);
    EXPECT_EQ(line->frameColor, 5);
    ApplyColorToSelection(kNoHandle, 0xFFFD, 0, true);
    GetPaletteColorState(kPaletteFrame, &state);
    EXPECT_EQ(state.color, -3) << "the Style menu's None shows as None";

    TextBoxRecord* path = AddStoryBox(spread, {Pt(120), Pt(10), Pt(120), Pt(300)});
    ASSERT_EQ(InsertStoryBytes(path->content, 0, "Along", 5), 0);
    path->shape = kShapeLine;
    path->frameColor = 2;
    DerefStory(path->content)->selectionStart = 0;
    DerefStory(path->content)->selectionEnd = 5;
    SetCurrentItem(path);
    const std::int16_t tool = CurrentTool;
    CurrentTool = kToolContent;
    CurrentTextBox = path;
    ASSERT_TRUE(ApplyPaletteColor({3, "", "", false}, 1, kPaletteContent));
    CharAttributeSet set{};
    EXPECT_EQ(GetCharAttribute(path->content, 5, &set, false), 3);
    EXPECT_EQ(path->frameColor, 2) << "the line keeps its colour";
    ASSERT_TRUE(ApplyPaletteColor({6, "", "", false}, 1, kPaletteFrame));
    EXPECT_EQ(path->frameColor, 6);
    PrepareUndo(kUndoNothing);
    CurrentTool = tool;
    CurrentTextBox = nullptr;
}

// A box frame's None is the frame flags' no-colour bit, as for a line; the
// arrowhead bits of the same byte are left alone.
TEST_F(BlendTest, ABoxFramesNoneIsItsNoColourFlag) {
    box->frameWidth = Pt(2);
    box->frameColor = 4;
    box->lineFlags = 0x08;
    ASSERT_TRUE(ApplyPaletteColor({kPaletteNone, "", "", false}, 1, kPaletteFrame));
    EXPECT_EQ(box->lineFlags, 0x09);
    EXPECT_EQ(box->frameColor, 0);
    EXPECT_FALSE(box->flags & 1) << "the background keeps its colour";
    PaletteColorState state{};
    GetPaletteColorState(kPaletteFrame, &state);
    EXPECT_EQ(state.color, -3);
    ASSERT_TRUE(ApplyPaletteColor({5, "", "", false}, 1, kPaletteFrame));
    EXPECT_EQ(box->lineFlags, 0x08);
    EXPECT_EQ(box->frameColor, 5);
}

// Each palette change is one item change that Undo takes back.
TEST_F(BlendTest, UndoTakesBackTheColourThePaletteApplied) {
    box->frameWidth = Pt(2);
    box->frameColor = 4;
    struct Case {
        std::int32_t part;
        ColorId row;
    };
    for (const Case c : {Case{kPaletteBackground, 5}, Case{kPaletteFrame, kPaletteNone}}) {
        SCOPED_TRACE(c.part);
        ASSERT_TRUE(ApplyPaletteColor({c.row, "40%", "", false}, 1, c.part));
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
        UndoLastOperation();
        EXPECT_EQ(box->backgroundColor, 2);
        EXPECT_EQ(box->backgroundShade, 0x10000u);
        EXPECT_EQ(box->frameColor, 4);
        EXPECT_EQ(box->lineFlags & 1, 0);
    }
}

// A runaround computed from the picture follows the background: text
// behind is rewrapped when the background comes or goes, not when only
// its colour changes.
TEST_F(BlendTest, TextBehindIsRewrappedWhenABackgroundItsRunaroundFollowsComesOrGoes) {
    const std::int32_t windows = OpenDocumentWindowCount;
    OpenDocumentWindowCount = 1;  // text is rewrapped only where a window shows it
    TextBoxRecord* behind = AddStoryBox(spread, {Pt(100), Pt(100), Pt(300), Pt(300)});
    PictureBoxRecord* picture = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(150), Pt(150), Pt(250), Pt(250)}));
    picture->flags |= 1;
    SetCurrentItem(picture);
    struct Case {
        std::uint8_t runaround;
        ColorId row;
        bool rewrapped;
    };
    for (const Case c : {Case{3, 4, true}, Case{3, 5, false}, Case{3, kPaletteNone, true}, Case{kRunaroundItem, 4, false},
                         Case{kRunaroundCustomPath, kPaletteNone, false}}) {
        SCOPED_TRACE(testing::Message() << int(c.runaround) << " " << c.row);
        picture->runaroundType = c.runaround;
        behind->recomposeState = 0;
        behind->wrapAreaFlags[kWrapAreaComputed] = 1;
        ASSERT_TRUE(Apply(c.row, "", "", 1));
        EXPECT_EQ(behind->recomposeState == kRecomposeWhole, c.rewrapped);
    }
    OpenDocumentWindowCount = windows;
}

TEST_F(BlendTest, AShadeAloneChangesEveryMemberAndKeepsEachColour) {
    ItemRecord* other = AddBox(spread, kItemPlain, {Pt(120), Pt(10), Pt(200), Pt(100)});
    ItemRecord* third = AddBox(spread, kItemPlain, {Pt(220), Pt(10), Pt(300), Pt(100)});
    other->backgroundColor = 3;
    third->backgroundColor = 2;
    other->backgroundShade = third->backgroundShade = 0x10000;
    GroupRecord* group = MakePermanentGroup(spread, {box, other, third});
    SetCurrentItem(group);
    PaletteColorState state{};
    GetPaletteColorState(kPaletteBackground, &state);
    EXPECT_EQ(state.color, -2);
    EXPECT_EQ(state.shade, 0x10000);
    BroadcastPendingUpdates();
    ASSERT_TRUE(Apply(kPaletteMixed, "20%", "", 1));
    EXPECT_EQ(box->backgroundColor, 2);
    EXPECT_EQ(other->backgroundColor, 3);
    for (ItemRecord* item : {box, other, third}) EXPECT_EQ(item->backgroundShade, 0x3333u);
    EXPECT_EQ(GetPendingUpdates() & 1, 1) << "the palettes are told of the change";
    BroadcastPendingUpdates();
    ASSERT_TRUE(Apply(kPaletteMixed, "20%", "", 1));
    EXPECT_EQ(GetPendingUpdates(), 0) << "nothing changed, nothing to tell";
}

// A group shows Solid mixed with one blend style as -1, and two different
// blend styles as -2.
TEST_F(BlendTest, AGroupShowsHowItsMembersBlendStylesDiffer) {
    InitBlendStyles();
    RegisterBlendStyle(MakeFourCharCode("TEST"), 5, 0, 0, "Test Blend");
    ItemRecord* solid = AddBox(spread, kItemPlain, {Pt(120), Pt(10), Pt(200), Pt(100)});
    ItemRecord* other = AddBox(spread, kItemPlain, {Pt(220), Pt(10), Pt(300), Pt(100)});
    solid->backgroundColor = other->backgroundColor = 2;
    solid->backgroundShade = other->backgroundShade = 0x10000;
    SetCurrentItem(box);
    ASSERT_TRUE(Apply(5, "100%", "45", 2, true));
    SetCurrentItem(other);
    ASSERT_TRUE(Apply(5, "100%", "45", 3, true));
    PaletteColorState state{};
    SetCurrentItem(MakePermanentGroup(spread, {box, solid}));
    GetPaletteColorState(kPaletteBackground, &state);
    EXPECT_EQ(state.style, -1);
    EXPECT_EQ(state.angle, kMixedFixed);
    ItemRecord* linear = AddBox(spread, kItemPlain, {Pt(320), Pt(10), Pt(400), Pt(100)});
    linear->backgroundColor = 2;
    linear->backgroundShade = 0x10000;
    SetCurrentItem(linear);
    ASSERT_TRUE(Apply(5, "100%", "45", 2, true));
    SetCurrentItem(MakePermanentGroup(spread, {linear, other}));
    GetPaletteColorState(kPaletteBackground, &state);
    EXPECT_EQ(state.style, -2);
    EXPECT_EQ(state.angle, 45 * 0x10000);
}

}  // namespace

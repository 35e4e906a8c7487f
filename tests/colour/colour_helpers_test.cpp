#include "colour/colour_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/port_fixture.h"
#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "colour/colour_output.h"
#include "conversion_fixture.h"
#include "model/item_services.h"
#include "pictures/picture_box.h"
#include "print/postscript_stream.h"
#include "print/print_records.h"
#include "shell/startup_tables.h"
#include "tests/model/model_fixture.h"

namespace {

class ColourHelpersTest : public PortTest {
protected:
    void SetUp() override {
        PortTest::SetUp();
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        ASSERT_EQ(LoadColorCurves(), 0);
        InitColorModelRegistry();
        SetOutputMode(kOutputScreen);
    }
    void TearDown() override {
        SetOutputMode(kOutputScreen);
        FreeColorCurves();
        PortTest::TearDown();
    }
    const std::uint8_t* PenBits() const { return PatternRecordOf(port.penPattern)->bits; }
    const std::uint8_t* BackBits() const { return PatternRecordOf(port.backPattern)->bits; }
};

TEST_F(ColourHelpersTest, AColourPortTakesTheColourAtItsShade) {
    SetDrawingColor(0, kColorRed, 0x8000);
    EXPECT_EQ(port.foreColor, (RGBColor{0xFFFF, 0x8000, 0x8000}));
    SetDrawingColor(1, kColorBlack, kFixedOne);
    EXPECT_EQ(port.backColor, (RGBColor{0, 0, 0}));
    SetDrawingColor(2, kColorWhite, kFixedOne);
    EXPECT_EQ(GetPortColorState()[2], (RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
    ResetDrawingColor(2);
    EXPECT_EQ(GetPortColorState()[2], (RGBColor{0, 0, 0}));
    ResetDrawingColor(0);
    EXPECT_EQ(port.foreColor, (RGBColor{0, 0, 0}));
    // A shallow port on screen still takes colours: only printing to a
    // monochrome printer uses patterns.
    TestMap shallow(8, 8, 2);
    SetPortPixelMap(&shallow.map);
    SetDrawingColor(0, kColorBlue, kFixedOne);
    EXPECT_EQ(port.foreColor, (RGBColor{0, 0, 0xFFFF}));
}

TEST_F(ColourHelpersTest, AOneBitPrinterPortTakesGreyPatternsFromTheNineLevels) {
    TestMap oneBit(8, 8, 1);
    SetPortPixelMap(&oneBit.map);
    SetOutputMode(kOutputSystemPrinting);
    SetDrawingColor(0, kColorWhite, 0x4000);  // White stays white at any shade
    EXPECT_EQ(std::memcmp(PenBits(), StandardPatternBits(StandardPattern::White), 8), 0);
    SetDrawingColor(0, kColorBlack, kFixedOne);  // darkness 65536: solid
    EXPECT_EQ(std::memcmp(PenBits(), StandardPatternBits(StandardPattern::Black), 8), 0);
    SetDrawingColor(1, kColorBlack, 0x8000);  // half black, the background: PAT 124 or so
    const std::uint8_t* half = GreyPatternBits(32768, true);
    EXPECT_EQ(std::memcmp(BackBits(), half, 8), 0);
    struct Case {
        Fixed darkness;
        bool nine;
        const std::uint8_t* bits;
    };
    const Case ladder[] = {
        {0, false, StandardPatternBits(StandardPattern::White)},
        {13106, false, GreyPatternBits(6553, false)},
        {13107, false, StandardPatternBits(StandardPattern::LightGrey)},
        {30000, false, StandardPatternBits(StandardPattern::Grey)},
        {65535, false, GreyPatternBits(52428, false)},
        {65536, false, StandardPatternBits(StandardPattern::Black)},
        {65536, true, StandardPatternBits(StandardPattern::Black)},
        {2620, true, StandardPatternBits(StandardPattern::White)},
    };
    for (const Case& c : ladder) EXPECT_EQ(std::memcmp(GreyPatternBits(c.darkness, c.nine), c.bits, 8), 0) << c.darkness;
    // The nine levels' middle patterns are dithers of rising coverage.
    int previous = -1;
    for (std::int16_t id = 121; id <= 127; ++id) {
        Handle pattern = LoadResourceByType(MakeFourCharCode("PAT "), id);
        ASSERT_NE(pattern, kNoHandle) << id;
        int bits = 0;
        for (int i = 0; i < 8; ++i) bits += __builtin_popcount(DerefHandleAs<std::uint8_t>(pattern)[i]);
        EXPECT_GT(bits, previous);
        previous = bits;
    }
}

TEST_F(ColourHelpersTest, AShadeSelectsThePatternOfItsDarkness) {
    TestMap oneBit(8, 8, 1);
    SetPortPixelMap(&oneBit.map);
    struct Case {
        std::int16_t mode;
        std::int32_t which;
        Fixed shade;
        const std::uint8_t* bits;
    };
    const Case cases[] = {
        {kOutputSystemPrinting, 0, 0x8000, GreyPatternBits(0x8000, true)},
        {kOutputSystemPrinting, 1, 0x8000, GreyPatternBits(0x8000, true)},
        {kOutputSystemPrinting, 0, kFixedOne, StandardPatternBits(StandardPattern::Black)},
        {kOutputScreen, 0, 0x8000, StandardPatternBits(StandardPattern::Grey)},
        {kOutputScreen, 2, 0x4000, StandardPatternBits(StandardPattern::LightGrey)},
        // Out of range: no darker than solid, no lighter than white.
        {kOutputScreen, 0, 3 * kFixedOne, StandardPatternBits(StandardPattern::Black)},
        {kOutputScreen, 1, -kFixedOne, StandardPatternBits(StandardPattern::White)},
    };
    for (const Case& c : cases) {
        SetOutputMode(c.mode);
        SetPenPattern(StandardPatternBits(StandardPattern::DarkGrey));
        SetBackPattern(StandardPatternBits(StandardPattern::DarkGrey));
        SetShadePattern(c.which, c.shade);
        // which 0 sets the pen, any other the background (fill) pattern.
        const std::uint8_t* set = c.which == 0 ? PenBits() : BackBits();
        const std::uint8_t* kept = c.which == 0 ? BackBits() : PenBits();
        EXPECT_EQ(std::memcmp(set, c.bits, 8), 0) << c.which << " " << c.shade;
        EXPECT_EQ(std::memcmp(kept, StandardPatternBits(StandardPattern::DarkGrey), 8), 0) << c.which << " " << c.shade;
    }
}

std::string& Sent() {
    static std::string sent;
    return sent;
}
void CaptureStream(std::int16_t, std::int16_t size, Handle data) {
    Sent().append(DerefHandleAs<const char>(data), static_cast<std::size_t>(size));
}

TEST_F(ColourHelpersTest, PostScriptOutputWritesTheColourThroughTheStream) {
    if (GetPsVocabularyTable() == kNoHandle) BuildPsVocabularyTable();
    if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
    std::memset(DerefHandle(GetPrintSettingsRecord()), 0, kPrintSettingsRecordSize);
    DerefHandleAs<std::uint32_t>(GetPrintSettingsRecord())[0] = 1;  // composite colour
    SetPsStreamError(0);
    SetOutputToFile(false);
    SavedStandardProcs().comment = CaptureStream;
    Sent().clear();
    ASSERT_TRUE(AllocatePsBuffer());
    InstallPostScriptColorHooks();
    InvalidatePsColorCache();
    SetOutputMode(kOutputPostScript);
    const RGBColor before = port.foreColor;
    SetDrawingColor(0, kColorCyan, kFixedOne);
    SetDrawingColor(0, kColorRegistration, 0x8000);
    ResetDrawingColor(0);  // nothing in PostScript
    FinishPsOutput();
    FreePsBuffers();
    SavedStandardProcs().comment = nullptr;
    SetPsColorHooks({});
    EXPECT_EQ(port.foreColor, before);
    EXPECT_NE(Sent().find("1 0 0 0 C"), std::string::npos) << Sent();
    EXPECT_NE(Sent().find("setregcolor"), std::string::npos) << Sent();
    EXPECT_EQ(Sent().find(".5 H"), std::string::npos) << "no colour falls back on a middle grey";
}

TEST_F(ColourHelpersTest, PlateAndLibraryNames) {
    EXPECT_EQ(FindColorByPlateName("Cyan"), kColorCyan);
    EXPECT_EQ(FindColorByPlateName("Gelb"), kColorYellow);
    EXPECT_EQ(FindColorByPlateName("Schwarz"), kColorBlack);
    EXPECT_EQ(FindColorByPlateName(std::string(64, 'x').c_str()), kNoColorId);
    EXPECT_EQ(FindColorByPlateName("red"), kColorRed);  // a colour's own name, any case
    EXPECT_TRUE(FindColorByPlateName("No Such Plate") & kColorIdEndBit);
    EXPECT_EQ(MapProcessColorId(0, 2), 2);
    struct Case {
        const char* name;
        const char* shortForm;
        const char* longForm;
    };
    const Case names[] = {
        {"PANTONE Wm Gy 8 CV", "PANTONE Warm Gray 8 CV", "PANTONE Warm Gray 8 CVC"},
        {"PANTONE Process Blue C", "PANTONE Process Blue ", "PANTONE Process Blue C"},
        {"PANTONE Pro Mag 2", "PANTONE Process Magenta 2", "PANTONE Process Magenta 2"},
    };
    for (const Case& c : names) {
        std::string shortName, longName;
        ASSERT_TRUE(ExpandLibraryColorName(c.name, &shortName, &longName)) << c.name;
        EXPECT_EQ(shortName, c.shortForm);
        EXPECT_EQ(longName, c.longForm);
    }
    std::string untouched = "keep";
    EXPECT_FALSE(ExpandLibraryColorName("PANTONE", &untouched, nullptr));
    EXPECT_FALSE(ExpandLibraryColorName("pantone 123", &untouched, nullptr));
    EXPECT_EQ(untouched, "keep");
}

TEST_F(ColourHelpersTest, EveryColourPrintsOutsideSeparations) {
    EXPECT_TRUE(ColorPrintsOnCurrentPlate(kColorRed, 65535));
    SetOutputMode(kOutputPostScript);
    GetColorPrintState().printFlags = 4;
    GetColorPrintState().plate = kColorRed;
    EXPECT_TRUE(ColorPrintsOnCurrentPlate(kColorRed, 65535));
    EXPECT_FALSE(ColorPrintsOnCurrentPlate(kColorBlue, 65535));
    GetColorPrintState().plate = kColorCyan;
    EXPECT_TRUE(ColorPrintsOnCurrentPlate(kColorCyan, 65535));
    EXPECT_TRUE(ColorPrintsOnCurrentPlate(kColorRegistration, 100));
    GetColorPrintState() = ColorPrintState{};
    EXPECT_TRUE(IsFullCmykColor(kColorRegistration) == false);
}

}  // namespace

namespace {

TEST_F(ColourHelpersTest, TheScreenColourModeFollowsTheDepth) {
    SetSimulatedScreenFormat(1, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    RefreshScreenColorMode();
    EXPECT_TRUE(OneBitScreenFlag());
    EXPECT_FALSE(DeepScreenFlag());
    EXPECT_FALSE(SolidColorsFlag());
    EXPECT_TRUE(GetColorDithering());
    SetSimulatedScreenFormat(32, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    RefreshScreenColorMode();
    EXPECT_FALSE(OneBitScreenFlag());
    EXPECT_TRUE(DeepScreenFlag());
    EXPECT_TRUE(SolidColorsFlag());
    EXPECT_FALSE(GetColorDithering());
}

// ModelTest loads the curves; later suites here build lists without them.
struct ColourHelpersDocumentTest : ModelTest {
    void TearDown() override {
        ModelTest::TearDown();
        FreeColorCurves();
    }
};

TEST_F(ColourHelpersDocumentTest, ColourNamesMatchPlateNamesInAnyCaseOfAccentedLetters) {
    const std::int16_t slot = NewDocument(false);
    ASSERT_GE(slot, 0);
    CurrentDocumentSlot = slot;
    Handle list = GetCurrentColorList();
    ASSERT_NE(list, GetDefaultColorList());
    const ColorId id = AddNewColor(list);
    ASSERT_EQ(SetColorName(list, id, 0, "\xC9" "cru"), 1);
    EXPECT_EQ(FindColorByPlateName("\xE9" "CRU"), id);
}

TEST_F(ColourHelpersDocumentTest, ANewScreenDepthDropsThePicturePreviews) {
    SetSimulatedScreenFormat(32, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    RefreshScreenColorMode();
    ASSERT_GE(NewDocument(false), 0);
    PictureBoxRecord* box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(10), Pt(10), Pt(90), Pt(90)}));
    ASSERT_NE(box, nullptr);
    MarkPictureRecentlyUsed(box);
    box->renderOffscreen = AllocateHandle(16);
    RefreshScreenColorMode();
    EXPECT_NE(box->renderOffscreen, 0u) << "the same depth keeps the preview";
    SetSimulatedScreenFormat(8, true);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    RefreshScreenColorMode();
    EXPECT_EQ(box->renderOffscreen, 0u) << "a preview made for the old depth goes";
    SetSimulatedScreenFormat(32, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    RefreshScreenColorMode();
}

}  // namespace

#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/controls/dialog_template.h"
#include "system/display/display.h"
#include "tests/program_resources.h"

namespace {

std::intptr_t QuietDialog(sys::WindowHandle, std::uint32_t, sys::WParam, sys::LParam) { return 0; }

TEST_F(ColourHelpersTest, PopupMarkerRowsCarryTheirStateAndBecomeTheSelection) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::DialogTemplate t;
    t.style = sys::kStylePopup;
    t.cx = 200;
    t.cy = 100;
    sys::DialogItemTemplate combo;
    combo.id = 40;
    combo.style = sys::kStyleChild | sys::kStyleVisible | sys::kComboDropDownList | sys::kComboOwnerDrawFixed;
    combo.cx = 100;
    combo.cy = 80;
    combo.windowClass.kind = sys::NameOrOrdinal::kOrdinal;
    combo.windowClass.ordinal = sys::kClassAtomComboBox;
    t.items.push_back(combo);
    const sys::WindowHandle dialog = sys::CreateDialogFromTemplate(t, 0, QuietDialog, 0);
    ASSERT_NE(dialog, 0u);
    for (int i = 0; i < 3; ++i) sys::SendDialogItemMessage(dialog, 40, sys::kComboAddString, 0, reinterpret_cast<sys::LParam>("row"));
    InsertPopupMarkerRow(dialog, 40, 1, 1);
    EXPECT_EQ(sys::SendDialogItemMessage(dialog, 40, sys::kComboGetCount), 4);
    EXPECT_EQ(sys::SendDialogItemMessage(dialog, 40, sys::kComboGetItemData, 1), 10001);
    EXPECT_EQ(sys::SendDialogItemMessage(dialog, 40, sys::kComboGetCurSel), 1);
    InsertPopupMarkerRow(dialog, 40, 3, 7);  // no row of that state: only the selection moves
    EXPECT_EQ(sys::SendDialogItemMessage(dialog, 40, sys::kComboGetCount), 4);
    EXPECT_EQ(sys::SendDialogItemMessage(dialog, 40, sys::kComboGetCurSel), 3);
    DeletePopupRow(dialog, 40, 1);
    EXPECT_EQ(sys::SendDialogItemMessage(dialog, 40, sys::kComboGetCount), 3);
    sys::DestroyWindow(dialog);
}

}  // namespace

#include "colour/colour_swatches.h"

#include <cstring>

#include "colour/colour_conversion.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "colour/colour_output.h"
#include "colour/context_stack.h"
#include "colour/value_encoding.h"
#include "platform/graphics_device.h"
#include "tests/ui/framework_support.h"

namespace {

struct ColourSwatchTest : FrameworkTest {
    void SetUp() override {
        FrameworkTest::SetUp();
        loadedCurves = !ColorCurvesLoaded();
        if (loadedCurves) ASSERT_EQ(LoadColorCurves(), 0);
        ASSERT_EQ(InitColorModelRegistry(), 1);
        ASSERT_EQ(InitColorContextStack(), 0);
        list = BuildDefaultColorList();
        ASSERT_NE(list, kNoHandle);
    }
    void TearDown() override {
        if (IsPaletteEditOpen()) EndPaletteEdit();
        DisposeColorList(list);
        DisposeColorContextStack();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        // Other tests of the program run without the curves.
        if (loadedCurves) FreeColorCurves();
        FrameworkTest::TearDown();
    }
    Handle list = kNoHandle;
    bool loadedCurves = false;
};

TEST_F(ColourSwatchTest, SwatchPalettesTakeFreeEntriesAndGiveThemBack) {
    // Outside a palette edit there are no swatch palettes.
    EXPECT_EQ(NewSwatchPalette(10), kNoHandle);
    ASSERT_TRUE(BeginPaletteEdit());
    Handle big = NewSwatchPalette(250), small = NewSwatchPalette(10);
    ASSERT_NE(big, kNoHandle);
    ASSERT_NE(small, kNoHandle);
    EXPECT_EQ(NewSwatchPalette(0), kNoHandle);
    EXPECT_EQ(NewSwatchPalette(257), kNoHandle);
    EXPECT_EQ(InstallSwatchPalette(big), 250);
    // Six entries are left: the other four swatches are drawn by RGB.
    EXPECT_EQ(InstallSwatchPalette(small), 6);
    EXPECT_EQ(GetSwatchPaletteIndex(small, 5), 255);
    EXPECT_EQ(GetSwatchPaletteIndex(small, 6), kNoPaletteEntry);
    EXPECT_EQ(RemoveSwatchPalette(big), 250);
    EXPECT_EQ(GetSwatchPaletteIndex(big, 0), kNoPaletteEntry);
    // Installing again gives the small palette's waiting entries the freed numbers.
    EXPECT_EQ(InstallSwatchPalette(small), 4);
    EXPECT_EQ(GetSwatchPaletteIndex(small, 6), 0);
    EXPECT_TRUE(EndPaletteEdit());
    EXPECT_FALSE(EndPaletteEdit());
    DisposeSwatchPalette(big);
    DisposeSwatchPalette(small);
}

TEST_F(ColourSwatchTest, AColourEntryRowIsRebuiltOnlyWhenItsNameOrColourChanged) {
    const ColorId id = kColorRed;
    ColorRowKey key{};
    CellList cells = kNoHandle;
    EXPECT_TRUE(UpdateColorEntryRow(list, id, 0, kNoPaletteEntry, &key, &cells));
    ASSERT_NE(cells, kNoHandle);
    std::int32_t count = 0;
    GetCellCount(cells, &count);
    EXPECT_EQ(count, 3);
    FourCharCode kind = 0;
    GetCellKind(cells, 0, &kind);
    EXPECT_EQ(kind, kCellColorEntry);
    EXPECT_EQ(key.colorId, id);
    const CellList kept = cells;
    EXPECT_FALSE(UpdateColorEntryRow(list, id, 0, kNoPaletteEntry, &key, &cells));
    EXPECT_EQ(cells, kept);
    // The name alone changed: rebuilt with the new name.
    SetColorName(list, id, 0, "Ocean");
    EXPECT_TRUE(UpdateColorEntryRow(list, id, 0, kNoPaletteEntry, &key, &cells));
    char text[64] = {};
    std::uint16_t tag = 0;
    GetTextCell(cells, 2, sizeof text, &tag, text);
    EXPECT_STREQ(text, "Ocean");
    // The colour alone changed (red to cyan): the key sees it.
    const std::uint16_t red = key.rgb[0];
    ASSERT_EQ(SetColorValue(list, id, 1, MakeFourCharCode("ZCMK"), "ZCMK#!!!"), 1);
    ColorChanged(list, id, kColorChangedValue);
    EXPECT_TRUE(UpdateColorEntryRow(list, id, 0, kNoPaletteEntry, &key, &cells));
    EXPECT_LT(key.rgb[0], red);
    DisposeCellList(cells);
}

// A 32-bit memory canvas.
struct Canvas {
    sys::DeviceContext dc = 0;
    sys::DrawObject bitmap = 0, old = 0;
    std::uint8_t* bits = nullptr;
    Canvas(int w, int h) {
        dc = sys::NewMemoryContext(0);
        sys::BitmapInfoHeader header;
        header.width = w;
        header.height = -h;
        header.bitCount = 32;
        bitmap = sys::NewDibSection(header, nullptr, sys::kDibRgbColors, nullptr, &bits);
        old = sys::SelectDrawingObject(dc, bitmap);
    }
    ~Canvas() {
        sys::SelectDrawingObject(dc, old);
        sys::DeleteContext(dc);
        sys::DeleteDrawingObject(bitmap);
    }
    sys::ColorRef At(int x, int y) const { return sys::GetPixelColor(dc, x, y); }
};

// Both swatch kinds show the colour's screen colour: pop-up swatches inside
// their frame, colour entry swatches left of a black line; disabled rows paler.
TEST_F(ColourSwatchTest, SwatchCellsAreFilledWithTheirColour) {
    InstallColourSwatchCells();
    Canvas canvas(40, 20);
    SwatchCellDescriptor swat{static_cast<std::uint32_t>(list), kColorBlue, {}};
    CellRecord cell{};
    CellDrawRequest request{};
    request.event = kCellEventDraw;
    request.cell = &cell;
    request.data = &swat;
    request.deviceContext = static_cast<std::uintptr_t>(canvas.dc);
    request.left = 0, request.top = 0, request.right = 16, request.bottom = 12;
    ASSERT_EQ(FindCellKind(kCellSwatch)(&request), 1);
    std::uint16_t blue[3];
    GetColorDisplayRgb(list, kColorBlue, 65535, blue);
    EXPECT_EQ(canvas.At(8, 6), sys::MakeColorRef(blue[0] >> 8, blue[1] >> 8, blue[2] >> 8));

    ColorEntryDescriptor entry{static_cast<std::uint32_t>(list), kColorRed, 8, 0, kNoPaletteEntry};
    request.data = &entry;
    request.left = 20, request.right = 33;
    ASSERT_EQ(FindCellKind(kCellColorEntry)(&request), 1);
    EXPECT_EQ(canvas.At(25, 6), sys::MakeColorRef(255, 0, 0));
    EXPECT_EQ(canvas.At(32, 6), sys::MakeColorRef(0, 0, 0));
    cell.flags = 0x20;  // drawn disabled
    ASSERT_EQ(FindCellKind(kCellColorEntry)(&request), 1);
    EXPECT_EQ(canvas.At(25, 6), sys::MakeColorRef(255, 128, 128));
    cell.flags = 0;

    // A row with an edit palette entry scrolled out of the list's visible
    // height is left undrawn; one inside it is drawn.
    SetColorListSwatchPalette(kNoHandle, 8);
    ColorEntryDescriptor animated{static_cast<std::uint32_t>(list), kColorGreen, 8, 0, 3};
    request.data = &animated;
    request.left = 34, request.right = 40;
    for (auto [top, drawn] : {std::pair{8, false}, std::pair{0, true}}) {
        request.top = top, request.bottom = top + 10;
        const sys::ColorRef before = canvas.At(36, top + 2);
        ASSERT_EQ(FindCellKind(kCellColorEntry)(&request), 1);
        EXPECT_EQ(canvas.At(36, top + 2) != before, drawn) << top;
    }
    SetColorListSwatchPalette(kNoHandle, 0);
}

TEST_F(ColourSwatchTest, ShallowScreensShowNoSwatchInColourRows) {
    InstallColourSwatchCells();
    ColorEntryDescriptor descriptor{static_cast<std::uint32_t>(list), 1, 8, 0, kNoPaletteEntry};
    CellDrawRequest request{};
    request.event = kCellEventMeasure;
    request.data = &descriptor;
    for (auto [depth, width] : {std::pair{32, 13}, std::pair{8, 13}, std::pair{2, 0}, std::pair{1, 0}}) {
        SetSimulatedScreenFormat(depth, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(FindCellKind(kCellColorEntry)(&request), 1);
        EXPECT_EQ(request.width, width) << depth;
        EXPECT_EQ(request.height, 12);
    }
}

TEST_F(ColourSwatchTest, PopupCellsCarryTheColourAndItsName) {
    const ColorId id = AddNewColor(list);
    SetColorName(list, id, 0, "A rather long colour name that runs on past the sixty-four characters a pop-up shows");
    CellList cells = kNoHandle;
    EXPECT_EQ(BuildColorPopupCells(list, id, 7, nullptr, &cells), 0u);
    FourCharCode kinds[3] = {};
    for (int i = 0; i < 3; ++i) GetCellKind(cells, i, &kinds[i]);
    EXPECT_EQ(kinds[0], kCellSwatch);
    EXPECT_EQ(kinds[1], kCellSpace);
    EXPECT_EQ(kinds[2], kCellText);
    SwatchCellDescriptor descriptor{};
    GetSwatchCellData(cells, 0, &descriptor);
    EXPECT_EQ(descriptor.colorId, id);
    EXPECT_EQ(descriptor.list, static_cast<std::uint32_t>(list));
    char text[128] = {};
    std::uint16_t tag = 0;
    GetTextCell(cells, 2, sizeof text, &tag, text);
    EXPECT_EQ(std::strlen(text), 64u);
    EXPECT_EQ(tag, 7);
    EXPECT_EQ(BuildColorPopupCells(list, id, 0, "Given", &cells), 0u);
    GetTextCell(cells, 2, sizeof text, &tag, text);
    EXPECT_STREQ(text, "Given");
    DisposeCellList(cells);
    EXPECT_EQ(BuildColorPopupCells(list, id, 0, nullptr, nullptr), 8u);
    EXPECT_EQ(AppendColorPopupRow(-1, kPositionLast, list, id, 0, nullptr), 4u);
    ColorId out = 0;
    EXPECT_EQ(GetColorPopupItemId(-1, 0, &out), 4u);
    EXPECT_EQ(GetColorPopupItemId(23, -1, &out), 5u);
}

TEST_F(ColourSwatchTest, TheLowerHalfOfTheTwoColourSwatchIsTheOriginal) {
    Rec().answer = [](DialogEventRecord* e) {
        if (e->event == kEventCreateControls) EXPECT_EQ(CreateTwoColorSwatch(20), 0u);
        return -1;
    };
    const std::uint32_t id = OpenModeless();
    sys::WindowHandle control = sys::GetDialogItem(GetFrameworkSystemWindow(id), 20);
    PushCurrentWindow(id);
    const std::uint16_t red[3] = {65535, 0, 0}, blue[3] = {0, 0, 65535};
    EXPECT_EQ(SetTwoColorSwatchColors(20, red, blue), 0u);
    const sys::Rect client = sys::GetClientRect(control);
    auto click = [&](std::int32_t y) {
        Rec().events.clear();
        const sys::Point p = sys::ClientToScreen(control, sys::Point{client.right / 2, y});
        sys::InjectMouseMove(p);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, p);
        Pump();
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, p);
        Pump();
        for (const EventSeen& e : Rec().events)
            if (e.event == kEventItemHit && e.item == 20) return true;
        return false;
    };
    EXPECT_FALSE(click(2));
    EXPECT_TRUE(click(client.bottom - 3));
    RedrawControlNow(20);
    PopCurrentWindow();
}

}  // namespace

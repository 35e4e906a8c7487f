// Button faces, framework buttons and custom controls that show a cell
// list, the flash of a pressed button, and the class query.
#include "framework_support.h"

#include <cstring>

#include "system/controls/control_messages.h"
#include "system/controls/control_support.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "ui/cell_list.h"

namespace {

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

sys::ColorRef Sys(int index) { return sys::GetSystemColor(index); }

TEST(ButtonFace, RaisedAndSunkenBevelsAndTheDefaultFrame) {
    struct Case {
        bool pressed;
        std::uint32_t flags;
        int outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
        int at;  // where the bevel starts
    };
    const Case cases[] = {
        {false, 0, sys::kColorButtonHighlight, sys::kColor3dDarkShadow, sys::kColor3dLight, sys::kColorButtonShadow, 0},
        {true, 0, sys::kColor3dDarkShadow, sys::kColorButtonHighlight, sys::kColorButtonShadow, sys::kColor3dLight, 0},
        {false, kButtonFaceDefault, sys::kColorButtonHighlight, sys::kColor3dDarkShadow, sys::kColor3dLight,
         sys::kColorButtonShadow, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pressed " << c.pressed << " flags " << c.flags);
        Canvas canvas(24, 14);
        ASSERT_EQ(DrawButtonFace(0, canvas.dc, sys::Rect{0, 0, 24, 14}, c.pressed, c.flags), 0u);
        const int a = c.at, r = 23 - c.at, b = 13 - c.at;
        if (c.at) {
            EXPECT_EQ(canvas.At(0, 0), Sys(sys::kColorWindowFrame));
            EXPECT_EQ(canvas.At(23, 13), Sys(sys::kColorWindowFrame));
        }
        EXPECT_EQ(canvas.At(a, a + 5), Sys(c.outerTopLeft));
        EXPECT_EQ(canvas.At(a + 5, a), Sys(c.outerTopLeft));
        EXPECT_EQ(canvas.At(r, b - 5), Sys(c.outerBottomRight));
        EXPECT_EQ(canvas.At(r - 5, b), Sys(c.outerBottomRight));
        EXPECT_EQ(canvas.At(a + 1, a + 5), Sys(c.innerTopLeft));
        EXPECT_EQ(canvas.At(r - 1, b - 5), Sys(c.innerBottomRight));
        EXPECT_EQ(canvas.At(12, 7), Sys(sys::kColorButtonFace));
    }
    EXPECT_EQ(DrawButtonFace(0, 0, sys::Rect{0, 0, 4, 4}, false, 0), kFrameworkBadArgument);
}

sys::DrawObject gRedBrush = 0;
sys::LResult RedButtonsParent(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    if (m == sys::kMessageControlColorButton) return static_cast<sys::LResult>(gRedBrush);
    return sys::DefaultWindowProcedure(w, m, wp, lp);
}

TEST_F(FrameworkTest, AButtonFaceTakesTheColoursItsParentGives) {
    sys::WindowClass parentClass;
    parentClass.name = "test.redbuttons";
    parentClass.procedure = RedButtonsParent;
    ASSERT_NE(sys::RegisterWindowClass(parentClass), 0);
    gRedBrush = sys::NewSolidBrush(sys::MakeColorRef(255, 0, 0));
    sys::WindowHandle parent =
        sys::CreateWindowWithClass(0, "test.redbuttons", "", sys::kStylePopup, 0, 0, 100, 50, 0, 0, 0, nullptr);
    sys::WindowHandle button = sys::CreateWindowWithClass(0, sys::kButtonClass, "", sys::kStyleChild, 0, 0, 30, 20,
                                                          parent, 5, 0, nullptr);
    Canvas canvas(30, 20);
    ASSERT_EQ(DrawButtonFace(button, canvas.dc, sys::Rect{0, 0, 30, 20}, false, 0), 0u);
    EXPECT_EQ(canvas.At(15, 10), sys::MakeColorRef(255, 0, 0));
    EXPECT_EQ(canvas.At(0, 5), Sys(sys::kColorButtonHighlight));
    sys::DestroyWindow(parent);
    sys::DeleteDrawingObject(gRedBrush);
    sys::UnregisterWindowClass("test.redbuttons", 0);
}

// A cell kind that records where it is drawn.
constexpr FourCharCode kProbeCell = MakeFourCharCode("prob");
std::vector<sys::DrawRect> gDrawn;
std::int32_t ProbeCell(CellDrawRequest* r) {
    if (r->event == kCellEventMeasure) {
        r->width = 10;
        r->height = 6;
    } else {
        gDrawn.push_back({r->left, r->top, r->right, r->bottom});
    }
    return 0;
}

class CellControlTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        ASSERT_EQ(InitCellLists(), 0u);
        ASSERT_EQ(RegisterCellKind(kProbeCell, ProbeCell), 0u);
        ASSERT_EQ(NewControlList(&cells), 0u);
        ASSERT_EQ(AddCustomCell(cells, kPositionLast, kProbeCell, 0, nullptr, 0), 0u);
        gDrawn.clear();
    }
    void TearDown() override {
        FrameworkTest::TearDown();
        DisposeCellList(cells);
        DisposeCellLists();
    }
    CellList cells = 0;
};

TEST_F(CellControlTest, ACustomControlShowsItsCellListCentred) {
    std::uint32_t id = OpenModeless();
    PushCurrentWindow(id);
    EXPECT_EQ(CreateCustomControl(40, cells, 0, 0x30, nullptr), kFrameworkNoRectangle);
    sys::Rect rect{10, 100, 50, 120};
    ASSERT_EQ(CreateCustomControl(40, cells, 0, 0x30, &rect), 0u);
    EXPECT_EQ(CreateCustomControl(40, cells, 0, 0, &rect), kFrameworkAlreadyRegistered);
    CellList shown = 0;
    std::uint32_t flags = 0;
    ASSERT_EQ(GetControlCellList(40, &shown, &flags), 0u);
    EXPECT_EQ(shown, cells);
    EXPECT_EQ(flags, 0x30u);
    EXPECT_EQ(GetControlCellList(12, &shown, &flags), kFrameworkNoCellList);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(GetControlCellList(99, &shown, &flags), kFrameworkNoControl);
    ASSERT_EQ(RedrawControlNow(40), 0u);
    ASSERT_FALSE(gDrawn.empty());
    // A 40 x 20 control: the 10 x 6 cell in its middle.
    EXPECT_EQ(gDrawn.back(), (sys::DrawRect{15, 7, 25, 13}));
    PopCurrentWindow();
}

TEST_F(CellControlTest, AFrameworkButtonDrawsItsCellsOnTheFaceAndFlashes) {
    std::uint32_t id = OpenModeless();
    sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
    PushCurrentWindow(id);
    ASSERT_EQ(CreateButtonControl(2, cells, 4, 0), 0u);
    CellList shown = 0;
    ASSERT_EQ(GetControlCellList(2, &shown, nullptr), 0u);
    EXPECT_EQ(shown, cells);
    sys::WindowHandle button = sys::GetDialogItem(dialog, 2);
    EXPECT_EQ(sys::GetWindowStyle(button) & sys::kButtonTypeMask, sys::kButtonOwnerDraw);
    sys::Rect client = sys::GetClientRect(button);
    ASSERT_EQ(RedrawControlNow(2), 0u);
    ASSERT_FALSE(gDrawn.empty());
    sys::DrawRect up = gDrawn.back();
    EXPECT_EQ(up.left, (client.Width() - 10) / 2);

    // Flashed: shown pressed (the label one pixel down and right), released a moment later.
    gDrawn.clear();
    ASSERT_EQ(FlashButton(2), 0u);
    EXPECT_TRUE(sys::SendWindowMessage(button, sys::kButtonGetState, 0) & sys::kButtonStatePushed);
    ASSERT_FALSE(gDrawn.empty());
    EXPECT_EQ(gDrawn.back(), (sys::DrawRect{up.left + 1, up.top + 1, up.right + 1, up.bottom + 1}));
    for (int i = 0; i < 10; ++i) {
        sys::AdvanceManualClock(20);
        Pump();
    }
    EXPECT_FALSE(sys::SendWindowMessage(button, sys::kButtonGetState, 0) & sys::kButtonStatePushed);

    // A disabled button is not flashed.
    SetControlState(2, kControlDisabled);
    ASSERT_EQ(FlashButton(2), 0u);
    EXPECT_FALSE(sys::SendWindowMessage(button, sys::kButtonGetState, 0) & sys::kButtonStatePushed);
    PopCurrentWindow();
}

// Classes that do not answer the class query with 1 are never offered
// unclaimed controls; one that does hears every unclaimed child.
int gQueried = 0, gOfferedToQuiet = 0, gOfferedToClaimer = 0;
void QuietClass(ControlEventRecord* e) {
    if (e->event == kControlClassQuery) ++gQueried;
    if (e->event == kControlUnclaimedChild) ++gOfferedToQuiet;
}
void ClaimingClass(ControlEventRecord* e) {
    if (e->event == kControlClassQuery) e->result = 1;
    if (e->event == kControlUnclaimedChild) ++gOfferedToClaimer;
}

TEST_F(FrameworkTest, OnlyClassesAnsweringTheClassQueryAreOfferedUnclaimedControls) {
    ASSERT_EQ(RegisterControlClass(QuietClass, 1), 0u);
    ASSERT_EQ(RegisterControlClass(ClaimingClass, 2), 0u);
    gQueried = gOfferedToQuiet = gOfferedToClaimer = 0;
    OpenModeless();
    EXPECT_EQ(gQueried, 1);
    EXPECT_EQ(gOfferedToQuiet, 0);
    EXPECT_GT(gOfferedToClaimer, 3);
    UnregisterControlClass(QuietClass);
    UnregisterControlClass(ClaimingClass);
}

}  // namespace

namespace {

// Draws an owner-drawn static of the current window into a canvas the way the
// static asks its dialog to, and the same text drawn directly, and compares.
struct StaticCase {
    std::uint32_t flags;
    const char* text;
    std::vector<std::pair<const char*, bool>> runs;  // what is drawn (bold or not), without markup
    int align;  // 0 left, 1 centre, 2 right
};

std::vector<std::uint8_t> Pixels(const Canvas& c, int w, int h) {
    return std::vector<std::uint8_t>(c.bits, c.bits + std::size_t(w) * std::size_t(h) * 4);
}

TEST_F(FrameworkTest, OwnerDrawnStaticsDrawHeadingsBoldAndLabelsAgainstTheirValues) {
    const StaticCase cases[] = {
        {8, "{b+}Paper Size", {{"Paper Size", true}}, 0},
        {12, "W:", {{"W:", false}}, 2},
        {1, "8.5\"", {{"8.5\"", false}}, 0},
        {5, "Right", {{"Right", false}}, 2},
        {2, "Mid", {{"Mid", false}}, 1},
        {0, "{b+}Bleed:{b-} 0\"", {{"Bleed:", true}, {" 0\"", false}}, 0},
    };
    std::uint32_t id = OpenModeless();
    sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
    sys::WindowHandle label = sys::GetDialogItem(dialog, 16);
    PushCurrentWindow(id);
    const sys::Rect client = sys::GetClientRect(label);
    const int w = client.Width(), h = client.Height();
    auto font = static_cast<sys::DrawObject>(sys::SendWindowMessage(label, sys::kMessageGetFont, 0, 0));
    ASSERT_NE(font, 0u);
    sys::LogicalFont boldRecord;
    ASSERT_TRUE(sys::GetFontRecord(font, &boldRecord));
    boldRecord.weight = 700;
    sys::DrawObject bold = sys::NewFontFromRecord(boldRecord);
    sys::DrawObject face = sys::NewSolidBrush(Sys(sys::kColorButtonFace));
    for (const StaticCase& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(CreateOwnerDrawStatic(16, c.flags), 0u);
        ASSERT_EQ(SetControlText(16, c.text), 0u);
        Canvas drawn(w, h);
        sys::DrawItemRecord record;
        record.controlType = sys::kOwnerDrawStatic;
        record.controlId = 16;
        record.itemAction = sys::kOwnerDrawActionDrawEntire;
        record.item = label;
        record.dc = drawn.dc;
        record.rect = client;
        sys::SendWindowMessage(dialog, sys::kMessageDrawItem, 16, reinterpret_cast<sys::LParam>(&record));

        Canvas expected(w, h);
        sys::FillRectWithBrush(expected.dc, {0, 0, w, h}, face);
        sys::SetBackgroundMode(expected.dc, sys::kBackgroundTransparent);
        sys::SetTextColor(expected.dc, Sys(sys::kColorWindowText));
        int total = 0;
        for (auto [text, isBold] : c.runs) {
            sys::SelectDrawingObject(expected.dc, isBold ? bold : font);
            sys::DrawSize size;
            sys::GetTextExtentOf(expected.dc, text, static_cast<int>(std::strlen(text)), &size);
            total += size.cx;
        }
        int x = c.align == 0 ? 0 : c.align == 2 ? w - total : (w - total) / 2;
        for (auto [text, isBold] : c.runs) {
            sys::SelectDrawingObject(expected.dc, isBold ? bold : font);
            int n = static_cast<int>(std::strlen(text));
            sys::DrawSize size;
            sys::GetTextExtentOf(expected.dc, text, n, &size);
            sys::DrawTextOut(expected.dc, x, 0, text, n);
            x += size.cx;
        }
        EXPECT_TRUE(Pixels(drawn, w, h) == Pixels(expected, w, h));
    }
    // A disabled text is drawn grey.
    {
        ASSERT_EQ(CreateOwnerDrawStatic(16, 0), 0u);
        ASSERT_EQ(SetControlText(16, "WWW"), 0u);
        Canvas drawn(w, h);
        sys::DrawItemRecord record;
        record.controlType = sys::kOwnerDrawStatic;
        record.itemState = sys::kOwnerDrawStateDisabled;
        record.item = label;
        record.dc = drawn.dc;
        record.rect = client;
        sys::SendWindowMessage(dialog, sys::kMessageDrawItem, 16, reinterpret_cast<sys::LParam>(&record));
        int grey = 0, dark = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                grey += drawn.At(x, y) == Sys(sys::kColorGrayText);
                dark += drawn.At(x, y) == Sys(sys::kColorWindowText);
            }
        EXPECT_GT(grey, 0);
        EXPECT_EQ(dark, 0);
    }
    // The plain and the bold heading differ: the test would see a heading drawn plain.
    {
        Canvas plain(w, h), heavy(w, h);
        for (auto [canvas, f] : {std::pair{&plain, font}, std::pair{&heavy, bold}}) {
            sys::SelectDrawingObject(canvas->dc, f);
            sys::DrawTextOut(canvas->dc, 0, 0, "Paper Size", 10);
        }
        EXPECT_FALSE(Pixels(plain, w, h) == Pixels(heavy, w, h));
    }
    sys::DeleteDrawingObject(bold);
    sys::DeleteDrawingObject(face);
    PopCurrentWindow();
}

// A label drawn with its mnemonic underlines the letter after "&" and
// draws "&&" as one "&", as the system draws a label; without the flag
// the text is drawn as it stands.
TEST_F(FrameworkTest, OwnerDrawnLabelsDrawTheirMnemonicWhenAsked) {
    std::uint32_t id = OpenModeless();
    sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
    sys::WindowHandle label = sys::GetDialogItem(dialog, 16);
    PushCurrentWindow(id);
    const sys::Rect client = sys::GetClientRect(label);
    const int w = client.Width(), h = client.Height();
    auto font = static_cast<sys::DrawObject>(sys::SendWindowMessage(label, sys::kMessageGetFont, 0, 0));
    ASSERT_NE(font, 0u);
    sys::DrawObject face = sys::NewSolidBrush(Sys(sys::kColorButtonFace));
    const char* text = "Or&igin && Down:";
    for (const bool mnemonic : {true, false}) {
        SCOPED_TRACE(mnemonic);
        ASSERT_EQ(CreateOwnerDrawStatic(16, mnemonic ? kStaticMnemonic : 0), 0u);
        ASSERT_EQ(SetControlText(16, text), 0u);
        Canvas drawn(w, h);
        sys::DrawItemRecord record;
        record.controlType = sys::kOwnerDrawStatic;
        record.controlId = 16;
        record.itemAction = sys::kOwnerDrawActionDrawEntire;
        record.item = label;
        record.dc = drawn.dc;
        record.rect = client;
        sys::SendWindowMessage(dialog, sys::kMessageDrawItem, 16, reinterpret_cast<sys::LParam>(&record));

        Canvas expected(w, h);
        sys::FillRectWithBrush(expected.dc, {0, 0, w, h}, face);
        sys::SetBackgroundMode(expected.dc, sys::kBackgroundTransparent);
        sys::SetTextColor(expected.dc, Sys(sys::kColorWindowText));
        sys::SelectDrawingObject(expected.dc, font);
        sys::Rect r{0, 0, w, h};
        sys::controls::DrawLabel(expected.dc, text, r, mnemonic ? 0 : sys::controls::kLabelNoPrefix);
        EXPECT_TRUE(Pixels(drawn, w, h) == Pixels(expected, w, h));
        EXPECT_EQ((sys::GetWindowStyle(label) & sys::kStaticNoPrefix) == 0, mnemonic)
            << "the dialog's keyboard looks for the letter of a label drawn with one";
    }
    sys::DeleteDrawingObject(face);
    PopCurrentWindow();
}

}  // namespace

namespace {

// A text of several lines (carriage returns, or wider than a control that
// has room for more lines) is drawn line under line, each line aligned by
// the flags; a control one line high keeps its text on one line.
TEST_F(FrameworkTest, OwnerDrawnStaticsDrawTheirLinesOneUnderTheOther) {
    std::uint32_t id = OpenModeless();
    sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
    sys::WindowHandle label = sys::GetDialogItem(dialog, 16);
    PushCurrentWindow(id);
    auto font = static_cast<sys::DrawObject>(sys::SendWindowMessage(label, sys::kMessageGetFont, 0, 0));
    ASSERT_NE(font, 0u);
    sys::DrawObject face = sys::NewSolidBrush(Sys(sys::kColorButtonFace));
    Canvas probe(10, 10);
    sys::SelectDrawingObject(probe.dc, font);
    sys::TextMetrics metrics;
    ASSERT_TRUE(sys::GetContextTextMetrics(probe.dc, &metrics));
    const int lh = metrics.height;
    auto extent = [&](const char* text) {
        sys::DrawSize size;
        sys::GetTextExtentOf(probe.dc, text, static_cast<int>(std::strlen(text)), &size);
        return static_cast<int>(size.cx);
    };
    const int narrow = extent("Embedded Paths ") + extent("of") / 2;  // "of" does not fit after it
    struct LinesCase {
        const char* name;
        std::uint32_t flags;
        const char* text;
        int width, lines;  // the control's size in pixels and in lines
        std::vector<const char*> drawn;
    };
    const LinesCase cases[] = {
        {"returns", 1, "Alpha Channels:\rEmbedded Paths:\r\nPoints:", 90, 3,
         {"Alpha Channels:", "Embedded Paths:", "Points:"}},
        {"values right-aligned", 4, "2\r0\r17", 40, 3, {"2", "0", "17"}},
        {"wrapped at a blank", 0, "Embedded Paths of it", narrow, 3, {"Embedded Paths ", "of it"}},
        {"one line high", 0, "Embedded Paths of it", narrow, 1, {"Embedded Paths of it"}},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = c.width, h = c.lines * lh;
        ASSERT_EQ(CreateOwnerDrawStatic(16, c.flags), 0u);
        ASSERT_EQ(SetControlText(16, c.text), 0u);
        Canvas drawn(w, h);
        sys::DrawItemRecord record;
        record.controlType = sys::kOwnerDrawStatic;
        record.controlId = 16;
        record.itemAction = sys::kOwnerDrawActionDrawEntire;
        record.item = label;
        record.dc = drawn.dc;
        record.rect = {0, 0, w, h};
        sys::SendWindowMessage(dialog, sys::kMessageDrawItem, 16, reinterpret_cast<sys::LParam>(&record));

        Canvas expected(w, h);
        sys::FillRectWithBrush(expected.dc, {0, 0, w, h}, face);
        sys::SetBackgroundMode(expected.dc, sys::kBackgroundTransparent);
        sys::SetTextColor(expected.dc, Sys(sys::kColorWindowText));
        sys::SelectDrawingObject(expected.dc, font);
        for (std::size_t i = 0; i < c.drawn.size(); ++i) {
            const char* line = c.drawn[i];
            const int x = (c.flags & 4) ? w - extent(line) : 0;
            sys::DrawTextOut(expected.dc, x, static_cast<int>(i) * lh, line, static_cast<int>(std::strlen(line)));
        }
        EXPECT_TRUE(Pixels(drawn, w, h) == Pixels(expected, w, h));
    }
    sys::DeleteDrawingObject(face);
    PopCurrentWindow();
}

}  // namespace

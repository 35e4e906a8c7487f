// Items drawn in the document window: the outline's look (guide pen, normal
// pen for the selected look and for paths still being drawn, the marching
// pattern while a drag is over the item), items still being drawn shown as
// outline and frame alone, table cells with their grid lines, the
// knock-out under simple and complex frames, spreads of another view, and
// what modules hear and draw. The painted windows are saved as PNG for
// people to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../../callback_subscriber.h"
#include "../../model/model_fixture.h"
#include "../../platform/metafile_builder.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_region_services.h"
#include "model/item_services.h"
#include "model/line_drawing.h"
#include "model/marching_outline.h"
#include "model/new_document.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "model/table_grid.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "print/item_drawing.h"
#include "shell/document_paint.h"
#include "shell/spread_painting.h"
#include "system/display/display.h"
#include "system/display/surface.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/document_window_fixture.h"

namespace {

constexpr int kWidth = 760, kHeight = 560;
constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000;

class ScreenItemDrawing : public PaintedDocumentTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartDocumentWindows("VennarScreenItems"));
        ASSERT_NO_FATAL_FAILURE(NewWindowDocument(288, 360, false, 1));
        CurrentDocument->settings.preferenceFlags &= static_cast<std::uint16_t>(~kPreferenceGuidesInFront);
        ASSERT_NO_FATAL_FAILURE(OpenDocumentWindow(kWidth, kHeight, kFixedOne));
        spread = GetSpreadByIndex(1);
        page = GetPageEntry(spread, 0)->rect;
    }
    void TearDown() override { CloseDocumentWindows(); }

    void ShowGuides(bool shown) {
        auto& flags = CurrentDocument->settings.displayFlags;
        flags = static_cast<std::uint16_t>(shown ? flags | kViewGuidesShown : flags & ~kViewGuidesShown);
    }
    std::uint32_t Pixel(int x, int y) const { return sys::GetSurfacePixel(window, x, y); }
    void Paint() {
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
    }
    void Save(const std::string& name) const {
        const std::string dir = std::string(VENNAR_TEST_OUTPUT_DIR) + "/screen_item_drawing";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(sys::SaveWindowAsPng(window, dir + "/" + name + ".png"));
    }
    // A box on the page, in points from the page's corner.
    ItemRecord* Box(std::uint8_t kind, double top, double left, double bottom, double right) {
        return AddBox(spread, kind, {page.top + Pt(top), page.left + Pt(left), page.top + Pt(bottom),
                                     page.left + Pt(right)});
    }
    // The window pixel of the item's screen rectangle (its right and
    // bottom edges included).
    ShortRect InWindow(ItemRecord* item) {
        ShortRect r;
        GetItemScreenRect(item, &r, false, 0);
        ShortPoint origin;
        GetSpreadOrigin(1, &origin);
        OffsetShortRect(&r, origin.h, origin.v);
        return r;
    }
    int InkAlongRow(int y, int from, int to) const {
        int n = 0;
        for (int x = from; x < to; x++) n += Pixel(x, y) != kWhite;
        return n;
    }

    SpreadRecord* spread = nullptr;
    FixedRect page{};
};

// A path still being drawn shows its outline in the normal pen and its
// frame, never its background or content; once finished it is drawn whole.
TEST_F(ScreenItemDrawing, ItemsStillBeingDrawnShowOutlineAndFrameOnly) {
    ShowGuides(false);
    ItemRecord* box = Box(kItemPlain, 60, 40, 160, 200);
    box->backgroundColor = 2;  // red
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    const ShortRect r = InWindow(box);
    const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;

    Paint();
    ASSERT_EQ(Pixel(midX, midY), kRed);

    // Painted again while being drawn, what lay inside is erased, not left.
    box->itemFlags |= kItemBusy;
    Paint();
    Save("outline_only");
    EXPECT_EQ(Pixel(midX, midY), kWhite) << "no background";
    EXPECT_EQ(InkAlongRow(r.top, r.left + 4, r.right - 4), r.right - r.left - 8) << "a solid outline";
    EXPECT_EQ(Pixel(midX, r.top), kBlack);
    EXPECT_TRUE(IsItemSeeThrough(box)) << "it hides nothing behind it";

    box->itemFlags &= static_cast<std::uint16_t>(~kItemBusy);
    Paint();
    EXPECT_EQ(Pixel(midX, midY), kRed) << "finished, it has its background again";
}

// The outline: the guide look with guides shown, the normal pen for the
// selected look whether guides are shown or not, nothing otherwise. It lies
// in the pixel ring just outside the box, so that a box's background never
// covers it: a box with a background shows it as one without.
TEST_F(ScreenItemDrawing, OutlinesFollowGuidesAndTheSelectedLook) {
    ItemRecord* box = Box(kItemPlain, 60, 40, 160, 200);
    const ShortRect r = InWindow(box);
    const int from = r.left + 20, to = r.left + 60;  // clear of the handles
    struct Case {
        bool guides, selected;
        int minimum, maximum;
        const char* what;
    } cases[] = {
        {false, false, 0, 0, "no outline"},
        {true, false, 15, 25, "the grey guide pattern"},
        {false, true, 40, 40, "the normal pen"},
        {true, true, 40, 40, "the normal pen over the guides' look"},
    };
    for (const bool filled : {false, true}) {
        box->flags = static_cast<std::uint16_t>(filled ? box->flags & ~0x0001 : box->flags | 0x0001);
        box->backgroundColor = 2;  // red
        box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (filled ? ", red background" : ", no background"));
            ShowGuides(c.guides);
            SetCurrentItem(c.selected ? box : nullptr);
            CurrentDocument->currentSpread = 1;
            Paint();
            if (filled && c.guides && !c.selected) Save("outline_over_background");
            const int ink = InkAlongRow(r.top - 1, from, to);
            EXPECT_GE(ink, c.minimum);
            EXPECT_LE(ink, c.maximum);
            EXPECT_EQ(Pixel(from, r.top), filled ? kRed : kWhite) << "the box's own edge";
        }
    }
    SetCurrentItem(nullptr);
}

// A member of the current item's group keeps the pixel ring just outside it
// for an outline, as the current item does, so it draws one there (in the
// guide look, for it is not drawn selected) rather than leaving the ring
// blank over what lies behind.
TEST_F(ScreenItemDrawing, AMemberOfTheCurrentItemsGroupOutlinesTheRingItKeeps) {
    ShowGuides(false);
    ItemRecord* behind = Box(kItemPlain, 20, 20, 240, 300);
    behind->backgroundColor = 2;  // red
    behind->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    ItemRecord* current = Box(kItemPlain, 60, 40, 100, 120);
    ItemRecord* member = Box(kItemPlain, 140, 40, 180, 200);
    for (ItemRecord* item : {current, member}) {
        item->backgroundColor = 0;  // white, not transparent: it hides what lies behind
        item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    }
    MakePermanentGroup(spread, {current, member});
    SetCurrentItem(current);
    CurrentDocument->currentSpread = 1;
    Paint();
    Save("group_member_ring");
    const ShortRect r = InWindow(member);
    int outline = 0;
    for (int x = r.left + 20; x < r.left + 60; x++) outline += Pixel(x, r.top - 1) == kBlack;
    EXPECT_GE(outline, 15) << "the guide look in the ring";
    EXPECT_LE(outline, 25);
    EXPECT_EQ(Pixel(r.left + 20, r.top - 3), kRed) << "what lies behind, outside the ring";
    SetCurrentItem(nullptr);
}

// Outlines are for the screen: drawn for a printer, a box shows none even
// with guides shown and selected.
TEST_F(ScreenItemDrawing, APrintedBoxShowsNoOutline) {
    ItemRecord* box = Box(kItemPlain, 60, 40, 160, 200);
    box->flags |= 0x0001;
    const ShortRect r = InWindow(box);
    ShowGuides(true);
    for (const bool printing : {false, true}) {
        SCOPED_TRACE(printing ? "printing" : "on screen");
        sys::FillWindowRects(window, {sys::GetClientRect(window)}, kWhite);
        SetOutputMode(printing ? kOutputSystemPrinting : kOutputScreen);
        SetSpreadOrigin(1);
        DrawItem(box, true, 0);
        ResetViewOrigin();
        SetOutputMode(kOutputScreen);
        EXPECT_EQ(InkAlongRow(r.top - 1, r.left + 20, r.left + 60), printing ? 0 : 40);
    }
}

// Guides shown or hidden without a repaint: the outline drawn over a box
// with a background is the one a repaint draws, and hiding the guides takes
// it away again.
TEST_F(ScreenItemDrawing, AnOutlineDrawnAloneIsTheOneARepaintDraws) {
    ItemRecord* box = Box(kItemPlain, 60, 40, 160, 200);
    box->backgroundColor = 2;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    const ShortRect r = InWindow(box);
    const auto row = [&] {
        std::vector<std::uint32_t> pixels;
        for (int x = r.left + 20; x < r.left + 60; x++) pixels.push_back(Pixel(x, r.top - 1));
        return pixels;
    };
    ShowGuides(true);
    Paint();
    const std::vector<std::uint32_t> repainted = row();
    ShowGuides(false);
    Paint();
    ASSERT_EQ(InkAlongRow(r.top - 1, r.left + 20, r.left + 60), 0);
    ShowGuides(true);
    SetSpreadOrigin(1);
    DrawItemOutline(false, box);
    ResetViewOrigin();
    EXPECT_EQ(row(), repainted);
    ShowGuides(false);
    SetSpreadOrigin(1);
    DrawItemOutline(false, box);
    ResetViewOrigin();
    sys::UpdateWindow(window);
    EXPECT_EQ(InkAlongRow(r.top - 1, r.left + 20, r.left + 60), 0) << "the outline's ring was repainted";
    EXPECT_EQ(Pixel(r.left + 20, r.top), kRed);
}

// While a drag is over an item its repainted outline is the marching one,
// where the marching outline itself is drawn, so that the next step of the
// dashes finds it there.
TEST_F(ScreenItemDrawing, ARepaintKeepsTheMarchingOutlineOfADragOverTheItem) {
    ShowGuides(true);
    ItemRecord* box = Box(kItemPlain, 60, 40, 160, 200);
    box->flags |= 0x0001;
    const ShortRect r = InWindow(box);
    SetMarchingOutlineTarget(box, 0, 1, ShortRect{0, 0, 0, 0});
    DrawMarchingOutline(true, false, box);
    Paint();
    Save("marching_repaint");
    std::vector<std::uint32_t> repainted;
    for (int x = r.left + 8; x < r.left + 40; x++) repainted.push_back(Pixel(x, r.top - 1));
    EXPECT_GE(InkAlongRow(r.top - 1, r.left + 8, r.left + 40), 12) << "dashes just outside the box";
    // Drawing the outline at its present phase over the repaint changes nothing.
    DrawMarchingOutline(true, false, box);
    std::vector<std::uint32_t> drawn;
    for (int x = r.left + 8; x < r.left + 40; x++) drawn.push_back(Pixel(x, r.top - 1));
    EXPECT_EQ(repainted, drawn);
    DrawMarchingOutline(false, false, box);
}

// The knock-out of an item over others clears its whole shape under a
// simple frame, which covers that ring itself, and keeps the ring under a
// complex frame, whose gaps show what lies behind.
TEST_F(ScreenItemDrawing, TheKnockOutIsInsetUnderComplexFramesOnly) {
    ShowGuides(false);
    constexpr std::uint32_t kBlue = 0x0000FF;
    ItemRecord* box = Box(kItemPlain, 60, 40, 160, 200);
    box->backgroundColor = 2;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    box->frameWidth = Pt(8);
    box->lineFlags |= kLineColorNone;  // the frame paints nothing: its ring shows the knock-out
    const ShortRect r = InWindow(box);
    const int midY = (r.top + r.bottom) / 2;
    auto& services = GetItemRegionServices();
    const auto saved = services.isFrameComplex;
    // A printer without PostScript knocks out as the screen does.
    struct Case {
        bool complex;
        std::int16_t overlaps;
        std::uint32_t ring;
        std::int16_t device;
    } cases[] = {{false, 1, kWhite, kDeviceScreen},       {true, 1, kBlue, kDeviceScreen},
                 {false, 0, kBlue, kDeviceScreen},        {false, 1, kWhite, kDeviceOtherPrinter},
                 {true, 1, kBlue, kDeviceOtherPrinter}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "complex " << c.complex << " overlaps " << c.overlaps << " device "
                                        << c.device);
        services.isFrameComplex = c.complex ? +[](const ItemRecord*) { return true; }
                                            : +[](const ItemRecord*) { return false; };
        sys::FillWindowRects(window, {sys::GetClientRect(window)}, 0x00FF0000);  // blue, as a colour reference
        SetSpreadOrigin(1);
        PrintDeviceKind() = c.device;
        DrawItem(box, false, c.overlaps);
        PrintDeviceKind() = kDeviceScreen;
        ResetViewOrigin();
        Save(std::string("knockout_") + (c.complex ? "complex" : "simple") + (c.overlaps ? "_over" : "") +
             (c.device == kDeviceScreen ? "" : "_printer"));
        EXPECT_EQ(Pixel(r.left + 3, midY), c.ring) << "under the frame";
        // A printer takes the colour in its own form; it is painted all the same.
        if (c.device == kDeviceScreen) EXPECT_EQ(Pixel(r.left + 20, midY), kRed) << "the background inside it";
        else EXPECT_TRUE(Pixel(r.left + 20, midY) != kWhite && Pixel(r.left + 20, midY) != kBlue);
    }
    services.isFrameComplex = saved;
}

// A table cell drawn alone keeps the grid lines along its edges on top.
TEST_F(ScreenItemDrawing, TableCellsDrawTheirGridLines) {
    ShowGuides(true);
    ItemRecord* box = Box(kItemPlain, 60, 40, 160, 240);
    std::int16_t error = 0;
    const GridLineLook look{Pt(4), 0, 2, static_cast<std::uint32_t>(kFixedOne)};  // red, 4 points
    GroupRecord* table = CreateTable(box, nullptr, 2, 1, look, look, nullptr, &error);
    ASSERT_EQ(error, 0);
    ASSERT_NE(table, nullptr);
    ItemRecord* cell = GetTableCell(box, 0, 0);
    ASSERT_NE(cell, nullptr);
    cell->backgroundColor = 3;  // green
    cell->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    cell->flags &= static_cast<std::uint16_t>(~0x0001);
    Paint();
    Save("table");
    const ShortRect c = InWindow(cell);
    // The line between the two cells runs along the cell's right edge.
    const int midY = (c.top + c.bottom) / 2;
    ASSERT_EQ(Pixel(c.right, midY), kRed) << "the grid line over the cells";
    sys::FillWindowRects(window, {sys::GetClientRect(window)}, kWhite);
    SetSpreadOrigin(1);
    DrawItem(cell, false, 0);
    ResetViewOrigin();
    Save("table_cell_alone");
    EXPECT_EQ(Pixel(c.right, midY), kRed) << "the cell's own drawing puts its grid line back";
    EXPECT_EQ(Pixel((c.left + c.right) / 2, midY), 0x00FF00u);
}

// Of a table grid only the table box shows an outline: its cells, whatever
// their own flags say, draw none between them.
TEST_F(ScreenItemDrawing, OnlyTheTableBoxOfAGridShowsAnOutline) {
    ShowGuides(true);
    ItemRecord* box = Box(kItemPlain, 60, 40, 160, 240);
    std::int16_t error = 0;
    const GridLineLook none{0, 0, 1, static_cast<std::uint32_t>(kFixedOne)};  // no grid lines
    ASSERT_NE(CreateTable(box, nullptr, 2, 1, none, none, nullptr, &error), nullptr);
    ASSERT_EQ(error, 0);
    SetCurrentItem(nullptr);
    for (ItemRecord* item : {box, GetTableCell(box, 0, 0), GetTableCell(box, 1, 0)}) {
        ASSERT_NE(item, nullptr);
        item->itemFlags &= static_cast<std::uint16_t>(~0x0020);
        item->flags |= 0x0001;  // transparent: no fill covers an outline
    }
    Paint();
    Save("table_outline");
    const ShortRect t = InWindow(box);
    const ShortRect c = InWindow(GetTableCell(box, 0, 0));
    ASSERT_GT(c.right, t.left + 10);
    ASSERT_LT(c.right, t.right - 10);
    int between = 0;
    for (int y = t.top + 10; y < t.bottom - 10; y++)
        for (int x = c.right - 1; x <= c.right + 1; x++) between += Pixel(x, y) != kWhite;
    EXPECT_EQ(between, 0) << "no outline between the cells";
    EXPECT_GT(InkAlongRow(t.top - 1, t.left + 10, t.right - 10), 20) << "the table box's own";
}

// A spread draws its pages and guides only in its own view: a master spread
// drawn while document pages are shown leaves the window as it was.
TEST_F(ScreenItemDrawing, SpreadsOfAnotherViewDrawNoPagesOrGuides) {
    ShowGuides(true);
    SpreadRecord* master = GetSpreadListEntry(0);
    ASSERT_NE(master, nullptr);
    ASSERT_NE(master, spread);
    ShortRect p;
    GetPageViewRect(1, &p);
    ShortPoint origin;
    GetSpreadOrigin(1, &origin);
    OffsetShortRect(&p, origin.h, origin.v);
    for (SpreadRecord* s : {master, spread}) {
        sys::FillWindowRects(window, {sys::GetClientRect(window)}, kWhite);
        SetSpreadOrigin(1);
        DrawItem(s, false, 0);
        ResetViewOrigin();
        const int ink = InkAlongRow(p.top, p.left, p.right);
        if (s == master) EXPECT_EQ(ink, 0);
        else EXPECT_GT(ink, (p.right - p.left) / 2);
    }
}

// On screen a framed picture box whose picture may reach past its box has
// its frame drawn first: the picture lies over the frame. Kept within the
// box by its clipping path, the picture lies under it.
TEST_F(ScreenItemDrawing, APictureReachingPastItsBoxLiesOverItsFrame) {
    ShowGuides(false);
    auto* box = AsPictureBox(Box(kItemPictureBox, 60, 40, 160, 200));
    ASSERT_NE(box, nullptr);
    MetafileBuilder m;
    m.objects = 1;
    m.Brush(sys::MakeColorRef(255, 0, 0)).Select(0);
    m.Rectangle(-10, -10, 400, 300);
    box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 300, 200});
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeWmf;
    head.boundsRight = IntToFixed(300);
    head.boundsBottom = IntToFixed(200);
    box->pictureRecord = NewPictureFileRecord(head, "/p/over.wmf");
    ResetPictureFieldsForImport(box);
    SetPictureField(box, picture_fields::kOffsetH, -Pt(30));
    SetPictureField(box, picture_fields::kOffsetV, -Pt(30));
    box->frameWidth = Pt(8);
    box->frameColor = 1;  // black
    box->frameShade = static_cast<std::uint32_t>(kFixedOne);
    const ShortRect r = InWindow(box);
    const int midY = (r.top + r.bottom) / 2;
    // A printer without PostScript layers them as the screen does.
    struct Case {
        std::uint8_t clipOptions;
        std::uint32_t ring;
        const char* what;
        std::int16_t device;
    } cases[] = {{0x04, kRed, "the picture over its frame", kDeviceScreen},
                 {0x00, kBlack, "kept within the box, under its frame", kDeviceScreen},
                 {0x04, kRed, "printed, the picture over its frame", kDeviceOtherPrinter},
                 {0x00, kBlack, "printed, kept within the box, under its frame", kDeviceOtherPrinter}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The picture's visible area: a clipping path reaching past the box
        // (its region made here), or within it.
        box->clippingType = 2;
        box->clipOptions = c.clipOptions;
        box->clippingPath = AllocateHandle(8);
        ClipCacheScale(box) = CurrentDocument->settings.viewScale;
        ShortRect area = r;
        ShortPoint origin;
        GetSpreadOrigin(1, &origin);
        OffsetShortRect(&area, static_cast<std::int16_t>(-origin.h), static_cast<std::int16_t>(-origin.v));
        if (!c.clipOptions) InsetShortRect(&area, 8, 8);
        box->visibleCaches[1] = sys::NewRectRegion(area.left, area.top, area.right + 1, area.bottom + 1);
        sys::FillWindowRects(window, {sys::GetClientRect(window)}, 0x00FFFFFF);
        SetSpreadOrigin(1);
        PrintDeviceKind() = c.device;
        DrawItem(box, false, 0);
        PrintDeviceKind() = kDeviceScreen;
        ResetViewOrigin();
        Save(std::string("picture_frame_") + (c.clipOptions ? "reaching" : "within") +
             (c.device == kDeviceScreen ? "" : "_printer"));
        EXPECT_EQ(Pixel(r.left + 3, midY), c.ring);
        EXPECT_EQ(Pixel((r.left + r.right) / 2, midY), kRed);
        FreePictureRenderCache(box);
        FreeHandle(box->clippingPath);
        box->clippingPath = kNoHandle;
    }
}

// What modules hear of each item drawn: callback 97 around the item and,
// for an item of a module, callback 153 to draw its content, clipped to
// the item's shape.
struct Heard {
    std::int16_t callback;
    const void* item;
    std::int32_t value;
    bool operator==(const Heard&) const = default;
};
std::vector<Heard> gHeard;
ShortRect gModulePaint;
FixedRect gModuleContent;

TEST_F(ScreenItemDrawing, ModulesHearItemsDrawnAndDrawTheirOwnItems) {
    ShowGuides(false);
    ModuleItemRecord* module = AsModuleItem(Box(kItemModule, 60, 40, 160, 200));
    ASSERT_NE(module, nullptr);
    module->moduleIndex = 0;
    module->flags |= 0x0001;
    module->frameWidth = Pt(6);  // the content lies inside the frame
    GetItemScreenRect(module, &gModulePaint, false, 0);
    InsetShortRect(&gModulePaint, -20, -20);  // beyond the item: the clip keeps it inside
    gHeard.clear();
    test_callbacks::Listen({97, 153}, [](std::int16_t id, void* record) {
        struct Record {
            CallbackHeader header;
            ItemRecord* item;
            std::int32_t value;  // the phase (16 bits) or the view scale
        };
        const Record* r = static_cast<const Record*>(record);
        if (r->item->kind == kItemSpread) return;  // the spread is heard too, before and after its items
        gHeard.push_back({id, r->item, id == 97 ? std::int32_t(std::int16_t(r->value)) : r->value});
        if (id == 153) {
            struct Content {
                CallbackHeader header;
                ItemRecord* item;
                Fixed viewScale;
                FixedRect* content;
            };
            gModuleContent = *static_cast<const Content*>(record)->content;
            SetForeColorRGB(RGBColor{0, 0, 0xFFFF});
            PaintShortRect(gModulePaint);
        }
    });
    Paint();
    Save("module_item");
    const std::vector<Heard> expected = {{97, module, 1}, {153, module, kFixedOne}, {97, module, 2}};
    EXPECT_TRUE(gHeard == expected) << gHeard.size();
    FixedRect content{};
    GetBoxContentRect(module, &content, false);
    EXPECT_EQ(gModuleContent.top, content.top) << "the content rectangle, inside the frame";
    EXPECT_EQ(gModuleContent.left, content.left);
    EXPECT_EQ(gModuleContent.bottom, content.bottom);
    EXPECT_EQ(gModuleContent.right, content.right);
    EXPECT_GT(gModuleContent.left, module->geometry.box.left + Pt(6));
    const ShortRect r = InWindow(module);
    EXPECT_EQ(Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0x0000FFu) << "the module drew its item";
    EXPECT_EQ(Pixel(r.left - 5, (r.top + r.bottom) / 2), kWhite) << "within the item only";

    gHeard.clear();
    module->moduleIndex = -1;  // no loaded module owns the item
    Paint();
    const std::vector<Heard> without = {{97, module, 1}, {97, module, 2}};
    EXPECT_TRUE(gHeard == without);
    test_callbacks::StopHost();
}

// In master page view a master page shows its icon (linked or not to an
// automatic text box) whether or not guides are shown.
TEST_F(ScreenItemDrawing, AMasterPageShowsItsIconWithGuidesHidden) {
    CurrentDocument->masterView = 1;
    SpreadRecord* master = GetSpreadByIndex(1);
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(master, GetSpreadListEntry(0));
    ShortRect p;
    GetPageViewRect(master->firstPageNumber, &p);
    ShortPoint origin;
    GetSpreadOrigin(1, &origin);
    OffsetShortRect(&p, origin.h, origin.v);
    for (bool guides : {true, false}) {
        SCOPED_TRACE(guides ? "guides shown" : "guides hidden");
        ShowGuides(guides);
        sys::FillWindowRects(window, {sys::GetClientRect(window)}, kWhite);
        SetSpreadOrigin(1);
        DrawItem(master, false, 0);
        ResetViewOrigin();
        Save(std::string("master_icon_") + (guides ? "guides" : "no_guides"));
        int ink = 0;
        // The icon stands 5 points in from the page's corner, 32 points wide,
        // clear of the margin guides 36 points in.
        for (int y = p.top + 8; y < p.top + 30; y++) ink += InkAlongRow(y, p.left + 8, p.left + 30);
        EXPECT_GT(ink, 40);
    }
    CurrentDocument->masterView = 0;
}

}  // namespace

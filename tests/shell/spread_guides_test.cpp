// Guides of a spread drawn into a 32-bit port at 100 % and 200 %, and the
// zoom toggle of Alt clicks.
#include "shell/spread_guides.h"

#include <memory>

#include "geometry/paths/path_record.h"
#include "model/item.h"
#include "model/item_region_services.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "pictures/item_offscreen.h"
#include "pictures/picture_render.h"
#include "platform/resource_manager.h"
#include "shell/spread_painting.h"
#include "system/module/module.h"
#include "tests/model/model_fixture.h"
#include "tests/platform/port_fixture.h"
#include "tests/program_resources.h"
#include "ui/event_polling.h"
#include "ui/framework.h"

namespace {

constexpr std::uint32_t kBlue = 0x0000FF, kGreen = 0x00FF00;

class SpreadGuides : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        if (!GetApplicationPreferences()) {
            ASSERT_TRUE(LoadApplicationPreferences());
        }
        GetApplicationPreferences()->colours[6] = {0, 0, 0xFFFF};  // margin guides
        GetApplicationPreferences()->colours[8] = {0, 0xFFFF, 0};  // ruler guides
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        SetColorDithering(false);
        ASSERT_GE(NewDocument(false), 0);
        CurrentDocument->settings.displayFlags |= kViewGuidesShown;
        spread_ = GetSpreadByIndex(1);
        PageEntry* page = GetPageEntry(spread_, 0);
        page->columns = 2;
        page->gutter = Pt(3);
    }
    void TearDown() override {
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port_);
        surface_.reset();
        ModelTest::TearDown();
    }
    // Draws the page's guides at the scale; the pixels of the row through
    // the page's middle.
    // With a window: the spread itself drawn into the port of that window.
    void Draw(Fixed scale, sys::WindowHandle window = 0) {
        CurrentDocument->settings.viewScale = scale;
        const FixedRect box = spread_->geometry.box;
        const int width = FixedRoundToInt(FixedMultiply(box.right, scale)) + 4;
        const int height = FixedRoundToInt(FixedMultiply(box.bottom, scale)) + 4;
        if (surface_) {
            SetPortPixelMap(nullptr);
            CloseGraphicsPort(&port_);
        }
        OpenGraphicsPort(&port_);
        surface_ = std::make_unique<TestMap>(width, height, 32);
        surface_->Fill(0xFFFFFF);
        SetPortPixelMap(&surface_->map);
        SetCurrentPort(&port_);
        if (window) {
            port_.window = window;
            DrawItem(spread_, false, 0);
            port_.window = 0;
            return;
        }
        DrawSpreadGuides(spread_, 0);
        DrawSpreadGuides(spread_, std::int16_t(spread_->firstPageNumber));
    }
    int CountInMiddleRow(std::uint32_t colour) const {
        const PageEntry* page = GetPageEntry(spread_, 0);
        const Fixed scale = CurrentDocument->settings.viewScale;
        const int y = FixedRoundToInt(FixedMultiply((page->rect.top + page->rect.bottom) / 2, scale));
        int n = 0;
        bool inside = false;
        for (int x = 0; x < surface_->map.bounds.right; ++x) {
            const bool on = surface_->Pixel(x, y) == colour;
            n += on && !inside;
            inside = on;
        }
        return n;
    }
    void AddVerticalGuide(Fixed position, Fixed threshold) {
        PageEntry* page = GetPageEntry(spread_, 0);
        const Handle list = AllocateHandle(sizeof(GuideListHeader) + sizeof(GuideEntry));
        GuideListHeader header{1, 0};
        GuideEntry guide{};
        guide.position = position;
        std::memcpy(&guide.viewWords[1], &threshold, 4);
        std::memcpy(DerefHandle(list), &header, sizeof header);
        std::memcpy(DerefHandleAs<std::uint8_t>(list) + sizeof header, &guide, sizeof guide);
        page->guides = list;
    }
    SpreadRecord* spread_ = nullptr;
    GraphicsPort port_{};
    std::unique_ptr<TestMap> surface_;
};

TEST_F(SpreadGuides, GuidesFollowTheViewScale) {
    const PageEntry* page = GetPageEntry(spread_, 0);
    AddVerticalGuide(page->rect.left + Pt(200), 2 * kFixedOne);
    struct { Fixed scale; int marginLines, rulerGuides; } cases[] = {
        // two margins and one line for a 3-point gutter; the guide waits for 200 %
        {kFixedOne, 3, 0},
        // the gutter now wider than 3 points shows both its lines
        {2 * kFixedOne, 4, 1},
    };
    for (const auto& c : cases) {
        Draw(c.scale);
        EXPECT_EQ(CountInMiddleRow(kBlue), c.marginLines) << c.scale;
        EXPECT_EQ(CountInMiddleRow(kGreen), c.rulerGuides) << c.scale;
    }
}

TEST_F(SpreadGuides, NoGuidesWhenTheDocumentHidesThem) {
    AddVerticalGuide(GetPageEntry(spread_, 0)->rect.left + Pt(200), 0);
    CurrentDocument->settings.displayFlags &= std::uint16_t(~kViewGuidesShown);
    Draw(kFixedOne);
    EXPECT_EQ(CountInMiddleRow(kBlue), 0);
    EXPECT_EQ(CountInMiddleRow(kGreen), 0);
}

// An offscreen rendering of a box over the page's left edge draws the page
// frame (one pixel outside the page) and the margin guides only when asked;
// guides stand behind the items, so the box has no background.
TEST_F(SpreadGuides, AnItemRenderingDrawsThePageFrameAndMarginsOnRequest) {
    InstallItemPaintingHooks();
    CurrentDocument->settings.viewScale = kFixedOne;
    const PageEntry* page = GetPageEntry(spread_, 0);
    ItemRecord* box = AddBox(spread_, kItemPlain,
                             {page->rect.top + Pt(100), page->rect.left - Pt(20), page->rect.top + Pt(200), page->rect.left + Pt(100)});
    ASSERT_NE(box, nullptr);
    box->flags = std::uint16_t(box->flags | 0x0001);
    const struct {
        std::uint32_t options;
        int blueLines;
    } cases[] = {{0, 0}, {kRenderPage, 1}, {kRenderMarginGuides, 1}, {kRenderPage | kRenderMarginGuides, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        Handle image = RenderItemsOffscreen(box, nullptr, kFixedOne, nullptr, kRenderReturnBuffer | c.options,
                                            PixelFormat(0x1400 | kFormatDirect | 32), nullptr, nullptr);
        ASSERT_NE(image, kNoHandle);
        std::int32_t w = 0, h = 0;
        std::vector<std::uint32_t> pixels;
        ASSERT_TRUE(ReadOffscreenPixels(image, &w, &h, &pixels));
        DisposeOffscreenBuffer(image);
        int lines = 0;
        bool inside = false;
        for (int x = 0; x < w; ++x) {
            const bool on = (pixels[std::size_t(h / 2) * std::size_t(w) + std::size_t(x)] & 0xFFFFFF) == kBlue;
            lines += on && !inside;
            inside = on;
        }
        EXPECT_EQ(lines, c.blueLines);
    }
}

// A window that shows items for themselves (kind 0x19, with or without bit
// 8) gets a spread drawn without its page guides; any other window gets them.
TEST_F(SpreadGuides, AnItemViewWindowShowsNoGuidesOfTheSpreadsDrawnIntoIt) {
    ASSERT_EQ(InitWindowDataTable(), 0u);
    ASSERT_EQ(StartDialogFramework(), 0u);
    static std::int16_t kind = 0;
    const DialogEventCallback callback = [](DialogEventRecord* e) {
        if (e->event != kEventTemplateQuery) return;
        auto* answer = reinterpret_cast<TemplateQueryAnswer*>(e->data1);
        answer->templateId = 519;
        answer->kind = kind;
        e->result = kEventHandled;
    };
    struct { std::int16_t kind; bool guides; } cases[] = {
        {kWindowModeless, true}, {kWindowItemView, false}, {kWindowItemView | 0x100, false}, {0x18, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        kind = c.kind;
        std::uint32_t id = 0;
        ASSERT_EQ(OpenDialogFromCallback(callback, 0, &id), 0u);
        const sys::WindowHandle window = GetFrameworkSystemWindow(id);
        ASSERT_NE(window, 0u);
        EXPECT_EQ(IsItemViewWindow(window), !c.guides);
        Draw(kFixedOne, window);
        EXPECT_EQ(CountInMiddleRow(kBlue) > 0, c.guides);
        DestroyFrameworkWindow(id);
        EXPECT_FALSE(IsItemViewWindow(window)) << "a closed window is no longer one";
    }
    EXPECT_FALSE(IsItemViewWindow(0));
    StopDialogFramework();
    DisposeWindowDataTable();
}

TEST_F(SpreadGuides, AltClicksToggleTheZoom) {
    struct { std::uint16_t keys; Fixed before; bool consumed; Fixed after; } cases[] = {
        {kModifierAlt | kModifierControl, kFixedOne, true, 2 * kFixedOne},
        {kModifierAlt | kModifierControl, 2 * kFixedOne, true, kFixedOne},
        {kModifierAlt, 2 * kFixedOne, true, kFixedOne},
        {kModifierAlt | kModifierShift, 2 * kFixedOne, false, 2 * kFixedOne},
        {kModifierControl, kFixedOne, false, kFixedOne},
    };
    for (const auto& c : cases) {
        SetDocViewScale(FixedMultiply(c.before, GetScreenRatio()));
        ModifierWord() = c.keys;
        EXPECT_EQ(ToggleZoomOnClick(), c.consumed) << c.keys;
        EXPECT_EQ(FixedDivide(CurrentDocument->settings.viewScale, GetScreenRatio()), c.after) << c.keys;
    }
    ModifierWord() = 0;
}

// An Alt-click on a point the current item shows is the point's, not the
// zoom's: its own path's points, and the points of its runaround or
// clipping path while those are being edited. A point not shown zooms.
TEST_F(SpreadGuides, AnAltClickOnAShownPathPointLeavesTheZoom) {
    const PageEntry* page = GetPageEntry(spread_, 0);
    const FixedRect rect{page->rect.top + Pt(100), page->rect.left + Pt(100), page->rect.top + Pt(160),
                         page->rect.left + Pt(180)};
    const ItemRegionServices saved = GetItemRegionServices();
    // The press on the rectangle's top left corner, in view pixels at 100 %.
    static std::uint32_t press;
    press = PackShortPoint(std::int16_t(FixedRoundToInt(rect.left)), std::int16_t(FixedRoundToInt(rect.top)));
    GetItemRegionServices().currentEventPoint = [] { return press; };
    GetItemRegionServices().isCurrentDocumentActive = [] { return true; };
    struct {
        const char* what;
        std::uint8_t kind, shape;
        bool runaround, clipping;
        std::uint16_t editing;  // the document's path editing mode
        bool consumed;
    } cases[] = {
        {"a Bezier box's point", kItemPlain, kShapePathBox, false, false, 0x20, false},
        {"a runaround point being edited", kItemPlain, kShapeRectangle, true, false, 0x40, false},
        {"a clipping point being edited", kItemPictureBox, kShapeRectangle, false, true, 0x80, false},
        {"a runaround not being edited", kItemPlain, kShapeRectangle, true, false, 0, true},
    };
    for (const auto& c : cases) {
        ItemRecord* item = AddBox(spread_, c.kind, rect);
        item->shape = c.shape;
        if (c.shape == kShapePathBox) item->geometry.path = NewRectPath(rect);
        if (c.runaround) {
            item->runaroundType = 2;
            item->runaroundPath = NewRectPath(rect);
        }
        if (c.clipping) {
            PictureBoxRecord* box = AsPictureBox(item);
            ASSERT_NE(box, nullptr);
            box->clippingType = 2;
            box->clippingPath = NewRectPath({0, 0, Pt(60), Pt(80)});
        }
        CurrentItem = item;
        CurrentDocument->settings.editFlags = std::uint16_t((CurrentDocument->settings.editFlags & ~0xE0) | c.editing);
        SetDocViewScale(FixedMultiply(2 * kFixedOne, GetScreenRatio()));
        SetDocViewScale(GetScreenRatio());
        ModifierWord() = kModifierAlt | kModifierControl;
        EXPECT_EQ(ToggleZoomOnClick(), c.consumed) << c.what;
        CurrentItem = nullptr;
    }
    ModifierWord() = 0;
    CurrentDocument->settings.editFlags &= ~0xE0;
    GetItemRegionServices() = saved;
}

}  // namespace

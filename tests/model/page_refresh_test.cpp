#include <string>

#include "geometry/tool_state.h"
#include "model/item_invalidation.h"
#include "model/page_operations.h"
#include "model/page_refresh.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "model_fixture.h"
#include "platform/resource_manager.h"
#include "shell/mouse_location.h"
#include "shell/spread_painting.h"
#include "system/module/module.h"
#include "tests/callback_subscriber.h"
#include "tests/program_resources.h"
#include "text/text_chain.h"
#include "ui/palette.h"

namespace {

constexpr std::int16_t kItemTool = 0;

// What the refresh asked of the view, the editing code, the menus and the palette.
struct Calls {
    int busy = 0, view = 0, reshow = 0, scrollBars = 0, pageField = 0, itemMenu = 0, palette = 0;
    std::string Text() const {
        return std::to_string(view) + std::to_string(reshow) + std::to_string(scrollBars) + std::to_string(pageField) +
               std::to_string(itemMenu) + std::to_string(palette);
    }
};
Calls Seen;

class PageRefreshTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        test_callbacks::StopHost();
        saved = GetPageRefreshHooks();
        PageRefreshHooks hooks;
        hooks.showBusyCursor = [] { Seen.busy++; };
        hooks.invalidateView = [] { Seen.view++; };
        hooks.reshowAnchoredSelection = [](std::uint8_t) { Seen.reshow++; };
        hooks.updateScrollBars = [] { Seen.scrollBars++; };
        hooks.updatePageField = [](std::uint16_t) { Seen.pageField++; };
        hooks.computeItemMenuState = [] { Seen.itemMenu++; };
        hooks.invalidateLayoutPalette = [] { Seen.palette++; };
        SetPageRefreshHooks(hooks);
        Seen = {};
        CurrentTool = kItemTool;
    }
    void TearDown() override {
        SetPageRefreshHooks(saved);
        CurrentTool = kItemTool;
        LastClickedSpread = 0;
        ModelTest::TearDown();
    }
    // A chain of two text boxes on page 1, the first current.
    static TextBoxRecord* ChainOnPageOne() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        TextBoxRecord* first = AddStoryBox(spread, {page.top + Pt(40), page.left + Pt(40), page.top + Pt(90), page.left + Pt(200)});
        TextBoxRecord* second = AddStoryBox(spread, {page.top + Pt(100), page.left + Pt(40), page.top + Pt(150), page.left + Pt(200)});
        LinkTextBoxes(first, second);
        SetCurrentItem(first);
        return first;
    }
    PageRefreshHooks saved;
};

TEST_F(PageRefreshTest, AQuietInsertionLeavesTheViewRefreshToItsCaller) {
    ASSERT_EQ(NewDocument(false), 0);
    BroadcastPendingUpdates();  // none pending before
    ASSERT_EQ(GetPendingUpdates(), 0);
    // view, reshow, scroll bars, page field, Item menu, palette
    ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
    EXPECT_EQ(Seen.Text(), "001110");
    EXPECT_EQ(Seen.busy, 1);
    EXPECT_EQ(GetPendingUpdates(), kUpdatePages);
    BroadcastPendingUpdates();
    Seen = {};
    ASSERT_TRUE(InsertPages(1, -1, 0, nullptr));
    EXPECT_EQ(Seen.Text(), "000010");
    EXPECT_EQ(GetLastPageNumber(), 3);
    // Deleting redraws the view besides, for the pages it took away;
    // moving refreshes as inserting does.
    Seen = {};
    ASSERT_TRUE(DeletePages(2, 2, 0));
    EXPECT_EQ(Seen.Text(), "101110");
    Seen = {};
    ASSERT_TRUE(MovePages(2, 2, 0, kInsertBefore));
    EXPECT_EQ(Seen.Text(), "001110");
    EXPECT_EQ(Seen.busy, 1);
    ExpectConsistent();
}

TEST_F(PageRefreshTest, TheLinkingToolsRedrawTheWholeViewWhenAChainWasInvolved) {
    struct Case {
        std::int16_t tool;
        bool thumbnails, chain;
        int views;
    } const cases[] = {
        {kToolLinking, false, true, 1}, {kToolUnlinking, false, true, 1}, {kToolLinking, true, true, 0},
        {kToolLinking, false, false, 0}, {kToolContent, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tool) + (c.thumbnails ? " thumbnails" : "") + (c.chain ? " chain" : ""));
        ASSERT_EQ(NewDocument(false), 0);
        if (c.chain) ChainOnPageOne();
        if (c.thumbnails) CurrentDocument->settings.displayFlags |= kViewThumbnails;
        CurrentTool = c.tool;
        Seen = {};
        LastClickedSpread = 1;
        ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
        EXPECT_EQ(Seen.view, c.views);
        // The spread last clicked is forgotten unless an item is current.
        EXPECT_EQ(LastClickedSpread, c.chain ? 1 : -1);
        ShutDownDocumentTable();
        InitDocumentTable();
    }
}

TEST_F(PageRefreshTest, TheLayoutPaletteIsRedrawnOnlyWhileThePreferenceKeepsItUpToDate) {
    ASSERT_TRUE(test_resources::ReopenProgramResources());
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* preferences = GetApplicationPreferences();
    ASSERT_NE(preferences, nullptr);
    ASSERT_EQ(NewDocument(true), 0);
    preferences->flags24 &= static_cast<std::uint16_t>(~kAppFlagsLayoutPaletteShown);
    ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
    EXPECT_EQ(Seen.palette, 0);
    preferences->flags24 |= kAppFlagsLayoutPaletteShown;
    ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
    ASSERT_TRUE(DeletePages(2, 2, 0));
    EXPECT_EQ(Seen.palette, 2);
    ForgetPreferenceRecords();
    CloseAllResourceFiles();
}

std::string Redrawn;

TEST_F(PageRefreshTest, SpreadsThatShowOtherPagesAreRedrawn) {
    ScreenInvalidationHooks hooks;
    hooks.isSpreadInView = [](std::int16_t) { return true; };
    hooks.invalidateArea = [](std::int16_t spread, const ShortRect&) {
        if (Redrawn.find(std::to_string(spread)) == std::string::npos) Redrawn += std::to_string(spread);
    };
    SetScreenInvalidationHooks(hooks);
    ASSERT_EQ(NewDocument(false, false, nullptr, Pt(300), Pt(400)), 0);
    ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
    // One page after page 1: a new spread 2, the old 2 and 3 move down.
    Redrawn.clear();
    ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
    EXPECT_EQ(Redrawn, "234");
    // A page joining spread 3 widens the pasteboard, and every spread is
    // redrawn in its wider box.
    Redrawn.clear();
    ASSERT_TRUE(InsertPages(3, 1, kInsertIntoAnchorSpread, nullptr));
    EXPECT_EQ(Redrawn, "1234");
    // Quiet insertions redraw the spreads too.
    Redrawn.clear();
    ASSERT_TRUE(InsertPages(4, -1, 0, nullptr));
    EXPECT_EQ(Redrawn, "45");
    SetScreenInvalidationHooks({});
}

}  // namespace

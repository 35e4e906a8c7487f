// Switching a window between its pages and a master: the view of the pages
// comes back, a master that breaks a rule stays shown with its culprit
// selected and the message shown, and pages left without the master's
// changes are reported.
#include <gtest/gtest.h>

#include <vector>

#include "../model/model_fixture.h"
#include "editing/current_tool.h"
#include "editing/master_view.h"
#include "geometry/items/view_flags.h"
#include "geometry/tool_state.h"
#include "model/document_view_hooks.h"
#include "model/group.h"
#include "model/master_apply.h"
#include "model/master_compare.h"
#include "model/model_strings.h"
#include "model/page_operations.h"
#include "model/scratch_file.h"
#include "model/selection.h"
#include "model/tool_display.h"
#include "platform/memory.h"
#include "tests/callback_subscriber.h"
#include "text/text_chain.h"
#include "ui/framework_errors.h"
#include "ui/pending_error.h"

namespace {

// The record of the show-message callback, as modules see it.
struct ShownMessage {
    std::uint32_t header[2];
    std::uint16_t message;
    std::uint16_t alertId;
    std::uint16_t answer;
    std::uint16_t handled;
};
static_assert(sizeof(ShownMessage) == 16);

std::vector<std::int16_t>& Shown() {
    static std::vector<std::int16_t> shown;
    return shown;
}

class MasterViewTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        Shown().clear();
        // Every message is taken as a module would take it, and remembered.
        test_callbacks::Listen({kCallbackShowMessage}, [](std::int16_t, void* record) {
            auto* shown = static_cast<ShownMessage*>(record);
            Shown().push_back(static_cast<std::int16_t>(shown->message));
            shown->handled = 1;
            shown->answer = 1;
        });
    }
    void TearDown() override {
        SetModelMessageReporter(nullptr);
        SetScratchFreeSpaceSource(nullptr);
        test_callbacks::StopHost();
        ModelTest::TearDown();
    }
    static std::vector<std::int16_t> PagesUsing(std::int16_t master) {
        const Handle list = ListPagesUsingMaster(master);
        std::vector<std::int16_t> pages;
        if (list == kNoHandle) return pages;
        const std::int32_t count = GetHandleSize(list) / 2;
        for (std::int32_t i = 0; i < count; i++) pages.push_back(DerefHandleAs<std::int16_t>(list)[i]);
        FreeHandle(list);
        return pages;
    }
};

TEST_F(MasterViewTest, PagesUsingAMasterAreListedInOrderAndTheListIsSizedToThem) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 3, kInsertApplyMaster, nullptr));
    EXPECT_EQ(PagesUsing(3), (std::vector<std::int16_t>{1, 2, 3, 4}));
    ASSERT_TRUE(ApplyMasterToPages(1, 2, 3, 1));
    EXPECT_EQ(PagesUsing(3), (std::vector<std::int16_t>{1, 4}));
    EXPECT_EQ(PagesUsing(1), (std::vector<std::int16_t>{2, 3}));
    EXPECT_TRUE(PagesUsing(2).empty());
}

TEST_F(MasterViewTest, ShowingAMasterAndComingBackRestoresTheViewOfThePages) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr));
    SpreadRecord* first = GetSpreadByIndex(1);
    ItemRecord* box = AddBox(first, kItemPlain, {Pt(100), Pt(100), Pt(200), Pt(200)});
    SetCurrentItem(box);
    CurrentDocument->scrollV = 40;
    CurrentDocument->scrollH = 12;
    CurrentDocument->currentSpread = 2;
    const Fixed scale = CurrentDocument->settings.viewScale;
    const std::int16_t masters = CurrentDocument->settings.masterSpreadCount;
    CurrentDocument->changeFlags = 0;

    ASSERT_EQ(SetMasterPageView(3, true), kMasterViewDone);
    EXPECT_EQ(CurrentDocument->masterView, 1);
    EXPECT_EQ(CurrentDocument->shownMasterPage, 3);
    EXPECT_EQ(CurrentItem, nullptr);
    EXPECT_EQ(CurrentDocument->currentSpread, 2 + masters);
    EXPECT_EQ(CurrentDocument->changeFlags, 0) << "showing a master changes nothing";

    ASSERT_EQ(SetMasterPageView(0, true), kMasterViewDone);
    EXPECT_EQ(CurrentDocument->masterView, 0);
    EXPECT_EQ(CurrentDocument->currentSpread, 2);
    EXPECT_EQ(CurrentDocument->scrollV, 40);
    EXPECT_EQ(CurrentDocument->scrollH, 12);
    EXPECT_EQ(CurrentDocument->settings.viewScale, scale);
    EXPECT_EQ(CurrentItem, box) << "the selection of the pages comes back";
    EXPECT_TRUE(Shown().empty());
    // On the pages already, going to the pages does nothing.
    EXPECT_EQ(SetMasterPageView(0, true), kMasterViewDone);
}

TEST_F(MasterViewTest, GoingFromOneMasterToAnotherCarriesTheFirstOnesChangesToItsPages) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr));
    ASSERT_TRUE(AddMasterPage(false));  // master 4, used by no page
    SpreadRecord* master = GetSpreadListEntry(2);
    ASSERT_EQ(SetMasterPageView(3, true), kMasterViewDone);
    const FixedRect page = GetPageEntry(master, 0)->rect;
    ItemRecord* box = AddBox(master, kItemPlain, {page.top + Pt(40), page.left + Pt(40), page.top + Pt(90), page.left + Pt(140)});
    ASSERT_EQ(SetMasterPageView(4, true), kMasterViewDone);
    EXPECT_EQ(CurrentDocument->masterView, 1);
    EXPECT_EQ(CurrentDocument->shownMasterPage, 4);
    ASSERT_NE(box->masterItemNumber, 0) << "numbered when its master was left";
    // Leaving master 4 carries only its own changes: the copies are master 3's.
    ASSERT_EQ(SetMasterPageView(0, true), kMasterViewDone);
    for (std::int16_t number = 1; number <= 3; number++) {
        PageLocation location;
        LocatePage(&location, number, true);
        SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
        EXPECT_NE(FindItemByMasterNumber(spread, box->masterItemNumber, static_cast<std::int16_t>(location.pageIndex), 2),
                  nullptr)
            << "page " << number;
    }
    ExpectConsistent();
}

// Asked for again, the master shown is left, its changes carried to its
// pages, and shown anew; every switch forgets where a link was to start.
TEST_F(MasterViewTest, ShowingTheMasterShownCarriesItsChangesOverAndShowsItAgain) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr));
    SpreadRecord* master = GetSpreadListEntry(2);
    ASSERT_EQ(SetMasterPageView(3, true), kMasterViewDone);
    const FixedRect page = GetPageEntry(master, 0)->rect;
    ItemRecord* box = AddBox(master, kItemPlain, {page.top + Pt(40), page.left + Pt(40), page.top + Pt(90), page.left + Pt(140)});
    CurrentDocument->outlinedItem = RefOf(box);
    ASSERT_EQ(SetMasterPageView(3, true), kMasterViewDone);
    EXPECT_EQ(CurrentDocument->masterView, 1);
    EXPECT_EQ(CurrentDocument->shownMasterPage, 3);
    EXPECT_EQ(CurrentDocument->outlinedItem, kNoItem) << "the link source box is cleared";
    ASSERT_NE(box->masterItemNumber, 0);
    ASSERT_EQ(SetMasterPageView(0, true), kMasterViewDone);
    PageLocation location;
    LocatePage(&location, 1, true);
    SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
    EXPECT_NE(FindItemByMasterNumber(spread, box->masterItemNumber, static_cast<std::int16_t>(location.pageIndex), 2), nullptr);
    ExpectConsistent();
}

// Another master is shown at the scale and fit of the pages, not at a zoom
// made while the first master was shown.
TEST_F(MasterViewTest, GoingFromOneMasterToAnotherZoomsBackToTheScaleOfThePages) {
    static std::vector<Fixed> zooms;
    zooms.clear();
    const DocumentViewHooks savedHooks = GetDocumentViewHooks();
    DocumentViewHooks hooks = savedHooks;
    hooks.zoomView = [](Fixed scale, std::int16_t, const ShortRect*) {
        zooms.push_back(scale);
        CurrentDocument->settings.viewScale = scale;
    };
    SetDocumentViewHooks(hooks);
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr));
    ASSERT_TRUE(AddMasterPage(false));  // master 4
    const Fixed scale = CurrentDocument->settings.viewScale;
    CurrentDocument->settings.displayFlags |= kViewFitInWindow;
    ASSERT_EQ(SetMasterPageView(3, true), kMasterViewDone);
    CurrentDocument->settings.viewScale = scale * 2;
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewFitInWindow);
    const bool switched = SetMasterPageView(4, true) == kMasterViewDone;
    SetDocumentViewHooks(savedHooks);
    ASSERT_TRUE(switched);
    EXPECT_EQ(CurrentDocument->shownMasterPage, 4);
    EXPECT_EQ(zooms, (std::vector<Fixed>{scale}));
    EXPECT_EQ(CurrentDocument->settings.viewScale, scale);
    EXPECT_NE(CurrentDocument->settings.displayFlags & kViewFitInWindow, 0);
}

TEST_F(MasterViewTest, AMasterThatBreaksARuleStaysShownWithItsCulpritSelected) {
    ASSERT_EQ(NewDocument(true), 0);
    SpreadRecord* master = GetSpreadListEntry(2);
    const FixedRect left = GetPageEntry(master, 0)->rect;
    const FixedRect right = GetPageEntry(master, 1)->rect;
    // As in the program, the model's own messages are shown: each still comes once.
    SetModelMessageReporter([](std::int16_t message) { AlertErrorCode(message); });
    ASSERT_EQ(SetMasterPageView(3, true), kMasterViewDone);

    // A chain from the left page onto the right one: 49, the stray box selected.
    TextBoxRecord* a = AddStoryBox(master, {Pt(60), left.left + Pt(40), Pt(90), left.left + Pt(90)});
    TextBoxRecord* b = AddStoryBox(master, {Pt(60), right.left + Pt(40), Pt(90), right.left + Pt(90)}, a);
    LinkTextBoxes(a, b);
    // The Item menu follows the culprit's selection.
    static int computed = 0;
    computed = 0;
    ToolDisplayServices& services = GetToolDisplayServices();
    const auto savedCompute = services.computeItemMenuState;
    services.computeItemMenuState = [] { computed++; };
    const std::int16_t answer = SetMasterPageView(0, true);
    services.computeItemMenuState = savedCompute;
    EXPECT_EQ(answer, kMessageLinkAcrossMasterPages);
    EXPECT_GT(computed, 0);
    EXPECT_EQ(CurrentDocument->masterView, 1);
    EXPECT_EQ(CurrentItem, b);
    EXPECT_EQ(Shown(), std::vector<std::int16_t>{kMessageLinkAcrossMasterPages});
    UnlinkTextBox(a, 2, true);

    // A group across both pages: 50, the Item tool and the whole group.
    SetCurrentItem(nullptr);
    SetCurrentTool(kToolContent, 0);
    ItemRecord* c = AddBox(master, kItemPlain, {Pt(100), left.left + Pt(40), Pt(130), left.left + Pt(90)});
    ItemRecord* d = AddBox(master, kItemPlain, {Pt(100), right.left + Pt(40), Pt(130), right.left + Pt(90)});
    GroupRecord* group = MakePermanentGroup(master, {c, d});
    Shown().clear();
    EXPECT_EQ(SetMasterPageView(0, true), kMessageGroupAcrossMasterPages);
    EXPECT_EQ(CurrentDocument->masterView, 1);
    EXPECT_EQ(CurrentItem, group);
    EXPECT_EQ(CurrentTool, kToolItem);
    EXPECT_EQ(Shown(), std::vector<std::int16_t>{kMessageGroupAcrossMasterPages});
}

TEST_F(MasterViewTest, PagesLeftWithoutTheMastersChangesAreReported) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr));
    SpreadRecord* master = GetSpreadListEntry(2);
    ASSERT_EQ(SetMasterPageView(3, true), kMasterViewDone);
    const FixedRect page = GetPageEntry(master, 0)->rect;
    AddBox(master, kItemPlain, {page.top + Pt(40), page.left + Pt(40), page.top + Pt(90), page.left + Pt(140)});
    // The scratch volume is full: no page can take a copy of the new box.
    SetScratchFreeSpaceSource([](std::int64_t* freeBytes) {
        *freeBytes = 0;
        return true;
    });
    const std::int16_t result = SetMasterPageView(0, true);
    SetScratchFreeSpaceSource(nullptr);
    EXPECT_EQ(result, kMasterViewPagesNotUpdated);
    EXPECT_EQ(CurrentDocument->masterView, 0) << "the view goes back to the pages all the same";
    EXPECT_EQ(Shown(), std::vector<std::int16_t>{kMemoryFull});
}

}  // namespace

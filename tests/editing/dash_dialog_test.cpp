// The working list of the Dashes & Stripes dialog: deletions with their
// replacements, new styles, Cancel and Save.
#include "editing/dash_dialog.h"

#include <cstring>
#include <vector>

#include "edit_fixture.h"
#include "model/document.h"
#include "model/undo_recording.h"
#include "text/style_records.h"

namespace {

class DashDialogTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        ASSERT_NE(CurrentDocument->dashStyles, kNoHandle);
        ASSERT_TRUE(OpenDashDialogRecord(&record_));
    }
    void TearDown() override {
        CloseDashDialogRecord(&record_);
        EditTest::TearDown();
    }
    std::int32_t IndexOf(std::uint16_t id) const {
        for (std::int32_t i = 0; i < record_.workingCount; ++i)
            if (WorkingDashStyle(record_, i)->id == id) return i;
        return -1;
    }
    std::int32_t IndexNamed(const char* name) const {
        for (std::int32_t i = 0; i < record_.workingCount; ++i)
            if (std::strcmp(WorkingDashStyle(record_, i)->name, name) == 0) return i;
        return -1;
    }
    std::vector<std::uint8_t> DocumentList() const {
        const auto* p = DerefHandleAs<std::uint8_t>(CurrentDocument->dashStyles);
        return std::vector<std::uint8_t>(p, p + GetHandleSize(CurrentDocument->dashStyles));
    }
    ItemRecord* FramedBox(std::uint16_t style) {
        ItemRecord* box = Box(100, 100);
        box->frameWidth = Pt(2);
        box->frameKind = 0;
        box->frameStyle = style;
        return box;
    }
    DashDialogRecord record_;
};

TEST_F(DashDialogTest, SolidIsNeverDeletedAndAnUnusedStyleGoesWithoutAQuestion) {
    int asked = 0;
    const auto chooser = [&](const std::vector<std::int32_t>&) { return ++asked, 0; };
    EXPECT_FALSE(DeleteDialogDashStyles(&record_, {IndexOf(0)}, chooser));
    EXPECT_NE(IndexOf(0), -1);
    ASSERT_TRUE(DeleteDialogDashStyles(&record_, {IndexOf(0), IndexOf(3)}, chooser));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(IndexOf(3), -1);
    EXPECT_NE(IndexOf(0), -1) << "Solid stays in a batch";
    ASSERT_EQ(record_.deletedIds, (std::vector<std::uint16_t>{3}));
    EXPECT_EQ(record_.replacementIds, (std::vector<std::uint16_t>{0xFFFF}));
}

TEST_F(DashDialogTest, AReplacementThatIsDeletedLaterIsAskedForAgain) {
    ItemRecord* box = FramedBox(1);  // "Dotted" in use
    std::vector<std::vector<std::int32_t>> asked;
    // A replaced by B ...
    ASSERT_TRUE(DeleteDialogDashStyles(&record_, {IndexOf(1)}, [&](const std::vector<std::int32_t>& batch) {
        asked.push_back(batch);
        return IndexOf(2);
    }));
    ASSERT_EQ(asked.size(), 1u);
    // ... then B, unused itself, is asked for because A's items will point to it.
    ASSERT_TRUE(DeleteDialogDashStyles(&record_, {IndexOf(2)}, [&](const std::vector<std::int32_t>& batch) {
        asked.push_back(batch);
        return IndexOf(4);
    }));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(record_.deletedIds, (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(record_.replacementIds, (std::vector<std::uint16_t>{2, 4}));
    ASSERT_TRUE(SaveDashDialog(&record_));
    EXPECT_EQ(box->frameStyle, 4) << "followed through the chain";
    EXPECT_EQ(FindDashStyleById(CurrentDocument->dashStyles, 1), nullptr);
}

TEST_F(DashDialogTest, ANewStyleChosenAsReplacementTakesTheDeletedId) {
    ItemRecord* box = FramedBox(6);  // "Thin-Thick"
    DashStyleRecord fresh = NewDialogDashStyle(&record_, kStripeKind);
    EXPECT_STREQ(fresh.name, "New Stripe");
    fresh.count = 2;
    fresh.segments[0] = fresh.segments[1] = 0x8000;
    const std::int32_t at = StoreDialogDashStyle(&record_, fresh, -1);
    ASSERT_GE(at, 0);
    EXPECT_EQ(record_.newCount, 1);
    ASSERT_TRUE(DeleteDialogDashStyles(&record_, {IndexOf(6)}, [&](const std::vector<std::int32_t>&) {
        return IndexNamed("New Stripe");
    }));
    EXPECT_EQ(WorkingDashStyle(record_, IndexNamed("New Stripe"))->id, 6);
    ASSERT_TRUE(SaveDashDialog(&record_));
    EXPECT_EQ(box->frameStyle, 6);
    const DashStyleRecord* now = FindDashStyleById(CurrentDocument->dashStyles, 6);
    ASSERT_NE(now, nullptr);
    EXPECT_STREQ(now->name, "New Stripe");
}

// A style used only on a master page is asked for and replaced there too.
TEST_F(DashDialogTest, ItemsOfMasterPagesAreReplacedToo) {
    CurrentDocument->masterView = true;
    SpreadRecord* master = GetSpreadByIndex(1);
    ASSERT_NE(master, nullptr);
    const Fixed left = GetPageEntry(master, 0)->rect.left;
    ItemRecord* onMaster = AddBox(master, kItemPlain, {Pt(100), left + Pt(100), Pt(130), left + Pt(140)});
    ASSERT_NE(onMaster, nullptr);
    onMaster->frameKind = 0;
    onMaster->frameStyle = 3;
    CurrentDocument->masterView = false;
    int asked = 0;
    ASSERT_TRUE(DeleteDialogDashStyles(&record_, {IndexOf(3)}, [&](const std::vector<std::int32_t>&) {
        return ++asked, IndexOf(2);
    }));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(SaveDashDialog(&record_));
    EXPECT_EQ(onMaster->frameStyle, 2);
}

// A new style deleted before it is saved leaves no entry behind: its index
// would have been taken for an id (index 0 for Solid's).
TEST_F(DashDialogTest, AnUnsavedStyleDeletedLeavesNoEntry) {
    DashStyleRecord fresh = NewDialogDashStyle(&record_, kDashKind);
    std::strcpy(fresh.name, "  first");  // sorts to the top of the dashes, index 0 or 1
    ASSERT_GE(StoreDialogDashStyle(&record_, fresh, -1), 0);
    FramedBox(0);
    ASSERT_TRUE(DeleteDialogDashStyles(&record_, {IndexNamed("  first")}, nullptr));
    EXPECT_TRUE(record_.deletedIds.empty());
    EXPECT_EQ(record_.newCount, 0);
    ItemRecord* solid = FramedBox(0);
    ASSERT_FALSE(SaveDashDialog(&record_)) << "nothing changed";
    EXPECT_EQ(solid->frameStyle, 0);
}

TEST_F(DashDialogTest, CancelLeavesTheListAsItWas) {
    const std::vector<std::uint8_t> before = DocumentList();
    FramedBox(1);
    DashStyleRecord copy = *WorkingDashStyle(record_, IndexOf(2));
    std::strcpy(copy.name, DuplicateDashStyleName(record_, copy.name).c_str());
    EXPECT_STREQ(copy.name, "Copy of Dotted 2");
    StoreDialogDashStyle(&record_, copy, -1);
    DeleteDialogDashStyles(&record_, {IndexOf(1)}, [&](const std::vector<std::int32_t>&) { return IndexOf(0); });
    CloseDashDialogRecord(&record_);
    EXPECT_EQ(DocumentList(), before);
}

TEST_F(DashDialogTest, SaveDropsUndoAndMarksTheDocumentOnlyWhenSomethingChanged) {
    CurrentDocument->changeFlags = 0;
    UndoState.recorded = 5;
    EXPECT_FALSE(SaveDashDialog(&record_));
    EXPECT_EQ(CurrentDocument->changeFlags, 0);

    ASSERT_TRUE(OpenDashDialogRecord(&record_));
    UndoState.recorded = 5;
    UndoState.documentSlot = CurrentDocumentSlot;
    DashStyleRecord edited = *WorkingDashStyle(record_, IndexOf(3));
    edited.endcapStyle = kRoundCap;
    StoreDialogDashStyle(&record_, edited, IndexOf(3));
    EXPECT_EQ(record_.editedIds, (std::vector<std::uint16_t>{3}));
    EXPECT_TRUE(SaveDashDialog(&record_));
    EXPECT_NE(CurrentDocument->changeFlags, 0);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
    EXPECT_EQ(FindDashStyleById(CurrentDocument->dashStyles, 3)->endcapStyle, kRoundCap);
}

TEST_F(DashDialogTest, NewNamesAndFilters) {
    DashStyleRecord first = NewDialogDashStyle(&record_, kDashKind);
    EXPECT_STREQ(first.name, "New Dash");
    StoreDialogDashStyle(&record_, first, -1);
    DashStyleRecord second = NewDialogDashStyle(&record_, kDashKind);
    EXPECT_STREQ(second.name, "New Dash 2");
    GiveBackDashNumber(&record_, kDashKind);
    EXPECT_STREQ(NewDialogDashStyle(&record_, kDashKind).name, "New Dash 2");
    // A style made since the dialog opened is listed as not used.
    EXPECT_TRUE(DashPassesFilter(record_, IndexNamed("New Dash"), kShowDashesNotUsed));
    EXPECT_FALSE(DashPassesFilter(record_, IndexNamed("New Dash"), kShowDashesInUse));
    EXPECT_FALSE(DashPassesFilter(record_, IndexOf(5), kShowDashes));
    EXPECT_TRUE(DashPassesFilter(record_, IndexOf(5), kShowStripes));
}

}  // namespace

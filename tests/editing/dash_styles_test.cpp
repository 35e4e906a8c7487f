// Dash and stripe styles as the dialogs see them: described in words,
// found in use by items and rules, and announced when a list changes.
#include "editing/dash_styles.h"

#include <cstring>

#include "edit_fixture.h"
#include "model/document.h"
#include "text/style_records.h"

namespace {

class DashStylesInDocument : public EditTest {
protected:
    DashStyleRecord Style(std::uint16_t id) {
        DashStyleRecord r{};
        EXPECT_TRUE(GetDashStyle(id, &r, CurrentDocument->dashStyles)) << id;
        return r;
    }
};

TEST_F(DashStylesInDocument, DescriptionsOfDefaultStyles) {
    std::string text;
    ASSERT_TRUE(DescribeDashStripe(Style(1), false, &text));
    EXPECT_EQ(text,
              "Dash;   Number of Segments: 2;   Miter Style: Miter;   Endcap Style: Butted;   Pattern Length: 5;   "
              "Segments: 60%, 40%;   Stretch To Corners");
    ASSERT_TRUE(DescribeDashStripe(Style(8), true, &text));
    EXPECT_EQ(text,
              "Name: Thin-Thick-Thin;   Stripe;   Number of Segments: 5;   Miter Style: Miter;   "
              "Segments: 12.5%, 20.8%, 33.3%, 20.8%, 12.5%");
    ASSERT_TRUE(DescribeDashStripe(Style(0), false, &text));
    EXPECT_EQ(text, "Dash;   Number of Segments: 0;   Miter Style: Miter;   Endcap Style: Butted;   Pattern Length: 1");

    // More than five segments end in "..."; a name without its end stops
    // inside the record.
    DashStyleRecord many{};
    many.kind = kStripeKind;
    many.miterStyle = kBevelJoin;
    for (int i = 0; i < 7; i++) many.segments[many.count++] = 0x10000 / 7;
    std::memset(many.name, 'x', sizeof many.name);
    ASSERT_TRUE(DescribeDashStripe(many, true, &text));
    EXPECT_EQ(text, "Name: " + std::string(67, 'x') +
                        ";   Stripe;   Number of Segments: 7;   Miter Style: Bevel;   "
                        "Segments: 14.3%, 14.3%, 14.3%, 14.3%, 14.3%...");
    EXPECT_FALSE(DescribeDashStripe(many, true, static_cast<std::string*>(nullptr)));
}

TEST_F(DashStylesInDocument, InUseByItemsAndRulesNotByBitmapFrames) {
    EXPECT_FALSE(IsDashStyleInUse(7));
    ItemRecord* box = Box(100, 100);
    box->frameKind = 1;  // bitmap frame number 7
    box->frameStyle = 7;
    EXPECT_FALSE(IsDashStyleInUse(7));
    box->frameKind = 0;
    EXPECT_TRUE(IsDashStyleInUse(7));
    box->frameStyle = 0;

    ASSERT_NE(CurrentDocument->paragraphStyles, kNoHandle);
    DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles)[0].paragraph.ruleBelow.style = 9;
    EXPECT_TRUE(IsDashStyleInUse(9));
    EXPECT_FALSE(IsDashStyleInUse(8));
}

// A style used only on a master page is in use while the window shows the
// document pages, and the other way round.
TEST_F(DashStylesInDocument, InUseOnMasterAndDocumentSpreadsAlike) {
    CurrentDocument->masterView = true;
    SpreadRecord* master = GetSpreadByIndex(1);
    ASSERT_NE(master, nullptr);
    const Fixed left = GetPageEntry(master, 0)->rect.left;
    ItemRecord* onMaster = AddBox(master, kItemPlain, {Pt(100), left + Pt(100), Pt(130), left + Pt(140)});
    ASSERT_NE(onMaster, nullptr);
    onMaster->frameKind = 0;
    onMaster->frameStyle = 3;
    CurrentDocument->masterView = false;
    EXPECT_TRUE(IsDashStyleInUse(3));
    Box(100, 100)->frameStyle = 4;
    CurrentDocument->masterView = true;
    EXPECT_TRUE(IsDashStyleInUse(4));
    CurrentDocument->masterView = false;
}

}  // namespace

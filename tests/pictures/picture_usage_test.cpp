// The page codes and texts the Usage dialog's Pictures page lists pictures
// by: document pages by their number, the left and right pages of a facing
// master as "L-" and "R-" with the master's name, pasteboard items with
// "PB " in front; and the list built in page order, problems only on request.
#include <gtest/gtest.h>

#include "../model/model_fixture.h"
#include "model/master_pages.h"
#include "model/spread.h"
#include "platform/memory.h"
#include "pictures/picture_box.h"
#include "pictures/picture_links.h"
#include "pictures/picture_usage.h"

namespace {

class PictureUsageTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(true), 0);
    }
    // A picture box linked to a file that is not there, on the page of the
    // spread (or beside the pages, page -1).
    PictureBoxRecord* AddPicture(SpreadRecord* spread, int page, const char* path) {
        FixedRect rect{};
        if (page >= 0) {
            const FixedRect r = GetPageEntry(spread, page)->rect;
            rect = {r.top + Pt(72), r.left + Pt(72), r.top + Pt(144), r.left + Pt(144)};
        } else {
            const FixedRect r = GetPageEntry(spread, 0)->rect;
            rect = {r.top + Pt(72), r.left - Pt(200), r.top + Pt(144), r.left - Pt(120)};
        }
        PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, rect));
        PictureFileRecordHead head{};
        head.fileType = 0x20504D42;  // "BMP "
        box->pictureRecord = NewPictureFileRecord(head, path);
        box->content = AllocateHandleClear(64);  // the list takes boxes with content
        return box;
    }
    static SpreadRecord* Slot(int i) { return SpreadAt(DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[i]); }
};

TEST_F(PictureUsageTest, PageTextsTellDocumentPagesMasterSidesAndThePasteboard) {
    SpreadRecord* master = Slot(2);  // the first of the user's masters, facing here
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(CountSpreadPages(master), 2);
    const std::string name = GetMasterPageName(3);
    struct Case {
        SpreadRecord* spread;
        int page;
        std::string text;
        bool negative;
    };
    const Case cases[] = {
        {GetSpreadByIndex(1), 0, "1", false},
        {master, 0, "L-" + name, true},
        {master, 1, "R-" + name, true},
        {master, -1, "PB " + name, true},
        {GetSpreadByIndex(1), -1, "PB 1", false},
    };
    for (const Case& c : cases) {
        PictureBoxRecord* box = AddPicture(c.spread, c.page, "/nowhere/a.bmp");
        const std::int16_t code = PictureUsagePageCode(box);
        EXPECT_EQ(code < 0, c.negative) << c.text << " code " << code;
        EXPECT_EQ(PictureUsagePageText(box, code), c.text);
    }
}

TEST_F(PictureUsageTest, TheListComesInPageOrderAndProblemsOnlyLeavesOutPicturesThatAreOk) {
    AddPicture(Slot(2), 1, "/nowhere/master.bmp");
    AddPicture(GetSpreadByIndex(1), 0, "/nowhere/page.bmp");
    PictureBoxRecord* embedded = AddPicture(GetSpreadByIndex(1), 0, "/nowhere/kept.bmp");
    auto* head = DerefHandleAs<PictureFileRecordHead>(embedded->pictureRecord);
    head->flags |= kPictureRecordKeptInDocument;
    PictureBoxRecord* empty = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(0), Pt(0), Pt(10), Pt(10)}));
    ASSERT_NE(empty, nullptr);

    BuildPictureUsageList(false);
    ASSERT_EQ(PictureUsageList().size(), 3u) << "an empty box is no picture";
    EXPECT_LT(PictureUsageList()[0].head.pageCode, 0) << "masters come first";
    EXPECT_EQ(PictureUsageList()[0].head.status, kLinkMissing);
    BuildPictureUsageList(true);
    ASSERT_EQ(PictureUsageList().size(), 3u) << "embedded pictures are not OK either";
    for (const PictureUsageEntry& entry : PictureUsageList()) EXPECT_NE(entry.head.status, kLinkOk);
    PictureUsageList().clear();
}

}  // namespace

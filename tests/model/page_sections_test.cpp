// A page made to start a section directly (books and modules): the checks
// that refuse a call and change nothing, the page's new numbering, and a
// book's start that leaves its author's own section alone yet still keeps
// its numbering mark on the document.
#include <gtest/gtest.h>

#include <cstring>

#include "dialog_driver.h"
#include "model/page_numbering.h"
#include "model/page_operations.h"
#include "model/page_sections.h"
#include "model/spread.h"
#include "model/tagged_data.h"

namespace {

class PageSectionsTest : public DialogDriverTest {
protected:
    void SetUp() override {
        DialogDriverTest::SetUp();
        NewDocument(false);
        ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
        CurrentDocument->changeFlags = 0;
    }
    static std::string Label(std::int16_t page) { return GetPageNumberText(page); }
};

TEST_F(PageSectionsTest, RefusedCallsChangeNothing) {
    struct Case {
        std::int32_t page, start;
        std::int16_t format;
        const char* prefix;
        bool accepted;
    };
    const Case cases[] = {
        {2, 10000, 1, "", false}, {2, 10, 6, "", false}, {2, 10, 1, "ABCDE", false}, {2, 5, 0, "", false},
        {0, 1, 1, "", false},     {4, 1, 1, "", false},  {2, -10000, 1, "", false},  {2, 0, 0, "", true},
    };
    for (const Case& c : cases) {
        CurrentDocument->changeFlags = 0;
        EXPECT_EQ(SetSection(c.page, c.start, c.format, c.prefix), c.accepted) << c.page << " " << c.start;
        if (!c.accepted) {
            EXPECT_EQ(CurrentDocument->changeFlags, 0);
            EXPECT_FALSE(HasTaggedData(0, kTaggedDocument, kBookNumberingTag));
        }
    }
    EXPECT_EQ(Label(3), "3");
}

TEST_F(PageSectionsTest, SectionRenumbersThePagesAfterIt) {
    ASSERT_TRUE(SetSection(2, 20, 2, "P"));
    EXPECT_EQ(Label(2), "PXX");
    EXPECT_EQ(Label(3), "PXXI");
    EXPECT_FALSE(FindPageEntry(2, false)->pageFlags & kPageBookChapterStart);
    EXPECT_NE(CurrentDocument->changeFlags, 0);
    EXPECT_FALSE(HasTaggedData(0, kTaggedDocument, kBookNumberingTag));
}

TEST_F(PageSectionsTest, BookStartKeepsTheAuthorsSectionButStoresItsMark) {
    // A book start on a plain page: the page takes it, flagged as the book's.
    ASSERT_TRUE(SetSection(1, -11, 1, "C"));
    EXPECT_EQ(Label(1), "C11");
    EXPECT_TRUE(FindPageEntry(1, false)->pageFlags & kPageBookChapterStart);
    std::uint8_t mark[8] = {};
    ASSERT_EQ(ReadTaggedData(0, kTaggedDocument, kBookNumberingTag, mark, sizeof mark), 8);
    EXPECT_EQ(std::memcmp(mark, "C\0\0\0\x0B\0\x01\0", 8), 0);

    // The author's own start on page 1 stays; the mark takes the book's numbers.
    ASSERT_TRUE(SetSection(1, 5, 3, "A"));
    ASSERT_TRUE(SetSection(1, -30, 1, ""));
    EXPECT_EQ(Label(1), "Av");
    EXPECT_FALSE(FindPageEntry(1, false)->pageFlags & kPageBookChapterStart);
    ASSERT_EQ(ReadTaggedData(0, kTaggedDocument, kBookNumberingTag, mark, sizeof mark), 8);
    EXPECT_EQ(mark[4], 30);
}

}  // namespace

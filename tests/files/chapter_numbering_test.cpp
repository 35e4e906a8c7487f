// Page numbers across a book: chapters go on from the one before (facing
// pages start on odd pages), an author's own first-page section is kept,
// sections inside a chapter keep its last number, and the book writes its
// numbering into an open chapter only where the book's own start differs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/books/chapter_numbering.h"
#include "model/document_slots.h"
#include "model/page_operations.h"
#include "model/page_sections.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "tests/model/model_fixture.h"

namespace {

ChapterRecord Pages(std::uint16_t count, bool facing = false) {
    ChapterRecord record{};
    record.pageCount = count;
    record.facingPages = facing ? 1 : 0;
    return record;
}

std::vector<std::string> Numbered(std::vector<ChapterRecord> chapters) {
    BookRecord book;
    book.chapters = std::move(chapters);
    RenumberChaptersFrom(&book, 0);
    std::vector<std::string> texts;
    for (const ChapterRecord& record : book.chapters) texts.push_back(ChapterPagesText(record));
    return texts;
}

TEST(ChapterNumbering, ChaptersGoOnFromTheOneBefore) {
    ChapterRecord own = Pages(4);
    std::memcpy(own.firstPage.prefix, "A-", 2);
    own.firstPage.number = 1;
    own.firstPage.style = 1;
    own.sectionBits = kSectionOwnStart;
    ChapterRecord inner = Pages(6);
    inner.sectionBits = kSectionFurtherStarts;
    inner.lastPage.number = 3;
    inner.lastPage.style = -3;
    struct Case {
        const char* what;
        std::vector<ChapterRecord> chapters;
        std::vector<std::string> pages;
    };
    const std::vector<Case> cases = {
        {"single-sided", {Pages(10), Pages(5), Pages(7)}, {"1-10", "11-15", "16-22"}},
        {"facing", {Pages(10, true), Pages(5, true), Pages(7, true)}, {"1-10", "11-15", "17-23"}},
        {"after 11 a facing chapter starts on 13", {Pages(11), Pages(2, true)}, {"1-11", "13-14"}},
        {"a first facing chapter starts on 1", {Pages(3, true)}, {"1-3"}},
        {"a chapter of one page", {Pages(1), Pages(1)}, {"1", "2"}},
        {"the author's own start", {Pages(10), own, Pages(2)}, {"1-10", "A-1*-A-4", "A-5-A-6"}},
        {"sections inside", {Pages(2), inner, Pages(1)}, {"1-2", "3-iii*", "iv"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Numbered(c.chapters), c.pages) << c.what;
}

TEST(ChapterNumbering, CommitKeepsOtherBitsOfTheCopy) {
    BookRecord book;
    book.chapters = {Pages(3)};
    ChapterRecord& record = book.chapters[0];
    record.committed[28] = 0xF0;  // bits the commit leaves alone
    record.committed[30] = 0x55;
    RenumberChapter(book, &record, 0);
    EXPECT_EQ(std::memcmp(record.committed, &record, 28), 0);
    EXPECT_EQ(record.committed[28], 0xF0);
    EXPECT_EQ(record.committed[30], 0x55);
}

class OpenChapterNumbering : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        slot_ = NewDocument(false);
        ASSERT_GE(slot_, 0);
        ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));  // 5 pages
        record_.status = kChapterOpen;
        SetChapterDocument(&record_, slot_);
        book_.chapters = {Pages(12), record_};
    }
    ChapterRecord& Chapter() { return book_.chapters[1]; }
    std::int16_t slot_ = -1;
    ChapterRecord record_{};
    BookRecord book_;
};

TEST_F(OpenChapterNumbering, ReadRenumberAndWriteIntoTheDocument) {
    ASSERT_TRUE(UpdateChapterFromDocument(&Chapter()));
    EXPECT_EQ(Chapter().pageCount, 5);
    EXPECT_EQ(Chapter().sectionBits, 0);
    EXPECT_FALSE(UpdateChapterFromDocument(&Chapter()));  // nothing new
    RenumberChaptersFrom(&book_, 0);
    EXPECT_EQ(ChapterPagesText(Chapter()), "13-17");
    // Page 1 now starts the book's section; the document knows it is a chapter.
    const PageEntry* first = FindPageEntry(1, false);
    EXPECT_EQ(first->sectionNumber, 13);
    EXPECT_TRUE(first->pageFlags & kPageBookChapterStart);
    EXPECT_TRUE(HasTaggedData(0, kTaggedDocument, kBookNumberingTag));
    EXPECT_TRUE(HasTaggedData(0, kTaggedDocument, kOpenChapterTag));
    EXPECT_TRUE(Chapter().committed[4 + 8] & kPageInfoBookStart);

    // The same numbering again writes nothing; another one rewrites the book's start.
    CurrentDocument->changeFlags = 0;
    EXPECT_FALSE(ApplyNumberingToChapter(&Chapter()));
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
    book_.chapters[0].pageCount = 20;
    RenumberChaptersFrom(&book_, 0);
    EXPECT_EQ(FindPageEntry(1, false)->sectionNumber, 21);
    // Read back, the book's own start is no section of the author's.
    UpdateChapterFromDocument(&Chapter());
    EXPECT_FALSE(Chapter().sectionBits & kSectionOwnStart);
    EXPECT_EQ(Chapter().sectionStarts, kNoHandle);
}

TEST_F(OpenChapterNumbering, AuthorsSectionsAreKept) {
    ASSERT_TRUE(SetSection(1, 1, 2, "X"));
    ASSERT_TRUE(SetSection(4, 1, 1, ""));
    ASSERT_TRUE(UpdateChapterFromDocument(&Chapter()));
    EXPECT_EQ(Chapter().sectionBits, kSectionOwnStart | kSectionFurtherStarts);
    EXPECT_EQ(GetHandleSize(ChapterSectionStarts(Chapter())), 2 * kSectionStartEntrySize);
    RenumberChaptersFrom(&book_, 0);
    EXPECT_EQ(ChapterPagesText(Chapter()), "XI*-2*");
    const PageEntry* first = FindPageEntry(1, false);
    EXPECT_EQ(first->sectionNumber, 1);
    EXPECT_FALSE(first->pageFlags & kPageBookChapterStart);
    FreeHandle(ChapterSectionStarts(Chapter()));
}

}  // namespace

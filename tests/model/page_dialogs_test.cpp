// The Page menu's dialogs driven as a user drives them: Insert Pages,
// Delete Pages, Move Pages and Section, their refusals (the alert shown, the
// dialog left open, the document unchanged) and what OK does to the pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "model/model_strings.h"
#include "model/page_dialogs.h"
#include "model/page_numbering.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "platform/memory.h"
#include "shell/command_dispatch.h"
#include "tests/program_resources.h"

namespace {

constexpr std::uint32_t kCount = 3, kPage = 4, kBefore = 5, kAfter = 6, kAtEnd = 7, kMasterList = 13;
constexpr std::uint32_t kFirst = 3, kLast = 4, kMoveTarget = 5, kMoveBefore = 6, kMoveAfter = 7, kMoveAtEnd = 8;
constexpr std::uint32_t kSectionStart = 3, kPrefix = 4, kStart = 5, kChapterStart = 13;

const char* const kTooLong = "A document cannot be longer than 2,000 pages.";
const char* const kDeleteAll = "You cannot delete all pages in a document.";
const char* const kCannotMove = "The specified page range cannot be moved there.";
const char* const kBadRange = "Invalid page range.";

class PageDialogsTest : public DialogDriverTest {
protected:
    // A single-sided document of n pages, each page's spare word its number
    // as it was made, so that moves can be followed.
    void Pages(std::int16_t n, bool facing = false) {
        NewDocument(facing);
        if (n > 1) { ASSERT_TRUE(InsertPages(1, static_cast<std::int16_t>(n - 1), 0, nullptr)); }
        for (std::int16_t p = 1; p <= n; ++p) FindPageEntry(p, false)->reserved2 = static_cast<std::uint32_t>(p);
        CurrentDocument->changeFlags = 0;
    }
    static std::vector<std::uint32_t> Order() {
        std::vector<std::uint32_t> order;
        for (std::int32_t p = 1; p <= GetLastPageNumber(); ++p)
            order.push_back(FindPageEntry(static_cast<std::int16_t>(p), false)->reserved2);
        return order;
    }
    static void Click(sys::WindowHandle dialog, std::uint32_t id) { PressButton(dialog, id); }
};

TEST_F(PageDialogsTest, InsertPagesCountsPlacesAndRefusals) {
    struct Case {
        const char* what;
        std::uint32_t radio;
        const char* count;
        const char* page;
        std::vector<std::uint32_t> order;  // 0 a new page
        const char* alert;
    };
    const std::vector<Case> cases = {
        {"two before page 1", kBefore, "2", "1", {0, 0, 1, 2, 3}, nullptr},
        {"one after page 2", kAfter, "1", "2", {1, 2, 0, 3}, nullptr},
        {"one at the end", kAtEnd, "1", "", {1, 2, 3, 0}, nullptr},
        {"none", kAfter, "0", "1", {1, 2, 3}, "Number must be between 1 and 100."},
        {"too many", kAfter, "101", "1", {1, 2, 3}, "Number must be between 1 and 100."},
        {"no such page", kAfter, "1", "9", {1, 2, 3}, "This page does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShutDownDocumentTable();
        InitDocumentTable();
        Pages(3);
        gSteps.clear();
        gNextStep = 0;
        gAlerts.clear();
        gSteps.push_back([&](sys::WindowHandle dialog) {
            // Typing a page after choosing the end would choose "after" again.
            sys::SetDialogItemText(dialog, kPage, c.page);
            Click(dialog, c.radio);
            Type({{kCount, c.count}})(dialog);
        });
        const bool inserted = RunInsertPagesDialog();
        EXPECT_EQ(inserted, c.alert == nullptr);
        EXPECT_EQ(Order(), c.order);
        if (c.alert) {
            ASSERT_EQ(gAlerts.size(), 1u);
            EXPECT_EQ(gAlerts[0], c.alert);
            EXPECT_EQ(CurrentDocument->changeFlags, 0) << "a refusal changes nothing";
        } else {
            EXPECT_TRUE(gAlerts.empty());
            EXPECT_NE(CurrentDocument->changeFlags, 0);
        }
        ExpectConsistent();
    }
}

TEST_F(PageDialogsTest, InsertPagesKeepsTheDocumentWithinTwoThousandPages) {
    Pages(1950);
    gSteps.push_back(Type({{kCount, "100"}, {kPage, "1"}}));
    gSteps.push_back(Type({{kCount, "50"}, {kPage, "1950"}}));
    EXPECT_TRUE(RunInsertPagesDialog());
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], kTooLong);
    EXPECT_EQ(GetLastPageNumber(), 2000);
}

TEST_F(PageDialogsTest, TheMasterListOffersTheBlankMastersTheDocumentCanUse) {
    for (const bool facing : {false, true}) {
        SCOPED_TRACE(facing ? "facing" : "single-sided");
        ShutDownDocumentTable();
        InitDocumentTable();
        Pages(2, facing);
        CurrentDocument->settings.newPageMaster = 2;
        std::vector<std::string> entries;
        std::string shown;
        gSteps.clear();
        gNextStep = 0;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            const auto n = sys::SendDialogItemMessage(dialog, kMasterList, sys::kComboGetCount, 0, 0);
            for (sys::LResult i = 0; i < n; ++i) {
                char text[128] = {};
                sys::SendDialogItemMessage(dialog, kMasterList, sys::kComboGetListText, static_cast<sys::WParam>(i),
                                           reinterpret_cast<sys::LParam>(text));
                entries.push_back(text);
            }
            const auto at = sys::SendDialogItemMessage(dialog, kMasterList, sys::kComboGetCurSel, 0, 0);
            if (at >= 0 && static_cast<std::size_t>(at) < entries.size()) shown = entries[static_cast<std::size_t>(at)];
            PressButton(dialog, sys::kIdCancel);
        });
        EXPECT_FALSE(RunInsertPagesDialog());
        ASSERT_GE(entries.size(), 2u);
        EXPECT_EQ(entries[0], "Blank Single");
        if (facing) {
            EXPECT_EQ(entries[1], "Blank Facing Page");
            EXPECT_EQ(shown, "Blank Facing Page");
        } else {
            EXPECT_NE(entries[1], "Blank Facing Page");
            EXPECT_EQ(shown, "Blank Single") << "a base of 2 shows as Blank Single";
        }
    }
}

TEST_F(PageDialogsTest, DeletePagesRangesAndTheLastPageThatMustStay) {
    struct Case {
        const char* first;
        const char* last;
        std::vector<std::uint32_t> order;
        const char* alert;
    };
    const std::vector<Case> cases = {
        {"2", "", {1, 3, 4}, nullptr},
        {"2", "4", {1}, nullptr},
        {"1", "4", {1, 2, 3, 4}, kDeleteAll},
        {"3", "2", {1, 2, 3, 4}, kBadRange},
        {"7", "", {1, 2, 3, 4}, "This page does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "-" + c.last);
        ShutDownDocumentTable();
        InitDocumentTable();
        Pages(4);
        gSteps.clear();
        gNextStep = 0;
        gAlerts.clear();
        gSteps.push_back(Type({{kFirst, c.first}, {kLast, c.last}}));
        EXPECT_EQ(RunDeletePagesDialog(), c.alert == nullptr);
        EXPECT_EQ(Order(), c.order);
        if (c.alert) {
            ASSERT_EQ(gAlerts.size(), 1u);
            EXPECT_EQ(gAlerts[0], c.alert);
        }
    }
}

TEST_F(PageDialogsTest, MovePagesRefusesTargetsInsideOrBesideTheRange) {
    struct Case {
        std::uint32_t radio;
        const char* target;
        std::vector<std::uint32_t> order;
        const char* alert;
    };
    const std::vector<Case> cases = {
        {kMoveAfter, "4", {1, 2, 3, 4, 5, 6, 7, 8, 9}, kCannotMove},
        {kMoveAfter, "6", {1, 2, 3, 4, 5, 6, 7, 8, 9}, kCannotMove},
        {kMoveAfter, "8", {1, 2, 3, 4, 5, 6, 7, 8, 9}, kCannotMove},
        {kMoveAfter, "3", {1, 2, 3, 5, 6, 7, 8, 4, 9}, nullptr},
        {kMoveAfter, "9", {1, 2, 3, 4, 9, 5, 6, 7, 8}, nullptr},
        {kMoveBefore, "1", {5, 6, 7, 8, 1, 2, 3, 4, 9}, nullptr},
        {kMoveAtEnd, "", {1, 2, 3, 4, 9, 5, 6, 7, 8}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ShutDownDocumentTable();
        InitDocumentTable();
        Pages(9);
        gSteps.clear();
        gNextStep = 0;
        gAlerts.clear();
        gSteps.push_back([&](sys::WindowHandle dialog) {
            sys::SetDialogItemText(dialog, kMoveTarget, c.target);
            Click(dialog, c.radio);
            Type({{kFirst, "5"}, {kLast, "8"}})(dialog);
        });
        EXPECT_EQ(RunMovePagesDialog(), c.alert == nullptr);
        EXPECT_EQ(Order(), c.order);
        if (c.alert) {
            ASSERT_EQ(gAlerts.size(), 1u);
            EXPECT_EQ(gAlerts[0], c.alert);
        }
        ExpectConsistent();
    }
}

TEST_F(PageDialogsTest, SectionStartsPrefixesAndNumbers) {
    Pages(4);
    // Page 3 becomes section "A-" from 10: a four-letter prefix is stored whole.
    gSteps.push_back([](sys::WindowHandle dialog) {
        Click(dialog, kSectionStart);
        Type({{kPrefix, "ABCDE"}, {kStart, "10"}})(dialog);  // five letters: refused
    });
    gSteps.push_back(Type({{kPrefix, "ABCD"}, {kStart, "10000"}}));  // refused
    gSteps.push_back(Type({{kPrefix, "ABCD"}, {kStart, "10"}}));
    ASSERT_TRUE(RunSectionDialog(3));
    ASSERT_EQ(gAlerts.size(), 2u);
    EXPECT_EQ(gAlerts[0], "A page prefix cannot contain more than four characters.");
    EXPECT_EQ(gAlerts[1], "Number must be between 1 and 9999.");
    const PageEntry* page = FindPageEntry(3, false);
    EXPECT_EQ(std::memcmp(page->sectionPrefix, "ABCD", 4), 0);
    EXPECT_GT(page->numberFormat, 0);
    EXPECT_EQ(page->sectionNumber, 10);
    char text[32] = {};
    GetPageNumberText(4, text, sizeof text);
    EXPECT_STREQ(text, "ABCD11");
    EXPECT_NE(CurrentDocument->changeFlags, 0);

    // OK with nothing changed leaves the document unchanged.
    CurrentDocument->changeFlags = 0;
    gSteps.clear();
    gNextStep = 0;
    gSteps.push_back([](sys::WindowHandle dialog) { PressOk(dialog); });
    ASSERT_TRUE(RunSectionDialog(3));
    EXPECT_EQ(CurrentDocument->changeFlags, 0);

    // Unchecking ends the section: the page counts on from the one before.
    gSteps.clear();
    gNextStep = 0;
    gSteps.push_back([](sys::WindowHandle dialog) {
        Click(dialog, kSectionStart);
        PressOk(dialog);
    });
    ASSERT_TRUE(RunSectionDialog(3));
    EXPECT_LE(FindPageEntry(3, false)->numberFormat, 0);
    GetPageNumberText(4, text, sizeof text);
    EXPECT_STREQ(text, "4");
}

TEST_F(PageDialogsTest, BookNumberingComesBackAndCanBeReleased) {
    Pages(2);
    // The book made page 1 section "CH" from 7, and left its numbering in VZSS.
    PageEntry* first = FindPageEntry(1, false);
    std::memcpy(first->sectionPrefix, "CH\0\0", 4);
    first->sectionNumber = 7;
    first->numberFormat = 1;
    first->pageFlags |= 0x0100;
    std::uint8_t numbering[8] = {'C', 'H', 0, 0, 7, 0, 1, 0};
    Handle data = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(numbering, &data, 8), 0);
    ASSERT_EQ(SetTaggedData(0, kTaggedDocument, MakeTag("VZSS"), data), kTaggedDone);
    bool chapterShownOn = false, fieldsEnabled = true;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        chapterShownOn = sys::IsDialogButtonChecked(dialog, kChapterStart) != 0;
        fieldsEnabled = sys::IsWindowEnabled(sys::GetDialogItem(dialog, kPrefix));
        // Section Start on: an ordinary section with the same numbers.
        Click(dialog, kSectionStart);
        EXPECT_TRUE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, kPrefix)));
        EXPECT_EQ(Text(dialog, kPrefix), "CH");
        // Off again: the book's numbering is back.
        Click(dialog, kSectionStart);
        EXPECT_TRUE(sys::IsDialogButtonChecked(dialog, kChapterStart) != 0);
        // Released: the numbering leaves the document on OK.
        Click(dialog, kChapterStart);
        PressOk(dialog);
    });
    ASSERT_TRUE(RunSectionDialog(1));
    EXPECT_TRUE(chapterShownOn);
    EXPECT_FALSE(fieldsEnabled);
    EXPECT_FALSE(HasTaggedData(0, kTaggedDocument, MakeTag("VZSS")));
    EXPECT_EQ(FindPageEntry(1, false)->pageFlags & 0x0100, 0);
}

TEST_F(PageDialogsTest, ShortBookNumberingIsNoNumbering) {
    Pages(1);
    FindPageEntry(1, false)->pageFlags |= 0x0100;
    Handle data = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle("CH", &data, 3), 0);
    ASSERT_EQ(SetTaggedData(0, kTaggedDocument, MakeTag("VZSS"), data), kTaggedDone);
    gSteps.push_back([](sys::WindowHandle dialog) { PressButton(dialog, sys::kIdCancel); });
    EXPECT_FALSE(RunSectionDialog(1));
    EXPECT_EQ(FindPageEntry(1, false)->pageFlags & 0x0100, 0) << "the chapter flag of a short record goes";
}

TEST_F(PageDialogsTest, ThePageMenuRunsTheDialogs) {
    RegisterPageDialogCommands();
    Pages(3);
    gSteps.push_back(Type({{kFirst, "2"}, {kLast, ""}}));
    DispatchMenuCommand(kCommandDeletePages);
    EXPECT_EQ(Order(), (std::vector<std::uint32_t>{1, 3}));
}

}  // namespace

namespace {

// The model's texts come from the interface's string lists once the
// resources are open (so that they follow the interface language), and
// from the built-in English before.
TEST(ModelStrings, ComeFromTheResourcesWhenTheyAreOpen) {
    CloseAllResourceFiles();
    EXPECT_STREQ(GetModelString(kStringBlankSingle), "Blank Single");
    EXPECT_STREQ(GetModelString(128), "") << "no built-in text";
    ASSERT_TRUE(test_resources::OpenProgramResources());
    EXPECT_STREQ(GetModelString(128), "(lpcm)");
    EXPECT_STREQ(GetModelString(kStringBlankSingle), "Blank Single");
    EXPECT_STREQ(GetModelMessage(kMessageList, kMessageTooManyPages), "A document cannot be longer than 2,000 pages.");
    CloseAllResourceFiles();
}

}  // namespace

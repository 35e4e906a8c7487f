// The page walk of a job: which pages in which order, the page count and
// progress of the check, the collection's job lists, and the questions a
// PostScript job asks once.
#include "print/page_walk.h"

#include "print/page_output.h"
#include "print/page_survey.h"
#include "print/print_job.h"
#include "print/printer_setup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "colour/builtin_models.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/print_settings.h"
#include "colour/colour_models.h"
#include "model/page_numbering.h"
#include "pictures/picture_box.h"
#include "pictures/picture_links.h"
#include "pictures/picture_usage.h"
#include "platform/control_resources.h"
#include "platform/resource_manager.h"
#include "print/print_records.h"
#include "system/controls/dialog_template.h"
#include "system/module/module.h"
#include "tests/model/model_fixture.h"
#include "tests/program_resources.h"
#include "ui/alert_answers.h"
#include "ui/progress.h"

namespace {

struct Asked {
    std::int16_t id;
    std::string text;
};
std::vector<Asked> gAsked;
std::int16_t gAnswer = 1;

std::int16_t Answer(const AlertQuestion& question) {
    gAsked.push_back({question.alertId, question.text ? question.text : ""});
    return gAnswer;
}

class PageWalk : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        std::memset(DerefHandle(GetPrintSettingsRecord()), 0, kPrintSettingsRecordSize);
        ASSERT_GE(NewDocument(false), 0);
        for (int i = 0; i < 4; ++i) ASSERT_NE(AppendDocumentSpread(), nullptr);
        previous_ = SetAlertAnswerHook(Answer);
        gAsked.clear();
        gAnswer = 1;
        PrintRequestState() = 0;
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        UpdateProgressBar(100, 0);
        ModelTest::TearDown();
    }
    static std::uint8_t* Settings() { return DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()); }
    template <typename T>
    static void Store(std::int32_t offset, T value) { std::memcpy(Settings() + offset, &value, sizeof value); }
    template <typename T>
    static T Read(std::int32_t offset) {
        T value;
        std::memcpy(&value, Settings() + offset, sizeof value);
        return value;
    }
    static std::vector<std::int16_t> Visited(std::int16_t first, std::int16_t last) {
        std::vector<std::int16_t> pages;
        WalkPrintPages(first, last, [](std::int16_t page, SpreadRecord*, const FixedRect&, void* data) {
            static_cast<std::vector<std::int16_t>*>(data)->push_back(page);
            return true;
        }, &pages);
        return pages;
    }
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(PageWalk, PagesInTheJobLoopsOrder) {
    struct {
        const char* what;
        std::int16_t first, last;
        std::uint32_t sequence;
        const char* ranges;  // the text of a page-range list, or none
        std::vector<std::int16_t> pages;
    } cases[] = {
        {"no bounds", 0, 0, 0, nullptr, {1, 2, 3, 4, 5}},
        {"last before first", 4, 2, 0, nullptr, {1, 2, 3, 4, 5}},
        {"beyond the document", 2, 9, 0, nullptr, {1, 2, 3, 4, 5}},
        {"a range", 2, 4, 0, nullptr, {2, 3, 4}},
        {"odd pages", 1, 5, 1, nullptr, {1, 3, 5}},
        {"even pages", 1, 5, 2, nullptr, {2, 4}},
        {"a range list", 1, 1, 0, "5,1-2", {5, 1, 2}},
        {"the list, not the bounds", 4, 4, 0, "2-3", {2, 3}},
    };
    for (const auto& c : cases) {
        Store<std::uint32_t>(8, c.sequence << 7);
        // The list as the Print dialog's pages make it.
        Handle list = kNoHandle;
        if (c.ranges) {
            list = NewPageRangeList();
            ASSERT_EQ(ParsePageRangeText(list, c.ranges, '-', ','), 0) << c.what;
        }
        Store<Handle>(468, list);
        EXPECT_EQ(Visited(c.first, c.last), c.pages) << c.what;
        Store<Handle>(468, kNoHandle);
        if (list != kNoHandle) FreeHandle(list);
    }
    // Odd and even follow the numbers the pages print as: a section from 2.
    PageEntry* first = FindPageEntry(1, false);
    ASSERT_NE(first, nullptr);
    first->numberFormat = 1;
    first->sectionNumber = 2;
    RenumberPages();
    ASSERT_EQ(GetPageNumberText(2), "3");
    for (const auto& [sequence, pages] : {std::pair<std::uint32_t, std::vector<std::int16_t>>{1, {2, 4}}, {2, {1, 3, 5}}}) {
        Store<std::uint32_t>(8, sequence << 7);
        EXPECT_EQ(Visited(1, 5), pages) << (sequence == 1 ? "odd" : "even") << " numbers";
    }
    Store<std::uint32_t>(8, 0u);
}

TEST_F(PageWalk, TheCheckCountsThePagesAndGoesOnWhenAllPicturesAreThere) {
    EXPECT_EQ(PreparePrintPages(3, 3, kWalkPostScript, true), kPageWalkGoOn);
    EXPECT_EQ(Read<std::int16_t>(410), 1);
    EXPECT_EQ(GetProgressPercent(), 50) << "the check's half of the bar after its only page";
    EXPECT_EQ(PrintRequestState(), 1);
    EXPECT_TRUE(gAsked.empty());
    EXPECT_EQ(Read<std::uint32_t>(444), 6u) << "content flags start with bits 1 and 2";
}

// A separated job marks a spot colour of all four inks at full strength: the
// job header then brings the plates' EPS colour set-up.
TEST_F(PageWalk, ASeparatedCheckMarksASpotColourOfAllFourInks) {
    const Handle list = CurrentDocument->colorList;
    const ColorId allInk = AddNewColor(list);
    ASSERT_NE(allInk, 0);
    const std::uint16_t full[4] = {65535, 65535, 65535, 65535};
    char value[kColorValueSize] = {};
    ASSERT_TRUE(EncodeModelValueString(kModelCmyk, full, value));
    ASSERT_EQ(SetColorValue(list, allInk, 1, kModelCmyk, value), 1);
    ASSERT_TRUE(IsFullCmykColor(allInk));
    struct {
        const char* what;
        std::uint32_t spot;
        std::uint32_t jobFlags;
        std::int16_t device;
        bool marked;
    } cases[] = {
        {"a separated PostScript job", 1, kJobSeparations, kWalkPostScript, true},
        {"a separated EPS export", 1, kJobSeparations, kWalkEpsExport, true},
        {"a composite job", 1, 0, kWalkPostScript, false},
        {"a process colour", 0, kJobSeparations, kWalkPostScript, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(SetColorAttribute(list, allInk, 1, c.spot), 1) << c.what;
        Store<std::uint32_t>(8, c.jobFlags);
        EXPECT_EQ(PreparePrintPages(1, 1, c.device, true), kPageWalkGoOn) << c.what;
        EXPECT_EQ((Read<std::uint32_t>(444) & 0x80u) != 0, c.marked) << c.what;
    }
    Store<std::uint32_t>(8, 0u);
}

TEST_F(PageWalk, AMissingPictureIsAskedAboutUnlessItIsNotToPrint) {
    // A box inside the first page, as the walk sees the page.
    FixedRect page{};
    WalkPrintPages(1, 1, [](std::int16_t, SpreadRecord*, const FixedRect& rect, void* data) {
        *static_cast<FixedRect*>(data) = rect;
        return true;
    }, &page);
    const FixedRect rect{page.top + Pt(100), page.left + Pt(100), page.top + Pt(200), page.left + Pt(200)};
    PictureBoxRecord* box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, rect));
    ASSERT_NE(box, nullptr);
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeEpsf;
    box->pictureRecord = NewPictureFileRecord(head, "/nonexistent-folder/harbour.eps");
    ASSERT_NE(box->pictureRecord, kNoHandle);
    Store<std::uint32_t>(8, 1u << 22);  // Output Normal: pictures are sent
    gAnswer = 2;  // No: print without listing them
    for (const bool printed : {true, false}) {
        SCOPED_TRACE(printed ? "a picture that prints" : "a picture not to print");
        box->pictureFlags = printed ? 0 : kPictureNoPrint;
        gAsked.clear();
        PrintRequestState() = 0;
        EXPECT_EQ(PreparePrintPages(1, 1, kWalkPostScript, true), kPageWalkGoOn);
        EXPECT_EQ(MissingPictureCount(), printed ? 1 : 0);
        EXPECT_EQ(gAsked.size(), printed ? 1u : 0u);
        if (printed && !gAsked.empty()) { EXPECT_EQ(gAsked[0].id, 517); }
        EXPECT_EQ(PrintRequestState(), 1);
    }
    Store<std::uint32_t>(8, 0u);
}

TEST_F(PageWalk, CollectionMakesTheJobsLists) {
    EXPECT_EQ(PreparePrintPages(1, 5, kWalkPostScript, false), kPageWalkGoOn);
    for (std::int32_t offset : {484, 488, 492, 496}) EXPECT_NE(Read<Handle>(offset), kNoHandle) << offset;
    const auto* job = DerefHandleAs<const std::uint8_t>(GetEpsJobRecord());
    for (int i = 0; i < 4; ++i) {
        Handle list;
        std::memcpy(&list, job + 780 + 4 * i, 4);
        EXPECT_NE(list, kNoHandle) << i;
    }
    EXPECT_EQ(PreparePrintPages(1, 5, kWalkEpsExport, false), kPageWalkGoOn) << "EPS export collects nothing here";
}

TEST_F(PageWalk, PostScriptJobsAskAboutTheirPicturesOnce) {
    struct {
        const char* what;
        std::uint16_t dataFlags;
        std::int16_t level;
        std::uint32_t data;  // job flags bits 24-25
        const char* missingPlate;  // of a DCS picture, with the picture's name
        std::int16_t answer;
        std::vector<std::string> asked;
        std::int16_t result;
    } cases[] = {
        {"binary data", 0x8, 1, 0, "", 1, {"Page contains EPS pictures which include Binary data. OK to continue?"}, kPageWalkGoOn},
        {"binary data, Binary chosen", 0x8, 1, 1, "", 1, {}, kPageWalkGoOn},
        {"maybe binary, ASCII", 0x4, 1, 0, "", 1, {"Page could contain EPS pictures which include Binary data. OK to continue?"}, kPageWalkGoOn},
        {"maybe binary, clean 8-bit", 0x4, 1, 2, "", 1, {}, kPageWalkGoOn},
        {"level 2 pictures", 0, 2, 1, "", 1, {"Page contains EPS pictures with level 2 implementation. OK to continue?"}, kPageWalkGoOn},
        {"a DCS plate not found", 0, 1, 1, "Brochure.M", 1,
         {"Couldn't find the DCS plate \"Brochure.M\" for \"Brochure\".  OK to separate the DCS picture in low resolution?"},
         kPageWalkGoOn},
        {"cancelled", 0x8, 2, 0, "", 2, {"Page contains EPS pictures which include Binary data. OK to continue?"}, kPageWalkCancelled},
    };
    // The pictures of the job as the collection of each page reports them.
    static std::uint16_t flags;
    static std::int16_t level;
    static const char* plate;
    PageWalkHooks hooks;
    hooks.collectResources = [](SpreadRecord*, const FixedRect*, bool, bool, bool, bool, std::int16_t) {
        auto* job = DerefHandleAs<std::uint8_t>(GetEpsJobRecord());
        std::memcpy(job, &flags, 2);
        std::memcpy(job + 2, &level, 2);
        if (*plate) {
            std::strcpy(reinterpret_cast<char*>(job) + 260, "Brochure");
            std::strcpy(reinterpret_cast<char*>(job) + 516, plate);
        }
    };
    SetPageWalkHooks(hooks);
    for (const auto& c : cases) {
        flags = c.dataFlags;
        level = c.level;
        plate = c.missingPlate;
        Store<std::uint32_t>(8, (c.data << 24) | (1u << 22));
        Store<std::int16_t>(410, 5);
        gAsked.clear();
        gAnswer = c.answer;
        EXPECT_EQ(PreparePrintPages(1, 5, kWalkPostScript, false), c.result) << c.what;
        std::vector<std::string> asked;
        for (const Asked& a : gAsked) asked.push_back(a.text);
        EXPECT_EQ(asked, c.asked) << c.what << ": five pages, each question once";
    }
    SetPageWalkHooks({});
}

// A separated six-ink job whose pictures name CMYK inks asks once where
// they go. On the six-ink plates: every page's picture inks stand for the
// model's first four components, so those plates print and no CMYK plate
// does. Extra plates: the pages print CMYK plates before their own.
// Cancel ends the job at that page.
TEST_F(PageWalk, ASixInkJobAsksOnceWhereThePicturesCmykInksGo) {
    constexpr std::uint32_t kCyanAndBlack = 0x9, kOrange = 1u << (7 + 4), kSixInkCyanAndBlack = 0x9u << 7;
    static FourCharCode model;
    static std::uint32_t inks;
    PageWalkHooks hooks;
    // Each page's survey: the job's model and the page's plate flags.
    hooks.collectResources = [](SpreadRecord* spread, const FixedRect*, bool, bool, bool, bool, std::int16_t) {
        auto* job = DerefHandleAs<std::uint8_t>(GetEpsJobRecord());
        const std::uint32_t flags = inks | kOrange;
        std::memcpy(job + 772, &model, 4);
        std::memcpy(job + 776, &flags, 4);
        StorePageResourceRecord(spread, 0);
    };
    SetPageWalkHooks(hooks);
    const FourCharCode sixInks = kModelHexachrome, cmyk = MakeFourCharCode("ZCMK");
    const auto usageOf = [](std::int16_t page) {
        PageLocation at{};
        LocatePage(&at, page, false);
        return PageResourceRecordOf(GetPageEntry(GetSpreadByIndex(std::int16_t(at.spreadIndex)), at.pageIndex));
    };
    struct {
        const char* what;
        FourCharCode model;
        bool separations;
        std::uint32_t inks;
        std::int16_t answer;
        std::size_t asked;
        std::int16_t result;
        std::uint32_t pageFlags;  // of every page
        std::vector<std::int16_t> plates;  // of a page, without the job's plate records
    } cases[] = {
        {"Hexachrome", sixInks, true, kCyanAndBlack, 1, 1, kPageWalkGoOn, kCyanAndBlack | kSixInkCyanAndBlack | kOrange, {}},
        {"CMYK && Hexachrome", sixInks, true, kCyanAndBlack, 3, 1, kPageWalkGoOn, kCyanAndBlack | kOrange,
         {kColorCyan, kColorBlack}},
        {"Cancel", sixInks, true, kCyanAndBlack, 2, 1, kPageWalkCancelled, 0, {}},
        {"no CMYK inks in pictures", sixInks, true, 0, 1, 0, kPageWalkGoOn, kOrange, {}},
        {"composite", sixInks, false, kCyanAndBlack, 1, 0, kPageWalkGoOn, kCyanAndBlack | kOrange, {}},
        {"a CMYK job", cmyk, true, kCyanAndBlack, 1, 0, kPageWalkGoOn, kCyanAndBlack | kOrange, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model = c.model;
        inks = c.inks;
        Store<std::uint32_t>(8, (1u << 22) | (c.separations ? kJobSeparations : 0u));
        Store<std::uint32_t>(400, 1u << 8);  // an earlier job's answer
        Store<std::int16_t>(410, 5);
        gAsked.clear();
        gAnswer = c.answer;
        EXPECT_EQ(PreparePrintPages(1, 5, kWalkPostScript, false), c.result);
        ASSERT_EQ(gAsked.size(), c.asked) << "five pages, one question";
        if (c.asked) {
            EXPECT_EQ(gAsked[0].id, 545);
        }
        const bool onSixInks = c.answer == 1 && c.asked;
        EXPECT_EQ((Read<std::uint32_t>(400) >> 8) & 1, onSixInks ? 1u : 0u);
        EXPECT_EQ(Read<std::uint32_t>(456) & kSixInkCyanAndBlack, onSixInks ? kSixInkCyanAndBlack : 0u)
            << "the job's plate flags";
        if (c.result != kPageWalkGoOn) {
            for (std::int16_t page = 2; page <= 5; ++page)
                EXPECT_EQ(usageOf(page), kNoHandle)
                    << "page " << page << " is not collected after the cancel";
            continue;
        }
        for (std::int16_t page = 1; page <= 5; ++page) {
            const Handle usage = usageOf(page);
            ASSERT_NE(usage, kNoHandle) << page;
            EXPECT_EQ(PlateUsageFlags(usage), c.pageFlags) << "page " << page;
        }
        if (c.model == sixInks && c.separations) {
            std::vector<std::int16_t> plates;
            std::int16_t phase = 0, index = -1, plate = 0;
            const Handle usage = usageOf(3);
            for (int guard = 0; guard < 20; ++guard) {
                NextPrintPlate(usage, &phase, &index, &plate, false);
                if (plate < 0) break;
                plates.push_back(plate);
            }
            EXPECT_EQ(plates, c.plates) << "the CMYK plates of a page";
        }
        FreePageResourceRecords();
    }
    SetPageWalkHooks({});
}

// The question is a dialog of its own: its text and its three buttons,
// whose ids are the answers.
TEST_F(PageWalk, TheSixInkQuestionOffersItsThreeAnswers) {
    void* block = LoadDialogTemplate(545);
    ASSERT_NE(block, nullptr);
    sys::DialogTemplate d;
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    ASSERT_EQ(sys::ParseDialogTemplate(bytes, std::size_t(GetPointerSize(block)), d), sys::DialogTemplateError::kNone);
    FreePointer(block);
    std::vector<std::pair<std::uint32_t, std::string>> buttons;
    std::string text;
    for (const sys::DialogItemTemplate& item : d.items) {
        if (item.ClassName() == "Button") buttons.emplace_back(item.id, item.text.name);
        if (item.id == 3 && item.ClassName() == "Static") text = item.text.name;
    }
    EXPECT_EQ(text, "This document is separated using Hexachrome plates and contains CMYK EPS/DCS files. Use extra "
                    "CMYK plates or output on Hexachrome plates?");
    EXPECT_EQ(buttons, (std::vector<std::pair<std::uint32_t, std::string>>{
                           {1, "Hexachrome"}, {3, "CMYK && Hexachrome"}, {2, "Cancel"}}));
}

// Asked to list the missing pictures, the job hands the pictures it counted
// to the Usage dialog's Pictures page and, without its continuing choice
// (no dialog here), prints nothing.
TEST_F(PageWalk, ListPicturesHandsTheMissingOnesToTheUsageListAndPrintsNothing) {
    FixedRect page{};
    WalkPrintPages(1, 1, [](std::int16_t, SpreadRecord*, const FixedRect& rect, void* data) {
        *static_cast<FixedRect*>(data) = rect;
        return true;
    }, &page);
    std::vector<PictureBoxRecord*> boxes;
    for (const char* file : {"/nonexistent-folder/harbour.eps", "/nonexistent-folder/quay.eps"}) {
        const FixedRect rect{page.top + Pt(100), page.left + Pt(100), page.top + Pt(200), page.left + Pt(200)};
        PictureBoxRecord* box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, rect));
        ASSERT_NE(box, nullptr);
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeEpsf;
        box->pictureRecord = NewPictureFileRecord(head, file);
        boxes.push_back(box);
    }
    Store<std::uint32_t>(8, 1u << 22);  // Output Normal: pictures are sent
    gAnswer = 1;  // Yes: list them
    EXPECT_EQ(PreparePrintPages(1, 1, kWalkPostScript, true), kPageWalkCancelled);
    ASSERT_EQ(gAsked.size(), 1u);
    EXPECT_EQ(gAsked[0].id, 517);
    std::vector<PictureBoxRecord*> listed;
    for (const PictureUsageEntry& entry : PictureUsageList()) {
        listed.push_back(AsPictureBox(ItemAt(entry.head.box)));
        EXPECT_EQ(entry.head.status, kLinkMissing);
        EXPECT_EQ(entry.head.pageCode, 1);
        EXPECT_EQ(entry.pageText, "1");
    }
    std::sort(listed.begin(), listed.end());
    std::sort(boxes.begin(), boxes.end());
    EXPECT_EQ(listed, boxes);
    EXPECT_NE(PrintRequestState(), 1) << "nothing prints";
    PictureUsageList().clear();
    Store<std::uint32_t>(8, 0u);
}

TEST_F(PageWalk, MissingScreenFontsNameFourAndAnEllipsis) {
    PageWalkHooks hooks;
    hooks.collectResources = [](SpreadRecord*, const FixedRect*, bool, bool, bool, bool, std::int16_t) {
        const std::string names = std::string("\x06\x00", 2) + "Alpha" + '\0' + "Beta" + '\0' + "Gamma" + '\0' +
                                  "Delta" + '\0' + "Epsilon" + '\0' + "Zeta" + '\0';
        Handle list;
        std::memcpy(&list, DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()) + 488, 4);
        ResizeHandle(list, std::int32_t(names.size()));
        std::memcpy(DerefHandle(list), names.data(), names.size());
    };
    SetPageWalkHooks(hooks);
    Store<std::uint32_t>(8, (1u << 24) | (1u << 22));
    EXPECT_EQ(PreparePrintPages(1, 1, kWalkPostScript, false), kPageWalkGoOn);
    ASSERT_EQ(gAsked.size(), 1u);
    EXPECT_EQ(gAsked[0].id, 516);
    EXPECT_NE(gAsked[0].text.find("including: Alpha, Beta, Gamma, Delta, ..."), std::string::npos) << gAsked[0].text;
    SetPageWalkHooks({});
}

}  // namespace

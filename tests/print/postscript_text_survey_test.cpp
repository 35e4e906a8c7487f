// The fonts a job's pages use: the text boxes that print on a page give
// their runs' font pairs, each pair once in the job's list.
#include "print/postscript_text_survey.h"

#include <cstring>
#include <set>
#include <utility>

#include "model/document.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "print/print_records.h"
#include "tests/callback_subscriber.h"
#include "tests/print/ps_job_fixture.h"
#include "tests/text/display_fixture.h"
#include "typography/font_info.h"
#include "typography/font_lists.h"

namespace {

constexpr std::int32_t kJobFontListOffset = 484;
constexpr std::int32_t kPageFontPairsOffset = 780;

class PsFontSurvey : public psjob::PsJobOn<TextDisplayTest> {
protected:
    using Job = psjob::PsJobOn<TextDisplayTest>;
    void SetUp() override {
        Job::SetUp();
        pagePairs_ = AllocateHandle(0);
        jobList_ = AllocateHandle(0);
        std::memcpy(DerefHandleAs<std::uint8_t>(GetEpsJobRecord()) + kPageFontPairsOffset, &pagePairs_, 4);
        Store<Handle>(kJobFontListOffset, jobList_);
    }
    void TearDown() override {
        const Handle none = kNoHandle;
        std::memcpy(DerefHandleAs<std::uint8_t>(GetEpsJobRecord()) + kPageFontPairsOffset, &none, 4);
        Store<Handle>(kJobFontListOffset, kNoHandle);
        FreeHandle(pagePairs_);
        FreeHandle(jobList_);
        Job::TearDown();
    }
    // The page at (0, 0) to (200, 120) points.
    void Collect(bool postScript) {
        DocumentRecord* saved = CurrentDocument;
        CurrentDocument = GetDocumentRecord(slot_);
        const FixedRect page{0, 0, Pt(120), Pt(200)};
        CollectPageFonts(GetSpreadByIndex(1), &page, postScript);
        CurrentDocument = saved;
    }
    std::vector<std::pair<std::int16_t, std::uint16_t>> JobPairs() const {
        std::vector<std::pair<std::int16_t, std::uint16_t>> pairs;
        for (std::int32_t at = 0; at + 4 <= GetHandleSize(jobList_); at += 4) {
            std::uint16_t pair[2];
            std::memcpy(pair, DerefHandleAs<const std::uint8_t>(jobList_) + at, 4);
            pairs.emplace_back(std::int16_t(pair[0]), pair[1]);
        }
        return pairs;
    }
    Handle pagePairs_ = kNoHandle, jobList_ = kNoHandle;
};

TEST_F(PsFontSurvey, TheTextThatPrintsGivesEachPairOnce) {
    const std::int16_t sans = FontNumberOfName("Liberation Sans"), nimbus = FontNumberOfName("Nimbus Sans");
    TextBoxRecord* mixed = TextBox(10, 10, 150, 40, "Plain bold", "Liberation Sans", 12);
    Format(mixed, 6, 10, [](CharAttributeSet& a) { a.style = kStyleBold; });
    TextBox(60, 10, 150, 40, "Nimbus", "Nimbus Sans", 12, kStyleItalic);
    TextBox(60, 300, 150, 40, "Off the page", "Liberation Serif", 12);
    TextBoxRecord* hidden = TextBox(80, 10, 150, 30, "Not printed", "DejaVu Serif", 12);
    hidden->flags |= 0x0010;
    TextBox(90, 10, 150, 20, "", "Liberation Mono", 12);  // shows no characters
    Collect(false);
    EXPECT_TRUE(JobPairs().empty()) << "only PostScript output asks for fonts";
    Collect(true);
    Collect(true);  // the next page shows the same boxes
    // In the order of the spread's items, runs in text order.
    const std::vector<std::pair<std::int16_t, std::uint16_t>> expected{
        {nimbus, kStyleItalic}, {sans, 0}, {sans, kStyleBold}};
    EXPECT_EQ(JobPairs(), expected);
    EXPECT_EQ(GetHandleSize(pagePairs_), 0) << "the page's pairs have gone to the job's list";
}

// A module's item on the page names its fonts when asked; an item without
// module content is not asked.
ModuleItemRecord* AddModuleItem(SpreadRecord* spread, FixedRect rect) {
    ItemRecord* item = AllocItemRecord(kItemModule, true);
    if (!item) return nullptr;
    item->kind = kItemModule;
    item->shape = kShapeRectangle;
    item->geometry.box = rect;
    RelinkItemAfter(item, spread);
    return AsModuleItem(item);
}
std::vector<ItemRecord*> gAsked;
std::uint16_t gModuleFont = 0;
struct ItemFontsRecord {
    CallbackHeader header;
    ItemRecord* item;
    Handle pairs;
};
TEST_F(PsFontSurvey, AModulesItemNamesItsFonts) {
    gModuleFont = static_cast<std::uint16_t>(FontNumberOfName("Liberation Serif"));
    gAsked.clear();
    test_callbacks::Listen({173}, [](std::int16_t, void* data) {
        auto* record = static_cast<ItemFontsRecord*>(data);
        gAsked.push_back(record->item);
        const std::uint16_t pairs[4] = {gModuleFont, kStyleBold, gModuleFont, kStyleBold};  // one pair twice
        ReallocateHandleData(record->pairs, sizeof pairs);
        std::memcpy(DerefHandle(record->pairs), pairs, sizeof pairs);
    });
    DocumentRecord* saved = CurrentDocument;
    CurrentDocument = GetDocumentRecord(slot_);
    ModuleItemRecord* content = AddModuleItem(GetSpreadByIndex(1), {Pt(10), Pt(10), Pt(40), Pt(60)});
    ModuleItemRecord* empty = AddModuleItem(GetSpreadByIndex(1), {Pt(50), Pt(10), Pt(80), Pt(60)});
    CurrentDocument = saved;
    ASSERT_NE(content, nullptr);
    ASSERT_NE(empty, nullptr);
    empty->moduleIndex = -1;
    Collect(true);
    test_callbacks::StopHost();
    EXPECT_EQ(gAsked, std::vector<ItemRecord*>{content});
    const std::vector<std::pair<std::int16_t, std::uint16_t>> expected{{std::int16_t(gModuleFont), kStyleBold}};
    EXPECT_EQ(JobPairs(), expected);
}

// A name an EPS file needs is found among the installed fonts by its plain
// PostScript name (style 0), or else by the name of a bold, italic or bold
// italic face (style 1 to 3), unless a later font has it as its plain
// name.
TEST_F(PsFontSurvey, AFacesNameGivesItsStyleUnlessALaterFontHasItPlainly) {
    // The installed lists, built for the test when no test built them, and
    // left as they were.
    const bool built = GetInstalledFontNameList() == kNoHandle;
    if (built) ASSERT_EQ(BuildInstalledFontList(), 0);
    const Handle names = GetInstalledFontNameList(), faces = GetInstalledFontFaceList();
    ASSERT_NE(names, kNoHandle);
    ASSERT_TRUE(HasFaceRecords(faces));
    struct Restore {
        bool built;
        Handle names, faces;
        std::int16_t count;
        std::int32_t namesSize, facesSize;
        ~Restore() {
            if (built) {
                FreeInstalledFontLists();
                FreeFontInfoTables();
                return;
            }
            SetFontListCount(names, count);
            ResizeHandle(names, namesSize);
            ResizeHandle(faces, facesSize);
        }
    } restore{built, names, faces, GetFontListCount(names), GetHandleSize(names), GetHandleSize(faces)};
    const std::int16_t count = GetFontListCount(names);
    const auto add = [&](std::int16_t id, const char* plain, const char* bold, const char* italic) {
        FontNameEntry entry;
        entry.id = id;
        std::strcpy(entry.familyName, plain);
        std::strcpy(entry.postScriptName, plain);
        FontFaceRecord record;
        record.id = id;
        std::strcpy(record.faceNames[0], bold);
        std::strcpy(record.faceNames[1], italic);
        ASSERT_EQ(AppendFontFaceEntry(names, faces, entry, record), 0);
        SetFontListCount(names, std::int16_t(GetFontListCount(names) + 1));
    };
    const std::int16_t first = std::int16_t(count + 900), second = std::int16_t(count + 901);
    add(first, "Zvt-Serif", "Zvt-Serif-Bold", "Zvt-Serif-Italic");
    const struct {
        const char* name;
        bool found;
        std::int16_t font;
        std::uint16_t style;
    } alone[] = {{"Zvt-Serif", true, first, 0},
                 {"Zvt-Serif-Bold", true, first, 1},
                 {"Zvt-Serif-Italic", true, first, 2},
                 {"Zvt-serif-bold", false, 0, 0}};
    for (const auto& c : alone) {
        SCOPED_TRACE(c.name);
        std::uint16_t font = 0, style = 9;
        EXPECT_EQ(FindFontByPostScriptName(c.name, &font, &style), c.found);
        if (!c.found) continue;
        EXPECT_EQ(font, std::uint16_t(c.font));
        EXPECT_EQ(style, c.style);
    }
    add(second, "Zvt-Serif-Bold", "", "");
    std::uint16_t font = 0, style = 9;
    EXPECT_TRUE(FindFontByPostScriptName("Zvt-Serif-Bold", &font, &style));
    EXPECT_EQ(font, std::uint16_t(second)) << "the later plain name wins";
    EXPECT_EQ(style, 0);
}

}  // namespace

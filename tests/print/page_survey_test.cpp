// The survey of a page before a job prints it: the inks its items use
// become the page's record, which decides the plates of a separated page
// and whether the page is blank.
#include "print/page_survey.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "colour/blends.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_tagged.h"
#include "colour/default_colours.h"
#include "colour/print_settings.h"
#include "colour/colour_helpers.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "model/table_grid.h"
#include "model/tagged_data.h"
#include "pictures/eps_export.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "pictures/picture_import.h"
#include "print/page_output.h"
#include "print/print_job.h"
#include "print/postscript_text_survey.h"
#include "print/print_records.h"
#include "tests/callback_subscriber.h"
#include "tests/platform/metafile_builder.h"
#include "tests/print/ps_job_fixture.h"
#include "tests/text/display_fixture.h"
#include "typography/style_copy.h"

namespace {

constexpr std::uint16_t kTransparentBackground = 0x0001;
constexpr std::uint32_t kCyanBit = 1u << 7, kMagentaBit = 1u << 8, kYellowBit = 1u << 9, kBlackBit = 1u << 10;

class PageSurvey : public psjob::PsJobOn<TextDisplayTest> {
protected:
    using Job = psjob::PsJobOn<TextDisplayTest>;
    void SetUp() override {
        Job::SetUp();
        if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
        ASSERT_NE(CurrentDocument->colorList, kNoHandle);
        // The job's tables and the page's lists, as the job makes them.
        for (std::int32_t offset : {484, 488, 492, 496}) Store<Handle>(offset, AllocateHandle(0));
        for (int i = 0; i < 4; ++i) {
            const Handle list = AllocateHandle(0);
            std::memcpy(DerefHandleAs<std::uint8_t>(GetEpsJobRecord()) + 780 + 4 * i, &list, 4);
        }
        ASSERT_NE(GetPageEntry(GetSpreadByIndex(1), 0), nullptr);
    }
    void TearDown() override {
        FreePageResourceRecords();
        for (std::int32_t offset : {484, 488, 492, 496}) {
            FreeHandle(At<Handle>(offset));
            Store<Handle>(offset, kNoHandle);
        }
        std::uint8_t* job = DerefHandleAs<std::uint8_t>(GetEpsJobRecord());
        for (int i = 0; i < 4; ++i) {
            Handle list = kNoHandle;
            std::memcpy(&list, job + 780 + 4 * i, 4);
            FreeHandle(list);
        }
        std::memset(job, 0, kEpsJobRecordSize);
        SetPrintJobServices({});
        Job::TearDown();
    }
    // The items made so far no longer print.
    void ClearItems() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        for (ItemRecord* item = GetSpreadFirstItem(GetItemSpreadIndex(spread), false); item && item != spread;
             item = GetNextItem(item, false))
            item->flags |= 0x0010;
    }
    // A box of a colour on the page (an empty text box painted in it).
    TextBoxRecord* Painted(std::uint16_t colour, double shade, int left) {
        TextBoxRecord* box = TextBox(10, left, 30, 30, "");
        box->backgroundColor = colour;
        box->backgroundShade = std::uint32_t(shade * kFixedOne);
        return box;
    }
    // Surveys the page at (0, 0) to (200, 120) points and answers its record.
    Handle Survey(bool separations, bool colourDevice = true, bool postScript = true) {
        const FixedRect page{kFixedOne, kFixedOne, Pt(121), Pt(201)};
        CollectPageResources(GetSpreadByIndex(1), &page, !separations, separations, colourDevice, postScript, 1);
        return PageResourceRecordOf(GetPageEntry(GetSpreadByIndex(1), 0));
    }
    // The spot plates of the record, as colour ids.
    static std::vector<std::int16_t> Spots(Handle usage) {
        std::vector<std::int16_t> ids;
        const Handle table = At<Handle>(492);
        for (std::int32_t i = 0; i < PlateUsageCount(usage, kUsageSpotList); ++i) {
            std::int16_t id = 0;
            std::memcpy(&id, DerefHandleAs<const std::uint8_t>(table) + 2 * PlateUsageEntry(usage, kUsageSpotList, i), 2);
            ids.push_back(id);
        }
        return ids;
    }
    template <typename T>
    static T At(std::int32_t offset) {
        T value{};
        std::memcpy(&value, Settings() + offset, sizeof value);
        return value;
    }
    // The plates a separated page prints, in order, without consulting the
    // job's plate records.
    static std::vector<std::int16_t> Plates(Handle usage) {
        std::vector<std::int16_t> plates;
        std::int16_t phase = 0, index = -1, plate = 0;
        for (int guard = 0; guard < 20; ++guard) {
            NextPrintPlate(usage, &phase, &index, &plate, false);
            if (plate < 0) break;
            plates.push_back(plate);
        }
        return plates;
    }
};

TEST_F(PageSurvey, EachPageRecordsTheInksItsItemsPrintWith) {
    const Handle list = CurrentDocument->colorList;
    ASSERT_NE(GetColorAttribute(list, kColorRed, 1), 0u) << "red is a spot colour";
    ASSERT_NE(GetColorAttribute(list, kColorBlue, 1), 0u) << "blue is a spot colour";
    struct Case {
        const char* what;
        std::function<void()> build;
        bool separations;
        std::uint32_t components;  // the CMYK component bits of the page
        std::vector<std::int16_t> spots;
    };
    const Case cases[] = {
        {"a red box", [this] { Painted(kColorRed, 1, 10); }, true, 0, {kColorRed}},
        {"cyan and half magenta boxes",
         [this] {
             Painted(kColorCyan, 1, 10);
             Painted(kColorMagenta, 0.5, 50);
         },
         true, kCyanBit | kMagentaBit, {}},
        {"white, a zero shade and a box off the page",
         [this] {
             Painted(kColorWhite, 1, 10);
             Painted(kColorCyan, 0, 50);
             Painted(kColorMagenta, 1, 300);
         },
         true, 0, {}},
        {"a blue frame round a transparent box",
         [this] {
             TextBoxRecord* box = Painted(kColorCyan, 1, 10);
             box->flags |= kTransparentBackground;
             box->frameWidth = 2 * kFixedOne;
             box->frameColor = kColorBlue;
             box->frameShade = kFixedOne;
         },
         true, 0, {kColorBlue}},
        {"yellow text in a transparent box",
         [this] {
             TextBoxRecord* box = TextBox(10, 10, 150, 40, "Yellow", "Liberation Sans", 12, 0, kColorYellow);
             box->flags |= kTransparentBackground;
         },
         true, kYellowBit, {}},
        {"a box not to print",
         [this] { Painted(kColorRed, 1, 10)->flags |= 0x0010; }, true, 0, {}},
        {"red in a composite goes to process inks", [this] { Painted(kColorRed, 1, 10); }, false,
         kMagentaBit | kYellowBit, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearItems();
        c.build();
        const Handle usage = Survey(c.separations);
        ASSERT_NE(usage, kNoHandle);
        EXPECT_EQ(PlateUsageFlags(usage) & (kCyanBit | kMagentaBit | kYellowBit | kBlackBit), c.components);
        EXPECT_EQ(Spots(usage), c.spots);
    }
}

// A composite job takes a blend's spot colour as itself only when the
// blend is a plain one: the program's own, or a module's that the module
// calls plain; another module's blend prints it in process inks.
std::uint8_t gPlainAnswer = 0;
TEST_F(PageSurvey, AModulesBlendKeepsItsSpotColourOnlyWhenItIsPlain) {
    test_callbacks::Listen({kCallbackPlainBlend},
                           [](std::int16_t, void* record) { static_cast<std::uint8_t*>(record)[8] = gPlainAnswer; });
    struct Case {
        const char* what;
        std::uint32_t creator;
        std::uint8_t plain;
        std::uint32_t components;
        std::vector<std::int16_t> spots;
    } cases[] = {{"the program's blend", 0, 0, 0, {kColorRed}},
                 {"a module's plain blend", kHostCreator, 1, 0, {kColorRed}},
                 {"a module's other blend", kHostCreator, 0, kMagentaBit | kYellowBit, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearItems();
        gPlainAnswer = c.plain;
        TextBoxRecord* box = Painted(kColorWhite, 1, 10);
        const BlendAttachment blend{c.creator, kLinearBlendStyleId, 3, 2, kColorRed, kFixedOne, 0, 0};
        Handle data = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(&blend, &data, sizeof blend), 0);
        ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, kBlendTag, data), kTaggedDone);
        ASSERT_TRUE(GetItemBlend(box, nullptr));
        const Handle usage = Survey(false);
        ASSERT_NE(usage, kNoHandle);
        EXPECT_EQ(PlateUsageFlags(usage) & (kCyanBit | kMagentaBit | kYellowBit | kBlackBit), c.components);
        EXPECT_EQ(Spots(usage), c.spots);
    }
    test_callbacks::StopHost();
}

TEST_F(PageSurvey, RegistrationMarksEveryPlateAndBlackOnlyOutputAnyInk) {
    Painted(kColorRegistration, 1, 10);
    EXPECT_EQ(PlateUsageFlags(Survey(true)) & kSurveyAllPlates, kSurveyAllPlates);
    ClearItems();
    Painted(kColorRed, 0.5, 10);
    // A printer that is not PostScript prints black: anything visible is on it.
    EXPECT_EQ(PlateUsageFlags(Survey(false, false, false)), 1u << 3);
    ClearItems();
    Painted(kColorWhite, 1, 10);
    EXPECT_EQ(PlateUsageFlags(Survey(false, false, false)), 0u);
}

// The plates of a separated page are the page's own: a page in a spot
// colour prints that plate alone, one in cyan the cyan plate alone.
TEST_F(PageSurvey, ASeparatedPagePrintsOnlyThePlatesItUses) {
    Painted(kColorRed, 1, 10);
    EXPECT_EQ(Plates(Survey(true)), std::vector<std::int16_t>{kColorRed}) << "no process plates on a spot-only page";
    ClearItems();
    Painted(kColorCyan, 0.4, 10);
    EXPECT_EQ(Plates(Survey(true)), std::vector<std::int16_t>{kColorCyan});
    ClearItems();
    Painted(kColorBlue, 1, 10);
    TextBoxRecord* text = TextBox(50, 10, 150, 40, "Black", "Liberation Sans", 12);
    text->flags |= kTransparentBackground;
    EXPECT_EQ(Plates(Survey(true)), (std::vector<std::int16_t>{kColorBlack, kColorBlue}));
}

// Pictures: a greyscale picture prints in its picture colour, a colour
// picture on every process plate; a placed EPS file on the process plates
// its comments name (black when they name none), on the plates of the
// spot colours of the document they name, and on those its preview draws
// with when they cannot be read.
TEST_F(PageSurvey, PicturesPrintInTheirColourOrOnEveryPlate) {
    struct Case {
        const char* what;
        std::uint8_t colourClass;
        std::uint32_t fileType;
        const char* kept;  // the EPS the document keeps; none: its file is missing
        std::vector<std::int16_t> plates;
        bool onDisk = false;  // its data not in memory (purged, or not yet read from the file)
    } cases[] = {
        {"a greyscale picture in blue", 2, 0, nullptr, {kColorBlue}},
        {"a greyscale picture in blue, its data on disk", 2, 0, nullptr, {kColorBlue}, true},
        {"a colour picture, its data on disk", 5, 0, nullptr, {kColorCyan, kColorMagenta, kColorYellow, kColorBlack}, true},
        {"a colour picture", 5, 0, nullptr, {kColorCyan, kColorMagenta, kColorYellow, kColorBlack}},
        // Nor read nor drawn (its data is no picture): no plates.
        {"a placed EPS file that cannot be read", 0, MakeFourCharCode("EPSF"), nullptr, {}},
        {"an EPS in cyan and black", 0, MakeFourCharCode("EPSF"),
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%DocumentProcessColors: Cyan Black\n%%EndComments\n"
         "0 0 10 10 rectfill\n",
         {kColorCyan, kColorBlack}},
        // A custom colour the document lacks prints on the process plates
        // of its inks.
        {"an EPS in black and a custom colour", 0, MakeFourCharCode("EPSF"),
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%DocumentProcessColors: Black\n"
         "%%DocumentCustomColors: (Brand Orange)\n%%CMYKCustomColor: 0 .5 1 0 (Brand Orange)\n%%EndComments\n"
         "0 0 10 10 rectfill\n",
         {kColorMagenta, kColorYellow, kColorBlack}},
        {"an EPS naming no colours", 0, MakeFourCharCode("EPSF"),
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n0 0 10 10 rectfill\n",
         {kColorBlack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A kept EPS is its text followed by its length.
        const std::string text = c.kept ? c.kept : "";
        const Handle data = AllocateHandle(std::int32_t(text.size()) + 4);
        const std::uint32_t length = std::uint32_t(text.size());
        std::memcpy(DerefHandle(data), text.data(), text.size());
        std::memcpy(DerefHandleAs<std::uint8_t>(data) + text.size(), &length, 4);
        ClearItems();
        auto* box = static_cast<PictureBoxRecord*>(AllocItemRecord(kItemPictureBox, true));
        ASSERT_NE(box, nullptr);
        box->kind = kItemPictureBox;
        box->shape = kShapeRectangle;
        box->geometry.box = {Pt(10), Pt(10), Pt(60), Pt(60)};
        box->flags |= kTransparentBackground;
        box->pictureContentType = c.colourClass;
        std::uint16_t colour = kColorBlue;
        std::memcpy(box->pictureSettings + picture_fields::kColor, &colour, 2);
        SetPictureField(box, picture_fields::kShade, kFixedOne);
        box->content = c.onDisk ? kNoHandle : data;
        box->contentReference = c.onDisk ? 3 : 0;
        Handle record = kNoHandle;
        if (c.fileType) {
            record = AllocateHandle(sizeof(PictureFileRecordHead) + 1);
            std::memset(DerefHandle(record), 0, sizeof(PictureFileRecordHead) + 1);
            std::memcpy(DerefHandle(record), &c.fileType, 4);
            const std::uint16_t kept = c.kept ? kPictureRecordKeptInDocument : 0;
            std::memcpy(DerefHandleAs<std::uint8_t>(record) + 4, &kept, 2);
        }
        box->pictureRecord = record;
        RelinkItemAfter(box, GetSpreadByIndex(1));
        // The process plates in their order; the spot plates in any.
        std::vector<std::int16_t> plates = Plates(Survey(true));
        const std::ptrdiff_t process = std::count_if(plates.begin(), plates.end(), [](std::int16_t p) {
            return p == kColorCyan || p == kColorMagenta || p == kColorYellow || p == kColorBlack;
        });
        std::sort(plates.begin() + process, plates.end());
        EXPECT_EQ(plates, c.plates);
        box->content = kNoHandle;
        box->contentReference = 0;
        box->pictureRecord = kNoHandle;
        if (record != kNoHandle) FreeHandle(record);
        FreeHandle(data);
    }
}

// A page the survey found nothing printable on is blank, so that Include
// Blank Pages off skips it; a page without a record of this job is not.
TEST_F(PageSurvey, APageWithNothingToPrintIsBlank) {
    InstallPageOutput();
    EXPECT_FALSE(IsPageBlank(1)) << "no survey yet";
    Painted(kColorWhite, 1, 10);
    Survey(true);
    EXPECT_TRUE(IsPageBlank(1));
    Painted(kColorBlue, 0.2, 50);
    Survey(true);
    EXPECT_FALSE(IsPageBlank(1));
    FreePageResourceRecords();
    EXPECT_EQ(GetPageEntry(GetSpreadByIndex(1), 0)->reserved2, 0u) << "the job's end empties the page's slot";
}

// Fonts and spot plates used on several pages are one entry each in the
// job's tables; each page's record points at them.
TEST_F(PageSurvey, PagesShareTheJobsTables) {
    TextBoxRecord* box = TextBox(10, 10, 150, 40, "Red", "Liberation Sans", 12, 0, kColorRed);
    box->flags |= kTransparentBackground;
    const Handle first = Survey(true);
    ASSERT_NE(first, kNoHandle);
    const std::vector<std::uint32_t> firstEntries{PlateUsageEntry(first, 0, 0), PlateUsageEntry(first, kUsageSpotList, 0)};
    const Handle second = Survey(true);  // the same page again, as the next page would be
    EXPECT_EQ(PlateUsageCount(second, 0), 1);
    EXPECT_EQ(PlateUsageEntry(second, 0, 0), firstEntries[0]);
    EXPECT_EQ(PlateUsageEntry(second, kUsageSpotList, 0), firstEntries[1]);
    EXPECT_EQ(GetHandleSize(At<Handle>(484)), 4) << "one font pair in the job";
    EXPECT_EQ(GetHandleSize(At<Handle>(492)), 2) << "one spot plate in the job";
    EXPECT_EQ(At<std::uint32_t>(456) & 0x40u, 0u);
}

// A page entry read from a file may hold any value in the record's slot:
// a new job's survey empties it before anything reads it as a record.
TEST_F(PageSurvey, ASlotLeftByAFileIsNotTakenForARecord) {
    GetPageEntry(GetSpreadByIndex(1), 0)->reserved2 = 0x12345678u;
    ResetPageResourceRecords();
    EXPECT_EQ(PageResourceRecordOf(GetPageEntry(GetSpreadByIndex(1), 0)), kNoHandle);
}

}  // namespace

namespace {

// A picture box on the page at `left` holding a placed EPS file: kept in
// the document (its text then its length), or linked to `path`.
PictureBoxRecord* EpsBox(const std::string& text, int left, const std::string& path = "") {
    auto* box = static_cast<PictureBoxRecord*>(AllocItemRecord(kItemPictureBox, true));
    if (!box) return nullptr;
    box->kind = kItemPictureBox;
    box->shape = kShapeRectangle;
    box->geometry.box = {Pt(10), Pt(left), Pt(40), Pt(left + 30)};
    box->flags |= 0x0001;
    const Handle data = AllocateHandle(std::int32_t(text.size()) + 4);
    const std::uint32_t length = std::uint32_t(text.size());
    std::memcpy(DerefHandle(data), text.data(), text.size());
    std::memcpy(DerefHandleAs<std::uint8_t>(data) + text.size(), &length, 4);
    box->content = data;
    PictureFileRecordHead head{};
    head.fileType = MakeFourCharCode("EPSF");
    if (path.empty()) head.flags = kPictureRecordKeptInDocument;
    box->pictureRecord = NewPictureFileRecord(head, path.c_str());
    RelinkItemAfter(box, GetSpreadByIndex(1));
    return box;
}

std::vector<std::string> NameBlock(Handle block) { return FontNameBlockNames(block); }

}  // namespace

// Fonts placed EPS files need join the page by name, each once, whichever
// file names it again; the page's record points at them in the job's name
// block by byte offset.
TEST_F(PageSurvey, FontsNamedByEpsFilesAreRecordedOnce) {
    Store<Handle>(488, [] {
        const Handle h = AllocateHandle(2);
        std::memset(DerefHandle(h), 0, 2);
        return h;
    }());
    if (PrintJobRecord* job = GetPrintJobRecord()) {
        const Handle names = job->fontNames;
        ResizeHandle(names, 2);
        std::memset(DerefHandle(names), 0, 2);
    }
    ClearItems();
    EpsBox("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%DocumentFonts: Zvt-Unknown Zvt-Other\n%%EndComments\nx\n", 10);
    EpsBox("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%DocumentFonts: Zvt-Other\n%%EndComments\nx\n", 60);
    const Handle usage = Survey(false);
    ASSERT_NE(usage, kNoHandle);
    // The front box (at 60) is surveyed first.
    EXPECT_EQ(NameBlock(At<Handle>(488)), (std::vector<std::string>{"Zvt-Other", "Zvt-Unknown"}));
    ASSERT_EQ(PlateUsageCount(usage, 1), 2);
    EXPECT_EQ(PlateUsageEntry(usage, 1, 0), 2u);
    EXPECT_EQ(PlateUsageEntry(usage, 1, 1), 2u + 10u);
    EXPECT_TRUE(NameBlock(GetPrintJobRecord()->fontNames).empty()) << "the page's own list is emptied";
}

// Custom colours placed EPS files name print on the process plates of
// their inks; the record keeps the name cut to its field, and the colour
// recorded once by name. A spot colour of the document keeps its id and
// prints on its plate.
TEST_F(PageSurvey, CustomColoursOfEpsFilesAreRecordedByName) {
    ClearItems();
    const ColorId spot = AddNewColor(CurrentDocument->colorList);
    ASSERT_EQ(SetColorName(CurrentDocument->colorList, spot, 0, "Zvt Spot"), 1);
    const std::string longName(200, 'x');
    const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%DocumentCustomColors: (" + longName +
                            ") (Zvt Spot)\n%%CMYKCustomColor: 0 .5 0 0 (" + longName + ")\n%%+ 0 1 1 0 (Zvt Spot)\n%%EndComments\nx\n";
    EpsBox(eps, 10);
    EpsBox(eps, 60);
    const Handle usage = Survey(true);
    ASSERT_NE(usage, kNoHandle);
    const Handle table = At<Handle>(496);
    ASSERT_EQ(GetHandleSize(table), std::int32_t(2 * sizeof(CustomColorRecord))) << "each name once";
    CustomColorRecord records[2]{};
    std::memcpy(records, DerefHandle(table), sizeof records);
    const CustomColorRecord& cut = std::string(records[0].name) == "Zvt Spot" ? records[1] : records[0];
    const CustomColorRecord& red = &cut == &records[0] ? records[1] : records[0];
    EXPECT_EQ(std::string(cut.name), longName.substr(0, 127));
    EXPECT_EQ(cut.id & kCustomColorUnmatched, kCustomColorUnmatched);
    EXPECT_EQ(cut.magenta, 0x8000);
    EXPECT_EQ(red.id, std::uint32_t(spot));
    EXPECT_EQ(PlateUsageCount(usage, 3), 2);
    const std::vector<std::int16_t> spots = Spots(usage);
    EXPECT_EQ(spots, std::vector<std::int16_t>{std::int16_t(spot)})
        << "the spot colour prints on its own plate, the document's other spot colours on none";
    EXPECT_TRUE(PlateUsageFlags(usage) & kMagentaBit);
}

// A DCS picture whose plate file is missing is noted by its file name and
// the plate file's.
TEST_F(PageSurvey, ADcsPictureWithAMissingPlateFileIsNoted) {
    ClearItems();
    const std::string folder = std::string(VENNAR_TEST_OUTPUT_DIR) + "/survey_dcs_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%CyanPlate: gone.c\n%%EndComments\nx\n";
    std::ofstream(folder + "/art.eps", std::ios::binary) << text;
    EpsBox(text, 10, folder + "/art.eps");
    Survey(true);
    const PrintJobRecord* job = GetPrintJobRecord();
    ASSERT_NE(job, nullptr);
    EXPECT_STREQ(job->dcsMissingPictureName, "art.eps");
    EXPECT_STREQ(job->dcsMissingPlateName, "gone.c");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A picture drawn through the port (a metafile) is drawn through the
// survey port to learn its plates: a black drawing prints on the black
// plate alone, a coloured one on every process plate.
TEST_F(PageSurvey, ADrawnPictureTakesThePlatesItsDrawingUses) {
    const struct Case {
        const char* what;
        sys::ColorRef colour;
        std::vector<std::int16_t> plates;
    } cases[] = {{"black", sys::MakeColorRef(0, 0, 0), {kColorBlack}},
                 {"red", sys::MakeColorRef(255, 0, 0), {kColorCyan, kColorMagenta, kColorYellow, kColorBlack}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearItems();
        MetafileBuilder m;
        m.objects = 2;
        m.Brush(c.colour).Select(0).Pen(c.colour).Select(1);
        m.Record(sys::kMetaPolygon, {3, 0, 16, 8, 0, 16, 16});
        auto* box = static_cast<PictureBoxRecord*>(AllocItemRecord(kItemPictureBox, true));
        ASSERT_NE(box, nullptr);
        box->kind = kItemPictureBox;
        box->shape = kShapeRectangle;
        box->geometry.box = {Pt(10), Pt(10), Pt(26), Pt(26)};
        box->flags |= 0x0001;
        box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 16, 16});
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeWmf;
        head.boundsBottom = head.boundsRight = IntToFixed(16);
        box->pictureRecord = NewPictureFileRecord(head, "/p/trip.wmf");
        ResetPictureFieldsForImport(box);
        box->pictureContentType = 0;
        RelinkItemAfter(box, GetSpreadByIndex(1));
        SetColourOutput(true);
        EXPECT_EQ(Plates(Survey(true)), c.plates);
        SetColourOutput(false);
    }
}

// A DCS 2.0 picture with a plate of a colour the document lacks cannot be
// separated: it is noted by its file name.
TEST_F(PageSurvey, ADcsPictureWithAPlateOfAnUnknownColourIsNoted) {
    ClearItems();
    std::string head = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"
                       "%%PlateFile: (Cyan) EPS #0000 0020\n%%PlateFile: (Zvt Unknown Ink) EPS #0000 0030\n"
                       "%%EndComments\ncomposite\n";
    const std::size_t at = head.size();
    const auto setOffset = [&](const char* plate, std::size_t value) {
        const std::size_t p = head.find(plate) + std::strlen(plate) + 6;
        char digits[5];
        std::snprintf(digits, sizeof digits, "%04zu", value);
        head.replace(p, 4, digits);
    };
    setOffset("(Cyan)", at);
    setOffset("(Zvt Unknown Ink)", at + 20);
    const std::string text = head + std::string(20, 'c') + std::string(30, 'u');
    const std::string folder = std::string(VENNAR_TEST_OUTPUT_DIR) + "/survey_dcs2_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/two.eps", std::ios::binary) << text;
    EpsBox(text, 10, folder + "/two.eps");
    Survey(true);
    const PrintJobRecord* job = GetPrintJobRecord();
    ASSERT_NE(job, nullptr);
    EXPECT_STREQ(job->dcsSpotPictureName, "two.eps");
    EXPECT_STREQ(job->dcsMissingPictureName, "");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

namespace {

ModuleItemRecord* ModuleItem(int left) {
    ItemRecord* item = AllocItemRecord(kItemModule, true);
    if (!item) return nullptr;
    item->kind = kItemModule;
    item->shape = kShapeRectangle;
    item->geometry.box = {Pt(10), Pt(left), Pt(40), Pt(left + 30)};
    item->flags |= kTransparentBackground;
    RelinkItemAfter(item, GetSpreadByIndex(1));
    return AsModuleItem(item);
}
std::vector<ItemRecord*> gModuleAsked;
struct ModuleFontsRecord {
    CallbackHeader header;
    ItemRecord* item;
    Handle pairs;
};

}  // namespace

// A module's item prints with the fonts and colours its module names, and
// a table item with the colours of the lines it draws; an item no module
// owns is not asked.
TEST_F(PageSurvey, AModulesItemPrintsWithWhatItsModuleNames) {
    gModuleAsked.clear();
    test_callbacks::Listen({173, kCallbackItemColors}, [](std::int16_t id, void* data) {
        if (id == 173) {
            auto* record = static_cast<ModuleFontsRecord*>(data);
            gModuleAsked.push_back(record->item);
            const std::uint16_t pair[2] = {7, 1};
            ResizeHandle(record->pairs, sizeof pair);
            std::memcpy(DerefHandle(record->pairs), pair, sizeof pair);
        } else {
            auto* record = static_cast<ItemColorsCallback*>(data);
            const std::uint16_t id16 = kColorRed;
            ResizeHandle(record->data, 2);
            std::memcpy(DerefHandle(record->data), &id16, 2);
        }
    });
    ClearItems();
    ModuleItemRecord* owned = ModuleItem(10);
    ModuleItemRecord* table = ModuleItem(60);
    ASSERT_NE(owned, nullptr);
    ASSERT_NE(table, nullptr);
    table->moduleIndex = -1;
    table->itemFlags |= kItemTableFlag;
    const GridLineLook looks[2] = {{0, 0, kColorGreen, std::uint32_t(kFixedOne)}, {kFixedOne, 0, kColorBlue, std::uint32_t(kFixedOne)}};
    Handle lines = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(looks, &lines, sizeof looks), 0);
    ASSERT_EQ(SetTaggedData(TaggedItem(table), kTaggedItem, kTagTableLines, lines), kTaggedDone);
    const Handle usage = Survey(true);
    test_callbacks::StopHost();
    ASSERT_NE(usage, kNoHandle);
    EXPECT_EQ(gModuleAsked, std::vector<ItemRecord*>{owned});
    ASSERT_EQ(GetHandleSize(At<Handle>(484)), 4) << "the module's font pair is the job's";
    std::uint16_t pair[2] = {};
    std::memcpy(pair, DerefHandle(At<Handle>(484)), 4);
    EXPECT_EQ(pair[0], 7);
    EXPECT_EQ(pair[1], 1);
    std::vector<std::int16_t> spots = Spots(usage);
    std::sort(spots.begin(), spots.end());
    std::vector<std::int16_t> expected{kColorRed, kColorBlue};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(spots, expected) << "the module's colour and the drawn line's; not the line of width 0";
}

namespace {

struct OutputModelRecord {
    std::uint32_t header[2];
    std::uint32_t handled;
    std::uint32_t purpose;
    FourCharCode model;
};

}  // namespace

// On the plates of a six-ink model a grey drawing prints on the model's
// black plate, a colour one on all six.
TEST_F(PageSurvey, AGreyDrawingPrintsOnTheBlackOfASixInkModel) {
    test_callbacks::Listen({300}, [](std::int16_t, void* data) {
        auto* record = static_cast<OutputModelRecord*>(data);
        if ((record->purpose & 0xFFFF) != 1) return;  // separations
        record->handled = 1;
        record->model = MakeFourCharCode("PnHx");
    });
    const struct Case {
        const char* what;
        sys::ColorRef colour;
        std::uint32_t components;
    } cases[] = {{"black", sys::MakeColorRef(0, 0, 0), 1u << (kSurveyComponentShift + 3)},
                 {"red", sys::MakeColorRef(255, 0, 0), 0x3Fu << kSurveyComponentShift}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearItems();
        MetafileBuilder m;
        m.objects = 2;
        m.Brush(c.colour).Select(0).Pen(c.colour).Select(1);
        m.Record(sys::kMetaPolygon, {3, 0, 16, 8, 0, 16, 16});
        auto* box = static_cast<PictureBoxRecord*>(AllocItemRecord(kItemPictureBox, true));
        ASSERT_NE(box, nullptr);
        box->kind = kItemPictureBox;
        box->shape = kShapeRectangle;
        box->geometry.box = {Pt(10), Pt(10), Pt(26), Pt(26)};
        box->flags |= 0x0001;
        box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 16, 16});
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeWmf;
        head.boundsBottom = head.boundsRight = IntToFixed(16);
        box->pictureRecord = NewPictureFileRecord(head, "/p/trip.wmf");
        ResetPictureFieldsForImport(box);
        box->pictureContentType = 0;
        RelinkItemAfter(box, GetSpreadByIndex(1));
        SetColourOutput(true);
        const Handle usage = Survey(true);
        SetColourOutput(false);
        ASSERT_NE(usage, kNoHandle);
        EXPECT_EQ(PlateUsageFlags(usage) & (0xFFu << kSurveyComponentShift), c.components);
    }
    test_callbacks::StopHost();
}

// A colour mixed of inks prints as its inks on a separated page, but in
// process inks in composite output and in an EPS export.
TEST_F(PageSurvey, AMultiInkColourGoesToProcessInAnEpsExport) {
    const Handle list = CurrentDocument->colorList;
    const ColorId mixed = AddNewColor(list);
    ASSERT_EQ(SetColorName(list, mixed, 0, "Zvt Mixed"), 1);
    ASSERT_EQ(SetColorKind(list, mixed, kColorKindMultiInk), 1);
    MultiInkComponent ink{};
    ink.color = mixed;
    ink.ink = kColorRed;
    ink.shade = 0x10000;
    ASSERT_NE(AddMultiInkComponent(list, &ink), 0);
    for (const std::int16_t mode : {std::int16_t(0), std::int16_t(1)}) {
        SCOPED_TRACE(mode ? "an EPS export" : "a print job");
        ClearItems();
        Painted(mixed, 1, 10);
        EpsOutputMode = mode;
        const Handle usage = Survey(true);
        EpsOutputMode = 0;
        ASSERT_NE(usage, kNoHandle);
        EXPECT_EQ(Spots(usage), mode ? std::vector<std::int16_t>{} : std::vector<std::int16_t>{kColorRed});
        EXPECT_EQ(PlateUsageFlags(usage) & (kCyanBit | kMagentaBit | kYellowBit | kBlackBit),
                  mode ? kMagentaBit | kYellowBit : 0u);
    }
}

// The spot-to-process argument stands for the job's setting during the
// survey: red text (collected without resolving) on a separated page goes
// to process inks when the call asks, whatever the setting was, and the
// setting is the job's again afterwards.
TEST_F(PageSurvey, TheSpotToProcessArgumentHoldsForTheSurvey) {
    TextBoxRecord* box = TextBox(10, 10, 150, 40, "Red", "Liberation Sans", 12, 0, kColorRed);
    box->flags |= kTransparentBackground;
    const FixedRect page{kFixedOne, kFixedOne, Pt(121), Pt(201)};
    for (const bool toProcess : {false, true}) {
        SCOPED_TRACE(toProcess ? "to process" : "spot colours kept");
        for (const std::uint32_t setting : {0u, 0x8000u}) {
            GetColorPrintState().printFlags = setting;
            CollectPageResources(GetSpreadByIndex(1), &page, toProcess, true, true, true, 1);
            EXPECT_EQ(GetColorPrintState().printFlags, setting);
            const Handle usage = PageResourceRecordOf(GetPageEntry(GetSpreadByIndex(1), 0));
            ASSERT_NE(usage, kNoHandle);
            EXPECT_EQ(Spots(usage), toProcess ? std::vector<std::int16_t>{} : std::vector<std::int16_t>{kColorRed});
            EXPECT_EQ(PlateUsageFlags(usage) & (kMagentaBit | kYellowBit), toProcess ? kMagentaBit | kYellowBit : 0u);
        }
    }
    GetColorPrintState().printFlags = 0;
}

// For the survey's duration the job's separation, colour and PostScript
// flags are the call's, in the print settings and in the colour print
// state that the drawing and the EPS reader consult; afterwards they are
// the job's again.
TEST_F(PageSurvey, TheSurveysFlagsStandForTheJobsWhileItRuns) {
    static std::vector<std::uint32_t> seen;
    test_callbacks::Listen({kCallbackItemColors}, [](std::int16_t, void*) {
        const PrintSettingsRecord* s = PrintSettings();
        const std::uint32_t job = s->jobFlags, block = s->blockFlags, printer = s->printerFlags;
        const ColorPrintState& print = GetColorPrintState();
        seen = {job & kJobSeparations, job & kJobModelPlates, block & kBlockCompositeColour,
                printer & kPrinterPostScript, print.printFlags & 4u, print.printFlags & 0x8000u,
                std::uint32_t(print.firstFlags & 1u)};
    });
    ClearItems();
    ASSERT_NE(ModuleItem(10), nullptr);
    PrintSettingsRecord* s = PrintSettings();
    const FixedRect page{kFixedOne, kFixedOne, Pt(121), Pt(201)};
    struct Case {
        bool toProcess, separations, colour, postScript;
    };
    for (const Case c : {Case{false, true, true, true}, Case{true, false, false, false}}) {
        SCOPED_TRACE(c.separations ? "separated call on a composite job" : "composite call on a separated job");
        // The job's own flags are the opposite of the call's.
        const std::uint32_t job = c.separations ? 0u : kJobSeparations | kJobModelPlates;
        const std::uint32_t block = c.colour ? 0u : kBlockCompositeColour;
        const std::uint32_t printer = c.postScript ? 0u : kPrinterPostScript;
        const std::uint32_t printFlags = c.separations ? 0u : 0x8004u;
        s->jobFlags = job, s->blockFlags = block, s->printerFlags = printer;
        GetColorPrintState().printFlags = printFlags;
        GetColorPrintState().firstFlags = c.colour ? 0 : 1;
        seen.clear();
        SurveySpreadResources(GetSpreadByIndex(1), &page, c.toProcess, c.separations, c.colour, c.postScript, 1);
        const std::vector<std::uint32_t> expected{c.separations ? kJobSeparations : 0u,
                                                  c.toProcess ? kJobModelPlates : 0u,
                                                  c.colour ? kBlockCompositeColour : 0u,
                                                  c.postScript ? kPrinterPostScript : 0u,
                                                  c.separations ? 4u : 0u,
                                                  c.toProcess ? 0x8000u : 0u,
                                                  c.colour ? 1u : 0u};
        EXPECT_EQ(seen, expected);
        const std::uint32_t jobAfter = s->jobFlags, blockAfter = s->blockFlags, printerAfter = s->printerFlags;
        EXPECT_EQ(jobAfter, job);
        EXPECT_EQ(blockAfter, block);
        EXPECT_EQ(printerAfter, printer);
        EXPECT_EQ(GetColorPrintState().printFlags, printFlags);
        EXPECT_EQ(GetColorPrintState().firstFlags, c.colour ? 0 : 1);
    }
    test_callbacks::StopHost();
    s->jobFlags = s->blockFlags = s->printerFlags = 0;
    GetColorPrintState().printFlags = 0;
    GetColorPrintState().firstFlags = 0;
}

// On a grey PostScript printer the EPS header is read without its inks
// (the reader then names Black), so a placed EPS file prints on the one
// plate and its page is not blank; a file that marks every separation
// says so in grey output too.
TEST_F(PageSurvey, APlacedEpsPrintsInBlackOnlyOutput) {
    InstallPageOutput();
    struct Case {
        const char* what;
        const char* kept;
        std::uint32_t flags;
    } cases[] = {
        {"an EPS in cyan", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%DocumentProcessColors: Cyan\n%%EndComments\n",
         1u << 3},
        {"an EPS that marks all separations",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%MarksAllSeparations: true\n%%EndComments\n",
         (1u << 3) | kSurveyAllPlates},
        {"an EPS naming no inks", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n", 1u << 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = std::string(c.kept) + "0 0 10 10 rectfill\n";
        const Handle data = AllocateHandle(std::int32_t(text.size()) + 4);
        const std::uint32_t length = std::uint32_t(text.size());
        std::memcpy(DerefHandle(data), text.data(), text.size());
        std::memcpy(DerefHandleAs<std::uint8_t>(data) + text.size(), &length, 4);
        ClearItems();
        auto* box = static_cast<PictureBoxRecord*>(AllocItemRecord(kItemPictureBox, true));
        ASSERT_NE(box, nullptr);
        box->kind = kItemPictureBox;
        box->shape = kShapeRectangle;
        box->geometry.box = {Pt(10), Pt(10), Pt(60), Pt(60)};
        box->flags |= kTransparentBackground;
        box->content = data;
        const Handle record = AllocateHandle(sizeof(PictureFileRecordHead) + 1);
        std::memset(DerefHandle(record), 0, sizeof(PictureFileRecordHead) + 1);
        const std::uint32_t type = MakeFourCharCode("EPSF");
        const std::uint16_t kept = kPictureRecordKeptInDocument;
        std::memcpy(DerefHandle(record), &type, 4);
        std::memcpy(DerefHandleAs<std::uint8_t>(record) + 4, &kept, 2);
        box->pictureRecord = record;
        RelinkItemAfter(box, GetSpreadByIndex(1));
        EXPECT_EQ(PlateUsageFlags(Survey(false, false, true)), c.flags);
        EXPECT_FALSE(IsPageBlank(1));
        box->content = kNoHandle;
        box->pictureRecord = kNoHandle;
        FreeHandle(record);
        FreeHandle(data);
    }
}

// The Collect for Output report of a small document read back from its
// file: the version tag first, sections in order with their texts, one CR a
// paragraph, the empty pictures section, the saved-by versions, the version
// tables, module text at its point, the buffer's flushes (also of pieces
// larger than the buffer) and the colour plates' grouping.
#include "print/collect_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "callbacks/callback_registry.h"
#include "colour/colour_entries.h"
#include "colour/colour_tagged.h"
#include "colour/item_trap.h"
#include "colour/trap_record_copy.h"
#include "files/document/required_modules.h"
#include "files/document_saving.h"
#include "model/page_numbering.h"
#include "model/document.h"
#include "platform/file_manager.h"
#include "model/spread.h"
#include "model/text_records.h"
#include "text/style_records.h"
#include "pictures/picture_box.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "print/collect_output.h"
#include "tests/model/model_fixture.h"
#include "text/text_formats.h"
#include "text/story.h"
#include "typography/font_lists.h"
#include "typography/style_tables.h"
#include "tests/program_resources.h"
#include "tests/pictures/tiff_builder.h"
#include "ui/alert_answers.h"
#include "ui/application_preferences.h"

namespace {

namespace fs = std::filesystem;

class CollectReport : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_GE(NewDocument(false), 0);
        ASSERT_NE(AppendDocumentSpread(), nullptr);
        ASSERT_NE(AppendDocumentSpread(), nullptr);  // three pages
        path_ = fs::path(VENNAR_TEST_OUTPUT_DIR) / ("collect_report_" + std::to_string(getpid()) + ".vtg");
        fs::remove(path_);
    }
    void TearDown() override {
        fs::remove(path_);
        ModelTest::TearDown();
    }
    std::string Write(std::uint16_t options) {
        std::ofstream(path_, std::ios::binary).flush();
        std::int16_t file = 0;
        EXPECT_EQ(OpenFileReference(0, 0, path_.c_str(), kPermissionReadWrite, &file), kFileOk);
        SetReportFile(file);
        SetReportDestination("/out");
        result_ = CollectReportWrite(options);
        CloseFileReference(file);
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void SetVersions(const std::vector<std::uint8_t>& bytes) {
        DisposeHandleAndClear(&CurrentDocument->spareList);
        CurrentDocument->spareList = AllocateHandle(static_cast<std::int32_t>(bytes.size()));
        std::memcpy(DerefHandle(CurrentDocument->spareList), bytes.data(), bytes.size());
    }
    static std::vector<std::string> Paragraphs(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t at = 0;
        for (std::size_t cr; (cr = text.find('\r', at)) != std::string::npos; at = cr + 1)
            lines.push_back(text.substr(at, cr - at));
        return lines;
    }
    fs::path path_;
    std::int16_t result_ = -1;
};

std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return i;
    return std::string::npos;
}

TEST_F(CollectReport, SectionsInOrderWithTheirTexts) {
    SetVersions({0, 0, 40, 0, 0, 0, 56, 0});  // two old-style entries: 3.00, 3.10
    const ColorId red = AddNewColor(CurrentDocument->colorList);
    ASSERT_EQ(SetColorName(CurrentDocument->colorList, red, 0, "Spot Red"), 1);
    const std::string text = Write(kCollectReportOptions);
    EXPECT_EQ(result_, 0);
    ASSERT_EQ(text.rfind("<v1.60><e1>\r", 0), 0u);
    EXPECT_EQ(text.find('\n'), std::string::npos) << "paragraphs end in a lone CR";
    EXPECT_EQ(text.back(), '\r');
    const std::vector<std::string> lines = Paragraphs(text);
    const std::size_t document = IndexOf(lines, "@header:DOCUMENT");
    const std::size_t graphics = IndexOf(lines, "@header:GRAPHICS");
    const std::size_t paragraphs = IndexOf(lines, "@header:PARAGRAPH STYLE SHEETS");
    const std::size_t characters = IndexOf(lines, "@header:CHARACTER STYLE SHEETS");
    const std::size_t hjs = IndexOf(lines, "@header:H&Js");
    const std::size_t colours = IndexOf(lines, "@header:COLORS");
    ASSERT_NE(colours, std::string::npos);
    EXPECT_LT(document, graphics);
    EXPECT_LT(graphics, paragraphs);
    EXPECT_LT(paragraphs, characters);
    EXPECT_LT(characters, hjs);
    EXPECT_LT(hjs, colours);
    EXPECT_EQ(lines[document + 2], "Destination Pathname:\t/out");
    EXPECT_EQ(lines[paragraphs - 1], "") << "an empty paragraph before each section";
    // No text: the fonts' style paragraph is ended by the next section's return.
    EXPECT_EQ(lines[graphics - 1], "@doc fonts:");
    // Without pictures: no title lines, the items style with None.
    EXPECT_EQ(lines[graphics + 1], "@picture items:\tNone");
    EXPECT_NE(IndexOf(lines, "Most recently saved version: 3.10"), std::string::npos);
    const std::size_t savedBy =
        IndexOf(lines, "Document has been saved by the following versions of ZovakVennar Tessoran:");
    ASSERT_NE(savedBy, std::string::npos);
    EXPECT_EQ(lines[savedBy + 1], "\tNone") << "the last entry is old-style";
    EXPECT_EQ(lines[savedBy + 2], "Total Pages: 3");
    EXPECT_EQ(lines[paragraphs + 1], "@style sheet:\tNormal");
    EXPECT_EQ(lines[hjs + 1], "@h and j:\tStandard");
    EXPECT_EQ(lines[colours + 1].rfind("@color info:", 0), 0u);
    EXPECT_TRUE(IndexOf(lines, "Spot Red") != std::string::npos || lines[colours + 1] == "@color info:Spot Red");
}

TEST_F(CollectReport, VersionStampsListEveryEntry) {
    SetVersions({0, 0, 38, 0, 4, 0x12, 0x81, 3});
    const std::vector<std::string> lines = Paragraphs(Write(kReportDocumentInfo));
    const std::size_t savedBy =
        IndexOf(lines, "Document has been saved by the following versions of ZovakVennar Tessoran:");
    ASSERT_NE(savedBy, std::string::npos);
    EXPECT_EQ(lines[savedBy + 1], "\t2.10-2.12");
    EXPECT_EQ(lines[savedBy + 2], "\t4.12r3 Windows format");
    EXPECT_EQ(IndexOf(lines, "@header:GRAPHICS"), std::string::npos) << "only the sections asked for";
}

// Two files named a.tif in different folders: the second is registered
// under its whole path with "_" for every "/", and the report names it so;
// its link points at the new name until the collect restores it.
TEST_F(CollectReport, TheSecondPictureOfANameIsListedUnderItsNewName) {
    const fs::path folder = path_.parent_path() / ("collect_pictures_" + std::to_string(getpid()));
    fs::create_directories(folder / "one");
    fs::create_directories(folder / "two");
    std::vector<PictureBoxRecord*> boxes;
    for (const char* sub : {"one", "two"}) {
        const fs::path file = folder / sub / "a.tif";
        std::ofstream(file, std::ios::binary) << "II*";
        const FixedRect rect{Pt(100), Pt(100), Pt(200), Pt(200)};
        PictureBoxRecord* box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, rect));
        ASSERT_NE(box, nullptr);
        PictureFileRecordHead head{};
        head.fileType = MakeFourCharCode("TIFF");
        box->pictureRecord = NewPictureFileRecord(head, file.c_str());
        boxes.push_back(box);
    }
    ClearCollectedPictures();
    CollectState() = 0;
    SetReportPictureRegistrar([](PictureBoxRecord* box) {
        const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
        AddCollectedPicture(box, head.volume, GetPictureFileRecordPath(box->pictureRecord), head.fileType, head.directory);
    });
    const std::vector<std::string> lines = Paragraphs(Write(kReportPictures));
    SetReportPictureRegistrar(nullptr);
    ASSERT_EQ(CountCollectedPictures(), 2);
    CollectedPicture first, second;
    ASSERT_TRUE(GetCollectedPicture(0, &first));
    ASSERT_TRUE(GetCollectedPicture(1, &second));
    EXPECT_EQ(first.newName, 0);
    EXPECT_EQ(first.destination, "a.tif");
    EXPECT_EQ(second.newName, 1);
    EXPECT_EQ(second.source, "a.tif");
    std::string renamed = second.folderPath + "/a.tif";
    std::replace(renamed.begin(), renamed.end(), '/', '_');
    EXPECT_EQ(second.destination, renamed);
    EXPECT_TRUE(CollectState() & kCollectRenamed);
    EXPECT_NE(IndexOf(lines, first.folderPath + "/a.tif"), std::string::npos);
    EXPECT_NE(IndexOf(lines, second.folderPath + "/" + renamed), std::string::npos) << "listed under its new name";
    EXPECT_EQ(std::string(GetPictureFileRecordPath(second.item->pictureRecord)), second.folderPath + "/" + renamed);
    EXPECT_NE(first.folderPath, second.folderPath);
    ClearCollectedPictures();
    CollectState() = 0;
    fs::remove_all(folder);
}

ColorId NamedColour(const char* name) {
    const ColorId id = AddNewColor(CurrentDocument->colorList);
    SetColorName(CurrentDocument->colorList, id, 0, name);
    return id;
}

void Specify(ColorId object, ColorId background, TrapValue value) {
    const Handle list = CurrentDocument->colorList;
    const std::uint16_t record = AddColorTaggedRecord(list, kColorCreatorProgram, kTrapSpecType, 2);
    ASSERT_NE(record, 0);
    ASSERT_EQ(SetTaggedRecordItem(list, record, 0, object, 0), 0);
    ASSERT_EQ(SetTaggedRecordItem(list, record, 1, background, 0), 0);
    const TrapSpecData data{object, background, kTrapIndeterminate, value, 0};
    ASSERT_EQ(SetTaggedRecordData(list, record, sizeof data, &data), 1);
}

// Places a box on the spread's first page, the rectangle taken from the
// page's top-left corner.
ItemRecord* BoxOnPage(std::int16_t spreadIndex, std::uint8_t kind, double top, double left, double bottom,
                      double right) {
    SpreadRecord* spread = GetSpreadByIndex(spreadIndex);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    return AddBox(spread, kind,
                  {page.top + Pt(top), page.left + Pt(left), page.top + Pt(bottom), page.left + Pt(right)});
}

// A rotated picture on the second page and coloured boxes: the picture's
// data line names its page and placement from the page's corner, pages 2
// and 3 (one set of plates) share a line, and a colour with custom traps
// against two colours gets one heading, its knockouts a line of their own.
TEST_F(CollectReport, PicturesPlatesAndTrapsOfAPagedDocument) {
    const ColorId red = NamedColour("Red Ink"), blue = NamedColour("Blue Ink");
    const fs::path picture = path_.parent_path() / ("collect_plates_" + std::to_string(getpid()) + ".tif");
    std::ofstream(picture, std::ios::binary) << "II*";
    PictureBoxRecord* box = AsPictureBox(BoxOnPage(2, kItemPictureBox, 72, 144, 144, 216));
    ASSERT_NE(box, nullptr);
    PictureFileRecordHead head{};
    head.fileType = MakeFourCharCode("TIFF");
    box->pictureRecord = NewPictureFileRecord(head, picture.c_str());
    box->angle = 30 << 16;
    const auto paint = [](ItemRecord* item, ColorId colour) {
        item->flags &= static_cast<std::uint16_t>(~1u);
        item->backgroundColor = colour;
        item->backgroundShade = kFixedOne;
    };
    paint(BoxOnPage(1, kItemPlain, 300, 300, 400, 400), blue);
    paint(BoxOnPage(2, kItemPlain, 300, 300, 400, 400), red);
    paint(BoxOnPage(3, kItemPlain, 300, 300, 400, 400), red);
    box->backgroundColor = red;
    Specify(red, blue, -Pt(1));
    Specify(red, kColorBlack, Pt(2));
    Specify(red, kColorCyan, 0);
    // The report names pages as their sections do, whatever the display flag.
    SetPageNumberDisplayFlag(true);
    const std::vector<std::string> lines = Paragraphs(Write(kCollectReportOptions));
    EXPECT_TRUE(GetPageNumberDisplayFlag()) << "restored";
    EXPECT_EQ(GetPageNumberText(2), "+2");
    SetPageNumberDisplayFlag(false);
    fs::remove(picture);
    const std::size_t path = IndexOf(lines, picture.string());
    ASSERT_NE(path, std::string::npos);
    const std::string& data = lines[path + 1];
    EXPECT_EQ(data.rfind("TIFF\t2\t0K\t30", 0), 0u) << data;
    const std::string tail = "\t100%\t100%\t1\"\t2\"";
    ASSERT_GE(data.size(), tail.size());
    EXPECT_EQ(data.substr(data.size() - tail.size()), tail) << "edges from the page's top-left corner";
    EXPECT_EQ(std::count(data.begin(), data.end(), '\t'), 9) << "no resolution columns for a picture without pixels";

    const std::size_t trap = IndexOf(lines, "@trap color:Red Ink");
    ASSERT_NE(trap, std::string::npos);
    EXPECT_EQ(lines[trap + 1], "@trapping:Spreads: Black by 2 pt.");
    EXPECT_EQ(lines[trap + 2], "Chokes: Blue Ink by 1 pt.");
    EXPECT_EQ(lines[trap + 3], "Knockout: Cyan");
    std::size_t headings = 0;
    for (const std::string& l : lines) headings += l.rfind("@trap color:", 0) == 0;
    EXPECT_EQ(headings, 1u);
    EXPECT_NE(IndexOf(lines, "Trapping Method: Absolute"), std::string::npos);

    const std::size_t plates = IndexOf(lines, "@header:COLOR PLATES");
    ASSERT_NE(plates, std::string::npos);
    ASSERT_EQ(lines.size(), plates + 3);
    EXPECT_EQ(lines[plates + 1], "@color plate:1: Blue Ink");
    EXPECT_EQ(lines[plates + 2], "2...3: Red Ink");
}

// The resolution and colour kind of a raster picture come from its file:
// bilevel, grey, palette, RGB and CMYK files, each with its own resolution.
TEST_F(CollectReport, ARasterPictureShowsItsFilesResolutionAndColourKind) {
    const struct {
        std::uint32_t photometric, samples, bits, dpi;
        const char* expected;
    } cases[] = {{0, 1, 1, 300, "300\tB&W"},
                 {1, 1, 8, 150, "150\tGray"},
                 {3, 1, 8, 96, "96\t"},
                 {2, 3, 8, 72, "72\tRGB"},
                 {5, 4, 8, 200, "200\tCMYK"}};
    std::vector<std::pair<fs::path, std::string>> expected;
    int n = 0;
    for (const auto& c : cases) {
        const fs::path file = path_.parent_path() / ("collect_kind_" + std::to_string(getpid()) + "_" +
                                                     std::to_string(n++) + ".tif");
        TiffBuilder b;
        const std::uint32_t w = 8, h = 8, rowBytes = c.bits == 1 ? 1 : w * c.samples;
        b.Long(256, w).Long(257, h).Short(259, 1).Short(262, c.photometric).Short(277, c.samples);
        b.Add(258, 3, std::vector<std::uint32_t>(c.samples, c.bits));
        if (c.photometric == 3) b.Add(320, 3, std::vector<std::uint32_t>(3 * 256, 0));
        b.Long(278, h).Long(273, 4096).Long(279, rowBytes * h);
        b.Add(282, 5, {c.dpi, 1}).Add(283, 5, {c.dpi, 1}).Short(296, 2);
        b.Data(4096, std::vector<std::uint8_t>(rowBytes * h, 0x55));
        const std::vector<std::uint8_t> bytes = b.Build();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        PictureBoxRecord* box = AsPictureBox(BoxOnPage(2, kItemPictureBox, 72, 144, 144, 216));
        ASSERT_NE(box, nullptr);
        PictureFileRecordHead head{};
        head.fileType = MakeFourCharCode("TIFF");
        box->pictureRecord = NewPictureFileRecord(head, file.c_str());
        box->pictureContentType = 5;  // placed as direct colour
        expected.emplace_back(file, c.expected);
    }
    const std::vector<std::string> lines = Paragraphs(Write(kCollectReportOptions));
    for (const auto& [file, kind] : expected) {
        fs::remove(file);
        const std::size_t at = IndexOf(lines, file.string());
        ASSERT_NE(at, std::string::npos) << file;
        ASSERT_LT(at + 2, lines.size());
        EXPECT_EQ(lines[at + 1], "\t (Modified)") << "no date was recorded";
        const std::string& data = lines[at + 2];
        const std::string tail = "\t" + kind;
        ASSERT_GE(data.size(), tail.size()) << data;
        EXPECT_EQ(data.substr(data.size() - tail.size()), tail) << data;
        EXPECT_EQ(std::count(data.begin(), data.end(), '\t'), 11) << data;
    }
}

// A saved document collected into another folder: the document, both
// a.tif files (the second under its new name, its link restored), the EPS
// file and the DCS plate file found beside it are copied; a plate the EPS
// file names outside its folder is listed as missing and not copied.
TEST_F(CollectReport, CollectingCopiesTheDocumentPicturesAndPlateFilesFoundBesideThem) {
    const fs::path root = path_.parent_path() / ("collect_folder_" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char* sub : {"job/one", "job/two", "out"}) fs::create_directories(root / sub);
    std::ofstream(root / "job/one/a.tif", std::ios::binary) << "II*one";
    std::ofstream(root / "job/two/a.tif", std::ios::binary) << "II*two";
    std::ofstream(root / "job/one/pic.C", std::ios::binary) << "cyan plate";
    std::ofstream(root / "job/outside.M", std::ios::binary) << "not the picture's";
    // The file names the second plate by a full path outside its folder.
    std::ofstream(root / "job/one/pic.eps", std::ios::binary)
        << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%DocumentFonts: Helvetica Times-Roman\n"
           "%%CyanPlate: pic.C\n%%MagentaPlate: "
        << (root / "job/outside.M").string() << "\n%%EndComments\n0 0 moveto\n%%Trailer\n%%EOF\n";
    std::vector<PictureBoxRecord*> boxes;
    const std::pair<const char*, FourCharCode> pictures[] = {{"job/one/a.tif", MakeFourCharCode("TIFF")},
                                                             {"job/two/a.tif", MakeFourCharCode("TIFF")},
                                                             {"job/one/pic.eps", MakeFourCharCode("EPSF")}};
    for (const auto& [file, type] : pictures) {
        PictureBoxRecord* box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(100), Pt(100), Pt(200), Pt(200)}));
        ASSERT_NE(box, nullptr);
        PictureFileRecordHead head{};
        head.fileType = type;
        box->pictureRecord = NewPictureFileRecord(head, (root / file).c_str());
        boxes.push_back(box);
    }
    ASSERT_EQ(SaveDocumentToPath((root / "job/story.zvd").string()), 0);
    CollectState() = 0;
    const std::int16_t result = CollectIntoFolder((root / "out/story.vtg").string(), kCollectReportOptions);
    EXPECT_EQ(result, 0);
    const fs::path out = root / "out";
    EXPECT_TRUE(fs::exists(out / "story.zvd"));
    EXPECT_TRUE(fs::exists(out / "a.tif"));
    // The front-most box (the last added) is registered first.
    std::string renamed = (root / "job/one/a.tif").string();
    std::replace(renamed.begin(), renamed.end(), '/', '_');
    EXPECT_TRUE(fs::exists(out / renamed)) << renamed;
    EXPECT_TRUE(fs::exists(out / "pic.eps"));
    EXPECT_TRUE(fs::exists(out / "pic.C")) << "the plate file beside the picture";
    EXPECT_FALSE(fs::exists(out / "outside.M")) << "a plate outside the picture's folder is never read";
    EXPECT_EQ(std::string(GetPictureFileRecordPath(boxes[0]->pictureRecord)), (root / "job/one/a.tif").string())
        << "the link points at the source again";
    std::ifstream in(out / "story.vtg", std::ios::binary);
    const std::vector<std::string> lines = Paragraphs(std::string(std::istreambuf_iterator<char>(in), {}));
    const std::size_t fonts = IndexOf(lines, "@header:PICTURE FONTS");
    ASSERT_NE(fonts, std::string::npos);
    EXPECT_EQ(lines[fonts + 1], "@pic fonts title:Picture\tExternal Name\t");
    EXPECT_EQ(lines[fonts + 2], "@pic fonts:pic.eps\tHelvetica; Times-Roman") << "only the EPS picture, once";
    const std::size_t eps = IndexOf(lines, (root / "job/one/pic.eps").string());
    ASSERT_NE(eps, std::string::npos);
    ASSERT_LT(eps + 5, lines.size());
    EXPECT_EQ(lines[eps + 1], "\t (Modified)") << "no date was recorded for it";
    EXPECT_EQ(lines[eps + 2].rfind("EPSF\t", 0), 0u);
    EXPECT_EQ(lines[eps + 3], "\tMagenta plate filename: outside.M\t (Missing)");
    EXPECT_EQ(lines[eps + 4], "\tCyan plate filename: pic.C");
    EXPECT_EQ(lines[eps + 5], "\tMagenta plate filename: outside.M");
    CollectState() = 0;
    fs::remove_all(root);
}

// A disk that fills up at any point of a collect into a folder that holds
// an older copy of the picture: that copy stays whole (or is replaced
// whole), nothing half-written or temporary is left, and once the disk has
// room the collect succeeds.
TEST_F(CollectReport, AFullDiskNeverLeavesAPartOrLosesTheOlderCopy) {
    const fs::path root = path_.parent_path() / ("collect_full_" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char* sub : {"job", "out"}) fs::create_directories(root / sub);
    const std::string picture(300 * 1024, 'p');  // more than one buffer of the copy
    std::ofstream(root / "job/a.tif", std::ios::binary) << picture;
    PictureBoxRecord* box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(100), Pt(100), Pt(200), Pt(200)}));
    ASSERT_NE(box, nullptr);
    PictureFileRecordHead head{};
    head.fileType = MakeFourCharCode("TIFF");
    box->pictureRecord = NewPictureFileRecord(head, (root / "job/a.tif").c_str());
    ASSERT_EQ(SaveDocumentToPath((root / "job/story.zvd").string()), 0);
    const AlertAnswerHook previous = SetAlertAnswerHook([](const AlertQuestion&) -> std::int16_t { return 1; });
    const fs::path out = root / "out";
    std::int16_t result = -1;
    int failAt = 0;
    for (; failAt < 200 && result != 0; ++failAt) {
        std::ofstream(out / "a.tif", std::ios::binary) << "older copy";
        CollectState() = 0;
        FailFileTransfersAfter(failAt, 100000, ENOSPC);
        result = CollectIntoFolder((out / "story.vtg").string(), kCollectReportOptions);
        FailFileTransfersAfter(0, 0, 0);
        std::ifstream in(out / "a.tif", std::ios::binary);
        const std::string kept(std::istreambuf_iterator<char>(in), {});
        EXPECT_TRUE(kept == "older copy" || kept == picture) << "at " << failAt << ": " << kept.size() << " bytes";
        for (const auto& entry : fs::directory_iterator(out))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path() << " at " << failAt;
    }
    SetAlertAnswerHook(previous);
    EXPECT_EQ(result, 0);
    EXPECT_GT(failAt, 3) << "the disk filled up at several points";
    CollectState() = 0;
    fs::remove_all(root);
}

// The full descriptions: every entry after an empty paragraph with its
// name line, the lines indented by their level, the character styles joined
// by "+" in their fixed order, incremental leading with its "+", and the
// space values (kept as differences from 100 %) shown as percentages.
TEST_F(CollectReport, FullDescriptionsOfStyleSheetsAndHjs) {
    char name[kStyleNameBytes] = {};
    std::int16_t index = 0;
    auto* paragraph = reinterpret_cast<ParaStyleRecord*>(
        LookupStyleSheetOfKind(CurrentDocument->paragraphStyles, true, name, &index, kLookupByIndex));
    ASSERT_NE(paragraph, nullptr);
    paragraph->paragraph.flags |= kParaIncrementalLeading | kParaKeepWithNext;
    paragraph->paragraph.leading = Pt(2);
    paragraph->paragraph.alignment = 3;
    index = 0;
    auto* character = reinterpret_cast<CharStyleRecord*>(
        LookupStyleSheetOfKind(CurrentDocument->characterStyles, false, name, &index, kLookupByIndex));
    ASSERT_NE(character, nullptr);
    character->attributes.style = kStyleSuperior | kStyleBold | kStyleSmallCaps;
    const std::vector<std::string> lines =
        Paragraphs(Write(kReportStyleSheets | kReportStyleSheetsFull | kReportHjs | kReportHjsFull));
    const std::size_t para = IndexOf(lines, "@style sheet:Name: Normal");
    ASSERT_NE(para, std::string::npos);
    EXPECT_EQ(lines[para - 1], "");
    EXPECT_EQ(lines[para + 1], "\tFormats");
    const std::string& leading = lines[para + 3];
    EXPECT_EQ(leading.rfind("\t\tLeft Indent: ", 0), 0u) << leading;
    EXPECT_NE(leading.find("\tLeading: +"), std::string::npos) << leading;
    EXPECT_EQ(lines[para + 6], "\t\t\tKeep with Next \xB6") << "an empty first column before the second";
    EXPECT_EQ(lines[para + 7], "\t\tAlignment: Justified");
    EXPECT_EQ(lines[para + 8], "\t\tH & J: Standard");
    EXPECT_EQ(lines[para + 9], "") << "a paragraph sheet's entry ends with its formats, rules and tabs";
    const std::size_t characters = IndexOf(lines, "@header:CHARACTER STYLE SHEETS");
    ASSERT_NE(characters, std::string::npos);
    EXPECT_GT(IndexOf(lines, "\tCharacter"), characters);
    EXPECT_GT(IndexOf(lines, "\t\tStyle: Bold+Small Caps+Superior"), characters);

    const std::size_t hj = IndexOf(lines, "@h and j:Name: Standard");
    ASSERT_NE(hj, std::string::npos);
    const std::vector<std::string> expected = {
        "\tAuto Hyphenation: On", "\t\tSmallest Word: 6", "\t\tMinimum Before: 3", "\t\tMinimum After: 2",
        "\t\tHyphens in a Row: infinite"};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[hj + 1 + i], expected[i]);
    EXPECT_NE(IndexOf(lines, "\tJustification Method"), std::string::npos);
    EXPECT_NE(IndexOf(lines, "\t\tSpace - Min.: 85%\tOpt.: 110%\tMax.: 250%"), std::string::npos);
    EXPECT_NE(IndexOf(lines, "\t\tChar. - Min.: 0%\tOpt.: 0%\tMax.: 4%"), std::string::npos);
}

// Fonts the system lacks: one the document's font name table knows gives
// its stored name and the stored PostScript name of the style used, one it
// does not know "unknown" in both fields; neither has a printer font.
TEST_F(CollectReport, DocumentFontsTheSystemLacksComeFromTheDocumentsTable) {
    TextBoxRecord* box = AddStoryBox(GetSpreadByIndex(1), {Pt(100), Pt(100), Pt(200), Pt(300)});
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(InsertStoryBytes(box->content, 0, "Hello world", 11), 0);
    const auto setRun = [&](std::int32_t start, std::int32_t end, std::int16_t font, std::uint16_t style) {
        std::int32_t index = 0, runStart = 0;
        const std::int32_t format = FindCharRunAt(box->content, start, &index, &runStart, true);
        CharFormatRecord record{};
        ASSERT_TRUE(GetCharFormatRecord(CurrentDocumentSlot, format, &record));
        record.attributes.font = font;
        record.attributes.style = style;
        bool added = false;
        const std::int32_t made = FindOrAddCharFormatIn(CurrentDocumentSlot, record, &added);
        ASSERT_GE(made, 0);
        ASSERT_EQ(SetCharRunFormat(box->content, start, end, made), 0);
        ReleaseCharFormatIn(CurrentDocumentSlot, made, false);
    };
    setRun(0, 5, 900, kStyleBold);
    setRun(5, 11, 901, 0);
    for (Handle* h : {&CurrentDocument->fontNameTables[0], &CurrentDocument->fontNameTables[1]}) DisposeHandleAndClear(h);
    CurrentDocument->fontNameTables[0] = NewFontNameList();
    CurrentDocument->fontNameTables[1] = NewFontFaceList();
    FontNameEntry entry;
    entry.id = 900;
    std::strcpy(entry.familyName, "Gone Sans");
    std::strcpy(entry.postScriptName, "GoneSans");
    FontFaceRecord face;
    std::strcpy(face.faceNames[0], "GoneSans-Bold");
    ASSERT_EQ(AppendFontFaceEntry(CurrentDocument->fontNameTables[0], CurrentDocument->fontNameTables[1], entry, face), 0);
    SetFontListCount(CurrentDocument->fontNameTables[0], 1);
    const std::vector<std::string> lines = Paragraphs(Write(kReportFonts));
    const std::size_t title = IndexOf(lines, "@doc fonts title:External Name\tInternal Name\tPrinter Font Filename");
    ASSERT_NE(title, std::string::npos);
    ASSERT_LT(title + 2, lines.size());
    EXPECT_EQ(lines[title + 1], "@doc fonts:<\\<><B>Gone Sans\tGoneSans-Bold\tPrinter font not installed.");
    EXPECT_EQ(lines[title + 2], "<\\<><P>unknown\tunknown\tPrinter font not installed.");
}

TEST(CollectReportTables, DocVersionNameAndFormatVersionStamp) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    const std::pair<std::uint16_t, const char*> names[] = {
        {1, "1.11"},  {32, "1.11"},      {2, "2.00"},  {33, "2.00"}, {37, "2.00"}, {3, "2.10-2.12"},
        {38, "2.10-2.12"}, {4, "3.00"}, {39, "3.00"}, {54, "3.00"}, {5, "3.10"}, {55, "3.10"},
        {900, "3.10"}, {0, "?.??"},     {6, "?.??"},  {31, "?.??"}};
    for (const auto& [code, text] : names) EXPECT_EQ(DocVersionName(code), text) << code;
    struct Stamp {
        std::uint8_t bytes[4];
        const char* text;
    };
    const Stamp stamps[] = {{{3, 0x32, 0x21, 1}, "3.32d1 Windows format"}, {{4, 0x05, 0x42, 0}, "4.05a0 Macintosh format"},
                            {{1, 0x10, 0x60, 12}, "1.10b12 "},              {{2, 0x00, 0x70, 0}, "2.00G0 "},
                            {{5, 0x01, 0x81, 255}, "5.01r255 Windows format"}, {{6, 0x00, 0x10, 1}, "6.00?1 "}};
    for (const Stamp& s : stamps) EXPECT_EQ(FormatVersionStamp(s.bytes), s.text);
}

// A module's text at point 3, once, between document information and the
// pictures; one at point 9, after the last flush, still reaches the file.
std::uint32_t ModuleText(void* record) {
    auto* r = static_cast<ModuleReportTextRecord*>(record);
    static int asked[10] = {};
    if ((r->point == 3 || r->point == 9) && asked[r->point]++ == 0) {
        r->taken = 1;
        r->text = r->point == 3 ? "MODULE TEXT\r" : "LAST WORD\r";
    }
    return 0;
}

ModuleRecord gModules[2] = {};
std::int16_t TableCount() { return 2; }
ModuleRecord* TableRecord(std::int16_t i) { return i >= 0 && i < 2 ? &gModules[i] : nullptr; }

TEST_F(CollectReport, AModuleTextAtPointThreeIsWrittenOnce) {
    for (ModuleRecord& m : gModules) m = ModuleRecord{};
    gModules[1].order = 200;
    gModules[1].kind = kModuleKindCurrent;
    ModuleTableHooks hooks;
    hooks.moduleCount = TableCount;
    hooks.moduleRecord = TableRecord;
    SetModuleTableHooks(hooks);
    ASSERT_TRUE(CreateCallbackRegistry());
    SetCurrentModuleIndex(1);
    std::uint16_t tag = 0;
    ASSERT_EQ(RegisterCallback(kCallbackModuleReportText, ModuleText, kSubscriptionActive, 200, &tag), 0u);
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    const std::vector<std::string> lines = Paragraphs(Write(kCollectReportOptions));
    DisposeCallbackRegistry();
    SetModuleTableHooks({});
    // Without text the fonts section ends in its style's empty paragraph,
    // which the module's text completes.
    const std::size_t module = IndexOf(lines, "@doc fonts:MODULE TEXT");
    ASSERT_NE(module, std::string::npos);
    EXPECT_LT(IndexOf(lines, "@header:DOCUMENT"), module);
    EXPECT_EQ(lines[module + 2], "@header:GRAPHICS");
    std::size_t count = 0;
    for (const std::string& l : lines) count += l.find("MODULE TEXT") != std::string::npos;
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(lines.back(), "LAST WORD");
}

// A module resource file holding, when id is not 0, a VSLT resource of
// that id and name.
std::int16_t ModuleResourceFile(const fs::path& path, std::int16_t id, const char* name) {
    fs::remove(path);
    EXPECT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
    std::int16_t reference = 0;
    EXPECT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &reference), kResourceOk);
    if (id != 0) {
        Handle data = kNoHandle;
        const std::uint8_t bytes[4] = {0, 1, 0, 0};
        EXPECT_EQ(CopyBytesToNewHandle(bytes, &data, 4), 0);
        AddResource(data, MakeFourCharCode("VSLT"), id, name);
        EXPECT_EQ(GetResourceError(), kResourceOk);
    }
    return reference;
}

ModuleRecord gListed[6] = {};
std::int16_t ListedCount() { return 6; }
ModuleRecord* ListedRecord(std::int16_t i) { return i >= 0 && i < 6 ? &gListed[i] : nullptr; }
std::string ListedPath(std::int16_t i) { return "/modules/slot" + std::to_string(i) + ".vxt"; }

bool gDisplayFlagAtPointThree = true;
std::uint32_t NoteDisplayFlag(void* record) {
    if (static_cast<ModuleReportTextRecord*>(record)->point == 3) gDisplayFlagAtPointThree = GetPageNumberDisplayFlag();
    return 0;
}

// The document information names the modules the document needs from its
// list and every loaded module with a resource file by its VSLT name; the
// page-number display flag is off while the report is written.
TEST_F(CollectReport, RequiredAndActiveModulesAreListedByName) {
    const std::int16_t program = GetCurrentResourceFile();
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / ("collect_modules_" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (ModuleRecord& m : gListed) m = ModuleRecord{};
    const std::int16_t withFour = ModuleResourceFile(folder / "four", 4, "Kern Tool");
    const std::int16_t withTwelve = ModuleResourceFile(folder / "twelve", 12, "Shadow Maker");
    const std::int16_t withNone = ModuleResourceFile(folder / "none", 0, nullptr);
    const std::int16_t unnamed = ModuleResourceFile(folder / "unnamed", 4, "");
    SetCurrentResourceFile(program);
    const struct {
        std::uint16_t order;
        std::uint16_t file;
    } slots[] = {{0, 0},
                 {200, static_cast<std::uint16_t>(withFour)},
                 {201, static_cast<std::uint16_t>(withTwelve)},
                 {202, static_cast<std::uint16_t>(withNone)},
                 {203, kNoResourceFile},                        // no resource file: not listed
                 {204, static_cast<std::uint16_t>(unnamed)}};
    for (std::size_t i = 0; i < 6; ++i) {
        gListed[i].order = slots[i].order;
        gListed[i].resourceFile = slots[i].file;
        gListed[i].kind = kModuleKindCurrent;
    }
    ModuleTableHooks hooks;
    hooks.moduleCount = ListedCount;
    hooks.moduleRecord = ListedRecord;
    hooks.modulePath = ListedPath;
    SetModuleTableHooks(hooks);
    ASSERT_TRUE(CreateCallbackRegistry());
    SetCurrentModuleIndex(1);
    std::uint16_t tag = 0;
    ASSERT_EQ(RegisterCallback(kCallbackModuleReportText, NoteDisplayFlag, kSubscriptionActive, 200, &tag), 0u);
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));

    std::vector<std::string> lines = Paragraphs(Write(kCollectReportOptions));
    const std::size_t required = IndexOf(lines, "@header:Required Vennmods: ");
    ASSERT_NE(required, std::string::npos);
    EXPECT_EQ(lines[required + 1], "@VT info:\tNone") << "a document without the list";

    ASSERT_TRUE(AddRequiredModule(MakeFourCharCode("KERN"), 1, 2, "Kern Tool"));
    ASSERT_TRUE(AddRequiredModule(MakeFourCharCode("TBLS"), 1, 0, "Tables"));
    SetPageNumberDisplayFlag(true);
    gDisplayFlagAtPointThree = true;
    lines = Paragraphs(Write(kCollectReportOptions));
    EXPECT_EQ(GetCurrentResourceFile(), program) << "the modules' files are looked into and left";
    DisposeCallbackRegistry();
    SetModuleTableHooks({});
    EXPECT_FALSE(gDisplayFlagAtPointThree) << "cleared while the report is written";
    EXPECT_TRUE(GetPageNumberDisplayFlag()) << "and restored at its end";
    SetPageNumberDisplayFlag(false);
    for (const std::int16_t file : {withFour, withTwelve, withNone, unnamed}) CloseResourceFile(file);
    SetCurrentResourceFile(program);
    fs::remove_all(folder);

    const std::size_t at = IndexOf(lines, "@header:Required Vennmods: ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(lines[at + 1], "@VT info:\tKern Tool; \tTables");
    EXPECT_EQ(lines[at + 2], "@header:Active Vennmods: ");
    // A module whose VSLT resource has no name, or that has none, is named
    // by its file.
    EXPECT_EQ(lines[at + 3], "@VT info:\tKern Tool; \tShadow Maker; \tslot3; \tslot5");
}

// A piece longer than the buffer is written whole, in its place.
TEST_F(CollectReport, APieceLongerThanTheBufferIsWrittenThrough) {
    const std::string longPath(5000, 'p');
    std::ofstream(path_, std::ios::binary).flush();
    std::int16_t file = 0;
    ASSERT_EQ(OpenFileReference(0, 0, path_.c_str(), kPermissionReadWrite, &file), kFileOk);
    SetReportFile(file);
    // The writer's buffer exists only while a report is written: drive it
    // through the destination line of a document information section.
    SetReportDestination(longPath);
    EXPECT_EQ(CollectReportWrite(kReportDocumentInfo), 0);
    CloseFileReference(file);
    std::ifstream in(path_, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("Destination Pathname:\t" + longPath + "\r"), std::string::npos);
    EXPECT_EQ(text.rfind("<v1.60><e1>\r", 0), 0u);
}

// A transfer that fails part way lost part of the report: the report says
// so even though every transfer after it succeeds.
TEST_F(CollectReport, AWriteThatFailedIsReportedThoughLaterOnesSucceed) {
    for (int failAt = 0; failAt < 2; ++failAt) {  // this small report's two flushes
        FailFileTransfersAfter(failAt, 1, ENOSPC);
        Write(kCollectReportOptions);
        FailFileTransfersAfter(0, 0, 0);
        EXPECT_NE(result_, 0) << failAt;
    }
    Write(kCollectReportOptions);
    EXPECT_EQ(result_, 0) << "the next report starts clean";
}

TEST(CollectReportPlates, ConsecutivePagesWithOneSetShareALine) {
    std::vector<std::uint8_t> cmyk(PlateTableSize(5), 0), spot(PlateTableSize(2400), 0);
    cmyk[1] = cmyk[3] = 1;
    spot[1] = spot[2400] = 1;  // an id past 2,000 has its place
    const std::vector<PagePlates> pages = {{"1", cmyk}, {"2", cmyk}, {"3", spot}, {"4", cmyk}};
    const std::vector<std::string> lines = GroupPlateLines(pages, +[](std::int32_t id) {
        return id == 2400 ? std::string("Spot") : std::string(1, static_cast<char>('A' + id));
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"1...2: D; B", "3: Spot; B", "4: D; B"}));
    EXPECT_EQ(GroupPlateLines({{"1", cmyk}}, nullptr), (std::vector<std::string>{"1: 3; 1"}));
}

// ---- Collect for Output and modules ------------------------------------------

#pragma pack(push, 2)
struct CollectStartingHeard {
    std::uint32_t callbackId, zero;
    std::int32_t folder;
    std::uint16_t* options;
    std::uint8_t taken;
};
struct CollectPictureHeard {
    std::uint32_t callbackId, zero;
    CollectedPicture* picture;
    std::int16_t destination;
    std::uint8_t taken;
    std::uint8_t zero2;
};
#pragma pack(pop)

bool gTakeCommand = false;
std::string gTakePicture;
std::vector<std::string> gHeard;
std::uint16_t gOptionsOffered = 0;
std::uint32_t CollectListener(void* record) {
    const auto id = static_cast<const CallbackHeader*>(record)->callbackId;
    if (id == kCallbackCollectStarting) {
        auto* r = static_cast<CollectStartingHeard*>(record);
        gOptionsOffered = r->options ? *r->options : 0;
        r->taken = gTakeCommand ? 1 : 0;
        gHeard.push_back("115");
    } else if (id == kCallbackCollectPicture) {
        auto* r = static_cast<CollectPictureHeard*>(record);
        gHeard.push_back("116 " + r->picture->destination);
        if (r->picture->destination == gTakePicture) r->taken = 1;
    } else if (id == kCallbackCollectFinished) {
        gHeard.push_back("383");
    }
    return 0;
}

// Modules hear the start (and may take the whole command), every picture
// copied (and may copy it themselves) and the end; a PICT file is copied
// only under its application preference.
TEST_F(CollectReport, ModulesTakeTheCommandOrAPictureAndPictFilesWaitForTheirPreference) {
    const fs::path root = path_.parent_path() / ("collect_modules_" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char* sub : {"job", "out"}) fs::create_directories(root / sub);
    std::ofstream(root / "job/a.tif", std::ios::binary) << "II*a";
    std::ofstream(root / "job/b.tif", std::ios::binary) << "II*b";
    std::ofstream(root / "job/c.pct", std::ios::binary) << std::string(512, '\0') << "pict";
    const std::pair<const char*, FourCharCode> pictures[] = {{"job/c.pct", MakeFourCharCode("PICT")},
                                                             {"job/b.tif", MakeFourCharCode("TIFF")},
                                                             {"job/a.tif", MakeFourCharCode("TIFF")}};
    for (const auto& [file, type] : pictures) {
        PictureBoxRecord* box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(100), Pt(100), Pt(200), Pt(200)}));
        ASSERT_NE(box, nullptr);
        PictureFileRecordHead head{};
        head.fileType = type;
        box->pictureRecord = NewPictureFileRecord(head, (root / file).c_str());
    }
    ASSERT_EQ(SaveDocumentToPath((root / "job/story.zvd").string()), 0);
    const AlertAnswerHook previous = SetAlertAnswerHook([](const AlertQuestion&) -> std::int16_t { return 3; });

    for (ModuleRecord& m : gModules) m = ModuleRecord{};
    gModules[1].order = 200;
    gModules[1].kind = kModuleKindCurrent;
    ModuleTableHooks hooks;
    hooks.moduleCount = TableCount;
    hooks.moduleRecord = TableRecord;
    SetModuleTableHooks(hooks);
    ASSERT_TRUE(CreateCallbackRegistry());
    SetCurrentModuleIndex(1);
    for (const std::int32_t id : {kCallbackCollectStarting, kCallbackCollectPicture, kCallbackCollectFinished}) {
        std::uint16_t tag = 0;
        ASSERT_EQ(RegisterCallback(id, CollectListener, kSubscriptionActive, 200, &tag), 0u);
    }
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    const fs::path out = root / "out";
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    // A module that takes the start has done the command: nothing is asked or written.
    CollectState() = 0;
    gTakeCommand = true;
    gHeard.clear();
    EXPECT_EQ(CollectForOutput(), kCollectNothingDone);
    EXPECT_EQ(gHeard, std::vector<std::string>{"115"});
    EXPECT_EQ(gOptionsOffered, kCollectReportOptions);
    EXPECT_TRUE(files().empty());
    gTakeCommand = false;

    // A module copies a.tif itself; the PICT file waits for its preference.
    const Handle savedPreferences = GetApplicationPreferencesHandle();
    const Handle record = AllocateHandleClear(sizeof(ApplicationPreferences));
    SetApplicationPreferencesHandle(record);
    ApplicationPreferences* preferences = GetApplicationPreferences();
    ASSERT_NE(preferences, nullptr);
    const std::uint16_t flags = preferences->flags26;
    gTakePicture = "a.tif";
    gHeard.clear();
    EXPECT_EQ(CollectIntoFolder((out / "story.vtg").string(), kCollectReportOptions), 0);
    EXPECT_EQ(files(), (std::vector<std::string>{"b.tif", "story.vtg", "story.zvd"}));
    EXPECT_EQ(gHeard, (std::vector<std::string>{"116 a.tif", "116 b.tif", "383"}));

    fs::remove_all(out);
    fs::create_directories(out);
    preferences->flags26 = static_cast<std::uint16_t>(flags | 0x0200);
    gTakePicture.clear();
    gHeard.clear();
    EXPECT_EQ(CollectIntoFolder((out / "story.vtg").string(), kCollectReportOptions), 0);
    SetApplicationPreferencesHandle(savedPreferences);
    FreeHandle(record);
    EXPECT_EQ(files(), (std::vector<std::string>{"a.tif", "b.tif", "c.pct", "story.vtg", "story.zvd"}));
    EXPECT_EQ(gHeard, (std::vector<std::string>{"116 a.tif", "116 b.tif", "116 c.pct", "383"}));

    DisposeCallbackRegistry();
    SetModuleTableHooks({});
    SetAlertAnswerHook(previous);
    CollectState() = 0;
    fs::remove_all(root);
}

// Collected into the document's own folder: no copy of the document, none
// of a picture already there; a picture from elsewhere whose name clashes
// gets its own name, the copy of the document links to that name, and the
// document is saved again with its links restored.
TEST_F(CollectReport, IntoTheDocumentsOwnFolderOnlyWhatIsNotThereIsCopied) {
    const fs::path root = path_.parent_path() / ("collect_own_" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char* sub : {"job", "elsewhere", "out"}) fs::create_directories(root / sub);
    std::ofstream(root / "job/a.tif", std::ios::binary) << "II*here";
    std::ofstream(root / "elsewhere/a.tif", std::ios::binary) << "II*there";
    std::vector<PictureBoxRecord*> boxes;
    for (const char* file : {"elsewhere/a.tif", "job/a.tif"}) {  // job/a.tif stands first
        PictureBoxRecord* box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(100), Pt(100), Pt(200), Pt(200)}));
        ASSERT_NE(box, nullptr);
        PictureFileRecordHead head{};
        head.fileType = MakeFourCharCode("TIFF");
        box->pictureRecord = NewPictureFileRecord(head, (root / file).c_str());
        boxes.push_back(box);
    }
    const fs::path document = root / "job/story.zvd";
    ASSERT_EQ(SaveDocumentToPath(document.string()), 0);
    const AlertAnswerHook previous = SetAlertAnswerHook([](const AlertQuestion&) -> std::int16_t { return 3; });
    std::string renamed = (root / "elsewhere/a.tif").string();
    std::replace(renamed.begin(), renamed.end(), '/', '_');
    const auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // A document's bytes as its records see them: each 256-byte block ends
    // in the 4-byte link to the next, which may fall inside a long path.
    const auto records = [&read](const fs::path& p) {
        const std::string file = read(p);
        std::string text;
        for (std::size_t at = 0; at < file.size(); at += 256) text += file.substr(at, std::min<std::size_t>(252, file.size() - at));
        return text;
    };

    CollectState() = 0;
    EXPECT_EQ(CollectIntoFolder((root / "job/story.vtg").string(), kCollectReportOptions), 0);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root / "job")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{renamed, "a.tif", "story.vtg", "story.zvd"}));
    EXPECT_EQ(read(root / "job/a.tif"), "II*here");
    EXPECT_EQ(read(root / "job" / renamed), "II*there");
    EXPECT_EQ(std::string(GetPictureFileRecordPath(boxes[0]->pictureRecord)), (root / "elsewhere/a.tif").string());
    const std::string saved = records(document);
    EXPECT_EQ(saved.find(renamed), std::string::npos) << "saved again with its links restored";
    EXPECT_NE(saved.find((root / "elsewhere/a.tif").string()), std::string::npos);

    // Into another folder the copy of the document links to the new name.
    CollectState() = 0;
    EXPECT_EQ(CollectIntoFolder((root / "out/story.vtg").string(), kCollectReportOptions), 0);
    EXPECT_NE(records(root / "out/story.zvd").find(renamed), std::string::npos) << "saved with the new links, then copied";
    EXPECT_EQ(records(document).find(renamed), std::string::npos);
    EXPECT_EQ(read(root / "out/a.tif"), "II*here");
    EXPECT_EQ(read(root / "out" / renamed), "II*there");

    SetAlertAnswerHook(previous);
    CollectState() = 0;
    fs::remove_all(root);
}

}  // namespace

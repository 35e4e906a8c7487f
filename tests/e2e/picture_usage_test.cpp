// The Usage dialog's Pictures page in the running program: the list of the
// document's pictures, the buttons it enables, the Print column, relinking
// a missing picture (every box of its file, then the other missing pictures
// found in the chosen file's folder) and the missing/modified list, from
// which an updated unchanged picture drops out.
#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "model/document.h"
#include "model/item_delete.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/picture_fields.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "pictures/get_picture.h"
#include "pictures/picture_box.h"
#include "pictures/picture_links.h"
#include "pictures/picture_usage.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/ole/ole_commands.h"
#include "pictures/ole/ole_objects.h"
#include "platform/file_manager.h"
#include "scripted_program.h"
#include "shell/palette_shortcuts.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/dialogs/file_dialog.h"
#include "system/display/png_writer.h"
#include "typography/usage_dialog.h"
#include "ui/alert_answers.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/tab_control.h"

namespace e2e {
namespace {

constexpr Fixed Pt(int points) { return IntToFixed(points); }

std::vector<std::string> gAlerts;
std::int16_t gAnswer = 1;
std::int16_t Answer(const AlertQuestion& question) {
    gAlerts.emplace_back(question.text ? question.text : "");
    return gAnswer;
}

class PictureUsageProgram : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "ImageMagick missing";
        previous_ = SetAlertAnswerHook(Answer);
        gAlerts.clear();
        gAnswer = 1;
        folder = root / "pictures";
        moved = root / "moved";
        fs::create_directories(folder);
        fs::create_directories(moved);
        // Another test may have put a page of its own in place.
        InstallPicturesUsagePage();
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        ScriptedProgramTest::TearDown();
    }
    bool Make(const std::string& command) {
        return std::system(("cd '" + folder.string() + "' && " + command + " 2>/dev/null").c_str()) == 0;
    }
    // A picture box on the first page at the top, holding the file when named.
    PictureBoxRecord* AddPicture(int top, const char* file) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        EXPECT_NE(item, nullptr);
        item->kind = kItemPictureBox;
        PictureBoxRecord* box = AsPictureBox(item);
        box->shape = kShapeRectangle;
        box->geometry.box = {page.top + Pt(top), page.left + Pt(72), page.top + Pt(top + 100), page.left + Pt(200)};
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        box->clippingType = 1;
        box->runaroundType = 1;
        RelinkItemAfter(box, spread);
        if (file) {
            SetCurrentItem(box);
            EXPECT_EQ(GetPictureCommand((folder / file).c_str()), 0) << file;
        }
        return box;
    }
    fs::path folder, moved;
    AlertAnswerHook previous_ = nullptr;
};

// The dialog, also while it runs modally as the output check.
std::uint32_t UsageWindow() { return UsageDialogWindow(); }

std::uint32_t PicturesPage() {
    std::uint32_t page = 0, found = 0;
    if (PushCurrentWindow(UsageWindow()) != kFrameworkOk) return 0;
    std::int32_t index = -1;
    GetCurrentTabPage(kUsageTabs, &index, &found);
    PopCurrentWindow();
    page = found;
    return page;
}

// The cells of every row: Name, Page, Type, Status.
struct Row {
    std::string name, page, type, status;
};
std::vector<Row> Rows() {
    std::vector<Row> rows;
    if (PushCurrentWindow(PicturesPage()) != kFrameworkOk) return rows;
    std::int32_t count = 0;
    GetListRowCount(kPictureUsageList, &count);
    for (std::int32_t i = 0; i < count; ++i) {
        char cells[4][kListCellTextSize] = {};
        for (int c = 0; c < 4; ++c) GetListCellText(kPictureUsageList, i, c + 1, cells[c]);
        rows.push_back({cells[0], cells[1], cells[2], cells[3]});
    }
    PopCurrentWindow();
    return rows;
}

std::int32_t RowNamed(const fs::path& path) {
    const std::vector<Row> rows = Rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == path.string()) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t RowOfBox(PictureBoxRecord* box) {
    std::int32_t found = -1, count = 0;
    PushCurrentWindow(PicturesPage());
    GetListRowCount(kPictureUsageList, &count);
    for (std::int32_t row = 0; row < count && found < 0; ++row) {
        PictureUsageEntryHead head{};
        std::uint8_t bytes[sizeof head + sizeof(PictureRelinkBlock)] = {};
        std::int32_t length = 0;
        GetListRowData(kPictureUsageList, row, sizeof bytes, bytes, &length);
        std::memcpy(&head, bytes, sizeof head);
        if (ItemAt(head.box) == box) found = row;
    }
    PopCurrentWindow();
    return found;
}

void SelectRows(std::vector<std::int32_t> rows) {
    PushCurrentWindow(PicturesPage());
    SelectListRow(kPictureUsageList, -1);
    for (std::int32_t row : rows) SelectListRowRange(kPictureUsageList, row, 1, true);
    PopCurrentWindow();
    // The page hears of the change as from the list.
    SendDialogEvent(PicturesPage(), kEventItemHit, kPictureUsageList, kHitSelectionChanged, 0, nullptr);
}

void Press(std::uint32_t window, std::int32_t item) {
    const sys::WindowHandle w = GetFrameworkSystemWindow(window);
    sys::SendWindowMessage(w, sys::kMessageCommand, sys::MakeLong(item, sys::kButtonClicked), sys::GetDialogItem(w, item));
}

std::int16_t State(std::uint32_t window, std::int32_t item) {
    std::int16_t state = 0;
    PushCurrentWindow(window);
    GetControlState(item, &state);
    PopCurrentWindow();
    return state;
}

std::string DialogText(std::uint32_t window, std::int32_t item) {
    char text[2048] = {};
    PushCurrentWindow(window);
    GetDialogItemText(item, text, sizeof text);
    PopCurrentWindow();
    return text;
}

std::string OutputPath(const char* name) {
    const fs::path out = fs::path(VENNAR_TEST_OUTPUT_DIR) / "picture_usage";
    fs::create_directories(out);
    return (out / name).string();
}

// A click on the check box turns it over.
void SetMoreInformation(bool on) {
    PushCurrentWindow(UsageWindow());
    SetCheckBoxValue(kUsageMoreInformation, on ? 0 : 1);
    PopCurrentWindow();
    Press(UsageWindow(), kUsageMoreInformation);
}

constexpr std::int32_t kPicturesTab = 1;  // after the Fonts page

TEST_F(PictureUsageProgram, ADocumentWithoutPicturesGivesAnEmptyListWithUpdateAndShowOff) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] {
        AddPicture(72, nullptr);  // an empty box is no picture
        ASSERT_TRUE(OpenUsageDialog({kPicturesTab, kUsageMenuFlags}));
        ASSERT_NE(PicturesPage(), 0u);
        EXPECT_TRUE(Rows().empty());
        EXPECT_EQ(DialogText(UsageWindow(), kUsageActionButton), "&Update...");
        EXPECT_EQ(DialogText(UsageWindow(), kUsageShowButton), "&Show");
        EXPECT_EQ(State(UsageWindow(), kUsageActionButton), kControlDisabled);
        EXPECT_EQ(State(UsageWindow(), kUsageShowButton), kControlDisabled);
        EXPECT_EQ(State(UsageWindow(), kUsageOkButton), kControlHidden) << "no module offers a button";
        Press(UsageWindow(), kUsageCloseButton);
        CurrentDocument->changeFlags = 0;  // closing asks no question
    });
    RunScript(std::move(steps));
}

// Two boxes of one file and one of another, both files moved to another
// folder: choosing the first file there relinks both of its boxes and,
// asked, the other picture found in that folder.
TEST_F(PictureUsageProgram, RelinkingAMissingPictureRelinksItsFileAndOffersTheOthersInItsFolder) {
    ASSERT_TRUE(Make("convert -size 20x10 xc:blue BMP3:one.bmp && convert -size 30x10 xc:red BMP3:two.bmp"));
    PictureBoxRecord *first = nullptr, *second = nullptr, *third = nullptr;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        first = AddPicture(72, "one.bmp");
        second = AddPicture(200, "one.bmp");
        third = AddPicture(330, "two.bmp");
        for (const char* name : {"one.bmp", "two.bmp"}) fs::rename(folder / name, moved / name);
        ASSERT_TRUE(OpenUsageDialog({kPicturesTab, kUsageMenuFlags}));
        const std::vector<Row> rows = Rows();
        ASSERT_EQ(rows.size(), 3u);
        for (const Row& row : rows) {
            EXPECT_EQ(row.status, "Missing");
            EXPECT_EQ(row.page, "1");
            EXPECT_EQ(row.type, "BMP");
        }
        SelectRows({0});
        EXPECT_EQ(State(UsageWindow(), kUsageActionButton), kControlEnabled);
        EXPECT_EQ(State(UsageWindow(), kUsageShowButton), kControlEnabled);
        SelectRows({0, 1});
        EXPECT_EQ(State(UsageWindow(), kUsageShowButton), kControlDisabled) << "Show takes one picture";
        SelectRows({RowNamed(folder / "one.bmp")});
        sys::UpdateWindow(GetFrameworkSystemWindow(UsageWindow()));
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameworkSystemWindow(UsageWindow()), OutputPath("missing.png")));
        gAlerts.clear();
        Press(UsageWindow(), kUsageActionButton);  // the Open dialog runs in the next step
    });
    steps.push_back([this] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Find \"one.bmp\"");
        bool previewPage = false;
        for (sys::WindowHandle child : sys::GetChildWindows(dialog))
            previewPage |= sys::GetDialogItem(child, 1092) != 0 && sys::GetDialogItem(child, 1077) != 0;
        EXPECT_TRUE(previewPage) << "the Open dialog has Get Picture's information and preview";
        sys::SetDialogItemText(dialog, sys::kFileNameEditId, (moved / "one.bmp").string());
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([&] {
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], "Additional missing pictures are located in this folder. OK to update these as well?");
        const std::vector<Row> rows = Rows();
        ASSERT_EQ(rows.size(), 3u) << "the full list keeps updated pictures";
        for (const Row& row : rows) EXPECT_EQ(row.status, "OK") << row.name;
        for (PictureBoxRecord* box : {first, second})
            EXPECT_EQ(GetPictureFileRecordPath(box->pictureRecord), (moved / "one.bmp").string());
        EXPECT_EQ(GetPictureFileRecordPath(third->pictureRecord), (moved / "two.bmp").string());
        for (PictureBoxRecord* box : {first, second, third}) EXPECT_EQ(GetPictureLinkStatus(box, false), kLinkOk);
        EXPECT_NE(CurrentDocument->changeFlags, 0);
        sys::UpdateWindow(GetFrameworkSystemWindow(UsageWindow()));
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameworkSystemWindow(UsageWindow()), OutputPath("relinked.png")));
        Press(UsageWindow(), kUsageCloseButton);
        CurrentDocument->changeFlags = 0;  // closing asks no question
    });
    RunScript(std::move(steps));
}

// In the missing/modified list a picture relinked to its unchanged file
// leaves the list; declining the others leaves them missing.
TEST_F(PictureUsageProgram, TheMissingListDropsAPictureUpdatedToAnUnchangedFile) {
    ASSERT_TRUE(Make("convert -size 20x10 xc:blue BMP3:one.bmp && convert -size 30x10 xc:red BMP3:two.bmp"));
    PictureBoxRecord* other = nullptr;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddPicture(72, "one.bmp");
        other = AddPicture(200, "two.bmp");
        for (const char* name : {"one.bmp", "two.bmp"}) fs::rename(folder / name, moved / name);
        ASSERT_TRUE(OpenUsageDialog({-1, kUsagePictureCheckFlags}));
        ASSERT_EQ(Rows().size(), 2u);
        EXPECT_EQ(sys::GetWindowText(GetFrameworkSystemWindow(UsageWindow())), "Missing/Modified Pictures");
        SelectRows({RowNamed(folder / "one.bmp")});
        gAnswer = 2;  // not the others
        Press(UsageWindow(), kUsageActionButton);
    });
    steps.push_back([this] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        sys::SetDialogItemText(dialog, sys::kFileNameEditId, (moved / "one.bmp").string());
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([&] {
        const std::vector<Row> rows = Rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].name, (folder / "two.bmp").string());
        EXPECT_EQ(rows[0].status, "Missing");
        EXPECT_EQ(GetPictureLinkStatus(other, false), kLinkMissing);
        Press(UsageWindow(), kUsageCloseButton);
        CurrentDocument->changeFlags = 0;  // closing asks no question
    });
    RunScript(std::move(steps));
}

// A click in the Print cell switches the picture's printing off, a second
// one on again; the header does the same for the selected rows.
TEST_F(PictureUsageProgram, PrintClicksSwitchPrintingAndTwoRestoreIt) {
    ASSERT_TRUE(Make("convert -size 20x10 xc:blue BMP3:one.bmp"));
    PictureBoxRecord *a = nullptr, *b = nullptr;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        a = AddPicture(72, "one.bmp");
        b = AddPicture(200, "one.bmp");
        ASSERT_TRUE(OpenUsageDialog({kPicturesTab, kUsageMenuFlags}));
        SelectRows({0});
        ListCellClick click{0, 0};
        auto printClick = [&] {
            SendDialogEvent(PicturesPage(), kEventItemHit, kPictureUsageList, kHitCellClick,
                            reinterpret_cast<std::intptr_t>(&click), nullptr);
        };
        std::vector<PictureBoxRecord*> order;
        for (ItemRecord* item = ItemAt(GetSpreadByIndex(1)->next); item && item->kind != kItemSpread; item = ItemAt(item->next))
            if (AsPictureBox(item)) order.push_back(AsPictureBox(item));
        ASSERT_EQ(order.size(), 2u);
        PictureBoxRecord* firstRow = order[0];
        // The cell shows the check icon while the picture prints.
        auto iconCells = [] {
            std::int32_t count = -1;
            PushCurrentWindow(PicturesPage());
            CellList cells = kNoHandle;
            GetListColumnCellList(kPictureUsageList, 0, 0, &cells);
            if (cells != kNoHandle) GetCellCount(cells, &count);
            else count = 0;
            PopCurrentWindow();
            return count;
        };
        EXPECT_EQ(iconCells(), 1);
        printClick();
        EXPECT_TRUE(firstRow->pictureFlags & kPictureNoPrint);
        EXPECT_EQ(iconCells(), 0);
        printClick();
        EXPECT_FALSE(firstRow->pictureFlags & kPictureNoPrint);
        EXPECT_EQ(iconCells(), 1);
        // The header over both rows: none suppressed, so a click suppresses both; a second prints both.
        SelectRows({0, 1});
        Press(PicturesPage(), kPictureUsagePrintHeader);
        EXPECT_TRUE((a->pictureFlags & kPictureNoPrint) && (b->pictureFlags & kPictureNoPrint));
        Press(PicturesPage(), kPictureUsagePrintHeader);
        EXPECT_FALSE((a->pictureFlags & kPictureNoPrint) || (b->pictureFlags & kPictureNoPrint));
        // The box's own Suppress Printout leaves the picture out too: a
        // click makes it print, clearing both.
        constexpr std::uint16_t kSuppressPrintout = 0x0010;
        firstRow->flags |= kSuppressPrintout;
        Press(UsageWindow(), kUsageCloseButton);
        ASSERT_TRUE(OpenUsageDialog({kPicturesTab, kUsageMenuFlags}));
        SelectRows({0});
        EXPECT_EQ(iconCells(), 0) << "not printed by the box's own setting";
        printClick();
        EXPECT_EQ(iconCells(), 1);
        EXPECT_FALSE(firstRow->flags & kSuppressPrintout);
        EXPECT_FALSE(firstRow->pictureFlags & kPictureNoPrint);
        Press(UsageWindow(), kUsageCloseButton);
        CurrentDocument->changeFlags = 0;  // closing asks no question
    });
    RunScript(std::move(steps));
}

// Before an output command the page lists the missing and modified
// pictures under the command's button; that button goes on, Cancel stops.
TEST_F(PictureUsageProgram, TheOutputCheckGoesOnOnlyByItsButton) {
    ASSERT_TRUE(Make("convert -size 20x10 xc:blue BMP3:one.bmp"));
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    std::vector<bool> answers;
    std::vector<std::string> labels;
    steps.push_back([&] {
        AddPicture(72, "one.bmp");
        fs::rename(folder / "one.bmp", moved / "one.bmp");
        // The check is modal: the next steps run inside it.
        answers.push_back(RunPictureUsageCheck(kPictureUsageOutputCollect));
        answers.push_back(RunPictureUsageCheck(kPictureUsageOutputEps));
    });
    steps.push_back([&] {
        labels.push_back(DialogText(UsageWindow(), kUsageOkButton));
        EXPECT_EQ(Rows().size(), 1u);
        Press(UsageWindow(), kUsageOkButton);
    });
    steps.push_back([&] {
        labels.push_back(DialogText(UsageWindow(), kUsageOkButton));
        Press(UsageWindow(), kUsageCloseButton);
    });
    steps.push_back([&] {
        EXPECT_EQ(answers, (std::vector<bool>{true, false}));
        EXPECT_EQ(labels, (std::vector<std::string>{"&Collect", "Save as &EPS"}));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// More Information on an OK picture describes its file; rows of one file
// stand for it together, rows of two files are a multiple selection.
TEST_F(PictureUsageProgram, MoreInformationDescribesTheFileOfOneOrSeveralRows) {
    ASSERT_TRUE(Make("convert -size 20x10 xc:blue BMP3:one.bmp && convert -size 30x10 xc:red BMP3:two.bmp"));
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddPicture(72, "one.bmp");
        AddPicture(200, "one.bmp");
        AddPicture(330, "two.bmp");
        ASSERT_TRUE(OpenUsageDialog({kPicturesTab, kUsageMenuFlags}));
        ASSERT_EQ(Rows().size(), 3u);
        SetMoreInformation(true);
        std::vector<std::int32_t> ones;
        for (std::int32_t i = 0; i < 3; ++i)
            if (Rows()[static_cast<std::size_t>(i)].name == (folder / "one.bmp").string()) ones.push_back(i);
        ASSERT_EQ(ones.size(), 2u);
        SelectRows({ones[0]});
        const std::string one = DialogText(UsageWindow(), kUsageInformation);
        EXPECT_NE(one.find("Full Path: " + (folder / "one.bmp").string()), std::string::npos) << one;
        EXPECT_NE(one.find("File Size: 1K"), std::string::npos) << one;
        EXPECT_NE(one.find("Dimensions: "), std::string::npos) << one;
        EXPECT_NE(one.find(" \xD7 "), std::string::npos) << "width by height: " << one;
        EXPECT_NE(one.find("Color Depth: "), std::string::npos) << one;
        EXPECT_EQ(one.find("Color Depth: -"), std::string::npos) << "the depth is known: " << one;
        SelectRows(ones);
        EXPECT_EQ(DialogText(UsageWindow(), kUsageInformation), one) << "two rows of one file";
        SelectRows({0, 1, 2});
        EXPECT_EQ(DialogText(UsageWindow(), kUsageInformation), "Multiple selection.");
        sys::UpdateWindow(GetFrameworkSystemWindow(UsageWindow()));
        SelectRows({ones[0]});
        sys::UpdateWindow(GetFrameworkSystemWindow(UsageWindow()));
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameworkSystemWindow(UsageWindow()), OutputPath("information.png")));
        SetMoreInformation(false);
        Press(UsageWindow(), kUsageCloseButton);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// A missing TIFF relinked to one that only an import module could read
// (LZW) is listed as such.
TEST_F(PictureUsageProgram, RelinkingToAnLzwTiffListsItAsNeedingAModule) {
    ASSERT_TRUE(Make("convert -size 20x10 xc:blue -compress None p.tif"));
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    PictureBoxRecord* box = nullptr;
    steps.push_back([&] {
        box = AddPicture(72, "p.tif");
        fs::remove(folder / "p.tif");
        ASSERT_TRUE(std::system(("convert -size 20x10 xc:blue -compress LZW '" + (moved / "p.tif").string() + "'").c_str()) == 0);
        ASSERT_TRUE(OpenUsageDialog({kPicturesTab, kUsageMenuFlags}));
        ASSERT_EQ(Rows().size(), 1u);
        SelectRows({0});
        Press(UsageWindow(), kUsageActionButton);
    });
    steps.push_back([this] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        sys::SetDialogItemText(dialog, sys::kFileNameEditId, (moved / "p.tif").string());
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([&] {
        const std::vector<Row> rows = Rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].status, "No Vennmod");
        EXPECT_EQ(rows[0].name, (moved / "p.tif").string());
        EXPECT_EQ(GetPictureFileRecordPath(box->pictureRecord), (moved / "p.tif").string());
        Press(UsageWindow(), kUsageCloseButton);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The document changed under the open page: Show builds the list again and
// goes to the same box; a row whose box was deleted meanwhile beeps.
TEST_F(PictureUsageProgram, ShowAfterTheDocumentChangedBuildsTheListAgain) {
    ASSERT_TRUE(Make("convert -size 20x10 xc:blue BMP3:one.bmp && convert -size 30x10 xc:red BMP3:two.bmp"));
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        PictureBoxRecord* gone = AddPicture(72, "one.bmp");
        PictureBoxRecord* kept = AddPicture(200, "two.bmp");
        SetCurrentItem(nullptr);
        CurrentDocument->changeFlags = 0;
        ASSERT_TRUE(OpenUsageDialog({kPicturesTab, kUsageMenuFlags}));
        ASSERT_EQ(Rows().size(), 2u);
        const std::int32_t goneRow = RowNamed(folder / "one.bmp");
        ASSERT_TRUE(DeleteItem(gone));
        // Another box may take the deleted one's place.
        AddPicture(330, "two.bmp");
        SetCurrentItem(nullptr);
        ASSERT_NE(CurrentDocument->changeFlags, 0);
        const std::int32_t beeps = CountSystemBeeps();
        SelectRows({goneRow});
        Press(UsageWindow(), kUsageShowButton);
        EXPECT_EQ(CountSystemBeeps(), beeps + 1) << "the box is gone";
        EXPECT_EQ(CurrentItem, nullptr);
        std::vector<Row> rows = Rows();
        ASSERT_EQ(rows.size(), 2u) << "the list now holds the document's pictures";
        for (const Row& row : rows) EXPECT_EQ(row.name, (folder / "two.bmp").string());
        CurrentDocument->changeFlags = 0;
        SelectRows({RowOfBox(kept)});
        Press(UsageWindow(), kUsageShowButton);
        EXPECT_EQ(CurrentItem, kept) << "an unchanged document: the row's box";
        EXPECT_EQ(CountSystemBeeps(), beeps + 1);
        // A change after that: the same box is found again in the new list.
        SetCurrentItem(nullptr);
        MarkDocumentModified();
        SelectRows({RowOfBox(kept)});
        Press(UsageWindow(), kUsageShowButton);
        EXPECT_EQ(CurrentItem, kept);
        EXPECT_EQ(CountSystemBeeps(), beeps + 1);
        Press(UsageWindow(), kUsageCloseButton);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

std::vector<PictureBoxRecord*> gButtonBoxes;
std::uint32_t UsageButton(void* record) {
    struct Record {
        std::int32_t callback, result;
        char* label;
        PictureBoxRecord* box;
    };
    auto* r = static_cast<Record*>(record);
    if (!r->box) std::snprintf(r->label, 256, "%s", "&Adjust");
    else gButtonBoxes.push_back(r->box);
    return 0;
}

// A module that offers a button (callback 60) gets button 4 under its
// label on the Pictures page alone, enabled for an indexed-colour raster
// picture, and hears of its click with the selected picture; rows whose
// picture it adjusted are marked.
TEST_F(PictureUsageProgram, AModulesButtonStandsOnThePageForIndexedRasterPictures) {
    ASSERT_TRUE(Make("convert -size 20x10 xc:blue BMP3:one.bmp && "
                     "convert -size 20x10 gradient:red-blue -colors 20 -type Palette -compress None indexed.tif"));
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        PictureBoxRecord* plain = AddPicture(72, "one.bmp");
        PictureBoxRecord* indexed = AddPicture(200, "indexed.tif");
        ASSERT_EQ(GetPictureColorClass(indexed), 3) << "an indexed TIFF";
        Handle adjusted = AllocateHandleClear(4);
        ASSERT_EQ(SetTaggedData(TaggedItem(indexed), kTaggedItem, MakeTag("ZADJ"), adjusted), kTaggedDone);
        SetCurrentModuleIndex(0);
        std::uint16_t tag = 0;
        ASSERT_EQ(RegisterCallback(60, UsageButton, kSubscriptionActive, 100, &tag), 0u);
        SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
        gButtonBoxes.clear();
        ASSERT_TRUE(OpenUsageDialog({kPicturesTab, kUsageMenuFlags}));
        EXPECT_EQ(DialogText(UsageWindow(), kUsageOkButton), "&Adjust");
        const std::int32_t plainRow = RowNamed(folder / "one.bmp"), indexedRow = RowNamed(folder / "indexed.tif");
        SelectRows({plainRow});
        EXPECT_EQ(State(UsageWindow(), kUsageOkButton), kControlDisabled);
        SelectRows({indexedRow});
        EXPECT_EQ(State(UsageWindow(), kUsageOkButton), kControlEnabled);
        for (const auto& [row, flag] : {std::pair{plainRow, 0}, std::pair{indexedRow, 1}}) {
            PictureUsageEntryHead head{};
            std::uint8_t bytes[sizeof head + sizeof(PictureRelinkBlock)] = {};
            std::int32_t length = 0;
            PushCurrentWindow(PicturesPage());
            GetListRowData(kPictureUsageList, row, sizeof bytes, bytes, &length);
            PopCurrentWindow();
            std::memcpy(&head, bytes, sizeof head);
            EXPECT_EQ(head.rowFlags & 1, flag) << "row " << row;
        }
        Press(UsageWindow(), kUsageOkButton);
        EXPECT_EQ(gButtonBoxes, std::vector<PictureBoxRecord*>{indexed});
        EXPECT_NE(UsageWindow(), 0u) << "the dialog stays open";
        (void)plain;
        // The Fonts page has no such button.
        PushCurrentWindow(UsageWindow());
        SelectTabPage(kUsageTabs, 0);
        PopCurrentWindow();
        EXPECT_EQ(State(UsageWindow(), kUsageOkButton), kControlHidden);
        PushCurrentWindow(UsageWindow());
        SelectTabPage(kUsageTabs, kPicturesTab);
        PopCurrentWindow();
        EXPECT_NE(State(UsageWindow(), kUsageOkButton), kControlHidden);
        Press(UsageWindow(), kUsageCloseButton);
        WithdrawModuleSubscriptions(0);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// A picture of no server as the image a document stores: a compound file
// naming the static picture class.
Handle StaticObjectImage() {
    sys::LockBytes* bytes = nullptr;
    sys::CreateLockBytesOnGlobal(nullptr, false, &bytes);
    sys::Storage* storage = nullptr;
    sys::StgCreateDocfileOnLockBytes(bytes, 0x1012, &storage);
    sys::WriteClassStg(storage, sys::kClsidStaticPicture);
    storage->Release();
    sys::GlobalHandle global = nullptr;
    sys::GetGlobalFromLockBytes(bytes, &global);
    Handle h = GlobalToHandle(global);
    bytes->Release();
    sys::GlobalFree(global);
    return h;
}

// Pictures with no file record are named by their object: the object's
// type for an embedded one, "Static object" for a pasted picture.
TEST_F(PictureUsageProgram, PicturesWithoutAFileAreNamedByTheirObject) {
    ASSERT_TRUE(Make("convert -size 20x10 xc:blue BMP3:one.bmp"));
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        PictureBoxRecord* pasted = AddPicture(72, nullptr);
        std::ifstream in(folder / "one.bmp", std::ios::binary);
        std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GT(file.size(), 14u);
        ASSERT_TRUE(PasteClipboardPicture(pasted, kPastedBitmapFormat, file.data() + 14, file.size() - 14, false));
        PictureBoxRecord* embedded = AddPicture(200, nullptr);
        ASSERT_NE(NewOleObjectRecord(embedded), kNoHandle);
        InsertObjectRequest request;
        request.flags = kInsertCreateFromFile;
        std::snprintf(request.fileName, sizeof request.fileName, "%s", (folder / "one.bmp").c_str());
        ASSERT_TRUE(InsertOleObject(embedded, request));
        PictureBoxRecord* linked = AddPicture(330, nullptr);
        ASSERT_NE(NewOleObjectRecord(linked), kNoHandle);
        InsertObjectRequest linkRequest = request;
        linkRequest.flags = kInsertCreateFromFile | kInsertCheckLink;
        ASSERT_TRUE(InsertOleObject(linked, linkRequest));
        // A pasted picture that holds an object of no server (as a
        // document stores it): a static object.
        PictureBoxRecord* still = AddPicture(460, nullptr);
        ASSERT_TRUE(PasteClipboardPicture(still, kPastedBitmapFormat, file.data() + 14, file.size() - 14, false));
        Handle image = StaticObjectImage();
        ASSERT_TRUE(LoadStoredItemObject(still, image));
        DisposeHandleAndClear(&image);
        ASSERT_TRUE(IsStaticOleObject(still));
        ASSERT_TRUE(OpenUsageDialog({kPicturesTab, kUsageMenuFlags}));
        std::vector<std::string> names;
        for (const Row& row : Rows()) names.push_back(row.name);
        std::sort(names.begin(), names.end());
        ASSERT_EQ(names.size(), 4u);
        const std::string linkedName = OleObjectKindText(linked);
        ASSERT_FALSE(linkedName.empty());
        const std::string stillName = OleObjectKindText(still);
        ASSERT_FALSE(stillName.empty());
        // More Information tells what each is.
        SetMoreInformation(true);
        const std::map<std::string, std::string> notes = {
            {"Static object", "This is a clipboard object, no disk file exists."},
            {"Package", "This is an embedded object; its data is stored in the document."},
            {linkedName, "This is a linked object; its data is kept in the file it was linked from."},
            {stillName, "This is a static object; it can no longer be edited in the application that made it."}};
        ASSERT_EQ(notes.size(), 4u) << "each row named apart";
        for (std::int32_t i = 0; i < 4; ++i) {
            const std::string name = Rows()[static_cast<std::size_t>(i)].name;
            SCOPED_TRACE(name);
            SelectRows({i});
            const std::string text = DialogText(UsageWindow(), kUsageInformation);
            EXPECT_NE(text.find("Note:"), std::string::npos) << text;
            EXPECT_NE(text.find(notes.at(name)), std::string::npos) << text;
        }
        SetMoreInformation(false);
        Press(UsageWindow(), kUsageCloseButton);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

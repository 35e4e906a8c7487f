// The program follows the installed fonts: a font added while it runs grows
// the Font menu and recomposes the open documents; a document naming a
// font that is not installed says so when its window is activated, and the
// user puts its text in another font; with no fonts at all it does not start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/document.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "platform/font_table.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "system/controls/control_messages.h"
#include "system/font/font.h"
#include "system/menu/menu.h"
#include "text/font_refresh.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "typography/font_change.h"
#include "typography/font_lists.h"
#include "typography/missing_fonts.h"
#include "ui/alert_answers.h"
#include "ui/menu_handle_table.h"

namespace e2e {
namespace {

// A font configuration naming one folder only.
class FontFolderProgramTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        fonts_ = root / "fonts";
        fs::create_directories(fonts_);
        std::ofstream conf(root / "fonts.conf");
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
             << "  <dir>" << fonts_.string() << "</dir>\n  <cachedir>" << (root / "fc-cache").string()
             << "</cachedir>\n"
             // The metric equivalents a desktop has: "Arial" is served by Liberation Sans.
             << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d/30-metric-aliases.conf</include>\n"
             << "</fontconfig>\n";
        conf.close();
        setenv("FONTCONFIG_FILE", (root / "fonts.conf").c_str(), 1);
        sys::ReloadInstalledFonts();
    }
    void TearDown() override {
        unsetenv("FONTCONFIG_FILE");
        sys::ReloadInstalledFonts();
        ScriptedProgramTest::TearDown();
    }
    void AddFont(const char* path) {
        std::error_code error;
        fs::create_symlink(path, fonts_ / fs::path(path).filename(), error);
        ASSERT_FALSE(error) << path;
    }
    fs::path fonts_;
};

// A text box with text on the current document's first spread.
TextBoxRecord* gLastBox = nullptr;
Handle AddTextBoxWithText(const char* text) {
    SpreadRecord* spread = GetSpreadByIndex(1);
    EXPECT_NE(spread, nullptr);
    if (!spread) return kNoHandle;
    ItemRecord* item = AllocItemRecord(kItemTextBox, true);
    item->kind = kItemTextBox;
    item->shape = kShapeRectangle;
    item->geometry.box = {72 << 16, 72 << 16, 300 << 16, 300 << 16};
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, spread);
    gLastBox = AsTextBox(item);
    EXPECT_EQ(CreateBoxStory(AsTextBox(item), 0), 0);
    Handle story = GetBoxStory(item);
    EXPECT_EQ(InsertStoryBytes(story, 0, text, static_cast<std::int32_t>(std::strlen(text))), 0);
    // The text is set in DejaVu Serif, not in the Normal style's font.
    if (const std::int16_t serif = FontNumberOfName("DejaVu Serif")) {
        SetStorySelection(story, 0, static_cast<std::int32_t>(std::strlen(text)));
        SetCharAttribute(story, 1, serif, nullptr, true);
    }
    return story;
}

std::int16_t FontOfText(Handle story) {
    CharFormatRecord format{};
    const TextRunEntry* runs = GetCharRuns(story);
    if (!runs || !GetCharFormatRecord(GetStoryDocument(story), runs[0].format, &format)) return 0;
    return format.attributes.font;
}

std::int32_t CountTextBoxes(std::int16_t slot) {
    const DocumentRecord* record = GetDocumentRecord(slot);
    std::int32_t boxes = 0;
    const std::int32_t spreads = GetHandleSize(record->spreadList) / static_cast<std::int32_t>(sizeof(ItemRef));
    for (std::int32_t i = 0; i < spreads; ++i) {
        ItemRecord* spread = ItemAt(DerefHandleAs<const ItemRef>(record->spreadList)[i]);
        for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false))
            if (item->kind == kItemTextBox) ++boxes;
    }
    return boxes;
}

std::vector<std::uint64_t> FontMenuIds() {
    std::vector<std::uint64_t> ids;
    const sys::MenuHandle menu = GetMenuSlot(kMenuSlotFont);
    for (int i = 0; i < sys::GetMenuItemCount(menu); ++i) ids.push_back(static_cast<std::uint64_t>(sys::GetMenuItemId(menu, i)));
    return ids;
}

using FontChangeProgram = FontFolderProgramTest;

TEST_F(FontChangeProgram, AFontAddedWhileRunningGrowsTheFontMenuAndRecomposesBothDocuments) {
    AddFont("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    AddFont("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
    AddFont("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");  // for new documents' Normal style
    sys::ReloadInstalledFonts();  // the fonts there when the program starts
    Handle first = kNoHandle, second = kNoHandle;
    TextBoxRecord* boxes[2] = {};
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        first = AddTextBoxWithText("first");
        boxes[0] = gLastBox;
    });
    NewDocumentSteps(steps);
    steps.push_back([&] {
        second = AddTextBoxWithText("second");
        boxes[1] = gLastBox;
        for (TextBoxRecord* box : boxes) box->recomposeState = 0;
        MarkDocumentModified();  // one of the two is modified
        EXPECT_EQ(FontOfText(second), 1) << "DejaVu Serif, the first of three families";
        EXPECT_EQ(FontMenuIds(), (std::vector<std::uint64_t>{11556, 11557, 11558}));
        AddFont("/usr/share/fonts/type1/urw-base35/D050000L.t1");
        TakeRecomposeMarkCount();
        const sys::WindowHandle frame = GetFrameWindow();
        sys::SetActiveWindow(frame);
        sys::SendWindowMessage(frame, sys::kMessageFontChange, 0, 0);
        EXPECT_EQ(FontMenuIds(), (std::vector<std::uint64_t>{11556, 11557, 11558, 11559})) << "one entry per family";
        EXPECT_EQ(CountFontFamilies(), 4);
        EXPECT_EQ(GetFontListCount(GetInstalledFontNameList()), 4);
        // Every text box of both documents, on document and master pages
        // (new documents bring automatic text boxes of their own), and the
        // clipboard document's holders, whose text is set in fonts too.
        EXPECT_EQ(TakeRecomposeMarkCount(), CountTextBoxes(0) + CountTextBoxes(1) + CountTextBoxes(kClipboardDocumentSlot));
        // Marked as a whole, and composed again by the reflow in the current document.
        for (TextBoxRecord* box : boxes)
            EXPECT_TRUE(box->recomposeState == kRecomposeWhole || (box->recomposeState == 0 && (box->compositionFlags & 1)))
                << "composed again as a whole";
        for (std::int16_t slot = 0; slot < 2; ++slot) {
            DocumentRecord* record = GetDocumentRecord(slot);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->masterView & 1, 0) << "the view is as it was";
            EXPECT_FALSE(record->documentFlags & kDocumentFlagMissingFontsChanged) << "no font went missing";
        }
        // The modified document's text was in DejaVu Serif, font 1 before the
        // new font took that number: it follows the family to font 2.
        const std::int16_t serif = FontNumberOfName("DejaVu Serif");
        EXPECT_EQ(serif, 2);
        EXPECT_EQ(FontOfText(second), serif);
        FontNameEntry entry;
        ASSERT_TRUE(FindFontEntry(GetDocumentRecord(1)->fontNameTables[0], GetDocumentRecord(1)->fontNameTables[1], serif,
                                  &entry, nullptr));
        EXPECT_STREQ(entry.familyName, "DejaVu Serif");
        // The other one's text and list agree on whatever installed font it has.
        const std::int16_t firstFont = FontOfText(first);
        ASSERT_TRUE(FindFontEntry(GetDocumentRecord(0)->fontNameTables[0], GetDocumentRecord(0)->fontNameTables[1],
                                  firstFont, &entry, nullptr));
        EXPECT_GE(firstFont, 1);
        for (std::int16_t slot = 0; slot < 2; ++slot) GetDocumentRecord(slot)->changeFlags = 0;  // closing asks nothing
    });
    RunScript(std::move(steps));
    EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
}

// Alert 529 is answered with List fonts, messages with OK.
std::vector<std::int16_t> gAskedAlerts;
std::vector<std::string> gMessages;
std::int16_t ListFonts(const AlertQuestion& question) {
    if (question.alertId != 0) gAskedAlerts.push_back(question.alertId);
    else gMessages.emplace_back(question.text);
    return 1;
}

void Click(sys::WindowHandle dialog, std::uint32_t id) {
    sys::PostWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(id, sys::kButtonClicked), 0);
}

TEST_F(FontChangeProgram, AMissingFontIsReportedOnActivationAndReplacedThroughTheDialogs) {
    AddFont("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    AddFont("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
    AddFont("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");  // for new documents' Normal style
    sys::ReloadInstalledFonts();
    gAskedAlerts.clear();
    gMessages.clear();
    const AlertAnswerHook previous = SetAlertAnswerHook(ListFonts);
    Handle story = kNoHandle;
    std::int16_t chosen = 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        // The text is in a font of which the document knows only the names.
        story = AddTextBoxWithText("Missing");
        SetStorySelection(story, 0, 7);
        SetCharAttribute(story, 1, -2, nullptr, true);
        FontNameEntry entry;
        entry.id = -2;
        std::strcpy(entry.familyName, "Gone Family");
        std::strcpy(entry.postScriptName, "Gone-Roman");
        FontFaceRecord record;
        std::memset(record.faceCodes, 1, 4);
        ASSERT_EQ(AppendFontFaceEntry(CurrentDocument->fontNameTables[0], CurrentDocument->fontNameTables[1], entry, record), 0);
        SetFontListCount(CurrentDocument->fontNameTables[0],
                         static_cast<std::int16_t>(GetFontListCount(CurrentDocument->fontNameTables[0]) + 1));
        CurrentDocument->documentFlags |= kDocumentFlagMissingFontsChanged;
        // Activated again: the report, then List fonts opens Missing Fonts.
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::PostWindowMessage(window, sys::kMessageNcActivate, 1, 0);
    });
    steps.push_back([&] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog).rfind("Missing Fonts for ", 0), 0u) << sys::GetWindowText(dialog);
        char row[256] = {};
        sys::SendDialogItemMessage(dialog, 4, sys::kListGetText, 0, reinterpret_cast<sys::LParam>(row));
        EXPECT_STREQ(row, "Gone Family\t*");
        sys::SendDialogItemMessage(dialog, 4, sys::kListSetSel, 1, 0);
        Click(dialog, 3);  // Replace...
    });
    steps.push_back([&] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_EQ(sys::GetWindowText(dialog), "Find Replacement Font");
        sys::SetDialogItemText(dialog, 4, "No Such Font");
        Click(dialog, 1);
    });
    steps.push_back([&] {
        ASSERT_EQ(gMessages.size(), 1u);
        EXPECT_EQ(gMessages[0], "This font does not exist.");
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_EQ(sys::GetWindowText(dialog), "Find Replacement Font") << "the dialog stays open";
        sys::SetDialogItemText(dialog, 4, "DejaVu Serif");
        Click(dialog, 1);
    });
    steps.push_back([&] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        char row[256] = {};
        sys::SendDialogItemMessage(dialog, 4, sys::kListGetText, 0, reinterpret_cast<sys::LParam>(row));
        EXPECT_STREQ(row, "Gone Family\tDejaVu Serif");
        EXPECT_EQ(FontOfText(story), -2) << "nothing changes before OK";
        Click(dialog, 1);
    });
    steps.push_back([&] {
        chosen = FontNumberOfName("DejaVu Serif");
        EXPECT_EQ(FontOfText(story), chosen);
        EXPECT_FALSE(CurrentDocument->documentFlags & kDocumentFlagMissingFontsChanged);
        CurrentDocument->changeFlags = 0;  // closing asks nothing
    });
    RunScript(std::move(steps));
    SetAlertAnswerHook(previous);
    EXPECT_EQ(gAskedAlerts, (std::vector<std::int16_t>{kAlertMissingFonts}));
    EXPECT_GT(chosen, 0);
}

TEST_F(FontChangeProgram, NoInstalledFamilyEndsStartUpWithOutOfMemory) {
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(Rec().boxes.size(), 1u);
    EXPECT_EQ(Rec().boxes[0], "Out of memory.");
    EXPECT_EQ(Rec().ticks, 0);
}

}  // namespace
}  // namespace e2e

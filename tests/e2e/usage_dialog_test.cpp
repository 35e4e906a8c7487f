// The Usage dialog's Fonts page in the running program: one row per font
// and style of the text (a missing font by its stored name), the row of the
// selection chosen, the information about a font, Show First and Show Next
// through the occurrences, and Replace, which merges the replaced row into
// the row of the font that replaces it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "callbacks/host_api_table.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "platform/font_table.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/palette_shortcuts.h"
#include "shell/view_commands.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/display/surface.h"
#include "system/font/font.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "typography/font_lists.h"
#include "typography/usage_dialog.h"
#include "ui/alert_answers.h"
#include "ui/control_handlers.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/tab_control.h"

namespace e2e {
namespace {

class UsageDialogProgram : public ScriptedProgramTest {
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
        for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
                                 "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                                 "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1",
                                 "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm"}) {
            std::error_code error;
            fs::create_symlink(path, fonts_ / fs::path(path).filename(), error);
            ASSERT_FALSE(error) << path;
        }
        sys::ReloadInstalledFonts();
        previousHook_ = SetAlertAnswerHook(Answer);
        gAlerts.clear();
        gAnswer = 1;
    }
    void TearDown() override {
        SetAlertAnswerHook(previousHook_);
        unsetenv("FONTCONFIG_FILE");
        sys::ReloadInstalledFonts();
        ScriptedProgramTest::TearDown();
    }
    static std::int16_t Answer(const AlertQuestion& question) {
        gAlerts.emplace_back(question.text ? question.text : "");
        return gAnswer;
    }
    static std::string OutputPath(const char* name) {
        const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "usage_dialog";
        fs::create_directories(folder);
        return (folder / name).string();
    }
    static inline std::vector<std::string> gAlerts;
    static inline std::int16_t gAnswer = 1;
    AlertAnswerHook previousHook_ = nullptr;
    fs::path fonts_;
};

// A text box on the first spread with the text in a font.
TextBoxRecord* AddBox(const char* text, std::int16_t font, std::int32_t top) {
    SpreadRecord* spread = GetSpreadByIndex(1);
    EXPECT_NE(spread, nullptr);
    if (!spread) return nullptr;
    ItemRecord* item = AllocItemRecord(kItemTextBox, true);
    item->kind = kItemTextBox;
    item->shape = kShapeRectangle;
    item->geometry.box = {top << 16, 72 << 16, (top + 100) << 16, 300 << 16};
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, spread);
    EXPECT_EQ(CreateBoxStory(AsTextBox(item), 0), 0);
    Handle story = GetBoxStory(item);
    const auto length = static_cast<std::int32_t>(std::strlen(text));
    EXPECT_EQ(InsertStoryBytes(story, 0, text, length), 0);
    SetStorySelection(story, 0, length);
    SetCharAttribute(story, 1, font, nullptr, true);
    return AsTextBox(item);
}

// The runs of the range take the type style (the value is the bits each run
// keeps; the story's insertion style is what they take).
void SetStyle(TextBoxRecord* box, std::int32_t start, std::int32_t end, std::uint16_t style) {
    Handle story = GetBoxStory(box);
    SetStorySelection(story, start, end);
    DerefStory(story)->insertionChar.style = style;
    SetCharAttribute(story, 2, 0, nullptr, true);
}

// An id below every one the document's font list names: a font it knows
// only by the names stored for it.
std::int16_t UnusedMissingFontId() {
    std::int16_t id = -2;
    std::int32_t offset = kFontNameListHeaderSize;
    FontNameEntry entry;
    for (std::int16_t i = 0; i < GetFontListCount(CurrentDocument->fontNameTables[0]); ++i)
        if (ReadFontEntry(CurrentDocument->fontNameTables[0], &entry, &offset) == 0 && entry.id <= id)
            id = static_cast<std::int16_t>(entry.id - 1);
    return id;
}

CharAttributeSet AttributesAt(TextBoxRecord* box, std::int32_t offset) {
    Handle story = GetBoxStory(box);
    CharFormatRecord format{};
    GetCharFormatRecord(GetStoryDocument(story), FindCharRunAt(story, offset, nullptr, nullptr, true), &format);
    return format.attributes;
}

std::uint32_t UsageWindow() { return GetShortcutWindowId(kShortcutUsageDialog); }

std::uint32_t FontsPage() {
    std::uint32_t page = 0;
    if (PushCurrentWindow(UsageWindow()) != kFrameworkOk) return 0;
    GetTabPageWindow(kUsageTabs, 0, &page);
    PopCurrentWindow();
    return page;
}

std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    PushCurrentWindow(FontsPage());
    std::int32_t count = 0;
    GetListRowCount(kFontUsageList, &count);
    for (std::int32_t i = 0; i < count; ++i) {
        char text[kListCellTextSize] = {};
        GetListRowDisplayText(kFontUsageList, i, text);
        rows.emplace_back(text);
    }
    PopCurrentWindow();
    return rows;
}

std::int32_t RowOf(const std::string& text) {
    const std::vector<std::string> rows = Rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == text) return static_cast<std::int32_t>(i);
    return -1;
}

std::vector<std::int32_t> Selected() {
    std::vector<std::int32_t> rows;
    PushCurrentWindow(FontsPage());
    std::int32_t row = -1;
    while (GetNextSelectedRow(kFontUsageList, row, &row) == kFrameworkOk && row >= 0) rows.push_back(row);
    PopCurrentWindow();
    return rows;
}

// A click on the row (the list tells the page of the change).
void SelectRow(std::int32_t row) {
    PushCurrentWindow(FontsPage());
    SelectListRow(kFontUsageList, row);
    PopCurrentWindow();
}

std::string DialogText(std::uint32_t window, std::int32_t item) {
    char text[1024] = {};
    PushCurrentWindow(window);
    GetDialogItemText(item, text, sizeof text);
    PopCurrentWindow();
    return text;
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

// The sixth record of a TrueType file's name table, read from the file's bytes.
std::string SixthNameRecord(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](std::size_t at) { return (static_cast<unsigned char>(d[at]) << 8) | static_cast<unsigned char>(d[at + 1]); };
    auto u32 = [&](std::size_t at) { return (static_cast<std::uint32_t>(u16(at)) << 16) | u16(at + 2); };
    const int tables = u16(4);
    for (int i = 0; i < tables; ++i) {
        const std::size_t entry = 12 + 16 * static_cast<std::size_t>(i);
        if (d.compare(entry, 4, "name") != 0) continue;
        const std::size_t table = u32(entry + 8);
        const std::size_t record = table + 6 + 5 * 12;
        return d.substr(table + u16(table + 4) + u16(record + 10), u16(record + 8));
    }
    return {};
}

TEST_F(UsageDialogProgram, TheFontsPageListsEveryFontAndStyleAndTellsAboutTheSelectedOne) {
    TextBoxRecord* serif = nullptr;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        const std::int16_t dejavu = FontNumberOfName("DejaVu Serif");
        ASSERT_GT(dejavu, 0);
        serif = AddBox("plain bold", dejavu, 72);
        SetStyle(serif, 6, 10, kStyleBold);
        SetStyle(serif, 0, 5, kStyleUnderline);
        // Text in a font the document knows only by its names.
        const std::int16_t gone = UnusedMissingFontId();
        TextBoxRecord* missing = AddBox("missing", gone, 200);
        FontNameEntry entry;
        entry.id = gone;
        std::strcpy(entry.familyName, "Gone Family");
        std::strcpy(entry.postScriptName, "Gone-Roman");
        FontFaceRecord record;
        std::memset(record.faceCodes, 1, 4);
        ASSERT_EQ(AppendFontFaceEntry(CurrentDocument->fontNameTables[0], CurrentDocument->fontNameTables[1], entry, record), 0);
        SetFontListCount(CurrentDocument->fontNameTables[0],
                         static_cast<std::int16_t>(GetFontListCount(CurrentDocument->fontNameTables[0]) + 1));
        ASSERT_NE(missing, nullptr);
        // Underlined plain text selected in the first box.
        SelectItem(serif);
        CurrentTextBox = serif;
        SetStorySelection(GetBoxStory(serif), 1, 4);

        DispatchMenuCommand(kCommandUsage);
        ASSERT_NE(UsageWindow(), 0u) << "Utilities > Usage... opens the dialog";
        ASSERT_NE(FontsPage(), 0u);
        const std::vector<std::string> rows = Rows();
        const std::int32_t plain = RowOf("DejaVu Serif <P>");
        ASSERT_GE(plain, 0) << ::testing::PrintToString(rows);
        EXPECT_EQ(RowOf("DejaVu Serif <B>"), plain + 1) << "one family in two styles: two rows, plain first";
        const std::string goneRow = "{" + std::to_string(gone) + ",Gone Family} <P>";
        EXPECT_GE(RowOf(goneRow), 0) << ::testing::PrintToString(rows);
        EXPECT_EQ(Selected(), std::vector<std::int32_t>{plain}) << "the underlined plain selection picks the plain row";
        EXPECT_EQ(DialogText(UsageWindow(), kUsageActionButton), "&Replace...");
        EXPECT_EQ(DialogText(UsageWindow(), kUsageShowButton), "Show First");

        // More Information shows what is known of the selected row's font.
        Press(UsageWindow(), kUsageMoreInformation);
        const std::string dejavuPath = fs::canonical(fonts_ / "DejaVuSerif.ttf").string();
        const std::string info = DialogText(UsageWindow(), kUsageInformation);
        EXPECT_NE(info.find("PostScript Name: DejaVuSerif\r\n"), std::string::npos) << info;
        EXPECT_NE(info.find("Type: TrueType\r\n"), std::string::npos) << info;
        EXPECT_NE(info.find("Version: " + SixthNameRecord("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf")),
                  std::string::npos)
            << info;
        EXPECT_NE(info.find("File Name: "), std::string::npos) << info;
        SelectRow(RowOf(goneRow));
        EXPECT_EQ(DialogText(UsageWindow(), kUsageInformation),
                  "ZovakVennar Tessoran cannot find this font on your computer.\r\nPostScript Name: Gone-Roman");
        EXPECT_EQ(FontInformationText({static_cast<std::int16_t>(gone - 1), kUsagePlain}),
                  "ZovakVennar Tessoran is unable to identify this font.")
            << "a font the document has no names for";
        PushCurrentWindow(FontsPage());
        SelectListRowRange(kFontUsageList, 0, 2, true);
        NotifyItemHit(kFontUsageList, kHitSelectionChanged, 0, nullptr);
        PopCurrentWindow();
        EXPECT_EQ(DialogText(UsageWindow(), kUsageInformation), "Multiple selection.");
        EXPECT_EQ(State(UsageWindow(), kUsageShowButton), kControlDisabled) << "Show needs one row";
        EXPECT_EQ(State(UsageWindow(), kUsageActionButton), kControlEnabled);
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameworkSystemWindow(UsageWindow()), OutputPath("usage_fonts.png")));

        // A Type 1 face: its kind, and the version from the file's first word.
        const std::int16_t nimbus = FontNumberOfName("Nimbus Sans");
        ASSERT_GT(nimbus, 0);
        const std::string type1 = FontInformationText({nimbus, kUsagePlain});
        EXPECT_NE(type1.find("Type: Type1 Postscript\r\n"), std::string::npos) << type1;
        std::ifstream t1("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1", std::ios::binary);
        unsigned char head[2] = {};
        t1.read(reinterpret_cast<char*>(head), 2);
        EXPECT_NE(type1.find("Version: " + std::to_string(head[1]) + "." + std::to_string(head[0])), std::string::npos)
            << type1;
        EXPECT_EQ(Type1VersionText((root / "no such file.t1").c_str()), "-");

        // F2 on the page shown closes the dialog; F2 again opens it on that page.
        DispatchMenuCommand(kCommandUsageFirstTab);
        EXPECT_EQ(UsageWindow(), 0u);
        DispatchMenuCommand(kCommandUsageFirstTab);
        ASSERT_NE(UsageWindow(), 0u);
        std::int32_t page = -1;
        PushCurrentWindow(UsageWindow());
        GetCurrentTabPage(kUsageTabs, &page, nullptr);
        PopCurrentWindow();
        EXPECT_EQ(page, 0);
        EXPECT_EQ(State(UsageWindow(), kUsageInformation), kControlEnabled) << "More Information is remembered";
        Press(UsageWindow(), kUsageCloseButton);
        EXPECT_EQ(UsageWindow(), 0u);
    });
    RunScript(std::move(steps));
}

TEST_F(UsageDialogProgram, ShowWalksTheOccurrencesAndAltStartsAgain) {
    TextBoxRecord* boxes[2] = {};
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        const std::int16_t dejavu = FontNumberOfName("DejaVu Serif");
        const std::int16_t sans = FontNumberOfName("Liberation Sans");
        // Each box goes in right after the spread: the last made comes first.
        boxes[1] = AddBox("four", dejavu, 200);
        boxes[0] = AddBox("one two three", sans, 72);
        Handle first = GetBoxStory(boxes[0]);
        SetStorySelection(first, 4, 7);  // "two" in the serif
        SetCharAttribute(first, 1, dejavu, nullptr, true);
        SelectItem(nullptr);
        DispatchMenuCommand(kCommandUsage);
        ASSERT_NE(UsageWindow(), 0u);
        SelectRow(RowOf("DejaVu Serif <P>"));
        const std::int32_t beeps = CountSystemBeeps();
        Press(UsageWindow(), kUsageShowButton);
        EXPECT_EQ(CurrentItem, boxes[0]);
        EXPECT_EQ(CurrentTool, kToolContent);
        EXPECT_EQ(DerefStory(first)->selectionStart, 4);
        EXPECT_EQ(DerefStory(first)->selectionEnd, 7);
        EXPECT_EQ(DialogText(UsageWindow(), kUsageShowButton), "Show Next");
        Press(UsageWindow(), kUsageShowButton);
        EXPECT_EQ(CurrentItem, boxes[1]);
        EXPECT_EQ(DerefStory(GetBoxStory(boxes[1]))->selectionEnd, 4);
        Press(UsageWindow(), kUsageShowButton);
        EXPECT_EQ(CountSystemBeeps(), beeps + 1) << "nothing more to find";
        EXPECT_EQ(CurrentItem, boxes[1]);
        // Show sets "Show Next" without Alt; a modifier change without Alt
        // after a search that found nothing leaves the label alone.
        EXPECT_EQ(DialogText(UsageWindow(), kUsageShowButton), "Show Next");
        SendDialogEvent(FontsPage(), kEventModifiersChanged, -1, 0, 0, nullptr);
        EXPECT_EQ(DialogText(UsageWindow(), kUsageShowButton), "Show Next");
        ModifierWord() |= kModifierAlt;
        SendDialogEvent(FontsPage(), kEventModifiersChanged, -1, 0, 0, nullptr);
        ModifierWord() &= static_cast<std::uint16_t>(~kModifierAlt);
        EXPECT_EQ(DialogText(UsageWindow(), kUsageShowButton), "Show First") << "Alt held";
        SendDialogEvent(FontsPage(), kEventModifiersChanged, -1, 0, 0, nullptr);
        EXPECT_EQ(DialogText(UsageWindow(), kUsageShowButton), "Show First") << "released: as it was";
        // Alt with Show starts from the first occurrence again.
        Press(UsageWindow(), kUsageShowButton);
        EXPECT_EQ(CountSystemBeeps(), beeps + 2) << "the search stays ended until it restarts";
        ModifierWord() |= kModifierAlt;
        Press(UsageWindow(), kUsageShowButton);
        ModifierWord() &= static_cast<std::uint16_t>(~kModifierAlt);
        EXPECT_EQ(CurrentItem, boxes[0]);
        EXPECT_EQ(DerefStory(first)->selectionStart, 4);
        Press(UsageWindow(), kUsageShowButton);
        EXPECT_EQ(CurrentItem, boxes[1]);
        // The document goes; the dialog stays and finds nothing more.
        CurrentDocument->changeFlags = 0;
        sys::PostWindowMessage(GetActiveDocumentWindow(), sys::kMessageClose, 0, 0);
    });
    steps.push_back([] {
        ASSERT_EQ(GetActiveDocumentWindow(), 0u) << CurrentDocumentSlot;
        ASSERT_NE(UsageWindow(), 0u);
        const std::int32_t beeps = CountSystemBeeps();
        Press(UsageWindow(), kUsageShowButton);
        Press(UsageWindow(), kUsageActionButton);
        EXPECT_EQ(CountSystemBeeps(), beeps + 2);
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()) && sys::GetWindowText(sys::GetActiveWindow()) == "Replace Font");
        Press(UsageWindow(), kUsageCloseButton);
    });
    RunScript(std::move(steps));
}

// The selection picks its row only when its font and its whole type style
// are each one over the selection; otherwise the first row is selected.
TEST_F(UsageDialogProgram, TheSelectionPicksItsRowOnlyWhenItsStyleIsOne) {
    TextBoxRecord* sansBox = nullptr;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox("serif", FontNumberOfName("DejaVu Serif"), 72);
        sansBox = AddBox("sans words", FontNumberOfName("Liberation Sans"), 200);
        SetStyle(sansBox, 0, 10, kStyleBold);
        SetStyle(sansBox, 0, 4, kStyleBold | kStyleUnderline);
        struct {
            std::int32_t start, end;
            const char* row;
        } cases[] = {
            {0, 3, "Liberation Sans <B>"},  // bold and underlined throughout
            {2, 7, "DejaVu Serif <P>"},     // bold throughout, underlined in part: the first row
        };
        for (const auto& c : cases) {
            SelectItem(sansBox);
            CurrentTextBox = sansBox;
            SetStorySelection(GetBoxStory(sansBox), c.start, c.end);
            DispatchMenuCommand(kCommandUsage);
            ASSERT_NE(UsageWindow(), 0u);
            EXPECT_EQ(Selected(), std::vector<std::int32_t>{RowOf(c.row)}) << c.start << "-" << c.end;
            Press(UsageWindow(), kUsageCloseButton);
        }
    });
    RunScript(std::move(steps));
}

TEST_F(UsageDialogProgram, ReplaceSetsTheTextInTheNewFontAndMergesItsRow) {
    TextBoxRecord* serif = nullptr;
    TextBoxRecord* sansBox = nullptr;
    std::int16_t dejavu = 0, sans = 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        dejavu = FontNumberOfName("DejaVu Serif");
        sans = FontNumberOfName("Liberation Sans");
        serif = AddBox("plain bold", dejavu, 72);
        SetStyle(serif, 6, 10, kStyleBold);
        sansBox = AddBox("sans", sans, 200);
        SelectItem(nullptr);
        DispatchMenuCommand(kCommandUsage);
        ASSERT_NE(UsageWindow(), 0u);
        SelectRow(RowOf("DejaVu Serif <P>"));
        sys::PostWindowMessage(GetFrameworkSystemWindow(UsageWindow()), sys::kMessageCommand,
                               sys::MakeLong(kUsageActionButton, sys::kButtonClicked),
                               sys::GetDialogItem(GetFrameworkSystemWindow(UsageWindow()), kUsageActionButton));
    });
    steps.push_back([&] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        ASSERT_EQ(sys::GetWindowText(dialog), "Replace Font");
        EXPECT_EQ(sys::GetDialogItemText(dialog, 6), "DejaVu Serif <P>");
        // The pop-up is the font pop-up of the attribute dialogs: every
        // installed font by its number, the first one shown.
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        std::int32_t count = 0;
        EXPECT_EQ(GetComboFieldRow(4, -1, nullptr, nullptr, &count), kFrameworkOk);
        EXPECT_EQ(count, CountFontFamilies());
        for (std::int32_t row = 0; row < count; ++row) {
            std::string text;
            std::int32_t number = 0;
            GetComboFieldRow(4, row, &text, &number, nullptr);
            char name[256] = {};
            GetFontNameByNumber(static_cast<std::int16_t>(row + 1), name);
            EXPECT_EQ(number, row + 1) << text;
            EXPECT_EQ(text, name);
        }
        PopCurrentWindow();
        char first[256] = {};
        GetFontNameByNumber(1, first);
        EXPECT_EQ(sys::GetDialogItemText(dialog, 4), first);
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("replace_font.png")));
        // A name that is no installed font is refused.
        sys::SetDialogItemText(dialog, 4, "No Such Font");
        Press(FindWindowIdForSystemWindow(dialog), 1);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], "This font does not exist.");
        ASSERT_EQ(sys::GetActiveWindow(), dialog) << "the dialog stays";
        // Cancel at the question keeps the dialog open.
        sys::SetDialogItemText(dialog, 4, "liberation sans");
        gAnswer = 2;
        Press(FindWindowIdForSystemWindow(dialog), 1);
        ASSERT_EQ(gAlerts.size(), 2u);
        EXPECT_EQ(gAlerts[1],
                  "All occurrences of the font \"DejaVu Serif <P>\" will be replaced by \"Liberation Sans <P>\".  OK to Replace?");
        EXPECT_TRUE(sys::IsWindow(dialog));
        gAnswer = 1;
        Press(FindWindowIdForSystemWindow(dialog), 1);
    });
    steps.push_back([&] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()) &&
                     sys::GetWindowText(sys::GetActiveWindow()) == "Replace Font");
        EXPECT_EQ(AttributesAt(serif, 0).font, sans) << "the plain text takes the new font";
        EXPECT_EQ(AttributesAt(serif, 0).style, 0);
        EXPECT_EQ(AttributesAt(serif, 7).font, dejavu) << "the bold text is another row";
        EXPECT_EQ(AttributesAt(serif, 7).style, kStyleBold);
        EXPECT_EQ(RowOf("DejaVu Serif <P>"), -1) << "the replaced row goes";
        const std::int32_t merged = RowOf("Liberation Sans <P>");
        ASSERT_GE(merged, 0);
        EXPECT_EQ(Selected(), std::vector<std::int32_t>{merged}) << "the row of the new font stays selected";
        const std::vector<std::string> rows = Rows();
        EXPECT_EQ(std::count(rows.begin(), rows.end(), std::string("Liberation Sans <P>")), 1);
        EXPECT_EQ(CurrentItem, serif) << "the last occurrence replaced is shown";
        Press(UsageWindow(), kUsageCloseButton);
    });
    RunScript(std::move(steps));
}

// A Pictures page of its owner: the dialog hosts it beside the Fonts page.
std::vector<std::uint32_t> gPicturesHeard;
void StandInPicturesPage(DialogEventRecord* event) {
    if (event->event == kEventTemplateQuery) {
        reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kFontUsagePageTemplate;
        event->result = kEventHandled;
        return;
    }
    if (event->event == kUsagePageAction || event->event == kUsagePageShow) gPicturesHeard.push_back(event->event);
}

TEST_F(UsageDialogProgram, ThePicturesPageIsHostedAndShownAloneForThePictureChecks) {
    SetPicturesUsagePage(StandInPicturesPage, kFontUsagePageTemplate);
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        auto pages = [] {
            std::int32_t count = 0, page = -1;
            PushCurrentWindow(UsageWindow());
            GetTabPageCount(kUsageTabs, &count);
            GetCurrentTabPage(kUsageTabs, &page, nullptr);
            PopCurrentWindow();
            return std::make_pair(count, page);
        };
        // Shift+F2: the second page, which hears the buttons.
        DispatchMenuCommand(kCommandUsageSecondTab);
        ASSERT_NE(UsageWindow(), 0u);
        EXPECT_EQ(pages(), std::make_pair(2, 1));
        gPicturesHeard.clear();
        Press(UsageWindow(), kUsageShowButton);
        Press(UsageWindow(), kUsageActionButton);
        EXPECT_EQ(gPicturesHeard, (std::vector<std::uint32_t>{kUsagePageShow, kUsagePageAction}));
        DispatchMenuCommand(kCommandUsageFirstTab);
        EXPECT_EQ(pages(), std::make_pair(2, 0)) << "F2 turns to the Fonts page";
        Press(UsageWindow(), kUsageCloseButton);
        // The picture checks: the Pictures page alone.
        ASSERT_TRUE(OpenUsageDialog({-1, kUsagePictureCheckFlags}));
        ASSERT_NE(UsageWindow(), 0u);
        EXPECT_EQ(pages(), std::make_pair(1, 0));
        Press(UsageWindow(), kUsageCloseButton);
        // Without a Pictures page there is nothing to show: it does not stay.
        SetPicturesUsagePage(nullptr, 0);
        OpenUsageDialog({-1, kUsagePictureCheckFlags});
        EXPECT_EQ(UsageWindow(), 0u);
    });
    RunScript(std::move(steps));
    SetPicturesUsagePage(nullptr, 0);
}

// A module opens the dialog through host function 1892 with its opening
// record and learns its window; with no document there is none to open.
TEST_F(UsageDialogProgram, AModuleOpensTheDialogThroughItsHostFunction) {
    Handle table = AllocateHandleClear(kHostApiTableBytes);
    ASSERT_NE(table, kNoHandle);
    FillHostApiTable(table);
    using Opener = std::uint32_t (*)(std::intptr_t, std::uint32_t*);
    const auto open = reinterpret_cast<Opener>(DerefHandleAs<HostFunctionAddress>(table)[kHostOpenUsageDialog - kFirstHostFunctionNumber]);
    FreeHandle(table);
    ASSERT_NE(open, nullptr);
    std::vector<std::function<void()>> steps;
    steps.push_back([open] {
        std::uint32_t id = 7;
        EXPECT_NE(open(0, &id), kFrameworkOk) << "no document";
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(UsageWindow(), 0u);
    });
    NewDocumentSteps(steps);
    steps.push_back([open] {
        static const UsageOpening opening{-1, kUsageMenuFlags};
        std::uint32_t id = 0;
        ASSERT_EQ(open(reinterpret_cast<std::intptr_t>(&opening), &id), kFrameworkOk);
        EXPECT_NE(id, 0u);
        EXPECT_EQ(id, UsageWindow());
        EXPECT_NE(FontsPage(), 0u) << "the menu's form, with its Fonts page";
        std::uint32_t again = 0;
        EXPECT_EQ(open(0, &again), kFrameworkOk);
        EXPECT_EQ(again, id) << "the one dialog";
        EXPECT_EQ(open(0, nullptr), kFrameworkNullResult);
        Press(UsageWindow(), kUsageCloseButton);
        EXPECT_EQ(UsageWindow(), 0u);
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

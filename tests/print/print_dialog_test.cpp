// The program's Print dialog driven on the headless display: page ranges and
// their separators, the print style pop-up's modified mark and its drop on a
// printer of the other kind, and Capture Settings storing without printing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../model/dialog_driver.h"
#include "system/display/surface.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "model/spread.h"
#include "print/plates.h"
#include "print/print_dialog.h"
#include "print/print_job.h"
#include "print/print_panes.h"
#include "print/print_records.h"
#include "print/print_styles.h"
#include "print/printer_setup.h"
#include "shell/preferences_file.h"
#include "ui/application_preferences.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/tab_control.h"
#include "tests/callback_subscriber.h"

namespace {

constexpr std::uint32_t kStylePopup = 4, kPages = 8, kSeparatorsButton = 10, kCapture = 12;

std::vector<std::pair<int, int>> Ranges(Handle list) {
    std::vector<std::pair<int, int>> ranges;
    for (std::int16_t i = 0; i < CountPageRanges(list); i++) {
        const PageRange r = reinterpret_cast<const PageRange*>(DerefHandleAs<const std::uint8_t>(list) + 4)[i];
        ranges.emplace_back(r.first, r.last);
    }
    return ranges;
}

class PrintDialogTest : public DialogDriverTest {
protected:
    void SetUp() override {
        DialogDriverTest::SetUp();
        ASSERT_EQ(InitWindowDataTable(), 0u);
        ASSERT_EQ(StartDialogFramework(), 0u);
        char pattern[] = "/tmp/vennar-print-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        std::memset(DerefHandle(GetPrintSettingsRecord()), 0, kPrintSettingsRecordSize);
        PrintSettings()->printerFlags = kPrinterPostScript;
        PrintSettings()->copies = 1;
        ASSERT_GE(NewDocument(false), 0);
    }
    void TearDown() override {
        // The plates the dialog made for the job that was not printed.
        if (PrintSettings()->plateList != kNoHandle) FreeHandle(PrintSettings()->plateList);
        PrintSettings()->plateList = kNoHandle;
        ClosePreferencesFile(false);
        std::filesystem::remove_all(root_);
        StopDialogFramework();
        DisposeWindowDataTable();
        DialogDriverTest::TearDown();
    }
    // PJOB 1 with the default and one style named Proof that separates.
    static void SeedProof() {
        const Handle program = LoadResourceByType(MakeFourCharCode("PJOB"), 1);
        Handle list = kNoHandle;
        CopyBytesToNewHandle(DerefHandle(program), &list, GetHandleSize(program));
        PrintStyleRecord proof = *GetPrintStyle(list, 0);
        proof.styleFlags = 0;
        proof.settings.firstWord &= static_cast<std::uint16_t>(~kPrintStyleDefault);
        proof.settings.jobFlags |= kJobSeparations;
        SetPrintStyleName(&proof, "Proof");
        AppendPrintStyle(list, proof);
        ASSERT_TRUE(SavePrintStyleList(list));
        FreeHandle(list);
    }
    static std::string Row(std::int32_t item, std::int32_t row) {
        char text[80] = {};
        GetListRowText(item, row, sizeof text, text, nullptr);
        return text;
    }
    static void Run(bool expectPrint) {
        for (auto& step : gSteps) {
            step = [step](sys::WindowHandle dialog) {
                PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
                step(dialog);
                PopCurrentWindow();
            };
        }
        gNextStep = 0;
        EXPECT_EQ(RunProgramPrintDialog(), expectPrint);
    }
    std::string root_;
};

TEST_F(PrintDialogTest, PageRangesFollowTheSeparators) {
    struct Case {
        const char* text;
        char through, list;
        std::int16_t error;
        std::vector<std::pair<int, int>> ranges;
    };
    const Case cases[] = {
        {"3-5,9", '-', ',', 0, {{3, 5}, {9, 9}}},
        {" 2 - 4 ", '-', ',', 0, {{2, 4}}},
        {"1;3:4", ':', ';', 0, {{1, 1}, {3, 4}}},
        {"3,,5", '-', ',', kMessageBadPageRange, {}},
        {"-5", '-', ',', kMessageBadPageRange, {}},
        {"3-", '-', ',', kMessageBadPageRange, {}},
        {"3-4-5", '-', ',', kMessageBadPageRange, {}},
        {"x", '-', ',', kMessageBadPageRange, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Handle list = kNoHandle;
        EXPECT_EQ(ParsePagesText(c.text, c.through, c.list, &list), c.error);
        if (c.error == 0) {
            ASSERT_NE(list, kNoHandle);
            EXPECT_EQ(Ranges(list), c.ranges);
            FreeHandle(list);
        } else {
            EXPECT_EQ(list, kNoHandle);
        }
    }
    EXPECT_EQ(ReplaceRangeSeparators("3-5,9", '-', ':', ',', ';'), "3:5;9");

    // A section prefix holding a separator conflicts with it.
    SpreadRecord* spread = GetSpreadListEntry(0);
    ASSERT_NE(spread, nullptr);
    std::memcpy(GetPageEntry(spread, 0)->sectionPrefix, "A-", 3);
    bool through = false, list = false;
    CheckSeparatorsAgainstPrefixes('-', ',', &through, &list);
    EXPECT_TRUE(through);
    EXPECT_FALSE(list);
    EXPECT_EQ(ParsePagesText("1", '-', ',', nullptr), kMessagePrefixConflict);
}

TEST_F(PrintDialogTest, AChangedStyleIsMarkedAndAPrinterOfTheOtherKindDropsIt) {
    SeedProof();
    std::vector<std::string> rows;
    std::string marked, afterDrop;
    std::int32_t droppedRow = -1;
    std::uint32_t separationsAfterChoice = 0;
    std::int16_t popupAfterDrop = 0;
    gSteps = {[&](sys::WindowHandle dialog) {
        std::int32_t count = 0;
        GetListRowCount(kStylePopup, &count);
        for (std::int32_t r = 0; r < count; r++) rows.push_back(Row(kStylePopup, r));
        SelectListRow(kStylePopup, 1);
        NotifyItemHit(kStylePopup, kHitSelectionChanged, 0, nullptr);
        separationsAfterChoice = PrintSettings()->jobFlags & kJobSeparations;
        std::int32_t answer = 0;
        SendDialogEvent(0, kPrintEventUserChange, 0, 0, 0, &answer);
        marked = Row(kStylePopup, 1);
        PrintSettings()->printerFlags &= ~kPrinterPostScript;
        SendDialogEvent(0, kPrintEventPrinterChanged, 0, 1, 0, &answer);
        GetListSelection(kStylePopup, &droppedRow);
        afterDrop = Row(kStylePopup, 1);
        GetControlState(kStylePopup, &popupAfterDrop);
        PressButton(dialog, sys::kIdCancel);
    }};
    Run(false);
    EXPECT_EQ(rows, (std::vector<std::string>{"Document", "Proof"})) << "the default is not offered";
    EXPECT_NE(separationsAfterChoice, 0u) << "the style's settings are taken";
    EXPECT_EQ(marked, "* Proof");
    EXPECT_EQ(droppedRow, 0);
    EXPECT_EQ(afterDrop, "Proof");
    EXPECT_EQ(popupAfterDrop, kControlDisabled) << "no styles without PostScript";
    EXPECT_EQ(PrintSettings()->styleIndex, kNoPrintStyle);
}

TEST_F(PrintDialogTest, CaptureSettingsStoresThemWithoutPrinting) {
    gSteps = {[](sys::WindowHandle dialog) {
        // Spreads on the Document pane.
        std::uint32_t pane = 0;
        GetTabPageWindow(11, 0, &pane);
        PushCurrentWindow(pane);
        SetCheckBoxValue(9, 1);
        NotifyItemHit(9, kHitPressed, 0, nullptr);
        PopCurrentWindow();
        PressButton(dialog, kCapture);
    }};
    Run(false);
    const auto* stored = DerefHandleAs<const PrintStyleSettings>(CurrentDocument->printSettings);
    EXPECT_TRUE(stored->jobFlags & kJobSpreads) << "the document keeps the settings";
    EXPECT_FALSE(PrintSettings()->jobOptions & kOptionPrintChosen) << "nothing prints";
}

TEST_F(PrintDialogTest, AnInvalidRangeKeepsTheDialogAndEqualSeparatorsAreRefused) {
    std::vector<std::string> seen;
    gSteps = {[](sys::WindowHandle dialog) {
                  sys::SetDialogItemText(dialog, kPages, "3,,5");
                  PressOk(dialog);
              },
              [](sys::WindowHandle dialog) { PressButton(dialog, kSeparatorsButton); },
              Type({{5, ","}, {7, ","}}),
              [](sys::WindowHandle dialog) { PressButton(dialog, sys::kIdCancel); },
              [](sys::WindowHandle dialog) { PressButton(dialog, sys::kIdCancel); }};
    Run(false);
    EXPECT_EQ(gAlerts, (std::vector<std::string>{"This page range is invalid.",
                                                 "Declared range separators are the same character."}));
}

// The separators chosen are kept in the application preferences and are
// the ones the dialog starts with next time.
TEST_F(PrintDialogTest, TheSeparatorsChosenAreKeptForTheNextTime) {
    Handle own = kNoHandle;
    if (GetApplicationPreferences() == nullptr) {
        own = AllocateHandleClear(sizeof(ApplicationPreferences));
        SetApplicationPreferencesHandle(own);
    }
    GetApplicationPreferences()->rangeThrough = '-';
    GetApplicationPreferences()->rangeList = ',';
    gSteps = {[](sys::WindowHandle dialog) { PressButton(dialog, kSeparatorsButton); }, Type({{5, ":"}, {7, ";"}}),
              [](sys::WindowHandle dialog) {
                  sys::SetDialogItemText(dialog, kPages, "1:1");
                  PressOk(dialog);
              }};
    Run(true);
    EXPECT_EQ(GetApplicationPreferences()->rangeThrough, ':');
    EXPECT_EQ(GetApplicationPreferences()->rangeList, ';');
    PrintSettings()->rangeThrough = '-';
    PrintSettings()->rangeList = ',';
    gSteps = {[](sys::WindowHandle dialog) {
        sys::SetDialogItemText(dialog, kPages, "1:1");
        PressOk(dialog);
    }};
    Run(true);
    EXPECT_EQ(Ranges(PrintSettings()->pageRanges), (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_TRUE(gAlerts.empty());
    FreeHandle(PrintSettings()->pageRanges);
    PrintSettings()->pageRanges = kNoHandle;
    if (own != kNoHandle) {
        SetApplicationPreferencesHandle(kNoHandle);
        FreeHandle(own);
    }
}

// With master pages shown the job prints the master spread's pages.
TEST_F(PrintDialogTest, MasterPagesShownPrintTheMasterSpread) {
    const SpreadRecord* master = GetSpreadListEntry(0);
    ASSERT_NE(master, nullptr);
    const int first = master->firstPageNumber;
    const int count = CountSpreadPages(master);
    CurrentDocument->masterView = 1;
    CurrentDocument->shownMasterPage = 1;
    gSteps = {[](sys::WindowHandle dialog) { PressOk(dialog); }};
    Run(true);
    CurrentDocument->masterView = 0;
    EXPECT_EQ(Ranges(PrintSettings()->pageRanges), (std::vector<std::pair<int, int>>{{first, first + count - 1}}));
    FreeHandle(PrintSettings()->pageRanges);
    PrintSettings()->pageRanges = kNoHandle;
}

// The modules hear the dialog open: 391 with the last page (a module that
// takes the range disables Range Separators), then 234 with the tab control
// once the five panes are in it. Master pages shown ask nothing of 391.
struct ModuleQuestions {
    std::vector<std::int32_t> order;
    std::int32_t lastPage = 0, tabControl = 0, panesThen = 0;
    bool take = false;
};
ModuleQuestions gQuestions;

TEST_F(PrintDialogTest, ModulesAreAskedForTheRangeAndOfferedThePanes) {
    struct Case {
        bool take, masters;
        std::vector<std::int32_t> asked;
        std::int16_t separators;
    };
    for (const Case& c : {Case{false, false, {391, 234}, kControlEnabled}, Case{true, false, {391, 234}, kControlDisabled},
                          Case{true, true, {234}, kControlDisabled}}) {
        gQuestions = ModuleQuestions{};
        gQuestions.take = c.take;
        test_callbacks::Listen({kCallbackPrintRangeQuery, kCallbackPrintDialogPanes},
                               [](std::int16_t id, void* record) {
                                   gQuestions.order.push_back(id);
                                   if (id == kCallbackPrintRangeQuery) {
                                       auto* query = static_cast<PrintRangeQueryRecord*>(record);
                                       gQuestions.lastPage = query->lastPage;
                                       if (gQuestions.take) query->taken = 1;
                                   } else {
                                       const std::int32_t tabs = static_cast<PrintDialogPanesRecord*>(record)->tabControl;
                                       gQuestions.tabControl = tabs;
                                       GetTabPageCount(tabs, &gQuestions.panesThen);
                                   }
                               });
        CurrentDocument->masterView = c.masters ? 1 : 0;
        std::int16_t separators = -1;
        gSteps = {[&separators](sys::WindowHandle dialog) {
            GetControlState(kSeparatorsButton, &separators);
            PressButton(dialog, sys::kIdCancel);
        }};
        Run(false);
        CurrentDocument->masterView = 0;
        test_callbacks::StopHost();
        EXPECT_EQ(gQuestions.order, c.asked) << c.take << c.masters;
        if (!c.masters) EXPECT_EQ(gQuestions.lastPage, GetLastPageNumber());
        EXPECT_EQ(gQuestions.tabControl, 11);
        EXPECT_EQ(gQuestions.panesThen, 5) << "the program's panes come first";
        EXPECT_EQ(separators, c.separators) << c.take << c.masters;
    }
}

// The Preview pane shows what the other panes chose: the paper turned by
// Landscape on the Setup pane, the explanation of Spreads from the Document
// pane, and no offset or gap for the printer's own paper.
TEST_F(PrintDialogTest, ThePreviewShowsWhatTheOtherPanesChose) {
    SeedProof();
    {
        Handle list = LoadPrintStyleList();
        PrintStyleRecord proof = *GetPrintStyle(list, 1);
        proof.settings.jobFlags &= ~kJobPortrait;
        std::memcpy(GetPrintStyle(list, 1), &proof, sizeof proof);
        ASSERT_TRUE(SavePrintStyleList(list));
        FreeHandle(list);
    }
    PrintSettings()->printerFlags = 0;
    PrintSettings()->printerState = kStatePortrait;
    PrintSettings()->userPaperRect = {-18, -18, 594, 774};
    PrintSettings()->userPrintableRect = {0, 0, 576, 756};
    struct Shown {
        std::string width, height, offset, scale, explanation;
    };
    std::vector<Shown> shown;
    std::string styleWidth;
    auto look = [&shown] {
        SelectTabPage(11, 4);
        std::uint32_t pane = 0;
        GetTabPageWindow(11, 4, &pane);
        PushCurrentWindow(pane);
        auto text = [](std::int32_t item) {
            char buffer[128] = {};
            GetDialogItemText(item, buffer, sizeof buffer);
            return std::string(buffer);
        };
        shown.push_back({text(3), text(5), text(24), text(31), text(29)});
        PopCurrentWindow();
    };
    auto on = [](std::int32_t page, std::int32_t item, bool radio) {
        SelectTabPage(11, page);
        std::uint32_t pane = 0;
        GetTabPageWindow(11, page, &pane);
        PushCurrentWindow(pane);
        if (radio) SetRadioGroupValue(item);
        else SetCheckBoxValue(item, 1);
        NotifyItemHit(item, kHitPressed, 0, nullptr);
        PopCurrentWindow();
    };
    gSteps = {[&](sys::WindowHandle dialog) {
        look();
        // A print style chosen while the preview is shown: its landscape
        // paper at once.
        SelectListRow(kStylePopup, 1);
        NotifyItemHit(kStylePopup, kHitSelectionChanged, 0, nullptr);
        std::uint32_t pane = 0;
        GetTabPageWindow(11, 4, &pane);
        PushCurrentWindow(pane);
        char width[64] = {};
        GetDialogItemText(3, width, sizeof width);
        styleWidth = width;
        PopCurrentWindow();
        SelectListRow(kStylePopup, 0);
        NotifyItemHit(kStylePopup, kHitSelectionChanged, 0, nullptr);
        PrintSettings()->jobFlags |= kJobPortrait;
        on(1, 21, true);  // Landscape
        look();
        on(0, 9, false);  // Spreads
        look();
        PressButton(dialog, sys::kIdCancel);
    }};
    Run(false);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0].width, "");
    EXPECT_EQ(styleWidth, shown[0].height) << "the style's landscape paper";
    EXPECT_EQ(shown[1].width, shown[0].height) << "Landscape turns the paper";
    EXPECT_EQ(shown[1].height, shown[0].width);
    EXPECT_EQ(shown[0].offset, "n/a");
    EXPECT_EQ(shown[0].explanation, "");
    EXPECT_EQ(shown[2].explanation, "Preview of nonfacing-page documents displays an individual page.");
    EXPECT_EQ(shown[0].scale, "100%");
}


// ---- the Output pane's plates list ----------------------------------------------------------

constexpr std::int32_t kColors = 2, kHalftoning = 4, kFrequencyField = 11, kPlates = 13, kPrintHeader = 14,
                       kHalftoneHeader = 16, kFrequencyCells = 25, kAngleCells = 26, kFunctionCells = 27;

// The Output pane made the current window for what a step does in it.
struct OnOutputPane {
    OnOutputPane() {
        SelectTabPage(11, 2);
        GetTabPageWindow(11, 2, &id);
        PushCurrentWindow(id);
    }
    ~OnOutputPane() { PopCurrentWindow(); }
    std::uint32_t id = 0;
};

// Each row's Plate, Halftone, Frequency, Angle and Function texts, joined by "|".
std::vector<std::string> PlateRows() {
    std::vector<std::string> rows;
    std::int32_t count = 0;
    GetListRowCount(kPlates, &count);
    for (std::int32_t row = 0; row < count; row++) {
        std::string line;
        for (std::int32_t column = 1; column <= 5; column++) {
            char text[kListCellTextSize] = {};
            GetListCellText(kPlates, row, column, text);
            line += (column > 1 ? "|" : "") + std::string(text);
        }
        rows.push_back(line);
    }
    return rows;
}

std::vector<std::string> PopupRows(std::int32_t item) {
    std::vector<std::string> rows;
    std::int32_t count = 0;
    GetListRowCount(item, &count);
    for (std::int32_t row = 0; row < count; row++) {
        char text[80] = {};
        GetListRowText(item, row, sizeof text, text, nullptr);
        rows.emplace_back(text);
    }
    return rows;
}

std::int16_t State(std::int32_t item) {
    std::int16_t state = 0;
    GetControlState(item, &state);
    return state;
}

void Choose(std::int32_t popup, std::int32_t row) {
    SelectListRow(popup, row);
    NotifyItemHit(popup, kHitSelectionChanged, 0, nullptr);
}

void ChooseCell(std::int32_t cells, std::int32_t row) {
    SelectListRow(cells, row);
    NotifyItemHit(cells, kHitPopupMenuChoice, row, nullptr);
}

// The first spot colour of the document's list and its name.
std::string FirstSpotName() {
    const Handle colours = CurrentDocument->colorList;
    for (ColorId id = GetFirstColorId(colours, 0); !(id & kColorIdEndBit); id = GetNextColorId(colours, 0, id)) {
        if (!GetColorAttribute(colours, id, 1)) continue;
        char name[256] = {};
        GetColorName(colours, id, 0, sizeof name, name);
        return name;
    }
    return {};
}

TEST_F(PrintDialogTest, ThePlatesListFollowsTheOutput) {
    const std::string spot = FirstSpotName();
    ASSERT_NE(spot, "") << "the default colours hold a spot colour";
    struct Seen {
        std::string what, label;
        std::vector<std::string> rows, frequencyRows, functionRows;
        std::int16_t print, halftone;
        bool functionInside;  // the Function column shown within the list
    };
    std::vector<Seen> seen;
    auto look = [&seen](const char* what) {
        const OnOutputPane pane;
        char label[64] = {};
        GetDialogItemText(1, label, sizeof label);
        sys::Rect function{};
        GetListColumnRect(kPlates, 5, &function);
        sys::WindowHandle list = 0;
        GetControlWindow(kPlates, &list);
        const bool inside = list && function.Width() > 0 && function.right <= sys::GetClientRect(list).Width();
        seen.push_back({what, label, PlateRows(), PopupRows(kFrequencyCells), PopupRows(kFunctionCells),
                        State(kPrintHeader), State(kHalftoneHeader), inside});
    };
    auto separations = [] {
        SelectTabPage(11, 0);
        std::uint32_t pane = 0;
        GetTabPageWindow(11, 0, &pane);
        PushCurrentWindow(pane);
        SetCheckBoxValue(4, 1);
        NotifyItemHit(4, kHitPressed, 0, nullptr);
        PopCurrentWindow();
    };
    gSteps = {[&](sys::WindowHandle dialog) {
        {
            const OnOutputPane pane;
            Choose(kColors, 0);  // Black & White
        }
        look("black and white");
        {
            const OnOutputPane pane;
            Choose(kColors, 2);  // Composite Color
        }
        look("composite colour");
        {
            const OnOutputPane pane;
            Choose(kHalftoning, 1);  // Printer
        }
        look("printer halftoning");
        separations();
        look("separations");
        {
            // The pane with its Print and Halftone columns, the spot plate after the process plates.
            const OnOutputPane pane;
            SelectListRow(kPlates, 4);
            NotifyItemHit(kPlates, kHitSelectionChanged, 0, nullptr);
            const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "print_dialog";
            std::filesystem::create_directories(folder);
            sys::UpdateWindow(dialog);
            EXPECT_TRUE(sys::SaveWindowAsPng(dialog, (folder / "output_separations.png").string()));
            SelectListRow(kPlates, -1);
            NotifyItemHit(kPlates, kHitSelectionChanged, 0, nullptr);
        }
        {
            const OnOutputPane pane;
            Choose(kColors, 1);  // Convert to Process
        }
        look("convert to process");
        PressButton(dialog, sys::kIdCancel);
    }};
    Run(false);
    ASSERT_EQ(seen.size(), 5u);
    const std::vector<std::string> allModes{"Default", "Printer", "Other..."};
    const std::vector<std::string> sepModes{"Default", "Other..."};
    const std::vector<std::string> sepFunctions{"Default", "Dot", "Line", "Ellipse", "Square", "Tri-Dot"};
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.what);
        const bool separating = s.what == std::string("separations") || s.what == std::string("convert to process");
        EXPECT_EQ(s.label, separating ? "Pla&tes:" : "Prin&t Colors:");
        EXPECT_EQ(s.frequencyRows, separating ? sepModes : allModes);
        if (separating) EXPECT_EQ(s.functionRows, sepFunctions);
        EXPECT_EQ(s.print, separating ? kControlDisabled : kControlHidden) << "no plate selected";
        if (!separating) EXPECT_EQ(s.halftone, kControlHidden);
        EXPECT_EQ(s.functionInside, s.what != std::string("printer halftoning"))
            << "hidden with Printer halftoning, back in its place after";
    }
    ASSERT_EQ(seen[0].rows.size(), 1u);
    EXPECT_EQ(seen[0].rows[0].substr(0, 16), "Process Black|-|");
    ASSERT_EQ(seen[1].rows.size(), 4u);
    EXPECT_EQ(seen[1].rows[0].substr(0, 15), "Process Cyan|-|");
    EXPECT_EQ(seen[1].rows[3].substr(0, 15), "Process Black|-");
    EXPECT_EQ(seen[2].rows[1], "Process Magenta|-|Printer|Printer|Printer");
    // Separations force Conventional and list the spot plates after the
    // process plates, following black's screen.
    ASSERT_GT(seen[3].rows.size(), 4u);
    EXPECT_EQ(seen[3].rows[4], spot + "|K|K|K|K");
    EXPECT_NE(seen[3].rows[0].find("|Default"), std::string::npos) << seen[3].rows[0];
    EXPECT_EQ(seen[4].rows.size(), 4u) << "spots converted to process have no plates";
}

TEST_F(PrintDialogTest, PlateScreensAreChosenForTheSelectedPlates) {
    struct Seen {
        std::vector<std::string> rows;
        std::int32_t presetAngle, presetFrequency;
    };
    std::vector<Seen> seen;
    auto look = [&seen] {
        std::int32_t angle = -2, frequency = -2;
        PresetPlateColumnPopup(4);
        GetListSelection(kAngleCells, &angle);
        PresetPlateColumnPopup(3);
        GetListSelection(kFrequencyCells, &frequency);
        seen.push_back({PlateRows(), angle, frequency});
    };
    std::string angleAtStart = "unset", frequencyAtStart, frequencyLabel;
    gSteps = {[&](sys::WindowHandle dialog) {
                  const OnOutputPane pane;
                  Choose(kColors, 2);  // Composite Color: the four process plates
                  // Magenta alone to 40 degrees through "Other...".
                  SelectListRow(kPlates, 1);
                  ChooseCell(kAngleCells, 2);
                  look();
                  // Magenta and yellow: their angles differ, so "Other..." starts
                  // empty (and Cancel changes nothing); their frequency is shared;
                  // 401 lpi is refused, 400 taken for both.
                  SelectListRowRange(kPlates, 1, 2, true);
                  ChooseCell(kAngleCells, 2);
                  look();
                  ChooseCell(kFrequencyCells, 2);
                  look();
                  // Line for both, then a new frequency gives every plate its
                  // default screen again.
                  ChooseCell(kFunctionCells, 3);  // Line
                  look();
                  SetComboFieldValue(kFrequencyField, nullptr, 85 << 16, -1);
                  std::int32_t result = 0;
                  SendDialogEvent(pane.id, kEventFieldLeft, kFrequencyField, 0, 0, &result);
                  look();
                  PressButton(dialog, sys::kIdCancel);
              },
              Type({{4, "40"}}),
              [&](sys::WindowHandle valueDialog) {
                  angleAtStart = sys::GetDialogItemText(valueDialog, 4);
                  sys::SetDialogItemText(valueDialog, 4, "10");
                  PressButton(valueDialog, sys::kIdCancel);
              },
              [&](sys::WindowHandle valueDialog) {
                  frequencyAtStart = sys::GetDialogItemText(valueDialog, 4);
                  frequencyLabel = sys::GetDialogItemText(valueDialog, 3) + " " + sys::GetDialogItemText(valueDialog, 5);
                  Type({{4, "401"}})(valueDialog);
              },
              Type({{4, "400"}})};
    Run(false);
    EXPECT_EQ(angleAtStart, "") << "the plates' angles differ";
    EXPECT_EQ(frequencyAtStart.find("60"), 0u) << frequencyAtStart;
    EXPECT_EQ(frequencyLabel, "Frequency: (lpi)");
    ASSERT_GE(gAlerts.size(), 1u) << "401 lies beyond the range";
    EXPECT_NE(gAlerts[0].find("400"), std::string::npos) << gAlerts[0];
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_NE(seen[0].rows[1].find("|40\xB0*|"), std::string::npos) << seen[0].rows[1];
    EXPECT_EQ(seen[0].presetAngle, 2) << "Other... for the one plate";
    EXPECT_EQ(seen[1].presetAngle, -1) << "magenta set, yellow default";
    EXPECT_EQ(seen[1].rows, seen[0].rows) << "the cancelled value changed nothing";
    EXPECT_EQ(seen[2].rows[1].find("Process Magenta|-|400*|"), 0u) << seen[2].rows[1];
    EXPECT_EQ(seen[2].rows[2].find("Process Yellow|-|400*|"), 0u) << seen[2].rows[2];
    EXPECT_EQ(seen[2].presetFrequency, 2);
    EXPECT_NE(seen[3].rows[2].find("|Line"), std::string::npos) << seen[3].rows[2];
    EXPECT_EQ(seen[4].rows[1], "Process Magenta|-|85|75\xB0|Default") << "the screens reset";
}


// A six-ink model's plates replace the process plates when spots are
// converted to process: the process rows print in no mode (their Print
// state cannot be set), the model's inks follow with their colours' names.
TEST_F(PrintDialogTest, SixInkPlatesFollowTheProcessPlates) {
    PrintJobServices services;
    services.syncPlatesWithColors = [](std::uint16_t flags) {
        SetModelInkColours([](Handle, FourCharCode, std::int16_t* ids, std::int32_t maximum) -> std::int32_t {
            for (std::int32_t i = 0; i < 6 && i < maximum; ++i) ids[i] = static_cast<std::int16_t>(kColorRed + (i % 3));
            return 6;
        });
        SyncPlatesWithColors(static_cast<std::int16_t>(flags), CurrentDocument->colorList, MakeFourCharCode("ZHEX"),
                             kNoHandle);
        SetModelInkColours(nullptr);
    };
    SetPrintJobServices(services);
    std::vector<std::string> rows;
    std::int16_t onProcess = 0, onInk = 0;
    std::uint8_t processState = 0, inkBefore = 9, inkAfter = 9, processAfter = 0;
    gSteps = {[&](sys::WindowHandle dialog) {
        SelectTabPage(11, 0);
        std::uint32_t document = 0;
        GetTabPageWindow(11, 0, &document);
        PushCurrentWindow(document);
        SetCheckBoxValue(4, 1);
        NotifyItemHit(4, kHitPressed, 0, nullptr);
        PopCurrentWindow();
        const OnOutputPane pane;
        Choose(kColors, 1);  // Convert to Process
        rows = PlateRows();
        PlateRecord p{};
        PlateScreenSettings(0, kPlateGetEffective, 1, &p);
        processState = p.printState;
        SelectListRow(kPlates, 0);
        NotifyItemHit(kPlates, kHitSelectionChanged, 0, nullptr);
        onProcess = State(kPrintHeader);
        ChooseCell(23, 1);  // No: the process plate keeps its state
        PlateScreenSettings(0, kPlateGetEffective, 1, &p);
        processAfter = p.printState;
        SelectListRow(kPlates, 4);
        NotifyItemHit(kPlates, kHitSelectionChanged, 0, nullptr);
        onInk = State(kPrintHeader);
        PlateScreenSettings(4, kPlateGetEffective, 1, &p);
        inkBefore = p.printState;
        // A double click on the ink's Print cell.
        ListCellClick click{4, 0};
        NotifyItemHit(kPlates, kHitCellClick, reinterpret_cast<std::intptr_t>(&click), nullptr);
        NotifyItemHit(kPlates, kHitCellClick, reinterpret_cast<std::intptr_t>(&click), nullptr);
        PlateScreenSettings(4, kPlateGetEffective, 1, &p);
        inkAfter = p.printState;
        PressButton(dialog, sys::kIdCancel);
    }};
    Run(false);
    SetPrintJobServices(PrintJobServices{});
    ASSERT_EQ(rows.size(), 10u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[0].substr(0, 15), "Process Cyan|-|");
    char red[64] = {};
    GetColorName(CurrentDocument->colorList, kColorRed, 0, sizeof red, red);
    EXPECT_EQ(rows[4].substr(0, std::strlen(red) + 3), std::string(red) + "|-|") << "a process ink, not a spot";
    EXPECT_EQ(processState, 2) << "the model's inks replace the process plates";
    EXPECT_EQ(onProcess, kControlDisabled);
    EXPECT_EQ(processAfter, 2);
    EXPECT_EQ(onInk, kControlEnabled);
    EXPECT_EQ(inkBefore, 0);
    EXPECT_EQ(inkAfter, 1) << "the double click flips Yes to No";
}

}  // namespace

// ---- the Setup pane's page positioning ---------------------------------------------------

constexpr std::int32_t kDescriptionPopup = 2, kFit = 10, kScaleField = 12, kPositioning = 14, kLandscape = 21;

// The Setup pane made the current window for what a step does in it, with
// the imagesetter's custom paper chosen: its printable area is the paper.
struct OnSetupPane {
    OnSetupPane() {
        SelectTabPage(11, 1);
        GetTabPageWindow(11, 1, &id);
        PushCurrentWindow(id);
        std::int32_t count = 0;
        GetListRowCount(kDescriptionPopup, &count);
        for (std::int32_t row = 0; row < count; row++) {
            char text[80] = {};
            GetListRowText(kDescriptionPopup, row, sizeof text, text, nullptr);
            if (std::string(text) == "Generic Imagesetter") Choose(kDescriptionPopup, row);
        }
    }
    ~OnSetupPane() { PopCurrentWindow(); }
    void Refresh() const {
        std::int32_t result = 0;
        SendDialogEvent(id, kPrintEventPrinterSettings, 0, 0, 0, &result);
    }
    std::uint32_t id = 0;
};

// Which of Center, Center Horizontal and Center Vertical a page leaves
// enabled, and the positioning it gets, for a 700 by 900 point custom paper
// with Center chosen.
TEST_F(PrintDialogTest, PagePositioningRowsFollowWhetherThePageFits) {
    struct Case {
        const char* name;
        int pageWidth, pageHeight;
        std::uint32_t jobFlags;
        bool facing = false;
        Fixed scale = 0x10000;
        bool automaticHeight = false;
        // Expected: rows 1-3 enabled, positioning, pop-up enabled.
        const char* rows;
        std::uint32_t positioning;
        bool popup = true;
        bool landscape = false;
        std::uint16_t mostHeight = 0;  // the description's maximum media height
    };
    constexpr std::uint32_t kMarks = 1u << 9, kManualTiling = 1u << kJobTilingShift;
    const std::vector<Case> cases = {
        {"fits", 612, 792, 0, false, 0x10000, false, "111", 1},
        {"exactly the printable area", 700, 900, 0, false, 0x10000, false, "111", 1},
        {"too wide", 701, 792, 0, false, 0x10000, false, "001", 0},
        {"too tall", 612, 901, 0, false, 0x10000, false, "010", 0},
        {"too wide and too tall", 800, 1000, 0, false, 0x10000, false, "000", 0},
        {"fits beside the marks", 640, 840, kMarks, false, 0x10000, false, "111", 1},
        {"too wide with the marks", 641, 792, kMarks, false, 0x10000, false, "001", 0},
        {"too tall with the marks", 612, 841, kMarks, false, 0x10000, false, "010", 0},
        {"a facing spread", 400, 792, kJobSpreads, true, 0x10000, false, "001", 0},
        {"single pages of a facing document", 400, 792, 0, true, 0x10000, false, "111", 1},
        {"spreads of single pages", 400, 792, kJobSpreads, false, 0x10000, false, "111", 1},
        {"reduced to 50 %", 1400, 1800, 0, false, 0x20000, false, "111", 1},
        {"paper as tall as the page", 612, 2000, 0, false, 0x10000, true, "111", 1},
        {"paper no taller than the device takes", 612, 2000, 0, false, 0x10000, true, "010", 0, true, false, 1500},
        {"paper as wide as the landscape page", 2000, 600, 0, false, 0x10000, true, "111", 1, true, true},
        {"landscape paper as narrow as the roll", 2000, 701, 0, false, 0x10000, true, "010", 0, true, true},
        {"fitted", 800, 1000, kJobFitInPrintArea, false, 0x10000, false, "111", 1, false},
        {"tiled", 800, 1000, kManualTiling, false, 0x10000, false, "111", 0, false},
    };
    struct Seen {
        std::string rows;
        std::uint32_t positioning;
        std::int32_t selected;
        bool popup;
    };
    std::vector<Seen> seen;
    gSteps = {[&](sys::WindowHandle dialog) {
        const OnSetupPane pane;
        Choose(kPositioning, 1);  // Center
        const std::uint32_t keep = PrintSettings()->jobFlags;
        for (const Case& c : cases) {
            DocumentSettings& d = CurrentDocument->settings;
            d.pageSize[0] = IntToFixed(c.pageWidth);
            d.pageSize[1] = IntToFixed(c.pageHeight);
            d.layoutFlags = static_cast<std::uint16_t>(c.facing ? d.layoutFlags | kLayoutFacingPages
                                                                : d.layoutFlags & ~kLayoutFacingPages);
            PrintSettingsRecord& s = *PrintSettings();
            s.jobFlags = (keep | kJobPortrait | c.jobFlags) & ~(c.landscape ? kJobPortrait : 0);
            s.maxMediaHeight = c.mostHeight;
            s.scale = c.scale;
            s.paperSizeIndex = 0;
            s.paperWidth = IntToFixed(700);
            s.paperHeight = c.automaticHeight ? 0 : IntToFixed(900);
            s.positioning = c.automaticHeight ? s.positioning | kPaperHeightAutomatic
                                              : s.positioning & ~kPaperHeightAutomatic;
            pane.Refresh();
            Seen look{};
            for (std::int32_t row = 1; row <= 3; row++) {
                bool enabled = false;
                IsListRowEnabled(kPositioning, row, &enabled);
                look.rows += enabled ? '1' : '0';
            }
            look.positioning = PrintSettings()->positioning & 7;
            GetListSelection(kPositioning, &look.selected);
            look.popup = State(kPositioning) == kControlEnabled;
            seen.push_back(look);
        }
        PressButton(dialog, sys::kIdCancel);
    }};
    Run(false);
    ASSERT_EQ(seen.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(seen[i].rows, cases[i].rows);
        EXPECT_EQ(seen[i].positioning, cases[i].positioning);
        EXPECT_EQ(seen[i].selected, static_cast<std::int32_t>(cases[i].positioning));
        EXPECT_EQ(seen[i].popup, cases[i].popup);
    }
}

// Turning the paper and changing the scale refresh the rows at once; the
// Center chosen before comes back when the page fits again; Fit in Print
// Area fits the document's page, not the printable area itself.
TEST_F(PrintDialogTest, TheSetupPaneRefitsThePageWhenThePaperTurnsOrScales) {
    std::vector<std::string> rows;
    std::vector<std::uint32_t> positions;
    Fixed fitted = 0;
    auto look = [&] {
        std::string text;
        for (std::int32_t row = 1; row <= 3; row++) {
            bool enabled = false;
            IsListRowEnabled(kPositioning, row, &enabled);
            text += enabled ? '1' : '0';
        }
        rows.push_back(text);
        positions.push_back(PrintSettings()->positioning & 7);
    };
    gSteps = {[&](sys::WindowHandle dialog) {
        const OnSetupPane pane;
        CurrentDocument->settings.pageSize[0] = IntToFixed(612);
        CurrentDocument->settings.pageSize[1] = IntToFixed(792);
        PrintSettings()->paperSizeIndex = 0;
        PrintSettings()->paperWidth = IntToFixed(700);
        PrintSettings()->paperHeight = IntToFixed(900);
        PrintSettings()->positioning &= ~kPaperHeightAutomatic;
        PrintSettings()->jobFlags |= kJobPortrait;
        pane.Refresh();
        Choose(kPositioning, 1);  // Center
        look();
        SetRadioGroupValue(kLandscape);
        NotifyItemHit(kLandscape, kHitPressed, 0, nullptr);  // 900 by 700: too tall
        look();
        sys::WindowHandle window = 0;
        GetCurrentWindowHandle(&window);
        sys::SetDialogItemText(window, kScaleField, "80%");  // 490 by 634 fits
        NotifyItemChanged(kScaleField, 0, 0, nullptr);
        look();
        // The 8.5 by 11 inch page fitted into 576 by 756 points.
        sys::SetDialogItemText(window, kScaleField, "100%");
        NotifyItemChanged(kScaleField, 0, 0, nullptr);
        PrintSettings()->paperWidth = IntToFixed(576);
        PrintSettings()->paperHeight = IntToFixed(756);
        PrintSettings()->jobFlags |= kJobPortrait;
        pane.Refresh();
        SetCheckBoxValue(kFit, 1);
        NotifyItemHit(kFit, kHitPressed, 0, nullptr);
        fitted = PrintSettings()->scale;
        PressButton(dialog, sys::kIdCancel);
    }};
    Run(false);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "111");
    EXPECT_EQ(positions[0], 1u);
    EXPECT_EQ(rows[1], "010") << "landscape paper is 700 points high";
    EXPECT_EQ(positions[1], 0u);
    EXPECT_EQ(rows[2], "111");
    EXPECT_EQ(positions[2], 1u) << "the remembered Center";
    EXPECT_NEAR(FixedToDouble(fitted), 1.086, 0.002) << "1 / (576 / 612 - 0.02)";
}

// With Fit in Print Area on, the fitted scale follows what the fit depends
// on: the paper turned, its width typed, registration marks and bleed taking
// room. A letter page on a 700 by 900 point custom paper.
TEST_F(PrintDialogTest, TheFittedScaleFollowsThePaperTheMarksAndTheBleed) {
    constexpr std::int32_t kPortrait = 20, kPaperWidthField = 6;
    std::vector<double> scales;
    gSteps = {[&](sys::WindowHandle dialog) {
        const OnSetupPane pane;
        CurrentDocument->settings.pageSize[0] = IntToFixed(612);
        CurrentDocument->settings.pageSize[1] = IntToFixed(792);
        PrintSettingsRecord& s = *PrintSettings();
        s.paperSizeIndex = 0;
        s.paperWidth = IntToFixed(700);
        s.paperHeight = IntToFixed(900);
        s.positioning &= ~kPaperHeightAutomatic;
        s.jobFlags = (s.jobFlags | kJobPortrait) & ~(kJobRegistrationMask | kJobTilingMask | kJobSpreads);
        s.bleed = 0;
        pane.Refresh();
        SetCheckBoxValue(kFit, 1);
        NotifyItemHit(kFit, kHitPressed, 0, nullptr);
        auto look = [&] { scales.push_back(FixedToDouble(PrintSettings()->scale)); };
        look();
        SetRadioGroupValue(kLandscape);
        NotifyItemHit(kLandscape, kHitPressed, 0, nullptr);
        look();
        SetRadioGroupValue(kPortrait);
        NotifyItemHit(kPortrait, kHitPressed, 0, nullptr);
        sys::WindowHandle window = 0;
        GetCurrentWindowHandle(&window);
        sys::SetDialogItemText(window, kPaperWidthField, "650 pt");
        NotifyItemChanged(kPaperWidthField, 0, 0, nullptr);
        look();
        std::int32_t answer = 0;
        PrintSettings()->jobFlags |= 1u << 9;  // Centered marks
        SendDialogEvent(pane.id, kPrintEventRegistration, 0, 0, 0, &answer);
        look();
        PrintSettings()->jobFlags &= ~kJobRegistrationMask;
        PrintSettings()->bleed = IntToFixed(20);
        SendDialogEvent(pane.id, kPrintEventBleed, 0, 0, 0, &answer);
        look();
        PressButton(dialog, sys::kIdCancel);
    }};
    Run(false);
    ASSERT_EQ(scales.size(), 5u);
    // 1 / (the smaller ratio of the room to the page, less 0.02).
    EXPECT_NEAR(scales[0], 1 / (900.0 / 792 - 0.02), 0.003) << "portrait";
    EXPECT_NEAR(scales[1], 1 / (700.0 / 792 - 0.02), 0.003) << "landscape: 700 points high";
    EXPECT_NEAR(scales[2], 1 / (650.0 / 612 - 0.02), 0.003) << "650 points wide";
    EXPECT_NEAR(scales[3], 1 / (590.0 / 612 - 0.02), 0.003) << "the marks take 60 points";
    EXPECT_NEAR(scales[4], 1 / (610.0 / 612 - 0.02), 0.003) << "the bleed takes 40 points";
}

// The Preview pane shows a custom paper's offset and gap as values, where
// the printer's own paper shows "n/a".
TEST_F(PrintDialogTest, ThePreviewShowsTheOffsetAndGapOfACustomPaper) {
    std::string offset, gap;
    gSteps = {[&](sys::WindowHandle dialog) {
        {
            const OnSetupPane pane;  // the imagesetter's custom paper
            PrintSettings()->paperSizeIndex = 0;
            PrintSettings()->paperWidth = IntToFixed(700);
            PrintSettings()->paperHeight = IntToFixed(900);
            PrintSettings()->paperOffset = IntToFixed(36);
            PrintSettings()->pageGap = IntToFixed(72);
            pane.Refresh();
        }
        SelectTabPage(11, 4);
        std::uint32_t preview = 0;
        GetTabPageWindow(11, 4, &preview);
        PushCurrentWindow(preview);
        char text[64] = {};
        GetDialogItemText(24, text, sizeof text);
        offset = text;
        GetDialogItemText(26, text, sizeof text);
        gap = text;
        PopCurrentWindow();
        PressButton(dialog, sys::kIdCancel);
    }};
    Run(false);
    EXPECT_NE(offset, "n/a");
    EXPECT_NE(offset, "");
    EXPECT_NE(gap, "n/a");
    EXPECT_NE(offset, gap) << "offset and gap each their own";
}

// A document that fits its pages into the print area opens the dialog with
// its own page fitted: a page twice the printable width is halved, less the
// two hundredths the fit keeps free.
TEST_F(PrintDialogTest, OpeningFitsTheDocumentsPageIntoThePrintArea) {
    CurrentDocument->settings.pageSize[0] = IntToFixed(1252);
    CurrentDocument->settings.pageSize[1] = IntToFixed(1584);
    {
        PrintSettingsRecord s{};
        std::memcpy(&s, DerefHandle(CurrentDocument->printSettings), kPrintSettingsBlockSize);
        s.jobFlags |= kJobFitInPrintArea | kJobPortrait;
        std::memcpy(DerefHandle(CurrentDocument->printSettings), &s, kPrintSettingsBlockSize);
    }
    // The printer's own paper (the default description leaves it to the driver).
    PrintSettings()->printerState = kStatePortrait;
    PrintSettings()->userPaperRect = {0, 0, 626, 1584};
    PrintSettings()->userPrintableRect = {0, 0, 626, 1584};
    Fixed scale = 0;
    gSteps = {[&](sys::WindowHandle dialog) {
        scale = PrintSettings()->scale;
        PressButton(dialog, sys::kIdCancel);
    }};
    Run(false);
    EXPECT_NEAR(FixedToDouble(scale), 1 / 0.48, 0.005);
}

// The dialog opens on the Document pane, or on the Setup pane when asked
// for its second pane.
TEST_F(PrintDialogTest, TheDialogOpensOnThePaneAskedFor) {
    const Handle record = AllocateHandleClear(64);
    PrintSettings()->printerRecord = record;
    std::vector<std::int32_t> shown;
    auto look = [&shown](sys::WindowHandle dialog) {
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        std::int32_t page = -1;
        std::uint32_t window = 0;
        GetCurrentTabPage(11, &page, &window);
        shown.push_back(page);
        PopCurrentWindow();
        PressButton(dialog, sys::kIdCancel);
    };
    for (std::int16_t mode : {kPrintDialogFirstTab, kPrintDialogSecondTab}) {
        gSteps = {look};
        gNextStep = 0;
        EXPECT_FALSE(RunPrintDialog(PrintSettings(), mode));
    }
    PrintSettings()->printerRecord = kNoHandle;
    FreeHandle(record);
    EXPECT_EQ(shown, (std::vector<std::int32_t>{0, 1}));
}

// Another printer of the same kind keeps the plates chosen in the list; one
// of the other kind refreshes the pane (no PostScript: the list disabled).
TEST_F(PrintDialogTest, OnlyAPrinterOfTheOtherKindRefreshesTheOutputPane) {
    std::vector<std::int32_t> selected;
    std::int16_t listState = 0;
    gSteps = {[&](sys::WindowHandle dialog) {
        {
            const OnOutputPane pane;
            Choose(kColors, 2);  // Composite Color: four plates
            SelectListRowRange(kPlates, 1, 2, true);
            NotifyItemHit(kPlates, kHitSelectionChanged, 0, nullptr);
        }
        std::int32_t answer = 0;
        SendDialogEvent(0, kPrintEventPrinterChanged, 0, 0, 0, &answer);
        {
            const OnOutputPane pane;
            for (std::int32_t row = -1; GetNextSelectedRow(kPlates, row, &row) == kFrameworkOk && row >= 0;)
                selected.push_back(row);
        }
        PrintSettings()->printerFlags &= ~kPrinterPostScript;
        SendDialogEvent(0, kPrintEventPrinterChanged, 0, 1, 0, &answer);
        {
            const OnOutputPane pane;
            listState = State(kPlates);
        }
        PrintSettings()->printerFlags |= kPrinterPostScript;
        PressButton(dialog, sys::kIdCancel);
    }};
    Run(false);
    EXPECT_EQ(selected, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(listState, kControlDisabled);
}

// A separator field left empty, or holding a character a section prefix
// uses, is refused as it is left, not only on OK.
TEST_F(PrintDialogTest, ASeparatorFieldIsCheckedAsItIsLeft) {
    std::memcpy(GetPageEntry(GetSpreadListEntry(0), 0)->sectionPrefix, "A/", 3);
    auto leave = [](std::int32_t item, const char* text) {
        return [item, text](sys::WindowHandle separators) {
            sys::SetDialogItemText(separators, static_cast<std::uint32_t>(item), text);
            std::int32_t result = 0;
            SendDialogEvent(0, kEventFieldLeft, item, 0, 0, &result);
        };
    };
    gSteps = {[](sys::WindowHandle dialog) { PressButton(dialog, kSeparatorsButton); },
              [&](sys::WindowHandle separators) {
                  leave(5, "")(separators);
                  leave(7, "/")(separators);
                  leave(7, ";")(separators);
                  PressButton(separators, sys::kIdCancel);
              },
              [](sys::WindowHandle dialog) { PressButton(dialog, sys::kIdCancel); }};
    Run(false);
    EXPECT_EQ(gAlerts, (std::vector<std::string>{"Invalid character \"\".",
                                                 "This document has a section prefix that conflicts with a page "
                                                 "range separator."}));
}

// A separator field keeps one character: the last one typed that differs
// from the separator before it; a digit, a letter, "+" or a space is
// refused with a beep and the separator stays.
TEST_F(PrintDialogTest, ASeparatorFieldKeepsTheLastCharacterTyped) {
    struct Case {
        const char* typed;  // the field's text after a key
        const char* kept;
        bool beeps;
    };
    const Case cases[] = {
        {"-:", ":", false}, {":/", "/", false}, {"/", "/", false}, {"/5", "/", true},
        {"a", "/", true},   {"/+", "/", true},  {"/ ", "/", true}, {"=", "=", false},
    };
    std::vector<std::pair<std::string, bool>> seen;
    gSteps = {[](sys::WindowHandle dialog) { PressButton(dialog, kSeparatorsButton); },
              [&](sys::WindowHandle separators) {
                  for (const Case& c : cases) {
                      const std::int32_t beeps = CountSystemBeeps();
                      sys::SetDialogItemText(separators, 5, c.typed);
                      std::int32_t result = 0;
                      SendDialogEvent(0, kEventItemChanged, 5, 0, 0, &result);
                      seen.emplace_back(sys::GetDialogItemText(separators, 5), CountSystemBeeps() != beeps);
                  }
                  PressButton(separators, sys::kIdCancel);
              },
              [](sys::WindowHandle dialog) { PressButton(dialog, sys::kIdCancel); }};
    Run(false);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); i++) {
        SCOPED_TRACE(cases[i].typed);
        EXPECT_EQ(seen[i].first, cases[i].kept);
        EXPECT_EQ(seen[i].second, cases[i].beeps);
    }
}

// One copy has nothing to collate: Collate is cleared and disabled, and
// enabled again for two copies.
TEST_F(PrintDialogTest, OneCopyDisablesCollate) {
    constexpr std::int32_t kCopiesField = 6, kCollate = 7;
    struct Seen {
        std::int16_t state, checked;
        bool flag;
    };
    std::vector<Seen> seen;
    auto copies = [](sys::WindowHandle dialog, const char* text) {
        sys::SetDialogItemText(dialog, kCopiesField, text);
        NotifyItemChanged(kCopiesField, 0, 0, nullptr);
    };
    auto look = [&seen] {
        SelectTabPage(11, 0);
        std::uint32_t pane = 0;
        GetTabPageWindow(11, 0, &pane);
        PushCurrentWindow(pane);
        Seen s{};
        GetControlState(kCollate, &s.state);
        GetCheckBoxValue(kCollate, &s.checked);
        s.flag = (PrintSettings()->jobFlags & kJobCollate) != 0;
        seen.push_back(s);
        PopCurrentWindow();
    };
    gSteps = {[&](sys::WindowHandle dialog) {
        look();
        copies(dialog, "2");
        {
            SelectTabPage(11, 0);
            std::uint32_t pane = 0;
            GetTabPageWindow(11, 0, &pane);
            PushCurrentWindow(pane);
            SetCheckBoxValue(kCollate, 1);
            NotifyItemHit(kCollate, kHitPressed, 0, nullptr);
            PopCurrentWindow();
        }
        look();
        copies(dialog, "1");
        look();
        PressButton(dialog, sys::kIdCancel);
    }};
    Run(false);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].state, kControlDisabled);
    EXPECT_EQ(seen[1].state, kControlEnabled);
    EXPECT_TRUE(seen[1].flag);
    EXPECT_EQ(seen[2].state, kControlDisabled);
    EXPECT_EQ(seen[2].checked, 0);
    EXPECT_FALSE(seen[2].flag) << "one copy collates nothing";
}

// A new resolution gives every plate the default screens again.
TEST_F(PrintDialogTest, ANewResolutionResetsThePlateScreens) {
    constexpr std::int32_t kResolutionField = 7;
    std::vector<std::string> before, after;
    Fixed frequencyAfter = 0;
    gSteps = {[&](sys::WindowHandle dialog) {
                  const OnOutputPane pane;
                  Choose(kColors, 2);  // Composite Color
                  SelectListRow(kPlates, 1);
                  ChooseCell(kAngleCells, 2);  // Other...: 40 degrees
                  before = PlateRows();
                  SetComboFieldValue(kResolutionField, nullptr, PrintSettings()->resolution == 600 ? 300 : 600, -1);
                  std::int32_t result = 0;
                  SendDialogEvent(pane.id, kEventFieldLeft, kResolutionField, 0, 0, &result);
                  after = PlateRows();
                  frequencyAfter = PrintSettings()->frequency;
                  PressButton(dialog, sys::kIdCancel);
              },
              Type({{4, "40"}})};
    Run(false);
    ASSERT_EQ(before.size(), 4u);
    EXPECT_NE(before[1].find("|40\xB0*|"), std::string::npos) << before[1];
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[1].find('*'), std::string::npos) << after[1];
    EXPECT_EQ(frequencyAfter, 53 << 16) << "the first frequency of the list";
}

// Default after a value of the user's: the plate shows its default screen
// again, not the value cleared.
TEST_F(PrintDialogTest, DefaultTakesAPlateBackToItsDefaultScreen) {
    std::vector<std::string> initial, user, reset;
    gSteps = {[&](sys::WindowHandle dialog) {
                  const OnOutputPane pane;
                  Choose(kColors, 2);  // Composite Color
                  initial = PlateRows();
                  SelectListRow(kPlates, 1);
                  ChooseCell(kAngleCells, 2);  // Other...
                  user = PlateRows();
                  ChooseCell(kAngleCells, 0);  // Default
                  reset = PlateRows();
                  PressButton(dialog, sys::kIdCancel);
              },
              Type({{4, "40"}})};
    Run(false);
    ASSERT_EQ(initial.size(), 4u);
    EXPECT_NE(user[1], initial[1]);
    EXPECT_EQ(reset[1], initial[1]);
}

// Fit in Print Area without Spreads: the preview shows the fitted
// percentage, not "Fitted".
TEST_F(PrintDialogTest, ThePreviewShowsTheFittedPercentage) {
    CurrentDocument->settings.pageSize[0] = IntToFixed(612);
    CurrentDocument->settings.pageSize[1] = IntToFixed(792);
    PrintSettings()->printerState = kStatePortrait;
    PrintSettings()->userPaperRect = {-18, -18, 594, 774};
    PrintSettings()->userPrintableRect = {0, 0, 576, 756};
    std::string scale;
    gSteps = {[&](sys::WindowHandle dialog) {
        SelectTabPage(11, 1);
        std::uint32_t pane = 0;
        GetTabPageWindow(11, 1, &pane);
        PushCurrentWindow(pane);
        SetCheckBoxValue(kFit, 1);
        NotifyItemHit(kFit, kHitPressed, 0, nullptr);
        PopCurrentWindow();
        SelectTabPage(11, 4);
        GetTabPageWindow(11, 4, &pane);
        PushCurrentWindow(pane);
        char text[64] = {};
        GetDialogItemText(31, text, sizeof text);
        scale = text;
        PopCurrentWindow();
        PressButton(dialog, sys::kIdCancel);
    }};
    Run(false);
    EXPECT_EQ(scale, "92.12%") << "576 / 612 less two hundredths";
}

// A description of a colour device turns composite colour on, one without
// colour turns it off; each gives its own default resolution and frequency,
// and the Output pane shows them at once.
TEST_F(PrintDialogTest, ADescriptionChosenBringsItsColourResolutionAndFrequency) {
    struct Seen {
        bool colour;
        std::int32_t colorsRow;
        std::uint16_t resolution, descriptionResolution;
        Fixed frequency, defaultFrequency;
    };
    std::vector<Seen> seen;
    gSteps = {[&](sys::WindowHandle dialog) {
        for (const char* name : {"Generic Color", "Generic B&W"}) {
            {
                SelectTabPage(11, 1);
                std::uint32_t setup = 0;
                GetTabPageWindow(11, 1, &setup);
                PushCurrentWindow(setup);
                std::int32_t count = 0;
                GetListRowCount(kDescriptionPopup, &count);
                for (std::int32_t row = 0; row < count; row++) {
                    char text[80] = {};
                    GetListRowText(kDescriptionPopup, row, sizeof text, text, nullptr);
                    if (std::string(text) == name) Choose(kDescriptionPopup, row);
                }
                PopCurrentWindow();
            }
            const OnOutputPane pane;
            const PrintSettingsRecord& s = *PrintSettings();
            Seen look{(s.blockFlags & kBlockCompositeColour) != 0, -1, s.resolution, s.descriptionResolution,
                      s.frequency, s.defaultFrequency};
            GetListSelection(kColors, &look.colorsRow);
            seen.push_back(look);
        }
        PressButton(dialog, sys::kIdCancel);
    }};
    Run(false);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].colour);
    EXPECT_EQ(seen[0].colorsRow, 2) << "Composite Color";
    EXPECT_FALSE(seen[1].colour);
    EXPECT_NE(seen[1].colorsRow, 2);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.resolution, s.descriptionResolution);
        EXPECT_NE(s.resolution, 0);
        EXPECT_EQ(s.frequency, s.defaultFrequency);
    }
}

// Fit in Print Area switched off by Spreads on the Document pane comes
// back, fitted and centred, when Spreads is switched off again.
TEST_F(PrintDialogTest, FitInPrintAreaComesBackWhenSpreadsGoOff) {
    constexpr std::int32_t kSpreadsBox = 9;
    struct Seen {
        bool fit;
        Fixed scale;
        std::uint32_t positioning;
    };
    std::vector<Seen> seen;
    auto spreads = [](bool on) {
        SelectTabPage(11, 0);
        std::uint32_t document = 0;
        GetTabPageWindow(11, 0, &document);
        PushCurrentWindow(document);
        SetCheckBoxValue(kSpreadsBox, on ? 1 : 0);
        NotifyItemHit(kSpreadsBox, kHitPressed, 0, nullptr);
        PopCurrentWindow();
    };
    auto look = [&seen] {
        const PrintSettingsRecord& s = *PrintSettings();
        seen.push_back({(s.jobFlags & kJobFitInPrintArea) != 0, s.scale, s.positioning & 7u});
    };
    gSteps = {[&](sys::WindowHandle dialog) {
        CurrentDocument->settings.pageSize[0] = IntToFixed(612);
        CurrentDocument->settings.pageSize[1] = IntToFixed(792);
        {
            const OnSetupPane pane;
            PrintSettings()->paperSizeIndex = 0;
            PrintSettings()->paperWidth = IntToFixed(700);
            PrintSettings()->paperHeight = IntToFixed(900);
            PrintSettings()->positioning &= ~(kPaperHeightAutomatic | 7u);
            PrintSettings()->jobFlags = (PrintSettings()->jobFlags | kJobPortrait) & ~kJobSpreads;
            pane.Refresh();
            SetCheckBoxValue(kFit, 1);
            NotifyItemHit(kFit, kHitPressed, 0, nullptr);
        }
        look();
        spreads(true);
        look();
        spreads(false);
        look();
        PressButton(dialog, sys::kIdCancel);
    }};
    Run(false);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].fit);
    EXPECT_EQ(seen[0].positioning, 1u);
    EXPECT_FALSE(seen[1].fit) << "spreads are not fitted";
    EXPECT_TRUE(seen[2].fit) << "the fit comes back";
    EXPECT_EQ(seen[2].scale, seen[0].scale);
    EXPECT_EQ(seen[2].positioning, 1u) << "centred again";
}

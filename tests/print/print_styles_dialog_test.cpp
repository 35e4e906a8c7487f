// The Print Styles dialog and its Edit Print Style dialog driven on the
// headless display: the button states, Delete sparing the default, the
// names New and Duplicate make, the refused names, the rows kept sorted,
// and Save writing PJOB 1 and detaching the documents from their styles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../model/dialog_driver.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "print/print_panes.h"
#include "print/print_records.h"
#include "print/print_styles.h"
#include "print/print_styles_dialog.h"
#include "shell/preferences_file.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/framework_errors.h"
#include "ui/list_control.h"
#include "ui/preferences_store.h"
#include "ui/tab_control.h"

namespace {

constexpr std::uint32_t kEdit = 1, kSave = 3, kDuplicate = 4, kDelete = 5, kNew = 6, kExport = 8, kDescription = 9,
                        kList = 10, kName = 4;

class PrintStylesDialogTest : public DialogDriverTest {
protected:
    void SetUp() override {
        DialogDriverTest::SetUp();
        ASSERT_EQ(InitWindowDataTable(), 0u);
        ASSERT_EQ(StartDialogFramework(), 0u);
        char pattern[] = "/tmp/vennar-print-styles-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
    }
    void TearDown() override {
        ClosePreferencesFile(false);
        std::filesystem::remove_all(root_);
        StopDialogFramework();
        DisposeWindowDataTable();
        DialogDriverTest::TearDown();
    }
    // PJOB 1 of the preferences file: its default, then styles of these names.
    static void Seed(const std::vector<std::string>& names) {
        Handle list = LoadPrintStyleList();
        if (list == kNoHandle) {
            // A new preferences file receives the program's own list.
            const Handle program = LoadResourceByType(MakeFourCharCode("PJOB"), 1);
            ASSERT_NE(program, kNoHandle);
            CopyBytesToNewHandle(DerefHandle(program), &list, GetHandleSize(program));
        }
        ASSERT_NE(list, kNoHandle);
        const PrintStyleRecord base = *GetPrintStyle(list, 0);
        for (const std::string& name : names) {
            PrintStyleRecord record = base;
            record.styleFlags = 0;
            record.settings.firstWord &= static_cast<std::uint16_t>(~kPrintStyleDefault);
            SetPrintStyleName(&record, name);
            ASSERT_TRUE(AppendPrintStyle(list, record));
        }
        ASSERT_TRUE(SavePrintStyleList(list));
        FreeHandle(list);
    }
    static std::vector<std::string> Saved() {
        Handle list = LoadPrintStyleList();
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < CountPrintStyles(list); i++) names.push_back(PrintStyleName(*GetPrintStyle(list, i)));
        if (list != kNoHandle) FreeHandle(list);
        return names;
    }
    static std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        std::int32_t count = 0;
        GetListRowCount(kList, &count);
        for (std::int32_t r = 0; r < count; r++) {
            char text[80] = {};
            GetListRowText(kList, r, sizeof text, text, nullptr);
            rows.push_back(text);
        }
        return rows;
    }
    // Rows and records stay in the same order.
    static std::vector<std::string> Records() {
        std::vector<std::string> names;
        const Handle list = GetPrintStylesWorkingList();
        for (std::int32_t i = 0; i < CountPrintStyles(list); i++) names.push_back(PrintStyleName(*GetPrintStyle(list, i)));
        return names;
    }
    static void Select(const std::vector<std::string>& names) {
        const std::vector<std::string> rows = Rows();
        SelectListRow(kList, -1);
        for (std::size_t r = 0; r < rows.size(); r++)
            for (const std::string& name : names)
                if (rows[r] == name) SelectListRowRange(kList, static_cast<std::int32_t>(r), 1, true);
        NotifyItemHit(kList, kHitSelectionChanged, 0, nullptr);
    }
    static std::int16_t State(std::int32_t item) {
        std::int16_t state = 0;
        GetControlState(item, &state);
        return state;
    }
    static void Run() {
        for (auto& step : gSteps) {
            step = [step](sys::WindowHandle dialog) {
                PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
                step(dialog);
                PopCurrentWindow();
            };
        }
        gNextStep = 0;
        ASSERT_TRUE(RunPrintStylesDialog());
    }
    std::string root_;
};

TEST_F(PrintStylesDialogTest, ButtonsFollowTheSelectionAndDeleteSparesTheDefault) {
    Seed({"Proof", "Film"});
    struct Seen {
        std::int16_t edit, remove, duplicate, exportable;
    };
    Seen defaultOnly{}, several{}, none{}, film{};
    std::vector<std::string> rows, records, afterDelete;
    std::string description;
    gSteps = {[&](sys::WindowHandle dialog) {
        rows = Rows();
        records = Records();
        defaultOnly = {State(kEdit), State(kDelete), State(kDuplicate), State(kExport)};
        Select({"Film"});
        film = {State(kEdit), State(kDelete), State(kDuplicate), State(kExport)};
        description = Text(dialog, kDescription);
        Select({"Default", "Film", "Proof"});
        several = {State(kEdit), State(kDelete), State(kDuplicate), State(kExport)};
        PressButton(dialog, kDelete);
        afterDelete = Rows();
        Select({});
        none = {State(kEdit), State(kDelete), State(kDuplicate), State(kExport)};
        PressButton(dialog, sys::kIdCancel);
    }};
    Run();
    EXPECT_EQ(rows, (std::vector<std::string>{"Default", "Film", "Proof"})) << "sorted after the first";
    EXPECT_EQ(records, rows);
    constexpr std::int16_t on = kControlEnabled, off = kControlDisabled;
    EXPECT_EQ((std::vector<std::int16_t>{defaultOnly.edit, defaultOnly.remove, defaultOnly.duplicate, defaultOnly.exportable}),
              (std::vector<std::int16_t>{on, off, on, on}));
    EXPECT_EQ((std::vector<std::int16_t>{film.edit, film.remove, film.duplicate, film.exportable}),
              (std::vector<std::int16_t>{on, on, on, on}));
    EXPECT_EQ((std::vector<std::int16_t>{several.edit, several.remove, several.duplicate, several.exportable}),
              (std::vector<std::int16_t>{off, on, off, on}));
    EXPECT_EQ((std::vector<std::int16_t>{none.edit, none.remove, none.duplicate, none.exportable}),
              (std::vector<std::int16_t>{off, off, off, off}));
    EXPECT_EQ(afterDelete, std::vector<std::string>{"Default"});
    EXPECT_EQ(description.rfind("Printer Description: Generic B&W;   Media: ", 0), 0u) << description;
    EXPECT_EQ(Saved(), (std::vector<std::string>{"Default", "Proof", "Film"})) << "Cancel writes nothing";
}

TEST_F(PrintStylesDialogTest, NewAndDuplicateNumberTheirNamesUntilUnique) {
    const std::string longName(63, 'L');
    Seed({"New Print Style", "Copy of A", longName, "Copy of " + longName.substr(0, 55)});
    std::vector<std::string> names;
    auto keep = [&](sys::WindowHandle dialog) {
        names.push_back(Text(dialog, kName));
        PressOk(dialog);
    };
    gSteps = {[](sys::WindowHandle dialog) { PressButton(dialog, kNew); }, keep,
              [](sys::WindowHandle dialog) {
                  Select({"Copy of A"});
                  PressButton(dialog, kDuplicate);
              },
              keep,
              [](sys::WindowHandle dialog) {
                  Select({"Copy of A"});
                  PressButton(dialog, kDuplicate);
              },
              keep,
              [&](sys::WindowHandle dialog) {
                  Select({longName});
                  PressButton(dialog, kDuplicate);
              },
              keep, [](sys::WindowHandle dialog) { PressButton(dialog, kSave); }};
    Run();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "New Print Style 2");
    EXPECT_EQ(names[1], "Copy of Copy of A");
    EXPECT_EQ(names[2], "Copy (2) of Copy of A");
    // "Copy of LLL..." cut to 63 characters is taken: the next number is used.
    EXPECT_EQ(names[3], ("Copy (2) of " + longName).substr(0, 63));
    const std::vector<std::string> saved = Saved();
    EXPECT_EQ(saved.size(), 9u);
    EXPECT_EQ(saved.front(), "Default");
}

TEST_F(PrintStylesDialogTest, RefusedNamesKeepTheEditorOpenAndCancelRemovesTheNewStyle) {
    Seed({"Proof"});
    std::vector<std::string> rowsAfterCancel;
    gSteps = {[](sys::WindowHandle dialog) { PressButton(dialog, kNew); },
              Type({{kName, "  "}}),
              Type({{kName, "document"}}),
              Type({{kName, "PROOF"}}),
              [](sys::WindowHandle dialog) { PressButton(dialog, sys::kIdCancel); },
              [&](sys::WindowHandle dialog) {
                  rowsAfterCancel = Records();
                  PressButton(dialog, sys::kIdCancel);
              }};
    Run();
    EXPECT_EQ(gAlerts, (std::vector<std::string>{"Please specify a name.",
                                                 "This Print Style name is already in use. Please use a different name.",
                                                 "This Print Style name is already in use. Please use a different name."}));
    EXPECT_EQ(gFocusAfterAlert, std::to_string(kName));
    EXPECT_EQ(rowsAfterCancel, (std::vector<std::string>{"Default", "Proof"}));
}

TEST_F(PrintStylesDialogTest, RenamingResortsTheRowAndKeepingTheNameKeepsIt) {
    Seed({"Beta", "Gamma"});
    std::vector<std::string> kept, renamed, renamedRecords;
    gSteps = {[](sys::WindowHandle dialog) {
                  Select({"Gamma"});
                  PressButton(dialog, kEdit);
              },
              [](sys::WindowHandle dialog) { PressOk(dialog); },
              [&](sys::WindowHandle dialog) {
                  kept = Rows();
                  Select({"Gamma"});
                  PressButton(dialog, kEdit);
              },
              Type({{kName, "Alpha"}}),
              [&](sys::WindowHandle dialog) {
                  renamed = Rows();
                  renamedRecords = Records();
                  PressButton(dialog, sys::kIdCancel);
              }};
    Run();
    EXPECT_EQ(kept, (std::vector<std::string>{"Default", "Beta", "Gamma"}));
    EXPECT_EQ(renamed, (std::vector<std::string>{"Default", "Alpha", "Beta"}));
    EXPECT_EQ(renamedRecords, renamed);
}

TEST_F(PrintStylesDialogTest, SaveDetachesEveryOpenDocumentFromItsStyle) {
    Seed({});
    ASSERT_GE(NewDocument(false), 0);
    auto* block = DerefHandleAs<PrintStyleSettings>(CurrentDocument->printSettings);
    block->styleIndex = 1;
    block->firstWord |= kPrintStyleFollowed;
    gSteps = {[](sys::WindowHandle dialog) { PressButton(dialog, kSave); }};
    Run();
    block = DerefHandleAs<PrintStyleSettings>(CurrentDocument->printSettings);
    EXPECT_EQ(block->styleIndex, kNoPrintStyle);
    EXPECT_EQ(block->firstWord & kPrintStyleFollowed, 0);
}

// The Document and Options panes of the Edit Print Style dialog, worked
// as the user works them: each call runs on the pane's own window.
class PrintPanesTest : public PrintStylesDialogTest {
protected:
    static constexpr std::int32_t kTabs = 5;
    // Items of the Document pane and of the Options pane.
    static constexpr std::int32_t kSeparations = 4, kBlankPages = 3, kRegistration = 6, kCollate = 7, kSpreads = 9,
                                  kThumbnails = 10, kTiling = 12, kOverlap = 16, kAbsoluteOverlap = 17;
    static constexpr std::int32_t kFullResolution = 9, kErrorHandler = 11, kPageFlip = 14, kNegative = 15;
    template <typename F>
    static void OnPage(std::int32_t page, F work) {
        std::uint32_t pane = 0;
        SelectTabPage(kTabs, page);
        ASSERT_EQ(GetTabPageWindow(kTabs, page, &pane), kFrameworkOk);
        ASSERT_NE(pane, 0u);
        PushCurrentWindow(pane);
        work();
        PopCurrentWindow();
    }
    // Text typed into a field of the pane, then the field's change notice.
    static void TypeInto(std::int32_t item, const char* text) {
        sys::WindowHandle pane = 0;
        GetCurrentWindowHandle(&pane);
        sys::SetDialogItemText(pane, static_cast<std::uint32_t>(item), text);
        NotifyItemChanged(item, 0, 0, nullptr);
    }
    static void Toggle(std::int32_t item) {
        std::int16_t value = 0;
        GetCheckBoxValue(item, &value);
        SetCheckBoxValue(item, value ? 0 : 1);
        NotifyItemHit(item, kHitPressed, 0, nullptr);
    }
    static void Choose(std::int32_t item, std::int32_t row) {
        SelectListRow(item, row);
        NotifyItemHit(item, kHitSelectionChanged, 0, nullptr);
    }
    static bool On(std::int32_t item) {
        std::int16_t value = 0;
        GetCheckBoxValue(item, &value);
        return value != 0;
    }
    static std::int32_t Row(std::int32_t item) {
        std::int32_t row = -1;
        GetListSelection(item, &row);
        return row;
    }
};

TEST_F(PrintPanesTest, ThumbnailsTakeTheirControlsAndGiveThemBackAndOkKeepsTheChoices) {
    Seed({});
    struct Seen {
        bool separations, spreads, blank;
        std::int32_t registration, tiling;
        std::int16_t separationsState, spreadsState, registrationState, tilingState;
    };
    Seen before{}, thumbnails{}, after{};
    std::int16_t overlapOff = 0, overlapAuto = 0, absoluteAuto = 0, collate = 0;
    std::uint32_t stored = 0;
    std::string description;
    auto seen = [] {
        return Seen{On(kSeparations), On(kSpreads), On(kBlankPages), Row(kRegistration), Row(kTiling),
                    State(kSeparations), State(kSpreads), State(kRegistration), State(kTiling)};
    };
    gSteps = {[](sys::WindowHandle dialog) { PressButton(dialog, kNew); },
              [&](sys::WindowHandle dialog) {
                  OnPage(0, [&] {
                      Toggle(kSeparations);
                      Choose(kRegistration, 1);
                      Choose(kTiling, 1);
                      overlapOff = State(kOverlap);
                      before = seen();
                      Toggle(kThumbnails);
                      thumbnails = seen();
                      Toggle(kThumbnails);
                      after = seen();
                      Choose(kTiling, 2);
                      overlapAuto = State(kOverlap);
                      absoluteAuto = State(kAbsoluteOverlap);
                      collate = State(kCollate);
                  });
                  PressOk(dialog);
              },
              [&](sys::WindowHandle dialog) {
                  const Handle list = GetPrintStylesWorkingList();
                  stored = GetPrintStyle(list, CountPrintStyles(list) - 1)->settings.jobFlags;
                  Select({"New Print Style"});
                  description = Text(dialog, kDescription);
                  PressButton(dialog, sys::kIdCancel);
              }};
    Run();
    EXPECT_TRUE(before.separations);
    EXPECT_EQ(before.registration, 1);
    EXPECT_EQ(before.tiling, 1);
    EXPECT_EQ(overlapOff, kControlDisabled) << "manual tiling has no overlap";
    EXPECT_FALSE(thumbnails.separations);
    EXPECT_FALSE(thumbnails.spreads);
    EXPECT_TRUE(thumbnails.blank);
    EXPECT_EQ(thumbnails.registration, 0);
    EXPECT_EQ(thumbnails.tiling, 0);
    for (std::int16_t state : {thumbnails.separationsState, thumbnails.spreadsState, thumbnails.registrationState,
                               thumbnails.tilingState})
        EXPECT_EQ(state, kControlDisabled);
    EXPECT_TRUE(after.separations) << "Thumbnails off gives the choices back";
    EXPECT_FALSE(after.blank);
    EXPECT_EQ(after.registration, 1);
    EXPECT_EQ(after.tiling, 1);
    EXPECT_EQ(after.separationsState, kControlEnabled);
    EXPECT_EQ(overlapAuto, kControlEnabled);
    EXPECT_EQ(absoluteAuto, kControlEnabled);
    EXPECT_EQ(collate, kControlEnabled) << "a style may collate whatever the copies";
    EXPECT_TRUE(stored & kJobSeparations);
    EXPECT_EQ((stored & kJobTilingMask) >> kJobTilingShift, 2u);
    EXPECT_NE(description.find("Separations: On;   Tiling: Automatic"), std::string::npos) << description;
}

TEST_F(PrintPanesTest, OptionsFollowTheHalftoningAndAPrinterWithoutPostScript) {
    Seed({});
    bool forced = false, kept = true, errorHandlerAfter = true;
    std::int16_t forcedState = 0, flipState = 0;
    std::int32_t flipRow = 0;
    gSteps = {[](sys::WindowHandle dialog) { PressButton(dialog, kNew); },
              [&](sys::WindowHandle dialog) {
                  OnPage(3, [&] {
                      Toggle(kErrorHandler);
                      Choose(kPageFlip, 3);
                      EXPECT_EQ(PrintSettings()->jobFlags & (kJobFlipHorizontal | kJobFlipVertical),
                                kJobFlipHorizontal | kJobFlipVertical);
                      // Halftoning other than Conventional (set by the Output pane).
                      PrintSettings()->jobFlags |= 1u << 16;
                      std::int32_t answer = 0;
                      SendDialogEvent(0, kPrintEventHalftoning, 0, 0, 0, &answer);
                      forced = On(kFullResolution);
                      forcedState = State(kFullResolution);
                      PrintSettings()->jobFlags &= ~(3u << 16);
                      SendDialogEvent(0, kPrintEventHalftoning, 0, 0, 0, &answer);
                      kept = On(kFullResolution);
                      // A printer without PostScript clears and disables the options.
                      PrintSettings()->printerFlags &= ~kPrinterPostScript;
                      SendDialogEvent(0, kPrintEventPrinterChanged, 0, 1, 0, &answer);
                      errorHandlerAfter = (PrintSettings()->jobFlags & kJobErrorHandler) != 0;
                      flipState = State(kPageFlip);
                      flipRow = Row(kPageFlip);
                      PrintSettings()->printerFlags |= kPrinterPostScript;
                  });
                  PressButton(dialog, sys::kIdCancel);
              },
              [](sys::WindowHandle dialog) { PressButton(dialog, sys::kIdCancel); }};
    Run();
    EXPECT_TRUE(forced);
    EXPECT_EQ(forcedState, kControlDisabled);
    EXPECT_FALSE(kept) << "Conventional gives the remembered value back";
    EXPECT_FALSE(errorHandlerAfter);
    EXPECT_EQ(flipState, kControlDisabled);
    EXPECT_EQ(flipRow, -1);
}

TEST_F(PrintPanesTest, SetupScalesByTheReciprocalAndFitCentresThePage) {
    Seed({});
    Fixed scaleAt200 = 0;
    std::int16_t scaleState = 0, positioningState = 0;
    std::int32_t positioningRow = -1;
    std::uint32_t portraitAfter = 1;
    std::string description;
    constexpr std::int32_t kFit = 10, kScale = 12, kPositioning = 14, kLandscape = 21;
    gSteps = {[](sys::WindowHandle dialog) { PressButton(dialog, kNew); },
              [&](sys::WindowHandle dialog) {
                  OnPage(1, [&] {
                      TypeInto(kScale, "200%");
                      scaleAt200 = PrintSettings()->scale;
                      Toggle(kFit);
                      scaleState = State(kScale);
                      positioningState = State(kPositioning);
                      positioningRow = Row(kPositioning);
                      SetRadioGroupValue(kLandscape);
                      NotifyItemHit(kLandscape, kHitPressed, 0, nullptr);
                      portraitAfter = PrintSettings()->jobFlags & kJobPortrait;
                      Toggle(kFit);
                      TypeInto(kScale, "50%");
                  });
                  PressOk(dialog);
              },
              [&](sys::WindowHandle dialog) {
                  Select({"New Print Style"});
                  description = Text(dialog, kDescription);
                  PressButton(dialog, sys::kIdCancel);
              }};
    Run();
    EXPECT_EQ(scaleAt200, 0x8000) << "200 % is stored as 0.5";
    EXPECT_EQ(scaleState, kControlDisabled);
    EXPECT_EQ(positioningState, kControlDisabled);
    EXPECT_EQ(positioningRow, 1) << "Center";
    EXPECT_EQ(portraitAfter, 0u);
    EXPECT_NE(description.find("Scaling: 50%"), std::string::npos) << description;
}

TEST_F(PrintPanesTest, OutputFollowsSeparationsAndTheHalftoning) {
    Seed({});
    constexpr std::int32_t kColorsLabel = 1, kColors = 2, kHalftoning = 4, kFrequency = 11, kResolutionField = 7;
    std::vector<std::string> compositeRows, separationRows, resolutions, frequencies;
    std::string compositeLabel, separationLabel;
    bool printerRowEnabled = true;
    std::uint32_t halftoningWithSeparations = 9;
    std::int16_t frequencyWithPrinter = 0;
    bool screenTable = false;
    auto rows = [](std::int32_t item) {
        std::vector<std::string> texts;
        std::int32_t count = 0;
        GetListRowCount(item, &count);
        for (std::int32_t r = 0; r < count; r++) {
            char text[80] = {};
            GetListRowText(item, r, sizeof text, text, nullptr);
            texts.push_back(text);
        }
        return texts;
    };
    auto comboRows = [](std::int32_t item) {
        std::vector<std::string> texts;
        std::int32_t count = 0;
        GetComboFieldRow(item, -1, nullptr, nullptr, &count);
        for (std::int32_t r = 0; r < count; r++) {
            std::string text;
            GetComboFieldRow(item, r, &text, nullptr, nullptr);
            texts.push_back(text);
        }
        return texts;
    };
    gSteps = {[](sys::WindowHandle dialog) { PressButton(dialog, kNew); },
              [&](sys::WindowHandle dialog) {
                  screenTable = PrintSettings()->screenSetTable != kNoHandle;
                  OnPage(2, [&] {
                      char label[40] = {};
                      GetControlText(kColorsLabel, label, sizeof label);
                      compositeLabel = label;
                      compositeRows = rows(kColors);
                      resolutions = comboRows(kResolutionField);
                      frequencies = comboRows(kFrequency);
                      Choose(kHalftoning, 1);  // Printer
                      frequencyWithPrinter = State(kFrequency);
                  });
                  OnPage(0, [&] { Toggle(kSeparations); });
                  OnPage(2, [&] {
                      char label[40] = {};
                      GetControlText(kColorsLabel, label, sizeof label);
                      separationLabel = label;
                      separationRows = rows(kColors);
                      halftoningWithSeparations = (PrintSettings()->jobFlags >> 16) & 3;
                      bool enabled = true;
                      IsListRowEnabled(kHalftoning, 1, &enabled);
                      printerRowEnabled = enabled;
                  });
                  PressButton(dialog, sys::kIdCancel);
              },
              [](sys::WindowHandle dialog) { PressButton(dialog, sys::kIdCancel); }};
    Run();
    EXPECT_EQ(compositeLabel, "Prin&t Colors:");
    EXPECT_EQ(compositeRows, (std::vector<std::string>{"Black & White", "Grayscale", "Composite Color"}));
    EXPECT_EQ(frequencyWithPrinter, kControlDisabled) << "Printer halftoning has no frequency of ours";
    EXPECT_EQ(separationLabel, "Pla&tes:");
    EXPECT_EQ(separationRows, (std::vector<std::string>{"Process & Spot", "Convert to Process"}));
    EXPECT_EQ(halftoningWithSeparations, 0u) << "separations print Conventional";
    EXPECT_FALSE(printerRowEnabled);
    if (!screenTable) {
        EXPECT_EQ(resolutions, (std::vector<std::string>{"300", "600"}));
        EXPECT_EQ(frequencies, (std::vector<std::string>{"53", "60", "85"}));
    }
}

// A print style serves documents of every page size: the page the current
// document has does not take Center away from it.
TEST_F(PrintPanesTest, AStylesPagePositioningIsNotLimitedByAPage) {
    Seed({});
    ASSERT_GE(NewDocument(false), 0);
    constexpr std::int32_t kPositioning = 14;
    bool centerEnabled = false;
    std::uint32_t positioning = 9;
    gSteps = {[](sys::WindowHandle dialog) { PressButton(dialog, kNew); },
              [&](sys::WindowHandle dialog) {
                  OnPage(1, [&] {
                      // The printer's own paper, far smaller than any page.
                      PrintSettings()->descriptionFlags |= 1;
                      PrintSettings()->userPrintableRect = {0, 0, 100, 100};
                      PrintSettings()->jobFlags =
                          (PrintSettings()->jobFlags | kJobPortrait) &
                          ~(kJobFitInPrintArea | kJobTilingMask | kJobThumbnails | kJobSpreads);
                      Choose(kPositioning, 1);  // Center
                      std::int32_t answer = 0;
                      SendDialogEvent(0, kPrintEventPrinterSettings, 0, 0, 0, &answer);
                      IsListRowEnabled(kPositioning, 1, &centerEnabled);
                      positioning = PrintSettings()->positioning & 7;
                  });
                  PressButton(dialog, sys::kIdCancel);
              },
              [](sys::WindowHandle dialog) { PressButton(dialog, sys::kIdCancel); }};
    Run();
    EXPECT_TRUE(centerEnabled);
    EXPECT_EQ(positioning, 1u);
}

}  // namespace

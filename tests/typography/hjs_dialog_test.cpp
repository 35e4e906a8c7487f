// The H&Js dialog and its Edit dialog driven on the headless display as a
// user drives them: the working copy, the names New and Duplicate make, the
// refusals of the Edit dialog and the replacement of deleted H&Js in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdlib.h>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../model/dialog_driver.h"
#include "system/display/surface.h"
#include "model/document.h"
#include "text/reflow.h"
#include "text/story.h"
#include "platform/measurement.h"
#include "model/text_records.h"
#include "typography/hjs_dialog.h"
#include "model/document_slots.h"
#include "typography/style_tables.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/framework_errors.h"
#include "ui/list_control.h"
#include "ui/event_polling.h"
#include "ui/preferences_store.h"
#include "shell/preferences_file.h"
#include "platform/four_char_code.h"
#include "platform/resource_manager.h"

namespace {

constexpr std::uint32_t kEdit = 1, kSave = 3, kDuplicate = 4, kDelete = 5, kNew = 6, kList = 8;
constexpr std::uint32_t kName = 3, kAuto = 4, kSmallest = 5, kBefore = 6, kAfter = 7, kInRow = 9, kSpaceMin = 12,
                        kSpaceOpt = 13;

class HjsDialogTest : public DialogDriverTest {
protected:
    void SetUp() override {
        DialogDriverTest::SetUp();
        SetAlertAnswerHook(RecordAlert);
        ASSERT_EQ(InitWindowDataTable(), 0u);
        ASSERT_EQ(StartDialogFramework(), 0u);
    }
    void TearDown() override {
        StopDialogFramework();
        DisposeWindowDataTable();
        DialogDriverTest::TearDown();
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
    static void Select(const std::vector<std::string>& names) {
        const std::vector<std::string> rows = Rows();
        SelectListRow(kList, -1);
        for (std::size_t r = 0; r < rows.size(); r++)
            for (const std::string& name : names)
                if (rows[r] == name) SelectListRowRange(kList, static_cast<std::int32_t>(r), 1, true);
        NotifyItemHit(kList, kHitSelectionChanged, 0, nullptr);
    }
    static std::vector<std::string> SelectedNames() {
        std::vector<std::string> names;
        const std::vector<std::string> rows = Rows();
        for (std::int32_t row = -1, last = -1; GetNextSelectedRow(kList, row, &row) == kFrameworkOk && row > last;
             last = row)
            names.push_back(rows[static_cast<std::size_t>(row)]);
        return names;
    }
    static std::int16_t State(std::int32_t item) {
        std::int16_t state = 0;
        GetControlState(item, &state);
        return state;
    }
    static std::vector<std::string> DocumentNames() {
        std::vector<std::string> names;
        const Handle table = CurrentDocument->hjList;
        for (std::int32_t i = 0; i < GetHandleSize(table) / 112; i++)
            names.emplace_back(DerefHandleAs<HJRecord>(table)[i].name);
        return names;
    }
    static const HJRecord* DocumentHj(const char* name) {
        char buffer[kStyleNameBytes] = {};
        std::strncpy(buffer, name, kStyleNameBytes - 1);
        std::int16_t index = -1;
        return LookupHJRecord(CurrentDocument->hjList, buffer, &index, kLookupByName);
    }
    static std::int16_t DocumentHjIndex(const char* name) {
        char buffer[kStyleNameBytes] = {};
        std::strncpy(buffer, name, kStyleNameBytes - 1);
        std::int16_t index = -1;
        return LookupHJRecord(CurrentDocument->hjList, buffer, &index, kLookupByName) ? index : -1;
    }
    static void Picture(sys::WindowHandle dialog, const char* name) {
        const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "hjs_dialog";
        std::filesystem::create_directories(folder);
        sys::UpdateWindow(dialog);
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, (folder / name).string()));
    }
    // Each step works on its dialog as the framework's current window.
    static void Run() {
        for (auto& step : gSteps) {
            step = [step](sys::WindowHandle dialog) {
                PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
                step(dialog);
                PopCurrentWindow();
            };
        }
        gNextStep = 0;
        ASSERT_TRUE(RunHjsDialog());
    }
};

TEST_F(HjsDialogTest, NewAndDuplicateNameTheirRecordsAndOnlySaveInstallsThem) {
    ASSERT_GE(NewDocument(false), 0);
    CurrentDocument->changeFlags = 0;
    std::int16_t standardDelete = 0, standardEdit = 0, nameField = 0, keptEdit = 0;
    std::string title, keptDescription;
    std::vector<std::string> keptRows, keptSelection;
    bool lookupShown = true;
    std::uint32_t lookupError = 0;
    auto ok = [](sys::WindowHandle dialog) { PressOk(dialog); };
    gSteps = {[&](sys::WindowHandle dialog) {
                  title = sys::GetWindowText(dialog);
                  Select({"Standard"});
                  standardDelete = State(kDelete);
                  standardEdit = State(kEdit);
                  PressButton(dialog, kEdit);
              },
              [&](sys::WindowHandle dialog) {
                  nameField = sys::IsWindowEnabled(sys::GetDialogItem(dialog, kName)) ? 1 : 0;
                  Picture(dialog, "edit_hj.png");
                  PressOk(dialog);
              },
              [](sys::WindowHandle dialog) { PressButton(dialog, kNew); }, ok,
              [](sys::WindowHandle dialog) { PressButton(dialog, kNew); }, ok,
              [](sys::WindowHandle dialog) {
                  Select({"Standard"});
                  PressButton(dialog, kDuplicate);
              },
              ok,
              [](sys::WindowHandle dialog) {
                  Select({"Standard"});
                  PressButton(dialog, kDuplicate);
              },
              ok,
              [&](sys::WindowHandle dialog) {
                  Picture(dialog, "hjs.png");
                  // Deleting Standard with another skips Standard, which stays selected.
                  Select({"Standard", "New H&J 2"});
                  PressButton(dialog, kDelete);
                  keptRows = Rows();
                  keptSelection = SelectedNames();
                  keptDescription = Text(dialog, 9);
                  keptEdit = State(kEdit);
                  lookupShown = ShowHjDescription(kList, 99, 9);
                  lookupError = GetLastFrameworkError().code;
                  PressButton(dialog, sys::kIdCancel);
              }};
    Run();
    EXPECT_EQ(gNextStep, gSteps.size());
    EXPECT_EQ(title, "H&Js for " + std::string(GetDocumentWindowName(CurrentDocumentSlot)));
    EXPECT_EQ(standardDelete, kControlDisabled);
    EXPECT_EQ(standardEdit, kControlEnabled);
    EXPECT_EQ(nameField, 0) << "Standard keeps its name";
    EXPECT_EQ(keptRows.size(), 4u);
    EXPECT_EQ(std::count(keptRows.begin(), keptRows.end(), "New H&J 2"), 0);
    EXPECT_EQ(keptSelection, std::vector<std::string>{"Standard"});
    EXPECT_EQ(keptEdit, kControlEnabled);
    EXPECT_FALSE(lookupShown) << "a row beyond the list names no record";
    EXPECT_EQ(lookupError, 2u);
    EXPECT_NE(keptDescription.find("Hyphens in a Row:"), std::string::npos) << keptDescription;
    EXPECT_EQ(DocumentNames(), std::vector<std::string>{"Standard"}) << "Cancel installs nothing";
    EXPECT_EQ(CurrentDocument->changeFlags, 0);

    // The same again, saved.
    gSteps.back() = [](sys::WindowHandle dialog) {
        Select({"Standard", "New H&J 2"});
        PressButton(dialog, kDelete);
        PressButton(dialog, kSave);
    };
    Run();
    EXPECT_EQ(DocumentNames(), (std::vector<std::string>{"Standard", "New H&J", "Copy of Standard", "Copy (2) of Standard"}));
    EXPECT_NE(CurrentDocument->changeFlags, 0);
    const HJRecord* standard = DocumentHj("Standard");
    const HJRecord* made = DocumentHj("New H&J");
    ASSERT_TRUE(standard && made);
    EXPECT_EQ(std::memcmp(standard, made, 48) == 0 ? 0 : 1, 1) << "flags differ";
    EXPECT_EQ(made->smallestWord, standard->smallestWord);
    EXPECT_EQ(made->spaceOptimum, standard->spaceOptimum);
    EXPECT_EQ(made->flags, 0);
    EXPECT_EQ(standard->flags & kSheetChangedInEdit, 0) << "an unchanged edit is no change";
}

// Each refused entry names its rule; a refused OK leaves the dialog open.
TEST_F(HjsDialogTest, EditRefusesEntriesOutsideTheirRules) {
    ASSERT_GE(NewDocument(false), 0);
    struct Case {
        std::uint32_t item;
        const char* text;
        const char* alert;
    };
    const std::vector<Case> cases = {
        {kSmallest, "2", "Number must be between 3 and 20."},
        {kBefore, "7", "Number must be between 1 and 6."},
        {kAfter, "9", "Number must be between 2 and 8."},
        {kInRow, "8", "Number must be between 0 and 7."},
        {kSmallest, "2.5", "Improper number or measurement."},
        {kName, "standard", "This H&J name is already in use. Please use a different name."},
        {kName, "  ", "Please specify a name."},
    };
    std::vector<std::string> focus;
    gSteps = {[](sys::WindowHandle dialog) {
        Select({"Standard"});
        PressButton(dialog, kDuplicate);
    }};
    std::map<std::uint32_t, std::string> original;
    for (std::size_t k = 0; k < cases.size(); k++) {
        gSteps.push_back([&, k](sys::WindowHandle dialog) {
            if (k == 0)
                for (std::uint32_t item : {kName, kSmallest, kBefore, kAfter, kInRow}) original[item] = Text(dialog, item);
            for (const auto& [item, text] : original) sys::SetDialogItemText(dialog, item, text);
            Type({{cases[k].item, cases[k].text}})(dialog);
            const sys::WindowHandle at = sys::GetFocusWindow();
            const sys::WindowHandle parent = at ? sys::GetParentWindow(at) : 0;
            focus.push_back(parent && parent != dialog ? std::to_string(sys::GetWindowId(parent)) : gFocusAfterAlert);
        });
    }
    // Auto Hyphenation off: the counts are not read and keep their values;
    // "UNLIMITED" is 0 and the name is cut to 63 characters.
    const std::string longName(70, 'h');
    gSteps.push_back([&](sys::WindowHandle dialog) {
        for (const auto& [item, text] : original) sys::SetDialogItemText(dialog, item, text);
        PressButton(dialog, kAuto);
        Type({{kSmallest, "2"}, {kInRow, "UNLIMITED"}, {kName, longName}})(dialog);
    });
    gSteps.push_back([](sys::WindowHandle dialog) { PressButton(dialog, kSave); });
    Run();
    ASSERT_EQ(gAlerts.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); k++) {
        SCOPED_TRACE(cases[k].text);
        EXPECT_EQ(gAlerts[k], cases[k].alert);
        EXPECT_EQ(focus[k], std::to_string(cases[k].item)) << "the field in error is selected";
    }
    const HJRecord* saved = DocumentHj(std::string(63, 'h').c_str());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(std::string(saved->name), std::string(63, 'h'));
    const HJRecord* standard = DocumentHj("Standard");
    EXPECT_EQ(saved->autoHyphenate, 0);
    EXPECT_EQ(saved->smallestWord, standard->smallestWord);
    EXPECT_EQ(saved->hyphensInRow, 0);

    // Shown again, 0 reads "unlimited".
    std::string inRow;
    gSteps = {[&](sys::WindowHandle dialog) {
        Select({std::string(63, 'h')});
        PressButton(dialog, kEdit);
    },
              [&](sys::WindowHandle dialog) {
                  inRow = Text(dialog, kInRow);
                  PressButton(dialog, sys::kIdCancel);
              }};
    Run();
    EXPECT_EQ(inRow, "unlimited");
}

TEST_F(HjsDialogTest, SpaceOptimumBelowTheNewMinimumIsRefused) {
    ASSERT_GE(NewDocument(false), 0);
    std::string focus;
    gSteps = {[](sys::WindowHandle dialog) {
                  Select({"Standard"});
                  PressButton(dialog, kEdit);
              },
              Type({{kSpaceMin, "95%"}, {kSpaceOpt, "90%"}}),
              // Maximum (read before Optimum) and Optimum both wrong: the
              // lower item, Optimum, is the one shown.
              [&](sys::WindowHandle dialog) {
                  Type({{kSpaceMin, "85%"}, {kSpaceOpt, "600%"}, {14, "700%"}})(dialog);
                  focus = gFocusAfterAlert;
              }};
    Run();
    ASSERT_EQ(gAlerts.size(), 2u);
    EXPECT_EQ(gAlerts[0].rfind("Value must be between 95", 0), 0u) << gAlerts[0];
    EXPECT_EQ(focus, std::to_string(kSpaceOpt)) << gAlerts[1];
    EXPECT_EQ(gAlerts[1].find("500"), std::string::npos) << "not the Maximum's range: " << gAlerts[1];
}

// A deleted H&J that a style sheet uses asks for its replacement, which the
// style sheet refers to after Save; two in use ask in the plural.
TEST_F(HjsDialogTest, DeletingHjsInUseReplacesThemWhereTheyAreUsed) {
    ASSERT_GE(NewDocument(false), 0);
    gSteps = {[](sys::WindowHandle dialog) { PressButton(dialog, kNew); }, [](sys::WindowHandle d) { PressOk(d); },
              [](sys::WindowHandle dialog) { PressButton(dialog, kNew); }, [](sys::WindowHandle d) { PressOk(d); },
              [](sys::WindowHandle dialog) { PressButton(dialog, kSave); }};
    Run();
    ASSERT_EQ(DocumentNames().size(), 3u);
    auto* normal = DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles);
    normal->paragraph.hjIndex = DocumentHjIndex("New H&J 2");

    std::string question, picked;
    gSteps = {[](sys::WindowHandle dialog) {
                  Select({"New H&J 2"});
                  PressButton(dialog, kDelete);
              },
              [&](sys::WindowHandle dialog) {
                  question = Text(dialog, 3);
                  std::int32_t row = -1;
                  GetListSelection(5, &row);
                  char text[80] = {};
                  GetListRowText(5, row, sizeof text, text, nullptr);
                  picked = text;
                  Picture(dialog, "replace_hj.png");
                  PressButton(dialog, sys::kIdCancel);
              },
              [](sys::WindowHandle dialog) {
                  EXPECT_EQ(Rows().size(), 3u) << "Cancel deletes nothing";
                  Select({"New H&J 2"});
                  PressButton(dialog, kDelete);
              },
              [](sys::WindowHandle dialog) { PressOk(dialog); },
              [](sys::WindowHandle dialog) { PressButton(dialog, kSave); }};
    Run();
    EXPECT_EQ(gNextStep, gSteps.size());
    EXPECT_EQ(question, "OK to delete this H&J and replace it with another H&J wherever it is used?");
    EXPECT_EQ(picked, "Standard");
    EXPECT_EQ(DocumentNames(), (std::vector<std::string>{"Standard", "New H&J"}));
    normal = DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles);
    EXPECT_EQ(normal->paragraph.hjIndex, 0) << "Standard took its place";

}

TEST_F(HjsDialogTest, TwoDeletedAskInThePluralAndLaterReferencesMoveDown) {
    ASSERT_GE(NewDocument(false), 0);
    auto newOne = std::vector<std::function<void(sys::WindowHandle)>>{
        [](sys::WindowHandle dialog) { PressButton(dialog, kNew); }, [](sys::WindowHandle d) { PressOk(d); }};
    gSteps.clear();
    for (int i = 0; i < 3; i++) gSteps.insert(gSteps.end(), newOne.begin(), newOne.end());
    gSteps.push_back([](sys::WindowHandle dialog) { PressButton(dialog, kSave); });
    Run();
    ASSERT_EQ(DocumentNames(), (std::vector<std::string>{"Standard", "New H&J", "New H&J 2", "New H&J 3"}));
    auto* normal = DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles);

    // New H&J in use, New H&J 2 unused: one question in the plural.
    normal->paragraph.hjIndex = 1;
    std::string question;
    gSteps = {[](sys::WindowHandle dialog) {
                  Select({"New H&J", "New H&J 2"});
                  PressButton(dialog, kDelete);
              },
              [&](sys::WindowHandle dialog) {
                  question = Text(dialog, 3);
                  Picture(dialog, "replace_hjs.png");
                  PressOk(dialog);
              },
              [](sys::WindowHandle dialog) { PressButton(dialog, kSave); }};
    Run();
    EXPECT_EQ(question, "OK to delete these H&Js and replace them with another H&J wherever they are used?");
    EXPECT_EQ(DocumentNames(), (std::vector<std::string>{"Standard", "New H&J 3"}));
    EXPECT_EQ(normal->paragraph.hjIndex, 0);

    // Nothing in use: New H&J 3 moves from position 2 to 1 when the one before goes.
    gSteps = {[](sys::WindowHandle dialog) { PressButton(dialog, kNew); }, [](sys::WindowHandle d) { PressOk(d); },
              [](sys::WindowHandle dialog) { PressButton(dialog, kSave); }};
    Run();
    ASSERT_EQ(DocumentNames(), (std::vector<std::string>{"Standard", "New H&J 3", "New H&J"}));
    normal->paragraph.hjIndex = 2;
    gSteps = {[](sys::WindowHandle dialog) {
                  Select({"New H&J 3"});
                  PressButton(dialog, kDelete);
                  PressButton(dialog, kSave);
              }};
    Run();
    EXPECT_EQ(DocumentNames(), (std::vector<std::string>{"Standard", "New H&J"}));
    EXPECT_EQ(normal->paragraph.hjIndex, 1);
}

// The description: the items by the record's switches, in points, and cut
// with "..." at the first item that does not fit.
TEST_F(HjsDialogTest, DescriptionFollowsTheSwitchesAndStopsWhereItDoesNotFit) {
    ASSERT_GE(NewDocument(false), 0);
    HJRecord record{};
    std::strcpy(record.name, "Tight");
    record.autoHyphenate = 1;
    record.smallestWord = 6;
    record.minBefore = 3;
    record.minAfter = 2;
    record.hyphensInRow = 0;
    record.zone = 18 << 16;
    record.spaceMinimum = -0x10000 / 10;  // 90 %
    record.spaceOptimum = 0;
    record.spaceMaximum = 0x10000;
    record.charMaximum = 0x10000 / 20;
    record.singleWord = 0x0080;
    auto measure = [](std::int16_t unit, Fixed value) {
        char buffer[kMeasurementTextSize] = {};
        MeasurementToText(unit, value, buffer);
        return std::string(buffer);
    };
    Handle text = AllocateHandleClear(1024);
    EXPECT_TRUE(BuildHjDescription(record, true, text));
    EXPECT_EQ(std::string(DerefHandleAs<char>(text)),
              "Name: Tight;   Auto Hyphenation Enabled ;   Smallest Word: 6;   Minimum Before: 3;   Minimum After: 2;   "
              "Break Cap Words ;   Hyphens in a Row: unlimited;   Hyphenation Zone: " + measure(kUnitDocumentHorizontal, 18 << 16) + ";   Space Minimum: 90%;   "
              "Optimal: 100%;   Maximum: 200%;   Character Minimum: 0%;   Optimal: 0%;   Maximum: 5%;   "
              "Flush Zone: " + measure(kUnitDocument, 0) + ";   Don't Justify Single Word ");
    FreeHandle(text);

    record.autoHyphenate = 0;
    record.hyphensInRow = 3;
    text = AllocateHandleClear(64);
    EXPECT_FALSE(BuildHjDescription(record, false, text));
    EXPECT_EQ(std::string(DerefHandleAs<char>(text)), "Auto Hyphenation Disabled ;   Hyphens in a Row: 3...");
    FreeHandle(text);
}

// The paragraphs whose H&J changed are noted for recomposition; others not.
TEST_F(HjsDialogTest, OnlyParagraphsOfTheChangedHjAreNoted) {
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = AppendDocumentSpread();
    TextBoxRecord* box = AddStoryBox(spread, {Pt(10), Pt(10), Pt(300), Pt(200)});
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(InsertStoryBytes(box->content, 0, "Hello world", 11), 0);
    ReflowChangedText(0);
    ASSERT_EQ(CountPendingReflows(), 0);
    NoteHjChangeInSpread(spread, 1);
    EXPECT_EQ(CountPendingReflows(), 0) << "no paragraph uses the second H&J";
    NoteHjChangeInSpread(spread, 0);
    EXPECT_EQ(CountPendingReflows(), 1);
    EXPECT_EQ(DerefStory(box->content)->length, 11);
}

TEST_F(HjsDialogTest, WithoutADocumentTheDefaultsAreListed) {
    std::string title;
    std::vector<std::string> rows;
    gSteps = {[&](sys::WindowHandle dialog) {
        title = sys::GetWindowText(dialog);
        rows = Rows();
        PressButton(dialog, sys::kIdCancel);
    }};
    Run();
    EXPECT_EQ(title, "Default H&Js");
    EXPECT_EQ(rows, std::vector<std::string>{"Standard"});
}

// With no document, Save writes the defaults to the preferences file as
// HJHL 1, without the dialog's edit ids; Cancel writes nothing.
TEST_F(HjsDialogTest, WithoutADocumentSaveWritesTheDefaultsToThePreferences) {
    char pattern[] = "/tmp/vennar-hjs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    std::uint8_t isNew = 0;
    ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
    auto stored = [] {
        std::vector<HJRecord> records;
        const std::int16_t previous = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        const Handle table = LoadResourceFromCurrentFile(MakeFourCharCode("HJHL"), 1);
        SetCurrentResourceFile(previous);
        for (std::int32_t i = 0; table != kNoHandle && i < GetHandleSize(table) / 112; i++)
            records.push_back(DerefHandleAs<HJRecord>(table)[i]);
        return records;
    };
    const std::size_t before = stored().size();
    gSteps = {[](sys::WindowHandle dialog) { PressButton(dialog, kNew); }, [](sys::WindowHandle d) { PressOk(d); },
              [](sys::WindowHandle dialog) { PressButton(dialog, sys::kIdCancel); }};
    Run();
    EXPECT_EQ(stored().size(), before) << "Cancel writes nothing";
    gSteps.back() = [](sys::WindowHandle dialog) { PressButton(dialog, kSave); };
    Run();
    const std::vector<HJRecord> records = stored();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].name, "Standard");
    EXPECT_STREQ(records[1].name, "New H&J");
    for (const HJRecord& record : records) EXPECT_EQ(record.workingNumber, 0) << record.name;
    ClosePreferencesFile(false);
    ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
    EXPECT_EQ(stored().size(), 2u) << "the file itself holds them";
    ClosePreferencesFile(false);
    std::filesystem::remove_all(root);
}

// What the Compare Items dialog was given.
struct Compared {
    std::vector<std::string> texts;
    int calls = 0;
};
Compared gCompared;
void RecordComparison(const char* name1, const char* name2, Handle description1, Handle description2,
                      const char* kindSingular, const char* kindPlural) {
    gCompared.calls++;
    gCompared.texts = {name1, name2, DerefHandleAs<char>(description1), DerefHandleAs<char>(description2), kindSingular,
                       kindPlural};
}
bool AppendNothing(Handle*);

// Alt with exactly two rows selected relabels Append as Compare, and the
// button then compares them; the label goes back when the condition ends.
TEST_F(HjsDialogTest, AltWithTwoRowsRelabelsAppendAsCompare) {
    ASSERT_GE(NewDocument(false), 0);
    gCompared = {};
    SetHjCompareHook(&RecordComparison);
    SetHjAppendHook(&AppendNothing);
    std::string standardDescription, newDescription;
    std::vector<std::string> labels;
    auto label = [&](sys::WindowHandle dialog) {
        std::int32_t result = 0;
        SendDialogEvent(0, kEventModifiersChanged, -1, 0, 0, &result);
        labels.push_back(Text(dialog, 7));
    };
    // The new one differs from Standard: no hyphenation.
    gSteps = {[](sys::WindowHandle dialog) { PressButton(dialog, kNew); },
              [](sys::WindowHandle d) {
                  PressButton(d, kAuto);
                  PressOk(d);
              },
              [&](sys::WindowHandle dialog) {
                  label(dialog);
                  ModifierWord() |= kModifierAlt;
                  Select({"Standard"});
                  label(dialog);  // one row: no comparison
                  Select({"Standard"});
                  standardDescription = Text(dialog, 9);
                  Select({"New H&J"});
                  newDescription = Text(dialog, 9);
                  Select({"Standard", "New H&J"});
                  label(dialog);
                  PressButton(dialog, 7);
                  ModifierWord() &= static_cast<std::uint16_t>(~kModifierAlt);
                  label(dialog);
                  PressButton(dialog, 7);  // Append now: nothing is compared
                  PressButton(dialog, sys::kIdCancel);
              }};
    Run();
    SetHjCompareHook(nullptr);
    SetHjAppendHook(nullptr);
    EXPECT_EQ(labels, (std::vector<std::string>{"&Append...", "&Append...", "Compare", "&Append..."}));
    ASSERT_EQ(gCompared.calls, 1);
    EXPECT_NE(newDescription, standardDescription);
    EXPECT_EQ(gCompared.texts, (std::vector<std::string>{"New H&J", "Standard", newDescription, standardDescription,
                                                         "H&J", "H&Js"}));
}

// Append hands the working table to the Append command; what it appends is
// listed with the selection kept, and installed only by Save.
bool AppendOneHj(Handle* table) {
    HJRecord record = DerefHandleAs<HJRecord>(*table)[0];
    std::memset(record.name, 0, sizeof record.name);
    std::strcpy(record.name, "Appended");
    record.workingNumber = 0;
    record.flags = 0;
    const std::int32_t size = GetHandleSize(*table);
    if (!ResizeHandle(*table, size + 112)) return false;
    std::memcpy(DerefHandleAs<std::uint8_t>(*table) + size, &record, sizeof record);
    return true;
}
bool AppendNothing(Handle*) { return false; }

TEST_F(HjsDialogTest, AppendListsWhatTheAppendCommandAdded) {
    ASSERT_GE(NewDocument(false), 0);
    std::vector<std::string> nothing, appended, selected;
    gSteps = {[&](sys::WindowHandle dialog) {
        SetHjAppendHook(&AppendNothing);
        PressButton(dialog, 7);
        nothing = Rows();
        SetHjAppendHook(&AppendOneHj);
        Select({"Standard"});
        PressButton(dialog, 7);
        appended = Rows();
        selected = SelectedNames();
        EXPECT_EQ(DocumentNames(), std::vector<std::string>{"Standard"}) << "nothing installed before Save";
        PressButton(dialog, kSave);
    }};
    Run();
    SetHjAppendHook(nullptr);
    EXPECT_EQ(nothing, std::vector<std::string>{"Standard"});
    EXPECT_EQ(appended, (std::vector<std::string>{"Appended", "Standard"}));
    EXPECT_EQ(selected, std::vector<std::string>{"Standard"});
    EXPECT_EQ(DocumentNames(), (std::vector<std::string>{"Standard", "Appended"}));
}

}  // namespace

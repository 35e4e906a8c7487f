// The Paragraph and Character preference panes: reading the Auto Leading
// text, what OK stores and when a document's text is set again, and the
// defaults written to the preferences file at once.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "model/document.h"
#include "model/preference_records.h"
#include "platform/measurement.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/main_initialisation.h"
#include "shell/preferences_file.h"
#include "shell/quit_cleanup.h"
#include "shell/resource_tables.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "typography/document_hyphenation.h"
#include "typography/preference_panes.h"

namespace {

// Fields of the packed settings record are compared by value: a reference
// to one would stand at an address of the wrong alignment.
template <typename T>
T Copy(T value) {
    return value;
}


class PreferencePanes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        ASSERT_TRUE(LoadApplicationPreferences());
        ASSERT_TRUE(LoadDefaultDocumentPreferences());
        InstallPreferenceMeasurementReader();
        savedCount_ = OpenDocumentWindowCount;
    }
    void TearDown() override {
        OpenDocumentWindowCount = savedCount_;
        ForgetPreferenceRecords();
        CloseAllResourceFiles();
    }
    // A document window counts as open, so the panes edit the document's copy.
    DocumentRecord* OpenDocument() {
        InitDocumentTable();
        OpenDocumentWindowCount = 2;
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
        return CurrentDocument;
    }
    std::int32_t savedCount_ = 0;
};

constexpr Fixed kPoint = 0x10000;

// Digits, dots, spaces and "%" make a percentage; anything else an increment
// in the field's unit (points here).
TEST_F(PreferencePanes, AutoLeadingTextIsAPercentageOrAnIncrement) {
    struct Case {
        const char* text;
        AutoLeadingParse result;
        bool percent;
        Fixed value;
    } cases[] = {
        {"20%", AutoLeadingParse::kGood, true, 0x3333},
        {"20", AutoLeadingParse::kGood, true, 0x3333},
        {" 100 %", AutoLeadingParse::kGood, true, 0x10000},
        {"+2 pt", AutoLeadingParse::kGood, false, 2 * kPoint},
        {"-3", AutoLeadingParse::kGood, false, -3 * kPoint},
        {"+63 pt", AutoLeadingParse::kGood, false, 63 * kPoint},
        {"+1.138 pt", AutoLeadingParse::kGood, false, 74580},
        {"120%", AutoLeadingParse::kOutOfRange, true, 0},
        {"+70 pt", AutoLeadingParse::kOutOfRange, false, 0},
        {"-64", AutoLeadingParse::kOutOfRange, false, 0},
        {"", AutoLeadingParse::kUnreadable, true, 0},
        {"lots", AutoLeadingParse::kUnreadable, false, 0},
    };
    for (const Case& c : cases) {
        Fixed value = 0;
        bool percent = !c.percent;
        EXPECT_EQ(ParseAutoLeading(c.text, &value, &percent), c.result) << c.text;
        EXPECT_EQ(percent, c.percent) << c.text;
        if (c.result == AutoLeadingParse::kGood) {
            EXPECT_NEAR(value, c.value, 1) << c.text;
        }
    }
}

// What the field shows reads back as the same value; increments carry their sign.
TEST_F(PreferencePanes, AutoLeadingShownReadsBack) {
    for (auto [value, percent] : {std::pair<Fixed, bool>{0x3333, true}, {2 * kPoint, false}, {0, false},
                                  {-3 * kPoint, false}, {0x12345, false}}) {
        char text[kMeasurementTextSize] = {};
        FormatAutoLeading(value, percent, text);
        if (!percent) {
            EXPECT_EQ(text[0], value < 0 ? '-' : '+') << text;
        }
        Fixed read = 0;
        bool readPercent = !percent;
        ASSERT_EQ(ParseAutoLeading(text, &read, &readPercent), AutoLeadingParse::kGood) << text;
        EXPECT_EQ(readPercent, percent) << text;
        EXPECT_NEAR(read, value, 20) << text;
    }
}

// The pane's values live in the record's fields and flag bits.
TEST_F(PreferencePanes, ParagraphValuesGoToTheirFieldsAndBits) {
    DocumentSettings s{};
    s.optionFlags = 0x0041;
    ParagraphPrefs p{IntToFixed(-3), false, true, false, IntToFixed(10), IntToFixed(14)};
    StoreParagraphPrefs(s, p);
    EXPECT_EQ(Copy(s.autoLeading), IntToFixed(-3));
    EXPECT_EQ(s.preferenceFlags & 0x0011, 0x0001) << "Typesetting on, percent flag off";
    EXPECT_EQ(Copy(s.optionFlags), 0x0043u) << "Maintain Leading off sets bit 1 only";
    EXPECT_EQ(Copy(s.baselineGridStart), IntToFixed(10));
    EXPECT_EQ(Copy(s.baselineGridIncrement), IntToFixed(14));
    EXPECT_EQ(ReadParagraphPrefs(s), p);
}

// With a document open, only the Mode changed is a change: it is stored and
// the text set again; OK without a change leaves the document alone.
TEST_F(PreferencePanes, ParagraphOkStoresADocumentsChangeOnly) {
    DocumentRecord* d = OpenDocument();
    ASSERT_NE(d, nullptr);
    MethodChoice choices[kMethodChoiceLanguages];
    const ParagraphPrefs shown = ReadParagraphPrefs(d->settings);
    const DocumentSettings before = d->settings;

    EXPECT_EQ(CommitParagraphPrefs(shown, shown, choices), PrefsCommit::kNothing);
    EXPECT_EQ(std::memcmp(&before, &d->settings, sizeof before), 0);
    EXPECT_EQ(d->changeFlags, 0);

    ParagraphPrefs mode = shown;
    mode.typesetting = !shown.typesetting;
    EXPECT_EQ(CommitParagraphPrefs(shown, mode, choices), PrefsCommit::kDocument);
    EXPECT_EQ(d->settings.preferenceFlags & 1, mode.typesetting ? 1 : 0);
    EXPECT_NE(d->changeFlags & 1, 0) << "the document is marked changed";
    EXPECT_EQ(GetDefaultDocumentPreferences()->preferenceFlags & 1, shown.typesetting ? 1 : 0)
        << "the defaults stay as they were";
    ShutDownDocumentTable();
}

// A method chosen for a language is a change of its own: the document takes it.
TEST_F(PreferencePanes, AMethodChoiceAloneIsStoredInTheDocument) {
    AllocateStartupRecords();
    TakeHyphenationResourceTables();
    DocumentRecord* d = OpenDocument();
    ASSERT_NE(d, nullptr);
    MethodChoice choices[kMethodChoiceLanguages];
    LoadMethodChoices(choices);
    ASSERT_EQ(GetBuiltInMethods(0).count(), 3) << "Standard, Enhanced, Expanded";
    ASSERT_TRUE(GetExpandedFlag(d->settings)) << "new documents hyphenate language 0 Expanded";
    ASSERT_EQ(choices[0].current, 2);
    choices[0].current = 0;  // Standard
    const ParagraphPrefs shown = ReadParagraphPrefs(d->settings);
    EXPECT_EQ(CommitParagraphPrefs(shown, shown, choices), PrefsCommit::kDocument);
    EXPECT_FALSE(GetExpandedFlag(d->settings));
    EXPECT_EQ(GetMethodListState(d->settings), kMethodListAttached);
    ShutDownDocumentTable();
    ForgetResourceTables();
    FreeStartupRecords();
}

// Nothing differs, unless composition's mark is set: then OK stores (and clears it).
TEST_F(PreferencePanes, CharacterOkStoresADocumentsChangeOrItsMark) {
    DocumentRecord* d = OpenDocument();
    ASSERT_NE(d, nullptr);
    const CharacterPrefs stored = ReadCharacterPrefs(d->settings);
    EXPECT_EQ(CommitCharacterPrefs(stored), PrefsCommit::kNothing);
    EXPECT_EQ(d->changeFlags, 0);

    // Auto kerning off: a size typed is not kept, and is no change.
    CharacterPrefs off = stored;
    off.autoKern = false;
    d->settings.preferenceFlags &= ~0x0200;
    off.autoKernAbove = IntToFixed(99);
    EXPECT_EQ(CommitCharacterPrefs(off), PrefsCommit::kNothing);

    d->settings.preferenceFlags |= 0x4000;
    EXPECT_EQ(CommitCharacterPrefs(off), PrefsCommit::kDocument);
    EXPECT_EQ(d->settings.preferenceFlags & 0xC000, 0);
    EXPECT_NE(Copy(d->settings.autoKernAbove), IntToFixed(99));

    CharacterPrefs changed = off;
    changed.autoKern = true;
    changed.autoKernAbove = IntToFixed(12);
    changed.superior[0] = 0x8000;
    changed.smallCaps[1] = 0x4000;
    changed.accentsForAllCaps = !stored.accentsForAllCaps;
    EXPECT_EQ(CommitCharacterPrefs(changed), PrefsCommit::kDocument);
    EXPECT_EQ(Copy(d->settings.autoKernAbove), IntToFixed(12));
    EXPECT_EQ(Copy(d->settings.superior[0]), 0x8000) << "superior before small caps in the record";
    EXPECT_EQ(Copy(d->settings.smallCaps[1]), 0x4000);
    EXPECT_EQ((d->settings.preferenceFlags & 0x2000) != 0, changed.accentsForAllCaps);
    EXPECT_EQ(ReadCharacterPrefs(d->settings), changed);
    ShutDownDocumentTable();
}

TEST_F(PreferencePanes, AccentsForAllCapsFromFormatVersionSix) {
    EXPECT_FALSE(ShowsAccentsForAllCaps(5));
    EXPECT_TRUE(ShowsAccentsForAllCaps(6));
    EXPECT_TRUE(ShowsAccentsForAllCaps(10));
}

// With no document open both panes change the defaults of new documents and
// write UTIL 2 to the preferences file at once, changed or not.
TEST_F(PreferencePanes, WithNoDocumentTheDefaultsAreWrittenAtOnce) {
    const std::string root = std::filesystem::temp_directory_path() / ("vennar-prefpanes-" + std::to_string(getpid()));
    std::filesystem::create_directories(root + "/vennar");
    const char* old = getenv("XDG_CONFIG_HOME");
    const std::string oldConfig = old ? old : "";
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    std::uint8_t isNew = 0;
    ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
    if (isNew) {
        ASSERT_EQ(InstallDefaultResources(), 0);
    }
    ASSERT_TRUE(LoadDefaultDocumentPreferences());
    OpenDocumentWindowCount = 1;

    MethodChoice choices[kMethodChoiceLanguages];
    const ParagraphPrefs shown = ReadParagraphPrefs(*GetDefaultDocumentPreferences());
    ParagraphPrefs chosen = shown;
    chosen.autoLeading = 2 * kPoint;
    chosen.percent = false;
    EXPECT_EQ(CommitParagraphPrefs(shown, chosen, choices), PrefsCommit::kDefaults);
    CharacterPrefs character = ReadCharacterPrefs(*GetDefaultDocumentPreferences());
    character.flexSpaceWidth = 0x20000;
    EXPECT_EQ(CommitCharacterPrefs(character), PrefsCommit::kDefaults);

    // What the file holds now, read back as the next start reads it.
    ForgetPreferenceRecords();
    ClosePreferencesFile(false);
    ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
    EXPECT_EQ(isNew, 0);
    ASSERT_TRUE(LoadDefaultDocumentPreferences());
    const DocumentSettings* defaults = GetDefaultDocumentPreferences();
    EXPECT_EQ(defaults->autoLeading, 2 * kPoint);
    EXPECT_EQ(defaults->preferenceFlags & 0x0010, 0);
    EXPECT_EQ(defaults->flexSpaceWidth, 0x20000);

    ForgetPreferenceRecords();
    ClosePreferencesFile(false);
    if (oldConfig.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    std::filesystem::remove_all(root);
    SetCurrentResourceFile(GetProgramResourceFile());
}

}  // namespace

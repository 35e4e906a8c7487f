// Hyphenation methods per language: numbering and names, committing a
// choice, the special-rules set and the messages at opening.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "files/document/document_file.h"
#include "model/document.h"
#include "model/preference_records.h"
#include "model/tagged_data.h"
#include "model/text_records.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/main_initialisation.h"
#include "shell/preferences_file.h"
#include "shell/quit_cleanup.h"
#include "shell/resource_tables.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "text/style_records.h"
#include "text/text_formats.h"
#include "typography/document_hyphenation.h"
#include "typography/hyphenation_methods.h"
#include "typography/hyphenation_word.h"
#include "ui/preferences_store.h"

namespace {

std::uint32_t Id(const char (&bytes)[5]) {
    std::uint32_t id;
    std::memcpy(&id, bytes, 4);
    return id;
}

void NoBreaks(std::uint8_t*, int, int, int, int) {}

class HyphenationMethods : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        SetCurrentResourceFile(GetProgramResourceFile());
        AllocateStartupRecords();
        TakeHyphenationResourceTables();
        RegisteredHyphenationMethods().clear();
    }
    void TearDown() override {
        RegisteredHyphenationMethods().clear();
        ForgetHyphenationRoutines();
        ForgetResourceTables();
        FreeStartupRecords();
    }
    static void Register(const char (&id)[5], const char* name, std::uint16_t low, std::uint16_t high,
                         std::initializer_list<int> languages) {
        RegisteredHyphenationMethod m{};
        m.methodId = Id(id);
        m.lowestVersion = low;
        m.highestVersion = high;
        std::strncpy(reinterpret_cast<char*>(m.description), name, 31);
        for (int n : languages) SetMethodNumber(&m, n);
        RegisteredHyphenationMethods().push_back(m);
    }
    static std::vector<std::string> Names(int language) {
        std::vector<std::string> out;
        std::string name;
        for (int n = 1; GetHyphenationMethodName(language, n, &name); ++n) out.push_back(name);
        return out;
    }
    static Handle RecordList(std::initializer_list<HyphenationMethodRecord> records) {
        Handle h = AllocateHandleClear(static_cast<std::int32_t>(records.size() * sizeof(HyphenationMethodRecord)));
        std::memcpy(DerefHandle(h), records.begin(), records.size() * sizeof(HyphenationMethodRecord));
        return h;
    }
};

TEST_F(HyphenationMethods, NumberingAndNames) {
    Register("ZSSf", "Fran\xE7" "ais module", 10, 20, {1});
    EXPECT_EQ(Names(0), (std::vector<std::string>{"Standard", "Enhanced", "Expanded"}));
    EXPECT_EQ(Names(1), (std::vector<std::string>{"Standard", "Fran\xE7" "ais module"}));
    EXPECT_TRUE(Names(50).empty());
}

TEST_F(HyphenationMethods, CommittingChoices) {
    Register("ZSSf", "French module", 10, 20, {1});
    std::uint32_t enhanced[4] = {};
    bool expanded = false;
    Handle records = kNoHandle;
    // Expanded for language 0 sets the flag and the Enhanced bit.
    ASSERT_TRUE(CommitMethodChoice(0, 2, enhanced, &expanded, &records));
    EXPECT_TRUE(expanded);
    EXPECT_EQ(enhanced[0] & 1u, 1u);
    ASSERT_TRUE(CommitMethodChoice(0, 0, enhanced, &expanded, &records));
    EXPECT_FALSE(expanded);
    EXPECT_EQ(enhanced[0] & 1u, 0u);
    // The module method of French becomes the language's record.
    ASSERT_TRUE(CommitMethodChoice(1, 1, enhanced, &expanded, &records));
    ASSERT_EQ(GetHandleSize(records), 44);
    const auto* r = DerefHandleAs<const HyphenationMethodRecord>(records);
    EXPECT_EQ(r->methodId, Id("ZSSf"));
    EXPECT_EQ(r->language, 1);
    EXPECT_EQ(r->version, 20);
    EXPECT_STREQ(r->name, "French module");
    ASSERT_TRUE(CommitMethodChoice(1, 0, enhanced, &expanded, &records));
    EXPECT_EQ(GetHandleSize(records), 0);
    FreeHandle(records);
}

TEST_F(HyphenationMethods, SpecialRuleLanguagesNeedARoutineFoundById) {
    // Language 0 stands in for a language with rule tables only when the
    // program has them; without HYSP tables no language qualifies.
    HyphenationMethodRecord a{Id("ZSSg"), 3, 10, "German", 0xDEADBEEF};
    Handle records = RecordList({a});
    std::uint32_t set[4];
    ComputeSpecialRuleLanguages(records, set);
    EXPECT_EQ(set[0], 0u);
    RegisterHyphenationRoutine(Id("ZSSg"), NoBreaks);
    ComputeSpecialRuleLanguages(records, set);
    const bool germanRules = GetHyphenationTable(HyphenationTable::kSpecialRules, 3) != kNoHandle;
    EXPECT_EQ((set[0] >> 3) & 1u, germanRules ? 1u : 0u);
    FreeHandle(records);
}

TEST_F(HyphenationMethods, MessagesAtOpeningOnlyForUsedLanguages) {
    Register("ZSSs", "Swedish module", 10, 20, {7});
    HyphenationMethodRecord tooNew{Id("ZSSs"), 7, 25, "Swedish module", 0};
    Handle records = RecordList({tooNew});
    auto used = [](int language) { return language == 7; };
    auto unused = [](int) { return false; };
    MethodMessage m = CheckDocumentHyphenationMethods(records, used);
    EXPECT_EQ(m.code, 92);
    EXPECT_EQ(m.first, "2.5");
    EXPECT_EQ(m.second, "Swedish module");
    EXPECT_EQ(CheckDocumentHyphenationMethods(records, unused).code, 0);
    FreeHandle(records);

    HyphenationMethodRecord missing{Id("ZSSx"), 7, 10, "Absent", 0};
    HyphenationMethodRecord noPatterns{Id("ZSSy"), 50, 10, "Absent", 0};
    Handle one = RecordList({missing});
    EXPECT_EQ(CheckDocumentHyphenationMethods(one, used).code, 93);
    EXPECT_EQ(CheckDocumentHyphenationMethods(one, unused).code, 0);
    Handle two = RecordList({noPatterns});
    EXPECT_EQ(CheckDocumentHyphenationMethods(two, [](int l) { return l == 50; }).code, 137);
    FreeHandle(one);
    FreeHandle(two);
}

TEST_F(HyphenationMethods, ADocumentMadeWithoutListsHearsOfSwedishHyphenation) {
    const DocumentWithoutMethods swedish{1, 7, 1u << 9};
    const MethodMessage m = CheckDocumentWithoutMethods(swedish);
    EXPECT_EQ(m.code, 135);
    EXPECT_EQ(m.first, "Swedish");
    struct Case {
        const char* what;
        DocumentWithoutMethods document;
    } quiet[] = {
        {"attached lists", {2, 7, 1u << 9}},
        {"another language", {1, 3, 1u << 9}},
        {"without bit 9", {1, 7, 1u << 8}},
    };
    for (const Case& c : quiet) EXPECT_EQ(CheckDocumentWithoutMethods(c.document).code, 0) << c.what;
}

// The Paragraph pane's part: choices loaded from the sets and records, the
// list's rows and pop-up, and committing only what changed.
TEST_F(HyphenationMethods, ThePanesChoicesLoadShowAndCommit) {
    Register("ZSSf", "French module", 10, 20, {1});
    Register("ZSSx", "Esperanto module", 10, 10, {50});
    HyphenationMethodRecord french{Id("ZSSf"), 1, 20, "French module", 0};
    Handle records = RecordList({french});
    std::uint32_t enhanced[4] = {1u, 0, 0, 0};
    bool expanded = true;
    MethodChoice choices[kMethodChoiceLanguages];
    LoadMethodChoices(enhanced, expanded, records, true, choices);
    EXPECT_EQ(choices[0].current, 2) << "Expanded, with the Enhanced bit it sets";
    EXPECT_EQ(choices[1].current, 1) << "Standard, then the French module";
    EXPECT_EQ(choices[50].current, -1) << "served by a module, no record";
    EXPECT_EQ(choices[3].current, 0);

    const std::vector<MethodRow> rows = MethodListRows(choices);
    ASSERT_FALSE(rows.empty());
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1].languageName, rows[i].languageName);
    auto row = [&](int language) {
        for (const MethodRow& r : rows)
            if (r.language == language) return r;
        return MethodRow{-1, "", ""};
    };
    EXPECT_EQ(row(0).methodName, "Expanded");
    EXPECT_EQ(row(1).methodName, "French module");
    EXPECT_EQ(row(3).methodName, "Standard");
    EXPECT_EQ(row(50).language, 50) << "a language only a module serves has a row";
    int selected = -1;
    EXPECT_EQ(MethodPopupNames(0, choices[0], &selected), (std::vector<std::string>{"Standard", "Enhanced", "Expanded"}));
    EXPECT_EQ(selected, 2);

    // Committing without a change keeps the flag and the bit.
    std::uint32_t rules[4] = {};
    ASSERT_TRUE(CommitMethodChoices(choices, enhanced, &expanded, &records, rules));
    EXPECT_TRUE(expanded);
    EXPECT_EQ(enhanced[0] & 1u, 1u);
    // Language 0 back to Standard; language 1 untouched keeps its record.
    choices[0].current = 0;
    ASSERT_TRUE(CommitMethodChoices(choices, enhanced, &expanded, &records, rules));
    EXPECT_FALSE(expanded);
    EXPECT_EQ(enhanced[0] & 1u, 0u);
    ASSERT_EQ(GetHandleSize(records), 44);
    EXPECT_EQ(DerefHandleAs<const HyphenationMethodRecord>(records)->methodId, Id("ZSSf"));
    FreeHandle(records);
}

// The program's nine default method records, as the records are stored:
// ids in file order, names in code page 1252.
TEST_F(HyphenationMethods, TheProgramsDefaultRecords) {
    const Handle list = LoadResourceByType(MakeFourCharCode("HYPH"), 500);
    ASSERT_NE(list, kNoHandle);
    ASSERT_EQ(GetHandleSize(list), 9 * 44);
    struct Expected {
        const char* id;
        int language, version;
        const char* name;
    } expected[] = {
        {"5SSZ", 7, 20, "Ut\xF6kad svensk avstavning"},
        {"6SSZ", 12, 20, "Utvidet norsk orddeling"},
        {"7SSZ", 1, 10, "C\xE9sure fran\xE7" "ais am\xE9lior\xE9" "e"},
        {"8SSZ", 3, 10, "Erw. deutsche Silbentrennung"},
        {"9SSZ", 4, 10, "Sillabaz. italiana migliorata"},
        {"aSSZ", 5, 10, "Verbeterd Ned. Afbr.woordenboek"},
        {"bSSZ", 8, 10, "Partici\xF3n mejorada espa\xF1ol"},
        {"cSSZ", 9, 10, "Utvidet dansk orddeling"},
        {"dSSZ", 19, 10, "Erw.schw.-deutsche Silbentr."},
    };
    const auto* bytes = DerefHandleAs<const std::uint8_t>(list);
    for (int k = 0; k < 9; ++k) {
        HyphenationMethodRecord r;
        std::memcpy(&r, bytes + 44 * k, 44);
        EXPECT_EQ(std::memcmp(bytes + 44 * k, expected[k].id, 4), 0) << k;
        EXPECT_EQ(r.language, expected[k].language) << k;
        EXPECT_EQ(r.version, expected[k].version) << k;
        EXPECT_EQ(std::string(r.name, strnlen(r.name, 32)), expected[k].name) << k;
        EXPECT_EQ(r.name[31], 0) << k;
    }
}

}  // namespace

namespace {

// The current document's first paragraph style sheet set to the language.
void SetFirstSheetLanguage(std::int8_t language) {
    Handle& styles = CurrentDocument->paragraphStyles;
    if (styles == kNoHandle) styles = AllocateHandleClear(kParaStyleRecordSize);
    ASSERT_GE(GetHandleSize(styles), kParaStyleRecordSize);
    DerefHandleAs<std::uint8_t>(styles)[offsetof(ParaStyleRecord, paragraph) + offsetof(ParaAttributeSet, language)] =
        static_cast<std::uint8_t>(language);
}

}  // namespace

// Opening a document takes its stored records (their routine fields
// cleared), tells of a missing module only for a used language, and the
// special-rules set follows the records; the pane's OK attaches the list to
// the document and drops an empty one.
TEST_F(HyphenationMethods, ADocumentInstallsAndCommitsItsMethodList) {
    InitDocumentTable();
    ASSERT_NE(CurrentDocument, nullptr);
    QuietDocumentRead = true;
    const int savedCount = OpenDocumentWindowCount;
    OpenDocumentWindowCount = 2;  // the document counts as open
    const HyphenationMethodRecord absent{Id("ZSSf"), 1, 10, "French module", 0xDEADBEEF};
    Handle stored = RecordList({absent});
    ASSERT_EQ(SetTaggedData(TaggedObject{0}, kTaggedDocument, MakeTag("ZHYF"), stored), kTaggedDone);
    FreeHandle(stored);
    SetFirstSheetLanguage(1);
    EXPECT_EQ(InstallDocumentHyphenationMethods(false), 93);
    ASSERT_EQ(GetHandleSize(CurrentDocument->hyphenationMethods), 44);
    EXPECT_EQ(DerefHandleAs<const HyphenationMethodRecord>(CurrentDocument->hyphenationMethods)->routine, 0u);
    EXPECT_EQ(GetDocumentHyphenation().methodRecords, CurrentDocument->hyphenationMethods);
    SetFirstSheetLanguage(0);
    EXPECT_EQ(InstallDocumentHyphenationMethods(false), 0);

    // The pane, with the document open: French on its module, then back.
    Register("ZSSf", "French module", 10, 20, {1});
    MethodChoice choices[kMethodChoiceLanguages];
    LoadMethodChoices(std::array<std::uint32_t, 4>{}.data(), false, CurrentDocument->hyphenationMethods, true, choices);
    EXPECT_EQ(choices[1].current, 1);
    SetTaggedData(TaggedObject{0}, kTaggedDocument, MakeTag("ZHYF"), kNoHandle);
    choices[1] = {0, 1};
    choices[0] = {1, 2};  // language 0 on Expanded
    ASSERT_TRUE(CommitMethodChoices(choices));
    EXPECT_EQ(GetMethodListState(CurrentDocument->settings), kMethodListAttached);
    EXPECT_TRUE(GetExpandedFlag(CurrentDocument->settings));
    Handle attached = GetTaggedData(TaggedObject{0}, kTaggedDocument, MakeTag("ZHYF"));
    ASSERT_NE(attached, kNoHandle);
    ASSERT_EQ(GetHandleSize(attached), 44);
    EXPECT_EQ(DerefHandleAs<const HyphenationMethodRecord>(attached)->version, 20);
    FreeHandle(attached);
    EXPECT_EQ(GetHandleSize(CurrentDocument->hyphenationMethods), 44);
    choices[1] = {1, 0};
    choices[0] = {2, 2};
    ASSERT_TRUE(CommitMethodChoices(choices));
    EXPECT_FALSE(HasTaggedData(TaggedObject{0}, kTaggedDocument, MakeTag("ZHYF")));
    EXPECT_EQ(CurrentDocument->hyphenationMethods, kNoHandle);
    EXPECT_TRUE(GetExpandedFlag(CurrentDocument->settings)) << "an unchanged language 0 keeps its flag";
    OpenDocumentWindowCount = savedCount;
    QuietDocumentRead = false;
    ShutDownDocumentTable();
}

// With no document open the pane's OK goes to the default preferences and
// to HYPH 500 of the preferences file.
TEST_F(HyphenationMethods, WithNoDocumentTheChoicesGoToThePreferences) {
    const std::string root = std::filesystem::temp_directory_path() / ("vennar-methods-" + std::to_string(getpid()));
    std::filesystem::create_directories(root + "/vennar");
    const char* old = getenv("XDG_CONFIG_HOME");
    const std::string oldConfig = old ? old : "";
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    std::uint8_t isNew = 0;
    ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
    if (isNew) { ASSERT_EQ(InstallDefaultResources(), 0); }
    ASSERT_TRUE(LoadDefaultDocumentPreferences());
    ASSERT_NE(GetDefaultDocumentPreferences(), nullptr);
    const int savedCount = OpenDocumentWindowCount;
    OpenDocumentWindowCount = 1;

    Register("ZSSf", "French module", 10, 20, {1});
    MethodChoice choices[kMethodChoiceLanguages];
    const std::uint32_t none[4] = {};
    LoadMethodChoices(none, false, kNoHandle, false, choices);
    choices[1].current = 1;  // French on its module
    choices[0] = {0, 2};     // language 0 on Expanded
    ASSERT_TRUE(CommitMethodChoices(choices));
    EXPECT_TRUE(GetExpandedFlag(*GetDefaultDocumentPreferences()));
    std::uint32_t enhanced[4];
    GetEnhancedSet(*GetDefaultDocumentPreferences(), enhanced);
    EXPECT_EQ(enhanced[0] & 1u, 1u);
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetPreferencesFileReference());
    const Handle list = LoadResourceFromCurrentFile(MakeFourCharCode("HYPH"), 500);
    SetCurrentResourceFile(current);
    ASSERT_NE(list, kNoHandle);
    // The file's records stay, but French's is the module's now.
    int french = 0;
    for (std::int32_t at = 0; at + 44 <= GetHandleSize(list); at += 44) {
        const auto* r = reinterpret_cast<const HyphenationMethodRecord*>(DerefHandleAs<const std::uint8_t>(list) + at);
        if (r->language != 1) continue;
        ++french;
        EXPECT_EQ(r->methodId, Id("ZSSf"));
        EXPECT_EQ(r->version, 20);
    }
    EXPECT_EQ(french, 1);

    OpenDocumentWindowCount = savedCount;
    ForgetPreferenceRecords();
    ClosePreferencesFile(false);
    if (oldConfig.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    std::filesystem::remove_all(root);
    SetCurrentResourceFile(GetProgramResourceFile());
}

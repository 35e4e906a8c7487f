// What the Append dialog works out before and while it shows: the
// definitions included along with the chosen ones, the warning about them,
// and the side-by-side comparison of two descriptions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/append/append_compare.h"
#include "files/append/append_dependencies.h"
#include "files/append/append_request.h"
#include "model/preference_records.h"
#include "platform/memory.h"
#include "tests/program_resources.h"
#include "typography/warning_dialog.h"
#include "ui/alert_answers.h"
#include "ui/application_preferences.h"

namespace {

Handle Records(std::int32_t size, std::int32_t nameAt, const std::vector<std::string>& names) {
    Handle h = AllocateHandleClear(size * static_cast<std::int32_t>(names.size()));
    for (std::size_t i = 0; i < names.size(); i++)
        std::memcpy(DerefHandleAs<char>(h) + i * size + nameAt, names[i].c_str(), names[i].size());
    return h;
}
void Put16(Handle h, std::int32_t size, std::int32_t i, std::int32_t at, std::int16_t v) {
    std::memcpy(DerefHandleAs<std::uint8_t>(h) + i * size + at, &v, 2);
}
std::vector<std::string> StyleRows(const TableEditRecord& r) {
    std::vector<std::string> out;
    for (const AppendRow& row : r.included[kAppendStyleSheets])
        out.emplace_back(std::string(row.styleKind ? "c:" : "p:") +
                         (row.styleKind ? DerefHandleAs<char>(r.source.charStyles) + row.index * 140
                                        : DerefHandleAs<char>(r.source.paraStyles) + row.index * 244));
    return out;
}

class AppendDependencyTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_resources::OpenProgramResourcesOnce();
        if (!GetApplicationPreferences()) ASSERT_TRUE(LoadApplicationPreferences());
        AppendTableSet& s = record_.source;
        s.paraStyles = Records(244, 0, {"Zeta", "Alpha", "Mid", "Self"});
        s.charStyles = Records(140, 0, {"Bold", "Alpha"});
        s.hjs = Records(112, 48, {"Standard", "Tight"});
        s.dashes = Records(252, 176, {"Solid", "Dots"});
        Put16(s.dashes, 252, 1, 168, 5);
        s.lists = Records(324, 0, {"Outline"});
        Put16(s.lists, 324, 0, 68, 1);      // level 1: Zeta
        Put16(s.lists, 324, 0, 68 + 8, 3);  // level 2: Mid
        Put16(s.paraStyles, 244, 0, 72, 2);   // Zeta based on Alpha
        Put16(s.paraStyles, 244, 2, 84, 1);   // Mid with Bold
        Put16(s.paraStyles, 244, 2, 104, 1);  // Mid: Tight
        Put16(s.paraStyles, 244, 2, 140, 5);  // Mid: a rule of Dots
        Put16(s.paraStyles, 244, 3, 74, 4);   // Self: next is itself
    }
    void TearDown() override {
        FreeTableSet(&record_.source, false);
        FreeTableSet(&record_.target, false);
    }
    TableEditRecord record_;
};

// A list brings its level styles, and they bring theirs; everything lands
// in row order.
TEST_F(AppendDependencyTest, AListBringsItsLevelStylesAndTheirs) {
    record_.included[kAppendLists].push_back({0, 0});
    EXPECT_GT(IncludeAppendDependencies(&record_), 0);
    EXPECT_EQ(StyleRows(record_), (std::vector<std::string>{"p:Alpha", "c:Bold", "p:Mid", "p:Zeta"}));
    ASSERT_EQ(record_.included[kAppendHJs].size(), 2u);  // each style names an H&J
    EXPECT_EQ(record_.included[kAppendHJs][0].index, 0);
    EXPECT_EQ(record_.included[kAppendHJs][1].index, 1);
    ASSERT_EQ(record_.included[kAppendDashes].size(), 2u);
    EXPECT_EQ(record_.included[kAppendDashes][0].index, 1) << "Dots before Solid, in row order";
}

TEST_F(AppendDependencyTest, AStyleWhoseNextIsItselfAddsNothing) {
    record_.source.hjs = kNoHandle;
    record_.source.dashes = kNoHandle;
    record_.included[kAppendStyleSheets].push_back({0, 3});
    EXPECT_EQ(IncludeAppendDependencies(&record_), 0);
    EXPECT_EQ(StyleRows(record_), (std::vector<std::string>{"p:Self"}));
}

// The warning shows once per OK while it is on; ticking its box turns it off.
std::vector<std::int16_t> Shown;
std::int16_t Answer = 1;
std::int16_t AnswerWarning(const AlertQuestion& question) {
    Shown.push_back(question.alertId);
    return Answer;
}
TEST_F(AppendDependencyTest, TheWarningShowsOncePerOkUntilTurnedOff) {
    auto* preferences = reinterpret_cast<std::uint8_t*>(GetApplicationPreferences());
    const std::uint8_t saved = preferences[31];
    preferences[31] = static_cast<std::uint8_t>(preferences[31] & ~0x08);
    const AlertAnswerHook previous = SetAlertAnswerHook(&AnswerWarning);
    record_.flags = kAppendCallingDialog | (kAppendLists << kAppendKindShift);
    Shown.clear();
    const std::int16_t answers[] = {1, kWarningCheckBoxItem, 1};
    const std::size_t expected[] = {1, 2, 2};
    for (int ok = 0; ok < 3; ok++) {
        record_.included[kAppendLists] = {{0, 0}};
        Answer = answers[ok];
        EXPECT_TRUE(ValidateAppendDialog(&record_));
        EXPECT_EQ(Shown.size(), expected[ok]) << "OK " << ok + 1;
    }
    EXPECT_EQ(Shown[0], kWarningDialog);
    EXPECT_TRUE(preferences[31] & 0x08);
    SetAlertAnswerHook(previous);
    preferences[31] = saved;
}

std::string Marked(const std::vector<ComparePiece>& pieces) {
    std::string out;
    for (const ComparePiece& p : pieces) out += p.highlighted ? "[" + p.text + "]" : p.text;
    return out;
}

TEST(AppendCompareTest, OnlyTheDifferingSegmentsAreHighlighted) {
    const struct {
        const char* name;
        std::string first, second, other;
        std::string firstShown, secondShown;
    } cases[] = {
        {"one segment differs", "Font: Arial; Size: 12 pt; Leading: auto", "Font: Arial; Size: 14 pt; Leading: auto", "",
         "Font: Arial;[ Size: 12 pt;] Leading: auto", "Font: Arial;[ Size: 14 pt;] Leading: auto"},
        {"case does not count", "Tint: 100%\r\nShade: 50%", "TINT: 100%\r\nShade: 40%", "",
         "Tint: 100%\r\n[Shade: 50%]", "TINT: 100%\r\n[Shade: 40%]"},
        {"a segment more", "A; B; C", "A; X; B; C", "", "A; B; C", "A;[ X;] B; C"},
        {"alike texts name the other differences", "A; B", "A; B", "Other Differences", "A; B[;   Other Differences]",
         "A; B[;   Other Differences]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ComparePiece> a, b;
        CompareDescriptions(c.first, c.second, c.other, &a, &b);
        EXPECT_EQ(Marked(a), c.firstShown);
        EXPECT_EQ(Marked(b), c.secondShown);
    }
}

// Descriptions of more segments than the tables hold are shown whole; the
// first 63 are aligned, the rest stand alone.
TEST(AppendCompareTest, LongDescriptionsAlignTheirFirst63Segments) {
    std::string text;
    for (int i = 0; i < 100; i++) text += "S" + std::to_string(i) + ";";
    std::vector<ComparePiece> a, b;
    CompareDescriptions(text, text, "", &a, &b);
    std::string shown;
    int plain = 0;
    for (const ComparePiece& p : a) {
        shown += p.text;
        if (!p.highlighted) plain++;
    }
    EXPECT_EQ(shown, text);
    EXPECT_EQ(plain, 63);
}

}  // namespace

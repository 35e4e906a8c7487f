// The merge of Append on small tables: which clashes ask, what counts as
// equal, renaming by hand and automatically, repeated answers, the limit
// of a table, and a cancel that puts everything back.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "files/append/append_merge.h"
#include "files/append/append_request.h"
#include "platform/memory.h"
#include "tests/program_resources.h"
#include "ui/alert_answers.h"
#include "ui/pending_error.h"

namespace {

Handle Records(std::int32_t size, std::int32_t nameAt, const std::vector<std::string>& names) {
    Handle h = AllocateHandleClear(size * static_cast<std::int32_t>(names.size()));
    for (std::size_t i = 0; i < names.size(); i++)
        std::memcpy(DerefHandleAs<char>(h) + i * size + nameAt, names[i].c_str(), names[i].size());
    return h;
}
std::vector<std::string> Names(Handle h, std::int32_t size, std::int32_t nameAt) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; h && i < GetHandleSize(h) / size; i++) out.emplace_back(DerefHandleAs<char>(h) + i * size + nameAt);
    return out;
}
std::uint8_t* Rec(Handle h, std::int32_t size, std::int32_t i) { return DerefHandleAs<std::uint8_t>(h) + i * size; }
void Put16(Handle h, std::int32_t size, std::int32_t i, std::int32_t at, std::uint16_t v) { std::memcpy(Rec(h, size, i) + at, &v, 2); }
std::uint16_t Get16(Handle h, std::int32_t size, std::int32_t i, std::int32_t at) {
    std::uint16_t v;
    std::memcpy(&v, Rec(h, size, i) + at, 2);
    return v;
}

// The dialogs as a user answers them, in order.
struct Script {
    std::deque<std::pair<std::int16_t, bool>> conflicts;  // answer, repeat ticked
    std::deque<std::string> renames;                      // "" cancels
    int asked = 0;
};
Script* Running = nullptr;
std::int16_t Conflict(TableEditRecord*, const char*, const char*, Handle, Handle, const char*, bool* repeat) {
    Running->asked++;
    if (Running->conflicts.empty()) return kChoiceCancel;
    const auto [answer, tick] = Running->conflicts.front();
    Running->conflicts.pop_front();
    *repeat = tick;
    return answer;
}
std::int16_t Rename(TableEditRecord*, const char*, char* name, Handle) {
    if (Running->renames.empty() || Running->renames.front().empty()) {
        if (!Running->renames.empty()) Running->renames.pop_front();
        return kChoiceCancel;
    }
    std::strcpy(name, Running->renames.front().c_str());
    Running->renames.pop_front();
    return kChoiceRename;
}

std::vector<std::int16_t> Alerts;
std::string LastAlertText;
std::int16_t RecordAlert(const AlertQuestion& question) {
    Alerts.push_back(question.alertId ? question.alertId : question.code);
    LastAlertText = question.text ? question.text : "";
    return 1;
}

class AppendMergeTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_resources::OpenProgramResourcesOnce();
        Alerts.clear();
        previousAlerts_ = SetAlertAnswerHook(&RecordAlert);
        Running = &script_;
        SetAppendConflictDialogs({&Conflict, &Rename});
        // A calling dialog's H&J request: nothing of the defaults to reload.
        record_.flags = kAppendCallingDialog | (kAppendHJs << kAppendKindShift);
    }
    void TearDown() override {
        SetAppendConflictDialogs({});
        SetAlertAnswerHook(previousAlerts_);
        FreeTableSet(&record_.target, false);
        FreeTableSet(&record_.source, false);
        Running = nullptr;
    }
    void IncludeAll(int pane, Handle source, std::int32_t size, std::uint8_t styleKind = 0) {
        for (std::int16_t i = 0; i < GetHandleSize(source) / size; i++) record_.included[pane].push_back({styleKind, i});
    }
    TableEditRecord record_;
    Script script_;
    AlertAnswerHook previousAlerts_ = nullptr;
};

// Which clashes ask: a name equal but for case always does, an equal
// entry of the very same name never does.
TEST_F(AppendMergeTest, OnlyAClashOfDifferentContentOrCaseAsks) {
    const struct {
        const char* name;
        const char* existing;
        const char* incoming;
        std::uint16_t differ;  // a value at offset 16 of the incoming H&J
        int asked;
    } cases[] = {
        {"same name, same content", "Tight", "Tight", 0, 0},
        {"case differs, content equal", "Tight", "tight", 0, 1},
        {"same name, content differs", "Tight", "Tight", 7, 1},
        {"no clash", "Tight", "Loose", 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        record_ = TableEditRecord{};
        script_ = Script{};
        SetUp();
        record_.target.hjs = Records(112, 48, {c.existing});
        record_.source.hjs = Records(112, 48, {c.incoming});
        Put16(record_.source.hjs, 112, 0, 16, c.differ);
        IncludeAll(kAppendHJs, record_.source.hjs, 112);
        script_.conflicts = {{kChoiceUseExisting, false}};
        EXPECT_FALSE(PerformAppend(&record_));
        EXPECT_EQ(script_.asked, c.asked);
        EXPECT_TRUE(record_.flags & kAppendedHJs);
    }
}

// Paragraph styles that differ only in the numbers of their based-on
// styles, which have the same names, are equal.
TEST_F(AppendMergeTest, BasedOnStylesAreComparedByName) {
    record_.target.paraStyles = Records(244, 0, {"Normal", "Body"});
    record_.source.paraStyles = Records(244, 0, {"Extra", "Normal", "Body"});
    Put16(record_.target.paraStyles, 244, 1, 72, 1);  // Body based on Normal (1)
    Put16(record_.source.paraStyles, 244, 2, 72, 2);  // Body based on Normal (2)
    record_.included[kAppendStyleSheets].push_back({0, 2});
    EXPECT_FALSE(PerformAppend(&record_));
    EXPECT_EQ(script_.asked, 0);
    EXPECT_EQ(record_.paraStyleMap[2].status, kMapUseExisting);
    EXPECT_EQ(record_.paraStyleMap[2].targetIndex, 1);
}

bool NameFreeInList(Handle table, const char* name) { return IsHJNameFreeIn(table, name); }

TEST_F(AppendMergeTest, AutoRenamingPutsAsterisksInFrontWithinTheLength) {
    const std::string long63(63, 'x');
    const std::string stars(63, '*');
    const struct {
        std::vector<std::string> target;
        std::string name;
        std::string renamed;
    } cases[] = {
        {{"Normal"}, "Normal", "*Normal"},
        {{"Normal", "*Normal"}, "Normal", "**Normal"},
        {{long63}, long63, "*" + long63.substr(0, 62)},
        // Asterisks in front of 63 asterisks change nothing: the last
        // characters vary instead, and the renaming ends.
        {{stars}, stars, stars.substr(0, 62) + "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Handle table = Records(112, 48, c.target);
        char name[256] = {};
        std::strcpy(name, c.name.c_str());
        AutoRenameEntry(name, 64, &NameFreeInList, table);
        EXPECT_EQ(std::string(name), c.renamed);
        EXPECT_LE(std::strlen(name), 63u);
        FreeHandle(table);
    }
}

// "Use New" with the repeat box answers every later clash alike.
TEST_F(AppendMergeTest, ARepeatedAnswerTakesTheLaterClashes) {
    record_.target.hjs = Records(112, 48, {"A", "B", "C"});
    record_.source.hjs = Records(112, 48, {"A", "B", "C"});
    for (int i = 0; i < 3; i++) Put16(record_.source.hjs, 112, i, 16, 9);
    IncludeAll(kAppendHJs, record_.source.hjs, 112);
    script_.conflicts = {{kChoiceUseNew, true}};
    EXPECT_FALSE(PerformAppend(&record_));
    EXPECT_EQ(script_.asked, 1);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(record_.hjMap[i].status, kMapUseNew);
        EXPECT_EQ(Get16(record_.target.hjs, 112, i, 16), 9) << "replaced in place";
    }
    EXPECT_EQ(Names(record_.target.hjs, 112, 48).size(), 3u);
}

// A cancel at the third clash undoes the two appended before it; the
// names typed in the rename dialog stay on the source entries. A name in
// use is refused (151) and asked again.
TEST_F(AppendMergeTest, ACancelAtTheThirdClashRestoresAllButTypedNames) {
    record_.target.hjs = Records(112, 48, {"A", "B", "C", "Taken"});
    record_.source.hjs = Records(112, 48, {"A", "B", "C"});
    for (int i = 0; i < 3; i++) Put16(record_.source.hjs, 112, i, 16, 9);
    IncludeAll(kAppendHJs, record_.source.hjs, 112);
    script_.conflicts = {{kChoiceRename, false}, {kChoiceAutoRename, false}, {kChoiceCancel, false}};
    script_.renames = {"Taken", "Fresh"};
    const std::vector<std::string> before = Names(record_.target.hjs, 112, 48);
    EXPECT_TRUE(PerformAppend(&record_));
    EXPECT_EQ(Names(record_.target.hjs, 112, 48), before);
    EXPECT_EQ(Get16(record_.target.hjs, 112, 0, 16), 0);
    EXPECT_EQ(Names(record_.source.hjs, 112, 48), (std::vector<std::string>{"Fresh", "*B", "C"}));
    EXPECT_FALSE(record_.flags & kAppendedHJs);
    EXPECT_EQ(Alerts, std::vector<std::int16_t>{kMessageNameInUse}) << "the used name, once";
    EXPECT_EQ(LastAlertText, "This H&J name is already in use. Please use a different name.");
}

TEST_F(AppendMergeTest, AFullTableTakesNoMore) {
    std::vector<std::string> many;
    for (int i = 0; i < kMaxAppendTableEntries; i++) many.push_back("H" + std::to_string(i));
    record_.target.hjs = Records(112, 48, many);
    record_.source.hjs = Records(112, 48, {"New"});
    IncludeAll(kAppendHJs, record_.source.hjs, 112);
    EXPECT_TRUE(PerformAppend(&record_));
    EXPECT_EQ(GetHandleSize(record_.target.hjs), 112 * kMaxAppendTableEntries);
    EXPECT_EQ(Alerts, std::vector<std::int16_t>{kMessageAppendLimit});
    EXPECT_EQ(LastAlertText,
                 "The maximum number of H&Js has been reached. Not all H&Js could be appended.");
}

// A style keeps its keyboard equivalent only while no target style has it;
// its references come into the target numbering.
TEST_F(AppendMergeTest, AppendedStylesDropUsedKeysAndTakeTargetNumbers) {
    record_.flags = kAppendCallingDialog | (kAppendStyleSheets << kAppendKindShift);
    record_.target.paraStyles = Records(244, 0, {"Normal", "Quote"});
    record_.target.charStyles = Records(140, 0, {"Normal"});
    Put16(record_.target.paraStyles, 244, 1, 64, 'Q');
    record_.source.paraStyles = Records(244, 0, {"Lead", "Pull"});
    record_.source.charStyles = Records(140, 0, {"Emphasis"});
    Put16(record_.source.paraStyles, 244, 0, 64, 'Q');  // used by Quote
    Put16(record_.source.paraStyles, 244, 1, 64, 'P');
    Put16(record_.source.paraStyles, 244, 1, 72, 1);    // Pull based on Lead
    Put16(record_.source.paraStyles, 244, 1, 84, 1);    // with Emphasis
    IncludeAll(kAppendStyleSheets, record_.source.paraStyles, 244, 0);
    IncludeAll(kAppendStyleSheets, record_.source.charStyles, 140, 1);
    EXPECT_FALSE(PerformAppend(&record_));
    EXPECT_EQ(Names(record_.target.paraStyles, 244, 0), (std::vector<std::string>{"Normal", "Quote", "Lead", "Pull"}));
    EXPECT_EQ(Get16(record_.target.paraStyles, 244, 2, 64), 0) << "Q is Quote's";
    EXPECT_EQ(Get16(record_.target.paraStyles, 244, 3, 64), 'P');
    EXPECT_EQ(Get16(record_.target.paraStyles, 244, 3, 72), 3) << "Lead at its new place";
    EXPECT_EQ(Get16(record_.target.paraStyles, 244, 3, 84), 2) << "Emphasis after Normal";
}

// A new dash gets an id of its own in the target; Use New keeps the id of
// the entry it replaces.
TEST_F(AppendMergeTest, DashesTakeFreshIdsButUseNewKeepsOne) {
    record_.target.dashes = Records(252, 176, {"Solid", "Rail"});
    Put16(record_.target.dashes, 252, 0, 168, 0);
    Put16(record_.target.dashes, 252, 1, 168, 1);
    record_.source.dashes = Records(252, 176, {"Dots", "Rail"});
    Put16(record_.source.dashes, 252, 0, 168, 1);  // the target's Rail id
    Put16(record_.source.dashes, 252, 1, 168, 7);
    Put16(record_.source.dashes, 252, 1, 0, 3);    // differs
    IncludeAll(kAppendDashes, record_.source.dashes, 252);
    script_.conflicts = {{kChoiceUseNew, false}};
    EXPECT_FALSE(PerformAppend(&record_));
    ASSERT_EQ(Names(record_.target.dashes, 252, 176), (std::vector<std::string>{"Solid", "Rail", "Dots"}));
    const std::uint16_t dots = Get16(record_.target.dashes, 252, 2, 168);
    EXPECT_NE(dots, 0);
    EXPECT_NE(dots, 1);
    EXPECT_EQ(Get16(record_.target.dashes, 252, 1, 168), 1) << "Use New keeps the id";
    EXPECT_EQ(record_.dashMap[0].sourceId, 1);
    EXPECT_EQ(record_.dashMap[0].targetId, dots);
    EXPECT_EQ(record_.dashMap[1].targetId, 1);
    EXPECT_EQ(record_.dashCount, 2) << "the source's dashes";
}

}  // namespace

#include "colour/colour_entries.h"
#include "colour/colour_models.h"

namespace {

// A colour new to the target is copied under a new id; one the target has
// alike is mapped onto it; the source's style sheets take the target ids.
TEST_F(AppendMergeTest, ColoursAreCopiedOrMappedByName) {
    ASSERT_EQ(InitColorModelRegistry(), 1);
    record_.target.colours = BuildDefaultColorList();
    record_.source.colours = BuildDefaultColorList();
    ASSERT_NE(record_.target.colours, kNoHandle);
    const ColorId sky = AddNewColor(record_.source.colours);
    ASSERT_FALSE(sky & 0x8000);
    SetColorName(record_.source.colours, sky, 0, "Sky");
    const ColorId red = FindColorByName(record_.source.colours, "Red", 0);
    ASSERT_FALSE(red & 0x8000);
    record_.source.charStyles = Records(140, 0, {"Sky text"});
    Put16(record_.source.charStyles, 140, 0, 96, sky);
    record_.included[kAppendColours] = {{0, static_cast<std::int16_t>(sky)}, {0, static_cast<std::int16_t>(red)}};
    EXPECT_FALSE(PerformAppend(&record_));
    EXPECT_EQ(script_.asked, 0);
    const ColorId copied = FindColorByName(record_.target.colours, "Sky", 0);
    ASSERT_FALSE(copied & 0x8000);
    EXPECT_EQ(Get16(record_.source.charStyles, 140, 0, 96), copied) << "the style names the target's colour";
    ASSERT_EQ(record_.colourMap.size(), 2u);
    EXPECT_EQ(record_.colourMap[1].status, kMapUseExisting);
    EXPECT_EQ(record_.colourMap[1].targetId, FindColorByName(record_.target.colours, "Red", 0));
    EXPECT_TRUE(record_.flags & kAppendedColours);
    EXPECT_EQ(record_.colourCount, CountColors(record_.source.colours, 0)) << "the source's colours";
}

}  // namespace

namespace {

// The H&J's word at 16 as its description.
bool DescribeWord16(const std::uint8_t* record, Handle text) {
    std::uint16_t v;
    std::memcpy(&v, record + 16, 2);
    const std::string s = "value " + std::to_string(v);
    if (!ResizeHandle(text, static_cast<std::int32_t>(s.size()))) return false;
    std::memcpy(DerefHandle(text), s.data(), s.size());
    return true;
}
std::string Text(Handle h) {
    std::string s = h ? std::string(DerefHandleAs<char>(h), static_cast<std::size_t>(GetHandleSize(h))) : "";
    if (h) FreeHandle(h);
    return s;
}

}  // namespace

// What the Rename and Append dialogs look at: the rename dialog tests a
// typed name with the clash's own table and test (a used name refused),
// and a row kept as the existing entry is described from the target.
TEST_F(AppendMergeTest, TheDialogsSeeTheTargetOfAClash) {
    SetAppendDescriptionHooks({nullptr, &DescribeWord16});
    record_.target.hjs = Records(112, 48, {"Tight"});
    record_.source.hjs = Records(112, 48, {"Tight", "Loose"});
    Put16(record_.source.hjs, 112, 0, 16, 7);
    Put16(record_.source.hjs, 112, 1, 16, 5);
    IncludeAll(kAppendHJs, record_.source.hjs, 112);
    EXPECT_EQ(Text(DescribeAppendRow(&record_, kAppendHJs, {0, 0})), "value 7") << "before the merge: the source's";

    script_.conflicts = {{kChoiceRename, false}};
    script_.renames = {"Wide"};
    ASSERT_FALSE(PerformAppend(&record_));
    const AppendConflictBlock& block = record_.conflict;
    ASSERT_NE(block.isNameFree, nullptr);
    EXPECT_FALSE(block.isNameFree(block.table, "tight")) << "used, without regard to case";
    EXPECT_TRUE(block.isNameFree(block.table, "Narrow"));
    EXPECT_EQ(block.maxNameLength, 64);

    // Again, the clash kept as the existing entry.
    FreeTableSet(&record_.target, false);
    record_.target.hjs = Records(112, 48, {"Tight"});
    FreeAppendMaps(&record_);
    script_ = Script{};
    script_.conflicts = {{kChoiceUseExisting, false}};
    std::memcpy(Rec(record_.source.hjs, 112, 0) + 48, "Tight", 6);
    ASSERT_FALSE(PerformAppend(&record_));
    EXPECT_EQ(Text(DescribeAppendRow(&record_, kAppendHJs, {0, 0})), "value 0") << "kept: the target's";
    EXPECT_EQ(Text(DescribeAppendRow(&record_, kAppendHJs, {0, 1})), "value 5") << "copied: the source's";
    SetAppendDescriptionHooks({});
}

#include "colour/builtin_models.h"
#include "colour/colour_copy.h"
#include "colour/colour_tagged.h"
#include "files/append/append_dependencies.h"
#include "files/document/document_header.h"
#include "model/document.h"
#include "typography/font_lists.h"

namespace {

ColorId RgbColour(Handle list, const char* name, std::uint16_t red) {
    const ColorId id = AddNewColor(list);
    SetColorName(list, id, 0, name);
    std::uint16_t rgb[3] = {red, 0, 0};
    char value[kColorValueSize] = {};
    EncodeModelValueString(kModelRgb, rgb, value);
    SetColorValue(list, id, 1, kModelRgb, value);
    return id;
}

std::string ColourName(Handle list, ColorId id) {
    char name[256] = {};
    GetColorName(list, id, 0, sizeof name, name);
    return name;
}

}  // namespace

// A Multi-Ink colour brings its inks: a spot ink as a row of its own, a
// process ink (one the colour list does not show) through the extra colour
// map. After the colour rows the copy's components name the target's inks,
// also an ink renamed at its clash; a style's rule in the process ink
// names the target's.
TEST_F(AppendMergeTest, MultiInkColoursComeWithTheTargetsInks) {
    ASSERT_EQ(InitColorModelRegistry(), 1);
    record_.target.colours = BuildDefaultColorList();
    record_.source.colours = BuildDefaultColorList();
    const Handle source = record_.source.colours, target = record_.target.colours;
    const ColorId spot = RgbColour(source, "Spot", 1000);
    const ColorId oldSpot = RgbColour(target, "Spot", 50000);  // differs
    const ColorId cyan = FindProcessInkColor(source, kModelCmyk, 0, kFindProcessInkCreate);
    ASSERT_FALSE(cyan & kColorIdEndBit);
    ASSERT_TRUE(GetColorAttribute(source, cyan, 107));
    const ColorId duo = AddNewColor(source);
    SetColorName(source, duo, 0, "Duo");
    ASSERT_EQ(SetColorKind(source, duo, kColorKindMultiInk), 1);
    MultiInkComponent first{duo, spot, 0x8000, {}}, second{duo, cyan, 0x4000, {}};
    ASSERT_NE(AddMultiInkComponent(source, &first), 0);
    ASSERT_NE(AddMultiInkComponent(source, &second), 0);

    record_.target.paraStyles = Records(244, 0, {"Normal"});
    record_.source.paraStyles = Records(244, 0, {"Rule"});
    for (const std::int32_t at : {142, 166, 200}) Put16(record_.source.paraStyles, 244, 0, at, cyan);
    record_.included[kAppendStyleSheets] = {{0, 0}};
    record_.included[kAppendColours] = {{0, static_cast<std::int16_t>(duo)}};
    EXPECT_EQ(IncludeAppendDependencies(&record_), 5) << "both inks and the style's three colours count";
    ASSERT_EQ(record_.included[kAppendColours].size(), 2u) << "the spot ink, not the process ink";
    EXPECT_EQ(record_.included[kAppendColours][1].index, static_cast<std::int16_t>(spot)) << "Duo, then Spot";
    ASSERT_EQ(record_.extraColourMap.size(), 1u);
    EXPECT_EQ(record_.extraColourMap[0].sourceId, cyan);
    EXPECT_EQ(record_.extraColourMap[0].targetId, kNoMapIndex);
    EXPECT_EQ(record_.extraColourMap[0].status, kMapCopied);
    EXPECT_EQ(record_.extraColourCount, 1);
    EXPECT_GE(record_.extraColourMap.capacity(), 10u);

    script_.conflicts = {{kChoiceAutoRename, false}};
    EXPECT_FALSE(PerformAppend(&record_));
    const ColorId copied = FindColorByName(target, "Duo", 0);
    const ColorId renamed = FindColorByName(target, "*Spot", 0);
    ASSERT_FALSE(copied & kColorIdEndBit);
    ASSERT_FALSE(renamed & kColorIdEndBit);
    const ColorId targetCyan = record_.extraColourMap[0].targetId;
    ASSERT_TRUE(IsColorInList(target, targetCyan));
    std::vector<ColorId> inks;
    for (std::uint16_t c = FirstMultiInkComponent(target, copied); c != 0 && inks.size() < 10;
         c = NextMultiInkComponent(target, c)) {
        MultiInkComponent component;
        ASSERT_TRUE(GetMultiInkComponent(target, c, &component));
        EXPECT_EQ(component.color, copied);
        inks.push_back(component.ink);
    }
    std::sort(inks.begin(), inks.end());
    std::vector<ColorId> expected = {renamed, targetCyan};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inks, expected) << "not the target's own Spot " << oldSpot;
    for (const std::int32_t at : {142, 166, 200}) EXPECT_EQ(Get16(record_.target.paraStyles, 244, 1, at), targetCyan) << at;
}

// A cancel at a later clash keeps a colour's typed name on the source
// colour, as for the other kinds, and takes the renamed copy back out.
TEST_F(AppendMergeTest, ACancelKeepsTheNameTypedForAColour) {
    ASSERT_EQ(InitColorModelRegistry(), 1);
    record_.flags = kAppendCallingDialog | (kAppendStyleSheets << kAppendKindShift);
    record_.target.colours = BuildDefaultColorList();
    record_.source.colours = BuildDefaultColorList();
    const ColorId sky = RgbColour(record_.source.colours, "Sky", 1000);
    RgbColour(record_.target.colours, "Sky", 40000);
    record_.target.paraStyles = Records(244, 0, {"Body"});
    record_.source.paraStyles = Records(244, 0, {"Body"});
    Put16(record_.source.paraStyles, 244, 0, 104, 3);  // differs
    record_.included[kAppendColours] = {{0, static_cast<std::int16_t>(sky)}};
    record_.included[kAppendStyleSheets] = {{0, 0}};
    script_.conflicts = {{kChoiceRename, false}, {kChoiceCancel, false}};
    script_.renames = {"Azure"};
    EXPECT_TRUE(PerformAppend(&record_));
    EXPECT_EQ(ColourName(record_.source.colours, sky), "Azure");
    EXPECT_TRUE(FindColorByName(record_.target.colours, "Azure", 0) & kColorIdEndBit);
    EXPECT_TRUE(record_.colourMap.empty());
}

// Font numbers still unresolved (negative) in appended styles are resolved
// against both font lists and written back to the source; a paragraph
// style whose position field is 1 keeps its number.
TEST_F(AppendMergeTest, UnresolvedFontsOfAppendedStylesTakeTheTargetsNumbers) {
    record_.flags = kAppendCallingDialog | (kAppendStyleSheets << kAppendKindShift);
    const auto fonts = [](std::initializer_list<std::pair<std::int16_t, const char*>> entries) {
        Handle names = NewFontNameList();
        for (const auto& [id, family] : entries) {
            FontNameEntry entry;
            entry.id = id;
            std::strcpy(entry.familyName, family);
            EXPECT_EQ(AppendFontEntry(names, entry), 0);
        }
        SetFontListCount(names, static_cast<std::int16_t>(entries.size()));
        return names;
    };
    record_.source.fontList1 = fonts({{-2, "Gill"}, {-3, "Futura"}});
    record_.target.fontList1 = fonts({{5, "Gill"}});
    record_.target.paraStyles = Records(244, 0, {"Normal"});
    record_.target.charStyles = Records(140, 0, {"Normal"});
    record_.source.paraStyles = Records(244, 0, {"Lead", "First", "Aside"});
    record_.source.charStyles = Records(140, 0, {"Note"});
    Put16(record_.source.paraStyles, 244, 0, 188, static_cast<std::uint16_t>(-2));
    Put16(record_.source.paraStyles, 244, 1, 188, static_cast<std::uint16_t>(-2));
    Put16(record_.source.paraStyles, 244, 1, 68, 1);
    Put16(record_.source.paraStyles, 244, 2, 188, static_cast<std::uint16_t>(-3));
    Put16(record_.source.charStyles, 140, 0, 84, static_cast<std::uint16_t>(-2));
    IncludeAll(kAppendStyleSheets, record_.source.paraStyles, 244, 0);
    IncludeAll(kAppendStyleSheets, record_.source.charStyles, 140, 1);
    EXPECT_FALSE(PerformAppend(&record_));
    EXPECT_EQ(Get16(record_.target.paraStyles, 244, 1, 188), 5);
    EXPECT_EQ(Get16(record_.source.paraStyles, 244, 0, 188), 5) << "written back";
    EXPECT_EQ(static_cast<std::int16_t>(Get16(record_.target.paraStyles, 244, 2, 188)), -2) << "position 1";
    EXPECT_EQ(Get16(record_.target.charStyles, 140, 1, 84), 5);
    // A font the target lacks joins its list under a number of its own.
    ASSERT_EQ(GetFontListCount(record_.target.fontList1), 2);
    FontNameEntry added;
    FontFaceRecord faces;
    const std::int16_t futura = static_cast<std::int16_t>(Get16(record_.target.paraStyles, 244, 3, 188));
    ASSERT_TRUE(FindFontEntry(record_.target.fontList1, record_.target.fontList2, futura, &added, &faces));
    EXPECT_STREQ(added.familyName, "Futura");
}

// The byte at 86 of paragraph styles counts only when the defaults'
// preference bit says so, and never while the open document's bit 4 of
// its flags at 6 is clear (the defaults here have it clear).
TEST_F(AppendMergeTest, TheByteAt86CountsOnlyWhereThePreferencesSay) {
    const struct {
        const char* name;
        bool document;
        std::uint16_t documentFlags;
        int asked;
    } cases[] = {
        {"no document, defaults clear", false, 0, 0},
        {"document bit clear", true, 0x0000, 0},
        {"document bit set, defaults clear", true, 0x0010, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        record_ = TableEditRecord{};
        script_ = Script{};
        SetUp();
        record_.flags = kAppendCallingDialog | (kAppendStyleSheets << kAppendKindShift);
        auto document = std::make_unique<DocumentRecord>();
        SetHeaderWord(document->settings, 6, c.documentFlags);
        DocumentRecord* const previous = CurrentDocument;
        const std::int16_t previousSlot = CurrentDocumentSlot;
        if (c.document) CurrentDocument = document.get(), CurrentDocumentSlot = 0;
        record_.target.paraStyles = Records(244, 0, {"Body"});
        record_.source.paraStyles = Records(244, 0, {"Body"});
        Rec(record_.source.paraStyles, 244, 0)[86] = 1;
        record_.included[kAppendStyleSheets] = {{0, 0}};
        script_.conflicts = {{kChoiceUseExisting, false}};
        EXPECT_FALSE(PerformAppend(&record_));
        CurrentDocument = previous;
        CurrentDocumentSlot = previousSlot;
        EXPECT_EQ(script_.asked, c.asked);
    }
}

#include "colour/trap_specs.h"

// Colours of equal definitions are equal only when every trap record
// of the source colour is in the target as well, against
// the colour of the same name and with the same value.
TEST_F(AppendMergeTest, AColoursTrapRecordsCountInItsComparison) {
    ASSERT_EQ(InitColorModelRegistry(), 1);
    const struct {
        const char* name;
        std::int32_t sourceTrap;  // 0: none
        std::int32_t targetTrap;
        int asked;
    } cases[] = {
        {"no trap records", 0, 0, 0},
        {"equal trap records", 0x10000, 0x10000, 0},
        {"the target has none", 0x10000, 0, 1},
        {"values differ", 0x10000, 0x20000, 1},
        {"only the target has one", 0, 0x10000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        record_ = TableEditRecord{};
        script_ = Script{};
        SetUp();
        record_.target.colours = BuildDefaultColorList();
        record_.source.colours = BuildDefaultColorList();
        // The two lists give the colours different ids.
        RgbColour(record_.target.colours, "Filler", 1);
        const ColorId sky = RgbColour(record_.source.colours, "Sky", 1000);
        const ColorId sea = RgbColour(record_.source.colours, "Sea", 2000);
        const ColorId targetSky = RgbColour(record_.target.colours, "Sky", 1000);
        const ColorId targetSea = RgbColour(record_.target.colours, "Sea", 2000);
        const auto trap = [](Handle list, ColorId object, ColorId background, std::int32_t value) {
            TrapSpecData data{object, background, kTrapIndeterminate, value, kTrapSpecIndependent};
            ASSERT_NE(SetTrapSpec(list, &data), 0);
        };
        if (c.sourceTrap) trap(record_.source.colours, sky, sea, c.sourceTrap);
        if (c.targetTrap) trap(record_.target.colours, targetSky, targetSea, c.targetTrap);
        record_.included[kAppendColours] = {{0, static_cast<std::int16_t>(sky)}};
        script_.conflicts = {{kChoiceUseExisting, false}};
        EXPECT_FALSE(PerformAppend(&record_));
        EXPECT_EQ(script_.asked, c.asked);
    }
}

namespace {

// A dash's name is free for itself; another entry's, in any case, is not,
// and its index is given when asked.
TEST(DashNames, AnEntrysOwnNameIsFreeForItOnly) {
    Handle list = AllocateHandleClear(3 * 252);
    ASSERT_NE(list, kNoHandle);
    const char* names[] = {"Solid", "Dotted", "Stripes"};
    for (int i = 0; i < 3; i++) std::strcpy(DerefHandleAs<char>(list) + i * 252 + 176, names[i]);
    struct Case {
        const char* name;
        std::int32_t own;
        bool free;
        std::int32_t index;
    };
    for (const Case c : {Case{"Dotted", 1, true, -7}, Case{"dotted", 0, false, 1}, Case{"STRIPES", -1, false, 2},
                         Case{"Dashed", -1, true, -7}}) {
        std::int32_t index = -7;
        EXPECT_EQ(IsDashNameFree(c.name, list, c.own, &index), c.free) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        EXPECT_EQ(IsDashNameFree(c.name, list, c.own, nullptr), c.free) << c.name;
    }
    EXPECT_FALSE(IsDashNameFreeIn(list, "solid"));
    FreeHandle(list);
    EXPECT_TRUE(IsDashNameFree("Solid", kNoHandle, -1, nullptr)) << "an empty list";
}

}  // namespace

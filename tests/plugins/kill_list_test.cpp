// Kill-list entries: their fields and strings read within the resource, the
// reason and remedy texts made from them, and the program's own entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/resource_manager.h"
#include "plugins/kill_list.h"
#include "plugins/module_table.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

// Packed record fields are compared by value: a reference to one may be misaligned.
template <typename T>
T Value(T v) {
    return v;
}

std::vector<std::uint8_t> Entry(const char* creator, std::uint16_t reason, std::uint16_t remedy, std::uint16_t flags,
                                const std::string& strings) {
    std::vector<std::uint8_t> bytes(14, 0);
    std::memcpy(bytes.data(), creator, 4);
    bytes[4] = 3;
    std::memcpy(bytes.data() + 6, &reason, 2);
    std::memcpy(bytes.data() + 8, &remedy, 2);
    std::memcpy(bytes.data() + 10, &flags, 2);
    for (char c : strings) bytes.push_back(static_cast<std::uint8_t>(c));
    return bytes;
}

class KillList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    }
};

TEST_F(KillList, StringsEndWithTheResourceWhenTheirTerminatorIsMissing) {
    KillListEntry entry;
    EXPECT_FALSE(ParseKillListEntry(Entry("ABCD", 1, 0, 0, "").data(), 13, &entry)) << "too short for the fields";
    const auto cut = Entry("ABCD", 1, 0, 0, std::string("Name\0Param", 10));
    ASSERT_TRUE(ParseKillListEntry(cut.data(), cut.size(), &entry));
    EXPECT_EQ(entry.name, "Name");
    EXPECT_EQ(entry.parameter, "Param");
    EXPECT_EQ(entry.contact, "");
    const auto bare = Entry("ABCD", 1, 0, 0, "no terminator at all");
    ASSERT_TRUE(ParseKillListEntry(bare.data(), bare.size(), &entry));
    EXPECT_EQ(entry.name, "no terminator at all");
    EXPECT_EQ(entry.highestVersion, 3);
    EXPECT_EQ(entry.reason, 1);
}

TEST_F(KillList, ReasonsAndRemediesAreMadeFromTheEntry) {
    struct Case {
        std::uint16_t reason, remedy;
        std::string strings;
        std::string reasonText, remedyText;
        bool updates;
    };
    const std::string three = std::string("Tables\0Update Disk\0Zovak Support\0", 33);
    const Case cases[] = {
        {1, 3, three, "The Tables Vennmods software is no longer necessary with ZovakVennar Tessoran.",
         "Use the 'Update Disk' file on the Updater/Installer disks to do this.", true},
        {2, 4, three, "The Tables Vennmods software needs to be updated to run with ZovakVennar Tessoran.",
         "Contact Update Disk for instructions. Contact Information: Zovak Support.", true},
        {6, 7, three, "The Tables Vennmods software has known problems running with ZovakVennar Tessoran.",
         "Contact the manufacturer for upgrade details. Contact Information: Zovak Support.", true},
        {5, 10, three, "All or part of the Tables Vennmods software is now built into ZovakVennar Tessoran.",
         "The correct version is on the ZovakVennar Tessoran CD-ROM.", true},
        {0, 0, three, "", "Zovak Support", true},
        {0, 0, std::string("Tables\0\0\0", 9), "", "", false},
        {3, 1, three, "The Tables Vennmods software does not work with ZovakVennar Tessoran.", "", true},
    };
    for (const Case& c : cases) {
        const auto bytes = Entry("ABCD", c.reason, c.remedy, 0, c.strings);
        KillListEntry entry;
        ASSERT_TRUE(ParseKillListEntry(bytes.data(), bytes.size(), &entry));
        const KillListTexts texts = MakeKillListTexts(entry);
        EXPECT_EQ(texts.reason, c.reasonText) << c.reason << "/" << c.remedy;
        EXPECT_EQ(texts.remedy, c.remedyText) << c.reason << "/" << c.remedy;
        EXPECT_EQ(texts.updates, c.updates) << c.reason << "/" << c.remedy;
    }
}

TEST_F(KillList, TheProgramListsEightModulesWithTheirReasons) {
    ASSERT_GE(CountResourcesOfType(MakeFourCharCode("VKIL")), 8);
    std::vector<bool> reasons(7, false);
    for (std::int16_t n = 1; n <= 8; ++n) {
        KillListEntry entry;
        ASSERT_TRUE(GetKillListEntry(n, &entry)) << n;
        ASSERT_GE(entry.reason, 1) << n;
        ASSERT_LE(entry.reason, 6) << n;
        reasons[entry.reason] = true;
        EXPECT_FALSE(entry.name.empty()) << n;
        const KillListTexts texts = MakeKillListTexts(entry);
        EXPECT_NE(texts.reason.find(entry.name), std::string::npos) << n;
        EXPECT_TRUE(texts.updates) << n;
    }
    for (int r = 1; r <= 6; ++r) EXPECT_TRUE(reasons[r]) << "reason " << r;
}

TEST_F(KillList, TheFirstMatchingEntryDecides) {
    ASSERT_TRUE(CreateModuleTable(1));
    SetCurrentModuleIndex(0);
    // "ZSEP" is listed up to version 1; the program's own version is 4.
    EXPECT_FALSE(IsInKillList(0x5045535A)) << "a newer version than the highest obsolete one";
    EXPECT_EQ(Value(GetModuleRecord(0)->status), 0);
    // "ZXTA" lists every "ZXT?" up to version 3: the program's 4 passes too.
    EXPECT_FALSE(IsInKillList(0x4254585A));
    EXPECT_TRUE(IsInKillList(0x5652505A)) << "every version of the preview test";
    EXPECT_EQ(Value(GetModuleRecord(0)->status), kStatusObsolete);
    EXPECT_EQ(Value(GetModuleRecord(0)->statusDetail), 3u);
    EXPECT_FALSE(IsInKillList(0x41424344)) << "not listed";
    DisposeModuleTable();
}

}  // namespace

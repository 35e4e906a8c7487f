// Built-in default names in the interface language: the normal style sheets,
// the standard H&J, the built-in line styles and colours are renamed, a
// user's own entries and a name another entry already holds are left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "geometry/stroke/dash_stripe.h"
#include "platform/resource_manager.h"
#include "shell/default_names.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

class DefaultNames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    }
    // A table of records of the size, each named, with the flag word at 70.
    static Handle Table(std::int32_t size, std::int32_t nameOffset, const std::vector<std::string>& names,
                        std::uint16_t firstFlags) {
        Handle table = AllocateHandleClear(size * static_cast<std::int32_t>(names.size()));
        auto* bytes = DerefHandleAs<std::uint8_t>(table);
        for (std::size_t i = 0; i < names.size(); ++i)
            std::memcpy(bytes + i * size + nameOffset, names[i].c_str(), names[i].size());
        std::memcpy(bytes + 70, &firstFlags, 2);
        return table;
    }
    static std::string Name(Handle table, std::int32_t size, std::int32_t nameOffset, int index) {
        return reinterpret_cast<const char*>(DerefHandleAs<std::uint8_t>(table) + index * size + nameOffset);
    }
};

TEST_F(DefaultNames, NormalStyleSheetsAndStandardHj) {
    struct Case {
        std::int32_t size, nameOffset;
        std::vector<std::string> names;
        std::uint16_t flags;
        const char* first;
    } cases[] = {
        {244, 0, {"Normaal", "Kop"}, 0x0600, "Normal"},            // the normal paragraph style takes the word
        {244, 0, {"Normaal", "normal"}, 0x0600, "Normaal"},        // another style has it already
        {244, 0, {"Eigen", "Kop"}, 0x0000, "Eigen"},               // not the normal style
        {140, 0, {"Normaal"}, 0x2600, "Normal"},                   // character style sheets alike
        {112, 48, {"Standaard", "Krap"}, 0, "Standard"},           // the first H&J, none named Standard
        {112, 48, {"Standaard", "STANDARD"}, 0, "Standaard"},      // one is, whatever its case
    };
    for (const Case& c : cases) {
        Handle table = Table(c.size, c.nameOffset, c.names, c.flags);
        if (c.size == 244) RelocaliseStyleNames(table, kNoHandle, kNoHandle);
        else if (c.size == 140) RelocaliseStyleNames(kNoHandle, table, kNoHandle);
        else RelocaliseStyleNames(kNoHandle, kNoHandle, table);
        EXPECT_EQ(Name(table, c.size, c.nameOffset, 0), c.first) << c.names[0] << "/" << c.names[1 % c.names.size()];
        FreeHandle(table);
    }
}

TEST_F(DefaultNames, BuiltInLineStylesTakeTheLanguagesNames) {
    Handle list = test_resources::DefaultDashStyles();
    ASSERT_NE(list, kNoHandle);
    DashStyleRecord* dotted = FindDashStyleById(list, 1);
    DashStyleRecord* own = FindDashStyleById(list, 2);
    ASSERT_TRUE(dotted != nullptr && own != nullptr);
    std::strcpy(dotted->name, "Gepunktet");
    std::strcpy(own->name, "Mine");
    own->added = 1;
    EXPECT_TRUE(RelocaliseLineStyleNames(list));
    EXPECT_STREQ(FindDashStyleById(list, 1)->name, "Dotted");
    EXPECT_STREQ(FindDashStyleById(list, 2)->name, "Mine") << "a style the user added keeps its name";
    EXPECT_STREQ(FindDashStyleById(list, 10)->name, "Triple");
    EXPECT_FALSE(RelocaliseLineStyleNames(list)) << "nothing left to rename";
    FreeHandle(list);
}

// Once one built-in colour reads otherwise, every built-in colour takes the
// language's name again; the user's own colours keep theirs.
TEST_F(DefaultNames, BuiltInColoursTakeTheLanguagesNamesOnceOneDiffers) {
    ASSERT_EQ(InitColorModelRegistry(), 1);
    Handle list = BuildDefaultColorList();
    ASSERT_NE(list, kNoHandle);
    const auto name = [&](ColorId id) {
        char buffer[64] = {};
        GetColorName(list, id, 0, sizeof buffer, buffer);
        return std::string(buffer);
    };
    EXPECT_FALSE(RelocaliseColorNames(list)) << "every built-in name is the language's already";
    ASSERT_EQ(SetColorName(list, 2, 0, "Rot"), 1);
    ASSERT_EQ(SetColorName(list, 6, 0, "Kundenmagenta"), 1);
    const ColorId own = AddNewColor(list);
    ASSERT_EQ(SetColorName(list, own, 0, "Hausfarbe"), 1);
    EXPECT_TRUE(RelocaliseColorNames(list));
    EXPECT_EQ(name(2), "Red");
    EXPECT_EQ(name(6), "Magenta") << "a built-in colour the user renamed gets the language's name back";
    EXPECT_EQ(name(8), "Registration");
    EXPECT_EQ(name(own), "Hausfarbe") << "the user's own colour keeps its name";
    EXPECT_EQ(GetColorListHeader(list)->editFlag, 0) << "the list itself changed, not a copy left open";
    EXPECT_FALSE(RelocaliseColorNames(list));
    EXPECT_FALSE(RelocaliseColorNames(kNoHandle));
    DisposeColorList(list);
}

}  // namespace

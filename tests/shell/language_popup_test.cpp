// The language pop-up of the hyphenation dialogs: the languages that can be
// hyphenated, alphabetically, with their codes by position, and the
// interface language standing in, greyed, when there is none.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/resource_manager.h"
#include "shell/language_switch.h"
#include "shell/main_initialisation.h"
#include "shell/quit_cleanup.h"
#include "shell/resource_tables.h"
#include "system/menu/menu.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "typography/hyphenation_methods.h"

namespace {

class LanguagePopup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        // The program's own pattern tables are left out: the cases are about
        // what modules add and what stands in for nothing.
        AllocateStartupRecords();
        RegisteredHyphenationMethods().clear();
        menu = sys::NewPopupMenu();
    }
    void TearDown() override {
        sys::DestroyMenu(menu);
        RegisteredHyphenationMethods().clear();
        ForgetResourceTables();
        FreeStartupRecords();
    }
    void Register(std::initializer_list<int> languages) {
        RegisteredHyphenationMethod method{};
        for (int language : languages) SetMethodNumber(&method, language);
        RegisteredHyphenationMethods().push_back(method);
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        for (int i = 0; i < sys::GetMenuItemCount(menu); ++i)
            out.push_back(sys::GetMenuString(menu, static_cast<std::uint32_t>(i), sys::kMenuByPosition));
        return out;
    }
    sys::MenuHandle menu = 0;
    std::int16_t codes[kLanguagePopupCodes];
};

TEST_F(LanguagePopup, OffersTheHyphenatedLanguagesAlphabetically) {
    Register({7, 3});
    Register({1});
    EXPECT_EQ(BuildLanguagePopup(menu, codes, true), 1) << "U.S. English is not offered: the first entry";
    EXPECT_EQ(Entries(), (std::vector<std::string>{"French", "German", "Swedish"}));
    EXPECT_EQ((std::vector<int>{codes[0], codes[1], codes[2], codes[3]}), (std::vector<int>{1, 3, 7, -1}));
    EXPECT_EQ(sys::GetMenuItemId(menu, 1), 4) << "command id code + 1";

    sys::DestroyMenu(menu);
    menu = sys::NewPopupMenu();
    Register({0});
    EXPECT_EQ(BuildLanguagePopup(menu, codes, true), 4) << "the interface language, U.S. English, sorts last";
    const sys::MenuHandle other = sys::NewPopupMenu();
    EXPECT_EQ(BuildLanguagePopup(other, codes, false), 1) << "without finding the current one";
    sys::DestroyMenu(other);
}

TEST_F(LanguagePopup, WithoutHyphenationTheInterfaceLanguageStandsInGreyed) {
    EXPECT_EQ(BuildLanguagePopup(menu, codes, true), 1);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"U.S. English"}));
    EXPECT_EQ(sys::GetMenuItemId(menu, 0), 1);
    EXPECT_NE(sys::GetMenuState(menu, 0, sys::kMenuByPosition) & sys::kMenuGrayed, 0);
    EXPECT_EQ(codes[0], -1);
}

TEST_F(LanguagePopup, OffersTheLanguagesOfTheProgramsPatterns) {
    TakeHyphenationResourceTables();
    const int current = BuildLanguagePopup(menu, codes, true);
    const std::vector<std::string> entries = Entries();
    EXPECT_EQ(codes[current - 1], 0) << "the current entry is U.S. English";
    for (const char* name : {"French", "German", "Italian", "Dutch", "Swedish", "U.S. English"})
        EXPECT_NE(std::find(entries.begin(), entries.end(), name), entries.end()) << name;
}

}  // namespace

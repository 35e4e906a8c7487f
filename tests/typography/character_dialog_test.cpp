// The type style check boxes of the Character Attributes dialog: how a
// click changes them, with the pairs that exclude each other.
#include "typography/character_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_manager.h"
#include "tests/program_resources.h"

namespace {

// States as text, Plain first: '-' off, 'x' on, '?' mixed.
std::string Shown(const std::uint8_t s[kTypeStyleCount]) {
    std::string text;
    for (std::int32_t i = 0; i < kTypeStyleCount; i++) text += s[i] == 0 ? '-' : s[i] == 1 ? 'x' : '?';
    return text;
}
void Load(const char* text, std::uint8_t s[kTypeStyleCount]) {
    for (std::int32_t i = 0; i < kTypeStyleCount; i++) s[i] = text[i] == '-' ? 0 : text[i] == 'x' ? 1 : 2;
}

constexpr std::int32_t kPlain = 0, kBold = 1, kUnderline = 3, kWordUnderline = 4, kSuperscript = 10;

TEST(TypeStyleBoxes, ClicksFollowTheStatesFoundAndThePairs) {
    struct {
        const char* found;
        const char* before;
        std::int32_t clicked;
        const char* after;
    } cases[] = {
        // Bold mixed in the selection cycles on, off, mixed.
        {"??-----------", "??-----------", kBold, "-x-----------"},
        {"??-----------", "-x-----------", kBold, "x------------"},
        {"??-----------", "x------------", kBold, "??-----------"},
        // A style that was not mixed goes on and off.
        {"x------------", "x------------", kBold, "-x-----------"},
        {"x------------", "-x-----------", kBold, "x------------"},
        // Superscript on turns Subscript off; Word Underline turns Underline off.
        {"-----------x-", "-----------x-", kSuperscript, "----------x--"},
        {"---x---------", "---x---------", kWordUnderline, "----x--------"},
        {"----x--------", "----x--------", kUnderline, "---x---------"},
        // On, the partner goes off even when it was mixed; mixed, only an
        // on partner goes off.
        {"?---------??-", "?---------??-", kSuperscript, "----------x--"},
        {"?---------?--", "-----------x-", kSuperscript, "?---------?--"},
        // Plain turns every other style off.
        {"-xx----------", "-xx----------", kPlain, "x------------"},
        // Plain found mixed with styles on: Plain mixed, the styles off.
        {"??-----------", "-x-----------", kPlain, "?------------"},
    };
    for (const auto& c : cases) {
        std::uint8_t found[kTypeStyleCount], states[kTypeStyleCount];
        Load(c.found, found);
        Load(c.before, states);
        ClickTypeStyle(states, found, c.clicked);
        EXPECT_EQ(Shown(states), c.after) << c.before << " click " << c.clicked;
    }
}

TEST(TypeStyleBoxes, WordsAndLimits) {
    std::uint8_t states[kTypeStyleCount];
    TypeStyleStates(0x0001 | 0x0020, states);
    EXPECT_EQ(Shown(states), "-x--------x--");
    EXPECT_EQ(TypeStyleWord(states), 0x0021);
    TypeStyleStates(0, states);
    EXPECT_EQ(Shown(states), "x------------");
    states[kBold] = 2;
    EXPECT_EQ(TypeStyleWord(states), 0xFFFF);
    // 12-point text: at most 36 points either way.
    EXPECT_EQ(LargestBaselineShift(12 << 16), 36 << 16);
}

// The Size, Shade and Width pop-ups take their rows from the menus of the
// interface language, whatever its submenus are called there.
TEST(CharacterPopups, RowsComeFromTheStyleMenuOfTheLanguage) {
    ASSERT_TRUE(test_resources::ReopenProgramResources());
    auto labels = [](std::int32_t command) {
        std::string text;
        for (const auto& [label, value] : StyleMenuRows(command)) text += label + "=" + std::to_string(value >> 10) + " ";
        return text;
    };
    EXPECT_EQ(labels(kSizeOtherCommand),
              "7 pt=448 9 pt=576 10 pt=640 12 pt=768 14 pt=896 18 pt=1152 24 pt=1536 36 pt=2304 48 pt=3072 "
              "60 pt=3840 72 pt=4608 ");
    EXPECT_EQ(StyleMenuRows(kShadeOtherCommand).size(), 11u);
    EXPECT_EQ(StyleMenuRows(kShadeOtherCommand).back(), std::make_pair(std::string("100%"), kFixedOne));

    // The same menu as another language would name it, on top of the program's.
    constexpr FourCharCode kMenuType = 4;
    Handle menu = LoadResourceByType(kMenuType, 1);
    ASSERT_NE(menu, kNoHandle);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(menu);
    std::vector<std::uint8_t> translated(bytes, bytes + GetHandleSize(menu));
    ReleaseResourceHandle(menu);
    auto rename = [&](const std::string& from, const std::string& to) {
        ASSERT_EQ(from.size(), to.size());
        // Texts are stored in 8 or 16 bits a character.
        for (int width : {1, 2}) {
            std::vector<std::uint8_t> pattern, replacement;
            for (std::size_t i = 0; i < from.size(); i++) {
                pattern.push_back(static_cast<std::uint8_t>(from[i]));
                replacement.push_back(static_cast<std::uint8_t>(to[i]));
                if (width == 2) pattern.push_back(0), replacement.push_back(0);
            }
            auto at = std::search(translated.begin(), translated.end(), pattern.begin(), pattern.end());
            if (at != translated.end()) {
                std::copy(replacement.begin(), replacement.end(), at);
                return;
            }
        }
        FAIL() << from << " not in the menu";
    };
    rename("Sha&de", "Ton&us");
    rename("&Size", "&Grad");
    rename("&7 pt", "&7 Pk");
    char folder[] = "/tmp/vennar-style-menu-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/language.rsrc";
    ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
    std::int16_t file = 0;
    ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &file), kResourceOk);
    Handle copy = AllocateHandle(static_cast<std::int32_t>(translated.size()));
    std::memcpy(DerefHandle(copy), translated.data(), translated.size());
    AddResource(copy, kMenuType, 1, nullptr);
    const auto rows = StyleMenuRows(kSizeOtherCommand);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows.front().first, "7 Pk") << "the language's own labels";
    EXPECT_EQ(StyleMenuRows(kShadeOtherCommand).size(), 11u) << "found under another name";
    const std::vector<std::string> widths = SubmenuLabelsAfter(kWidthOtherCommand);
    ASSERT_EQ(widths.size(), 7u) << "the Width menu of the lines' Style menu";
    EXPECT_EQ(widths.front(), "Hairline");
    CloseResourceFile(file);
    std::filesystem::remove_all(folder);
}

}  // namespace

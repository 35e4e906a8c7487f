// The real program in-process on the headless backend: a cold start makes
// the preferences file, a second start reads the one the first wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/application.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ColdStart, MakesThePreferencesFileAndASecondStartKeepsIt) {
    char pattern[] = "/tmp/vennar-cold-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path root = pattern;
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("VENNAR_DISPLAY", "headless", 1);
    const fs::path preferences = root / "vennar" / "Vennar Preferences";

    ApplicationArguments arguments;
    arguments.commandLine = u"vennar --quit";
    arguments.quitAtOnce = true;
    EXPECT_EQ(RunApplication(arguments), 0);
    ASSERT_TRUE(fs::exists(preferences));
    std::string written = ReadAll(preferences);
    EXPECT_GT(written.size(), 158u);

    EXPECT_EQ(RunApplication(arguments), 0);
    EXPECT_EQ(ReadAll(preferences), written) << "an unchanged file is read, not made again";
    fs::remove_all(root);
}

}  // namespace

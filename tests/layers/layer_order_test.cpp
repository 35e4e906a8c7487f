// The program's folders stand in one layer order, and a file includes only
// its own layer and those below. This reads every product file's includes
// and fails on one that runs upward, unless upward_includes.txt beside this
// file lists it with its reason. An entry that no longer matches an include
// fails too, so that the list only shrinks as the code is mended.
//
// Entries read "<file> -> <included header>  # reason", one a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Bottom to top. A prefix names a folder or a file; the longest that fits
// decides, so plugins/include/ (the published header) sits far below the
// rest of plugins/ (the module loader and host record).
struct LayerPrefix {
    const char* prefix;
    int layer;
};
constexpr std::array kLayers = {
    LayerPrefix{"system/", 0},     LayerPrefix{"plugins/include/", 1}, LayerPrefix{"platform/", 2},
    LayerPrefix{"callbacks/", 3},  LayerPrefix{"ui/", 4},              LayerPrefix{"geometry/", 5},
    LayerPrefix{"model/", 6},      LayerPrefix{"text/", 7},            LayerPrefix{"colour/", 8},
    LayerPrefix{"typography/", 9}, LayerPrefix{"pictures/", 10},       LayerPrefix{"files/", 11},
    LayerPrefix{"print/", 12},     LayerPrefix{"editing/", 13},        LayerPrefix{"shell/", 14},
    LayerPrefix{"plugins/", 15},   LayerPrefix{"app/", 16},
};

int LayerOf(const std::string& path) {
    int layer = -1;
    std::size_t best = 0;
    for (const LayerPrefix& entry : kLayers) {
        const std::string prefix = entry.prefix;
        if (path.compare(0, prefix.size(), prefix) == 0 && prefix.size() > best) {
            best = prefix.size();
            layer = entry.layer;
        }
    }
    return layer;
}

struct Include {
    std::string file;    // relative to the source root
    int line;
    std::string target;  // relative to the source root
};

// The includes of every product file whose target is a product file.
std::vector<Include> ReadIncludes(const fs::path& root) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Include> out;
    for (const LayerPrefix& entry : kLayers) {
        const fs::path folder = root / entry.prefix;
        if (!fs::is_directory(folder)) continue;
        for (const auto& item : fs::recursive_directory_iterator(folder)) {
            if (!item.is_regular_file()) continue;
            const std::string ext = item.path().extension().string();
            if (ext != ".h" && ext != ".cpp" && ext != ".inc") continue;
            const std::string file = fs::relative(item.path(), root).generic_string();
            // plugins/ is walked for both of its layers; take each file once.
            if (LayerOf(file) != entry.layer) continue;
            std::ifstream in(item.path());
            std::string text;
            int number = 0;
            while (std::getline(in, text)) {
                ++number;
                std::smatch m;
                if (!std::regex_search(text, m, kInclude)) continue;
                const std::string name = m[1].str();
                std::string target;
                if (fs::exists(root / name)) {
                    target = fs::path(name).lexically_normal().generic_string();
                } else if (fs::exists(item.path().parent_path() / name)) {
                    target = fs::relative(fs::weakly_canonical(item.path().parent_path() / name),
                                          fs::weakly_canonical(root))
                                 .generic_string();
                } else if (fs::exists(root / "plugins/include" / name)) {
                    target = "plugins/include/" + name;
                } else {
                    continue;  // a build-generated or outside header
                }
                if (LayerOf(target) < 0) continue;
                out.push_back({file, number, target});
            }
        }
    }
    return out;
}

using Pair = std::pair<std::string, std::string>;

std::map<Pair, std::string> ReadAllowed(const fs::path& list, std::vector<std::string>* malformed) {
    std::map<Pair, std::string> allowed;
    std::ifstream in(list);
    std::string text;
    int number = 0;
    static const std::regex kEntry(R"(^\s*(\S+)\s+->\s+(\S+)\s*#\s*(\S.*)$)");
    while (std::getline(in, text)) {
        ++number;
        if (text.find_first_not_of(" \t") == std::string::npos || text[text.find_first_not_of(" \t")] == '#') continue;
        std::smatch m;
        if (!std::regex_match(text, m, kEntry)) {
            malformed->push_back(list.filename().string() + ":" + std::to_string(number) + ": " + text);
            continue;
        }
        allowed[{m[1].str(), m[2].str()}] = m[3].str();
    }
    return allowed;
}

const fs::path kRoot = VENNAR_SOURCE_DIR;

TEST(LayerOrder, LayersAreKnownForEveryProductFolder) {
    // A file in the published header's folder is below platform; one in the
    // loader's folder is near the top; the registry sits between.
    EXPECT_EQ(LayerOf("plugins/include/vennar_plugin.h"), 1);
    EXPECT_LT(LayerOf("callbacks/callback_registry.h"), LayerOf("ui/progress.h"));
    EXPECT_GT(LayerOf("plugins/module_table.h"), LayerOf("shell/application.h"));
    EXPECT_EQ(LayerOf("tests/layers/layer_order_test.cpp"), -1);
}

TEST(LayerOrder, NoIncludeRunsUpwardUnlessListedWithItsReason) {
    std::vector<std::string> malformed;
    const auto allowed = ReadAllowed(kRoot / "tests/layers/upward_includes.txt", &malformed);
    for (const std::string& m : malformed) ADD_FAILURE() << "not of the form \"file -> header  # reason\": " << m;

    const std::vector<Include> includes = ReadIncludes(kRoot);
    ASSERT_GT(includes.size(), 1000u) << "the product folders were not found under " << kRoot;
    std::set<Pair> used;
    std::ostringstream upward;
    int count = 0;
    for (const Include& inc : includes) {
        if (LayerOf(inc.target) <= LayerOf(inc.file)) continue;
        const Pair key{inc.file, inc.target};
        if (allowed.count(key)) {
            used.insert(key);
            continue;
        }
        ++count;
        upward << "  " << inc.file << ":" << inc.line << " includes " << inc.target << "\n";
    }
    EXPECT_EQ(count, 0) << "includes running upward against the layer order (include only your own layer "
                           "and those below; a lower layer reaches a higher one through a table of hooks "
                           "that the higher one fills at start-up):\n"
                        << upward.str();
    std::ostringstream stale;
    for (const auto& [key, reason] : allowed)
        if (!used.count(key)) stale << "  " << key.first << " -> " << key.second << "\n";
    EXPECT_TRUE(stale.str().empty()) << "entries of upward_includes.txt that no include needs any more "
                                        "(take them off the list):\n"
                                     << stale.str();
}

}  // namespace

// Text dumps compared with expected files kept beside the tests, as text, so
// that a change in what the program makes shows as a diff.
//
// The expected files live in tests/<folder>/dumps/<name>.expected. When a
// change of output is meant, run the tests with VENNAR_REWRITE_DUMPS=1 (or
// tests/scripts/rewrite_dumps.sh) to write them anew, and read the diff
// before committing it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_dumps {

inline bool Rewriting() {
    const char* value = std::getenv("VENNAR_REWRITE_DUMPS");
    return value && *value && std::string(value) != "0";
}

inline std::filesystem::path ExpectedPath(const std::string& folder, const std::string& name) {
    return std::filesystem::path(VENNAR_SOURCE_DIR) / "tests" / folder / "dumps" / (name + ".expected");
}

inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A unified diff of the two texts when the diff tool is there, otherwise the
// first line where they part.
inline std::string Difference(const std::filesystem::path& expected, const std::string& expectedText,
                              const std::string& actual, const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "dumps";
    std::filesystem::create_directories(dir);
    const std::filesystem::path actualPath = dir / (name + ".actual");
    std::ofstream(actualPath, std::ios::binary) << actual;
    std::string out = "the dump made is kept in " + actualPath.string() + "\n";
    const std::string command = "diff -u '" + expected.string() + "' '" + actualPath.string() + "' 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::string diff;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) diff.append(buffer, n);
        pclose(pipe);
        if (!diff.empty()) return out + diff.substr(0, 20000);
    }
    const std::vector<std::string> a = SplitLines(expectedText), b = SplitLines(actual);
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    out += "first difference at line " + std::to_string(i + 1) + ":\n";
    out += "- " + (i < a.size() ? a[i] : std::string("(end of file)")) + "\n";
    out += "+ " + (i < b.size() ? b[i] : std::string("(end of file)")) + "\n";
    return out;
}

// Compares the dump with tests/<folder>/dumps/<name>.expected, or writes that
// file while rewriting.
inline ::testing::AssertionResult MatchesDump(const std::string& folder, const std::string& name,
                                              const std::string& actual) {
    const std::filesystem::path expected = ExpectedPath(folder, name);
    if (Rewriting()) {
        std::filesystem::create_directories(expected.parent_path());
        std::ofstream(expected, std::ios::binary) << actual;
        return ::testing::AssertionSuccess() << "rewrote " << expected.string();
    }
    std::ifstream in(expected, std::ios::binary);
    if (!in)
        return ::testing::AssertionFailure() << "no expected dump " << expected.string()
                                             << " (VENNAR_REWRITE_DUMPS=1 writes it)";
    std::stringstream text;
    text << in.rdbuf();
    if (text.str() == actual) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the dump differs from " << expected.string() << "\n"
                                         << Difference(expected, text.str(), actual, folder + "_" + name);
}

}  // namespace test_dumps

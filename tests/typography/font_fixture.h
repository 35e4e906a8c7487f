// A font folder of its own for the font tests: the font configuration
// (FONTCONFIG_FILE) names only this folder, which holds one single-face
// family (D050000L), a family of a plain and a bold face (DejaVu Serif) and
// a family of four Type 1 faces with their metrics files (Nimbus Sans).
// Numbered by name: 1 D050000L, 2 DejaVu Serif, 3 Nimbus Sans.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "model/document.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "system/font/font.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "typography/font_change.h"
#include "typography/font_lists.h"

namespace font_fixture {

namespace fs = std::filesystem;

constexpr std::int16_t kSingleFace = 1;
constexpr std::int16_t kPlainAndBold = 2;
constexpr std::int16_t kFourFaces = 3;
inline const char* const kUrwFolder = "/usr/share/fonts/type1/urw-base35";
inline const char* const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

inline void Link(const fs::path& from, const fs::path& folder) {
    std::error_code error;
    fs::create_symlink(from, folder / from.filename(), error);
}

// A zeroed document record placed as the document table places them: the
// fields after the port on 4-byte boundaries.
inline DocumentRecord* ScratchDocument() {
    alignas(4) static std::uint8_t storage[sizeof(DocumentRecord) + 2];
    auto* record = reinterpret_cast<DocumentRecord*>(storage + 2);
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    return record;
}

class FontFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-fonts-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fonts_ = root_ / "fonts";
        fs::create_directories(fonts_);
        Link(fs::path(kUrwFolder) / "D050000L.t1", fonts_);
        for (const char* face : {"NimbusSans-Regular", "NimbusSans-Bold", "NimbusSans-Italic", "NimbusSans-BoldItalic"}) {
            Link(fs::path(kUrwFolder) / (std::string(face) + ".t1"), fonts_);
            Link(fs::path(kUrwFolder) / (std::string(face) + ".afm"), fonts_);
        }
        Link(fs::path(kDejaVuFolder) / "DejaVuSerif.ttf", fonts_);
        Link(fs::path(kDejaVuFolder) / "DejaVuSerif-Bold.ttf", fonts_);
        WriteConfiguration();
        setenv("FONTCONFIG_FILE", (root_ / "fonts.conf").c_str(), 1);
        sys::ReloadInstalledFonts();
        ASSERT_TRUE(BuildFontTable(0, false, "DejaVu Serif"));
        ASSERT_EQ(CountFontFamilies(), 3);
    }
    void TearDown() override {
        FreeFontHandling();
        FreeFontTable();
        unsetenv("FONTCONFIG_FILE");
        sys::ReloadInstalledFonts();
        std::error_code error;
        fs::remove_all(root_, error);
    }
    void WriteConfiguration() {
        std::ofstream conf(root_ / "fonts.conf");
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
             << "  <dir>" << fonts_.string() << "</dir>\n"
             << "  <cachedir>" << (root_ / "cache").string() << "</cachedir>\n</fontconfig>\n";
    }
    // The PostScript names fc-list gives for a family under this configuration.
    std::set<std::string> FcPostScriptNames(const std::string& family) {
        const std::string command = "FONTCONFIG_FILE='" + (root_ / "fonts.conf").string() + "' fc-list '" + family +
                                    "' postscriptname 2>/dev/null";
        std::set<std::string> names;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return names;
        char line[512];
        while (fgets(line, sizeof line, pipe)) {
            std::string text = line;
            const std::size_t at = text.find("postscriptname=");
            if (at == std::string::npos) continue;
            text = text.substr(at + 15);
            while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
            names.insert(text);
        }
        pclose(pipe);
        return names;
    }
    fs::path root_;
    fs::path fonts_;
};

}  // namespace font_fixture

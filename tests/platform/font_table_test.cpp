// The font table over the installed fonts (fonts-liberation, fonts-dejavu
// and the URW base 35 fonts are installed with the project's packages).
#include "platform/font_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/file_manager.h"
#include "platform/resource_manager.h"

namespace {

std::string FcQueryPostScriptName(const std::string& path) {
    std::string command = "fc-query -f '%{postscriptname}\\n' '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
    return output;
}

class FontTable : public ::testing::Test {
protected:
    void SetUp() override {
        handles_ = CountLiveHandles();
        ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    }
    void TearDown() override {
        FreeFontTable();
        EXPECT_EQ(CountLiveHandles(), handles_) << "handles leaked";
    }
    std::int32_t handles_ = 0;
};

TEST_F(FontTable, FamiliesAreNumberedInNameOrderAndFoundByName) {
    std::int16_t count = CountFontFamilies();
    ASSERT_GT(count, 3);
    std::string previous;
    for (std::int16_t n = 1; n <= count; ++n) {
        char name[kFontFamilyNameSize];
        GetFontNameByNumber(n, name);
        ASSERT_GT(std::strlen(name), 0u);
        EXPECT_LT(previous, std::string(name)) << "byte-wise ascending";
        std::int16_t found = -1;
        FindFontNumberByName(name, &found);
        EXPECT_EQ(found, n) << name;
        previous = name;
    }
    char name[kFontFamilyNameSize] = "x";
    GetFontNameByNumber(static_cast<std::int16_t>(count + 1), name);
    EXPECT_STREQ(name, "") << "names beyond the count are empty";
    GetFontNameByNumber(-3, name);
    EXPECT_STREQ(name, "");
    GetFontNameByNumber(0, name);
    EXPECT_STREQ(name, "Liberation Sans") << "0 is the system font";
    std::int16_t number = 7;
    FindFontNumberByName("", &number);
    EXPECT_EQ(number, 0);
    FindFontNumberByName("liberation sans", &number);
    EXPECT_EQ(number, 0) << "names compare byte-wise";
    EXPECT_EQ(GetDefaultFontNumber(), FontNumberOfName("Liberation Sans"));
    EXPECT_EQ(GetFontTechnology(static_cast<std::uint16_t>(FontNumberOfName("Liberation Sans"))),
              kFontTechnologyTrueType);
    EXPECT_EQ(GetFontTechnology(0), 0);
}

TEST_F(FontTable, StyleNamesAreThePostScriptNamesOfTheFiles) {
    std::int16_t checked = 0;
    for (const char* family : {"Liberation Sans", "Liberation Serif", "DejaVu Sans Mono", "Nimbus Roman", "C059"}) {
        std::int16_t number = FontNumberOfName(family);
        if (!number) continue;
        FontFamilyRecord record{};
        ASSERT_TRUE(GetFontFamilyRecord(number, &record));
        for (std::int16_t style = 0; style < 4; ++style) {
            if (!(record.styles & (1 << style))) continue;
            char name[kFontStyleNameSize], path[1024];
            ASSERT_EQ(GetFontStyleName(number, style, name, path), style) << family;
            ASSERT_GT(std::strlen(path), 0u);
            std::string expected = FcQueryPostScriptName(path);
            EXPECT_NE(expected.find(std::string(name) + "\n"), std::string::npos)
                << family << " style " << style << ": " << name << " vs " << expected;
            char again[1024];
            EXPECT_TRUE(FindFontFilePath(name, kFontTechnologyTrueType, 0, again)) << name;
            EXPECT_STREQ(again, path) << "found again by its face name";
            ++checked;
        }
        if (record.technology == kFontTechnologyTrueType) {
            EXPECT_EQ(record.bits & kFontEmSizeMask, 2048u) << family << ": units per em";
        }
    }
    EXPECT_GE(checked, 8);
}

TEST_F(FontTable, MissingStylesFallBackToTheNearestOne) {
    std::int16_t regularOnly = FontNumberOfName("D050000L");
    if (!regularOnly) GTEST_SKIP() << "D050000L is not installed";
    char name[kFontStyleNameSize];
    EXPECT_EQ(GetFontStyleName(regularOnly, 1, name, nullptr), 0) << "bold falls back to regular";
    EXPECT_EQ(GetFontStyleName(regularOnly, 3, name, nullptr), 0);
    std::int16_t full = FontNumberOfName("Liberation Sans");
    EXPECT_EQ(GetFontStyleName(full, 1, name, nullptr), 1);
    EXPECT_STREQ(name, "LiberationSans-Bold");
    EXPECT_EQ(GetFontStyleName(full, 4, name, nullptr), -1);
    EXPECT_EQ(GetFontStyleName(static_cast<std::int16_t>(CountFontFamilies() + 1), 0, name, nullptr), -1);
}

TEST_F(FontTable, FamiliesAddedByNameSurviveRebuilding) {
    EXPECT_EQ(AddFontFamilyByName("No Such Family Anywhere"), 0);
    std::int16_t number = AddFontFamilyByName("Liberation Mono");
    ASSERT_GT(number, 0);
    FontFamilyRecord record{};
    GetFontFamilyRecord(number, &record);
    EXPECT_TRUE(record.bits & kFontAddedByName);
    std::int16_t count = CountFontFamilies();
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    EXPECT_EQ(CountFontFamilies(), count) << "a rebuild finds the same families";
    GetFontFamilyRecord(FontNumberOfName("Liberation Mono"), &record);
    EXPECT_TRUE(record.bits & kFontAddedByName);
    char folder[256];
    EXPECT_TRUE(GetFontsFolder(folder, sizeof folder));
}

TEST_F(FontTable, Type1StyleNamesAreKeptInTheCurrentResourceFile) {
    std::int16_t c059 = FontNumberOfName("C059");
    FontFamilyRecord record{};
    if (!c059 || !GetFontFamilyRecord(c059, &record) || record.technology != kFontTechnologyType1)
        GTEST_SKIP() << "no Type 1 family installed";
    CloseAllResourceFiles();
    InitFileManager();
    char folder[] = "/tmp/vennar-tbfn-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/prefs";
    ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
    std::int16_t file = 0;
    ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &file), kResourceOk);
    const FourCharCode kTbfn = MakeFourCharCode("TBFN");
    // A family that is gone, and names of our own for C059.
    const char custom[] = "\x04\0\0\0C059-Custom";
    for (const char* name : {"Gone Family", "C059"}) {
        Handle h = kNoHandle;
        CopyBytesToNewHandle(custom, &h, sizeof custom);
        AddResource(h, kTbfn, GetUnusedResourceId(kTbfn), name);
        ASSERT_EQ(GetResourceError(), kResourceOk);
    }
    FreeFontTable();  // a first build, as at start-up
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    EXPECT_EQ(LoadNamedResourceFromCurrentFile(kTbfn, "Gone Family"), kNoHandle) << "names of gone families go";
    char name[kFontStyleNameSize];
    EXPECT_EQ(GetFontStyleName(FontNumberOfName("C059"), 0, name, nullptr), 0);
    EXPECT_STREQ(name, "C059-Custom") << "the kept name is used";
    Handle kept = LoadNamedResourceFromCurrentFile(kTbfn, "C059");
    ASSERT_NE(kept, kNoHandle);
    EXPECT_GT(GetHandleSize(kept), static_cast<std::int32_t>(sizeof custom)) << "rewritten with the other styles";
    std::int16_t nimbus = FontNumberOfName("Nimbus Roman");
    if (nimbus) {
        EXPECT_NE(LoadNamedResourceFromCurrentFile(kTbfn, "Nimbus Roman"), kNoHandle) << "made for every Type 1 family";
    }
    ASSERT_EQ(UpdateResourceFile(file), kResourceOk);
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    EXPECT_FALSE(GetResourceAttributes(LoadNamedResourceFromCurrentFile(kTbfn, "C059")) & kResourceChanged)
        << "the same styles: not rewritten";
    CloseAllResourceFiles();
    CloseAllFiles();
    std::filesystem::remove_all(folder);
}

}  // namespace

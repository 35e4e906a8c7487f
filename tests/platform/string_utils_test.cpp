#include "platform/string_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

std::basic_string<std::uint8_t> P(const char* text) {
    std::basic_string<std::uint8_t> s(1, static_cast<std::uint8_t>(std::strlen(text)));
    s.append(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
    s.resize(256, 0);
    return s;
}
std::string Text(const std::basic_string<std::uint8_t>& p) { return std::string(p.begin() + 1, p.begin() + 1 + p[0]); }

TEST(StringUtils, LengthPrefixedStrings) {
    EXPECT_EQ(ComparePascalStrings(P("ab").data(), P("abc").data()), -1);
    EXPECT_EQ(ComparePascalStrings(P("b").data(), P("abc").data()), 1);
    EXPECT_EQ(ComparePascalStrings(P("abc").data(), P("abc").data()), 0);
    EXPECT_TRUE(EqualPascalStrings(P("x").data(), P("x").data()));
    EXPECT_FALSE(EqualPascalStrings(P("x").data(), P("xy").data()));
    EXPECT_EQ(ComparePascalPrefix(P("abcd").data(), P("abxd").data(), 2), 0);  // equal within the limit
    EXPECT_EQ(ComparePascalPrefix(P("ab").data(), P("abxd").data(), 9), -2);
    EXPECT_EQ(ComparePascalPrefix(P("abcd").data(), P("abxd").data(), 3), 'c' - 'x');
    auto destination = P("");
    EXPECT_EQ(CopyPascalString(destination.data(), P("hello").data()), destination.data() + 6);
    EXPECT_EQ(Text(destination), "hello");
    CopyPascalStringMax(destination.data(), P("hello").data(), 3);
    EXPECT_EQ(Text(destination), "hel");
    auto longText = P(std::string(250, 'a').c_str());
    AppendPascalString(longText.data(), P("0123456789").data());
    EXPECT_EQ(longText[0], 255);
    auto convert = P("text");
    PascalToCInPlace(convert.data());
    EXPECT_STREQ(reinterpret_cast<char*>(convert.data()), "text");
    CToPascalInPlace(convert.data());
    EXPECT_EQ(Text(convert), "text");
    char c[16];
    EXPECT_EQ(CopyPascalToCString(c, P("abc").data()), c + 3);
    EXPECT_STREQ(c, "abc");
}

TEST(StringUtils, TerminatedStringsAndNumbers) {
    char buffer[3];
    EXPECT_EQ(CopyStringBounded("hello", 3, buffer), 3);
    EXPECT_STREQ(buffer, "he");
    EXPECT_EQ(CopyStringBounded("hello", 0, buffer), 6);
    EXPECT_EQ(CopyStringBounded("hello", 10, nullptr), 6);
    const char packed[] = "one\0two\0";
    EXPECT_STREQ(SkipPastString(packed), "two");
    char grow[8] = "ab";
    AppendCharToString(grow, 'c');
    EXPECT_STREQ(grow, "abc");
    char a[] = "\xC9T\xC9", b[] = "\xE9t\xE9";
    EXPECT_EQ(CompareLoweredStrings(a, b), 0);
    EXPECT_STREQ(a, "\xE9t\xE9");
    EXPECT_EQ(CompareTextSpans("ABCdef", 3, "abcxyz", 3), 0);
    std::int32_t value = 0;
    struct Case {
        const char* text;
        std::int32_t value;
    } numbers[] = {{"  \t-42x", -42}, {"+7", 7}, {"abc", 0}, {"", 0}, {"99999999999", 0x7FFFFFFF}};
    for (auto n : numbers) {
        ParseDecimalInteger(n.text, &value);
        EXPECT_EQ(value, n.value) << n.text;
    }
}

TEST(StringUtils, CaseMatching) {
    struct Case {
        const char* model;
        const char* result;
    } cases[] = {{"SPELL", "WORD"}, {"Spell", "Word"}, {"spell", "word"}, {"sPell", "word"}, {"Sp3ll", "word"}};
    for (auto c : cases) {
        auto word = P("word");
        MatchCasePattern(word.data(), P(c.model).data());
        EXPECT_EQ(Text(word), c.result) << c.model;
    }
}

TEST(StringUtils, CaretPlaceholders) {
    char text[64] = "Copy (^2) of ^1";
    EXPECT_EQ(SubstituteCaretParam(text, sizeof text, '1', "Blue"), 18);
    SubstituteCaretParam(text, sizeof text, '2', "3");
    EXPECT_STREQ(text, "Copy (3) of Blue");
    char small[12] = "Name: ^1";
    SubstituteCaretParam(small, sizeof small, '1', "Very long name");
    EXPECT_STREQ(small, "Name: Very ");  // cut at the buffer's end
    char dotted[12] = "Name: ^1";
    SubstituteCaretParamTruncated(dotted, sizeof dotted, '1', "Very long name");
    EXPECT_STREQ(dotted, "Name: Ve...");
    char twice[32] = "^1 and ^1";
    SubstituteCaretParam(twice, sizeof twice, '1', "x");
    EXPECT_STREQ(twice, "x and x");
}

TEST(StringUtils, NamesFromTheNameList) {
    ASSERT_TRUE(test_resources::ReopenProgramResources());
    char name[64];
    MakeNewItemName(1, 1, name, sizeof name);
    EXPECT_STREQ(name, "New Color");
    MakeNewItemName(1, 2, name, sizeof name);
    EXPECT_STREQ(name, "New Color 2");
    MakeCopyName("Blue", 0, name, sizeof name);
    EXPECT_STREQ(name, "Blue");
    MakeCopyName("Blue", 1, name, sizeof name);
    EXPECT_STREQ(name, "Copy of Blue");
    MakeCopyName("Blue", 3, name, sizeof name);
    EXPECT_STREQ(name, "Copy (3) of Blue");
    EXPECT_EQ(GetCopyNameBase("Blue", name, 3), 0);
    EXPECT_STREQ(name, "Bl");
    CloseAllResourceFiles();
}

TEST(StringUtils, PathsAndEncoding) {
    char path[64] = "/home/user/doc.zvd";
    StripFolderFromPath(path);
    EXPECT_STREQ(path, "doc.zvd");
    char mac[64] = "Disk:Folder:File";
    EXPECT_EQ(TruncateToFolderPath(mac), 12);
    EXPECT_STREQ(mac, "Disk:Folder:");
    char name[64];
    CopyFileNamePart("C:\\dir\\file.txt", name);
    EXPECT_STREQ(name, "file.txt");
    EXPECT_STREQ(EncodeWordAsText(42), "0000002:");
    std::uint32_t value = 0;
    DecodeWordFromText(&value);
    EXPECT_EQ(value, 42u);
    EXPECT_STREQ(EncodeWordAsText(0xBCDEF), "000;<=>?");
}

TEST(StringUtils, LanguageTables) {
    EXPECT_EQ(GetCurrentCharTable(kUpperCaseTable)['a'], 'A');
    EXPECT_EQ(GetCurrentCharTable(kCharClassTable)['A'], kCharClassLetter | kCharClassUpper);
    EXPECT_EQ(GetCurrentCharTable(kCharClassTable)['1'], 0);
    static std::uint8_t turkish[256];
    for (int i = 0; i < 256; ++i) turkish[i] = static_cast<std::uint8_t>(i);
    turkish['i'] = 0xDD;
    RegisterLanguageCharTables(0, LanguageCharTables{{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}});
    RegisterLanguageCharTables(24, LanguageCharTables{{nullptr, turkish, nullptr, nullptr, nullptr, nullptr}});
    SelectLanguageCharTables(-1, 24, 1);
    EXPECT_EQ(GetCurrentCharTable(kUpperCaseTable)['i'], 0xDD);
    SelectLanguageCharTables(-1, 99, 1);  // no tables of its own: the default
    EXPECT_EQ(GetCurrentCharTable(kUpperCaseTable)['i'], 'I');
    EXPECT_EQ(GetCurrentCharTable(9), nullptr);
}

}  // namespace

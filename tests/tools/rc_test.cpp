// The resource compiler writes each resource kind byte for byte as the
#include <cstring>
// program reads it, and refuses bad sources with a message naming the line.
#include <gtest/gtest.h>

#include "system/module/module.h"
#include "tools/rc/compiler.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little helpers for writing expected bytes by hand.
void U16(Bytes& b, uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}
void U32(Bytes& b, uint32_t v) {
    U16(b, v & 0xFFFF);
    U16(b, v >> 16);
}
void Wide(Bytes& b, const char* s) {
    while (*s) U16(b, static_cast<unsigned char>(*s++));
    U16(b, 0);
}

const vrc::CompiledResource& Only(const std::string& source, vrc::CompileResult& result) {
    EXPECT_TRUE(vrc::CompileText(source, "test.vrs", result)) << result.error;
    EXPECT_EQ(result.resources.size(), 1u);
    static vrc::CompiledResource none;
    return result.resources.empty() ? none : result.resources[0];
}

TEST(ResourceCompiler, StringListIsCountThenTerminatedStrings) {
    vrc::CompileResult r;
    const auto& res = Only("strz 500 { \"One\" \"\" \"Caf\xC3\xA9 \xE2\x80\x94 ok\" }", r);
    EXPECT_TRUE(res.type.isName);
    EXPECT_EQ(res.type.name, "STRZ");
    EXPECT_EQ(res.name.id, 500);
    Bytes want = {3, 0, 'O', 'n', 'e', 0, 0, 'C', 'a', 'f', 0xE9, ' ', 0x97, ' ', 'o', 'k', 0};
    EXPECT_EQ(res.data, want);
}

TEST(ResourceCompiler, StringTableGroupsSixteenCountedStrings) {
    vrc::CompileResult r;
    const auto& res = Only("stringtable { 33 \"Hi\" 47 \"\\xE9\" }", r);
    EXPECT_EQ(res.type.id, sys::kResourceTypeString);
    EXPECT_EQ(res.name.id, 3);  // ids 32 to 47
    Bytes want;
    U16(want, 0);                 // 32
    U16(want, 2);                 // 33
    U16(want, 'H');
    U16(want, 'i');
    for (int i = 34; i < 47; ++i) U16(want, 0);
    U16(want, 1);                 // 47
    U16(want, 0xE9);
    EXPECT_EQ(res.data, want);
}

TEST(ResourceCompiler, MenuTemplateMarksPopupsAndLastEntries) {
    vrc::CompileResult r;
    const auto& res = Only(
        "menu 1 { popup \"&File\" { item \"&New\\tCtrl+N\" 101 separator item \"Open\" 102 grayed checked } "
        "popup \"&Edit\" { item \"Undo\" 201 } }",
        r);
    EXPECT_EQ(res.type.id, sys::kResourceTypeMenu);
    Bytes want;
    U16(want, 0);
    U16(want, 0);
    U16(want, 0x10);
    Wide(want, "&File");
    U16(want, 0);
    U16(want, 101);
    Wide(want, "&New\tCtrl+N");
    U16(want, 0);
    U16(want, 0);
    Wide(want, "");
    U16(want, 0x80 | 0x08 | 0x01);
    U16(want, 102);
    Wide(want, "Open");
    U16(want, 0x10 | 0x80);
    Wide(want, "&Edit");
    U16(want, 0x80);
    U16(want, 201);
    Wide(want, "Undo");
    EXPECT_EQ(res.data, want);
}

TEST(ResourceCompiler, AcceleratorEntriesAreEightBytesWithLastFlag) {
    vrc::CompileResult r;
    const auto& res = Only("accelerators 100 { \"n\" 101 virtkey control 0x70 900 virtkey \"^C\" 204 }", r);
    EXPECT_EQ(res.type.id, sys::kResourceTypeAccelerator);
    Bytes want = {0x09, 0, 'N', 0, 101, 0, 0, 0, 0x01, 0, 0x70, 0, 0x84, 3, 0, 0, 0x80, 0, 3, 0, 204, 0, 0, 0};
    EXPECT_EQ(res.data, want);
}

TEST(ResourceCompiler, ExtendedDialogTemplateAlignsItems) {
    vrc::CompileResult r;
    const auto& res = Only(
        "dialog 7 { style 0x80C80080 rect 1 2 100 50 title \"Hi\" font 8 400 0 1 \"Face\" "
        "control button 1 \"OK\" 5 6 40 14 style 0x50010001 "
        "control \"Custom\" 1000 9 0 0 10 10 style 0x50000000 data \"0102\" }",
        r);
    EXPECT_EQ(res.type.id, sys::kResourceTypeDialog);
    Bytes want;
    U16(want, 1);
    U16(want, 0xFFFF);
    U32(want, 0);           // help id
    U32(want, 0);           // extended style
    U32(want, 0x80C800C0);  // the font bit joins the style
    U16(want, 2);
    U16(want, 1);
    U16(want, 2);
    U16(want, 100);
    U16(want, 50);
    U16(want, 0);  // no menu
    U16(want, 0);  // standard class
    Wide(want, "Hi");
    U16(want, 8);
    U16(want, 400);
    want.push_back(0);
    want.push_back(1);
    Wide(want, "Face");
    while (want.size() % 4) want.push_back(0);
    U32(want, 0);
    U32(want, 0);
    U32(want, 0x50010001);
    U16(want, 5);
    U16(want, 6);
    U16(want, 40);
    U16(want, 14);
    U32(want, 1);
    U16(want, 0xFFFF);
    U16(want, 0x80);
    Wide(want, "OK");
    U16(want, 0);
    while (want.size() % 4) want.push_back(0);
    U32(want, 0);
    U32(want, 0);
    U32(want, 0x50000000);
    for (int i = 0; i < 4; ++i) U16(want, i < 2 ? 0 : 10);
    U32(want, 1000);
    Wide(want, "Custom");
    U16(want, 0xFFFF);
    U16(want, 9);
    U16(want, 2);
    want.push_back(1);
    want.push_back(2);
    EXPECT_EQ(res.data, want);
}

TEST(ResourceCompiler, VersionBlockAnswersQueries) {
    vrc::CompileResult r;
    const auto& res = Only(
        "version 1 { fileversion 4 0 1 2 productversion 4 0 0 0 "
        "strings \"080904E4\" { \"FileVersion\" \"4.0\" \"LegalCopyright\" \"(c)\" } translation 0x0809 0x04E4 }",
        r);
    const uint8_t* v;
    uint32_t len;
    ASSERT_TRUE(sys::QueryVersionValue(res.data.data(), res.data.size(), "\\", v, len));
    ASSERT_EQ(len, 52u);
    sys::VersionFixedInfo fixed;
    std::memcpy(&fixed, v, sizeof fixed);
    EXPECT_EQ(fixed.signature, sys::kVersionFixedSignature);
    EXPECT_EQ(fixed.fileVersionMS, 0x00040000u);
    EXPECT_EQ(fixed.fileVersionLS, 0x00010002u);
    ASSERT_TRUE(sys::QueryVersionValue(res.data.data(), res.data.size(), "\\VarFileInfo\\Translation", v, len));
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(v[0] | v[1] << 8, 0x0809);
    EXPECT_EQ(v[2] | v[3] << 8, 0x04E4);
    std::string text;
    EXPECT_TRUE(sys::QueryVersionString(res.data.data(), res.data.size(),
                                        "\\StringFileInfo\\080904e4\\LegalCopyright", text));
    EXPECT_EQ(text, "(c)");
    EXPECT_FALSE(sys::QueryVersionString(res.data.data(), res.data.size(), "\\StringFileInfo\\080904e4\\Missing", text));
    // The block's length word covers the whole resource.
    EXPECT_EQ(res.data[0] | res.data[1] << 8, static_cast<int>(res.data.size()));
}

TEST(ResourceCompiler, FourCharacterTablesFromStructs) {
    vrc::CompileResult r;
    const auto& res = Only(
        "struct Entry { u16 command  u32 mask  i16 delta  chars 4 tag  fixed scale }\n"
        "define Shift 4\n"
        "resource KFNC 200 { Entry { 105, 0x1FF | Shift, -2, \"ab\", 1.5 } u8 7 9 str \"x\" pstr \"yz\" }",
        r);
    EXPECT_EQ(res.type.name, "KFNC");
    Bytes want = {105, 0, 0xFF, 0x01, 0, 0, 0xFE, 0xFF, 'a', 'b', 0, 0, 0, 0x80, 1, 0, 7, 9, 'x', 0, 2, 'y', 'z'};
    EXPECT_EQ(res.data, want);
}

TEST(ResourceCompiler, PicturesBecomeBitmapsIconsAndCursors) {
    vrc::CompileResult r;
    ASSERT_TRUE(vrc::CompileText(
        "bitmap 5 { palette { \".\" 0xFFFFFF \"X\" 0xFF0000 } rows { \"X.\" \".X\" } }\n"
        "cursor 2 hotspot 1 0 { palette { \".\" transparent \"X\" 0x000000 } rows { \"X.\" \"XX\" } }",
        "test.vrs", r))
        << r.error;
    ASSERT_EQ(r.resources.size(), 3u);
    const Bytes& dib = r.resources[0].data;
    ASSERT_EQ(dib.size(), 40u + 8 + 8);
    EXPECT_EQ(dib[14], 1);  // one bit per pixel
    // Colour table: white, then red as blue-green-red-0.
    EXPECT_EQ(Bytes(dib.begin() + 40, dib.begin() + 48), (Bytes{0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0}));
    // Bottom row first: ".X" then "X.".
    EXPECT_EQ(dib[48], 0x40);
    EXPECT_EQ(dib[52], 0x80);
    const auto& image = r.resources[1];
    EXPECT_EQ(image.type.id, sys::kResourceTypeCursor);
    EXPECT_EQ(image.data[0], 1);  // hot spot
    EXPECT_EQ(image.data[12], 4);  // the header's height counts the mask
    const auto& group = r.resources[2];
    EXPECT_EQ(group.type.id, sys::kResourceTypeGroupCursor);
    EXPECT_EQ(group.name.id, 2);
    EXPECT_EQ(group.data[14] | group.data[15] << 8, static_cast<int>(image.data.size()));
    EXPECT_EQ(group.data[18] | group.data[19] << 8, image.name.id);
}

TEST(ResourceCompiler, BadSourcesNameTheirLine) {
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"strz 1 { \"a\" ", "test.vrs:1: expected a string"},
        {"strz 70000 { }", "test.vrs:1: resource id out of range"},
        {"\n\nstrz 1 { \"\xE2\x82\xBF\" }", "test.vrs:3: text cannot be written in code page 1252"},
        {"resource TOOLONG 1 { }", "at most four characters"},
        {"resource ABCD 1 { u16 70000 }", "16-bit value out of range"},
        {"resource ABCD 1 { chars 2 \"abc\" }", "longer than its field"},
        {"struct S { u8 a } resource ABCD 1 { S { 1, 2 } }", "too many values for S"},
        {"menu 1 { popup \"x\" { } }", "an empty pop-up menu"},
        {"dialog 1 { control widget 1 \"\" 0 0 1 1 }", "unknown control class"},
        {"frobnicate 1", "unknown statement"},
        {"strz 1 { \"unterminated }", "unterminated string"},
        {"resource ABCD 1 { u8 UNDEFINED }", "unknown name 'UNDEFINED'"},
        {"include \"/no/such/file.vrs\"", "cannot be read"},
        {"stringtable { 5 \"a\" 5 \"b\" }", "defined twice"},
    };
    for (const auto& c : cases) {
        vrc::CompileResult r;
        EXPECT_FALSE(vrc::CompileText(c.source, "test.vrs", r)) << c.source;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.source << " gave: " << r.error;
    }
}

TEST(ResourceCompiler, DuplicateResourcesAreRefusedWhenLaidOut) {
    vrc::CompileResult r;
    ASSERT_TRUE(vrc::CompileText("strz 1 { \"a\" }\nstrz 1 { \"b\" }\nlanguage 0x0809 strz 1 { \"c\" }", "t.vrs", r));
    std::vector<uint8_t> section;
    std::string error;
    EXPECT_FALSE(vrc::BuildResourceSection(r.resources, section, error));
    EXPECT_NE(error.find("defined twice"), std::string::npos) << error;
    r.resources.erase(r.resources.begin() + 1);
    EXPECT_TRUE(vrc::BuildResourceSection(r.resources, section, error)) << error;
}

TEST(ResourceCompiler, SectionReadsBackThroughTheModuleReader) {
    vrc::CompileResult r;
    ASSERT_TRUE(vrc::CompileText("strz 2 { \"b\" } strz \"Named\" { \"n\" } resource ABC 7 { u8 1 }\n"
                                 "language 0x0809 strz 2 { \"uk\" } language 0x0409 bitmap 3 { palette { \".\" 0 } rows { \".\" } }",
                                 "t.vrs", r))
        << r.error;
    std::vector<uint8_t> section;
    std::string error;
    ASSERT_TRUE(vrc::BuildResourceSection(r.resources, section, error)) << error;
    sys::ModuleResourceTable table;
    ASSERT_EQ(sys::ParseResourceSection(section.data(), section.size(), 0x1000, table), sys::ModuleError::kNone);
    // Named types first in upper-case order, then numbered ones.
    auto types = sys::EnumerateModuleResourceTypes(table);
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0].ToString(), "ABC");
    EXPECT_EQ(types[1].ToString(), "STRZ");
    EXPECT_EQ(types[2].ToString(), "#2");
    auto names = sys::EnumerateModuleResourceNames(table, sys::ResourceKey::Name("strz"));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].ToString(), "Named");
    EXPECT_EQ(names[1].ToString(), "#2");
    const auto* uk = sys::FindModuleResource(table, sys::ResourceKey::Name("STRZ"), sys::ResourceKey::Id(2), 0x0809);
    ASSERT_NE(uk, nullptr);
    EXPECT_EQ(uk->language, 0x0809);
    EXPECT_EQ(uk->fileOffset, 0x1000u + uk->sectionOffset);
    EXPECT_EQ(Bytes(section.begin() + uk->sectionOffset, section.begin() + uk->sectionOffset + uk->size),
              (Bytes{1, 0, 'u', 'k', 0}));
}

}  // namespace

// Modules' resources read back byte for byte from the program, the language
// module and a fixture; damaged modules are refused without a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "system/module/module.h"

namespace {

using Bytes = std::vector<uint8_t>;
using sys::ModuleError;
using sys::ResourceKey;

const std::string kProgram = std::string(VENNAR_PROGRAM_DIR) + "/vennar";
const std::string kLexopak = std::string(VENNAR_PROGRAM_DIR) + "/Lexopak.so";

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
void Text(Bytes& b, const char* s) {
    b.insert(b.end(), s, s + std::strlen(s) + 1);
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes Load(const std::string& path, const ResourceKey& type, uint16_t id, uint16_t language = sys::kLanguageAny) {
    sys::ModuleResourceTable table;
    EXPECT_EQ(sys::ReadModuleResources(path, table), ModuleError::kNone) << path;
    const auto* e = sys::FindModuleResource(table, type, ResourceKey::Id(id), language);
    EXPECT_NE(e, nullptr) << path << " " << type.ToString() << " " << id;
    Bytes data;
    if (e) {
        EXPECT_TRUE(sys::LoadModuleResource(table, *e, data));
    }
    return data;
}

// The Suggested Hyphenation dialog as both modules carry it.
Bytes ExpectedHyphenationDialog() {
    Bytes b;
    U16(b, 1);
    U16(b, 0xFFFF);
    U32(b, 0);
    U32(b, 0);
    U32(b, 0x80C808C0);  // pop-up, caption, system menu, modal frame, font, centred
    U16(b, 2);
    for (uint16_t v : {0, 0, 180, 62}) U16(b, v);
    U16(b, 0);
    U16(b, 0);
    Wide(b, "Suggested Hyphenation");
    U16(b, 8);
    U16(b, 400);
    b.push_back(0);
    b.push_back(1);
    Wide(b, "MS Sans Serif");
    while (b.size() % 4) b.push_back(0);
    U32(b, 0);
    U32(b, 0);
    U32(b, 0x50000081);  // child, visible, centred, no prefix
    for (uint16_t v : {10, 12, 160, 10}) U16(b, v);
    U32(b, 4);
    U16(b, 0xFFFF);
    U16(b, 0x82);
    U16(b, 0);  // no text
    U16(b, 0);
    while (b.size() % 4) b.push_back(0);
    U32(b, 0);
    U32(b, 0);
    U32(b, 0x50010001);  // child, visible, tab stop, default push button
    for (uint16_t v : {65, 36, 50, 14}) U16(b, v);
    U32(b, 1);
    U16(b, 0xFFFF);
    U16(b, 0x80);
    Wide(b, "OK");
    U16(b, 0);
    return b;
}

Bytes ExpectedSectionFormatMenu() {
    Bytes b;
    U16(b, 0);
    U16(b, 0);
    U16(b, 0x90);
    Wide(b, "");
    const char* items[] = {"1, 2, 3, 4", "I, II, III, IV", "i, ii, iii, iv", "A, B, C, D", "a, b, c, d"};
    for (int i = 0; i < 5; ++i) {
        U16(b, i == 4 ? 0x80 : 0);
        U16(b, static_cast<uint16_t>(i + 1));
        Wide(b, items[i]);
    }
    return b;
}

Bytes ExpectedStringBlock4() {
    Bytes b;
    for (int id = 48; id < 64; ++id) {
        const char* s = id == 54 ? "Value successfully changed." : id == 55 ? "Value not changed." : "";
        U16(b, static_cast<uint16_t>(std::strlen(s)));
        for (const char* p = s; *p; ++p) U16(b, static_cast<unsigned char>(*p));
    }
    return b;
}

Bytes ExpectedLanguageNames() {
    Bytes b;
    U16(b, 100);
    for (int i = 1; i <= 100; ++i) {
        const char* s = "";
        switch (i) {
            case 1: s = "U.S. English"; break;
            case 2: s = "French"; break;
            case 3: s = "International English"; break;
            case 4: s = "German"; break;
            case 5: s = "Italian"; break;
            case 6: s = "Dutch"; break;
            case 8: s = "Swedish"; break;
            case 12: s = "Canadian French"; break;
            case 15: s = "Japanese"; break;
            case 16: s = "Australian English"; break;
            case 19: s = "Swiss French"; break;
            case 73: s = "Bulgarian"; break;
            case 74: s = "Romanian"; break;
        }
        Text(b, s);
    }
    return b;
}

struct ModuleCase {
    const char* name;
    std::string path;
    uint16_t language;
    const char* translation;
};

class ShippedModules : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ShippedModules, ResourcesReadBackByteExact) {
    const auto& m = GetParam();
    EXPECT_EQ(Load(m.path, ResourceKey::Id(sys::kResourceTypeDialog), 139, m.language), ExpectedHyphenationDialog());
    EXPECT_EQ(Load(m.path, ResourceKey::Id(sys::kResourceTypeMenu), 83, m.language), ExpectedSectionFormatMenu());
    EXPECT_EQ(Load(m.path, ResourceKey::Id(sys::kResourceTypeString), 4, m.language), ExpectedStringBlock4());
    // Four-character types match whatever their case in the request.
    EXPECT_EQ(Load(m.path, ResourceKey::Name("strz"), 499, m.language), ExpectedLanguageNames());
    Bytes build = Load(m.path, ResourceKey::Name("BNUM"), 1);
    ASSERT_EQ(build.size(), 14u);
    EXPECT_EQ(build[0], 4);
    EXPECT_EQ(build[12] | build[13] << 8, 148);

    Bytes version;
    ASSERT_TRUE(sys::ReadModuleVersionInfo(m.path, version));
    const uint8_t* v;
    uint32_t len;
    ASSERT_TRUE(sys::QueryVersionValue(version.data(), version.size(), "\\", v, len));
    ASSERT_EQ(len, sizeof(sys::VersionFixedInfo));
    sys::VersionFixedInfo fixed;
    std::memcpy(&fixed, v, sizeof fixed);
    EXPECT_EQ(fixed.signature, sys::kVersionFixedSignature);
    EXPECT_EQ(fixed.fileVersionMS, 0x00040000u);
    EXPECT_EQ(fixed.fileVersionLS, 0u);
    EXPECT_EQ(fixed.productVersionMS, 0x00040000u);
    ASSERT_TRUE(sys::QueryVersionValue(version.data(), version.size(), "\\VarFileInfo\\Translation", v, len));
    ASSERT_EQ(len, 4u);
    char translation[9];
    std::snprintf(translation, sizeof translation, "%04X%04X", v[0] | v[1] << 8, v[2] | v[3] << 8);
    EXPECT_STREQ(translation, m.translation);
    std::string text;
    EXPECT_TRUE(sys::QueryVersionString(version.data(), version.size(),
                                        std::string("\\StringFileInfo\\") + m.translation + "\\FileVersion", text));
    EXPECT_EQ(text, "4.0");
    // The usual nine keys.
    for (const char* key : {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                            "LegalTrademarks", "OriginalFilename", "ProductName", "ProductVersion"})
        EXPECT_TRUE(sys::QueryVersionString(version.data(), version.size(),
                                            std::string("\\StringFileInfo\\") + m.translation + "\\" + key, text))
            << key;
}

INSTANTIATE_TEST_SUITE_P(Modules, ShippedModules,
                         ::testing::Values(ModuleCase{"Program", kProgram, 0x0409, "040904E4"},
                                           ModuleCase{"Lexopak", kLexopak, 0x0809, "080904E4"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleResources, FindsByTypeNameAndLanguage) {
    sys::ModuleResourceTable table;
    ASSERT_EQ(sys::ReadModuleResources(FIXTURE_MODULE, table), ModuleError::kNone);
    auto strz = ResourceKey::Name("STRZ");
    struct {
        uint16_t language;
        const char* text;
    } cases[] = {{0x0409, "neutral-us"}, {0x0809, "uk"}, {0x0407, "neutral"}, {sys::kLanguageAny, "neutral"}};
    for (const auto& c : cases) {
        const auto* e = sys::FindModuleResource(table, strz, ResourceKey::Id(1), c.language);
        ASSERT_NE(e, nullptr);
        Bytes data;
        ASSERT_TRUE(sys::LoadModuleResource(table, *e, data));
        EXPECT_EQ(std::string(data.begin() + 2, data.end() - 1), c.text) << c.language;
        EXPECT_EQ(sys::SizeOfModuleResource(*e), data.size());
    }
    EXPECT_EQ(sys::EnumerateModuleResourceLanguages(table, strz, ResourceKey::Id(1)),
              (std::vector<uint16_t>{0, 0x0409, 0x0809}));
    // Type names longer than four characters are kept as they are; callers decide.
    auto types = sys::EnumerateModuleResourceTypes(table);
    std::vector<std::string> names;
    for (auto& t : types) names.push_back(t.ToString());
    EXPECT_EQ(names, (std::vector<std::string>{"ABC", "ABCD", "LONGNAME", "STRZ"}));
    const auto* named = sys::FindModuleResource(table, ResourceKey::Name("ABCD"), ResourceKey::Name("named"));
    ASSERT_NE(named, nullptr);  // names compare without regard to case
    EXPECT_EQ(sys::FindModuleResource(table, ResourceKey::Name("ABCD"), ResourceKey::Id(1)), nullptr);
    EXPECT_EQ(sys::FindModuleResource(table, ResourceKey::Id(5), ResourceKey::Id(1)), nullptr);
}

TEST(ModuleResources, LanguageModuleLoadsForRunning) {
    std::string error;
    sys::ModuleHandle h = sys::LoadLibraryModule(kLexopak, &error);
    ASSERT_NE(h, nullptr) << error;
    EXPECT_EQ(sys::FindModuleEntryPoint(h, "NoSuchEntry"), nullptr);
    sys::FreeLibraryModule(h);
    EXPECT_EQ(sys::LoadLibraryModule("/no/such/module.so", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(sys::GetProgramModulePath().empty());
}

// ---- damaged modules ----

uint32_t Get32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
void Set16(Bytes& b, size_t at, uint16_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
}

class DamagedModules : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = ReadFile(FIXTURE_MODULE);
        ASSERT_GT(image_.size(), 64u);
        ASSERT_EQ(sys::FindResourceSection(image_.data(), image_.size(), offset_, length_), ModuleError::kNone);
        section_ = Bytes(image_.begin() + offset_, image_.begin() + offset_ + length_);
        dir_ = std::filesystem::temp_directory_path() / ("vennar-module-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    ModuleError ReadImage(const Bytes& image) {
        auto path = (dir_ / "damaged.so").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
        sys::ModuleResourceTable table;
        ModuleError err = sys::ReadModuleResources(path, table);
        if (err != ModuleError::kNone) {
            EXPECT_TRUE(table.entries.empty());
        }
        // The in-memory reader agrees with the file reader.
        uint64_t off;
        uint32_t len;
        ModuleError mem = sys::FindResourceSection(image.data(), image.size(), off, len);
        if (mem == ModuleError::kNone) {
            sys::ModuleResourceTable t2;
            mem = sys::ParseResourceSection(image.data() + off, len, off, t2);
        }
        EXPECT_EQ(mem, err);
        return err;
    }
    ModuleError ParseSection(const Bytes& s) {
        sys::ModuleResourceTable table;
        ModuleError err = sys::ParseResourceSection(s.data(), s.size(), 0, table);
        if (err != ModuleError::kNone) {
            EXPECT_TRUE(table.entries.empty());
        }
        return err;
    }

    Bytes image_, section_;
    uint64_t offset_ = 0;
    uint32_t length_ = 0;
    std::filesystem::path dir_;
};

TEST_F(DamagedModules, DamagedDirectoriesAreRefused) {
    ASSERT_EQ(ParseSection(section_), ModuleError::kNone);
    uint32_t firstType = Get32(section_, 20) & 0x7FFFFFFF;  // level-1 directory of the first type
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        ModuleError expect;
    } cases[] = {
        {"empty", [](Bytes& s) { s.clear(); }, ModuleError::kNoResources},
        {"header cut", [](Bytes& s) { s.resize(10); }, ModuleError::kNoResources},
        {"entries cut", [](Bytes& s) { s.resize(20); }, ModuleError::kBadDirectory},
        {"entry count past the end", [](Bytes& s) { Set16(s, 14, 0xFFFF); }, ModuleError::kBadDirectory},
        {"subdirectory past the end", [](Bytes& s) { Set32(s, 20, 0x80000000u | 0x7FFFFFF0u); },
         ModuleError::kBadDirectory},
        {"type pointing back at the root", [](Bytes& s) { Set32(s, 20, 0x80000000u); }, ModuleError::kBadDirectory},
        {"leaf where a directory belongs", [](Bytes& s) { Set32(s, 20, Get32(s, 20) & 0x7FFFFFFF); },
         ModuleError::kBadDirectory},
        {"name offset past the end", [](Bytes& s) { Set32(s, 16, 0x80000000u | 0x7FFFFF00u); },
         ModuleError::kBadDirectory},
        {"name length past the end",
         [](Bytes& s) {
             uint32_t at = Get32(s, 16) & 0x7FFFFFFF;
             Set16(s, at, 0xFFFF);
         },
         ModuleError::kBadDirectory},
        {"numeric id above 16 bits", [firstType](Bytes& s) { Set32(s, firstType + 16, 0x12345); },
         ModuleError::kBadDirectory},
        {"too deep",
         [firstType](Bytes& s) {
             // The language level points at a directory instead of a data entry.
             uint32_t nameDir = Get32(s, firstType + 20) & 0x7FFFFFFF;
             Set32(s, nameDir + 20, 0x80000000u | nameDir);
         },
         ModuleError::kBadDirectory},
        {"data entry past the end",
         [firstType](Bytes& s) {
             uint32_t nameDir = Get32(s, firstType + 20) & 0x7FFFFFFF;
             Set32(s, nameDir + 20, static_cast<uint32_t>(s.size()) - 8);
         },
         ModuleError::kBadDataEntry},
        {"data past the section",
         [firstType](Bytes& s) {
             uint32_t nameDir = Get32(s, firstType + 20) & 0x7FFFFFFF;
             uint32_t entry = Get32(s, nameDir + 20);
             Set32(s, entry + 4, static_cast<uint32_t>(s.size()));
         },
         ModuleError::kBadDataEntry},
        {"data offset wrapping",
         [firstType](Bytes& s) {
             uint32_t nameDir = Get32(s, firstType + 20) & 0x7FFFFFFF;
             uint32_t entry = Get32(s, nameDir + 20);
             Set32(s, entry, 0xFFFFFFF0u);
             Set32(s, entry + 4, 0x20);
         },
         ModuleError::kBadDataEntry},
    };
    for (const auto& c : cases) {
        Bytes s = section_;
        c.damage(s);
        EXPECT_EQ(ParseSection(s), c.expect) << c.what;
        // The same damage inside a whole module file.
        if (s.size() == section_.size()) {
            Bytes image = image_;
            std::copy(s.begin(), s.end(), image.begin() + offset_);
            EXPECT_EQ(ReadImage(image), c.expect) << c.what << " (in a file)";
        }
    }
}

TEST_F(DamagedModules, DamagedFilesAreRefused) {
    ASSERT_EQ(ReadImage(image_), ModuleError::kNone);
    bool is64 = image_[4] == 2;
    ASSERT_TRUE(is64);
    uint64_t shoff = Get32(image_, 0x28);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        ModuleError expect;
    } cases[] = {
        {"not an ELF file", [](Bytes& b) { b[0] = 'M'; }, ModuleError::kNotAModule},
        {"tiny", [](Bytes& b) { b.resize(3); }, ModuleError::kNotAModule},
        {"header cut", [](Bytes& b) { b.resize(40); }, ModuleError::kBadHeaders},
        {"big-endian claim", [](Bytes& b) { b[5] = 2; }, ModuleError::kBadHeaders},
        {"section table past the end", [](Bytes& b) { Set32(b, 0x28, static_cast<uint32_t>(b.size())); },
         ModuleError::kBadHeaders},
        {"section names index out of range", [](Bytes& b) { Set16(b, 0x3E, 0xFFF0); }, ModuleError::kBadHeaders},
        {"section count past the end", [](Bytes& b) { Set16(b, 0x3C, 0xFFFF); }, ModuleError::kBadHeaders},
        {"file cut before the resources", [this](Bytes& b) { b.resize(offset_ + 8); }, ModuleError::kBadHeaders},
        {"resource section larger than the file",
         [this, shoff](Bytes& b) {
             uint16_t n = b[0x3C] | b[0x3D] << 8;
             for (uint16_t i = 0; i < n; ++i) {
                 size_t at = shoff + 64u * i;
                 if (Get32(b, at + 0x18) == offset_) Set32(b, at + 0x20, 0x7FFFFFF0u);
             }
         },
         ModuleError::kBadHeaders},
        {"no resource section",
         [this, shoff](Bytes& b) {
             uint16_t n = b[0x3C] | b[0x3D] << 8;
             uint16_t names = b[0x3E] | b[0x3F] << 8;
             uint64_t namesAt = Get32(b, shoff + 64u * names + 0x18);
             for (uint16_t i = 0; i < n; ++i) {
                 size_t at = shoff + 64u * i;
                 if (Get32(b, at + 0x18) == offset_) b[namesAt + Get32(b, at) + 1] = 'X';
             }
         },
         ModuleError::kNoResources},
    };
    for (const auto& c : cases) {
        Bytes b = image_;
        c.damage(b);
        EXPECT_EQ(ReadImage(b), c.expect) << c.what;
    }
    EXPECT_EQ(sys::ReadModuleResources((dir_ / "missing.so").string(), *std::make_unique<sys::ModuleResourceTable>()),
              ModuleError::kCannotOpen);
}

TEST_F(DamagedModules, ExportedSymbolsOfDamagedFilesAreNotFound) {
    const auto path = (dir_ / "exports.so").string();
    auto write = [&](const Bytes& image) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    };
    EXPECT_FALSE(sys::ModuleFileDefinesSymbol("/no/such/module.so", "vtactivate_cb"));
    write(Bytes(image_.begin(), image_.begin() + 40));
    EXPECT_FALSE(sys::ModuleFileDefinesSymbol(path, "vtactivate_cb")) << "cut inside the header";
    Bytes spoiled = image_;
    Set32(spoiled, 0x28, 0xFFFFFF00u);  // the section table past the end
    write(spoiled);
    EXPECT_FALSE(sys::ModuleFileDefinesSymbol(path, "vtactivate_cb"));
    write(image_);
    EXPECT_FALSE(sys::ModuleFileDefinesSymbol(path, "vtactivate_cb")) << "a module of resources alone exports nothing";
    EXPECT_FALSE(sys::ModuleFileDefinesSymbol(path, ""));
}

TEST(VersionBlocks, DamagedBlocksAreRefusedWithoutReadingPast) {
    Bytes good = Load(kLexopak, ResourceKey::Id(sys::kResourceTypeVersion), 1);
    ASSERT_GT(good.size(), 100u);
    const uint8_t* v;
    uint32_t len;
    for (size_t cut : {size_t(0), size_t(5), size_t(40), good.size() / 2}) {
        // A cut block keeps its length word: the reader must notice the end.
        Bytes b(good.begin(), good.begin() + cut);
        EXPECT_FALSE(sys::QueryVersionValue(b.data(), b.size(), "\\VarFileInfo\\Translation", v, len)) << cut;
    }
    Bytes b = good;
    Set16(b, 2, 0xFFFF);  // a fixed part that claims more than its node
    if (sys::QueryVersionValue(b.data(), b.size(), "\\", v, len)) {
        EXPECT_LE(v + len, b.data() + b.size());
    }
}

}  // namespace

// A preferences file written by version 3.1 (fixtures/preferences_version_3_1,
// described in fixtures/README.md) opened by this version: its records, font
// handling tables, style sheets, H&Js and exception lists come out in the
// current layouts, obsolete resources go, and what cannot be converted falls
// back to the program's defaults. Each test copies the fixture into a fresh
// configuration folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/preference_records.h"
#include "model/published_text_records.h"
#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/preferences_file.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "ui/preferences_store.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr FourCharCode kFontHandling = MakeFourCharCode("FHDL");
constexpr FourCharCode kParaStyles = MakeFourCharCode("STYP");
constexpr FourCharCode kCharStyles = MakeFourCharCode("STYT");
constexpr FourCharCode kHJs = MakeFourCharCode("HJHL");
constexpr FourCharCode kHyph = MakeFourCharCode("HYPH");

std::vector<std::int16_t> gMessages;
void RecordMessage(std::int16_t message) { gMessages.push_back(message); }

template <typename T>
T At(const Bytes& bytes, std::size_t offset) {
    T value{};
    if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

std::string TextAt(const Bytes& bytes, std::size_t offset) {
    return offset < bytes.size() ? std::string(reinterpret_cast<const char*>(bytes.data() + offset)) : "";
}

class OlderPreferences : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-upgrade-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        fs::create_directories(root / "vennar");
        file = root / "vennar" / "Vennar Preferences";
        fs::copy_file(fs::path(VENNAR_TEST_FIXTURES_DIR) / "preferences_version_3_1", file);
        gMessages.clear();
        SetPreferencesMessageHandler(RecordMessage);
    }
    void TearDown() override {
        ClosePreferencesFile(false);
        SetPreferencesMessageHandler(nullptr);
        fs::remove_all(root);
    }
    // Changes the closed file before the program sees it.
    void Edit(const std::function<void()>& change) {
        std::int16_t reference = 0;
        ASSERT_EQ(OpenResourceFileWithRef(0, 0, file.c_str(), kPermissionReadWrite, &reference), kResourceOk);
        change();
        ASSERT_EQ(UpdateResourceFile(reference), kResourceOk);
        CloseResourceFile(reference);
    }
    void SetVersion(std::uint8_t major, std::uint8_t minor) {
        Edit([&] {
            Handle version = LoadResourceFromCurrentFile(MakeFourCharCode("vers"), 128);
            ASSERT_NE(version, kNoHandle);
            DerefHandleAs<std::uint8_t>(version)[0] = major;
            DerefHandleAs<std::uint8_t>(version)[1] = minor;
            MarkResourceChanged(version);
        });
    }
    void Replace(FourCharCode type, std::int16_t id, const Bytes& bytes) {
        Edit([&] {
            Handle old = LoadResourceFromCurrentFile(type, id);
            ASSERT_NE(old, kNoHandle);
            ASSERT_TRUE(ResizeHandle(old, static_cast<std::int32_t>(bytes.size())));
            std::memcpy(DerefHandle(old), bytes.data(), bytes.size());
            MarkResourceChanged(old);
        });
    }
    // Opens and checks the file as start-up does; the file is then current.
    void Open() {
        std::uint8_t isNew = 1, upgraded = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        ASSERT_EQ(CheckPreferencesVersion(&upgraded), 0);
        EXPECT_EQ(isNew, 0);
        EXPECT_EQ(upgraded, 1);
        EXPECT_TRUE(gMessages.empty());
        SetCurrentResourceFile(GetPreferencesFileReference());
    }
    Bytes Read(FourCharCode type, std::int16_t id) {
        Handle handle = LoadResourceFromCurrentFile(type, id);
        if (handle == kNoHandle) return {};
        const auto* bytes = DerefHandleAs<const std::uint8_t>(handle);
        return Bytes(bytes, bytes + GetHandleSize(handle));
    }
    bool Has(FourCharCode type, std::int16_t id) { return LoadResourceFromCurrentFile(type, id) != kNoHandle; }
    fs::path root, file;
};

TEST_F(OlderPreferences, AVersion31FileComesOutInTheCurrentLayouts) {
    Open();
    // The records: fields moved to their new places, the trap settings from the application record.
    const Bytes application = Read(kPreferencesType, kApplicationPreferencesId);
    ASSERT_EQ(application.size(), 512u);
    EXPECT_EQ(At<std::int16_t>(application, 150), 40) << "scrolling speed from 148";
    EXPECT_EQ(At<std::int16_t>(application, 160), 30) << "drag delay from 158";
    const Bytes document = Read(kPreferencesType, kDocumentPreferencesId);
    ASSERT_EQ(document.size(), 512u);
    EXPECT_EQ(At<std::int16_t>(document, 12), 3) << "columns from 70";
    EXPECT_EQ(At<std::int32_t>(document, 228), 0x0000E666) << "overprint limit from the application record";
    EXPECT_EQ(At<std::int32_t>(document, 240), 0x00008000);
    EXPECT_EQ(At<std::uint16_t>(document, 244) & 1, 1) << "trapping method absolute";

    // Font handling: two zero bytes after each id; FHDL 2 goes for a file before 3.2.
    const Bytes fonts = Read(kFontHandling, 1);
    EXPECT_EQ(At<std::uint16_t>(fonts, 0), 2);
    EXPECT_EQ(At<std::uint32_t>(fonts, 2), 3u) << "id 3, then two zero bytes";
    EXPECT_EQ(TextAt(fonts, 6), "Arial");
    EXPECT_EQ(At<std::uint32_t>(fonts, 20), 7u);
    EXPECT_EQ(TextAt(fonts, 24), "Times New Roman");
    EXPECT_FALSE(Has(kFontHandling, 2));

    // Style sheets: STYL 1 becomes STYP 1 and STYT 1; 3.1 styles numbered from 1.
    EXPECT_FALSE(Has(MakeFourCharCode("STYL"), 1));
    const Bytes paragraphs = Read(kParaStyles, 1);
    ASSERT_EQ(paragraphs.size(), 2u * kParaStyleRecordSize);
    EXPECT_EQ(TextAt(paragraphs, 0), "Normal");
    EXPECT_EQ(At<std::uint16_t>(paragraphs, kStyleNumber), 1);
    EXPECT_EQ(At<std::uint16_t>(paragraphs, kStyleKeyCode), 0x31);
    EXPECT_EQ(At<std::uint16_t>(paragraphs, kStyleCharStyle), 1) << "the first takes the character style";
    EXPECT_EQ(At<std::int16_t>(paragraphs, kStyleParaAttributes + 8), -2) << "field N sign-extended";
    EXPECT_EQ(paragraphs[kStyleParaAttributes + 11], 3) << "language";
    EXPECT_EQ(At<std::uint16_t>(paragraphs, kStyleParaAttributes + 44), 7) << "rule style 130 - 123";
    EXPECT_EQ(At<std::uint16_t>(paragraphs, kStyleParaAttributes + 88), 0xFFFF) << "no tab list index";
    EXPECT_EQ(At<std::int16_t>(paragraphs, kStyleOwnCharAttributes), 0) << "style 1 keeps no attributes of its own";
    const std::size_t heading = kParaStyleRecordSize;
    EXPECT_EQ(TextAt(paragraphs, heading), "Heading");
    EXPECT_EQ(At<std::uint16_t>(paragraphs, heading + kStyleNumber), 2) << "numbered by position, not 5";
    EXPECT_EQ(At<std::uint16_t>(paragraphs, heading + kStyleFlags), 0x0200);
    EXPECT_EQ(At<std::uint16_t>(paragraphs, heading + kStyleCharStyle), kOwnCharacterAttributes);
    EXPECT_EQ(At<std::int16_t>(paragraphs, heading + kStyleOwnCharAttributes), 0x4200);
    EXPECT_EQ(paragraphs[heading + kStyleOwnCharAttributes + 42], 2) << "the font script byte";
    EXPECT_EQ(At<std::uint32_t>(paragraphs, heading + kStyleTabList), 0u) << "no handle in a resource";
    const std::int16_t tabId = At<std::int16_t>(paragraphs, heading + kStyleTabResource);
    EXPECT_GE(tabId, 128);
    const Bytes tabs = Read(MakeFourCharCode("PTAB"), tabId);
    ASSERT_EQ(tabs.size(), 16u) << "two tab stops";
    EXPECT_EQ(At<std::int32_t>(tabs, 4), 36 << 16);
    EXPECT_EQ(At<std::int32_t>(tabs, 12), 72 << 16);
    const Bytes characters = Read(kCharStyles, 1);
    ASSERT_EQ(characters.size(), static_cast<std::size_t>(kCharStyleRecordSize));
    EXPECT_EQ(TextAt(characters, 0), "Normal");
    EXPECT_EQ(At<std::uint16_t>(characters, kStyleFlags), kStyleFlagCharacter);
    EXPECT_EQ(At<std::int16_t>(characters, kCharStyleAttributes), 3) << "font";
    EXPECT_EQ(At<std::int32_t>(characters, kCharStyleAttributes + 4), 12 << 16) << "size";
    EXPECT_EQ(At<std::uint16_t>(characters, kCharStyleAttributes + 12), 5) << "colour";
    EXPECT_EQ(At<std::uint16_t>(characters, kCharStyleAttributes + 14), 0x17) << "shade bits 0-1 and 5-7 to 0-1 and 2-4";

    // H&Js: 112-byte records with the name at 48.
    const Bytes hjs = Read(kHJs, 1);
    ASSERT_EQ(hjs.size(), 224u);
    EXPECT_EQ(At<std::uint16_t>(hjs, 0), 1);
    EXPECT_EQ(hjs[3], 0x02);
    EXPECT_EQ(hjs[14], 1) << "automatic hyphenation";
    EXPECT_EQ(TextAt(hjs, 48), "Standard");
    EXPECT_EQ(hjs[112 + 15], 1) << "capitalised words";
    EXPECT_EQ(TextAt(hjs, 112 + 48), "Tight");

    // The exception list of language 0 with 32-bit offsets; a 4-byte one is left alone.
    const Bytes exceptions = Read(kHyph, 100);
    ASSERT_EQ(exceptions.size(), 230u);
    EXPECT_EQ(At<std::uint32_t>(exceptions, 0), 1u);
    EXPECT_EQ(At<std::uint32_t>(exceptions, 4 + 4 * (6 - 5)), 116u) << "the six-letter words follow the header";
    EXPECT_EQ(exceptions[116 + 4 * 7 + 3], 104) << "the group of h, big-endian, past the 104-byte letter table";
    EXPECT_EQ(std::string(exceptions.begin() + 220, exceptions.begin() + 226), "hyphen");
    EXPECT_EQ(Read(kHyph, 200), (Bytes{1, 2, 3, 4}));

    // Obsolete resources go; printer descriptions and window places are the program's.
    EXPECT_FALSE(Has(MakeFourCharCode("PDLN"), 1));
    EXPECT_FALSE(Has(MakeFourCharCode("WLOC"), 1));
    const Bytes description = Read(MakeFourCharCode("LASR"), 1);
    SetCurrentResourceFile(GetProgramResourceFile());
    const Bytes builtIn = Read(MakeFourCharCode("LASR"), 1);
    SetCurrentResourceFile(GetPreferencesFileReference());
    ASSERT_FALSE(builtIn.empty());
    EXPECT_EQ(description, builtIn) << "the old description is replaced by the program's";
    const Bytes version = Read(MakeFourCharCode("vers"), 128);
    EXPECT_EQ(version[0], 4) << "the file now carries this version";
}

TEST_F(OlderPreferences, TheFileVersionDecidesTheFontLinksAndTheNumbering) {
    struct {
        std::uint8_t major, minor;
        bool linksKept;
        std::uint16_t headingNumber;
    } cases[] = {
        {3, 0x20, true, 2},   // 3.2: links kept and relinked, still numbered
        {3, 0x30, true, 5},   // 3.3: the published number stays
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        SetVersion(c.major, c.minor);
        Open();
        SCOPED_TRACE(c.minor);
        const Bytes links = Read(kFontHandling, 2);
        ASSERT_EQ(!links.empty(), c.linksKept);
        // The first link entry is id 7, found at the second FHDL 1 entry; the next is id 3, at the first.
        EXPECT_EQ(At<std::uint16_t>(links, 12), 7);
        EXPECT_EQ(At<std::uint32_t>(links, 14), 20u);
        const std::size_t second = 12 + 14 + std::strlen("TimesNewRomanPS-BoldMT") + 1 +
                                   std::strlen("TimesNewRomanPS-ItalicMT") + 1 + std::strlen("TimesNewRomanPS-BoldItalicMT") + 1;
        EXPECT_EQ(At<std::uint16_t>(links, second), 3);
        EXPECT_EQ(At<std::uint32_t>(links, second + 2), 2u);
        EXPECT_EQ(At<std::uint16_t>(Read(kParaStyles, 1), kParaStyleRecordSize + kStyleNumber), c.headingNumber);
    }
}

TEST_F(OlderPreferences, WhatCannotBeConvertedFallsBackToTheDefaults) {
    // A font list whose second entry runs off the end, an H&J name without its end, and an
    // exception list whose block lies outside the list.
    Bytes fonts = {2, 0, 3, 0, 'A', 0, 'A', 0, 7, 0, 'T', 'i'};
    Replace(kFontHandling, 1, fonts);
    Replace(kHJs, 1, Bytes(50, 'x'));
    Bytes exceptions(60, 0);
    exceptions[0] = 1;
    exceptions[4] = 200;
    Edit([&] {
        Handle added = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(exceptions.data(), &added, 60), 0);
        AddResource(added, kHyph, 105, "");
        ASSERT_EQ(GetResourceError(), kResourceOk);
    });
    Open();
    // The program's tables stand in: its style sheets "Normal", its H&J "Standard", its font lists.
    EXPECT_FALSE(Has(MakeFourCharCode("STYL"), 1));
    const Bytes programFonts = Read(kFontHandling, 1);
    ASSERT_GE(programFonts.size(), 11u);
    EXPECT_EQ(At<std::uint16_t>(programFonts, 0), 1) << "one font, not the two of the damaged list";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(programFonts.data()) + 6), "Arial");
    EXPECT_TRUE(Has(kFontHandling, 2));
    const Bytes paragraphs = Read(kParaStyles, 1), characters = Read(kCharStyles, 1), hjs = Read(kHJs, 1);
    ASSERT_EQ(paragraphs.size(), 244u) << "the program's defaults are installed";
    EXPECT_STREQ(reinterpret_cast<const char*>(paragraphs.data()), "Normal");
    ASSERT_EQ(characters.size(), 140u);
    EXPECT_STREQ(reinterpret_cast<const char*>(characters.data()), "Normal");
    ASSERT_EQ(hjs.size(), 112u) << "the program's H&Js";
    EXPECT_STREQ(reinterpret_cast<const char*>(hjs.data() + 48), "Standard");
    // Every exception list is emptied when one cannot be converted.
    EXPECT_EQ(Read(kHyph, 100), Bytes(116, 0));
    EXPECT_EQ(Read(kHyph, 105), Bytes(116, 0));
}

}  // namespace

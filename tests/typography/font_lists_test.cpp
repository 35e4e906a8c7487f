// The font name and face lists: the installed lists over a font folder of
// their own, the program's default lists, and lists that do not read whole.
#include "typography/font_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "tests/program_resources.h"
#include "tests/typography/font_fixture.h"
#include "typography/font_info.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes HandleBytes(Handle h) {
    const auto* p = DerefHandleAs<const std::uint8_t>(h);
    return Bytes(p, p + GetHandleSize(h));
}

Handle HandleOf(const Bytes& bytes) {
    Handle h = kNoHandle;
    EXPECT_EQ(CopyBytesToNewHandle(bytes.data(), &h, static_cast<std::int32_t>(bytes.size())), 0);
    return h;
}

void AppendText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

class InstalledFontLists : public font_fixture::FontFolderTest {};

TEST_F(InstalledFontLists, FaceCodesFollowTheFacesThatServeEachStyle) {
    ASSERT_EQ(BuildInstalledFontList(), 0);
    const struct {
        std::int16_t number;
        const char* family;
        std::uint8_t codes[4];
        const char* names[4];  // plain, bold, italic, bold italic
        bool linked;
    } cases[] = {
        {font_fixture::kSingleFace, "D050000L", {1, 1, 1, 1}, {"D050000L", "", "", ""}, false},
        {font_fixture::kPlainAndBold, "DejaVu Serif", {1, 2, 1, 2}, {"DejaVuSerif", "DejaVuSerif-Bold", "", ""}, true},
        {font_fixture::kFourFaces, "Nimbus Sans", {1, 2, 3, 4},
         {"NimbusSans-Regular", "NimbusSans-Bold", "NimbusSans-Italic", "NimbusSans-BoldItalic"}, false},
    };
    EXPECT_EQ(GetFontListCount(GetInstalledFontNameList()), 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        FontNameEntry entry;
        FontFaceRecord record;
        ASSERT_TRUE(FindFontEntry(GetInstalledFontNameList(), GetInstalledFontFaceList(), c.number, &entry, &record));
        EXPECT_STREQ(entry.familyName, c.family);
        EXPECT_EQ(Bytes(record.faceCodes, record.faceCodes + 4), Bytes(c.codes, c.codes + 4));
        EXPECT_STREQ(entry.postScriptName, c.names[0]);
        for (int i = 0; i < 3; ++i) EXPECT_STREQ(record.faceNames[i], c.names[i + 1]) << "style " << i + 1;
        // Every face named is one the font configuration lists for the family.
        const std::set<std::string> listed = FcPostScriptNames(c.family);
        for (const char* name : c.names)
            if (*name) {
                EXPECT_TRUE(listed.count(name)) << name;
            }
        const FontInfoRecord* info = GetFontInfoRecord(c.number);
        ASSERT_NE(info, nullptr);
        const std::uint16_t flags = info->flags;
        EXPECT_EQ((flags & kFontInfoLinkedFamily) != 0, c.linked);
    }
}

TEST_F(InstalledFontLists, BaseFontsNotInstalledGetTheirStandInNumbers) {
    FindBaseFontNumbers();
    EXPECT_EQ(GetSymbolFontNumber(), static_cast<std::int16_t>(65535));
    EXPECT_EQ(GetDingbatFontNumber(), 0);
    EXPECT_EQ(GetCourierFontNumber(), static_cast<std::int16_t>(65534));
}

class FontListFormat : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    }
};

TEST_F(FontListFormat, TheProgramsDefaultListsHoldArialByteForByte) {
    Bytes names = {1, 0, 1, 0, 0, 0};
    AppendText(names, "Arial");
    AppendText(names, "ArialMT");
    Bytes faces(12, 0);
    faces.insert(faces.end(), {1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4});
    AppendText(faces, "Arial-BoldMT");
    AppendText(faces, "Arial-ItalicMT");
    AppendText(faces, "Arial-BoldItalicMT");
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    Handle fhdl1 = LoadResourceFromCurrentFile(MakeFourCharCode("FHDL"), 1);
    Handle fhdl2 = LoadResourceFromCurrentFile(MakeFourCharCode("FHDL"), 2);
    SetCurrentResourceFile(current);
    ASSERT_NE(fhdl1, kNoHandle);
    ASSERT_NE(fhdl2, kNoHandle);
    EXPECT_EQ(HandleBytes(fhdl1), names);
    EXPECT_EQ(HandleBytes(fhdl2), faces);
    EXPECT_EQ(ValidateFontLists(fhdl1, fhdl2), 0);
}

TEST_F(FontListFormat, AppendedEntriesReadBackAndOlderListsGetDefaultCodes) {
    Handle names = NewFontNameList();
    Handle faces = NewFontFaceList();
    FontNameEntry entry;
    entry.id = -2;
    entry.scriptCode = 0;
    std::strcpy(entry.familyName, "Gone");
    std::strcpy(entry.postScriptName, "Gone-Roman");
    FontFaceRecord record;
    const std::uint8_t codes[4] = {1, 2, 1, 2};
    std::memcpy(record.faceCodes, codes, 4);
    std::strcpy(record.faceNames[0], "Gone-Bold");
    ASSERT_EQ(AppendFontFaceEntry(names, faces, entry, record), 0);
    FontNameEntry unnamed;
    unnamed.id = 5;
    FontFaceRecord empty;
    ASSERT_EQ(AppendFontFaceEntry(names, faces, unnamed, empty), 0);
    SetFontListCount(names, 2);
    EXPECT_EQ(GetHandleSize(names), 2 + (4 + 5 + 11) + (4 + 1 + 1));
    EXPECT_EQ(ValidateFontLists(names, faces), 0);
    FontNameEntry read;
    FontFaceRecord readRecord;
    ASSERT_TRUE(FindFontEntry(names, faces, -2, &read, &readRecord));
    EXPECT_STREQ(readRecord.faceNames[0], "Gone-Bold");
    EXPECT_EQ(readRecord.entryOffset, 2u);
    // The same names without face records: codes 1,1,1,1 with a plain name, 0,0,0,0 without.
    ASSERT_TRUE(FindFontEntry(names, kNoHandle, -2, &read, &readRecord));
    EXPECT_EQ(Bytes(readRecord.faceCodes, readRecord.faceCodes + 4), Bytes({1, 1, 1, 1}));
    EXPECT_STREQ(readRecord.faceNames[0], "");
    ASSERT_TRUE(FindFontEntry(names, kNoHandle, 5, &read, &readRecord));
    EXPECT_EQ(Bytes(readRecord.faceCodes, readRecord.faceCodes + 4), Bytes({0, 0, 0, 0}));
    FreeHandle(names);
    FreeHandle(faces);
}

// Names that do not end inside the list, or that a 256-byte buffer cannot
// hold, and face records whose link leads outside the name list are
// refused, and the reader's offset stays where it was.
TEST_F(FontListFormat, ListsThatDoNotReadWholeAreRefused) {
    const std::string longest(255, 'n'), tooLong(256, 'n');
    auto nameList = [](std::initializer_list<std::string> texts, bool terminate) {
        Bytes out = {1, 0, 3, 0, 0, 0};
        for (const std::string& t : texts) {
            out.insert(out.end(), t.begin(), t.end());
            out.push_back(0);
        }
        if (!terminate) out.pop_back();
        return out;
    };
    const struct {
        const char* what;
        Bytes names;
        bool readable;
    } cases[] = {
        {"a plain name of 255 characters", nameList({"Family", longest}, true), true},
        {"a family name of 256 characters", nameList({tooLong, "PS"}, true), false},
        {"a plain name of 256 characters", nameList({"Family", tooLong}, true), false},
        {"a last name without its end", nameList({"Family", "PS"}, false), false},
        {"an entry cut after its id", {1, 0, 3, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Handle names = HandleOf(c.names);
        FontNameEntry entry;
        std::int32_t offset = 2;
        EXPECT_EQ(ReadFontEntry(names, &entry, &offset) == 0, c.readable);
        if (!c.readable) {
            EXPECT_EQ(offset, 2);
        }
        EXPECT_EQ(ValidateFontLists(names, kNoHandle) == 0, c.readable);
        FreeHandle(names);
    }
    // Face records: a link beyond the name list, a name running off the end,
    // an id that is not the entry's.
    Handle names = HandleOf(nameList({"Family", "PS"}, true));
    auto faceList = [](std::uint32_t link, std::int16_t id, bool terminate) {
        Bytes out(12, 0);
        out.push_back(static_cast<std::uint8_t>(id));
        out.push_back(static_cast<std::uint8_t>(id >> 8));
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(link >> (8 * i)));
        out.insert(out.end(), {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 'x'});
        if (terminate) out.push_back(0);
        return out;
    };
    const struct {
        const char* what;
        Bytes faces;
        bool readable;
    } faceCases[] = {
        {"a whole record", faceList(2, 3, true), true},
        {"a link past the name list", faceList(0x7FFFFFF0, 3, true), false},
        {"a link into the middle of an entry", faceList(9, 3, true), false},
        {"a last name without its end", faceList(2, 3, false), false},
        {"another id than the entry's", faceList(2, 4, true), false},
    };
    for (const auto& c : faceCases) {
        SCOPED_TRACE(c.what);
        Handle faces = HandleOf(c.faces);
        EXPECT_EQ(ValidateFontLists(names, faces) == 0, c.readable);
        FreeHandle(faces);
    }
    FreeHandle(names);
}

}  // namespace

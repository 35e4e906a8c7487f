#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/file_manager.h"
#include "ui/file_dialogs.h"

namespace {

TEST(FileTypeLists, EntriesFromTheirStrings) {
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        const char* type;
        const char* suffix;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {"Plain Text;TEXT;txt", true, "Plain Text", "TEXT", "txt", 0},
        {"Rich Text Format;RTF ;.rtf;0x36", true, "Rich Text Format", "RTF ", "rtf", 0x36},
        {"Word processor;TXT;doc;7", true, "Word processor", "TXT ", "doc", 7},
        {"No suffix;LIBR;", true, "No suffix", "LIBR", "", 0},
        {"Too few;TEXT", false, "", "", "", 0},
        {";TEXT;txt", false, "", "", "", 0},
        {"Long type;TOOLONG;txt", false, "", "", "", 0},
        {"Bad flags;TEXT;txt;abc", false, "", "", "", 0},
        {"Bad suffix;TEXT;t/x", false, "", "", "", 0},
        {"A name much longer than thirty bytes;TEXT;txt", false, "", "", "", 0},
    };
    for (const Case& c : cases) {
        std::string name, suffix;
        FourCharCode type = 0;
        std::uint32_t flags = 99;
        ASSERT_EQ(ParseFileTypeEntry(c.text, &name, &type, &suffix, &flags), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(FourCharCodeToString(type), c.type) << c.text;
        EXPECT_EQ(suffix, c.suffix) << c.text;
        EXPECT_EQ(flags, c.flags) << c.text;
    }
}

TEST(FileTypeLists, ListFieldsFiltersAndRegistration) {
    FileTypeList list;
    AddFileTypeEntries(&list, {"Plain Text;TEXT;txt", "broken", "Rich Text;RTF ;rtf;0x36"});
    ASSERT_EQ(list.Count(), 2);
    const FileTypeFilterEntry* rtf = list.Entries()[1];
    EXPECT_EQ(list.Entries()[2], nullptr);
    EXPECT_STREQ(rtf->name, "Rich Text");
    EXPECT_EQ(rtf->mainType, MakeFourCharCode("RTF "));
    EXPECT_EQ(rtf->moduleIndex, -1);
    EXPECT_EQ(rtf->flags, 0x36u);
    EXPECT_EQ(rtf->furtherTypeCount, 0);

    EXPECT_EQ(RegisterFileTypeExtension(&list, MakeFourCharCode("TEXT"), "asc"), 1);
    EXPECT_EQ(RegisterFileTypeExtension(&list, MakeFourCharCode("RTF "), "ASC"), -1);
    EXPECT_EQ(RegisterFileTypeExtension(nullptr, MakeFourCharCode("TEXT"), "asc"), 0);

    const auto filters = BuildFileFilters(&list, "All Text Files");
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[0].description, "Plain Text (*.txt;*.asc)");
    EXPECT_EQ(filters[0].patterns, "*.txt;*.asc");
    EXPECT_EQ(filters[2].patterns, "*.txt;*.asc;*.rtf");

    std::int32_t index = 0, further = 0;
    EXPECT_TRUE(FindFilterEntryByType(&list, MakeFourCharCode("RTF "), &index, &further));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(FindFileTypeInList(&list, MakeFourCharCode("PICT")));
}

TEST(FileDialogReplies, PathTypeFromTheSuffixAndTheFolder) {
    InitFileManager();
    FileTypeList list;
    AddFileTypeEntries(&list, {"Plain Text;TEXT;txt", "Rich Text;RTF ;rtf"});
    FileDialogReply reply;
    ASSERT_TRUE(FillFileDialogReply(&reply, "/tmp/letters/Note.RTF", &list));
    EXPECT_EQ(reply.good, 1);
    EXPECT_EQ(reply.fileType, MakeFourCharCode("RTF "));
    EXPECT_STREQ(reply.path, "/tmp/letters/Note.RTF");
    std::string folder;
    ASSERT_TRUE(GetNodePath(reply.folder, folder));
    EXPECT_EQ(folder, "/tmp/letters");

    // The remembered type wins once.
    SetRememberedFileType(MakeFourCharCode("TEXT"));
    PlatformFlags() |= kPlatformFlagRememberedType;
    ASSERT_TRUE(FillFileDialogReply(&reply, "/tmp/a.rtf", &list));
    EXPECT_EQ(reply.fileType, MakeFourCharCode("TEXT"));
    ASSERT_TRUE(FillFileDialogReply(&reply, "/tmp/a.rtf", &list));
    EXPECT_EQ(reply.fileType, MakeFourCharCode("RTF "));

    const std::string tooLong(300, 'x');
    EXPECT_FALSE(FillFileDialogReply(&reply, ("/" + tooLong).c_str(), &list));
    EXPECT_EQ(reply.good, 0);
}

TEST(FileDialogReplies, AutoSaveNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"report.v2.txt", "report.v2.ASV"},
        {"noext", "noext.ASV"},
        {".hidden", ".hidden.ASV"},
        {"/home/u/my.folder/plain", "/home/u/my.folder/plain.ASV"},
    };
    for (const auto& [in, out] : cases) {
        char buffer[64];
        MakeAutoSaveFileName(in, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, out) << in;
    }
}

}  // namespace

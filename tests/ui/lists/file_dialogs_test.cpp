#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "system/window/input.h"
#include "tests/ui/lists/framework_fixture.h"
#include "ui/file_dialogs.h"
#include "ui/plain_dialogs.h"

namespace {

// A type written with fewer than four characters ends in zero bytes.
FourCharCode TypeOf(const char* text) {
    char code[5] = {};
    std::strncpy(code, text, 4);
    return MakeFourCharCode(code);
}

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
        {"Rich Text Format;RTF ;.rtf;54", true, "Rich Text Format", "RTF ", "rtf", 54},
        // The type is upper case; the number is decimal.
        {"Tagged;vtg;vtg;010", true, "Tagged", "VTG", "vtg", 10},
        {"Hex flags;TEXT;txt;0x36", false, "", "", "", 0},
        {"Negative;TEXT;txt;-1", false, "", "", "", 0},
        // Names up to 31 characters, suffixes up to four.
        {"A name of thirty-one characters;TEXT;txt", true, "A name of thirty-one characters", "TEXT", "txt", 0},
        {"A name of thirty-two characters.;TEXT;txt", false, "", "", "", 0},
        {"Four;JPEG;jpeg", true, "Four", "JPEG", "jpeg", 0},
        {"Five;TEXT;jpegs", false, "", "", "", 0},
        {"Word processor;TXT;doc;7", true, "Word processor", "TXT", "doc", 7},  // "TXT\0"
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
        EXPECT_EQ(type, TypeOf(c.type)) << c.text;
        EXPECT_EQ(suffix, c.suffix) << c.text;
        EXPECT_EQ(flags, c.flags) << c.text;
    }
}

// A string list from a resource file may claim up to 32767 strings; the
// list is built from those that are there.
TEST(FileTypeLists, AListClaimingTheMostStringsIsBuiltFromThoseThere) {
    InitFileManager();
    char path[] = "/tmp/vennar-type-list-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    unlink(path);
    ASSERT_EQ(CreateResourceFileByName(path), kResourceOk);
    std::int16_t reference = 0;
    ASSERT_EQ(OpenResourceFileWithRef(0, 0, path, kPermissionReadWrite, &reference), kResourceOk);
    const char list[] = "\xFF\x7F" "Plain Text;TEXT;txt\0" "Rich Text;RTF ;rtf";
    Handle handle = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(list, &handle, sizeof list), 0);
    AddResource(handle, kStringListType, 30500, "");
    ASSERT_EQ(GetResourceError(), kResourceOk);
    const std::unique_ptr<FileTypeList> types = BuildFileTypeList(30500);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->Count(), 2);
    CloseResourceFile(reference);
    unlink(path);
}

// File-type entries and dialog replies are packed records: a check takes its
// values by reference, so their wider members are copied out first (T{...}).
TEST(FileTypeLists, ListFieldsFiltersAndRegistration) {
    FileTypeList list;
    AddFileTypeEntries(&list, {"Plain Text;TEXT;txt", "broken", "Rich Text;RTF ;rtf;54"});
    ASSERT_EQ(list.Count(), 2);
    const FileTypeFilterEntry* rtf = list.Entries()[1];
    EXPECT_EQ(list.Entries()[2], nullptr);
    EXPECT_STREQ(rtf->name, "Rich Text");
    EXPECT_EQ(rtf->mainType, MakeFourCharCode("RTF "));
    EXPECT_EQ(rtf->moduleIndex, -1);
    EXPECT_EQ(std::uint32_t{rtf->flags}, 54u);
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
    EXPECT_EQ(FourCharCode{reply.fileType}, MakeFourCharCode("RTF "));
    EXPECT_STREQ(reply.path, "/tmp/letters/Note.RTF");
    std::string folder;
    ASSERT_TRUE(GetNodePath(reply.folder, folder));
    EXPECT_EQ(folder, "/tmp/letters");

    // The remembered type wins once.
    SetRememberedFileType(MakeFourCharCode("TEXT"));
    PlatformFlags() |= kPlatformFlagRememberedType;
    ASSERT_TRUE(FillFileDialogReply(&reply, "/tmp/a.rtf", &list));
    EXPECT_EQ(FourCharCode{reply.fileType}, MakeFourCharCode("TEXT"));
    ASSERT_TRUE(FillFileDialogReply(&reply, "/tmp/a.rtf", &list));
    EXPECT_EQ(FourCharCode{reply.fileType}, MakeFourCharCode("RTF "));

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

// A hook that hands the type pop-up's changes to the framework.
int gTypeChanges = 0;
intptr_t SuffixHook(sys::WindowHandle, std::uint32_t message, sys::WParam, sys::LParam lParam) {
    if (message == sys::kMessageInitDialog) return 1;
    if (message != sys::kMessageNotify) return 0;
    const auto* notify = reinterpret_cast<const sys::FileDialogNotify*>(lParam);
    if (notify->header.code == sys::kFileNotifyTypeChange) {
        ++gTypeChanges;
        SetDefaultExtFromFilter(notify);
    }
    return 1;
}

class FileDialogRunTest : public ListsFrameworkTest {};

// The Save dialog with the program's Open page: choosing the second type in
// the pop-up makes its suffix the one a bare name gets, and the reply takes
// the type from it.
TEST_F(FileDialogRunTest, TheChosenTypeGivesTheNameItsSuffix) {
    sys::DialogTemplate page;
    ASSERT_TRUE(ReadDialogTemplate(kOpenDialogTemplate, &page));
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_EQ(page.items[0].id, static_cast<std::uint32_t>(kOpenDialogVersionItem));
    EXPECT_FALSE(ReadDialogTemplate(9999, &page));

    FileTypeList list;
    AddFileTypeEntries(&list, {"Document;ZVD;zvd", "Template;ZVT;zvt"});
    char pattern[] = "/tmp/vennar_save_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    gTypeChanges = 0;
    sys::InjectKeyStroke(sys::kKeyTab);     // to the type pop-up
    sys::InjectKeyStroke(sys::kKeyDown);    // Template
    sys::InjectKeyStroke(sys::kKeyTab, 1);  // back to the name
    sys::InjectKeyStroke(sys::kKeyReturn);
    FileDialogReply reply{};
    ASSERT_TRUE(RunSaveFileDialog(0, sys::kFileNoChangeDir, "Save As", &list, SuffixHook, &page, &reply, nullptr,
                                  (folder + "/report").c_str()));
    EXPECT_EQ(gTypeChanges, 1);
    EXPECT_EQ(std::string(reply.path), folder + "/report.zvt");
    EXPECT_EQ(FourCharCode{reply.fileType}, MakeFourCharCode("ZVT\0"));  // as the file layer names it
    rmdir(folder.c_str());
}

}  // namespace

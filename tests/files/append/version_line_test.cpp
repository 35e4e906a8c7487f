// The Open dialogs' version line for small stored files: the names of the
// format and creator versions by table, books, module kinds, and files
// that show nothing.
#include <gtest/gtest.h>

#include <string>

#include "append_fixtures.h"
#include "files/file_kinds.h"
#include "files/open_dialog_version.h"
#include "ui/application_preferences.h"

namespace {

using namespace append_fixtures;

class VersionLineTest : public SourceFileTest {
protected:
    void SetUp() override {
        SourceFileTest::SetUp();
        ResetFileKinds();
        NameFixedFileKinds();
    }
    void TearDown() override {
        ResetFileKinds();
        SourceFileTest::TearDown();
    }
};

// A stored file whose header names its creator version.
Bytes WithCreator(bool big, std::uint16_t version, std::uint16_t creator, const char* type = "VPR3") {
    Layout l(big, 4);
    Bytes header(HeaderSize(version, big), 0);
    l.Set16(header, version >= 64 ? 110 : 146, creator);
    l.Block();
    return l.File(version, header, type);
}

Bytes Book(bool big, std::uint16_t version) {
    Layout l(big, 4);
    Bytes file = l.File(version, Bytes(52, 0));
    file[12] = 'B';
    file[13] = 'K';
    return file;
}

TEST_F(VersionLineTest, TheLineNamesTheFormatAndAnOlderCreator) {
    const struct {
        const char* name;
        Bytes file;
        const char* fileName;
        FourCharCode type;
        std::string line;
    } cases[] = {
        {"current, created by the same version", WithCreator(false, 65, 10), "a.zvd", kKindDocument,
         "Document Version: 4.0"},
        {"older creator", WithCreator(false, 63, 5), "b.zvd", kKindDocument, "Document Version: 3.3 Created: 3.1B"},
        {"template of version 64", WithCreator(false, 64, 10), "c.zvt", kKindTemplate, "Template Version: 4.0B"},
        {"the other platform's", WithCreator(true, 56, 3), "d.zvd", kKindDocument,
         "Document Version: 3.1G (MacOS) Created: 2.1"},
        {"creator out of the tables", WithCreator(false, 65, 11), "e.zvd", kKindDocument,
         "Document Version: 4.0 Created: Unknown!"},
        {"too new: the format only", WithCreator(false, 66, 10), "f.zvd", kKindDocument, "Document Version: Unknown!"},
        {"book", Book(false, 11), "g.zvb", kKindBook, "Book Version: 4.0"},
        {"the other platform's book", Book(true, 11), "h.zvb", kKindBook, "Book Version: 4.0 (MacOS)"},
        // The book table has one entry: later versions are not in it.
        {"book of a later version", Book(false, 12), "i.zvb", kKindBook, "Book Version: Unknown!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.file, c.fileName);
        EXPECT_EQ(BuildVersionLine(c.type, path.c_str()), c.line);
    }
}

// The early-access variant (accepted by the preferences) is named one
// version lower for an "MM" format of 58 and a creator of 6, and is marked.
TEST_F(VersionLineTest, TheVariantIsMarkedAndNamedOneLower) {
    Handle preferences = AllocateHandleClear(512);
    DerefHandleAs<std::uint8_t>(preferences)[175] = 0x40;
    const Handle saved = GetApplicationPreferencesHandle();
    SetApplicationPreferencesHandle(preferences);
    const struct {
        Bytes file;
        std::string line;
    } cases[] = {
        {WithCreator(false, 58, 6, "VPRa"), "Document Version: 3.1B (EA) Created: 3.2"},
        {WithCreator(true, 58, 6, "VPRa"), "Document Version: 3.1 (EA) (MacOS)"},
        {WithCreator(true, 58, 3, "VPR3"), "Document Version: 3.2B (MacOS) Created: 2.1"},
        {WithCreator(true, 64, 3, "VPR3"), "Document Version: 4.0B (MacOS) Created: 2.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(BuildVersionLine(kKindDocument, Write(c.file, "v.zvd").c_str()), c.line);
    }
    SetApplicationPreferencesHandle(saved);
    FreeHandle(preferences);
}

TEST_F(VersionLineTest, AModulesKindShowsItsNameAloneAndBadFilesNothing) {
    const FourCharCode widget = MakeFourCharCode("WDGT");
    ASSERT_EQ(AddFileKind(widget, MakeFourCharCode("WIDG"), "Widget Files"), 5);
    const std::string module = Write(WithCreator(false, 65, 10), "w.wdg");
    EXPECT_EQ(BuildVersionLine(widget, module.c_str()), "Widget Files");

    Bytes bad = WithCreator(false, 65, 10);
    for (int i = 8; i < 12; i++) bad[static_cast<std::size_t>(i)] = 0xFF;  // a version pair of -1
    EXPECT_EQ(BuildVersionLine(kKindDocument, Write(bad, "bad.zvd").c_str()), "");
    EXPECT_EQ(BuildVersionLine(kKindDocument, (folder_ + "/missing.zvd").c_str()), "");
    EXPECT_EQ(BuildVersionLine(0, module.c_str()), "") << "no type, nothing read";
}

}  // namespace

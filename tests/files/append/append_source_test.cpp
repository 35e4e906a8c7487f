// The Append source reader on small stored files: the sections before the
// font lists are walked past by format version, the source's own link
// width is used and given back, and damaged or refused files close the
// source again.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <string>

#include "append_fixtures.h"
#include "files/append/append_source.h"
#include "files/document/document_file.h"
#include "model/block_stream.h"
#include "model/document.h"
#include "model/scratch_file.h"
#include "platform/memory.h"
#include "tests/program_resources.h"


namespace {

using namespace append_fixtures;

std::string NextBlock() {
    Handle block = kNoHandle;
    if (ReadBlockStreamHandle(kDocumentStream, &block) != 0 || block == kNoHandle) return "(none)";
    std::string text(DerefHandleAs<char>(block), static_cast<std::size_t>(GetHandleSize(block)));
    FreeHandle(block);
    return text;
}

// Versions below 64 keep one print block after the platform record, 64 and
// later two; each source is read with its own link width (its flag word in
// its own byte order) while a current document of 2-byte links waits,
// whose width applies again afterwards.
TEST_F(SourceFileTest, TheSourceIsPositionedAtItsColoursWithItsOwnLinks) {
    DocumentRecord current{};
    DocumentRecord* savedDocument = CurrentDocument;
    const std::int16_t savedSlot = CurrentDocumentSlot;
    CurrentDocument = &current;
    CurrentDocumentSlot = 0;
    GetDocumentBlockState(0)->linkWidth = 2;
    struct Case {
        std::uint16_t version;
        int width;
        bool big;
    } cases[] = {{63, 2, false}, {63, 4, false}, {64, 4, false}, {64, 2, false}, {65, 4, false},
                 {56, 4, true},  {58, 4, true},  {63, 2, true},  {64, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << ", links " << c.width << (c.big ? ", MM" : ""));
        const std::string path = Write(SourceFile(c.big, c.width, c.version), "source.zvd");
        HeaderSummary prefix{};
        Handle fonts1 = kNoHandle, fonts2 = kNoHandle;
        ASSERT_EQ(OpenAppendSource(path.c_str(), &prefix, &fonts1, &fonts2), 0);
        EXPECT_EQ(prefix.formatVersion, c.version);
        EXPECT_EQ(DocumentLinkWidth, c.width);
        EXPECT_EQ(NextBlock(), "MARK");
        EXPECT_NE(fonts1, kNoHandle);
        EXPECT_NE(fonts2, kNoHandle);
        if (fonts1) FreeHandle(fonts1);
        if (fonts2) FreeHandle(fonts2);
        EXPECT_EQ(CloseAppendSource(), 0);
        EXPECT_EQ(DocumentLinkWidth, 2) << "the current document's width again";
        EXPECT_EQ(CurrentDocumentFile, 0);
    }
    CurrentDocument = savedDocument;
    CurrentDocumentSlot = savedSlot;
}

// Cut or refused sources give their errors and leave no source open.
TEST_F(SourceFileTest, DamagedAndRefusedSourcesCloseAgain) {
    Bytes cut = SourceFile(false, 4, 65);
    cut.resize(512 + 40);  // inside the print-setup block
    Bytes wrongType = SourceFile(false, 4, 65, nullptr, "TEXT");
    Bytes badPair = SourceFile(false, 4, 65);
    std::memset(&badPair[8], 0xFF, 4);  // a version pair of -1
    const struct {
        const char* name;
        Bytes file;
        bool quiet;
        std::int16_t result;
    } cases[] = {
        {"cut", cut, false, -39},
        {"not a document", wrongType, false, kErrorCannotOpenVersion},
        {"bad version pair", badPair, false, kErrorBadFileFormat},
        {"other byte order, read quietly", SourceFile(true, 4, 65), true, kErrorForeignLibrary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.file, "bad.zvd");
        QuietDocumentRead = c.quiet;
        Handle fonts1 = kNoHandle, fonts2 = kNoHandle;
        const std::int16_t result = OpenAppendSource(path.c_str(), nullptr, &fonts1, &fonts2);
        QuietDocumentRead = false;
        if (c.result == -39) EXPECT_NE(result, 0);
        else EXPECT_EQ(result, c.result);
        EXPECT_EQ(fonts1, kNoHandle);
        EXPECT_EQ(CurrentDocumentFile, 0);
        EXPECT_EQ(DocumentByteOrder, kByteOrderIntel);
    }
}

}  // namespace

// Append requests: choosing a source and loading its tables, with the
// refusals of books, other versions and missing kinds, modules that supply
// the tables, and the road of a definition dialog's own request.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "append_fixtures.h"
#include "files/append/append_request.h"
#include "files/document/document_header.h"
#include "model/block_stream.h"
#include "tests/callback_subscriber.h"
#include "ui/pending_error.h"

namespace {

using namespace append_fixtures;

std::string ChosenPath;
bool ChoosePath(const char*, FileDialogReply* reply) {
    if (ChosenPath.empty()) return false;
    std::memset(reply, 0, sizeof *reply);
    reply->good = 1;
    std::strncpy(reply->path, ChosenPath.c_str(), sizeof reply->path - 1);
    reply->fileType = MakeFourCharCode("ZVD\0");
    return true;
}

std::int32_t Size(Handle h) { return h == kNoHandle ? -1 : GetHandleSize(h); }

class AppendRequestTest : public SourceFileTest {
protected:
    void SetUp() override {
        SourceFileTest::SetUp();
        SetAppendFileChooser(&ChoosePath);
    }
    void TearDown() override {
        SetAppendFileChooser(nullptr);
        ChosenPath.clear();
        SourceFileTest::TearDown();
    }
    std::int16_t Load(const Bytes& file, AppendKind kind, AppendTableSet* set, bool* supplied = nullptr) {
        ChosenPath = Write(file, "source.zvd");
        bool ignored = false;
        return LoadAppendSource(set, kind, supplied ? supplied : &ignored);
    }
};

TEST_F(AppendRequestTest, ACurrentSourceBringsEveryTable) {
    AppendTableSet set;
    ASSERT_EQ(Load(SourceFile(false, 4, 65, &CurrentTables), kAppendAllKinds, &set), 0);
    const SourceTableBlocks& t = CurrentBlocks();
    EXPECT_EQ(Size(set.paraStyles), static_cast<std::int32_t>(t.para.size()));
    EXPECT_EQ(Size(set.charStyles), static_cast<std::int32_t>(t.chars.size()));
    EXPECT_EQ(Size(set.hjs), static_cast<std::int32_t>(t.hjs.size()));
    EXPECT_EQ(Size(set.dashes), static_cast<std::int32_t>(t.dashes.size()));
    EXPECT_EQ(Size(set.lists), static_cast<std::int32_t>(t.lists.size()));
    EXPECT_NE(set.fontList1, kNoHandle);
    EXPECT_EQ(CurrentDocumentFile, 0) << "the source is closed again";
    FreeTableSet(&set, false);
}

// Before version 64 there are no dashes & stripes or lists: a request for
// every kind goes without them, one for either alone is told so.
TEST_F(AppendRequestTest, AnOlderSourceHasNoDashesOrLists) {
    const Bytes older = SourceFile(false, 2, 63, &OlderTables);
    AppendTableSet all;
    ASSERT_EQ(Load(older, kAppendAllKinds, &all), 0);
    EXPECT_EQ(all.dashes, kNoHandle);
    EXPECT_EQ(all.lists, kNoHandle);
    FreeTableSet(&all, false);
    const struct {
        AppendKind kind;
        const char* message;
    } cases[] = {{kAppendLists, "This document does not contain any Lists."},
                 {kAppendDashes, "This document does not contain any Dashes & Stripes."}};
    for (const auto& c : cases) {
        AppendTableSet set;
        EXPECT_EQ(Load(older, c.kind, &set), 103);
        EXPECT_STREQ(GetErrorMessageText(103), c.message);
        EXPECT_EQ(set.fontList1, kNoHandle) << "nothing kept";
    }
}

TEST_F(AppendRequestTest, SourcesAppendCannotTakeAreRefused) {
    Bytes book = SourceFile(false, 4, 65, &CurrentTables);
    book[12] = 'B';
    book[13] = 'K';
    Bytes cut = SourceFile(false, 4, 65, &CurrentTables);
    cut.resize(cut.size() - 256);  // the last block, with the lists
    const struct {
        const char* name;
        Bytes file;
        std::int16_t result;
    } cases[] = {
        {"book", book, 170},
        {"not a document", SourceFile(false, 4, 65, nullptr, "TEXT"), 170},
        {"other byte order", SourceFile(true, 4, 65, &CurrentTables), kErrorForeignLibrary},
        {"cut short", cut, -39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppendTableSet set;
        const std::int16_t result = Load(c.file, kAppendAllKinds, &set);
        if (c.result == -39) EXPECT_LT(result, 0);
        else EXPECT_EQ(result, c.result);
        for (Handle h : {set.fontList1, set.fontList2, set.paraStyles, set.charStyles, set.hjs, set.dashes, set.lists})
            EXPECT_EQ(h, kNoHandle);
        EXPECT_EQ(CurrentDocumentFile, 0);
        EXPECT_FALSE(QuietDocumentRead);
    }
    AppendTableSet set;
    ChosenPath.clear();
    bool supplied = true;
    EXPECT_EQ(LoadAppendSource(&set, kAppendAllKinds, &supplied), 1) << "no file chosen";
}

// A module that takes the file hands its tables over through the callback
// it names; tables that are not whole records are refused.
std::uint32_t AnswerId = 0;
std::int32_t ModuleParaSize = 244;
std::uint32_t TakeFile(void* record) {
    auto* query = static_cast<AppendSourceQuery*>(record);
    query->taken = 1;
    query->answerCallback = AnswerId;
    return 0;
}
std::uint32_t GiveTables(void* record) {
    auto* answer = static_cast<AppendSourceAnswer*>(record);
    answer->paraStyles = AllocateHandleClear(ModuleParaSize);
    answer->charStyles = AllocateHandleClear(140);
    return 0;
}

TEST_F(AppendRequestTest, AModuleSuppliesWholeTablesOnly) {
    test_callbacks::StartHost();
    ASSERT_EQ(AllocateCallbackIds(1, &AnswerId), 0u);
    test_callbacks::Subscribe(kCallbackAppendSource, &TakeFile);
    test_callbacks::Subscribe(static_cast<std::int32_t>(AnswerId), &GiveTables);
    for (const std::int32_t size : {244, 243}) {
        SCOPED_TRACE(size);
        ModuleParaSize = size;
        AppendTableSet set;
        bool supplied = false;
        const std::int16_t result = Load(SourceFile(false, 4, 65), kAppendStyleSheets, &set, &supplied);
        if (size == 244) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(supplied);
            EXPECT_EQ(Size(set.paraStyles), 244);
            EXPECT_EQ(set.hjs, kNoHandle);
        } else {
            EXPECT_EQ(result, kErrorBadFileFormat);
            EXPECT_FALSE(supplied);
            EXPECT_EQ(set.paraStyles, kNoHandle);
        }
        FreeTableSet(&set, false);
    }
    test_callbacks::StopHost();
}

}  // namespace

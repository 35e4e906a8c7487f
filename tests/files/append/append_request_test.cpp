// Append requests: choosing a source and loading its tables, with the
// refusals of books, other versions and missing kinds, modules that supply
// the tables, and the road of a definition dialog's own request.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "append_fixtures.h"
#include "files/append/append_commit.h"
#include "files/append/append_request.h"
#include "files/text/get_text.h"
#include "files/text/text_filters.h"
#include "ui/file_type_lists.h"
#include "ui/filter_registry.h"
#include "files/document/document_header.h"
#include "model/block_stream.h"
#include "tests/callback_subscriber.h"
#include "ui/pending_error.h"

namespace {

using namespace append_fixtures;

std::string ChosenPath;
FourCharCode ChosenType = MakeFourCharCode("ZVD\0");
bool ChoosePath(const char*, FileDialogReply* reply) {
    if (ChosenPath.empty()) return false;
    std::memset(reply, 0, sizeof *reply);
    reply->good = 1;
    std::strncpy(reply->path, ChosenPath.c_str(), sizeof reply->path - 1);
    reply->fileType = ChosenType;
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
        ChosenType = MakeFourCharCode("ZVD\0");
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
// it names; a table that is not whole records of its kind is refused with
// 70, and nothing of the module's answer is kept.
std::uint32_t AnswerId = 0;
// The table's place in the packed answer (a pointer to a packed member
// would store misaligned).
std::size_t GivenTable = offsetof(AppendSourceAnswer, paraStyles);
std::int32_t GivenSize = 244;
std::uint32_t TakeFile(void* record) {
    auto* query = static_cast<AppendSourceQuery*>(record);
    query->taken = 1;
    query->answerCallback = AnswerId;
    return 0;
}
std::uint32_t GivenAnswer = 0;
std::uint32_t GiveTables(void* record) {
    auto* answer = static_cast<AppendSourceAnswer*>(record);
    if (GivenTable != offsetof(AppendSourceAnswer, charStyles)) answer->charStyles = AllocateHandleClear(140);
    const Handle table = AllocateHandleClear(GivenSize);
    std::memcpy(reinterpret_cast<char*>(answer) + GivenTable, &table, sizeof table);
    return GivenAnswer;
}

TEST_F(AppendRequestTest, AModuleSuppliesWholeTablesOnly) {
    test_callbacks::StartHost();
    ASSERT_EQ(AllocateCallbackIds(1, &AnswerId), 0u);
    test_callbacks::Subscribe(kCallbackAppendSource, &TakeFile);
    test_callbacks::Subscribe(static_cast<std::int32_t>(AnswerId), &GiveTables);
    using A = AppendSourceAnswer;
    const struct {
        std::size_t table;
        std::int32_t record;
    } kinds[] = {{offsetof(A, paraStyles), 244}, {offsetof(A, charStyles), 140}, {offsetof(A, hjs), 112},
                 {offsetof(A, lists), 324}, {offsetof(A, dashes), 252}};
    for (const auto& k : kinds) {
        for (const std::int32_t size : {2 * k.record, k.record + 1}) {
            SCOPED_TRACE(std::to_string(k.record) + " bytes a record, " + std::to_string(size) + " given");
            GivenTable = k.table;
            GivenSize = size;
            AppendTableSet set;
            bool supplied = false;
            const std::int16_t result = Load(SourceFile(false, 4, 65), kAppendStyleSheets, &set, &supplied);
            if (size % k.record == 0) {
                EXPECT_EQ(result, 0);
                EXPECT_TRUE(supplied);
                EXPECT_EQ(Size(set.charStyles), k.record == 140 ? size : 140);
                EXPECT_EQ(set.fontList1, kNoHandle) << "no table the module did not give";
            } else {
                EXPECT_EQ(result, kErrorBadFileFormat);
                EXPECT_FALSE(supplied);
                for (Handle h : {set.fontList1, set.fontList2, set.paraStyles, set.charStyles, set.hjs, set.dashes,
                                 set.lists, set.colours})
                    EXPECT_EQ(h, kNoHandle) << "nothing kept";
            }
            FreeTableSet(&set, false);
        }
    }
    test_callbacks::StopHost();
}

// A module that took the file but fails to hand its tables over has not
// answered: what it gave is dropped and the file is read as a document.
TEST_F(AppendRequestTest, AModuleThatFailsItsAnswerLeavesTheFileToTheReader) {
    test_callbacks::StartHost();
    ASSERT_EQ(AllocateCallbackIds(1, &AnswerId), 0u);
    test_callbacks::Subscribe(kCallbackAppendSource, &TakeFile);
    test_callbacks::Subscribe(static_cast<std::int32_t>(AnswerId), &GiveTables);
    GivenTable = offsetof(AppendSourceAnswer, paraStyles);
    GivenSize = 244;
    GivenAnswer = 1;
    AppendTableSet set;
    bool supplied = true;
    EXPECT_EQ(Load(SourceFile(false, 4, 65, &CurrentTables), kAppendAllKinds, &set, &supplied), 0);
    GivenAnswer = 0;
    EXPECT_FALSE(supplied);
    EXPECT_NE(set.hjs, kNoHandle) << "the document's tables";
    EXPECT_NE(Size(set.paraStyles), 244);
    FreeTableSet(&set, false);
    test_callbacks::StopHost();
}

// An older module's text filter that offers its file type to the Open
// dialogs is asked for a file of that type's style sheets only; tables that
// are not whole records are refused with 70.
ModuleRecord Modules[2];
std::int32_t FilterParaSize = 244, FilterCharSize = 140;
std::uint32_t FilterAnswer = 0;
std::uint32_t FilterFlags = 0;
std::int16_t FilterReference = 0;
std::int32_t FilterStartsAt = -1;
std::uint32_t GiveStyleSheets(void* record) {
    auto* call = static_cast<TextImportCall*>(record);
    FilterFlags = call->flags;
    FilterReference = call->fileReference;
    GetFilePosition(call->fileReference, &FilterStartsAt);
    if (FilterParaSize >= 0) call->paraStyleTable = AllocateHandleClear(FilterParaSize);
    if (FilterCharSize >= 0) call->charStyleTable = AllocateHandleClear(FilterCharSize);
    return FilterAnswer;
}
bool AsModuleOne(FilterCaller* caller) {
    caller->moduleIndex = 1;
    caller->moduleKind = kModuleKindOlder;
    return true;
}

class AppendFilterTest : public AppendRequestTest {
protected:
    void SetUp() override {
        AppendRequestTest::SetUp();
        for (ModuleRecord& m : Modules) m = ModuleRecord{};
        Modules[0].kind = kModuleKindCurrent;
        Modules[0].order = 900;
        Modules[1].kind = kModuleKindOlder;
        Modules[1].order = 20;
        ModuleTableHooks hooks;
        hooks.moduleCount = [] { return std::int16_t{2}; };
        hooks.moduleRecord = [](std::int16_t i) { return i >= 0 && i < 2 ? &Modules[i] : nullptr; };
        hooks.moduleCreator = [](std::int16_t) { return std::uint32_t{0}; };
        SetModuleTableHooks(hooks);
        ASSERT_TRUE(CreateCallbackRegistry());
        BuildFileTypeLists();  // also empties the filter lists
        SetFilterCallerHook(&AsModuleOne);
        ASSERT_EQ(RegisterTextImportFilter(MakeFourCharCode("WPX\0"), "Word Pro", 0x02), 1);
        ASSERT_EQ(RegisterFileTypeExtension(&OpenableFileTypeList(), MakeFourCharCode("WPX\0"), "wpx"), 1);
        SetCurrentModuleIndex(1);
        ASSERT_EQ(RegisterCallback(kCallbackTextBeginImport, &GiveStyleSheets, kSubscriptionActive, 0, nullptr), 0u);
        SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
        FilterParaSize = 244;
        FilterCharSize = 140;
        FilterAnswer = 0;
    }
    void TearDown() override {
        SetFilterCallerHook(nullptr);
        FreeFileTypeLists();
        ResetFilterLists("ASCII Text;TXT;txt", "Rich Text Format;RTF;rtf");
        DisposeCallbackRegistry();
        SetModuleTableHooks({});
        AppendRequestTest::TearDown();
    }
    std::int16_t LoadFiltered(AppendTableSet* set, bool* supplied) {
        ChosenPath = Write({'w', 'p', 'x'}, "letter.wpx");
        ChosenType = MakeFourCharCode("WPX\0");
        return LoadAppendSource(set, kAppendStyleSheets, supplied);
    }
};

TEST_F(AppendFilterTest, AFilterModulesFileGivesItsStyleSheets) {
    const std::unique_ptr<FileTypeList> offered = BuildAppendSourceList();
    std::int32_t index = 0, further = 0;
    ASSERT_TRUE(FindFilterEntryByType(offered.get(), MakeFourCharCode("WPX\0"), &index, &further));
    EXPECT_EQ(offered->At(index)->moduleIndex, 1) << "offered with its module";
    ASSERT_NE(offered->FindSuffixes(MakeFourCharCode("WPX\0")), nullptr);
    EXPECT_EQ(offered->FindSuffixes(MakeFourCharCode("WPX\0"))->front(), "wpx");
    EXPECT_TRUE(FindFileTypeInList(offered.get(), MakeFourCharCode("ZVD\0")));

    AppendTableSet set;
    bool supplied = false;
    ASSERT_EQ(LoadFiltered(&set, &supplied), 0);
    EXPECT_TRUE(supplied);
    EXPECT_EQ(Size(set.paraStyles), 244);
    EXPECT_EQ(Size(set.charStyles), 140);
    for (Handle h : {set.colours, set.hjs, set.lists, set.dashes, set.fontList1, set.fontList2}) EXPECT_EQ(h, kNoHandle);
    EXPECT_TRUE(FilterFlags & kTextFlagStyleSheetsOnly);
    EXPECT_EQ(FilterFlags & 0x3, 0x3u) << "with Include Style Sheets";
    EXPECT_NE(FilterReference, 0) << "the open file";
    FreeTableSet(&set, false);
}

// The command's record says the module supplied the tables, which decides
// the panes of the Append dialog.
std::uint16_t RunFlags = 0;
void NoteFlags(TableEditRecord* record) {
    RunFlags = record->flags;
    CommitTableEdits(record, false);
}

TEST_F(AppendFilterTest, TheCommandsRecordSaysAModuleSuppliedTheTables) {
    ChosenPath = Write({'w', 'p', 'x'}, "letter.wpx");
    ChosenType = MakeFourCharCode("WPX\0");
    SetAppendDialogRunner(&NoteFlags);
    RunFlags = 0;
    EXPECT_EQ(RunAppendCommand(nullptr), 0);
    SetAppendDialogRunner(nullptr);
    EXPECT_TRUE(RunFlags & kAppendModuleSupplied);
}

// A module asked first (callback 98) that reads the file and leaves it
// does not move where the filter starts reading.
std::uint32_t PeekAndLeave(void* record) {
    auto* query = static_cast<AppendSourceQuery*>(record);
    std::uint8_t bytes[2];
    std::int32_t count = 2;
    ReadFromFile(query->fileReference, &count, bytes);
    return 0;
}

TEST_F(AppendFilterTest, TheFilterReadsTheFileFromItsStart) {
    SetCurrentModuleIndex(0);
    ASSERT_EQ(RegisterCallback(kCallbackAppendSource, &PeekAndLeave, kSubscriptionActive, 0, nullptr), 0u);
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    ASSERT_GT(IsCallbackSubscribed(kCallbackAppendSource), 0);
    FilterStartsAt = -1;
    AppendTableSet set;
    bool supplied = false;
    ASSERT_EQ(LoadFiltered(&set, &supplied), 0);
    EXPECT_TRUE(supplied);
    EXPECT_EQ(FilterStartsAt, 0);
    FreeTableSet(&set, false);
}

// A module's filter of one of the program's own types leaves its files to
// the document reader.
TEST_F(AppendFilterTest, TheProgramsOwnTypesStayItsOwn) {
    ASSERT_EQ(RegisterTextImportFilter(MakeFourCharCode("ZVD\0"), "Not Ours", 0x02), 1);
    FilterFlags = 0;
    AppendTableSet set;
    bool supplied = true;
    ASSERT_EQ(Load(SourceFile(false, 4, 65, &CurrentTables), kAppendAllKinds, &set, &supplied), 0);
    EXPECT_FALSE(supplied);
    EXPECT_EQ(FilterFlags, 0u) << "the filter is not asked";
    EXPECT_NE(set.hjs, kNoHandle);
    FreeTableSet(&set, false);
}

TEST_F(AppendFilterTest, StyleTablesThatAreNotWholeRecordsAreRefused) {
    const struct {
        std::int32_t para, chars;
    } cases[] = {{245, 140}, {244, 139}, {0, 141}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.para) + " and " + std::to_string(c.chars));
        FilterParaSize = c.para;
        FilterCharSize = c.chars;
        AppendTableSet set;
        bool supplied = true;
        EXPECT_EQ(LoadFiltered(&set, &supplied), kErrorBadFileFormat);
        EXPECT_FALSE(supplied);
        EXPECT_EQ(set.paraStyles, kNoHandle);
        EXPECT_EQ(set.charStyles, kNoHandle);
    }
}

// A filter that refuses the file, or one whose module failed, leaves it to
// the document reader, which finds no program document there.
TEST_F(AppendFilterTest, AFileNoFilterAnswersIsReadAsADocument) {
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "module failed" : "filter refused");
        FilterAnswer = failed ? 0 : 1;
        GetModuleRecord(1)->status = failed ? 3 : 0;
        AppendTableSet set;
        bool supplied = true;
        EXPECT_NE(LoadFiltered(&set, &supplied), 0);
        EXPECT_FALSE(supplied);
        EXPECT_EQ(set.paraStyles, kNoHandle);
    }
}

}  // namespace

// Append from start to end: the File menu command into an open document,
// and a definition dialog's own request into the defaults, committed or
// cancelled.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../program_documents.h"
#include "append_fixtures.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "files/append/append_commit.h"
#include "files/append/append_dialogs.h"
#include "files/append/append_merge.h"
#include "files/append/append_request.h"
#include "platform/resource_manager.h"
#include "shell/preferences_file.h"
#include "typography/default_para_styles.h"
#include "typography/style_tables.h"
#include "ui/palette.h"
#include "ui/preferences_store.h"

namespace {

using namespace append_fixtures;

constexpr Fixed Pt(int points) { return points << 16; }

std::string ChosenPath;
bool ChoosePath(const char*, FileDialogReply* reply) {
    std::memset(reply, 0, sizeof *reply);
    reply->good = 1;
    std::strncpy(reply->path, ChosenPath.c_str(), sizeof reply->path - 1);
    reply->fileType = MakeFourCharCode("ZVD\0");
    return true;
}

Handle Duplicate(Handle h) {
    Handle copy = kNoHandle;
    if (h) CopyBytesToNewHandle(DerefHandle(h), &copy, GetHandleSize(h));
    return copy;
}

std::vector<std::string> Names(Handle h, std::int32_t size, std::int32_t nameAt) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; h && i < GetHandleSize(h) / size; i++) out.emplace_back(DerefHandleAs<char>(h) + i * size + nameAt);
    return out;
}
bool Has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The Append dialog as a user closes it: every row of the given panes
// included, then OK (or Cancel).
std::vector<int> Panes;
bool PressOk = true;
bool CallingDialogCommits = false;
int DialogRuns = 0;
bool AddSky = false;  // the merge also brings a colour "Sky"

void PlayAppendDialog(TableEditRecord* record) {
    DialogRuns++;
    const std::pair<int, Handle AppendTableSet::*> tables[] = {{kAppendHJs, &AppendTableSet::hjs},
                                                                {kAppendLists, &AppendTableSet::lists},
                                                                {kAppendDashes, &AppendTableSet::dashes}};
    for (const int pane : Panes) {
        if (pane == kAppendStyleSheets) {
            for (std::int16_t i = 0; i < GetHandleSize(record->source.paraStyles) / 244; i++)
                record->included[pane].push_back({0, i});
            for (std::int16_t i = 0; i < GetHandleSize(record->source.charStyles) / 140; i++)
                record->included[pane].push_back({1, i});
        }
        for (const auto& [p, table] : tables) {
            if (p != pane) continue;
            const std::int32_t size = p == kAppendHJs ? 112 : p == kAppendLists ? 324 : 252;
            for (std::int16_t i = 0; i < GetHandleSize(record->source.*table) / size; i++) record->included[pane].push_back({0, i});
        }
    }
    const bool calling = record->flags & kAppendCallingDialog;
    if (!PressOk) {
        if (!calling) CommitTableEdits(record, false);
        return;
    }
    ASSERT_FALSE(PerformAppend(record));
    if (AddSky && record->target.colours && FindColorByName(record->target.colours, "Sky", 0) == kNoColorId) {
        SetColorName(record->target.colours, AddNewColor(record->target.colours), 0, "Sky");
        record->flags |= kAppendedColours;
    }
    record->flags |= kAppendClosedWithOk;
    if (!calling) CommitTableEdits(record, true);
}

class AppendCommandTest : public SourceFileTest {
protected:
    void SetUp() override {
        SourceFileTest::SetUp();
        ASSERT_TRUE(program_documents::OpenProgramResourcesAndFonts());
        SetAppendFileChooser(&ChoosePath);
        SetAppendDialogRunner(&PlayAppendDialog);
        // Clashes keep the existing entries, without the program's dialogs.
        SetAppendConflictDialogs({});
        ChosenPath = Write(SourceFile(false, 4, 65, &CurrentTables), "source.zvd");
        DialogRuns = 0;
        PressOk = true;
        AddSky = false;
    }
    void TearDown() override {
        SetAppendFileChooser(nullptr);
        SetAppendDialogRunner(nullptr);
        SourceFileTest::TearDown();
        program_documents::CloseFonts();
    }
};

TEST_F(AppendCommandTest, TheFileMenuCommandAppendsIntoTheDocument) {
    const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
    ASSERT_GE(program_documents::NewProgramDocument("Untitled", Pt(792), Pt(612), margins, false, 1, Pt(12), false, 1), 0);
    DocumentRecord* d = CurrentDocument;
    const std::vector<std::string> hjsBefore = Names(d->hjList, 112, 48);
    BroadcastPendingUpdates();

    // Cancel changes nothing.
    PressOk = false;
    Panes = {kAppendHJs, kAppendLists, kAppendStyleSheets};
    EXPECT_EQ(RunAppendCommand(nullptr), 0);
    EXPECT_EQ(Names(d->hjList, 112, 48), hjsBefore);
    EXPECT_EQ(d->changeFlags, 0);
    EXPECT_EQ(GetPendingUpdates(), 0);

    PressOk = true;
    EXPECT_EQ(RunAppendCommand(nullptr), 0);
    EXPECT_EQ(DialogRuns, 2);
    EXPECT_TRUE(Has(Names(d->hjList, 112, 48), "Tight"));
    EXPECT_TRUE(Has(Names(d->listStyles, 324, 0), "Figures"));
    EXPECT_TRUE(Has(Names(d->paragraphStyles, 244, 0), "Head"));
    EXPECT_TRUE(Has(Names(d->characterStyles, 140, 0), "Emphasis"));
    EXPECT_NE(d->changeFlags, 0) << "marked changed";
    EXPECT_EQ(GetPendingUpdates() & 0x0A, 0x0A) << "broadcasts 2 and 8";
}

// A definition dialog's request: its own edited table in the target, the
// record staying with the dialog, the defaults in the preferences file
// changed at once when it commits, and nothing when it cancels.
TEST_F(AppendCommandTest, ADefinitionDialogsRequestCommitsIntoTheDefaults) {
    char home[] = "/tmp/vennar-append-prefs-XXXXXX";
    ASSERT_NE(mkdtemp(home), nullptr);
    setenv("XDG_CONFIG_HOME", home, 1);
    std::uint8_t isNew = 0;
    ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
    Panes = {kAppendHJs};
    const auto storedHJs = [] {
        const std::int16_t previous = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        const Handle stored = LoadResourceFromCurrentFile(MakeFourCharCode("HJHL"), 1);
        SetCurrentResourceFile(previous);
        return Names(stored, 112, 48);
    };
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "OK" : "Cancel");
        TableEditRecord record;  // the dialog's own
        record.target.hjs = Duplicate(LoadResourceByType(MakeFourCharCode("HJHL"), 1));
        const Handle own = record.target.hjs;
        InitAppendRequest(&record, kAppendHJs);
        EXPECT_EQ(record.target.hjs, own) << "the dialog's table stays";
        EXPECT_NE(record.target.paraStyles, kNoHandle) << "empty slots filled";
        EXPECT_EQ(RunAppendCommand(&record), 0);
        EXPECT_TRUE(Has(Names(record.target.hjs, 112, 48), "Tight")) << "appended into the dialog's table";
        CommitTableEdits(&record, commit);
        EXPECT_EQ(record.target.hjs, kNoHandle);
        EXPECT_EQ(Has(storedHJs(), "Tight"), commit);
    }
    ClosePreferencesFile(false);
    std::filesystem::remove_all(home);
}

}  // namespace

namespace {

// The H&Js dialog's Append: its own table grows by the source's H&Js when
// the Append dialog is confirmed, and stays as it was when it is cancelled.
TEST_F(AppendCommandTest, TheHjsDialogsAppendFillsItsOwnTable) {
    Panes = {kAppendHJs};
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        PressOk = ok;
        Handle table = Duplicate(LoadResourceByType(MakeFourCharCode("HJHL"), 1));
        const std::vector<std::string> before = Names(table, 112, 48);
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(AppendIntoHjTable(&table), ok);
        ASSERT_NE(table, kNoHandle) << "the table stays the caller's";
        const std::vector<std::string> after = Names(table, 112, 48);
        EXPECT_EQ(Has(after, "Tight"), ok);
        EXPECT_EQ(after.size() > before.size(), ok);
        FreeHandle(table);
    }
}

// The Lists dialog's Append: the lists come back as the dialog's, a second
// Append goes on in the pending request, Save installs what came with them
// and the document's own list table waits for the dialog; an Append that
// is cancelled leaves no request.
TEST_F(AppendCommandTest, TheListsDialogsAppendKeepsOneRequestUntilSave) {
    const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
    ASSERT_GE(program_documents::NewProgramDocument("Untitled", Pt(792), Pt(612), margins, false, 1, Pt(12), false, 1), 0);
    Panes = {kAppendLists};
    void* pending = nullptr;
    Handle lists = kNoHandle, styles = kNoHandle;
    PressOk = false;
    EXPECT_FALSE(AppendListsInto(&pending, AllocateHandle(0), &lists, &styles));
    EXPECT_EQ(pending, nullptr) << "a cancelled Append leaves no request";
    PressOk = true;
    ASSERT_TRUE(AppendListsInto(&pending, AllocateHandle(0), &lists, &styles));
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(Names(lists, 324, 0), std::vector<std::string>{"Figures"});
    EXPECT_GE(GetHandleSize(styles), 244) << "the paragraph style sheets with the appended ones";
    void* first = pending;
    FreeHandle(lists);
    FreeHandle(styles);
    PressOk = false;
    EXPECT_FALSE(AppendListsInto(&pending, AllocateHandle(0), &lists, &styles));
    EXPECT_EQ(pending, first) << "a second Append that appends nothing keeps the first";
    CommitListsAppend(pending);
    EXPECT_LE(GetHandleSize(CurrentDocument->listStyles), 0) << "the lists are stored by the dialog's Save";
    EXPECT_NE(CurrentDocument->changeFlags, 0);
}

std::int16_t UseNew(TableEditRecord*, const char*, const char*, Handle, Handle, const char*, bool*) {
    return kChoiceUseNew;
}

// "Use New" of a paragraph style puts the new definition in the old one's
// place; the commit installs it and clears the marks that told it so.
TEST_F(AppendCommandTest, AStyleTakenWithUseNewReplacesTheOldInPlace) {
    const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
    ASSERT_GE(program_documents::NewProgramDocument("Untitled", Pt(792), Pt(612), margins, false, 1, Pt(12), false, 1), 0);
    DocumentRecord* d = CurrentDocument;
    const std::string first(DerefHandleAs<char>(d->paragraphStyles));
    SourceTableBlocks& blocks = CurrentBlocks();
    const SourceTableBlocks saved = blocks;
    blocks.para = Bytes(244, 0);
    std::memcpy(blocks.para.data(), first.c_str(), first.size());
    blocks.para[200] = 7;  // a character colour of its own
    ChosenPath = Write(SourceFile(false, 4, 65, &CurrentTables), "restyle.zvd");
    blocks = saved;
    AppendConflictDialogs dialogs;
    dialogs.conflict = &UseNew;
    SetAppendConflictDialogs(dialogs);
    Panes = {kAppendStyleSheets};
    const std::int32_t before = GetHandleSize(d->paragraphStyles);
    EXPECT_EQ(RunAppendCommand(nullptr), 0);
    SetAppendConflictDialogs({});
    EXPECT_EQ(GetHandleSize(d->paragraphStyles), before) << "replaced, not added";
    const std::uint8_t* style = DerefHandleAs<std::uint8_t>(d->paragraphStyles);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(style)), first);
    EXPECT_EQ(style[200], 7);
    std::uint16_t position = 0, flags = 0;
    std::memcpy(&position, style + 68, 2);
    std::memcpy(&flags, style + 70, 2);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(flags & 0x0800, 0) << "the replacing mark is cleared";
}

}  // namespace

namespace {

// The Style Sheets dialog's Append: the style sheets come into its edit
// tables, and the H&Js, dashes & stripes and colours they bring are
// installed at once. The dialog's Cancel gives back what the first Append
// of its opening replaced; its Save keeps everything.
TEST_F(AppendCommandTest, TheStyleSheetsDialogsCancelGivesBackWhatAppendInstalled) {
    const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
    ASSERT_GE(program_documents::NewProgramDocument("Untitled", Pt(792), Pt(612), margins, false, 1, Pt(12), false, 1), 0);
    DocumentRecord* d = CurrentDocument;
    const std::vector<std::string> hjsBefore = Names(d->hjList, 112, 48), dashesBefore = Names(d->dashStyles, 252, 176);
    const std::int32_t coloursBefore = CountColors(GetCurrentColorList(), 0);
    Panes = {kAppendStyleSheets, kAppendHJs, kAppendDashes};
    AddSky = true;
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "Save" : "Cancel");
        Handle para = Duplicate(d->paragraphStyles), chars = Duplicate(d->characterStyles);
        ASSERT_EQ(CloneParaStyleTabLists(para), 0);
        void* undo = nullptr;
        ASSERT_TRUE(AppendStyleSheetsInto(&para, &chars, &undo));
        EXPECT_TRUE(Has(Names(para, 244, 0), "Head"));
        EXPECT_FALSE(Has(Names(d->paragraphStyles, 244, 0), "Head")) << "the style sheets wait for Save";
        EXPECT_TRUE(Has(Names(d->hjList, 112, 48), "Tight"));
        EXPECT_TRUE(Has(Names(d->dashStyles, 252, 176), "Rail"));
        EXPECT_NE(FindColorByName(GetCurrentColorList(), "Sky", 0), kNoColorId);
        // A second Append keeps what the first one replaced.
        void* first = undo;
        ASSERT_TRUE(AppendStyleSheetsInto(&para, &chars, &undo));
        EXPECT_EQ(undo, first);
        if (!save) UndoStyleSheetsAppend(undo);
        DisposeStyleSheetsAppendUndo(undo);
        DisposeParaStyleList(para);
        FreeHandle(chars);
        EXPECT_EQ(Has(Names(d->hjList, 112, 48), "Tight"), save);
        EXPECT_EQ(Has(Names(d->dashStyles, 252, 176), "Rail"), save);
        EXPECT_EQ(FindColorByName(GetCurrentColorList(), "Sky", 0) != kNoColorId, save);
        if (!save) {
            EXPECT_EQ(Names(d->hjList, 112, 48), hjsBefore);
            EXPECT_EQ(Names(d->dashStyles, 252, 176), dashesBefore);
            EXPECT_EQ(CountColors(GetCurrentColorList(), 0), coloursBefore);
        }
    }
}

std::int16_t CancelAtClash(TableEditRecord*, const char*, const char*, Handle, Handle, const char*, bool*) {
    return kChoiceCancel;
}
// The Append dialog as a person uses it who cancels at a clash and then
// cancels the dialog: the merge gives the request its backups.
bool MergeCancelled = false;
void CancelAtTheClashThenTheDialog(TableEditRecord* record) {
    for (std::int16_t i = 0; i < GetHandleSize(record->source.paraStyles) / 244; i++)
        record->included[kAppendStyleSheets].push_back({0, i});
    MergeCancelled = PerformAppend(record);
}

// Without a document the dialog's edit tables are the defaults' own
// handles: they keep their identity, also when a cancel at a clash gives
// the request the backups of its tables, and a cancelled Append leaves
// them as they were.
TEST_F(AppendCommandTest, TheStyleSheetsDialogsDefaultTablesKeepTheirHandles) {
    Panes = {kAppendStyleSheets};
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        PressOk = ok;
        Handle para = LoadDefaultParaStyles(true, false);
        Handle chars = LoadResourceByType(MakeFourCharCode("STYT"), 1);
        ASSERT_NE(para, kNoHandle);
        ASSERT_NE(chars, kNoHandle);
        const Handle ownPara = para, ownChars = chars;
        const std::int32_t paraSize = GetHandleSize(para);
        void* undo = nullptr;
        EXPECT_EQ(AppendStyleSheetsInto(&para, &chars, &undo), ok);
        EXPECT_EQ(para, ownPara);
        EXPECT_EQ(chars, ownChars);
        EXPECT_EQ(Has(Names(para, 244, 0), "Head"), ok);
        EXPECT_EQ(Has(Names(chars, 140, 0), "Emphasis"), ok);
        if (!ok) EXPECT_EQ(GetHandleSize(para), paraSize);
        EXPECT_EQ(undo != nullptr, ok);
        if (undo) UndoStyleSheetsAppend(undo);
        DisposeStyleSheetsAppendUndo(undo);
        ReleaseDefaultParaStyles(para, false, false);
        ReleaseResourceHandle(chars);
    }

    Handle para = LoadDefaultParaStyles(true, false);
    Handle chars = LoadResourceByType(MakeFourCharCode("STYT"), 1);
    ASSERT_NE(para, kNoHandle);
    const Handle ownPara = para, ownChars = chars;
    const std::int32_t paraSize = GetHandleSize(para);
    SourceTableBlocks& blocks = CurrentBlocks();
    const SourceTableBlocks saved = blocks;
    blocks.para = Bytes(244, 0);
    std::strcpy(reinterpret_cast<char*>(blocks.para.data()), DerefHandleAs<char>(para));  // the defaults' first name
    ChosenPath = Write(SourceFile(false, 4, 65, &CurrentTables), "clash.zvd");
    blocks = saved;
    AppendConflictDialogs dialogs;
    dialogs.conflict = &CancelAtClash;
    SetAppendConflictDialogs(dialogs);
    SetAppendDialogRunner(&CancelAtTheClashThenTheDialog);
    MergeCancelled = false;
    void* undo = nullptr;
    EXPECT_FALSE(AppendStyleSheetsInto(&para, &chars, &undo));
    SetAppendConflictDialogs({});
    EXPECT_TRUE(MergeCancelled);
    EXPECT_EQ(para, ownPara);
    EXPECT_EQ(chars, ownChars);
    EXPECT_EQ(GetHandleSize(para), paraSize);
    EXPECT_EQ(undo, nullptr);
    ReleaseDefaultParaStyles(para, false, false);
    ReleaseResourceHandle(chars);
}

}  // namespace

namespace {

// The Style Sheets dialog's Append installs the H&Js, dashes & stripes,
// colours and font lists at once but leaves the document's change mark,
// the reflow and the palettes' update to the dialog's Save: after its
// Cancel the document is as unchanged as it was before the dialog.
TEST_F(AppendCommandTest, TheStyleSheetsDialogsAppendLeavesTheChangeMarkToSave) {
    const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
    ASSERT_GE(program_documents::NewProgramDocument("Untitled", Pt(792), Pt(612), margins, false, 1, Pt(12), false, 1), 0);
    DocumentRecord* d = CurrentDocument;
    Panes = {kAppendStyleSheets, kAppendHJs, kAppendDashes};
    AddSky = true;
    d->changeFlags = 0;
    BroadcastPendingUpdates();
    Handle para = Duplicate(d->paragraphStyles), chars = Duplicate(d->characterStyles);
    ASSERT_EQ(CloneParaStyleTabLists(para), 0);
    void* undo = nullptr;
    ASSERT_TRUE(AppendStyleSheetsInto(&para, &chars, &undo));
    EXPECT_TRUE(Has(Names(d->hjList, 112, 48), "Tight")) << "installed at once";
    EXPECT_NE(FindColorByName(GetCurrentColorList(), "Sky", 0), kNoColorId);
    EXPECT_EQ(d->changeFlags, 0) << "the Append itself marks nothing";
    EXPECT_EQ(GetPendingUpdates(), 0);
    UndoStyleSheetsAppend(undo);
    DisposeStyleSheetsAppendUndo(undo);
    DisposeParaStyleList(para);
    FreeHandle(chars);
    EXPECT_FALSE(Has(Names(d->hjList, 112, 48), "Tight"));
    EXPECT_EQ(d->changeFlags, 0) << "Cancel leaves the document unchanged";
}

}  // namespace

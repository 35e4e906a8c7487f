// Editing style sheets: the one program-wide edit transaction over copies of
// the paragraph and character style tables (the current document's, or the
// defaults with no document), its use counters, and the operations that the
// Style Sheets dialog, the style sheet edit dialogs and the Style Sheets
// palette run on the copies. Commit installs the copies and brings the text
// formats, list definitions, paragraph style sheets and (for the defaults)
// the default font lists into line with the new numbering; text that used a
// changed style sheet is re-formatted, text that used a deleted one takes its
// replacement. Ending without commit discards every change.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "text/style_records.h"

struct DialogEventRecord;
struct ItemRecord;

// The shell's style sheet menus, rebuilt when a transaction ends.
struct StyleEditHooks {
    bool (*rebuildStyleSheetMenus)(std::int16_t slot) = nullptr;
};
void SetStyleEditHooks(const StyleEditHooks& hooks);

// The module callback sent on commit: words 3 to 8 hold the six handles.
constexpr std::int16_t kCallbackStyleEditCommit = 72;
struct StyleEditCommitRecord {
    std::uint32_t header[2];  // filled by the module dispatcher
    Handle paraTable;
    Handle deletedParaNumbers;
    Handle paraReplacements;
    Handle charTable;
    Handle deletedCharNumbers;
    Handle charReplacements;
};
static_assert(sizeof(StyleEditCommitRecord) == 32);

// The Delete Style Sheet dialog.
constexpr std::int16_t kDeleteStyleSheetTemplate = 230;

// Each counter array and the deletion arrays are handles of signed 16-bit
// values; the counters are indexed by the entry's 0-based position.
struct StyleEditState {
    Handle paraTable = kNoHandle;
    Handle charTable = kNoHandle;
    Handle paraWork = kNoHandle;
    Handle charWork = kNoHandle;
    std::int16_t paraEditIndex = 0;  // -1 a new record, -2 a duplicate
    std::int16_t charEditIndex = 0;
    std::int16_t paraCount = 0;
    std::int16_t charCount = 0;
    Handle paraBasedOnUse = kNoHandle;
    Handle charBasedOnUse = kNoHandle;
    Handle paraNextUse = kNoHandle;
    Handle charNextUse = kNoHandle;
    Handle charStyleUse = kNoHandle;
    Handle keyList = kNoHandle;  // 4-byte entries: key word, modifier word
    std::int16_t keyCount = 0;
    Handle deletedParaNumbers = kNoHandle;
    Handle paraReplacements = kNoHandle;
    Handle deletedCharNumbers = kNoHandle;
    Handle charReplacements = kNoHandle;
    std::uint8_t nameLocked = 0;
    std::uint8_t rulerUnit = 0;
};
StyleEditState& GetStyleEditState();

// The transaction.
void BeginStyleEdit();
void CommitStyleEdit();
void EndStyleEdit();
void MakeStyleEditCopies();
void BuildStyleUseCounts(bool collectKeys, bool rebuild);
void FreeStyleUseCounts();
void CommitEditedStyleTable(Handle table, bool applyToDocument, bool withDeletions);
void CommitStyleEditsToDocument();
void ReapplyStyleChangeInSpread(ItemRecord* spread, Handle charTable, std::uint8_t* oldRecord,
                                std::uint8_t* newRecord, bool forEdit);
// listTable none: no list definitions; table none: no style table.
void RenumberStyleReferences(std::int16_t oldNumber, std::int16_t newNumber, Handle table, Handle listTable,
                             bool isParagraph, bool shiftAbove);
void RenumberListStyleReferences(Handle listTable, Handle oldNumbers, Handle newNumbers);

// The counter at a 0-based position of one counter array (0 outside it).
std::int16_t StyleUseCount(Handle counters, std::int32_t position);

// Operations on the copies.
constexpr std::int16_t kPrepareNew = 3;
constexpr std::int16_t kPrepareEdit = 4;
constexpr std::int16_t kPrepareDuplicate = 5;
std::int16_t PrepareStyleWorkRecord(std::int16_t mode, const char* name, bool isCharacter);
// name holds at least 64 bytes; it is trimmed in place.
bool ValidateStyleSheetName(Handle table, char* name, const char* ownName);
bool ValidateEditedStyleName(char* name, bool isCharacter);
void PropagateParaStyleEdit(ParaStyleRecord* record);
void StoreParaStyleEdit(const ParaStyleRecord* record);
void PropagateStyleChange(Handle table, std::uint8_t* oldRecord, std::uint8_t* newRecord, std::int16_t number);
void ChangeBasedOn(const char* baseName, std::uint8_t* record);
// popupId: the Based On pop-up of the open edit dialog (0: none).
void PruneBasedOnChoices(std::int16_t index, bool isCharacter, std::uint32_t popupId);
// The 1-based numbers removed from the Based On pop-up of the open dialog.
Handle GetExcludedBases();
void SetExcludedBases(Handle bases);
bool DeleteStyleSheets(Handle table, Handle numbers, std::int16_t count, bool removeKeys, bool askReplacement);
bool DeleteStyleSheetAt(std::int16_t index, bool isParagraph);
void SetStyleNameLocked(bool flag);
bool IsStyleNameLocked();

// The answer of the Delete Style Sheet dialog: the 1-based number of the
// replacement in the edit copy, 0 No Style, -1 cancelled.
std::int16_t GetReplacementChoice();
void SetReplacementChoice(std::int16_t choice);
// The dialog (DeleteStyleSheetDialog is its event callback): request holds the kind (0 paragraph, 1 character) and the
// 0-based positions being deleted, as signed 16-bit values.
std::int16_t RunDeleteStyleSheetDialog(Handle request);
void DeleteStyleSheetDialog(DialogEventRecord* event);
// Answers for the dialog when nobody sits at the screen: the replacement's
// 1-based number, 0 No Style, -1 Cancel, or -2 to show the dialog.
using DeleteStyleAnswerHook = std::int16_t (*)(bool isCharacter, const std::int16_t* positions, std::int32_t count);
DeleteStyleAnswerHook SetDeleteStyleAnswerHook(DeleteStyleAnswerHook hook);

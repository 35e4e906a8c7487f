// Parts of the document reader that other code of files/ calls or installs.
#pragma once

#include <cstdint>
#include <string>

#include "files/document/document_file.h"
#include "model/document.h"
#include "model/item.h"
#include "platform/memory.h"

// The 12 bytes of a chain's first box that its story keeps, and the
// story's tagged data; an empty story also its insertion formats.
std::int16_t ReadBoxStoryReference(TextBoxRecord* box);
// The document's own kerning and tracking, exception and frame tables; the
// document composes with them from now on. Damaged kerning and tracking
// tables are refused (kerningRefused, optional, says so): the document
// takes a copy of the application's for its fonts instead.
std::int16_t ReadDocumentOwnTables(std::uint16_t version, bool* kerningRefused = nullptr);
// The print-setup record of a new document (the default entry of PJOB 1).
Handle DefaultPrintSetupRecord();

// Messages of string list 502 the reader reports (21, 22, 90, ...); the
// shell shows them. None installed: nothing is shown.
using DocumentMessageHandler = void (*)(std::int16_t message);
void SetDocumentMessageHandler(DocumentMessageHandler handler);
void ReportDocumentMessage(std::int16_t message);
// Gives the built-in names of a table just read (the colours, the dashes
// and stripes, or the standard H&J and normal style sheets) the interface
// language's; the shell installs it. None installed: names stay as stored.
enum class DefaultNameTable { kColours, kLineStyles, kStyles };
using DefaultNameTranslator = void (*)(DocumentRecord* document, DefaultNameTable table);
void SetDefaultNameTranslator(DefaultNameTranslator translator);
// Whether a key (0x10 Shift, 0x11 Control, 0x12 Alt) is held while a
// document opens; none installed: no key.
using ModifierKeySource = bool (*)(std::int16_t key);
void SetModifierKeySource(ModifierKeySource source);

// The questions of a document found damaged on opening: alert 520 (serious
// damage: "Abort Open" answers 1, "Open document anyway" 2) and alert 519
// (minor damage, repaired: its one button). None installed: the document
// opens and minor damage is repaired without a word.
constexpr std::int16_t kAlertDocumentNeedsRepair = 519;
constexpr std::int16_t kAlertDocumentDamaged = 520;
constexpr std::int16_t kDamageAnswerAbort = 1;
constexpr std::int16_t kDamageAnswerOpenAnyway = 2;
using DamageQuestion = std::int16_t (*)(std::int16_t alert);
void SetDamageQuestion(DamageQuestion question);

// The question of a document whose kerning and tracking, exception or frame
// stamps differ from the preferences' (alert 518): true to use the
// preferences', false to keep the document's own tables. None installed:
// the preferences' are used without asking.
constexpr std::int16_t kAlertNonmatchingPreferences = 518;
using PreferencesQuestion = bool (*)();
void SetPreferencesQuestion(PreferencesQuestion question);
// Callback 318, to the first eligible subscriber: a document being opened
// was composed with other kerning and tracking, exception or frame tables
// than the preferences'. The choice, preset to 0: 0 keeps the document's,
// 1 takes the preferences'; anything larger leaves the question to the user.
constexpr std::int32_t kCallbackNonmatchingPreferences = 318;
constexpr std::uint16_t kPreferencesChoiceKeep = 0;
constexpr std::uint16_t kPreferencesChoiceUseProgram = 1;
struct NonmatchingPreferencesRecord {
    std::uint32_t callbackId;  // 0
    std::uint32_t zero;        // 4
    std::uint16_t choice;      // 8
    std::uint16_t pad;         // 10
};
static_assert(sizeof(NonmatchingPreferencesRecord) == 12);
// The application's stamps of the exception, kerning and tracking, and
// frame tables (header offsets 112, 116 and 208 of the defaults).
void GetApplicationStamps(std::uint32_t stamps[3]);
// Whether the exceptions that hyphenate the current document now are not
// those its text was composed with, so that its text must be composed
// again: its exception stamp (header offset 112, compared only when its
// H&Js hyphenate with exceptions, offset 4 bit 7) against the program's,
// unless the document's own tables serve it. The argument is not read.
bool CheckHyphenationExceptionsState(std::int16_t unused);
// The lines of the current document's differences that alert 518 lists,
// each ending with a line break.
std::string NonmatchingPreferencesList();
// Alert 518 for the current document; true for "&Use Vennar Preferences".
bool CheckNonmatchingPrefs();

// A file read as a source of tables, without a document: stream 0 of the
// file (the current document file, its byte order and link width set by
// the caller) positioned at block 3. Sections 1 to 4 are skipped, the font
// lists read, then the colour list, style sheets, H&Js and, from format 64,
// dashes & stripes and lists. 0 or the reader's error; on error nothing is
// handed over.
struct SourceTables {
    Handle colours = kNoHandle;
    Handle paraStyles = kNoHandle;  // with their tab lists
    Handle charStyles = kNoHandle;
    Handle hjs = kNoHandle;
    Handle dashes = kNoHandle;
    Handle lists = kNoHandle;
};
std::int16_t SkipSourceLeadingSections(const HeaderSummary& summary);
std::int16_t ReadSourceFontLists(const HeaderSummary& summary, Handle* fontList1, Handle* fontList2);
std::int16_t ReadSourceTables(const HeaderSummary& summary, SourceTables* out);

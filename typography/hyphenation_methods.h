// Hyphenation methods per language: the built-in Standard, Enhanced and
// Expanded methods and the methods modules register, numbered per language;
// the records that keep a language's module method; the checks made when a
// document is opened. Called by the Paragraph preferences pane, the document
// reader and the hyphenator.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/memory.h"

struct HyphenationMethodRecord {
    std::uint32_t methodId;
    std::int16_t language;
    std::uint16_t version;
    char name[32];
    std::uint32_t routine;  // a stored placeholder; routines are found by id
};
static_assert(sizeof(HyphenationMethodRecord) == 44);

// Built-in methods of the language: Standard (patterns or the module that
// takes over Standard), Enhanced (patterns), Expanded (language 0 only).
struct BuiltInMethods {
    bool standard;
    bool enhanced;
    bool expanded;
    int count() const { return standard + enhanced + expanded; }
};
BuiltInMethods GetBuiltInMethods(int language);
// The name of method number (1-based) of the language; false past the last.
bool GetHyphenationMethodName(int language, int number, std::string* out);

// Bit n: records of language n have a routine registered under their id,
// language n has special rules, and the record is not one of the program's
// own two methods ("ZSS4" and "ZSS2" at version 0).
void ComputeSpecialRuleLanguages(Handle records, std::uint32_t out[4]);

// Commits a changed choice (0-based method number, -1 for none) of a
// language: the Enhanced bit and the Expanded flag, and the language's
// record replaced by one of the chosen module method. False when memory
// runs out (nothing changed).
bool CommitMethodChoice(int language, int value, std::uint32_t enhanced[4], bool* expanded, Handle* records);

// The Paragraph pane's choices, one per language: the 0-based method number
// (-1 for no explicit choice), as loaded and as the user has it now.
struct MethodChoice {
    int initial = -1;
    int current = -1;
};
constexpr int kMethodChoiceLanguages = 100;
// From a document's (documentOpen) or the preferences' Enhanced set,
// Expanded flag and method records.
void LoadMethodChoices(const std::uint32_t enhanced[4], bool expanded, Handle records, bool documentOpen,
                       MethodChoice out[kMethodChoiceLanguages]);
// The same, from the current document, or with no document open from the
// default preferences and HYPH 500 of the preferences file.
void LoadMethodChoices(MethodChoice out[kMethodChoiceLanguages]);
// HYPH 500 of the preferences file (the resource itself, not a copy), the
// list for new documents and for choices made with no document open;
// kNoHandle without the file.
Handle GetPreferenceMethodList();
// A row of the pane's method list: the language, its name and the name of
// its current method; rows in case-insensitive order of the names, for the
// languages that have patterns, a module taking over Standard, or a
// registered method.
struct MethodRow {
    int language;
    std::string languageName;
    std::string methodName;
};
std::vector<MethodRow> MethodListRows(const MethodChoice choices[kMethodChoiceLanguages]);
// The pop-up of a row: the names of methods 1, 2, ... of the language, and
// the index of the current one.
std::vector<std::string> MethodPopupNames(int language, const MethodChoice& choice, int* selected);
// Commits every language whose choice changed, then recomputes the
// special-rules set. False when memory ran out.
bool CommitMethodChoices(const MethodChoice choices[kMethodChoiceLanguages], std::uint32_t enhanced[4], bool* expanded,
                         Handle* records, std::uint32_t specialRules[4]);

// The pane's OK: commits the changed choices to the current document (its
// sets and flag, its method list attached as ZHYF data, list state 2) or,
// with no document open, to the default preferences and HYPH 500 of the
// preferences file. False when memory ran out.
bool CommitMethodChoices(const MethodChoice choices[kMethodChoiceLanguages]);

// A document read (isNew false) or made (true) takes its method list (its
// ZHYF data, or for a new one a copy of the preferences' HYPH 500), checks
// it against the registered methods, tells the user unless the reader is
// quiet, and computes its special-rules set. Answers the message code (0,
// 92, 93, 135 or 137).
std::int16_t InstallDocumentHyphenationMethods(bool isNew);

// The message of the checks at opening (0 for none, else 92, 93, 135 or 137)
// with its two texts; languageUsed tells whether the document uses a language.
struct MethodMessage {
    int code = 0;
    std::string first;
    std::string second;
};
MethodMessage CheckDocumentHyphenationMethods(Handle records, const std::function<bool(int)>& languageUsed);
// What the check at opening reads of a document that has no method list:
// its list-state bits (1: made by a version without lists), the language of
// its first paragraph style sheet and its format flags word.
struct DocumentWithoutMethods {
    int listState = 0;
    int firstSheetLanguage = -1;
    std::uint16_t formatFlags = 0;
};
// Message 135 (its text the Swedish language name) for a document made
// without lists whose first style sheet is Swedish, with bit 9 of its format
// flags, now that Swedish has patterns; else no message.
MethodMessage CheckDocumentWithoutMethods(const DocumentWithoutMethods& document);

// The language map of LANG 2 (100 bytes, one hyphenation language per
// language code).
void SetHyphenationLanguageMap(const void* data, std::int32_t size);
const std::uint8_t* GetHyphenationLanguageMap();  // 100 bytes, identity until set

// Hyphenation methods that modules register: a 32-bit method id, the lowest
// and highest version they serve, and the method numbers as a 128-bit set
// (bytes 44 to 59: bits 64 to 127, then bits 0 to 63, each half a
// little-endian 64-bit word).
struct RegisteredHyphenationMethod {
    std::uint32_t methodId;
    std::uint16_t lowestVersion;
    std::uint16_t highestVersion;
    std::uint8_t description[36];
    std::uint8_t methodNumbers[16];
};
static_assert(sizeof(RegisteredHyphenationMethod) == 60);
bool HasMethodNumber(const RegisteredHyphenationMethod& method, int number);
void SetMethodNumber(RegisteredHyphenationMethod* method, int number);
// In registration order; the module interface appends, quit empties.
std::vector<RegisteredHyphenationMethod>& RegisteredHyphenationMethods();
// The two sets of method numbers filled while modules start: the first by the
// hyphenation preferences, the second by method registration.
struct MethodNumberSets {
    bool fromPreferences[100];
    bool fromModules[100];
};
MethodNumberSets& ModuleMethodNumbers();
// What modules registered with the host's services, forgotten as they quit.
void ForgetModuleRegistrations();

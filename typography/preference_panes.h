// The Paragraph and Character panes of Document Preferences: leading, the
// baseline grid and the hyphenation method of each language; the scales of
// superscript, subscript, small caps and superior characters, auto kerning
// and the flex space. With a document open they edit its preferences, with
// none the defaults of new documents (UTIL 2 of the preferences file, written
// at once). The Document Preferences dialog adds them as its second and
// third tabs.
#pragma once

#include <cstdint>

#include "model/document.h"
#include "platform/fixed.h"
#include "typography/hyphenation_methods.h"
#include "ui/framework.h"

constexpr std::int16_t kParagraphPrefsTemplate = 284;
constexpr std::int16_t kCharacterPrefsTemplate = 287;

// ---- Paragraph pane -------------------------------------------------------------------

// What the pane edits of a document preferences record.
struct ParagraphPrefs {
    Fixed autoLeading = 0;  // a fraction of the size when percent, else points added
    bool percent = true;
    bool typesetting = false;
    bool maintainLeading = true;
    Fixed gridStart = 0;
    Fixed gridIncrement = 0;
    bool operator==(const ParagraphPrefs&) const = default;
};
ParagraphPrefs ReadParagraphPrefs(const DocumentSettings& settings);
void StoreParagraphPrefs(DocumentSettings& settings, const ParagraphPrefs& prefs);

// The Auto Leading text: a percentage when it holds only digits, ".",
// spaces and "%" (0 % to 100 %), else an increment of -63 pt to 63 pt.
enum class AutoLeadingParse { kGood, kUnreadable, kOutOfRange };
AutoLeadingParse ParseAutoLeading(const char* text, Fixed* outValue, bool* outPercent);
// As the field shows it: "20%", or "+2 pt" with the sign when not negative.
void FormatAutoLeading(Fixed value, bool percent, char* buffer /* kMeasurementTextSize */);

// What the pane's OK did.
enum class PrefsCommit {
    kNothing,         // a document's values were left as they were
    kDocument,        // stored in the document, its text recomposed
    kDefaults,        // stored as the defaults and UTIL 2 written
};
// Stores the values read on OK against those shown: with a document open
// only when one of them (or a method choice) changed.
PrefsCommit CommitParagraphPrefs(const ParagraphPrefs& shown, const ParagraphPrefs& chosen,
                                 const MethodChoice choices[kMethodChoiceLanguages]);

void ParagraphPrefsPaneProc(DialogEventRecord* event);
// The pane's controls from the edited record; its OK.
void LoadParagraphPrefsPane();
void CommitParagraphPrefsPane();

// ---- Character pane -------------------------------------------------------------------

struct CharacterPrefs {
    // Superscript, subscript: offset, vertical and horizontal scale; superior
    // and small caps: vertical and horizontal scale; then the flex space width.
    Fixed superscript[3] = {};
    Fixed subscript[3] = {};
    Fixed superior[2] = {};
    Fixed smallCaps[2] = {};
    Fixed flexSpaceWidth = 0;
    bool autoKern = false;
    Fixed autoKernAbove = 0;
    bool standardEmSpace = false;
    bool accentsForAllCaps = false;
    bool operator==(const CharacterPrefs&) const = default;
};
CharacterPrefs ReadCharacterPrefs(const DocumentSettings& settings);
// The auto-kern size is stored only while auto kerning is on; the two top
// bits of the first preference word are cleared.
void StoreCharacterPrefs(DocumentSettings& settings, const CharacterPrefs& prefs);
// Accents for All Caps is offered for documents of format version 6 and later.
bool ShowsAccentsForAllCaps(std::uint16_t documentVersion);
PrefsCommit CommitCharacterPrefs(const CharacterPrefs& chosen);

void CharacterPrefsPaneProc(DialogEventRecord* event);
void LoadCharacterPrefsPane();
void CommitCharacterPrefsPane();

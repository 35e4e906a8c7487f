// The Find/Change engine: finds a text (with escape sequences, a wildcard,
// case and quote folding and whole words) in the stories of the current
// text box and replaces it, one match at a time or every match to the end
// of the story. The Find/Change dialog drives it; so can anything that
// fills in the settings and the search state.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// The longest Find What and Change To text.
constexpr std::int32_t kFindTextCapacity = 81;

// Codes of the expanded search text.
constexpr std::uint8_t kFindWildcard = 14;
constexpr std::uint8_t kFindSoftChar = 31;  // skipped inside a match

// Attribute criteria: the mask says which of font, type style, size and
// style sheet a run must have. Style bits are compared under styleCare (the
// type styles that are not "either"); the style sheet is 1-based, of the
// paragraph table when paragraphStyleSheet is set, else of the character
// table.
constexpr std::uint16_t kCriterionFont = 1;
constexpr std::uint16_t kCriterionStyle = 2;
constexpr std::uint16_t kCriterionSize = 4;
constexpr std::uint16_t kCriterionStyleSheet = 8;
struct FindAttributeCriteria {
    std::int16_t font = 0;
    std::uint16_t style = 0;
    Fixed size = 0;
    std::int16_t styleSheet = 0;
    std::uint16_t mask = 0;
    bool paragraphStyleSheet = false;
    std::uint16_t styleCare = 0xFFFF;
};

// Type style tri-states, in the order Plain, Bold, Italic, Underline, Word
// Underline, Strike Thru, Outline, Shadow, All Caps, Small Caps,
// Superscript, Subscript, Superior: 1 must be set, 0 must be clear, 255
// either. *on gets the bits that are set, *either those left as they are.
constexpr std::uint8_t kTriStateEither = 255;
void StyleBitsFromTriStates(const std::uint8_t triStates[13], std::uint16_t* on, std::uint16_t* either);

// The options and texts that live between openings of the dialog. The texts
// are length-prefixed.
struct FindChangeSettings {
    std::uint8_t findWhat[kFindTextCapacity + 1] = {0};
    std::uint8_t changeTo[kFindTextCapacity + 1] = {0};
    bool ignoreCase = false;
    bool wholeWord = false;
    bool ignoreAttributes = true;
    bool documentScope = false;
    // The application preference for typographer's quotes, as the caller
    // reads it.
    bool typographerQuotes = false;
    // Whether the text takes part (the Text check boxes of both groups), and
    // what else to find and change when attributes are not ignored. For the
    // change, style is the bits to set and styleCare those to decide (the
    // rest keep each run's own).
    bool findText = true;
    bool changeText = true;
    FindAttributeCriteria findAttributes;
    FindAttributeCriteria changeAttributes;
};
extern FindChangeSettings FindSettings;

// The search state: the found range, whether the selection is a match a
// change may replace, the restart flag, the box searched, and whether a
// Change All is running.
struct FindSearchState {
    std::int32_t foundStart = 0;
    std::int32_t foundEnd = 0;
    bool found = false;
    bool restart = false;
    TextBoxRecord* currentBox = nullptr;
    bool changeAll = false;
};
extern FindSearchState FindState;

// Puts a C text into a settings text, cut to kFindTextCapacity characters.
void SetFindText(std::uint8_t* field, const char* text);

// The four folding tables: exact, case folding, and the same two with the
// typographer's quotes of the current quote style folded to straight ones.
// BuildFoldingTables makes them from the case tables in force with the
// program's curly quotes (0x91-0x94); SetFoldedQuotes gives the quote pair of
// a new quote style (single open, single close, double open, double close),
// putting the previous style's characters back to themselves.
void BuildFoldingTables();
void SetFoldedQuotes(const std::uint8_t quotes[4]);
// The table the search uses for these options.
const std::uint8_t* CurrentFoldingTable();

// The escape character, the two wildcard letters, the 13 escape letters
// and the code each stands for, of the interface language in force (the
// program's own tables without them).
struct FindEscapeTables {
    std::uint8_t escape;
    std::uint8_t wildcards[2];
    std::uint8_t letters[13];
    std::uint8_t codes[13];
};
FindEscapeTables GetFindEscapeTables();

// Escape expansion of a length-prefixed string: "\" before a letter of the
// escape table gives that letter's code, before any other character that
// character; a "\" at the end stays.
void ExpandEscapes(std::uint8_t* out, const std::uint8_t* in);
// True when a text holds the escape character before a wildcard letter.
bool HasWildcardEscape(const std::uint8_t* text);

// The text matcher on the story of box (null: the current text box). Mode 1
// searches forward from *start (from *end when *found is set) to the story's
// end and sets *found, *start and *end for a match; mode 0 only tests
// whether the pattern matches at *start and sets *found. False when nothing
// matched (or there is no story).
bool FindTextInStory(std::int16_t mode, TextBoxRecord* box, bool* found, std::int32_t* start, std::int32_t* end);

// The attribute matcher on one story: the first stretch of runs at or after
// from (runs that end at or before from are passed over) whose attributes
// all meet the criteria, extended over the matching runs that follow it, and
// back over matching runs before it, but never before previousStart. False
// when no run matches.
bool MatchStoryAttributes(Handle story, const FindAttributeCriteria& criteria, std::int32_t from,
                          std::int32_t previousStart, std::int32_t* outStart, std::int32_t* outEnd);

// Find Next in the current box's story: from the end of the current match
// (or the selection) forward; fromStart (Find First) searches from offset 0.
// A match becomes the found range and the story's selection; without one the
// beep sounds (outside Change All) and the found range stays as it was.
// False when nothing was found.
bool FindNextInStory(bool fromStart);

// The attribute matcher over items: with walkItems, item is a spread's
// first item and the spread's items are followed, otherwise item alone is
// examined; only text boxes that begin a chain count, and items before
// *currentItem are passed over unless *restart (which is cleared). withText
// runs the text matcher on each story instead of the criteria. In the
// current item the search goes on from the previous match [*start, *end),
// in later boxes from the story's start. A match: *found, its range in
// *outStart and *outEnd (within the current item never before *start), the
// box becomes *currentItem and, for another box, *start and *end become 0.
// Answers the box or null.
TextBoxRecord* MatchTextAttributes(ItemRecord* item, const FindAttributeCriteria& criteria, bool walkItems,
                                   std::int32_t* start, std::int32_t* end, bool* restart, ItemRecord** currentItem,
                                   bool withText, bool* found, std::int32_t* outStart, std::int32_t* outEnd);

// The search starts from the current text box and its selection: they
// become the found range and the box searched.
void PrepareFindStart(std::int32_t* foundStart, std::int32_t* foundEnd, TextBoxRecord** currentBox);

// Replaces the text of [*start, *end) in the current box's story by the
// Change To text (in the found text's capitalisation with Ignore Case, with
// straight quotes made typographic when typographer's quotes are on); the
// range becomes the inserted text. 0 or a text error.
std::int16_t ReplaceFoundText(std::int32_t* start, std::int32_t* end);

// Change: replaces the current match when the text changes, then gives it
// the Change To style sheet, size, font and type style when attributes are
// not ignored, and notes the change for reflow. The change is recorded for
// Undo as typing over the match (with its paragraphs for a paragraph style
// sheet); kErrorScratchSpace, changing nothing, when there is no room to
// keep it.
std::int16_t ChangeFoundText();

// Change All from the current match to the end of the story: the number of
// matches changed (matches in a story that suppresses its selection display
// are passed over), or a negative text error. Every change is taken back by
// one Undo; without room to keep the next one, Change All ends there. The message of the result is
// CountChangedMessage's.
std::int32_t ChangeAllFound();
// "1 instance changed." or "^ instances changed." with the count.
void CountChangedMessage(std::int32_t count, char* buffer, std::int32_t size);

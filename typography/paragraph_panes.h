// What the paragraph attribute panes (Formats, Tabs, Rules) share with the
// dialog around them: the working record that all panes edit, the page
// events of the dialog and the reading and checking of their values.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fixed.h"
#include "system/menu/menu.h"
#include "text/style_records.h"
#include "text/text_attributes.h"  // kMixedByte, kMixedValue
#include "ui/list_control.h"
#include "ui/tab_ruler.h"

struct DialogEventRecord;

constexpr std::int16_t kFormatsPaneTemplate = 246;

// Page events the dialog sends to its panes; data1 of store and load is the
// ParaDialogWork to store into or to load from.
constexpr std::uint32_t kEventPageRefresh = 0x28000002;
constexpr std::uint32_t kEventPageStore = 0x28000003;
constexpr std::uint32_t kEventPageLoad = 0x28000004;
constexpr std::uint32_t kEventPageShown = 22;
constexpr std::uint32_t kEventPageHidden = 23;

// The switches the panes show as check boxes or pop-ups: 0, 1, or mixed.
enum ParaSwitch : int {
    kSwitchDropCaps,
    kSwitchKeepWithNext,
    kSwitchLockToGrid,
    kSwitchKeepTogether,
    kSwitchAllLines,
    kSwitchRuleAbove,
    kSwitchRuleBelow,
    kSwitchRuleAboveText,
    kSwitchRuleBelowText,
    kSwitchRuleAbovePercent,
    kSwitchRuleBelowPercent,
    kParaSwitchCount
};
constexpr std::uint16_t kSwitchMixed = 0xFFFF;

// Paragraph attribute flag bits: attribute n is bit n - 1.
constexpr std::uint16_t ParaFlagBit(int attribute) { return static_cast<std::uint16_t>(1u << (attribute - 1)); }

struct ParaDialogWork {
    ParaStyleRecord record;
    std::uint16_t switches[kParaSwitchCount];
};

// The open dialog's working record, null when none is open.
ParaDialogWork* GetParagraphDialogWork();
bool IsParagraphDialogStyleMode();
// 3456 points for a style sheet, else the column width of the selection's box.
Fixed GetLargestParagraphIndent();
// Every pane reports each change of a control.
void NoteParagraphDialogChange();
// A pane changed text attributes: the text is reflowed after the apply.
void MarkParagraphDialogChanged();
// Selection mode: the story whose selected paragraphs the dialog edits
// (none in style sheet mode, or once that text is no longer edited).
Handle GetParagraphDialogStory();
// Before a pane changes the selected paragraphs: records the format change
// for Undo; false (no scratch room) means nothing is to be applied.
bool PrepareParagraphTextChange();
// False for the pages other than the current one during an Apply that
// continuous apply pressed.
bool ParagraphPaneApplies();
// True when the pane window is the dialog's current tab page.
bool IsCurrentTabPage(std::uint32_t pane);
// The ruler over the text box: its window (0 when the ruler is in the panes)
// and its pixels per point (1.0 in the panes, else the view scale).
std::uint32_t GetParagraphRulerWindow();
Fixed GetParagraphRulerScale();
// The Formats page's window id (0 before it was first shown).
std::uint32_t GetParagraphFormatsPage();
// The Formats page's indent fields show those of the working record's
// indents that a marker dropped on another page's ruler changed from before
// (the other fields keep what was typed into them).
void ShowIndentsOnFormatsPage(const ParaDialogWork& work, const ParaAttributeSet& before);
// The divisions of the open dialog's ruler (null without a dialog).
const TabRulerTicks* GetParagraphRulerTicks();
// A page was shown: with the ruler over the text box, the ruler window is
// shown for the Formats and Tabs pages (which hear its item hits) and
// hidden for the others.
void NoteParagraphPageShown(bool rulerPage);
// A pane closes: the ruler window no longer hears it.
void NoteParagraphPaneClosed();
// The item the dialog was opened to focus (0 none).
std::int32_t GetParagraphDialogFocusItem();
// The indents and tab list as the dialog found them (selection mode).
struct ParaFoundValues {
    Fixed left = 0, first = 0, right = 0;
    std::uint16_t tabCount = 0;
    Handle tabs = kNoHandle;  // a copy of the stops
    bool mixedTabs = false;   // the paragraphs had different lists
    bool tabsApplied = false; // the list was set since
    ParaIndentExtremes extremes;  // over the selection, or the style's own
};
ParaFoundValues* GetParagraphFoundValues();

// The switches of a style sheet's attributes: flags 1, 2, 4-11 and drop caps
// on when either count is not 0. Its leading gets attribute 3 in the low bit.
void DeriveParaSwitches(ParaDialogWork* work);
// The Formats pane's values into a style record: alignment, drop caps, keep
// counts, H&J, indents, spaces, the leading without its low bit, and the
// flag bits of attributes 1 to 5 (attribute 3 from the leading's low bit).
void StoreFormatsIntoStyle(const ParaDialogWork& work, ParaStyleRecord* style);

// The leading a text of the Leading pop-up stands for. The text it was shown
// with keeps the value; empty is mixed; the auto word (any capitals) is 0; a
// sign makes it incremental (low bit 1), else absolute (low bit 0).
Fixed ReadLeadingText(const std::string& text, const std::string& shown, Fixed shownValue, Fixed parsed,
                      const std::string& autoWord);

// A check box whose value was mixed on loading cycles on, off, mixed; others toggle.
std::uint16_t NextCheckBoxValue(std::uint16_t value, bool mixedOnLoading);

struct FixedBounds {
    Fixed low;
    Fixed high;
};
// The first-line indent's range for a left indent; a mixed left indent uses
// the selection's smallest and largest left indents.
FixedBounds FirstLineBounds(Fixed left, Fixed smallestLeft, Fixed largestLeft, Fixed largest);
// The ranges that validation checks the indents against (each only when
// its value is not mixed). The left indent is narrowed by the first line
// when that is unchanged under a changed left indent, or, both mixed on
// loading and the first line still mixed, by the selection's first-line
// extremes; the first line follows the left indent or, mixed, its extremes.
struct ParaIndentRanges {
    bool checkLeft = false, checkFirst = false;
    FixedBounds left{0, 0}, first{0, 0};
};
ParaIndentRanges GetParaIndentRanges(Fixed left, Fixed first, Fixed foundLeft, Fixed foundFirst,
                                     const ParaIndentExtremes& extremes, Fixed largest);

// Filled by the shell at start-up: the leading's text and the Story Language
// entries, which its menus own, and the line samples of the dash and stripe
// styles, which item editing draws.
struct ParagraphPaneHooks {
    std::string (*formatLeading)(Fixed leading, std::int16_t incremental) = nullptr;
    int (*buildLanguagePopup)(sys::MenuHandle menu, std::int16_t* codes, bool findCurrent) = nullptr;
    // A Style row of the Rules pane (its value a dash/stripe id) drawn as
    // the style's line sample.
    ListDrawProc drawLineStyleRow = nullptr;
};
void SetParagraphPaneHooks(const ParagraphPaneHooks& hooks);
const ParagraphPaneHooks& GetParagraphPaneHooks();

void ParaFormatsPane(DialogEventRecord* event);

// ---- The Tabs pane --------------------------------------------------------------------

constexpr std::int16_t kTabsPaneTemplate = 247;
// Two stops within this distance are the same stop.
constexpr Fixed kSameTabDistance = 0x10000;

// Replaces the first stop within 1 point of the position (its kind, fill and
// character; the position stays), else inserts a new one. False when memory
// runs out.
bool SetTabStop(ParaDialogWork* work, std::uint8_t kind, std::uint16_t fill, std::uint8_t alignOn, Fixed position);
// Inserts before the first stop whose position is not smaller.
bool InsertTabStop(ParaDialogWork* work, std::uint8_t kind, std::uint16_t fill, std::uint8_t alignOn, Fixed position);
// The stop with exactly the position, or, with the mixed position, the stop at the index.
bool RemoveTabStop(ParaDialogWork* work, Fixed position, std::int32_t index);
// Key 32 empties the list; *handled tells whether it did.
void ClearAllTabStops(ParaDialogWork* work, std::int32_t key, bool* handled);

// Fill Characters after a change: fewer than two characters give one (a
// space for none or a control character), two or more keep the first two as
// first * 256 + second. *shown receives what the field is to hold.
std::uint16_t FillCharactersFromText(const std::string& text, std::string* shown);
// Align On: its first character, the default for none or a control character.
char AlignOnFromText(const std::string& text, char defaultCharacter);

// The tab list of the working record into a style record: its count and a
// copy of the stops (the style's handle made, resized or freed to fit).
bool StoreTabsIntoStyle(const ParaDialogWork& work, ParaStyleRecord* style);

// Unless asked for the indents only, takes the working record's tab list as
// the found one when it differs; then the three indents likewise. True
// when anything differed.
bool TabsOrIndentsChanged(bool indentsOnly);

void ParaTabsPane(DialogEventRecord* event);

// ---- The tab ruler of the Formats and Tabs panes -------------------------------------

// The tab being edited on the ruler or in the Tabs pane's fields. While an
// indent marker is held its kind is kRulerLeftIndent, kRulerFirstLine or
// kRulerRightIndent and the kind chosen with the buttons waits in tabKind.
struct RulerPendingTab {
    Fixed position = 0;
    std::uint16_t fill = 0x20;
    std::uint8_t kind = 0;
    std::uint8_t alignOn = '.';
    std::uint8_t tabKind = 0;
    bool positionTyped = false;  // the Position field holds a value not yet set
    bool held = false;           // a stop or marker follows the mouse
    bool fromList = false;       // the held stop was taken out of the list
    bool picked = false;         // a stop was picked and dropped: the kind buttons change it
    Fixed dragOffset = 0;        // from the stop or marker to the mouse
    Fixed origin = 0;            // where the held stop was taken from
};
RulerPendingTab& GetRulerPendingTab();

struct RulerSetting {
    Fixed largest;  // the largest indent: the ruler's range
    Fixed scale;    // pixels per point
    bool styleMode; // indent markers are not picked up
    bool alternate; // the ruler's alternate-pick flag
    TabRulerTicks ticks{};  // the divisions drawn along it
};
// Points from the pixels that the ruler reports.
Fixed RulerPixelsToPoints(std::int32_t pixels, Fixed scale);
// The mouse pressed on the ruler at the point (null: only the typed tab is
// set). A typed position is set first (replacing a stop more than 4 points
// from the click, else inserted); then the first stop within 4 points is
// taken out of the list and held; else, outside style sheet mode, the
// left-indent, first-line and right-indent markers within 5 points (both
// tolerances divided by the scale; the first-line marker instead of the
// left one when they lie together and the alternate flag is set); else a
// new stop of the pending kind is held at the click. True when something is held.
bool PickFromRuler(ParaDialogWork* work, RulerPendingTab* pending, const Fixed* point, const RulerSetting& setting);
// The held item follows the mouse; a marker stays within the range. False
// while a stop lies outside the range (below 0 or past the largest indent).
bool DragOnRuler(RulerPendingTab* pending, Fixed point, const RulerSetting& setting);
// The held item let go: a stop in the range is set where it lies (replacing a
// stop within 1 point), one outside is gone; a marker is stored by
// FinishIndentDrag. True when the working record changed (a stop put back
// where it was taken from is no change).
bool DropOnRuler(ParaDialogWork* work, RulerPendingTab* pending, const RulerSetting& setting);
// Stores a dragged marker: left indent = position (a mixed first line becomes
// 0); first line = position minus the left indent (a mixed one counts as 0);
// right indent = largest minus position. True when a value changed.
bool FinishIndentDrag(ParaDialogWork* work, std::uint8_t marker, Fixed position, Fixed largest);
// What an indent field shows for a marker at the position.
Fixed IndentValueAt(const ParaDialogWork& work, std::uint8_t marker, Fixed position, Fixed largest);
// The ruler's picture of the working record: its stops, the indent markers
// (mixed indents at 0) and the held or typed tab.
TabRulerMarks RulerMarksOf(const ParaDialogWork& work, const RulerPendingTab& pending, const RulerSetting& setting);
// The ruler setting of the open dialog (the pane's scale; the alternate flag from the ruler item).
RulerSetting CurrentRulerSetting(std::int32_t rulerItem);
// The ruler's item hits and keys for both panes: the Formats pane shows a
// held marker's value in its indent field, the Tabs pane a held stop in its
// position field. Answers whether the event was the ruler's.
bool HandleParagraphRulerHit(DialogEventRecord* event, ParaDialogWork* work, bool formatsPane);
// Shows the working record on the current pane's ruler.
void RefreshParagraphRuler();
// Enables each scroll arrow only while the ruler can scroll further its way.
void UpdateRulerArrows(std::int32_t ruler, std::int32_t leftArrow, std::int32_t rightArrow);

// ---- The Rules pane -------------------------------------------------------------------

constexpr std::int16_t kRulesPaneTemplate = 248;
constexpr Fixed kMostRuleOffset = 0x4380000;  // 1080 points
constexpr Fixed kMostRuleWidth = 0x3600000;   // 864 points

// The range of an absolute rule offset: from minus half the width to 1080
// points minus half of it; a mixed width counts as 1080 points.
FixedBounds RuleOffsetBounds(Fixed width);
// Whether typed offset text asks for a percentage (a "%"), a distance (only
// digits, spaces, ".", ",", "+" and "-"), or neither (-1).
int OffsetTextKind(const std::string& text);  // 1 percent, 0 distance, -1 neither

void ParaRulesPane(DialogEventRecord* event);

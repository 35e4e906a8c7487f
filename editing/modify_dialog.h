// The Modify dialog: one tabbed dialog for the current item, the members
// of the current group or selection, or the default items of tools. The
// item is copied into the scratch item when the dialog opens; every page
// loads its controls from that copy and validates its values into it, and
// OK and Apply then apply the pages to the item itself as one undo step
// (Cancel after Apply takes it back). The change word collected while the
// pages validate decides what is prepared for undo, what is redrawn and
// which of the item's caches are cleared.
//
// Opened by the Item menu's Modify, Frame, Runaround and Clipping, by the
// Style menu's Shade "Other...", by the tool preferences' Modify button;
// the pages (Box and the others) use the shared routines below.
#pragma once

#include <cstdint>
#include <vector>

#include "editing/item_undo.h"
#include "model/item.h"
#include "platform/fixed.h"
#include "ui/framework.h"

constexpr std::int16_t kModifyDialogTemplate = 1130;
constexpr std::int16_t kBoxPaneTemplate = 1131;
constexpr std::int16_t kTextPaneTemplate = 1132;
constexpr std::int16_t kPicturePaneTemplate = 1133;
constexpr std::int16_t kLinePaneTemplate = 1134;
constexpr std::int16_t kFramePaneTemplate = 1136;
constexpr std::int16_t kTextPathPaneTemplate = 1138;

constexpr std::int32_t kModifyCommand = 501, kModifyFrameCommand = 502, kModifyRunaroundCommand = 503,
                       kModifyClippingCommand = 504;
// The fields Shade "Other..." puts the focus in.
constexpr std::int32_t kPictureShadeField = 24, kLineShadeField = 36;

// A tool's default item (a prototype edited from the tool preferences)
// carries this bit of the flag word; it lies in no spread's item list.
constexpr std::uint16_t kItemFlagToolDefault = 0x0020;
inline bool IsToolDefaultItem(const ItemRecord* item) { return item && (item->flags & kItemFlagToolDefault); }

struct ModifyDialogRequest {
    ItemRecord* item = nullptr;
    std::int32_t command = kModifyCommand;
    std::int32_t focusField = 0;
    std::uint8_t focusFlag = 0;  // 1: opened from Shade "Other..."
};

// ---- The change word --------------------------------------------------------------
constexpr std::uint16_t kModifyAppearance = 0x001;
constexpr std::uint16_t kModifyFrameAppearance = 0x002;
constexpr std::uint16_t kModifyTextLayout = 0x010;
constexpr std::uint16_t kModifyContentShape = 0x020;
constexpr std::uint16_t kModifyFrameGeometry = 0x040;
constexpr std::uint16_t kModifyGeometry = 0x100;
constexpr std::uint16_t kModifyPosition = 0x200;
// Adds the flags with those they imply and answers the word; 0 only
// answers it, 0xFFFF clears it.
std::uint16_t NoteModifyChange(std::uint16_t flags);
// The redraw kind of InvalidateItem and RedrawChangedItem for a word;
// -1 when nothing is to be redrawn.
std::int16_t ModifyRedrawKind(std::uint16_t flags);
// The caches InvalidateItemCaches clears after the pages applied a word.
std::uint16_t ModifyCacheFlags(std::uint16_t flags);

// ---- The pages ------------------------------------------------------------------------
enum class ModifyPage : std::uint8_t { kBox, kLine, kText, kTextPath, kPicture, kFrame, kRunaround, kClipping };
struct ModifyPagePlan {
    std::vector<ModifyPage> pages;
    std::int32_t first = 0;  // index into pages
    bool groupTitle = false; // the Box or Line page is titled "Group"
};
// Which entries of the Item menu (Modify, Frame, Runaround) are available
// for the current item; without it every page a kind allows is shown.
using ModifyMenuQuery = bool (*)(std::int32_t command);
void SetModifyMenuQuery(ModifyMenuQuery query);
// The pages for the item and the request, in tab order, and the one shown
// first; remembered is the page index kept from the last Modify.
ModifyPagePlan PlanModifyPages(ItemRecord* item, const ModifyDialogRequest& request, std::int32_t remembered);

// ---- The pane protocol ---------------------------------------------------------------
// outControl is given when validating (into the scratch item): the
// function then checks placement and names the control to focus.
using PaneFunction = std::int16_t (*)(ItemRecord* item, std::int32_t* outControl);
using PanePostFunction = void (*)(ItemRecord* item);
std::int16_t ApplyPaneFunctions(bool apply, PaneFunction pre, PaneFunction member, PanePostFunction post);
// The item the panes validate into, and the one they apply to.
ItemRecord* ModifyScratchItem();
ItemRecord* ModifyDialogItem();
// A pane's answer to the framework's accept and validate events through
// ApplyPaneFunctions; false when the event is not one of them.
bool HandlePaneAcceptEvents(DialogEventRecord* event, PaneFunction pre, PaneFunction member, PanePostFunction post);

// ---- Routines the panes share -----------------------------------------------------------
constexpr std::uint16_t kColorNone = 0xFFFD;
constexpr std::uint16_t kColorMixed = 0xFFFE;
void FillPaneColorPopup(std::int32_t popup, bool withNone);
void SelectColorRow(std::int32_t popup, std::uint16_t colourId);
// The colour id of the chosen row (0xFFFF when none is chosen); enables the
// shade control for a colour other than White and None.
std::uint16_t UpdateShadeForColor(std::int32_t colourPopup, std::int32_t shadeControl);
void ToggleTriStateBox(std::int32_t checkBox);
// Whether the control itself is enabled, whether or not its page is shown.
bool IsPaneControlEnabled(std::int32_t item);
void SelectStyleRow(std::int32_t popup, std::uint16_t styleId, std::int16_t styleKind);
// A numeric field (or editable pop-up) shown with an exact value: the text
// is rounded to the field's unit, so while the text stays as shown the
// read answers the exact value, and an untouched field changes nothing.
// Reads answer kMixedValue for an empty or unreadable field.
void ShowPaneValue(std::int32_t field, std::int32_t value);
void ShowPaneComboValue(std::int32_t field, std::int32_t value);
std::int32_t ReadPaneValue(std::int32_t field);
std::int32_t ReadPaneComboValue(std::int32_t field);
// Whether the colour pop-ups of the item offer None: not for a line (nor a
// group holding one) drawn with a style of two or more segments.
bool AllowsNoneColor(ItemRecord* item);
// Fills an editable pop-up with the Style menu's shades (0 % to 100 %).
void FillPaneShadePopup(std::int32_t popup);
// The ranges of the pages' position fields, in ruler coordinates from the
// current document: across from a page width and the pasteboard margin left
// of the page to the margin right of it, down from the margin above the
// page to the margin below it.
struct PanePositionRanges {
    Fixed acrossMinimum = 0, acrossMaximum = 0, downMinimum = 0, downMaximum = 0;
};
PanePositionRanges GetPanePositionRanges();

// ---- The dialog ---------------------------------------------------------------------
void ModifyDialogProc(DialogEventRecord* event);
// Runs the dialog; true when it ended with OK.
bool RunModifyDialog(const ModifyDialogRequest& request);
// The page index the next Modify opens on (kept while the program runs).
std::int8_t& RememberedModifyPage();
// Whether something was applied while the dialog is open.
bool ModifyUndoPrepared();
// The field the request asks the page to focus (Shade "Other..."), else 0.
std::int32_t ModifyFocusField();

// ---- The Box pane ---------------------------------------------------------------------
void BoxPaneProc(DialogEventRecord* event);
std::int16_t ApplyBoxGeometry(ItemRecord* item, std::int32_t* outControl);
std::int16_t ApplyBoxSkew(ItemRecord* item, std::int32_t* outControl);
void ApplyBoxFill(ItemRecord* item);
void FillBlendStylePopup(std::int32_t popup);
void SelectBlendStyleRow(std::int32_t popup, std::uint16_t styleId);

// What the Box pane's fill controls hold, read before ApplyBoxFill writes
// them into an item: kMixedValue for an empty field, 0xFFFF for no colour
// row chosen, kColorMixed for the mixed row, ascent -1 when no radio button
// counts (not anchored), suppress 2 for mixed.
struct BoxFillValues {
    std::int8_t ascent = -1;
    std::int32_t offset = kMixedValue;
    std::int32_t radius = kMixedValue;
    std::uint16_t colour = 0xFFFF;
    std::int32_t shade = kMixedValue;
    bool styleChosen = false;
    std::uint32_t styleCreator = 0;
    std::uint16_t style = 0;  // 0xFFFF mixed
    std::uint16_t styleValue1 = 0, styleValue2 = 0;
    std::uint16_t secondColour = 0xFFFF;
    std::int32_t secondShade = kMixedValue;
    std::int32_t angle = kMixedValue;
    std::int16_t suppress = 2;
};
void ApplyBoxFillValues(ItemRecord* item, const BoxFillValues& values);

// ---- The Frame pane -------------------------------------------------------------------
void FramePaneProc(DialogEventRecord* event);
std::int16_t ApplyFrameWidth(ItemRecord* item, std::int32_t* outControl);
void ApplyFrameStyle(ItemRecord* item);
// The Width list for the chosen style: the Width menu's widths with 0 in
// place of Hairline, and a bitmap frame's own width in its order.
void RebuildFrameWidthList(std::int32_t widthCombo, std::int32_t stylePopup);
// The preview's frame record: loaded once the page showed the item.
struct FramePreview {
    FrameRecord record{};
    bool loaded = false;
    bool updating = false;
};
const FramePreview& CurrentFramePreview();
// The width the preview draws the record with: a bitmap frame (below 128)
// its element for 42 points when that is at most 42, else 18 points.
Fixed FramePreviewWidth(const FrameRecord& record);
// The preview control's procedure. On its paint event it draws, offscreen
// when it can: a sunken edge, the window background inside it and, unless
// the record is being rebuilt, a picture box 3 pixels within the edge
// framed by the preview's record at FramePreviewWidth, drawn as items are
// drawn at 100 % in the output mode of samples.
struct ControlEventRecord;
void DrawFramePreview(ControlEventRecord* event);

// ---- The Line pane --------------------------------------------------------------------
void LinePaneProc(DialogEventRecord* event);
std::int16_t ApplyLineGeometry(ItemRecord* item, std::int32_t* outControl);
std::int16_t ApplyLineShape(ItemRecord* item, std::int32_t* outControl);
void ApplyLineStyle(ItemRecord* item);
// The placement check of a changed line: a line too short (78) goes to the
// Length field outside Endpoints, anything else to the first mode field.
std::int16_t CheckLinePlacement(ItemRecord* item, std::int32_t lengthControl, std::int32_t widthControl,
                                std::int32_t* outControl);

// ---- The Picture pane -----------------------------------------------------------------
void PicturePaneProc(DialogEventRecord* event);
void ApplyPictureValues(ItemRecord* item);
// The scale the page shows (stored scale times base factor) and the stored
// scale for a shown one; a base factor never set counts as 1.0.
Fixed DisplayedPictureScale(const PictureBoxRecord* box, bool vertical);
Fixed StoredPictureScale(const PictureBoxRecord* box, bool vertical, Fixed displayed);

// ---- The Text pane ----------------------------------------------------------------------
void TextPaneProc(DialogEventRecord* event);
std::int16_t ApplyTextColumns(ItemRecord* item, std::int32_t* outControl);
void ApplyTextAttributes(ItemRecord* item);

// ---- The Text Path pane -------------------------------------------------------------------
void TextPathPaneProc(DialogEventRecord* event);
void ApplyTextPath(ItemRecord* item);
// The orientation bytes of the checked radio button; 255 and 255 when none is.
void GetTextPathOrientation(std::uint8_t* outFirst, std::uint8_t* outSecond);

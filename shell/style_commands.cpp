#include "shell/style_commands.h"

#include "colour/colour_helpers.h"
#include "editing/clipboard_document.h"
#include "editing/measurements.h"
#include "editing/text_to_box_command.h"
#include "editing/text_undo.h"
#include "editing/undo_state.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item_invalidation.h"
#include "model/item_rewrap.h"
#include "model/line_drawing.h"
#include "model/measurements_requests.h"
#include "model/picture_fields.h"
#include "model/selection.h"
#include "model/text_records.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/contrast_dialog.h"
#include "platform/fixed.h"
#include "platform/measurement.h"
#include "pictures/picture_box.h"
#include "shell/document_menus.h"
#include "shell/menu_commands.h"
#include "shell/tab_ruler_setup.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_selection_display.h"
#include "text/drop_cap_size.h"
#include "typography/apply_style_sheet.h"
#include "typography/character_dialog.h"
#include "typography/paragraph_dialog.h"
#include "ui/event_polling.h"

namespace {

constexpr std::int16_t kCharStyle = 2;

// The Size menu's sizes, in points, in the order of its entries.
constexpr std::int32_t kSizes[kCommandLastSize - kCommandFirstSize + 1] = {7, 9, 10, 12, 14, 18, 24, 36, 48, 60, 72};

constexpr std::uint16_t kStyleBits[kCommandSuperior - kCommandPlain + 1] = {
    0,          kStyleBold,   kStyleItalic,      kStyleUnderline,    kStyleWordUnderline, kStyleStrikeThrough,
    kStyleOutline, kStyleShadow, kStyleAllCaps, kStyleSmallCaps, kStyleSuperscript,  kStyleSubscript,
    kStyleSuperior};

// The text of a text box of the current document, edited with the Content tool.
TextBoxRecord* EditedTextBox() {
    if (!CurrentDocument || CurrentDocumentSlot < 0 || CurrentDocumentSlot >= kClipboardDocumentSlot) return nullptr;
    if (CurrentTool != kToolContent || !CurrentItem || CurrentItem->kind != kItemTextBox) return nullptr;
    TextBoxRecord* box = AsTextBox(CurrentItem);
    if (!box || GetBoxStory(box) == kNoHandle) return nullptr;
    // The text is drawn again in its window, whatever port the menu left.
    UseCurrentDocumentPort();
    return box;
}

// These commands send the palettes no update: the Measurements palette,
// which shows the text's size and style, is refreshed itself.
void RefreshTextMeasurements() {
    if (IsMeasurementsPaletteShown()) UpdateMeasurements(kMeasureCurrentItem);
}

// The sizes follow the Points/Inch preference, as the widths of the Width menu do.
void SizeCommand(std::uint16_t command, CommandOutcome*) {
    TextBoxRecord* box = EditedTextBox();
    if (!box) return;
    const Fixed ratio = GetMeasurementSettings().pointsPerInchRatio;
    CurrentTextBox = box;
    ApplyFontSize(FixedMultiply(IntToFixed(kSizes[command - kCommandFirstSize]), ratio > 0 ? ratio : kFixedOne));
    RefreshTextMeasurements();
}

// Plain clears every style; another entry turns its style on, or off when
// the text has it already.
void TypeStyleCommand(std::uint16_t command, CommandOutcome*) {
    TextBoxRecord* box = EditedTextBox();
    if (!box) return;
    CurrentTextBox = box;
    if (!PrepareTextUndo(kUndoStyleChange)) return;
    SetSelectionCharAttribute(kCharStyle, TypeStyleBitOf(command));
    RefreshTextMeasurements();
}

void AlignmentCommand(std::uint16_t command, CommandOutcome*) {
    TextBoxRecord* box = EditedTextBox();
    if (!box) return;
    CurrentTextBox = box;
    ApplyParagraphAlignment(static_cast<std::int16_t>(command - kCommandAlignLeft + 1));
}

// Style Sheets: entry 0 is No Style, entry n the style sheet numbered n.
// The step of typing or styling before it ends: what it kept for Undo no
// longer fits the restyled runs.
void StyleSheetCommand(std::uint16_t command, CommandOutcome*) {
    TextBoxRecord* box = EditedTextBox();
    if (!box) return;
    const bool paragraph = command < kCommandFirstCharacterStyleSheet;
    const std::uint16_t n = static_cast<std::uint16_t>(
        command - (paragraph ? kCommandFirstParagraphStyleSheet : kCommandFirstCharacterStyleSheet));
    CurrentTextBox = box;
    const Handle story = GetBoxStory(box);
    StoryRecord* record = DerefStory(story);
    const bool shown = record && record->selectionDisplayCount != 0 && UseCurrentDocumentPort();
    PrepareUndo(kUndoNothing);
    if (shown) HideTextSelection(box);
    ApplyParaStyleSheet(n == 0 ? kNoStyleSheet : n, true, paragraph);
    if (paragraph) UpdateInsertionParaFormat(story);
    ReflowChangedText(1);
    if (shown) ShowTextSelection(box);
}

// Line Style > (style n): the line gets the current document's dash or
// stripe record n, in the order of the menu.
void LineStyleCommand(std::uint16_t command, CommandOutcome*) {
    if (!CurrentDocument || CurrentDocumentSlot < 0 || CurrentDocumentSlot >= kClipboardDocumentSlot || !CurrentItem)
        return;
    const Handle list = CurrentDocument->dashStyles;
    const std::int32_t n = command - kCommandFirstLineStyle;
    const std::int32_t count =
        list != kNoHandle ? GetHandleSize(list) / static_cast<std::int32_t>(sizeof(DashStyleRecord)) : 0;
    if (n >= count) return;
    SetCurrentLineDashStyle(DerefHandleAs<DashStyleRecord>(list)[n].id);
}

// The selected text is the content of a text box under the Content tool;
// the line or picture box otherwise takes the colour itself.
Handle ContentStory() {
    TextBoxRecord* box = EditedTextBox();
    if (!box) return kNoHandle;
    CurrentTextBox = box;
    return GetBoxStory(box);
}

bool HaveItem() {
    return CurrentDocument && CurrentDocumentSlot >= 0 && CurrentDocumentSlot < kClipboardDocumentSlot && CurrentItem;
}

// Color > (colour): the colour of the entry, as the Color menu lists them.
void ColorCommand(std::uint16_t command, CommandOutcome*) {
    const std::int32_t k = command - kCommandFirstColor;
    if (!HaveItem() || k >= ColorMenuEntryCount()) return;
    ApplyColorToSelection(ContentStory(), static_cast<ColorId>(ColorMenuIdAt(k)), 0, true);
}

// Shade > 0% to 100%, in steps of 10 %.
void ShadeCommand(std::uint16_t command, CommandOutcome*) {
    if (!HaveItem()) return;
    const Fixed shade = static_cast<Fixed>(((command - kCommandFirstShade) * 65536 + 5) / 10);
    ApplyColorToSelection(ContentStory(), 0, shade, false);
}

// Flip Horizontal and Flip Vertical of the text (320, 321) and picture
// (408, 409) Style menus flip the box's content.
void FlipCommand(std::uint16_t command, CommandOutcome*) {
    if (!HaveItem()) return;
    const bool text = command == kCommandFlipTextHorizontal || command == kCommandFlipTextVertical;
    if (CurrentItem->kind != (text ? kItemTextBox : kItemPictureBox)) return;
    FlipBoxContent(command == kCommandFlipTextHorizontal || command == kCommandFlipPictureHorizontal);
}

// Negative of the picture Style menu: the box shows its picture inverted,
// or upright again, as one item change for Undo. Text that runs round the
// picture's own shape (runaround above Item, but not the box's own frame)
// is rewrapped.
void NegativeCommand(std::uint16_t, CommandOutcome*) {
    if (!HaveItem() || CurrentItem->kind != kItemPictureBox) return;
    PrepareUndo(kUndoItemChange);
    PictureBoxRecord* box = AsPictureBox(CurrentItem);
    box->pictureFlags = static_cast<std::uint16_t>(box->pictureFlags ^ kPictureNegative);
    InvalidatePictureCaches(box, kPictureReplaced);
    InvalidateItem(box, 0x10, false);
    if (box->runaroundType > 1 && box->runaroundType != 6) InvalidateItemAndWrap(box, nullptr, true);
    MarkDocumentModified();
}

// Contrast...: the contrast dialog on the picture.
void ContrastCommand(std::uint16_t, CommandOutcome*) {
    if (!HaveItem() || CurrentItem->kind != kItemPictureBox) return;
    RunContrastDialog();
}

// Text to Box: with Alt held the box is anchored in place of the text.
void TextToBoxCommand(std::uint16_t, CommandOutcome*) {
    if (!HaveItem()) return;
    TextToBezierBox((EventModifiers & kModifierAlt) != 0);
}

// Leading..., Formats..., Tabs... and Rules...: the Paragraph Attributes
// dialog on the Formats page (Leading with the focus in its leading field),
// the Tabs page or the Rules page.
void ParagraphDialogCommand(std::uint16_t command, CommandOutcome*) {
    constexpr std::int32_t kLeadingField = 7;
    if (!EditedTextBox()) return;
    switch (command) {
        case kCommandLeading: OpenParagraphAttributesDialog(0, kLeadingField); break;
        case kCommandFormats: OpenParagraphAttributesDialog(0, 0); break;
        case kCommandTabs: OpenParagraphAttributesDialog(1, 0); break;
        default: OpenParagraphAttributesDialog(2, 0); break;
    }
}

// The Character Attributes dialog: Horizontal/Vertical Scale... with the
// focus in the scale field, Kern/Track... in the kern or track field,
// Baseline Shift... in the baseline shift field, Size > Other... in the
// size field; Character... without a focus.
void CharacterDialogCommand(std::uint16_t command, CommandOutcome*) {
    constexpr std::int32_t kSizeField = 6, kScaleField = 10, kKernField = 11, kShiftField = 12;
    if (!EditedTextBox()) return;
    switch (command) {
        case kCommandScale: OpenCharacterAttributesDialog(kScaleField); break;
        case kCommandKernTrack: OpenCharacterAttributesDialog(kKernField); break;
        case kCommandBaselineShift: OpenCharacterAttributesDialog(kShiftField); break;
        case kCommandSizeOther: OpenCharacterAttributesDialog(kSizeField); break;
        default: OpenCharacterAttributesDialog(0); break;
    }
    RefreshTextMeasurements();
}

}  // namespace

bool OpenCharacterDialogOnShade() {
    constexpr std::int32_t kShadeField = 8;
    if (!EditedTextBox()) return false;
    OpenCharacterAttributesDialog(kShadeField);
    RefreshTextMeasurements();
    return true;
}

Fixed GetDropCapReferenceSize(Handle story) { return GetDropCapSize(story); }

std::uint16_t TypeStyleBitOf(std::uint16_t command) {
    return command >= kCommandPlain && command <= kCommandSuperior ? kStyleBits[command - kCommandPlain] : 0;
}

void RegisterStyleCommands() {
    SetParagraphDialogHooks({UndoLastOperation, ClearParagraphScratchBox, SetupTabRulerDivisions});
    SetCharacterDialogHooks({UndoLastOperation, ClearParagraphScratchBox, GetDropCapReferenceSize});
    RegisterShellCommand(kCommandFirstSize, kCommandLastSize, SizeCommand, false, false);
    RegisterShellCommand(kCommandPlain, kCommandSuperior, TypeStyleCommand, false, false);
    RegisterShellCommand(kCommandAlignLeft, kCommandAlignForced, AlignmentCommand, false, true);
    RegisterShellCommand(kCommandFirstColor, kCommandLastColor, ColorCommand, false, true);
    RegisterShellCommand(kCommandFirstShade, kCommandLastShade, ShadeCommand, false, true);
    RegisterShellCommand(kCommandTextToBox, kCommandTextToBox, TextToBoxCommand, false, true);
    RegisterShellCommand(kCommandFlipTextHorizontal, kCommandFlipTextVertical, FlipCommand, false, true);
    RegisterShellCommand(kCommandFlipPictureHorizontal, kCommandFlipPictureVertical, FlipCommand, false, true);
    RegisterShellCommand(kCommandNegative, kCommandNegative, NegativeCommand, false, false);
    RegisterShellCommand(kCommandContrast, kCommandContrast, ContrastCommand, false, false);
    RegisterShellCommand(kCommandLeading, kCommandRules, ParagraphDialogCommand, false, false);
    RegisterShellCommand(kCommandScale, kCommandCharacter, CharacterDialogCommand, false, false);
    RegisterShellCommand(kCommandSizeOther, kCommandSizeOther, CharacterDialogCommand, false, false);
    RegisterShellCommand(kCommandFirstLineStyle, kCommandLastLineStyle, LineStyleCommand, false, true);
    RegisterShellCommand(kCommandFirstParagraphStyleSheet, kCommandLastCharacterStyleSheet, StyleSheetCommand, false,
                         true);
}

#include "colour/selection_colour.h"

#include "callbacks/callback_registry.h"
#include "colour/colour_helpers.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_rewrap.h"
#include "model/runaround.h"
#include "model/selection.h"
#include "model/undo_recording.h"
#include "pictures/picture_box.h"
#include "text/text_attributes.h"

namespace {

constexpr ColorId kNoColor = 0xFFFD;
// Character attributes the colour and shade commands set.
constexpr std::int16_t kCharColor = 5;
constexpr std::int16_t kCharShade = 7;
// A picture's colour reaches its greyscale preview and its runaround, not
// the previews of colour pictures, which do not take the picture colour.
constexpr std::uint16_t kPictureColorChange = 0x0002 | kPictureChangeRunaround;

// Lines of every kind, text paths among them.
bool IsLine(const ItemRecord* item) { return item->shape >= kShapeLine && item->shape <= kShapePathLine; }

// A line's no-colour flag is bit 0 of its line flags: its drawing leaves
// such a line out, where colour 0 alone would draw it white.
constexpr std::uint8_t kLineNoColor = 0x01;

void ApplyToLine(ItemRecord* item, ColorId colorId, Fixed shade, bool isColor) {
    const bool none = (item->lineFlags & kLineNoColor) != 0;
    if (isColor ? (colorId == kNoColor ? none : !none && item->frameColor == colorId)
                : static_cast<Fixed>(item->frameShade) == shade)
        return;
    PrepareUndo(kUndoItemChange);
    if (!isColor) {
        item->frameShade = static_cast<std::uint32_t>(shade);
    } else if (colorId == kNoColor) {
        item->lineFlags |= kLineNoColor;
        item->frameColor = 0;
    } else {
        item->lineFlags &= static_cast<std::uint8_t>(~kLineNoColor);
        item->frameColor = colorId;
    }
    InvalidateItem(item, 0, false);
    MarkDocumentModified();
}

void ApplyToText(Handle textStory, ColorId colorId, Fixed shade, bool isColor) {
    if (!textStory) return;
    const std::int16_t attribute = isColor ? kCharColor : kCharShade;
    const std::int32_t value = isColor ? static_cast<std::int32_t>(colorId) : shade;
    CharAttributeSet set{};
    if (GetCharAttribute(textStory, attribute, &set, false) == value) return;
    // Colour and shade changes in a row on the same text are one Undo.
    if (!PrepareTextUndo(kUndoStyleChange)) return;
    SetSelectionCharAttribute(attribute, value);
}

void ApplyToPicture(PictureBoxRecord* picture, ColorId colorId, Fixed shade, bool isColor) {
    if (isColor ? GetPictureColor(picture) == colorId : GetPictureField(picture, picture_fields::kShade) == shade)
        return;
    PrepareUndo(kUndoItemChange);
    InvalidatePictureCaches(picture, kPictureColorChange);
    if (isColor) SetPictureColor(picture, colorId);
    else SetPictureField(picture, picture_fields::kShade, shade);
    InvalidateItem(picture, 0, false);
    // The shapes computed from the picture follow its colour, and so does
    // the text that runs around them; a drawn path or the box does not.
    if (picture->runaroundType > kRunaroundItem && picture->runaroundType != kRunaroundCustomPath) {
        FreeRunaroundCache(picture);
        InvalidateItemAndWrap(picture, nullptr, false);
    }
    MarkDocumentModified();
}

}  // namespace

void ApplyColorToSelection(Handle textStory, ColorId colorId, Fixed shade, bool isColor) {
    ItemRecord* item = CurrentItem;
    if (!item) return;
    const bool textPath = item->kind == kItemTextBox && IsLine(item);
    if (IsLine(item) && !(textPath && CurrentTool == kToolContent)) {
        ApplyToLine(item, colorId, shade, isColor);
    } else if (item->kind == kItemTextBox) {
        ApplyToText(textStory, colorId, shade, isColor);
    } else if (PictureBoxRecord* picture = AsPictureBox(item)) {
        ApplyToPicture(picture, colorId, shade, isColor);
    } else if (item->kind == kItemModule) {
        const std::int32_t callback = isColor ? kCallbackModuleItemColor : kCallbackModuleItemShade;
        ModuleItemColorRecord record{callback, 0, item, isColor ? static_cast<std::int32_t>(colorId) : shade, 0};
        DispatchModuleCallback(kTargetEveryone, callback, &record);
    }
}

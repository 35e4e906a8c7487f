#include "colour/blends.h"

#include <cstring>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/item_invalidation.h"
#include "model/tagged_data.h"
#include "editing/current_tool.h"
#include "editing/item_redraw.h"
#include "geometry/items/item_caches.h"
#include "editing/text_undo.h"
#include "editing/undo_state.h"
#include "model/selection.h"
#include "pictures/picture_box.h"
#include "plugins/callback_registry.h"
#include "plugins/module_table.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "ui/palette.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "shell/model_services_shell.h"
#include "shell/mouse_location.h"
#include "shell/view_state.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_attributes.h"

namespace {

std::vector<BlendStyleEntry> gStyles;
constexpr Fixed kFull = 0x10000;
constexpr Fixed kTurn = 360 * 0x10000;
constexpr std::int16_t kErrorPriority = 0x0100;

BlendStyleEntry MakeStyle(std::uint32_t creator, std::uint16_t id, std::uint16_t a, std::uint16_t b, const char* name) {
    BlendStyleEntry entry{};
    entry.creator = creator;
    entry.styleId = id;
    entry.extra1 = a;
    entry.extra2 = b;
    std::strncpy(entry.name, name ? name : "", sizeof entry.name - 1);
    return entry;
}

std::vector<ItemRecord*> Targets() {
    std::vector<ItemRecord*> items;
    if (!CurrentItem) return items;
    if (GroupRecord* group = AsGroup(CurrentItem)) {
        for (std::int16_t i = 0; i < CountGroupMembers(group); ++i)
            if (ItemRecord* member = GetGroupMember(group, i)) items.push_back(member);
    } else {
        items.push_back(CurrentItem);
    }
    return items;
}

bool IsLine(const ItemRecord* item) { return item->shape >= kShapeLine && item->shape <= kShapePathLine; }
// Bit 0 of the flag word: a box without background.
bool BackgroundNone(const ItemRecord* item) { return (item->flags & 1) != 0; }
// Bit 0 of the frame flags: a frame (a line) without colour.
constexpr std::uint8_t kFrameNoColor = 0x01;
bool FrameNone(const ItemRecord* item) { return (item->lineFlags & kFrameNoColor) != 0; }
std::int16_t FrameColor(const ItemRecord* item) {
    return FrameNone(item) ? std::int16_t(-3) : static_cast<std::int16_t>(item->frameColor);
}
// The text of a text path is its content; its line is every other part.
bool TakesLineColor(const ItemRecord* item, std::int32_t part) {
    return IsLine(item) && !(part == kPaletteContent && item->kind == kItemTextBox);
}
// Runaround types whose area the picture computes from what it covers,
// which the background decides.
bool WrapFollowsBackground(const ItemRecord* item) { return item->runaroundType >= 2 && item->runaroundType <= 5; }

void WriteAttachment(ItemRecord* item, const BlendAttachment& blend) {
    Handle data = kNoHandle;
    if (CopyBytesToNewHandle(&blend, &data, sizeof blend) != 0) return;  // no room: simply not written
    if (SetTaggedData(TaggedItem(item), kTaggedItem, kBlendTag, data) != kTaggedDone) FreeHandle(data);
}

// Reads a percentage or angle field: an empty field or one showing the value
// unchanged keeps it; false for text that is no number.
bool ReadField(const char* text, std::int16_t unit, Fixed* value) {
    std::string t = text ? text : "";
    if (t.find_first_not_of(" \t") == std::string::npos) return true;
    Fixed read = *value == kMixedFixed ? 0 : *value;
    if (ParseMeasurementIfChanged(unit, 0, &read, t.c_str()) == kMeasureUnreadable) return false;
    *value = read;
    return true;
}

}  // namespace

void InitBlendStyles() {
    SetItemBlendTest([](ItemRecord* item) { return GetItemBlend(item, nullptr); });
    if (!gStyles.empty()) gStyles.erase(gStyles.begin());
    // Style id 0 stands for Solid (no blend) in an attachment: the built-in
    // linear blend has an id of its own.
    gStyles.insert(gStyles.begin(), MakeStyle(0, kLinearBlendStyleId, 3, 2, GetIndexedString(500, 463).c_str()));
}

bool RegisterBlendStyle(std::uint32_t creator, std::uint16_t styleId, std::uint16_t extra1, std::uint16_t extra2,
                        const char* name) {
    if (gStyles.empty()) InitBlendStyles();
    gStyles.push_back(MakeStyle(creator, styleId, extra1, extra2, name));
    return true;
}

std::int32_t CountBlendStyles() {
    if (gStyles.empty()) InitBlendStyles();
    return static_cast<std::int32_t>(gStyles.size());
}

bool GetBlendStyle(std::int32_t index, BlendStyleEntry* out) {
    if (index < 0 || index >= CountBlendStyles() || !out) return false;
    *out = gStyles[index];
    return true;
}

bool GetBlendAttachment(ItemRecord* item, BlendAttachment* out) {
    if (!item || !out) return false;
    BlendAttachment blend{};
    if (ReadTaggedData(TaggedItem(item), kTaggedItem, kBlendTag, &blend, sizeof blend) != sizeof blend) return false;
    *out = blend;
    return true;
}

bool GetItemBlend(ItemRecord* item, BlendAttachment* out) {
    BlendAttachment blend{};
    if (!GetBlendAttachment(item, &blend)) return false;
    const bool active = blend.creator != 0 ? FindModuleByCreator(blend.creator) != kNoModule
                                           : blend.secondColor != item->backgroundColor ||
                                                 blend.secondShade != static_cast<Fixed>(item->backgroundShade);
    if (active && out) *out = blend;
    return active;
}

bool NormaliseBlendAngle(Fixed* angle) {
    if (*angle < -kTurn || *angle > kTurn) return false;
    while (*angle <= -kTurn) *angle += kTurn;
    while (*angle >= kTurn) *angle -= kTurn;
    return true;
}

void GetPaletteColorState(std::int32_t part, PaletteColorState* out, bool secondColor) {
    PaletteColorState state{-3, kFull, 0, 0};
    bool first = true;
    std::uint32_t firstBlendCreator = 0;
    std::uint16_t firstBlendStyle = 0;
    bool sawBlend = false;
    for (ItemRecord* item : Targets()) {
        BlendAttachment blend{};
        bool blended = GetBlendAttachment(item, &blend);
        std::int16_t color;
        Fixed shade;
        if (part == kPaletteFrame) {
            color = FrameColor(item);
            shade = static_cast<Fixed>(item->frameShade);
        } else if (part == kPaletteContent) {
            color = 0;
            shade = kFull;
            if (PictureBoxRecord* picture = AsPictureBox(item)) {
                color = static_cast<std::int16_t>(GetPictureColor(picture));
                shade = GetPictureField(picture, picture_fields::kShade);
            } else if (const Handle story = item->kind == kItemTextBox ? GetBoxStory(item) : kNoHandle) {
                // A text box shows the colour of its selected text.
                CharAttributeSet set{};
                const std::int32_t c = GetCharAttribute(story, 5, &set, false);
                const std::int32_t v = GetCharAttribute(story, 7, &set, false);
                color = c == kMixedColor ? std::int16_t(-2) : static_cast<std::int16_t>(c);
                shade = v == kMixedValue ? kMixedFixed : v;
            }
        } else {
            color = BackgroundNone(item) ? -3 : static_cast<std::int16_t>(item->backgroundColor);
            shade = static_cast<Fixed>(item->backgroundShade);
            if (IsLine(item)) {
                color = FrameColor(item);
                shade = static_cast<Fixed>(item->frameShade);
            } else if (secondColor && blended) {
                color = blend.secondColor == kPaletteNone ? std::int16_t(-3)
                                                          : static_cast<std::int16_t>(blend.secondColor);
                shade = blend.secondShade;
            }
        }
        std::int16_t style = blended ? static_cast<std::int16_t>(blend.styleId) : 0;
        Fixed angle = blended ? blend.angle : 0;
        if (first) {
            state = {color, shade, angle, style};
            first = false;
        } else {
            if (color != state.color) state.color = -2;
            if (shade != state.shade) state.shade = kMixedFixed;
            if (angle != state.angle) state.angle = kMixedFixed;
            if (style != state.style) {
                bool otherBlend = blended && sawBlend &&
                                  (blend.creator != firstBlendCreator || blend.styleId != firstBlendStyle);
                state.style = state.style == -2 || otherBlend ? -2 : -1;
            }
        }
        if (blended && !sawBlend) {
            sawBlend = true;
            firstBlendCreator = blend.creator;
            firstBlendStyle = blend.styleId;
        }
    }
    if (out) *out = state;
}

bool ApplyPaletteColor(const PaletteColorFields& fields, std::int32_t stylePosition, std::int32_t part) {
    PaletteColorState state;
    GetPaletteColorState(part, &state, fields.editingSecondColor);
    ClearPendingError();
    const std::int32_t mixedFills = CountBlendStyles() + 2;
    const bool blendStyle = stylePosition >= 2 && stylePosition < mixedFills;
    Fixed angle = state.angle;
    if (part == kPaletteBackground && blendStyle) {
        if (!ReadField(fields.angleText, kUnitDegrees, &angle)) return PostPendingError(kMessageImproperNumber, kErrorPriority), false;
        // The range message names the bounds of the field.
        if (angle != kMixedFixed && !NormaliseBlendAngle(&angle)) {
            CheckValueInRange(angle, -kTurn, kTurn, kUnitDegrees, 0, kMessageValueRange, kErrorPriority);
            return false;
        }
    }
    ColorId color = fields.rowColor;
    Fixed shade = state.shade;
    // None keeps the shade shown, as does a background shown in White.
    if (color != kPaletteNone && !(part == kPaletteBackground && state.color == 0)) {
        if (!ReadField(fields.shadeText, kUnitPercent, &shade))
            return PostPendingError(kMessageImproperNumber, kErrorPriority), false;
        if (shade != kMixedFixed &&
            CheckValueInRange(shade, 0, kFull, kUnitPercent, 0, kMessageValueRange, kErrorPriority))
            return false;
    }
    BlendStyleEntry style{};
    if (blendStyle) GetBlendStyle(stylePosition - 2, &style);
    const std::int16_t shownColor = color == kPaletteNone ? -3 : color == kPaletteMixed ? -2 : static_cast<std::int16_t>(color);
    if (shownColor == state.color && shade == state.shade &&
        (part != kPaletteBackground || stylePosition == mixedFills || (stylePosition == 1 && state.style == 0) ||
         (blendStyle && angle == state.angle &&
          (state.style == static_cast<std::int16_t>(style.styleId) || state.style == 0 || state.style == -1))))
        return true;

    // The change is one Undo of the item; the selected text of a text box
    // prepares its own text undo below instead.
    UseCurrentDocumentPort();
    if (!(part == kPaletteContent && CurrentItem && CurrentItem->kind == kItemTextBox)) PrepareUndo(kUndoItemChange);

    for (ItemRecord* item : Targets()) {
        ColorId itemColor = color;
        Fixed itemShade = shade;
        BlendAttachment blend{};
        const bool blended = GetBlendAttachment(item, &blend);
        if (TakesLineColor(item, part) || part == kPaletteFrame) {
            if (itemColor == kPaletteMixed) itemColor = FrameNone(item) ? kPaletteNone : item->frameColor;
            if (itemShade == kMixedFixed) itemShade = static_cast<Fixed>(item->frameShade);
            // None is the frame's (the line's) no-colour flag, with colour 0
            // stored, as the Style menu and the Modify dialog set it.
            if (itemColor == kPaletteNone) item->lineFlags |= kFrameNoColor;
            else item->lineFlags &= static_cast<std::uint8_t>(~kFrameNoColor);
            item->frameColor = itemColor == kPaletteNone ? 0 : itemColor;
            item->frameShade = static_cast<std::uint32_t>(itemShade);
            InvalidateItemFrame(item);
        } else if (part == kPaletteBackground) {
            // What the user left mixed keeps the member's own value of the colour edited.
            const bool second = fields.editingSecondColor && blended;
            if (itemColor == kPaletteMixed)
                itemColor = second ? blend.secondColor : BackgroundNone(item) ? kPaletteNone : item->backgroundColor;
            if (itemShade == kMixedFixed)
                itemShade = second ? blend.secondShade : static_cast<Fixed>(item->backgroundShade);
            const bool wasNone = BackgroundNone(item);
            if (fields.editingSecondColor && blendStyle) {
                BlendAttachment fresh{style.creator, style.styleId, style.extra1, style.extra2, itemColor,
                                      itemShade, angle == kMixedFixed ? blend.angle : angle, 0};
                WriteAttachment(item, fresh);
            } else {
                if (itemColor == kPaletteNone) item->flags |= 1;
                else item->flags &= static_cast<std::uint16_t>(~1u);
                if (stylePosition == 1 && blended) {
                    SetTaggedData(TaggedItem(item), kTaggedItem, kBlendTag, kNoHandle);
                } else if (blendStyle && blended) {
                    if (angle != kMixedFixed && angle != blend.angle) blend.angle = angle;
                    if (blend.creator != style.creator || blend.styleId != style.styleId) {
                        blend.creator = style.creator;
                        blend.styleId = style.styleId;
                        blend.extra1 = style.extra1;
                    }
                    WriteAttachment(item, blend);
                }
                if (itemColor != kPaletteNone) item->backgroundColor = itemColor;
                item->backgroundShade = static_cast<std::uint32_t>(itemShade);
            }
            InvalidateItem(item, 0, false);
            if (WrapFollowsBackground(item) && wasNone != BackgroundNone(item)) {
                FreeRunaroundCache(item);
                InvalidateItemAndWrap(item, nullptr, false);
            }
        } else if (PictureBoxRecord* picture = part == kPaletteContent ? AsPictureBox(item) : nullptr) {
            if (itemColor != kPaletteMixed && itemColor != kPaletteNone) SetPictureColor(picture, itemColor);
            if (itemShade != kMixedFixed) SetPictureField(picture, picture_fields::kShade, itemShade);
            InvalidatePictureCaches(picture, kPictureChangeColor);
            InvalidateItem(item, 0, false);
        } else if (part == kPaletteContent && item->kind == kItemTextBox && CurrentTool == kToolContent &&
                   item == CurrentTextBox && GetBoxStory(item) != kNoHandle) {
            // The selected text takes the colour as character attributes,
            // with its own undo, and is set again where it changed.
            if (!PrepareTextUndo(kUndoStyleChange)) continue;
            ToolDisplayServices& display = GetToolDisplayServices();
            if (display.showTextSelection) display.showTextSelection(item, false);
            if (color != kPaletteMixed && color != kPaletteNone) SetSelectionCharAttribute(-105, color);
            if (shade != kMixedFixed) SetSelectionCharAttribute(-107, shade);
            ReflowChangedText(1);
            if (display.showTextSelection) display.showTextSelection(item, true);
        } else {
            continue;
        }
        MarkDocumentModified();
    }
    // The palettes follow the item they show.
    QueueUpdateBroadcast(1);
    return true;
}

// The text part of the Measurements palette: the leading, tracking or
// kerning, type styles, font, size and alignment of a text box's selection
// as the palette shows them, and the fields and buttons that set them.
#include <strings.h>

#include <cstring>
#include <iterator>
#include <string>

#include "editing/measurements.h"
#include "editing/text_undo.h"
#include "model/document.h"
#include "model/selection.h"
#include "model/undo_recording.h"
#include "platform/control_resources.h"
#include "platform/font_table.h"
#include "platform/measurement.h"
#include "text/drop_cap_size.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_keys.h"
#include "text/text_selection_display.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr std::int16_t kCharFont = 1, kCharStyle = 2, kCharSize = 3, kCharKern = 8, kCharTrack = 9;
constexpr std::int16_t kParaIncrementalAttribute = 3, kParaAlignment = 18, kParaLeading = 29;
constexpr Fixed kSizeMin = 2 << 16, kSizeMax = 720 << 16;
constexpr Fixed kLeadingLimit = 1080 << 16;
constexpr std::int32_t kTrackLimit = 500;
constexpr std::int16_t kMessageNoSuchFont = 61;

Handle StoryOf(ItemRecord* item) { return item && item->kind == kItemTextBox ? GetBoxStory(item) : kNoHandle; }

bool Refuse(std::int16_t message, std::int32_t field) {
    ClearPendingError();
    PostPendingError(message, static_cast<std::int16_t>(field));
    AlertPendingError();
    MeasurementsPalette& P = GetMeasurementsPalette();
    if (P.window) {
        P.focusedField = field;
        SelectDialogItemText(P.window, static_cast<std::int16_t>(field), 0, -1);
    }
    return false;
}

bool RefuseRange(Fixed value, Fixed minimum, Fixed maximum, std::int16_t code, std::int32_t field) {
    ClearPendingError();
    if (!CheckValueInRange(value, minimum, maximum, code, 0, kMessageValueRange, static_cast<std::int16_t>(field)))
        return false;
    AlertPendingError();
    MeasurementsPalette& P = GetMeasurementsPalette();
    if (P.window) {
        P.focusedField = field;
        SelectDialogItemText(P.window, static_cast<std::int16_t>(field), 0, -1);
    }
    return true;
}

}  // namespace

void GetTextPartValues(ItemRecord* item, std::int32_t v[kMeasurementSlots], bool* range) {
    const Handle story = StoryOf(item);
    *range = false;
    if (story == kNoHandle) return;
    *range = !IsSelectionEmpty(story);
    const std::int32_t leading = GetParaAttribute(story, kParaLeading, nullptr);
    const bool incremental = GetParaAttribute(story, kParaIncrementalAttribute, nullptr) == 1;
    v[6] = leading;
    GetMeasurementsPalette().lastLeadingMode = incremental ? 1 : 0;
    // At a caret kerning is what the next typed character gets: the union
    // form reads the insertion format there (over a range it answers the
    // common value, as the plain form does).
    v[7] = GetCharAttribute(story, *range ? kCharTrack : kCharKern, nullptr, true);
    const std::int32_t all = GetCharAttribute(story, kCharStyle, nullptr, false);
    const std::int32_t some = GetCharAttribute(story, kCharStyle, nullptr, true);
    const std::uint32_t allBits = all < 0 ? 0 : static_cast<std::uint32_t>(all) & 0xFFFF;
    const std::uint32_t someBits = static_cast<std::uint32_t>(some) & 0xFFFF;
    v[8] = static_cast<std::int32_t>(allBits | (someBits << 16));
    v[9] = GetCharAttribute(story, kCharFont, nullptr, false);
    v[10] = GetCharAttribute(story, kCharSize, nullptr, false);
    const std::int32_t alignment = GetParaAttribute(story, kParaAlignment, nullptr);
    v[11] = alignment >= 0 && alignment <= 4 ? alignment : 255;
}

std::string FormatLeadingField(Fixed leading, bool incremental) {
    if (leading == kMeasureMixed) return {};
    if (leading == 0 && !incremental) return "auto";
    std::string text = FormatMeasurement(kCodeFontSize, leading);
    if (incremental && leading >= 0) text = "+" + text;
    return text;
}

std::string FontNameOf(std::int32_t font) {
    if (font < 0) return {};
    char name[256] = {};
    GetFontNameByNumber(static_cast<std::int16_t>(font), name);
    return name;
}

bool ApplyFontField() {
    const Handle story = StoryOf(CurrentItem);
    if (story == kNoHandle) return true;
    std::string name = GetMeasurementFieldText(50);
    const std::int32_t current = GetCharAttribute(story, kCharFont, nullptr, false);
    if (name.empty()) name = FontNameOf(current);
    std::int16_t font = -1;
    FindFontNumberByName(name.c_str(), &font);
    if (font <= 0) return Refuse(kMessageNoSuchFont, 50);
    if (font == current) return true;
    if (!PrepareTextUndo(kUndoFontChange)) return true;
    SetSelectionCharAttribute(kCharFont, font);
    return true;
}

bool ApplyFontSizeText() {
    const Handle story = StoryOf(CurrentItem);
    if (story == kNoHandle) return true;
    const std::string text = GetMeasurementFieldText(51);
    if (text.empty()) return true;  // a mixed size left empty
    Fixed size = 0;
    // In a drop cap the size is a percentage of the text after it.
    if (const Fixed base = GetDropCapSize(story); base > 0) {
        Fixed share = 0;
        if (!TextToMeasurement(kCodePercent, 0, &share, text.c_str())) return Refuse(kMessageImproperNumber, 51);
        if (RefuseRange(share, FixedDivide(kSizeMin, base), FixedDivide(kSizeMax, base), kCodePercent, 51)) return false;
        size = FixedMultiply(share, base);
    } else {
        if (!TextToMeasurement(kCodeFontSize, 0, &size, text.c_str())) return Refuse(kMessageImproperNumber, 51);
        if (RefuseRange(size, kSizeMin, kSizeMax, kCodeFontSize, 51)) return false;
    }
    ApplyFontSize(size);
    return true;
}

std::string FormatFontSizeField(Handle story, Fixed size) {
    if (size == kMeasureMixed) return {};
    if (const Fixed base = story != kNoHandle ? GetDropCapSize(story) : 0; base > 0)
        return FormatMeasurement(kCodePercent, FixedDivide(size, base));
    return FormatMeasurement(kCodeFontSize, size);
}

void ApplyFontSize(Fixed size) {
    const Handle story = StoryOf(CurrentItem);
    if (story == kNoHandle || size == GetCharAttribute(story, kCharSize, nullptr, false)) return;
    if (!PrepareTextUndo(kUndoStyleChange)) return;
    SetSelectionCharAttribute(kCharSize, size);
}

void ApplyFontSizeMenuItem(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(std::size(kStandardFontSizes))) return;
    const Fixed ratio = GetMeasurementSettings().pointsPerInchRatio;
    ApplyFontSize(FixedMultiply(IntToFixed(kStandardFontSizes[index]), ratio > 0 ? ratio : kFixedOne));
}

bool ApplyLeadingField() {
    const Handle story = StoryOf(CurrentItem);
    if (story == kNoHandle) return true;
    std::string text = GetMeasurementFieldText(15);
    const std::size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos) {
        // Paragraphs of different leadings show nothing, and nothing left
        // there changes them; a leading that was shown cannot be emptied.
        if (GetParaAttribute(story, kParaLeading, nullptr) == kMeasureMixed) return true;
        return Refuse(kMessageImproperNumber, 15);
    }
    Fixed leading = 0;
    bool incremental = false;
    if (strcasecmp(text.c_str() + at, "auto") != 0) {
        incremental = text[at] == '+' || text[at] == '-';
        if (!TextToMeasurement(kCodeFontSize, 0, &leading, text.c_str())) return Refuse(kMessageImproperNumber, 15);
        // An absolute leading cannot be typed negative: a sign makes it incremental.
        if (RefuseRange(leading, -kLeadingLimit, kLeadingLimit, kCodeFontSize, 15)) return false;
    }
    const bool wasIncremental = GetParaAttribute(story, kParaIncrementalAttribute, nullptr) == 1;
    if (leading == GetParaAttribute(story, kParaLeading, nullptr) && incremental == wasIncremental) return true;
    if (!PrepareTextUndo(kUndoFormatChange)) return true;
    // The highlight is taken off around the reflow: the lines it covers
    // move, and one inverted where they were would be left behind.
    TextBoxRecord* box = CurrentTextBox;
    const bool highlight = box && GetBoxStory(box) == story && DerefStory(story)->selectionDisplayCount != 0;
    if (highlight) HideTextSelection(box);
    SetParaAttribute(story, kParaLeading, leading, nullptr);
    if (incremental != wasIncremental) SetParaAttribute(story, kParaIncrementalAttribute, incremental ? 1 : 0, nullptr);
    ReflowAndRedrawText(story);
    if (highlight) ShowTextSelection(box);
    return true;
}

bool ApplyTrackingField() {
    const Handle story = StoryOf(CurrentItem);
    if (story == kNoHandle) return true;
    const std::string text = GetMeasurementFieldText(17);
    const bool range = !IsSelectionEmpty(story);
    const std::int16_t attribute = range ? kCharTrack : kCharKern;
    if (text.find_first_not_of(' ') == std::string::npos) {
        // A range of mixed tracking shows nothing, and nothing left there
        // changes it; a value that was shown cannot be emptied.
        if (GetCharAttribute(story, attribute, nullptr, true) == kMeasureMixed) return true;
        return Refuse(kMessageImproperNumber, 17);
    }
    Fixed value = 0;
    if (!TextToMeasurement(kCodeNumber, 0, &value, text.c_str())) return Refuse(kMessageImproperNumber, 17);
    if (RefuseRange(value, -kTrackLimit << 16, kTrackLimit << 16, kCodeNumber, 17)) return false;
    if (value == GetCharAttribute(story, attribute, nullptr, true)) return true;
    if (!PrepareTextUndo(kUndoStyleChange)) return true;
    SetSelectionCharAttribute(attribute, value);
    return true;
}

void ApplyParagraphAlignment(std::int16_t alignment) {
    const Handle story = StoryOf(CurrentItem);
    if (story == kNoHandle || alignment < 1 || alignment > 5) return;
    if (GetParaAttribute(story, kParaAlignment, nullptr) == alignment - 1) return;
    if (!PrepareTextUndo(kUndoFormatChange)) return;
    // As for the leading: the highlighted lines are set anew, so the
    // highlight comes off around the reflow.
    TextBoxRecord* box = CurrentTextBox;
    const bool highlight = box && GetBoxStory(box) == story && DerefStory(story)->selectionDisplayCount != 0;
    if (highlight) HideTextSelection(box);
    SetParaAttribute(story, kParaAlignment, alignment - 1, nullptr);
    ReflowAndRedrawText(story);
    if (highlight) ShowTextSelection(box);
}

#include "editing/picture_keys.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "editing/selection_marks.h"
#include "model/document.h"
#include "model/item_invalidation.h"
#include "model/item_rewrap.h"
#include "model/page_dialogs.h"
#include "model/picture_fields.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "pictures/picture_placement.h"
#include "system/window/messages.h"
#include "ui/application_preferences.h"
#include "ui/field_edit_commands.h"
#include "ui/item_key_handlers.h"
#include "ui/key_function_tables.h"
#include "ui/menu_utilities.h"
#include "ui/program_frame.h"

namespace {

constexpr std::int32_t kSmallestPercent = 10, kLargestPercent = 1000, kPercentStep = 5;
// The vertical scale of a picture scaled out of proportion stays within these.
constexpr Fixed kSmallestScale = 0x1999, kLargestScale = 10 * kFixedOne;
constexpr std::uint16_t kScaleChanges = kPictureChangeRunaround | kPictureChangeScale | kPictureChangeOffset;

Fixed PercentToFixed(std::int32_t percent) {
    return static_cast<Fixed>((static_cast<std::int64_t>(percent) * kFixedOne + 50) / 100);
}

// value × n / p, rounded, within the range of Fixed.
Fixed ScaleBy(Fixed value, std::int32_t n, std::int32_t p) {
    const std::int64_t product = static_cast<std::int64_t>(value) * n;
    const std::int64_t half = (product < 0 ? -p : p) / 2;
    return static_cast<Fixed>(std::clamp<std::int64_t>((product + half) / p, INT32_MIN, INT32_MAX));
}

// Edit > Delete, when its entry is available: the picture goes with the
// undo and the runaround question of the command.
void ClearPicture() {
    const std::int32_t flags = GetMenuEntryFlags(GetMainMenuBar(), kCommandDelete, false);
    const sys::WindowHandle frame = GetFrameWindow();
    if (IsMenuEntryAvailable(flags) && frame)
        sys::SendWindowMessage(frame, sys::kMessageCommand, kCommandDelete, 0);
}

void MoveByArrow(std::uint16_t code, std::uint16_t modifiers) {
    const std::uint16_t keys = modifiers & (kModifierShift | kModifierControl | kModifierAlt);
    const Fixed d = ArrowKeyDistance(keys == kModifierAlt);
    Fixed dh = 0, dv = 0;
    switch (code) {
        case kKeyCodeLeft: dh = -d; break;
        case kKeyCodeRight: dh = d; break;
        case kKeyCodeUp: dv = -d; break;
        default: dv = d; break;
    }
    EndToolState();
    MovePictureContent(dh, dv);
}

}  // namespace

Fixed ArrowKeyDistance(bool tenth) {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    Fixed distance = preferences ? preferences->nudgeDistance : kFixedOne;
    if (tenth) distance /= 10;
    if (preferences && preferences->nudgeScaled && CurrentDocument) {
        Fixed factor = 0;
        std::memcpy(&factor, CurrentDocument->settings.preferences88, sizeof factor);
        if (factor > 0) distance = FixedMultiply(distance, factor);
    }
    return distance;
}

std::int32_t StepPicturePercent(std::int32_t percent, bool larger) {
    const std::int32_t below = percent - ((percent % kPercentStep) + kPercentStep) % kPercentStep;
    std::int32_t next = 0;
    if (larger) next = below == percent ? percent + kPercentStep : below + kPercentStep;
    else next = below == percent ? percent - kPercentStep : below;
    // A step never leaves 10 % to 1000 %; from the limit it changes nothing.
    if (larger) next = std::max(next, kSmallestPercent);
    else next = std::min(next, kLargestPercent);
    if (next < kSmallestPercent || next > kLargestPercent) return percent;
    return next;
}

bool StepPictureScale(PictureBoxRecord* box, bool larger) {
    if (!box) return false;
    using namespace picture_fields;
    const Fixed factorH = GetPictureResolutionFactor(box, false), factorV = GetPictureResolutionFactor(box, true);
    const Fixed effectiveH = FixedMultiply(GetPictureScale(box, false), factorH);
    const Fixed effectiveV = FixedMultiply(GetPictureScale(box, true), factorV);
    const bool proportional = effectiveH == effectiveV;
    const std::int64_t rounded = (static_cast<std::int64_t>(effectiveH) * 100 + kFixedOne / 2) / kFixedOne;
    if (rounded <= 0 || rounded > INT32_MAX) return false;
    const auto p = static_cast<std::int32_t>(rounded);
    const std::int32_t n = StepPicturePercent(p, larger);
    if (n == p) return false;
    SetCurrentSpreadOrigin();
    DrawSelectionMarks(nullptr, 0);
    const Fixed scaleH = FixedDivide(PercentToFixed(n), factorH);
    Fixed scaleV = 0;
    if (proportional) {
        scaleV = FixedDivide(PercentToFixed(n), factorV);
    } else {
        const Fixed v = std::clamp(ScaleBy(effectiveV, n, p), kSmallestScale, kLargestScale);
        scaleV = FixedDivide(v, factorV);
    }
    SetPictureField(box, kScaleH, scaleH);
    SetPictureField(box, kScaleV, scaleV);
    SetPictureField(box, kOffsetH, ScaleBy(GetPictureField(box, kOffsetH), n, p));
    SetPictureField(box, kOffsetV, ScaleBy(GetPictureField(box, kOffsetV), n, p));
    InvalidatePictureCaches(box, kScaleChanges);
    InvalidateItem(box, 16, false);
    if (box->runaroundType > 1) InvalidateItemAndWrap(box, nullptr, false);
    MarkDocumentChangedNoPrompt();
    DrawSelectionMarks(nullptr, 1);
    return true;
}

bool HandlePictureContentKey(const QueueEventRecord& event, std::uint16_t code) {
    if (code == kKeyCodeSpace) return true;
    PictureBoxRecord* box = AsPictureBox(CurrentItem);
    if (!box || (box->content == kNoHandle && box->contentReference == 0)) return false;
    if (code == kKeyCodeBackspace || code == kKeyCodeDelete) {
        ClearPicture();
        return true;
    }
    if (LoadPictureData(box, 0) != 0) return false;
    switch (LookupKeyFunction(event, kPictureKeyFunctions)) {
        case 0: break;
        case kPictureKeyFit: FitPictureToBox(box, false, false, false, false); return true;
        case kPictureKeyFitProportionally: FitPictureToBox(box, false, true, false, false); return true;
        case kPictureKeyCentre: FitPictureToBox(box, true, false, false, false); return true;
        case kPictureKeyLarger: StepPictureScale(box, true); return true;
        case kPictureKeySmaller: StepPictureScale(box, false); return true;
        default: return true;
    }
    if (code < kKeyCodeLeft || code > kKeyCodeDown) return false;
    MoveByArrow(code, event.modifiers);
    return true;
}

void InstallPictureContentKeys() { GetItemKeyHandlers().pictureBoxKey = HandlePictureContentKey; }

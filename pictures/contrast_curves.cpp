#include "pictures/contrast_curves.h"

#include <algorithm>
#include <cstring>

#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_rewrap.h"
#include "model/memory_purge.h"
#include "model/picture_fields.h"
#include "model/undo_recording.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"

const int kPosterSteps[kPosterizerHandles + 1] = {0, 26, 50, 76, 102, 128, 152, 178, 204, 228, 256};
const int kPosterHandleInputs[kPosterizerHandles] = {12, 38, 64, 88, 114, 140, 166, 190, 216, 242};
const int kSpikeInputs[kSpikeHandles] = {0, 26, 50, 76, 102, 128, 152, 178, 204, 228, 255};

namespace {

constexpr FourCharCode kTypeTransfer = MakeFourCharCode("XFER");
// The picture flags' channel selection: bits 1-4.
constexpr std::uint16_t kChannelBits = 0x001E;

ContrastDialogSettings gSettings;
ContrastSession gSession;

int Clamp(int v) { return std::clamp(v, 0, 255); }

void Identity(ContrastCurve curve) {
    for (int i = 0; i < 256; ++i) curve[i] = static_cast<std::uint8_t>(i);
}

std::uint8_t* DataBytes(const PictureBoxRecord* box) { return DerefHandleAs<std::uint8_t>(box->content); }

// The header's totals follow the data's size; the appended-data offset
// names where the curves begin (0 without them).
void SetDataSize(PictureBoxRecord* box, std::int32_t size, std::int32_t curvesAt) {
    if (GetHandleSize(box->content) != size) ResizeHandle(box->content, size);
    if (size < static_cast<std::int32_t>(sizeof(ConvertedPictureHeader))) return;
    auto* head = DerefHandleAs<ConvertedPictureHeader>(box->content);
    head->totalSize = static_cast<std::uint32_t>(size);
    head->appendedOffset = static_cast<std::uint32_t>(curvesAt);
}

// The data is the box's own before its curves change: a box that showed
// the same data as another gets a copy.
bool MakeDataOwn(PictureBoxRecord* box) {
    for (PictureBoxRecord* other = GetPictureLruHead(); other; other = AsPictureBox(ItemAt(other->purgeNext))) {
        if (other == box || other->content != box->content) continue;
        Handle copy = box->content;
        if (CloneHandleInPlace(&copy) != 0) return false;
        box->content = copy;
        return true;
    }
    return true;
}

// Writes the working curves into the working area at the end of the data.
void WriteWorkingArea(ContrastSession& s) {
    std::uint8_t* end = DataBytes(s.box) + GetHandleSize(s.box->content);
    if (!s.colour) {
        std::memcpy(end - 256, s.curves[0], 256);
        return;
    }
    std::memcpy(end - 1024, s.curves[3], 256);
    for (int c = 0; c < 3; ++c) std::memcpy(end - 768 + 256 * c, s.curves[c], 256);
}

void RedrawBox(ContrastSession& s) {
    InvalidatePictureCaches(s.box, kPictureReplaced);
    InvalidateItem(s.box, 0x10, false);
}

std::uint16_t SelectionBits(const ContrastSession& s) {
    std::uint16_t bits = 0;
    for (int c = 0; c < 4; ++c)
        if (s.selected[c]) bits = static_cast<std::uint16_t>(bits | (2u << c));
    return bits;
}

// The header's size and offset fields as they were at opening.
void RestoreHeader(const ContrastSession& s) {
    if (GetHandleSize(s.box->content) < static_cast<std::int32_t>(sizeof(ConvertedPictureHeader))) return;
    auto* head = DerefHandleAs<ConvertedPictureHeader>(s.box->content);
    head->totalSize = s.openTotalSize;
    head->appendedOffset = s.openAppendedOffset;
}

}  // namespace

ContrastDialogSettings& GetContrastDialogSettings() { return gSettings; }
ContrastSession& GetContrastSession() { return gSession; }

// --- Curves ------------------------------------------------------------------------

bool GetPresetCurve(std::uint8_t kind, ContrastCurve out) {
    Identity(out);
    if (kind == kContrastNormal) return true;
    const Handle curve = LoadResourceByType(kTypeTransfer, kind);
    if (curve == kNoHandle) return false;
    const bool whole = GetHandleSize(curve) >= 256;
    if (whole) std::memcpy(out, DerefHandle(curve), 256);
    ReleaseResourceHandle(curve);
    return whole;
}

std::uint8_t ClassifyCurve(ContrastCurve curve) {
    for (std::uint8_t kind = kContrastNormal; kind <= kContrastPosterized; ++kind) {
        ContrastCurve preset;
        if (!GetPresetCurve(kind, preset)) continue;
        bool same = true;
        for (int i = 2; i <= 254 && same; i += 2) same = (curve[i] | 1) == (preset[i] | 1);
        if (same) {
            std::memcpy(curve, preset, 256);
            return kind;
        }
    }
    return kContrastCustom;
}

void InvertCurve(ContrastCurve curve) {
    for (int i = 0; i < 256; ++i) curve[i] = static_cast<std::uint8_t>(255 - curve[i]);
}

void ReverseCurve(ContrastCurve curve) { std::reverse(curve, curve + 256); }

void DrawCurveSegment(ContrastCurve curve, int x1, int y1, int x2, int y2) {
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 == 254) y1 = 255;
    if (y2 == 254) y2 = 255;
    const int span = x2 + 1 - x1;
    for (int x = x1; x <= x2 + 1; ++x) {
        if (x < 0 || x > 255) continue;
        curve[x] = static_cast<std::uint8_t>(Clamp(y1 + (y2 - y1) * (x - x1) / span));
    }
}

void ShiftCurve(const ContrastCurve down, int dx, int dy, ContrastCurve out) {
    for (int i = 0; i < 256; ++i) out[i] = static_cast<std::uint8_t>(Clamp(down[std::clamp(i - dx, 0, 255)] + dy));
}

// --- Session --------------------------------------------------------------------------

std::int32_t WorkingAreaSize(const ContrastSession& s) { return s.colour ? 1024 : 256; }

int CountedChannels(const ContrastSession& s) {
    if (!s.colour) return 1;
    return s.model == kContrastCmyk ? 4 : 3;
}

int FirstSelectedChannel(const ContrastSession& s) {
    for (int c = 0; c < CountedChannels(s); ++c)
        if (s.selected[c]) return c;
    return 0;
}

bool BeginContrastSession(PictureBoxRecord* box) {
    using namespace picture_fields;
    ContrastSession& s = gSession;
    s = ContrastSession{};
    if (!box) return false;
    if (box->content == kNoHandle) LoadPictureData(box, 0);
    if (box->content == kNoHandle || !MakeDataOwn(box)) return false;
    s.box = box;
    s.colour = box->pictureContentType != 2;
    s.channels = s.colour ? 4 : 1;
    s.openKind = s.recordKind = box->pictureSettings[kContrastKind];
    s.openModel = box->pictureSettings[kContrastModel];
    s.openNegative = (box->pictureFlags & kPictureNegative) != 0;
    s.openFlags = box->pictureFlags;
    s.negative = s.openNegative;
    s.model = s.colour ? std::min<std::uint8_t>(s.openModel, kContrastCmyk) : 0;
    if (s.openKind > kContrastCustom) s.openKind = kContrastNormal;
    const std::int32_t size = GetHandleSize(box->content);
    const std::int32_t header = static_cast<std::int32_t>(sizeof(ConvertedPictureHeader));
    // Stored curves need data in front of them: a picture shorter than
    // its curves (a damaged document) is taken as normal contrast.
    const std::int32_t needed = !s.colour ? 256 : s.openModel == kContrastCmyk ? 1024 : 768;
    if (s.openKind == kContrastCustom && size < header + needed) s.openKind = kContrastNormal;
    s.base = size;
    if (size >= header) {
        const auto* head = DerefHandleAs<const ConvertedPictureHeader>(box->content);
        s.openTotalSize = head->totalSize;
        s.openAppendedOffset = head->appendedOffset;
    }
    if (s.openKind == kContrastCustom) {
        s.storedSize = needed;
        std::memcpy(s.storedCurves, DataBytes(box) + size - needed, static_cast<std::size_t>(needed));
        const std::uint8_t* end = DataBytes(box) + size;
        if (!s.colour) {
            std::memcpy(s.curves[0], end - 256, 256);
        } else {
            for (int c = 0; c < 3; ++c) std::memcpy(s.curves[c], end - 768 + 256 * c, 256);
            if (s.openModel == kContrastCmyk) std::memcpy(s.curves[3], end - 1024, 256);
            else std::memcpy(s.curves[3], s.curves[0], 256);
        }
    } else {
        ContrastCurve preset;
        GetPresetCurve(s.openKind, preset);
        for (int c = 0; c < s.channels; ++c) std::memcpy(s.curves[c], preset, 256);
    }
    if (!ResizeHandle(box->content, size + WorkingAreaSize(s))) {
        s = ContrastSession{};
        return false;
    }
    WriteWorkingArea(s);
    std::memcpy(s.previous, s.curves, sizeof s.curves);
    if (!s.colour) {
        s.selected[0] = true;
    } else {
        for (int c = 0; c < 4; ++c) s.selected[c] = (box->pictureFlags & (2u << c)) != 0;
        if (s.model != kContrastCmyk) s.selected[3] = false;
    }
    s.lastChannel = FirstSelectedChannel(s);
    if (gSettings.tool == kToolPosterizer || gSettings.tool == kToolSpike) SetHandlesForTool(s, gSettings.tool);
    return true;
}

std::uint8_t ClassifyContrast(ContrastSession& s, bool all) {
    int kind = -1;
    for (int c = 0; c < CountedChannels(s); ++c) {
        if (!all && !s.selected[c]) continue;
        const int k = ClassifyCurve(s.curves[c]);
        if (kind >= 0 && k != kind) return kContrastCustom;
        kind = k;
    }
    return kind < 0 ? kContrastCustom : static_cast<std::uint8_t>(kind);
}

void ApplyContrastCurves(ContrastSession& s, bool apply) {
    using namespace picture_fields;
    if (apply) {
        WriteWorkingArea(s);
        s.box->pictureSettings[kContrastKind] = ClassifyContrast(s, true);
        s.box->pictureFlags = static_cast<std::uint16_t>(s.negative ? s.box->pictureFlags | kPictureNegative
                                                                    : s.box->pictureFlags & ~kPictureNegative);
        if (s.colour) s.box->pictureSettings[kContrastModel] = s.model;
        s.dirty = false;
    } else {
        s.dirty = true;
    }
    RedrawBox(s);
}

void ApplyContinuous(ContrastSession& s) { ApplyContrastCurves(s, gSettings.continuous); }

void SetCurveFromPreset(ContrastSession&, ContrastCurve curve, ContrastCurve previous, std::uint8_t kind) {
    if (gSettings.continuous) std::memcpy(previous, curve, 256);
    GetPresetCurve(kind, curve);
}

void SetHandlesForTool(ContrastSession& s, std::int16_t tool) {
    s.handleChannel = FirstSelectedChannel(s);
    const std::uint8_t* curve = s.curves[s.handleChannel];
    s.handleCount = 0;
    if (tool == kToolPosterizer) {
        for (int k = 0; k < kPosterizerHandles; ++k)
            s.handles[k] = {kPosterHandleInputs[k], curve[kPosterHandleInputs[k]], 10};
        s.handleCount = kPosterizerHandles;
    } else if (tool == kToolSpike) {
        for (int k = 0; k < kSpikeHandles; ++k) s.handles[k] = {kSpikeInputs[k], curve[kSpikeInputs[k]], 10};
        s.handleCount = kSpikeHandles;
    }
}

namespace {

void AfterCurveCommand(ContrastSession& s) {
    if (gSettings.tool == kToolPosterizer || gSettings.tool == kToolSpike) SetHandlesForTool(s, gSettings.tool);
    ApplyContinuous(s);
}

}  // namespace

void ApplyPresetToSelected(ContrastSession& s, std::uint8_t kind) {
    for (int c = 0; c < CountedChannels(s); ++c)
        if (s.selected[c]) SetCurveFromPreset(s, s.curves[c], s.previous[c], kind);
    AfterCurveCommand(s);
}

void InvertSelected(ContrastSession& s) {
    for (int c = 0; c < CountedChannels(s); ++c)
        if (s.selected[c]) InvertCurve(s.curves[c]);
    AfterCurveCommand(s);
}

void ToggleNegative(ContrastSession& s) {
    s.negative = !s.negative;
    ApplyContinuous(s);
}

bool SwitchContrastModel(ContrastSession& s, std::uint8_t model) {
    if (!s.colour || model == s.model || model > kContrastCmyk) return false;
    std::memcpy(s.previous, s.curves, sizeof s.curves);
    const bool complementary = (s.model == kContrastRgb && model == kContrastCmy) ||
                               (s.model == kContrastCmy && model == kContrastRgb);
    if (complementary) {
        // The same picture seen through the other model's channels.
        for (int c = 0; c < 3; ++c) {
            InvertCurve(s.curves[c]);
            ReverseCurve(s.curves[c]);
        }
    } else {
        for (auto& curve : s.curves) Identity(curve);
        for (int c = 0; c < 3; ++c) s.selected[c] = true;
        s.selected[3] = model == kContrastCmyk;
    }
    s.model = model;
    if (!s.selected[s.lastChannel] || s.lastChannel >= CountedChannels(s)) s.lastChannel = FirstSelectedChannel(s);
    if (gSettings.tool == kToolPosterizer || gSettings.tool == kToolSpike) SetHandlesForTool(s, gSettings.tool);
    if (complementary) {
        ApplyContinuous(s);
    } else if (s.box->pictureSettings[picture_fields::kContrastKind] == kContrastNormal) {
        s.dirty = false;
        RedrawBox(s);
    } else {
        ApplyContrastCurves(s, true);
    }
    return true;
}

void ToggleChannel(ContrastSession& s, int channel) {
    if (!s.colour || channel < 0 || channel >= CountedChannels(s)) return;
    s.selected[channel] = !s.selected[channel];
    if (s.selected[channel]) s.lastChannel = channel;
    else if (s.lastChannel == channel) s.lastChannel = FirstSelectedChannel(s);
}

// --- The graph's drag ------------------------------------------------------------------

int HandleAt(const ContrastSession& s, int input, int output) {
    for (int k = s.handleCount - 1; k >= 0; --k) {
        const ContrastHandle& h = s.handles[k];
        if (input >= h.input - 10 && input <= h.input + 10 && output >= h.output - h.halfHeight &&
            output <= h.output + h.halfHeight)
            return k;
    }
    return -1;
}

bool BeginCurveDrag(ContrastSession& s, int input, int output) {
    const std::int16_t tool = gSettings.tool;
    s.dragHandle = -1;
    if (tool == kToolPosterizer || tool == kToolSpike) {
        s.dragHandle = HandleAt(s, input, output);
        if (s.dragHandle < 0) return false;
    }
    s.dragging = true;
    s.downInput = s.prevInput = input;
    s.downOutput = s.prevOutput = output;
    std::memcpy(s.down, s.curves, sizeof s.curves);
    if (gSettings.continuous) std::memcpy(s.previous, s.curves, sizeof s.curves);
    s.handleChannel = FirstSelectedChannel(s);
    return true;
}

void DragCurveTo(ContrastSession& s, int input, int output) {
    if (!s.dragging) return;
    const int level = Clamp(output);
    for (int c = 0; c < CountedChannels(s); ++c) {
        if (!s.selected[c]) continue;
        std::uint8_t* curve = s.curves[c];
        switch (gSettings.tool) {
            case kToolHand: ShiftCurve(s.down[c], input - s.downInput, output - s.downOutput, curve); break;
            case kToolPencil: DrawCurveSegment(curve, s.prevInput, s.prevOutput, input, output); break;
            case kToolLine:
                std::memcpy(curve, s.down[c], 256);
                DrawCurveSegment(curve, s.downInput, s.downOutput, input, output);
                break;
            case kToolPosterizer: {
                const int k = s.dragHandle;
                std::memset(curve + kPosterSteps[k], level, static_cast<std::size_t>(kPosterSteps[k + 1] - kPosterSteps[k]));
                break;
            }
            case kToolSpike: {
                const int k = s.dragHandle;
                const int at = kSpikeInputs[k];
                curve[at] = static_cast<std::uint8_t>(level);
                if (k > 0) DrawCurveSegment(curve, kSpikeInputs[k - 1], curve[kSpikeInputs[k - 1]], at, level);
                if (k < kSpikeHandles - 1) DrawCurveSegment(curve, at, level, kSpikeInputs[k + 1], curve[kSpikeInputs[k + 1]]);
                break;
            }
            default: break;
        }
    }
    if (s.dragHandle >= 0) s.handles[s.dragHandle] = {s.handles[s.dragHandle].input, level, 4};
    s.prevInput = input;
    s.prevOutput = output;
}

bool EndCurveDrag(ContrastSession& s) {
    if (!s.dragging) return false;
    s.dragging = false;
    s.dragHandle = -1;
    ApplyContinuous(s);
    return true;
}

// --- OK and Cancel ---------------------------------------------------------------------

void FinishContrastOk(ContrastSession& s) {
    using namespace picture_fields;
    PictureBoxRecord* box = s.box;
    if (!box) return;
    ApplyContrastCurves(s, s.dirty);
    const std::uint8_t kind = ClassifyContrast(s, true);
    const std::uint16_t bits = s.colour ? SelectionBits(s) : static_cast<std::uint16_t>(s.openFlags & kChannelBits);
    const std::uint8_t model = s.colour ? s.model : s.openModel;
    // The curves the box ends with, to compare with those it had.
    const std::int32_t area = WorkingAreaSize(s);
    const bool wasCustom = s.openKind == kContrastCustom, isCustom = kind == kContrastCustom;
    bool changed = kind != s.openKind || s.negative != s.openNegative || (s.colour && model != s.openModel);
    if (!changed && wasCustom && isCustom) {
        const std::uint8_t* end = DataBytes(box) + s.base + area;
        const std::uint8_t* stored = s.storedCurves + s.storedSize;
        // Channels 0-2 (or the grey curve) lie at the end of both areas.
        changed = std::memcmp(end - (s.colour ? 768 : 256), stored - (s.colour ? 768 : 256), s.colour ? 768 : 256) != 0;
        if (!changed && s.colour && model == kContrastCmyk)
            changed = std::memcmp(end - 1024, stored - 1024, 256) != 0;
    }
    // The curve bytes: where they end up, and the data's new size. Unchanged
    // curves are not written back: classifying may have snapped a nearly
    // ready-made working copy, and the stored bytes stay as they were.
    std::int32_t newSize = s.base, curvesAt = 0;
    std::uint8_t* data = DataBytes(box);
    if (wasCustom && isCustom) {
        const std::int32_t start = s.base - s.storedSize;
        if (!changed) {
        } else if (!s.colour) {
            std::memcpy(data + start, s.curves[0], 256);
        } else if (model == kContrastCmyk) {
            // A three-slot area grows by one slot into the working area.
            std::memcpy(data + start, s.curves[3], 256);
            for (int c = 0; c < 3; ++c) std::memcpy(data + start + 256 + 256 * c, s.curves[c], 256);
            newSize = start + 1024;
        } else {
            for (int c = 0; c < 3; ++c) std::memcpy(data + s.base - 768 + 256 * c, s.curves[c], 256);
        }
        curvesAt = start;
    } else if (wasCustom) {
        newSize = s.base - s.storedSize;
    } else if (isCustom) {
        newSize = s.base + area;
        curvesAt = s.base;
    }
    // The record as it was at opening is what Undo puts back.
    box->pictureSettings[kContrastKind] = s.openKind;
    box->pictureSettings[kContrastModel] = s.openModel;
    box->pictureFlags = s.openFlags;
    if (changed) {
        ItemRecord* current = CurrentItem;
        CurrentItem = box;
        ItemChangeSubKind = -kItemChangeContrast;
        PrepareUndo(kUndoItemChange);
        CurrentItem = current;
        KeepContrastCurvesForUndo(wasCustom ? s.storedCurves : nullptr, wasCustom ? s.storedSize : 0,
                                  isCustom ? newSize - curvesAt : 0);
        MarkDocumentModified();
    }
    box->pictureSettings[kContrastKind] = changed ? kind : s.recordKind;
    box->pictureSettings[kContrastModel] = model;
    std::uint16_t flags = static_cast<std::uint16_t>((box->pictureFlags & ~kChannelBits) | bits);
    flags = static_cast<std::uint16_t>(s.negative ? flags | kPictureNegative : flags & ~kPictureNegative);
    box->pictureFlags = flags;
    if (changed) {
        SetDataSize(box, newSize, isCustom ? curvesAt : 0);
    } else {
        ResizeHandle(box->content, newSize);
        RestoreHeader(s);
    }
    if (changed) {
        // The data must be written anew; what was computed from it goes.
        FreeItemDiskCopy(box, kItemPictureData);
        FreePictureRenderCache(box);
        FreeRunaroundCache(box);
        RedrawBox(s);
        if (box->runaroundType != 0) InvalidateItemAndWrap(box, nullptr, true);
    }
    ClearRecentPictureMark();
    s = ContrastSession{};
}

void FinishContrastCancel(ContrastSession& s) {
    using namespace picture_fields;
    PictureBoxRecord* box = s.box;
    if (!box) return;
    const bool applied = box->pictureSettings[kContrastKind] != s.openKind ||
                         ((box->pictureFlags & kPictureNegative) != 0) != s.openNegative ||
                         (s.colour && box->pictureSettings[kContrastModel] != s.openModel) ||
                         box->pictureSettings[kContrastKind] == kContrastCustom;
    ResizeHandle(box->content, s.base);
    RestoreHeader(s);
    box->pictureSettings[kContrastKind] = s.recordKind;
    box->pictureSettings[kContrastModel] = s.openModel;
    box->pictureFlags = s.openFlags;
    if (applied) RedrawBox(s);
    ClearRecentPictureMark();
    s = ContrastSession{};
}

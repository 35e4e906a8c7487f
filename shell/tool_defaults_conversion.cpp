#include "shell/tool_defaults_conversion.h"

#include <cstring>

#include "model/document.h"
#include "pictures/picture_box.h"
#include "platform/resource_manager.h"
#include "shell/tool_defaults.h"
#include "shell/tools.h"
#include "ui/preferences_store.h"

namespace {

template <typename T>
T Read(const std::uint8_t* block, std::int32_t offset) {
    T value{};
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

constexpr std::uint16_t kFlagNoColour = 0x0001;
constexpr std::uint16_t kFlagBit4 = 0x0010;
constexpr std::uint8_t kArrowheadBits = 0x3C;

void SetFlag(ItemRecord* item, std::uint16_t flag, bool on) {
    item->flags = static_cast<std::uint16_t>(on ? item->flags | flag : item->flags & ~flag);
}

// A frame's old style code: a dash or stripe of the document's list below
// 0x80, the plain frame at 0x80, a frame bitmap set above.
void ConvertFrameStyle(std::uint8_t code, ItemRecord* item) {
    if (code < 0x80) {
        item->frameStyle = code;
        item->frameKind = 1;
    } else if (code == 0x80) {
        item->frameKind = 0;
    } else {
        item->frameStyle = static_cast<std::uint16_t>(code - 124);
        item->frameKind = 0;
    }
}

void ConvertLineStyle(std::uint8_t code, ItemRecord* item) {
    item->frameKind = 0;
    if (item->lineFlags & 0x01) {
        item->frameStyle = 0;
        item->frameColor = 0;
    } else {
        item->frameStyle = code < 0x80 ? code : static_cast<std::uint16_t>(code - 123);
    }
}

bool BoxesConverted(std::uint16_t version) { return version > 47; }

}  // namespace

void ConvertOldFrame(const std::uint8_t* block, std::uint16_t, ItemRecord* item) {
    item->frameWidth = Read<Fixed>(block, 0);
    item->frameShade = Read<std::uint32_t>(block, 4);
    item->frameColor = block[8];
    ConvertFrameStyle(block[9], item);
    item->lineFlags = static_cast<std::uint8_t>(item->lineFlags & ~kArrowheadBits);
}

void ConvertOldRunaround(const std::uint8_t* block, std::uint16_t, ItemRecord* item) {
    for (int i = 0; i < 4; i++) item->runaroundOutsets[i] = Read<Fixed>(block, 2 + 4 * i);
    switch (block[0]) {
    case 0: item->runaroundType = 1; break;
    case 1: item->runaroundType = 0; break;
    case 2:
        item->runaroundType = 5;
        item->runaroundOutsets[0] = Read<Fixed>(block, 18);
        break;
    case 3: item->runaroundType = 6; break;
    default: break;
    }
    item->runaroundWord = static_cast<std::uint32_t>(2 * kFixedOne);
    std::memset(item->runaroundBytes, 0, sizeof item->runaroundBytes);
}

void ConvertOldLineDefaults(const std::uint8_t* block, std::int16_t tool, std::uint16_t version) {
    auto* item = static_cast<ItemRecord*>(GetToolDefaultsRecord(tool));
    if (!item) return;
    item->lineFlags = static_cast<std::uint8_t>((item->lineFlags & ~kArrowheadBits) | ((block[0] & 0x0F) << 2));
    ConvertLineStyle(block[1], item);
    item->frameWidth = Read<Fixed>(block, 2);
    // The colour follows the style: a line without colour keeps none.
    if (!(item->lineFlags & 0x01)) item->frameColor = block[6];
    SetFlag(item, kFlagBit4, (block[7] & 1) != 0);
    item->frameShade = Read<std::uint32_t>(block, 8);
    ConvertOldRunaround(block + 12, version, item);
    SetFlag(item, kFlagNoColour, (block[13] & 1) != 0);
    SaveToolDefaults(item, tool, true);
}

void ConvertOldTextBoxDefaults(const std::uint8_t* block, std::int16_t tool, std::uint16_t version) {
    auto* item = static_cast<ItemRecord*>(GetToolDefaultsRecord(tool));
    if (!item) return;
    if (item->kind != kItemTextBox) {
        SaveToolDefaults(item, tool, true);
        return;
    }
    auto* box = static_cast<TextBoxRecord*>(item);
    box->angle = Read<Fixed>(block, 0);
    // A box has at least one column; a zero count is not one to keep.
    if (block[4] != 0) box->columnCount = block[4];
    box->verticalAlignment = block[5];
    box->gutter = Read<Fixed>(block, 8);
    for (int i = 0; i < 4; i++) box->textInsets[i] = Read<Fixed>(block, 12 + 4 * i);
    box->firstBaselineOffset = Read<Fixed>(block, 28);
    box->interParagraphMax = Read<Fixed>(block, 32);
    box->backgroundColor = block[36];
    SetFlag(box, kFlagBit4, (block[37] & 1) != 0);
    box->backgroundShade = Read<std::uint32_t>(block, 38);
    ConvertOldFrame(block + 42, version, box);
    ConvertOldRunaround(block + 52, version, box);
    SetFlag(box, kFlagNoColour, (block[53] & 1) != 0);
    SaveToolDefaults(item, tool, true);
}

void ConvertOldPictureBoxDefaults(const std::uint8_t* block, std::int16_t tool, std::uint16_t version) {
    auto* item = static_cast<ItemRecord*>(GetToolDefaultsRecord(tool));
    if (!item) return;
    if (item->kind != kItemPictureBox) {
        SaveToolDefaults(item, tool, true);
        return;
    }
    auto* box = static_cast<PictureBoxRecord*>(item);
    SetFlag(box, kFlagBit4, (block[1] & 1) != 0);
    box->angle = Read<Fixed>(block, 2);
    // The old block keeps the scales before the picture's angle and skew,
    // and its offsets after the background.
    SetPictureField(box, picture_fields::kScaleH, Read<Fixed>(block, 6));
    SetPictureField(box, picture_fields::kScaleV, Read<Fixed>(block, 10));
    box->cornerRadius = Read<Fixed>(block, 14);
    SetPictureField(box, picture_fields::kAngle, Read<Fixed>(block, 18));
    SetPictureField(box, picture_fields::kSkew, Read<Fixed>(block, 22));
    box->pictureFlags = static_cast<std::uint16_t>((block[26] & 1) ? box->pictureFlags | kPictureNoPrint
                                                                   : box->pictureFlags & ~kPictureNoPrint);
    box->backgroundColor = block[27];
    box->backgroundShade = Read<std::uint32_t>(block, 28);
    SetPictureField(box, picture_fields::kOffsetH, Read<Fixed>(block, 32));
    SetPictureField(box, picture_fields::kOffsetV, Read<Fixed>(block, 36));
    ConvertOldFrame(block + 40, version, box);
    ConvertOldRunaround(block + 50, version, box);
    SetFlag(box, kFlagNoColour, (block[51] & 1) != 0);
    SaveToolDefaults(item, tool, true);
}

std::int16_t ConvertOldToolDefaults(std::uint16_t version, Handle oldRecord) {
    if (version >= 0x0400) return 0;
    const bool preferences = oldRecord == kNoHandle;
    const std::int16_t kept = GetCurrentResourceFile();
    Handle record = oldRecord;
    if (preferences) {
        const std::int16_t file = GetPreferencesFileReference();
        if (file == 0) return kResourceFileNotOpen;
        SetCurrentResourceFile(file);
        record = LoadResourceFromCurrentFile(kToolDefaultsType, kOldToolDefaultsId);
        // The file gets the current set whatever its old record holds.
        if (Handle directory = LoadToolDefaults(false); directory != kNoHandle) FreeHandle(directory);
        SetCurrentResourceFile(file);
    } else {
        // The document's own level only: its conversion never reaches the
        // application defaults.
        if (!ToolDefaultsAtDocumentLevel()) return -1;
        Handle directory = LoadToolDefaults(true);
        if (directory == kNoHandle) return -108;
        FreeToolDefaultsDirectory(CurrentDocument->toolDefaults);
        CurrentDocument->toolDefaults = directory;
    }
    // A record of another length is not one this program wrote: refused and
    // left where it is, so that nothing of it is lost.
    if (record == kNoHandle || GetHandleSize(record) != kOldToolDefaultsSize) {
        SetCurrentResourceFile(kept);
        return record == kNoHandle ? kResourceNotFound : kResourceUnreadable;
    }
    // The blocks are read from a copy: storing the defaults writes the file.
    std::uint8_t old[kOldToolDefaultsSize];
    std::memcpy(old, DerefHandle(record), sizeof old);

    ConvertOldLineDefaults(old + kOldOrthogonalLineBlock, 26, version);
    for (std::int16_t tool : {27, 49, 51}) ConvertOldLineDefaults(old + kOldLineBlock, tool, version);
    if (BoxesConverted(version)) {
        for (std::int16_t tool : {4, 35, 32, 33, 34, 38, 36}) ConvertOldTextBoxDefaults(old + kOldTextBoxBlock, tool, version);
        ConvertOldPictureBoxDefaults(old + kOldRectanglePictureBlock, 21, version);
        for (std::int16_t tool : {39, 40, 41}) ConvertOldPictureBoxDefaults(old + kOldRoundedPictureBlock, tool, version);
        ConvertOldPictureBoxDefaults(old + kOldOvalPictureBlock, 23, version);
        for (std::int16_t tool : {24, 43}) ConvertOldPictureBoxDefaults(old + kOldPolygonPictureBlock, tool, version);
        for (std::int16_t tool : {53, 52, 54, 56}) ConvertOldTextBoxDefaults(old + kOldTextBoxBlock, tool, version);
    }
    for (std::int16_t tool : {53, 52, 54, 56}) ConvertOldLineDefaults(old + kOldLineBlock, tool, version);

    if (auto* zoom = static_cast<ZoomToolRecord*>(GetToolDefaultsRecord(kToolZoom))) {
        const Fixed maximum = Read<Fixed>(old, kOldZoomValues);
        // The old largest scale, 400 %, is the smaller of this version's.
        zoom->maximum = maximum == 4 * kFixedOne ? 8 * kFixedOne : maximum;
        zoom->minimum = Read<Fixed>(old, kOldZoomValues + 4);
        zoom->increment = Read<Fixed>(old, kOldZoomValues + 8);
        SaveToolDefaults(zoom, kToolZoom, true);
    }
    if (preferences) {
        SetCurrentResourceFile(GetPreferencesFileReference());
        if (Handle stale = LoadResourceFromCurrentFile(kToolDefaultsType, kOldToolDefaultsId); stale != kNoHandle) {
            RemoveResource(stale);
            FreeHandle(stale);
            SavePreferencesFile();
        }
    }
    SetCurrentResourceFile(kept);
    return 0;
}

#include "editing/system_clipboard.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "colour/colour_copy.h"
#include "colour/colour_list.h"
#include "colour/colour_tagged.h"
#include "colour/colour_validation.h"
#include "editing/text_undo.h"
#include "model/undo_recording.h"
#include "pictures/ole/ole_commands.h"
#include "pictures/picture_file.h"
#include "platform/metafile_playback.h"
#include "platform/resource_manager.h"
#include "system/clipboard/clipboard.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"
#include "text/story_copy.h"
#include "text/undo_record.h"
#include "ui/program_frame.h"

std::uint16_t ItemMarkerFormat = 0;
std::uint16_t PictureRecordFormat = 0;
std::int16_t ClipboardKind = kClipboardNothing;
std::int16_t LastSystemClipboardKind = -1;

namespace {

// Every call opens the clipboard for the frame window and closes it again.
struct OpenedClipboard {
    bool open;
    OpenedClipboard() : open(sys::OpenClipboard(GetFrameWindow())) {}
    ~OpenedClipboard() {
        if (open) sys::CloseClipboard();
    }
};

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

bool StoreBytes(Handle out, const void* data, std::size_t size) {
    if (!ResizeHandle(out, static_cast<std::int32_t>(size))) return false;
    if (size) std::memcpy(DerefHandle(out), data, size);
    return true;
}

// A bitmap or palette the caller owns: the clipboard's object belongs to
// whoever set it and may be deleted as soon as the clipboard changes.
sys::DrawObject CopyClipboardObject(sys::DrawObject object, std::uint32_t format) {
    if (format == kSystemPalette) {
        if (sys::GetDrawingObjectKind(object) != sys::kObjectPalette) return 0;
        const int count = sys::GetPaletteEntries(object, 0, 0, nullptr);
        if (count <= 0) return 0;
        std::vector<sys::PaletteEntry> entries(static_cast<std::size_t>(count));
        sys::GetPaletteEntries(object, 0, count, entries.data());
        return sys::NewPalette(entries.data(), count);
    }
    if (sys::GetDrawingObjectKind(object) != sys::kObjectBitmap) return 0;
    sys::BitmapInfo info;
    if (!sys::GetBitmapInfo(object, &info) || info.width <= 0 || info.height <= 0) return 0;
    sys::DibDescription dib;
    dib.header.width = info.width;
    dib.header.height = info.height;
    dib.header.planes = 1;
    dib.header.bitCount = 32;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height) * 4);
    const int rows = sys::GetDibPixels(0, object, 0, static_cast<std::uint32_t>(info.height), bits.data(), dib, 0);
    if (rows != info.height) return 0;
    return sys::NewBitmapFromDib(0, dib, bits.data(), bits.size(), 0);
}

}  // namespace

void RegisterPrivateClipboardFormats() {
    ItemMarkerFormat = static_cast<std::uint16_t>(sys::RegisterClipboardFormat(GetIndexedString(kClipboardFormatNames, 1)));
    PictureRecordFormat =
        static_cast<std::uint16_t>(sys::RegisterClipboardFormat(GetIndexedString(kClipboardFormatNames, 2)));
    // The object clipboard offers the same picture data under this format.
    SetPictureDataFormat(PictureRecordFormat);
}

std::int32_t EmptySystemClipboard() {
    OpenedClipboard clipboard;
    if (clipboard.open) sys::EmptyClipboard();
    return 0;
}

std::int32_t ReadSystemClipboard(Handle out, std::uint32_t format) {
    const bool object = format == kSystemBitmap || format == kSystemPalette;
    if (object && out == kNoHandle) return -3;
    OpenedClipboard clipboard;
    if (!clipboard.open || !sys::IsClipboardFormatAvailable(format)) return -3;
    if (out == kNoHandle) return 0;
    std::vector<std::uint8_t> data;
    if (!sys::GetClipboardData(format, &data)) return -1;
    if (object) {
        sys::DrawObject held = 0;
        if (data.size() < sizeof held) return -1;
        std::memcpy(&held, data.data(), sizeof held);
        const sys::DrawObject copy = CopyClipboardObject(held, format);
        if (copy == 0) return -1;
        if (!StoreBytes(out, &copy, sizeof copy)) {
            sys::DeleteDrawingObject(copy);
            return -2;
        }
        return 1;
    }
    if (format == kSystemText) {
        const std::size_t length = strnlen(reinterpret_cast<const char*>(data.data()), data.size());
        if (!ResizeHandle(out, static_cast<std::int32_t>(length + 1))) return -2;
        std::memcpy(DerefHandle(out), data.data(), length);
        DerefHandleAs<char>(out)[length] = 0;
        return static_cast<std::int32_t>(length);
    }
    if (!StoreBytes(out, data.data(), data.size())) return -2;
    return static_cast<std::int32_t>(data.size());
}

std::int32_t WriteSystemClipboard(std::int32_t size, std::uint32_t format, const void* data) {
    if (size < 0 || (!data && size > 0)) return -1;
    if (format == kFormatPict) {
        // The picture's own data block: its kind says how the system gets it.
        if (static_cast<std::size_t>(size) < sizeof(ConvertedPictureHeader)) return -1;
        ConvertedPictureHeader header;
        std::memcpy(&header, data, sizeof header);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::size_t end = static_cast<std::size_t>(size);
        if (header.appendedOffset > sizeof header && header.appendedOffset < end) end = header.appendedOffset;
        std::uint32_t systemFormat = 0;
        std::vector<std::uint8_t> block;
        if (header.kind == kPictureKindBitmap) {
            // The packed bitmap follows the file header.
            if (end <= static_cast<std::size_t>(kBitmapInfoOffset)) return -1;
            systemFormat = kSystemDib;
            block.assign(bytes + kBitmapInfoOffset, bytes + end);
        } else if (header.kind == kPictureKindMetafile) {
            // A metafile picture: anisotropic mapping and the picture's size
            // in hundredths of a millimetre, then the metafile itself (what
            // follows the placeable header). The placeable header says how
            // many metafile units make an inch; only without one is the
            // frame taken as pixels at 72 dots per inch.
            systemFormat = kSystemMetafilePicture;
            constexpr std::size_t kMetafileBits = kPictureImageOffset + sizeof(sys::PlaceableMetafileHeader);
            if (end <= kMetafileBits) return -1;
            sys::PlaceableMetafileHeader placeable;
            std::memcpy(&placeable, bytes + kPictureImageOffset, sizeof placeable);
            std::int64_t width = header.frameRight - header.frameLeft;
            std::int64_t height = header.frameBottom - header.frameTop;
            std::int64_t unitsPerInch = 72;
            const std::int64_t placedWidth = std::int64_t(placeable.right) - placeable.left;
            const std::int64_t placedHeight = std::int64_t(placeable.bottom) - placeable.top;
            if (placeable.key == 0x9AC6CDD7 && placeable.unitsPerInch != 0 && placedWidth > 0 && placedHeight > 0) {
                width = placedWidth;
                height = placedHeight;
                unitsPerInch = placeable.unitsPerInch;
            }
            auto hundredthsOfMillimetre = [unitsPerInch](std::int64_t extent) {
                return static_cast<std::uint32_t>((extent * 2540 + unitsPerInch / 2) / unitsPerInch);
            };
            block.assign(16, 0);
            Put32(block, 0, 8);
            Put32(block, 4, hundredthsOfMillimetre(width));
            Put32(block, 8, hundredthsOfMillimetre(height));
            block.insert(block.end(), bytes + kMetafileBits, bytes + end);
        } else {
            return -1;
        }
        OpenedClipboard clipboard;
        if (!clipboard.open || !sys::SetClipboardData(systemFormat, block.data(), block.size())) return -1;
        return 0;
    }
    // Text and the private formats get a terminating byte.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(size) + 1, 0);
    if (size) std::memcpy(block.data(), data, static_cast<std::size_t>(size));
    OpenedClipboard clipboard;
    if (!clipboard.open) return -1;
    if (!sys::SetClipboardData(format, block.data(), block.size()))
        return -1;
    return 0;
}

std::int16_t GetClipboardKind() {
    if (ClipboardKind != kClipboardNothing) return ClipboardKind;
    std::int16_t kind = kClipboardNothing;
    {
        OpenedClipboard clipboard;
        if (clipboard.open) {
            if (sys::IsClipboardFormatAvailable(kSystemText)) kind = kClipboardText;
            else if (sys::IsClipboardFormatAvailable(kSystemMetafilePicture) || sys::IsClipboardFormatAvailable(kSystemDib) ||
                     sys::IsClipboardFormatAvailable(kSystemBitmap))
                kind = kClipboardPicture;
        }
    }
    LastSystemClipboardKind = kind;
    return kind;
}

void SetClipboardKind(std::int16_t kind) {
    {
        OpenedClipboard clipboard;
        if (clipboard.open && ItemMarkerFormat != 0 && !sys::IsClipboardFormatAvailable(ItemMarkerFormat)) {
            const std::uint8_t marker = 0;
            sys::SetClipboardData(ItemMarkerFormat, &marker, 1);
        }
    }
    ClipboardKind = kind;
}

bool IsPrivateClipboardDataPresent() {
    return (ItemMarkerFormat != 0 && sys::IsClipboardFormatAvailable(ItemMarkerFormat)) ||
           (PictureRecordFormat != 0 && sys::IsClipboardFormatAvailable(PictureRecordFormat));
}

void DropStaleClipboardState() {
    if (IsPrivateClipboardDataPresent()) return;
    ClipboardKind = kClipboardNothing;
    if (UndoState.recorded == kUndoCut || (UndoState.recorded == -1 && UndoState.undone == kUndoPaste) ||
        (UndoState.undone == kUndoPaste && UndoState.recorded == kUndoPaste))
        PrepareUndo(kUndoNothing);
}

// --- The picture record ------------------------------------------------------

std::vector<std::uint8_t> WritePictureRecord(const PictureClipboardRecord& r) {
    std::size_t total = kPictureRecordHeader;
    for (const auto& section : r.sections) total += section.size();
    std::vector<std::uint8_t> out(total, 0);
    Put16(out, 0, 0xFFFE);
    std::memcpy(out.data() + 2, "VPR3", 4);
    out[6] = r.pictureType;
    out[7] = r.unused7;
    Put16(out, 8, static_cast<std::uint16_t>(r.colorId));
    const Fixed fixed[] = {r.shade,       r.angle,     r.skew,           r.offsetAcross,  r.offsetDown,
                           r.scaleAcross, r.scaleDown, r.furtherScale[0], r.furtherScale[1]};
    for (int i = 0; i < 9; ++i) Put32(out, 10 + 4 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(fixed[i]));
    out[46] = r.contrastKind;
    out[47] = r.contrastModel;
    out[48] = r.settingBytes[0];
    out[49] = r.settingBytes[1];
    Put32(out, 50, r.settingLongs[0]);
    Put32(out, 54, r.settingLongs[1]);
    out[58] = r.secondType;
    out[59] = r.unused59;
    Put16(out, 60, r.pictureFlags);
    for (int i = 0; i < 5; ++i) Put32(out, 62 + 4 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(r.sections[i].size()));
    Put16(out, 82, r.dataField);
    std::size_t at = kPictureRecordHeader;
    for (const auto& section : r.sections) {
        if (!section.empty()) std::memcpy(out.data() + at, section.data(), section.size());
        at += section.size();
    }
    return out;
}

bool ReadPictureRecord(const std::uint8_t* data, std::size_t size, PictureClipboardRecord* out) {
    if (!data || !out || size < kPictureRecordHeader) return false;
    if (Get16(data) != 0xFFFE || std::memcmp(data + 2, "VPR3", 4) != 0) return false;
    std::uint64_t lengths[5];
    std::uint64_t sum = 0;
    for (int i = 0; i < 5; ++i) {
        lengths[i] = Get32(data + 62 + 4 * i);
        sum += lengths[i];
    }
    if (sum != size - kPictureRecordHeader) return false;
    if (lengths[3] != 0 && lengths[3] < kPictureClippingBytes) return false;
    if (lengths[4] != 0 && lengths[4] != 256 && lengths[4] != 768 && lengths[4] != 1024) return false;
    PictureClipboardRecord r;
    r.pictureType = data[6];
    r.unused7 = data[7];
    r.colorId = static_cast<std::int16_t>(Get16(data + 8));
    Fixed* fixed[] = {&r.shade,       &r.angle,     &r.skew,           &r.offsetAcross,  &r.offsetDown,
                      &r.scaleAcross, &r.scaleDown, &r.furtherScale[0], &r.furtherScale[1]};
    for (int i = 0; i < 9; ++i) *fixed[i] = static_cast<Fixed>(Get32(data + 10 + 4 * i));
    r.contrastKind = data[46];
    r.contrastModel = data[47];
    r.settingBytes[0] = data[48];
    r.settingBytes[1] = data[49];
    r.settingLongs[0] = Get32(data + 50);
    r.settingLongs[1] = Get32(data + 54);
    r.secondType = data[58];
    r.unused59 = data[59];
    r.pictureFlags = Get16(data + 60);
    r.dataField = Get16(data + 82);
    const std::uint8_t* at = data + kPictureRecordHeader;
    for (int i = 0; i < 5; ++i) {
        r.sections[i].assign(at, at + lengths[i]);
        at += lengths[i];
    }
    *out = std::move(r);
    return true;
}

// --- The picture's colour ------------------------------------------------------------

namespace {

constexpr FourCharCode kPictureColorTag = MakeFourCharCode("CPYR");

bool IsFixedColor(std::uint16_t color) {
    return color == 0 || color == 1 || (color >= 5 && color <= 8);
}

}  // namespace

std::vector<std::uint8_t> MakePictureColorSection(Handle list, std::uint16_t color) {
    if (IsFixedColor(color) || list == kNoHandle) return {};
    Handle fresh = NewColorList();
    if (fresh == kNoHandle) return {};
    std::vector<std::uint8_t> bytes;
    ColorId copied = 0;
    const std::int32_t result = CopyColorToList(list, static_cast<ColorId>(color), fresh, 0, kNoHandle, &copied);
    if (result >= 0 && result != kCopyNoSource && result != kCopyRefused && result != kCopyNotCreated) {
        const std::uint8_t mark = 1;
        const std::uint16_t record = AddColorTaggedRecord(fresh, kColorCreatorProgram, kPictureColorTag, 1);
        // Setting an item reports a failure only through the colour error.
        if (record != 0) SetTaggedRecordItem(fresh, record, 0, copied, 0);
        if (record != 0 && GetColorError() == 0 && SetTaggedRecordData(fresh, record, 1, &mark) != 0) {
            const auto* data = DerefHandleAs<std::uint8_t>(fresh);
            bytes.assign(data, data + GetHandleSize(fresh));
        }
    }
    DisposeColorList(fresh);
    return bytes;
}

std::uint16_t ImportPastedPictureColor(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < sizeof(ColorListHeader)) return 1;
    Handle list = AllocateHandle(static_cast<std::int32_t>(bytes.size()));
    if (list == kNoHandle) return 1;
    std::memcpy(DerefHandle(list), bytes.data(), bytes.size());
    std::uint16_t answer = 1;
    // A list from outside the program is checked before it is walked.
    if (ValidateColorList(list, false) == 0) {
        for (ColorId id = StepColorId(list, kWalkAll, true, 0x8000); id != 0xFFFC && id < 0x8000;
             id = StepColorId(list, kWalkAll, true, id)) {
            std::int16_t index = 0;
            if (FirstTaggedRecordOfColor(list, id, kColorCreatorProgram, kPictureColorTag, -1, &index) == 0) continue;
            ColorId target = 0;
            const std::int32_t result = CopyColorToList(list, id, GetCurrentColorList(), 0, kNoHandle, &target);
            if (result >= 0 && target < 0x8000) answer = static_cast<std::uint16_t>(target);
            break;
        }
    }
    FreeHandle(list);
    return answer;
}

namespace {

void PutPlainText(const char* text, std::int32_t size) {
    EmptySystemClipboard();
    WriteSystemClipboard(std::min(size, kMostClipboardText), kSystemText, text);
    SetClipboardKind(kClipboardText);
}

std::int32_t ReadPlainText(Handle out) { return ReadSystemClipboard(out, kSystemText); }

bool ProgramHoldsText() { return ClipboardKind == kClipboardText; }

// The text clipboard's copies to and from the desktop go through here.
const bool gInstalled = [] {
    SetSystemTextClipboardHooks({PutPlainText, ReadPlainText, ProgramHoldsText});
    return true;
}();

}  // namespace

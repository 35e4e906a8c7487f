// Colour swatches in dialogs and the swatch palettes.
#include "colour/colour_swatches.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <string>

#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/colour_output.h"
#include "platform/fixed.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "system/draw/draw.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/control_handlers.h"
#include "ui/framework_errors.h"
#include "ui/list_control.h"

namespace {

constexpr std::int32_t kPaletteSize = 256;
constexpr std::int16_t kSwatchSize = 12;       // the framework's swatch, as `swat` cells measure
constexpr std::int16_t kSwatchGap = 2;
constexpr std::int32_t kPopupNameLimit = 64;
constexpr std::uint16_t kCellDisabled = 0x20;
constexpr std::uint32_t kTwoColorSwatchClass = 616;
constexpr std::int32_t kFullShade = 65535;

struct PaletteEdit {
    bool open = false;
    sys::PaletteEntry working[kPaletteSize] = {};
    sys::PaletteEntry saved[kPaletteSize] = {};
    std::bitset<kPaletteSize> taken;
};
PaletteEdit gEdit;
Handle gDialogPalette = kNoHandle;
Handle gListPalette = kNoHandle;
std::int32_t gListHeight = 0;

// A swatch palette: installed flag, count, count RGB triples, count indices.
struct SwatchPaletteHeader {
    std::uint8_t installed;
    std::uint8_t pad;
    std::uint16_t count;
};
std::uint16_t* Colours(Handle palette) {
    return reinterpret_cast<std::uint16_t*>(DerefHandleAs<std::uint8_t>(palette) + sizeof(SwatchPaletteHeader));
}
std::uint16_t* Indices(Handle palette) { return Colours(palette) + 3 * DerefHandleAs<SwatchPaletteHeader>(palette)->count; }
std::int32_t CountOf(Handle palette) {
    return palette != kNoHandle && DerefHandle(palette) ? DerefHandleAs<SwatchPaletteHeader>(palette)->count : 0;
}

bool PaletteScreen() {
    Handle device = GetMainDevice();
    const GraphicsDevice* record = device != kNoHandle ? DeviceRecord(device) : nullptr;
    return record && record->type == kIndexedWithPalette;
}

std::uint32_t Fail(std::uint32_t code) {
    SetFrameworkError(code, 0);
    return code;
}

Handle ListOrCurrent(Handle list) { return list != kNoHandle ? list : GetCurrentColorList(); }

std::string ColourName(Handle list, ColorId id, std::int32_t limit) {
    char buffer[256] = {};
    GetColorName(list, id, 0, std::min<std::int32_t>(limit + 1, sizeof buffer), buffer);
    return buffer;
}

// The swatch colour of a `swat` descriptor (0x00BBGGRR).
bool SwatchColour(const void* descriptor, std::uint32_t* out) {
    SwatchCellDescriptor d;
    std::memcpy(&d, descriptor, sizeof d);
    Handle list = ListOrCurrent(static_cast<Handle>(d.list));
    std::uint16_t rgb[3] = {65535, 65535, 65535};
    const ColorId id = static_cast<ColorId>(d.colorId & 0xFFFF);
    if (!(id & 0x8000) && !GetColorDisplayRgb(list, id, kFullShade, rgb)) return false;
    *out = sys::MakeColorRef(rgb[0] >> 8, rgb[1] >> 8, rgb[2] >> 8);
    return true;
}

void FillSolid(sys::DeviceContext dc, const sys::DrawRect& rect, sys::ColorRef colour) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    if (sys::DrawObject brush = sys::NewSolidBrush(colour)) {
        sys::FillRectWithBrush(dc, rect, brush);
        sys::DeleteDrawingObject(brush);
    }
}

struct TwoColorData {
    std::uint16_t newRgb[3];
    std::uint16_t originalRgb[3];
};

TwoColorData* TwoColorDataOf(std::int32_t item) {
    std::uint32_t handler = 0, dataId = 0;
    void* data = nullptr;
    if (GetControlHandlerId(item, &handler) != 0 || GetControlHandlerData(handler, &dataId, &data) != 0) return nullptr;
    return static_cast<TwoColorData*>(data);
}

sys::ColorRef RgbRef(const std::uint16_t* rgb) {
    const sys::ColorRef colour = sys::MakeColorRef(rgb[0] >> 8, rgb[1] >> 8, rgb[2] >> 8);
    return SolidColorsFlag() ? (colour | 0x02000000u) : colour;
}

void TwoColorSwatchProc(ControlEventRecord* e) {
    TwoColorData* data = TwoColorDataOf(e->item);
    if (!data) return;
    sys::WindowHandle window = 0;
    GetControlWindow(e->item, &window);
    const sys::Rect client = window ? sys::GetClientRect(window) : sys::Rect{};
    const std::int32_t middle = (client.top + client.bottom) / 2;
    if (e->event == kControlPaint) {
        const auto dc = static_cast<sys::DeviceContext>(e->data1);
        sys::ColorRef upper = RgbRef(data->newRgb), lower = RgbRef(data->originalRgb);
        sys::DrawObject previous = 0;
        Handle palette = gDialogPalette;
        const bool animated = PaletteScreen() && palette != kNoHandle && CountOf(palette) >= 2 &&
                              GetSwatchPaletteIndex(palette, 0) != kNoPaletteEntry && GetSwatchPaletteIndex(palette, 1) != kNoPaletteEntry;
        if (animated) {
            SetSwatchPaletteColor(palette, 0, data->newRgb);
            SetSwatchPaletteColor(palette, 1, data->originalRgb);
            AnimateSwatchPalette(palette);
            previous = sys::SelectContextPalette(dc, GetProgramPalette(), false);
            sys::RealizeContextPalette(dc);
            upper = sys::PaletteIndexColor(GetSwatchPaletteIndex(palette, 0));
            lower = sys::PaletteIndexColor(GetSwatchPaletteIndex(palette, 1));
        }
        FillSolid(dc, sys::DrawRect{client.left, client.top, client.right, middle}, upper);
        FillSolid(dc, sys::DrawRect{client.left, middle, client.right, client.bottom}, lower);
        if (sys::DrawObject frame = sys::NewSolidBrush(0)) {
            sys::FrameRectWithBrush(dc, sys::DrawRect{client.left, client.top, client.right, client.bottom}, frame);
            sys::DeleteDrawingObject(frame);
        }
        if (previous) sys::SelectContextPalette(dc, previous, false);
        e->result = 1;
    } else if (e->event == kControlMouseDown) {
        const sys::Point point = sys::ScreenToClient(window, sys::GetCursorPosition());
        std::int32_t answer = 0;
        if (point.y >= middle) NotifyItemHit(e->item, 1, 0, &answer);
        e->result = 1;
    }
}

}  // namespace

bool BeginPaletteEdit() {
    gEdit.taken.reset();
    GraphicsPort* port = nullptr;
    GetCurrentPort(&port);
    sys::DeviceContext dc = port ? port->dc : 0;
    std::fill(std::begin(gEdit.working), std::end(gEdit.working), sys::PaletteEntry{});
    if (dc) sys::GetSystemPaletteEntries(dc, 0, kPaletteSize, gEdit.working);
    else if (sys::DrawObject program = GetProgramPalette()) sys::GetPaletteEntries(program, 0, kPaletteSize, gEdit.working);
    std::copy(std::begin(gEdit.working), std::end(gEdit.working), gEdit.saved);
    gEdit.open = true;
    return true;
}

bool EndPaletteEdit() {
    if (!gEdit.open) return false;
    if (sys::DrawObject program = GetProgramPalette()) sys::SetPaletteEntries(program, 0, kPaletteSize, gEdit.saved);
    gEdit.open = false;
    return true;
}

bool IsPaletteEditOpen() { return gEdit.open; }

Handle NewSwatchPalette(std::int32_t count) {
    if (!gEdit.open || count < 1 || count > kPaletteSize) return kNoHandle;
    Handle palette = AllocateHandleClear(static_cast<std::int32_t>(sizeof(SwatchPaletteHeader)) + count * 8);
    if (palette == kNoHandle) return kNoHandle;
    DerefHandleAs<SwatchPaletteHeader>(palette)->count = static_cast<std::uint16_t>(count);
    std::fill(Indices(palette), Indices(palette) + count, kNoPaletteEntry);
    return palette;
}

void DisposeSwatchPalette(Handle palette) {
    if (palette == kNoHandle) return;
    if (gDialogPalette == palette) gDialogPalette = kNoHandle;
    if (gListPalette == palette) gListPalette = kNoHandle;
    FreeHandle(palette);
}

std::int32_t InstallSwatchPalette(Handle palette) {
    if (!gEdit.open || CountOf(palette) == 0) return 0;
    const std::int32_t count = CountOf(palette);
    std::int32_t given = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (Indices(palette)[i] != kNoPaletteEntry) continue;
        std::int32_t free = 0;
        while (free < kPaletteSize && gEdit.taken.test(static_cast<std::size_t>(free))) ++free;
        if (free == kPaletteSize) continue;  // this entry is drawn by its RGB colour
        const std::uint16_t* rgb = Colours(palette) + 3 * i;
        gEdit.working[free] = sys::PaletteEntry{static_cast<std::uint8_t>(rgb[0] >> 8), static_cast<std::uint8_t>(rgb[1] >> 8),
                                                static_cast<std::uint8_t>(rgb[2] >> 8), sys::kPaletteEntryReserved};
        gEdit.taken.set(static_cast<std::size_t>(free));
        Indices(palette)[i] = static_cast<std::uint16_t>(free);
        ++given;
    }
    if (sys::DrawObject program = GetProgramPalette()) sys::SetPaletteEntries(program, 0, kPaletteSize, gEdit.working);
    DerefHandleAs<SwatchPaletteHeader>(palette)->installed = 1;
    return given;
}

std::int32_t RemoveSwatchPalette(Handle palette) {
    if (!gEdit.open || CountOf(palette) == 0) return 0;
    std::int32_t returned = 0;
    for (std::int32_t i = 0; i < CountOf(palette); ++i) {
        std::uint16_t& index = Indices(palette)[i];
        if (index == kNoPaletteEntry) continue;
        gEdit.taken.reset(index);
        index = kNoPaletteEntry;
        ++returned;
    }
    DerefHandleAs<SwatchPaletteHeader>(palette)->installed = 0;
    return returned;
}

void AnimateSwatchPalette(Handle palette) {
    if (!gEdit.open || CountOf(palette) == 0 || !DerefHandleAs<SwatchPaletteHeader>(palette)->installed) return;
    for (std::int32_t i = 0; i < CountOf(palette); ++i) {
        const std::uint16_t index = Indices(palette)[i];
        if (index == kNoPaletteEntry) continue;
        const std::uint16_t* rgb = Colours(palette) + 3 * i;
        gEdit.working[index] = sys::PaletteEntry{static_cast<std::uint8_t>(rgb[0] >> 8), static_cast<std::uint8_t>(rgb[1] >> 8),
                                                 static_cast<std::uint8_t>(rgb[2] >> 8), sys::kPaletteEntryReserved};
    }
    if (sys::DrawObject program = GetProgramPalette()) sys::AnimatePalette(program, 0, kPaletteSize, gEdit.working);
}

void SetSwatchPaletteColor(Handle palette, std::int32_t entry, const std::uint16_t* rgb) {
    if (entry < 0 || entry >= CountOf(palette) || !rgb) return;
    std::copy(rgb, rgb + 3, Colours(palette) + 3 * entry);
}

void CopySwatchPaletteColors(Handle palette, std::int32_t first, std::int32_t count, std::uint16_t* out) {
    if (!gEdit.open || !out || first < 0 || count < 0 || first + count > CountOf(palette)) return;
    std::copy(Colours(palette) + 3 * first, Colours(palette) + 3 * (first + count), out);
}

std::uint16_t GetSwatchPaletteIndex(Handle palette, std::int32_t entry) {
    return entry >= 0 && entry < CountOf(palette) ? Indices(palette)[entry] : kNoPaletteEntry;
}

Handle GetDialogSwatchPalette() { return gDialogPalette; }
void SetDialogSwatchPalette(Handle palette) { gDialogPalette = palette; }
Handle GetColorListSwatchPalette() { return gListPalette; }
void SetColorListSwatchPalette(Handle palette, std::int32_t visibleHeight) {
    gListPalette = palette;
    gListHeight = visibleHeight;
}

std::uint32_t BuildColorPopupCells(Handle list, ColorId id, std::uint16_t tag, const char* text, CellList* inOutCells) {
    ClearFrameworkError();
    if (!inOutCells) return Fail(kFrameworkBadOrientation);  // error 8: no cell list to fill
    if (*inOutCells == kNoHandle) {
        if (std::uint32_t e = NewControlList(inOutCells)) return e;
    } else if (std::uint32_t e = ClearCellList(*inOutCells)) {
        return e;
    }
    list = ListOrCurrent(list);
    SwatchCellDescriptor descriptor{};
    descriptor.list = static_cast<std::uint32_t>(list);
    descriptor.colorId = id;
    const std::string name = text ? std::string(text) : ColourName(list, id, kPopupNameLimit);
    if (std::uint32_t e = AddSwatchCell(*inOutCells, kPositionLast, 0, &descriptor)) return e;
    if (std::uint32_t e = AddSpaceCell(*inOutCells, kPositionLast, 0, kSwatchGap, kSwatchSize)) return e;
    return AddTextCell(*inOutCells, kPositionLast, 0, tag, 0, name.c_str());
}

std::uint32_t AppendColorPopupRow(std::int32_t item, std::int32_t position, Handle list, ColorId id, std::uint16_t tag,
                                  const char* text) {
    ClearFrameworkError();
    if (item == -1) return Fail(kFrameworkBadArgument);
    CellList cells = kNoHandle;
    if (std::uint32_t e = BuildColorPopupCells(list, id, tag, text, &cells)) {
        if (cells) DisposeCellList(cells);
        return e;
    }
    std::int32_t row = 0;
    if (std::uint32_t e = InsertListRow(item, position, &row)) {
        DisposeCellList(cells);
        return e;
    }
    return SetListRowCellList(item, row, cells);
}

std::uint32_t FillColorPopup(std::int32_t item, Handle list) {
    ClearFrameworkError();
    if (item == -1) return Fail(kFrameworkBadArgument);
    list = ListOrCurrent(list);
    for (ColorId id = GetFirstColorId(list, 0); !(id & kColorIdEndBit); id = GetNextColorId(list, 0, id))
        if (std::uint32_t e = AppendColorPopupRow(item, kPositionLast, list, id, 0, nullptr)) return e;
    return kFrameworkOk;
}

std::uint32_t GetColorPopupItemId(std::int32_t item, std::int32_t row, ColorId* outId) {
    ClearFrameworkError();
    if (item == -1) return Fail(kFrameworkBadArgument);
    if (row == -1) return Fail(kFrameworkIndexOutOfRange);
    if (!outId) return Fail(kFrameworkNullOutput);
    CellList cells = kNoHandle;
    if (std::uint32_t e = GetListRowCellList(item, row, &cells)) return e;
    FourCharCode kind = 0;
    if (GetCellKind(cells, 0, &kind) != 0 || kind != kCellSwatch) return Fail(kFrameworkWrongCellKind);
    SwatchCellDescriptor descriptor{};
    if (std::uint32_t e = GetSwatchCellData(cells, 0, &descriptor)) return e;
    *outId = static_cast<ColorId>(descriptor.colorId & 0xFFFF);
    return kFrameworkOk;
}

std::uint32_t AddColorEntryCells(CellList cells, const ColorEntryDescriptor& descriptor, std::uint16_t textTag,
                                 const char* name) {
    if (std::uint32_t e = AddCustomCell(cells, kPositionLast, kCellColorEntry, 0, &descriptor, sizeof descriptor)) return e;
    if (std::uint32_t e = AddSpaceCell(cells, kPositionLast, 0, kSwatchGap, kSwatchSize)) return e;
    return AddTextCell(cells, kPositionLast, 0, textTag, 0, name ? name : "");
}

bool UpdateColorEntryRow(Handle list, ColorId id, std::uint32_t flags, std::uint16_t paletteEntry, ColorRowKey* inOutKey,
                         CellList* inOutCells) {
    bool changed = false;
    if (inOutKey) {
        std::uint16_t rgb[3] = {65535, 65535, 65535};
        if (!(id & 0x8000)) GetColorDisplayRgb(list, id, kFullShade, rgb);
        changed = inOutKey->colorId != id || !std::equal(rgb, rgb + 3, inOutKey->rgb);
        *inOutKey = ColorRowKey{};
        inOutKey->colorId = id;
        std::copy(rgb, rgb + 3, inOutKey->rgb);
    }
    if (!inOutCells) return changed;
    if (*inOutCells == kNoHandle) {
        if (NewControlList(inOutCells) != 0) return changed;
        changed = true;
    }
    const std::string name = ColourName(list, id, 255);
    if (!changed) {
        char shown[256] = {};
        std::uint16_t tag = 0;
        if (GetTextCell(*inOutCells, 2, sizeof shown, &tag, shown) != 0 || name != shown) changed = true;
        if (!changed) return false;
    }
    ClearCellList(*inOutCells);
    ColorEntryDescriptor descriptor{};
    descriptor.list = static_cast<std::uint32_t>(list);
    descriptor.colorId = id;
    descriptor.style = (flags & 1) ? 12 : 8;
    descriptor.paletteEntry = paletteEntry;
    AddColorEntryCells(*inOutCells, descriptor, 0, name.c_str());
    return true;
}

std::int32_t DrawColorEntryCell(CellDrawRequest* request) {
    if (request->event == kCellEventMeasure) {
        request->height = kSwatchSize;
        request->width = GetScreenDepth() >= 4 ? kSwatchSize + 1 : 0;
        return 1;
    }
    if (request->event != kCellEventDraw) return 0;
    ColorEntryDescriptor d;
    std::memcpy(&d, request->data, sizeof d);
    if (d.paletteEntry != kNoPaletteEntry && (request->bottom < 1 || request->top >= gListHeight)) return 1;
    if (request->deviceContext == 0 || GetScreenDepth() < 4) return 1;
    const auto dc = static_cast<sys::DeviceContext>(request->deviceContext);
    Handle list = static_cast<Handle>(d.list);
    std::uint16_t rgb[3] = {65535, 65535, 65535};
    if (!(d.colorId & 0x8000)) GetColorDisplayRgb(list, d.colorId, kFullShade, rgb);
    if (request->cell && (request->cell->flags & kCellDisabled))
        for (std::uint16_t& c : rgb) c = static_cast<std::uint16_t>(c / 2 + 32768);
    const bool palette = PaletteScreen();
    const bool animated = palette && gListPalette != kNoHandle && d.paletteEntry != kNoPaletteEntry &&
                          GetSwatchPaletteIndex(gListPalette, d.paletteEntry) != kNoPaletteEntry;
    if (palette && gListPalette != kNoHandle && d.paletteEntry != kNoPaletteEntry) {
        SetSwatchPaletteColor(gListPalette, d.paletteEntry, rgb);
        AnimateSwatchPalette(gListPalette);
    }
    sys::DrawObject previous = 0;
    if (palette && GetProgramPalette()) {
        previous = sys::SelectContextPalette(dc, GetProgramPalette(), false);
        sys::RealizeContextPalette(dc);
    }
    FillSolid(dc, sys::DrawRect{request->right - 1, request->top, request->right, request->bottom}, 0);
    const sys::ColorRef fill = animated ? sys::PaletteIndexColor(GetSwatchPaletteIndex(gListPalette, d.paletteEntry)) : RgbRef(rgb);
    FillSolid(dc, sys::DrawRect{request->left, request->top, request->right - 1, request->bottom}, fill);
    if (previous) sys::SelectContextPalette(dc, previous, false);
    return 1;
}

void InstallColourSwatchCells() {
    RegisterCellKind(kCellColorEntry, DrawColorEntryCell);
    SetSwatchColourResolver(SwatchColour);
}

std::uint32_t CreateTwoColorSwatch(std::int32_t item) {
    if (!IsControlClassRegistered(TwoColorSwatchProc))
        if (std::uint32_t e = RegisterControlClass(TwoColorSwatchProc, kTwoColorSwatchClass)) return e;
    std::uint32_t handler = 0;
    if (std::uint32_t e = CreateControlHandler(TwoColorSwatchProc, 0, &handler)) return e;
    std::uint32_t dataId = 0;
    void* address = nullptr;
    if (std::uint32_t e = GetControlHandlerData(handler, &dataId, &address)) return e;
    auto* data = static_cast<TwoColorData*>(address);
    std::fill(data->newRgb, data->newRgb + 3, 65535);
    std::fill(data->originalRgb, data->originalRgb + 3, 65535);
    return BindDialogControl(handler, item);
}

std::uint32_t SetTwoColorSwatchColors(std::int32_t item, const std::uint16_t* newRgb, const std::uint16_t* originalRgb) {
    TwoColorData* data = TwoColorDataOf(item);
    if (!data) return kFrameworkNoControl;
    if (newRgb) std::copy(newRgb, newRgb + 3, data->newRgb);
    if (originalRgb) std::copy(originalRgb, originalRgb + 3, data->originalRgb);
    return InvalidateControl(item, false);
}

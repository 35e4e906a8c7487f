#include "print/raster_printing.h"

#include <cstring>

#include "colour/colour_helpers.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "model/page_numbering.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "platform/printer_access.h"
#include "platform/settings.h"
#include "print/picture_proxies.h"
#include "system/draw/draw.h"
#include "system/print/print.h"

namespace {

constexpr const char* kCompatibilityKey = "Compatibility\\NonPostScript\\";
constexpr const char* kColorDepth = "Color Depth";
constexpr const char* kBrushRops = "Brush ROPS";
constexpr std::uint16_t kNoBrushRops = 0x0200;  // device attribute bit 9
constexpr PixelFormat kOneBitFormat = 0x1041;
constexpr PixelFormat kDepthFormatBase = 0x1040;

struct RasterState {
    bool active = false;
    Fixed savedViewScale = -1;
    bool savedDithering = false;
    bool savedOneBit = false;
    bool savedDeep = true;
    bool savedPageNumberDisplay = false;
    Handle savedDevice = kNoHandle;
    Handle device = kNoHandle;
};
RasterState gRaster;

std::string DeviceName(Handle record) {
    char device[kPrinterNameSize] = {}, driver[kPrinterNameSize] = {}, port[kPrinterNameSize] = {};
    if (record != kNoHandle && GetHandleSize(record) >= kPrintRecordFixedSize)
        GetRecordPrinterNames(record, device, driver, port);
    return device[0] ? std::string(device) : std::string("Unknown");
}

Handle DocumentPrinter() { return CurrentDocument ? CurrentDocument->printHandle : kNoHandle; }

}  // namespace

std::int32_t ReadPrinterCompatibilityValue(const std::string& device, const char* name) {
    const std::string subkey = kCompatibilityKey + device;
    std::int32_t value = -1;
    std::uint32_t size = sizeof value, type = 0;
    if (SettingsRead(0, SettingName(subkey.c_str()), SettingName(name), &value, &size, &type) == 0 &&
        type == sys::kSettingNumber && size == sizeof value)
        return value;
    value = -1;
    SettingsWrite(0, SettingName(subkey.c_str()), SettingName(name), &value, sizeof value, sys::kSettingNumber);
    return -1;
}

std::int32_t RasterPrintingDepth(Handle printerRecord, bool blackOnly) {
    if (blackOnly) return 1;
    const std::string device = DeviceName(printerRecord);
    const std::int32_t configured = ReadPrinterCompatibilityValue(device, kColorDepth);
    if (configured > 0) return configured;
    char name[kPrinterNameSize] = {}, driver[kPrinterNameSize] = {}, port[kPrinterNameSize] = {};
    if (printerRecord != kNoHandle && GetHandleSize(printerRecord) >= kPrintRecordFixedSize)
        GetRecordPrinterNames(printerRecord, name, driver, port);
    if (const sys::DeviceContext ic = name[0] ? sys::CreatePrinterContext(name, driver, port, nullptr, true) : 0) {
        const std::int32_t depth = sys::QueryDeviceCaps(ic, sys::kCapsBitsPixel) * sys::QueryDeviceCaps(ic, sys::kCapsPlanes);
        sys::DeletePrinterContext(ic);
        if (depth > 0) return depth;
    }
    return 24;
}

bool RasterPrintingActive() { return gRaster.active; }

std::int16_t BeginRasterPrinting() {
    PrintSettingsRecord& s = *PrintSettings();
    s.scale = kFixedOne;
    s.printerState = (s.printerState & ~kStatePortrait) | ((s.jobFlags & kJobPortrait) ? kStatePortrait : 0);
    // The view at the printer's resolution: one device pixel a view pixel.
    const Fixed printing = s.resolution ? Fixed((std::int64_t(s.resolution) << 16) / 72) : kFixedOne;
    gRaster.savedViewScale = CurrentDocument ? CurrentDocument->settings.viewScale : -1;
    if (CurrentDocument) SetDocViewScale(printing);
    // Colour and black-and-white output follow the job's colour setting.
    const bool blackOnly = !(s.blockFlags & kBlockCompositeColour);
    gRaster.savedOneBit = OneBitScreenFlag();
    gRaster.savedDeep = DeepScreenFlag();
    SetScreenColorFlags(blackOnly, !blackOnly);
    gRaster.savedDithering = SetColorDithering(true);
    gRaster.savedDevice = GetCurrentDevice();
    const std::int32_t depth = RasterPrintingDepth(DocumentPrinter(), blackOnly);
    const PixelFormat format = depth == 1 ? kOneBitFormat : PixelFormat(kDepthFormatBase + depth);
    gRaster.device = NewOffscreenDevice(format, kNoHandle);
    if (gRaster.device != kNoHandle) {
        SetCurrentDevice(gRaster.device);
        if (ReadPrinterCompatibilityValue(DeviceName(DocumentPrinter()), kBrushRops) <= 0)
            if (auto* record = DerefHandleAs<GraphicsDevice>(gRaster.device)) record->attributes |= kNoBrushRops;
    }
    // Automatic page numbers print as the sections number the pages, not
    // as the absolute numbers the page fields may be showing.
    gRaster.savedPageNumberDisplay = GetPageNumberDisplayFlag();
    SetPageNumberDisplayFlag(false);
    gRaster.active = true;
    return 1;
}

void EndRasterPrinting() {
    RestoreAllPictureProxies();
    if (gRaster.device != kNoHandle) {
        SetCurrentDevice(gRaster.savedDevice);
        ReleaseOffscreenDevice(gRaster.device);
        gRaster.device = kNoHandle;
    }
    if (gRaster.active) {
        SetPageNumberDisplayFlag(gRaster.savedPageNumberDisplay);
        SetColorDithering(gRaster.savedDithering);
        SetScreenColorFlags(gRaster.savedOneBit, gRaster.savedDeep);
        if (CurrentDocument && gRaster.savedViewScale > 0) SetDocViewScale(gRaster.savedViewScale);
    }
    gRaster = RasterState{};
}

void PreparePrinterPatterns(bool enable) {
    if (!enable) return;
    const GraphicsPort* port = CurrentPort();
    const bool colourPort = port != nullptr && (port->version & kPortVersion) == kPortVersion &&
                            port->pixelMap != nullptr && port->pixelMap->pixelSize >= 4;
    if (colourPort) return;
    SetShadePattern(0, kFixedOne / 2);
    SetShadePattern(0, kFixedOne);
}

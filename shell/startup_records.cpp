#include "shell/startup_records.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "platform/four_char_code.h"
#include "platform/offscreen.h"
#include "platform/resource_manager.h"

namespace {

Handle gEpsExport = kNoHandle;
Handle gLanguageBlock = kNoHandle;
Handle gTextDrawWork = kNoHandle;
Handle gPrintSettings = kNoHandle;
Handle gPrintWork = kNoHandle;
Handle gEpsJob = kNoHandle;
Handle gEmptyString = kNoHandle;
std::int16_t gScratchFontCodes[2] = {};
std::uint8_t gAuxiliaryDictionary = 0;

GraphicsPort* gScratchPort = nullptr;
Handle gScratchDevices[kScratchDeviceCount] = {};
constexpr PixelFormat kScratchFormats[kScratchDeviceCount] = {0x1481, 0x1608, 0x1488};

struct GeometryRecords {
    GeometryWorkRecord work{};
    Handle workBuffer = kNoHandle;
    Handle markers[kMarkerCount] = {};
    Handle curveBuffer = kNoHandle;         // 1,760 bytes: areas at 0, 800 and 1,600
    Handle intersectionBuffer = kNoHandle;  // 320 bytes: four areas of 80
    bool monochrome = false;
    std::uint8_t bezierTool[24] = {};
    sys::DrawObject region = 0;
};
GeometryRecords gGeometry;

struct SharedDrawing {
    TransformRecord transform{};
    ShortRect rect{};
    sys::DrawObject regions[3] = {};
    // Program-wide values of the item editing and the text drawing code.
    std::int32_t itemEditingFirst = 0, itemEditingSecond = 0, textDrawing = 0;
};
SharedDrawing gShared;

// A locked handle holding a closed polygon of the given points (h, v), its
// bounds and its byte size.
Handle MakeMarker(std::initializer_list<ShortPoint> points) {
    const std::int32_t size = kPolygonHeaderSize + 4 * static_cast<std::int32_t>(points.size());
    Handle handle = AllocateHandleClear(size);
    if (handle == kNoHandle) return kNoHandle;
    LockHandle(handle);
    auto* polygon = DerefHandleAs<PolygonRecord>(handle);
    polygon->size = static_cast<std::uint16_t>(size);
    ShortRect bounds{points.begin()->h, points.begin()->v, points.begin()->h, points.begin()->v};
    ShortPoint* out = polygon->points;
    for (const ShortPoint& p : points) {
        *out++ = p;
        bounds.left = std::min(bounds.left, p.h);
        bounds.right = std::max(bounds.right, p.h);
        bounds.top = std::min(bounds.top, p.v);
        bounds.bottom = std::max(bounds.bottom, p.v);
    }
    polygon->bounds = bounds;
    return handle;
}

Handle MakeSquare(std::int16_t half) {
    const auto n = static_cast<std::int16_t>(-half);
    return MakeMarker({{n, n}, {n, half}, {half, half}, {half, n}, {n, n}});
}

void DisposeLocked(Handle* handle) {
    if (*handle == kNoHandle) return;
    UnlockHandle(*handle);
    DisposeHandleAndClear(handle);
}

}  // namespace

Handle GetEpsExportRecord() { return gEpsExport; }

void ResetLanguageScratchArea() {
    if (std::uint8_t* block = GetLanguageTableBlock()) std::memset(block + kBlockScratchArea, 0, 256);
    DisposeHandleAndClear(&gEmptyString);
    gEmptyString = AllocateHandleClear(1);
    gScratchFontCodes[0] = gScratchFontCodes[1] = 0;
}

Handle GetEmptyOneByteString() { return gEmptyString; }
std::int16_t GetScratchFontCode(int index) { return index == 0 || index == 1 ? gScratchFontCodes[index] : 0; }

void ResetFindChangeTexts() {
    if (std::uint8_t* block = GetLanguageTableBlock()) {
        block[kBlockFindText] = 0;
        block[kBlockChangeText] = 0;
    }
    gAuxiliaryDictionary = 0;
    const Handle dictionary = LoadResourceByType(MakeFourCharCode("DAUX"), 1);
    if (dictionary != kNoHandle && GetHandleSize(dictionary) >= 1)
        gAuxiliaryDictionary = *DerefHandleAs<const std::uint8_t>(dictionary);
}

std::uint8_t GetAuxiliaryDictionarySetting() { return gAuxiliaryDictionary; }
std::uint8_t* GetLanguageTableBlock() { return DerefHandleAs<std::uint8_t>(gLanguageBlock); }
std::uint8_t* GetFirstTextDrawWorkRecord() { return DerefHandleAs<std::uint8_t>(gTextDrawWork); }

void AllocateStartupRecords() {
    FreeStartupRecords();
    gEpsExport = AllocateHandleClear(kEpsExportRecordSize);
    if (auto* eps = DerefHandleAs<std::uint8_t>(gEpsExport)) {
        // The three export settings that start other than 0.
        const std::int16_t settings[3] = {0, 1, 2};
        std::memcpy(eps, settings, sizeof settings);
    }
    // The block's pointer arrays hold 32-bit handles, so the block keeps its size.
    gLanguageBlock = AllocateHandleClear(kLanguageTableBlockSize);
    if (gLanguageBlock != kNoHandle) LockHandle(gLanguageBlock);
    // One locked block, so that each record's link to the next stays valid for the run.
    gTextDrawWork = AllocateHandleClear(kTextDrawWorkRecordCount * kTextDrawWorkRecordSize);
    if (gTextDrawWork != kNoHandle) {
        LockHandle(gTextDrawWork);
        std::uint8_t* first = GetFirstTextDrawWorkRecord();
        for (int i = 0; i + 1 < kTextDrawWorkRecordCount; ++i) {
            std::uint8_t* next = first + (i + 1) * kTextDrawWorkRecordSize;
            std::memcpy(first + i * kTextDrawWorkRecordSize, &next, sizeof next);
        }
    }
}

bool OpenScratchGraphics() {
    if (gScratchPort == nullptr) {
        gScratchPort = new GraphicsPort{};
        GraphicsPort* current = CurrentPort();
        OpenGraphicsPort(gScratchPort);
        if (current != nullptr) SetCurrentPort(current);
    }
    bool all = true;
    for (int i = 0; i < kScratchDeviceCount; ++i) {
        if (gScratchDevices[i] == kNoHandle) gScratchDevices[i] = NewOffscreenDevice(kScratchFormats[i], kNoHandle);
        all = all && gScratchDevices[i] != kNoHandle;
    }
    return all;
}

GraphicsPort* GetScratchPort() { return gScratchPort; }
Handle GetScratchDevice(int index) {
    return index >= 0 && index < kScratchDeviceCount ? gScratchDevices[index] : kNoHandle;
}

void AllocatePrintRecords() {
    for (Handle* record : {&gPrintSettings, &gPrintWork, &gEpsJob}) DisposeHandleAndClear(record);
    gPrintSettings = AllocateHandleClear(kPrintSettingsRecordSize);
    gPrintWork = AllocateHandleClear(kPrintWorkRecordSize);
    gEpsJob = AllocateHandleClear(kEpsJobRecordSize);
}

Handle GetPrintSettingsRecord() { return gPrintSettings; }
Handle GetPrintWorkRecord() { return gPrintWork; }
Handle GetEpsJobRecord() { return gEpsJob; }

void FreeStartupRecords() {
    for (Handle* record : {&gPrintSettings, &gPrintWork, &gEpsJob}) DisposeHandleAndClear(record);
    DisposeHandleAndClear(&gEpsExport);
    DisposeLocked(&gLanguageBlock);
    DisposeHandleAndClear(&gEmptyString);
    gScratchFontCodes[0] = gScratchFontCodes[1] = 0;
    gAuxiliaryDictionary = 0;
    DisposeLocked(&gTextDrawWork);
    if (gScratchPort != nullptr) {
        if (CurrentPort() == gScratchPort) SetCurrentPort(nullptr);
        CloseGraphicsPort(gScratchPort);
        delete gScratchPort;
        gScratchPort = nullptr;
    }
    for (Handle& device : gScratchDevices) {
        if (device != kNoHandle) ReleaseOffscreenDevice(device);
        device = kNoHandle;
    }
}

void AllocateGeometryRecords(bool monochrome) {
    FreeGeometryBuffers();
    gGeometry.workBuffer = AllocateHandleClear(kGeometryWorkBufferSize);
    if (gGeometry.workBuffer != kNoHandle) LockHandle(gGeometry.workBuffer);
    gGeometry.work.fields[3] = gGeometry.workBuffer;
    gGeometry.work.fields[4] = static_cast<std::uint32_t>(-kFixedOne);
    gGeometry.work.fields[5] = static_cast<std::uint32_t>(-kFixedOne);
    gGeometry.markers[kMarkerSmallSquare] = MakeSquare(1);
    gGeometry.markers[kMarkerSquare] = MakeSquare(2);
    gGeometry.markers[kMarkerDiamond] = MakeMarker({{-3, 0}, {0, 3}, {3, 0}, {0, -3}, {-3, 0}});
    gGeometry.markers[kMarkerTriangle] = MakeMarker({{3, -3}, {-3, 0}, {3, 3}, {3, -3}});
    gGeometry.markers[kMarkerMovable] = MakeSquare(2);
    gGeometry.curveBuffer = AllocateHandleClear(1760);
    gGeometry.intersectionBuffer = AllocateHandleClear(320);
    for (Handle h : {gGeometry.curveBuffer, gGeometry.intersectionBuffer})
        if (h != kNoHandle) LockHandle(h);
    gGeometry.monochrome = monochrome;
    std::memset(gGeometry.bezierTool, 0, sizeof gGeometry.bezierTool);
    gGeometry.region = sys::NewRectRegion(0, 0, 0, 0);
}

void FreeGeometryBuffers() {
    DisposeLocked(&gGeometry.workBuffer);
    for (Handle& marker : gGeometry.markers) DisposeLocked(&marker);
    DisposeLocked(&gGeometry.curveBuffer);
    DisposeLocked(&gGeometry.intersectionBuffer);
    if (gGeometry.region != 0) sys::DeleteDrawingObject(gGeometry.region);
    gGeometry = GeometryRecords{};
}

const GeometryWorkRecord* GetGeometryWorkRecord() { return &gGeometry.work; }
std::uint8_t* GetGeometryWorkBuffer() { return DerefHandleAs<std::uint8_t>(gGeometry.workBuffer); }
Handle GetMarkerPolygon(MarkerPolygon which) { return gGeometry.markers[which]; }
std::uint8_t* GetCurveWorkArea(int index) {
    std::uint8_t* base = DerefHandleAs<std::uint8_t>(gGeometry.curveBuffer);
    return base != nullptr && index >= 0 && index < 3 ? base + 800 * index : nullptr;
}
std::uint8_t* GetIntersectionWorkArea(int index) {
    std::uint8_t* base = DerefHandleAs<std::uint8_t>(gGeometry.intersectionBuffer);
    return base != nullptr && index >= 0 && index < 4 ? base + 80 * index : nullptr;
}
sys::DrawObject GetGeometryRegion() { return gGeometry.region; }

void InitSharedDrawingRecords() {
    FreeSharedRegions();
    SetIdentityTransform(&gShared.transform);
    gShared.rect = ShortRect{5, 5, 37, 37};
    for (sys::DrawObject& region : gShared.regions) region = sys::NewRectRegion(0, 0, 0, 0);
    gShared.itemEditingFirst = 0;
    gShared.itemEditingSecond = 5;
    gShared.textDrawing = 0;
}

void FreeSharedRegions() {
    for (sys::DrawObject& region : gShared.regions) {
        if (region != 0) sys::DeleteDrawingObject(region);
        region = 0;
    }
}

const TransformRecord& GetTextDrawingTransform() { return gShared.transform; }
const ShortRect& GetSharedDrawingRect() { return gShared.rect; }
sys::DrawObject GetSharedRegion(int index) { return index >= 0 && index < 3 ? gShared.regions[index] : 0; }

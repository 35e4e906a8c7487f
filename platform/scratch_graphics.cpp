#include "platform/scratch_graphics.h"

#include "platform/offscreen.h"

namespace {

GraphicsPort* gScratchPort = nullptr;
Handle gScratchDevices[kScratchDeviceCount] = {};
constexpr PixelFormat kScratchFormats[kScratchDeviceCount] = {0x1481, 0x1608, 0x1488};

}  // namespace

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

void CloseScratchGraphics() {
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

// A 32-bit port on a white test surface whose drawing procedures write
// PostScript, opened and closed as the print tests need it.
#pragma once

#include <memory>

#include "platform/graphics_device.h"
#include "print/postscript_drawing.h"
#include "print/postscript_stream.h"
#include "tests/platform/port_fixture.h"

struct PsDrawingPort {
    GraphicsPort port{};
    DrawingProcs procs{};
    std::unique_ptr<TestMap> surface;

    void Open(int width, int height) {
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        SetColorDithering(false);
        ReleaseCommentBuffer();
        OpenGraphicsPort(&port);
        surface = std::make_unique<TestMap>(width, height, 32);
        surface->Fill(0xFFFFFF);
        SetPortPixelMap(&surface->map);
        SetCurrentPort(&port);
        InitDrawingProcs(&procs);
        InstallPsDrawingProcs(&procs);
    }
    void Close() {
        port.drawingProcs = nullptr;
        SetCurrentPort(&port);
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        ReleaseCommentBuffer();
        surface.reset();
    }
};

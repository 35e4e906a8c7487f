// A port drawing into a 32-bit bitmap section, for the port and pixel tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/pixel_map.h"

// A bitmap section of a given depth described by a PixelMapRecord.
struct TestMap {
    PixelMapRecord map{};
    std::uint8_t* bits = nullptr;
    std::vector<std::uint8_t> description;  // header + colours
    int stride = 0;

    TestMap(int width, int height, int depth, std::vector<sys::RgbQuad> colors = {}, ShortRect bounds = {0, 0, 0, 0}) {
        description.assign(40 + 4 * 256, 0);
        auto* h = reinterpret_cast<sys::BitmapInfoHeader*>(description.data());
        *h = sys::BitmapInfoHeader{};
        h->width = width;
        h->height = -height;  // top-down rows
        h->bitCount = std::uint16_t(depth);
        if (depth <= 8) {
            if (colors.empty()) {
                for (int i = 0; i < (1 << depth); ++i) {
                    const std::uint8_t v = std::uint8_t(i * 255 / ((1 << depth) - 1));
                    colors.push_back({v, v, v, 0});
                }
            }
            h->clrUsed = std::uint32_t(colors.size());
            std::memcpy(description.data() + 40, colors.data(), 4 * colors.size());
        }
        map.systemBitmap = sys::NewDibSection(*h, depth <= 8 ? colors.data() : nullptr, sys::kDibRgbColors, nullptr, &bits);
        stride = int(sys::DibRowBytes(width, depth));
        map.baseAddress = bits;
        map.rowBytes = std::uint16_t(stride | (depth > 1 || !colors.empty() ? kPixelMapFlag : 0));
        map.bounds = bounds.right ? bounds : ShortRect{0, 0, std::int16_t(width), std::int16_t(height)};
        map.hResolution = map.vResolution = 72 << 16;
        map.pixelSize = std::uint16_t(depth);
        map.bitmapDescription = h;
    }
    ~TestMap() { sys::DeleteDrawingObject(map.systemBitmap); }
    TestMap(const TestMap&) = delete;
    // 0x00RRGGBB of a 32-bit map's pixel (map coordinates from the top-left).
    std::uint32_t Pixel(int x, int y) const {
        const std::uint8_t* p = bits + y * stride + 4 * x;
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
    std::uint32_t Value(int x, int y) const {
        const std::uint8_t* row = bits + y * stride;
        switch (map.pixelSize) {
            case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
            case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
            case 8: return row[x];
            default: return Pixel(x, y);
        }
    }
    void Fill(std::uint32_t rgb) {
        for (int y = 0; y < map.bounds.bottom - map.bounds.top; ++y)
            for (int x = 0; x < map.bounds.right - map.bounds.left; ++x) {
                std::uint8_t* p = bits + y * stride + 4 * x;
                p[0] = std::uint8_t(rgb), p[1] = std::uint8_t(rgb >> 8), p[2] = std::uint8_t(rgb >> 16), p[3] = 0;
            }
    }
};

class PortTest : public ::testing::Test {
protected:
    void SetUp() override {
        StopFailingAllocations();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        SetColorDithering(false);
        // The comment buffer outlives a test: each starts without it, as a
        // print session does, so that no test depends on what ran before.
        ReleaseCommentBuffer();
        OpenGraphicsPort(&port);
        surface = std::make_unique<TestMap>(64, 64, 32);
        surface->Fill(0xFFFFFF);
        SetPortPixelMap(&surface->map);
    }
    void TearDown() override {
        SetCurrentPort(&port);
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        ReleaseCommentBuffer();
        surface.reset();
        SetWorkBitmapByteLimit(0);
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    std::uint32_t Pixel(int x, int y) const { return surface->Pixel(x, y); }
    int CountPixels(std::uint32_t rgb) const {
        int n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) n += Pixel(x, y) == rgb;
        return n;
    }
    GraphicsPort port{};
    std::unique_ptr<TestMap> surface;
};

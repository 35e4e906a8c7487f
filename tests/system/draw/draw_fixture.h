// A small memory context over a 32-bit bitmap section, with pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "system/draw/draw.h"

namespace drawtest {

constexpr sys::ColorRef kWhite = sys::MakeColorRef(255, 255, 255);
constexpr sys::ColorRef kBlack = 0;
constexpr sys::ColorRef kRed = sys::MakeColorRef(255, 0, 0);
constexpr sys::ColorRef kBlue = sys::MakeColorRef(0, 0, 255);

struct Canvas {
    sys::DeviceContext dc = 0;
    sys::DrawObject bitmap = 0;
    sys::DrawObject old = 0;
    uint8_t* bits = nullptr;
    int width = 0, height = 0;

    Canvas(int w, int h, int bpp = 32, const std::vector<sys::RgbQuad>& colors = {}) : width(w), height(h) {
        dc = sys::NewMemoryContext(0);
        sys::BitmapInfoHeader hdr;
        hdr.width = w;
        hdr.height = -h;  // top-down
        hdr.bitCount = uint16_t(bpp);
        hdr.clrUsed = uint32_t(colors.size());
        bitmap = sys::NewDibSection(hdr, colors.empty() ? nullptr : colors.data(), sys::kDibRgbColors, nullptr, &bits);
        old = sys::SelectDrawingObject(dc, bitmap);
        Fill(kWhite);
    }
    ~Canvas() {
        sys::SelectDrawingObject(dc, old);
        sys::DeleteContext(dc);
        sys::DeleteDrawingObject(bitmap);
    }
    void Fill(sys::ColorRef c) {
        sys::DrawObject b = sys::NewSolidBrush(c);
        sys::FillRectWithBrush(dc, {0, 0, width, height}, b);
        sys::DeleteDrawingObject(b);
    }
    sys::ColorRef At(int x, int y) const { return sys::GetPixelColor(dc, x, y); }
    std::vector<uint8_t> Snapshot() const {
        const size_t row = size_t(sys::DibRowBytes(width, 32));
        return std::vector<uint8_t>(bits, bits + row * size_t(height));
    }
    // Rows of '#' (not white) and '.' (white), for small figures.
    std::string Art() const {
        std::string s;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) s += At(x, y) == kWhite ? '.' : '#';
            s += '\n';
        }
        return s;
    }
};

inline std::string Rows(std::initializer_list<const char*> rows) {
    std::string s;
    for (const char* r : rows) {
        s += r;
        s += '\n';
    }
    return s;
}

}  // namespace drawtest

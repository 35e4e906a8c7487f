// Builds metafiles and picture-data records record by record, for tests.
#pragma once

#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "platform/metafile_playback.h"

struct MetafileBuilder {
    std::vector<std::uint16_t> words;
    std::uint16_t objects = 0;
    std::uint32_t largest = 0;

    MetafileBuilder() { words.resize(9, 0); }
    // Parameters in record order (the system stores them reversed).
    MetafileBuilder& Record(std::uint16_t function, std::vector<std::uint16_t> params) {
        const std::uint32_t size = std::uint32_t(3 + params.size());
        words.push_back(std::uint16_t(size));
        words.push_back(std::uint16_t(size >> 16));
        words.push_back(function);
        words.insert(words.end(), params.begin(), params.end());
        largest = std::max(largest, size);
        return *this;
    }
    static std::vector<std::uint16_t> Color(sys::ColorRef c) { return {std::uint16_t(c), std::uint16_t(c >> 16)}; }
    MetafileBuilder& Pen(sys::ColorRef color, std::uint16_t width = 1) {
        return Record(sys::kMetaCreatePenIndirect, {0, width, 0, std::uint16_t(color), std::uint16_t(color >> 16)});
    }
    MetafileBuilder& Brush(sys::ColorRef color) {
        return Record(sys::kMetaCreateBrushIndirect, {0, std::uint16_t(color), std::uint16_t(color >> 16), 0});
    }
    MetafileBuilder& Select(std::uint16_t slot) { return Record(sys::kMetaSelectObject, {slot}); }
    MetafileBuilder& Rectangle(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b) {
        return Record(sys::kMetaRectangle, {std::uint16_t(b), std::uint16_t(r), std::uint16_t(t), std::uint16_t(l)});
    }
    MetafileBuilder& MoveTo(std::int16_t x, std::int16_t y) { return Record(sys::kMetaMoveTo, {std::uint16_t(y), std::uint16_t(x)}); }
    MetafileBuilder& LineTo(std::int16_t x, std::int16_t y) { return Record(sys::kMetaLineTo, {std::uint16_t(y), std::uint16_t(x)}); }
    std::vector<std::uint8_t> Bytes(bool withEnd = true) {
        std::vector<std::uint16_t> w = words;
        if (withEnd) w.insert(w.end(), {3, 0, 0});
        sys::MetafileHeader h;
        h.size = std::uint32_t(w.size());
        h.objects = objects;
        h.maxRecord = std::max<std::uint32_t>(largest, 3);
        std::memcpy(static_cast<void*>(w.data()), &h, sizeof h);
        std::vector<std::uint8_t> out(w.size() * 2);
        std::memcpy(out.data(), w.data(), out.size());
        return out;
    }
};

// A picture-data record of a metafile with a placeable header over `frame`.
inline Handle MakeMetafilePicture(const std::vector<std::uint8_t>& metafile, ShortRect frame) {
    const std::int32_t size = 68 + std::int32_t(metafile.size());
    Handle h = AllocateHandleClear(size);
    auto* p = static_cast<std::uint8_t*>(DerefHandle(h));
    PictureDataHeader header{};
    header.size = std::uint32_t(size);
    header.bounds = frame;
    header.kind = 1;
    std::memcpy(p, &header, sizeof header);
    sys::PlaceableMetafileHeader placeable;
    placeable.left = frame.left, placeable.top = frame.top, placeable.right = frame.right, placeable.bottom = frame.bottom;
    std::memcpy(p + 46, &placeable, sizeof placeable);
    std::memcpy(p + 68, metafile.data(), metafile.size());
    return h;
}

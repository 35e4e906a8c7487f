// PNG files for people to look at: saved windows and test images.
#include "system/display/png_writer.h"

#include <algorithm>
#include <cstdio>

#include <zlib.h>

namespace sys {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
    static uint32_t table[256] = {};
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

static void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

static void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    PutBig32(out, static_cast<uint32_t>(body.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBig32(out, Crc32(&out[start], out.size() - start));
}

namespace {

// The image data goes out in IDAT chunks of at most this many deflated bytes.
constexpr size_t kChunkBytes = 1 << 16;

// Deflates the filtered rows into IDAT chunks handed to the sink as each
// fills; the zlib stream is freed on every path.
class IdatWriter {
public:
    explicit IdatWriter(const std::function<bool(const uint8_t*, size_t)>& sink) : sink_(sink), out_(kChunkBytes) {
        ready_ = deflateInit(&z_, Z_DEFAULT_COMPRESSION) == Z_OK;
        z_.next_out = out_.data();
        z_.avail_out = static_cast<uInt>(out_.size());
    }
    ~IdatWriter() {
        if (ready_) deflateEnd(&z_);
    }
    IdatWriter(const IdatWriter&) = delete;
    IdatWriter& operator=(const IdatWriter&) = delete;

    bool Ready() const { return ready_; }
    bool Add(const uint8_t* data, size_t size) { return Deflate(data, size, Z_NO_FLUSH); }
    bool Finish() { return Deflate(nullptr, 0, Z_FINISH) && Flush(); }

private:
    bool Deflate(const uint8_t* data, size_t size, int flush) {
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(size);
        for (;;) {
            const int result = deflate(&z_, flush);
            if (result == Z_STREAM_ERROR) return false;
            if (z_.avail_out == 0) {
                if (!Flush()) return false;
                continue;
            }
            if (flush == Z_FINISH ? result == Z_STREAM_END : z_.avail_in == 0) return true;
        }
    }
    bool Flush() {
        const size_t size = out_.size() - z_.avail_out;
        if (size > 0) {
            std::vector<uint8_t> chunk;
            chunk.reserve(size + 12);
            PutChunk(chunk, "IDAT", std::vector<uint8_t>(out_.begin(), out_.begin() + ptrdiff_t(size)));
            if (!sink_(chunk.data(), chunk.size())) return false;
        }
        z_.next_out = out_.data();
        z_.avail_out = static_cast<uInt>(out_.size());
        return true;
    }

    const std::function<bool(const uint8_t*, size_t)>& sink_;
    std::vector<uint8_t> out_;
    z_stream z_{};
    bool ready_ = false;
};

}  // namespace

std::vector<uint8_t> EncodePngRgb(const uint8_t* rgb, int32_t width, int32_t height) {
    std::vector<uint8_t> out;
    if (!rgb || width <= 0 || height <= 0) return out;
    const size_t row = static_cast<size_t>(width) * 3;
    const bool made = StreamPng(
        width, height, 3, [&](int32_t y, uint8_t* line) { std::copy(rgb + y * row, rgb + (y + 1) * row, line); },
        [&](const uint8_t* data, size_t size) {
            out.insert(out.end(), data, data + size);
            return true;
        });
    if (!made) out.clear();
    return out;
}

bool StreamPng(int32_t width, int32_t height, int channels, const std::function<void(int32_t y, uint8_t* row)>& row,
               const std::function<bool(const uint8_t* data, size_t size)>& sink) {
    if (width <= 0 || height <= 0 || (channels != 1 && channels != 3)) return false;
    // A row goes to zlib in one piece, whose length it counts in 32 bits.
    const uint64_t lineBytes = uint64_t(width) * uint64_t(channels) + 1;
    if (lineBytes > 0xFFFFFFFFu) return false;
    std::vector<uint8_t> head{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, static_cast<uint32_t>(width));
    PutBig32(header, static_cast<uint32_t>(height));
    // 8 bits, grey or RGB, deflate, the five filter types, no interlace.
    header.insert(header.end(), {8, uint8_t(channels == 1 ? 0 : 2), 0, 0, 0});
    PutChunk(head, "IHDR", header);
    IdatWriter idat(sink);
    if (!idat.Ready() || !sink(head.data(), head.size())) return false;
    // Each row with filter byte 0 (none) before it.
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    for (int32_t y = 0; y < height; ++y) {
        line[0] = 0;
        row(y, line.data() + 1);
        if (!idat.Add(line.data(), line.size())) return false;
    }
    if (!idat.Finish()) return false;
    std::vector<uint8_t> tail;
    PutChunk(tail, "IEND", {});
    return sink(tail.data(), tail.size());
}

bool WritePngRgb(const std::string& path, const uint8_t* rgb, int32_t width, int32_t height) {
    std::vector<uint8_t> png = EncodePngRgb(rgb, width, height);
    if (png.empty()) return false;
    std::string temp = path + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace sys

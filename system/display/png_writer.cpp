// PNG files for people to look at: saved windows and test images.
#include "system/display/png_writer.h"

#include <algorithm>
#include <cstdio>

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

uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler) {
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    for (size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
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

std::vector<uint8_t> EncodePngRgb(const uint8_t* rgb, int32_t width, int32_t height) {
    std::vector<uint8_t> out;
    if (!rgb || width <= 0 || height <= 0) return out;
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.insert(out.end(), signature, signature + 8);
    std::vector<uint8_t> header;
    PutBig32(header, static_cast<uint32_t>(width));
    PutBig32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
    PutChunk(out, "IHDR", header);

    // Filter byte 0 before every row, then the rows in stored deflate blocks.
    std::vector<uint8_t> raw;
    size_t row = static_cast<size_t>(width) * 3;
    raw.reserve((row + 1) * height);
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb + y * row, rgb + (y + 1) * row);
    }
    std::vector<uint8_t> z{0x78, 0x01};
    size_t pos = 0;
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    PutBig32(z, Adler32(raw.data(), raw.size()));
    PutChunk(out, "IDAT", z);
    PutChunk(out, "IEND", {});
    return out;
}

bool StreamPng(int32_t width, int32_t height, int channels, const std::function<void(int32_t y, uint8_t* row)>& row,
               const std::function<bool(const uint8_t* data, size_t size)>& sink) {
    if (width <= 0 || height <= 0 || (channels != 1 && channels != 3)) return false;
    const uint64_t rowBytes = uint64_t(width) * uint64_t(channels);
    const uint64_t raw = (rowBytes + 1) * uint64_t(height);
    const uint64_t blocks = (raw + 65534) / 65535;
    const uint64_t zlength = 2 + raw + 5 * blocks + 4;
    if (zlength > 0x7FFFFFFFu) return false;  // one IDAT chunk holds it
    std::vector<uint8_t> head{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, static_cast<uint32_t>(width));
    PutBig32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, uint8_t(channels == 1 ? 0 : 2), 0, 0, 0});
    PutChunk(head, "IHDR", header);
    // The image data chunk is written as it is made: its length is known
    // beforehand, its check values are carried along.
    PutBig32(head, static_cast<uint32_t>(zlength));
    const size_t crcStart = head.size();
    head.insert(head.end(), {'I', 'D', 'A', 'T', 0x78, 0x01});
    uint32_t crc = Crc32(&head[crcStart], head.size() - crcStart);
    if (!sink(head.data(), head.size())) return false;
    uint32_t adler = 1;
    std::vector<uint8_t> line(rowBytes + 1);
    std::vector<uint8_t> out;
    out.reserve(65535 + 5);
    uint64_t left = raw;    // raw bytes still to come
    size_t inBlock = 0;     // raw bytes still to come in the open block
    const auto put = [&](const uint8_t* data, size_t size) {
        while (size > 0) {
            if (inBlock == 0) {
                if (!out.empty()) {
                    crc = Crc32(out.data(), out.size(), crc);
                    if (!sink(out.data(), out.size())) return false;
                    out.clear();
                }
                inBlock = size_t(std::min<uint64_t>(65535, left));
                const bool last = left == inBlock;
                out.insert(out.end(), {uint8_t(last ? 1 : 0), uint8_t(inBlock), uint8_t(inBlock >> 8),
                                       uint8_t(~inBlock), uint8_t(~inBlock >> 8)});
            }
            const size_t n = std::min(size, inBlock);
            out.insert(out.end(), data, data + n);
            adler = Adler32(data, n, adler);
            data += n, size -= n, inBlock -= n, left -= n;
        }
        return true;
    };
    for (int32_t y = 0; y < height; ++y) {
        line[0] = 0;
        row(y, line.data() + 1);
        if (!put(line.data(), line.size())) return false;
    }
    PutBig32(out, adler);
    crc = Crc32(out.data(), out.size(), crc);
    PutBig32(out, crc);
    PutChunk(out, "IEND", {});
    return sink(out.data(), out.size());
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

// Fixtures made on the spot by ImageMagick and libtiff's tools, and the
// pixels ImageMagick reads from them: the referee of the picture readers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace referee {

inline const std::string& Folder() {
    static const std::string folder = [] {
        // A death test's child runs the test again in a process of its own and
        // may end by a signal, before any removal: it works in the folder of the
        // process that started it, which that process removes.
        if (const char* inherited = std::getenv("VENNAR_REFEREE_FOLDER"); inherited && *inherited)
            return std::string(inherited);
        std::string pattern = "/tmp/vennar-pictures-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        if (!made) return std::string("/tmp");
        setenv("VENNAR_REFEREE_FOLDER", made, 1);
        static char removal[128];
        std::snprintf(removal, sizeof removal, "rm -rf '%s'", made);
        std::atexit([] { (void)std::system(removal); });
        return std::string(made);
    }();
    return folder;
}

inline bool HaveTools() {
    static const bool have = std::system("command -v convert >/dev/null && command -v tiffcp >/dev/null") == 0;
    return have;
}

// Runs a shell command in the fixture folder; true on success.
inline bool Run(const std::string& command) {
    const std::string line = "cd '" + Folder() + "' && " + command + " 2>/dev/null";
    return std::system(line.c_str()) == 0;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& name) {
    std::ifstream in(Folder() + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(Folder() + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// ImageMagick's reading of a file as raw samples ("rgb", "gray", "cmyk",
// "rgba") at the depth given, little-endian for 16 bits.
inline std::vector<std::uint8_t> Pixels(const std::string& name, const std::string& format, int depth = 8) {
    const std::string out = name + "." + format + std::to_string(depth);
    if (!Run("convert '" + name + "[0]' -depth " + std::to_string(depth) + " -endian LSB " + format + ":'" + out + "'"))
        return {};
    return ReadBytes(out);
}

// The source pictures every case starts from: colour noise 8 bits deep.
inline bool MakeSources() {
    static const bool made = Run("convert -size 37x23 -seed 7 plasma: -depth 8 src.png") &&
                             Run("convert -size 37x23 -seed 7 plasma: -colorspace Gray -depth 16 src16.png");
    return made;
}

}  // namespace referee

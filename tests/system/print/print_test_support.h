// Helpers shared by the printing tests.
#pragma once

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "system/print/print.h"

namespace printtest {

inline std::string MakeTempFolder(const char* tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Points the CUPS client at a server address (or at none).
inline void UseCupsServer(const std::string& address) {
    setenv("CUPS_SERVER", address.c_str(), 1);
    cupsSetServer(nullptr);  // read the environment again
}

// Sends data through the PostScript pass-through escape in pieces of at
// most `piece` bytes; false when an escape fails.
inline bool SendPostScript(sys::DeviceContext dc, const std::string& text, size_t piece = sys::kMaxPassThroughPiece) {
    for (size_t at = 0; at < text.size(); at += piece) {
        size_t n = std::min(piece, text.size() - at);
        std::vector<uint8_t> buffer(2 + n);
        uint16_t count = static_cast<uint16_t>(n);
        std::memcpy(buffer.data(), &count, 2);
        std::memcpy(buffer.data() + 2, text.data() + at, n);
        if (sys::PrinterEscape(dc, sys::kEscapePostScriptPassThrough, static_cast<int>(buffer.size()), buffer.data(),
                               0, nullptr) != static_cast<int>(n))
            return false;
    }
    return true;
}

// A two-page PostScript program long enough to need many pieces.
// One page's drawing as the program sends it: no structure comments, which
// are the driver's to write.
inline std::string PageProgram(int page) {
    std::string ps;
    for (int i = 0; i < 400; ++i)
        ps += std::to_string(36 + i % 500) + " " + std::to_string(36 + i) + " moveto 20 0 rlineto stroke\n";
    ps += "/Helvetica findfont 24 scalefont setfont 72 720 moveto (Page " + std::to_string(page) + ") show showpage\n";
    return ps;
}
inline std::string TwoPageProgram() { return PageProgram(1) + PageProgram(2); }

// The text Ghostscript finds on the file's pages, a line for each line of
// text, without the spaces around it.
inline std::string TextOf(const std::string& path) {
    std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string text;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::string line = buffer;
        const size_t first = line.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
        text += (text.empty() ? "" : "\n") + line;
    }
    pclose(pipe);
    return text;
}

// True when Ghostscript reads the file without an error.
inline bool GhostscriptAccepts(const std::string& path, std::string* log = nullptr) {
    std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    int status = pclose(pipe);
    if (log) *log = output;
    return status == 0 && output.find("Error") == std::string::npos;
}

}  // namespace printtest

// vrc: compiles resource sources into a resource section.
//   vrc -o out.rsrc [-M out.d] [--list] source.vrs...
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "tools/rc/compiler.h"

int main(int argc, char** argv) {
    std::string out, depfile;
    bool list = false;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "-o" && i + 1 < argc) out = argv[++i];
        else if (a == "-M" && i + 1 < argc) depfile = argv[++i];
        else if (a == "--list") list = true;
        else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "vrc: unknown option %s\n", argv[i]);
            return 2;
        } else sources.emplace_back(a);
    }
    if (out.empty() && !list) {
        std::fprintf(stderr, "usage: vrc -o out.rsrc [-M depfile] [--list] source.vrs...\n");
        return 2;
    }
    vrc::CompileResult result;
    if (!vrc::CompileFiles(sources, result)) {
        std::fprintf(stderr, "%s\n", result.error.c_str());
        return 1;
    }
    std::vector<uint8_t> section;
    std::string error;
    if (!vrc::BuildResourceSection(result.resources, section, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (list) {
        for (const auto& r : result.resources)
            std::printf("%-8s %-10s lang 0x%04X %6zu bytes  %s\n", r.type.ToString().c_str(),
                        r.name.ToString().c_str(), r.language, r.data.size(), r.origin.c_str());
    }
    if (!out.empty()) {
        std::string tmp = out + ".tmp";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(section.data()), static_cast<std::streamsize>(section.size()));
            if (!f) {
                std::fprintf(stderr, "vrc: cannot write %s\n", tmp.c_str());
                return 1;
            }
        }
        if (std::rename(tmp.c_str(), out.c_str()) != 0) {
            std::fprintf(stderr, "vrc: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    if (!depfile.empty()) {
        std::ofstream d(depfile, std::ios::trunc);
        d << out << ":";
        for (const auto& dep : result.dependencies) {
            d << " ";
            for (char c : dep) {
                if (c == ' ') d << '\\';
                d << c;
            }
        }
        d << "\n";
    }
    return 0;
}

#include <string_view>
#include <cstdio>
int main(int argc, char** argv) {
    const char* out = nullptr; const char* dep = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "-o" && i + 1 < argc) out = argv[++i];
        else if (std::string_view(argv[i]) == "-M" && i + 1 < argc) dep = argv[++i];
    }
    if (!out) return 2;
    FILE* f = std::fopen(out, "wb"); if (!f) return 1;
    unsigned char dir[16] = {0}; std::fwrite(dir, 1, 16, f); std::fclose(f);
    if (dep) { FILE* d = std::fopen(dep, "w"); if (d) { std::fprintf(d, "%s:\n", out); std::fclose(d); } }
    return 0;
}
#include <string_view>

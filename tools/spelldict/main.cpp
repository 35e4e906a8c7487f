// vspell: writes a main spelling dictionary from word lists.
//   vspell [-b] -o out.dct [-r refused.txt] LIST [LIST ...]
// The lists are UTF-8, one word a line; -b writes the big-endian form. The
// words the file cannot carry go to the refused list, one a line with the
// reason.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/spelldict/dct_writer.h"

// Refused folded words are in code page 1252; the list is UTF-8 (the
// Latin-1 range as itself, other bytes as hexadecimal escapes).
static std::string ToUtf8(const std::string& word) {
    std::string out;
    for (const char ch : word) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) out += ch;
        else if (c >= 0xA0) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

int main(int argc, char** argv) {
    std::string output, refusedPath;
    std::vector<std::string> lists;
    spelldict::DictionaryOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) output = argv[++i];
        else if (a == "-r" && i + 1 < argc) refusedPath = argv[++i];
        else if (a == "-b") options.bigEndian = true;
        else lists.push_back(a);
    }
    if (output.empty() || lists.empty()) {
        std::fprintf(stderr, "usage: vspell [-b] -o out.dct [-r refused.txt] LIST ...\n");
        return 2;
    }
    std::vector<std::string> words;
    std::vector<spelldict::Refused> refused;
    for (const std::string& list : lists) {
        if (!spelldict::ReadWordList(list, &words, &refused)) {
            std::fprintf(stderr, "vspell: cannot read %s\n", list.c_str());
            return 1;
        }
    }
    const std::vector<std::uint8_t> file = spelldict::WriteDictionary(words, options, &refused);
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::fprintf(stderr, "vspell: cannot write %s\n", output.c_str());
        return 1;
    }
    if (!refusedPath.empty()) {
        std::ofstream r(refusedPath);
        r << "# Words of the lists that the dictionary does not carry, with the reason.\n";
        for (const auto& [word, reason] : refused) r << ToUtf8(word) << "\t" << reason << "\n";
    }
    return 0;
}

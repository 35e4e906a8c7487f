// vhyph: writes the hyphenation pattern resources as resource source.
//   vhyph -o out.vrs [-r refused.txt] ID FILE [ID FILE ...]
// Each ID (300 + language for Standard, 400 + language for Enhanced) takes
// the patterns of FILE; a missing file leaves that resource out. Lines the
// table cannot carry go to the refused list, one a line with the reason.
// An ID of 1000 + language takes the special spelling rules of FILE (the
// text form of rule_table.h) as HYSP; a rule it cannot read fails the run.
// "-d FILE" makes the word dictionary's VNHD buckets (5 to 18 letters) from
// the hyphenated words of FILE; the words it leaves out are listed as refused.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools/hyph/pattern_table.h"
#include "tools/hyph/rule_table.h"
#include "tools/hyph/word_dictionary.h"

int main(int argc, char** argv) {
    std::string output, refusedPath, wordsPath;
    std::vector<std::pair<std::string, std::string>> jobs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) output = argv[++i];
        else if (a == "-r" && i + 1 < argc) refusedPath = argv[++i];
        else if (a == "-d" && i + 1 < argc) wordsPath = argv[++i];
        else if (i + 1 < argc) jobs.emplace_back(a, argv[++i]);
        else {
            std::fprintf(stderr, "vhyph: unpaired argument %s\n", a.c_str());
            return 2;
        }
    }
    if (output.empty()) {
        std::fprintf(stderr, "usage: vhyph -o out.vrs [-r refused.txt] ID FILE ...\n");
        return 2;
    }
    std::ofstream out(output);
    std::ofstream refused;
    if (!refusedPath.empty()) refused.open(refusedPath);
    out << "// Made by vhyph from the pattern files of the build machine.\n";
    static const char kHex[] = "0123456789ABCDEF";
    auto writeBytes = [&](const char* type, const std::string& id, const std::vector<std::uint8_t>& table) {
        out << "resource " << type << " " << id << " {\n";
        for (std::size_t i = 0; i < table.size(); i += 32) {
            out << "    bytes \"";
            for (std::size_t j = i; j < table.size() && j < i + 32; ++j) out << kHex[table[j] >> 4] << kHex[table[j] & 15];
            out << "\"\n";
        }
        out << "}\n";
    };
    for (const auto& [id, path] : jobs) {
        if (std::atoi(id.c_str()) >= 1000) {
            std::vector<std::string> lines;
            std::string error;
            if (!hyph::ReadRuleFile(path, &lines)) {
                std::fprintf(stderr, "vhyph: cannot read %s\n", path.c_str());
                return 1;
            }
            const std::vector<std::uint8_t> table = hyph::BuildRuleTable(lines, &error);
            if (table.empty()) {
                std::fprintf(stderr, "vhyph: %s: %s\n", path.c_str(), error.c_str());
                return 1;
            }
            out << "// " << path << ": " << (table[0] | (table[1] << 8)) << " rules\n";
            writeBytes("HYSP", id, table);
            continue;
        }
        hyph::PatternFile file;
        if (!hyph::ReadPatternFile(path, &file)) {
            out << "// HYPH " << id << ": " << path << " not found\n";
            if (refused) refused << "HYPH " << id << "\t" << path << "\tfile not found\n";
            continue;
        }
        std::string error;
        const std::vector<std::uint8_t> table = hyph::BuildPatternTable(file.patterns, &error);
        if (table.empty()) {
            out << "// HYPH " << id << ": " << path << " cannot be laid out: " << error << "\n";
            if (refused) refused << "HYPH " << id << "\t" << path << "\t" << error << "\n";
            continue;
        }
        for (const std::string& line : file.refused)
            if (refused) refused << "HYPH " << id << "\t" << line << "\n";
        out << "// " << path << ": " << file.patterns.size() << " patterns, " << file.refused.size()
            << " lines refused\n";
        writeBytes("HYPH", id, table);
    }
    if (!wordsPath.empty()) {
        std::vector<std::string> lines;
        if (!hyph::ReadRuleFile(wordsPath, &lines)) {
            std::fprintf(stderr, "vhyph: cannot read %s\n", wordsPath.c_str());
            return 1;
        }
        std::vector<std::string> left;
        const auto buckets = hyph::BuildDictionaryBuckets(lines, 5, 18, &left);
        for (const std::string& line : left)
            if (refused) refused << "VNHD\t" << line << "\n";
        out << "// " << wordsPath << ": " << buckets.size() << " word lengths, " << left.size() << " lines refused\n";
        for (const auto& [length, bytes] : buckets) writeBytes("VNHD", std::to_string(length), bytes);
    }
    return out ? 0 : 1;
}

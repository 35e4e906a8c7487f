#include "tools/hyph/rule_table.h"

#include <fstream>
#include <sstream>

namespace hyph {

bool RuleKindHasCount(int kind) { return kind == 1 || kind == 4 || kind == 7 || kind == 10 || kind == 13; }
bool RuleKindHasCharacter(int kind) { return kind <= 2 || (kind >= 6 && kind <= 8); }

namespace {

bool ParseRule(const std::string& line, std::vector<std::uint8_t>* out, std::string* error) {
    std::istringstream in(line);
    int kind = -1;
    std::string conditions, pattern, count, character;
    if (!(in >> kind >> conditions >> pattern) || kind < 0 || kind > 15) {
        *error = "a kind from 0 to 15, conditions and a pattern";
        return false;
    }
    std::uint8_t flags = 0;
    if (conditions != "-")
        for (char c : conditions) {
            if (c == 'e') flags |= 0x04;
            else if (c == 'l') flags |= 0x02;
            else if (c == 's') flags |= 0x01;
            else {
                *error = "conditions are e, l and s";
                return false;
            }
        }
    if (pattern.empty() || pattern.size() > 15) {
        *error = "a pattern of 1 to 15 letters";
        return false;
    }
    int consumed = 0;
    if (RuleKindHasCount(kind)) {
        if (!(in >> count) || count.find_first_not_of("0123456789") != std::string::npos ||
            (consumed = std::stoi(count)) < 1 || consumed > 15) {
            *error = "a count from 1 to 15";
            return false;
        }
    }
    std::uint8_t put = 0;
    if (RuleKindHasCharacter(kind)) {
        if (!(in >> character) || character.size() != 1) {
            *error = "a character, or - for the word's own";
            return false;
        }
        put = character == "-" ? 0 : static_cast<std::uint8_t>(character[0]);
    }
    std::string rest;
    if (in >> rest) {
        *error = "more fields than the kind takes";
        return false;
    }
    out->push_back(static_cast<std::uint8_t>(flags | (pattern.size() << 4)));
    out->push_back(static_cast<std::uint8_t>(kind));
    if (RuleKindHasCount(kind)) out->push_back(static_cast<std::uint8_t>(consumed));
    for (char c : pattern)
        out->push_back(c == 'C' ? 0 : c == 'V' ? 0xFF : static_cast<std::uint8_t>(c));
    if (RuleKindHasCharacter(kind)) out->push_back(put);
    return true;
}

}  // namespace

std::vector<std::uint8_t> BuildRuleTable(const std::vector<std::string>& lines, std::string* error) {
    std::vector<std::uint8_t> table = {0, 0};
    int rules = 0;
    for (const std::string& raw : lines) {
        const std::size_t start = raw.find_first_not_of(" \t\r");
        if (start == std::string::npos || raw[start] == '#') continue;
        std::string why;
        if (!ParseRule(raw.substr(start), &table, &why)) {
            *error = "\"" + raw + "\": " + why;
            return {};
        }
        ++rules;
    }
    table[0] = static_cast<std::uint8_t>(rules & 0xFF);
    table[1] = static_cast<std::uint8_t>(rules >> 8);
    return table;
}

bool ReadRuleFile(const std::string& path, std::vector<std::string>* lines) {
    std::ifstream in(path);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) lines->push_back(line);
    return true;
}

}  // namespace hyph

#include "colour/library_names.h"

#include <cstring>

#include "platform/resource_manager.h"

namespace {

constexpr char kLibraryPrefix[] = "PANTONE";
constexpr std::int16_t kAbbreviationList = 999;

bool StartsWith(const std::string& text, const std::string& start) {
    return !start.empty() && text.compare(0, start.size(), start) == 0;
}

}  // namespace

bool ExpandLibraryColorName(const char* name, std::string* outShort, std::string* outLong) {
    const std::size_t prefix = std::strlen(kLibraryPrefix);
    if (!name || std::strlen(name) <= prefix || std::strncmp(name, kLibraryPrefix, prefix) != 0) return false;
    std::string text = name;
    std::size_t rest = prefix;
    while (rest < text.size() && text[rest] == ' ') ++rest;
    std::string result = text.substr(0, rest);
    std::string tail = text.substr(rest);
    // Later pairs first, so that "Pro Mag" wins over "Pro".
    const std::int16_t count = CountIndexedStrings(kAbbreviationList);
    for (std::int16_t pair = static_cast<std::int16_t>(count / 2); pair >= 1; --pair) {
        const std::string shortForm = GetIndexedString(kAbbreviationList, static_cast<std::int16_t>(2 * pair - 1));
        const std::string longForm = GetIndexedString(kAbbreviationList, static_cast<std::int16_t>(2 * pair));
        if (StartsWith(tail, shortForm) && !StartsWith(tail, longForm)) {
            tail = longForm + tail.substr(shortForm.size());
            break;
        }
    }
    result += tail;
    std::string shortName = result, longName = result;
    if (!result.empty() && result.back() == 'C') shortName.pop_back();
    else if (!result.empty() && result.back() == 'V') longName += 'C';
    if (outShort) *outShort = shortName;
    if (outLong) *outLong = longName;
    return true;
}

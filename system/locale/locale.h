// The user's locale and the local time zone, from the C library.
//
// The locale is the one the environment names (LC_ALL, LC_TIME, LANG ...),
// read once and kept; SelectUserLocale replaces it (tests, a setting). Texts
// are given in code page 1252, the program's 8-bit character set; characters
// that it cannot hold become "?".
#pragma once

#include <cstdint>
#include <string>

namespace sys {

enum class DateOrder { kMonthDayYear, kDayMonthYear, kYearMonthDay };

struct LocaleInfo {
    std::string name;             // the locale's name as the C library knows it
    std::string language;         // ISO 639 code, lower case ("en"); empty for the C locale
    std::string territory;        // ISO 3166 code, upper case ("US")
    std::string languageName;     // "English (United States)"; empty for the C locale
    std::string decimalSeparator;
    std::string thousandsSeparator;
    std::string listSeparator;
    std::string currencySymbol;
    bool currencyInFront = true;
    int currencyDigits = 2;
    bool negativeWithMinus = true;   // else in parentheses
    DateOrder dateOrder = DateOrder::kMonthDayYear;
    std::string dateSeparator;
    bool twoDigitDay = false, twoDigitMonth = false, fourDigitYear = false;
    bool twelveHourClock = false;
    bool hourLeadingZero = false;
    std::string timeSeparator;
    std::string morning, evening;   // "AM", "PM"; empty for a 24-hour locale without them
    bool metric = true;
    std::string monthNames[12];
    std::string dayNames[7];         // Sunday first
    std::string shortDateFormat;     // strftime format
    std::string timeFormat;          // strftime format, with seconds
};

// Selects a locale by name ("" = the environment's). False, and the locale
// left as it was, when the C library does not know the name.
bool SelectUserLocale(const std::string& name);
const LocaleInfo& GetUserLocale();

// Formats broken-down fields with a strftime format in the user's locale
// (month and day names in its language); the result is in code page 1252.
std::string FormatLocaleTime(const std::string& format, int year, int month, int day, int hour, int minute,
                             int second, int dayOfWeek /* 0 = Sunday */);

// Seconds east of universal time for a moment given in universal seconds
// since 1970 (daylight saving time included).
std::int64_t LocalOffsetAtUniversal(std::int64_t universalSeconds);
// The same for a moment given in local seconds since 1970.
std::int64_t LocalOffsetAtLocal(std::int64_t localSeconds);
// Universal seconds since 1970, now.
std::int64_t UniversalSecondsNow();
// Milliseconds of a steady counter (for tick counts).
std::uint64_t MillisecondCounter();

// The system's locale-aware, case-sensitive comparison of two texts in code
// page 1252 (word order): negative, 0 or positive. Letters compare by their
// base letter first, without regard to case or accent, and come after
// digits, which come after other signs; then accents decide, then case
// (lower case first); hyphens and apostrophes count only when all else is
// equal.
int CompareLocaleText(const char* a, const char* b);

// UTF-8 to code page 1252 ("?" for what it cannot hold).
std::string Utf8ToCodePage1252(const std::string& text);

}  // namespace sys

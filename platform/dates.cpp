// Dates and times: conversions between seconds since 1904, fields and system
// file times, formatting and parsing in the user's locale, and the record of
// international settings.
#include "platform/dates.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/resource_manager.h"
#include "system/locale/locale.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kFileTimeUnitsPerSecond = 10000000;

// Days from 1 January 1904 to the given date (Gregorian calendar).
std::int64_t DaysSince1904(std::int64_t year, int month, int day) {
    // Days from civil, counted from 1 March of year 0.
    std::int64_t y = year - (month <= 2 ? 1 : 0);
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t mp = (month + 9) % 12;
    std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    std::int64_t days = era * 146097 + doe;
    // Day number of 1 January 1904 on the same scale.
    constexpr std::int64_t kEpoch1904 = 1903 / 400 * 146097 + (1903 % 400) * 365 + (1903 % 400) / 4 -
                                        (1903 % 400) / 100 + (153 * 10 + 2) / 5;
    return days - kEpoch1904;
}

char UpperCase1252(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
    if (u == 0x9A || u == 0x9C || u == 0x9E) return static_cast<char>(u - 16);
    if (u == 0xFF) return static_cast<char>(0x9F);
    return c;
}

// True when text (non-empty) is the beginning of name, ignoring case.
bool IsBeginningOf(const std::string& text, const std::string& name) {
    if (text.empty() || text.size() > name.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (UpperCase1252(text[i]) != UpperCase1252(name[i])) return false;
    return true;
}

std::vector<std::string> SplitAt(const char* text, const char* separators) {
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = text; *p; ++p) {
        if (std::strchr(separators, *p)) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// A part that is all digits.
bool PartNumber(const std::string& part, std::uint16_t* value) {
    if (part.empty()) return false;
    return ParseUnsignedDigits(part.c_str(), value) == nullptr;
}

int CopyOut(const std::string& text, char* buffer) {
    if (!buffer) return 0;
    std::string cut = text.substr(0, 256);
    std::memcpy(buffer, cut.c_str(), cut.size() + 1);
    return static_cast<int>(cut.size()) + 1;
}

std::string LongDateText(const DateTimeFields& f) {
    const sys::LocaleInfo& locale = sys::GetUserLocale();
    std::string day = std::to_string(f.day);
    std::string month = locale.monthNames[(f.month - 1) % 12];
    std::string year = std::to_string(f.year);
    std::string weekday = locale.dayNames[(f.dayOfWeek - 1 + 7) % 7];
    switch (locale.dateOrder) {
        case sys::DateOrder::kDayMonthYear: return weekday + ", " + day + " " + month + " " + year;
        case sys::DateOrder::kYearMonthDay: return year + " " + month + " " + day + ", " + weekday;
        default: return weekday + ", " + month + " " + day + ", " + year;
    }
}

std::string TimeFormat(bool withSeconds) {
    std::string format = sys::GetUserLocale().timeFormat;
    if (withSeconds) return format;
    size_t s = format.find("%S");
    if (s == std::string::npos) return format;
    // Drop the seconds and the separator before them.
    size_t start = s;
    while (start > 0 && format[start - 1] != 'M' && format[start - 1] != '%') --start;
    if (start >= 2 && format[start - 2] == '%' && format[start - 1] == 'M') {
        format.erase(start, s + 2 - start);
    } else {
        format.erase(s, 2);
    }
    return format;
}

std::string MorningDesignator() {
    const std::string& m = sys::GetUserLocale().morning;
    return m.empty() ? "AM" : m;
}
std::string EveningDesignator() {
    const std::string& e = sys::GetUserLocale().evening;
    return e.empty() ? "PM" : e;
}

std::uint16_t RegionOfLocale(const std::string& language, const std::string& territory) {
    struct Entry {
        const char* language;
        std::uint16_t code;
    };
    static const Entry kPlain[] = {
        {"ar", 16}, {"da", 9},  {"el", 20}, {"es", 8},  {"fi", 17}, {"he", 13}, {"hu", 43}, {"is", 21},
        {"it", 4},  {"ja", 14}, {"ko", 51}, {"nl", 5},  {"no", 12}, {"nb", 12}, {"nn", 12}, {"pl", 42},
        {"pt", 10}, {"ru", 49}, {"hr", 25}, {"sr", 25}, {"sv", 7},  {"th", 54}, {"tr", 24}, {"et", 44},
        {"lv", 45}, {"lt", 41},
    };
    if (language == "zh") return territory == "TW" || territory == "HK" || territory == "MO" ? 53 : 52;
    if (language == "de") return territory == "CH" ? 19 : 3;
    if (language == "en") return territory == "GB" ? 2 : territory == "AU" ? 15 : 0;
    if (language == "fr") return territory == "BE" ? 6 : territory == "CA" ? 11 : territory == "CH" ? 18 : 1;
    for (const Entry& e : kPlain)
        if (language == e.language) return e.code;
    return 0;
}

void CopyPadded(char* out, size_t size, const std::string& text) {
    std::memset(out, 0, size);
    std::memcpy(out, text.data(), std::min(size, text.size()));
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::uint32_t SaturateSeconds(std::int64_t seconds) {
    if (seconds < 0) return 0;
    if (seconds > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(seconds);
}

std::uint32_t FileTimeToSeconds(std::uint64_t fileTime) {
    return SaturateSeconds(static_cast<std::int64_t>(fileTime / kFileTimeUnitsPerSecond) - kSeconds1601To1904);
}

void SecondsToFileTime(std::uint32_t seconds, std::uint64_t* fileTime) {
    if (!fileTime) return;
    *fileTime = static_cast<std::uint64_t>(seconds + kSeconds1601To1904) * kFileTimeUnitsPerSecond;
}

std::int64_t DateFieldsToSeconds64(const DateTimeFields* fields) {
    if (!fields) return 0;
    int year = fields->year < 100 ? fields->year + 1900 : fields->year;
    int month = fields->month < 1 ? 1 : fields->month > 12 ? 12 : fields->month;
    std::int64_t days = DaysSince1904(year, month, 1) + (fields->day - 1);
    return days * kSecondsPerDay + fields->hour * 3600LL + fields->minute * 60LL + fields->second;
}

void DateFieldsToSeconds(const DateTimeFields* fields, std::uint32_t result[2]) {
    if (!fields || !result) return;
    result[1] = SaturateSeconds(DateFieldsToSeconds64(fields));
}

void SecondsToDateFields(std::int64_t seconds, DateTimeFields* fields) {
    if (!fields) return;
    std::int64_t days = seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
    std::int64_t rest = seconds - days * kSecondsPerDay;
    // Civil from days, on the scale that starts 1 March of year 0.
    std::int64_t z = days - DaysSince1904(0, 3, 1);  // days since 1 March of year 0
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    fields->year = static_cast<std::int16_t>(year);
    fields->month = static_cast<std::int16_t>(month);
    fields->day = static_cast<std::int16_t>(day);
    fields->hour = static_cast<std::int16_t>(rest / 3600);
    fields->minute = static_cast<std::int16_t>(rest / 60 % 60);
    fields->second = static_cast<std::int16_t>(rest % 60);
    // 1 January 1904 was a Friday (6).
    std::int64_t weekday = ((days % 7) + 7 + 5) % 7;
    fields->dayOfWeek = static_cast<std::int16_t>(weekday + 1);
}

std::uint32_t GetCurrentDateSeconds() {
    std::int64_t universal = sys::UniversalSecondsNow();
    return SaturateSeconds(universal + sys::LocalOffsetAtUniversal(universal) + kSeconds1904To1970);
}

void GetCurrentDateFields(DateTimeFields* fields) {
    if (!fields) return;
    std::int64_t universal = sys::UniversalSecondsNow();
    std::int16_t reserved = fields->reserved;
    SecondsToDateFields(universal + sys::LocalOffsetAtUniversal(universal) + kSeconds1904To1970, fields);
    fields->reserved = reserved;
}

int FormatDateString(std::uint32_t seconds, int form, char* buffer) {
    DateTimeFields f{};
    SecondsToDateFields(seconds, &f);
    if (form == 1) return CopyOut(LongDateText(f), buffer);
    std::string text = sys::FormatLocaleTime(sys::GetUserLocale().shortDateFormat, f.year, f.month, f.day, f.hour,
                                             f.minute, f.second, f.dayOfWeek - 1);
    return CopyOut(text, buffer);
}

int FormatDateStringUniversal(std::uint32_t seconds, int form, char* buffer) {
    std::int64_t local = static_cast<std::int64_t>(seconds) - kSeconds1904To1970;
    std::int64_t universal = static_cast<std::int64_t>(seconds) - sys::LocalOffsetAtLocal(local);
    return FormatDateString(SaturateSeconds(universal), form, buffer);
}

int FormatTimeString(std::uint32_t seconds, bool withSeconds, char* buffer) {
    DateTimeFields f{};
    SecondsToDateFields(seconds, &f);
    std::string text =
        sys::FormatLocaleTime(TimeFormat(withSeconds), f.year, f.month, f.day, f.hour, f.minute, f.second,
                              f.dayOfWeek - 1);
    return CopyOut(text, buffer);
}

int FormatTimeStringLocal(std::uint32_t seconds, bool withSeconds, char* buffer) {
    std::int64_t universal = static_cast<std::int64_t>(seconds) - kSeconds1904To1970;
    std::int64_t local = static_cast<std::int64_t>(seconds) + sys::LocalOffsetAtUniversal(universal);
    return FormatTimeString(SaturateSeconds(local), withSeconds, buffer);
}

void BuildInternationalSettings(InternationalSettings* s) {
    if (!s) return;
    const sys::LocaleInfo& locale = sys::GetUserLocale();
    std::memset(s, 0, sizeof *s);
    auto first = [](const std::string& text, char fallback) { return text.empty() ? fallback : text[0]; };
    s->decimalSeparator = first(locale.decimalSeparator, '.');
    s->thousandsSeparator = first(locale.thousandsSeparator, ',');
    s->listSeparator = first(locale.listSeparator, ',');
    CopyPadded(s->currency, sizeof s->currency, locale.currencySymbol.empty() ? "$" : locale.currencySymbol);
    std::uint8_t flags = kIntlLeadingZero;
    if (locale.currencyInFront) flags |= kIntlCurrencyInFront;
    if (locale.currencyDigits > 0) flags |= kIntlCurrencyDecimals;
    if (locale.negativeWithMinus) flags |= kIntlNegativeMinus;
    s->currencyFlags = flags;
    s->dateOrder = locale.dateOrder == sys::DateOrder::kDayMonthYear   ? 1
                   : locale.dateOrder == sys::DateOrder::kYearMonthDay ? 2
                                                                       : 0;
    s->shortDateFlags = static_cast<std::uint8_t>((locale.twoDigitDay ? kIntlTwoDigitDay : 0) |
                                                  (locale.twoDigitMonth ? kIntlTwoDigitMonth : 0) |
                                                  (locale.fourDigitYear ? kIntlFourDigitYear : 0));
    s->dateSeparator = first(locale.dateSeparator, '/');
    s->clock = locale.twelveHourClock ? 0xFF : 0;
    s->hourFlags = static_cast<std::uint8_t>(0x60 | (locale.hourLeadingZero ? 0x80 : 0));
    std::string morning = locale.morning.empty() ? "a.m." : locale.morning;
    std::string evening = locale.evening.empty() ? "p.m." : locale.evening;
    CopyPadded(s->morning, sizeof s->morning, morning);
    CopyPadded(s->eveningShort, sizeof s->eveningShort, evening);
    s->timeSeparator = first(locale.timeSeparator, ':');
    CopyPadded(s->evening, sizeof s->evening, evening);
    s->measurement = locale.metric ? 0 : 0xFF;
    s->region = static_cast<std::uint16_t>(RegionOfLocale(locale.language, locale.territory) << 8);
}

Handle GetInternationalSettings(std::int16_t id) {
    Handle resource = LoadResourceByType(MakeFourCharCode("INTL"), id);
    if (id != 0) return resource;
    if (resource != kNoHandle) {
        // Id 0 is built anew on each call: a copy of the resource.
        Handle copy = kNoHandle;
        CopyBytesToNewHandle(DerefHandle(resource), &copy, GetHandleSize(resource));
        return copy;
    }
    Handle handle = AllocateHandleClear(sizeof(InternationalSettings));
    if (handle == kNoHandle) return kNoHandle;
    BuildInternationalSettings(DerefHandleAs<InternationalSettings>(handle));
    return handle;
}

const char* ParseUnsignedDigits(const char* text, std::uint16_t* value) {
    std::uint32_t number = 0;
    const char* p = text;
    if (p) {
        for (; *p >= '0' && *p <= '9'; ++p) {
            number = number * 10 + static_cast<std::uint32_t>(*p - '0');
            if (number > 0xFFFF) number = 0xFFFF;  // saturate: a huge number never wraps into range
        }
    }
    if (value) *value = static_cast<std::uint16_t>(number);
    return p && *p ? p : nullptr;
}

bool ApplyAmPm(const char* text, std::int16_t* hour) {
    if (!text || !hour) return false;
    std::string t = text;
    if (IsBeginningOf(t, MorningDesignator())) {
        if (*hour == 12) *hour = 0;
        return true;
    }
    if (IsBeginningOf(t, EveningDesignator())) {
        if (*hour <= 11) *hour = static_cast<std::int16_t>(*hour + 12);
        return true;
    }
    return false;
}

bool MonthNameToNumber(const char* text, std::int16_t* month) {
    if (!text) return false;
    std::string t = text;
    size_t dot = t.find('.');
    if (dot != std::string::npos) t.resize(dot);
    const sys::LocaleInfo& locale = sys::GetUserLocale();
    for (int i = 0; i < 12; ++i) {
        if (IsBeginningOf(t, locale.monthNames[i])) {
            if (month) *month = static_cast<std::int16_t>(i + 1);
            return true;
        }
    }
    return false;
}

bool IsMonthDayYearOrder() { return sys::GetUserLocale().dateOrder == sys::DateOrder::kMonthDayYear; }
bool IsYearMonthDayOrder() { return sys::GetUserLocale().dateOrder == sys::DateOrder::kYearMonthDay; }

std::uint16_t ParseDateText(const char* text, DateTimeFields* fields) {
    if (!text || !fields) return kDateInvalid;
    std::vector<std::string> parts = SplitAt(text, " /-,");
    if (parts.empty()) return kDateInvalid;
    if (parts.size() > 3) return kDateTooManyParts;

    DateTimeFields f = *fields;
    GetCurrentDateFields(&f);
    f.hour = f.minute = f.second = 0;
    std::uint16_t day = 0, month = 0, year = static_cast<std::uint16_t>(f.year);

    if (parts.size() == 1) {
        if (!PartNumber(parts[0], &day)) return kDateBadPart;
        month = static_cast<std::uint16_t>(f.month);
    } else {
        if (parts.size() == 3) {
            if (IsYearMonthDayOrder()) parts = {parts[1], parts[2], parts[0]};
            std::string y = parts[2];
            if (y[0] == '\'') y.erase(0, 1);
            if (!PartNumber(y, &year)) return kDateBadPart;
            if (year < 100) year = static_cast<std::uint16_t>(year + (year < 70 ? 2000 : 1900));
        }
        std::uint16_t first = 0, second = 0;
        bool firstIsNumber = PartNumber(parts[0], &first);
        bool secondIsNumber = PartNumber(parts[1], &second);
        std::int16_t named = 0;
        if (!firstIsNumber) {
            if (!MonthNameToNumber(parts[0].c_str(), &named) || !secondIsNumber) return kDateBadPart;
            month = static_cast<std::uint16_t>(named);
            day = second;
        } else if (!secondIsNumber) {
            if (!MonthNameToNumber(parts[1].c_str(), &named)) return kDateBadPart;
            month = static_cast<std::uint16_t>(named);
            day = first;
        } else {
            day = first;
            month = second;
            if (sys::GetUserLocale().dateOrder != sys::DateOrder::kDayMonthYear) std::swap(day, month);
        }
    }
    if (month < 1 || month > 12 || year > 32767) return kDateInvalid;
    if (day < 1 || day > DaysInMonth(year, month)) return kDateInvalid;
    f.year = static_cast<std::int16_t>(year);
    f.month = static_cast<std::int16_t>(month);
    f.day = static_cast<std::int16_t>(day);
    DateTimeFields withWeekday{};
    SecondsToDateFields(DateFieldsToSeconds64(&f), &withWeekday);
    f.dayOfWeek = withWeekday.dayOfWeek;
    f.reserved = fields->reserved;
    *fields = f;
    return kDateParseOk;
}

std::uint16_t ParseTimeText(const char* text, DateTimeFields* fields) {
    if (!text || !fields) return kDateInvalid;
    std::vector<std::string> parts = SplitAt(text, " :.");
    if (parts.empty()) return kDateInvalid;
    if (parts.size() > 4) return kDateTooManyParts;
    std::uint16_t values[3] = {0, 0, 0};
    std::string designator;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        bool last = i + 1 == parts.size();
        if (i == 3) {  // only a designator may stand fourth
            designator = part;
            continue;
        }
        std::uint16_t value = 0;
        if (PartNumber(part, &value)) {
            values[i] = value;
            continue;
        }
        // A designator in place of the minute or the second, or written
        // straight after the last number ("1pm").
        const char* rest = part[0] >= '0' && part[0] <= '9' ? ParseUnsignedDigits(part.c_str(), &value) : nullptr;
        if (i > 0 && last && !rest) {
            designator = part;
            continue;
        }
        if (rest && last) {
            values[i] = value;
            designator = rest;
            continue;
        }
        return kDateBadPart;
    }
    std::int16_t hour = static_cast<std::int16_t>(values[0] > 32767 ? 32767 : values[0]);
    if (!designator.empty() && !ApplyAmPm(designator.c_str(), &hour)) return kDateBadPart;
    if (hour < 0 || hour >= 24 || values[1] >= 60 || values[2] >= 60) return kDateInvalid;
    fields->hour = hour;
    fields->minute = static_cast<std::int16_t>(values[1]);
    fields->second = static_cast<std::int16_t>(values[2]);
    return kDateParseOk;
}

// The user's locale from the C library's locale data (nl_langinfo), and the
// local time zone from its time functions.
#include "system/locale/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <chrono>
#include <cstring>
#include <ctime>

namespace sys {
namespace {

locale_t gLocale = nullptr;
LocaleInfo gInfo;
bool gLoaded = false;

const char* Item(nl_item item) {
    const char* text = nl_langinfo_l(item, gLocale);
    return text ? text : "";
}
int NumericItem(nl_item item) {
    const char* text = nl_langinfo_l(item, gLocale);
    return text ? static_cast<signed char>(text[0]) : -1;
}

// Expands the composite conversions so that the parts can be read one by one.
std::string ExpandFormat(const std::string& format) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && (format[j] == 'E' || format[j] == 'O' || format[j] == '-' || format[j] == '_'))
            ++j;
        if (j >= format.size()) break;
        char c = format[j];
        switch (c) {
            case 'D': out += "%m/%d/%y"; break;
            case 'F': out += "%Y-%m-%d"; break;
            case 'T': out += "%H:%M:%S"; break;
            case 'R': out += "%H:%M"; break;
            case 'r': out += ExpandFormat(Item(T_FMT_AMPM)); break;
            default: out += '%'; out += c; break;
        }
        i = j;
    }
    return out;
}

// The first run of literal characters after the first conversion.
std::string SeparatorOf(const std::string& format, const char* fallback) {
    size_t p = format.find('%');
    if (p == std::string::npos || p + 2 > format.size()) return fallback;
    std::string sep;
    for (size_t i = p + 2; i < format.size() && format[i] != '%'; ++i) sep += format[i];
    while (!sep.empty() && sep.back() == ' ') sep.pop_back();
    if (sep.empty() || static_cast<unsigned char>(sep[0]) >= 0x80) return fallback;
    return sep.substr(0, 1);
}

void Load() {
    LocaleInfo info;
    const char* name = Item(_NL_LOCALE_NAME(LC_TIME));
    info.name = name;
    std::string n = name;
    size_t cut = n.find_first_of(".@");
    std::string base = n.substr(0, cut);
    if (base != "C" && base != "POSIX") {
        size_t us = base.find('_');
        info.language = base.substr(0, us);
        if (us != std::string::npos) info.territory = base.substr(us + 1);
    }

    info.decimalSeparator = Utf8ToCodePage1252(Item(RADIXCHAR));
    if (info.decimalSeparator.empty()) info.decimalSeparator = ".";
    info.thousandsSeparator = Utf8ToCodePage1252(Item(THOUSEP));
    if (info.thousandsSeparator.empty()) info.thousandsSeparator = ",";
    info.listSeparator = info.decimalSeparator == "," ? ";" : ",";
    info.currencySymbol = Utf8ToCodePage1252(Item(__CURRENCY_SYMBOL));
    if (info.currencySymbol.empty()) info.currencySymbol = "$";
    int precedes = NumericItem(__P_CS_PRECEDES);
    info.currencyInFront = precedes != 0;
    int digits = NumericItem(__FRAC_DIGITS);
    info.currencyDigits = digits < 0 || digits > 9 ? 2 : digits;
    info.negativeWithMinus = NumericItem(__N_SIGN_POSN) != 0;

    std::string date = ExpandFormat(Item(D_FMT));
    if (date.empty()) date = "%m/%d/%y";
    info.shortDateFormat = date;
    size_t m = std::string::npos, y = std::string::npos;
    for (size_t i = 0; i + 1 < date.size(); ++i) {
        if (date[i] != '%') continue;
        char c = date[i + 1];
        if ((c == 'm' || c == 'b' || c == 'B' || c == 'h') && m == std::string::npos) m = i;
        if ((c == 'y' || c == 'Y') && y == std::string::npos) y = i;
        if (c == 'd') info.twoDigitDay = true;
        if (c == 'm') info.twoDigitMonth = true;
        if (c == 'Y') info.fourDigitYear = true;
        ++i;
    }
    size_t d = std::string::npos;
    for (size_t i = 0; i + 1 < date.size(); ++i)
        if (date[i] == '%' && (date[i + 1] == 'd' || date[i + 1] == 'e')) {
            d = i;
            break;
        }
    if (y != std::string::npos && (m == std::string::npos || y < m) && (d == std::string::npos || y < d))
        info.dateOrder = DateOrder::kYearMonthDay;
    else if (d != std::string::npos && m != std::string::npos && d < m)
        info.dateOrder = DateOrder::kDayMonthYear;
    else
        info.dateOrder = DateOrder::kMonthDayYear;
    info.dateSeparator = SeparatorOf(date, "/");

    std::string time = ExpandFormat(Item(T_FMT));
    if (time.empty()) time = "%H:%M:%S";
    info.timeFormat = time;
    info.twelveHourClock = time.find("%I") != std::string::npos || time.find("%l") != std::string::npos;
    info.hourLeadingZero = time.find("%H") != std::string::npos || time.find("%I") != std::string::npos;
    info.timeSeparator = SeparatorOf(time, ":");
    info.languageName = Utf8ToCodePage1252(Item(_NL_IDENTIFICATION_LANGUAGE));
    const std::string territoryName = Utf8ToCodePage1252(Item(_NL_IDENTIFICATION_TERRITORY));
    if (!info.languageName.empty() && !territoryName.empty()) info.languageName += " (" + territoryName + ")";
    info.morning = Utf8ToCodePage1252(Item(AM_STR));
    info.evening = Utf8ToCodePage1252(Item(PM_STR));
    info.metric = NumericItem(_NL_MEASUREMENT_MEASUREMENT) != 2;

    for (int i = 0; i < 12; ++i) info.monthNames[i] = Utf8ToCodePage1252(Item(MON_1 + i));
    for (int i = 0; i < 7; ++i) info.dayNames[i] = Utf8ToCodePage1252(Item(DAY_1 + i));
    gInfo = info;
    gLoaded = true;
}

bool Ensure() {
    if (gLoaded) return true;
    if (!gLocale) gLocale = newlocale(LC_ALL_MASK, "", nullptr);
    if (!gLocale) gLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    if (!gLocale) return false;
    Load();
    return true;
}

}  // namespace

bool SelectUserLocale(const std::string& name) {
    locale_t next = newlocale(LC_ALL_MASK, name.c_str(), nullptr);
    if (!next) return false;
    if (gLocale) freelocale(gLocale);
    gLocale = next;
    Load();
    return true;
}

const LocaleInfo& GetUserLocale() {
    Ensure();
    return gInfo;
}

std::string FormatLocaleTime(const std::string& format, int year, int month, int day, int hour, int minute,
                             int second, int dayOfWeek) {
    Ensure();
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_wday = dayOfWeek;
    tm.tm_isdst = -1;
    char buffer[512];
    size_t n = gLocale ? strftime_l(buffer, sizeof buffer, format.c_str(), &tm, gLocale)
                       : std::strftime(buffer, sizeof buffer, format.c_str(), &tm);
    return Utf8ToCodePage1252(std::string(buffer, n));
}

std::int64_t LocalOffsetAtUniversal(std::int64_t universalSeconds) {
    std::time_t t = static_cast<std::time_t>(universalSeconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    return tm.tm_gmtoff;
}

std::int64_t LocalOffsetAtLocal(std::int64_t localSeconds) {
    std::time_t t = static_cast<std::time_t>(localSeconds);
    std::tm fields{};
    if (!gmtime_r(&t, &fields)) return 0;
    fields.tm_isdst = -1;
    std::time_t universal = mktime(&fields);
    if (universal == static_cast<std::time_t>(-1)) return 0;
    return localSeconds - static_cast<std::int64_t>(universal);
}

std::int64_t UniversalSecondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::uint64_t MillisecondCounter() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

namespace {

// The weights of one character of code page 1252: its base (signs, then
// digits, then letters by their base letter), its accent and its case.
struct Weights {
    int base = 0, accent = 0, upper = 0;
    bool ignorable = false;  // hyphens and apostrophes
};

Weights WeighCharacter(unsigned char c) {
    // Latin-1 letters 0xC0-0xFF: the base letter (lower case) and an accent
    // number; 0 marks a sign.
    static const char kBase[64 + 1] = "aaaaaaaceeeeiiiidnooooo\0ouuuuyts"
                                      "aaaaaaaceeeeiiiidnooooo\0ouuuuyty";
    static const char kAccent[64] = {1, 2, 3, 4, 5, 6, 7, 1, 1, 2, 3, 5, 1, 2, 3, 5, 1, 4, 1, 2, 3, 4, 5, 0,
                                     8, 1, 2, 3, 5, 2, 1, 9, 1, 2, 3, 4, 5, 6, 7, 1, 1, 2, 3, 5, 1, 2, 3, 5,
                                     1, 4, 1, 2, 3, 4, 5, 0, 8, 1, 2, 3, 5, 2, 1, 5};
    Weights w;
    if (c == '-' || c == '\'' || c == 0x96 || c == 0x97) {
        w.ignorable = true;
        w.base = c;
        return w;
    }
    if (c >= 'a' && c <= 'z') return {0x300 + c, 0, 0, false};
    if (c >= 'A' && c <= 'Z') return {0x300 + c - 'A' + 'a', 0, 1, false};
    if (c >= '0' && c <= '9') return {0x200 + c, 0, 0, false};
    switch (c) {
        case 0x8A: return {0x300 + 's', 10, 1, false};
        case 0x9A: return {0x300 + 's', 10, 0, false};
        case 0x8E: return {0x300 + 'z', 10, 1, false};
        case 0x9E: return {0x300 + 'z', 10, 0, false};
        case 0x8C: return {0x300 + 'o', 11, 1, false};
        case 0x9C: return {0x300 + 'o', 11, 0, false};
        case 0x9F: return {0x300 + 'y', 5, 1, false};
        default: break;
    }
    if (c >= 0xC0 && c != 0xD7 && c != 0xF7) {
        const int i = c - 0xC0;
        const char base = i == 0x1F ? 's' : kBase[i];
        return {0x300 + static_cast<unsigned char>(base), 1 + kAccent[i], c < 0xE0 && c != 0xDF ? 1 : 0, false};
    }
    // Signs keep their code order, before every digit and letter.
    w.base = 0x100 + c;
    return w;
}

}  // namespace

int CompareLocaleText(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    // Each level walks both texts without their ignorable characters; the
    // first difference of the lowest level decides.
    const auto level = [&](auto weight) {
        std::size_t i = 0, j = 0;
        for (;;) {
            while (x[i] && WeighCharacter(x[i]).ignorable) ++i;
            while (y[j] && WeighCharacter(y[j]).ignorable) ++j;
            if (!x[i] || !y[j]) return x[i] ? 1 : y[j] ? -1 : 0;
            const int p = weight(WeighCharacter(x[i])), q = weight(WeighCharacter(y[j]));
            if (p != q) return p < q ? -1 : 1;
            ++i, ++j;
        }
    };
    if (int c = level([](const Weights& w) { return w.base; })) return c;
    if (int c = level([](const Weights& w) { return w.accent; })) return c;
    if (int c = level([](const Weights& w) { return w.upper; })) return c;
    // Then the ignorable characters too, and at last the bytes.
    for (std::size_t i = 0;; ++i) {
        const Weights p = WeighCharacter(x[i]), q = WeighCharacter(y[i]);
        if (!x[i] || !y[i]) return x[i] ? 1 : y[i] ? -1 : 0;
        if (p.ignorable != q.ignorable) return p.ignorable ? 1 : -1;
        if (x[i] != y[i]) break;
    }
    const int c = std::strcmp(a ? a : "", b ? b : "");
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string Utf8ToCodePage1252(const std::string& text) {
    // The characters of 0x80-0x9F in code page 1252.
    static const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t code;
        int length;
        if (c < 0x80) { code = c; length = 1; }
        else if ((c & 0xE0) == 0xC0) { code = c & 0x1F; length = 2; }
        else if ((c & 0xF0) == 0xE0) { code = c & 0x0F; length = 3; }
        else if ((c & 0xF8) == 0xF0) { code = c & 0x07; length = 4; }
        else { out += '?'; ++i; continue; }
        if (i + length > text.size()) { out += '?'; break; }
        bool bad = false;
        for (int k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) bad = true;
            code = (code << 6) | (next & 0x3F);
        }
        i += bad ? 1 : length;
        if (bad) { out += '?'; continue; }
        if (code == 0x202F || code == 0x00A0) { out += static_cast<char>(0xA0); continue; }
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) { out += static_cast<char>(code); continue; }
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (kHigh[k] && kHigh[k] == code) mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}

}  // namespace sys

#include "platform/dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "system/locale/locale.h"

namespace {

// Selects a locale compiled for the tests; skips when it cannot be had.
bool UseLocale(const char* name) {
    setenv("LOCPATH", VENNAR_TEST_LOCALES_DIR, 1);
    return sys::SelectUserLocale(name);
}

#define USE_LOCALE(name) \
    if (!UseLocale(name)) GTEST_SKIP() << "locale " << name << " is not available"

DateTimeFields Fields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    DateTimeFields f{};
    f.year = static_cast<std::int16_t>(year);
    f.month = static_cast<std::int16_t>(month);
    f.day = static_cast<std::int16_t>(day);
    f.hour = static_cast<std::int16_t>(hour);
    f.minute = static_cast<std::int16_t>(minute);
    f.second = static_cast<std::int16_t>(second);
    return f;
}

std::uint32_t Seconds(const DateTimeFields& f) {
    std::uint32_t result[2] = {0xAAAAAAAAu, 0};
    DateFieldsToSeconds(&f, result);
    EXPECT_EQ(result[0], 0xAAAAAAAAu) << "the first word is not ours";
    return result[1];
}

// File time (100 ns units since 1601) of a universal date, counted independently.
std::uint64_t FileTimeOf(int year, int month, int day) {
    std::int64_t days = 0;
    for (int y = 1601; y < year; ++y) days += IsLeapYear(y) ? 366 : 365;
    for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
    days += day - 1;
    return static_cast<std::uint64_t>(days) * 86400ULL * 10000000ULL;
}

TEST(Dates, SecondsOfKnownDatesAgreeWithFileTimes) {
    struct Case {
        int year, month, day;
        std::uint32_t seconds;
    } cases[] = {
        {1904, 1, 1, 0u},
        {1997, 1, 1, 2934921600u},
        {2000, 1, 1, 3029529600u},
        {2000, 3, 1, 3034713600u},
        {97, 1, 1, 2934921600u},  // two-digit years count from 1900
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Seconds(Fields(c.year, c.month, c.day)), c.seconds) << c.year << "-" << c.month;
        if (c.year >= 1904) {
            std::uint64_t fileTime = FileTimeOf(c.year, c.month, c.day);
            EXPECT_EQ(FileTimeToSeconds(fileTime), c.seconds);
            std::uint64_t back = 0;
            SecondsToFileTime(c.seconds, &back);
            EXPECT_EQ(back, fileTime);
        }
    }
    EXPECT_EQ(Seconds(Fields(1997, 1, 1, 13, 5, 9)), 2934921600u + 13 * 3600 + 5 * 60 + 9);
}

TEST(Dates, RangeEndsSaturateInsteadOfWrapping) {
    EXPECT_EQ(Seconds(Fields(2040, 2, 6, 6, 28, 15)), 0xFFFFFFFFu);
    EXPECT_EQ(Seconds(Fields(2041, 1, 1)), 0xFFFFFFFFu);
    EXPECT_EQ(Seconds(Fields(1903, 12, 31)), 0u);
    EXPECT_EQ(FileTimeToSeconds(0), 0u);  // 1601 lies before 1904
    // Inside, 64-bit counts keep going.
    DateTimeFields f = Fields(2100, 3, 1);
    DateTimeFields back{};
    SecondsToDateFields(DateFieldsToSeconds64(&f), &back);
    EXPECT_EQ(back.year, 2100);
    EXPECT_EQ(back.month, 3);
    EXPECT_EQ(back.day, 1);
}

TEST(Dates, FieldsRoundTripWithTheDayOfTheWeek) {
    DateTimeFields f{};
    SecondsToDateFields(0, &f);
    EXPECT_EQ(f.dayOfWeek, 6);  // 1 January 1904 was a Friday
    SecondsToDateFields(2934921600LL + 86399, &f);
    EXPECT_EQ(f.year, 1997);
    EXPECT_EQ(f.month, 1);
    EXPECT_EQ(f.day, 1);
    EXPECT_EQ(f.hour, 23);
    EXPECT_EQ(f.minute, 59);
    EXPECT_EQ(f.second, 59);
    EXPECT_EQ(f.dayOfWeek, 4);  // Wednesday
    SecondsToDateFields(3034713600LL - 1, &f);
    EXPECT_EQ(f.month, 2);
    EXPECT_EQ(f.day, 29);
}

TEST(Dates, CurrentDateIsLocalTime) {
    setenv("TZ", "EST5", 1);
    tzset();
    std::uint32_t now = GetCurrentDateSeconds();
    std::int64_t universal = sys::UniversalSecondsNow() + kSeconds1904To1970;
    EXPECT_NEAR(static_cast<double>(now), static_cast<double>(universal - 5 * 3600), 2.0);
    DateTimeFields f{};
    f.reserved = 77;
    GetCurrentDateFields(&f);
    EXPECT_EQ(f.reserved, 77);
    EXPECT_NEAR(static_cast<double>(Seconds(f)), static_cast<double>(now), 2.0);
    unsetenv("TZ");
    tzset();
}

TEST(Dates, ParseDateInEachLocaleOrder) {
    struct Case {
        const char* locale;
        const char* text;
        int year, month, day;  // year 0: the current year
    } cases[] = {
        {"en_US.UTF-8", "3/4", 0, 3, 4},
        {"en_GB.UTF-8", "3/4", 0, 4, 3},
        {"en_US.UTF-8", "4 mar", 0, 3, 4},
        {"en_GB.UTF-8", "4 mar", 0, 3, 4},
        {"en_US.UTF-8", "Mar 4, '97", 1997, 3, 4},
        {"en_US.UTF-8", "12-25-05", 2005, 12, 25},
        {"en_US.UTF-8", "1/2/70", 1970, 1, 2},
        {"en_US.UTF-8", "2/29/1996", 1996, 2, 29},
        {"en_US.UTF-8", "2/29/2000", 2000, 2, 29},
        {"de_DE.UTF-8", "4 März 1999", 1999, 3, 4},
        {"sv_SE.UTF-8", "1997-12-01", 1997, 12, 1},
    };
    for (const Case& c : cases) {
        if (!UseLocale(c.locale)) GTEST_SKIP() << c.locale << " is not available";
        std::string text = sys::Utf8ToCodePage1252(c.text);
        DateTimeFields f = Fields(1, 1, 1, 9, 9, 9);
        ASSERT_EQ(ParseDateText(text.c_str(), &f), kDateParseOk) << c.locale << " " << c.text;
        DateTimeFields today{};
        GetCurrentDateFields(&today);
        EXPECT_EQ(f.year, c.year ? c.year : today.year) << c.text;
        EXPECT_EQ(f.month, c.month) << c.locale << " " << c.text;
        EXPECT_EQ(f.day, c.day) << c.locale << " " << c.text;
        EXPECT_EQ(f.hour, 0);
        EXPECT_EQ(f.minute, 0);
    }
}

TEST(Dates, ParseDateFailures) {
    USE_LOCALE("en_US.UTF-8");
    struct Case {
        const char* text;
        std::uint16_t result;
    } cases[] = {
        {"", kDateInvalid},           {"  ", kDateInvalid},       {"1/2/3/4", kDateTooManyParts},
        {"2/29/1997", kDateInvalid},  {"2/29/1900", kDateInvalid}, {"13/1/1999", kDateInvalid},
        {"4/31/1999", kDateInvalid},  {"0/10/1999", kDateInvalid}, {"x/10/1999", kDateBadPart},
        {"3/4/zz", kDateBadPart},     {"99999/1", kDateInvalid},   {"may june", kDateBadPart},
    };
    for (const Case& c : cases) {
        DateTimeFields f = Fields(1990, 5, 5);
        DateTimeFields before = f;
        EXPECT_EQ(ParseDateText(c.text, &f), c.result) << c.text;
        EXPECT_EQ(std::memcmp(&f, &before, sizeof f), 0) << "a failed parse changed the fields: " << c.text;
    }
}

TEST(Dates, ParseTime) {
    USE_LOCALE("en_US.UTF-8");
    struct Case {
        const char* text;
        std::uint16_t result;
        int hour, minute, second;
    } cases[] = {
        {"12 am", kDateParseOk, 0, 0, 0},      {"1 pm", kDateParseOk, 13, 0, 0},
        {"12 pm", kDateParseOk, 12, 0, 0},     {"1:30 PM", kDateParseOk, 13, 30, 0},
        {"23:59:58", kDateParseOk, 23, 59, 58}, {"1:02:03 a", kDateParseOk, 1, 2, 3},
        {"7pm", kDateParseOk, 19, 0, 0},       {"25", kDateInvalid, 0, 0, 0},
        {"10:60", kDateInvalid, 0, 0, 0},      {"1:2:3:4:5", kDateTooManyParts, 0, 0, 0},
        {"", kDateInvalid, 0, 0, 0},           {"noon", kDateBadPart, 0, 0, 0},
        {"1:2:3 xm", kDateBadPart, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DateTimeFields f = Fields(1999, 6, 7, 5, 5, 5);
        EXPECT_EQ(ParseTimeText(c.text, &f), c.result) << c.text;
        EXPECT_EQ(f.year, 1999) << "the date is kept";
        if (c.result == kDateParseOk) {
            EXPECT_EQ(f.hour, c.hour) << c.text;
            EXPECT_EQ(f.minute, c.minute) << c.text;
            EXPECT_EQ(f.second, c.second) << c.text;
        } else {
            EXPECT_EQ(f.hour, 5) << "a failed parse changed the time: " << c.text;
        }
    }
}

TEST(Dates, SmallParsers) {
    USE_LOCALE("en_US.UTF-8");
    std::uint16_t value = 1;
    EXPECT_EQ(ParseUnsignedDigits("", &value), nullptr);
    EXPECT_EQ(value, 0);
    const char* text = "42abc";
    EXPECT_EQ(ParseUnsignedDigits(text, &value), text + 2);
    EXPECT_EQ(value, 42);
    std::int16_t month = 0;
    EXPECT_TRUE(MonthNameToNumber("sept.", &month));
    EXPECT_EQ(month, 9);
    EXPECT_FALSE(MonthNameToNumber("", &month));
    EXPECT_FALSE(MonthNameToNumber("Smarch", &month));
    std::int16_t hour = 11;
    EXPECT_FALSE(ApplyAmPm("x", &hour));
    EXPECT_TRUE(ApplyAmPm("p", &hour));
    EXPECT_EQ(hour, 23);
}

TEST(Dates, FormatsFollowTheLocale) {
    struct Case {
        const char* locale;
        int form;
        bool withSeconds;
        const char* date;
        const char* time;
    } cases[] = {
        {"en_US.UTF-8", 0, true, "03/01/2000", "01:02:03 PM"},
        {"en_US.UTF-8", 1, false, "Wednesday, March 1, 2000", "01:02 PM"},
        {"en_GB.UTF-8", 0, true, "01/03/00", "13:02:03"},
        {"de_DE.UTF-8", 1, false, "Mittwoch, 1 März 2000", "13:02"},
    };
    for (const Case& c : cases) {
        if (!UseLocale(c.locale)) GTEST_SKIP() << c.locale << " is not available";
        std::uint32_t seconds = 3034713600u + 13 * 3600 + 2 * 60 + 3;
        char buffer[257];
        int length = FormatDateString(seconds, c.form, buffer);
        EXPECT_EQ(buffer, sys::Utf8ToCodePage1252(c.date)) << c.locale;
        EXPECT_EQ(length, static_cast<int>(std::strlen(buffer)) + 1);
        FormatTimeString(seconds, c.withSeconds, buffer);
        EXPECT_EQ(std::string(buffer), c.time) << c.locale;
    }
}

TEST(Dates, UniversalAndLocalFormatting) {
    USE_LOCALE("en_GB.UTF-8");
    setenv("TZ", "CET-1", 1);
    tzset();
    char buffer[257];
    // 00:30 local on 1 March is 23:30 universal on 29 February.
    FormatDateStringUniversal(3034713600u + 1800, 0, buffer);
    EXPECT_STREQ(buffer, "29/02/00");
    FormatTimeStringLocal(3034713600u + 1800, false, buffer);
    EXPECT_STREQ(buffer, "01:30");
    unsetenv("TZ");
    tzset();
}

TEST(Dates, InternationalSettingsFromTheLocale) {
    struct Case {
        const char* locale;
        char decimal, list;
        std::uint8_t order, clock, measurement, region;
        const char* morning;
    } cases[] = {
        {"en_US.UTF-8", '.', ',', 0, 0xFF, 0xFF, 0, "AM"},
        {"en_GB.UTF-8", '.', ',', 1, 0, 0, 2, "am"},
        {"de_DE.UTF-8", ',', ';', 1, 0, 0, 3, "a.m."},
        {"sv_SE.UTF-8", ',', ';', 2, 0, 0, 7, "a.m."},
    };
    for (const Case& c : cases) {
        if (!UseLocale(c.locale)) GTEST_SKIP() << c.locale << " is not available";
        Handle h = GetInternationalSettings(0);
        ASSERT_NE(h, kNoHandle);
        EXPECT_EQ(GetHandleSize(h), 32);
        const auto* s = DerefHandleAs<InternationalSettings>(h);
        EXPECT_EQ(s->decimalSeparator, c.decimal) << c.locale;
        EXPECT_EQ(s->listSeparator, c.list) << c.locale;
        EXPECT_EQ(s->dateOrder, c.order) << c.locale;
        EXPECT_EQ(s->clock, c.clock) << c.locale;
        EXPECT_EQ(s->measurement, c.measurement) << c.locale;
        EXPECT_EQ(s->region >> 8, c.region) << c.locale;
        EXPECT_EQ(std::string(s->morning, strnlen(s->morning, 4)), c.morning) << c.locale;
        Handle second = GetInternationalSettings(0);
        EXPECT_NE(second, h) << "each call builds a new handle";
        FreeHandle(second);
        FreeHandle(h);
    }
}

}  // namespace

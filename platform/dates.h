// International settings, dates and times.
//
// Dates are unsigned 32-bit counts of seconds since 1 January 1904, 00:00,
// local time. Inside, dates are computed in 64 bits (the 32-bit count runs
// out in February 2040); values are saturated to the 32-bit range where they
// leave this layer as 32-bit counts. System file times count 100-nanosecond
// units since 1601 (universal time). Texts are code page 1252 and follow the
// user's locale (system/locale). Used by the file layer, the dialogs that show
// or take dates, the printing of dates, and plug-in modules.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Seconds from the system's epoch (1601) to 1 January 1904.
constexpr std::int64_t kSeconds1601To1904 = 9561628800LL;
// Seconds from 1 January 1904 to 1 January 1970.
constexpr std::int64_t kSeconds1904To1970 = 2082844800LL;

struct DateTimeFields {
    std::int16_t reserved;   // not used here
    std::int16_t year;
    std::int16_t month;      // 1 to 12
    std::int16_t day;
    std::int16_t hour;
    std::int16_t minute;
    std::int16_t second;
    std::int16_t dayOfWeek;  // 1 = Sunday
};
static_assert(sizeof(DateTimeFields) == 16);

// Results of ParseDateText and ParseTimeText.
constexpr std::uint16_t kDateParseOk = 0;
constexpr std::uint16_t kDateTooManyParts = 0x8010;
constexpr std::uint16_t kDateBadPart = 0x8100;
constexpr std::uint16_t kDateInvalid = 0x8800;

// The program's record of international settings (byte offsets as stored).
struct InternationalSettings {
    char decimalSeparator;       // 0
    char thousandsSeparator;     // 1
    char listSeparator;          // 2
    char currency[3];            // 3
    std::uint8_t currencyFlags;  // 6: kIntlCurrency...
    std::uint8_t dateOrder;      // 7: 0 month-day-year, 1 day-month-year, 2 year-month-day
    std::uint8_t shortDateFlags; // 8: kIntlTwoDigit..., kIntlFourDigitYear
    char dateSeparator;          // 9
    std::uint8_t clock;          // 10: 0 24-hour, 0xFF 12-hour
    std::uint8_t hourFlags;      // 11: 0x60, + 0x80 with a leading zero
    char morning[4];             // 12
    char eveningShort[4];        // 16
    char timeSeparator;          // 20
    char evening[8];             // 21
    std::uint8_t measurement;    // 29: 0 metric, 0xFF US
    std::uint16_t region;        // 30: region code in the upper byte
};
static_assert(sizeof(InternationalSettings) == 32);

constexpr std::uint8_t kIntlCurrencyInFront = 0x10;
constexpr std::uint8_t kIntlNegativeMinus = 0x20;
constexpr std::uint8_t kIntlCurrencyDecimals = 0x40;
constexpr std::uint8_t kIntlLeadingZero = 0x80;
constexpr std::uint8_t kIntlTwoDigitDay = 0x20;
constexpr std::uint8_t kIntlTwoDigitMonth = 0x40;
constexpr std::uint8_t kIntlFourDigitYear = 0x80;

// File times and seconds since 1904 (saturating).
std::uint32_t FileTimeToSeconds(std::uint64_t fileTime);
void SecondsToFileTime(std::uint32_t seconds, std::uint64_t* fileTime);
std::uint32_t SaturateSeconds(std::int64_t seconds);

std::uint32_t GetCurrentDateSeconds();  // local time now
void GetCurrentDateFields(DateTimeFields* fields);

// Formatting. The buffer holds at least 257 bytes; the result counts the
// characters written with their terminator, 0 on failure.
int FormatDateString(std::uint32_t seconds, int form /* 1 long, else short */, char* buffer);
int FormatDateStringUniversal(std::uint32_t seconds, int form, char* buffer);
int FormatTimeString(std::uint32_t seconds, bool withSeconds, char* buffer);
int FormatTimeStringLocal(std::uint32_t seconds, bool withSeconds, char* buffer);

// id 0: a new handle built from the user's locale (or from an `INTL` resource
// of id 0 when one exists); another id: that `INTL` resource, or 0.
Handle GetInternationalSettings(std::int16_t id);
void BuildInternationalSettings(InternationalSettings* settings);  // from the locale

// Parsing typed dates and times in the locale's order. ParseDateText fills
// every field (the time becomes 0); ParseTimeText sets hour, minute and second
// and leaves the date fields as they are.
std::uint16_t ParseDateText(const char* text, DateTimeFields* fields);
std::uint16_t ParseTimeText(const char* text, DateTimeFields* fields);

// The seconds of the fields go into result[1]; result[0] is left as it is.
void DateFieldsToSeconds(const DateTimeFields* fields, std::uint32_t result[2]);
std::int64_t DateFieldsToSeconds64(const DateTimeFields* fields);
void SecondsToDateFields(std::int64_t seconds, DateTimeFields* fields);

// The first character that is not a digit, or nullptr when the text ends.
const char* ParseUnsignedDigits(const char* text, std::uint16_t* value);
bool ApplyAmPm(const char* text, std::int16_t* hour);
bool MonthNameToNumber(const char* text, std::int16_t* month);
bool IsMonthDayYearOrder();
bool IsYearMonthDayOrder();

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

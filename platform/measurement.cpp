// Measurement text: formatting and parsing of measurements and formulas.
#include "platform/measurement.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/resource_manager.h"
#include "platform/string_utils.h"

namespace {

constexpr FourCharCode kUnitTableType = MakeFourCharCode("UTBL");
constexpr FourCharCode kUtilityType = MakeFourCharCode("UTIL");

constexpr double kFactors[11] = {72.0, 2.8346456693, 1.0, 1.0, 1.0, 72.0, 1.0753228346,
                                 28.346456693, 1.0, 0.70866141732, 5.142857143};
const char* const kDefaultSuffixes[11] = {"in", "mm", "", "", "pt", "in", "c", "cm", "", "Q", "ag"};

MeasurementSettingsReader gReader = nullptr;
char gShared[kMeasurementTextSize];

// The localised characters: decimal separator, pica letters and degree sign.
struct Characters {
    char separator = '.';
    char picaLower = 'p';
    char picaUpper = 'P';
    char degree = static_cast<char>(0xB0);
};

Characters LocalCharacters() {
    Characters chars;
    Handle util = LoadResourceByType(kUtilityType, 5);
    if (GetHandleSize(util) >= 16) {
        auto* data = DerefHandleAs<const char>(util);
        chars.separator = data[5];
        chars.picaLower = data[6];
        chars.picaUpper = data[7];
        chars.degree = data[15];
    }
    return chars;
}

// The suffix texts of the unit table, from the resource when there is one.
std::string Suffix(int index) {
    Handle table = LoadResourceByType(kUnitTableType, 128);
    if (GetHandleSize(table) >= 110) {
        auto* record = DerefHandleAs<const std::uint8_t>(table) + 10 * index;
        int length = record[0] < 9 ? record[0] : 9;
        return std::string(reinterpret_cast<const char*>(record + 1), static_cast<std::size_t>(length));
    }
    return kDefaultSuffixes[index];
}

enum class Kind { kUnit, kNumber, kPercent, kDegrees, kInteger };

struct Code {
    Kind kind = Kind::kUnit;
    int index = 0;        // the unit table index for units
    bool ratio = true;    // the preference ratio applies (not for code 106)
    bool noSuffix = false;
    bool dot = false;     // "." whatever the language
    int decimals = 3;
};

int ResolveBase(int base, bool& vertical, const MeasurementSettings& settings, int depth = 0) {
    if (depth > 4) return kUnitPoints;
    auto again = [&](int next) { return ResolveBase(next, vertical, settings, depth + 1); };
    switch (base) {
        case kUnitDocument:
            return again(vertical ? settings.verticalUnit : settings.horizontalUnit);
        case kUnitDocumentMetric: {
            int unit = again(settings.horizontalUnit);
            return unit == kUnitMillimetres || unit == kUnitCiceros ? kUnitMillimetres
                   : unit == kUnitCentimetres                       ? kUnitCentimetres
                                                                    : kUnitInches;
        }
        case kUnitPointsUnlessCiceros:
            return again(settings.horizontalUnit) == kUnitCiceros ? kUnitCiceros : kUnitPoints;
        case kUnitDocumentHorizontal:
            return again(settings.horizontalUnit);
        case kUnitDocumentVertical:
            return again(settings.verticalUnit);
        default:
            break;
    }
    if (base >= kUnitFieldFirst && base <= kUnitFieldLast) {
        if (base == 108 || base == 112 || base == 113) vertical = false;
        if (base == 109 || base == 110 || base == 111 || base == 117) vertical = true;
        return again(settings.fieldUnits[base - kUnitFieldFirst]);
    }
    return base;
}

Code Resolve(std::int16_t unitCode, bool vertical) {
    std::uint16_t raw = static_cast<std::uint16_t>(unitCode);
    Code code;
    code.noSuffix = raw & kUnitNoSuffix;
    vertical = vertical || (raw & kUnitVertical);
    int rest = raw & 0x3FFF;
    int places = rest / 4000;
    rest %= 4000;
    code.dot = rest >= 2000;
    int base = rest % 2000;
    MeasurementSettings settings = GetMeasurementSettings();
    code.decimals = places >= 1 ? places + 1 : (base == kUnitPercent ? 1 : 3);
    if (base == kUnitRawPoints) {
        code.index = kUnitPoints;
        code.ratio = false;
        return code;
    }
    base = ResolveBase(base, vertical, settings);
    switch (base) {
        case kUnitNumber: code.kind = Kind::kNumber; break;
        case kUnitPercent: code.kind = Kind::kPercent; break;
        case kUnitDegrees: code.kind = Kind::kDegrees; break;
        case kUnitInteger: code.kind = Kind::kInteger; break;
        default: code.index = base >= 0 && base <= 10 ? base : kUnitPoints;
    }
    return code;
}

double Ratio(int index, bool applies) {
    if (!applies) return 1.0;
    MeasurementSettings settings = GetMeasurementSettings();
    switch (index) {
        case kUnitPicas:
        case kUnitPoints: return FixedToDouble(settings.pointsPerInchRatio);
        case kUnitCiceros: return FixedToDouble(settings.cicerosRatio);
        case kUnitAgates: return FixedToDouble(settings.agateRatio);
        default: return 1.0;
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void SetMeasurementSettingsReader(MeasurementSettingsReader reader) { gReader = reader; }

MeasurementSettings GetMeasurementSettings() {
    if (gReader) return gReader();
    MeasurementSettings settings{};
    settings.horizontalUnit = kUnitInches;
    settings.verticalUnit = kUnitInches;
    settings.pointsPerInchRatio = kFixedOne;
    settings.cicerosRatio = kFixedOne;
    settings.agateRatio = kFixedOne;
    for (auto& unit : settings.fieldUnits) unit = kUnitInches;
    return settings;
}

const char* GetSharedMeasurementText() { return gShared; }

char* MeasurementToText(std::int16_t unitCode, Fixed value, char* buffer) {
    char* out = buffer ? buffer : gShared;
    Code code = Resolve(unitCode, false);
    Characters chars = LocalCharacters();
    char separator = code.dot ? '.' : chars.separator;
    if (code.kind == Kind::kInteger) {
        std::snprintf(out, kMeasurementTextSize, "%d", value);
        return out;
    }
    double v = FixedToDouble(value);
    if (code.kind == Kind::kUnit) {
        v = v / Ratio(code.index, code.ratio) / kFactors[code.index];
        v = std::round(v * 65536.0) / 65536.0;
    } else if (code.kind == Kind::kPercent) {
        v *= 100.0;
    }
    long long scale = 1;
    for (int i = 0; i < code.decimals; ++i) scale *= 10;
    long long rounded = std::llround(std::fabs(v) * static_cast<double>(scale));
    std::string text = v < 0 && rounded != 0 ? "-" : "";
    long long whole = rounded / scale, fraction = rounded % scale;
    auto fractionText = [&]() {
        if (fraction == 0) return std::string();
        char digits[16];
        std::snprintf(digits, sizeof digits, "%0*lld", code.decimals, fraction);
        std::string result(digits);
        while (!result.empty() && result.back() == '0') result.pop_back();
        return std::string(1, separator) + result;
    };
    bool picas = code.kind == Kind::kUnit && (code.index == kUnitPicas || code.index == kUnitCiceros);
    if (picas) {
        long long count = whole / 12, points = whole % 12;
        if (count != 0 || (points == 0 && fraction == 0)) text += std::to_string(count);
        text += code.index == kUnitPicas ? chars.picaLower : 'c';
        if (points != 0 || fraction != 0) text += std::to_string(points) + fractionText();
    } else {
        text += std::to_string(whole) + fractionText();
    }
    if (!code.noSuffix) {
        if (code.kind == Kind::kPercent) {
            text += '%';
        } else if (code.kind == Kind::kDegrees) {
            if (chars.degree) text += chars.degree;
        } else if (code.kind == Kind::kUnit && !picas) {
            if (code.index == kUnitInches || code.index == kUnitDecimalInches) {
                text += '"';
            } else {
                std::string suffix = Suffix(code.index);
                if (!suffix.empty()) text += " " + suffix;
            }
        }
    }
    std::snprintf(out, kMeasurementTextSize, "%s", text.c_str());
    return out;
}

std::int32_t MeasurementToSharedText(std::int16_t unitCode, Fixed value) {
    return static_cast<std::int32_t>(std::strlen(MeasurementToText(unitCode, value, nullptr)));
}

namespace {

// A parsed term: its value in points (units), as a plain number, or as an integer.
bool ParseTerm(std::int16_t unitCode, bool vertical, std::string text, double& result, std::int64_t& integer) {
    Code code = Resolve(unitCode, vertical);
    Characters chars = LocalCharacters();
    std::string s;
    for (char c : text)
        if (c != ' ' && static_cast<std::uint8_t>(c) != 0xA0) s += c;
    if (code.kind == Kind::kPercent && !s.empty() && s.back() == '%') s.pop_back();
    if (code.kind == Kind::kDegrees && !s.empty() && chars.degree && s.back() == chars.degree) s.pop_back();
    std::size_t at = 0;
    bool negative = false;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
    bool anyDigit = false;
    std::int64_t whole = 0;
    for (; at < s.size() && IsDigit(s[at]); ++at) {
        anyDigit = true;
        if (code.kind == Kind::kInteger) {
            if (whole > 0x0CCCCCCB) return false;
        }
        whole = whole * 10 + (s[at] - '0');
        if (code.kind != Kind::kInteger && whole > 32767) return false;
    }
    auto isPicaLetter = [&](char c) { return c == chars.picaLower || c == chars.picaUpper || c == 'C' || c == 'c'; };
    bool picaMode = false, cicero = false;
    std::int64_t picas = 0;
    if (code.kind == Kind::kUnit && at < s.size() && isPicaLetter(s[at]) &&
        (at + 1 == s.size() || static_cast<std::uint8_t>(s[at + 1]) <= 0x40)) {
        picaMode = true;
        cicero = s[at] == 'C' || s[at] == 'c';
        picas = whole;
        whole = 0;
        for (++at; at < s.size() && IsDigit(s[at]); ++at) {
            anyDigit = true;
            whole = whole * 10 + (s[at] - '0');
            if (picas * 12 + whole > 32767) return false;
        }
        if (picas * 12 + whole > 32767) return false;
    }
    double fraction = 0;
    bool hasFraction = false;
    if (at < s.size() && (s[at] == '.' || (!code.dot && (s[at] == ',' || s[at] == chars.separator)))) {
        hasFraction = true;
        double place = 0.1;
        int counted = 0;
        for (++at; at < s.size() && IsDigit(s[at]); ++at) {
            anyDigit = true;
            if (counted++ < 4) {
                fraction += (s[at] - '0') * place;
                place /= 10;
            }
        }
    }
    if (!anyDigit) return false;
    if (code.kind == Kind::kInteger) {
        if (hasFraction || at != s.size()) return false;
        integer = negative ? -whole : whole;
        return true;
    }
    double number = static_cast<double>(whole) + fraction;
    if (code.kind != Kind::kUnit) {
        if (at != s.size()) return false;
        result = code.kind == Kind::kPercent ? number / 100.0 : number;
        if (negative) result = -result;
        return true;
    }
    int index = code.index;
    if (!picaMode && hasFraction && at + 1 == s.size() && isPicaLetter(s[at])) {
        // "1.5p": picas with a fraction.
        cicero = s[at] == 'C' || s[at] == 'c';
        picaMode = true;
        number *= 12.0;
        at = s.size();
    } else if (picaMode) {
        number += static_cast<double>(picas) * 12.0;
    }
    std::string rest = s.substr(at);
    if (picaMode) {
        if (!rest.empty()) return false;
        index = cicero ? kUnitCiceros : kUnitPicas;
    } else if (rest == "\"") {
        index = kUnitInches;
    } else if (!rest.empty()) {
        int named = -1, matches = 0;
        for (int entry = 0; entry < 11; ++entry) {
            std::string suffix = Suffix(entry);
            if (suffix.empty() || rest.size() > suffix.size() || rest.size() > 8) continue;
            bool prefix = true;
            for (std::size_t i = 0; i < rest.size() && prefix; ++i)
                prefix = LowerCaseChar(static_cast<std::uint8_t>(rest[i])) ==
                         LowerCaseChar(static_cast<std::uint8_t>(suffix[i]));
            if (prefix) {
                named = entry;
                ++matches;
            }
        }
        if (matches != 1) return false;
        index = named;
    }
    double wholePart = std::floor(number);
    if ((wholePart + 1) * kFactors[index] > 32767) return false;
    result = number * kFactors[index] * Ratio(index, code.ratio || index != code.index);
    if (negative) result = -result;
    return true;
}

bool Store(std::int16_t mode, double value, std::int64_t integer, bool isInteger, void* out) {
    if (!out) return true;
    if (isInteger) {
        if (integer > 0x7FFFFFFF || integer < -0x7FFFFFFF - 1) return false;
        *static_cast<std::int32_t*>(out) = static_cast<std::int32_t>(integer);
        return true;
    }
    if (mode % 1000 >= kMeasureDouble) {
        *static_cast<double*>(out) = value;
        return true;
    }
    double scaled = std::round(value * 65536.0);
    if (scaled > 2147483647.0 || scaled < -2147483648.0) return false;
    *static_cast<Fixed*>(out) = static_cast<Fixed>(scaled);
    return true;
}

// A factor carries a unit when it holds anything but a number.
bool HasUnit(const std::string& factor) {
    for (std::size_t i = 0; i < factor.size(); ++i) {
        char c = factor[i];
        if (IsDigit(c) || c == '.' || c == ',' || ((c == '+' || c == '-') && i == 0)) continue;
        return true;
    }
    return false;
}

}  // namespace

bool ParseMeasurementTerm(std::int16_t unitCode, std::int16_t mode, void* value, const std::uint8_t* term) {
    if (!term) return false;
    std::string text(reinterpret_cast<const char*>(term + 1), term[0]);
    double result = 0;
    std::int64_t integer = 0;
    if (!ParseTerm(unitCode, (mode % 100) == kMeasureVertical, text, result, integer)) return false;
    return Store(mode, result, integer, Resolve(unitCode, false).kind == Kind::kInteger, value);
}

bool TextToMeasurement(std::int16_t unitCode, std::int16_t mode, void* value, const char* text) {
    if (!text) text = gShared;
    if (std::strlen(text) > 255) return false;
    bool vertical = (mode % 100) == kMeasureVertical;
    bool wantDouble = mode % 1000 >= kMeasureDouble;
    bool keepExact = mode >= kMeasureKeepExact;
    Code code = Resolve(unitCode, vertical);
    bool integerCode = code.kind == Kind::kInteger;
    bool significant = GetMeasurementSettings().specialSpacesSignificant;
    std::string s;
    for (char c : std::string(text)) {
        std::uint8_t b = static_cast<std::uint8_t>(c);
        if (c == ' ') continue;
        if (!significant && (b == 0xA0 || b == 0x10 || b == 0x0F)) continue;
        s += c;
    }
    // Split into products of factors; a sign at the start of a term belongs to it.
    struct Factor {
        char op;  // '*' or '/' (the first factor of a product: '*')
        std::string text;
    };
    struct Product {
        bool negative = false;
        std::vector<Factor> factors;
    };
    std::vector<Product> products(1);
    std::string current;
    char pendingOp = '*';
    int operators = 0;
    bool termStart = true;
    auto finishFactor = [&]() -> bool {
        if (current.empty()) return false;
        products.back().factors.push_back(Factor{pendingOp, current});
        current.clear();
        return true;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        bool op = c == '+' || c == '-' || c == '*' || c == '/';
        if (op && termStart && (c == '+' || c == '-')) {
            current += c;  // the term's sign
            termStart = false;
            continue;
        }
        if (op) {
            if (++operators > 20 || !finishFactor()) return false;
            if (c == '+' || c == '-') {
                products.push_back(Product{});
                products.back().negative = c == '-';
                pendingOp = '*';
            } else {
                pendingOp = c;
            }
            termStart = true;
            continue;
        }
        current += c;
        termStart = false;
    }
    if (!finishFactor()) return false;

    double currentValue = 0;
    if (keepExact && value) {
        currentValue = integerCode ? *static_cast<std::int32_t*>(value)
                       : wantDouble ? *static_cast<double*>(value)
                                    : FixedToDouble(*static_cast<Fixed*>(value));
    }
    std::int64_t integerSum = 0;
    double doubleSum = 0;
    std::int64_t fixedSum = 0;
    for (const Product& product : products) {
        int withUnit = -1;
        for (std::size_t i = 0; i < product.factors.size(); ++i) {
            if (!HasUnit(product.factors[i].text)) continue;
            if (withUnit >= 0 || product.factors[i].op == '/') return false;
            withUnit = static_cast<int>(i);
        }
        int callerUnit = withUnit >= 0 ? withUnit : 0;
        std::int64_t integerProduct = 1;
        double doubleProduct = 1;
        Fixed fixedProduct = kFixedOne;
        for (std::size_t i = 0; i < product.factors.size(); ++i) {
            const Factor& factor = product.factors[i];
            bool inCallerUnit = static_cast<int>(i) == callerUnit;
            std::int16_t factorCode =
                inCallerUnit ? unitCode : static_cast<std::int16_t>(integerCode ? kUnitInteger : kUnitNumber);
            double parsed = 0;
            std::int64_t parsedInteger = 0;
            if (!ParseTerm(factorCode, vertical, factor.text, parsed, parsedInteger)) return false;
            if (inCallerUnit && keepExact && value) {
                char shown[kMeasurementTextSize], bare[kMeasurementTextSize];
                Fixed asFixed = integerCode ? static_cast<Fixed>(currentValue)
                                            : static_cast<Fixed>(std::round(currentValue * 65536.0));
                MeasurementToText(unitCode, asFixed, shown);
                MeasurementToText(static_cast<std::int16_t>(unitCode | kUnitNoSuffix), asFixed, bare);
                auto squeeze = [](const char* t) {
                    std::string r;
                    for (const char* p = t; *p; ++p)
                        if (*p != ' ') r += *p;
                    return r;
                };
                if (factor.text == squeeze(shown) || factor.text == squeeze(bare)) {
                    parsed = currentValue;
                    parsedInteger = static_cast<std::int64_t>(currentValue);
                }
            }
            if (integerCode) {
                if (factor.op == '/') {
                    if (parsedInteger == 0) return false;
                    integerProduct /= parsedInteger;
                } else {
                    integerProduct *= parsedInteger;
                }
                if (integerProduct > 0x7FFFFFFF || integerProduct < -0x80000000LL) return false;
            } else if (wantDouble) {
                if (factor.op == '/') {
                    if (parsed == 0) return false;
                    doubleProduct /= parsed;
                } else {
                    doubleProduct *= parsed;
                }
            } else {
                double scaled = std::round(parsed * 65536.0);
                if (scaled > 2147483647.0 || scaled < -2147483648.0) return false;
                Fixed f = static_cast<Fixed>(scaled);
                if (factor.op == '/') {
                    if (f == 0 || std::fabs(FixedToDouble(fixedProduct) / FixedToDouble(f)) >= 32768.0) return false;
                    fixedProduct = FixedDivide(fixedProduct, f);
                } else {
                    std::int64_t exact = (static_cast<std::int64_t>(fixedProduct) * f) >> 16;
                    if (exact > 0x7FFFFFFF || exact < -0x80000000LL) return false;
                    fixedProduct = FixedMultiply(fixedProduct, f);
                }
            }
        }
        int sign = product.negative ? -1 : 1;
        integerSum += sign * integerProduct;
        doubleSum += sign * doubleProduct;
        fixedSum += sign * static_cast<std::int64_t>(fixedProduct);
        if (fixedSum > 0x7FFFFFFF || fixedSum < -0x80000000LL || integerSum > 0x7FFFFFFF ||
            integerSum < -0x80000000LL)
            return false;
    }
    if (!value) return true;
    if (integerCode) {
        *static_cast<std::int32_t*>(value) = static_cast<std::int32_t>(integerSum);
    } else if (wantDouble) {
        *static_cast<double*>(value) = doubleSum;
    } else {
        *static_cast<Fixed*>(value) = static_cast<Fixed>(fixedSum);
    }
    return true;
}

bool SharedTextToMeasurement(std::int16_t unitCode, std::int16_t mode, void* value) {
    return TextToMeasurement(unitCode, mode, value, gShared);
}

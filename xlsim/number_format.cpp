/*
 * Turns cell values into the text a cell shows under a number format, and turns text a user types
 * into a value plus the format that typing implies. FormatValue shows non-numeric kinds directly
 * and sends numbers, by the format's first section, to General, date and time, scientific,
 * fraction or fixed digit-pattern output. ReadTypedText tries an apostrophe, a formula, TRUE or
 * FALSE, an error name, a number, a mixed fraction and a date or time, then falls back to a signed
 * formula or plain text. The month names serve both directions, and CurrentYear gives the year for
 * dates typed without one.
 */
#include "xlsim/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace xlsim {

using gridmate::HResult;
using gridmate::Variant;

namespace {

// Only A to Z are lowered, so every case-insensitive match in this file ("general", "am/pm", month
// names, TRUE) ignores case for ASCII letters only.
char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

std::u16string Ascii(const std::string& s) {
    return gridmate::AsciiToU16(s);
}

// The first section of a format (up to an unquoted ";").
std::u16string_view FirstSection(std::u16string_view format) {
    // A ";" inside double quotes or after a backslash does not end the section; with no unquoted
    // ";" the whole format is returned.
    bool quoted = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'"') {
            quoted = !quoted;
        } else if (format[i] == u'\\') {
            ++i;
        } else if (format[i] == u';' && !quoted) {
            return format.substr(0, i);
        }
    }
    return format;
}

// Empty, "@" and "general" in any letter case, e.g. "GENERAL", all count as General.
bool IsGeneral(std::u16string_view format) {
    if (format.empty() || format == u"@") {
        return true;
    }
    if (format.size() != 7) {
        return false;
    }
    const char16_t* general = u"general";
    for (std::size_t i = 0; i < 7; ++i) {
        if (Lower(format[i]) != general[i]) {
            return false;
        }
    }
    return true;
}

// Shows up to ten significant digits, switching to scientific notation for very large or very
// small magnitudes.
std::u16string GeneralNumber(double v) {
    if (v == 0) {
        return u"0";
    }
    const double magnitude = std::fabs(v);
    char buffer[64];
    // E.g. 1.5e12 prints as "1.50000E+12"; trailing zeros and the point are cut from the mantissa,
    // leaving "1.5". The exponent keeps at least two digits, giving "1.5E+12".
    if (magnitude >= 1e11 || magnitude < 1e-9) {
        // Scientific with up to five decimals, as in a default-width column.
        std::snprintf(buffer, sizeof buffer, "%.5E", v);
        std::string s = buffer;
        const std::size_t e = s.find('E');
        std::string mantissa = s.substr(0, e);
        std::string exponent = s.substr(e + 1);  // like +20 or -10
        while (!mantissa.empty() && mantissa.back() == '0') {
            mantissa.pop_back();
        }
        if (!mantissa.empty() && mantissa.back() == '.') {
            mantissa.pop_back();
        }
        const char sign = exponent[0];
        std::string digits = exponent.substr(1);
        while (digits.size() > 2 && digits[0] == '0') {
            digits.erase(0, 1);
        }
        return Ascii(mantissa + "E" + sign + digits);
    }
    // before counts the integer digits, so decimals fills up to ten digits. E.g. 123.456789012 has
    // before 3, prints with 7 decimals as "123.4567890" and loses its trailing zero. A value below
    // 1 gets 9 decimals.
    const int before = magnitude >= 1 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 1;
    const int decimals = std::max(0, 10 - before);
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    std::string s = buffer;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') {
            s.pop_back();
        }
        if (s.back() == '.') {
            s.pop_back();
        }
    }
    // printf keeps the sign of a negative that rounds to zero; such a value shows as plain 0.
    if (s == "-0") {
        s = "0";
    }
    return Ascii(s);
}

// Number formats made of digit placeholders with literal text around them.
std::u16string FixedNumber(double v, std::u16string_view format) {
    // Reads one digit pattern; literal text before it becomes the prefix and everything after it
    // the suffix. Once the pattern is done, later placeholders are copied as literal characters.
    std::u16string prefix, suffix;
    bool inPattern = false, patternDone = false, thousands = false, percent = false;
    bool afterPoint = false;
    int decimals = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        // Literals go to the suffix as soon as the pattern has started, so a quote inside the
        // pattern both ends it and lands after the digits.
        std::u16string* literal = patternDone || inPattern ? &suffix : &prefix;
        // Quoted text is copied without its quotes; an unclosed quote runs to the end of the
        // format.
        if (c == u'"') {
            const std::size_t end = format.find(u'"', i + 1);
            const std::size_t stop = end == std::u16string_view::npos ? format.size() : end;
            literal->append(format.substr(i + 1, stop - i - 1));
            i = stop;
            if (inPattern) {
                patternDone = true;
                inPattern = false;
            }
            continue;
        }
        if (c == u'\\' && i + 1 < format.size()) {
            literal->push_back(format[++i]);
            continue;
        }
        const bool placeholder = c == u'0' || c == u'#' || c == u'?';
        // Placeholders always belong to the pattern, a point can also start it (".00"), and a
        // comma counts only inside it. E.g. "#,##0.00" sets thousands and counts 2 decimals from
        // the placeholders after the point.
        if (!patternDone &&
            (placeholder || (inPattern && (c == u'.' || c == u',')) || (!inPattern && c == u'.'))) {
            inPattern = true;
            if (c == u'.') {
                afterPoint = true;
            } else if (c == u',') {
                thousands = true;
            } else if (afterPoint) {
                ++decimals;
            }
            continue;
        }
        if (inPattern) {
            inPattern = false;
            patternDone = true;
        }
        // The "%" still falls through to be copied as a literal, so "0%" gets the suffix "%" as
        // well as the scaling.
        if (c == u'%') {
            percent = true;
        }
        // "_" and "*" consume the following character, and neither is shown.
        if (c == u'_' || c == u'*') {
            ++i;  // padding: one character that is not shown here
            continue;
        }
        (patternDone ? suffix : prefix).push_back(c);
    }
    // E.g. 0.125 under "0.0%" becomes 12.5 before rounding.
    double x = percent ? v * 100 : v;
    // Excel rounds halves away from zero; printf would round them to even.
    const double scale = std::pow(10.0, decimals);
    // The magnitude is rounded, so halves go away from zero for both signs. E.g. 0.125 under
    // "0.00" gives 12.5, then 13, then 0.13, where "%.2f" alone would print 0.12. Magnitudes from
    // 1e15 up are not scaled.
    const double rounded =
        std::fabs(x) < 1e15 ? std::round(std::fabs(x) * scale) / scale : std::fabs(x);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
    std::string digits = buffer;
    // Commas go in every three digits counting back from the point, e.g. "1234567.50" becomes
    // "1,234,567.50".
    if (thousands) {
        std::size_t point = digits.find('.');
        std::size_t intEnd = point == std::string::npos ? digits.size() : point;
        for (std::ptrdiff_t pos = static_cast<std::ptrdiff_t>(intEnd) - 3; pos > 0; pos -= 3) {
            digits.insert(static_cast<std::size_t>(pos), ",");
        }
    }
    // The minus appears only when a nonzero digit shows, so -0.004 under "0.00" is "0.00". It goes
    // before the prefix, so -5 under "$0" is "-$5".
    const bool negative = x < 0 && digits.find_first_not_of("0.,") != std::string::npos;
    return (negative ? u"-" : u"") + prefix + Ascii(digits) + suffix;
}

// Also used by MonthOfName when reading typed dates.
const char16_t* const kMonths[] = {u"January",   u"February", u"March",    u"April",
                                   u"May",       u"June",     u"July",     u"August",
                                   u"September", u"October",  u"November", u"December"};
const char16_t* const kDays[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                 u"Thursday", u"Friday", u"Saturday"};

// Two pads to two digits ("07"); One prints without padding.
std::u16string Two(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return Ascii(b);
}
std::u16string One(long long n) {
    char b[32];
    std::snprintf(b, sizeof b, "%lld", n);
    return Ascii(b);
}

// Date and time formats: y, m, d, h, s (with m as minutes next to h or s), AM/PM, [h].
std::u16string DateText(double v, std::u16string_view format) {
    // A negative serial, or one the calendar conversion rejects, shows as "########".
    gridmate::CalendarDate date;
    if (v < 0 || !gridmate::CalendarDateOfOleDate(v, date)) {
        return u"########";
    }
    // Round to the second as Excel shows it.
    const long long totalSeconds = std::llround(v * 86400.0);
    const long long daySeconds = totalSeconds % 86400;
    gridmate::CalendarDateOfOleDate(static_cast<double>(totalSeconds / 86400), date);
    int hour = static_cast<int>(daySeconds / 3600);
    const int minute = static_cast<int>(daySeconds / 60 % 60);
    const int second = static_cast<int>(daySeconds % 60);
    // Gives an index into kDays with 0 as Sunday, e.g. serial 1 gives (1+6)%7 = 0. It stays in 0
    // to 6 because v is not negative here.
    const long long weekday = (totalSeconds / 86400 + 6) % 7;  // 1899-12-30 was a Saturday

    const std::u16string lower = [&] {
        std::u16string l(format);
        for (auto& c : l) {
            c = Lower(c);
        }
        return l;
    }();
    const bool twelveHour =
        lower.find(u"am/pm") != std::u16string::npos || lower.find(u"a/p") != std::u16string::npos;

    // Tokenise first, so that "m" can look at its neighbours.
    struct Token {
        char16_t letter;  // y m d h s, or 0 for literal text, 'e' for elapsed hours
        std::size_t count;
        std::u16string text;
    };
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < format.size();) {
        const char16_t c = format[i];
        const char16_t l = Lower(c);
        if (c == u'"') {
            const std::size_t end = format.find(u'"', i + 1);
            const std::size_t stop = end == std::u16string_view::npos ? format.size() : end;
            tokens.push_back({0, 0, std::u16string(format.substr(i + 1, stop - i - 1))});
            i = stop + 1;
        } else if (c == u'\\' && i + 1 < format.size()) {
            tokens.push_back({0, 0, std::u16string(1, format[i + 1])});
            i += 2;
        } else if (c == u'[') {
            const std::size_t end = format.find(u']', i);
            const std::size_t stop = end == std::u16string_view::npos ? format.size() : end;
            if (Lower(format[i + 1]) == u'h') {
                tokens.push_back({u'e', 0, {}});
            }
            i = stop + 1;
        } else if (lower.compare(i, 5, u"am/pm") == 0) {
            tokens.push_back({0, 0, hour < 12 ? u"AM" : u"PM"});
            i += 5;
        } else if (lower.compare(i, 3, u"a/p") == 0) {
            tokens.push_back({0, 0, hour < 12 ? u"A" : u"P"});
            i += 3;
        } else if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's') {
            std::size_t n = 0;
            while (i + n < format.size() && Lower(format[i + n]) == l) {
                ++n;
            }
            tokens.push_back({l, n, {}});
            i += n;
        } else {
            tokens.push_back({0, 0, std::u16string(1, c)});
            ++i;
        }
    }
    // Finds the nearest letter token on one side, skipping literal text, so in "h:mm" the "mm"
    // sees h before it.
    auto neighbour = [&](std::size_t k, int step) -> char16_t {
        for (std::ptrdiff_t j = static_cast<std::ptrdiff_t>(k) + step;
             j >= 0 && j < static_cast<std::ptrdiff_t>(tokens.size()); j += step) {
            if (tokens[static_cast<std::size_t>(j)].letter != 0) {
                return tokens[static_cast<std::size_t>(j)].letter;
            }
        }
        return 0;
    };
    if (twelveHour) {
        // 0 becomes 12 and 13 becomes 1; AM or PM was already chosen above from the 24-hour value.
        hour = hour % 12 == 0 ? 12 : hour % 12;
    }
    std::u16string out;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        switch (t.letter) {
            case 0:
                out += t.text;
                break;
            case u'e':
                // Counts hours since serial 0, e.g. 1.5 days shows 36.
                out += One(totalSeconds / 3600);
                break;
            case u'y':
                // "y" and "yy" give two digits, three or more letters the full year.
                out += t.count <= 2 ? Two(date.year % 100) : One(date.year);
                break;
            // "d" and "dd" give the day of the month, "ddd" the weekday's first three letters and
            // "dddd" or more the whole name.
            case u'd':
                if (t.count == 1) {
                    out += One(date.day);
                } else if (t.count == 2) {
                    out += Two(date.day);
                } else {
                    std::u16string name = kDays[weekday];
                    out += t.count == 3 ? name.substr(0, 3) : name;
                }
                break;
            case u'h':
                out += t.count == 1 ? One(hour) : Two(hour);
                break;
            case u's':
                out += t.count == 1 ? One(second) : Two(second);
                break;
            case u'm': {
                // An "m" or "mm" means minutes after an h or elapsed token or before an s token:
                // "h:mm" and "mm:ss" show minutes, "mm/dd" the month. "mmm" and longer are always
                // the month: three letters, the first letter for five, otherwise the whole name.
                const bool minutes =
                    t.count <= 2 && (neighbour(k, -1) == u'h' || neighbour(k, -1) == u'e' ||
                                     neighbour(k, 1) == u's');
                if (minutes) {
                    out += t.count == 1 ? One(minute) : Two(minute);
                } else if (t.count == 1) {
                    out += One(date.month);
                } else if (t.count == 2) {
                    out += Two(date.month);
                } else {
                    std::u16string name = kMonths[date.month - 1];
                    out += t.count == 3 ? name.substr(0, 3)
                                        : (t.count == 5 ? name.substr(0, 1) : name);
                }
                break;
            }
            default:
                break;
        }
    }
    return out;
}

// Scientific formats such as "0.00E+00": decimals from the zeros after the point, at least as
// many exponent digits as zeros after the sign; "E+" shows a plus sign, "E-" only a minus.
std::u16string ScientificText(double v, std::u16string_view format) {
    // decimals counts every character after the point in the mantissa part, e.g. 2 for "0.00E+00".
    const std::size_t e = format.find_first_of(u"Ee");
    const std::u16string_view mantissa = format.substr(0, e);
    const std::size_t point = mantissa.find(u'.');
    const int decimals =
        point == std::u16string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    const bool plus = e + 1 < format.size() && format[e + 1] == u'+';
    // The characters after "E+" or "E-" set the width, clamped to 1 to 5. E.g. for "0.00E+00",
    // 8-4-2 = 2, so 12345 shows as "1.23E+04"; under "E-" the same value is "1.23E04".
    const int expDigits =
        std::clamp(static_cast<int>(format.size()) - static_cast<int>(e) - 2, 1, 5);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*E", decimals, v);
    std::string text = buffer;
    const std::size_t at = text.find('E');
    const int exponent = std::atoi(text.c_str() + at + 1);
    std::snprintf(buffer, sizeof buffer, "%0*d", expDigits, exponent < 0 ? -exponent : exponent);
    return Ascii(text.substr(0, at + 1) + (exponent < 0 ? "-" : plus ? "+" : "") + buffer);
}

// Fraction formats "# ?/?" and "# ?? / ??" (without the spaces): the whole part and the nearest
// fraction whose denominator has at most as many digits as the format's.
std::u16string FractionText(double v, std::u16string_view format) {
    // Two or more characters after the slash allow denominators up to 99, otherwise up to 9.
    const std::size_t slash = format.find(u'/');
    const int maxDenominator = format.size() - slash - 1 >= 2 ? 99 : 9;
    const bool negative = v < 0;
    const double magnitude = std::fabs(v);
    long long whole = static_cast<long long>(std::floor(magnitude));
    const double rest = magnitude - static_cast<double>(whole);
    int bestNum = 0, bestDen = 1;
    // Starting from the bare whole part, a fraction wins only if it is closer by more than 1e-12,
    // so among equal fits the smallest denominator is kept. E.g. 0.5 gives 1/2.
    double bestError = rest;
    for (int den = 1; den <= maxDenominator; ++den) {
        const int num = static_cast<int>(std::lround(rest * den));
        const double error = std::fabs(rest - static_cast<double>(num) / den);
        if (error < bestError - 1e-12) {
            bestError = error;
            bestNum = num;
            bestDen = den;
        }
    }
    // A fraction that rounds to 1 moves into the whole part. E.g. 2.97 under "# ?/?" finds 1/1
    // best and shows "3".
    if (bestNum == bestDen) {
        ++whole;
        bestNum = 0;
    }
    std::u16string out = negative ? u"-" : u"";
    // The whole part shows when it is nonzero or no fraction remains, so 0.5 is "1/2" and 0 is
    // "0".
    if (whole != 0 || bestNum == 0) {
        out += One(whole);
    }
    if (bestNum != 0) {
        out += (whole != 0 ? u" " : u"") + One(bestNum) + u"/" + One(bestDen);
    }
    return out;
}

// Case-sensitive match outside double quotes; FormatValue uses it to find "E+", "E-" and "?/".
bool HasUnquoted(std::u16string_view format, std::u16string_view what) {
    bool quoted = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'"') {
            quoted = !quoted;
        } else if (!quoted && format.substr(i, what.size()) == what) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Looks only at the first section and never treats General as a date. Any y, d, h, s or m outside
// quotes, escapes and brackets makes a date, and so does a bracket opening with h, m or s. Other
// bracketed parts are skipped, and an unclosed bracket means no date.
bool IsDateFormat(std::u16string_view format) {
    format = FirstSection(format);
    if (IsGeneral(format)) {
        return false;
    }
    bool quoted = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t c = Lower(format[i]);
        if (format[i] == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (format[i] == u'\\') {
            ++i;
        } else if (format[i] == u'[') {
            // Colours and conditions are skipped; elapsed [h], [m], [s] are times.
            const std::size_t end = format.find(u']', i);
            if (end == std::u16string_view::npos) {
                return false;
            }
            const char16_t first = i + 1 < end ? Lower(format[i + 1]) : 0;
            if (first == u'h' || first == u'm' || first == u's') {
                return true;
            }
            i = end;
        } else if (c == u'y' || c == u'd' || c == u'h' || c == u's' || c == u'm') {
            return true;
        }
    }
    return false;
}

// Only the low 16 bits choose the text; an unknown code gives an empty text. ReadTypedText matches
// typed error names against these same texts.
std::u16string ErrorText(HResult scode) {
    switch (static_cast<std::uint32_t>(scode) & 0xFFFF) {
        case 2000:
            return u"#NULL!";
        case 2007:
            return u"#DIV/0!";
        case 2015:
            return u"#VALUE!";
        case 2023:
            return u"#REF!";
        case 2029:
            return u"#NAME?";
        case 2036:
            return u"#NUM!";
        case 2042:
            return u"#N/A";
        default:
            return u"";
    }
}

// Non-numeric kinds ignore the format. Numbers are tested in order: General, date, scientific,
// fraction, then fixed digits as the fallback.
std::u16string FormatValue(const Variant& value, std::u16string_view format) {
    switch (value.kind()) {
        case Variant::Kind::Empty:
        case Variant::Kind::Null:
            return u"";
        case Variant::Kind::Bool:
            return value.AsBool() ? u"TRUE" : u"FALSE";
        case Variant::Kind::String:
            return value.AsString();
        case Variant::Kind::Error:
            return ErrorText(value.AsError());
        case Variant::Kind::Int:
        case Variant::Kind::Double:
        case Variant::Kind::Date:
            break;
        default:
            return u"";
    }
    // Int, Double and Date values all continue as a double.
    const double v = value.AsDouble();
    const std::u16string_view section = FirstSection(format);
    if (IsGeneral(section)) {
        return GeneralNumber(v);
    }
    if (IsDateFormat(section)) {
        return DateText(v, section);
    }
    if (HasUnquoted(section, u"E+") || HasUnquoted(section, u"E-")) {
        return ScientificText(v, section);
    }
    if (HasUnquoted(section, u"?/")) {
        return FractionText(v, section);
    }
    return FixedNumber(v, section);
}

namespace {

// ---- reading a typed text, with the rules of Excel under English (United States) settings ----

std::u16string_view Trimmed(std::u16string_view s) {
    // Removes only space characters.
    while (!s.empty() && s.front() == u' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == u' ') {
        s.remove_suffix(1);
    }
    return s;
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// More than nine digits are refused, so ToInt's result always fits in an int (at most
// 999,999,999).
bool AllDigits(std::u16string_view s) {
    if (s.empty() || s.size() > 9) {
        return false;
    }
    for (char16_t c : s) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

// Expects digits only; callers check with AllDigits first.
int ToInt(std::u16string_view s) {
    int n = 0;
    for (char16_t c : s) {
        n = n * 10 + (c - u'0');
    }
    return n;
}

bool SameLetters(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// A month's name, whole or as its first three letters; 0 when it is none.
int MonthOfName(std::u16string_view s) {
    // E.g. "jan" and "JANUARY" both give 1; "Sept" gives 0.
    for (int m = 0; m < 12; ++m) {
        const std::u16string_view name = kMonths[m];
        if (SameLetters(s, name) || SameLetters(s, name.substr(0, 3))) {
            return m + 1;
        }
    }
    return 0;
}

// Days since 1899-12-30 (the OLE date, which is Excel's serial number from March 1900 on).
std::optional<double> SerialOfDate(int year, int month, int day) {
    static const int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Refuses years outside 1900 to 9999 and days past the month's end; February 29 is accepted
    // only in leap years.
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1) {
        return std::nullopt;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDaysIn[month - 1] + (month == 2 && leap ? 1 : 0)) {
        return std::nullopt;
    }
    // Days from the civil date (proleptic Gregorian), counted from 1970-01-01.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    // E.g. 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, so days is 0 and the serial is
    // 25569.
    return static_cast<double>(days + 25569);
}

// A two-digit year: 00 to 29 are 2000 to 2029, 30 to 99 are 1930 to 1999.
int FullYear(std::u16string_view digits) {
    // Three or more digits are taken as typed, e.g. "2024"; "7" gives 2007 and "45" gives 1945.
    const int y = ToInt(digits);
    if (digits.size() > 2) {
        return y;
    }
    return y < 30 ? 2000 + y : 1900 + y;
}

// A number as typed: digits with thousands separators in groups of three, a decimal point, an
// exponent; a sign, a currency sign or parentheses around it for a negative; a trailing percent.
bool ReadNumber(std::u16string_view s, TypedValue& typed) {
    // Stripped in order: parentheses, "$", a sign, "$" again so both "$-5" and "-$5" read, then
    // "%" unless there is a currency sign. A sign inside parentheses is not taken.
    bool negative = false, currency = false, percent = false, parenthesised = false;
    if (s.size() >= 2 && s.front() == u'(' && s.back() == u')') {
        parenthesised = negative = true;
        s = s.substr(1, s.size() - 2);
    }
    auto takeCurrency = [&] {
        if (!currency && !s.empty() && s.front() == u'$') {
            currency = true;
            s.remove_prefix(1);
        }
    };
    takeCurrency();
    if (!parenthesised && !s.empty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s.remove_prefix(1);
    }
    takeCurrency();
    if (!s.empty() && s.back() == u'%' && !currency) {
        percent = true;
        s.remove_suffix(1);
    }
    std::string digits;
    std::size_t i = 0, groupDigits = 0, intDigits = 0;
    bool grouped = false;
    // E.g. "1,234,567" passes, while "12,34" (a later group of two) and "1234,567" (a first group
    // of four) are refused.
    for (; i < s.size() && (IsDigit(s[i]) || s[i] == u','); ++i) {
        if (s[i] == u',') {
            // The first group has one to three digits, every later one three.
            if (intDigits == 0 || (grouped && groupDigits != 3) || (!grouped && groupDigits > 3)) {
                return false;
            }
            grouped = true;
            groupDigits = 0;
            continue;
        }
        digits.push_back(static_cast<char>(s[i]));
        ++groupDigits;
        ++intDigits;
    }
    // The last group must also have three digits, so "1,23" is refused.
    if (grouped && groupDigits != 3) {
        return false;
    }
    std::size_t decimals = 0;
    bool point = false;
    if (i < s.size() && s[i] == u'.') {
        point = true;
        digits.push_back('.');
        for (++i; i < s.size() && IsDigit(s[i]); ++i) {
            digits.push_back(static_cast<char>(s[i]));
            ++decimals;
        }
    }
    // ".5" and "5." are accepted, a lone "." is not.
    if (intDigits == 0 && decimals == 0) {
        return false;
    }
    bool exponent = false;
    // An exponent is read only without grouping, currency or percent, e.g. "1e5" is 100000 with
    // format "0.00E+00".
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E') && !grouped && !currency && !percent) {
        exponent = true;
        digits.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
            digits.push_back(static_cast<char>(s[i++]));
        }
        std::size_t expDigits = 0;
        for (; i < s.size() && IsDigit(s[i]); ++i, ++expDigits) {
            digits.push_back(static_cast<char>(s[i]));
        }
        if (expDigits == 0) {
            return false;
        }
    }
    if (i != s.size()) {
        return false;
    }
    char* end = nullptr;
    double number = std::strtod(digits.c_str(), &end);
    // strtod must use the whole built text and give a finite number, so "1e999" is refused and
    // reading continues with the other forms.
    if (end != digits.c_str() + digits.size() || !std::isfinite(number)) {
        return false;
    }
    if (negative) {
        number = -number;
    }
    // E.g. "12.5%" gives 0.125 with "0.00%", and "$1,234.50" gives 1234.5 with "$#,##0.00". A
    // plain "12" sets no implied format.
    typed.value = Variant(percent ? number / 100 : number);
    const bool withDecimals = point && decimals > 0;
    if (percent) {
        typed.impliedFormat = withDecimals ? u"0.00%" : u"0%";
    } else if (currency) {
        typed.impliedFormat = withDecimals ? u"$#,##0.00" : u"$#,##0";
    } else if (exponent) {
        typed.impliedFormat = u"0.00E+00";
    } else if (grouped) {
        typed.impliedFormat = withDecimals ? u"#,##0.00" : u"#,##0";
    }
    return true;
}

// A whole number and a fraction: "1 1/2", "0 3/4", "-2 1/8". (A fraction alone, "3/4", is a
// date.)
bool ReadFraction(std::u16string_view s, TypedValue& typed) {
    bool negative = false;
    if (!s.empty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s.remove_prefix(1);
    }
    // The slash must come after a space, so "3/4" is refused here and later read as a date. E.g.
    // "-2 1/8" gives -2.125.
    const std::size_t space = s.find(u' ');
    const std::size_t slash = s.find(u'/');
    if (space == std::u16string_view::npos || slash == std::u16string_view::npos || slash < space) {
        return false;
    }
    const std::u16string_view whole = s.substr(0, space);
    const std::u16string_view num = Trimmed(s.substr(space + 1, slash - space - 1));
    const std::u16string_view den = s.substr(slash + 1);
    if (!AllDigits(whole) || !AllDigits(num) || !AllDigits(den) || ToInt(den) == 0) {
        return false;
    }
    const double v = ToInt(whole) + static_cast<double>(ToInt(num)) / ToInt(den);
    typed.value = Variant(negative ? -v : v);
    typed.impliedFormat = den.size() == 1 ? u"# ?/?" : u"# ?\?/?\?";
    return true;
}

// A time of day: "13:45", "13:45:10", "1:45 PM", "1 pm", "0:00:01.5". Its fraction of a day.
bool ReadTime(std::u16string_view s, double& fraction, std::u16string& format) {
    // An am or pm tail, in any case, is cut off only when the text is longer than two characters.
    int ampm = 0;  // 1 AM, 2 PM
    const std::u16string_view t = Trimmed(s);
    if (t.size() > 2) {
        const std::u16string_view tail = t.substr(t.size() - 2);
        if (SameLetters(tail, u"am") || SameLetters(tail, u"pm")) {
            ampm = SameLetters(tail, u"am") ? 1 : 2;
            s = Trimmed(t.substr(0, t.size() - 2));
        } else {
            s = t;
        }
    } else {
        s = t;
    }
    // Splits on colons into at most three parts; a fourth part is left in s and refused below.
    std::u16string_view parts[3];
    std::size_t n = 0;
    while (n < 3) {
        const std::size_t colon = s.find(u':');
        parts[n++] = s.substr(0, colon);
        if (colon == std::u16string_view::npos) {
            s = {};
            break;
        }
        s.remove_prefix(colon + 1);
    }
    // A single part is a time only with AM or PM, as in "1 pm".
    if (!s.empty() || (n == 1 && ampm == 0)) {
        return false;
    }
    double seconds = 0;
    if (n == 3) {
        std::u16string_view sec = parts[2];
        const std::size_t dot = sec.find(u'.');
        const std::u16string_view whole = sec.substr(0, dot);
        if (!AllDigits(whole) || whole.size() > 2 || ToInt(whole) > 59) {
            return false;
        }
        seconds = ToInt(whole);
        if (dot != std::u16string_view::npos) {
            const std::u16string_view frac = sec.substr(dot + 1);
            if (!frac.empty() && !AllDigits(frac)) {
                return false;
            }
            seconds += frac.empty() ? 0 : ToInt(frac) / std::pow(10.0, frac.size());
        }
    }
    // Minutes need exactly two digits, so "13:5" is refused.
    if (!AllDigits(parts[0]) || (n >= 2 && (!AllDigits(parts[1]) || parts[1].size() != 2))) {
        return false;
    }
    int hour = ToInt(parts[0]);
    const int minute = n >= 2 ? ToInt(parts[1]) : 0;
    // Hours run 0 to 23, or 1 to 12 with AM or PM.
    if (minute > 59 || hour > 23 || (ampm != 0 && (hour < 1 || hour > 12))) {
        return false;
    }
    // 12 AM becomes 0 and 12 PM stays 12. E.g. "1:45 PM" gives (13*3600+45*60)/86400, about
    // 0.5729, with "h:mm AM/PM".
    if (ampm != 0) {
        hour = hour % 12 + (ampm == 2 ? 12 : 0);
    }
    fraction = (hour * 3600 + minute * 60 + seconds) / 86400.0;
    format = n == 3 ? u"h:mm:ss" : u"h:mm";
    if (ampm != 0) {
        format += u" AM/PM";
    }
    return true;
}

// A date: "1/2/2024", "1-2-24", "1/2" and "1-2" (this year), "2-Jan", "2-Jan-24", "Jan 2",
// "Jan-2024" and "1/2024" (the first of the month). "Jan-24" is the 24th of January.
bool ReadDate(std::u16string_view s, int currentYear, double& serial, std::u16string& format) {
    // Each "/", "-" or space splits, so two separators in a row leave an empty part, which is
    // refused below.
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == u'/' || s[i] == u'-' || s[i] == u' ') {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() < 2 || parts.size() > 3) {
        return false;
    }
    for (std::u16string_view p : parts) {
        if (p.empty()) {
            return false;
        }
    }
    std::optional<double> date;
    if (AllDigits(parts[0]) && AllDigits(parts[1])) {
        const int a = ToInt(parts[0]), b = ToInt(parts[1]);
        if (parts.size() == 3) {
            if (!AllDigits(parts[2]) || (parts[2].size() != 2 && parts[2].size() != 4)) {
                return false;
            }
            // Month, day, year: "1-2-24" is January 2, 2024.
            date = SerialOfDate(FullYear(parts[2]), a, b);
            format = u"m/d/yyyy";
        } else if (parts[0].size() <= 2 && parts[1].size() <= 2 &&
                   (date = SerialOfDate(currentYear, a, b))) {
            // Two short numbers are month and day of this year when that date exists, e.g. "1/2";
            // otherwise, as in "3/45", they are read as month and year below.
            format = u"d-mmm";
        } else if (parts[0].size() <= 2 && (parts[1].size() == 4 || b > 31)) {
            date = SerialOfDate(FullYear(parts[1]), a, 1);  // month and year
            format = u"mmm-yy";
        }
    } else if (AllDigits(parts[0]) && MonthOfName(parts[1]) != 0) {
        const int year = parts.size() == 3 && AllDigits(parts[2]) ? FullYear(parts[2])
                         : parts.size() == 3                      ? 0
                                                                  : currentYear;
        date = SerialOfDate(year, MonthOfName(parts[1]), ToInt(parts[0]));
        format = parts.size() == 3 ? u"d-mmm-yy" : u"d-mmm";
    } else if (MonthOfName(parts[0]) != 0 && AllDigits(parts[1]) && parts.size() == 2) {
        const int month = MonthOfName(parts[0]);
        // Day first if it is a valid day this year; otherwise a year, e.g. "Jan-2024" or "Jan-45",
        // with the first of the month.
        if (parts[1].size() <= 2 && (date = SerialOfDate(currentYear, month, ToInt(parts[1])))) {
            format = u"d-mmm";
        } else {
            date = SerialOfDate(FullYear(parts[1]), month, 1);
            format = u"mmm-yy";
        }
    }
    if (!date) {
        return false;
    }
    serial = *date;
    return true;
}

// A date, a time, or a date followed by a time.
bool ReadDateTime(std::u16string_view s, int currentYear, TypedValue& typed) {
    double serial = 0, fraction = 0;
    std::u16string dateFormat, timeFormat;
    // A time alone is tried first, then a date alone.
    if (ReadTime(s, fraction, timeFormat)) {
        typed.value = Variant(fraction);
        typed.impliedFormat = timeFormat;
        return true;
    }
    if (ReadDate(s, currentYear, serial, dateFormat)) {
        typed.value = Variant(serial);
        typed.impliedFormat = dateFormat;
        return true;
    }
    // The time follows the date after its last space ("1/2/2024 13:45", "1/2/2024 1:45 PM").
    for (std::size_t space = s.rfind(u' '); space != std::u16string_view::npos && space > 0;
         space = s.rfind(u' ', space - 1)) {
        // Spaces are tried from the right. For "1/2/2024 1:45 PM", the rightmost split leaves a
        // four-part date that fails, and the next split gives the date and "1:45 PM". The result
        // always gets "m/d/yyyy h:mm".
        if (ReadDate(Trimmed(s.substr(0, space)), currentYear, serial, dateFormat) &&
            ReadTime(s.substr(space + 1), fraction, timeFormat)) {
            typed.value = Variant(serial + fraction);
            typed.impliedFormat = u"m/d/yyyy h:mm";
            return true;
        }
    }
    return false;
}

}  // namespace

int CurrentYear() {
    // The civil year of today's day count since 1970-01-01 (proleptic Gregorian).
    const long long days = static_cast<long long>(std::time(nullptr)) / 86400 + 719468;
    const long long era = days / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    // The count runs from March, so January and February belong to the next civil year, hence the
    // added 1.
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    return static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

TypedValue ReadTypedText(std::u16string_view text, int currentYear) {
    TypedValue typed;
    // A leading apostrophe forces text and is dropped: "'123" is the text "123".
    if (!text.empty() && text.front() == u'\'') {
        typed.value = Variant(std::u16string(text.substr(1)));
        return typed;
    }
    // The formula is kept as typed, and no value is set.
    if (!text.empty() && text.front() == u'=') {
        typed.formula = std::u16string(text);
        return typed;
    }
    if (SameLetters(text, u"TRUE") || SameLetters(text, u"FALSE")) {
        typed.value = Variant(SameLetters(text, u"TRUE"));
        return typed;
    }
    // The error values typed as such: "#N/A", "#DIV/0!".
    for (const std::uint32_t code : {2000u, 2007u, 2015u, 2023u, 2029u, 2036u, 2042u}) {
        // The high bits are added so that ErrorText's low 16 bits pick the name; e.g. "#n/a" is
        // read as the error.
        const auto scode = static_cast<HResult>(0x800A0000u | code);
        if (SameLetters(text, ErrorText(scode))) {
            typed.value = Variant::Error(scode);
            return typed;
        }
    }
    // Spaces around a number or a date are not kept.
    const std::u16string_view s = Trimmed(text);
    // Only numbers and dates are read trimmed; plain text keeps its spaces. E.g. "1/2" fails as a
    // number and as a fraction and becomes a date.
    if (!s.empty() &&
        (ReadNumber(s, typed) || ReadFraction(s, typed) || ReadDateTime(s, currentYear, typed))) {
        return typed;
    }
    // A sign before anything else starts a formula: "-A1" is "=-A1", "+x" is "=+x".
    if (text.size() > 1 && (text.front() == u'+' || text.front() == u'-')) {
        // Needs more than one character, so a lone "-" stays text.
        typed = {};
        typed.formula = u"=" + std::u16string(text);
        return typed;
    }
    typed = {};
    typed.value = Variant(std::u16string(text));
    return typed;
}

}  // namespace xlsim

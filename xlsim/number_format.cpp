#include "xlsim/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace xlsim {

using gridmate::HResult;
using gridmate::Variant;

namespace {

char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

std::u16string Ascii(const std::string& s) {
    return gridmate::AsciiToU16(s);
}

// The first section of a format (up to an unquoted ";").
std::u16string_view FirstSection(std::u16string_view format) {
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

std::u16string GeneralNumber(double v) {
    if (v == 0) {
        return u"0";
    }
    const double magnitude = std::fabs(v);
    char buffer[64];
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
    if (s == "-0") {
        s = "0";
    }
    return Ascii(s);
}

// Number formats made of digit placeholders with literal text around them.
std::u16string FixedNumber(double v, std::u16string_view format) {
    std::u16string prefix, suffix;
    bool inPattern = false, patternDone = false, thousands = false, percent = false;
    bool afterPoint = false;
    int decimals = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        std::u16string* literal = patternDone || inPattern ? &suffix : &prefix;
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
        if (c == u'%') {
            percent = true;
        }
        if (c == u'_' || c == u'*') {
            ++i;  // padding: one character that is not shown here
            continue;
        }
        (patternDone ? suffix : prefix).push_back(c);
    }
    double x = percent ? v * 100 : v;
    // Excel rounds halves away from zero; printf would round them to even.
    const double scale = std::pow(10.0, decimals);
    const double rounded =
        std::fabs(x) < 1e15 ? std::round(std::fabs(x) * scale) / scale : std::fabs(x);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
    std::string digits = buffer;
    if (thousands) {
        std::size_t point = digits.find('.');
        std::size_t intEnd = point == std::string::npos ? digits.size() : point;
        for (std::ptrdiff_t pos = static_cast<std::ptrdiff_t>(intEnd) - 3; pos > 0; pos -= 3) {
            digits.insert(static_cast<std::size_t>(pos), ",");
        }
    }
    const bool negative = x < 0 && digits.find_first_not_of("0.,") != std::string::npos;
    return (negative ? u"-" : u"") + prefix + Ascii(digits) + suffix;
}

const char16_t* const kMonths[] = {u"January",   u"February", u"March",    u"April",
                                   u"May",       u"June",     u"July",     u"August",
                                   u"September", u"October",  u"November", u"December"};
const char16_t* const kDays[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                 u"Thursday", u"Friday", u"Saturday"};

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
                out += One(totalSeconds / 3600);
                break;
            case u'y':
                out += t.count <= 2 ? Two(date.year % 100) : One(date.year);
                break;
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

}  // namespace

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
    const double v = value.AsDouble();
    const std::u16string_view section = FirstSection(format);
    if (IsGeneral(section)) {
        return GeneralNumber(v);
    }
    if (IsDateFormat(section)) {
        return DateText(v, section);
    }
    return FixedNumber(v, section);
}

TypedValue ReadTypedText(std::u16string_view text) {
    TypedValue typed;
    if (!text.empty() && text.front() == u'\'') {
        typed.value = Variant(std::u16string(text.substr(1)));
        return typed;
    }
    std::u16string upper(text);
    for (auto& c : upper) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - 32);
        }
    }
    if (upper == u"TRUE" || upper == u"FALSE") {
        typed.value = Variant(upper == u"TRUE");
        return typed;
    }
    // A number, possibly with thousands separators or a trailing percent sign.
    std::string digits;
    bool percent = false, grouped = false, valid = !text.empty();
    for (std::size_t i = 0; i < text.size() && valid; ++i) {
        const char16_t c = text[i];
        if (c == u'%' && i + 1 == text.size()) {
            percent = true;
        } else if (c == u',') {
            grouped = true;
        } else if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' ||
                   c == u'E') {
            digits.push_back(static_cast<char>(c));
        } else {
            valid = false;
        }
    }
    if (valid && !digits.empty()) {
        char* end = nullptr;
        const double number = std::strtod(digits.c_str(), &end);
        if (end == digits.c_str() + digits.size() && std::isfinite(number)) {
            typed.value = Variant(percent ? number / 100 : number);
            if (percent) {
                typed.impliedFormat = digits.find('.') == std::string::npos ? u"0%" : u"0.00%";
            } else if (grouped) {
                typed.impliedFormat = u"#,##0";
            }
            return typed;
        }
    }
    typed.value = Variant(std::u16string(text));
    return typed;
}

}  // namespace xlsim

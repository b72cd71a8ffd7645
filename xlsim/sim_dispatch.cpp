/*
 * Holds the argument readers and area helpers shared by the simulated objects. Members read
 * arguments through Arg, Present and the Opt readers, which share one rule for what counts as
 * given. Range-building members collect their areas with AddArea or AddUnionArea.
 */
#include "xlsim/sim_dispatch.h"

#include <cstdlib>
#include <string>

namespace xlsim {

const Variant& Arg(Args args, std::size_t i) {
    // A static Missing, so a reference can be returned for any index past the end.
    static const Variant missing = Variant::Missing();
    return i < args.size() ? args[i] : missing;
}

const Variant& PutArg(Args args) {
    // With no arguments, size() - 1 wraps to the largest size_t, which Arg answers with Missing.
    return Arg(args, args.size() - 1);
}

bool Present(Args args, std::size_t i) {
    return i < args.size() && !args[i].IsMissing() && !args[i].IsEmpty();
}

bool OptInt(Args args, std::size_t i, std::int32_t fallback, std::int32_t& out) {
    if (!Present(args, i)) {
        out = fallback;
        return true;
    }
    // A text goes through strtol and must be used up completely: "12" gives 12, while "12a", "1.5"
    // and an empty text fail.
    if (args[i].IsString()) {
        char* end = nullptr;
        const std::string s = gridmate::U16ToAscii(args[i].AsString());
        const long v = std::strtol(s.c_str(), &end, 10);
        if (s.empty() || *end != '\0') {
            return false;
        }
        out = static_cast<std::int32_t>(v);
        return true;
    }
    return args[i].ToInt(out);
}

bool OptDouble(Args args, std::size_t i, double fallback, double& out) {
    if (!Present(args, i)) {
        out = fallback;
        return true;
    }
    return args[i].ToDouble(out);
}

bool OptBool(Args args, std::size_t i, bool fallback, bool& out) {
    if (!Present(args, i)) {
        out = fallback;
        return true;
    }
    double d = 0;
    if (!args[i].ToDouble(d)) {
        return false;
    }
    out = d != 0;
    return true;
}

bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        // Only ASCII A to Z are folded, by adding 32 to reach a to z. Other letters must match
        // exactly.
        if (x >= u'A' && x <= u'Z') {
            x = static_cast<char16_t>(x + 32);
        }
        if (y >= u'A' && y <= u'Z') {
            y = static_cast<char16_t>(y + 32);
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

void AddArea(std::vector<CellRect>& areas, const CellRect& a) {
    for (const CellRect& existing : areas) {
        // The new area is checked against every existing area for containment, but AddUnionArea
        // below only tries to join it with the last one.
        if (existing.Contains(a)) {
            return;
        }
    }
    AddUnionArea(areas, a);
}

void AddUnionArea(std::vector<CellRect>& areas, const CellRect& a) {
    if (!areas.empty()) {
        CellRect& last = areas.back();
        // Same columns and touching rows join, e.g. A1:B2 then A3:B4 become A1:B4. The next test
        // does the same for same rows and touching columns.
        if (last.left == a.left && last.right == a.right &&
            (last.bottom + 1 == a.top || a.bottom + 1 == last.top)) {
            last = BoundingRect(last, a);
            return;
        }
        if (last.top == a.top && last.bottom == a.bottom &&
            (last.right + 1 == a.left || a.right + 1 == last.left)) {
            last = BoundingRect(last, a);
            return;
        }
    }
    areas.push_back(a);
}

}  // namespace xlsim

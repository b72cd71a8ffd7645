// Range.Value with the data type xlRangeValueXMLSpreadsheet (11): the range's first area as the
// XML workbook text Excel hands over for it. A style per number format in use (the cells of the
// General format keep the Default style), rows and cells written only where something is stored,
// ss:Index where a row or a cell does not follow the one before, merged areas as ss:MergeAcross
// and ss:MergeDown on their first cell (cut to the range) with the cells they cover left out, and
// the built-in formats Excel knows by name written by that name.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/core/automation/excel_named_formats.h"
#include "xlsim/number_format.h"
#include "xlsim/sim_objects.h"
#include "xlsim/sim_range.h"

namespace xlsim {

namespace {

void Escape(std::u16string& out, std::u16string_view text, bool attribute) {
    for (const char16_t c : text) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += attribute ? u"&quot;" : u"\"";
                break;
            case u'\n':
                out += u"&#10;";
                break;
            case u'\r':
                out += u"&#13;";
                break;
            case u'\t':
                out += attribute ? u"&#9;" : u"\t";
                break;
            default:
                out += c;
        }
    }
}

std::u16string Ascii(const char* format, auto... args) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return gridmate::AsciiToU16(buffer);
}

// What the Data element of a cell holds: its type and its text; no type for an empty cell.
std::pair<std::u16string_view, std::u16string> DataOf(const Cell& cell) {
    const Variant& v = cell.value;
    switch (v.kind()) {
        case Variant::Kind::String:
            return {u"String", v.AsString()};
        case Variant::Kind::Bool:
            return {u"Boolean", v.AsBool() ? u"1" : u"0"};
        case Variant::Kind::Error:
            return {u"Error", ErrorText(v.AsError())};
        case Variant::Kind::Int:
        case Variant::Kind::Double:
        case Variant::Kind::Date: {
            const double d = v.AsDouble();
            gridmate::CalendarDate date;
            if (IsDateFormat(cell.numberFormat) && d >= 1 &&
                gridmate::CalendarDateOfOleDate(d, date)) {
                const gridmate::ClockTime t = gridmate::ClockTimeOfOleDate(d);
                return {u"DateTime", Ascii("%04d-%02d-%02dT%02d:%02d:%02d.000", date.year,
                                           date.month, date.day, t.hour, t.minute, t.second)};
            }
            return {u"Number", Ascii("%.15G", d)};
        }
        default:
            return {u"", u""};
    }
}

}  // namespace

std::u16string_view XmlFormatName(std::u16string_view code) {
    for (const gridmate::excel::NamedNumberFormat& f : gridmate::excel::kNamedNumberFormats) {
        if (f.code == code && f.name != f.code) {  // General is written as it is
            return f.name;
        }
    }
    return {};
}

InvokeResult RangeObj::ValueXml() const {
    const CellRect& a = First();
    if (a.CellCount() > 4'000'000) {
        return Fail(hr::kExcelError);
    }
    // A merged area cut by the range starts at its first cell inside the range; the cells it
    // covers are left out.
    std::map<std::uint64_t, CellRect> mergeStarts;
    for (const CellRect& m : sheet_->merged) {
        if (const auto part = Intersection(m, a)) {
            mergeStarts.emplace(Sheet::Key(part->top, part->left), m);
        }
    }
    // The cells written, row by row: stored cells in use and the merge starts.
    struct Written {
        std::uint64_t key;
        const Cell* cell;
    };
    std::vector<Written> written;
    sheet_->ForEachStoredCell(a, [&](std::int32_t row, std::int32_t column, const Cell& cell) {
        const std::uint64_t key = Sheet::Key(row, column);
        const bool covered = !mergeStarts.empty() && sheet_->MergedAreaAt(row, column) &&
                             mergeStarts.count(key) == 0;
        if (!covered && !cell.IsUnused()) {
            written.push_back({key, &cell});
        }
    });
    if (!mergeStarts.empty()) {
        for (const auto& [key, m] : mergeStarts) {
            written.push_back({key, nullptr});
        }
        std::stable_sort(written.begin(), written.end(),
                         [](const Written& x, const Written& y) { return x.key < y.key; });
        written.erase(
            std::unique(written.begin(), written.end(),
                        [](const Written& x, const Written& y) { return x.key == y.key; }),
            written.end());
    }

    std::u16string xml =
        u"<?xml version=\"1.0\"?>\r\n"
        u"<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n"
        u" xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
        u" xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\r\n"
        u" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n"
        u" xmlns:html=\"http://www.w3.org/TR/REC-html40\">\r\n"
        u" <Styles>\r\n"
        u"  <Style ss:ID=\"Default\" ss:Name=\"Normal\">\r\n"
        u"   <Alignment ss:Vertical=\"Bottom\"/>\r\n"
        u"   <Borders/>\r\n"
        u"   <Font ss:FontName=\"Calibri\" x:Family=\"Swiss\" ss:Size=\"11\" "
        u"ss:Color=\"#000000\"/>\r\n"
        u"   <Interior/>\r\n"
        u"   <NumberFormat/>\r\n"
        u"   <Protection/>\r\n"
        u"  </Style>\r\n";
    xml.reserve(xml.size() + 1024 + written.size() * 80);
    // Styles by format, numbered as Excel numbers them, in the order of first use.
    std::map<std::u16string_view, std::u16string> styles;
    for (const Written& w : written) {
        if (!w.cell || w.cell->numberFormat.empty() || w.cell->numberFormat == u"General") {
            continue;
        }
        auto [it, added] = styles.try_emplace(w.cell->numberFormat);
        if (added) {
            it->second = Ascii("s%d", static_cast<int>(62 + styles.size() - 1));
            xml += u"  <Style ss:ID=\"" + it->second + u"\">\r\n   <NumberFormat ss:Format=\"";
            const std::u16string_view name = XmlFormatName(w.cell->numberFormat);
            Escape(xml, name.empty() ? std::u16string_view(w.cell->numberFormat) : name, true);
            xml += u"\"/>\r\n  </Style>\r\n";
        }
    }
    xml += u" </Styles>\r\n <Worksheet ss:Name=\"";
    Escape(xml, sheet_->name, true);
    xml += u"\">\r\n  <Table ss:ExpandedColumnCount=\"" +
           Ascii("%lld", static_cast<long long>(a.ColumnCount())) + u"\" ss:ExpandedRowCount=\"" +
           Ascii("%lld", static_cast<long long>(a.RowCount())) +
           u"\" x:FullColumns=\"1\"\r\n   x:FullRows=\"1\" ss:DefaultRowHeight=\"15\">\r\n";

    std::int32_t lastRow = 0;  // of the range, from 1
    std::int32_t rowOpen = 0;
    std::int32_t nextColumn = 0;  // where a cell without ss:Index would go
    for (const Written& w : written) {
        const auto row = static_cast<std::int32_t>(w.key >> 16);
        const auto column = static_cast<std::int32_t>(w.key & 0xFFFF);
        const Cell* cell = w.cell;
        if (rowOpen != row) {
            if (rowOpen) {
                xml += u"   </Row>\r\n";
            }
            const std::int32_t index = row - a.top + 1;
            if (index == lastRow + 1) {
                xml += u"   <Row>\r\n";
            } else {
                xml += u"   <Row ss:Index=\"" + Ascii("%d", index) + u"\">\r\n";
            }
            rowOpen = row;
            lastRow = index;
            nextColumn = a.left;
        }
        xml += u"    <Cell";
        if (column != nextColumn) {
            xml += u" ss:Index=\"" + Ascii("%d", column - a.left + 1) + u"\"";
        }
        nextColumn = column + 1;
        if (const auto m = mergeStarts.find(w.key); m != mergeStarts.end()) {
            const std::int32_t across = std::min(m->second.right, a.right) - column;
            const std::int32_t down = std::min(m->second.bottom, a.bottom) - row;
            if (across > 0) {
                xml += u" ss:MergeAcross=\"" + Ascii("%d", across) + u"\"";
                nextColumn += across;
            }
            if (down > 0) {
                xml += u" ss:MergeDown=\"" + Ascii("%d", down) + u"\"";
            }
        }
        if (cell && !cell->numberFormat.empty() && cell->numberFormat != u"General") {
            xml += u" ss:StyleID=\"" + styles[cell->numberFormat] + u"\"";
        }
        if (cell && !cell->formula.empty()) {
            xml += u" ss:Formula=\"";
            Escape(xml, cell->formula, true);
            xml += u"\"";
        }
        const auto [type, text] =
            cell ? DataOf(*cell) : std::pair<std::u16string_view, std::u16string>();
        const bool comment = cell && cell->comment;
        if (type.empty() && !comment) {
            xml += u"/>\r\n";
            continue;
        }
        xml += u">";
        if (!type.empty()) {
            xml += u"<Data ss:Type=\"";
            xml += type;
            xml += u"\">";
            Escape(xml, text, false);
            xml += u"</Data>";
        }
        if (comment) {
            // A note's text is rich text of its own: Data in the HTML namespace.
            xml += u"<Comment ss:Author=\"\"><ss:Data xmlns=\"http://www.w3.org/TR/REC-html40\">";
            Escape(xml, cell->comment->Text(), false);
            xml += u"</ss:Data></Comment>";
        }
        xml += u"</Cell>\r\n";
    }
    if (rowOpen) {
        xml += u"   </Row>\r\n";
    }
    xml +=
        u"  </Table>\r\n"
        u"  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\r\n"
        u"   <ProtectObjects>False</ProtectObjects>\r\n"
        u"   <ProtectScenarios>False</ProtectScenarios>\r\n"
        u"  </WorksheetOptions>\r\n"
        u" </Worksheet>\r\n"
        u"</Workbook>\r\n";
    return Ok(Variant(std::move(xml)));
}

}  // namespace xlsim

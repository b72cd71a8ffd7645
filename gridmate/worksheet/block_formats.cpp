/*
 * Reads a block's XML spreadsheet text, checks it against the block's Value2, and works out one
 * number format per cell. Scanner turns the text into start, end and text tokens. Builder consumes
 * the tokens in order and keeps a stack of element frames to recognise the Workbook/Styles and
 * Workbook/Worksheet/Table/Row/Cell/Data paths. It records where each cell and its merge area
 * land, which style each cell names, and whether each cell's data agrees with Value2. Once the
 * scan ends, Finish resolves each style's format through its parent chain and the Default style,
 * giving -1 where the format is not certain. Any malformed, out-of-range or disagreeing input
 * makes the whole result nullopt.
 */
#include "gridmate/worksheet/block_formats.h"

#include <deque>
#include <map>
#include <utility>

#include "gridmate/core/automation/excel_named_formats.h"

namespace gridmate {

namespace {

// These limits bound work and memory on any input: text length (2^28 units, 268,435,456), open
// element depth, attributes per start tag, distinct style names, and parent links followed when
// resolving one style.
constexpr std::size_t kMaxText = std::size_t{1} << 28;  // UTF-16 units
constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxAttributes = 64;
constexpr std::size_t kMaxStyles = std::size_t{1} << 16;
constexpr int kMaxParents = 16;

// Only names in this namespace, reached through the default namespace or a root-bound ss prefix,
// are recognised; every other element becomes Element::Other.
constexpr std::u16string_view kSheetNamespace = u"urn:schemas-microsoft-com:office:spreadsheet";

// A text of letters, spaces and slashes with a letter no format code uses outside quotes is a
// name ("Fixed"), not a code ("mmm d yyyy").
bool LooksLikeName(std::u16string_view text) {
    // foreign is set by any letter outside the date and time code letters. "Fixed" has F, i and x,
    // so it is a name. "mmm d yyyy" uses only m, d, y and spaces, so it stays a code. A digit or
    // punctuation returns false at once.
    bool foreign = false;
    for (const char16_t c : text) {
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!letter && c != u' ' && c != u'/') {
            return false;
        }
        if (letter &&
            std::u16string_view(u"yYmMdDhHsSaApPeEgGbB").find(c) == std::u16string_view::npos) {
            foreign = true;
        }
    }
    return foreign;
}

// This is the XML 1.0 Char set by code point; lone surrogate halves in UTF-16 text are rejected
// separately in ReadChars.
bool IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Only ASCII letters start a name, so a tag or attribute name with any other letter reads as empty
// and fails.
bool IsNameStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':';
}

bool IsNameChar(char16_t c) {
    return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// A whole number of decimal digits from 0 to 2^31 - 1.
bool ReadCount(std::u16string_view text, std::int32_t& out) {
    // Rejects empty text and anything over ten digits. Ten digits are summed in 64 bits, so
    // "9999999999" is read whole, then refused against INT32_MAX without overflow. There is no
    // sign, and leading zeros are allowed: "007" reads as 7.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    std::int64_t n = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
        n = n * 10 + (c - u'0');
    }
    if (n > INT32_MAX) {
        return false;
    }
    out = static_cast<std::int32_t>(n);
    return true;
}

struct Attribute {
    std::u16string_view name;
    std::u16string value;
};

// A pull scanner of well-formed XML: start tags with their attributes, end tags, text.
class Scanner {
  public:
    enum class Token { Start, End, Text, Done, Error };

    explicit Scanner(std::u16string_view text) : s_(text) {}

    // A self-closing tag yields Start, then End on the next call without scanning. Once Error has
    // been returned, every later call returns Error again.
    Token Next() {
        if (pendingEnd_) {
            pendingEnd_ = false;
            return Token::End;
        }
        if (failed_) {
            return Token::Error;
        }
        const Token t = Scan();
        if (t == Token::Error) {
            failed_ = true;
        }
        return t;
    }

    // name() points into the input text. attributes() and text() are rebuilt by later tokens, so
    // they are valid only until the next Next call.
    std::u16string_view name() const { return name_; }
    const std::vector<Attribute>& attributes() const { return attributes_; }
    const std::u16string& text() const { return text_; }

  private:
    Token Scan() {
        while (true) {
            if (i_ >= s_.size()) {
                // End of input is Done only if a root was opened and every element was closed, so
                // an empty text or an unclosed root is an Error.
                return open_.empty() && rootSeen_ ? Token::Done : Token::Error;
            }
            if (s_[i_] != u'<') {
                if (!ReadText()) {
                    return Token::Error;
                }
                // Text before or after the root is dropped if it is white space; any other char
                // there fails.
                if (open_.empty()) {
                    // Outside the root only white space.
                    for (const char16_t c : text_) {
                        if (!IsSpace(c)) {
                            return Token::Error;
                        }
                    }
                    continue;
                }
                return Token::Text;
            }
            if (Starts(u"<?")) {
                // A processing instruction (the XML declaration among them): skipped.
                const std::size_t end = s_.find(u"?>", i_ + 2);
                // A processing instruction is accepted only before the root element.
                if (end == std::u16string_view::npos || !open_.empty() || rootSeen_) {
                    return Token::Error;
                }
                i_ = end + 2;
                continue;
            }
            if (Starts(u"<!--")) {
                const std::size_t end = s_.find(u"-->", i_ + 4);
                if (end == std::u16string_view::npos) {
                    return Token::Error;
                }
                i_ = end + 3;
                continue;
            }
            if (Starts(u"<!")) {
                return Token::Error;  // no document type, no CDATA
            }
            if (Starts(u"</")) {
                i_ += 2;
                const std::u16string_view name = ReadName();
                SkipSpace();
                // The end tag must name the innermost open element exactly. White space before '>'
                // is allowed, as in "</Row >".
                if (name.empty() || open_.empty() || open_.back() != name || !Eat(u'>')) {
                    return Token::Error;
                }
                name_ = name;
                open_.pop_back();
                return Token::End;
            }
            return ReadStart();
        }
    }

    Token ReadStart() {
        ++i_;
        name_ = ReadName();
        // A second root fails. open_ holds only the ancestors, so with 64 elements open the next
        // start tag fails.
        if (name_.empty() || (open_.empty() && rootSeen_) || open_.size() >= kMaxDepth) {
            return Token::Error;
        }
        attributes_.clear();
        while (true) {
            // An attribute must follow white space. In "<a b='1'c='2'>" no space comes before c,
            // so the name reads as empty and the tag fails.
            const bool spaced = SkipSpace();
            if (Eat(u'>')) {
                break;
            }
            if (Starts(u"/>")) {
                i_ += 2;
                pendingEnd_ = true;
                break;
            }
            Attribute a;
            a.name = spaced ? ReadName() : std::u16string_view();
            SkipSpace();
            if (a.name.empty() || !Eat(u'=')) {
                return Token::Error;
            }
            SkipSpace();
            if (i_ >= s_.size() || (s_[i_] != u'"' && s_[i_] != u'\'')) {
                return Token::Error;
            }
            const char16_t quote = s_[i_++];
            if (!ReadChars(quote, true, a.value) || !Eat(quote)) {
                return Token::Error;
            }
            // Duplicate names fail. Names are compared as written, so "ss:ID" and "ID" are
            // different attributes.
            for (const Attribute& b : attributes_) {
                if (b.name == a.name) {
                    return Token::Error;
                }
            }
            if (attributes_.size() >= kMaxAttributes) {
                return Token::Error;
            }
            attributes_.push_back(std::move(a));
        }
        // A self-closing element is not pushed onto open_, because its End comes from pendingEnd_
        // rather than from a matching end tag.
        rootSeen_ = true;
        if (!pendingEnd_) {
            open_.push_back(name_);
        }
        return Token::Start;
    }

    bool ReadText() {
        text_.clear();
        return ReadChars(u'<', false, text_);
    }

    // Characters up to stop (not taken), with references replaced; line ends as one "\n", and in
    // an attribute every white space character as a space.
    bool ReadChars(char16_t stop, bool attribute, std::u16string& out) {
        while (i_ < s_.size() && s_[i_] != stop) {
            const char16_t c = s_[i_];
            // A raw '<' ends text as the stop char, but inside an attribute value it is not
            // allowed and fails.
            if (c == u'<') {
                return false;
            }
            if (c == u'&') {
                if (!ReadReference(out)) {
                    return false;
                }
                continue;
            }
            ++i_;
            // CR LF and a lone CR both become one line end: "a\r\nb" reads as "a\nb", or "a b" in
            // an attribute.
            if (c == u'\r') {
                if (i_ < s_.size() && s_[i_] == u'\n') {
                    ++i_;
                }
                out += attribute ? u' ' : u'\n';
            } else if (c == u'\n' || c == u'\t') {
                out += attribute ? u' ' : c;
            } else if (c >= 0xD800 && c <= 0xDBFF) {
                if (i_ >= s_.size() || s_[i_] < 0xDC00 || s_[i_] > 0xDFFF) {
                    return false;
                }
                out += c;
                out += s_[i_++];
            } else if (!IsXmlChar(c) || (c >= 0xDC00 && c <= 0xDFFF)) {
                return false;
            } else {
                out += c;
            }
        }
        return true;
    }

    bool ReadReference(std::u16string& out) {
        const std::size_t end = s_.find(u';', i_);
        // The text between '&' and ';' may be at most 11 units. "&#x10FFFF;" fits, while a long
        // zero-padded number such as "&#x00000000041;" fails.
        if (end == std::u16string_view::npos || end - i_ > 12) {
            return false;
        }
        const std::u16string_view ref = s_.substr(i_ + 1, end - i_ - 1);
        i_ = end + 1;
        static constexpr std::pair<std::u16string_view, char16_t> kNamed[] = {
            {u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"quot", u'"'}, {u"apos", u'\''}};
        for (const auto& [name, c] : kNamed) {
            if (ref == name) {
                out += c;
                return true;
            }
        }
        if (ref.size() < 2 || ref[0] != u'#') {
            return false;
        }
        // Only a lowercase 'x' marks hex. In "&#X41;" the 'X' is not a digit, so the reference
        // fails.
        const bool hex = ref[1] == u'x';
        const std::u16string_view digits = ref.substr(hex ? 2 : 1);
        if (digits.empty()) {
            return false;
        }
        char32_t code = 0;
        for (const char16_t d : digits) {
            int v = -1;
            if (d >= u'0' && d <= u'9') {
                v = d - u'0';
            } else if (hex && d >= u'a' && d <= u'f') {
                v = d - u'a' + 10;
            } else if (hex && d >= u'A' && d <= u'F') {
                v = d - u'A' + 10;
            }
            if (v < 0) {
                return false;
            }
            code = code * (hex ? 16 : 10) + static_cast<char32_t>(v);
            // The check runs after each digit, so code never grows beyond 0x10FFFF * 16 + 15, and
            // char32_t cannot overflow.
            if (code > 0x10FFFF) {
                return false;
            }
        }
        if (!IsXmlChar(code)) {
            return false;
        }
        // A code point above the basic plane is written as a surrogate pair. For U+1F600: 0x1F600
        // - 0x10000 = 0xF600, then 0xD800 + (0xF600 >> 10) = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        return true;
    }

    // If no name starts at i_, this returns an empty view and leaves i_ where it was. Every caller
    // treats an empty name as an error.
    std::u16string_view ReadName() {
        const std::size_t start = i_;
        if (i_ < s_.size() && IsNameStart(s_[i_])) {
            ++i_;
            while (i_ < s_.size() && IsNameChar(s_[i_])) {
                ++i_;
            }
        }
        return s_.substr(start, i_ - start);
    }

    bool SkipSpace() {
        const std::size_t start = i_;
        while (i_ < s_.size() && IsSpace(s_[i_])) {
            ++i_;
        }
        return i_ > start;
    }

    // substr clamps at the end of the text, so near the end a shorter piece is compared and the
    // test fails.
    bool Starts(std::u16string_view prefix) const { return s_.substr(i_, prefix.size()) == prefix; }

    bool Eat(char16_t c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }

    // The scanner keeps views into the caller's text, so that text must outlive the scanner and
    // every name it returns.
    std::u16string_view s_;
    std::size_t i_ = 0;
    std::vector<std::u16string_view> open_;
    bool rootSeen_ = false;
    bool pendingEnd_ = false;
    bool failed_ = false;
    std::u16string_view name_;
    std::vector<Attribute> attributes_;
    std::u16string text_;
};

enum class Element {
    Workbook,
    Styles,
    Style,
    NumberFormat,
    Worksheet,
    Table,
    Row,
    Cell,
    Data,
    Other
};

// What an element is, from its parent and its name in the spreadsheet namespace.
Element ElementOf(std::optional<Element> parent, std::u16string_view local) {
    struct Rule {
        std::optional<Element> parent;
        std::u16string_view name;
        Element element;
    };
    static const Rule kRules[] = {
        {std::nullopt, u"Workbook", Element::Workbook},
        {Element::Workbook, u"Styles", Element::Styles},
        {Element::Styles, u"Style", Element::Style},
        {Element::Style, u"NumberFormat", Element::NumberFormat},
        {Element::Workbook, u"Worksheet", Element::Worksheet},
        {Element::Worksheet, u"Table", Element::Table},
        {Element::Table, u"Row", Element::Row},
        {Element::Row, u"Cell", Element::Cell},
        {Element::Cell, u"Data", Element::Data},
    };
    for (const Rule& r : kRules) {
        if (r.parent == parent && r.name == local) {
            return r.element;
        }
    }
    return Element::Other;
}

enum class DataType { None, Number, String, Boolean, Error, Unknown };

// defined is false for a name only used by a cell's StyleID. Such a style has an entry but gives
// no certain format.
struct StyleDef {
    bool defined = false;
    bool hasFormat = false;
    std::u16string format;  // as written: a name or a code
    std::u16string parent;
};

// Absent means no cell reached the position. Written marks a cell's top-left position. Covered
// marks the rest of its merge area.
enum class Place : std::uint8_t { Absent, Written, Covered };

class Builder {
  public:
    // places_ and styleOfCell_ hold one entry per Value2 item, in the same row-major order; their
    // size is computed in size_t.
    explicit Builder(const VariantArray& value2)
        : value2_(value2),
          rows_(value2.rows),
          columns_(value2.columns),
          places_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_),
                  Place::Absent),
          styleOfCell_(places_.size(), kNoStyle) {}

    std::optional<BlockFormats> Run(std::u16string_view xml) {
        if (xml.size() > kMaxText) {
            return std::nullopt;
        }
        Scanner scanner(xml);
        while (true) {
            switch (scanner.Next()) {
                case Scanner::Token::Start:
                    if (!Start(scanner.name(), scanner.attributes())) {
                        return std::nullopt;
                    }
                    break;
                case Scanner::Token::End:
                    if (!End()) {
                        return std::nullopt;
                    }
                    break;
                case Scanner::Token::Text:
                    // Text is kept only while inside a Data element, including text of elements
                    // nested in it, until that Data ends.
                    if (dataDepth_ > 0) {
                        data_ += scanner.text();
                    }
                    break;
                case Scanner::Token::Done:
                    // A well-formed text with no Table has nothing to check cells against, so it
                    // yields no result.
                    return tableSeen_ ? Finish() : std::nullopt;
                case Scanner::Token::Error:
                    return std::nullopt;
            }
        }
    }

  private:
    static constexpr std::int32_t kNoStyle = -1;    // the cell names no style
    static constexpr std::int32_t kInherited = -2;  // Default, unless rows or columns have styles

    struct Frame {
        Element element;
        bool sheetDefault;  // the default namespace is the spreadsheet's
    };

    const std::u16string* Find(const std::vector<Attribute>& attributes,
                               std::u16string_view name) const {
        for (const Attribute& a : attributes) {
            if (a.name == name) {
                return &a.value;
            }
        }
        return nullptr;
    }

    bool Start(std::u16string_view name, const std::vector<Attribute>& attributes) {
        // The default namespace is inherited from the parent frame and replaced by this element's
        // own xmlns; the root starts with none.
        bool sheetDefault = frames_.empty() ? false : frames_.back().sheetDefault;
        if (const std::u16string* ns = Find(attributes, u"xmlns")) {
            sheetDefault = *ns == kSheetNamespace;
        }
        // The ss prefix must always name the spreadsheet namespace, but it takes effect only when
        // the root binds it. A binding made deeper is accepted, yet ss names are still not
        // recognised there.
        if (const std::u16string* ns = Find(attributes, u"xmlns:ss")) {
            if (*ns != kSheetNamespace) {
                return false;
            }
            ssBound_ = ssBound_ || frames_.empty();  // the prefix counts when the root binds it
        }
        std::optional<Element> parent;
        if (!frames_.empty()) {
            parent = frames_.back().element;
        }
        std::u16string_view local;
        if (name.starts_with(u"ss:") && ssBound_) {
            local = name.substr(3);
        } else if (name.find(u':') == std::u16string_view::npos && sheetDefault) {
            local = name;
        }
        Element element = Element::Other;
        // Everything under an Other element is Other, so a known name nested inside an unknown
        // element is not picked up.
        if (!local.empty() && parent != Element::Other) {
            element = ElementOf(parent, local);
        }
        if (frames_.empty() && element != Element::Workbook) {
            return false;
        }
        // The frame is pushed before any check below, so each End pops exactly the frame its Start
        // pushed.
        frames_.push_back({element, sheetDefault});
        // Attributes are looked up only by their "ss:"-prefixed names, and only when the root
        // bound that prefix.
        auto attribute = [&](std::u16string_view n) {
            return ssBound_ ? Find(attributes, n) : nullptr;
        };
        switch (element) {
            case Element::Worksheet:
                if (worksheetSeen_) {
                    return false;  // one sheet only
                }
                worksheetSeen_ = true;
                return true;
            case Element::Style: {
                const std::u16string* id = attribute(u"ss:ID");
                // A Style without an ID fails. kMaxStyles also counts names that cells have
                // referenced.
                if (!id || styles_.size() >= kMaxStyles) {
                    return false;
                }
                StyleDef& def = Style(*id);
                // A repeat definition of the same ID fails. A cell's earlier reference only made
                // an undefined entry, so a style may be defined after the cells that use it.
                if (def.defined) {
                    return false;
                }
                def.defined = true;
                if (const std::u16string* p = attribute(u"ss:Parent")) {
                    def.parent = *p;
                }
                style_ = &def;
                return true;
            }
            case Element::NumberFormat: {
                // style_ is set here, because NumberFormat is recognised only under a Style. A
                // second NumberFormat in the same style fails.
                if (style_->hasFormat) {
                    return false;
                }
                style_->hasFormat = true;
                const std::u16string* f = attribute(u"ss:Format");
                // A NumberFormat without ss:Format counts as General.
                style_->format = f ? *f : u"General";
                return true;
            }
            case Element::Table: {
                if (tableSeen_) {
                    return false;
                }
                tableSeen_ = true;
                std::int32_t n = 0;
                const std::u16string* c = attribute(u"ss:ExpandedColumnCount");
                const std::u16string* r = attribute(u"ss:ExpandedRowCount");
                // Both counts are optional, but a count that is present must match the Value2
                // shape: ExpandedRowCount="5" against 4 rows fails.
                if ((c && (!ReadCount(*c, n) || n != columns_)) ||
                    (r && (!ReadCount(*r, n) || n != rows_))) {
                    return false;
                }
                // A table, row or column style makes the format of cells without their own style
                // uncertain, because Default may no longer apply to them.
                inheritedStyles_ = inheritedStyles_ || attribute(u"ss:StyleID");
                return true;
            }
            case Element::Row:
                return StartRow(attribute(u"ss:Index"), attribute(u"ss:Span"),
                                attribute(u"ss:StyleID"));
            case Element::Cell:
                return StartCell(attribute(u"ss:Index"), attribute(u"ss:MergeAcross"),
                                 attribute(u"ss:MergeDown"), attribute(u"ss:StyleID"));
            case Element::Data: {
                if (cellData_ != DataType::None) {
                    return false;
                }
                const std::u16string* type = attribute(u"ss:Type");
                cellData_ = !type                  ? DataType::Unknown
                            : *type == u"Number"   ? DataType::Number
                            : *type == u"DateTime" ? DataType::Number
                            : *type == u"String"   ? DataType::String
                            : *type == u"Boolean"  ? DataType::Boolean
                            : *type == u"Error"    ? DataType::Error
                                                   : DataType::Unknown;
                data_.clear();
                // A nonzero depth marks that Data is open, which lets Run collect the cell's text.
                dataDepth_ = frames_.size();
                return true;
            }
            case Element::Other:
                // Of a Column element only its style is noted; its other attributes are not read.
                if (parent == Element::Table && local == u"Column" && attribute(u"ss:StyleID")) {
                    inheritedStyles_ = true;  // a column's style fills the cells it leaves out
                }
                return true;
            default:
                return true;
        }
    }

    bool StartRow(const std::u16string* index, const std::u16string* span,
                  const std::u16string* style) {
        // Rows count from 1, and an ss:Index must move forward. After row 2, Index="2" fails,
        // while Index="5" leaves rows 3 and 4 Absent.
        std::int32_t at = row_ + 1;
        if (index && (!ReadCount(*index, at) || at <= row_)) {
            return false;
        }
        if (at > rows_) {
            return false;
        }
        rowSpan_ = 0;
        // A span of n repeats the row n more times and must stay inside the block. With 10 rows
        // and the row at 8, a span of up to 2 is allowed (rows 8 to 10).
        if (span && (!ReadCount(*span, rowSpan_) || rowSpan_ > rows_ - at)) {
            return false;
        }
        inheritedStyles_ = inheritedStyles_ || style;
        row_ = at;
        column_ = 0;
        return true;
    }

    bool StartCell(const std::u16string* index, const std::u16string* across,
                   const std::u16string* down, const std::u16string* style) {
        // A spanned row may not hold cells, because they could not be placed on the repeated rows.
        if (rowSpan_ > 0) {
            return false;  // cells of a repeated row
        }
        std::int32_t at = column_ + 1;
        if (index && (!ReadCount(*index, at) || at <= column_)) {
            return false;
        }
        std::int32_t a = 0, d = 0;
        // The merge checks are written as differences so they cannot overflow int32. With 5
        // columns and the cell at 4, MergeAcross may be 0 or 1.
        if (at > columns_ || (across && (!ReadCount(*across, a) || a > columns_ - at)) ||
            (down && (!ReadCount(*down, d) || d > rows_ - row_))) {
            return false;
        }
        // Every position of the (d+1) by (a+1) area must still be Absent, so overlapping cells or
        // merges fail.
        for (std::int32_t r = row_; r <= row_ + d; ++r) {
            for (std::int32_t c = at; c <= at + a; ++c) {
                Place& p = places_[Index(r, c)];
                if (p != Place::Absent) {
                    return false;  // written twice, or under a merged area
                }
                p = Place::Covered;
            }
        }
        places_[Index(row_, at)] = Place::Written;
        cellRow_ = row_;
        cellColumn_ = at;
        // A next cell without an Index goes after the merged area: a cell at 2 with MergeAcross 2
        // sends the next one to 5.
        column_ = at + a;
        // The data type is reset, so a Cell without Data agrees only with an empty Value2 item.
        cellData_ = DataType::None;
        styleOfCell_[Index(row_, at)] = style ? StyleId(*style) : kInherited;
        return true;
    }

    bool End() {
        // frames_ cannot be empty here, because the scanner gives End only for an element whose
        // Start was handled.
        const Element element = frames_.back().element;
        frames_.pop_back();
        switch (element) {
            case Element::Style:
                style_ = nullptr;
                return true;
            case Element::Row:
                // Skips the repeated rows: row 3 with span 2 leaves row_ at 5, so the next row
                // without an Index is 6.
                row_ += rowSpan_;
                rowSpan_ = 0;
                return true;
            case Element::Data:
                dataDepth_ = 0;
                return true;
            case Element::Cell:
                // Value2 is indexed from 0, while cellRow_ and cellColumn_ count from 1.
                return Agrees(value2_.At(cellRow_ - 1, cellColumn_ - 1));
            default:
                return true;
        }
    }

    // The cell's data in the text against its Value2.
    bool Agrees(const Variant& v) const {
        // String data must equal the text exactly after references and line ends are normalised.
        // Other types check only the kind of value, and a missing or unknown type always fails.
        switch (cellData_) {
            case DataType::None:
                return v.IsEmpty();
            case DataType::Number:
                return v.IsNumber() || v.IsDate();
            case DataType::String:
                return v.IsString() && v.AsString() == data_;
            case DataType::Boolean:
                return v.IsBool();
            case DataType::Error:
                return v.IsError();
            case DataType::Unknown:
            default:
                return false;
        }
    }

    // In out.cells, -1 means no certain format; formats holds each distinct code text once.
    std::optional<BlockFormats> Finish() {
        BlockFormats out;
        out.rows = rows_;
        out.columns = columns_;
        out.cells.assign(places_.size(), -1);
        std::map<std::u16string, std::int32_t> codes;
        std::vector<std::optional<std::int32_t>> resolved(styleNames_.size());
        // Codes are interned: the first time a code text appears it gets the next index in
        // out.formats.
        auto codeIndex = [&](std::u16string_view code) {
            auto [it, added] = codes.try_emplace(std::u16string(code),
                                                 static_cast<std::int32_t>(out.formats.size()));
            if (added) {
                out.formats.emplace_back(code);
            }
            return it->second;
        };
        // A format as written: a known name stands for its code, an unknown one for nothing
        // certain.
        auto written = [&](const StyleDef& def) -> std::int32_t {
            // A name found in excel::kNamedNumberFormats is replaced by its code. Any other text
            // that looks like a name gives -1, and the rest is taken as a code itself.
            if (const auto named = NamedFormatCode(def.format)) {
                return codeIndex(*named);
            }
            return LooksLikeName(def.format) ? -1 : codeIndex(def.format);
        };
        // Every style without a parent inherits from Default, and Default without a format is
        // General.
        auto defaultOf = [&]() -> std::int32_t {
            const auto d = styleIds_.find(u"Default");
            const StyleDef* base = d == styleIds_.end() ? nullptr : &styles_[d->second];
            return base && base->defined && base->hasFormat ? written(*base)
                                                            : codeIndex(u"General");
        };
        // The format of a style: its own, else its parent's, else the Default style's; -1 when
        // not certain.
        auto formatOf = [&](std::size_t id) -> std::int32_t {
            // The loop checks at most 17 styles along the chain, so a cycle such as A to B to A
            // ends as -1.
            for (int hops = 0; hops <= kMaxParents; ++hops) {
                const StyleDef& def = styles_[id];
                if (!def.defined) {
                    return -1;  // a style the text does not define
                }
                if (def.hasFormat) {
                    return written(def);
                }
                if (def.parent.empty()) {
                    return defaultOf();
                }
                const auto p = styleIds_.find(def.parent);
                // A parent name that no cell used and no Style defined is not in styleIds_, so its
                // format is uncertain.
                if (p == styleIds_.end()) {
                    return -1;
                }
                id = p->second;
            }
            return -1;
        };
        // Once any table, row or column style was seen, Absent cells and cells without a StyleID
        // get -1.
        const std::int32_t defaultFormat = inheritedStyles_ ? -1 : defaultOf();
        for (std::size_t i = 0; i < places_.size(); ++i) {
            switch (places_[i]) {
                case Place::Absent:
                    // A position no cell covers must be empty in Value2; otherwise the text leaves
                    // out data and the whole result fails.
                    if (!value2_.items[i].IsEmpty()) {
                        return std::nullopt;  // a value the text leaves out
                    }
                    out.cells[i] = defaultFormat;
                    break;
                case Place::Written: {
                    const std::int32_t s = styleOfCell_[i];
                    if (s == kInherited) {
                        out.cells[i] = defaultFormat;
                    } else {
                        // resolved caches each style's format, so each parent chain is walked once
                        // however many cells use the style.
                        auto& r = resolved[static_cast<std::size_t>(s)];
                        if (!r) {
                            r = formatOf(static_cast<std::size_t>(s));
                        }
                        out.cells[i] = *r;
                    }
                    break;
                }
                // Covered positions keep the -1 they were given at assign.
                case Place::Covered:
                default:
                    break;
            }
        }
        return out;
    }

    // Turns a 1-based row and column into a row-major index: with 3 columns, row 2, column 1 gives
    // 3.
    std::size_t Index(std::int32_t row, std::int32_t column) const {
        return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
               static_cast<std::size_t>(column - 1);
    }

    // Interns a style name. A new name gets the next id and an undefined StyleDef, so a cell can
    // name a style before it is defined.
    std::int32_t StyleId(const std::u16string& name) {
        auto [it, added] = styleIds_.try_emplace(name, styleNames_.size());
        if (added) {
            styleNames_.push_back(name);
            styles_.emplace_back();
        }
        return static_cast<std::int32_t>(it->second);
    }

    StyleDef& Style(const std::u16string& name) {
        return styles_[static_cast<std::size_t>(StyleId(name))];
    }

    const VariantArray& value2_;
    std::int32_t rows_;
    std::int32_t columns_;
    std::vector<Place> places_;
    std::vector<std::int32_t> styleOfCell_;
    std::vector<Frame> frames_;
    bool ssBound_ = false;
    bool worksheetSeen_ = false;
    bool tableSeen_ = false;
    bool inheritedStyles_ = false;
    std::map<std::u16string, std::size_t> styleIds_;
    std::vector<std::u16string> styleNames_;
    std::deque<StyleDef> styles_;  // stays in place as styles are added
    // Points to the Style element being read, and is null outside one.
    StyleDef* style_ = nullptr;
    std::int32_t row_ = 0;
    std::int32_t rowSpan_ = 0;
    std::int32_t column_ = 0;
    std::int32_t cellRow_ = 0;
    std::int32_t cellColumn_ = 0;
    DataType cellData_ = DataType::None;
    std::size_t dataDepth_ = 0;
    std::u16string data_;
};

}  // namespace

// row and column count from 0. Returns null when out of range or when the cell has no certain
// format.
const std::u16string* BlockFormats::At(std::int32_t row, std::int32_t column) const {
    if (row < 0 || column < 0 || row >= rows || column >= columns) {
        return nullptr;
    }
    const std::int32_t f = cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                                 static_cast<std::size_t>(column)];
    return f < 0 ? nullptr : &formats[static_cast<std::size_t>(f)];
}

std::optional<BlockFormats> ReadBlockFormats(std::u16string_view xml, const VariantArray& value2) {
    // Value2 must be non-empty, and its items must match rows times columns, because Builder
    // indexes items by the same row-major positions.
    if (value2.rows <= 0 || value2.columns <= 0 ||
        value2.items.size() !=
            static_cast<std::size_t>(value2.rows) * static_cast<std::size_t>(value2.columns)) {
        return std::nullopt;
    }
    return Builder(value2).Run(xml);
}

// A linear search with an exact, case-sensitive match against the named formats.
std::optional<std::u16string_view> NamedFormatCode(std::u16string_view name) {
    for (const excel::NamedNumberFormat& f : excel::kNamedNumberFormats) {
        if (f.name == name) {
            return f.code;
        }
    }
    return std::nullopt;
}

}  // namespace gridmate

/*
 * Adapts the portable FormulaLexer to Scintilla's ILexer5 interface. Lex wraps the editor's
 * IDocument in a DocumentAdapter and hands it to lexer_, which writes styles and fold levels in
 * the same pass. The adapter only casts positions between size_t and Sci_Position. Keyword list 0
 * is copied into keywords_ and passed on to the lexer, and properties are kept as strings in
 * properties_. The style queries all look up kStyles by style number and answer an empty string
 * for a number the table lacks.
 */
#include "shared/win/formula_ilexer.h"

#include <string_view>

namespace gridmate::win {

namespace {

// Scintilla's document as the portable lexer reads and writes it.
class DocumentAdapter final : public ILexerDocument {
  public:
    // Holds only a reference, so the adapter lives on Lex's stack and must not outlive the
    // document Scintilla passed in.
    explicit DocumentAdapter(Scintilla::IDocument& document) : document_(document) {}

    std::size_t Length() const override { return static_cast<std::size_t>(document_.Length()); }
    void GetCharRange(char* buffer, std::size_t position, std::size_t length) const override {
        document_.GetCharRange(buffer, static_cast<Sci_Position>(position),
                               static_cast<Sci_Position>(length));
    }
    std::size_t LineFromPosition(std::size_t position) const override {
        return static_cast<std::size_t>(
            document_.LineFromPosition(static_cast<Sci_Position>(position)));
    }
    std::size_t LineStart(std::size_t line) const override {
        return static_cast<std::size_t>(document_.LineStart(static_cast<Sci_Position>(line)));
    }
    void StartStyling(std::size_t position) override {
        document_.StartStyling(static_cast<Sci_Position>(position));
    }
    void SetStyles(std::size_t length, const char* styles) override {
        document_.SetStyles(static_cast<Sci_Position>(length), styles);
    }
    void SetLevel(std::size_t line, int level) override {
        document_.SetLevel(static_cast<Sci_Position>(line), level);
    }

  private:
    Scintilla::IDocument& document_;
};

struct StyleName {
    int style;
    const char* name;
    const char* tags;
    const char* description;
};

// FindStyle matches on the style field rather than the row's position, so the order of rows does
// not matter, but a style with no row gets empty names.
constexpr StyleName kStyles[] = {
    {FormulaStyle::kDefault, "default", "default", "Blanks and other text"},
    {FormulaStyle::kError, "error", "literal error", "Error literals such as #N/A"},
    {FormulaStyle::kFunction, "function", "keyword", "Worksheet functions"},
    {FormulaStyle::kString, "string", "literal string", "Texts in double quotes"},
    {FormulaStyle::kLogical, "logical", "literal", "TRUE and FALSE"},
    {FormulaStyle::kOperator, "operator", "operator", "Operators, brackets and separators"},
    {FormulaStyle::kName, "name", "identifier", "Defined names and unknown functions"},
    {FormulaStyle::kReference, "reference", "identifier reference", "Cell references"},
    {FormulaStyle::kNumber, "number", "literal numeric", "Numbers"},
};

// Linear search over the rows, giving nullptr for a number no row has; each caller turns that into
// an empty string.
const StyleName* FindStyle(int style) {
    for (const StyleName& entry : kStyles) {
        if (entry.style == style) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

int SCI_METHOD FormulaILexer::PropertyType(const char*) {
    return 0;
}  // boolean

const char* SCI_METHOD FormulaILexer::DescribeProperty(const char* name) {
    return std::string_view(name) == "fold" ? "Fold calls, subexpressions and arrays" : "";
}

// Returns -1 when the key already holds this value and 0 otherwise. In Scintilla's convention a
// non-negative result asks the editor to restyle from that position, so a real change restyles
// from the start and a repeat skips restyling.
Sci_Position SCI_METHOD FormulaILexer::PropertySet(const char* key, const char* value) {
    auto it = properties_.find(key);
    if (it != properties_.end() && it->second == value) {
        return -1;
    }
    // operator[] inserts the key on first use, and the value is copied into a std::string so it
    // outlives the caller's buffer.
    properties_[key] = value;
    return 0;
}

const char* SCI_METHOD FormulaILexer::PropertyGet(const char* key) {
    const auto it = properties_.find(key);
    // The pointer points into the map's string, so a later PropertySet for the same key can
    // invalidate it.
    return it == properties_.end() ? "" : it->second.c_str();
}

Sci_Position SCI_METHOD FormulaILexer::WordListSet(int set, const char* list) {
    // Only word list 0 exists; another set number, a null list or the same text again gives -1, so
    // the editor does not restyle.
    if (set != 0 || list == nullptr || keywords_ == list) {
        return -1;
    }
    // Kept so that a later call with identical text can be recognised above.
    keywords_ = list;
    lexer_.SetKeywords(keywords_);
    return 0;
}

// Start, length and initial style are unused: lexer_ is given only the document, never a range.
void SCI_METHOD FormulaILexer::Lex(Sci_PositionU, Sci_Position, int,
                                   Scintilla::IDocument* document) {
    if (document != nullptr) {
        DocumentAdapter adapter(*document);
        lexer_.Lex(adapter);
    }
}

// Reports kNumber + 1 styles; the name, tag and description queries answer empty for any number in
// that range that kStyles has no row for.
int SCI_METHOD FormulaILexer::NamedStyles() {
    return FormulaStyle::kNumber + 1;
}

const char* SCI_METHOD FormulaILexer::NameOfStyle(int style) {
    const StyleName* entry = FindStyle(style);
    return entry != nullptr ? entry->name : "";
}

const char* SCI_METHOD FormulaILexer::TagsOfStyle(int style) {
    const StyleName* entry = FindStyle(style);
    return entry != nullptr ? entry->tags : "";
}

const char* SCI_METHOD FormulaILexer::DescriptionOfStyle(int style) {
    const StyleName* entry = FindStyle(style);
    return entry != nullptr ? entry->description : "";
}

}  // namespace gridmate::win

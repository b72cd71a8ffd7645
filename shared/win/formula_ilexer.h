// The formula lexer as the editing component sees it: a Scintilla ILexer5, set with SCI_SETILEXER.
#pragma once

#include <ILexer.h>

#include <map>
#include <string>

#include "shared/formula_lexer.h"

namespace gridmate::win {

// Scintilla's lexer interfaces end their objects' lives through Release, not through a virtual
// destructor; nothing deletes this class through a base pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Owned by the editor once set: the editor calls Release when it is done with it. Keyword set 0
// (SCI_SETKEYWORDS) names the functions; the "fold" property (SCI_SETPROPERTY, SCI_GETPROPERTY)
// is kept here as any lexer keeps its properties.
class FormulaILexer final : public Scintilla::ILexer5 {
  public:
    static Scintilla::ILexer5* Create() { return new FormulaILexer(); }

    int SCI_METHOD Version() const override { return Scintilla::lvRelease5; }
    void SCI_METHOD Release() override { delete this; }
    const char* SCI_METHOD PropertyNames() override { return "fold"; }
    int SCI_METHOD PropertyType(const char* name) override;
    const char* SCI_METHOD DescribeProperty(const char* name) override;
    Sci_Position SCI_METHOD PropertySet(const char* key, const char* value) override;
    const char* SCI_METHOD DescribeWordListSets() override { return "Worksheet functions"; }
    Sci_Position SCI_METHOD WordListSet(int set, const char* list) override;
    void SCI_METHOD Lex(Sci_PositionU start, Sci_Position length, int initStyle,
                        Scintilla::IDocument* document) override;
    // Lex sets the fold levels with the styles: both come from one pass over the text.
    void SCI_METHOD Fold(Sci_PositionU, Sci_Position, int, Scintilla::IDocument*) override {}
    void* SCI_METHOD PrivateCall(int, void*) override { return nullptr; }
    int SCI_METHOD LineEndTypesSupported() override { return 0; }
    int SCI_METHOD AllocateSubStyles(int, int) override { return -1; }
    int SCI_METHOD SubStylesStart(int) override { return -1; }
    int SCI_METHOD SubStylesLength(int) override { return 0; }
    int SCI_METHOD StyleFromSubStyle(int subStyle) override { return subStyle; }
    int SCI_METHOD PrimaryStyleFromStyle(int style) override { return style; }
    void SCI_METHOD FreeSubStyles() override {}
    void SCI_METHOD SetIdentifiers(int, const char*) override {}
    int SCI_METHOD DistanceToSecondaryStyles() override { return 0; }
    const char* SCI_METHOD GetSubStyleBases() override { return ""; }
    int SCI_METHOD NamedStyles() override;
    const char* SCI_METHOD NameOfStyle(int style) override;
    const char* SCI_METHOD TagsOfStyle(int style) override;
    const char* SCI_METHOD DescriptionOfStyle(int style) override;
    const char* SCI_METHOD GetName() override { return "gridmate-formula"; }
    // The number the editor's lexer for formulas has always had.
    int SCI_METHOD GetIdentifier() override { return 120; }
    const char* SCI_METHOD PropertyGet(const char* key) override;

  private:
    FormulaILexer() = default;
    ~FormulaILexer() = default;

    FormulaLexer lexer_;
    std::string keywords_;
    std::map<std::string, std::string, std::less<>> properties_;
};

#pragma GCC diagnostic pop

}  // namespace gridmate::win

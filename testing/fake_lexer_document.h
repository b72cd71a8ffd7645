#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "shared/formula_lexer.h"

namespace gridmate::testing {

// An editor document in memory for the formula lexer: lines end as in the editor (CR LF, CR or
// LF), and it records every style and fold level written, and any write outside the text.
class FakeLexerDocument : public ILexerDocument {
  public:
    explicit FakeLexerDocument(std::string_view text)
        : text_(text), styles_(text.size(), kUnstyled) {
        lineStarts_.push_back(0);
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') {
                continue;  // the line ends after the LF
            }
            if (text_[i] == '\r' || text_[i] == '\n') {
                lineStarts_.push_back(i + 1);
            }
        }
        levels_.assign(lineStarts_.size(), kNoLevel);
    }

    static constexpr int kUnstyled = -1;
    static constexpr int kNoLevel = -1;

    std::size_t Length() const override { return text_.size(); }
    void GetCharRange(char* buffer, std::size_t position, std::size_t length) const override {
        if (position > text_.size() || length > text_.size() - position) {
            outOfRange_ = true;
            return;
        }
        std::memcpy(buffer, text_.data() + position, length);
    }
    std::size_t LineFromPosition(std::size_t position) const override {
        std::size_t line = 0;
        while (line + 1 < lineStarts_.size() && lineStarts_[line + 1] <= position) {
            ++line;
        }
        return line;
    }
    std::size_t LineStart(std::size_t line) const override {
        if (line >= lineStarts_.size()) {
            outOfRange_ = true;
            return text_.size();
        }
        return lineStarts_[line];
    }
    void StartStyling(std::size_t position) override { styleAt_ = position; }
    void SetStyles(std::size_t length, const char* styles) override {
        for (std::size_t i = 0; i < length; ++i, ++styleAt_) {
            if (styleAt_ >= styles_.size()) {
                outOfRange_ = true;
                return;
            }
            styles_[styleAt_] = static_cast<unsigned char>(styles[i]);
        }
    }
    void SetLevel(std::size_t line, int level) override {
        if (line >= levels_.size()) {
            outOfRange_ = true;
            return;
        }
        levels_[line] = level;
    }

    const std::string& Text() const { return text_; }
    // One style per byte, kUnstyled where none was written.
    const std::vector<int>& StylesWritten() const { return styles_; }
    // One level per line, kNoLevel where none was written.
    const std::vector<int>& Levels() const { return levels_; }
    std::size_t LineCount() const { return lineStarts_.size(); }
    bool WroteOutOfRange() const { return outOfRange_; }

    // The depth part of a line's level (the level without the base and the flags).
    int Depth(std::size_t line) const {
        return (levels_[line] & FoldLevel::kNumberMask) - FoldLevel::kBase;
    }
    bool IsHeader(std::size_t line) const { return (levels_[line] & FoldLevel::kHeaderFlag) != 0; }

  private:
    std::string text_;
    std::vector<int> styles_;
    std::vector<std::size_t> lineStarts_;
    std::vector<int> levels_;
    std::size_t styleAt_ = 0;
    mutable bool outOfRange_ = false;
};

}  // namespace gridmate::testing

/*
 * Reads ribbon customUI markup into a flat list of elements in document order, where each element
 * holds the index of its enclosing element, and answers lookups over that list. Parse is a small
 * scanner, not a full XML parser: it reads tag names and quoted attributes, skips text between
 * tags, and treats any closing tag as ending the innermost open element without checking its name.
 * The lookup methods all scan the list from the start and return the first match.
 */
#include "xlsim/win/ribbon_document.h"

#include <algorithm>

namespace xlsim::host {

namespace {

bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Anything that is not whitespace or markup punctuation may appear in a name, so a prefixed name
// such as xmlns:x is read whole.
bool IsNameChar(wchar_t c) {
    return !IsSpace(c) && c != L'=' && c != L'>' && c != L'/' && c != L'"' && c != L'\'' &&
           c != L'<';
}

// Callback attributes are the ones named on... or get..., and the root's loadImage.
bool IsCallbackAttribute(std::wstring_view name) {
    // The length checks keep a bare "on" or "get" as a plain attribute; "onAction" and "getLabel"
    // are callbacks.
    return (name.size() > 2 && name.starts_with(L"on")) ||
           (name.size() > 3 && name.starts_with(L"get")) || name == L"loadImage";
}

std::wstring Unescape(std::wstring_view text) {
    // Only the five predefined entities are decoded; numeric references and other entities stay as
    // written.
    static constexpr std::pair<std::wstring_view, wchar_t> kEntities[] = {
        {L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}};
    std::wstring out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : kEntities) {
            if (text.substr(i).starts_with(entity)) {
                out += c;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

std::wstring RibbonElement::Attribute(std::wstring_view name) const {
    // The first attribute with the name wins; an attribute with an empty value cannot be told
    // apart from a missing one.
    for (const auto& [attribute, value] : attributes) {
        if (attribute == name) {
            return value;
        }
    }
    return {};
}

std::optional<std::wstring> RibbonElement::Callback(std::wstring_view attribute) const {
    for (const auto& [name, callback] : callbacks) {
        if (name == attribute) {
            return callback;
        }
    }
    return std::nullopt;
}

bool RibbonDocument::Parse(std::wstring_view text) {
    elements_.clear();
    if (!text.empty() && text.front() == L'\xFEFF') {
        text.remove_prefix(1);
    }
    std::size_t i = 0;
    std::vector<int> open;  // the elements whose closing tag is still to come
    // Text outside tags is skipped by jumping to the next '<'.
    while ((i = text.find(L'<', i)) != std::wstring_view::npos) {
        ++i;
        if (i >= text.size()) {
            return false;
        }
        // Declarations, comments and closing tags carry nothing for the host.
        if (text[i] == L'?' || text[i] == L'!' || text[i] == L'/') {
            const std::size_t end = text.find(L'>', i);
            if (end == std::wstring_view::npos) {
                return false;
            }
            if (text[i] == L'/' && !open.empty()) {
                open.pop_back();
            }
            i = end + 1;
            continue;
        }
        RibbonElement element;
        element.parent = open.empty() ? -1 : open.back();
        bool selfClosing = false;
        // The tag name runs up to the first whitespace or markup character.
        while (i < text.size() && IsNameChar(text[i])) {
            element.tag += text[i++];
        }
        if (element.tag.empty()) {
            return false;
        }
        // Each pass reads one name="value" pair, until '>' or '/' ends the tag.
        for (;;) {
            while (i < text.size() && IsSpace(text[i])) {
                ++i;
            }
            if (i >= text.size()) {
                return false;
            }
            if (text[i] == L'>' || text[i] == L'/') {
                // Anything between a '/' and the next '>' is skipped, so <button/> and <button / >
                // both close the element.
                selfClosing = text[i] == L'/';
                const std::size_t end = text.find(L'>', i);
                if (end == std::wstring_view::npos) {
                    return false;
                }
                i = end + 1;
                break;
            }
            std::wstring name;
            while (i < text.size() && IsNameChar(text[i])) {
                name += text[i++];
            }
            while (i < text.size() && IsSpace(text[i])) {
                ++i;
            }
            // A name must be followed, after optional spaces, by '=' and at least one more
            // character.
            if (name.empty() || i + 1 >= text.size() || text[i] != L'=') {
                return false;
            }
            ++i;
            while (i < text.size() && IsSpace(text[i])) {
                ++i;
            }
            if (i >= text.size() || (text[i] != L'"' && text[i] != L'\'')) {
                return false;
            }
            const wchar_t quote = text[i++];
            const std::size_t close = text.find(quote, i);
            if (close == std::wstring_view::npos) {
                return false;
            }
            // Quotes of the other kind may appear inside the value. Entities are decoded only
            // after the closing quote is found, so &quot; cannot end the value early.
            std::wstring value = Unescape(text.substr(i, close - i));
            i = close + 1;
            // The id is kept out of both lists, so Attribute(L"id") is always empty.
            if (name == L"id") {
                element.id = std::move(value);
            } else if (IsCallbackAttribute(name)) {
                element.callbacks.emplace_back(std::move(name), std::move(value));
            } else {
                element.attributes.emplace_back(std::move(name), std::move(value));
            }
        }
        elements_.push_back(std::move(element));
        // Only elements left open become parents of what follows; a self-closing element gets no
        // children.
        if (!selfClosing) {
            open.push_back(static_cast<int>(elements_.size()) - 1);
        }
    }
    // A document whose first element is not customUI, or that has no elements, is refused even
    // though elements_ keeps what was read.
    return !elements_.empty() && elements_.front().tag == L"customUI";
}

const RibbonElement* RibbonDocument::Find(std::wstring_view id) const {
    for (const RibbonElement& element : elements_) {
        // Elements without an id are skipped, so Find(L"") returns null.
        if (!element.id.empty() && element.id == id) {
            return &element;
        }
    }
    return nullptr;
}

// Passing -1 gives the top-level elements.
std::vector<int> RibbonDocument::Children(int index) const {
    std::vector<int> children;
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        if (elements_[i].parent == index) {
            children.push_back(static_cast<int>(i));
        }
    }
    return children;
}

std::wstring RibbonDocument::OnLoad() const {
    if (elements_.empty()) {
        return {};
    }
    return elements_.front().Callback(L"onLoad").value_or(std::wstring());
}

std::vector<std::wstring> RibbonDocument::CallbackNames() const {
    std::vector<std::wstring> names;
    for (const RibbonElement& element : elements_) {
        for (const auto& [attribute, callback] : element.callbacks) {
            // A name used by several attributes or elements is listed once, at its first use.
            if (std::find(names.begin(), names.end(), callback) == names.end()) {
                names.push_back(callback);
            }
        }
    }
    return names;
}

}  // namespace xlsim::host

#include "gridmate/text/char_classes.h"

namespace gridmate {

const CharTables& CharClasses::Tables() {
    // Built once and kept until the process ends; the locale is read when text is first classified.
    static const CharTables* tables = [] {
        auto* t = new CharTables();
        for (std::size_t i = 0; i < t->upper.size(); ++i) {
            t->upper[i] = t->lower[i] = static_cast<char16_t>(i);
        }
        ReadLocaleCharTables(*t);
        return t;
    }();
    return *tables;
}

}  // namespace gridmate

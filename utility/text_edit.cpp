/*
 * Byte-wise helpers for UTF-8 text: trimming, ASCII upper-casing, replacement and field
 * extraction. Each returns a new string except toUpper, which edits its argument in place;
 * toUpperCopy applies it to a copy.
 */
#include "utility/qutility.h"

namespace utility {

namespace {

// Only bytes 0x07 to 0x0D and the space count; any other byte, including multibyte UTF-8 spaces,
// is kept.
bool isTrimmed(char c) { return (c >= 0x07 && c <= 0x0D) || c == ' '; }

}  // namespace

std::string QUTILITY::trimText(const std::string& text) const {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isTrimmed(text[begin])) ++begin;
    while (end > begin && isTrimmed(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string& QUTILITY::toUpper(std::string& text) const {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string QUTILITY::toUpperCopy(const std::string& text) const {
    std::string copy = text;
    return toUpper(copy);
}

std::string QUTILITY::replaceAll(const std::string& text, const std::string& search,
                                 const std::string& replacement) const {
    if (search.empty()) return text;
    std::string out = text;
    std::size_t pos = 0;
    while ((pos = out.find(search, pos)) != std::string::npos) {
        out.replace(pos, search.size(), replacement);
        // Moves past the inserted text, so replacing "a" by "aa" in "aa" gives "aaaa" and does not
        // loop.
        pos += replacement.size();
    }
    return out;
}

std::string QUTILITY::getFields(const std::string& text, const std::string& delimiters,
                                std::size_t n) const {
    if (n == 0) return "error_getFields()";
    std::size_t field = 1;
    std::size_t start = 0;
    // The extra pass at i == size closes the last field, and adjacent delimiters make empty
    // fields: field 3 of "a,,b" at "," is "b".
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || delimiters.find(text[i]) != std::string::npos) {
            if (field == n) return text.substr(start, i - start);
            ++field;
            start = i + 1;
        }
    }
    return "error_getFields()";
}

}  // namespace utility

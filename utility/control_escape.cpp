/*
 * Copies text byte by byte, writing C0 controls, DEL and UTF-8 C1 pairs as lowercase \xNN, and
 * doubling backslashes when asked.
 */
#include "utility/control_escape.h"

#include <cstring>

namespace utility {

std::string escapeControls(const std::string& text, Backslash backslash, const char* keep) {
    std::string out;
    out.reserve(text.size());
    const auto hex = [&out](unsigned char c) {
        static const char digits[] = "0123456789abcdef";
        out += "\\x";
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A zero byte is always escaped, since strchr would find it as the terminator of any keep.
        if ((c < 0x20 || c == 0x7f) && !(c != 0 && std::strchr(keep, c))) {
            hex(c);
        } else if (c == '\\' && backslash == Backslash::Doubled) {
            out += "\\\\";
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            hex(c);
            hex(static_cast<unsigned char>(text[++i]));
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace utility

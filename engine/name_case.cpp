/*
 * Upper-cases the letters of a UTF-8 name the way a case-blind target would compare them, one
 * decoded character at a time. CaseFolded walks the bytes, decodes only valid one- and two-byte
 * sequences, maps each code point through upper and re-encodes it with append; every other byte is
 * copied unchanged, so the output has the same length in bytes for these inputs.
 */
#include "engine/name_case.h"

namespace engine {

namespace {

// Each branch shifts a lower-case range onto its upper-case range; for example 0x61 becomes 0x41
// and 0xE9 becomes 0xC9, while 0xF7 is left as it is.
char32_t upper(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Pairs of upper and lower case sit side by side; where the pairing flips is listed.
        const bool lowerIsOdd = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        const bool lowerIsEven = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // These code points have no single partner in the block and are returned unchanged before
        // the parity rules below.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (lowerIsOdd && (c & 1)) return c - 1;
        if (lowerIsEven && !(c & 1)) return c - 1;
        return c;
    }
    if (c == 0x3C2) return 0x3A3;
    if ((c >= 0x3B1 && c <= 0x3CB)) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    // A range whose upper-case partners lie 0x50 lower: 0x451 becomes 0x401.
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

// Encodes one code point as UTF-8 in one, two or three bytes.
void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string CaseFolded(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char lead = static_cast<unsigned char>(name[i]);
        // Only one- and two-byte sequences hold letters this folds (all below U+0800).
        if (lead < 0x80) {
            append(out, upper(lead));
            ++i;
        } else if ((lead & 0xE0) == 0xC0 && i + 1 < name.size() &&
                   (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80 && lead >= 0xC2) {
            append(out, upper(static_cast<char32_t>(((lead & 0x1F) << 6) | (name[i + 1] & 0x3F))));
            i += 2;
        } else {
            // Invalid bytes and every byte of three- and four-byte sequences land here and are
            // copied one by one.
            out += name[i];
            ++i;
        }
    }
    return out;
}

}  // namespace engine

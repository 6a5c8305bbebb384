#pragma once

#include <string>

namespace utility {

// Whether a backslash of the text is doubled (so every escape can be told from a name that
// happens to hold "\x0a") or left as it is (for text whose names are escaped already).
enum class Backslash { Doubled, Kept };

// The text with its control characters written as \xNN: C0 (below 0x20), DEL and the C1 range
// U+0080 to U+009F in UTF-8 (a lone CSI among them, which some terminals obey). A name so
// escaped can never break a line, start a line of its own, move a terminal's cursor or change
// its colours. The characters in `keep` (line feed and tab, say) stay as they are.
std::string escapeControls(const std::string& text, Backslash backslash = Backslash::Doubled, const char* keep = "");

}  // namespace utility

#pragma once

#include <string>

namespace cli {

// The text with its control characters (C0, DEL and the C1 range in UTF-8) written as \xNN
// (a backslash itself as \\), so a file or job name can never move the cursor, change
// colours or otherwise drive the terminal, and never breaks a line or a tab-separated listing.
std::string escapeControls(const std::string& text);

}  // namespace cli

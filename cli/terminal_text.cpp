/*
 * Forwards to the shared utility escaper, so command-line output uses the same escaping.
 */
#include "cli/terminal_text.h"

#include "utility/control_escape.h"

namespace cli {

std::string escapeControls(const std::string& text) { return utility::escapeControls(text); }

}  // namespace cli

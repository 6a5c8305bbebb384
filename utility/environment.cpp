/*
 * Replaces each %NAME% with the environment variable's value, left to right; an unmatched '%' ends
 * the search and the rest is copied unchanged.
 */
#include "platform/special_folders.h"
#include "utility/qutility.h"

namespace utility {

std::string QUTILITY::expandEnvironment(const std::string& text) const {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('%', pos);
        if (open == std::string::npos) break;
        const std::size_t close = text.find('%', open + 1);
        if (close == std::string::npos) break;
        std::string value;
        const std::string name = text.substr(open + 1, close - open - 1);
        if (!name.empty() && platform::environmentValue(name, value)) {
            out.append(text, pos, open - pos);
            out += value;
            pos = close + 1;
        } else {
            // Not a variable: keep the first '%' and look again from the second.
            out.append(text, pos, close - pos);
            // In "50% off %HOME%", the name " off " is not found, so "50% off " is copied and the
            // search restarts at the '%' before HOME.
            pos = close;
        }
    }
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace utility

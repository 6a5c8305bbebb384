/*
 * Turns typed folder, exclusion and target-structure texts into the forms that are stored. Each
 * stored* function trims its input through the shared QUTILITY and returns false on rejection,
 * leaving stored unchanged. The folder and exclusion rules also expand a leading home marker and
 * require an absolute path. nextTargetStructure switches the editor text between the source's full
 * path and its folder name.
 */
#include "dialogs/location_forms.h"

#include "platform/path_separator.h"
#include "utility/qutility.h"

namespace dialogs {

namespace {

using platform::kPathSeparator;
const std::string kSeparator(1, kPathSeparator);

// Only "~" alone or "~/..." is expanded. With home "/home/a", "~/docs" gives "/home/a/docs", while
// "~x" stays as typed.
std::string expandHome(const std::string& text, const std::string& home) {
    if (text == "~") return home;
    if (text.size() >= 2 && text[0] == '~' && text[1] == kPathSeparator) return home + text.substr(1);
    return text;
}

std::string withoutTrailing(std::string text) {
    // Removes a single trailing separator but never turns "/" into an empty string; "a//" becomes
    // "a/".
    if (text.size() > 1 && text.back() == kPathSeparator) text.pop_back();
    return text;
}

}  // namespace

bool storedFolder(const std::string& typed, const std::string& home, std::string& stored) {
    const utility::QUTILITY& u = utility::sharedUtility();
    const std::string path = expandHome(u.trimText(typed), home);
    // Empty and relative input fail here before stored is written.
    if (path.empty() || path.front() != kPathSeparator) return false;
    stored = u.ensureTrailingSeparator(path);
    return true;
}

bool storedExclusionValue(const std::string& typed, const std::string& home, std::string& stored) {
    const std::string path = expandHome(utility::sharedUtility().trimText(typed), home);
    if (path.empty() || path.front() != kPathSeparator) return false;
    stored = path;
    return true;
}

bool storedTargetStructure(const std::string& typed, std::string& stored) {
    const utility::QUTILITY& u = utility::sharedUtility();
    std::string text = u.trimText(typed);
    std::size_t first = text.find_first_not_of(kPathSeparator);
    text = first == std::string::npos ? std::string() : text.substr(first);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(kPathSeparator, start);
        if (end == std::string::npos) end = text.size();
        // A component fails only when it is exactly "..". Texts such as "a.." or "..b" pass, and
        // the empty components in "a//b" pass too.
        if (text.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    stored = text.empty() ? text : u.ensureTrailingSeparator(text);
    return true;
}

std::string shownTargetStructure(const std::string& stored) {
    return utility::sharedUtility().removeSuffix(stored, kSeparator);
}

std::string nextTargetStructure(const std::string& source, const std::string& current) {
    const utility::QUTILITY& u = utility::sharedUtility();
    const std::string trimmedSource = u.trimText(source);
    std::string full = withoutTrailing(trimmedSource);
    std::size_t first = full.find_first_not_of(kPathSeparator);
    full = first == std::string::npos ? std::string() : full.substr(first);
    std::string shown = withoutTrailing(u.trimText(current));
    first = shown.find_first_not_of(kPathSeparator);
    shown = first == std::string::npos ? std::string() : shown.substr(first);
    // Example: source "/data/pics/" with an empty current text offers "data/pics". A second press,
    // with current now "data/pics", offers folderName of the source.
    if (shown != full) return full;
    return u.folderName(trimmedSource);
}

}  // namespace dialogs

#pragma once

#include <string>

namespace dialogs {

// How the location and exclusion editors turn what the user typed into what is stored. Texts
// are UTF-8; the home folder is passed in so the rules are tested without touching HOME.

// A folder typed for SOURCE or TARGET: trimmed, "~" or "~/..." expanded to the home folder,
// with one trailing "/". Empty (false) when the result would be empty or not a full path: a
// relative path would depend on the folder the program happened to be started from.
bool storedFolder(const std::string& typed, const std::string& home, std::string& stored);

// An exclusion's value: trimmed and "~" expanded as above, otherwise as typed (no trailing
// "/" added). False when empty or not a full path.
bool storedExclusionValue(const std::string& typed, const std::string& home, std::string& stored);

// The target structure: trimmed, every leading "/" removed, one trailing "/" unless empty.
// ":" is an ordinary character of a file name here and stays. False when a component is "..",
// which would lead out of the target (the run refuses such a location).
bool storedTargetStructure(const std::string& typed, std::string& stored);

// The target structure as the editor shows it: one trailing "/" removed.
std::string shownTargetStructure(const std::string& stored);

// What the target-structure button offers next: the source's full form (without its leading
// and trailing "/") unless the current text already is it, then the source's last folder name.
std::string nextTargetStructure(const std::string& source, const std::string& current);

}  // namespace dialogs

#pragma once

#include <string>

namespace engine {

// The path without the separators it ends with; "/" stays "/".
std::string WithoutTrailingSeparator(std::string path);

// True when inner is outer or lies below it, with the part below outer in `relative` ("" when
// they are equal). Both are compared as written: callers resolve links first where it
// matters. An empty path is below nothing and has nothing below it.
bool PathBelow(const std::string& outer, const std::string& inner, std::string& relative);

// True when path is folder or lies in it (compared as written; a folder may end with the
// separator).
bool PathInside(const std::string& path, const std::string& folder);

// folder + separator + name, without doubling a separator; either side may be empty.
std::string JoinedPath(const std::string& folder, const std::string& name);

}  // namespace engine

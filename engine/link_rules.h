#pragma once

#include <string>

namespace engine {

// Whether a run may follow the links of a path, so that another user can neither steer a
// backup into a folder its owner did not choose nor make it carry what that user could not
// read. Each answers false, with the offending link in `link`, when one is not to be followed.

// A target folder's own path (the folder and every folder above it): every link on it must
// belong to the running user or to root.
bool TargetPathLinksTrusted(const std::string& path, std::string& link);

// A source path: every link on it must belong to the running user, to root, or to the owner
// of what the path finally leads to (who could have shown it anyway). A path that cannot be
// followed to its end is not trusted.
bool SourceLinksTrusted(const std::string& path, std::string& link);

}  // namespace engine

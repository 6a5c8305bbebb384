#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One symbolic link met while a path was resolved: where it stood and who owns it.
struct LinkOnPath {
    std::string path;
    std::uint32_t owner = 0;
};

// What resolving a path met on its way.
struct PathLinks {
    // Every link in the order it was met, including links inside what earlier links lead to.
    std::vector<LinkOnPath> links;
    // The owner of what the path finally leads to, when that exists.
    bool destinationExists = false;
    std::uint32_t destinationOwner = 0;
    // False when the path could not be followed to its end (too many links, a folder that
    // cannot be searched): the list is then incomplete and must not be trusted.
    bool complete = true;
};

// Resolves the path one name at a time, as the kernel would, recording each link on the way
// with its owner. A part that does not exist ends the walk (complete stays true, nothing of
// the rest can be a link yet).
PathLinks linksOnPath(const std::string& path);

// The user the program runs as (its effective user id).
std::uint32_t runningUser();

}  // namespace platform

#pragma once

namespace platform {

// The one character that separates path components on this system. Stored source and
// target folders end with it.
inline constexpr char kPathSeparator = '/';

}  // namespace platform

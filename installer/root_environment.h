#pragma once

namespace installer {

// Started as root through sudo -E or su without "-", the installer and the uninstaller inherit
// the caller's environment: HOME, XDG_*, TMPDIR and the session bus all name the caller's
// folders, and the libraries below the windows (the session bus's autolaunch, Qt's runtime
// folder) would create files there as root. For root this puts back root's own home, drops
// the XDG_* folders and TMPDIR, and keeps the windows off the caller's session bus; the
// display stays. Does nothing for an ordinary user. Call before the application object.
void settleRootEnvironment();

}  // namespace installer

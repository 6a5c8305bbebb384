#pragma once

#include <QString>

namespace uninstaller {

// The uninstaller runs from a copy of itself outside the installation folder, so the folder
// can be emptied. The copy lives in a private folder made afresh below $TMPDIR (never a
// fixed name in a folder others can write) and is named "uninstaller_1234_".
inline constexpr const char* kCopyName = "uninstaller_1234_";

// True when the running program is that copy.
bool isRelocatedCopy(const QString& ownPath);

// The folder the private folder is made in: $TMPDIR (default /tmp), but always /tmp for root,
// whose environment may be a caller's.
QString temporaryBase();

// Makes the private folder and copies the program into it, executable by its owner only, all
// through file descriptors.
// Returns the copy's path, or an empty text (and error says why) when the folder or the copy
// cannot be made.
QString copyToPrivateFolder(const QString& ownPath, QString& error, const QString& base = temporaryBase());

// Starts the copy without arguments and without waiting for it. False when it cannot start.
bool startCopy(const QString& copyPath);

// The copy's last act: removes its own file and then its folder, when the folder is empty.
// Does nothing unless ownPath names the copy.
void removeOwnCopy(const QString& ownPath);

}  // namespace uninstaller

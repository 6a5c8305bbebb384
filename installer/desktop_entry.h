#pragma once

#include <QString>
#include <QStringList>

namespace installer {

// Freedesktop desktop entries, the menu shortcuts and the autostart entry of this platform.

// One argument of an Exec line: always in double quotes, with ", `, $ and \ escaped by a
// backslash as the quoting rules ask, and % doubled so that it is never read as a field code.
QString quoteExecArgument(const QString& argument);

// A whole Exec value from the program and its arguments, each quoted.
QString execLine(const QStringList& programAndArguments);

// Escapes a value of a desktop entry's string or localestring key: \, newline, tab and
// carriage return become \\, \n, \t and \r.
QString escapeEntryValue(const QString& value);

// The text of an application entry. workingFolder becomes Path=; description becomes Comment=.
// Entries written by the installer carry the key X-Quenlow-Installer=Strandkeep so that the
// uninstaller can tell its own entry from one a user made.
// windowClass, when given, becomes StartupWMClass=: the class of the program's windows, so a
// desktop ties them to this entry.
QString applicationEntry(const QString& name, const QString& description, const QStringList& programAndArguments,
                         const QString& workingFolder, const QString& windowClass = {});

inline constexpr const char* kInstallerMarker = "X-Quenlow-Installer=Strandkeep";

// Writes an entry file through a temporary file beside it, creating its folder first. False
// when the folder cannot be created or the file cannot be written or put in place.
bool writeEntryFile(const QString& path, const QString& text);

}  // namespace installer

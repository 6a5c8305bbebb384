/*
 * Builds freedesktop desktop entry text for the installer's shortcuts and writes it to disk.
 * execLine quotes each argument for the Exec key, escapeEntryValue escapes string values, and
 * applicationEntry composes the whole entry, ending with the installer's marker key.
 */
#include "installer/desktop_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "installer/safe_files.h"

namespace installer {

QString quoteExecArgument(const QString& argument) {
    QString quoted = "\"";
    for (const QChar c : argument) {
        // Example: the argument a$b%c becomes "a\$b%%c".
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

QString execLine(const QStringList& programAndArguments) {
    QStringList quoted;
    for (const QString& word : programAndArguments) quoted << quoteExecArgument(word);
    return quoted.join(u' ');
}

QString escapeEntryValue(const QString& value) {
    QString escaped;
    for (const QChar c : value) {
        if (c == u'\\') escaped += "\\\\";
        else if (c == u'\n') escaped += "\\n";
        else if (c == u'\t') escaped += "\\t";
        else if (c == u'\r') escaped += "\\r";
        else escaped += c;
    }
    return escaped;
}

QString applicationEntry(const QString& name, const QString& description, const QStringList& programAndArguments,
                         const QString& workingFolder, const QString& windowClass) {
    QString text = "[Desktop Entry]\n"
                   "Type=Application\n"
                   "Version=1.0\n";
    text += "Name=" + escapeEntryValue(name) + "\n";
    text += "Comment=" + escapeEntryValue(description) + "\n";
    // The Exec value is quoted first and then escaped as a string value, as the entry rules ask:
    // a backslash in a path ends up as four.
    text += "Exec=" + escapeEntryValue(execLine(programAndArguments)) + "\n";
    text += "Path=" + escapeEntryValue(workingFolder) + "\n";
    // The icon the installation puts in the hicolor theme.
    text += "Icon=strandkeep\n";
    text += "Terminal=false\n";
    // StartupWMClass is written only when a window class was given.
    if (!windowClass.isEmpty()) text += "StartupWMClass=" + escapeEntryValue(windowClass) + "\n";
    text += "Categories=Utility;Archiving;\n";
    // The marker line comes last, after every standard key.
    text += QString::fromLatin1(kInstallerMarker) + "\n";
    return text;
}

bool writeEntryFile(const QString& path, const QString& text) {
    QString error;
    // The error text that writeFileSafely fills is dropped; callers see only false.
    return writeFileSafely(path, text.toUtf8(), 0644, nullptr, error);
}

}  // namespace installer

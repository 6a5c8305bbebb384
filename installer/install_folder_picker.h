#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace installer {

// The installer's folder picker: lists folders only, opens at the given folder and comes back
// where the user left it (placement, empty at first, is kept by the caller). path is the
// starting folder on entry and the chosen folder on success. True when a folder was chosen.
bool browseForInstallFolder(QWidget* owner, QString& path, const QString& title, QRect& placement);

// The test seam: while answering is on, no dialog is shown; the picker records the folder it
// would have opened at and returns the queued answer (an empty answer is a cancel).
class InstallFolderPickerSeam {
public:
    static void setNextFolder(const QString& folder);  // turns answering on
    static void setAnswering(bool on);
    static const QString& lastStartFolder();
    static const QString& lastTitle();
};

}  // namespace installer

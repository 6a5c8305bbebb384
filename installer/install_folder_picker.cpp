/*
 * Shows a folders-only picker for the installation folder or, while the test seam is answering,
 * returns a queued folder without any dialog. Both paths first record the starting folder and
 * title in one shared state for tests to read.
 */
#include "installer/install_folder_picker.h"

#include <QFileDialog>

namespace installer {

namespace {

struct SeamState {
    bool answering = false;
    QString nextFolder;
    QString lastStartFolder;
    QString lastTitle;
};

// A function-local static, created on first use and shared by the seam's setters and the picker.
SeamState& seam() {
    static SeamState state;
    return state;
}

}  // namespace

void InstallFolderPickerSeam::setNextFolder(const QString& folder) {
    seam().answering = true;
    seam().nextFolder = folder;
}
void InstallFolderPickerSeam::setAnswering(bool on) { seam().answering = on; }
const QString& InstallFolderPickerSeam::lastStartFolder() { return seam().lastStartFolder; }
const QString& InstallFolderPickerSeam::lastTitle() { return seam().lastTitle; }

bool browseForInstallFolder(QWidget* owner, QString& path, const QString& title, QRect& placement) {
    seam().lastStartFolder = path;
    seam().lastTitle = title;
    if (seam().answering) {
        // The queued answer is taken and cleared, so a second call without a new setNextFolder
        // gets an empty answer, read as a cancel.
        const QString answer = std::exchange(seam().nextFolder, QString());
        if (answer.isEmpty()) return false;
        path = answer;
        return true;
    }
    QFileDialog dialog(owner, title, path);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, "Select");
    dialog.setLabelText(QFileDialog::FileName, "Folder Name:");
    // The first time it opens centred over the owner (Qt's own placement of a dialog); after
    // that where the user left it.
    if (placement.isValid()) dialog.setGeometry(placement);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // The geometry is kept after a cancel too, so the next opening reuses it.
    placement = dialog.geometry();
    if (chosen) path = dialog.selectedFiles().first();
    return chosen;
}

}  // namespace installer

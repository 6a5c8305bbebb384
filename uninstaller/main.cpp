// uninstaller: removes what Strandkeep-Install put on the machine.
#include <QApplication>
#include <QFile>
#include <cstdio>

#include "installer/root_environment.h"
#include "uninstaller/Form1_Main.h"
#include "uninstaller/relocation.h"
#include "ui/icons.h"

int main(int argc, char** argv) {
    installer::settleRootEnvironment();
    const QString ownPath = QFile::symLinkTarget("/proc/self/exe");
    if (!uninstaller::isRelocatedCopy(ownPath)) {
        // Move out of the installation folder first, so it can be emptied; this copy shows
        // no window of its own.
        QString error;
        const QString copy = uninstaller::copyToPrivateFolder(ownPath, error);
        if (!copy.isEmpty() && uninstaller::startCopy(copy)) return 0;
        if (!copy.isEmpty()) uninstaller::removeOwnCopy(copy);
        // This system lets a running program's file be removed, so uninstalling from here
        // works too.
        std::fprintf(stderr, "uninstaller: running from %s: %s\n", qPrintable(ownPath),
                     error.isEmpty() ? "the copy did not start" : qPrintable(error));
    }
    int result = 0;
    {
        // The copy's file name would otherwise become the window's class ("uninstaller_1234_").
        qputenv("RESOURCE_NAME", "strandkeep-uninstall");
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Strandkeep Uninstall"));
        QApplication::setDesktopFileName(QStringLiteral("strandkeep-uninstall"));
        QApplication::setWindowIcon(ui::applicationIcon());
        uninstaller::UninstallerSetup setup;
        setup.closeRunningInstance = installer::closeRunningCopies;
        uninstaller::TForm1 wizard(uninstaller::findInstallation(installer::InstallPlaces::current()), setup);
        wizard.show();
        result = app.exec();
    }
    uninstaller::removeOwnCopy(ownPath);
    return result;
}

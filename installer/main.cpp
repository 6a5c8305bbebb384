// Strandkeep-Install: puts Strandkeep, its manual and its uninstaller on the machine.
#include <QApplication>

#include "installer/Form1_Main.h"
#include "installer/root_environment.h"
#include "installer/running_instance.h"
#include "ui/icons.h"

int main(int argc, char** argv) {
    installer::settleRootEnvironment();
    QApplication app(argc, argv);
    // The window's class and the desktop's idea of which program it is.
    QApplication::setApplicationName(QStringLiteral("Strandkeep-Install"));
    QApplication::setDesktopFileName(QStringLiteral("strandkeep-install"));
    QApplication::setWindowIcon(ui::applicationIcon());
    installer::WizardSetup setup;
    setup.closeRunningInstance = installer::closeRunningCopies;
    setup.startProgram = installer::startProgramHidden;
    installer::TForm1 wizard(std::move(setup));
    wizard.show();
    return app.exec();
}

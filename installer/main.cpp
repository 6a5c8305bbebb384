// Strandkeep-Install: puts Strandkeep, its manual and its uninstaller on the machine.
#include <QApplication>

#include "installer/Form1_Main.h"
#include "installer/running_instance.h"
#include "ui/icons.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(ui::applicationIcon());
    installer::WizardSetup setup;
    setup.closeRunningInstance = installer::closeRunningInstance;
    installer::TForm1 wizard(std::move(setup));
    wizard.show();
    return app.exec();
}

// Strandkeep: the backup application's windows.
#include <QApplication>

#include <exception>

#include "shell/program.h"
#include "ui/message_box.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    try {
        return shell::runStrandkeep(arguments);
    } catch (const std::exception& failure) {
        // Shown, and not reported as success: an autostart or a script can tell it failed.
        ui::showMessage(nullptr, ui::MessageKind::Error,
                        QStringLiteral("Strandkeep stopped because of an unexpected failure:\n%1")
                            .arg(QString::fromLocal8Bit(failure.what())));
        return 1;
    }
}

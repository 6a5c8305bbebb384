#include "shell/program.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSystemTrayIcon>

#include <cstdio>

#include "shell/Form1_Main.h"
#include "shell/termination_signals.h"
#include "ui/icons.h"
#include "ui/message_box.h"
#include "ui/single_instance.h"

namespace shell {

int runStrandkeep(const QStringList& arguments) {
    for (const QString& argument : arguments)
        if (argument != QLatin1String("--hidden")) {
            std::fprintf(stderr, "Usage: Strandkeep [--hidden]\n  --hidden  start in the notification area\n");
            return 64;
        }
    QApplication::setApplicationName(QStringLiteral("Strandkeep"));
    QApplication::setOrganizationName(QStringLiteral("Quenlow"));
    // Ties the windows to the menu entry (Wayland's app id; the entry's StartupWMClass on X11).
    QApplication::setDesktopFileName(QStringLiteral("strandkeep"));
    QApplication::setWindowIcon(ui::applicationIcon());
    // The window may be hidden in the tray: the program ends by its own exit, not by a last
    // window closing.
    QApplication::setQuitOnLastWindowClosed(false);

    ui::SingleInstance instance;
    switch (instance.checkSingleInstance()) {
        case ui::SingleInstance::Result::First:
            break;
        case ui::SingleInstance::Result::OtherShown:
            return 0;
        case ui::SingleInstance::Result::HeldByCommandLine:
        case ui::SingleInstance::Result::OtherNotAnswering:
            ui::showMessage(nullptr, ui::MessageKind::Error, instance.refusalMessage());
            return 1;
    }

    TForm1::StartOptions options;
    options.hidden = arguments.contains(QStringLiteral("--hidden"));
    options.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    TForm1 form(options);
    // Installed before the scheduler starts, so a signal never kills a run half-way.
    TerminationSignals termination;
    if (!form.start()) {
        ui::showMessage(nullptr, ui::MessageKind::Error, form.catalogueError());
        return 1;
    }
    QObject::connect(&form, &TForm1::exited, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&instance, &ui::SingleInstance::showRequested, &form, &TForm1::bringToFront);
    QObject::connect(&instance, &ui::SingleInstance::closeRequested, &form, &TForm1::exitProgram);
    QObject::connect(&termination, &TerminationSignals::received, &form, &TForm1::exitProgram);
    // The end of the desktop session ends the program the same safe way.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &form, [&form](QSessionManager&) { form.exitProgram(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &form, &TForm1::exitProgram);
    form.showAtStart();
    return QApplication::exec();
}

}  // namespace shell

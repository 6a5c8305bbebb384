// Hook point: the log viewers. Each is a window of its own; the main window only ends their
// life with its own and tells them when logs or jobs change.
#include "dialogs/Form_ViewLog_Main.h"
#include "shell/Form1_Main.h"
#include "shell/window_notifier.h"

void TForm1::openLogViewer(const engine::LogRow& log) {
    auto* viewer = new TForm_ViewLog(model_, log, this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // Another viewer may delete the log this one shows; that reaches every viewer this way.
    connect(notifier_, &shell::WindowNotifier::notified, viewer, [viewer](int code) {
        if (code == engine::NOTIFY_LOGS_CHANGED) viewer->logsChanged();
    });
    viewer->show();
}

void TForm1::tellLogViewers() {
    for (TForm_ViewLog* viewer : findChildren<TForm_ViewLog*>(Qt::FindDirectChildrenOnly)) viewer->logsChanged();
}

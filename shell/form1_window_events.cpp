// Keys, minimising into the tray, bringing the window back, and the safe exit.
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeView>

#include "shell/Form1_Main.h"
#include "shell/bounded_stop.h"
#include "shell/job_list_model.h"
#include "ui/settings.h"
#include "ui/window_placement.h"

void TForm1::connectKeys() {
    auto shortcut = [this](const QKeySequence& keys, auto handler) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, handler);
    };
    shortcut(QKeySequence(Qt::Key_Escape), [this] {
        failureStatusText_.clear();
        setStatusText(QString());
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { exitProgram(); });
    shortcut(QKeySequence(Qt::Key_F1), [this] { b_HelpClick(); });
    shortcut(QKeySequence(Qt::Key_F5), [this] { jobs_->repaint(); });
    shortcut(QKeySequence(Qt::Key_F11), [this] {
        if (isMaximized()) showNormal();
        else showMaximized();
    });
    // Ctrl+D is Delete in whichever list has the focus.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_D), [this] {
        if (lv_Jobs->hasFocus()) b_DeleteJobClick();
        else if (lv_Logs->hasFocus()) b_DeleteLogsClick();
    });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (watched == lv_Jobs || watched == lv_Logs)
            return handleListKey(static_cast<QTreeView*>(watched), static_cast<QKeyEvent*>(event));
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lv_Jobs->viewport()) lv_JobsClick();
        else if (watched == lv_Logs->viewport()) lv_LogsClick();
    }
    return QMainWindow::eventFilter(watched, event);
}

// The window sees a list's keys before the list does.
bool TForm1::handleListKey(QTreeView* list, QKeyEvent* key) {
    const bool jobs = list == lv_Jobs;
    const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
    switch (key->key()) {
        case Qt::Key_Menu:
            openListPopup(list);
            return true;
        case Qt::Key_F10:
            if (!key->modifiers().testFlag(Qt::ShiftModifier)) return false;
            openListPopup(list);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            jobs ? b_EditJobClick() : b_ViewLogClick();
            return true;
        case Qt::Key_F2:
            if (!jobs) return false;
            b_EditJobClick();
            return true;
        case Qt::Key_Delete:
            jobs ? b_DeleteJobClick() : b_DeleteLogsClick();
            return true;
        case Qt::Key_D:
            if (!ctrl) return false;
            jobs ? b_DeleteJobClick() : b_DeleteLogsClick();
            return true;
        case Qt::Key_A:
            // Also Ctrl+Shift+A: Ctrl counts when it is among the modifiers.
            if (!ctrl) return false;
            if (list->model()->rowCount() > 0) {
                list->selectAll();
                jobs ? lv_JobsClick() : MenuItemsLogsEnable();
            }
            return true;
        default:
            return false;
    }
}

// From the keyboard the pop-up opens at the current row, or at the list's top when there is none.
void TForm1::openListPopup(QTreeView* list) {
    const QModelIndex current = list->currentIndex();
    const QRect row = current.isValid() ? list->visualRect(current) : QRect();
    const QPoint at = row.isValid() ? row.bottomLeft() : QPoint(0, 0);
    QMenu* menu = list == lv_Jobs ? pum_Jobs : pum_Logs;
    menu->popup(list->viewport()->mapToGlobal(at));
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && start_.trayAvailable && !exiting_) {
        // Into the notification area: no taskbar entry, only the tray icon. The minimised
        // state stays set, so an exit from the tray stores it.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized()) hide();
        });
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        clearFailureNotice();
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!isMinimized()) clearFailureNotice();
}

void TForm1::bringToFront() {
    if (exiting_) return;
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    clearFailureNotice();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing asks nothing, also while jobs run; the runs end through the safe exit.
    exitProgram();
    event->accept();
}

void TForm1::saveViewState() {
    ui::Settings settings;
    ui::saveWindowPlacement(*this, settings);
    const QList<int> sizes = Splitter1->sizes();
    if (!sizes.isEmpty() && sizes.front() > 0) options_.SizerLeftPane = sizes.front();
    options_.JobColumns = columnWidthsOf(lv_Jobs);
    options_.LogColumns = columnWidthsOf(lv_Logs);
    ui::saveOptions(settings, options_);
}

void TForm1::exitProgram() {
    if (exiting_) return;
    exiting_ = true;
    Timer1->stop();
    if (started_) saveViewState();
    if (started_) {
        stopping_ = shell::stopInBackground(controller_);
        stoppedCleanly_ = stopping_.wait_for(start_.stopBound) == std::future_status::ready;
        if (!stoppedCleanly_) {
            // A worker stuck in a call that never returns still uses the model: its run is
            // recorded as cut off (when the lock can be had), and the process ends here with
            // a status that is not success.
            model_.RecordCutOffRuns(std::chrono::milliseconds(500));
            if (start_.endProcess) start_.endProcess(shell::kExitRunCutOff);
            else shell::endWithoutFreeing(shell::kExitRunCutOff);
        }
    }
    if (TrayIcon1) TrayIcon1->hide();
    hide();
    emit exited();
}

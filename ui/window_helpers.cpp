/*
 * Small dialog helpers. waitSeconds pauses while still processing events; flashError relies on it
 * and on QPointer guards, because widgets may be deleted while it waits. getSelectedItems reduces
 * a cell selection to its rows, and designedSize converts design sizes.
 */
#include "ui/window_helpers.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <set>

namespace ui {

void waitSeconds(double seconds) {
    QElapsedTimer timer;
    timer.start();
    // For example, 1.5 seconds gives 1500 ms; zero or a negative value returns at once.
    const qint64 until = static_cast<qint64>(seconds * 1000.0);
    while (timer.elapsed() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 40);
        // Sleeps at most 40 ms, and only what remains on the last turn, so the wait overshoots by
        // little.
        QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(until - timer.elapsed(), 0, 40)));
    }
}

void flashError(QWidget* /*owner*/, const QString& message, QLabel* label, QWidget* control) {
    if (label) {
        // processEvents below can close the dialog and delete the label, so each step checks the
        // guard first.
        const QPointer<QLabel> guard(label);
        label->setText(message);
        QCoreApplication::processEvents();
        QThread::msleep(100);
        if (!guard) return;
        label->setText(QString());
        QCoreApplication::processEvents();
        QThread::msleep(100);
        if (!guard) return;
        label->setText(message);
    }
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->deselect();
        // Palette and fill flag are saved so the control gets its exact look back after the red
        // second.
        const QPalette original = control->palette();
        const bool filled = control->autoFillBackground();
        QPalette red = original;
        red.setColor(QPalette::Base, Qt::red);
        red.setColor(QPalette::Window, Qt::red);
        control->setPalette(red);
        control->setAutoFillBackground(true);
        // The dialog may close while we wait; a control gone by then is left alone.
        const QPointer<QWidget> guard(control);
        waitSeconds(1);
        if (!guard) return;
        control->setPalette(original);
        control->setAutoFillBackground(filled);
    }
}

void getSelectedItems(const QAbstractItemView& view, QList<stLVSelected>& out) {
    out.clear();
    const QItemSelectionModel* selection = view.selectionModel();
    if (!selection || !view.model()) return;
    std::set<int> rows;
    // selectedIndexes gives one index per cell; the set removes duplicates and sorts the rows, so
    // cells (2,0), (2,1) and (0,3) give rows 0 and 2.
    for (const QModelIndex& index : selection->selectedIndexes()) rows.insert(index.row());
    for (int row : rows) {
        const QModelIndex first = view.model()->index(row, 0);
        out.append(stLVSelected{first.data(Qt::UserRole), row});
    }
}

// Divides by 120/96: 250 gives 200, and 1 gives 0.8, which rounds to 1.
int designedSize(int pixelsAt120) { return static_cast<int>(std::lround(pixelsAt120 / 1.25)); }

}  // namespace ui

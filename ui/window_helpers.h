#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class QAbstractItemView;
class QLabel;
class QWidget;

namespace ui {

// Waits the given number of seconds while the window stays responsive: pending events are
// processed every 40 ms. UI thread only.
void waitSeconds(double seconds);

// Draws attention to an invalid input of a dialog. With a label: shows the message, blanks it
// for 100 ms and shows it again (one blink). With a control: gives it the focus, selects no
// text, turns its background red for one second and back. Either may be null.
void flashError(QWidget* owner, const QString& message, QLabel* label, QWidget* control);

// One selected row of a list: the data value its model gives for Qt::UserRole at column 0
// (the job's AID, the log's DATE: a key that survives rows moving), and its row.
struct stLVSelected {
    QVariant Data;
    int Index = -1;
};

// The view's selected rows in row order, whatever order they were selected in.
void getSelectedItems(const QAbstractItemView& view, QList<stLVSelected>& out);

// Sizes the windows were designed with at 120 pixels per inch, in Qt's 96-per-inch logical
// pixels (Qt's own high-DPI scaling does the rest, in place of scaling each form).
int designedSize(int pixelsAt120);

}  // namespace ui

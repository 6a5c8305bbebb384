/*
 * Qt Test cases for the window helpers: the message box seam, reading selected table rows,
 * flashing an error, waiting while events run, and scaling designed sizes. Each case calls a
 * helper and checks its result or what the seam recorded. Before every case, init clears the seam,
 * so queued answers and recorded boxes never carry over from one case to the next.
 */
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "tests/window_common/window_test.h"
#include "ui/message_box.h"
#include "ui/window_helpers.h"

class HelperTests : public QObject {
    Q_OBJECT

private slots:
    // This runs before every test function and every data row. Without the clear, an answer left
    // unused by one case would be given to a box in the next case.
    void init() { ui::MessageBoxSeam::clear(); }

    void queuedAnswersAreTakenInOrderAndRecorded() {
        // Queued answers are taken first in, first out: the first box gets Yes and the second gets
        // No.
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::No);
        QCOMPARE(ui::showMessage(nullptr, ui::MessageKind::Warning, "DELETE this Log?", QMessageBox::Yes | QMessageBox::No),
                 QMessageBox::Yes);
        QCOMPARE(ui::showMessage(nullptr, ui::MessageKind::Warning, "again", QMessageBox::Yes | QMessageBox::No),
                 QMessageBox::No);
        const auto& shown = ui::MessageBoxSeam::shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, ui::MessageKind::Warning);
        QCOMPARE(shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(shown[0].text, QString("DELETE this Log?"));
        // No title is passed to showMessage, yet the recorded title is "Strandkeep", so
        // showMessage supplies it.
        QCOMPARE(shown[0].title, QString("Strandkeep"));
        QCOMPARE(shown[0].answer, QMessageBox::Yes);
    }

    // Each row gives the buttons offered and the answer expected when nothing is queued. For
    // example, yes/no gives No, ok/cancel gives Cancel and retry/ignore gives Retry.
    void unansweredBoxesGetTheCautiousAnswer_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        QTest::newRow("yes/no") << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No);
        QTest::newRow("ok") << int(QMessageBox::Ok) << int(QMessageBox::Ok);
        QTest::newRow("ok/cancel") << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::Cancel);
        QTest::newRow("retry/ignore") << int(QMessageBox::Retry | QMessageBox::Ignore) << int(QMessageBox::Retry);
    }
    void unansweredBoxesGetTheCautiousAnswer() {
        QFETCH(int, buttons);
        QFETCH(int, answer);
        // After init's clear, the seam must still report that it is answering, even with an empty
        // queue.
        QVERIFY(ui::MessageBoxSeam::answering());
        const auto got = ui::showMessage(nullptr, ui::MessageKind::Confirmation, "?", QMessageBox::StandardButtons(buttons));
        QCOMPARE(int(got), answer);
        // A box that receives the default answer is still recorded, exactly once.
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
    }

    void selectedRowsInRowOrderWithTheirKeys() {
        // Column 0 holds the shown text and, under Qt::UserRole, a key of 100 plus the row number,
        // so row 3 holds 103.
        QStandardItemModel model(5, 2);
        for (int row = 0; row < 5; ++row) {
            model.setData(model.index(row, 0), QString("job %1").arg(row));
            model.setData(model.index(row, 0), qlonglong(100 + row), Qt::UserRole);
        }
        QTableView view;
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::MultiSelection);
        // Rows are selected out of order (3, 0, 4), but the result must come back in row order: 0,
        // 3, 4.
        view.selectRow(3);
        view.selectRow(0);
        view.selectRow(4);
        // The list starts with a stale entry. The size of 3 shows that getSelectedItems replaces
        // the contents rather than appending to them.
        QList<ui::stLVSelected> selected{{QVariant(7), 9}};
        ui::getSelectedItems(view, selected);
        QCOMPARE(selected.size(), 3);
        QCOMPARE(selected[0].Index, 0);
        QCOMPARE(selected[1].Index, 3);
        QCOMPARE(selected[2].Index, 4);
        QCOMPARE(selected[1].Data.toLongLong(), 103LL);
        // With nothing selected, the list must end up empty.
        view.clearSelection();
        ui::getSelectedItems(view, selected);
        QVERIFY(selected.isEmpty());
    }

    void flashErrorBlinksTheLabelAndReddensTheControl() {
        QWidget dialog;
        auto* label = new QLabel(&dialog);
        auto* edit = new QLineEdit(&dialog);
        edit->setText("abc");
        edit->selectAll();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QColor before = edit->palette().color(QPalette::Base);
        bool sawRed = false;
        // This timer fires 300 ms in, while flashError is still running. It can only fire if
        // flashError runs the event loop while the control is red.
        QTimer::singleShot(300, [&] { sawRed = edit->palette().color(QPalette::Base) == QColor(Qt::red); });
        // flashError must return only after setting the label, restoring the control's base colour
        // and clearing its selection.
        ui::flashError(&dialog, "Please enter a name.", label, edit);
        QCOMPARE(label->text(), QString("Please enter a name."));
        QVERIFY(sawRed);
        QCOMPARE(edit->palette().color(QPalette::Base), before);
        QVERIFY(!edit->hasSelectedText());
    }

    void waitSecondsKeepsEventsFlowing() {
        bool ran = false;
        // The 50 ms timer can only run if waitSeconds handles events during its 0.3 seconds.
        QTimer::singleShot(50, [&] { ran = true; });
        ui::waitSeconds(0.3);
        QVERIFY(ran);
    }

    // Sizes are scaled from 120 to 96 per inch and rounded: 27 × 96 / 120 = 21.6, which gives 22.
    void designedSizesAreScaledTo96PerInch() {
        QCOMPARE(ui::designedSize(120), 96);
        QCOMPARE(ui::designedSize(200), 160);
        QCOMPARE(ui::designedSize(27), 22);
    }
};

STRANDKEEP_WINDOW_TEST(HelperTests)
#include "helpers_tests.moc"

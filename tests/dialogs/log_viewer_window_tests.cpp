// The log viewers as the main window opens and tells them: View Log, deletions in either
// window, the about box.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <memory>

#include "dialogs/Form_About_Main.h"
#include "dialogs/Form_ViewLog_Main.h"
#include "shell/Form1_Main.h"
#include "tests/dialogs/log_viewer_fixture.h"
#include "ui/message_box.h"
#include "ui/settings.h"

class LogViewerWindowTests : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;
    std::int64_t olderDate = 0;
    std::int64_t newerDate = 0;
    std::string olderPath, newerPath;

    QTreeView* list(const char* name) { return form->findChild<QTreeView*>(name); }

    static void selectRow(QTreeView* view, int row) {
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QList<TForm_ViewLog*> viewers() { return form->findChildren<TForm_ViewLog*>(); }

    // Views the log in the given row of the selected job's log list.
    TForm_ViewLog* viewRow(int row) {
        const QList<TForm_ViewLog*> before = viewers();
        selectRow(list("lv_Logs"), row);
        form->b_ViewLogClick();
        for (TForm_ViewLog* viewer : viewers())
            if (!before.contains(viewer)) return viewer;
        return nullptr;
    }

private slots:
    void init() {
        ui::MessageBoxSeam::clear();
        {
            log_viewer_testing::Catalogue cat;  // a fresh data folder with one job and two runs
            JOB_t* job = cat.addJob("Documents");
            olderDate = cat.addRun(job, 1700000000, 0, "older run")->DATE;
            newerDate = cat.addRun(job, 1700000100, 2, "newer run")->DATE;
            olderPath = cat.logPath(olderDate);
            newerPath = cat.logPath(newerDate);
        }
        form = std::make_unique<TForm1>(TForm1::StartOptions{});
        QVERIFY(form->start());
        form->show();
        selectRow(list("lv_Jobs"), 0);
        QCOMPARE(list("lv_Logs")->model()->rowCount(), 2);
    }

    // Viewers still open go with the main window, after its model: they must not touch it.
    void cleanup() { form.reset(); }

    void viewLogOpensAWindowOfItsOwn() {
        TForm_ViewLog* viewer = viewRow(0);
        QVERIFY(viewer);
        QCOMPARE(viewer->logDate(), newerDate);
        QCOMPARE(viewer->logText(), std::string("newer run"));
        QVERIFY(viewer->isWindow());
        QVERIFY(viewer->isVisible());
        QVERIFY(viewer->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(viewer->windowHandle()->transientParent(), nullptr);
        TForm_ViewLog* second = viewRow(1);
        QCOMPARE(second->objectName(), QStringLiteral("Form_ViewLog_1"));
        QCOMPARE(second->logDate(), olderDate);
    }

    // Return (the main keyboard's) and Enter (the keypad's) in the log list both open the log.
    void returnAndEnterInTheLogListViewTheLog() {
        QTreeView* logs = list("lv_Logs");
        selectRow(logs, 0);
        const auto press = [logs](int key, Qt::KeyboardModifiers modifiers) {
            QKeyEvent event(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(logs, &event);
        };
        press(Qt::Key_Return, Qt::NoModifier);
        QCOMPARE(viewers().size(), 1);
        press(Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(viewers().size(), 2);
    }

    // With nothing stored yet, a viewer does not open exactly over the main window; its
    // menus open with Alt and their letter, like the main window's.
    void theFirstViewerOpensBesideTheMainWindowWithAltMenus() {
        QFile::remove(ui::Settings().fileName());
        TForm_ViewLog* viewer = viewRow(0);
        QVERIFY(viewer->pos() != form->pos());
        QCOMPARE(viewer->findChild<QMenu*>("mm_File")->title(), QString("&File"));
        QCOMPARE(viewer->findChild<QMenu*>("mm_Edit")->title(), QString("&Edit"));
    }

    void deletingInTheViewerUpdatesTheMainWindow() {
        QPointer<TForm_ViewLog> viewer = viewRow(0);
        QPointer<TForm_ViewLog> sameLog = viewRow(0);
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        viewer->tb_DeleteClick();
        QVERIFY(!testing_support::exists(newerPath));
        QTRY_COMPARE(list("lv_Logs")->model()->rowCount(), 1);
        QTRY_VERIFY(viewer.isNull());
        // The other viewer of the same log hears of it and keeps its text.
        QTRY_VERIFY(sameLog->isLogDeleted());
        QCOMPARE(sameLog->logText(), std::string("newer run"));
    }

    void deletingLogsInTheMainWindowTellsTheViewers() {
        TForm_ViewLog* newer = viewRow(0);
        TForm_ViewLog* older = viewRow(1);
        selectRow(list("lv_Logs"), 0);
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        form->b_DeleteLogsClick();
        QVERIFY(newer->isLogDeleted());  // told at once, not only when it next acts
        QVERIFY(!older->isLogDeleted());
        newer->tb_NextClick();
        QCOMPARE(newer->logDate(), newerDate);
        older->tb_PreviousClick();
        QCOMPARE(older->logDate(), olderDate);  // the newer run is gone
    }

    void deletingTheJobTellsTheViewers() {
        TForm_ViewLog* viewer = viewRow(1);
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        form->b_DeleteJobClick();
        QCOMPARE(form->model().JobCount(), std::size_t(0));
        QVERIFY(viewer->isLogDeleted());
        viewer->tb_PreviousClick();
        viewer->tb_DeleteClick();
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);  // only the main window's question
        QCOMPARE(viewer->logText(), std::string("older run"));
        QVERIFY(testing_support::exists(olderPath));  // deleting a job leaves its log files
    }

    void aboutOpensTheAboutBoxModally() {
        QString seen;
        QTimer::singleShot(0, [&seen] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<TForm_About*>(modal)) {
                seen = box->windowTitle();
                box->b_OKClick();
            }
        });
        form->b_AboutClick();
        QCOMPARE(seen, QStringLiteral("About"));
        QVERIFY(form->findChildren<TForm_About*>().isEmpty());
    }
};

#include "tests/window_common/window_test.h"
STRANDKEEP_WINDOW_TEST(LogViewerWindowTests)
#include "log_viewer_window_tests.moc"

// The main window's keys: New, Run and Stop, and the pop-up menus from the keyboard.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include "tests/shell/shell_fixture.h"
#include "tests/window_common/next_modal.h"
#include "tests/window_common/window_test.h"

using namespace shell_testing;

namespace {

// Focuses the list, then makes the row both current and the only one selected, as keyboard moves
// would, with no mouse click.
void selectRow(QTreeView* list, int row) {
    list->setFocus();
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Keys go to the active window. A false result makes the test fail early instead of sending keys
// that reach nothing.
bool activate(TForm1& form) {
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
}

}  // namespace

class KeyTests : public QObject {
    Q_OBJECT

private slots:
    void init() { resetUserFiles(); }

    // The menu items show the keys they answer to.
    void theMenusShowTheKeys_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("keys");
        QTest::newRow("new") << "mm_NewJob" << "Ctrl+N";
        QTest::newRow("run") << "mm_RunNow" << "Ctrl+R";
        QTest::newRow("stop") << "mm_StopJob" << "Ctrl+T";
        QTest::newRow("pop-up run") << "pop_RunNow" << "Ctrl+R";
        QTest::newRow("pop-up stop") << "pop_Stop" << "Ctrl+T";
    }
    // The window is only constructed, never started: the actions and their shortcuts exist from
    // construction on.
    void theMenusShowTheKeys() {
        QFETCH(QString, action);
        QFETCH(QString, keys);
        TForm1 form(fastOptions());
        QCOMPARE(form.findChild<QAction*>(action)->shortcut().toString(), keys);
    }

    void ctrlNOpensTheEditorOfANewJob() {
        auto form = openWindow(fastOptions());
        QVERIFY(activate(*form));
        QString seen;
        // The handler runs on the next QDialog shown modally. Rejecting it cancels the editor, so
        // the key press can return.
        window_testing::onNextModal<QDialog>([&seen](QDialog& editor) {
            seen = editor.objectName();
            editor.reject();
        });
        QTest::keyClick(form.get(), Qt::Key_N, Qt::ControlModifier);
        // Turns the event loop until the handler has seen the editor.
        QTRY_VERIFY(!seen.isEmpty());
        QCOMPARE(form->model().JobCount(), 0u);  // cancelled: nothing made
        closeWindow(form);
    }

    void ctrlRRunsAndCtrlTStopsTheSelectedJob() {
        // Each job has its own fresh source and target folders.
        storeJob({"Docs", testing_support::freshFolder("src"), testing_support::freshFolder("dst"), true});
        storeJob({"Busy", testing_support::freshFolder("src2"), testing_support::freshFolder("dst2"), true});
        auto form = openWindow(fastOptions());
        QVERIFY(activate(*form));
        engine::Model& model = form->model();
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        // A selection made from the keyboard is enough: no click is needed for the keys to work.
        selectRow(jobs, 0);
        QTest::keyClick(form.get(), Qt::Key_R, Qt::ControlModifier);
        // One log shows the run happened. Waiting for IDLE makes sure it has ended before the
        // second job is used.
        QTRY_COMPARE(model.LogCount(*model.JobAt(0)), 1u);
        QTRY_COMPARE(model.GetJobState(model.JobAt(0)), IDLE);

        // markRunning makes the second job look running with no real run behind it, so Ctrl+T has
        // something to stop. STOPPING is checked without waiting, so the stop request must change
        // the state during the key press.
        QVERIFY(markRunning(model, *model.JobAt(1)));
        selectRow(jobs, 1);
        QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(model.GetJobState(model.JobAt(1)), STOPPING);
        closeWindow(form);
    }

    // The Menu key and Shift+F10 open the pop-up menu of the list that has the focus.
    void theKeyboardOpensThePopUps_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("jobs, menu key") << "lv_Jobs" << "pum_Jobs" << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("jobs, shift+f10") << "lv_Jobs" << "pum_Jobs" << int(Qt::Key_F10) << int(Qt::ShiftModifier);
        QTest::newRow("logs, menu key") << "lv_Logs" << "pum_Logs" << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("logs, shift+f10") << "lv_Logs" << "pum_Logs" << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void theKeyboardOpensThePopUps() {
        QFETCH(QString, list);
        QFETCH(QString, menu);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        storeJob({"Docs", testing_support::freshFolder("src"), testing_support::freshFolder("dst"), true});
        auto form = openWindow(fastOptions());
        QVERIFY(activate(*form));
        auto* view = form->findChild<QTreeView*>(list);
        auto* popup = form->findChild<QMenu*>(menu);
        // The focused list decides which pop-up the key opens.
        view->setFocus();
        QVERIFY(!popup->isVisible());
        // The key and its modifiers travel through the data table as ints and are cast back here.
        QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(popup->isVisible());
        // The menu is closed first, so if it shows again afterwards, only the lone F10 could have
        // opened it.
        popup->close();
        // F10 alone is not the pop-up's key.
        QTest::keyClick(view, Qt::Key_F10);
        QVERIFY(!popup->isVisible());
        closeWindow(form);
    }
};

STRANDKEEP_WINDOW_TEST(KeyTests)
#include "key_tests.moc"

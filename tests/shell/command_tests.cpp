/*
 * Drives the main window through its commands with Qt Test: selection, the enabling of menu, popup
 * and toolbar actions, Run, Stop, Delete, Edit, Restore, Help, the View toggles, list keys and
 * control names. Each test stores jobs in freshly reset user files, opens a TForm1 and acts
 * through its click handlers, actions or keys. It then reads results from the lists, the form's
 * engine::Model, and the message boxes that ui::MessageBoxSeam records and answers without showing
 * them unless answering is turned off. Tests whose requested runs must stay pending start the
 * scheduler with a one-hour period.
 */
#include <QApplication>
#include <QAction>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "dialogs/Form_AddEditJobs_Main.h"
#include "tests/shell/shell_fixture.h"
#include "tests/window_common/next_modal.h"
#include "tests/window_common/window_test.h"

using namespace shell_testing;

namespace {

// The selection is cleared first, so an empty list leaves nothing selected. Whole rows are
// selected by row index. Enabling is refreshed only when a test calls lv_JobsClick afterwards.
void selectRows(QTreeView* list, const QList<int>& rows) {
    list->clearSelection();
    for (int row : rows)
        list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The action is looked up by object name, so the name must exist on the form.
bool enabled(TForm1& form, const char* name) { return form.findChild<QAction*>(name)->isEnabled(); }

// Fast start options with a one-hour scheduler period, so a RUN_REQUESTED state stays visible for
// the rest of the test.
TForm1::StartOptions idleScheduler() {
    TForm1::StartOptions options = fastOptions();
    // Requests wait: the scheduler does not look again during the test.
    options.schedulerPeriod = std::chrono::hours(1);
    return options;
}

}  // namespace

class CommandTests : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before every test slot, so each test starts without stored jobs or saved
    // settings.
    void init() { resetUserFiles(); }

    // Rows give the selection and the expected enabling: nothing with none selected, everything
    // with one, and only the group that accepts many with two.
    void enablingFollowsTheNumberOfSelectedJobs_data() {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("fileAndRunStop");
        QTest::addColumn<bool>("popupEditDelete");
        QTest::newRow("none") << QList<int>{} << false << false;
        QTest::newRow("one") << QList<int>{1} << true << true;
        QTest::newRow("two") << QList<int>{0, 2} << true << false;
    }
    void enablingFollowsTheNumberOfSelectedJobs() {
        QFETCH(QList<int>, rows);
        QFETCH(bool, fileAndRunStop);
        QFETCH(bool, popupEditDelete);
        for (const char* name : {"A", "B", "C"}) storeJob({name, "", "", true});
        auto form = openWindow(fastOptions());
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        selectRows(jobs, rows);
        // A selection made in code does not refresh the actions by itself; lv_JobsClick does.
        form->lv_JobsClick();
        // The main menu's Edit, Run, Stop and Delete and the popup's Run and Stop accept any
        // non-empty selection.
        for (const char* name : {"mm_EditJob", "mm_RunNow", "mm_StopJob", "mm_DeleteJob", "pop_RunNow", "pop_Stop"})
            QVERIFY2(enabled(*form, name) == fileAndRunStop, name);
        // The popup's Edit and Delete and both Restore items need exactly one job.
        for (const char* name : {"pop_Edit", "pop_Delete", "pop_Restore", "mm_Restore"})
            QVERIFY2(enabled(*form, name) == popupEditDelete, name);
        // Toolbar buttons are never disabled.
        for (QAction* action : form->findChild<QToolBar*>("ToolBar_Main")->actions()) QVERIFY(action->isEnabled());
        // The log items follow the log selection.
        QVERIFY(!enabled(*form, "pop_ViewLog"));
        QVERIFY(!enabled(*form, "pop_DeleteLog"));
        closeWindow(form);
    }

    // Restore opens a window of its own, not modal and titled with the job's name, so the main
    // window stays usable.
    void restoreOpensAWindowOfItsOwnForTheSelectedJob() {
        for (const char* name : {"A", "B"}) storeJob({name, "", "", true});
        auto form = openWindow(fastOptions());
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        selectRows(jobs, {1});
        form->lv_JobsClick();
        form->findChild<QAction*>("mm_Restore")->trigger();
        QWidget* window = form->findChild<QWidget*>("Form_Restore");
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(!window->isModal());
        QCOMPARE(window->windowTitle(), QString("Restore - B"));
        window->close();
    }

    // With no jobs, nothing is selected, and each handler must return without opening a message
    // box.
    void withNoJobsNothingIsSelectedAndCommandsDoNothing() {
        auto form = openWindow(fastOptions());
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        QCOMPARE(jobs->model()->rowCount(), 0);
        QCOMPARE(form->selectedJob(), std::nullopt);
        QVERIFY(!enabled(*form, "mm_EditJob"));
        form->b_EditJobClick();
        form->b_DeleteJobClick();
        form->b_RunJobClick();
        form->b_StopJobClick();
        form->b_ViewLogClick();
        form->b_DeleteLogsClick();
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
        closeWindow(form);
    }

    // Job B is marked running. Run on all three requests A and C, leaves B alone, and shows no
    // box. The list then shows STARTING for A once it repaints, which QTRY_COMPARE waits for.
    void runNowOnAMixedSelectionSkipsBusyJobsSilently() {
        for (const char* name : {"A", "B", "C"}) storeJob({name, "", "", true});
        auto form = openWindow(idleScheduler());
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        engine::Model& model = form->model();
        QVERIFY(markRunning(model, *model.JobAt(1)));
        // Queued events are run so the form sees B's new state before the selection is made.
        QCoreApplication::processEvents();
        selectRows(jobs, {0, 1, 2});
        form->b_RunJobClick();
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
        QCOMPARE(model.GetJobState(model.JobAt(0)), RUN_REQUESTED);
        QCOMPARE(model.GetJobState(model.JobAt(1)), RUNNING);
        QCOMPARE(model.GetJobState(model.JobAt(2)), RUN_REQUESTED);
        QTRY_COMPARE(jobs->model()->index(0, 1).data().toString(), QString("STARTING"));
        // One busy job alone is refused with a message.
        selectRows(jobs, {1});
        form->b_RunJobClick();
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::shown()[0].text, QString("Job must be in an IDLE state."));
        QCOMPARE(ui::MessageBoxSeam::shown()[0].kind, ui::MessageKind::Warning);
        QCOMPARE(ui::MessageBoxSeam::shown()[0].buttons, QMessageBox::Ok);
        closeWindow(form);
    }

    // The confirmation quotes the name exactly as stored, inner quotes included. After Yes, the
    // row and the selection are gone.
    void deleteJobAsksWithItsNameAndDeletesOnYes() {
        storeJob({"Keep", "", "", true});
        storeJob({"Old \"x\"", "", "", true});
        auto form = openWindow(idleScheduler());
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        selectRows(jobs, {1});
        form->lv_JobsClick();
        form->b_DeleteJobClick();  // answered No
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::shown()[0].text, QString("DELETE \"Old \"x\"\"?"));
        QCOMPARE(ui::MessageBoxSeam::shown()[0].kind, ui::MessageKind::Warning);
        QCOMPARE(ui::MessageBoxSeam::shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(jobs->model()->rowCount(), 2);
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        form->b_DeleteJobClick();
        QCOMPARE(jobs->model()->rowCount(), 1);
        QCOMPARE(form->selectedJob(), std::nullopt);
        // The status bar no longer names the job that is gone.
        QVERIFY(!form->statusBar()->currentMessage().contains("Old"));
        closeWindow(form);
        // A fresh model loaded after the window closes shows that the deletion reached the stored
        // catalogue.
        engine::Model reloaded;
        reloaded.LoadJobs();
        QCOMPARE(reloaded.JobCount(), 1u);
        QCOMPARE(reloaded.JobAt(0)->NAME, std::string("Keep"));
    }

    // Delete and Edit with two jobs selected give Information boxes. Delete on a single running
    // job gives a Confirmation box with only Ok, and all three boxes come in this order with no
    // job removed.
    void deleteAndEditRefuseWhatTheyCannotDo() {
        storeJob({"A", "", "", true});
        storeJob({"B", "", "", true});
        auto form = openWindow(idleScheduler());
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        selectRows(jobs, {0, 1});
        form->b_DeleteJobClick();
        form->b_EditJobClick();
        QVERIFY(markRunning(form->model(), *form->model().JobAt(0)));
        QCoreApplication::processEvents();
        selectRows(jobs, {0});
        form->b_DeleteJobClick();
        const auto& shown = ui::MessageBoxSeam::shown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].text, QString("Please select one Job to Delete."));
        QCOMPARE(shown[0].kind, ui::MessageKind::Information);
        QCOMPARE(shown[1].text, QString("Please select one Job to Edit."));
        QCOMPARE(shown[1].kind, ui::MessageKind::Information);
        QCOMPARE(shown[2].text, QString("Job must be in an IDLE state."));
        QCOMPARE(shown[2].kind, ui::MessageKind::Confirmation);
        QCOMPARE(shown[2].buttons, QMessageBox::Ok);
        QCOMPARE(form->model().JobCount(), 2u);
        closeWindow(form);
    }

    // Delete pressed on a running job: its box is a real modal box with an event loop of its
    // own. While it is open the run goes on, ends and files its log, and both lists show it;
    // nothing of the model is held while the user reads the box.
    void aBoxOpenOverARunningJobLetsTheRunFinish() {
        // Twenty files and a script that sleeps one second keep the run going long enough for the
        // box to open while it is still RUNNING.
        const std::string src = testing_support::freshFolder("src"), dst = testing_support::freshFolder("dst");
        for (int i = 0; i < 20; ++i) testing_support::writeFile(src + "/f" + std::to_string(i), "data");
        const std::string script = testing_support::freshFolder("script") + "/short.sh";
        testing_support::writeFile(script, "#!/bin/sh\nsleep 1\n");
        ::chmod(script.c_str(), 0755);
        storeJob({"Busy", src, dst, true, script});
        auto form = openWindow(fastOptions());
        engine::Model& model = form->model();
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        auto* logs = form->findChild<QTreeView*>("lv_Logs");
        selectRows(jobs, {0});
        form->lv_JobsClick();
        form->b_RunJobClick();
        QTRY_COMPARE(model.GetJobState(model.JobAt(0)), RUNNING);
        QString text;
        bool finishedWhileOpen = false;
        // With answering off, the seam shows a real modal box. The handler runs inside that box's
        // event loop, waits up to 60 s for the log row and the IDLE state, and only then clicks
        // Ok.
        ui::MessageBoxSeam::setAnswering(false);
        window_testing::onNextModal<QMessageBox>([&](QMessageBox& box) {
            text = box.text();
            finishedWhileOpen = QTest::qWaitFor(
                [&] { return logs->model()->rowCount() == 1 && jobs->model()->index(0, 1).data().toString() == "IDLE"; },
                60000);
            box.button(QMessageBox::Ok)->click();
        });
        // This call returns only after the handler has closed the box, so answering is switched
        // back on afterwards.
        form->b_DeleteJobClick();
        ui::MessageBoxSeam::setAnswering(true);
        QCOMPARE(text, QString("Job must be in an IDLE state."));
        QVERIFY(finishedWhileOpen);
        QCOMPARE(model.LogCount(*model.JobAt(0)), 1u);
        QCOMPARE(model.JobCount(), 1u);
        closeWindow(form);
    }

    // The lists paint from the rows they were handed: a worker holding the model (as one
    // writing a large run log did) never holds up painting.
    void listsPaintWhileAnotherThreadHoldsTheModel() {
        const std::string src = testing_support::freshFolder("src"), dst = testing_support::freshFolder("dst");
        testing_support::writeFile(src + "/a.txt", "a");
        storeJob({"Docs", src, dst, true});
        auto form = openWindow(fastOptions());
        engine::Model& model = form->model();
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        auto* logs = form->findChild<QTreeView*>("lv_Logs");
        form->b_RunJobClick();
        QTRY_COMPARE(logs->model()->rowCount(), 1);
        QTRY_VERIFY(!model.AnyJobBusy());
        // The two flags form a handshake. The worker takes the model's mutex and spins until
        // release is set, and the main thread waits until the lock is held. If reading the lists,
        // painting or the timer tick needed the lock, the test would hang here.
        std::atomic<bool> holding{false}, release{false};
        std::thread worker([&] {
            std::lock_guard<std::recursive_mutex> g(model.Lock());
            holding = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        while (!holding) std::this_thread::yield();
        QCOMPARE(jobs->model()->index(0, 0).data().toString(), QString("Docs"));
        QCOMPARE(jobs->model()->index(0, 1).data().toString(), QString("IDLE"));
        QVERIFY(!logs->model()->index(0, 1).data().toString().isEmpty());
        QVERIFY(!form->grab().isNull());
        // The timer tick must also finish without the model's lock.
        form->Timer1Timer();
        // Only now may the worker let go, and it is joined before the form closes.
        release = true;
        worker.join();
        closeWindow(form);
    }

    // The handler is registered before Edit is clicked, because b_EditJobClick blocks in the
    // editor's modal loop. While the editor is open the job is EDITING; the Yes answer confirms
    // deleting the location.
    void aCancelledEditDiscardsTheChangesInMemory() {
        storeJob({"Stored name", testing_support::freshFolder("src"), testing_support::freshFolder("dst"), true});
        auto form = openWindow(idleScheduler());
        engine::Model& model = form->model();
        // The user changes the name, removes the location and closes the editor with Cancel.
        window_testing::onNextModal<TForm_AddEditJobs>([&model](TForm_AddEditJobs& editor) {
            QCOMPARE(model.GetJobState(model.JobAt(0)), EDITING);
            editor.eb_JOBName->setText("changed in the editor");
            editor.lv_Locations->selectAll();
            ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
            editor.b_DeleteLocation->click();
            editor.b_Cancel->click();
        });
        selectRows(form->findChild<QTreeView*>("lv_Jobs"), {0});
        form->b_EditJobClick();
        // After Cancel, the name and the location are back as stored, and the job is IDLE again.
        QCOMPARE(model.JobAt(0)->NAME, std::string("Stored name"));
        QCOMPARE(model.LocationCount(*model.JobAt(0)), 1u);
        QCOMPARE(model.GetJobState(model.JobAt(0)), IDLE);
        closeWindow(form);
    }

    // Stop asks only the running job to stop, turning it to STOPPING. The idle job stays IDLE, and
    // no box is shown.
    void stopAsksEveryBusySelectedJobToStop() {
        for (const char* name : {"A", "B"}) storeJob({name, "", "", true});
        auto form = openWindow(idleScheduler());
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        engine::Model& model = form->model();
        QVERIFY(markRunning(model, *model.JobAt(0)));
        selectRows(jobs, {0, 1});
        form->b_StopJobClick();
        QCOMPARE(model.GetJobState(model.JobAt(0)), STOPPING);
        QCOMPARE(model.GetJobState(model.JobAt(1)), IDLE);
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
        closeWindow(form);
    }

    // No PDF beside a test program: Help opens the manual inside the program, never nothing.
    void helpWithoutItsFileOpensTheManualInside() {
        auto form = openWindow(fastOptions());
        // No box is shown; instead a window named ManualWindow appears, which the test then
        // closes.
        form->b_HelpClick();
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
        QWidget* manual = window_testing::shownWindow(QStringLiteral("ManualWindow"));
        QVERIFY(manual);
        manual->close();
        closeWindow(form);
    }

    // Unchecking Toolbar also removes the item's image. Both choices go into the options, are
    // saved on close, read back by loadOptions, and applied at the next start.
    void viewTogglesShowAndStoreTheBars() {
        auto form = openWindow(fastOptions());
        auto* toolbarItem = form->findChild<QAction*>("mm_Toolbar");
        auto* statusItem = form->findChild<QAction*>("mm_StatusBar");
        QVERIFY(toolbarItem->isChecked());
        QVERIFY(!toolbarItem->icon().isNull());
        toolbarItem->trigger();
        QVERIFY(!toolbarItem->isChecked());
        QVERIFY(toolbarItem->icon().isNull());
        QVERIFY(!form->findChild<QToolBar*>("ToolBar_Main")->isVisible());
        statusItem->trigger();
        QVERIFY(!form->statusBar()->isVisible());
        QCOMPARE(form->options().ShowToolbar, 0);
        QCOMPARE(form->options().ShowStatusbar, 0);
        closeWindow(form);
        ui::Options stored;
        ui::loadOptions(ui::Settings(), stored);
        QCOMPARE(stored.ShowToolbar, 0);
        QCOMPARE(stored.ShowStatusbar, 0);
        // Next start: both hidden, both items unchecked without their image.
        form = openWindow(fastOptions());
        // Queued events are run so the hidden state from the stored options is applied before
        // visibility is checked.
        QCoreApplication::processEvents();
        QVERIFY(!form->findChild<QToolBar*>("ToolBar_Main")->isVisible());
        QVERIFY(!form->findChild<QAction*>("mm_Toolbar")->isChecked());
        QVERIFY(form->findChild<QAction*>("mm_StatusBar")->icon().isNull());
        form->findChild<QAction*>("mm_Toolbar")->trigger();
        QVERIFY(form->findChild<QToolBar*>("ToolBar_Main")->isVisible());
        QCOMPARE(form->options().ShowToolbar, 1);
        closeWindow(form);
    }

    // With all three jobs selected, Delete and Ctrl+D each give the Delete message, and Return and
    // F2 each give the Edit message. The list's own handling of these keys does not take them
    // first.
    void listKeysActBeforeTheList() {
        for (const char* name : {"A", "B", "C"}) storeJob({name, "", "", true});
        auto form = openWindow(idleScheduler());
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        jobs->setFocus();
        // Ctrl+Shift+A selects every row too, and the enabling rule follows.
        QTest::keyClick(jobs, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(jobs->selectionModel()->selectedRows().size(), 3);
        QVERIFY(!enabled(*form, "pop_Edit"));
        QVERIFY(enabled(*form, "pop_RunNow"));
        QTest::keyClick(jobs, Qt::Key_Delete);
        QTest::keyClick(jobs, Qt::Key_D, Qt::ControlModifier);
        QTest::keyClick(jobs, Qt::Key_Return);
        QTest::keyClick(jobs, Qt::Key_F2);
        QStringList texts;
        for (const auto& message : ui::MessageBoxSeam::shown()) texts << message.text;
        QCOMPARE(texts, QStringList({"Please select one Job to Delete.", "Please select one Job to Delete.",
                                     "Please select one Job to Edit.", "Please select one Job to Edit."}));
        // One job and Delete: the confirmation with its name.
        selectRows(jobs, {2});
        // The earlier boxes are cleared, so the single confirmation is the only box left to check.
        ui::MessageBoxSeam::clear();
        QTest::keyClick(jobs, Qt::Key_Delete);
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::shown()[0].text, QString("DELETE \"C\"?"));
        closeWindow(form);
    }

    // Object names and tooltips are checked exactly. A separator is recorded as "|", so the
    // grouping of the toolbar is checked too.
    void controlsCarryTheirNames() {
        auto form = openWindow(fastOptions());
        QCOMPARE(form->objectName(), QString("Form1"));
        QCOMPARE(form->windowTitle(), QString("Strandkeep"));
        for (const char* name : {"lv_Jobs", "lv_Logs", "ToolBar_Main", "ToolBar_Log", "StatusBar1", "Splitter1", "PageControl1",
                                 "tb_NewJob", "tb_EditJob", "tb_DeleteJob", "tb_RunNow", "tb_StopJob", "tb_Help", "tb_ViewLog",
                                 "tb_DeleteLog", "pum_Jobs", "pum_Logs"})
            QVERIFY2(form->findChild<QWidget*>(name), name);
        QStringList hints;
        for (QAction* action : form->findChild<QToolBar*>("ToolBar_Main")->actions())
            hints << (action->isSeparator() ? QString("|") : action->toolTip());
        QCOMPARE(hints, QStringList({"Create a new Job", "Edit a Job", "Delete selected Jobs", "|", "Run selected Jobs now",
                                     "Stop selected Jobs", "|", "Help Topics"}));
        closeWindow(form);
    }
};

STRANDKEEP_WINDOW_TEST(CommandTests)
#include "command_tests.moc"

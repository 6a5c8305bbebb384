/*
 * Checks how the main window shows job activity in the tray. Each test stores jobs and opens a
 * window through openWindow, with options that say whether a tray exists. It then drives the
 * engine::Model directly and waits with QTRY_* for the form's timer, tray picture, tray hint or
 * status bar to follow. The form reacts to job state changes through the event loop, so checks
 * made after a change poll rather than read once. Each test ends with closeWindow, and init resets
 * the user files before the next test.
 */
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTreeView>

#include "tests/shell/shell_fixture.h"
#include "tests/window_common/window_test.h"
#include "ui/icons.h"

using namespace shell_testing;

class TrayTests : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test, so jobs stored by one test never appear in the next.
    void init() { resetUserFiles(); }

    void theTimerRunsExactlyWhileAJobIsBusy() {
        // A run long enough to watch: its before script waits until the test stops it.
        storeJob({"A", testing_support::freshFolder("src"), testing_support::freshFolder("dst"), true, slowScript()});
        auto form = openWindow(fastOptions(true));
        engine::Model& model = form->model();
        QVERIFY(!form->timerActive());
        QCOMPARE(form->trayImage(), ui::kImageTray);
        // EDITING is set and the event loop run once, to show that a state change that is not busy
        // leaves the timer off.
        model.SetJobState(*model.JobAt(0), EDITING);  // not busy
        QCoreApplication::processEvents();
        QVERIFY(!form->timerActive());
        // The job goes back to IDLE before RequestRunNow, so the run is requested of an idle job.
        model.SetJobState(*model.JobAt(0), IDLE);
        model.RequestRunNow(*model.JobAt(0));
        QTRY_VERIFY(form->timerActive());
        QTRY_COMPARE(model.GetJobState(model.JobAt(0)), RUNNING);
        // The tray alternates between its two pictures while the job runs.
        QTRY_COMPARE(form->trayImage(), ui::kImageTrayBusy);
        // Seeing the plain picture again after the busy one proves the timer keeps swapping them,
        // rather than setting the busy picture once.
        QTRY_COMPARE(form->trayImage(), ui::kImageTray);
        QVERIFY(form->timerActive());
        // STOPPING ends the waiting before script. The job then returns to IDLE, which must stop
        // the timer and leave the plain picture.
        QVERIFY(model.SetJobState(*model.JobAt(0), STOPPING));
        QTRY_COMPARE(model.GetJobState(model.JobAt(0)), IDLE);
        QTRY_VERIFY(!form->timerActive());
        QCOMPARE(form->trayImage(), ui::kImageTray);
        // Only the hint's first line is compared. Later lines carry run details, which the failure
        // test checks.
        QCOMPARE(form->trayHint().section('\n', 0, 0), QString("Strandkeep"));
        closeWindow(form);
    }

    void aFailedRunIsShownInTheTrayUntilTheWindowIsOpened() {
        const std::string dst = testing_support::freshFolder("dst");
        storeJob({"Clean", testing_support::freshFolder("src"), dst, true});
        // The source folder does not exist, so this job's run ends with errors.
        storeJob({"Photos", testing_support::sandboxRoot() + "/no-such-folder", dst + "/p", true});
        TForm1::StartOptions options = fastOptions(true);
        options.hidden = true;  // in the tray, the window not opened
        auto form = openWindow(options);
        QVERIFY(!form->isVisible());
        engine::Model& model = form->model();
        // A clean run makes no noise.
        model.RequestRunNow(*model.JobAt(0));
        // One log row means the run has finished, and only then are the timer and picture checked.
        QTRY_COMPARE(model.LogCount(*model.JobAt(0)), 1u);
        QTRY_VERIFY(!form->timerActive());
        QCOMPARE(form->trayImage(), ui::kImageTray);
        // A failed run turns the idle tray picture red, naming the job.
        model.RequestRunNow(*model.JobAt(1));
        QTRY_COMPARE(model.LogCount(*model.JobAt(1)), 1u);
        QTRY_VERIFY(!form->timerActive());
        QTRY_COMPARE(form->trayImage(), ui::kImageTrayFailed);
        QCOMPARE(form->trayHint().section('\n', 0, 0), QString("Strandkeep - the last run of \"Photos\" failed"));
        // A click on the tray's message opens the window with that job selected, which clears it.
        auto* tray = form->findChild<QSystemTrayIcon*>("TrayIcon1");
        QVERIFY(tray);
        // The signal is invoked directly, as the tray would emit it, because a test cannot click a
        // real tray message.
        QVERIFY(QMetaObject::invokeMethod(tray, "messageClicked", Qt::DirectConnection));
        QVERIFY(form->isVisible());
        QCOMPARE(form->selectedJob(), std::optional<std::int64_t>(model.JobAt(1)->AID));
        QCOMPARE(form->trayImage(), ui::kImageTray);
        QCOMPARE(form->trayHint().section('\n', 0, 0), QString("Strandkeep"));
        // Clearing the red picture still keeps the failure in the hint's later lines.
        QVERIFY(form->trayHint().contains("Last run: \"Photos\" ended with errors"));
        closeWindow(form);
    }

    void withoutATrayTheStatusBarTellsTheFailure() {
        storeJob({"Photos", testing_support::sandboxRoot() + "/no-such-folder", testing_support::freshFolder("dst"), true});
        // fastOptions(false) opens the window without a tray, so the failure must be reported in
        // the status bar instead.
        auto form = openWindow(fastOptions(false));
        form->model().RequestRunNow(*form->model().JobAt(0));
        QTRY_COMPARE(form->model().LogCount(*form->model().JobAt(0)), 1u);
        QTRY_VERIFY(form->statusBar()->currentMessage().contains("\"Photos\" ended with errors"));
        closeWindow(form);
    }

    void minimisingHidesIntoTheTrayOnlyWhereThereIsOne_data() {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("visibleAfter");
        QTest::newRow("tray: hidden, no taskbar entry") << true << false;
        QTest::newRow("no tray: stays a minimised window") << false << true;
    }
    void minimisingHidesIntoTheTrayOnlyWhereThereIsOne() {
        QFETCH(bool, tray);
        QFETCH(bool, visibleAfter);
        auto form = openWindow(fastOptions(tray));
        QVERIFY(form->isVisible());
        form->setWindowState(Qt::WindowMinimized);
        // The short wait lets the window system and the form's state-change handling act before
        // visibility is read.
        QTest::qWait(50);
        QCOMPARE(form->isVisible(), visibleAfter);
        // bringToFront must restore the window in both rows, whether minimising hid it or only
        // minimised it.
        form->bringToFront();
        QVERIFY(form->isVisible());
        QVERIFY(!form->isMinimized());
        closeWindow(form);
    }
};

STRANDKEEP_WINDOW_TEST(TrayTests)
#include "tray_tests.moc"

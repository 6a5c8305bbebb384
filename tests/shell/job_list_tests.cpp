/*
 * Tests the main window's job list and log list. Each test clears the user files, stores jobs
 * through storeJob, opens a started window and finds the two QTreeViews by object name. Cells are
 * read through each view's model, and column 0 also carries a key under Qt::UserRole: the job's
 * AID or the log's number. Runs are started with b_RunJobClick. After each run the test waits with
 * QTRY until the new log row appears and no job is busy, so no two runs overlap. Every test ends
 * its window through closeWindow.
 */
#include <QAction>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

#include <thread>

#include "shell/job_list_model.h"
#include "shell/log_list_model.h"
#include "tests/shell/shell_fixture.h"
#include "tests/window_common/window_test.h"

using namespace shell_testing;

namespace {

// Reads the display text of one cell through the view's model. An index outside the model is
// invalid, so its data gives an empty string.
QString cell(QTreeView* list, int row, int column) { return list->model()->index(row, column).data().toString(); }

}  // namespace

class JobListTests : public QObject {
    Q_OBJECT

private slots:
    // Every test starts with no catalogue, settings or recorded message boxes, so job rows and log
    // counts begin at zero.
    void init() { resetUserFiles(); }

    void rowsShowNameStateAndNextRun() {
        // Only this job has the disabled flag false, so only its Next Run cell shows a date. The
        // two disabled jobs show "Disabled".
        const std::int64_t first = storeJob({"Documents", "", "", false});
        storeJob({"Photos", "", "", true});
        // A name that is not valid UTF-8 shows with a replacement character.
        storeJob({std::string("Caf\xe9 files"), "", "", true});
        auto form = openWindow(fastOptions());
        QVERIFY(form);
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        QVERIFY(jobs);
        QCOMPARE(jobs->model()->rowCount(), 3);
        QCOMPARE(jobs->model()->headerData(0, Qt::Horizontal).toString(), QString("Job"));
        QCOMPARE(jobs->model()->headerData(1, Qt::Horizontal).toString(), QString("Status"));
        QCOMPARE(jobs->model()->headerData(2, Qt::Horizontal).toString(), QString("Next Run"));
        QCOMPARE(cell(jobs, 0, 0), QString("Documents"));
        QCOMPARE(cell(jobs, 0, 1), QString("IDLE"));
        // The date's value depends on the clock, since storeJob schedules the job a day ahead. So
        // only its shape is checked: a three-letter day, month and day of two digits, a four-digit
        // year and a 12-hour time with AM or PM.
        QVERIFY(cell(jobs, 0, 2).contains(QRegularExpression("^\\w{3} \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d [AP]M$")));
        QCOMPARE(cell(jobs, 1, 2), QString("Disabled"));
        // The lone byte 0xE9 is not valid UTF-8, so the display shows the replacement character
        // U+FFFD, whose UTF-8 form is these three bytes.
        QCOMPARE(cell(jobs, 2, 0), QString::fromUtf8("Caf\xef\xbf\xbd files"));
        // Column 0 holds the AID that storeJob returned, so rows can be found without going by
        // their display text.
        QCOMPARE(jobs->model()->index(0, 0).data(Qt::UserRole).toLongLong(), first);
        // At start the first job is selected and named in the status bar.
        QCOMPARE(form->selectedJob(), std::optional<std::int64_t>(first));
        QCOMPARE(form->statusBar()->currentMessage(), QString("Documents"));
        closeWindow(form);
        // The catalogue keeps the name's bytes as they were.
        engine::Model reloaded;
        reloaded.LoadJobs();
        QCOMPARE(reloaded.JobAt(2)->NAME, std::string("Caf\xe9 files"));
    }

    void columnsAreChosenByCaption() {
        storeJob({"Documents", "", "", true});
        engine::Model model;
        model.LoadJobs();
        // The list model is built on an engine::Model with no window. The captions choose which
        // field each column shows, here with Next Run first.
        shell::JobListModel list(model);
        list.setCaptions({"Next Run", "Job"});
        list.resetCount();
        // The job is stored disabled, so Next Run, now column 0, reads "Disabled".
        QCOMPARE(list.index(0, 0).data().toString(), QString("Disabled"));
        QCOMPARE(list.index(0, 1).data().toString(), QString("Documents"));
        // The key stays with column 0 whatever it shows.
        QCOMPARE(list.index(0, 0).data(Qt::UserRole).toLongLong(), model.JobAt(0)->AID);
    }

    void aNotificationFromAWorkerThreadRepaintsTheRow() {
        storeJob({"Documents", "", "", true});
        auto form = openWindow(fastOptions());
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        JOB_t* job = form->model().JobAt(0);
        // The two spies count one-row repaints and whole-model resets apart, to tell a row update
        // from a reload.
        QSignalSpy repainted(jobs->model(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(jobs->model(), &QAbstractItemModel::modelReset);
        // SetJobState runs off the window's thread. Joining first guarantees the change is made
        // before the check that nothing has been repainted yet, which shows the repaint waits for
        // the event loop.
        std::thread worker([&] { form->model().SetJobState(*job, EDITING); });
        worker.join();
        // The notification arrives on the window's thread as a queued call, carrying the row:
        // only that row is repainted, from the values it brought.
        QCOMPARE(repainted.count(), 0);
        // QTRY_COMPARE turns the event loop until the queued call runs. The status message marks
        // its arrival.
        QTRY_COMPARE(form->statusBar()->currentMessage(), QString("Job Status changed detected"));
        QCOMPARE(repainted.count(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(cell(jobs, 0, 1), QString("EDITING"));
        // The move back to IDLE also comes from another thread and must reach the row the same
        // way.
        std::thread back([&] { form->model().SetJobState(*job, IDLE); });
        back.join();
        QTRY_COMPARE(cell(jobs, 0, 1), QString("IDLE"));
        closeWindow(form);
    }

    void logsShowImageAndIdAndFollowTheSelectedJob() {
        const std::string src = testing_support::freshFolder("src"), dst = testing_support::freshFolder("dst");
        testing_support::writeFile(src + "/a.txt", "a");
        storeJob({"Good", src, dst, true});
        // "Bad" points at a missing source folder, so its run ends with errors. It gets its own
        // target folder.
        storeJob({"Bad", src + "/missing", dst + "2", true});
        auto form = openWindow(fastOptions());
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        auto* logs = form->findChild<QTreeView*>("lv_Logs");
        // For each row: select it, let lv_JobsClick make the log list follow the selection, run
        // the job, then wait for its single log and for the run to end before the next job starts.
        for (int row : {0, 1}) {
            jobs->selectionModel()->select(jobs->model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            form->lv_JobsClick();
            form->b_RunJobClick();
            QTRY_COMPARE(logs->model()->rowCount(), 1);
            QTRY_VERIFY(!form->model().AnyJobBusy());
        }
        // The selected job is "Bad": its log has errors.
        const QModelIndex badLog = logs->model()->index(0, 0);
        // A null QIcon has cache key 0, so a non-zero key shows the row has an image.
        QCOMPARE(badLog.data(Qt::DecorationRole).value<QIcon>().cacheKey() != 0, true);
        JOB_t* bad = form->model().JobAt(1);
        // The failed run's log has level 2. logImageRole maps levels 0, 1 and 2 to 8, 9 and 10,
        // one image per level.
        QCOMPARE(bad->Logs.front()->STATUS_LEVEL, 2);
        QCOMPARE(shell::logImageRole(2), 10);
        QCOMPARE(shell::logImageRole(1), 9);
        QCOMPARE(shell::logImageRole(0), 8);
        // "ID" is the number in the log's file name.
        const QString id = logs->model()->index(0, 1).data().toString();
        // The log's file is "<id>.log" in runLogFolder, and the UserRole key is that same number.
        QVERIFY(QFile::exists(QString::fromStdString(store::runLogFolder()) + id + ".log"));
        QCOMPARE(logs->model()->index(0, 0).data(Qt::UserRole).toLongLong(), id.toLongLong());
        // Two jobs selected: no log list, "Selecting ...".
        jobs->selectAll();
        QCOMPARE(logs->model()->rowCount(), 0);
        QCOMPARE(form->selectedJob(), std::nullopt);
        QCOMPARE(form->statusBar()->currentMessage(), QString("Selecting ..."));
        closeWindow(form);
    }

    void aNewLogDoesNotShiftTheSelectedLogs() {
        const std::string src = testing_support::freshFolder("src"), dst = testing_support::freshFolder("dst");
        testing_support::writeFile(src + "/a.txt", "a");
        storeJob({"Docs", src, dst, true});
        auto form = openWindow(fastOptions());
        auto* logs = form->findChild<QTreeView*>("lv_Logs");
        // Each run adds one log. The newest log enters at row 0, as the checks below rely on.
        for (int run = 1; run <= 2; ++run) {
            form->b_RunJobClick();
            QTRY_COMPARE(logs->model()->rowCount(), run);
            QTRY_VERIFY(!form->model().AnyJobBusy());
        }
        // Select the older log (row 1), then a run ends and its log enters at row 0.
        const qlonglong older = logs->model()->index(1, 0).data(Qt::UserRole).toLongLong();
        const qlonglong newer = logs->model()->index(0, 0).data(Qt::UserRole).toLongLong();
        logs->selectionModel()->select(logs->model()->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The third log enters at row 0 and pushes the older log from row 1 to row 2. The
        // selection must move with it.
        form->b_RunJobClick();
        QTRY_COMPARE(logs->model()->rowCount(), 3);
        QTRY_VERIFY(!form->model().AnyJobBusy());
        const QModelIndexList selected = logs->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.front().row(), 2);
        QCOMPARE(selected.front().data(Qt::UserRole).toLongLong(), older);
        // Delete Logs removes that log, not the one now at its old row.
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        form->b_DeleteLogsClick();
        QCOMPARE(ui::MessageBoxSeam::shown().back().text, QString("DELETE this Log?"));
        QTRY_COMPARE(logs->model()->rowCount(), 2);
        std::vector<qlonglong> left;
        for (int row = 0; row < 2; ++row) left.push_back(logs->model()->index(row, 0).data(Qt::UserRole).toLongLong());
        // The older log is gone from the list and from disk while the newer one stays, so the
        // deletion used the selected key and not the old row number.
        QVERIFY(std::find(left.begin(), left.end(), older) == left.end());
        QVERIFY(std::find(left.begin(), left.end(), newer) != left.end());
        QVERIFY(!QFile::exists(QString::fromStdString(store::runLogFolder()) + QString::number(older) + ".log"));
        closeWindow(form);
    }

    void deleteLogsAsksAndKeepsThemOnNo() {
        const std::string src = testing_support::freshFolder("src"), dst = testing_support::freshFolder("dst");
        // The source folder is empty, yet each run still adds a log.
        storeJob({"Docs", src, dst, true});
        auto form = openWindow(fastOptions());
        auto* logs = form->findChild<QTreeView*>("lv_Logs");
        for (int run = 1; run <= 2; ++run) {
            form->b_RunJobClick();
            QTRY_COMPARE(logs->model()->rowCount(), run);
            QTRY_VERIFY(!form->model().AnyJobBusy());
        }
        logs->selectAll();
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::No);
        form->b_DeleteLogsClick();
        // With several logs selected the question is worded in the plural, shown as a warning with
        // Yes and No.
        QCOMPARE(ui::MessageBoxSeam::shown().back().text, QString("DELETE selected Logs?"));
        QCOMPARE(ui::MessageBoxSeam::shown().back().kind, ui::MessageKind::Warning);
        QCOMPARE(ui::MessageBoxSeam::shown().back().buttons, QMessageBox::Yes | QMessageBox::No);
        // Lets any queued work run before the check that No kept both logs.
        QCoreApplication::processEvents();
        QCOMPARE(logs->model()->rowCount(), 2);
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        form->b_DeleteLogsClick();
        QTRY_COMPARE(logs->model()->rowCount(), 0);
        closeWindow(form);
    }
};

STRANDKEEP_WINDOW_TEST(JobListTests)
#include "job_list_tests.moc"

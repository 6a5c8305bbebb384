/*
 * Tests how the window's exit path stops runs in progress: a copy under way, a run waiting on a
 * before script, and a run stuck behind the model lock that is abandoned once the stop bound
 * passes. Each of these stores a job, opens the window with fast options, asks the model to run it
 * now, waits until the run is visibly under way, then calls exitProgram and checks stoppedCleanly,
 * the job's state and the log written for the run. The other tests check that exit asked twice
 * emits exited once and saves the view settings, that termination signals reach a
 * TerminationSignals object as its received signal, and that finishesWithin gives up at its bound.
 */
#include <signal.h>
#include <unistd.h>

#include <QDirIterator>
#include <future>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "shell/bounded_stop.h"
#include "shell/termination_signals.h"
#include "tests/shell/shell_fixture.h"
#include "tests/window_common/window_test.h"

using namespace shell_testing;

namespace {

// Collects every file under folder, hidden ones included and subfolders searched, whose path ends
// in ".tmp_2011.tmp"; an empty list means the copy left no such file in the destination.
QStringList temporaryFiles(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(".tmp_2011.tmp")) found << path;
    }
    return found;
}

}  // namespace

class ExitTests : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function so each starts from the same stored user files, with no jobs
    // or logs kept from the test before.
    void init() { resetUserFiles(); }

    void exitDuringACopyEndsTheRunWithItsLogAndNoTemporaryFile() {
        const std::string src = testing_support::freshFolder("many-src"), dst = testing_support::freshFolder("many-dst");
        // 6000 files of 16384 bytes each (98,304,000 bytes in all) keep the copy running long
        // enough for exit to arrive while it is still under way.
        const std::string content(16384, 'x');
        for (int i = 0; i < 6000; ++i) testing_support::writeFile(src + "/f" + std::to_string(i), content);
        storeJob({"Many", src, dst, true});
        auto form = openWindow(fastOptions());
        engine::Model& model = form->model();
        model.RequestRunNow(*model.JobAt(0));
        // Waits up to 20 s for more than 20 entries in the destination, so exit is asked only once
        // the copy has really started.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(QString::fromStdString(dst)).count() > 20, 20000);
        QElapsedTimer took;
        took.start();
        form->exitProgram();
        // The time is only logged; no bound on it is asserted.
        qInfo("exit during the copy took %lld ms", static_cast<long long>(took.elapsed()));
        QVERIFY(form->stoppedCleanly());
        // After a clean stop the job is back to IDLE and exactly one readable log exists for the
        // interrupted run.
        QCOMPARE(model.GetJobState(model.JobAt(0)), IDLE);
        QCOMPARE(model.LogCount(*model.JobAt(0)), 1u);
        std::string text;
        QVERIFY(model.ReadRunLog(*model.JobAt(0)->Logs.front(), text));
        QVERIFY(temporaryFiles(QString::fromStdString(dst)).isEmpty());
        // Destroying the window and loading jobs into a fresh model shows that the log was stored,
        // not only held in memory.
        form.reset();
        engine::Model reloaded;
        QVERIFY(reloaded.LoadJobs());
        QCOMPARE(reloaded.LogCount(*reloaded.JobAt(0)), 1u);
    }

    void exitWhileABeforeScriptIsWaitedForEndsTheRunAtOnce() {
        storeJob({"Scripted", testing_support::freshFolder("src"), testing_support::freshFolder("dst"), true, slowScript()});
        auto form = openWindow(fastOptions());
        engine::Model& model = form->model();
        model.RequestRunNow(*model.JobAt(0));
        // The job is RUNNING while the slow before script is waited for, so exit arrives during
        // the script.
        QTRY_COMPARE(model.GetJobState(model.JobAt(0)), RUNNING);
        QElapsedTimer took;
        took.start();
        form->exitProgram();
        qInfo("exit during the before script took %lld ms", static_cast<long long>(took.elapsed()));
        QVERIFY(form->stoppedCleanly());
        QCOMPARE(model.LogCount(*model.JobAt(0)), 1u);
        std::string text;
        QVERIFY(model.ReadRunLog(*model.JobAt(0)->Logs.front(), text));
        QVERIFY2(text.find("WARNING: The run was stopped before it finished.") != std::string::npos, text.c_str());
        // Status level 1 is the level the tray wording maps to "finished with warnings".
        QCOMPARE(model.JobAt(0)->Logs.front()->STATUS_LEVEL, 1);
    }

    // A run stuck in a call that never returns (here: waiting for the model, which this
    // thread holds) is abandoned at the bound: the exit is not reported as success, and the
    // run's log and LOG row say it was cut off.
    void anAbandonedRunEndsTheProgramWithAFailureAndACutOffLog() {
        storeJob({"Stuck", testing_support::freshFolder("src"), testing_support::freshFolder("dst"), true, slowScript()});
        TForm1::StartOptions options = fastOptions();
        // A 300 ms bound keeps the test short; endProcess records the status it is handed so the
        // test can expect 1 after an abandoned stop.
        options.stopBound = 300ms;
        int status = -1;
        options.endProcess = [&status](int s) { status = s; };
        auto form = openWindow(options);
        engine::Model& model = form->model();
        model.RequestRunNow(*model.JobAt(0));
        QTRY_COMPARE(model.GetJobState(model.JobAt(0)), RUNNING);
        {
            // The mutex is recursive, so this thread can still enter the model during exitProgram;
            // the run on its own thread cannot, and is let go only at the closing brace, after
            // exit has given up.
            std::lock_guard<std::recursive_mutex> stuck(model.Lock());
            form->exitProgram();
            QVERIFY(!form->stoppedCleanly());
            QCOMPARE(status, 1);
        }
        engine::Model reloaded;
        QVERIFY(reloaded.LoadJobs());
        // Besides the log the run writes itself once it is let go here.
        int cutOff = 0;
        // Every log of the job is read; only one may hold kCutOffEntry, and that one must carry
        // level 2, so the run's own log does not count.
        for (const auto& log : reloaded.JobAt(0)->Logs) {
            std::string text;
            QVERIFY(reloaded.ReadRunLog(*log, text));
            if (text.find(engine::kCutOffEntry) == std::string::npos) continue;
            QCOMPARE(log->STATUS_LEVEL, 2);
            ++cutOff;
        }
        QCOMPARE(cutOff, 1);
        // The window waits for the stop it gave up on only because the test ended nothing.
        form.reset();
    }

    void exitIsSafeToAskTwiceAndSavesTheView() {
        auto form = openWindow(fastOptions());
        QSignalSpy exited(form.get(), &TForm1::exited);
        form->close();
        form->exitProgram();
        QCOMPARE(exited.count(), 1);
        QVERIFY(ui::Settings().contains("Form1 Width"));
        QVERIFY(ui::Settings().contains("Option_ShowToolbar"));
    }

    // Each row runs the test once with its signal number.
    void terminationSignalsArriveOnTheWindowThread_data() {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminationSignalsArriveOnTheWindowThread() {
        QFETCH(int, number);
        shell::TerminationSignals signals_;
        QVERIFY(signals_.installed());
        QSignalSpy received(&signals_, &shell::TerminationSignals::received);
        ::kill(::getpid(), number);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.front().front().toInt(), number);
    }

    void aStopThatDoesNotFinishInTimeIsReported() {
        // A worker stuck in a call that does not return: the wait ends at the bound.
        auto release = std::make_shared<std::promise<void>>();
        // The lambda holds its own copy of the shared future, so the shared state stays alive
        // while the abandoned task still waits on it.
        std::shared_future<void> released = release->get_future().share();
        // The task cannot return before set_value, so finishesWithin must report false at 100 ms;
        // after release, a task that returns at once must finish within 5000 ms.
        QVERIFY(!shell::finishesWithin([released] { released.wait(); }, std::chrono::milliseconds(100)));
        release->set_value();
        QVERIFY(shell::finishesWithin([] {}, std::chrono::milliseconds(5000)));
    }
};

STRANDKEEP_WINDOW_TEST(ExitTests)
#include "exit_tests.moc"

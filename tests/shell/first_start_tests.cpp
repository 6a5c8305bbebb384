// What a new user sees: the empty job list's hint, and the tray's hint on the next and last run.
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "shell/empty_job_hint.h"
#include "shell/tray_summary.h"
#include "tests/shell/shell_fixture.h"
#include "tests/window_common/next_modal.h"
#include "tests/window_common/window_test.h"

using namespace shell_testing;

class FirstStartTests : public QObject {
    Q_OBJECT

private slots:
    void init() { resetUserFiles(); }

    void anEmptyJobListSaysWhatToDo() {
        auto form = openWindow(fastOptions());
        // The hint is found by its object name; with no stored jobs it must be shown and its
        // button labelled "New Job...".
        auto* hint = form->findChild<shell::EmptyJobHint*>("EmptyJobHint");
        QVERIFY(hint);
        QVERIFY(hint->isVisibleTo(form.get()));
        QCOMPARE(hint->button()->text(), QString("New Job..."));
        // Its button is the New Job command: the editor opens; cancelled, the hint stays.
        bool opened = false;
        // The handler is set before the click so it is ready when the editor opens as a modal
        // dialog; reject stands for Cancel, which must leave the list empty and the hint shown.
        window_testing::onNextModal<QDialog>([&opened](QDialog& editor) {
            opened = true;
            editor.reject();
        });
        hint->button()->click();
        QVERIFY(opened);
        QVERIFY(hint->isVisibleTo(form.get()));
        closeWindow(form);
    }

    void theHintGoesWithTheFirstJobAndComesBackWithTheLast() {
        storeJob({"Docs", testing_support::freshFolder("src"), testing_support::freshFolder("dst"), true});
        auto form = openWindow(fastOptions());
        auto* hint = form->findChild<shell::EmptyJobHint*>("EmptyJobHint");
        QVERIFY(!hint->isVisibleTo(form.get()));
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        // Selecting row 0 as a whole row makes it the job b_DeleteJobClick acts on, and
        // setNextAnswer(Yes) answers its confirmation box in advance.
        jobs->selectionModel()->select(jobs->model()->index(0, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        form->b_DeleteJobClick();
        QCOMPARE(form->model().JobCount(), 0u);
        QVERIFY(hint->isVisibleTo(form.get()));
        closeWindow(form);
    }

    void theTrayHintTellsTheNextAndTheLastRun() {
        const std::string src = testing_support::freshFolder("src");
        storeJob({"Off", src, testing_support::freshFolder("dst"), true});
        auto form = openWindow(fastOptions(true));
        // With only "Off" stored and no run yet, the tip reports no scheduled run and no last run.
        QCOMPARE(form->trayHint(), QString("Strandkeep\nNext run: none scheduled\nLast run: none yet"));
        closeWindow(form);

        storeJob({"Docs", src, testing_support::freshFolder("dst2"), false});
        form = openWindow(fastOptions(true));
        engine::Model& model = form->model();
        // "Docs" was stored second, so it is JobAt(1); the tip must quote the same text
        // NextRunText gives for it.
        JOB_t* docs = model.JobAt(1);
        const QString when = QString::fromStdString(model.NextRunText(*docs));
        QTRY_VERIFY(form->trayHint().contains(QString("Next run: \"Docs\" at %1").arg(when)));
        // Running "Off" now writes its first log; the tip then names it as the last run with the
        // clean-result wording.
        model.RequestRunNow(*model.JobAt(0));
        QTRY_COMPARE(model.LogCount(*model.JobAt(0)), 1u);
        QTRY_VERIFY(form->trayHint().contains("Last run: \"Off\" finished without problems ("));
        closeWindow(form);
    }

    // Each row pairs a status level with its wording: 0 "finished without problems", 1 "finished
    // with warnings", 2 "ended with errors".
    void theLastRunIsToldByItsResult_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        QTest::newRow("clean") << 0 << "finished without problems";
        QTest::newRow("warnings") << 1 << "finished with warnings";
        QTest::newRow("errors") << 2 << "ended with errors";
    }
    void theLastRunIsToldByItsResult() {
        QFETCH(int, level);
        QFETCH(QString, text);
        // The summary is built by hand, without a window, so only trayToolTip's text is checked;
        // the dates pass through unchanged.
        shell::TraySummary summary;
        summary.next = shell::TraySummary::Next{"A", "Mon 12/14/2026 08:00 AM"};
        summary.last = shell::TraySummary::Last{"B", "Sun 12/13/2026 07:00 AM", level};
        QCOMPARE(shell::trayToolTip(summary),
                 QString("Strandkeep\nNext run: \"A\" at Mon 12/14/2026 08:00 AM\nLast run: \"B\" %1 (Sun 12/13/2026 07:00 AM)")
                     .arg(text));
    }
};

STRANDKEEP_WINDOW_TEST(FirstStartTests)
#include "first_start_tests.moc"

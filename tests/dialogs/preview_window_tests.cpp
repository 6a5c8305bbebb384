/*
 * Tests the preview window opened from the main window's job list, over real folders made fresh by
 * each test. Each test stores a mirroring job with storeMirror before openWindow, so the window
 * loads it, then selects the job and opens the preview through openPreviewOf. The tests then check
 * the copy and delete lists, Cancel and Close while the walk runs, and Run Now's question before a
 * mass deletion. Answers to that question are queued in MessageBoxSeam before the click that asks
 * it, and init resets the user files between tests.
 */
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <mutex>

#include "dialogs/Form_Preview_Main.h"
#include "tests/common/test_support.h"
#include "tests/shell/shell_fixture.h"
#include "tests/window_common/window_test.h"

using namespace shell_testing;
using testing_support::listFolder;
using testing_support::writeFile;

namespace {

// A mirroring job over real folders, stored as the editor stores it.
std::int64_t storeMirror(const std::string& name, const std::string& source, const std::string& target) {
    // Loads what is already stored before adding, then saves the job and returns its AID, which
    // stateOf uses later to find the job.
    engine::Model model;
    model.LoadJobs();
    auto job = std::make_unique<JOB_t>();
    job->NAME = name;
    job->SCRIPT_WAIT_TIME = 30;
    job->RECURRENCE_BLOCK.assign(1, '0');
    // The job is disabled and scheduled 86400 seconds (a day) ahead, so its runs come from the
    // tests' own Run Now clicks.
    job->DISABLED = true;
    job->TIME_SCHEDULED = job->TIME_SCHEDULED_NEXT = utility::currentClock().now() + 86400;
    JOB_t* added = model.AddJob(std::move(job));
    auto location = std::make_unique<LOCATION_t>();
    location->Job = added;
    location->SOURCE = source + "/";
    location->TARGET = target + "/";
    // With REMOVE_TARGETS set, target items missing from the source are listed for deletion, which
    // the tests expect for the stray files.
    location->REMOVE_TARGETS = true;
    added->Locations.push_back(std::move(location));
    model.SaveJob(*added);
    return added->AID;
}

// lv_JobsClick makes the window act on the new selection before mm_Preview is checked. Returns
// null if the action is missing or disabled, otherwise the first preview child found.
TForm_Preview* openPreviewOf(TForm1& form, int row) {
    auto* jobs = form.findChild<QTreeView*>("lv_Jobs");
    jobs->selectionModel()->select(jobs->model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    form.lv_JobsClick();
    QAction* preview = form.findChild<QAction*>("mm_Preview");
    if (!preview || !preview->isEnabled()) return nullptr;
    preview->trigger();
    return form.findChild<TForm_Preview*>();
}

std::int32_t stateOf(engine::Model& model, std::int64_t aid) {
    // The model's recursive lock is held for the whole walk. JobAt returning null past the end
    // stops the loop, and an AID that is not found gives 0.
    std::lock_guard<std::recursive_mutex> g(model.Lock());
    for (std::size_t i = 0; JOB_t* job = model.JobAt(i); ++i)
        if (job->AID == aid) return job->State;
    return 0;
}

}  // namespace

class PreviewWindowTests : public QObject {
    Q_OBJECT

private slots:
    void init() { resetUserFiles(); }

    void thePreviewListsCopiesAndDeletionsWithoutBlockingOrChangingAnything() {
        const std::string src = testing_support::freshFolder("src"), dst = testing_support::freshFolder("dst");
        writeFile(src + "/new.txt", "new file");
        ::mkdir((dst + "/old").c_str(), 0755);
        writeFile(dst + "/old/a", "aa");
        writeFile(dst + "/old/b", "bbb");
        writeFile(dst + "/stray", "s");
        storeMirror("Mirror", src, dst);
        auto form = openWindow(fastOptions());
        QVERIFY(form);
        // Both commands are there, for one selected job.
        QVERIFY(form->findChild<QAction*>("pop_Preview"));
        TForm_Preview* preview = openPreviewOf(*form, 0);
        QVERIFY(preview);
        QVERIFY(!preview->isModal());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // The walk runs without blocking, so the test waits until Run Now becomes enabled, which
        // shows the walk has ended.
        QTRY_VERIFY(preview->b_RunNow->isEnabled());
        QCOMPARE(preview->lv_Copy->topLevelItemCount(), 1);
        QCOMPARE(preview->lv_Copy->topLevelItem(0)->text(0), QString::fromStdString(src + "/new.txt"));
        QCOMPARE(preview->lv_Copy->topLevelItem(0)->text(2), QString("new"));
        QCOMPARE(preview->lv_Delete->topLevelItemCount(), 2);
        QCOMPARE(preview->lb_Copy->text(), QString("Copy: 1 file, 1 KB"));
        // Worked numbers: old holds a (2 bytes) and b (3 bytes), so its row counts 3 items (the
        // folder and both files). Adding stray (1 byte) gives 4 items. The 8-byte new.txt and the
        // 6 bytes to delete each show as 1 KB.
        QCOMPARE(preview->lb_Delete->text(), QString("Delete: 4 items, 1 KB"));
        QList<QString> deleted;
        for (int i = 0; i < 2; ++i) deleted.append(preview->lv_Delete->topLevelItem(i)->text(0) + " " +
                                                   preview->lv_Delete->topLevelItem(i)->text(1));
        // Sorted so the check does not depend on the order of the rows.
        std::sort(deleted.begin(), deleted.end());
        QCOMPARE(deleted, (QList<QString>{QString::fromStdString(dst + "/old/ 3"), QString::fromStdString(dst + "/stray 1")}));
        QCOMPARE(preview->b_Cancel->text(), QString("Close"));
        // Nothing was changed: the target still holds its old entries and the job has no log.
        QCOMPARE(listFolder(dst), (std::vector<std::string>{"old", "stray"}));
        QCOMPARE(form->model().LogCount(*form->model().JobAt(0)), std::size_t(0));
        preview->b_Cancel->click();
        QTRY_VERIFY(form->findChild<TForm_Preview*>() == nullptr);
        closeWindow(form);
    }

    void cancelEndsTheWalkAndClosingWaitsForIt() {
        const std::string src = testing_support::freshFolder("src"), dst = testing_support::freshFolder("dst");
        // 2000 source files keep the walk busy long enough for Cancel to interrupt it.
        for (int i = 0; i < 2000; ++i) writeFile(src + "/f" + std::to_string(i), "f");
        storeMirror("Big", src, dst);
        auto form = openWindow(fastOptions());
        TForm_Preview* preview = openPreviewOf(*form, 0);
        QVERIFY(preview);
        QCOMPARE(preview->b_Cancel->text(), QString("Cancel"));
        preview->b_Cancel->click();
        QTRY_COMPARE(preview->b_Cancel->text(), QString("Close"));
        // A cancelled walk may have listed fewer rows than there are files, but never more.
        QVERIFY(preview->lv_Copy->topLevelItemCount() <= 2000);
        QVERIFY(listFolder(dst).empty());
        // Closed while walking again: the window waits for its thread and goes.
        preview->start();
        preview->close();
        QTRY_VERIFY(form->findChild<TForm_Preview*>() == nullptr);
        closeWindow(form);
    }

    // Run Now from the preview: deletions the guard would hold back are asked about first.
    void runNowFromThePreviewAsksBeforeAMassDeletion() {
        const std::string src = testing_support::freshFolder("src"), dst = testing_support::freshFolder("dst");
        writeFile(src + "/kept", "k");
        for (int i = 0; i < 60; ++i) writeFile(dst + "/orphan" + std::to_string(i), "o");
        const std::int64_t aid = storeMirror("Guarded", src, dst);
        auto form = openWindow(fastOptions());
        TForm_Preview* preview = openPreviewOf(*form, 0);
        QTRY_VERIFY(preview->b_RunNow->isEnabled());
        QVERIFY(preview->lb_Delete->text().contains("a run holds back 60 deletions"));
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::No);
        preview->b_RunNow->click();
        // Answering No leaves the job idle and the preview open: exactly one question was shown,
        // and no run started.
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QVERIFY(ui::MessageBoxSeam::shown()[0].text.startsWith("Delete 60 backed-up items?"));
        QCOMPARE(stateOf(form->model(), aid), int(IDLE));
        QVERIFY(preview->isVisible());
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        preview->b_RunNow->click();
        // Worked numbers: kept is copied and the 60 orphans are removed, which leaves one entry in
        // the target.
        QTRY_COMPARE(listFolder(dst).size(), std::size_t(1));
        QTRY_COMPARE(stateOf(form->model(), aid), int(IDLE));
        closeWindow(form);
    }

    // Run Now in the main window, for a job whose last run held a mass deletion back.
    void runNowAfterAHeldBackRunAsksWithThePreviewOneClickAway() {
        const std::string src = testing_support::freshFolder("src"), dst = testing_support::freshFolder("dst");
        writeFile(src + "/kept", "k");
        for (int i = 0; i < 60; ++i) writeFile(dst + "/orphan" + std::to_string(i), "o");
        const std::int64_t aid = storeMirror("Held", src, dst);
        auto form = openWindow(fastOptions());
        engine::Model& model = form->model();
        auto* jobs = form->findChild<QTreeView*>("lv_Jobs");
        jobs->selectionModel()->select(jobs->model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        form->lv_JobsClick();
        // Worked numbers: the first run writes a log but holds the deletions back, leaving 61
        // entries (60 orphans plus kept), and it asks nothing.
        form->b_RunJobClick();  // the first run: held back, nothing asked yet
        QTRY_COMPARE(model.LogCount(*model.JobAt(0)), std::size_t(1));
        QTRY_COMPARE(stateOf(model, aid), int(IDLE));
        QCOMPARE(listFolder(dst).size(), std::size_t(61));
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());

        // Answering Open brings up the preview instead of running. The preview is closed so the
        // next click starts clean.
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Open);
        form->b_RunJobClick();
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        const ui::ShownMessage& asked = ui::MessageBoxSeam::shown()[0];
        QVERIFY(asked.text.startsWith("Delete 60 backed-up items?\n\nThe last run of \"Held\" held these deletions back"));
        QVERIFY(asked.buttons.testFlag(QMessageBox::Open));
        QVERIFY(form->findChild<TForm_Preview*>());  // Preview
        QCOMPARE(stateOf(model, aid), int(IDLE));    // and no run
        form->findChild<TForm_Preview*>()->close();

        // Cancel also starts no run.
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Cancel);
        form->b_RunJobClick();
        QCOMPARE(stateOf(model, aid), int(IDLE));

        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        form->b_RunJobClick();
        QTRY_COMPARE(listFolder(dst).size(), std::size_t(1));
        // Only the run answered Yes adds the second log.
        QTRY_COMPARE(model.LogCount(*model.JobAt(0)), std::size_t(2));  // Preview and Cancel ran nothing
        closeWindow(form);
    }
};

STRANDKEEP_WINDOW_TEST(PreviewWindowTests)
#include "preview_window_tests.moc"

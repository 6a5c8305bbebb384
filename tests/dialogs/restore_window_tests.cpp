/*
 * Drives the restore window, TForm_Restore, against a real backup made by the engine. init builds
 * a fresh model, a source holding a.txt and sub/b.txt, and a job that keeps two file versions,
 * then runs it twice with a.txt changed in between, so the backup holds "second!" and a kept older
 * version "first". Each test opens the window on that job, waits for its backup tree or Removed
 * list to fill, selects entries through selectBackupPath and backupPathFor, and clicks a restore
 * button. Questions and folder choices go through MessageBoxSeam and BrowseDialogsSeam, whose
 * answers are queued before the click. Restores finish asynchronously, so the tests wait on
 * restoreFinished or busy().
 */
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <sys/stat.h>
#include <sys/time.h>

#include "dialogs/Form_Restore_Main.h"
#include "editor_fixture.h"
#include "engine/run_job.h"
#include "engine/versions_area.h"
#include "tests/common/test_support.h"
#include "tests/window_common/window_test.h"
#include "ui/browse_dialogs.h"
#include "ui/message_box.h"

using editor_testing::freshModel;
using editor_testing::storedJob;
using namespace testing_support;

// Fields shared by init and the tests; init refills all of them before each test, and cleanup
// drops the model that job points into.
class RestoreWindowTests : public QObject {
    Q_OBJECT

    std::unique_ptr<engine::Model> model;
    JOB_t* job = nullptr;
    std::string src, dst;

    // Marks the job STARTING before calling RunJob, the same order the engine tests use for a
    // direct run; init calls this twice.
    void runJob() {
        model->SetJobState(*job, STARTING);
        engine::RunJob(*model, *job);
    }
    static void setMtime(const std::string& path, long seconds) {
        struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimes(path.c_str(), times);
    }

private slots:
    void init() {
        // Both seams are cleared so answers queued or questions recorded by an earlier test cannot
        // leak into this one.
        ui::MessageBoxSeam::clear();
        ui::BrowseDialogsSeam::clear();
        model = freshModel();
        src = freshFolder("src");
        dst = freshFolder("dst");
        ::mkdir((src + "/sub").c_str(), 0755);
        writeFile(src + "/a.txt", "first");
        writeFile(src + "/sub/b.txt", "bravo");
        // The second write is stamped 100 seconds later and is two bytes longer, 5 bytes for
        // "first" against 7 for "second!", so the second run sees a change in both time and size.
        setMtime(src + "/a.txt", 1600000000);
        job = storedJob(*model, "photos", {{src + "/", dst + "/"}});
        // Two kept versions let the second run keep "first" as an older version when it replaces
        // the backup of a.txt.
        job->Locations.front()->FILE_VERSIONS = 2;
        runJob();
        writeFile(src + "/a.txt", "second!");
        setMtime(src + "/a.txt", 1600000100);
        runJob();
        std::string log;
        // The run log is read only to explain the check below if it fails.
        if (!job->Logs.empty()) model->ReadRunLog(*job->Logs.front(), log);
        QVERIFY2(readFile(dst + "/a.txt") == "second!", log.c_str());
    }
    void cleanup() { model.reset(); }

    void theBackupTreeHidesTheVersionsAreaAndAFileShowsItsVersions() {
        TForm_Restore window(nullptr, *model, job->AID);
        window.show();
        QCOMPARE(window.windowTitle(), QString("Restore - photos"));
        QCOMPARE(window.cob_Location->count(), 1);
        // The view's root is the backup; the versions area in it is not shown.
        const auto root = [&] { return window.tv_Backup->rootIndex(); };
        QVERIFY(root().data(Qt::DisplayRole).toString().startsWith("dst"));
        // Three rows under the root: a.txt, sub and the versions area; the loop collects only the
        // rows that are not hidden.
        QTRY_COMPARE(window.tv_Backup->model()->rowCount(root()), 3);
        QStringList shown;
        for (int row = 0; row < 3; ++row)
            if (!window.tv_Backup->isRowHidden(row, root())) shown << window.tv_Backup->model()->index(row, 0, root()).data().toString();
        shown.sort();
        QCOMPARE(shown, QStringList({"a.txt", "sub"}));
        // Nothing is selected yet, so restoring to the original place is not offered.
        QVERIFY(!window.b_RestoreOriginal->isEnabled());
        // Retried until the asynchronously filled tree lets the selection succeed.
        QTRY_VERIFY(window.selectBackupPath(window.backupPathFor("a.txt")));
        QCOMPARE(window.lv_Versions->topLevelItemCount(), 2);
        QCOMPARE(window.lv_Versions->topLevelItem(0)->text(0), QString("Current backup"));
        // Column 2 holds the size: 7 bytes of "second!" for the current backup and 5 of "first"
        // for the kept version, whose column 0 is a version id.
        QCOMPARE(window.lv_Versions->topLevelItem(0)->text(2), QString("7"));
        QCOMPARE(window.lv_Versions->topLevelItem(1)->text(2), QString("5"));
        QVERIFY(engine::IsVersionId(window.lv_Versions->topLevelItem(1)->text(0).toStdString()));
        QVERIFY(window.b_RestoreOriginal->isEnabled());
    }

    void aConflictIsAskedAboutBeforeAnythingIsReplaced_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("content");
        QTest::newRow("yes replaces") << int(QMessageBox::Yes) << "second!";
        QTest::newRow("no leaves it") << int(QMessageBox::No) << "damaged";
        QTest::newRow("cancel restores nothing") << int(QMessageBox::Cancel) << "damaged";
    }
    void aConflictIsAskedAboutBeforeAnythingIsReplaced() {
        QFETCH(int, answer);
        QFETCH(QString, content);
        // Damaging the source makes a restore to the original place a conflict, so the queued
        // answer decides the outcome: Yes gives "second!", No and Cancel leave "damaged".
        writeFile(src + "/a.txt", "damaged");
        TForm_Restore window(nullptr, *model, job->AID);
        window.show();
        QTRY_VERIFY(window.selectBackupPath(window.backupPathFor("a.txt")));
        // The answer must be queued before the click that leads to the question.
        ui::MessageBoxSeam::setNextAnswer(static_cast<QMessageBox::StandardButton>(answer));
        QSignalSpy finished(&window, &TForm_Restore::restoreFinished);
        window.b_RestoreOriginal->click();
        // For Cancel the test waits for busy() to clear rather than for restoreFinished.
        if (answer != QMessageBox::Cancel) QVERIFY(finished.wait(10000));
        else QTRY_VERIFY(!window.busy());
        QCOMPARE(QString::fromStdString(readFile(src + "/a.txt")), content);
        QVERIFY(!ui::MessageBoxSeam::shown().isEmpty());
        // The first question shown names the conflicting source file.
        QVERIFY(ui::MessageBoxSeam::shown().front().text.contains(QString::fromStdString(src + "/a.txt")));
        // Whatever the answer, the backup itself is left as it was.
        QCOMPARE(readFile(dst + "/a.txt"), std::string("second!"));
    }

    void anOlderVersionAndAFolderGoBelowAnotherFolder() {
        const std::string out = freshFolder("out");
        TForm_Restore window(nullptr, *model, job->AID);
        window.show();
        QTRY_VERIFY(window.selectBackupPath(window.backupPathFor("a.txt")));
        // Row 1 is the older version, "first"; the browse seam then answers the folder dialog with
        // out.
        window.lv_Versions->setCurrentItem(window.lv_Versions->topLevelItem(1));
        ui::BrowseDialogsSeam::setNextFolder(QString::fromStdString(out));
        QSignalSpy finished(&window, &TForm_Restore::restoreFinished);
        window.b_RestoreTo->click();
        QVERIFY(finished.wait(10000));
        QCOMPARE(readFile(out + "/a.txt"), std::string("first"));

        // A folder restored elsewhere keeps its name below the chosen folder, so sub/b.txt lands
        // at out/sub/b.txt; the one spy serves both restores, each wait catching the next signal.
        QTRY_VERIFY(window.selectBackupPath(window.backupPathFor("sub")));
        ui::BrowseDialogsSeam::setNextFolder(QString::fromStdString(out));
        window.b_RestoreTo->click();
        QVERIFY(finished.wait(10000));
        QCOMPARE(readFile(out + "/sub/b.txt"), std::string("bravo"));
        QCOMPARE(window.lastReport().StatusLevel, 0);
        // The status line reports only the last restore, the single file in sub.
        QVERIFY(window.lb_Status->text().contains("Restored 1 file(s)"));
    }

    // A file the mirror removed from the backup is not in the tree: the Removed tab lists it
    // with its kept versions, and a restore brings back the newest one (or the one chosen).
    void aFileTheMirrorRemovedComesBackFromTheRemovedTab() {
        // With REMOVE_TARGETS the run deletes backups whose sources are gone, here a.txt and
        // sub/b.txt, which leaves them only among the kept versions.
        job->Locations.front()->REMOVE_TARGETS = true;
        ::unlink((src + "/a.txt").c_str());
        ::unlink((src + "/sub/b.txt").c_str());
        runJob();
        QVERIFY(!exists(dst + "/a.txt"));
        TForm_Restore window(nullptr, *model, job->AID);
        window.show();
        QSignalSpy listed(&window, &TForm_Restore::removedFilesListed);
        // The list may already be filled before the spy is connected, hence removedListed() is
        // checked first.
        QVERIFY(window.removedListed() || listed.wait(10000));
        QCOMPARE(window.lv_Removed->topLevelItemCount(), 2);
        // Tab 1 carries the count of the two removed files.
        QCOMPARE(window.tc_Backup->tabText(1), QString("&Removed files (2)"));
        window.tc_Backup->setCurrentWidget(window.lv_Removed);
        QVERIFY(!window.b_RestoreOriginal->isEnabled());
        const QList<QTreeWidgetItem*> found = window.lv_Removed->findItems("a.txt", Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        window.lv_Removed->setCurrentItem(found.front());
        // Both kept versions, the newest chosen; no current backup to offer.
        QCOMPARE(window.lv_Versions->topLevelItemCount(), 2);
        // The newest kept version, 7 bytes, is the one chosen by default.
        QCOMPARE(window.lv_Versions->currentItem(), window.lv_Versions->topLevelItem(0));
        QCOMPARE(window.lv_Versions->topLevelItem(0)->text(2), QString("7"));
        QSignalSpy finished(&window, &TForm_Restore::restoreFinished);
        window.b_RestoreOriginal->click();
        QVERIFY(finished.wait(10000));
        QCOMPARE(readFile(src + "/a.txt"), std::string("second!"));
        // The older one, below another folder.
        const std::string out = freshFolder("out");
        // a.txt is made current again before row 1 is picked, so the versions list belongs to that
        // file.
        window.lv_Removed->setCurrentItem(found.front());
        window.lv_Versions->setCurrentItem(window.lv_Versions->topLevelItem(1));
        ui::BrowseDialogsSeam::setNextFolder(QString::fromStdString(out));
        window.b_RestoreTo->click();
        QVERIFY(finished.wait(10000));
        QCOMPARE(readFile(out + "/a.txt"), std::string("first"));
    }
};

STRANDKEEP_WINDOW_TEST(RestoreWindowTests)
#include "restore_window_tests.moc"

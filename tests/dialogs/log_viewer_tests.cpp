// The log viewer on a real catalogue and real run log files.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTest>

#include <memory>
#include <vector>

#include "dialogs/Form_ViewLog_Main.h"
#include "tests/dialogs/log_viewer_fixture.h"
#include "ui/browse_dialogs.h"
#include "ui/icons.h"
#include "ui/message_box.h"
#include "ui/settings.h"

using log_viewer_testing::Catalogue;

// Every test gets its own Catalogue and opens viewers through open(), which records them so
// cleanup can free any that are still alive.
class LogViewerTests : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Catalogue> cat;
    // QPointer becomes null when a viewer closes and frees itself, so cleanup's delete of such an
    // entry deletes a null pointer and does nothing.
    std::vector<QPointer<TForm_ViewLog>> viewers;

    // The viewer is built without a parent from the model and the log's row. It is not shown
    // unless a test calls show().
    TForm_ViewLog* open(const LOG_t* log) {
        auto* viewer = new TForm_ViewLog(*cat->model, engine::Model::RowOf(*log));
        viewers.emplace_back(viewer);
        return viewer;
    }
    // These helpers find widgets by object name, so they depend on the form naming its children
    // lb_Info, Image1 and RichEdit1.
    static QString info(TForm_ViewLog* v) { return v->findChild<QLabel*>("lb_Info")->text(); }
    // imageRole holds the ui image constant chosen for the status line; -1 means none was set.
    static int image(TForm_ViewLog* v) { return v->findChild<QLabel*>("Image1")->property("imageRole").toInt(); }
    static QString shown(TForm_ViewLog* v) { return v->findChild<QPlainTextEdit*>("RichEdit1")->toPlainText(); }
    static bool enabled(TForm_ViewLog* v, const char* action) { return v->findChild<QAction*>(action)->isEnabled(); }

private slots:
    // The settings file is removed so window placements saved by earlier tests do not move or size
    // these viewers.
    void init() {
        ui::MessageBoxSeam::clear();
        QFile::remove(ui::Settings().fileName());
        cat = std::make_unique<Catalogue>();
    }

    // Viewers are freed before the catalogue, because each one was built on a reference to the
    // catalogue's model.
    void cleanup() {
        for (auto& viewer : viewers) delete viewer.data();
        viewers.clear();
        cat.reset();
    }

    // Levels 0, 1 and 2 choose the status text and image. Level 7 leaves the default text with
    // imageRole -1.
    void statusLineFollowsTheLevel_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("role");
        QTest::newRow("clean") << 0 << "This job completed successfully." << int(ui::kImageLogClean);
        QTest::newRow("warnings") << 1 << "At least one warning has occurred." << int(ui::kImageLogWarnings);
        QTest::newRow("errors") << 2 << "At least one error has occurred." << int(ui::kImageLogErrors);
        QTest::newRow("unknown level leaves the line") << 7 << "Information about this log" << -1;
    }

    // Each row also checks the "Log ID: <DATE>" title and that the file text is shown verbatim.
    void statusLineFollowsTheLevel() {
        QFETCH(int, level);
        QFETCH(QString, text);
        QFETCH(int, role);
        JOB_t* job = cat->addJob("Documents");
        LOG_t* log = cat->addRun(job, 1700000000, level, "\n[Job]\nDocuments\n");
        TForm_ViewLog* viewer = open(log);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Log ID: %1").arg(log->DATE));
        QCOMPARE(info(viewer), text);
        QCOMPARE(image(viewer), role);
        QCOMPARE(shown(viewer), QStringLiteral("\n[Job]\nDocuments\n"));
        QCOMPARE(viewer->objectName(), QStringLiteral("Form_ViewLog"));
    }

    // The run's record exists but its file is removed. The viewer still opens, with empty text,
    // the normal title and level line, and a status message giving the path and the system's
    // ENOENT text.
    void anUnreadableLogShowsNoTextAndSaysWhy() {
        JOB_t* job = cat->addJob("Documents");
        LOG_t* log = cat->addRun(job, 1700000000, 2, "text");
        QVERIFY(QFile::remove(QString::fromStdString(cat->logPath(log->DATE))));
        TForm_ViewLog* viewer = open(log);
        QCOMPARE(shown(viewer), QString());
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Log ID: %1").arg(log->DATE));
        QCOMPARE(info(viewer), QStringLiteral("At least one error has occurred."));
        QCOMPARE(viewer->statusBar()->currentMessage(),
                 QStringLiteral("Unable to read the log file: ") + QString::fromStdString(cat->logPath(log->DATE)) +
                     QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(ENOENT)) + QStringLiteral(")"));
    }

    // Previous goes to the newer run, Next to the older; nothing happens at either end, and a
    // run that ends while the viewer is open is one step away.
    void previousAndNextWalkTheJobsLogs() {
        // Three runs of one job 100 seconds apart, plus a run of another job that starts between
        // two of them. Previous and Next must step only through this job's logs.
        JOB_t* job = cat->addJob("Documents");
        const std::int64_t oldest = cat->addRun(job, 1700000000, 0, "oldest")->DATE;
        const std::int64_t middle = cat->addRun(job, 1700000100, 1, "middle")->DATE;
        LOG_t* newestLog = cat->addRun(job, 1700000200, 2, "newest");
        const std::int64_t newest = newestLog->DATE;
        cat->addRun(cat->addJob("Other"), 1700000150, 0, "another job");
        TForm_ViewLog* viewer = open(newestLog);

        // One navigation step: the command to call as a member-function pointer, then the DATE and
        // text expected afterwards.
        struct Step {
            void (TForm_ViewLog::*command)();
            std::int64_t date;
            const char* text;
        };
        // Previous at the newest log and Next at the oldest log each leave the viewer where it is;
        // the other steps move one run.
        const Step steps[] = {
            {&TForm_ViewLog::tb_PreviousClick, newest, "newest"}, {&TForm_ViewLog::tb_NextClick, middle, "middle"},
            {&TForm_ViewLog::tb_NextClick, oldest, "oldest"},     {&TForm_ViewLog::tb_NextClick, oldest, "oldest"},
            {&TForm_ViewLog::tb_PreviousClick, middle, "middle"}, {&TForm_ViewLog::tb_PreviousClick, newest, "newest"},
        };
        // At the newest log there is nothing newer to go to; at the oldest nothing older.
        QVERIFY(!enabled(viewer, "tb_Previous"));
        QVERIFY(enabled(viewer, "tb_Next"));
        for (const Step& s : steps) {
            (viewer->*s.command)();
            QCOMPARE(viewer->logDate(), s.date);
            // Previous is enabled everywhere except at the newest log, and Next everywhere except
            // at the oldest.
            QCOMPARE(enabled(viewer, "tb_Previous"), s.date != newest);
            QCOMPARE(enabled(viewer, "tb_Next"), s.date != oldest);
            QCOMPARE(shown(viewer), QString::fromLatin1(s.text));
            QCOMPARE(viewer->windowTitle(), QStringLiteral("Log ID: %1").arg(s.date));
        }
        // The steps end on the newest run, whose level 2 gives the error text.
        QCOMPARE(info(viewer), QStringLiteral("At least one error has occurred."));

        // logsChanged makes the viewer reread the job's logs, so a run recorded after opening
        // becomes the newer neighbour. Its level 0 replaces the status text and image.
        const std::int64_t arrived = cat->addRun(job, 1700000300, 0, "arrived")->DATE;
        viewer->logsChanged();
        viewer->tb_PreviousClick();
        QCOMPARE(viewer->logDate(), arrived);
        QCOMPARE(info(viewer), QStringLiteral("This job completed successfully."));
        QCOMPARE(image(viewer), int(ui::kImageLogClean));
        viewer->tb_NextClick();
        QCOMPARE(viewer->logDate(), newest);
    }

    // The export writes the bytes as read: a name that is not valid UTF-8 shows with a
    // replacement character but leaves unchanged.
    void exportWritesTheBytesAsRead() {
        // The text holds a Latin-1 byte and the bytes 0xff 0xfe. The display shows U+FFFD for the
        // bad byte, while logText() keeps the original bytes.
        const std::string text = "\n[File Copy]\n/home/user/caf\xe9.txt\n\xff\xfe end\n";
        JOB_t* job = cat->addJob("Documents");
        TForm_ViewLog* viewer = open(cat->addRun(job, 1700000000, 0, text));
        QVERIFY(shown(viewer).contains(QStringLiteral("caf\uFFFD.txt")));
        QCOMPARE(viewer->logText(), text);
        // The sub/folder part does not exist yet; the export succeeds, so exportLog creates it.
        const std::string target = testing_support::freshFolder("export") + "/sub/folder/run.log";
        QVERIFY(viewer->exportLog(QString::fromStdString(target)));
        QCOMPARE(testing_support::readFile(target), text);
        // An existing file is replaced.
        testing_support::writeFile(target, std::string(100000, 'x'));
        QVERIFY(viewer->exportLog(QString::fromStdString(target)));
        QCOMPARE(testing_support::readFile(target), text);
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
    }

    // A plain file stands where the target's parent folder should be. exportLog returns false and
    // reports the target and the system reason in one Warning box.
    void aFailedExportIsReported() {
        JOB_t* job = cat->addJob("Documents");
        TForm_ViewLog* viewer = open(cat->addRun(job, 1700000000, 0, "text"));
        const std::string file = testing_support::freshFolder("export") + "/plain";
        testing_support::writeFile(file, "not a folder");
        const QString target = QString::fromStdString(file + "/run.log");
        QVERIFY(!viewer->exportLog(target));
        const auto& shownBoxes = ui::MessageBoxSeam::shown();
        QCOMPARE(shownBoxes.size(), 1);
        QCOMPARE(shownBoxes[0].kind, ui::MessageKind::Warning);
        // With the system's reason: a plain file stands where a folder should be.
        QCOMPARE(shownBoxes[0].text, QStringLiteral("Unable to save the log to: ") + target + QStringLiteral("\n\n") +
                                         QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    }

    // The save picker proposes "<DATE>.log" in the desktop folder (home without one); the
    // chosen name is trimmed; a cancelled picker writes nothing.
    void exportGoesThroughTheSavePicker() {
        // Removing Desktop makes the first request start in home; that picker is cancelled, so no
        // file is written. With Desktop created again, the second request starts there. Its chosen
        // name, padded with spaces, is trimmed before writing. QDir::rmdir removes only an empty
        // folder.
        JOB_t* job = cat->addJob("Documents");
        LOG_t* log = cat->addRun(job, 1700000000, 1, "text of the run\n");
        TForm_ViewLog* viewer = open(log);
        const QString name = QString::number(log->DATE) + QStringLiteral(".log");
        const QString home = QDir::homePath();
        QDir(home).rmdir(QStringLiteral("Desktop"));
        ui::BrowseDialogsSeam::clear();
        ui::BrowseDialogsSeam::setNextCancel();
        viewer->tb_ExportClick();
        QVERIFY(!QFile::exists(home + QLatin1Char('/') + name));

        QVERIFY(QDir(home).mkdir(QStringLiteral("Desktop")));
        ui::BrowseDialogsSeam::setNextFileName(home + QStringLiteral("/Desktop/  ") + name + QStringLiteral(" "));
        // The second export goes through the mm_Export menu action, which reaches the same command
        // as the toolbar button.
        viewer->findChild<QAction*>("mm_Export")->trigger();
        const auto& asked = ui::BrowseDialogsSeam::requests();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].startFolder, home);
        QCOMPARE(asked[1].startFolder, home + QStringLiteral("/Desktop"));
        for (const auto& request : asked) {
            QCOMPARE(request.kind, ui::PickerKind::SaveFile);
            QCOMPARE(request.title, QStringLiteral("Save Log File"));
            QCOMPARE(request.initialName, name);
            QCOMPARE(request.filters, QStringList({QStringLiteral("Log files (*.log)"), QStringLiteral("All files (*.*)")}));
        }
        QCOMPARE(testing_support::readFile((home + QStringLiteral("/Desktop/") + name).toStdString()),
                 std::string("text of the run\n"));
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
    }

    // Whitespace, tabs included, is stripped around the file name after the last separator. Spaces
    // inside folder or file names stay.
    void theChosenFileNameIsTrimmed_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("spaces around the name") << "/home/u/Desktop/  1700000001.log  " << "/home/u/Desktop/1700000001.log";
        QTest::newRow("a name alone") << " run.log\t" << "run.log";
        QTest::newRow("spaces inside stay") << "/home/u/my logs/run 1.log" << "/home/u/my logs/run 1.log";
    }

    void theChosenFileNameIsTrimmed() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(TForm_ViewLog::trimmedFileName(chosen), written);
    }

    // On No, the file, both records and the window remain. On Yes, the file, the record and its
    // catalogue row are removed, one notification is posted, and the viewer closes and frees
    // itself.
    void deletingAsksThenRemovesFileRowAndRecord() {
        JOB_t* job = cat->addJob("Documents");
        cat->addRun(job, 1700000000, 0, "older");
        LOG_t* log = cat->addRun(job, 1700000100, 1, "newer");
        const std::int64_t date = log->DATE;
        const std::string path = cat->logPath(date);
        QPointer<TForm_ViewLog> viewer = open(log);
        viewer->show();

        ui::MessageBoxSeam::setNextAnswer(QMessageBox::No);
        viewer->tb_DeleteClick();
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::shown()[0].kind, ui::MessageKind::Warning);
        QCOMPARE(ui::MessageBoxSeam::shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(ui::MessageBoxSeam::shown()[0].text, QStringLiteral("DELETE this Log?"));
        QVERIFY(testing_support::exists(path));
        QCOMPARE(cat->model->LogCount(*job), std::size_t(2));
        QVERIFY(viewer->isVisible());

        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        viewer->tb_DeleteClick();
        QVERIFY(!testing_support::exists(path));
        QCOMPARE(cat->model->LogCount(*job), std::size_t(1));
        QVERIFY(job->Logs.front()->DATE != date);
        // addRun posts one logs-changed notification per run, so two runs plus the deletion give
        // 3.
        QCOMPARE(cat->sink.logsChanged, 1 + 2);  // two runs, then the deletion
        QTRY_VERIFY(viewer.isNull());  // closed and freed
        // The catalogue row is gone as well: a model loaded afresh sees one log.
        engine::Model reloaded;
        reloaded.LoadJobs();
        QCOMPARE(reloaded.LogCount(*reloaded.JobAt(0)), std::size_t(1));
    }

    // Logs whose rows could not be stored all have AID 0: deleting one leaves the others.
    void deletingALogWithoutARowLeavesTheOthers() {
        // Both records get AID 0. Deleting the second must not remove the first, so the viewer
        // cannot pick the log by AID alone. The first record and its file stay.
        JOB_t* job = cat->addJob("Documents");
        LOG_t* first = cat->addRun(job, 1700000000, 2, "first");
        LOG_t* second = cat->addRun(job, 1700000100, 2, "second");
        const std::int64_t firstDate = first->DATE;
        first->AID = 0;
        second->AID = 0;
        TForm_ViewLog* viewer = open(second);
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        viewer->tb_DeleteClick();
        QCOMPARE(cat->model->LogCount(*job), std::size_t(1));
        QCOMPARE(job->Logs.front()->DATE, firstDate);
        QVERIFY(testing_support::exists(cat->logPath(firstDate)));
    }

    // Whatever is deleted elsewhere, the viewer keeps its text, offers nothing that needs the
    // record, and never reads the freed record (run under AddressSanitizer).
    void aLogOrJobDeletedElsewhereLeavesTheViewerSafe_data() {
        // Four cases: either the log or its whole job is deleted, and the viewer is either
        // notified through logsChanged or not.
        QTest::addColumn<bool>("wholeJob");
        QTest::addColumn<bool>("told");
        QTest::addColumn<QString>("text");
        const QString log = QStringLiteral("This log was deleted. Below is the log as it was loaded.");
        const QString job = QStringLiteral("The job of this log was deleted. Below is the log as it was loaded.");
        QTest::newRow("log, viewer told") << false << true << log;
        QTest::newRow("log, viewer not told") << false << false << log;
        QTest::newRow("job, viewer told") << true << true << job;
        QTest::newRow("job, viewer not told") << true << false << job;
    }

    // After the deletion, Next, Previous and Delete change nothing and show no box. The viewer
    // keeps its DATE and text, explains the deletion in the status line, disables every record
    // action, and still exports the loaded text.
    void aLogOrJobDeletedElsewhereLeavesTheViewerSafe() {
        QFETCH(bool, wholeJob);
        QFETCH(bool, told);
        QFETCH(QString, text);
        JOB_t* job = cat->addJob("Documents");
        cat->addRun(job, 1700000000, 0, "older");
        LOG_t* log = cat->addRun(job, 1700000100, 2, "shown text");
        cat->addRun(job, 1700000200, 0, "newer");
        const std::int64_t date = log->DATE;
        TForm_ViewLog* viewer = open(log);

        if (wholeJob) {
            QVERIFY(cat->model->DeleteJob(job));
        } else {
            cat->model->DeleteRunLog(log, true);
        }
        if (told) {
            viewer->logsChanged();
            // A job made afterwards may take the freed memory and even the freed AID (the
            // catalogue reuses the highest row id), with a log of the same DATE: once told, the
            // viewer never takes it for its own.
            JOB_t* other = cat->addJob("Documents again");
            // The new job's run starts at the same time as the viewer's log, so a lookup by DATE
            // alone would find it.
            cat->addRun(other, 1700000100, 0, "other job");
        }

        viewer->tb_NextClick();
        viewer->tb_PreviousClick();
        viewer->tb_DeleteClick();
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
        QVERIFY(viewer->isLogDeleted());
        QCOMPARE(viewer->logDate(), date);
        QCOMPARE(shown(viewer), QStringLiteral("shown text"));
        QCOMPARE(info(viewer), text);
        QCOMPARE(image(viewer), int(ui::kImageDeleteLog));
        for (const char* action : {"tb_Previous", "tb_Next", "tb_Delete", "mm_Delete"}) QVERIFY(!enabled(viewer, action));
        QVERIFY(enabled(viewer, "tb_Export"));
        const std::string target = testing_support::freshFolder("export") + "/kept.log";
        QVERIFY(viewer->exportLog(QString::fromStdString(target)));
        QCOMPARE(testing_support::readFile(target), std::string("shown text"));
    }

    // The second viewer gets the objectName suffix "_1", but placement is saved under the base
    // name "Form_ViewLog". sendPostedEvents runs pending deferred deletions so the closed viewer
    // is destroyed before the settings are read. Viewer c also gets "_1", since a is alive and b
    // is gone. It opens at the saved geometry even though state 2 is stored.
    void twoViewersShareOnePlacement() {
        JOB_t* job = cat->addJob("Documents");
        LOG_t* first = cat->addRun(job, 1700000000, 0, "first");
        LOG_t* second = cat->addRun(job, 1700000100, 0, "second");
        TForm_ViewLog* a = open(first);
        TForm_ViewLog* b = open(second);
        QCOMPARE(a->objectName(), QStringLiteral("Form_ViewLog"));
        QCOMPARE(b->objectName(), QStringLiteral("Form_ViewLog_1"));
        b->show();
        b->setGeometry(60, 50, 500, 400);
        b->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::Settings settings;
        QCOMPARE(settings.readRegDword(QStringLiteral("Form_ViewLog Left"), 0), 60u);
        QCOMPARE(settings.readRegDword(QStringLiteral("Form_ViewLog Top"), 0), 50u);
        QCOMPARE(settings.readRegDword(QStringLiteral("Form_ViewLog Width"), 0), 500u);
        QCOMPARE(settings.readRegDword(QStringLiteral("Form_ViewLog Height"), 0), 400u);
        QVERIFY(!settings.contains(QStringLiteral("Form_ViewLog_1 Left")));

        // The next viewer opens where the last one closed, and never maximised.
        settings.writeRegDword(QStringLiteral("Form_ViewLog State"), 2);
        TForm_ViewLog* c = open(first);
        QCOMPARE(c->objectName(), QStringLiteral("Form_ViewLog_1"));
        c->show();
        QCOMPARE(c->geometry(), QRect(60, 50, 500, 400));
        QVERIFY(!c->isMaximized());
    }

    // Delete and Ctrl+D both open the delete question, answered No since no reply is queued. F11
    // toggles maximising, the wrap action switches the wrap mode, select all covers the whole
    // text, and both Escape and Ctrl+W close the viewer. QTRY waits because window-state changes
    // and deletion arrive through the event loop.
    void keysReachTheCommands() {
        JOB_t* job = cat->addJob("Documents");
        QPointer<TForm_ViewLog> viewer = open(cat->addRun(job, 1700000000, 0, "line one that is long\nline two\n"));
        viewer->show();
        QVERIFY(QTest::qWaitForWindowActive(viewer));
        auto* edit = viewer->findChild<QPlainTextEdit*>("RichEdit1");
        edit->setFocus();

        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClick(edit, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 2);  // both answered No
        QCOMPARE(ui::MessageBoxSeam::shown()[1].text, QStringLiteral("DELETE this Log?"));

        QTest::keyClick(edit, Qt::Key_F11);
        QTRY_VERIFY(viewer->isMaximized());
        QTest::keyClick(edit, Qt::Key_F11);
        QTRY_VERIFY(!viewer->isMaximized());

        QAction* wrap = viewer->findChild<QAction*>("tb_WordWrap");
        wrap->trigger();
        QVERIFY(wrap->isChecked());
        QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        wrap->trigger();
        QVERIFY(!wrap->isChecked());
        QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::NoWrap);

        viewer->findChild<QAction*>("mm_SelectAll")->trigger();
        QCOMPARE(edit->textCursor().selectedText().size(), edit->toPlainText().size());

        QTest::keyClick(edit, Qt::Key_Escape);
        QTRY_VERIFY(viewer.isNull());
        QPointer<TForm_ViewLog> again = open(job->Logs.front().get());
        again->show();
        QVERIFY(QTest::qWaitForWindowActive(again));
        QTest::keyClick(again, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(again.isNull());
    }

    // A log larger than the viewer loads shows its first whole lines and says the rest is not
    // shown; the export still writes the whole file, and only its owner may read it.
    void aLogLargerThanTheLimitIsShownInPartAndExportedWhole() {
        // The text grows past 3u << 20 = 3,145,728 bytes. With the default limit it loads uncut.
        // After setShownLogBytes(1 MiB) it reloads cut to whole lines of at most 1,048,576 bytes.
        // Each line is under 100 bytes, so the cut lies within 100 bytes of the limit.
        std::string text = "\n[File Copy]\n";
        for (int i = 0; text.size() < 3u << 20; ++i) text += "/home/user/photos/img_" + std::to_string(i) + ".jpg\n";
        JOB_t* job = cat->addJob("Photos");
        TForm_ViewLog* viewer = open(cat->addRun(job, 1700000000, 0, text));
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->isLoading(), 60000);
        QVERIFY(!viewer->logCut());
        viewer->setShownLogBytes(1u << 20);
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->isLoading(), 60000);
        QVERIFY(viewer->logCut());
        QVERIFY(viewer->logText().size() <= 1u << 20);
        QVERIFY(viewer->logText().size() > (1u << 20) - 100);
        QCOMPARE(text.compare(0, viewer->logText().size(), viewer->logText()), 0);
        QVERIFY(viewer->logText().back() == '\n');
        QCOMPARE(shown(viewer), QString::fromStdString(viewer->logText()));
        QCOMPARE(viewer->statusBar()->currentMessage(),
                 QStringLiteral("The log is larger than 1 MB: the rest is not shown. Export saves the whole file."));

        // With umask 022, a file created with default permissions would be 0644. The 0600 result
        // shows exportLog sets owner-only permissions itself. The mask is restored right after the
        // export.
        const mode_t previousMask = ::umask(022);
        const std::string target = testing_support::freshFolder("export") + "/whole.log";
        QVERIFY(viewer->exportLog(QString::fromStdString(target)));
        ::umask(previousMask);
        QCOMPARE(testing_support::readFile(target), text);
        struct stat info {};
        QCOMPARE(::stat(target.c_str(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
    }

    // A long log reaches the text box in slices while the window stays responsive, and ends up
    // whole.
    void aLongLogIsShownWhole() {
        // 120000 lines make the load slow enough that the viewer is still loading right after
        // construction. Slices arrive through the event loop, so QTRY waits until the whole text
        // is shown.
        std::string text = "\n[File Copy]\n";
        for (int i = 0; i < 120000; ++i) text += "/home/user/photos/2024/holiday/img_" + std::to_string(i) + ".jpg\n";
        JOB_t* job = cat->addJob("Photos");
        LOG_t* log = cat->addRun(job, 1700000000, 0, text);
        TForm_ViewLog* viewer = open(log);
        QVERIFY(viewer->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->isLoading(), 60000);
        QCOMPARE(shown(viewer), QString::fromStdString(text));
        QCOMPARE(viewer->statusBar()->currentMessage(), QString());

        // Stepping away while slices are still pending shows only the new log.
        LOG_t* small = cat->addRun(job, 1700000100, 0, "small");
        TForm_ViewLog* other = open(log);
        QVERIFY(other->isLoading());
        other->tb_PreviousClick();
        QVERIFY(!other->isLoading());
        QCOMPARE(other->logDate(), small->DATE);
        QTest::qWait(50);
        QCOMPARE(shown(other), QStringLiteral("small"));
    }
};

#include "tests/window_common/window_test.h"
STRANDKEEP_WINDOW_TEST(LogViewerTests)
#include "log_viewer_tests.moc"

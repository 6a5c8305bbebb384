/*
 * Drives the location editor dialog (TForm_AddEditLocations) against a fresh model. Each test
 * opens the dialog over a draft copy of a stored job and works its widgets by clicks, key presses
 * or setText. It then checks what reached the draft's LOCATION_t, the message label, the focused
 * widget and the recorded message boxes and folder-picker requests. Questions that would block on
 * a user are answered by queuing a reply on the message-box or browse seam before the click that
 * asks. Both seams are cleared for every test, so earlier boxes and requests never count.
 */
#include <QCheckBox>
#include <QDir>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <sys/stat.h>

#include <mutex>

#include "dialogs/Form_AddEditExclusions_Main.h"
#include "dialogs/Form_AddEditLocations_Main.h"
#include "editor_fixture.h"
#include "tests/common/test_support.h"
#include "tests/window_common/window_test.h"
#include "ui/browse_dialogs.h"
#include "ui/message_box.h"

using editor_testing::freshModel;
using editor_testing::storedJob;

class LocationEditorTests : public QObject {
    Q_OBJECT

    std::unique_ptr<engine::Model> model;
    std::unique_ptr<JOB_t> draft;  // what the job editor hands the location editor
    // Non-owning alias of draft.get(); the editor is always handed *job, so a test can check that
    // the model's own job stays untouched.
    JOB_t* job = nullptr;

private slots:
    // QtTest runs this before every test function and again before every data row, so each row
    // starts with empty seams, a new model and a new draft.
    void init() {
        ui::MessageBoxSeam::clear();
        ui::BrowseDialogsSeam::clear();
        model = freshModel();
        // The draft is a separate JOB_t built from the stored "nightly" job's AID; this class owns
        // it through the unique_ptr.
        draft = model->jobDraft(storedJob(*model, "nightly")->AID);
        job = draft.get();
    }
    // Frees the draft before the model it was made from.
    void cleanup() {
        draft.reset();
        model.reset();
    }

    // Expected strings may hold %HOME%, which the test replaces with QDir::homePath() before
    // comparing. This keeps the rows independent of the account that runs them: "~/Pictures" must
    // be stored as home + "/Pictures/".
    void typedPathsAreStoredInTheirForms_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("structure");
        QTest::addColumn<QString>("storedSource");
        QTest::addColumn<QString>("storedTarget");
        QTest::addColumn<QString>("storedStructure");
        QTest::newRow("plain") << "/data" << "/backup" << "" << "/data/" << "/backup/" << "";
        // Spaces around a path are trimmed and one separator is appended: " /data/photos " becomes
        // "/data/photos/". A structure loses its leading separator and gains a trailing one:
        // "/Data/" becomes "Data/".
        QTest::newRow("spaces and structure") << " /data/photos " << "/backup/" << "/Data/" << "/data/photos/"
                                              << "/backup/" << "Data/";
        // A colon inside a path or structure is not treated as special: "mnt/c:" is stored as
        // "mnt/c:/".
        QTest::newRow("colon kept") << "/mnt/c:" << "/backup" << "mnt/c:" << "/mnt/c:/" << "/backup/" << "mnt/c:/";
        QTest::newRow("home") << "~/Pictures" << "~/Backup" << "" << "%HOME%/Pictures/" << "%HOME%/Backup/" << "";
    }
    void typedPathsAreStoredInTheirForms() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, structure);
        QFETCH(QString, storedSource);
        QFETCH(QString, storedTarget);
        QFETCH(QString, storedStructure);
        // The editor takes this pointer by reference and sets it to the record it creates on save;
        // it stays null when nothing is stored.
        LOCATION_t* location = nullptr;
        TForm_AddEditLocations editor(nullptr, *model, *job, location);
        editor.show();
        QCOMPARE(editor.windowTitle(), QString("Job Locations"));
        // The source is typed key by key so the editor's text-change handling runs; for a new
        // location the OK button then reads "Save".
        QTest::keyClicks(editor.eb_Source, source);
        QCOMPARE(editor.b_Ok->text(), QString("Save"));
        editor.eb_Target->setText(target);
        editor.eb_TargetStructure->setText(structure);
        editor.b_Ok->click();
        // Accepted shows the dialog closed through accept rather than staying open with a message.
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QVERIFY(location != nullptr);
        QCOMPARE(job->Locations.size(), std::size_t(1));
        const QString home = QDir::homePath();
        QCOMPARE(QString::fromStdString(location->SOURCE), storedSource.replace("%HOME%", home));
        QCOMPARE(QString::fromStdString(location->TARGET), storedTarget.replace("%HOME%", home));
        QCOMPARE(QString::fromStdString(location->TARGET_STRUCTURE), storedStructure);
        // The new record has AID 0 and points back at the draft job, not at the model's job.
        QCOMPARE(location->AID, std::int64_t(0));
        QCOMPARE(location->Job, job);
        // Only the draft changed: the model's job waits for the job editor's Save.
        QVERIFY(model->JobAt(0)->Locations.empty());
    }

    // Each row makes exactly one field invalid and names the expected label text and the
    // objectName of the widget that should receive focus. The " " target counts as empty once
    // trimmed.
    void emptyOrRelativeFoldersAreRefused_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("structure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("flashed");
        QTest::newRow("empty source") << "" << "/backup" << "" << "Source location must be a full path." << "eb_Source";
        QTest::newRow("relative source") << "data" << "/backup" << "" << "Source location must be a full path."
                                         << "eb_Source";
        QTest::newRow("empty target") << "/data" << " " << "" << "Target location must be a full path." << "eb_Target";
        QTest::newRow("relative target") << "/data" << "backup/x" << "" << "Target location must be a full path."
                                         << "eb_Target";
        QTest::newRow("dot dot structure") << "/data" << "/backup" << "../elsewhere"
                                           << "Target structure must not contain \"..\"." << "eb_TargetStructure";
    }
    // A refused save leaves the dialog visible, puts the reason in lb_Messages, and moves focus to
    // the offending field. It adds nothing to the draft and leaves location null.
    void emptyOrRelativeFoldersAreRefused() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, structure);
        QFETCH(QString, message);
        QFETCH(QString, flashed);
        LOCATION_t* location = nullptr;
        TForm_AddEditLocations editor(nullptr, *model, *job, location);
        editor.show();
        editor.eb_Source->setText(source);
        editor.eb_Target->setText(target);
        editor.eb_TargetStructure->setText(structure);
        editor.b_Ok->click();
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.lb_Messages->text(), message);
        // With no focused widget the comparison uses an empty name, so the check fails instead of
        // dereferencing null.
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), flashed);
        QVERIFY(job->Locations.empty());
        QVERIFY(location == nullptr);
    }

    // Each click alternates between two forms of the source path. The first is the whole path
    // without its outer separators: "/home/x/Work/" gives "home/x/Work". The second is only the
    // last folder name, "Work", and the next click returns to the whole form.
    void theTargetStructureButtonOffersTwoForms() {
        LOCATION_t* location = nullptr;
        TForm_AddEditLocations editor(nullptr, *model, *job, location);
        editor.show();
        editor.eb_Source->setText("/home/ann/Work/");
        editor.b_TargetStructure->click();
        QCOMPARE(editor.eb_TargetStructure->text(), QString("home/ann/Work"));
        editor.b_TargetStructure->click();
        QCOMPARE(editor.eb_TargetStructure->text(), QString("Work"));
        editor.b_TargetStructure->click();
        QCOMPARE(editor.eb_TargetStructure->text(), QString("home/ann/Work"));
    }

    // An existing record's stored structure "data/" is shown without its trailing separator.
    // REMOVE_TARGETS maps to cb_Sync, and FILE_VERSIONS 0 leaves the versions box unchecked with
    // "0" in the text. The OK button reads "Ok" rather than "Save".
    void aStoredLocationShowsItsStructureWithoutTrailingSeparator() {
        // The record is built directly in the draft and owned by its Locations vector; the Job
        // back pointer is set by hand as a stored record would have it.
        job->Locations.push_back(std::make_unique<LOCATION_t>());
        LOCATION_t* location = job->Locations.back().get();
        location->Job = job;
        location->SOURCE = "/data/";
        location->TARGET = "/backup/";
        location->TARGET_STRUCTURE = "data/";
        location->REMOVE_TARGETS = true;
        TForm_AddEditLocations editor(nullptr, *model, *job, location);
        editor.show();
        QCOMPARE(editor.eb_TargetStructure->text(), QString("data"));
        QVERIFY(editor.cb_Sync->isChecked());
        QVERIFY(editor.cb_Versions->isVisible());
        QVERIFY(!editor.cb_Versions->isChecked());
        QCOMPARE(editor.eb_Versions->text(), QString("0"));
        QCOMPARE(editor.b_Ok->text(), QString("Ok"));
    }

    // The typed column has two special values. "check" and "uncheck" mean the checkbox is clicked
    // instead of text being typed.
    void theVersionsPairFollowsEachOtherAndIsStored_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("typed");      // typed into the emptied box; "check" clicks the box
        QTest::addColumn<bool>("checked");       // the box afterwards
        QTest::addColumn<QString>("shown");      // the text afterwards
        QTest::addColumn<int>("saved");
        // Typing a non-zero count into the emptied box checks the box, and that count is saved.
        QTest::newRow("typed number checks") << 0 << "12" << true << "12" << 12;
        QTest::newRow("emptied unchecks") << 3 << "" << false << "" << 0;
        QTest::newRow("zero unchecks") << 3 << "0" << false << "0" << 0;
        // Checking the box while the count is 0 puts 1 into the text, and 1 is saved.
        QTest::newRow("checking with zero gives one") << 0 << "check" << true << "1" << 1;
        // Only digits are taken from the keys "-4x", so the box shows "4", is checked, and 4 is
        // saved.
        QTest::newRow("letters and signs are not taken") << 0 << "-4x" << true << "4" << 4;
        // Unchecking keeps the old count visible but saves 0.
        QTest::newRow("unchecking stores zero") << 7 << "uncheck" << false << "7" << 0;
    }
    // The count and the checkbox are kept in step both ways, and the saved FILE_VERSIONS follows
    // the checkbox state, not the visible text.
    void theVersionsPairFollowsEachOtherAndIsStored() {
        QFETCH(int, stored);
        QFETCH(QString, typed);
        QFETCH(bool, checked);
        QFETCH(QString, shown);
        QFETCH(int, saved);
        job->Locations.push_back(std::make_unique<LOCATION_t>());
        LOCATION_t* location = job->Locations.back().get();
        location->Job = job;
        location->SOURCE = "/data/";
        location->TARGET = "/backup/";
        location->FILE_VERSIONS = stored;
        TForm_AddEditLocations editor(nullptr, *model, *job, location);
        editor.show();
        // The box starts checked exactly when the stored count is non-zero; the text always shows
        // the number, including "0".
        QCOMPARE(editor.cb_Versions->isChecked(), stored != 0);
        QCOMPARE(editor.eb_Versions->text(), QString::number(stored));
        if (typed == "check" || typed == "uncheck") {
            editor.cb_Versions->click();
        } else {
            // The box is cleared first so the typed keys replace the stored number instead of
            // being appended to it.
            editor.eb_Versions->clear();
            QTest::keyClicks(editor.eb_Versions, typed);
        }
        QCOMPARE(editor.cb_Versions->isChecked(), checked);
        QCOMPARE(editor.eb_Versions->text(), shown);
        editor.b_Ok->click();
        QCOMPARE(location->FILE_VERSIONS, saved);
    }

    // Toggling only the mirror option on an existing record leaves the OK caption at "Ok", yet
    // REMOVE_TARGETS is still written on save.
    void theMirrorOptionAloneKeepsTheCaptionButIsStored() {
        job->Locations.push_back(std::make_unique<LOCATION_t>());
        LOCATION_t* location = job->Locations.back().get();
        location->Job = job;
        location->SOURCE = "/data/";
        location->TARGET = "/backup/";
        TForm_AddEditLocations editor(nullptr, *model, *job, location);
        editor.show();
        editor.cb_Sync->click();
        QCOMPARE(editor.b_Ok->text(), QString("Ok"));
        editor.b_Ok->click();
        QVERIFY(location->REMOVE_TARGETS);
    }

    // SOURCE holds a byte that is not valid UTF-8, and only the target is edited. A round trip
    // through QString's UTF-8 conversion would turn that byte into a replacement character. The
    // byte-for-byte comparison shows that the untouched field keeps its stored string.
    void anUntouchedPathKeepsItsStoredBytes() {
        job->Locations.push_back(std::make_unique<LOCATION_t>());
        LOCATION_t* location = job->Locations.back().get();
        location->Job = job;
        location->SOURCE = std::string("/data/caf\xe9/");  // Latin-1, not UTF-8
        location->TARGET = "/backup/";
        TForm_AddEditLocations editor(nullptr, *model, *job, location);
        editor.show();
        editor.eb_Target->setText("/backup2");
        editor.b_Ok->click();
        QCOMPARE(location->SOURCE, std::string("/data/caf\xe9/"));
        // The edited field goes through the same normalisation as a typed one, so "/backup2" gains
        // its separator.
        QCOMPARE(location->TARGET, std::string("/backup2/"));
    }

    // Without mirroring, a target inside the source is accepted and stored, with exactly one
    // Warning box whose text opens with the fixed sentence.
    void aTargetInsideTheSourceIsStoredWithAWarning() {
        LOCATION_t* location = nullptr;
        TForm_AddEditLocations editor(nullptr, *model, *job, location);
        editor.show();
        editor.eb_Source->setText("/data");
        editor.eb_Target->setText("/data/backup");
        editor.b_Ok->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QVERIFY(location != nullptr);
        const auto& shown = ui::MessageBoxSeam::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, ui::MessageKind::Warning);
        QVERIFY(shown[0].text.startsWith("The target location lies inside the source location."));
    }

    // A mirror of a folder that holds its source, of the home folder or of "/" would delete
    // everything else in it: refused in the message label, nothing stored.
    void aMirroredTargetThatWouldWipeOtherFoldersIsRefused_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("holds the source") << "/backup/inbox" << "/backup"
                                          << "A mirrored target folder must not hold the source folder";
        // The home row reads QDir::homePath() when the data is built, so it matches the home the
        // editor compares against.
        QTest::newRow("home") << "/data" << QDir::homePath() << "A mirrored target folder must not be your home folder";
        QTest::newRow("root") << "/data" << "/" << "A mirrored target folder must not be \"/\"";
    }
    // The same folders are refused with mirroring on and then accepted by the same dialog once
    // mirroring is off. This shows the refusal depends only on the mirror option. The reason goes
    // to the label and no message box is shown.
    void aMirroredTargetThatWouldWipeOtherFoldersIsRefused() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, message);
        LOCATION_t* location = nullptr;
        TForm_AddEditLocations editor(nullptr, *model, *job, location);
        editor.show();
        editor.eb_Source->setText(source);
        editor.eb_Target->setText(target);
        editor.cb_Sync->setChecked(true);
        editor.b_Ok->click();
        QVERIFY(editor.isVisible());
        QVERIFY(location == nullptr);
        // QVERIFY2 prints the actual label text on failure. startsWith is used because the message
        // may continue past the checked prefix.
        QVERIFY2(editor.lb_Messages->text().startsWith(message), qPrintable(editor.lb_Messages->text()));
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
        QCOMPARE(model->LocationCount(*job), std::size_t(0));
        // Without mirror nothing is deleted: the same folders are stored.
        editor.cb_Sync->setChecked(false);
        editor.b_Ok->click();
        QVERIFY(location != nullptr);
    }

    // Items in the target that the source lacks are named before the first run deletes them.
    void itemsAMirrorWouldDeleteAtOnceAreNamedBeforeSaving() {
        // Both folders start empty. The target then gets a hidden file and a subfolder that the
        // empty source lacks, which makes exactly two items a mirror would remove.
        const std::string src = testing_support::freshFolder("src"), dst = testing_support::freshFolder("dst");
        testing_support::writeFile(dst + "/.bashrc", "rc");
        ::mkdir((dst + "/Documents").c_str(), 0755);
        // The same save is tried twice. On No the dialog stays open with nothing stored; on Yes
        // the location is stored and the dialog closes. The seam is cleared on each pass so
        // shown() holds only that pass's box.
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            ui::MessageBoxSeam::clear();
            ui::MessageBoxSeam::setNextAnswer(answer);
            LOCATION_t* location = nullptr;
            TForm_AddEditLocations editor(nullptr, *model, *job, location);
            editor.show();
            editor.eb_Source->setText(QString::fromStdString(src));
            editor.eb_Target->setText(QString::fromStdString(dst));
            editor.cb_Sync->setChecked(true);
            editor.b_Ok->click();
            const auto& shown = ui::MessageBoxSeam::shown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].kind, ui::MessageKind::Warning);
            // The text names the target with its trailing separator, the count 2, and both item
            // names in parentheses.
            QCOMPARE(shown[0].text, QString::fromStdString("The target folder " + dst +
                                                           "/ already holds 2 items that the source does not have "
                                                           "(.bashrc, Documents). The mirror will delete them at the "
                                                           "next run.\n\nSave anyway?"));
            QCOMPARE(location != nullptr, answer == QMessageBox::Yes);
            QCOMPARE(editor.isVisible(), answer == QMessageBox::No);
        }
    }

    // Index 1 is the exclusions page. A location that has no record yet cannot take exclusions, so
    // the add button only raises a warning box.
    void addingAnExclusionToANewLocationIsRefused() {
        LOCATION_t* location = nullptr;
        TForm_AddEditLocations editor(nullptr, *model, *job, location);
        editor.show();
        editor.PageControl1->setCurrentIndex(1);
        editor.b_AddExclusion->click();
        const auto& shown = ui::MessageBoxSeam::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QString("Create and save a Location first, before adding an Exclusion."));
        QCOMPARE(shown[0].kind, ui::MessageKind::Warning);
    }

    // onNextModal registers a callback for the next TForm_AddEditExclusions that opens. The
    // callback fills in the value and clicks OK, so each nested dialog finishes without a user.
    // Two exclusions are added this way.
    void exclusionsAreAddedEditedAndDeleted() {
        job->Locations.push_back(std::make_unique<LOCATION_t>());
        LOCATION_t* location = job->Locations.back().get();
        location->Job = job;
        location->SOURCE = "/data/";
        location->TARGET = "/backup/";
        TForm_AddEditLocations editor(nullptr, *model, *job, location);
        editor.show();
        editor.PageControl1->setCurrentIndex(1);
        for (const char* value : {"/data/a", "/data/b"}) {
            editor_testing::onNextModal<TForm_AddEditExclusions>([value](TForm_AddEditExclusions& e) {
                e.eb_Source->setText(value);
                e.b_Ok->click();
            });
            editor.b_AddExclusion->click();
        }
        // Each row shows the value in column 0 and the exclusion type, "PATH" for these, in column
        // 1.
        QCOMPARE(editor.lv_Exclusions->model()->rowCount(), 2);
        QCOMPARE(editor.lv_Exclusions->model()->index(1, 0).data().toString(), QString("/data/b"));
        QCOMPARE(editor.lv_Exclusions->model()->index(1, 1).data().toString(), QString("PATH"));
        // Two selected: one must be chosen to edit.
        editor.lv_Exclusions->setFocus();
        // Ctrl+A selects both rows. The edit action stays enabled, but F2 with two rows selected
        // only answers with a box asking for one.
        QTest::keyClick(editor.lv_Exclusions, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(editor.pop_Edit->isEnabled());
        QTest::keyClick(editor.lv_Exclusions, Qt::Key_F2);
        QCOMPARE(ui::MessageBoxSeam::shown().last().text, QString("Please select an Exclusion to Edit."));
        // Delete both after the question.
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        QTest::keyClick(editor.lv_Exclusions, Qt::Key_Delete);
        QCOMPARE(ui::MessageBoxSeam::shown().last().text, QString("DELETE selected Exclusions?"));
        QCOMPARE(ui::MessageBoxSeam::shown().last().buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(location->Exclusions.empty());
        QCOMPARE(editor.lv_Exclusions->model()->rowCount(), 0);
    }

    // The job is marked RUNNING after its draft copy is taken. Deleting an exclusion and changing
    // the target alter only the copy, while the running job keeps its exclusion and target. The
    // job is set back to IDLE before the test ends.
    void whileTheJobRunsOnlyTheDraftChanges() {
        // This storedJob overload creates the job "running" with one location, "/data/" to
        // "/backup/".
        JOB_t* running = storedJob(*model, "running", {{"/data/", "/backup/"}});
        {
            // The exclusion is owned by the location's vector and points back at it. SaveJob
            // stores it before the draft is taken, so the copy starts with one exclusion.
            auto exclusion = std::make_unique<EXCLUSION_t>();
            exclusion->VALUE = "/data/a";
            exclusion->Location = running->Locations.front().get();
            running->Locations.front()->Exclusions.push_back(std::move(exclusion));
            QVERIFY(model->SaveJob(*running));
        }
        std::unique_ptr<JOB_t> copy = model->jobDraft(running->AID);
        editor_testing::setState(*model, *running, RUNNING);
        LOCATION_t* location = copy->Locations.front().get();
        TForm_AddEditLocations editor(nullptr, *model, *copy, location);
        editor.show();
        // selectAll picks the copy's single exclusion, which the queued Yes then deletes.
        editor.lv_Exclusions->selectAll();
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        editor.b_DeleteExclusion->click();
        QVERIFY(location->Exclusions.empty());
        editor.eb_Target->setText("/elsewhere");
        editor.b_Ok->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(location->TARGET, std::string("/elsewhere/"));
        // The run keeps every record it uses; the job editor's Save waits for its end.
        QCOMPARE(running->Locations.front()->Exclusions.size(), std::size_t(1));
        QCOMPARE(running->Locations.front()->TARGET, std::string("/backup/"));
        editor_testing::setState(*model, *running, IDLE);
    }

    // setNextFolder answers the source picker with a path, and setNextCancel makes the target
    // picker cancel, which leaves the target box empty. Requests are recorded in order, and the
    // second one, for the empty target, starts in ui::desktopFolder().
    void thePickersFillTheFolders() {
        LOCATION_t* location = nullptr;
        TForm_AddEditLocations editor(nullptr, *model, *job, location);
        editor.show();
        ui::BrowseDialogsSeam::setNextFolder("/srv/photos");
        editor.b_Source->click();
        ui::BrowseDialogsSeam::setNextCancel();
        editor.b_Target->click();
        QCOMPARE(editor.eb_Source->text(), QString("/srv/photos"));
        QCOMPARE(editor.eb_Target->text(), QString());
        QCOMPARE(ui::BrowseDialogsSeam::requests().size(), 2);
        QCOMPARE(ui::BrowseDialogsSeam::requests()[1].startFolder, ui::desktopFolder());
    }
};

STRANDKEEP_WINDOW_TEST(LocationEditorTests)
#include "location_editor_tests.moc"

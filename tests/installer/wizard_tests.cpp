/*
 * Drives the installer wizard page by page with Qt Test mouse clicks, then checks headings, button
 * states, the summary text, the files written and the dialogs recorded. Each test builds a Wizard,
 * which gives the form sandboxed install places and a test payload read from Qt resources. Its
 * callbacks record the programs the form asks to start and the seconds it asks to wait, instead of
 * starting or sleeping. Message boxes and folder pickers go through the ui seams: a test queues an
 * answer before the click that opens one, then reads the recorded requests afterwards. Pages are
 * numbered 1 licence, 2 components, 3 summary, 4 installing and 5 finished.
 */
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <memory>

#include "installer/Form1_Main.h"
#include "ui/browse_dialogs.h"
#include "tests/common/test_support.h"
#include "tests/installer/install_fixture.h"
#include "tests/installer/wizard_driving.h"
#include "tests/window_common/window_test.h"
#include "ui/message_box.h"
#include "ui/options.h"
#include "ui/settings.h"

using installer::TForm1;

namespace {

// Expected exact text of the question asked when Cancel is clicked before the install finishes; it
// is compared character for character, so any change to the form's wording must be copied here.
const QString kExitQuestion =
    "Do you want to exit Setup?\n\nSetup is not complete if you exit now, the program will not be install. You may "
    "run Setup at another time to complete the installation.\n\nExit Setup?";

// Owns one shown installer form per test. The setup callbacks capture this, so started and waits
// are filled only on the Wizard object that built the form.
struct Wizard {
    // Sandboxed folders given to the form; tests compare the form's output against defaultFolder,
    // shortcutFolder and uninstallSettingsFile.
    installer::InstallPlaces places;
    std::unique_ptr<TForm1> form;
    // Seconds passed to every waitSeconds call, in order; for example {5, 1} when running copies
    // were closed and {1} when none were.
    QList<int> waits;
    // One-shot hook run inside the next wait, which lets a test act while the install is in
    // progress (page 4).
    std::function<void()> duringWait;

    // Each program path the form asked to start; the callback reports success for every one.
    QStringList started;

    // hint names the fresh sandbox folder. closed is what closeRunningInstance reports. systemWide
    // changes the shortcut wording the components page shows.
    explicit Wizard(const char* hint, installer::ClosedCopies closed = {}, bool systemWide = true) {
        places = installer_testing::sandboxPlaces(testing_support::freshFolder(hint));
        places.systemWide = systemWide;
        installer::WizardSetup setup;
        // The lambda holds its own copy of closed, so every call returns the value given to the
        // constructor.
        setup.closeRunningInstance = [closed] { return closed; };
        setup.startProgram = [this](const QString& program) {
            started << program;
            return true;
        };
        setup.places = places;
        setup.payloads = installer::PayloadSource(":/test-payload/");
        // The form's waits return at once; only their lengths are kept for the tests to compare.
        setup.waitSeconds = [this](int seconds) {
            waits << seconds;
            // std::exchange empties duringWait before the hook runs, so a later wait (or a wait
            // started from inside the hook) does not run it a second time.
            if (duringWait) std::exchange(duringWait, {})();
        };
        form = std::make_unique<TForm1>(std::move(setup));
        // Showing the form matters, because several checks use isVisible, which is false for every
        // widget of a window that was never shown.
        form->show();
    }
    template <typename T>
    T* get(const char* name) const {
        // Stops the whole test run with qFatal if the form has no child of that name and type.
        return installer_testing::wizardChild<T>(*form, name);
    }
    // A real mouse press and release, so clicked and toggled signals fire and check boxes and
    // radio buttons change state as they would for a user.
    void click(const char* name) { QTest::mouseClick(get<QAbstractButton>(name), Qt::LeftButton); }
    QString heading() const { return installer_testing::wizardHeading(*form); }
    // Accepts the licence and passes the components page with its defaults, ending on the summary
    // page; the next click on b_Next starts the install.
    void toSummary() {
        click("rb_Agree");
        click("b_Next");
        click("b_Next");
    }
    // Splitting on '\n' keeps empty lines, which is why the expected summary contains two ""
    // entries.
    QStringList summaryLines() const { return get<QPlainTextEdit>("mem_Summary")->toPlainText().split('\n'); }
};

}  // namespace

class InstallerWizardTests : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function, so answers left queued and requests recorded by one test
    // never reach the next.
    void init() {
        ui::MessageBoxSeam::clear();
        ui::BrowseDialogsSeam::clear();
    }

    void captionCarriesTheVersionOnceShown() {
        Wizard wizard("caption");
        QCOMPARE(wizard.form->windowTitle(), QString("Strandkeep Installer 1.0.0.9"));
        // The form opens on the licence page.
        QCOMPARE(wizard.form->currentPage(), 1u);
    }

    // Next stays disabled until Agree is chosen. Going Back from page 2 resets the choice to
    // Disagree, so the licence has to be accepted again.
    void nextNeedsTheLicenceAcceptedAndBackToPageOneAsksAgain() {
        Wizard wizard("licence");
        auto* next = wizard.get<QPushButton>("b_Next");
        QCOMPARE(wizard.heading(), QString("License Agreement"));
        QVERIFY(!wizard.get<QPushButton>("b_Back")->isVisible());
        QVERIFY(!next->isEnabled());
        QVERIFY(wizard.get<QRadioButton>("rb_Disagree")->isChecked());
        wizard.click("rb_Agree");
        QVERIFY(next->isEnabled());
        wizard.click("rb_Disagree");
        QVERIFY(!next->isEnabled());
        wizard.click("rb_Agree");
        wizard.click("b_Next");
        QCOMPARE(wizard.form->currentPage(), 2u);
        QCOMPARE(wizard.heading(), QString("Choose Components"));
        QVERIFY(wizard.get<QPushButton>("b_Back")->isVisible());
        // The components page fills in the default install folder.
        QCOMPARE(wizard.get<QLineEdit>("eb_InstallFolder")->text(), wizard.places.defaultFolder);
        wizard.click("b_Back");
        QCOMPARE(wizard.form->currentPage(), 1u);
        QVERIFY(wizard.get<QRadioButton>("rb_Disagree")->isChecked());
        QVERIFY(!next->isEnabled());
        QVERIFY(!wizard.get<QPlainTextEdit>("mem_License")->toPlainText().isEmpty());
        QVERIFY(wizard.get<QPlainTextEdit>("mem_License")->toPlainText().contains("GNU GENERAL PUBLIC LICENSE"));
    }

    // The application box is unchecked first. Advanced mode then forces both boxes checked and
    // disables them. Leaving advanced mode re-enables them with the application checked and
    // no-shortcuts unchecked, not with the state they had before.
    void advancedModeLocksTheOtherBoxesAndReleasesThem() {
        Wizard wizard("advanced-boxes");
        wizard.click("rb_Agree");
        wizard.click("b_Next");
        auto* application = wizard.get<QCheckBox>("cb_InstallApplication");
        auto* shortcuts = wizard.get<QCheckBox>("cb_NoShortcuts");
        wizard.click("cb_InstallApplication");
        QVERIFY(!application->isChecked());
        wizard.click("cb_AdvancedManualInstall");
        QVERIFY(application->isChecked() && !application->isEnabled());
        QVERIFY(shortcuts->isChecked() && !shortcuts->isEnabled());
        wizard.click("cb_AdvancedManualInstall");
        QVERIFY(application->isChecked() && application->isEnabled());
        QVERIFY(!shortcuts->isChecked() && shortcuts->isEnabled());
    }

    // Each row lists the boxes clicked on page 2 (each click toggles that box's default) and the
    // option lines expected after "Selected options:". For example, "no application" unchecks the
    // only option set by default, so nothing follows the heading.
    void summaryListsTheCheckedOptionsBehindFiveSpaces_data() {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("default") << QStringList{} << QStringList{"     Strandkeep"};
        QTest::newRow("no shortcuts") << QStringList{"cb_NoShortcuts"}
                                      << QStringList{"     Strandkeep", "     Do not create shortcuts"};
        QTest::newRow("no application") << QStringList{"cb_InstallApplication"} << QStringList{};
        QTest::newRow("advanced") << QStringList{"cb_AdvancedManualInstall"}
                                  << QStringList{"     Strandkeep", "     Do not create shortcuts",
                                                 "     Advanced Manual Install option selected"};
    }
    void summaryListsTheCheckedOptionsBehindFiveSpaces() {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, options);
        Wizard wizard("summary");
        wizard.click("rb_Agree");
        wizard.click("b_Next");
        // The temporary QByteArray lives until the end of the full expression, so the char pointer
        // stays valid for the whole click call.
        for (const QString& name : clicks) wizard.click(name.toUtf8().constData());
        wizard.click("b_Next");
        QCOMPARE(wizard.heading(), QString("Ready to install"));
        QCOMPARE(wizard.get<QPushButton>("b_Next")->text(), QString("Install"));
        // Layout expected from the form: a heading, the folder indented by five spaces, two blank
        // lines, the options heading, and then the row's option lines.
        const QStringList expected =
            QStringList{"Destination location:", "     " + wizard.places.defaultFolder, "", "", "Selected options:"} +
            options;
        QCOMPARE(wizard.summaryLines(), expected);
        // The scope wording depends only on whether advanced mode was clicked in this row.
        QVERIFY(wizard.get<QLabel>("lb_InstallScope")->text().contains(
            clicks.contains("cb_AdvancedManualInstall") ? "Only the chosen folder" : "for all users"));
    }

    void cancelAnsweredNoStaysAndYesCloses() {
        Wizard wizard("cancel");
        wizard.click("rb_Agree");
        wizard.click("b_Next");
        // The answer is queued before the click, because the seam answers the question during that
        // click.
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::No);
        wizard.click("b_Cancel");
        // Answering No leaves the wizard on page 2 and still visible.
        QCOMPARE(wizard.form->currentPage(), 2u);
        QVERIFY(wizard.form->isVisible());
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        wizard.click("b_Cancel");
        QVERIFY(!wizard.form->isVisible());
        const auto& shown = ui::MessageBoxSeam::shown();
        // One question is recorded for each of the two Cancel clicks.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, ui::MessageKind::Information);
        QCOMPARE(shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(shown[0].text, kExitQuestion);
        // Cancelling before the install leaves the default folder uncreated.
        QVERIFY(!QFileInfo::exists(wizard.places.defaultFolder));
    }

    void browseStartsAtTheDesktopForAFolderThatDoesNotExistAndTakesTheChoice() {
        Wizard wizard("browse");
        wizard.click("rb_Agree");
        wizard.click("b_Next");
        auto* folder = wizard.get<QLineEdit>("eb_InstallFolder");
        // For a folder that does not exist, the picker has to start at the desktop, with a
        // trailing slash added.
        folder->setText("/no/such/folder/");
        ui::BrowseDialogsSeam::setNextFolder("/srv/apps");
        wizard.click("b_Browse");
        QCOMPARE(ui::BrowseDialogsSeam::requests().size(), 1);
        QCOMPARE(ui::BrowseDialogsSeam::requests().last().kind, ui::PickerKind::InstallFolder);
        QCOMPARE(ui::BrowseDialogsSeam::requests().last().startFolder,
                 QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/");
        QCOMPARE(ui::BrowseDialogsSeam::requests().last().title, QString("Browse for folders"));
        // Nothing is appended to the chosen folder.
        QCOMPARE(folder->text(), QString("/srv/apps"));
        // For a folder that exists, the picker starts at the text exactly as typed.
        const QString existing = QString::fromStdString(testing_support::freshFolder("existing"));
        folder->setText(existing);
        // A cancelled picker leaves the typed folder unchanged.
        ui::BrowseDialogsSeam::setNextCancel();
        wizard.click("b_Browse");
        QCOMPARE(ui::BrowseDialogsSeam::requests().last().startFolder, existing);
        QCOMPARE(folder->text(), existing);
    }

    // The default options install the program and a desktop shortcut, and finish with no message
    // box and no visible log.
    void defaultInstallationEndsOnTheFinishPageWithoutLog() {
        Wizard wizard("install");
        wizard.toSummary();
        wizard.click("b_Next");
        QCOMPARE(wizard.form->currentPage(), 5u);
        QCOMPARE(wizard.heading(), QString("Finished"));
        QCOMPARE(wizard.get<QPushButton>("b_Cancel")->text(), QString("Finish"));
        QVERIFY(!wizard.get<QPushButton>("b_Next")->isVisible());
        QVERIFY(!wizard.get<QPushButton>("b_Back")->isVisible());
        QVERIFY(!wizard.get<QPlainTextEdit>("mem_Log")->isVisible());
        QCOMPARE(wizard.get<QProgressBar>("pb_Progress")->value(), 100);
        // The status label keeps the text of the last install step.
        QCOMPARE(wizard.get<QLabel>("lb_Status")->text(), QString("Finalizing install. Please wait..."));
        // A single one-second wait means no closed copies were waited for.
        QCOMPARE(wizard.waits, QList<int>{1});
        QVERIFY(QFileInfo::exists(wizard.places.defaultFolder + "Strandkeep"));
        QVERIFY(QFileInfo::exists(wizard.places.shortcutFolder + "Strandkeep.desktop"));
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
        wizard.click("b_Cancel");  // "Finish" closes without a question
        QVERIFY(!wizard.form->isVisible());
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
    }

    // A directory created where the program file should go makes the copy of "Strandkeep" fail,
    // which is the error this test provokes.
    void unwritableProgramShowsOneErrorAndTheLogOnTheFinishPage() {
        Wizard wizard("unwritable");
        QVERIFY(QDir().mkpath(wizard.places.defaultFolder + "Strandkeep"));
        wizard.toSummary();
        wizard.click("b_Next");
        QCOMPARE(wizard.form->currentPage(), 5u);
        const QString message =
            "Unable to copy \"Strandkeep\"\nMake sure the file is not in use or that you have the necessary permissions.";
        const auto& shown = ui::MessageBoxSeam::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, ui::MessageKind::Error);
        QCOMPARE(shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The reason ends with the system's error text for writing to a directory.
        const QString reason = "Unable to write " + wizard.places.defaultFolder + "Strandkeep: Is a directory";
        // The dialog joins message and reason with a blank line. The log, checked below, puts each
        // on its own line, each ending in a newline.
        QCOMPARE(shown[0].text, message + "\n\n" + reason);
        auto* log = wizard.get<QPlainTextEdit>("mem_Log");
        QVERIFY(log->isVisible());
        QCOMPARE(log->toPlainText(), message + "\n" + reason + "\n");
    }

    // Each case gives what closeRunningInstance reports, whether the program should be started
    // again afterwards, and the finish-page text expected. An empty text means the label is
    // hidden.
    void finishPageSaysWhatBecameOfTheClosedCopies() {
        struct Case {
            installer::ClosedCopies closed;
            bool startedAgain;
            QString text;
        };
        const Case cases[] = {
            {{false, 0}, false, ""},
            {{true, 0}, true,
             "Strandkeep was closed for the installation and has been started again in the notification area."},
            {{false, 1}, false, "Strandkeep was closed for 1 other user; it starts again at their next login."},
            {{true, 3}, true,
             "Strandkeep was closed for the installation and has been started again in the notification area. "
             "Strandkeep was closed for 3 other users; it starts again at their next login."},
        };
        for (const Case& c : cases) {
            // A fresh Wizard, and so a fresh sandbox, for each case.
            Wizard wizard("restart", c.closed);
            wizard.toSummary();
            wizard.click("b_Next");
            QCOMPARE(wizard.form->currentPage(), 5u);
            auto* label = wizard.get<QLabel>("lb_Restart");
            QCOMPARE(label->text(), c.text);
            QCOMPARE(label->isVisible(), !c.text.isEmpty());
            // When the program is started again, it is started from the install folder.
            QCOMPARE(wizard.started,
                     c.startedAgain ? QStringList{wizard.places.defaultFolder + "Strandkeep"} : QStringList{});
            // The closed copies were waited for before anything was written.
            QCOMPARE(wizard.waits, c.closed.any() ? (QList<int>{5, 1}) : QList<int>{1});
        }
    }

    // Only the shortcut box's wording is checked, for both values of systemWide.
    void perUserInstallationSpeaksOfTheUsersOwnMenu() {
        for (bool systemWide : {true, false}) {
            Wizard wizard("wording", {}, systemWide);
            QCOMPARE(wizard.get<QCheckBox>("cb_NoShortcuts")->text(),
                     systemWide ? QString("Do not create shortcut folder in the All Users group.")
                                : QString("Do not create shortcut folder in your own menu."));
        }
    }

    // defaultFolder ends with a separator, so chopped(1) removes it. The form must add it back
    // before installing, and manual.pdf must land inside the folder.
    void folderIsCompletedWithItsSeparator() {
        Wizard wizard("separator");
        wizard.click("rb_Agree");
        wizard.click("b_Next");
        wizard.get<QLineEdit>("eb_InstallFolder")->setText(wizard.places.defaultFolder.chopped(1));
        wizard.click("b_Next");
        wizard.click("b_Next");
        QCOMPARE(wizard.form->options().installFolder, wizard.places.defaultFolder);
        QVERIFY(QFileInfo::exists(wizard.places.defaultFolder + "manual.pdf"));
    }

    // Advanced mode writes a sample settings file containing the two option keys. It creates no
    // uninstaller, no shortcut folder and no uninstall settings file, and shows no log.
    void advancedInstallWritesASampleTheApplicationReads() {
        Wizard wizard("advanced");
        wizard.click("rb_Agree");
        wizard.click("b_Next");
        wizard.click("cb_AdvancedManualInstall");
        wizard.click("b_Next");
        wizard.click("b_Next");
        QCOMPARE(wizard.form->currentPage(), 5u);
        const QString sample = wizard.places.defaultFolder + "AdvancedManualInstall.ini";
        const ui::Settings settings = ui::Settings::atPath(sample);
        QVERIFY(settings.contains("Option_ShowToolbar"));
        QVERIFY(settings.contains("Option_ShowStatusbar"));
        QVERIFY(!QFileInfo::exists(wizard.places.defaultFolder + "uninstaller"));
        QVERIFY(!QFileInfo::exists(wizard.places.shortcutFolder));
        QVERIFY(!QFileInfo::exists(wizard.places.uninstallSettingsFile));
        QVERIFY(!wizard.get<QPlainTextEdit>("mem_Log")->isVisible());
    }

    // The hook runs during the install's wait on page 4. It answers Yes to the Cancel question,
    // yet the form has to stay visible there. It closes only after every step has run, as the
    // uninstall settings file and the single wait show.
    void cancelConfirmedWhileInstallingEndsOnlyAfterTheSteps() {
        Wizard wizard("cancel-installing");
        wizard.toSummary();
        wizard.duringWait = [&wizard] {
            QCOMPARE(wizard.form->currentPage(), 4u);
            ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
            wizard.click("b_Cancel");
            QVERIFY(wizard.form->isVisible());
        };
        wizard.click("b_Next");
        QVERIFY(!wizard.form->isVisible());
        // The steps had all run, the last wait included.
        QVERIFY(QFileInfo::exists(wizard.places.uninstallSettingsFile));
        QCOMPARE(wizard.waits, QList<int>{1});
    }
};

STRANDKEEP_WINDOW_TEST(InstallerWizardTests)
#include "wizard_tests.moc"

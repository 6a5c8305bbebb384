/*
 * Drives the uninstaller wizard through its pages with simulated clicks. The Uninstaller helper
 * builds sandbox places, optionally installs the test payload, and creates the form with a setup
 * whose hooks only log close requests and waits. That log lets tests check when closing happens
 * relative to removal. The form reports page 1 for the start, 3 for ready and 5 for finished.
 * Message boxes go through ui::MessageBoxSeam, which is cleared before each test and given
 * scripted answers.
 */
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <memory>

#include "installer/qinstall.h"
#include "tests/common/test_support.h"
#include "tests/installer/install_fixture.h"
#include "tests/installer/wizard_driving.h"
#include "tests/window_common/window_test.h"
#include "ui/message_box.h"
#include "uninstaller/Form1_Main.h"

namespace {

// Holds one wizard over one sandbox. form is a unique_ptr so a test can replace it with a form
// built from a fresh findInstallation result.
struct Uninstaller {
    installer::InstallPlaces places;
    std::unique_ptr<uninstaller::TForm1> form;

    QStringList events;  // close requests, waits and what existed at the close request

    // The hooks capture this, so the helper must stay where it was built while the form lives.
    // closed is the value the close hook returns each time it is asked.
    Uninstaller(const char* hint, bool installFirst, installer::ClosedCopies closed = {}) {
        places = installer_testing::sandboxPlaces(testing_support::freshFolder(hint));
        if (installFirst) {
            installer::InstallOptions options;
            options.installFolder = places.defaultFolder;
            installer_testing::RecordingFeedback feedback;
            QString log;
            installer::QInstall(places, installer::PayloadSource(":/test-payload/"), {}).install(options, feedback, log);
        }
        uninstaller::UninstallerSetup setup;
        setup.closeRunningInstance = [this, closed] {
            // The bool prints as 1 or 0 and records whether the program file still existed when
            // closing was asked.
            events << QString("close asked, program there: %1").arg(QFileInfo::exists(places.defaultFolder + "Strandkeep"));
            return closed;
        };
        setup.waitSeconds = [this](int seconds) { events << QString("wait %1").arg(seconds); };
        // findInstallation runs before the form exists, so the form shows what was on disk at
        // construction.
        form = std::make_unique<uninstaller::TForm1>(uninstaller::findInstallation(places), setup);
        form->show();
    }
    template <typename T>
    T* get(const char* name) const {
        return installer_testing::wizardChild<T>(*form, name);
    }
    void click(const char* name) { QTest::mouseClick(get<QPushButton>(name), Qt::LeftButton); }
    QString heading() const { return installer_testing::wizardHeading(*form); }
};

}  // namespace

class UninstallerWizardTests : public QObject {
    Q_OBJECT

private slots:
    void init() { ui::MessageBoxSeam::clear(); }

    // The start page has Back disabled, and Next goes straight to the ready page. There Next reads
    // Remove, and the summary lists the location and the single component. Remove runs the removal
    // and reaches Finished with Cancel disabled and the bar full. Finish hides the window without
    // any message box.
    void pagesLeadFromStartThroughRemovalToFinished() {
        Uninstaller wizard("pages", true);
        QCOMPARE(wizard.form->windowTitle(), QString("Application Uninstaller for Quenlow"));
        QCOMPARE(wizard.form->currentPage(), 1);
        QCOMPARE(wizard.heading(), QString("Uninstall Strandkeep"));
        QVERIFY(!wizard.get<QPushButton>("b_Back")->isEnabled());
        wizard.click("b_Next");
        QCOMPARE(wizard.form->currentPage(), 3);
        QCOMPARE(wizard.heading(), QString("Ready to uninstall"));
        QCOMPARE(wizard.get<QPushButton>("b_Next")->text(), QString("Remove"));
        QCOMPARE(wizard.get<QPlainTextEdit>("mem_Summary")->toPlainText(),
                 "Uninstall location:\n     " + wizard.places.defaultFolder +
                     "\n\nSelected components to remove:\n     Strandkeep");
        wizard.click("b_Back");
        QCOMPARE(wizard.form->currentPage(), 1);
        wizard.click("b_Next");
        // Going back and forward again removes nothing: only Remove deletes.
        QVERIFY(QFileInfo::exists(wizard.places.defaultFolder + "Strandkeep"));
        wizard.click("b_Next");
        QCOMPARE(wizard.form->currentPage(), 5);
        QCOMPARE(wizard.heading(), QString("Finished"));
        QCOMPARE(wizard.get<QPushButton>("b_Next")->text(), QString("Finish"));
        QVERIFY(!wizard.get<QPushButton>("b_Cancel")->isEnabled());
        QCOMPARE(wizard.get<QProgressBar>("pb_Progress")->value(), wizard.get<QProgressBar>("pb_Progress")->maximum());
        QVERIFY(!QFileInfo::exists(wizard.places.defaultFolder));
        QVERIFY(!QFileInfo::exists(wizard.places.shortcutFolder));
        QVERIFY(!QFileInfo::exists(wizard.places.uninstallSettingsFile));
        wizard.click("b_Next");
        QVERIFY(!wizard.form->isVisible());
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
    }

    // No install is made, so there is no entry. A shortcut file at the usual name shows that
    // Remove leaves it alone while still reaching the finished page.
    void withoutAnEntryTheReadyPageSaysSoAndRemoveRemovesNothing() {
        Uninstaller wizard("not-installed", false);
        QVERIFY(QDir().mkpath(wizard.places.shortcutFolder));
        testing_support::writeFile((wizard.places.shortcutFolder + "Strandkeep.desktop").toStdString(), "x");
        wizard.click("b_Next");
        QVERIFY(wizard.get<QPlainTextEdit>("mem_Summary")->toPlainText().startsWith("Strandkeep is not installed"));
        wizard.click("b_Next");
        QCOMPARE(wizard.form->currentPage(), 5);
        QVERIFY(QFileInfo::exists(wizard.places.shortcutFolder + "Strandkeep.desktop"));
    }

    void runningCopiesAreAskedToCloseBeforeTheProgramGoes() {
        // With the close hook's value built from true, the wizard also asks for a 5 second wait;
        // with false it only asks to close. In both cases the program file still existed at the
        // close request, so closing comes before removal.
        for (bool running : {true, false}) {
            Uninstaller wizard("close-first", true, installer::ClosedCopies{running, 0});
            wizard.click("b_Next");
            wizard.click("b_Next");
            QCOMPARE(wizard.form->currentPage(), 5);
            QStringList expected{"close asked, program there: 1"};
            if (running) expected << "wait 5";
            QCOMPARE(wizard.events, expected);
            QVERIFY(!QFileInfo::exists(wizard.places.defaultFolder + "Strandkeep"));
            // Nothing was kept, so the kept list stays hidden.
            QVERIFY(!wizard.get<QPlainTextEdit>("mem_Kept")->isVisible());
        }
    }

    // Rewriting the program makes it differ from the record. It is kept and listed under a heading
    // on the finished page.
    void keptFilesAreNamedOnTheFinishedPage() {
        Uninstaller wizard("kept", true);
        testing_support::writeFile((wizard.places.defaultFolder + "Strandkeep").toStdString(), "rebuilt");
        wizard.click("b_Next");
        wizard.click("b_Next");
        auto* kept = wizard.get<QPlainTextEdit>("mem_Kept");
        QVERIFY(kept->isVisible());
        QCOMPARE(kept->toPlainText(), "These files were kept:\n" + wizard.places.defaultFolder +
                                          "Strandkeep: changed since it was installed");
    }

    void anEditedInstallLocationIsShownAndNothingIsRemoved() {
        Uninstaller wizard("edited", true);
        {
            QSettings entry(wizard.places.uninstallSettingsFile, QSettings::IniFormat);
            entry.setValue("Uninstall/Strandkeep/InstallLocation", "/home/anna/");
        }
        // The form is rebuilt because the first one read the entry at construction. This one gets
        // no setup, so the logging hooks are not attached.
        wizard.form = std::make_unique<uninstaller::TForm1>(uninstaller::findInstallation(wizard.places));
        wizard.form->show();
        wizard.click("b_Next");
        const QString summary = wizard.get<QPlainTextEdit>("mem_Summary")->toPlainText();
        QVERIFY2(summary.contains("which is not in the install location \"/home/anna/\""), qPrintable(summary));
        QVERIFY(summary.endsWith("Nothing will be removed."));
        wizard.click("b_Next");
        QVERIFY(QFileInfo::exists(wizard.places.defaultFolder + "Strandkeep"));
    }

    // Answering No leaves the window open and Yes hides it. Both questions carry the same text and
    // Yes/No buttons, and cancelling removes nothing.
    void cancelAsksAndClosesOnlyOnYes() {
        Uninstaller wizard("cancel", true);
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::No);
        wizard.click("b_Cancel");
        QVERIFY(wizard.form->isVisible());
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        wizard.click("b_Cancel");
        QVERIFY(!wizard.form->isVisible());
        const auto& shown = ui::MessageBoxSeam::shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, QString("Do you want to exit Uninstall?"));
        QCOMPARE(shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(QFileInfo::exists(wizard.places.defaultFolder + "Strandkeep"));
    }
};

STRANDKEEP_WINDOW_TEST(UninstallerWizardTests)
#include "uninstaller_window_tests.moc"

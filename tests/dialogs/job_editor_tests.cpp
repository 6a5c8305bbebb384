/*
 * Drives the job editor dialog TForm_AddEditJobs through its widgets against a fresh
 * engine::Model. The cases check its defaults, validation messages, schedule round trips, location
 * editing, state fencing and what a second model reads back from the catalogue. Each slot builds
 * its own editor on the stack and shows it. It then acts through clicks, key presses and setters,
 * and either checks an accepted result or rejects the dialog. Message boxes and file pickers go
 * through MessageBoxSeam and BrowseDialogsSeam, whose recorded prompts and queued answers init
 * clears before every case.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <mutex>

#include "dialogs/Form_AddEditJobs_Main.h"
#include "dialogs/Form_AddEditLocations_Main.h"
#include "dialogs/schedule_times.h"
#include "editor_fixture.h"
#include "tests/common/test_support.h"
#include "tests/window_common/window_test.h"
#include "ui/browse_dialogs.h"
#include "ui/message_box.h"

using editor_testing::freshModel;
using editor_testing::storedJob;

// A job is saved only with a location.
#define kOneLocation {{"/data/", "/backup/"}}

namespace {

// A location added to the editor's draft, as the location editor would.
void giveLocation(TForm_AddEditJobs& editor) {
    // The location goes into the editor's draft, not into the model: the draft's Locations vector
    // takes the unique_ptr and Job points back to the draft. Cases that must save a new job call
    // this first, since saving refuses a job with no locations, as
    // aJobNeedsALocationAndANameOfItsOwn shows.
    JOB_t* job = editor.draft();
    auto location = std::make_unique<LOCATION_t>();
    location->Job = job;
    location->SOURCE = "/data/";
    location->TARGET = "/backup/";
    job->Locations.push_back(std::move(location));
}

// The job as the catalogue holds it, read by a second model.
std::unique_ptr<engine::Model> reread() {
    // A second model that loads the jobs itself sees only what was stored, not the first model's
    // in-memory JOB_t objects, so checks made on it prove the save reached the catalogue.
    auto other = std::make_unique<engine::Model>();
    other->LoadJobs();
    return other;
}

}  // namespace

// Each private slot is one QtTest case; init and cleanup run around every case, and a slot ending
// in _data supplies the rows that the slot of the same name without the suffix fetches with
// QFETCH.
class JobEditorTests : public QObject {
    Q_OBJECT

    std::unique_ptr<engine::Model> model;

private slots:
    // A fixed time zone keeps the startTime values compared below the same on every machine that
    // runs the suite.
    void init() {
        testing_support::setTimeZone("UTC");
        // Both seams are cleared so prompts, picker requests and queued answers from an earlier
        // case cannot leak into the counts checked here.
        ui::MessageBoxSeam::clear();
        ui::BrowseDialogsSeam::clear();
        // Each case starts from an empty job list, which the many JobCount checks against zero
        // rely on.
        model = freshModel();
    }
    // Editors are locals of each slot and are already gone when the model is dropped here.
    void cleanup() { model.reset(); }

    // An aid of 0 makes the editor build a new draft instead of loading a job. The default start
    // is tomorrow at 8:00 AM: the hour list shows "8", the minute "00", the AM/PM list "AM", and
    // the draft's TIME_SCHEDULED equals startTime(tomorrow, 8, 0).
    void aNewJobStartsWithTheDesignDefaults() {
        TForm_AddEditJobs editor(nullptr, *model, 0);
        editor.show();
        // The draft exists as soon as the editor is built, yet the model still holds no job until
        // a save.
        const JOB_t* job = editor.draft();
        QVERIFY(job != nullptr);
        // A new job reaches the model only when it is saved.
        QCOMPARE(model->JobCount(), std::size_t(0));
        QVERIFY(job->DISABLED);
        QCOMPARE(job->RECURRENCE_BLOCK, std::string("0"));
        QCOMPARE(editor.windowTitle(), QString("Job"));
        QCOMPARE(editor.PageControl1->currentIndex(), 0);
        QCOMPARE(editor.eb_JOBName->text(), QString());
        QCOMPARE(editor.eb_JOBName->maxLength(), 255);
        QCOMPARE(editor.eb_Description->maxLength(), 500);
        QCOMPARE(editor.lv_Locations->model()->rowCount(), 0);
        QVERIFY(!editor.cb_Scripting->isChecked());
        QVERIFY(!editor.eb_BatchBEFORE->isEnabled());
        QCOMPARE(editor.eb_ScriptWaitTime->text(), QString("30"));
        // The new job starts disabled, so the date and interval controls start greyed out.
        QVERIFY(editor.cb_Disabled->isChecked());
        QVERIFY(!editor.dtp_Schedule->isEnabled());
        QVERIFY(!editor.cob_Time_Interval->isEnabled());
        QCOMPARE(editor.dtp_Schedule->date(), QDate::currentDate().addDays(1));
        QCOMPARE(editor.dtp_Schedule->displayFormat(), QString("MMMM d, yyyy  dddd"));
        QCOMPARE(editor.cob_Time_Hour->currentText(), QString("8"));
        QCOMPARE(editor.cob_Time_Minute->currentText(), QString("00"));
        QCOMPARE(editor.cob_Time_AMPM->currentText(), QString("AM"));
        QCOMPARE(editor.cob_Time_Interval->currentText(), QString("None"));
        // Index 1 reads February, so the month list starts with January at index 0;
        // aYearlyDateNoYearHasIsRefused relies on this when it picks index 3.
        QCOMPARE(editor.cb_Yearly_Month->itemText(1), QString("February"));
        QCOMPARE(editor.cb_Monthly_TypeDay->count(), 10);
        QCOMPARE(editor.lb_IntervalPattern->text(), QString(" Choose interval pattern: "));
        QCOMPARE(editor.b_Ok->text(), QString("Ok"));
        QCOMPARE(job->TIME_SCHEDULED, dialogs::startTime(QDate::currentDate().addDays(1), 8, 0));
        // Rejecting a new draft stores nothing, so the fresh model stays empty for cleanup.
        editor.reject();
    }

    // Five ways of leaving a new job: each must end Rejected with nothing stored. Clicking Ok
    // while the button still reads "Ok" counts as leaving without change.
    void aNewJobLeftWithoutChangeIsRemoved_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ok without change") << "ok";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close button") << "close";
        QTest::newRow("Cancel after typing") << "typed-cancel";
    }
    void aNewJobLeftWithoutChangeIsRemoved() {
        QFETCH(QString, how);
        TForm_AddEditJobs editor(nullptr, *model, 0);
        editor.show();
        QCOMPARE(model->JobCount(), std::size_t(0));
        if (how == "ok") editor.b_Ok->click();
        if (how == "esc") QTest::keyClick(editor.eb_JOBName, Qt::Key_Escape);
        if (how == "cancel") editor.b_Cancel->click();
        if (how == "close") editor.close();
        // Typing turns the button into Save, so Cancel is the only way out in this row.
        if (how == "typed-cancel") {
            QTest::keyClicks(editor.eb_JOBName, "x");
            editor.b_Cancel->click();
        }
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QCOMPARE(model->JobCount(), std::size_t(0));
        // A jobAid of 0 means no job was ever created for this editor.
        QCOMPARE(editor.jobAid(), std::int64_t(0));
        // Only the model is left untouched: the typed "x" stays in the name edit after the cancel.
        QCOMPARE(editor.eb_JOBName->text(), how == "typed-cancel" ? QString("x") : QString());
    }

    // Opening an existing job moves it from IDLE to EDITING. The first keystroke in any edit turns
    // Ok into Save, and a reject puts the job back to IDLE with its stored description.
    void theFirstKeystrokeSaysSaveAndTheOpenEditorFencesTheJob() {
        JOB_t* job = storedJob(*model, "nightly", kOneLocation);
        TForm_AddEditJobs editor(nullptr, *model, job->AID);
        editor.show();
        QCOMPARE(editor.eb_JOBName->text(), QString("nightly"));
        // Opened on an IDLE job, the editor makes it EDITING at once: the scheduler leaves it alone.
        QCOMPARE(job->State, int(EDITING));
        QCOMPARE(editor.b_Ok->text(), QString("Ok"));
        // One typed character is enough to mark the job as changed.
        QTest::keyClicks(editor.eb_Description, "d");
        QCOMPARE(editor.b_Ok->text(), QString("Save"));
        QCOMPARE(job->State, int(EDITING));
        editor.reject();
        // An existing job is not removed by a cancel; it is IDLE again and as it was.
        QCOMPARE(model->JobCount(), std::size_t(1));
        QCOMPARE(job->State, int(IDLE));
        QCOMPARE(job->DESCRIPTION, std::string());
    }

    // A full new job is filled in and saved: the name is typed with spaces on both sides, weekly
    // every 2 weeks with two day boxes checked, and a start three days ahead at 12 PM. Worked
    // through: hour index 11 with PM gives 12, so the start is startTime(today+3, 12, 0). Because
    // that lies in the future, the next run is the start itself.
    void savingStoresTheJobAndEndsIdle() {
        TForm_AddEditJobs editor(nullptr, *model, 0);
        editor.show();
        // Without a location the Ok click below would be refused.
        giveLocation(editor);
        QTest::keyClicks(editor.eb_JOBName, "  Photos  ");
        editor.eb_Description->setText("every week");
        editor.cb_Scripting->setChecked(true);
        editor.eb_ScriptWaitTime->setText("45");
        editor.cb_Disabled->setChecked(false);
        // Index 2 is the Weekly item, as theIntervalListShowsItsPanel shows.
        editor.cob_Time_Interval->setCurrentIndex(2);
        editor.eb_Weekly_EveryWeek->setText("2");
        editor.cb_Weekly[1]->setChecked(true);
        editor.cb_Weekly[5]->setChecked(true);
        editor.dtp_Schedule->setDate(QDate::currentDate().addDays(3));
        editor.cob_Time_Hour->setCurrentIndex(11);  // 12
        editor.cob_Time_AMPM->setCurrentIndex(1);   // PM
        editor.b_Ok->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(model->JobCount(), std::size_t(1));
        const JOB_t* job = model->JobAt(0);
        QCOMPARE(job->State, int(IDLE));
        QVERIFY(job->AID != 0);
        // After a save the editor reports the new job's nonzero AID, which later cases use to
        // reopen it.
        QCOMPARE(editor.jobAid(), job->AID);
        auto other = reread();
        QCOMPARE(other->JobCount(), std::size_t(1));
        const JOB_t& stored = *other->JobAt(0);
        // The spaces typed around "Photos" are trimmed before storing.
        QCOMPARE(stored.NAME, std::string("Photos"));
        QCOMPARE(stored.DESCRIPTION, std::string("every week"));
        QVERIFY(stored.SCRIPTING);
        QCOMPARE(stored.SCRIPT_WAIT_TIME, 45);
        QVERIFY(!stored.DISABLED);
        QCOMPARE(stored.RECURRENCE_PATTERN, 2);
        QCOMPARE(stored.RECURRENCE_BLOCK, std::string("1,0,0,2,0,2,0,1,0,0,0,1,0"));
        QCOMPARE(stored.TIME_SCHEDULED, dialogs::startTime(QDate::currentDate().addDays(3), 12, 0));
        QCOMPARE(stored.TIME_SCHEDULED_NEXT, stored.TIME_SCHEDULED);
    }

    // Each row maps an hour-list index and an AM/PM index to a 24-hour value. Index i shows hour
    // i+1, so index 11 with AM gives 0, index 11 with PM gives 12, index 0 with PM gives 13, and
    // index 7 with AM gives 8.
    void theHourListsFollowTheTwentyFourHourRule_data() {
        QTest::addColumn<int>("hourIndex");
        QTest::addColumn<int>("ampm");
        QTest::addColumn<int>("hour24");
        QTest::newRow("12 AM") << 11 << 0 << 0;
        QTest::newRow("12 PM") << 11 << 1 << 12;
        QTest::newRow("1 PM") << 0 << 1 << 13;
        QTest::newRow("8 AM") << 7 << 0 << 8;
    }
    // The time is saved through one editor and then read back by a second editor on the same job,
    // so both directions of the 12-hour to 24-hour conversion are checked.
    void theHourListsFollowTheTwentyFourHourRule() {
        QFETCH(int, hourIndex);
        QFETCH(int, ampm);
        QFETCH(int, hour24);
        JOB_t* job = storedJob(*model, "clock", kOneLocation);
        TForm_AddEditJobs editor(nullptr, *model, job->AID);
        editor.show();
        const QDate day = QDate::currentDate().addDays(2);
        editor.dtp_Schedule->setDate(day);
        editor.cob_Time_Hour->setCurrentIndex(hourIndex);
        editor.cob_Time_AMPM->setCurrentIndex(ampm);
        // Minute index 30 shows "30", as the reopened editor confirms below.
        editor.cob_Time_Minute->setCurrentIndex(30);
        editor.b_Ok->click();
        QCOMPARE(job->TIME_SCHEDULED, dialogs::startTime(day, hour24, 30));
        // Shown again as it was chosen.
        TForm_AddEditJobs again(nullptr, *model, job->AID);
        again.show();
        QCOMPARE(again.cob_Time_Hour->currentIndex(), hourIndex);
        QCOMPARE(again.cob_Time_AMPM->currentIndex(), ampm);
        QCOMPARE(again.cob_Time_Minute->currentText(), QString("30"));
        QCOMPARE(again.dtp_Schedule->date(), day);
        again.reject();
    }

    // The job turns RUNNING only after the editor has opened it. A save is then refused with
    // exactly one warning box, the dialog stays open and the stored name stays "busy".
    void aRunningJobCannotBeSavedAndTheEditorStays() {
        JOB_t* job = storedJob(*model, "busy", kOneLocation);
        TForm_AddEditJobs editor(nullptr, *model, job->AID);
        editor.show();
        editor_testing::setState(*model, *job, RUNNING);
        QTest::keyClicks(editor.eb_JOBName, "x");
        // Typing in the editor does not touch the state set from outside.
        QCOMPARE(job->State, int(RUNNING));
        editor.b_Ok->click();
        QVERIFY(editor.isVisible());
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::shown()[0].text, QString("Job must be in an IDLE state to save changes."));
        QCOMPARE(ui::MessageBoxSeam::shown()[0].kind, ui::MessageKind::Warning);
        QCOMPARE(job->NAME, std::string("busy"));
        // The job is set back to IDLE before the reject, so the case ends on an idle job.
        editor_testing::setState(*model, *job, IDLE);
        editor.reject();
    }

    // A new job starts disabled, so the base colour read first is the greyed one. Unchecking the
    // manual box enables every schedule control and gives the edits the style's standard base
    // colour; checking it again greys them once more. lb_DST and the box itself stay enabled
    // throughout.
    void theManualBoxSwitchesTheScheduleControls() {
        TForm_AddEditJobs editor(nullptr, *model, 0);
        editor.show();
        const QColor grey = editor.eb_Daily_EveryDay->palette().color(QPalette::Base);
        editor.cb_Disabled->setChecked(false);
        // The sample takes controls from the Daily, Yearly, Monthly and Weekly panels as well as
        // the time controls. isEnabled, not isVisible, is checked, so panels that are not shown
        // must follow the box too.
        for (QWidget* w : std::initializer_list<QWidget*>{editor.dtp_Schedule, editor.cob_Time_Hour, editor.cob_Time_Minute,
                                                          editor.cob_Time_AMPM, editor.cob_Time_Interval,
                                                          editor.eb_Daily_EveryDay, editor.cb_Yearly2_Month,
                                                          editor.rb_Monthly_WhichDayEveryMonths, editor.cb_Weekly[3]})
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        const QColor white = editor.eb_Daily_EveryDay->palette().color(QPalette::Base);
        QVERIFY(white != grey);
        QCOMPARE(white, editor.style()->standardPalette().color(QPalette::Base));
        editor.cb_Disabled->setChecked(true);
        QVERIFY(!editor.eb_Weekly_EveryWeek->isEnabled());
        QCOMPARE(editor.eb_Weekly_EveryWeek->palette().color(QPalette::Base), grey);
        QVERIFY(editor.lb_DST->isEnabled());
        QVERIFY(editor.cb_Disabled->isEnabled());
        // Scripting: the three edits follow their box.
        editor.cb_Scripting->setChecked(true);
        QVERIFY(editor.eb_BatchAFTER->isEnabled() && editor.b_After->isEnabled() && editor.cb_ScriptRunHidden->isEnabled());
        editor.reject();
    }

    // Each interval index shows the pattern_Panels page of the same index with its own caption;
    // everyPatternRoundTripsThroughTheEditor relies on the index and the page being equal.
    void theIntervalListShowsItsPanel_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("caption");
        QTest::newRow("None") << 0 << "Panel_NONE" << " Choose interval pattern: ";
        QTest::newRow("Daily") << 1 << "Panel_Daily" << " Daily interval pattern: ";
        QTest::newRow("Weekly") << 2 << "Panel_Weekly" << " Weekly interval pattern: ";
        QTest::newRow("Monthly") << 3 << "Panel_Monthly" << " Monthly interval pattern: ";
        QTest::newRow("Yearly") << 4 << "Panel_Yearly" << " Yearly interval pattern: ";
    }
    void theIntervalListShowsItsPanel() {
        QFETCH(int, item);
        QFETCH(QString, panel);
        QFETCH(QString, caption);
        TForm_AddEditJobs editor(nullptr, *model, 0);
        editor.show();
        editor.cob_Time_Interval->setCurrentIndex(item);
        QCOMPARE(editor.pattern_Panels->currentWidget()->objectName(), panel);
        QCOMPARE(editor.lb_IntervalPattern->text(), caption);
        editor.reject();
    }

    // Each row pairs a pattern number with a stored block string. The editor must read the block
    // into its controls and write back the same string when it saves. The strings are compared
    // exactly as written.
    void everyPatternRoundTripsThroughTheEditor_data() {
        QTest::addColumn<int>("pattern");
        QTest::addColumn<QString>("block");
        QTest::newRow("daily every 3 days") << 1 << "1,0,0,1,0,3";
        QTest::newRow("daily every day") << 1 << "1,0,0,1,1,1";
        QTest::newRow("weekly") << 2 << "1,0,0,2,0,2,0,1,0,0,0,1,0";
        QTest::newRow("monthly by day") << 3 << "1,0,0,3,0,15,2";
        QTest::newRow("monthly last weekday") << 3 << "1,0,0,3,1,4,1,3";
        QTest::newRow("yearly February 29") << 4 << "1,0,0,4,0,2,29";
        QTest::newRow("yearly first Monday of September") << 4 << "1,0,0,4,1,0,4,9";
    }
    // The block is stored through SaveJob before the editor opens, so the editor reads it from the
    // job. The description and the date are then changed, and the save rebuilds the schedule from
    // the controls. The block read back by a second model must match the row unchanged, which
    // shows the controls kept every part of it.
    void everyPatternRoundTripsThroughTheEditor() {
        QFETCH(int, pattern);
        QFETCH(QString, block);
        JOB_t* job = storedJob(*model, "round trip", kOneLocation);
        job->RECURRENCE_PATTERN = pattern;
        job->RECURRENCE_BLOCK = block.toStdString();
        job->DISABLED = false;
        job->TIME_SCHEDULED = dialogs::startTime(QDate::currentDate().addDays(5), 9, 15);
        job->TIME_SCHEDULED_NEXT = job->TIME_SCHEDULED;
        // SaveJob must report success, or the editor would open on a job whose block never reached
        // the catalogue.
        QVERIFY(model->SaveJob(*job));
        TForm_AddEditJobs editor(nullptr, *model, job->AID);
        editor.show();
        QCOMPARE(editor.cob_Time_Interval->currentIndex(), pattern);
        QCOMPARE(editor.pattern_Panels->currentIndex(), pattern);
        // A change elsewhere; the schedule is written back from the controls.
        editor.eb_Description->setText("touched");
        editor.dtp_Schedule->setDate(QDate::currentDate().addDays(6));
        editor.b_Ok->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        auto other = reread();
        QCOMPARE(QString::fromStdString(other->JobAt(0)->RECURRENCE_BLOCK), block);
        QCOMPARE(other->JobAt(0)->RECURRENCE_PATTERN, pattern);
    }

    // Columns: the name to type, the interval index, the object name of a QLineEdit to fill and
    // its value, the expected lb_Messages text, the page PageControl1 should jump to, and the
    // widget that should then hold focus. An empty box fills nothing, and an empty focused skips
    // the focus check.
    void validationMessagesFlashTheirControl_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focused");
        QTest::newRow("blank name") << "   " << 0 << "" << "" << "JOB name must not be blank." << 0 << "eb_JOBName";
        QTest::newRow("daily") << "j" << 1 << "eb_Daily_EveryDay" << "0" << "The number of days of the daily schedule is not a valid number." << 2 << "";
        QTest::newRow("weekly number") << "j" << 2 << "eb_Weekly_EveryWeek" << "x" << "The number of weeks of the weekly schedule is not a valid number." << 2 << "";
        QTest::newRow("weekly no day") << "j" << 2 << "" << ""
                                       << "You must check at least one day for a weekly occurrence." << 2
                                       << "cb_Weekly_Sunday";
        QTest::newRow("monthly data") << "j" << 3 << "eb_Monthly2_EveryMonth" << "a"
                                      << "Invalid data for the monthly occurrence." << 2 << "";
        QTest::newRow("monthly zero") << "j" << 3 << "eb_Monthly_EveryMonth" << "0"
                                      << "Please enter a number greater than 0." << 2 << "";
        QTest::newRow("monthly day") << "j" << 3 << "eb_Monthly_MonthDay" << "32"
                                     << "Please enter a day at least 1 or at most 31." << 2 << "eb_Monthly_MonthDay";
        QTest::newRow("yearly day") << "j" << 4 << "eb_Yearly_MonthDay" << "0"
                                    << "Please enter a day at least 1 or at most 31." << 2 << "eb_Yearly_MonthDay";
    }
    // No location is given, yet each row expects its own message, so these checks come before the
    // location check. The editor starts on page 1, so the jump to page 0 or 2 can be seen.
    // activateWindow lets QApplication::focusWidget report the control the editor focuses. No row
    // may store a job or give the editor an aid.
    void validationMessagesFlashTheirControl() {
        QFETCH(QString, name);
        QFETCH(int, interval);
        QFETCH(QString, box);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(int, page);
        QFETCH(QString, focused);
        TForm_AddEditJobs editor(nullptr, *model, 0);
        editor.show();
        editor.activateWindow();
        editor.eb_JOBName->setText(name);
        // Enabling the schedule makes the pattern panels take part in the checks.
        editor.cb_Disabled->setChecked(false);
        editor.cob_Time_Interval->setCurrentIndex(interval);
        // The weekly-no-day row fills nothing and relies on no day box being checked by default.
        if (!box.isEmpty()) editor.findChild<QLineEdit*>(box)->setText(value);
        editor.PageControl1->setCurrentIndex(1);
        editor.b_Ok->click();
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.lb_Messages->text(), message);
        QCOMPARE(editor.PageControl1->currentIndex(), page);
        if (!focused.isEmpty()) QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        QCOMPARE(editor.jobAid(), std::int64_t(0));
        QCOMPARE(model->JobCount(), std::size_t(0));
        editor.reject();
    }

    // A monthly day of " 31 " is trimmed to "31", written back into the edit, and accepted after
    // one notice about short months. The stored block then carries 31. The job stays disabled, so
    // no question about a past start is asked.
    void aDayPastTheTwentyEighthWarnsAndSaves() {
        TForm_AddEditJobs editor(nullptr, *model, 0);
        editor.show();
        giveLocation(editor);
        editor.eb_JOBName->setText("month end");
        editor.cob_Time_Interval->setCurrentIndex(3);
        editor.eb_Monthly_MonthDay->setText(" 31 ");
        editor.b_Ok->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::shown()[0].text,
                 QString("For months that have fewer than 29 days the last day of the month will be used."));
        QCOMPARE(editor.eb_Monthly_MonthDay->text(), QString("31"));
        QCOMPARE(model->JobAt(0)->RECURRENCE_BLOCK, std::string("1,0,0,3,0,31,1"));
    }

    // An existing job is made daily with a start ten days ago. The save keeps that past
    // TIME_SCHEDULED but moves the next run to at or after now, and no later than one day plus an
    // hour from now. Reopened as a one-time job (interval index 0) and confirmed with Yes, its
    // next run falls back to the stored start.
    void aPastStartOfARecurringJobRunsNextAfterNow() {
        JOB_t* job = storedJob(*model, "daily", kOneLocation);
        TForm_AddEditJobs editor(nullptr, *model, job->AID);
        editor.show();
        editor.cb_Disabled->setChecked(false);
        editor.cob_Time_Interval->setCurrentIndex(1);
        editor.dtp_Schedule->setDate(QDate::currentDate().addDays(-10));
        editor.b_Ok->click();
        // now is read after the save, so the next run computed during the save must not lie before
        // it.
        const std::int64_t now = utility::sharedUtility().now();
        QVERIFY(job->TIME_SCHEDULED < now);
        QVERIFY(job->TIME_SCHEDULED_NEXT >= now);
        QVERIFY(job->TIME_SCHEDULED_NEXT < now + 86400 + 3600);
        // A one-time job keeps its past start as its next run.
        TForm_AddEditJobs once(nullptr, *model, job->AID);
        once.show();
        once.cob_Time_Interval->setCurrentIndex(0);
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);  // asked whether to run it at once
        once.b_Ok->click();
        QCOMPARE(job->TIME_SCHEDULED_NEXT, job->TIME_SCHEDULED);
    }

    // NAME and SCRIPT_BEFORE are stored as byte strings given by escapes. After a save that
    // changes only the description, both must come back byte for byte as stored.
    void anUntouchedNameKeepsItsStoredBytes() {
        JOB_t* job = storedJob(*model, std::string("caf\xe9"), kOneLocation);
        job->SCRIPT_BEFORE = std::string("/opt/\xff.sh");
        QVERIFY(model->SaveJob(*job));
        TForm_AddEditJobs editor(nullptr, *model, job->AID);
        editor.show();
        editor.eb_Description->setText("new words");
        editor.b_Ok->click();
        QCOMPARE(job->NAME, std::string("caf\xe9"));
        QCOMPARE(job->SCRIPT_BEFORE, std::string("/opt/\xff.sh"));
        QCOMPARE(job->DESCRIPTION, std::string("new words"));
    }

    // Before and after script paths that cannot be used are reported together in lb_Messages on
    // the first Ok, with the editor on page 1. A second Ok with the same paths saves, and the
    // missing path is stored as typed, so the notice is given only once.
    void aScriptThatCannotRunIsMentionedOnceThenStored() {
        const std::string folder = testing_support::freshFolder("scripts");
        testing_support::writeFile(folder + "/not-executable.sh", "#!/bin/sh\n");
        TForm_AddEditJobs editor(nullptr, *model, 0);
        editor.show();
        giveLocation(editor);
        editor.eb_JOBName->setText("scripted");
        editor.cb_Scripting->setChecked(true);
        editor.eb_BatchBEFORE->setText(QString::fromStdString(folder + "/not-executable.sh"));
        editor.eb_BatchAFTER->setText(QString::fromStdString(folder + "/missing.sh"));
        editor.b_Ok->click();
        QVERIFY(editor.isVisible());
        QVERIFY(editor.lb_Messages->text().contains("is not a file you can run"));
        QVERIFY(editor.lb_Messages->text().contains("does not exist"));
        QCOMPARE(editor.PageControl1->currentIndex(), 1);
        editor.b_Ok->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(model->JobAt(0)->SCRIPT_AFTER, folder + "/missing.sh");
    }

    // A script starts in its own folder: a relative path is refused on every Save, never
    // stored, as a location that is not a full path is.
    void aRelativeScriptPathIsRefusedOnEverySave_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("message");
        QTest::newRow("before") << "eb_BatchBEFORE" << "Before script must be a full path.";
        QTest::newRow("after") << "eb_BatchAFTER" << "After script must be a full path.";
    }
    // Unlike the notice about scripts that cannot run, this refusal repeats: both passes of the
    // loop must show the same message, move to page 1, focus the offending edit and store nothing.
    void aRelativeScriptPathIsRefusedOnEverySave() {
        QFETCH(QString, edit);
        QFETCH(QString, message);
        TForm_AddEditJobs editor(nullptr, *model, 0);
        editor.show();
        editor.activateWindow();
        const JOB_t* job = editor.draft();
        editor.eb_JOBName->setText("scripted");
        editor.cb_Scripting->setChecked(true);
        editor.findChild<QLineEdit*>(edit)->setText("sub/x.sh");
        // The editor starts on page 0, so the move to page 1 can be seen on each save.
        editor.PageControl1->setCurrentIndex(0);
        for (int save = 0; save < 2; ++save) {
            editor.b_Ok->click();
            QVERIFY(editor.isVisible());
            QCOMPARE(editor.lb_Messages->text(), message);
            QCOMPARE(editor.PageControl1->currentIndex(), 1);
            QCOMPARE(QApplication::focusWidget()->objectName(), edit);
            QCOMPARE(model->JobCount(), std::size_t(0));
        }
        // The refused relative path never reached the draft's script fields.
        QVERIFY(job->SCRIPT_BEFORE.empty() && job->SCRIPT_AFTER.empty());
        editor.reject();
    }

    // The seam returns the queued path instead of showing a file dialog. b_Before makes one
    // request of kind File, titled "Browse for files" with an empty initial name. The chosen path
    // fills the before edit and counts as a change, so Ok reads Save.
    void aPickedScriptFillsTheEditAndMarksTheChange() {
        JOB_t* job = storedJob(*model, "picker", kOneLocation);
        TForm_AddEditJobs editor(nullptr, *model, job->AID);
        editor.show();
        editor.cb_Scripting->setChecked(true);
        ui::BrowseDialogsSeam::setNextFileName("/usr/local/bin/pre-backup");
        editor.b_Before->click();
        QCOMPARE(editor.eb_BatchBEFORE->text(), QString("/usr/local/bin/pre-backup"));
        QCOMPARE(editor.b_Ok->text(), QString("Save"));
        const auto& asked = ui::BrowseDialogsSeam::requests();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, ui::PickerKind::File);
        QCOMPARE(asked[0].title, QString("Browse for files"));
        QCOMPARE(asked[0].initialName, QString());
        editor.reject();
    }

    // onNextModal registers a callback for the next TForm_AddEditLocations that opens; it fills
    // the fields and clicks Ok inside it. A source typed as "/data" appears as "/data/", so paths
    // gain a trailing slash, with the source in column 0 and the target in column 1.
    void locationsAreAddedAndDeletedThroughTheirEditor() {
        TForm_AddEditJobs editor(nullptr, *model, 0);
        editor.show();
        editor_testing::onNextModal<TForm_AddEditLocations>([](TForm_AddEditLocations& l) {
            l.eb_Source->setText("/data");
            l.eb_Target->setText("/backup");
            l.b_Ok->click();
        });
        editor.b_AddLocation->click();
        QCOMPARE(editor.lv_Locations->model()->rowCount(), 1);
        QCOMPARE(editor.lv_Locations->model()->index(0, 0).data().toString(), QString("/data/"));
        QCOMPARE(editor.lv_Locations->model()->index(0, 1).data().toString(), QString("/backup/"));
        QCOMPARE(editor.b_Ok->text(), QString("Save"));
        // Enter in the list edits the row.
        editor.lv_Locations->setFocus();
        editor.lv_Locations->selectAll();
        editor_testing::onNextModal<TForm_AddEditLocations>([](TForm_AddEditLocations& l) {
            l.eb_Target->setText("/backup2");
            l.b_Ok->click();
        });
        QTest::keyClick(editor.lv_Locations, Qt::Key_Return);
        QCOMPARE(editor.draft()->Locations.front()->TARGET, std::string("/backup2/"));
        QCOMPARE(editor.draft()->Locations.size(), std::size_t(1));
        // Ctrl+D asks and deletes.
        editor.lv_Locations->selectAll();
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        // The single box counted since init is this delete question, so adding and editing the
        // location asked nothing.
        QTest::keyClick(editor.lv_Locations, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::shown().last().text, QString("DELETE this Location?"));
        QCOMPARE(editor.lv_Locations->model()->rowCount(), 0);
        editor.reject();
    }

    // The job is RUNNING before the editor opens, so it is not moved to EDITING. Deleting the
    // first location changes only the draft, and the running job keeps both locations. The save is
    // refused while the job runs. Once it is IDLE, the same dialog saves the description and the
    // one remaining location, "/more/".
    void editsWhileTheJobRunsAreKeptAndSavedOnceItIsIdle() {
        JOB_t* job = storedJob(*model, "running", {{"/data/", "/backup/"}, {"/more/", "/backup/"}});
        editor_testing::setState(*model, *job, RUNNING);
        TForm_AddEditJobs editor(nullptr, *model, job->AID);
        editor.show();
        // Opened while the run goes on: no fence, and the run's state is left alone.
        QCOMPARE(job->State, int(RUNNING));
        editor.lv_Locations->setCurrentIndex(editor.lv_Locations->model()->index(0, 0));
        ui::MessageBoxSeam::setNextAnswer(QMessageBox::Yes);
        editor.b_DeleteLocation->click();
        QCOMPARE(ui::MessageBoxSeam::shown()[0].text, QString("DELETE this Location?"));
        QCOMPARE(editor.lv_Locations->model()->rowCount(), 1);
        // The run still has its locations: the editor changed its draft only.
        QCOMPARE(job->Locations.size(), std::size_t(2));
        editor.eb_Description->setText("after the run");
        editor.b_Ok->click();
        QVERIFY(editor.isVisible());
        QCOMPARE(ui::MessageBoxSeam::shown().last().text, QString("Job must be in an IDLE state to save changes."));
        QCOMPARE(job->Locations.size(), std::size_t(2));
        // The run ends; the same Save now stores what was typed meanwhile.
        editor_testing::setState(*model, *job, IDLE);
        editor.b_Ok->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(job->State, int(IDLE));
        QCOMPARE(job->DESCRIPTION, std::string("after the run"));
        QCOMPARE(job->Locations.size(), std::size_t(1));
        QCOMPARE(job->Locations.front()->SOURCE, std::string("/more/"));
        QCOMPARE(reread()->JobAt(0)->DESCRIPTION, std::string("after the run"));
    }

    // While the editor is open, the next run is moved a week on and the job is disabled under the
    // model's lock, as a scheduler would do. A save that changes only the description must keep
    // both values, in memory and in the catalogue, instead of writing back what the schedule
    // controls showed when the editor opened.
    void anUntouchedScheduleKeepsTheNextRunTheSchedulerSet() {
        JOB_t* job = storedJob(*model, "moved on", kOneLocation);
        TForm_AddEditJobs editor(nullptr, *model, job->AID);
        editor.show();
        editor.eb_Description->setText("words");
        // Meanwhile the scheduler moved the next run on and closed a one-time job.
        const std::int64_t moved = job->TIME_SCHEDULED_NEXT + 7 * 86400;
        {
            // The recursive mutex returned by Lock guards the two writes, like any other change
            // made to a job from outside the editor.
            std::lock_guard<std::recursive_mutex> g(model->Lock());
            job->TIME_SCHEDULED_NEXT = moved;
            job->DISABLED = true;
        }
        editor.b_Ok->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(job->TIME_SCHEDULED_NEXT, moved);
        QVERIFY(job->DISABLED);
        QCOMPARE(reread()->JobAt(0)->TIME_SCHEDULED_NEXT, moved);
    }

    // Ctrl+A selects both rows, which enables the delete entry. F2 with two rows selected opens no
    // location editor and shows one Information box asking for a single row.
    void editingSeveralLocationsAsksForOne() {
        JOB_t* job = storedJob(*model, "two", {{"/a/", "/b/"}, {"/c/", "/d/"}});
        TForm_AddEditJobs editor(nullptr, *model, job->AID);
        editor.show();
        editor.lv_Locations->setFocus();
        QTest::keyClick(editor.lv_Locations, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(editor.pop_Delete->isEnabled());
        QTest::keyClick(editor.lv_Locations, Qt::Key_F2);
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::shown()[0].text, QString("Please select one Location to Edit."));
        QCOMPARE(ui::MessageBoxSeam::shown()[0].kind, ui::MessageKind::Information);
        editor.reject();
    }

    // Saving is refused, in the message label, for a job without locations and for a name
    // another job has (compared as stored: trimmed).
    void aJobNeedsALocationAndANameOfItsOwn() {
        storedJob(*model, "Photos", kOneLocation);
        TForm_AddEditJobs editor(nullptr, *model, 0);
        editor.show();
        // The name clash is found despite the spaces, because names are compared after trimming.
        editor.eb_JOBName->setText(" Photos ");
        // The editor starts on page 2, so the jump to page 0 for the missing location can be seen.
        editor.PageControl1->setCurrentIndex(2);
        editor.b_Ok->click();
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.lb_Messages->text(), QString("A job needs at least one location."));
        QCOMPARE(editor.PageControl1->currentIndex(), 0);
        giveLocation(editor);
        editor.b_Ok->click();
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.lb_Messages->text(), QString("A job named \"Photos\" exists already. Please choose another name."));
        // The refused save left only the first "Photos" job in the model.
        QCOMPARE(model->JobCount(), std::size_t(1));
        editor.eb_JOBName->setText("Photos 2");
        editor.b_Ok->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        // Its own name is no clash when it is saved again.
        TForm_AddEditJobs again(nullptr, *model, editor.jobAid());
        again.show();
        again.eb_Description->setText("again");
        again.b_Ok->click();
        QCOMPARE(again.result(), int(QDialog::Accepted));
    }

    // A one-time start in the past would run the job at once: asked; No goes back to the date.
    void aOneTimeStartInThePastIsAskedAbout() {
        // The No pass runs first, then the Yes pass, each with a fresh editor. The seam is cleared
        // on each pass so the count of one box holds per pass. The names differ, so the job stored
        // by the Yes pass never clashes with a later one.
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            ui::MessageBoxSeam::clear();
            ui::MessageBoxSeam::setNextAnswer(answer);
            TForm_AddEditJobs editor(nullptr, *model, 0);
            editor.show();
            giveLocation(editor);
            editor.eb_JOBName->setText(answer == QMessageBox::Yes ? "at once" : "not yet");
            editor.cb_Disabled->setChecked(false);
            editor.dtp_Schedule->setDate(QDate::currentDate().addDays(-1));
            editor.b_Ok->click();
            const auto& shown = ui::MessageBoxSeam::shown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].kind, ui::MessageKind::Confirmation);
            QCOMPARE(shown[0].text, QString("The start of this one-time job lies in the past: once saved, the job runs "
                                            "at once.\n\nRun it at once?"));
            if (answer == QMessageBox::No) {
                QVERIFY(editor.isVisible());
                QCOMPARE(editor.PageControl1->currentIndex(), 2);
                QCOMPARE(editor.jobAid(), std::int64_t(0));
                editor.reject();
            } else {
                QCOMPARE(editor.result(), int(QDialog::Accepted));
                // With Yes, the stored job's next run in the model's row for it lies before now,
                // so it is due at once.
                const std::optional<engine::JobRow> row = model->jobRow(editor.jobAid());
                QVERIFY(row && row->nextRun < utility::sharedUtility().now());
            }
        }
        // A future start, or a disabled job, is not asked about.
        ui::MessageBoxSeam::clear();
        // The default start is tomorrow, as aNewJobStartsWithTheDesignDefaults shows, so an
        // enabled job saves without any box.
        TForm_AddEditJobs editor(nullptr, *model, 0);
        editor.show();
        giveLocation(editor);
        editor.eb_JOBName->setText("later");
        editor.cb_Disabled->setChecked(false);
        editor.b_Ok->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
    }

    // A yearly date no year has is refused as the other day checks are.
    void aYearlyDateNoYearHasIsRefused() {
        TForm_AddEditJobs editor(nullptr, *model, 0);
        editor.show();
        giveLocation(editor);
        editor.eb_JOBName->setText("april");
        editor.cob_Time_Interval->setCurrentIndex(4);
        editor.cb_Yearly_Month->setCurrentIndex(3);
        editor.eb_Yearly_MonthDay->setText("31");
        editor.b_Ok->click();
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.lb_Messages->text(), QString("April has only 30 days. Please enter a day at least 1 or at most 30."));
        QCOMPARE(editor.PageControl1->currentIndex(), 2);
        editor.eb_Yearly_MonthDay->setText("30");
        editor.b_Ok->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    }
};

STRANDKEEP_WINDOW_TEST(JobEditorTests)
#include "job_editor_tests.moc"

// The job editor's save: the checks, then the draft written and handed to the model, which
// stores it in one transaction and only then lets the scheduler see the job IDLE.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeView>

#include <algorithm>
#include <limits>

#include "dialogs/Form_AddEditJobs_Main.h"
#include "dialogs/editor_support.h"
#include "dialogs/schedule_times.h"
#include "ui/message_box.h"
#include "ui/window_helpers.h"

using namespace dialogs;

namespace {

int pageIndex(const std::string& page) {
    if (page == "General") return 0;
    if (page == "Scripting") return 1;
    return 2;
}

// Why a script path will fail at the run, or empty when it looks runnable.
QString scriptProblem(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("does not exist");
    if (!info.isFile()) return QStringLiteral("is not a file");
    if (!info.isExecutable()) return QStringLiteral("is not a file you can run (no execute permission)");
    return QString();
}

}  // namespace

bool TForm_AddEditJobs::showScheduleCheck(const scheduler::ScheduleCheck& check) {
    if (check.ok) {
        if (check.shortMonthWarning)
            ui::showMessage(this, ui::MessageKind::Warning, QString::fromUtf8(scheduler::kShortMonthWarning));
        return true;
    }
    PageControl1->setCurrentIndex(pageIndex(check.page));
    QWidget* flash = check.flashControl.empty() ? nullptr : findChild<QWidget*>(QString::fromStdString(check.flashControl));
    ui::flashError(this, QString::fromUtf8(check.message), lb_Messages, flash);
    if (!check.focusControl.empty())
        if (QWidget* focus = findChild<QWidget*>(QString::fromStdString(check.focusControl))) focus->setFocus();
    return false;
}

// A script is started from its own folder: a relative path would be looked for in one folder
// and run from another, so only a full path is stored.
bool TForm_AddEditJobs::scriptNotFullPath() {
    const std::pair<QLineEdit*, QString> scripts[] = {{eb_BatchBEFORE, QStringLiteral("Before")},
                                                      {eb_BatchAFTER, QStringLiteral("After")}};
    for (const auto& [edit, which] : scripts) {
        const QString path = edit->text().trimmed();
        if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) continue;
        PageControl1->setCurrentIndex(1);
        ui::flashError(this, QStringLiteral("%1 script must be a full path.").arg(which), lb_Messages, edit);
        edit->setFocus();
        return true;
    }
    return false;
}

bool TForm_AddEditJobs::scriptsNeedMention() {
    if (!cb_Scripting->isChecked()) return false;
    QString message;
    QLineEdit* first = nullptr;
    const std::pair<QLineEdit*, QString> scripts[] = {{eb_BatchBEFORE, QStringLiteral("Before")},
                                                      {eb_BatchAFTER, QStringLiteral("After")}};
    for (const auto& [edit, which] : scripts) {
        const QString path = edit->text().trimmed();
        if (path.isEmpty()) continue;
        const QString problem = scriptProblem(path);
        if (problem.isEmpty()) continue;
        if (!first) first = edit;
        if (!message.isEmpty()) message += QLatin1Char('\n');
        message += QStringLiteral("The %1 script \"%2\" %3.").arg(which, path, problem);
    }
    const QString key = eb_BatchBEFORE->text().trimmed() + QLatin1Char('\n') + eb_BatchAFTER->text().trimmed();
    if (!first || mentionedScripts_ == key) return false;
    // Said once, before the night's run finds out; a second Save stores the paths as typed.
    mentionedScripts_ = key;
    PageControl1->setCurrentIndex(1);
    ui::flashError(this, message + QStringLiteral(" Press Save again to keep it."), lb_Messages, first);
    return true;
}

void TForm_AddEditJobs::b_OkClick() {
    if (!changed_) {
        reject();  // nothing to save: closed as cancelled
        return;
    }
    scheduler::ScheduleForm form = scheduleForm();
    const scheduler::ScheduleCheck check = scheduler::ValidateSchedule(form);
    if (form.interval != 0) {
        // The number boxes show what the check read: trimmed.
        eb_Daily_EveryDay->setText(fromRecord(form.dailyDays));
        eb_Weekly_EveryWeek->setText(fromRecord(form.weeklyWeeks));
        eb_Monthly_MonthDay->setText(fromRecord(form.monthlyDay));
        eb_Monthly_EveryMonth->setText(fromRecord(form.monthlyMonths));
        eb_Monthly2_EveryMonth->setText(fromRecord(form.monthlyMonths2));
        eb_Yearly_MonthDay->setText(fromRecord(form.yearlyDay));
    }
    if (!showScheduleCheck(check)) return;
    if (scriptNotFullPath()) return;
    if (!generalPageAcceptable()) return;
    if (scriptsNeedMention()) return;
    if (!pastStartAccepted()) return;

    // The draft is written and handed to the model, which stores it if the job is not busy;
    // every message below is shown with nothing of the model held.
    const bool scheduleEdited = writeJob(*draft_, form);
    const engine::CommandResult result = model_.saveJob(*draft_, scheduleEdited);
    if (result.outcome == engine::Outcome::Busy || result.outcome == engine::Outcome::NotFound) {
        // Kept open, so what was typed is not lost: Save works again once the run is over.
        ui::showMessage(this, ui::MessageKind::Warning, QString::fromUtf8(result.message));
        return;
    }
    if (!result.ok()) {
        // The edit stays in the draft: the user can try again or cancel.
        ui::showMessage(this, ui::MessageKind::Error,
                        QStringLiteral("The job could not be stored in the catalogue:\n%1\n\n%2")
                            .arg(fromRecord(result.cataloguePath), fromRecord(result.reason)));
        return;
    }
    aid_ = draft_->AID;
    fenced_ = false;  // the save ended it: the job is IDLE
    accept();
}

bool TForm_AddEditJobs::generalPageAcceptable() {
    if (!draft_) return true;
    const std::string name = utility::sharedUtility().trimText(toRecord(eb_JOBName->text()));
    // A job without a location would run "successfully" and back up nothing.
    if (draft_->Locations.empty()) {
        PageControl1->setCurrentIndex(0);
        ui::flashError(this, QStringLiteral("A job needs at least one location."), lb_Messages, lv_Locations);
        return false;
    }
    // The rule of strandkeep-cli add-job: two jobs of one name cannot be told apart.
    if (model_.NameInUse(name, draft_->AID)) {
        PageControl1->setCurrentIndex(0);
        ui::flashError(this, QStringLiteral("A job named \"%1\" exists already. Please choose another name.").arg(fromRecord(name)),
                       lb_Messages, eb_JOBName);
        eb_JOBName->setFocus();
        return false;
    }
    return true;
}

bool TForm_AddEditJobs::pastStartAccepted() {
    if (!draft_ || cob_Time_Interval->currentIndex() != 0 || cb_Disabled->isChecked()) return true;
    const utility::QUTILITY& u = utility::sharedUtility();
    const int hour = hourOf24(cob_Time_Hour->currentIndex() + 1, cob_Time_AMPM->currentIndex() == 1);
    const std::int64_t start = startTime(dtp_Schedule->date(), hour, cob_Time_Minute->currentIndex());
    // The draft is this editor's own: read without the model.
    const bool isNew = draft_->AID == 0, wasDisabled = draft_->DISABLED;
    // Only a start the user set now: a stored one-time job that is simply due is not asked about.
    const bool startSet = isNew || start != loadedStart_ || loadedPattern_ != 0 || wasDisabled;
    if (!startSet || start >= u.now()) return true;
    // A slip on the date field's keys must not start a mirror at once.
    if (ui::showMessage(this, ui::MessageKind::Confirmation,
                        QStringLiteral("The start of this one-time job lies in the past: once saved, the job runs at "
                                       "once.\n\nRun it at once?"),
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        return true;
    PageControl1->setCurrentIndex(2);
    dtp_Schedule->setFocus();
    return false;
}

bool TForm_AddEditJobs::writeJob(JOB_t& job, const scheduler::ScheduleForm& form) {
    const utility::QUTILITY& u = utility::sharedUtility();
    const bool isNew = job.AID == 0;
    const auto written = [isNew](const QLineEdit* edit, const QString& loaded) { return isNew || edit->text() != loaded; };
    const auto trimmed = [&u](const QLineEdit* edit) { return u.trimText(toRecord(edit->text())); };
    if (written(eb_JOBName, loadedName_)) job.NAME = trimmed(eb_JOBName);
    if (written(eb_Description, loadedDescription_)) job.DESCRIPTION = trimmed(eb_Description);
    if (written(eb_BatchBEFORE, loadedBefore_)) job.SCRIPT_BEFORE = trimmed(eb_BatchBEFORE);
    if (written(eb_BatchAFTER, loadedAfter_)) job.SCRIPT_AFTER = trimmed(eb_BatchAFTER);
    if (written(eb_ScriptWaitTime, loadedWait_)) {
        const std::int64_t seconds = u.textToInt64(trimmed(eb_ScriptWaitTime));
        job.SCRIPT_WAIT_TIME = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            seconds, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    }
    job.SCRIPTING = cb_Scripting->isChecked();
    job.SCRIPT_RUNON_ERROR = cb_ScriptRunOnError->isChecked();
    job.SCRIPT_RUN_HIDDEN = cb_ScriptRunHidden->isChecked();
    const bool wasDisabled = job.DISABLED;
    job.DISABLED = cb_Disabled->isChecked();

    const int pattern = cob_Time_Interval->currentIndex();
    const std::string block = scheduler::EncodeRecurrence(form, pattern);
    const int hour = hourOf24(cob_Time_Hour->currentIndex() + 1, cob_Time_AMPM->currentIndex() == 1);
    const std::int64_t start = startTime(dtp_Schedule->date(), hour, cob_Time_Minute->currentIndex());
    // An untouched schedule keeps its next run (also one the scheduler has moved on, or a
    // catch-up run that is due).
    if (isNew || start != loadedStart_ || pattern != loadedPattern_ || block != loadedBlock_ || wasDisabled != job.DISABLED) {
        job.TIME_SCHEDULED = start;
        job.TIME_SCHEDULED_NEXT = nextRunForStart(start, pattern, block, u.now());
        job.RECURRENCE_PATTERN = pattern;
        job.RECURRENCE_BLOCK = block;
        job.Overdue = false;
        return true;
    }
    return false;
}


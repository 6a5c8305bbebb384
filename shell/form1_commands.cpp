// The main window's commands on jobs and logs. Rows are turned into keys (AID, DATE) and the
// model's commands act on the keys, so nothing acts on a row that moved; every question to
// the user is asked with nothing of the model held.
#include <QDialog>
#include <QTreeView>

#include <vector>

#include "shell/Form1_Main.h"
#include "shell/empty_job_hint.h"
#include "shell/job_list_model.h"
#include "shell/log_list_model.h"
#include "shell/window_notifier.h"
#include "ui/manual_help.h"
#include "ui/message_box.h"
#include "ui/window_helpers.h"

namespace {

std::vector<std::int64_t> selectedKeys(const QTreeView& list) {
    QList<ui::stLVSelected> rows;
    ui::getSelectedItems(list, rows);
    std::vector<std::int64_t> keys;
    for (const auto& row : rows)
        if (row.Data.isValid()) keys.push_back(row.Data.toLongLong());
    return keys;
}

}  // namespace

int TForm1::selectedJobCount() const { return static_cast<int>(selectedKeys(*lv_Jobs).size()); }

void TForm1::tellCatalogueBusy(const engine::CommandResult& result) {
    if (result.outcome == engine::Outcome::CatalogueBusy) setStatusText(QString::fromUtf8(engine::kCatalogueBusyStatus));
}

void TForm1::b_NewJobClick() {
    lv_Jobs->clearSelection();
    setSelectedJob(std::nullopt);
    std::int64_t aid = 0;
    if (openJobEditor(aid) != QDialog::Accepted || aid == 0) {
        setSelectedJob(std::nullopt);
        resetJobList();
        return;
    }
    resetJobList();
    for (int row = 0; row < jobs_->rowCount(); ++row)
        if (jobs_->index(row, 0).data(Qt::UserRole).toLongLong() == aid) {
            lv_Jobs->scrollTo(jobs_->index(row, 0));
            selectJobRow(row);
        }
}

void TForm1::b_EditJobClick() {
    const std::vector<std::int64_t> keys = selectedKeys(*lv_Jobs);
    if (keys.size() >= 2) {
        ui::showMessage(this, ui::MessageKind::Information, QStringLiteral("Please select one Job to Edit."));
        return;
    }
    if (keys.empty()) {
        setSelectedJob(std::nullopt);
        return;
    }
    setSelectedJob(keys.front());
    std::int64_t aid = keys.front();
    if (!model_.jobRow(aid)) return;
    // The state is not checked: a running job may be looked at; the editor saves it once the
    // run is over.
    openJobEditor(aid);
    resetJobList();
}

void TForm1::b_DeleteJobClick() {
    const std::vector<std::int64_t> keys = selectedKeys(*lv_Jobs);
    if (keys.size() >= 2) {
        ui::showMessage(this, ui::MessageKind::Information, QStringLiteral("Please select one Job to Delete."));
        return;
    }
    if (keys.empty()) {
        setSelectedJob(std::nullopt);
        return;
    }
    setSelectedJob(keys.front());
    // A copy: every question below is asked with nothing of the model held.
    const std::optional<engine::JobRow> row = model_.jobRow(keys.front());
    if (!row) return;
    if (row->state != IDLE) {
        ui::showMessage(this, ui::MessageKind::Confirmation, QString::fromUtf8(engine::kJobNotIdle));
        return;
    }
    const QString name = QString::fromUtf8(row->name);
    const QString question = QStringLiteral("DELETE \"") + name + QStringLiteral("\"?");
    if (ui::showMessage(this, ui::MessageKind::Warning, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The model checks again: the job may have started by schedule while the question was open.
    const engine::CommandResult result = model_.deleteJob(keys.front());
    if (result.outcome == engine::Outcome::Busy)
        ui::showMessage(this, ui::MessageKind::Error,
                        QStringLiteral("The job \"%1\" started while you were asked; it was not deleted.").arg(name));
    else if (result.outcome == engine::Outcome::CatalogueFailed || result.outcome == engine::Outcome::CatalogueBusy)
        ui::showMessage(this, ui::MessageKind::Error,
                        QStringLiteral("The job \"%1\" could not be deleted from the catalogue:\n%2\n\n%3")
                            .arg(name, QString::fromUtf8(result.cataloguePath), QString::fromUtf8(result.reason)));
    setSelectedJob(std::nullopt);
    resetJobList();
    tellLogViewers();
    // The status bar no longer names a job that is gone (nor one no longer selected).
    if (result.ok()) setStatusText(failureStatusText_);
    tellCatalogueBusy(result);
}

void TForm1::b_RunJobClick() {
    const std::vector<std::int64_t> keys = selectedKeys(*lv_Jobs);
    for (std::int64_t aid : keys) {
        const std::optional<engine::JobRow> row = model_.jobRow(aid);
        if (!row) continue;
        bool allow = false;
        if (row->state == IDLE) {
            // The job's last run held back a mass deletion: only the user's word lets it through,
            // with what would go one click away. Asked with nothing of the model held.
            const std::uint64_t held = model_.HeldBackDeletions(aid);
            if (held != 0) {
                const auto answer = ui::showMessage(
                    this, ui::MessageKind::Warning,
                    QStringLiteral("Delete %1 backed-up items?\n\nThe last run of \"%2\" held these deletions back: "
                                   "its mirror would delete more than half of a backup, and a drive that is not "
                                   "mounted looks just like this. Preview shows what would go.")
                        .arg(held)
                        .arg(QString::fromStdString(row->name)),
                    QMessageBox::Yes | QMessageBox::Open | QMessageBox::Cancel, QStringLiteral("Strandkeep"),
                    {{QMessageBox::Yes, QStringLiteral("Delete")}, {QMessageBox::Open, QStringLiteral("Preview")}});
                if (answer == QMessageBox::Open) openPreview(aid);
                if (answer != QMessageBox::Yes) continue;
                allow = true;
            }
        }
        const engine::CommandResult result = model_.startJob(aid, allow);
        if (result.outcome == engine::Outcome::Busy && keys.size() == 1) {
            ui::showMessage(this, ui::MessageKind::Warning, QString::fromUtf8(engine::kJobNotIdle));
            notifier_->post(engine::NOTIFY_JOB_STATE);
        }
    }
}

void TForm1::b_PreviewClick() {
    const std::vector<std::int64_t> keys = selectedKeys(*lv_Jobs);
    if (keys.size() == 1) openPreview(keys.front());
}

void TForm1::b_StopJobClick() {
    for (std::int64_t aid : selectedKeys(*lv_Jobs)) model_.stopJob(aid);
}

void TForm1::b_ViewLogClick() {
    const std::vector<std::int64_t> dates = selectedKeys(*lv_Logs);
    if (dates.empty() || !selectedJobAid_) return;
    if (const std::optional<engine::LogRow> log = model_.logRow(*selectedJobAid_, dates.front())) openLogViewer(*log);
}

void TForm1::b_DeleteLogsClick() {
    const std::vector<std::int64_t> dates = selectedKeys(*lv_Logs);
    if (dates.empty() || !selectedJobAid_) return;
    const std::int64_t aid = *selectedJobAid_;
    const QString question = dates.size() == 1 ? QStringLiteral("DELETE this Log?") : QStringLiteral("DELETE selected Logs?");
    if (ui::showMessage(this, ui::MessageKind::Warning, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // By date, not by row: a run that ended while the question was open put its log at row 0.
    const engine::CommandResult result = model_.deleteLogs(aid, dates);
    tellLogViewers();
    if (result.outcome == engine::Outcome::FileFailed || result.outcome == engine::Outcome::CatalogueFailed ||
        result.outcome == engine::Outcome::CatalogueBusy)
        ui::showMessage(this, ui::MessageKind::Error, QString::fromUtf8(result.message));
    tellCatalogueBusy(result);
}

void TForm1::b_HelpClick() { ui::openManual(this); }

void TForm1::b_AboutClick() { openAboutBox(); }

void TForm1::b_RestoreClick() {
    const std::vector<std::int64_t> keys = selectedKeys(*lv_Jobs);
    if (keys.size() == 1) openRestoreWindow(keys.front());
}

void TForm1::MenuItemsEnable() {
    const int selected = selectedJobCount();
    for (QAction* a : {pop_RunNow, pop_Stop, mm_EditJob, mm_RunNow, mm_StopJob, mm_DeleteJob}) a->setEnabled(selected >= 1);
    for (QAction* a : {pop_Edit, pop_Delete, pop_Restore, mm_Restore, pop_Preview, mm_Preview}) a->setEnabled(selected == 1);
}

void TForm1::MenuItemsLogsEnable() {
    const bool any = !selectedKeys(*lv_Logs).empty();
    pop_ViewLog->setEnabled(any);
    pop_DeleteLog->setEnabled(any);
}

void TForm1::lv_JobsClick() {
    failureStatusText_.clear();
    MenuItemsEnable();
    const std::vector<std::int64_t> keys = selectedKeys(*lv_Jobs);
    if (keys.size() >= 2) {
        setSelectedJob(std::nullopt);
    } else if (keys.empty()) {
        setSelectedJob(std::nullopt);
        setStatusText(QString());
    } else {
        setSelectedJob(keys.front());
        if (const engine::JobRow* row = jobs_->rowOf(keys.front())) setStatusText(QString::fromUtf8(row->name));
    }
}

void TForm1::lv_LogsClick() { MenuItemsLogsEnable(); }

void TForm1::setSelectedJob(std::optional<std::int64_t> aid) {
    selectedJobAid_ = aid;
    if (logs_->job() != aid) logs_->setJob(aid);
    else logs_->resetCount();
    MenuItemsLogsEnable();
}

void TForm1::selectJobRow(int row) {
    lv_Jobs->selectionModel()->select(jobs_->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lv_Jobs->selectionModel()->setCurrentIndex(jobs_->index(row, 0), QItemSelectionModel::NoUpdate);
}

// Recounts the job list and selects again the jobs that were selected, by AID.
void TForm1::resetJobList() {
    const std::vector<std::int64_t> keys = selectedKeys(*lv_Jobs);
    restoringSelection_ = true;
    jobs_->resetCount();
    QItemSelection selection;
    for (int row = 0; row < jobs_->rowCount(); ++row) {
        const QModelIndex index = jobs_->index(row, 0);
        const std::int64_t aid = index.data(Qt::UserRole).toLongLong();
        for (std::int64_t key : keys)
            if (key == aid) selection.select(index, jobs_->index(row, jobs_->columnCount() - 1));
    }
    lv_Jobs->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    restoringSelection_ = false;
    emptyHint_->follow();
    // The selected job may be gone (deleted): never keep a key to nothing.
    if (selectedJobAid_ && !jobs_->rowOf(*selectedJobAid_)) setSelectedJob(std::nullopt);
    MenuItemsEnable();
}

// Recounts the log list and selects again the logs that were selected, by DATE.
void TForm1::resetLogList() {
    const std::vector<std::int64_t> dates = selectedKeys(*lv_Logs);
    restoringSelection_ = true;
    logs_->resetCount();
    QItemSelection selection;
    for (int row = 0; row < logs_->rowCount(); ++row) {
        const QModelIndex index = logs_->index(row, 0);
        const std::int64_t date = index.data(Qt::UserRole).toLongLong();
        for (std::int64_t key : dates)
            if (key == date) selection.select(index, logs_->index(row, logs_->columnCount() - 1));
    }
    lv_Logs->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    restoringSelection_ = false;
    MenuItemsLogsEnable();
}

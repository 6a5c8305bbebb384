// The log viewer's commands. Each one asks the model again by AID and DATE, so a record
// deleted elsewhere is never used.
#include <cerrno>
#include <cstring>

#include <QAction>
#include <QFile>
#include <QFileInfo>

#include "platform/file_system.h"
#include "store/private_data.h"
#include <QLabel>
#include <QPlainTextEdit>

#include <vector>

#include "dialogs/Form_ViewLog_Main.h"
#include "engine/model.h"
#include "ui/icons.h"
#include "ui/message_box.h"

// Previous is one step back in the job's log list, toward newer logs; Next is one step forward,
// toward older ones.
void TForm_ViewLog::tb_PreviousClick() { step(-1); }

void TForm_ViewLog::tb_NextClick() { step(+1); }

namespace {

// Index of the row with this DATE, or -1 when absent; -1 offers no step and counts the log as
// gone.
int indexOfDate(const std::vector<engine::LogRow>& logs, std::int64_t date) {
    for (std::size_t i = 0; i < logs.size(); ++i)
        if (logs[i].date == date) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Uses a fresh copy of the rows. With three logs, offset -1 at index 0 gives -1 and offset +1 at
// index 2 gives 3, so neither moves. After a move, the check runs again to set Previous and Next
// for the new date_.
void TForm_ViewLog::step(int offset) {
    if (!checkStillThere()) return;
    const std::vector<engine::LogRow> logs = model_.logRows(jobAid_);
    const int at = indexOfDate(logs, date_);
    const int to = at + offset;
    if (at >= 0 && to >= 0 && to < static_cast<int>(logs.size())) {
        loadLog(logs[static_cast<std::size_t>(to)].date, logs[static_cast<std::size_t>(to)].statusLevel);
        checkStillThere();
    }
}

// With three logs, index 1 enables both, index 0 only Next, and -1 neither.
void TForm_ViewLog::enableSteps(const std::vector<engine::LogRow>& logs) {
    const int at = indexOfDate(logs, date_);
    tb_Previous->setEnabled(at > 0);
    tb_Next->setEnabled(at >= 0 && at + 1 < static_cast<int>(logs.size()));
}

// Checked before asking, so a log that is already gone is never offered for deletion.
void TForm_ViewLog::tb_DeleteClick() {
    if (!checkStillThere()) return;
    if (ui::showMessage(this, ui::MessageKind::Warning, QStringLiteral("DELETE this Log?"),
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Looked up again: the main window may have deleted it while the question was open.
    if (!checkStillThere()) return;
    const engine::CommandResult result = model_.deleteLogs(jobAid_, {date_});
    // A failed delete may mean the log went in the meantime; the check marks the viewer if so.
    if (!result.ok()) {
        ui::showMessage(this, ui::MessageKind::Error, QString::fromUtf8(result.message));
        checkStillThere();
        return;
    }
    // Set before closing, so isLogDeleted reports it and later checks return false at once.
    deleted_ = true;
    close();
}

// The new state follows the text box's own wrap mode, and the action's check mark is set to match.
void TForm_ViewLog::tb_WordWrapClick() {
    const bool wrap = RichEdit1->lineWrapMode() == QPlainTextEdit::NoWrap;
    RichEdit1->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    tb_WordWrap->setChecked(wrap);
}

// A cancelled picker ends the export with nothing written.
void TForm_ViewLog::tb_ExportClick() {
    QString chosen;
    if (!pickers_.browseForSaveFile(&pickers_.placement, this, chosen, ui::desktopFolder(), exportFileName(),
                                    QStringLiteral("Save Log File"),
                                    {QStringLiteral("Log files (*.log)"), QStringLiteral("All files (*.*)")},
                                    QStringLiteral("log")))
        return;
    exportLog(trimmedFileName(chosen));
}

QString TForm_ViewLog::exportFileName() const {
    return QString::number(static_cast<quint64>(date_)) + QStringLiteral(".log");
}

// Example: "/a/b/ x.log " has its last slash at 4, so "/a/b/" is kept and "x.log" follows; with no
// slash, -1 makes the whole trimmed text the name.
QString TForm_ViewLog::trimmedFileName(const QString& chosen) {
    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    return chosen.left(slash + 1) + chosen.mid(slash + 1).trimmed();
}

// The bytes as read, so a file name in the log that is not valid UTF-8 leaves as it came.
bool TForm_ViewLog::exportLog(const QString& path) {
    const QFileInfo target(path);
    // A log names the user's files: a new export is the user's alone. A log too large to be
    // shown whole is copied from its file, a slice at a time.
    errno = 0;
    bool written = false;
    // An empty path, or one ending in a slash, names no file: nothing is written and the warning
    // is shown.
    if (!path.isEmpty() && !target.fileName().isEmpty()) {
        const std::string to = QFile::encodeName(path).toStdString();
        // A cut log's text holds only its shown part, so the whole run log file is copied instead.
        if (cut_) {
            utility_.createFolderPath(to, true);
            written = platform::copyFileContents(model_.runLogPath(date_), to, store::kPrivateFileMode);
        } else {
            written = utility_.writeTextFile(to, logText_, store::kPrivateFileMode);
        }
    }
    // Taken before the message box can change errno; zero adds no reason text.
    const int reason = errno;
    if (!written)
        ui::showMessage(this, ui::MessageKind::Warning,
                        QStringLiteral("Unable to save the log to: ") + path +
                            (reason != 0 ? QStringLiteral("\n\n") + QString::fromLocal8Bit(std::strerror(reason))
                                         : QString()));
    return written;
}

void TForm_ViewLog::logsChanged() { checkStillThere(); }

bool TForm_ViewLog::checkStillThere() {
    if (deleted_) return false;
    const bool jobGone = !model_.jobRow(jobAid_);
    const std::vector<engine::LogRow> logs = jobGone ? std::vector<engine::LogRow>() : model_.logRows(jobAid_);
    const bool logGone = !jobGone && indexOfDate(logs, date_) < 0;
    if (!jobGone && !logGone) {
        enableSteps(logs);
        return true;
    }
    markDeleted(jobGone);
    return false;
}

void TForm_ViewLog::markDeleted(bool jobGone) {
    deleted_ = true;
    // Only Delete and the two steps are switched off; the loaded text stays shown.
    for (QAction* action : {tb_Delete, mm_Delete, tb_Previous, tb_Next}) action->setEnabled(false);
    Image1->setPixmap(ui::roleIcon(ui::kImageDeleteLog).pixmap(Image1->size(), devicePixelRatioF()));
    Image1->setProperty("imageRole", static_cast<int>(ui::kImageDeleteLog));
    lb_Info->setText(jobGone ? QStringLiteral("The job of this log was deleted. Below is the log as it was loaded.")
                             : QStringLiteral("This log was deleted. Below is the log as it was loaded."));
}

// Loading a run log into the viewer: caption, text and status line.
#include <cerrno>
#include <cstring>

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>

#include "dialogs/Form_ViewLog_Main.h"
#include "engine/model.h"
#include "ui/icons.h"

namespace {

// Characters handed to the text box per turn of the event loop: small enough that a log of a
// million lines never holds the window up, large enough that it is shown in a few seconds.
constexpr qsizetype kSliceChars = qsizetype(1) << 18;

}  // namespace

void TForm_ViewLog::loadLog(std::int64_t date, std::int32_t level) {
    date_ = date;
    statusLevel_ = level;
    setWindowTitle(QStringLiteral("Log ID: ") + QString::number(static_cast<quint64>(date)));

    TntStatusBar1->clearMessage();
    logText_.clear();
    cut_ = false;
    errno = 0;
    // Read without the model held: a large log never keeps a run waiting.
    if (!model_.readRunLogStart(date, logText_, shownLogBytes_, cut_)) {
        const int reason = errno;
        logText_.clear();
        cut_ = false;
        TntStatusBar1->showMessage(QStringLiteral("Unable to read the log file: ") +
                                   QFile::decodeName(QByteArray::fromStdString(model_.runLogPath(date))) +
                                   (reason != 0 ? QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(reason)) +
                                                      QStringLiteral(")")
                                                : QString()));
    }
    if (cut_) {
        // Cut at the last whole line, so the text never ends in half a line or half a character.
        const std::size_t feed = logText_.rfind('\n');
        if (feed != std::string::npos) logText_.resize(feed + 1);
    }
    showLoadedText();
    showStatus(level);
}

// Invalid UTF-8 (a file name that is not) shows as replacement characters; the bytes kept
// for the export are untouched.
void TForm_ViewLog::showLoadedText() {
    feeder_->stop();
    pending_ = QString::fromUtf8(logText_.data(), static_cast<qsizetype>(logText_.size()));
    pendingAt_ = 0;
    RichEdit1->clear();
    feedNextSlice();
    if (pendingAt_ < pending_.size()) {
        TntStatusBar1->showMessage(QStringLiteral("Loading ..."));
        feeder_->start();
    }
}

// Slices end just after a line feed, so the text box ends up holding exactly the whole text.
void TForm_ViewLog::feedNextSlice() {
    const qsizetype size = pending_.size();
    if (pendingAt_ < size) {
        qsizetype end = pendingAt_ + kSliceChars;
        if (end < size) {
            const qsizetype feed = pending_.indexOf(QLatin1Char('\n'), end);
            end = feed < 0 ? size : feed + 1;
        } else {
            end = size;
        }
        const QString slice = pending_.mid(pendingAt_, end - pendingAt_);
        if (pendingAt_ == 0) {
            RichEdit1->setPlainText(slice);
        } else {
            QTextCursor cursor(RichEdit1->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(slice);
        }
        pendingAt_ = end;
    }
    if (pendingAt_ >= size) {
        const bool wasFeeding = feeder_->isActive();
        feeder_->stop();
        pending_ = QString();
        pendingAt_ = 0;
        if (wasFeeding) TntStatusBar1->clearMessage();
        if (cut_) TntStatusBar1->showMessage(cutMessage());
    }
}

QString TForm_ViewLog::cutMessage() const {
    return QStringLiteral("The log is larger than %1 MB: the rest is not shown. Export saves the whole file.")
        .arg(shownLogBytes_ >> 20);
}

bool TForm_ViewLog::isLoading() const { return feeder_->isActive(); }

void TForm_ViewLog::showStatus(std::int32_t level) {
    Image1->clear();
    Image1->setProperty("imageRole", -1);
    int role = -1;
    QString text;
    switch (level) {
        case 0:
            role = ui::kImageLogClean;
            text = QStringLiteral("This job completed successfully.");
            break;
        case 1:
            role = ui::kImageLogWarnings;
            text = QStringLiteral("At least one warning has occurred.");
            break;
        case 2:
            role = ui::kImageLogErrors;
            text = QStringLiteral("At least one error has occurred.");
            break;
        default:
            return;  // an unknown level leaves the line as it was
    }
    Image1->setPixmap(ui::roleIcon(role).pixmap(Image1->size(), devicePixelRatioF()));
    Image1->setProperty("imageRole", role);
    lb_Info->setText(text);
}

/*
 * Shows a non-modal preview of what a run of one job would copy and delete, and can start the real
 * run from it. start() takes a draft copy of the job from the model and runs engine::PreviewJob on
 * it in a std::thread, sharing a Walk record with the thread, and starts a 100 ms timer. poll()
 * shows the Walk's live counters until its done flag is set; then finish() joins the thread and
 * fills the lists, totals and notes. Cancel during a walk only sets the Walk's cancel flag.
 * stopWalking, called from start() and the destructor, cancels and ends any running worker before
 * the Walk is replaced or the dialog goes away.
 */
#include "dialogs/Form_Preview_Main.h"
#include "dialogs/window_worker.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dialogs/editor_support.h"
#include "engine/model.h"
#include "ui/message_box.h"
#include "ui/window_helpers.h"

namespace {

// Formats a byte count as size text using the shared utility.
QString bytesText(std::uint64_t bytes) {
    const utility::QUTILITY& u = utility::sharedUtility();
    return QString::fromStdString(u.sizeText(bytes));
}

// Formats a count with grouped digits and a singular or plural noun: 1 gives "1 file", and any
// other count uses the plural, as in "2 files".
QString countText(std::uint64_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(QString::fromStdString(utility::sharedUtility().groupDigits(
                                           utility::sharedUtility().u64ToText(n))),
                                       QString::fromLatin1(n == 1 ? one : many));
}

// Builds a flat list whose first column (the path) stretches while the other columns size to their
// contents; several rows can be selected at once.
QTreeWidget* makeList(QWidget* owner, const char* name, const QStringList& headers) {
    auto* list = new QTreeWidget(owner);
    list->setObjectName(QString::fromLatin1(name));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < headers.size(); ++column)
        list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    return list;
}

}  // namespace

// The walk starts inside the constructor, so scanning runs before and while the dialog is first
// shown.
TForm_Preview::TForm_Preview(QWidget* owner, engine::Model& model, std::int64_t jobAid)
    : QDialog(owner), model_(model), aid_(jobAid) {
    setObjectName(QStringLiteral("Form_Preview"));
    setWindowTitle(QStringLiteral("Preview"));
    setModal(false);
    resize(ui::designedSize(760), ui::designedSize(620));

    lb_Job = new QLabel(this);
    lb_Job->setObjectName(QStringLiteral("lb_Job"));
    lb_Job->setTextFormat(Qt::PlainText);
    lb_Progress = new QLabel(this);
    lb_Progress->setObjectName(QStringLiteral("lb_Progress"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);

    lb_Copy = new QLabel(this);
    lb_Copy->setObjectName(QStringLiteral("lb_Copy"));
    lv_Copy = makeList(this, "lv_Copy", {QStringLiteral("Copy"), QStringLiteral("Size"), QStringLiteral("Why")});
    lb_Delete = new QLabel(this);
    lb_Delete->setObjectName(QStringLiteral("lb_Delete"));
    lv_Delete = makeList(this, "lv_Delete", {QStringLiteral("Delete"), QStringLiteral("Items"), QStringLiteral("Size")});
    mm_Anomalies = new QPlainTextEdit(this);
    mm_Anomalies->setObjectName(QStringLiteral("mm_Anomalies"));
    mm_Anomalies->setReadOnly(true);
    mm_Anomalies->setMaximumHeight(ui::designedSize(110));
    // The notes box stays hidden until finish() has notes to show.
    mm_Anomalies->hide();

    auto* copyBox = new QWidget(this);
    auto* copyLayout = new QVBoxLayout(copyBox);
    copyLayout->setContentsMargins(0, 0, 0, 0);
    copyLayout->addWidget(lb_Copy);
    copyLayout->addWidget(lv_Copy);
    auto* deleteBox = new QWidget(this);
    auto* deleteLayout = new QVBoxLayout(deleteBox);
    deleteLayout->setContentsMargins(0, 0, 0, 0);
    deleteLayout->addWidget(lb_Delete);
    deleteLayout->addWidget(lv_Delete);
    auto* lists = new QSplitter(Qt::Vertical, this);
    lists->setObjectName(QStringLiteral("Splitter1"));
    lists->addWidget(copyBox);
    lists->addWidget(deleteBox);

    b_RunNow = new QPushButton(QStringLiteral("&Run Now"), this);
    b_RunNow->setObjectName(QStringLiteral("b_RunNow"));
    b_RunNow->setAutoDefault(false);
    b_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    b_Cancel->setObjectName(QStringLiteral("b_Cancel"));
    b_Cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(b_RunNow);
    buttons->addWidget(b_Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lb_Job);
    layout->addWidget(lb_Progress);
    layout->addWidget(ProgressBar1);
    layout->addWidget(lists, 1);
    layout->addWidget(mm_Anomalies);
    layout->addLayout(buttons);

    connect(b_Cancel, &QPushButton::clicked, this, &TForm_Preview::b_CancelClick);
    connect(b_RunNow, &QPushButton::clicked, this, &TForm_Preview::b_RunNowClick);
    poll_ = new QTimer(this);
    // The timer runs only while a walk is in progress: start() starts it and poll() stops it.
    poll_->setInterval(100);
    connect(poll_, &QTimer::timeout, this, &TForm_Preview::poll);
    start();
}

// A std::thread still joinable when destroyed ends the program, so the worker must be ended before
// the members are destroyed.
TForm_Preview::~TForm_Preview() { stopWalking(); }

// With no walk there is nothing to stop. Otherwise cancel is set so the engine stops early, and
// the thread is handed with its done flag to endWorker.
void TForm_Preview::stopWalking() {
    if (!walk_) return;
    walk_->cancel = true;
    dialogs::endWorker(worker_, walk_->done);
}

void TForm_Preview::start() {
    // Ends any earlier walk before its lists are cleared and a new Walk replaces it.
    stopWalking();
    lv_Copy->clear();
    lv_Delete->clear();
    mm_Anomalies->clear();
    mm_Anomalies->hide();
    // A null draft means the job is gone; the dialog then turns into a close-only notice.
    std::unique_ptr<JOB_t> job = model_.jobDraft(aid_);
    if (!job) {
        lb_Job->setText(QStringLiteral("The job no longer exists."));
        lb_Progress->clear();
        ProgressBar1->hide();
        b_RunNow->setEnabled(false);
        b_Cancel->setText(QStringLiteral("Close"));
        return;
    }
    jobName_ = dialogs::fromRecord(job->NAME);
    setWindowTitle(QStringLiteral("Preview - %1").arg(jobName_));
    lb_Job->setText(QStringLiteral("What a run of \"%1\" would do now. Nothing is changed until you run it.").arg(jobName_));
    lb_Progress->setText(QStringLiteral("Looking at the folders ..."));
    lb_Copy->setText(QStringLiteral("Copy"));
    lb_Delete->setText(QStringLiteral("Delete"));
    ProgressBar1->setRange(0, 0);  // no end is known before the walk is over
    ProgressBar1->show();
    b_RunNow->setEnabled(false);
    b_Cancel->setText(QStringLiteral("Cancel"));
    // The thread owns the job's copy and its share of the walk; it hands its outcome over
    // through the walk's done flag.
    walk_ = std::make_shared<Walk>();
    worker_ = std::thread([walk = walk_, copy = std::shared_ptr<JOB_t>(std::move(job))] {
        // Counters and cancel are passed by address, so the engine updates one and reads the other
        // while poll() and b_CancelClick run on the GUI thread.
        walk->outcome = engine::PreviewJob(*copy, false, &walk->counters, &walk->cancel);
        walk->done = true;
    });
    poll_->start();
}

// Each tick shows the counters so far. Once done is set, the timer is stopped before finish() so
// the outcome is read only once.
void TForm_Preview::poll() {
    const engine::PreviewCounters& counters = walk_->counters;
    if (walk_->done) {
        poll_->stop();
        finish();
        return;
    }
    lb_Progress->setText(QStringLiteral("Looking at the folders ...  %1 seen, %2 to copy (%3), %4 to delete")
                             .arg(countText(counters.filesSeen, "file", "files"),
                                  countText(counters.copies, "file", "files"), bytesText(counters.copyBytes),
                                  countText(counters.deletions, "item", "items")));
}

void TForm_Preview::finish() {
    // done is the thread's last step, so this join waits only for the thread to return.
    if (worker_.joinable()) worker_.join();
    const engine::PreviewOutcome& found = walk_->outcome;
    // Setting a real range ends the busy indicator before the bar is hidden.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(1);
    ProgressBar1->hide();
    // The items are built first and added in one call rather than row by row.
    QList<QTreeWidgetItem*> copies;
    for (const engine::CopyOrder& copy : found.found.copies) {
        auto* item = new QTreeWidgetItem({QFile::decodeName(QByteArray::fromStdString(copy.sourcePath)),
                                          bytesText(copy.size),
                                          copy.isNew ? QStringLiteral("new") : QStringLiteral("changed")});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        copies.append(item);
    }
    lv_Copy->addTopLevelItems(copies);
    QList<QTreeWidgetItem*> deletions;
    for (const engine::DeleteOrder& deletion : found.found.deletions) {
        QString path = QFile::decodeName(QByteArray::fromStdString(deletion.targetPath));
        // Folders get a trailing slash. The item count includes the folder itself: a folder with 4
        // items inside shows 5, and a file shows 1.
        if (deletion.isFolder) path += QLatin1Char('/');
        auto* item = new QTreeWidgetItem({path, deletion.isFolder ? QString::number(deletion.itemsInside + 1) : QStringLiteral("1"),
                                          bytesText(deletion.bytes)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        deletions.append(item);
    }
    lv_Delete->addTopLevelItems(deletions);
    lb_Copy->setText(QStringLiteral("Copy: %1, %2").arg(countText(found.found.copies.size(), "file", "files"),
                                                       bytesText(found.found.copyBytes)));
    QString deleteText = QStringLiteral("Delete: %1, %2").arg(countText(found.found.deletedItems, "item", "items"),
                                                             bytesText(found.found.deletedBytes));
    // heldBack counts deletions a run would hold back; the label notes that Run Now asks about
    // them first.
    if (found.heldBack != 0)
        deleteText += QStringLiteral("  (a run holds back %1: more than half of a backup; Run Now asks first)")
                          .arg(countText(found.heldBack, "deletion", "deletions"));
    lb_Delete->setText(deleteText);
    QString notes = QString::fromStdString(found.anomalies);
    // The engine's anomaly text and the scripts note are shown together, trimmed, and only when
    // there is something to say.
    if (found.scriptsSkipped) notes += QStringLiteral("The job's before and after scripts were not started.\n");
    if (!notes.isEmpty()) {
        mm_Anomalies->setPlainText(notes.trimmed());
        mm_Anomalies->show();
    }
    // A cancelled walk still fills the lists with what was found up to that point.
    lb_Progress->setText(found.cancelled ? QStringLiteral("Cancelled: the lists show what was found so far.")
                                         : QStringLiteral("Looked at %1.").arg(countText(found.filesSeen, "file", "files")));
    // Run Now becomes available only after a finished or cancelled walk.
    b_RunNow->setEnabled(true);
    b_Cancel->setText(QStringLiteral("Close"));
}

// During a walk the first click only asks it to stop, and the dialog stays open. Once the walk has
// ended, the same button closes the dialog.
void TForm_Preview::b_CancelClick() {
    if (walking() && !walk_->done) {
        // Ends at the walk's next entry; the timer then shows what was found so far.
        walk_->cancel = true;
        return;
    }
    close();
}

// Only when the finished walk found held-back deletions is the user asked. Yes sets allow, which
// is passed to startJob. A failed start shows its message and keeps the preview open; a successful
// start closes it.
void TForm_Preview::b_RunNowClick() {
    bool allow = false;
    if (walk_ && walk_->done && walk_->outcome.heldBack != 0) {
        const QString question =
            QStringLiteral("Delete %1 backed-up items?\n\nThe mirror of \"%2\" would delete more than half of a "
                           "backup. A drive that is not mounted looks just like this; the list shows what would go.")
                .arg(walk_->outcome.heldBack)
                .arg(jobName_);
        if (ui::showMessage(this, ui::MessageKind::Warning, question, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
            return;
        allow = true;
    }
    const engine::CommandResult result = model_.startJob(aid_, allow);
    if (!result.ok()) {
        ui::showMessage(this, ui::MessageKind::Warning, QString::fromUtf8(result.message));
        return;
    }
    close();
}

/*
 * Lets the user pick one location of a job, browse that location's backup folder as a read-only
 * file tree, and list the files that are gone from it but still have kept versions. It also shows
 * the versions of the one selected file and restores the selection. Each location change reroots
 * the tree, hides the versions area and starts a thread that lists the removed files; a generation
 * number drops any result that arrives for a location the user has already left. A restore runs in
 * two steps on worker_: PlanRestore first, then, back on the window thread, a conflict question,
 * then ExecuteRestore, whose progress is queued to the window. done joins the thread and shows the
 * outcome. cancel_ is read both after planning and by the copy's progress callback, and finished_
 * tells busy() and showProgress whether a run is over.
 */
#include "dialogs/Form_Restore_Main.h"
#include "dialogs/window_worker.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/copy_pass.h"
#include "engine/versions_area.h"
#include "ui/message_box.h"
#include "ui/window_helpers.h"
#include "utility/qutility.h"

namespace {

// The selected items, one index each (column 0): selectedRows would also need every other
// column of a row selected, which a row whose details are still being read does not have.
QModelIndexList selectedItems(const QTreeView& view) {
    QModelIndexList items;
    // selectedIndexes gives one index per selected cell, so keeping only column 0 yields each
    // selected row exactly once.
    for (const QModelIndex& index : view.selectionModel()->selectedIndexes())
        if (index.column() == 0) items << index;
    return items;
}

// Paths pass to and from the engine as bytes in the local file name encoding, which
// QFile::decodeName and encodeName convert.
QString fromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string toPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Drops every trailing slash but keeps a lone "/": "/backup//" becomes "/backup", and "///"
// becomes "/". backupRoot relies on this so that root + '/' + relative has a single separator.
QString withoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// A plain byte count, so 1536 shows as 1536; only the summary in done uses the utility's sizeText.
QString sizeText(std::uint64_t bytes) { return QString::number(bytes); }

// Seconds since the epoch, shown in local time; used for the Current backup row and for each
// version's LastWriteSeconds.
QString localTime(std::int64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

// RestoreSources fills places_ and the job's name once, and the window works only from these
// copies afterwards.
TForm_Restore::TForm_Restore(QWidget* owner, engine::Model& model, std::int64_t jobAid)
    : QDialog(owner), model_(model), jobAid_(jobAid) {
    setObjectName(QStringLiteral("Form_Restore"));
    std::string name;
    model_.RestoreSources(jobAid_, name, places_);
    setWindowTitle(QStringLiteral("Restore - ") + QString::fromStdString(name));
    resize(ui::designedSize(1100), ui::designedSize(600));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Location:")));
    cob_Location = new QComboBox;
    cob_Location->setObjectName(QStringLiteral("cob_Location"));
    // Entry i of the combo stands for places_[i]; backupRoot, selectionChanged and startRestore
    // all index places_ by currentIndex on that basis.
    for (const engine::LocationPlace& place : places_)
        cob_Location->addItem(fromPath(place.Source) + QStringLiteral("  \u2192  ") + fromPath(place.Target + place.Structure));
    top->addWidget(cob_Location, 1);
    layout->addLayout(top);

    auto* split = new QSplitter(Qt::Horizontal);
    tv_Backup = new QTreeView;
    tv_Backup->setObjectName(QStringLiteral("tv_Backup"));
    files_ = new QFileSystemModel(this);
    // Hidden and system entries are included so the tree shows everything the backup folder holds,
    // apart from . and ..
    files_->setReadOnly(true);
    files_->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    tv_Backup->setModel(files_);
    tv_Backup->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tv_Backup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv_Backup->setSortingEnabled(true);
    tv_Backup->sortByColumn(0, Qt::AscendingOrder);
    tv_Backup->header()->resizeSection(0, ui::designedSize(300));
    // A flat, one-column list; showRemoved fills it, and each item keeps its relative path in
    // UserRole.
    lv_Removed = new QTreeWidget;
    lv_Removed->setObjectName(QStringLiteral("lv_Removed"));
    lv_Removed->setHeaderLabels({QStringLiteral("File")});
    lv_Removed->setRootIsDecorated(false);
    lv_Removed->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv_Removed->setSortingEnabled(true);
    lv_Removed->sortByColumn(0, Qt::AscendingOrder);
    tc_Backup = new QTabWidget;
    tc_Backup->setObjectName(QStringLiteral("tc_Backup"));
    tc_Backup->addTab(tv_Backup, QStringLiteral("&Backup"));
    // What the mirror removed from the backup is not in the tree; its kept versions are all
    // that is left of it, and the way back.
    tc_Backup->addTab(lv_Removed, QStringLiteral("&Removed files"));
    split->addWidget(tc_Backup);

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    lb_Versions = new QLabel(QStringLiteral("Versions of the selected file:"));
    lb_Versions->setObjectName(QStringLiteral("lb_Versions"));
    rightLayout->addWidget(lb_Versions);
    lv_Versions = new QTreeWidget;
    lv_Versions->setObjectName(QStringLiteral("lv_Versions"));
    lv_Versions->setHeaderLabels({QStringLiteral("Version"), QStringLiteral("Date"), QStringLiteral("Size")});
    lv_Versions->setRootIsDecorated(false);
    lv_Versions->header()->resizeSection(0, ui::designedSize(200));
    lv_Versions->header()->resizeSection(1, ui::designedSize(160));
    rightLayout->addWidget(lv_Versions);
    split->addWidget(right);
    // Half each: a version's id, date and size must fit without scrolling.
    split->setSizes({ui::designedSize(540), ui::designedSize(540)});
    layout->addWidget(split, 1);

    auto* status = new QHBoxLayout;
    lb_Status = new QLabel;
    lb_Status->setObjectName(QStringLiteral("lb_Status"));
    lb_Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->addWidget(lb_Status, 1);
    pb_Progress = new QProgressBar;
    pb_Progress->setObjectName(QStringLiteral("pb_Progress"));
    pb_Progress->setVisible(false);
    status->addWidget(pb_Progress);
    layout->addLayout(status);

    auto* buttons = new QHBoxLayout;
    b_RestoreOriginal = new QPushButton(QStringLiteral("Restore to original place"));
    b_RestoreOriginal->setObjectName(QStringLiteral("b_RestoreOriginal"));
    b_RestoreTo = new QPushButton(QStringLiteral("Restore to..."));
    b_RestoreTo->setObjectName(QStringLiteral("b_RestoreTo"));
    b_Cancel = new QPushButton(QStringLiteral("Close"));
    b_Cancel->setObjectName(QStringLiteral("b_Cancel"));
    buttons->addWidget(b_RestoreOriginal);
    buttons->addWidget(b_RestoreTo);
    buttons->addStretch(1);
    buttons->addWidget(b_Cancel);
    layout->addLayout(buttons);

    // The versions area is not part of the backup: its row is hidden once it is listed.
    connect(files_, &QFileSystemModel::directoryLoaded, this, [this](const QString&) { hideVersionsArea(); });
    // rowsInserted also catches rows that appear after the folder was first loaded;
    // hideVersionsArea does nothing while that row is not there.
    connect(files_, &QAbstractItemModel::rowsInserted, this, [this] { hideVersionsArea(); });
    connect(cob_Location, &QComboBox::currentIndexChanged, this, &TForm_Restore::locationChanged);
    // All three can change what counts as selected, because selectedRelativePaths reads only the
    // tab that is shown.
    connect(tv_Backup->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TForm_Restore::selectionChanged);
    connect(lv_Removed, &QTreeWidget::itemSelectionChanged, this, &TForm_Restore::selectionChanged);
    connect(tc_Backup, &QTabWidget::currentChanged, this, &TForm_Restore::selectionChanged);
    connect(b_RestoreOriginal, &QPushButton::clicked, this, &TForm_Restore::b_RestoreOriginalClick);
    connect(b_RestoreTo, &QPushButton::clicked, this, &TForm_Restore::b_RestoreToClick);
    connect(b_Cancel, &QPushButton::clicked, this, &TForm_Restore::b_CancelClick);

    // With no locations the combo is empty and its currentIndex is -1, so locationChanged is
    // skipped. selectionChanged still runs, so both restore buttons start disabled.
    if (places_.empty()) lb_Status->setText(QStringLiteral("This job has no locations."));
    else locationChanged(0);
    selectionChanged();
}

TForm_Restore::~TForm_Restore() {
    // Set before the join so that ExecuteRestore's cancelRequested reads true and a copy in
    // progress stops early rather than running to its end.
    cancel_ = true;
    joinWorker();
    // The listing thread holds its own reference to the Listing, so it is handed to endWorker
    // rather than joined here.
    stopListingRemoved();
}

void TForm_Restore::stopListingRemoved() {
    // Nothing to stop when no listing was started, or when the last one was already stopped and
    // reset.
    if (!listing_) return;
    listing_->cancel = true;
    dialogs::endWorker(removedWorker_, listing_->done);
    // The thread keeps its own shared_ptr to the Listing, so resetting this one does not free
    // flags the thread may still write.
    listing_.reset();
}

// Cancels any earlier listing, clears the list and the listed flag, then lists the current
// location's removed files on a new thread.
void TForm_Restore::listRemoved() {
    stopListingRemoved();
    lv_Removed->clear();
    removedListed_ = false;
    const int index = cob_Location->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= places_.size()) return;
    // The place is copied so the thread reads nothing of the window.
    const engine::LocationPlace place = places_[static_cast<std::size_t>(index)];
    // Each call bumps the generation, and showRemoved drops any result that is not the latest. For
    // example, if a listing for one location (generation 2) finishes after the user has moved to
    // another (generation 3), its result is dropped.
    const std::uint64_t generation = ++removedGeneration_;
    // A versions area of many thousand files is read without holding the window up; the
    // thread reaches the window only through a guarded pointer, in the window's own thread.
    listing_ = std::make_shared<Listing>();
    const QPointer<TForm_Restore> self(this);
    removedWorker_ = std::thread([self, listing = listing_, place, generation] {
        std::vector<std::string> removed = engine::RemovedWithVersions(place, &listing->cancel);
        // A cancelled listing posts nothing. Otherwise the result is queued to the application
        // object, and the guarded pointer is checked when it runs, so a window deleted in the
        // meantime receives nothing.
        if (!listing->cancel)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, removed = std::move(removed)]() mutable {
                    if (self) self->showRemoved(generation, std::move(removed));
                },
                Qt::QueuedConnection);
        // Set last, after the post, so that endWorker sees the thread has no work left.
        listing->done = true;
    });
}

void TForm_Restore::showRemoved(std::uint64_t generation, std::vector<std::string> removed) {
    if (generation != removedGeneration_) return;  // another location was chosen meanwhile
    stopListingRemoved();  // done already: joins at once
    // Sorting is off while the items go in and is turned back on afterwards, so the list is sorted
    // once rather than on every insert.
    lv_Removed->setSortingEnabled(false);
    for (const std::string& relative : removed) {
        auto* item = new QTreeWidgetItem(lv_Removed, {fromPath(relative)});
        item->setData(0, Qt::UserRole, fromPath(relative));
    }
    lv_Removed->setSortingEnabled(true);
    // For example, 42 removed files give "&Removed files (42)", and none gives the bare title.
    tc_Backup->setTabText(1, removed.empty() ? QStringLiteral("&Removed files")
                                             : QStringLiteral("&Removed files (%1)").arg(removed.size()));
    // removedListed() and removedFilesListed tell callers that the list for this location is
    // complete.
    removedListed_ = true;
    emit removedFilesListed();
}

// The chosen place's Target + Structure without trailing slashes; empty when no location is chosen
// (index -1) or the index is out of range.
QString TForm_Restore::backupRoot() const {
    const int index = cob_Location->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= places_.size()) return {};
    const engine::LocationPlace& place = places_[static_cast<std::size_t>(index)];
    return withoutTrailingSlash(fromPath(place.Target + place.Structure));
}

QString TForm_Restore::backupPathFor(const QString& relative) const {
    // An empty relative path stands for the backup's top, so it maps to the root itself rather
    // than to root + "/".
    return relative.isEmpty() ? backupRoot() : backupRoot() + QLatin1Char('/') + relative;
}

bool TForm_Restore::selectBackupPath(const QString& path) {
    const QModelIndex index = files_->index(path);
    // False when the model gives no valid index for path.
    if (!index.isValid()) return false;
    // Current without a selection command of the view's own: that would follow whatever keys
    // are held down and could toggle the selection off again.
    tv_Backup->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // Rows selects every column of the row; selectedItems still reports the row once, through
    // column 0.
    tv_Backup->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void TForm_Restore::hideVersionsArea() {
    // Only a versions folder directly under the shown root is hidden; a folder of that name deeper
    // in the tree stays visible.
    const QModelIndex area = files_->index(backupRoot() + QLatin1Char('/') + QLatin1String(engine::kVersionsFolderName));
    if (area.isValid() && area.parent() == tv_Backup->rootIndex()) tv_Backup->setRowHidden(area.row(), area.parent(), true);
}

void TForm_Restore::locationChanged(int) {
    const QString root = backupRoot();
    // setRootPath makes the model load the new root, and its index becomes the view's root, so the
    // tree shows only that folder's contents.
    tv_Backup->setRootIndex(files_->setRootPath(root));
    // This hides the versions area now if the root is already loaded; for a root still loading,
    // the directoryLoaded and rowsInserted connections hide it later.
    hideVersionsArea();
    // When the folder does not exist the tree shows nothing and the status says why; the removed
    // list and the selection are still refreshed.
    if (!QFileInfo(root).isDir()) lb_Status->setText(QStringLiteral("No backup yet at ") + root);
    else lb_Status->clear();
    listRemoved();
    selectionChanged();
}

QStringList TForm_Restore::selectedRelativePaths() const {
    QStringList paths;
    if (places_.empty()) return paths;
    if (tc_Backup->currentWidget() == lv_Removed) {
        for (const QTreeWidgetItem* item : lv_Removed->selectedItems()) paths << item->data(0, Qt::UserRole).toString();
        return paths;
    }
    const QString root = backupRoot();
    for (const QModelIndex& row : selectedItems(*tv_Backup)) {
        const QString path = files_->filePath(row);
        // Turns a model path into one below the root by dropping the root and its separator. With
        // root "/b", the path "/b/docs/a.txt" gives "docs/a.txt", and the root itself gives "".
        paths << (path == root ? QString() : path.mid(root.size() + 1));
    }
    return paths;
}

void TForm_Restore::selectionChanged() {
    lv_Versions->clear();
    const QStringList paths = selectedRelativePaths();
    // Both buttons need something selected and no restore running; setBusy calls this again so
    // they follow every change of busy().
    b_RestoreOriginal->setEnabled(!paths.isEmpty() && !busy());
    b_RestoreTo->setEnabled(!paths.isEmpty() && !busy());
    // Versions are listed only for exactly one selected item; for none or several the list stays
    // empty.
    if (paths.size() != 1) return;
    const QString relative = paths.front();
    const bool removed = tc_Backup->currentWidget() == lv_Removed;
    QTreeWidgetItem* current = nullptr;
    if (!removed) {
        const QFileInfo info(backupPathFor(relative));
        // The backup's top and real folders get no versions; a symlink to a folder still counts as
        // a file here.
        if (relative.isEmpty() || (info.isDir() && !info.isSymLink())) return;
        current = new QTreeWidgetItem(lv_Versions, {QStringLiteral("Current backup"),
                                                    localTime(info.lastModified().toSecsSinceEpoch()),
                                                    sizeText(static_cast<std::uint64_t>(info.size()))});
        // startRestore sends this empty UserRole as the VersionId when this row is current.
        current->setData(0, Qt::UserRole, QString());
    }
    const engine::LocationPlace& place = places_[static_cast<std::size_t>(cob_Location->currentIndex())];
    std::vector<engine::VersionInfo> versions;
    // Versions are looked up by the file's source path (source + relative) across all of the job's
    // places, not by its backup path.
    engine::ListVersions(places_, place.Source + toPath(relative), versions);
    for (const engine::VersionInfo& version : versions) {
        auto* item = new QTreeWidgetItem(lv_Versions, {QString::fromStdString(version.Id), localTime(version.LastWriteSeconds),
                                                       sizeText(version.Size)});
        item->setData(0, Qt::UserRole, QString::fromStdString(version.Id));
        // A removed file is restored from its newest version unless another is chosen.
        if (!current) current = item;
    }
    if (current) lv_Versions->setCurrentItem(current);
}

void TForm_Restore::b_RestoreOriginalClick() { startRestore(QString()); }

void TForm_Restore::b_RestoreToClick() {
    QString folder;
    // Nothing is restored when the folder picker is dismissed.
    if (!pickers_.browseForFolder(this, folder, QStringLiteral("Restore to folder"))) return;
    startRestore(folder);
}

void TForm_Restore::b_CancelClick() {
    // While busy it only requests the cancel and the window stays open; done resets the window
    // once the worker has stopped.
    if (busy()) {
        cancel_ = true;
        lb_Status->setText(QStringLiteral("Cancelling ..."));
        return;
    }
    close();
}

void TForm_Restore::reject() {
    // A restore in progress is cancelled first; the window closes once it has stopped.
    if (busy()) {
        b_CancelClick();
        return;
    }
    QDialog::reject();
}

void TForm_Restore::closeEvent(QCloseEvent* event) {
    // The same rule as reject, applied to closing the window: the close is ignored while busy, so
    // the window stays open until the restore has stopped.
    if (busy()) {
        b_CancelClick();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TForm_Restore::setBusy(bool busy) {
    // finished_ is always the inverse of busy. busy() also needs worker_ to be joinable, so both
    // agree that nothing is running once done has joined the thread.
    finished_ = !busy;
    b_Cancel->setText(busy ? QStringLiteral("Cancel") : QStringLiteral("Close"));
    cob_Location->setEnabled(!busy);
    pb_Progress->setVisible(busy);
    if (busy) pb_Progress->setRange(0, 0);  // busy indicator until the sizes are known
    selectionChanged();
}

void TForm_Restore::joinWorker() {
    // Joins only a thread that exists. A joinable std::thread left when a new one is assigned
    // would end the program, so each start and each finish passes through here.
    if (worker_.joinable()) worker_.join();
}

// Builds a request from the selected paths (source + relative) and runs PlanRestore on worker_.
// b_RestoreOriginalClick passes an empty folder, and b_RestoreToClick passes the picked one.
void TForm_Restore::startRestore(const QString& toFolder) {
    if (busy() || places_.empty()) return;
    engine::RestoreRequest request;
    const engine::LocationPlace& place = places_[static_cast<std::size_t>(cob_Location->currentIndex())];
    for (const QString& relative : selectedRelativePaths()) request.Paths.push_back(place.Source + toPath(relative));
    if (request.Paths.empty()) return;
    // A version is taken only when a single path is selected; with several paths, VersionId is
    // left as the request's default.
    if (request.Paths.size() == 1 && lv_Versions->currentItem())
        request.VersionId = lv_Versions->currentItem()->data(0, Qt::UserRole).toString().toStdString();
    request.ToFolder = toPath(toFolder);
    // Frees worker_ before the new thread is assigned to it.
    joinWorker();
    cancel_ = false;
    setBusy(true);
    lb_Status->setText(QStringLiteral("Looking at the backup ..."));
    // A copy of places_ goes to the thread, so the planner reads no member of the window.
    const std::vector<engine::LocationPlace> places = places_;
    worker_ = std::thread([this, places, request] {
        engine::RestorePlan plan = engine::PlanRestore(places, request);
        // The plan is queued back, so planned runs on the window thread, never on the worker.
        QMetaObject::invokeMethod(this, [this, plan = std::move(plan)]() mutable { planned(std::move(plan)); },
                                  Qt::QueuedConnection);
    });
}

void TForm_Restore::planned(engine::RestorePlan plan) {
    // Runs on the window thread after planning: it joins the finished planner, honours a cancel
    // that came in while planning, asks about conflicts, and then starts the copy.
    joinWorker();
    // A cancel during planning ends with a report marked Cancelled; done then resets the window as
    // it does after any run.
    if (cancel_) {
        engine::RestoreReport report;
        report.Cancelled = true;
        done(report);
        return;
    }
    bool overwrite = false;
    const std::vector<const engine::RestoreItem*> conflicts = plan.Conflicts();
    if (!conflicts.empty()) {
        // Asked before anything is written, with the files named.
        QString text = QStringLiteral("%1 file(s) exist and differ from the backup:\n\n").arg(conflicts.size());
        // At most 12 names are listed; for example, 20 conflicts show 12 names and "... and 8
        // more".
        const std::size_t shown = std::min<std::size_t>(conflicts.size(), 12);
        for (std::size_t i = 0; i < shown; ++i) text += fromPath(conflicts[i]->DestinationPath) + QLatin1Char('\n');
        if (conflicts.size() > shown) text += QStringLiteral("... and %1 more\n").arg(conflicts.size() - shown);
        text += QStringLiteral("\nReplace them with the backup? (No restores the other files and leaves these alone.)");
        const QMessageBox::StandardButton answer =
            ui::showMessage(this, ui::MessageKind::Confirmation, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // On Cancel the window goes back to idle without calling done, so lastReport keeps the
        // previous run and restoreFinished is not emitted.
        if (answer == QMessageBox::Cancel) {
            setBusy(false);
            lb_Status->setText(QStringLiteral("Nothing was restored."));
            return;
        }
        // Yes sets overwrite; No leaves it false while the rest of the plan still runs.
        overwrite = answer == QMessageBox::Yes;
    }
    carryOut(std::move(plan), overwrite);
}

void TForm_Restore::carryOut(engine::RestorePlan plan, bool overwrite) {
    lb_Status->setText(QStringLiteral("Restoring ..."));
    // worker_ is free here because planned joined the planner before calling this.
    worker_ = std::thread([this, plan = std::move(plan), overwrite] {
        // Adapts the engine's callbacks: progress posts each step to the window thread, and
        // cancelRequested reads cancel_, so Cancel and closing take effect at the engine's next
        // check.
        struct Progress : engine::RestoreProgress {
            TForm_Restore* window;
            std::atomic<bool>* cancel;
            void progress(const std::string& destination, std::uint64_t filesDone, std::uint64_t filesTotal,
                          std::uint64_t bytesDone, std::uint64_t bytesTotal) override {
                const QString path = fromPath(destination);
                // Each step is queued rather than drawn from the worker thread, so the widgets are
                // touched only on the window thread.
                QMetaObject::invokeMethod(
                    window,
                    [w = window, path, filesDone, filesTotal, bytesDone, bytesTotal] {
                        w->showProgress(path, filesDone, filesTotal, bytesDone, bytesTotal);
                    },
                    Qt::QueuedConnection);
            }
            bool cancelRequested() override { return cancel->load(); }
        } progress;
        progress.window = this;
        progress.cancel = &cancel_;
        engine::RestoreReport report = engine::ExecuteRestore(plan, overwrite, &progress);
        QMetaObject::invokeMethod(this, [this, report = std::move(report)]() mutable { done(std::move(report)); },
                                  Qt::QueuedConnection);
    });
}

void TForm_Restore::showProgress(QString destination, quint64 filesDone, quint64 filesTotal, quint64 bytesDone,
                                 quint64 bytesTotal) {
    // Drops updates still queued when done has already run, since setBusy(false) set finished_;
    // without this they would overwrite the summary.
    if (finished_) return;
    // Switches from the busy indicator to a 0-1000 bar once a total is known; for example, 250 of
    // 1000 bytes done gives 250. A total of 0 keeps the busy indicator and avoids a division by
    // zero.
    if (bytesTotal > 0) {
        pb_Progress->setRange(0, 1000);
        pb_Progress->setValue(static_cast<int>(bytesDone * 1000 / bytesTotal));
    }
    // The file in progress is shown as filesDone + 1, so the first of three reads "Restoring 1 of
    // 3".
    lb_Status->setText(QStringLiteral("Restoring %1 of %2: %3").arg(filesDone + 1).arg(filesTotal).arg(destination));
}

void TForm_Restore::done(engine::RestoreReport report) {
    // The last step of every run that starts copying, or that was cancelled during planning: it
    // joins the worker, keeps the report, resets the window and shows a summary.
    joinWorker();
    report_ = std::move(report);
    setBusy(false);
    QString summary = report_.Cancelled ? QStringLiteral("Cancelled. ") : QString();
    summary += QStringLiteral("Restored %1 file(s), %2")
                   .arg(report_.FilesRestored)
                   .arg(QString::fromStdString(utility::sharedUtility().sizeText(report_.BytesRestored)));
    if (report_.NotReplaced) summary += QStringLiteral("; %1 left alone (they exist and differ)").arg(report_.NotReplaced);
    lb_Status->setText(summary);
    QStringList problems;
    for (const std::string& line : report_.Lines)
        if (line.rfind("ERROR: ", 0) == 0 || (line.rfind("WARNING: ", 0) == 0 && !report_.Cancelled))
            problems << fromPath(line);
    if (!problems.isEmpty()) {
        // More than 15 problems are cut to the first 15 plus a count of the rest; for example, 40
        // give 15 lines and "... and 25 more".
        if (problems.size() > 15) {
            const qsizetype more = problems.size() - 15;
            problems = problems.mid(0, 15);
            problems << QStringLiteral("... and %1 more").arg(more);
        }
        // A StatusLevel of 2 or more is shown as an error, anything lower as a warning.
        ui::showMessage(this, report_.StatusLevel >= 2 ? ui::MessageKind::Error : ui::MessageKind::Warning,
                        summary + QStringLiteral("\n\n") + problems.join(QLatin1Char('\n')));
    }
    emit restoreFinished();
}

#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/model.h"
#include "engine/restore.h"
#include "ui/browse_dialogs.h"

class QComboBox;
class QFileSystemModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeView;
class QTreeWidget;

// The window that gets files back from a job's backup: each location's backup as a read-only
// tree, the files the mirror removed from it that still have kept versions, the kept versions
// of the selected file, and a restore to the original place or below another folder. Planning and copying run on a thread of their own, so neither this window
// nor the main window ever waits for them; the window holds the job's key and a copy of its
// folders, never its records.
class TForm_Restore : public QDialog {
    Q_OBJECT
public:
    TForm_Restore(QWidget* owner, engine::Model& model, std::int64_t jobAid);
    ~TForm_Restore() override;

    QComboBox* cob_Location = nullptr;
    QTabWidget* tc_Backup = nullptr;  // "Backup" and "Removed files"
    QTreeView* tv_Backup = nullptr;
    // Files gone from the backup with kept versions; each item's UserRole is its path below
    // the source. Filled on a thread of its own.
    QTreeWidget* lv_Removed = nullptr;
    QTreeWidget* lv_Versions = nullptr;
    QLabel* lb_Versions = nullptr;
    QLabel* lb_Status = nullptr;
    QProgressBar* pb_Progress = nullptr;
    QPushButton* b_RestoreOriginal = nullptr;
    QPushButton* b_RestoreTo = nullptr;
    QPushButton* b_Cancel = nullptr;

    void b_RestoreOriginalClick();
    void b_RestoreToClick();
    void b_CancelClick();
    // True while a restore is planned or carried out.
    bool busy() const { return worker_.joinable() && !finished_; }
    // The outcome of the last restore (for its summary and for tests).
    const engine::RestoreReport& lastReport() const { return report_; }
    // The backup path shown for a source path of the current location (tests select by it).
    QString backupPathFor(const QString& relative) const;
    bool selectBackupPath(const QString& path);
    // True once the removed files of the current location have been listed.
    bool removedListed() const { return removedListed_; }

signals:
    void removedFilesListed();
    void restoreFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void locationChanged(int index);
    void hideVersionsArea();
    void selectionChanged();
    void startRestore(const QString& toFolder);
    void planned(engine::RestorePlan plan);
    void carryOut(engine::RestorePlan plan, bool overwrite);
    void showProgress(QString destination, quint64 filesDone, quint64 filesTotal, quint64 bytesDone, quint64 bytesTotal);
    void done(engine::RestoreReport report);
    void setBusy(bool busy);
    void joinWorker();
    void listRemoved();
    void stopListingRemoved();
    void showRemoved(std::uint64_t generation, std::vector<std::string> removed);
    QString backupRoot() const;
    // The selected items of the shown tab as paths below the location's source ("" for the
    // backup's top).
    QStringList selectedRelativePaths() const;

    engine::Model& model_;
    std::int64_t jobAid_;
    std::vector<engine::LocationPlace> places_;
    QFileSystemModel* files_ = nullptr;
    ui::BrowseDialogs pickers_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{true};
    engine::RestoreReport report_;
    // Shared with the listing thread, which owns it with the window (see endWorker).
    struct Listing {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
    };
    std::shared_ptr<Listing> listing_;
    std::thread removedWorker_;
    std::uint64_t removedGeneration_ = 0;
    bool removedListed_ = false;
};

#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "engine/preview.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace engine {
class Model;
}

// What a run of a job would do, found by a dry run on a worker thread of its own: the files
// it would copy and the target items it would delete, with their counts and sizes. Not modal:
// the main window goes on while it walks. The walk works on a copy of the job, so neither the
// job's runs nor its edits wait for it; closing or Cancel ends it at its next entry.
class TForm_Preview : public QDialog {
    Q_OBJECT
public:
    TForm_Preview(QWidget* owner, engine::Model& model, std::int64_t jobAid);
    // Ends the walk and waits for its thread.
    ~TForm_Preview() override;

    QLabel* lb_Job = nullptr;
    QLabel* lb_Progress = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lb_Copy = nullptr;
    QTreeWidget* lv_Copy = nullptr;
    QLabel* lb_Delete = nullptr;
    QTreeWidget* lv_Delete = nullptr;
    QPlainTextEdit* mm_Anomalies = nullptr;
    QPushButton* b_RunNow = nullptr;
    QPushButton* b_Cancel = nullptr;

    // Starts the walk again (Preview Again after a cancel or a change).
    void start();
    bool walking() const { return worker_.joinable(); }
    void b_CancelClick();
    // Queues a run of the job. Where the preview found deletions the guard would hold back,
    // asks "Delete N backed-up items?" first and lets them through only on Yes.
    void b_RunNowClick();
    const engine::PreviewOutcome& outcome() const { return walk_->outcome; }

private:
    void poll();
    void finish();
    void stopWalking();

    engine::Model& model_;
    const std::int64_t aid_;
    QString jobName_;
    QTimer* poll_ = nullptr;
    // Shared with the worker thread, which owns it with the window: the thread writes it, this
    // window reads it on its timer. A thread left behind (see endWorker) keeps it alive.
    struct Walk {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        engine::PreviewCounters counters;
        engine::PreviewOutcome outcome;
    };
    std::shared_ptr<Walk> walk_;
    std::thread worker_;
};

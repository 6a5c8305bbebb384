// The job editor, opened modally for New job (job is null) and Edit job.
#include <QDialog>
#include <QTimer>

#include <mutex>

#include "dialogs/Form_AddEditJobs_Main.h"
#include "shell/Form1_Main.h"

int TForm1::openJobEditor(JOB_t*& job) {
    TForm_AddEditJobs editor(this, model(), job);
    // The editor stores the job itself and leaves it EDITING; the caller's own store follows at
    // once, and only then may the scheduler see the job IDLE again.
    editor.setKeepEditingAfterSave(true);
    const int result = editor.exec();
    if (result == QDialog::Accepted && job) {
        std::int64_t aid = 0;
        {
            std::lock_guard<std::recursive_mutex> g(model().Lock());
            aid = job->AID;
        }
        QTimer::singleShot(0, this, [this, aid] { TForm_AddEditJobs::releaseAfterSave(model(), aid); });
    }
    return result;
}

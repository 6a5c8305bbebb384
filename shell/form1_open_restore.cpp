// Hook point: the restore window. Like a log viewer it is a window of its own that does its
// work on a thread of its own; it holds the job's key, so a deleted job only leaves it empty.
#include "dialogs/Form_Restore_Main.h"
#include "shell/Form1_Main.h"

void TForm1::openRestoreWindow(std::int64_t jobAid) {
    auto* window = new TForm_Restore(this, model_, jobAid);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

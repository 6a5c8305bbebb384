// The job editor, opened modally for New job (aid 0) and Edit job. It works on a draft of the
// job and stores it itself; the window only lists the result.
#include <QDialog>

#include "dialogs/Form_AddEditJobs_Main.h"
#include "shell/Form1_Main.h"

int TForm1::openJobEditor(std::int64_t& aid) {
    TForm_AddEditJobs editor(this, model(), aid);
    const int result = editor.exec();
    aid = editor.jobAid();
    return result;
}

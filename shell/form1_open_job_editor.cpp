// Hook point: the job editor (its own issue). Until it lands, New Job and Edit Job open nothing.
#include <QDialog>

#include "shell/Form1_Main.h"

int TForm1::openJobEditor(JOB_t*& job) {
    (void)job;
    return QDialog::Rejected;
}

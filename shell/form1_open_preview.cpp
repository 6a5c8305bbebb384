// Hook point: the preview windows. Each walks on a thread of its own over a copy of its job;
// the main window only opens them and ends them with its own life.
#include "dialogs/Form_Preview_Main.h"
#include "shell/Form1_Main.h"

void TForm1::openPreview(std::int64_t aid) {
    auto* preview = new TForm_Preview(this, model_, aid);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
}

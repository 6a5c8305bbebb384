// Hook point: the about box, modal; it is gone when it closes.
#include "dialogs/Form_About_Main.h"
#include "shell/Form1_Main.h"

void TForm1::openAboutBox() {
    TForm_About box(this);
    box.exec();
}

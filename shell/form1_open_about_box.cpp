// Hook point: the about box (its own issue). Until it lands, About opens nothing.
#include "shell/Form1_Main.h"

void TForm1::openAboutBox() {}

// Hook point: the log viewer (its own issue). Until it lands, View Log opens nothing.
#include "shell/Form1_Main.h"

void TForm1::openLogViewer(LOG_t& log) { (void)log; }

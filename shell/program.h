#pragma once

#include <QStringList>

namespace shell {

// The program: one copy per user (a second one shows the first one's window and exits with 0;
// a catalogue held by strandkeep-cli is refused with a message), the catalogue loaded or its
// failure told, the main window shown, the event loop run, the safe exit. Returns the exit
// status. `arguments` are the program's arguments without its name: "--hidden" starts it in
// the tray.
int runStrandkeep(const QStringList& arguments);

}  // namespace shell

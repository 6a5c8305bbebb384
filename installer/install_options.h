#pragma once

#include <QString>

namespace installer {

// The choices the wizard hands to the installation steps, read from its controls.
struct InstallOptions {
    bool installApplication = true;     // "Install Strandkeep and related files."
    bool noShortcuts = false;           // "Do not create shortcut folder in the All Users group."
    bool advancedManualInstall = false; // "Advanced Manual Install"
    QString installFolder;              // the folder box's text; completed with "/" by the steps
};

}  // namespace installer

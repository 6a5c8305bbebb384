#pragma once

#include <QString>

namespace installer {

// What the installation steps need from the window that shows them: the progress bar and
// status label, the pump of pending window messages, the responsive wait and the error box.
// The wizard implements it with its widgets; tests record the calls.
class InstallFeedback {
public:
    virtual ~InstallFeedback() = default;
    virtual void setStatus(const QString& text) = 0;
    // Advances the bar by its step, a tenth of its range.
    virtual void step() = 0;
    // Sets the bar to its maximum.
    virtual void fill() = 0;
    // Lets pending window messages run, so the window repaints and "Cancel" stays active.
    virtual void pump() = 0;
    // Waits while the window stays responsive.
    virtual void waitSeconds(int seconds) = 0;
    // A modal error message box with an OK button.
    virtual void showError(const QString& text) = 0;
};

}  // namespace installer

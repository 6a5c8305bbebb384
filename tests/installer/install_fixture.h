#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

#include "installer/install_feedback.h"
#include "installer/install_places.h"

namespace installer_testing {

// Records what the steps show, in order, as short lines: "status: ...", "step", "fill",
// "pump", "wait 5", "error: ...".
class RecordingFeedback : public installer::InstallFeedback {
public:
    void setStatus(const QString& text) override { events << "status: " + text; }
    void step() override { events << "step"; ++steps; }
    void fill() override { events << "fill"; }
    void pump() override { events << "pump"; }
    void waitSeconds(int seconds) override { events << "wait " + QString::number(seconds); }
    void showError(const QString& text) override { events << "error: " + text; errors << text; }

    QStringList events;
    QStringList errors;
    int steps = 0;
};

// Install places inside a fresh sandbox folder, shaped like the system-wide ones.
installer::InstallPlaces sandboxPlaces(const std::string& root);

QByteArray fileBytes(const QString& path);
QString q(const std::string& text);

}  // namespace installer_testing

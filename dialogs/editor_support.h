#pragma once

#include <QString>

#include <string>

class QWidget;

namespace dialogs {

// Texts cross between the records (UTF-8 bytes) and the controls here.
inline QString fromRecord(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
inline std::string toRecord(const QString& text) { return text.toUtf8().toStdString(); }

// The home folder as a record text.
std::string homeFolder();

// The message every editor shows when the job is busy and nothing may be written.
inline constexpr const char* kJobNotIdle = "Job must be in an IDLE state to save changes.";

// Edits and lists that can be switched off show it in their background: the window colour when
// enabled, the button-face colour when not.
void setEditEnabled(QWidget* control, bool enabled);

// The folder a picker starts from: the trimmed text, or the Desktop when it is empty.
QString pickerStart(const QString& text);

}  // namespace dialogs

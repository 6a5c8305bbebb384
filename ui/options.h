#pragma once

#include <QList>
#include <QString>

#include <cstdint>

class QWidget;

namespace ui {

class Settings;

// The main window's view options, read once at start and written once at exit.
struct Options {
    std::int32_t SizerLeftPane = 130;  // height of the job list above the splitter
    QWidget* AppWindow = nullptr;      // never stored
    QString SortColumn;                // kept and stored; nothing sorts by it
    std::int32_t SortDirection = 2;    // kept and stored
    std::int32_t ShowToolbar = 1;      // 0 or 1
    std::int32_t ShowStatusbar = 1;    // 0 or 1
    std::int32_t FullRowSelect = 1;    // kept and stored
    // Column widths of the job list and the log list, left to right ("200,150,120"); empty:
    // the designed widths.
    QString JobColumns;
    QString LogColumns;
};

// Column widths as stored ("200,150,120") and back; widths that are not positive numbers are
// left out of the list read.
QList<int> columnWidths(const QString& stored);
QString columnWidthsText(const QList<int>& widths);

// Every field from the settings, each with its default when absent. A job-list height below
// 50 (compared as unsigned, as it was stored) becomes 130. Never fails.
void loadOptions(const Settings& settings, Options& options);
// Writes every field in the fixed order; a failed write is ignored (false is returned so a
// caller may tell, but nothing is reported to the user).
bool saveOptions(Settings& settings, const Options& options);

}  // namespace ui

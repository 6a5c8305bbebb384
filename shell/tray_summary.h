#pragma once

#include <QString>

#include <optional>

namespace shell {

// What the tray's hint tells at a glance: the next scheduled run and the result of the last run.
struct TraySummary {
    struct Next {
        QString job;
        QString when;  // as the job list shows it
    };
    struct Last {
        QString job;
        QString when;
        int level = 0;  // the log's STATUS_LEVEL: 0 clean, 1 warnings, 2 errors
    };
    std::optional<Next> next;
    std::optional<Last> last;
};

// "Strandkeep" (or the given first line), then a line for the next run and one for the last.
QString trayToolTip(const TraySummary& summary, const QString& firstLine = QStringLiteral("Strandkeep"));

}  // namespace shell

/*
 * Builds the tray tooltip from a TraySummary: the given first line, then one line for the next run
 * and one for the last run, with its result in words.
 */
#include "shell/tray_summary.h"

namespace shell {

namespace {

QString resultText(int level) {
    switch (level) {
        case 0: return QStringLiteral("finished without problems");
        case 1: return QStringLiteral("finished with warnings");
        // Any level other than 0 and 1, e.g. 2 or -1, reads as errors.
        default: return QStringLiteral("ended with errors");
    }
}

}  // namespace

QString trayToolTip(const TraySummary& summary, const QString& firstLine) {
    QString text = firstLine;
    // With no next run and a last run of job "Home", level 1 and when W, the text reads:
    // Strandkeep / Next run: none scheduled / Last run: "Home" finished with warnings (W).
    text += summary.next ? QStringLiteral("\nNext run: \"%1\" at %2").arg(summary.next->job, summary.next->when)
                         : QStringLiteral("\nNext run: none scheduled");
    text += summary.last ? QStringLiteral("\nLast run: \"%1\" %2 (%3)")
                               .arg(summary.last->job, resultText(summary.last->level), summary.last->when)
                         : QStringLiteral("\nLast run: none yet");
    return text;
}

}  // namespace shell

/*
 * Maps role numbers to icon resources; a number outside 0 to kImageCount-1 gets an empty path and
 * a null icon.
 */
#include "ui/icons.h"

namespace ui {

QString roleIconPath(int role) {
    if (role < 0 || role >= kImageCount) return {};
    return QStringLiteral(":/icons/role-%1.svg").arg(role, 2, 10, QLatin1Char('0'));
}

QIcon roleIcon(int role) {
    const QString path = roleIconPath(role);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QIcon applicationIcon() { return QIcon(QStringLiteral(":/icons/strandkeep.svg")); }

}  // namespace ui

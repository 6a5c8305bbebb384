/*
 * Small helpers for editors: the home folder as a record text, a picker's start folder, and a
 * control's enabled state shown in its background.
 */
#include "dialogs/editor_support.h"

#include <QDir>
#include <QPalette>
#include <QStyle>
#include <QWidget>

#include "ui/browse_dialogs.h"

namespace dialogs {

std::string homeFolder() { return toRecord(QDir::homePath()); }

void setEditEnabled(QWidget* control, bool enabled) {
    if (!control) return;
    control->setEnabled(enabled);
    QPalette palette = control->palette();
    // Both background colours come from the style's standard Active group and are set for every
    // colour group.
    const QPalette standard = control->style() ? control->style()->standardPalette() : QPalette();
    palette.setColor(QPalette::All, QPalette::Base,
                     enabled ? standard.color(QPalette::Active, QPalette::Base) : standard.color(QPalette::Active, QPalette::Button));
    control->setPalette(palette);
}

QString pickerStart(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? ui::desktopFolder() : trimmed;
}

}  // namespace dialogs

#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

// The places the PDF manual may be, in order: beside the program (an installed copy), then,
// only when the program runs from its build tree (a CMakeCache.txt in the folder above it),
// that tree's docs/ folder, where the build renders it.
QStringList manualPdfCandidates(const QString& programFolder);
// The first candidate that is a file; empty when there is none.
QString findManualPdf(const QString& programFolder);

// Opens the manual. The PDF goes to the desktop's opener; where there is no PDF, no opener,
// or the opener fails, the manual opens in a window of the program instead. Never nothing.
void openManual(QWidget* parent);
// The manual inside the program: its text with its headings as a contents list. One window,
// brought to the front when it is open already.
QWidget* openManualWindow(QWidget* parent);

// Test seam: the program that opens a PDF (default "xdg-open", looked up on PATH; an empty
// name means there is none) and the program folder searched (default the running program's).
class ManualSeam {
public:
    static void setOpener(const QString& program);
    static QString opener();
    static void setProgramFolder(const QString& folder);
    static QString programFolder();
    static void reset();
};

}  // namespace ui

#include "ui/manual_help.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <optional>

#include "ui/manual_window.h"
#include "utility/qutility.h"

namespace ui {

namespace {

std::optional<QString>& openerOverride() {
    static std::optional<QString> program;
    return program;
}

std::optional<QString>& folderOverride() {
    static std::optional<QString> folder;
    return folder;
}

QString openerPath() {
    const QString name = ManualSeam::opener();
    if (name.isEmpty()) return {};
    if (QFileInfo(name).isAbsolute()) return QFileInfo(name).isExecutable() ? name : QString();
    return QStandardPaths::findExecutable(name);
}

}  // namespace

void ManualSeam::setOpener(const QString& program) { openerOverride() = program; }
QString ManualSeam::opener() { return openerOverride().value_or(QStringLiteral("xdg-open")); }
void ManualSeam::setProgramFolder(const QString& folder) { folderOverride() = folder; }
QString ManualSeam::programFolder() {
    if (folderOverride()) return *folderOverride();
    return QString::fromUtf8(utility::QUTILITY().getModulePath(true));
}
void ManualSeam::reset() {
    openerOverride().reset();
    folderOverride().reset();
}

QStringList manualPdfCandidates(const QString& programFolder) {
    const QDir folder(programFolder);
    QStringList places{folder.filePath(QStringLiteral("manual.pdf"))};
    // A build tree keeps each program in a folder of its own and the rendered manual in docs/.
    // Only a build tree: an installed copy never looks outside its own folder.
    QDir above(programFolder);
    if (above.cdUp() && QFileInfo(above.filePath(QStringLiteral("CMakeCache.txt"))).isFile())
        places << above.filePath(QStringLiteral("docs/manual.pdf"));
    return places;
}

QString findManualPdf(const QString& programFolder) {
    for (const QString& place : manualPdfCandidates(programFolder))
        if (QFileInfo(place).isFile()) return place;
    return {};
}

void openManual(QWidget* parent) {
    const QString pdf = findManualPdf(ManualSeam::programFolder());
    const QString opener = openerPath();
    if (pdf.isEmpty() || opener.isEmpty()) {
        openManualWindow(parent);
        return;
    }
    // The opener's answer decides: xdg-open ends with an error when no program takes PDFs. The
    // process has no parent, so ending Strandkeep never ends a viewer it started.
    auto* process = new QProcess;
    const QPointer<QWidget> owner(parent);
    auto fallBack = [process, owner] {
        process->deleteLater();
        openManualWindow(owner);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [process, fallBack](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) fallBack();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, fallBack](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) fallBack();
                         else process->deleteLater();
                     });
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(opener, {pdf});
}

}  // namespace ui

/*
 * Builds the message shown when the job catalogue cannot be opened, filling in the failed result's
 * path and reason as UTF-8 text.
 */
#include "shell/catalogue_check.h"

namespace shell {

QString catalogueLoadError(const engine::CommandResult& failure) {
    return QStringLiteral(
               "The job catalogue could not be opened:\n%1\n\nReason: %2\n\n"
               "Strandkeep ends now, so that no job is lost or shown as missing. Check that the file is readable "
               "and writable and that no other program holds it, then start Strandkeep again.")
        .arg(QString::fromUtf8(failure.cataloguePath), QString::fromUtf8(failure.reason));
}

}  // namespace shell

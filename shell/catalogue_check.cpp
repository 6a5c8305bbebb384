#include "shell/catalogue_check.h"

#include <sqlite3.h>

#include "engine/model.h"

namespace shell {

QString catalogueLoadError(engine::Model& model) {
    std::lock_guard<std::recursive_mutex> g(model.Lock());
    QSQL& store = model.Store();
    QString reason = QString::fromUtf8(store.LastError);
    if (reason.isEmpty()) reason = QString::fromUtf8(sqlite3_errstr(store.LastResult));
    return QStringLiteral(
               "The job catalogue could not be opened:\n%1\n\nReason: %2\n\n"
               "Strandkeep ends now, so that no job is lost or shown as missing. Check that the file is readable "
               "and writable and that no other program holds it, then start Strandkeep again.")
        .arg(QString::fromUtf8(store.DatabasePath), reason);
}

}  // namespace shell

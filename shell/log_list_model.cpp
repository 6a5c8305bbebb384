/*
 * Lists the logs of one job as a copied, newest-first vector behind a Qt table model. setJob
 * stores the job's AID and calls resetCount, which replaces every row from model_.logRows. addLog
 * and removeLogs then patch single rows keyed by DATE and send Qt insert and remove signals. data
 * reads the row copies and formats dates through the model's utility object.
 */
#include "shell/log_list_model.h"

#include <algorithm>

#include "engine/model.h"
#include "ui/icons.h"

namespace shell {

int logImageRole(std::int32_t statusLevel) {
    // Any level other than 1 and 2, including 0 and negative values, maps to the clean image.
    if (statusLevel == 1) return ui::kImageLogWarnings;
    if (statusLevel == 2) return ui::kImageLogErrors;
    return ui::kImageLogClean;
}

LogListModel::LogListModel(engine::Model& model, QObject* parent) : QAbstractTableModel(parent), model_(model) {}

void LogListModel::setJob(std::optional<std::int64_t> aid) {
    jobAid_ = aid;
    resetCount();
}

void LogListModel::resetCount() {
    std::vector<engine::LogRow> rows;
    // With no job set the vector stays empty, so the reset leaves an empty list.
    if (jobAid_) rows = model_.logRows(*jobAid_);
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void LogListModel::addLog(const engine::LogRow& row) {
    // Rows of other jobs, and a DATE already listed, are dropped, so a repeated notice does not
    // add a second line.
    if (!jobAid_ || row.jobAid != *jobAid_) return;
    for (const auto& r : rows_)
        if (r.date == row.date) return;
    // The new row goes before the first row with an older date, which keeps newest first. With
    // dates 300, 200, 100, a date of 250 lands at index 1, 400 at index 0 and 50 at the end (index
    // 3).
    const auto at = std::find_if(rows_.begin(), rows_.end(), [&](const auto& r) { return r.date < row.date; });
    const int index = static_cast<int>(at - rows_.begin());
    beginInsertRows(QModelIndex(), index, index);
    rows_.insert(at, row);
    endInsertRows();
}

void LogListModel::removeLogs(const std::vector<std::int64_t>& dates) {
    // Each date removes at most its first matching row, and dates not listed are ignored. Every
    // removal has its own bracket because indexes shift after each erase.
    for (const std::int64_t date : dates)
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].date == date) {
                const int at = static_cast<int>(i);
                beginRemoveRows(QModelIndex(), at, at);
                rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
                endRemoveRows();
                break;
            }
}

int LogListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

int LogListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant LogListModel::data(const QModelIndex& index, int role) const {
    // With no job set there are no cells, even if rows remain.
    if (!index.isValid() || !jobAid_ || index.row() >= rowCount() || index.column() >= captions_.size()) return {};
    const engine::LogRow& log = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::UserRole) return index.column() == 0 ? QVariant(qlonglong(log.date)) : QVariant();
    if (role == Qt::DecorationRole)
        return index.column() == 0 ? QVariant(ui::roleIcon(logImageRole(log.statusLevel))) : QVariant();
    if (role != Qt::DisplayRole) return {};
    const QString& caption = captions_[index.column()];
    const utility::QUTILITY& u = model_.Utility();
    if (caption == QLatin1String("Date")) return QString::fromUtf8(u.formatTime(log.date, utility::kListTimeFormat));
    // The ID column shows the same DATE value, cast to unsigned and written as decimal text.
    if (caption == QLatin1String("ID")) return QString::fromUtf8(u.u64ToText(static_cast<std::uint64_t>(log.date)));
    return {};
}

QVariant LogListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions_.size())
        return captions_[section];
    return {};
}

}  // namespace shell

#include "shell/log_list_model.h"

#include "engine/model.h"
#include "shell/job_lookup.h"
#include "ui/icons.h"

namespace shell {

int logImageRole(std::int32_t statusLevel) {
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
    beginResetModel();
    rows_.clear();
    if (jobAid_) {
        std::lock_guard<std::recursive_mutex> g(model_.Lock());
        if (JOB_t* job = findJobByAid(model_, *jobAid_))
            for (const auto& log : job->Logs) rows_.push_back(log->DATE);
    }
    endResetModel();
}

int LogListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

int LogListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant LogListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !jobAid_ || index.row() >= rowCount() || index.column() >= captions_.size()) return {};
    const std::int64_t date = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::UserRole) return index.column() == 0 ? QVariant(qlonglong(date)) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::DecorationRole) return {};
    std::lock_guard<std::recursive_mutex> g(model_.Lock());
    JOB_t* job = findJobByAid(model_, *jobAid_);
    const LOG_t* found = job ? findLogByDate(*job, date) : nullptr;
    // Deleted since the rows were taken; the next notification recounts.
    if (!found) return {};
    const LOG_t& log = *found;
    if (role == Qt::DecorationRole)
        return index.column() == 0 ? QVariant(ui::roleIcon(logImageRole(log.STATUS_LEVEL))) : QVariant();
    const QString& caption = captions_[index.column()];
    const utility::QUTILITY& u = model_.Utility();
    if (caption == QLatin1String("Date")) return QString::fromUtf8(u.formatTime(log.DATE, utility::kListTimeFormat));
    if (caption == QLatin1String("ID")) return QString::fromUtf8(u.u64ToText(static_cast<std::uint64_t>(log.DATE)));
    return {};
}

QVariant LogListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions_.size())
        return captions_[section];
    return {};
}

}  // namespace shell

#include "shell/job_list_model.h"

#include "engine/model.h"
#include "shell/job_lookup.h"

namespace shell {

JobListModel::JobListModel(engine::Model& model, QObject* parent) : QAbstractTableModel(parent), model_(model) {}

void JobListModel::setCaptions(const QStringList& captions) {
    beginResetModel();
    captions_ = captions;
    endResetModel();
}

void JobListModel::resetCount() {
    beginResetModel();
    rows_.clear();
    {
        std::lock_guard<std::recursive_mutex> g(model_.Lock());
        for (std::size_t i = 0; JOB_t* job = model_.JobAt(i); ++i) rows_.push_back(job->AID);
    }
    endResetModel();
}

void JobListModel::repaint() {
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int JobListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

int JobListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant JobListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= captions_.size()) return {};
    const std::int64_t aid = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::UserRole) return index.column() == 0 ? QVariant(qlonglong(aid)) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    std::lock_guard<std::recursive_mutex> g(model_.Lock());
    JOB_t* job = shell::findJobByAid(model_, aid);
    // Deleted since the rows were taken; the next notification recounts.
    if (!job) return {};
    const QString& caption = captions_[index.column()];
    if (caption == QLatin1String("Job")) {
        if (role == Qt::ToolTipRole) return QString::fromUtf8(job->DESCRIPTION);
        return QString::fromUtf8(job->NAME);
    }
    if (role == Qt::ToolTipRole) return {};
    if (caption == QLatin1String("Status")) return QString::fromUtf8(model_.StateName(job));
    if (caption == QLatin1String("Next Run")) return QString::fromUtf8(model_.NextRunText(*job));
    return {};
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions_.size())
        return captions_[section];
    return {};
}

}  // namespace shell

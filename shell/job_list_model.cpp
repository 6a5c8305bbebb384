#include "shell/job_list_model.h"

#include "engine/model.h"

namespace shell {

JobListModel::JobListModel(engine::Model& model, QObject* parent) : QAbstractTableModel(parent), model_(model) {}

void JobListModel::setCaptions(const QStringList& captions) {
    beginResetModel();
    captions_ = captions;
    endResetModel();
}

void JobListModel::resetCount() {
    beginResetModel();
    count_ = static_cast<int>(model_.JobCount());
    endResetModel();
}

void JobListModel::repaint() {
    if (count_ > 0) emit dataChanged(index(0, 0), index(count_ - 1, columnCount() - 1));
}

int JobListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

int JobListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant JobListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= captions_.size()) return {};
    if (role != Qt::DisplayRole && role != Qt::UserRole && role != Qt::ToolTipRole) return {};
    std::lock_guard<std::recursive_mutex> g(model_.Lock());
    JOB_t* job = model_.JobAt(static_cast<std::size_t>(index.row()));
    // The list changed since the count was taken; the next notification recounts.
    if (!job) return {};
    if (role == Qt::UserRole) return index.column() == 0 ? QVariant(qlonglong(job->AID)) : QVariant();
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

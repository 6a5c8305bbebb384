/*
 * Keeps a copied vector of job rows behind a Qt table model, so views read cells without touching
 * engine::Model. resetCount replaces the whole vector from model_.jobRows(). updateRow and
 * removeJob patch one line, found by its AID, and send the matching Qt insert, remove or change
 * signals. Cell text is chosen by comparing the column's caption text, and captions_ also gives
 * the column count and the header texts.
 */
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
    // The rows are fetched before beginResetModel, so the reset bracket covers only the move and
    // views are not left in a reset while the model is asked.
    std::vector<engine::JobRow> rows = model_.jobRows();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

bool JobListModel::updateRow(const engine::JobRow& row) {
    // A linear search by AID. A listed job has its whole line, from column 0 to the last caption,
    // reported changed. Otherwise the row is appended at the end inside an insert bracket.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].aid == row.aid) {
            rows_[i] = row;
            const int at = static_cast<int>(i);
            emit dataChanged(index(at, 0), index(at, columnCount() - 1));
            return true;
        }
    const int at = rowCount();
    beginInsertRows(QModelIndex(), at, at);
    rows_.push_back(row);
    endInsertRows();
    return false;
}

bool JobListModel::removeJob(std::int64_t aid) {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].aid == aid) {
            const int at = static_cast<int>(i);
            beginRemoveRows(QModelIndex(), at, at);
            rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
            endRemoveRows();
            return true;
        }
    return false;
}

void JobListModel::repaint() {
    // Skipped on an empty list, where rowCount() - 1 would be -1 and give no valid index.
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// The pointer points into rows_, so any later reset, insert or removal can leave it dangling.
const engine::JobRow* JobListModel::rowOf(std::int64_t aid) const {
    for (const auto& row : rows_)
        if (row.aid == aid) return &row;
    return nullptr;
}

int JobListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

int JobListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant JobListModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes beyond the current rows or captions, e.g. a view still asking for row 5
    // after a reset to three rows.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= captions_.size()) return {};
    const engine::JobRow& row = rows_[static_cast<std::size_t>(index.row())];
    // Only column 0 carries the AID under Qt::UserRole, whatever its caption is.
    if (role == Qt::UserRole) return index.column() == 0 ? QVariant(qlonglong(row.aid)) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const QString& caption = captions_[index.column()];
    // Only the Job column has a tooltip, the description; every other column returns empty for
    // ToolTipRole below. A caption matching none of the three texts gives empty cells.
    if (caption == QLatin1String("Job")) {
        if (role == Qt::ToolTipRole) return QString::fromUtf8(row.description);
        return QString::fromUtf8(row.name);
    }
    if (role == Qt::ToolTipRole) return {};
    if (caption == QLatin1String("Status")) return QString::fromUtf8(engine::StateDisplayName(row.state));
    if (caption == QLatin1String("Next Run")) return QString::fromUtf8(row.nextRunText);
    return {};
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions_.size())
        return captions_[section];
    return {};
}

}  // namespace shell

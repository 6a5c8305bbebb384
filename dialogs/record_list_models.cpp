/*
 * Table models over a job draft's locations and over one location's exclusions, plus helpers that
 * turn a row's key back into its record. Each model caches its row count in count_, and only
 * recount refreshes it, by resetting the whole view. Column 0's Qt::UserRole value is the record's
 * address as a quintptr. The find and remove helpers compare that key against the current list, so
 * a key whose record has left the list gives null or false.
 */
#include "dialogs/record_list_models.h"

#include <algorithm>

#include "dialogs/editor_support.h"

namespace dialogs {

LocationListModel::LocationListModel(JOB_t& draft, QObject* parent) : QAbstractTableModel(parent), job_(draft) {}

void LocationListModel::recount() {
    beginResetModel();
    // rowCount reports this cached value, so callers must call recount after changing
    // job_.Locations before the view sees the change.
    count_ = static_cast<int>(job_.Locations.size());
    endResetModel();
}

int LocationListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }
int LocationListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant LocationListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::UserRole)) return {};
    // Guards against a row past the list's current size, which can happen between a change to the
    // draft and the next recount.
    if (index.row() >= static_cast<int>(job_.Locations.size())) return {};
    const LOCATION_t& location = *job_.Locations[static_cast<std::size_t>(index.row())];
    // Only column 0 carries the key; column 1 gives an empty value for Qt::UserRole.
    if (role == Qt::UserRole) return index.column() == 0 ? QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(&location)) : QVariant();
    return fromRecord(index.column() == 0 ? location.SOURCE : location.TARGET);
}

QVariant LocationListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("Source") : QStringLiteral("Target");
}

ExclusionListModel::ExclusionListModel(LOCATION_t* location, QObject* parent)
    : QAbstractTableModel(parent), location_(location) {}

void ExclusionListModel::setLocation(LOCATION_t* location) {
    location_ = location;
    recount();
}

void ExclusionListModel::recount() {
    beginResetModel();
    // A null location gives zero rows, and data returns empty values for it.
    count_ = location_ ? static_cast<int>(location_->Exclusions.size()) : 0;
    endResetModel();
}

int ExclusionListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }
int ExclusionListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant ExclusionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !location_ || (role != Qt::DisplayRole && role != Qt::UserRole)) return {};
    if (index.row() >= static_cast<int>(location_->Exclusions.size())) return {};
    const EXCLUSION_t& exclusion = *location_->Exclusions[static_cast<std::size_t>(index.row())];
    if (role == Qt::UserRole) return index.column() == 0 ? QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(&exclusion)) : QVariant();
    if (index.column() == 0) return fromRecord(exclusion.VALUE);
    // Every TYPE other than EXCLUSION_REGEX is shown as PATH.
    return exclusion.TYPE == EXCLUSION_REGEX ? QStringLiteral("REGEX") : QStringLiteral("PATH");
}

QVariant ExclusionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("Value") : QStringLiteral("Type");
}

LOCATION_t* findLocation(JOB_t& job, quintptr key) {
    for (const auto& location : job.Locations)
        if (reinterpret_cast<quintptr>(location.get()) == key) return location.get();
    return nullptr;
}

EXCLUSION_t* findExclusion(LOCATION_t& location, quintptr key) {
    for (const auto& exclusion : location.Exclusions)
        if (reinterpret_cast<quintptr>(exclusion.get()) == key) return exclusion.get();
    return nullptr;
}

bool removeLocation(JOB_t& job, quintptr key) {
    auto& list = job.Locations;
    // Erases only the first element with this address. count_ is not updated here, so recount must
    // follow.
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& l) { return reinterpret_cast<quintptr>(l.get()) == key; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

bool removeExclusion(LOCATION_t& location, quintptr key) {
    auto& list = location.Exclusions;
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return reinterpret_cast<quintptr>(e.get()) == key; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

}  // namespace dialogs

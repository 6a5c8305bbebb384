#pragma once

#include <QAbstractTableModel>

#include <cstddef>

#include "store/records.h"

namespace dialogs {

// The location list of the job editor, over the editor's draft of the job (a copy the model
// handed out, touched by the window's thread alone). Column 0 carries the location's address
// in Qt::UserRole; callers look it up again in the draft before using it.
class LocationListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LocationListModel(JOB_t& draft, QObject* parent = nullptr);
    // Takes the count from the draft again and repaints every row.
    void recount();
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    JOB_t& job_;
    int count_ = 0;
};

// The exclusion list of the location editor, made the same way ("Value", "Type").
class ExclusionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ExclusionListModel(LOCATION_t* location, QObject* parent = nullptr);
    void setLocation(LOCATION_t* location);
    void recount();
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    LOCATION_t* location_;
    int count_ = 0;
};

// The record behind a list row's key, when it is still in its list; null otherwise.
LOCATION_t* findLocation(JOB_t& job, quintptr key);
EXCLUSION_t* findExclusion(LOCATION_t& location, quintptr key);
// Removes the record behind the key from the draft; false when it is not there.
bool removeLocation(JOB_t& job, quintptr key);
bool removeExclusion(LOCATION_t& location, quintptr key);

}  // namespace dialogs

#pragma once

#include <QAbstractTableModel>

#include <cstddef>

#include "engine/model.h"

namespace dialogs {

// The location list of the job editor: a virtual list that reads each row from the model under
// its lock and keeps nothing but the row count it was last told. Column 0 carries the
// location's address in Qt::UserRole; callers look it up again in the job before using it.
class LocationListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    LocationListModel(engine::Model& model, JOB_t& job, QObject* parent = nullptr);
    // Takes the count from the model again and repaints every row.
    void recount();
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    engine::Model& model_;
    JOB_t& job_;
    int count_ = 0;
};

// The exclusion list of the location editor, made the same way ("Value", "Type").
class ExclusionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ExclusionListModel(engine::Model& model, LOCATION_t* location, QObject* parent = nullptr);
    void setLocation(LOCATION_t* location);
    void recount();
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    engine::Model& model_;
    LOCATION_t* location_;
    int count_ = 0;
};

// The record behind a list row's key, when it is still in its list; null otherwise.
LOCATION_t* findLocation(JOB_t& job, quintptr key);
EXCLUSION_t* findExclusion(LOCATION_t& location, quintptr key);

}  // namespace dialogs

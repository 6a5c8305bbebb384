#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "engine/model_values.h"

namespace engine {
class Model;
}

namespace shell {

// The job list: the rows as the model last handed them out (copies), so painting never
// waits for the model. A notification's row replaces its line (updateRow); the whole list is
// taken anew after the window's own commands (resetCount). Cell texts are chosen by the
// column's caption, so columns may be reordered or removed. Qt::UserRole of column 0 is the
// job's AID, the key a selection is held by.
class JobListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit JobListModel(engine::Model& model, QObject* parent = nullptr);

    void setCaptions(const QStringList& captions);
    // Takes every row anew from the model.
    void resetCount();
    // The job's line shows the row; a job not listed yet is appended. False when it was new.
    bool updateRow(const engine::JobRow& row);
    // The job's line goes; false when it was not listed.
    bool removeJob(std::int64_t aid);
    // Every visible row is asked for again (the count stays).
    void repaint();
    // The row of the job, or null.
    const engine::JobRow* rowOf(std::int64_t aid) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    engine::Model& model_;
    QStringList captions_{QStringLiteral("Job"), QStringLiteral("Status"), QStringLiteral("Next Run")};
    std::vector<engine::JobRow> rows_;
};

}  // namespace shell

#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace engine {
class Model;
}

namespace shell {

// The job list: reads every row from the model under its lock when the view paints it. It
// keeps no job data, only which job each row stands for (its AID), taken anew with the count
// on each notification (resetCount), so a row never changes its job between two
// notifications while workers change the model. Cell texts are chosen by the column's
// caption, so columns may be reordered or removed. Qt::UserRole of column 0 is the job's AID,
// the key a selection is held by.
class JobListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit JobListModel(engine::Model& model, QObject* parent = nullptr);

    void setCaptions(const QStringList& captions);
    void resetCount();
    // Every visible row is asked for again (the count stays).
    void repaint();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    engine::Model& model_;
    QStringList captions_{QStringLiteral("Job"), QStringLiteral("Status"), QStringLiteral("Next Run")};
    std::vector<std::int64_t> rows_;
};

}  // namespace shell

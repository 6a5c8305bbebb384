#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/model_values.h"

namespace engine {
class Model;
}

namespace shell {

// The run logs of the selected job, newest first: copies of their rows, so painting never
// waits for the model. The job is held by its AID and each row by its log's DATE (also the
// number in its file name). A run's new log enters at its place (addLog); deleted logs leave
// (removeLogs); the whole list is taken anew when the job changes (setJob, resetCount).
// Qt::UserRole of column 0 is the DATE, the key a selection is held by. Column 0 shows the
// status image.
class LogListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LogListModel(engine::Model& model, QObject* parent = nullptr);

    // The job whose logs are listed (none: an empty list); the rows are taken anew.
    void setJob(std::optional<std::int64_t> aid);
    std::optional<std::int64_t> job() const { return jobAid_; }
    void resetCount();
    // A log of the listed job enters at its place by date; others are ignored.
    void addLog(const engine::LogRow& row);
    void removeLogs(const std::vector<std::int64_t>& dates);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    engine::Model& model_;
    QStringList captions_{QStringLiteral("Date"), QStringLiteral("ID")};
    std::optional<std::int64_t> jobAid_;
    std::vector<engine::LogRow> rows_;
};

// The image role of a log by its status level: 1 warnings, 2 errors, anything else clean.
int logImageRole(std::int32_t statusLevel);

}  // namespace shell

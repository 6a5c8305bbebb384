#pragma once

#include <QWidget>

class QAbstractItemView;
class QPushButton;

namespace shell {

// What an empty job list says on a first start: what a job is, and a button to make one. It
// lies over the list's viewport and shows exactly while the list has no rows.
class EmptyJobHint : public QWidget {
    Q_OBJECT
public:
    explicit EmptyJobHint(QAbstractItemView& list);
    // Shown when the list is empty, hidden otherwise.
    void follow();
    QPushButton* button() const { return button_; }

signals:
    void newJobRequested();

private:
    QAbstractItemView& list_;
    QPushButton* button_;
};

}  // namespace shell

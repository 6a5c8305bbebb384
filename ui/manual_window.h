#pragma once

#include <QWidget>

class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {

// The user manual inside the program, for desktops without a PDF viewer: the manual's own
// Markdown (compiled in), its headings as a contents list beside it.
class ManualWindow : public QWidget {
    Q_OBJECT
public:
    explicit ManualWindow(QWidget* parent = nullptr);

    QTextBrowser* text() const { return text_; }
    QTreeWidget* contents() const { return contents_; }
    // Scrolls the text so the heading of the item is at the top.
    void showHeading(QTreeWidgetItem* item);

private:
    void fillContents();

    QTextBrowser* text_;
    QTreeWidget* contents_;
};

}  // namespace ui

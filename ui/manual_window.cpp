/*
 * Shows the compiled-in Markdown manual in a text browser beside a tree of its headings. The
 * constructor loads the text first, then fillContents walks the document's blocks and stores each
 * heading's character position on its tree item. Selecting or activating an item makes showHeading
 * look that position up again and scroll to the block. openManualWindow keeps a single instance
 * through a guarded static pointer, which becomes null when the window closes and deletes itself.
 */
#include "ui/manual_window.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

#include "ui/icons.h"
#include "ui/manual_help.h"

namespace ui {

namespace {

// Item data role that holds the heading block's character position in the document.
constexpr int kPositionRole = Qt::UserRole;

QString manualText() {
    QFile file(QStringLiteral(":/manual/manual.md"));
    // A missing resource still yields a heading, so neither the window nor its contents list is
    // ever empty.
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("# Strandkeep\n\nThe manual is missing from this build.");
    return QString::fromUtf8(file.readAll());
}

}  // namespace

ManualWindow::ManualWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ManualWindow"));
    setWindowTitle(QStringLiteral("Strandkeep Manual"));
    setWindowIcon(applicationIcon());
    setAttribute(Qt::WA_DeleteOnClose);

    contents_ = new QTreeWidget;
    contents_->setObjectName(QStringLiteral("tv_Contents"));
    contents_->setHeaderLabel(QStringLiteral("Contents"));
    contents_->header()->setStretchLastSection(true);
    text_ = new QTextBrowser;
    text_->setObjectName(QStringLiteral("tb_Manual"));
    text_->setOpenExternalLinks(true);
    text_->setMarkdown(manualText());

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(contents_);
    splitter->addWidget(text_);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);
    resize(920, 680);

    // This must follow setMarkdown, because the headings are read from the document that call
    // built.
    fillContents();
    connect(contents_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) showHeading(item);
    });
    connect(contents_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { showHeading(item); });
}

// The headings as the text shows them, nested by their level.
void ManualWindow::fillContents() {
    std::vector<std::pair<int, QTreeWidgetItem*>> open;  // level and item of each enclosing heading
    for (QTextBlock block = text_->document()->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level <= 0) continue;
        while (!open.empty() && open.back().first >= level) open.pop_back();
        auto* item = open.empty() ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(open.back().second);
        item->setText(0, block.text());
        item->setData(0, kPositionRole, block.position());
        open.emplace_back(level, item);
    }
    contents_->expandAll();
}

void ManualWindow::showHeading(QTreeWidgetItem* item) {
    const QTextBlock block = text_->document()->findBlock(item->data(0, kPositionRole).toInt());
    if (!block.isValid()) return;
    QTextCursor cursor(block);
    text_->setTextCursor(cursor);
    const QRectF where = text_->document()->documentLayout()->blockBoundingRect(block);
    // Scrolls to the block's layout top, which puts the heading at the top of the view rather than
    // just somewhere into view.
    text_->verticalScrollBar()->setValue(static_cast<int>(where.top()));
}

QWidget* openManualWindow(QWidget* parent) {
    static QPointer<ManualWindow> window;
    if (!window) {
        // Its own top-level window, so it stays open beside whichever window asked for it.
        Q_UNUSED(parent);
        window = new ManualWindow;
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace ui

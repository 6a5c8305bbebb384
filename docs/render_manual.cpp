// Renders the user manual from its Markdown source into the PDF that ships beside the program.
// Runs at build time: render_manual SOURCE.md OUTPUT.pdf
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTextCursor>
#include <QTextBlock>
#include <cstdio>

namespace {

// Markdown tables arrive without rules; a manual reads better with thin cell borders.
void ruleTables(QTextFrame* frame) {
    // Depth first over every child frame, so a table inside another frame, including a cell of
    // another table, is ruled too.
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            QTextTableFormat format = table->format();
            format.setBorder(1);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderBrush(QColor(120, 120, 120));
            // With collapsed borders and zero spacing, neighbouring cells share one line instead
            // of drawing two.
            format.setBorderCollapse(true);
            format.setCellPadding(4);
            format.setCellSpacing(0);
            table->setFormat(format);
        }
        ruleTables(child);
    }
}

// Headings get some air above them, code blocks a light background, so the pages can be scanned.
void spaceBlocks(QTextDocument& document) {
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        // Placing the cursor in the block makes setBlockFormat change that block alone.
        cursor.setPosition(block.position());
        if (format.headingLevel() > 0) {
            format.setTopMargin(format.headingLevel() == 1 ? 6 : 14);
            format.setBottomMargin(6);
            cursor.setBlockFormat(format);
        } else if (format.nonBreakableLines()) {
            format.setBackground(QColor(240, 240, 240));
            cursor.setBlockFormat(format);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Fonts and QPdfWriter need a GUI application object to exist before they are used.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_manual SOURCE.md OUTPUT.pdf\n");
        // 64 is the conventional exit code for a usage error (EX_USAGE in sysexits.h).
        return 64;
    }
    QFile source(QFile::decodeName(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "render_manual: cannot read %s: %s\n", argv[1], qPrintable(source.errorString()));
        return 1;
    }
    QTextDocument document;
    QFont font("DejaVu Sans");
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setMarkdown(QString::fromUtf8(source.readAll()));
    // Both passes run after setMarkdown, which builds the frames and blocks they walk.
    ruleTables(document.rootFrame());
    spaceBlocks(document);

    const QString outputName = QFile::decodeName(argv[2]);
    {
        QPdfWriter writer(outputName);
        writer.setTitle("Strandkeep User Manual");
        writer.setCreator("Strandkeep");
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(6, 4, 6, 4),
                                         QPageLayout::Millimeter));
        document.print(&writer);
    }
    QFile output(outputName);
    // print returns nothing, so a missing or empty file is the only sign that the output could not
    // be written.
    if (!output.exists() || output.size() == 0) {
        std::fprintf(stderr, "render_manual: nothing was written to %s\n", argv[2]);
        return 1;
    }
    return 0;
}

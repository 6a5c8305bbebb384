/*
 * Builds a modal, fixed-size About box. It shows a side image, the product name and version, a
 * notice, the build date, a link to the manual and an OK button. Texts are stacked in a column
 * beside the image, with the link and OK on a row below a sunken rule. Every way of closing the
 * box accepts it: the link opens the manual first, while OK, Enter and Esc go through the OK
 * button.
 */
#include "dialogs/Form_About_Main.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/icons.h"
#include "ui/message_box.h"
#include "ui/manual_help.h"
#include "ui/window_helpers.h"
#include "utility/qutility.h"

namespace {

const char* const kProductName = "Strandkeep";
const char* const kVersion = "1.0.0.9";       // the same as the program's version
// `buildDateText` reads this as whole seconds and shows it in `kDateFormat`.
const char* const kBuildTime = "1547906400";  // seconds since 1970, fixed for this build
const char* const kDateFormat = "%m/%d/%Y";

}  // namespace

TForm_About::TForm_About(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_About"));
    setWindowTitle(QStringLiteral("About"));
    // `CustomizeWindowHint` with only the title, system menu and close hints leaves no minimize or
    // maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QSize side(ui::designedSize(108), ui::designedSize(288));
    Image1->setFixedSize(side);
    // The SVG is rendered at the device pixel ratio so it stays sharp on high-density screens.
    // Scaled contents stretch it to the label's fixed size.
    Image1->setPixmap(QIcon(QStringLiteral(":/dialogs/about-side.svg")).pixmap(side, devicePixelRatioF()));
    Image1->setScaledContents(true);

    lb_ProductNameVersion =
        new QLabel(QString::fromLatin1(kProductName) + QStringLiteral("   ") + QString::fromLatin1(kVersion), this);
    lb_ProductNameVersion->setObjectName(QStringLiteral("lb_ProductNameVersion"));
    QFont large = lb_ProductNameVersion->font();
    // Enlarges the current font: a 10 pt font becomes 14 pt.
    large.setPointSizeF(large.pointSizeF() * 1.4);
    large.setBold(true);
    lb_ProductNameVersion->setFont(large);

    lb_Notice = new QLabel(QStringLiteral("Strandkeep copies your new and changed files to where you keep your backups, "
                                          "on schedule or when you ask, and keeps a log of every run.\n\n"
                                          "Copyright \u00A9 Quenlow. Provided as is, without warranty of any kind: "
                                          "read the logs of your backups and keep more than one copy of what matters."),
                           this);
    lb_Notice->setObjectName(QStringLiteral("lb_Notice"));
    lb_Notice->setWordWrap(true);
    // With word wrap and a fixed width, long text wraps at that width and the label grows in
    // height instead of widening the box.
    lb_Notice->setFixedWidth(ui::designedSize(360));

    lb_ReleaseDate = new QLabel(buildDateText(), this);
    lb_ReleaseDate->setObjectName(QStringLiteral("lb_ReleaseDate"));

    auto* Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    // The href is not opened by Qt because external links are not enabled; activation goes to
    // `linkActivated` and on to `lb_LinkClick`.
    lb_Link = new QLabel(QStringLiteral("<a href=\"manual\">Strandkeep user manual</a>"), this);
    lb_Link->setObjectName(QStringLiteral("lb_Link"));
    lb_Link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lb_Link->setCursor(Qt::PointingHandCursor);
    // The tooltip shows the path of the PDF found next to the program, or fallback text when none
    // is found.
    lb_Link->setToolTip(manualPath());
    connect(lb_Link, &QLabel::linkActivated, this, [this] { lb_LinkClick(); });

    b_OK = new QPushButton(QStringLiteral("OK"), this);
    b_OK->setObjectName(QStringLiteral("b_OK"));
    // As the default button, OK is pressed by Enter anywhere in the box.
    b_OK->setDefault(true);
    b_OK->setAutoDefault(true);
    connect(b_OK, &QPushButton::clicked, this, &TForm_About::b_OKClick);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lb_ProductNameVersion);
    texts->addSpacing(ui::designedSize(12));
    texts->addWidget(lb_Notice);
    texts->addSpacing(ui::designedSize(12));
    texts->addWidget(lb_ReleaseDate);
    // The stretch keeps the texts at the top when the image is taller than they are.
    texts->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(ui::designedSize(16));
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lb_Link);
    bottom->addStretch(1);
    bottom->addWidget(b_OK);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(ui::designedSize(8), ui::designedSize(8), ui::designedSize(8), ui::designedSize(16));
    layout->addLayout(top);
    layout->addWidget(Bevel1);
    layout->addLayout(bottom);
    // The box takes the size of its layout's hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    b_OK->setFocus();
}

QString TForm_About::buildDateText() {
    const utility::QUTILITY utility;
    return QStringLiteral("Build Date: ") +
           QString::fromUtf8(utility.formatTime(utility.textToInt64(kBuildTime), kDateFormat));
}

QString TForm_About::manualPath() {
    const QString pdf = ui::findManualPdf(ui::ManualSeam::programFolder());
    // An empty result means no PDF was found, so the tooltip describes the manual instead of
    // naming a file.
    return pdf.isEmpty() ? QStringLiteral("The manual, inside Strandkeep") : pdf;
}

// The box closes first: while it is open it would block the manual's own window.
void TForm_About::lb_LinkClick() {
    // The manual is opened against the box's parent, since the box itself is accepted right after.
    ui::openManual(parentWidget());
    accept();
}

void TForm_About::b_OKClick() { accept(); }

// Esc presses OK, as Enter does, so the box ends the same way whichever key closes it.
void TForm_About::keyPressEvent(QKeyEvent* event) {
    // Plain `QDialog` would reject on Esc; clicking OK instead makes the dialog end accepted.
    if (event->key() == Qt::Key_Escape) {
        b_OK->click();
        return;
    }
    // Other keys, Enter among them, keep the dialog's usual handling.
    QDialog::keyPressEvent(event);
}

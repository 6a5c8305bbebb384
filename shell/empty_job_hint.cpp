/*
 * Builds a centred text and a New Job button as a child of the list's viewport, placed in a layout
 * set on that viewport so it fills it. follow shows the hint only while the list has no model or
 * no rows. Nothing here watches the model, so callers must call follow again after the rows
 * change.
 */
#include "shell/empty_job_hint.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

EmptyJobHint::EmptyJobHint(QAbstractItemView& list) : QWidget(list.viewport()), list_(list) {
    setObjectName(QStringLiteral("EmptyJobHint"));
    auto* text = new QLabel(QStringLiteral("There are no backup jobs yet.\n"
                                           "A job copies the folders you choose to a target folder, "
                                           "by hand or on a schedule."),
                            this);
    text->setObjectName(QStringLiteral("lb_EmptyHint"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    button_ = new QPushButton(QStringLiteral("New Job..."), this);
    button_->setObjectName(QStringLiteral("b_EmptyNewJob"));
    connect(button_, &QPushButton::clicked, this, &EmptyJobHint::newJobRequested);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(text);
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // The viewport has no layout of its own: the hint fills it.
    auto* viewportLayout = new QVBoxLayout(list.viewport());
    viewportLayout->setContentsMargins(12, 12, 12, 12);
    viewportLayout->addWidget(this);
    follow();
}

void EmptyJobHint::follow() {
    // A list without a model counts as empty, so the hint shows even before a model is set.
    const bool empty = list_.model() == nullptr || list_.model()->rowCount() == 0;
    setVisible(empty);
}

}  // namespace shell

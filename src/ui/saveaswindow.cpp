// SPDX-License-Identifier: GPL-3.0-or-later
// The name dialog of the save-as sequence.
#include "ui/saveaswindow.h"

#include "widgets/dialogparts.h"

#include <QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

TsaveasFrm::TsaveasFrm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("saveasFrm"));
    // Every control below is a child of the panel this returns, placed at fixed pixel positions.
    QWidget *panel = BuildSkinnedDialogFrame(this, QStringLiteral("Save AS"), QSize(300, 128));
    QFont text(QStringLiteral("DejaVu Sans"));
    text.setPixelSize(12);
    setFont(text);

    Label1 = new QLabel(QStringLiteral("Please name this new profile:"), panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 12, 266, 18);

    // The field starts out holding one blank, and AskName returns the text as it stands,
    // untrimmed.
    profileEdit1 = new QLineEdit(QStringLiteral(" "), panel);
    profileEdit1->setObjectName(QStringLiteral("profileEdit1"));
    profileEdit1->setGeometry(16, 34, 266, 22);
    profileEdit1->setAccessibleName(QStringLiteral("Please name this new profile:"));
    Label1->setBuddy(profileEdit1);

    okBtn = new TDialogButton(QStringLiteral("OK"), panel);
    okBtn->setObjectName(QStringLiteral("okBtn"));
    okBtn->setGeometry(122, 70, 76, 23);
    cancelBtn = new TDialogButton(QStringLiteral("Cancel"), panel);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    cancelBtn->setGeometry(206, 70, 76, 23);
    connect(okBtn, &TDialogButton::clicked, this, &QDialog::accept);
    connect(cancelBtn, &TDialogButton::clicked, this, &QDialog::reject);

    setTabOrder(profileEdit1, okBtn);
    setTabOrder(okBtn, cancelBtn);
}

std::optional<QString> TsaveasFrm::AskName()
{
    // Centred over the parent's current geometry at each call, since the parent may have moved
    // since the last one.
    if (QWidget *over = parentWidget()) {
        const QRect frame = over->geometry();
        move(frame.x() + (frame.width() - width()) / 2, frame.y() + (frame.height() - height()) / 2);
    }
    // Cancel, Esc or closing the dialog gives no name; OK gives the field's text.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return profileEdit1->text();
}

void TsaveasFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to the name field every time the dialog shows, after the base class has shown it.
    FormShow();
}

void TsaveasFrm::FormShow()
{
    profileEdit1->setFocus(Qt::OtherFocusReason);
}

void TsaveasFrm::keyPressEvent(QKeyEvent *event)
{
    // Keys that PressDefaultButton does not take go to QDialog, where Esc rejects.
    if (!PressDefaultButton(this, event, okBtn))
        QDialog::keyPressEvent(event);
}

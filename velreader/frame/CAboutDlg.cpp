/*
 * Lays out a fixed box by hand: a row with the scaled icon and the text, and under it a button box
 * whose single button accepts the dialog.
 */
#include "velreader/frame/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowTitle(QStringLiteral("关于 velReader"));
    auto* icon = new QLabel(this);
    // The aspect ratio is kept, so a picture that is not square reaches 48 pixels on its longer
    // side only.
    icon->setPixmap(QPixmap(QStringLiteral(":/velreader/velreader.png"))
                        .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    auto* text = new QLabel(QStringLiteral("velReader，1.0 版"), this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

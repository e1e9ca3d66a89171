#include "velreader/frame/CSettingsDlg.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Drawn at the dialog's top-left when the program carries it.
const QString kBanner = QStringLiteral(":/velreader/settings.png");
}  // namespace

CSettingsDlg::CSettingsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CSettingsDlg"));
    setWindowTitle(QStringLiteral("设置"));
    auto* layout = new QVBoxLayout(this);
    if (const QPixmap banner(kBanner); !banner.isNull()) {
        auto* picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("Banner"));
        picture->setPixmap(banner);
        layout->addWidget(picture, 0, Qt::AlignLeft | Qt::AlignTop);
    }
    auto* area = new QFrame(this);
    area->setObjectName(QStringLiteral("SettingsArea"));
    area->setFrameShape(QFrame::StyledPanel);
    area->setMinimumSize(360, 240);
    layout->addWidget(area, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("id2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

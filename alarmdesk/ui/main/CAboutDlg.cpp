/*
 * Lays out the about box and connects its two buttons to the links in alarmlinks. DoModal either
 * runs the box in its own modal loop or hands it to a runner that was set beforehand, and gives
 * back the result of whichever was used.
 */
#include "alarmdesk/ui/main/CAboutDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "alarmdesk/ui/main/AlarmLinks.h"
#include "alarmdesk/ui/main/ProgramIcon.h"
#include "shared/controls/OwnedModal.h"
#include "shared/controls/PlainLabel.h"
#include "shared/platform/OpenLink.h"
#include "shared/web/VersionCheck.h"

using velmora::controls::plainLabel;

namespace {
// Holds the one runner shared by all boxes. It is returned by reference so that setRunner can
// replace it, and starts empty, which DoModal takes as the normal modal run.
CAboutDlg::Runner& runner() {
    static CAboutDlg::Runner r;
    return r;
}
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : ClxDialog(parent) {
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowTitle(QStringLiteral("关于 alarmdesk"));
    setWindowIcon(alarmProgramIcon());

    auto* icon = new QLabel(this);
    icon->setPixmap(alarmProgramIcon().pixmap(48, 48));
    auto* name = plainLabel(
        QStringLiteral("Velmora闹钟 %1 版").arg(velmora::web::GetFileVersionText()), this);
    name->setObjectName(QStringLiteral("idVersion"));
    auto* contact = plainLabel(QStringLiteral("商务合作：请通过官网与我们联系"), this);
    auto* note = plainLabel(QStringLiteral("定时提醒、倒计时、记事与整点报时，陪您守时。"), this);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("id1"));
    // As the default button, it makes Enter run OnOK, which opens the home page as well.
    m_ok->setDefault(true);
    m_chatGroup = new QPushButton(QStringLiteral("加入交流群"), this);
    m_chatGroup->setObjectName(QStringLiteral("id1053"));
    connect(m_ok, &QPushButton::clicked, this, &CAboutDlg::OnOK);
    connect(m_chatGroup, &QPushButton::clicked, this,
            [] { velmora::platform::OpenLink(alarmlinks::chatGroup()); });

    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(contact);
    texts->addWidget(note);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_chatGroup);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    // The caption height is added to the top margin to keep the contents below the caption.
    layout->setContentsMargins(16, captionHeight() + 12, 16, 12);
    layout->addLayout(top);
    layout->addLayout(buttons);
    resize(360, 170);
}

void CAboutDlg::OnOK() {
    // What comes of opening the link is not checked, so the box closes either way.
    velmora::platform::OpenLink(alarmlinks::homePage());
    accept();
}

int CAboutDlg::DoModal() {
    if (runner()) {
        show();
        return runner()(*this);
    }
    return velmora::controls::execOwnedModal(*this);
}

void CAboutDlg::setRunner(Runner r) {
    // Setting an empty function brings the modal run back.
    runner() = std::move(r);
}

/*
 * Builds the settings box, fills it with the current state and writes the choices back on OK. The
 * constructor creates the controls first and loads them second, since loading looks up the radios
 * by their group ids. The autostart box mirrors the autostart entry itself, while the chime mode,
 * the wake default and the skin come from the ini file. Nothing is written before accept(), which
 * gathers the failures of its steps and closes the box only when there are none.
 */
#include "alarmdesk/ui/settings/CSettingDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

#include "alarmdesk/engine/WakeScheduler.h"
#include "alarmdesk/ui/settings/Autorun.h"
#include "shared/controls/CButtonEx.h"
#include "shared/controls/ControlId.h"
#include "shared/controls/OwnedModal.h"
#include "shared/platform/IniFile.h"
#include "shared/web/MessageBox.h"

using velmora::controls::CButtonEx;

using velmora::controls::withControlId;

namespace {

const QString kSection = QStringLiteral("alarmdesk");
const QString kModeKey = QStringLiteral("zdbs");
const QString kSkinKey = QStringLiteral("skin");

// The place of an entry in the table is its chime mode; id is only the control id. Reordering the
// rows would change what the numbers already stored mean.
struct ModeRadio {
    int id;
    const char16_t* text;
};
// In the order of the chime modes 0..3.
constexpr ModeRadio kModeRadios[] = {
    {1067, u"窗口+语音"}, {1008, u"仅窗口"}, {1009, u"仅语音"}, {1010, u"关闭"}};

// In the order of SkinChoice.
constexpr const char* kSkinTexts[] = {QT_TRANSLATE_NOOP("CSettingDlg", "自动"),
                                      QT_TRANSLATE_NOOP("CSettingDlg", "浅色"),
                                      QT_TRANSLATE_NOOP("CSettingDlg", "深色")};

}  // namespace

CSettingDlg::CSettingDlg(QString settingsFile, QWidget* parent)
    : ClxDialog(parent), m_strSettingsFile(std::move(settingsFile)) {
    setObjectName(QStringLiteral("CSettingDlg"));
    setWindowTitle(QStringLiteral("系统设置"));
    buildControls();
    OnInitDialog();
}

// The widgets become children of the dialog, which deletes them. They carry no settings until
// OnInitDialog() has run.
void CSettingDlg::buildControls() {
    m_pAutorun = withControlId(new QCheckBox(QStringLiteral("开机自动启动"), this), 1057);
    // Kept for the settings layout; it has never done anything.
    auto* minimised =
        withControlId(new QCheckBox(QStringLiteral("启动后最小化到托盘"), this), 1069);
    minimised->hide();

    m_pWakeNewAlarms = new QCheckBox(QStringLiteral("新建闹钟默认到时唤醒电脑"), this);
    m_pWakeNewAlarms->setObjectName(QStringLiteral("wakeNewAlarms"));

    m_pChimeModes = new QButtonGroup(this);
    auto* modes = new QHBoxLayout;
    for (int mode = 0; mode < int(std::size(kModeRadios)); ++mode) {
        auto* radio =
            withControlId(new QRadioButton(QString::fromUtf16(kModeRadios[mode].text), this),
                          kModeRadios[mode].id);
        // The group id is the mode itself: the second radio gets id 1, so checkedId() gives the
        // number to store without a lookup.
        m_pChimeModes->addButton(radio, mode);
        modes->addWidget(radio);
    }
    modes->addStretch(1);

    m_pSkins = new QButtonGroup(this);
    auto* skins = new QHBoxLayout;
    for (int skin = 0; skin < int(std::size(kSkinTexts)); ++skin) {
        // The table only marks its texts for translation; tr() looks them up here, when the box is
        // built.
        auto* radio = new QRadioButton(tr(kSkinTexts[skin]), this);
        m_pSkins->addButton(radio, skin);
        skins->addWidget(radio);
    }
    skins->addStretch(1);

    auto* timeSync = withControlId(new CButtonEx(QStringLiteral("网络校时"), this), 1053);
    auto* ok = withControlId(new CButtonEx(QStringLiteral("确定"), this), 1);
    auto* cancel = withControlId(new CButtonEx(QStringLiteral("取消"), this), 2);
    ok->setDefault(true);
    connect(timeSync, &QPushButton::clicked, this, &CSettingDlg::timeSyncRequested);
    connect(ok, &QPushButton::clicked, this, &CSettingDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSettingDlg::reject);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(14);
    grid->addWidget(new QLabel(QStringLiteral("开机启动："), this), 0, 0);
    grid->addWidget(m_pAutorun, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("整点报时："), this), 1, 0);
    grid->addLayout(modes, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("唤醒电脑："), this), 2, 0);
    grid->addWidget(m_pWakeNewAlarms, 2, 1);
    grid->addWidget(new QLabel(tr("外观："), this), 3, 0);
    grid->addLayout(skins, 3, 1);
    grid->addWidget(minimised, 4, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(timeSync);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 14);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

void CSettingDlg::OnInitDialog() {
    m_pAutorun->setChecked(autorun::IsAutorunOn(QString::fromUtf16(autorun::kShortcutName)));
    const velmora::platform::IniFile settings(m_strSettingsFile);
    // The raw number is kept even when no radio matches it, because chimeMode() falls back on it.
    m_nStoredMode = settings.intValue(kSection, kModeKey, 0);
    m_pWakeNewAlarms->setChecked(
        settings.intValue(WakeScheduler::settingsSection(), WakeScheduler::newAlarmsKey(), 0) != 0);
    // A value outside the four modes selects no radio and is kept by OK.
    if (QAbstractButton* radio = m_pChimeModes->button(m_nStoredMode)) {
        radio->setChecked(true);
    }
    // The pointer is used unchecked: storedSkin() yields only the three choices of its own list,
    // and each needs a radio whose id is its number. A new SkinChoice therefore needs a text in
    // kSkinTexts too.
    m_pSkins->button(int(storedSkin(m_strSettingsFile)))->setChecked(true);
}

// A number that is neither Light nor Dark, such as 9, gives Automatic, so callers get a usable
// choice whatever the file holds.
velmora::controls::SkinChoice CSettingDlg::storedSkin(const QString& settingsFile) {
    const int stored = velmora::platform::IniFile(settingsFile).intValue(kSection, kSkinKey, 0);
    using velmora::controls::SkinChoice;
    return stored == int(SkinChoice::Light)  ? SkinChoice::Light
           : stored == int(SkinChoice::Dark) ? SkinChoice::Dark
                                             : SkinChoice::Automatic;
}

int CSettingDlg::DoModal() {
    return velmora::controls::execOwnedModal(*this);
}

// checkedId() is -1 while no radio is checked. With 7 stored, this returns 7 and OK writes 7 back;
// once the user picks the second radio it returns 1.
int CSettingDlg::chimeMode() const {
    const int checked = m_pChimeModes->checkedId();
    return checked >= 0 ? checked : m_nStoredMode;
}

// A failed step does not stop the later ones: when the autostart entry cannot be changed, the ini
// settings are still saved, and one message lists the failures together.
void CSettingDlg::accept() {
    const QString name = QString::fromUtf16(autorun::kShortcutName);
    QStringList failures;
    // The entry is touched only when the box differs from it. On a second "确定" after a failed
    // save, an entry already changed is thus left alone.
    if (m_pAutorun->isChecked() != autorun::IsAutorunOn(name)) {
        if (const velmora::platform::WriteResult changed =
                autorun::SetAutorun(name, m_pAutorun->isChecked());
            !changed) {
            failures += QStringLiteral("开机自动启动设置失败：\n") + changed.detail();
        }
    }
    velmora::platform::IniFile settings(m_strSettingsFile);
    settings.setValue(kSection, kModeKey, QString::number(chimeMode()));
    settings.setValue(WakeScheduler::settingsSection(), WakeScheduler::newAlarmsKey(),
                      m_pWakeNewAlarms->isChecked() ? 1 : 0);
    // One skin radio is checked at this point: OnInitDialog() checked one and the group is
    // exclusive, so checkedId() is not -1.
    const auto skin = velmora::controls::SkinChoice(m_pSkins->checkedId());
    settings.setValue(kSection, kSkinKey, QString::number(int(skin)));
    if (const velmora::platform::WriteResult saved = settings.save(); !saved) {
        failures += QStringLiteral("设置保存失败：\n") + saved.detail();
    }
    // What was not stored would come back as it was at the next start: say
    // so and keep the box open, so that "确定" can be tried again.
    if (!failures.isEmpty()) {
        velmora::web::MessageBox::inform(this, failures.join(QStringLiteral("\n\n")));
        return;
    }
    // Reached only when the skin is stored; after a failure the running program keeps its old
    // palette.
    velmora::controls::SkinPalette::choose(skin);
    ClxDialog::accept();
}

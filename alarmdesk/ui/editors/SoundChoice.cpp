/*
 * Ties a list of sounds to a player that previews the selected one. The list text is itself the
 * sound handed to the player, and entry 0 is the default sound. Preview state is split between the
 * player, which knows whether a sound is loading, and m_nPreviewDevice, which holds the ID
 * reported at the start and is -1 otherwise. StopPreview resets both along with the button text,
 * and selection changes, added files and a second click all go through it.
 */
#include "alarmdesk/ui/editors/SoundChoice.h"

#include <QComboBox>

#include "alarmdesk/engine/TaskCodes.h"
#include "shared/controls/CButtonEx.h"
#include "shared/controls/OwnedModal.h"

namespace {
const QString kPreviewText = QStringLiteral("试听");
const QString kStopText = QStringLiteral("停止");
}  // namespace

SoundChoice::SoundChoice(QWidget* parent)
    : QObject(parent),
      m_pList(new QComboBox(parent)),
      m_pOther(new velmora::controls::CButtonEx(QStringLiteral("其他..."), parent)),
      m_pPreview(new velmora::controls::CButtonEx(kPreviewText, parent)) {
    m_pList->setObjectName(QStringLiteral("id1027"));
    m_pOther->setObjectName(QStringLiteral("id1028"));
    m_pPreview->setObjectName(QStringLiteral("id1029"));
    // Neither button may become the dialog's default when focused, or Enter would open the file
    // dialog or start a preview.
    m_pOther->setAutoDefault(false);
    m_pPreview->setAutoDefault(false);
    m_pList->addItem(TaskCodes::defaultSoundName());
    m_pList->setCurrentIndex(0);

    // Connected after the default entry is selected, so building the list does not trigger
    // StopPreview.
    connect(m_pList, &QComboBox::currentIndexChanged, this, [this] { StopPreview(); });
    connect(m_pOther, &QPushButton::clicked, this, &SoundChoice::OnOther);
    connect(m_pPreview, &QPushButton::clicked, this, &SoundChoice::OnPreview);
    connect(&m_player, &velmora::platform::CSoundPlayer::started, this,
            &SoundChoice::OnPreviewStarted);
}

SoundChoice::~SoundChoice() = default;

void SoundChoice::setVisible(bool visible) {
    for (QWidget* control : {static_cast<QWidget*>(m_pList), static_cast<QWidget*>(m_pOther),
                             static_cast<QWidget*>(m_pPreview)}) {
        control->setVisible(visible);
    }
}

QString SoundChoice::selectedSound() const {
    return m_pList->currentText();
}

void SoundChoice::LoadSound(const QString& warmVoice) {
    // An empty name and the default name both select entry 0; any other name is appended without
    // looking for an equal entry, so loading it twice lists it twice.
    if (!warmVoice.isEmpty() && warmVoice != TaskCodes::defaultSoundName()) {
        m_pList->addItem(warmVoice);
        m_pList->setCurrentIndex(m_pList->count() - 1);
    } else {
        m_pList->setCurrentIndex(0);
    }
}

bool SoundChoice::isPreviewing() const {
    // While a sound loads no ID has arrived yet, so the player has to be asked as well.
    return m_nPreviewDevice != -1 || m_player.isLoading();
}

void SoundChoice::StopPreview() {
    m_player.Stop();
    m_nPreviewDevice = -1;
    m_pPreview->setText(kPreviewText);
}

void SoundChoice::OnOther() {
    std::optional<QString> path;
    if (m_chooseFile) {
        path = m_chooseFile();
    } else {
        const QString chosen = velmora::controls::chooseOpenFile(
            m_pList->window(), QStringLiteral("*.mp3 *.wav (*.mp3 *.wav)"));
        if (!chosen.isEmpty()) {
            path = chosen;
        }
    }
    // An empty path from the chooser counts as Cancel, and a running preview goes on.
    if (!path || path->isEmpty()) {
        return;
    }
    // The same file chosen twice is listed twice, as chosen.
    m_pList->addItem(*path);
    m_pList->setCurrentIndex(m_pList->count() - 1);
    StopPreview();
}

void SoundChoice::OnPreview() {
    // A second click while the sound still loads gives it up.
    if (isPreviewing()) {
        StopPreview();
        return;
    }
    // The button text stays as it is here; OnPreviewStarted changes it once the player reports a
    // start.
    m_player.Play(selectedSound(), false, false);
}

void SoundChoice::OnPreviewStarted(int id) {
    m_nPreviewDevice = id;
    m_pPreview->setText(kStopText);
}

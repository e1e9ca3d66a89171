#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "shared/platform/CSoundPlayer.h"

class QComboBox;
class QPushButton;
class QWidget;

// The reminder-sound controls of the alarm and power-off editors: the sound
// list 1027 ("默认提示音" plus chosen files), "其他..." 1028 to add a file and
// "试听"/"停止" 1029 to preview the selected sound once. The preview stops when
// the selection changes, a file is added, or the owner calls StopPreview. The
// sound loads off the window's thread; the button reads "停止" once it
// sounds, and keeps "试听" when nothing plays.
class SoundChoice final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SoundChoice)

public:
    using FileChooser = std::function<std::optional<QString>()>;

    // Creates the three controls as children of `parent`.
    explicit SoundChoice(QWidget* parent);
    ~SoundChoice() override;

    QComboBox* list() const { return m_pList; }
    QPushButton* otherButton() const { return m_pOther; }
    QPushButton* previewButton() const { return m_pPreview; }
    void setVisible(bool visible);

    // The text of the selected entry.
    QString selectedSound() const;
    // Selects the task's sound: a file name is added as an extra entry.
    void LoadSound(const QString& warmVoice);
    // The file dialog of "其他..."; `chooser` answers it instead when set.
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // A preview sounds or is loading.
    bool isPreviewing() const;
    void StopPreview();

private:
    void OnOther();
    void OnPreview();
    void OnPreviewStarted(int id);

    QComboBox* m_pList;
    QPushButton* m_pOther;
    QPushButton* m_pPreview;
    FileChooser m_chooseFile;
    velmora::platform::CSoundPlayer m_player;
    int m_nPreviewDevice = -1;
};

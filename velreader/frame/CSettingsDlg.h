#pragma once

#include <QDialog>

#include <functional>

#include "velreader/view/ReadingStyle.h"

class QComboBox;
class QSpinBox;

// The reader's settings dialog: the reading view's font family (the fonts
// installed with Chinese characters, each name shown whole), character size,
// colour scheme, line spacing, side margin and automatic scrolling speed. Every change is applied
// at once through `apply`; Cancel applies the style the dialog started with again.
class CSettingsDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSettingsDlg)

public:
    using Apply = std::function<void(const ReadingStyle&)>;

    explicit CSettingsDlg(const ReadingStyle& style, Apply apply, QWidget* parent = nullptr);

    // The style the controls show.
    ReadingStyle style() const;
    // The installed families that have Chinese characters, as fontconfig
    // reports them through Qt's font database.
    static QStringList chineseFamilies();

    void reject() override;

private:
    void changed();

    ReadingStyle m_initial;
    Apply m_apply;
    QComboBox* m_pFontFamily = nullptr;
    QSpinBox* m_pFontSize = nullptr;
    QComboBox* m_pScheme = nullptr;
    QComboBox* m_pLineSpacing = nullptr;
    QSpinBox* m_pSideMargin = nullptr;
    QSpinBox* m_pScrollSpeed = nullptr;
};

#pragma once

#include <QLabel>

// A one-line plain text pane that ends a text too wide for it in "…" (never
// half a character) and shows the whole text as its tooltip. It elides again
// whenever its width changes.
class ElidedLabel final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedLabel)

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return m_strFull; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_strFull;
};

#pragma once

#include <QMenu>

#include "velreader/text/TextEncoding.h"

class CVelReaderView;
class EncodingStore;
class QActionGroup;

// The "编码" menu: tells the encoding the open book is read in and reads it
// again in another one, remembering the choice for the book in the store.
// "自动检测" names the encoding the book's file is detected in and forgets
// the choice.
class EncodingMenu final : public QMenu {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EncodingMenu)

public:
    EncodingMenu(CVelReaderView& view, EncodingStore& store, QWidget* parent = nullptr);

    // Reads the open book in `choice` (none: the detected encoding) from now
    // on, keeping its place as far as the new text allows.
    void choose(const EncodingChoice& choice);
    // The choice kept for the book at `path`; none to detect its encoding.
    EncodingChoice choiceFor(const QString& path) const;

signals:
    // A message for the user (an OK box).
    void noticeRequested(const QString& text);

private:
    void addEntry(const QString& text, const EncodingChoice& choice);
    // Marks the choice in effect and names the detected encoding.
    void showState();

    CVelReaderView& m_view;
    EncodingStore& m_store;
    QActionGroup* m_pEntries;
    QAction* m_pDetect = nullptr;
};

#pragma once

#include <QIcon>
#include <QString>
#include <QTreeWidget>

class ChapterTable;

// The table of contents of the open book: one root item with the book's name
// in bold and one child per chapter in text order, carrying its number.
class CViewTree final : public QTreeWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CViewTree)

public:
    explicit CViewTree(QWidget* parent = nullptr);

    // The icon of the chapter items; the style's file icon unless set.
    void setChapterIcon(const QIcon& icon) { m_chapterIcon = icon; }

    void Fill(const QString& bookName, const ChapterTable& chapters);
    void DeleteAllItems();
    // Shows `titles` on the chapter items from the `first`-th on, in order
    // (the same chapters in another script).
    void setTitles(const QStringList& titles, int first = 0);

    // The first child of the root whose chapter number is `nIndex`, or null.
    QTreeWidgetItem* FindChapterItem(qint32 nIndex) const;
    static qint32 chapterOf(const QTreeWidgetItem* item);

signals:
    // A chapter item was double-clicked.
    void chapterActivated(qint32 nIndex);

private:
    QIcon m_chapterIcon;
};

/*
 * Shows a book as a two-level tree: a root with its name, and under it a child for each chapter
 * that stores the chapter's number as item data. Fill rebuilds the whole tree, while setTitles
 * only rewrites captions by row. Double clicks and FindChapterItem go by the stored number
 * instead.
 */
#include "velreader/view/CViewTree.h"

#include <QStyle>

#include "velreader/text/ChapterTable.h"

namespace {
constexpr int kChapterRole = Qt::UserRole;
}  // namespace

CViewTree::CViewTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("CViewTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);  // keeps thousands of chapters cheap to lay out
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(false);
    // The root has no parent, so double-clicking the book's name emits nothing.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->parent()) {
            setCurrentItem(item);
            emit chapterActivated(chapterOf(item));
        }
    });
}

void CViewTree::Fill(const QString& bookName, const ChapterTable& chapters) {
    DeleteAllItems();
    auto* root = new QTreeWidgetItem(QStringList{bookName});
    QFont bold = font();
    bold.setBold(true);
    root->setFont(0, bold);
    // An icon set beforehand wins; the style's icon is fetched once and kept for later fills.
    if (m_chapterIcon.isNull()) {
        m_chapterIcon = style()->standardIcon(QStyle::SP_FileIcon);
    }
    QList<QTreeWidgetItem*> children;
    children.reserve(chapters.count());
    const QStringList titles = ChapterRec::titleTexts(chapters.chapters());
    qsizetype k = 0;
    for (const ChapterRec& rec : chapters.chapters()) {
        auto* item = new QTreeWidgetItem(QStringList{titles.at(k++)});
        item->setData(0, kChapterRole, rec.nIndex);
        item->setIcon(0, m_chapterIcon);
        children.append(item);
    }
    // The children join the root before it enters the tree, sparing the view an insertion per
    // chapter; setExpanded works only once the root is in.
    root->addChildren(children);
    addTopLevelItem(root);
    root->setExpanded(true);
}

void CViewTree::setTitles(const QStringList& titles, int first) {
    QTreeWidgetItem* root = topLevelItem(0);
    // Surplus titles are dropped: with 4 children and first = 2, three titles change rows 2 and 3
    // only.
    for (int k = 0; root && first + k < root->childCount() && k < titles.size(); ++k) {
        root->child(first + k)->setText(0, titles.at(k));
    }
}

void CViewTree::DeleteAllItems() {
    clear();
}

QTreeWidgetItem* CViewTree::FindChapterItem(qint32 nIndex) const {
    const QTreeWidgetItem* root = topLevelItem(0);
    if (!root) {
        return nullptr;
    }
    // Chapters are numbered in order from 1, so the guess is normally right.
    if (nIndex >= 1 && nIndex <= root->childCount() &&
        chapterOf(root->child(nIndex - 1)) == nIndex) {
        return root->child(nIndex - 1);
    }
    // Numbers out of step with rows need a scan: among children 5, 6, 7, chapter 6 is found at row
    // 1.
    for (int k = 0; k < root->childCount(); ++k) {
        if (chapterOf(root->child(k)) == nIndex) {
            return root->child(k);
        }
    }
    return nullptr;
}

qint32 CViewTree::chapterOf(const QTreeWidgetItem* item) {
    return item && item->parent() ? item->data(0, kChapterRole).toInt() : 0;
}

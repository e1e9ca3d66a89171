/*
 * Stacks a toolbar, a hint strip that starts hidden, and the chapter tree in one column. The sort
 * entries live in one menu and one exclusive action group; the toolbar button and the tree's
 * context menu both open that menu, so a choice from either place ends in onSortChosen(). The hint
 * strip borrows a command through showHint() and gives it up in hideHint(), which its own button
 * also goes through before it triggers the command.
 */
#include "velreader/frame/ChapterPane.h"

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/web/MessageBox.h"
#include "velreader/frame/StandardIcons.h"
#include "velreader/view/CViewTree.h"

ChapterPane::ChapterPane(CViewTree* tree, QWidget* parent) : QWidget(parent), m_pTree(tree) {
    setObjectName(QStringLiteral("ChapterPane"));
    const struct {
        int id;
        const char16_t* text;
        QStyle::StandardPixmap icon;
    } entries[] = {
        {ID_SORT_ALPHABETIC, u"按字母顺序排序(&S)", QStyle::SP_FileDialogListView},
        {ID_SORT_BY_TYPE, u"按类型排序(&T)", QStyle::SP_FileDialogDetailedView},
        {ID_SORT_BY_ACCESS, u"按访问排序(&E)", QStyle::SP_FileDialogInfoView},
        {ID_GROUP_BY_TYPE, u"按类型分组(&Y)", QStyle::SP_FileDialogContentsView},
    };
    m_pSortMenu = new QMenu(QStringLiteral("排序"), this);
    m_pSortMenu->setObjectName(QStringLiteral("id173"));
    m_pSortGroup = new QActionGroup(this);
    m_pSortGroup->setExclusive(true);
    for (const auto& entry : entries) {
        QAction* item =
            m_pSortMenu->addAction(StandardIcons::get(entry.icon), QString::fromUtf16(entry.text));
        // The object name carries the command number, so ID_SORT_ALPHABETIC (145) becomes "id145".
        item->setObjectName(QStringLiteral("id%1").arg(entry.id));
        item->setCheckable(true);
        m_pSortGroup->addAction(item);
    }

    auto* bar = m_pBar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("id171"));
    bar->setIconSize(QSize(16, 16));
    m_pSortButton = new QToolButton(bar);
    m_pSortButton->setObjectName(QStringLiteral("SortButton"));
    m_pSortButton->setAutoRaise(true);
    m_pSortButton->setPopupMode(QToolButton::InstantPopup);
    m_pSortButton->setToolTip(m_pSortMenu->title());
    m_pSortButton->setAccessibleName(m_pSortMenu->title());
    m_pSortButton->setMenu(m_pSortMenu);
    bar->addWidget(m_pSortButton);
    QAction* newFolder = bar->addAction(StandardIcons::get(QStyle::SP_FileDialogNewFolder),
                                        QStringLiteral("新建文件夹"));
    newFolder->setObjectName(QStringLiteral("id%1").arg(ID_NEW_FOLDER));
    connect(newFolder, &QAction::triggered, this, [this] {
        velmora::web::MessageBox::inform(window(), QStringLiteral("新建文件夹..."));
    });

    connect(m_pSortGroup, &QActionGroup::triggered, this, &ChapterPane::onSortChosen);
    // Marks the last entry, ID_GROUP_BY_TYPE, at the start. The call must come after the group is
    // filled and the button exists, since the slot uses both.
    onSortChosen(m_pSortGroup->actions().constLast());

    // Without this policy the tree would not emit customContextMenuRequested, and the menu below
    // would not open.
    m_pTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the signal gives the position in viewport coordinates, so it is mapped
    // through the viewport and not through the tree itself.
    connect(m_pTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_pSortMenu->popup(m_pTree->viewport()->mapToGlobal(at)); });

    m_pHint = new QFrame(this);
    m_pHint->setObjectName(QStringLiteral("RuleHint"));
    auto* hintLayout = new QHBoxLayout(m_pHint);
    hintLayout->setContentsMargins(4, 2, 4, 2);
    m_pHintText = new QLabel(m_pHint);
    m_pHintText->setWordWrap(true);
    m_pHintText->setTextFormat(Qt::PlainText);
    m_pHintButton = new QPushButton(tr("试用"), m_pHint);
    m_pHintButton->setObjectName(QStringLiteral("RuleHintTry"));
    hintLayout->addWidget(m_pHintText, 1);
    hintLayout->addWidget(m_pHintButton);
    connect(m_pHintButton, &QPushButton::clicked, this, [this] {
        // The command is copied first because hideHint() clears m_pHintCommand. Hiding before
        // triggering also lets a command that shows a new hint keep it on screen.
        QAction* command = m_pHintCommand;
        hideHint();
        if (command) {
            command->trigger();
        }
    });
    m_pHint->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_pHint);
    // The stretch of 1 gives the tree the height that the toolbar and the hint leave over; adding
    // it to the layout also makes the pane its parent.
    layout->addWidget(m_pTree, 1);
}

void ChapterPane::showHint(const QString& text, QAction* command) {
    m_pHintText->setText(text);
    // The pane does not own the action, which must live until the hint is hidden or replaced. With
    // null the button only hides the strip.
    m_pHintCommand = command;
    m_pHint->show();
}

void ChapterPane::hideHint() {
    m_pHint->hide();
    m_pHintCommand = nullptr;
}

void ChapterPane::addCommand(QAction* command) {
    m_pBar->addAction(command);
}

QAction* ChapterPane::currentSort() const {
    return m_pSortGroup->checkedAction();
}

void ChapterPane::onSortChosen(QAction* entry) {
    // A click has already checked the entry, but the constructor's direct call has not. The group
    // unchecks the previous one.
    entry->setChecked(true);
    m_pSortButton->setIcon(entry->icon());
}

#include "velreader/frame/NavigationPane.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFileSystemModel>
#include <QScrollArea>
#include <QToolBox>
#include <QTreeView>
#include <QVBoxLayout>

NavigationPane::NavigationPane(QWidget* parent) : QDockWidget(QStringLiteral("快捷方式"), parent) {
    setObjectName(QStringLiteral("NavigationPane"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

    m_pModel = new QFileSystemModel(this);
    m_pModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_pModel->setReadOnly(true);
    const QModelIndex home = m_pModel->setRootPath(QDir::homePath());
    m_pFolders = new QTreeView;
    m_pFolders->setObjectName(QStringLiteral("FolderTree"));
    m_pFolders->setAccessibleName(QStringLiteral("文件夹"));
    m_pFolders->setModel(m_pModel);
    m_pFolders->setRootIndex(home);
    m_pFolders->setHeaderHidden(true);
    for (int column = 1; column < m_pModel->columnCount(); ++column) {
        m_pFolders->hideColumn(column);
    }

    // The calendar costs time and memory at start although its page is
    // closed; it is made when the page is first opened. The page has no
    // layout until then: the tool box's scroll area keeps the first valid
    // size hint of its page, which an empty layout would give (0 × 0), and
    // the pane would not widen to the calendar.
    m_pCalendarPage = new QWidget;
    m_pCalendarPage->setObjectName(QStringLiteral("CalendarPage"));

    m_pPages = new QToolBox(this);
    m_pPages->addItem(m_pFolders, QStringLiteral("文件夹"));
    m_pPages->addItem(m_pCalendarPage, QStringLiteral("日历"));
    connect(m_pPages, &QToolBox::currentChanged, this, [this](int index) {
        if (!m_pCalendar && m_pPages->widget(index) == m_pCalendarPage) {
            createCalendar();
        }
    });
    setWidget(m_pPages);
}

void NavigationPane::createCalendar() {
    m_pCalendar = new QCalendarWidget(m_pCalendarPage);
    m_pCalendar->setObjectName(QStringLiteral("Calendar"));
    m_pCalendar->setGridVisible(true);
    auto* layout = new QVBoxLayout(m_pCalendarPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pCalendar);
    m_pCalendar->show();  // the page is on screen already
    // The scroll area around the page measured it while it was empty.
    for (QWidget* up = m_pCalendarPage->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->updateGeometry();
            break;
        }
    }
}

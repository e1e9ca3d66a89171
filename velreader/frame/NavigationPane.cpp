#include "velreader/frame/NavigationPane.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFileSystemModel>
#include <QToolBox>
#include <QTreeView>

NavigationPane::NavigationPane(QWidget* parent) : QDockWidget(QStringLiteral("快捷方式"), parent) {
    setObjectName(QStringLiteral("NavigationPane"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

    m_pModel = new QFileSystemModel(this);
    m_pModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_pModel->setReadOnly(true);
    const QModelIndex home = m_pModel->setRootPath(QDir::homePath());
    m_pFolders = new QTreeView;
    m_pFolders->setObjectName(QStringLiteral("FolderTree"));
    m_pFolders->setModel(m_pModel);
    m_pFolders->setRootIndex(home);
    m_pFolders->setHeaderHidden(true);
    for (int column = 1; column < m_pModel->columnCount(); ++column) {
        m_pFolders->hideColumn(column);
    }

    m_pCalendar = new QCalendarWidget;
    m_pCalendar->setObjectName(QStringLiteral("Calendar"));
    m_pCalendar->setGridVisible(true);

    m_pPages = new QToolBox(this);
    m_pPages->addItem(m_pFolders, QStringLiteral("文件夹"));
    m_pPages->addItem(m_pCalendar, QStringLiteral("日历"));
    setWidget(m_pPages);
}

#include "velreader/bookrack/CMainPageView.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QResizeEvent>

#include <cstring>

#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/OwnedModal.h"
#include "shared/platform/Gb18030.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/web/CADShowHDlg.h"
#include "shared/web/MessageBox.h"
#include "shared/web/ServerAddresses.h"
#include "velreader/bookrack/BookFile.h"
#include "velreader/bookrack/BookmarkStore.h"
#include "velreader/bookrack/ImportFolder.h"
#include "velreader/bookrack/ReaderResources.h"

using velmora::controls::CListCtrlCn;
using velmora::web::MessageBox;

namespace {

const QColor kButtonText(255, 0, 0);
constexpr int kMargin = 8;
// The panel's place at the top right of the page.
constexpr int kPanelRightOffset = 400;
constexpr int kPanelTop = 5;
constexpr int kPanelWidth = 390;
constexpr int kPanelHeight = 80;

QString readerProgram() {
    return QString::fromLatin1(velmora::platform::kReaderProgram);
}

bool samePath(const FileData& a, const FileData& b) {
    return std::strncmp(a.szPath, b.szPath, sizeof a.szPath) == 0;
}

}  // namespace

CMainPageView::CMainPageView(const QString& rackPath, QWidget* parent)
    : QWidget(parent),
      m_rack(rackPath),
      m_pImport(new QPushButton(QStringLiteral("导入小说"), this)),
      m_pList(new CListCtrlCn(this, CListCtrlCn::Background::Reader)) {
    setObjectName(QStringLiteral("CMainPageView"));
    m_pImport->setObjectName(QStringLiteral("id1008"));
    m_pList->setObjectName(QStringLiteral("id1001"));
    m_pList->setAccessibleName(QStringLiteral("书架"));

    initReaderResources();
    QPalette tiled = palette();
    tiled.setBrush(QPalette::Window,
                   QBrush(QPixmap(QStringLiteral(":/velreader/bookrack-tile.png"))));
    setPalette(tiled);
    setAutoFillBackground(true);

    connect(m_pImport, &QPushButton::clicked, this, &CMainPageView::OnImport);
    connect(m_pList, &CListCtrlCn::rowClicked, this, &CMainPageView::OnButtonClick);

    m_pList->InsertColumn(kColumnName, QStringLiteral("名称"), Qt::AlignLeft, 160);
    m_pList->InsertColumn(kColumnChapter, QStringLiteral("章节"), Qt::AlignLeft, 100);
    m_pList->InsertColumn(kColumnProgress, QStringLiteral("进度"), Qt::AlignLeft, 100);
    m_pList->InsertColumn(kColumnButtons, QStringLiteral("操作"), Qt::AlignHCenter, 120);
    if (m_rack.LoadRack()) {
        FillList();
    }

    m_pPanel = new velmora::web::CADShowHDlg(readerProgram(), this);
    m_pPanel->m_strURL =
        velmora::web::ServerAddresses(readerProgram()).url(velmora::web::pages::kReaderFirst);
    m_pPanel->Create(this);

    m_panelTimer.setInterval(kPanelTimerMs);
    connect(&m_panelTimer, &QTimer::timeout, this, [this] { OnPanelTimer(QTime::currentTime()); });
    m_panelTimer.start();
}

CMainPageView::~CMainPageView() {
    // Nobody is left to tell about a failure; the previous file stays whole.
    (void)m_rack.SaveRack();
}

void CMainPageView::FillList() {
    m_pList->DeleteAllItems();
    for (qsizetype i = 0; i < m_rack.size(); ++i) {
        InsertRow(m_pList->GetItemCount(), m_rack.idAt(i));
    }
}

void CMainPageView::InsertRow(int nItem, BookRack::RecordId id) {
    const FileData& record = *m_rack.find(id);
    const int row = m_pList->InsertItem(nItem, QStringLiteral("《%1》").arg(record.name()));
    m_pList->GetItemData(row)->dwUserData = id;
    SetRowTexts(row, record);
}

void CMainPageView::SetRowTexts(int nItem, const FileData& record) {
    m_pList->SetItemText(nItem, kColumnName, QStringLiteral("《%1》").arg(record.name()));
    m_pList->SetItemText(nItem, kColumnChapter,
                         QStringLiteral("%1/%2").arg(record.nCurChapter).arg(record.nChapterCount));
    m_pList->SetItemText(
        nItem, kColumnProgress,
        QString::asprintf("%.2f%%", static_cast<double>(record.fProgress) * 100.0));
    m_pList->SetItemText(nItem, kColumnButtons, QStringLiteral("继续阅读|移除"));
    m_pList->SetCellType(nItem, kColumnButtons, velmora::controls::kCellButtonList, kButtonText);
}

void CMainPageView::RefreshRows() {
    for (int row = 0; row < m_pList->GetItemCount(); ++row) {
        if (const FileData* record = m_rack.find(idOfRow(row))) {
            SetRowTexts(row, *record);
        }
    }
}

BookRack::RecordId CMainPageView::idOfRow(int nItem) const {
    const auto* data = m_pList->GetItemData(nItem);
    return data ? data->dwUserData : 0;
}

std::optional<QString> CMainPageView::chooseFile() {
    if (m_chooseFile) {
        return m_chooseFile();
    }
    const QString path = velmora::controls::chooseOpenFile(this, QStringLiteral("*.txt (*.txt)"),
                                                           ImportFolder().start());
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

void CMainPageView::OnImport() {
    if (const std::optional<QString> path = chooseFile(); path && ImportBook(*path)) {
        ImportFolder().remember(*path);
    }
}

FileData* CMainPageView::ImportBook(const QString& path) {
    // The record keeps at most 259 bytes of the path; a cut path would name
    // another file or none.
    if (velmora::platform::gb18030Length(path) >= FileData::kTextFieldSize) {
        MessageBox::inform(this, QStringLiteral("文件路径太长，无法导入：\n") + path);
        return nullptr;
    }
    // A row that could never open would stay on the bookrack for good.
    if (!canOpenBookFile(path)) {
        MessageBox::inform(this, cannotOpenBookFile(path));
        return nullptr;
    }
    const FileData imported = FileData::forImport(path);
    for (qsizetype i = 0; i < m_rack.size(); ++i) {
        if (samePath(*m_rack.at(i), imported)) {
            return m_rack.at(i);
        }
    }
    if (const QString refusal = m_importCheck ? m_importCheck(path) : QString();
        !refusal.isEmpty()) {
        MessageBox::inform(this, refusal);
        return nullptr;
    }
    const BookRack::RecordId id = m_rack.add(imported);
    InsertRow(0, id);
    return m_rack.find(id);
}

void CMainPageView::OnButtonClick(int nItem) {
    const BookRack::RecordId id = idOfRow(nItem);
    const FileData* record = m_rack.find(id);
    if (!record) {
        return;
    }
    const QString caption = m_pList->GetClickedButton().strText;
    if (caption == u"继续阅读") {
        emit continueReading(id);
    } else if (caption == u"移除") {
        const FileData* open = m_openBook ? m_openBook() : nullptr;
        if (open && samePath(*open, *record)) {
            MessageBox::inform(this, QStringLiteral("文件已经打开，请先关闭阅读再移除"));
            return;
        }
        if (!MessageBox::ask(this, QStringLiteral("确认将《%1》从书架中移除？").arg(record->name()),
                             QString())) {
            return;
        }
        const QString name = record->name();
        const QString path = record->path();
        // Exactly this row's record: another one may carry the same path.
        m_pList->DeleteItem(nItem);
        m_rack.remove(id);
        offerToDropBookmarks(name, path);
    }
}

void CMainPageView::offerToDropBookmarks(const QString& name, const QString& path) {
    if (!m_pBookmarks || !m_pBookmarks->isWritable()) {
        return;
    }
    const QByteArray key = BookmarkStore::keyOfFile(path);
    if (!m_pBookmarks->hasMarks(key, path) ||
        !MessageBox::ask(this, QStringLiteral("是否同时删除《%1》的书签？").arg(name), QString())) {
        return;
    }
    m_pBookmarks->removeBook(key, path);
    if (const velmora::platform::WriteResult saved = m_pBookmarks->save(); !saved) {
        MessageBox::inform(this, QStringLiteral("书签保存失败：\n") + saved.error);
    }
}

void CMainPageView::OnPanelTimer(QTime now) {
    if (m_nReloadMinute < 0) {
        m_nReloadMinute = static_cast<int>(QRandomGenerator::global()->bounded(30));
    }
    if (m_pPanel && now.hour() == 1 && now.minute() == m_nReloadMinute) {
        m_pPanel->navigate(m_pPanel->m_strURL);
    }
}

void CMainPageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize button = m_pImport->sizeHint();
    m_pImport->setGeometry(kMargin, kMargin, button.width(), button.height());
    int listTop = m_pImport->geometry().bottom() + kMargin;
    if (m_pPanel && !m_pPanel->isDestroyed()) {
        m_pPanel->setGeometry(width() - kPanelRightOffset, kPanelTop, kPanelWidth, kPanelHeight);
        m_pPanel->show();
        listTop = std::max(listTop, kPanelTop + kPanelHeight + kMargin);
    }
    m_pList->setGeometry(kMargin, listTop, width() - 2 * kMargin, height() - listTop - kMargin);
}

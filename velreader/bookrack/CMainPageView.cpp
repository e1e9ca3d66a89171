/*
 * Runs the bookrack page on top of a BookRack. Each list row carries its record's ID as user data,
 * and clicks go from row to ID to record, so rows and records may shift while a question is on
 * screen. A file to import is checked, compared with the paths already there, put to the import
 * check and matched against moved books before it becomes a new record. Changes to the rack are
 * announced by rackChanged, while the rack file itself is written by SaveRack and by the
 * destructor. One timer learns file identities, another reloads the panel.
 */
#include "velreader/bookrack/CMainPageView.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QResizeEvent>

#include <cstring>

#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/OwnedModal.h"
#include "shared/controls/SkinPalette.h"
#include "shared/platform/Gb18030.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/web/CADShowHDlg.h"
#include "shared/web/MessageBox.h"
#include "shared/web/ServerAddresses.h"
#include "velreader/bookrack/ReaderResources.h"
#include "velreader/rack/BookFile.h"
#include "velreader/rack/BookIdentity.h"
#include "velreader/rack/BookmarkStore.h"
#include "velreader/rack/ImportFolder.h"

using velmora::controls::CListCtrlCn;
using velmora::web::MessageBox;

namespace {

const QColor kButtonText(255, 0, 0);
constexpr int kMargin = 8;
// The panel's place at the top right of the page.
constexpr int kPanelRightOffset = 400;
constexpr int kPanelTop = 5;
// Ten pixels less than kPanelRightOffset, which leaves a gap of that width at the page's right
// edge.
constexpr int kPanelWidth = 390;
constexpr int kPanelHeight = 80;

QString readerProgram() {
    return QString::fromLatin1(velmora::platform::kReaderProgram);
}

// Compares the paths as the records store them. The comparison ends at the first zero byte or at
// the end of the field, whichever comes first, and letter case counts.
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

    // Must run before the tile below is loaded: the picture lives in these resources, and without
    // them the pixmap would be null.
    initReaderResources();
    // The tile is light paper: a dark desktop's window colour stays instead.
    if (!velmora::controls::SkinPalette::isDark(palette())) {
        QPalette tiled = palette();
        tiled.setBrush(QPalette::Window,
                       QBrush(QPixmap(QStringLiteral(":/velreader/bookrack-tile.png"))));
        setPalette(tiled);
    }
    // A child widget does not paint its own Window brush by default, so the tile would stay
    // invisible without this.
    setAutoFillBackground(true);

    connect(m_pImport, &QPushButton::clicked, this, &CMainPageView::OnImport);
    connect(m_pList, &CListCtrlCn::rowClicked, this, &CMainPageView::OnButtonClick);

    m_pList->InsertColumn(kColumnName, QStringLiteral("名称"), Qt::AlignLeft, 160);
    m_pList->InsertColumn(kColumnChapter, QStringLiteral("章节"), Qt::AlignLeft, 100);
    m_pList->InsertColumn(kColumnProgress, QStringLiteral("进度"), Qt::AlignLeft, 100);
    m_pList->InsertColumn(kColumnButtons, QStringLiteral("操作"), Qt::AlignHCenter, 120);
    // When the rack cannot be read the list just stays empty, and the page works as with a new
    // bookrack.
    if (m_rack.LoadRack()) {
        FillList();
    }
    // Books of an older bookrack, known by their path only: learnt from the
    // event loop a book at a time, so the window shows first.
    m_identityTimer.setInterval(0);
    connect(&m_identityTimer, &QTimer::timeout, this, &CMainPageView::learnNextIdentity);
    m_identityTimer.start();

    m_pPanel = new velmora::web::CADShowHDlg(readerProgram(), this);
    // The address stays in m_strURL, from where OnPanelTimer takes it again for the reload.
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

// Rows start out in rack order, but ImportBook later inserts at row 0. A row number is therefore
// no rack index; use idOfRow and rowOf to go between them.
void CMainPageView::FillList() {
    m_pList->DeleteAllItems();
    for (qsizetype i = 0; i < m_rack.size(); ++i) {
        InsertRow(m_pList->GetItemCount(), m_rack.idAt(i));
    }
}

// The ID must be in the rack, as the record is used without a null test. Storing the ID in the row
// is what lets idOfRow and rowOf find it later.
void CMainPageView::InsertRow(int nItem, BookRack::RecordId id) {
    const FileData& record = *m_rack.find(id);
    const int row = m_pList->InsertItem(nItem, QStringLiteral("《%1》").arg(record.name()));
    m_pList->GetItemData(row)->dwUserData = id;
    SetRowTexts(row, record);
}

// Chapter 3 of 12 shows as "3/12" and a progress of 0.1234 as "12.34%". OnButtonClick compares
// against the two button captions set here, so they must be changed in both places together.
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

int CMainPageView::rowOf(BookRack::RecordId id) const {
    for (int row = 0; row < m_pList->GetItemCount(); ++row) {
        if (idOfRow(row) == id) {
            return row;
        }
    }
    return -1;
}

// An empty path from the dialog means that the user cancelled and becomes nullopt, so callers need
// only one test. An installed chooser replaces the dialog entirely.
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

// The folder is remembered only after ImportBook returned a record, which includes a book that was
// on the bookrack before.
void CMainPageView::OnImport() {
    if (const std::optional<QString> path = chooseFile(); path && ImportBook(*path)) {
        if (const velmora::platform::WriteResult saved = ImportFolder().remember(*path); !saved) {
            MessageBox::inform(this, QStringLiteral("导入文件夹没有保存：\n") + saved.detail());
        }
    }
}

// The length is counted in GB18030 bytes, not in characters: 129 two-byte characters and 2 ASCII
// ones are 131 characters but 260 bytes, one too many.
bool CMainPageView::acceptsBookFile(const QString& path) {
    // The record keeps at most 259 bytes of the path; a cut path would name
    // another file or none.
    if (velmora::platform::gb18030Length(path) >= FileData::kTextFieldSize) {
        MessageBox::inform(this, QStringLiteral("文件路径太长，无法导入：\n") + path);
        return false;
    }
    // A row that could never open would stay on the bookrack for good.
    if (!canOpenBookFile(path)) {
        MessageBox::inform(this, cannotOpenBookFile(path));
        return false;
    }
    return true;
}

// A non-null result does not mean a new row: a known path returns its existing record, without a
// signal and without asking the import check. That check comes before the moved-book search, so a
// refusal also keeps an existing record from being pointed at the new path.
FileData* CMainPageView::ImportBook(const QString& path) {
    if (!acceptsBookFile(path)) {
        return nullptr;
    }
    // Built first so that the loop compares paths in their stored form.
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
    const BookIdentity identity = BookIdentity::ofFile(path);
    // IDs start from 1, so 0 can stand for "no moved book".
    if (const BookRack::RecordId moved = m_rack.findMoved(identity)) {
        relinkBook(moved, path, identity);
        return m_rack.find(moved);
    }
    const BookRack::RecordId id = m_rack.add(imported, identity);
    InsertRow(0, id);
    emit rackChanged();
    return m_rack.find(id);
}

void CMainPageView::RememberFile(const FileData& record) {
    if (m_rack.setIdentity(m_rack.idOf(&record), BookIdentity::ofFile(record.path()))) {
        emit rackChanged();
    }
}

// Each tick handles one rack index and moves on whatever the result. With three books, ticks one
// to three take indexes 0, 1 and 2, and the fourth stops the timer.
void CMainPageView::learnNextIdentity() {
    if (m_nIdentityRow >= m_rack.size()) {
        m_identityTimer.stop();
        return;
    }
    if (m_rack.learnIdentity(m_nIdentityRow++)) {
        emit rackChanged();
    }
}

void CMainPageView::relinkBook(BookRack::RecordId id, const QString& path,
                               const BookIdentity& identity) {
    const FileData* record = m_rack.find(id);
    if (!record) {
        return;
    }
    // The bookmarks move before the rack is relinked, because the record still holds the old key
    // and path they are filed under. After relink() those would be gone. A failed save is reported
    // but does not stop the relinking.
    if (m_pBookmarks && m_pBookmarks->isWritable() &&
        m_pBookmarks->moveBook(m_rack.identity(id).key, record->path(), identity.key, path)) {
        if (const velmora::platform::WriteResult saved = m_pBookmarks->save(); !saved) {
            MessageBox::inform(this, QStringLiteral("书签保存失败：\n") + saved.detail());
        }
    }
    m_rack.relink(id, path, identity);
    if (const int row = rowOf(id); row >= 0) {
        SetRowTexts(row, *m_rack.find(id));
    }
    emit rackChanged();
}

void CMainPageView::OnButtonClick(int nItem) {
    // A click on no row gives ID 0, which finds no record and ends here. The handlers below rely
    // on this test and use the record without another one.
    const BookRack::RecordId id = idOfRow(nItem);
    if (!m_rack.find(id)) {
        return;
    }
    const QString caption = m_pList->GetClickedButton().strText;
    if (caption == u"继续阅读") {
        OnContinueReading(id);
    } else if (caption == u"移除") {
        OnRemove(id);
    }
}

// The open book is passed on even if its file has vanished; for other books the search is offered
// only when the file is missing.
void CMainPageView::OnContinueReading(BookRack::RecordId id) {
    const FileData* record = m_rack.find(id);
    // A book that went missing is looked for instead of failing to open.
    if (record != openBook() && !QFileInfo::exists(record->path()) && !offerToFindFile(id)) {
        return;
    }
    emit continueReading(id);
}

bool CMainPageView::offerToFindFile(BookRack::RecordId id) {
    const FileData* record = m_rack.find(id);
    if (!MessageBox::ask(this,
                         QStringLiteral("找不到《%1》的文件：\n%2\n要重新找到这个文件吗？")
                             .arg(record->name(), record->path()),
                         QString())) {
        return false;
    }
    const std::optional<QString> chosen = chooseFile();
    // The questions ran event loops: the record is looked up again.
    if (!chosen || !m_rack.find(id) || !acceptsBookFile(*chosen)) {
        return false;
    }
    const QString path = QFileInfo(*chosen).absoluteFilePath();
    const FileData chosenBook = FileData::forImport(path);
    for (qsizetype i = 0; i < m_rack.size(); ++i) {
        // The record's own path is left out, so choosing the file at its old place, should it be
        // back by now, is accepted. A path held by another record is refused.
        if (m_rack.idAt(i) != id && samePath(*m_rack.at(i), chosenBook)) {
            MessageBox::inform(this, QStringLiteral("这个文件已在书架中：\n") + path);
            return false;
        }
    }
    relinkBook(id, path, BookIdentity::ofFile(path));
    ImportFolder().remember(path);
    return true;
}

void CMainPageView::OnRemove(BookRack::RecordId id) {
    // Compares paths, not records, so a second row with the open book's path cannot be removed
    // either. It dereferences the record, which is why the later check tests find(id) first.
    const auto refusedWhileOpen = [this, id] {
        const FileData* open = openBook();
        if (!open || !samePath(*open, *m_rack.find(id))) {
            return false;
        }
        MessageBox::inform(this, QStringLiteral("文件已经打开，请先关闭阅读再移除"));
        return true;
    };
    if (refusedWhileOpen() ||
        !MessageBox::ask(this,
                         QStringLiteral("确认将《%1》从书架中移除？").arg(m_rack.find(id)->name()),
                         QString())) {
        return;
    }
    // While the question was up, another copy of the program may have handed
    // over a book: rows moved, and this very book may be open now.
    if (!m_rack.find(id) || refusedWhileOpen()) {
        return;
    }
    // Copied now, because remove() frees the record and the bookmark question still needs both.
    const QString name = m_rack.find(id)->name();
    const QString path = m_rack.find(id)->path();
    // Exactly this row's record: another one may carry the same path.
    m_pList->DeleteItem(rowOf(id));
    m_rack.remove(id);
    emit rackChanged();
    // Asked last: the book is gone from the rack whatever the answer is.
    offerToDropBookmarks(name, path);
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
        MessageBox::inform(this, QStringLiteral("书签保存失败：\n") + saved.detail());
    }
}

// The minute is drawn once, from 0 to 29, and then kept while the page lives. A draw of 17 reloads
// the panel at 01:17 each night that a tick falls in that minute.
void CMainPageView::OnPanelTimer(QTime now) {
    if (m_nReloadMinute < 0) {
        m_nReloadMinute = static_cast<int>(QRandomGenerator::global()->bounded(30));
    }
    if (m_pPanel && now.hour() == 1 && now.minute() == m_nReloadMinute) {
        m_pPanel->navigate(m_pPanel->m_strURL);
    }
}

// Places the children by hand, the list below whichever reaches lower, button or panel. With a
// button 24 high, bottom() is 8 + 24 - 1 = 31 and the list would start at 39; the panel moves it
// to 5 + 80 + 8 = 93. Once the panel is gone, the next resize gives its space back to the list.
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

/*
 * Joins the bookrack page and the reading view in one window and carries what passes between them.
 * A file or a row of the rack becomes a record, the record is opened in the view, and the view's
 * signals feed the tab caption, the status bar, the speech and the delayed save of the rack.
 * Lookups set on the view fetch a book's rule, script and encoding. The create functions depend on
 * their order, as later ones use what earlier ones made. Closing the window merely puts it away;
 * leave() ends the program, and m_bExit then bars further books.
 */
#include "velreader/frame/CMainFrame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>
#include <utility>

#include "shared/controls/OwnedModal.h"
#include "shared/platform/GlobalShortcuts.h"
#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/platform/UnixSignalWatcher.h"
#include "shared/web/MessageBox.h"
#include "shared/web/SingleInstance.h"
#include "shared/web/VersionCheck.h"
#include "velreader/bookrack/CMainPageView.h"
#include "velreader/bookrack/ReaderResources.h"
#include "velreader/frame/ApplicationLook.h"
#include "velreader/frame/BookmarkPane.h"
#include "velreader/frame/CAboutDlg.h"
#include "velreader/frame/CChapterRuleDlg.h"
#include "velreader/frame/CSettingsDlg.h"
#include "velreader/frame/ChapterPane.h"
#include "velreader/frame/EncodingMenu.h"
#include "velreader/frame/NavigationPane.h"
#include "velreader/frame/ReaderStatusBar.h"
#include "velreader/frame/ReadingSettings.h"
#include "velreader/frame/RuleHint.h"
#include "velreader/frame/SaveThrottle.h"
#include "velreader/frame/StandardIcons.h"
#include "velreader/frame/ToolBarFit.h"
#include "velreader/frame/WindowPlacement.h"
#include "velreader/rack/BookFile.h"
#include "velreader/rack/BookmarkStore.h"
#include "velreader/rack/ChapterRuleStore.h"
#include "velreader/rack/EncodingStore.h"
#include "velreader/speech/ReadAloud.h"
#include "velreader/speech/SpeechDispatcherBackend.h"
#include "velreader/speech/ThreadedSpeechBackend.h"
#include "velreader/text/ScriptConverter.h"
#include "velreader/text/TextPresence.h"
#include "velreader/view/CVelReaderView.h"
#include "velreader/view/CViewTree.h"

using velmora::web::MessageBox;

namespace {

const QString kTitle = QStringLiteral("Velmora小说阅读器");

// Status bar prompts of the toolbar's commands.
struct Prompt {
    int id;
    // A plain UTF-16 literal keeps the table constexpr; createToolBar() turns it into a QString.
    const char16_t* prompt;
};
// createToolBar() uses the result of action() for each id without a test, so an id may stand here
// only if its command exists by the time the toolbar is built.
constexpr Prompt kPrompts[] = {
    {CVelReaderView::ID_PREV_PAGE, u"点击查看上一页"},
    {CVelReaderView::ID_NEXT_PAGE, u"点击查看下一页"},
    {CVelReaderView::ID_AUTO_SCROLL, u"开始或停止自动滚动"},
    {CVelReaderView::ID_PREV_CHAPTER, u"点击查看上一章"},
    {CVelReaderView::ID_NEXT_CHAPTER, u"点击查看下一章"},
    {CVelReaderView::ID_OPEN_TXT, u"打开TXT"},
    {CVelReaderView::ID_EDIT_COPY, u"复制选定内容并将其放到剪贴板上"},
    {CMainFrame::ID_APP_ABOUT, u"显示程序信息、版本号和版权"},
    {CMainFrame::ID_ADD_BOOKMARK, u"为视图顶端的这一行添加书签"},
    {CMainFrame::ID_BOOKMARKS, u"显示或隐藏书签列表"},
    {CMainFrame::ID_CHAPTER_RULES, u"设置本书分章节的规则"},
    {CMainFrame::ID_CONVERSION, u"以简体或繁体显示本书"},
    {CMainFrame::ID_ENCODING, u"以另一种编码重新打开本书"},
    {CMainFrame::ID_READ_ALOUD, u"从视图顶端的这一行开始朗读，再点一次暂停"},
    {CMainFrame::ID_STOP_ALOUD, u"停止朗读"},
};

// The commands that act on the reading view.
constexpr int kReadingCommands[] = {
    CVelReaderView::ID_PREV_PAGE,    CVelReaderView::ID_NEXT_PAGE,
    CVelReaderView::ID_AUTO_SCROLL,  CVelReaderView::ID_PREV_CHAPTER,
    CVelReaderView::ID_NEXT_CHAPTER, CVelReaderView::ID_OPEN_TXT,
    CVelReaderView::ID_EDIT_COPY,    CVelReaderView::ID_STOP_READING,
    CMainFrame::ID_ADD_BOOKMARK,     CMainFrame::ID_CHAPTER_RULES,
    CMainFrame::ID_CONVERSION,       CMainFrame::ID_READ_ALOUD,
    CMainFrame::ID_ENCODING,
};

QIcon programIcon() {
    initReaderResources();
    return QIcon(QStringLiteral(":/velreader/velreader.png"));
}

QString rackNotSaved(const QString& error) {
    return QStringLiteral("书架保存失败，阅读进度没有保存：\n") + error;
}

// The id becomes the object name, so an id of 7 would give "id7". createBookmarks() names the
// dock's toggle action by the same pattern.
QAction* makeAction(int id, const QString& text, QObject* parent) {
    auto* command = new QAction(text, parent);
    command->setObjectName(QStringLiteral("id%1").arg(id));
    return command;
}

}  // namespace

CMainFrame::CMainFrame() : CMainFrame(Options()) {}

// The throttle is created before the view and the page that its callback uses. No change may be
// reported to it until createTabs() has made both.
CMainFrame::CMainFrame(Options options, QWidget* parent)
    : QMainWindow(parent),
      m_options(std::move(options)),
      m_startTime(QDateTime::currentDateTime()),
      m_pRackSave(std::make_unique<SaveThrottle>([this] { autoSaveRack(); })) {
    setObjectName(QStringLiteral("CMainFrame"));
    // Settled before anything else, because the look, the reading style, the scripts and the
    // window placement are all kept under this path.
    if (m_options.settingsPath.isEmpty()) {
        m_options.settingsPath = velmora::platform::userProfilePath(
            QString::fromLatin1(velmora::platform::kReaderProgram));
    }
    ApplicationLook::apply(ApplicationLook::stored(m_options.settingsPath));
    setWindowIcon(programIcon());
    resize(1000, 700);

    m_pAbout = makeAction(ID_APP_ABOUT, QStringLiteral("关于(&A)..."), this);
    m_pExit = makeAction(ID_APP_EXIT, QStringLiteral("退出"), this);
    m_pCheckUpdate = makeAction(ID_CHECK_UPDATE, QStringLiteral("检测更新"), this);
    connect(m_pAbout, &QAction::triggered, this, &CMainFrame::OnAppAbout);
    connect(m_pExit, &QAction::triggered, this, &CMainFrame::OnAppExit);
    connect(m_pCheckUpdate, &QAction::triggered, this, &CMainFrame::OnCheckUpdate);
    m_pSettings = makeAction(ID_SETTINGS, QStringLiteral("设置"), this);
    connect(m_pSettings, &QAction::triggered, this, &CMainFrame::OnSettings);

    // Made ahead of the tabs, since createTabs() connects the view's signals to it.
    m_pStatus = new ReaderStatusBar(this);
    setStatusBar(m_pStatus);
    // The tabs come first because the panes take the view, its tree and the page. The toolbar
    // follows every function that makes a command, as it looks the commands up by id; the tray
    // needs the window icon and two actions made above.
    createTabs();
    createChapterPane();
    createBookmarks();
    createChapterRules();
    createConversion();
    createEncodings();
    createReadAloud();
    createToolBar();
    createTray();
    // The stored style is set before the signal is connected, so loading it does not write it
    // straight back to the file.
    m_pView->setReadingStyle(ReadingSettings::load(m_options.settingsPath));
    connect(m_pView, &CVelReaderView::readingStyleChanged, this, [this](const ReadingStyle& style) {
        if (const velmora::platform::WriteResult saved =
                ReadingSettings::store(m_options.settingsPath, style);
            !saved) {
            MessageBox::inform(this, QStringLiteral("设置保存失败：\n") + saved.detail());
        }
    });
    // Docks and toolbar exist by now and have their object names, which QMainWindow needs to match
    // them with a saved state.
    WindowPlacement::restore(m_options.settingsPath, *this);

    if (m_options.hotKey) {
        // When another program holds Alt+M, or the desktop refuses it, the key
        // simply does nothing here.
        using velmora::platform::GlobalShortcuts;
        m_pHotKey = new GlobalShortcuts(
            {{QStringLiteral("show-hide"), QStringLiteral("显示或隐藏Velmora小说阅读器"),
              Qt::AltModifier, Qt::Key_M}},
            this);
        connect(m_pHotKey, &GlobalShortcuts::activated, this, &CMainFrame::OnHotKey);
    }
    if (m_options.versionCheck) {
        velmora::web::StartVersionCheck(this, false, velmora::web::VersionCheckProgram::reader());
    }
    m_pTabs->setCurrentIndex(kBookrackTab);
    // setCurrentIndex() sends no signal when that tab is current already, so the handler is called
    // by hand; it disables the reading commands and sets the first window title.
    onTabChanged(kBookrackTab);
}

CMainFrame::~CMainFrame() {
    // The reading view stores the open book's position in its record before
    // the bookrack writes its file and frees the records.
    disconnect(m_pTabs, nullptr, this, nullptr);
    m_pReadAloud.reset();  // stops reading while the view is there
    // std::exchange() empties the member before the destructor runs. Whatever is called meanwhile,
    // such as the page's open-book query or action(), finds null instead of a view that is half
    // gone.
    delete std::exchange(m_pView, nullptr);
    delete std::exchange(m_pPage, nullptr);
}

void CMainFrame::createTabs() {
    // The view takes the tree in its constructor, so the tree is made first; createChapterPane()
    // later gives it its place in the dock.
    m_pTree = new CViewTree;
    m_pView = new CVelReaderView(m_pTree);
    m_pPage = new CMainPageView(m_options.rackPath);

    m_pTabs = new QTabWidget(this);
    m_pTabs->setObjectName(QStringLiteral("MDITabs"));
    m_pTabs->setDocumentMode(true);
    m_pTabs->setTabsClosable(false);
    m_pTabs->setMovable(false);
    const QIcon document = StandardIcons::get(QStyle::SP_FileIcon);
    m_pTree->setChapterIcon(document);
    m_pTabs->addTab(m_pPage, StandardIcons::get(QStyle::SP_DirHomeIcon), QStringLiteral("主页面"));
    // The blank caption is trimmed to nothing by updateTitle(), which then shows the program's
    // name alone.
    m_pTabs->addTab(m_pView, document, QStringLiteral(" "));
    // Screen readers: the reading tab says what it is until a book names it.
    m_pTabs->tabBar()->setAccessibleTabName(kReadingTab, QStringLiteral("阅读"));
    m_pView->setAccessibleName(QStringLiteral("正文"));
    m_pTree->setAccessibleName(QStringLiteral("章节目录"));

    // The document menu at the right end of the tab row.
    auto* documents = new QToolButton(m_pTabs);
    documents->setObjectName(QStringLiteral("DocumentMenu"));
    documents->setAccessibleName(QStringLiteral("文档列表"));
    documents->setAutoRaise(true);
    documents->setPopupMode(QToolButton::InstantPopup);
    documents->setArrowType(Qt::DownArrow);
    auto* menu = new QMenu(documents);
    // Filled anew at each opening, because the captions and the current tab change. clear()
    // deletes the entries the menu owns, while m_pSettings belongs to the window and survives.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        for (int k = 0; k < m_pTabs->count(); ++k) {
            QAction* item = menu->addAction(m_pTabs->tabText(k).trimmed());
            item->setCheckable(true);
            item->setChecked(k == m_pTabs->currentIndex());
            connect(item, &QAction::triggered, m_pTabs, [this, k] { m_pTabs->setCurrentIndex(k); });
        }
        menu->addSeparator();
        menu->addAction(m_pSettings);
    });
    documents->setMenu(menu);
    m_pTabs->setCornerWidget(documents, Qt::TopRightCorner);
    setCentralWidget(m_pTabs);

    connect(m_pTabs, &QTabWidget::currentChanged, this, &CMainFrame::onTabChanged);
    // The page hands over an id, not a pointer, and the record is looked up at this moment. A book
    // that is no longer found opens nothing, and neither does a window that is already leaving.
    connect(m_pPage, &CMainPageView::continueReading, this, [this](BookRack::RecordId id) {
        if (FileData* record = m_pPage->rack().find(id); record && !m_bExit) {
            m_pView->OpenBook(*record);
        }
    });
    // Every change of the bookrack or of the reading position reaches the
    // disk soon, not only when the window is hidden or the program ends.
    connect(m_pPage, &CMainPageView::rackChanged, this, [this] { m_pRackSave->changed(); });
    connect(m_pView, &CVelReaderView::progressChanged, this, [this] { m_pRackSave->changed(); });
    // Comes for a closed book too: there is then nothing to remember, but the rack is saved all
    // the same.
    connect(m_pView, &CVelReaderView::bookChanged, this, [this] {
        if (const FileData* opened = m_pView->book()) {
            m_pPage->RememberFile(*opened);
        }
        m_pRackSave->changed();
    });
    m_pPage->setOpenBookQuery(
        [this]() -> const FileData* { return m_pView ? m_pView->book() : nullptr; });
    // An empty answer lets the import go on; any other text is the reason for refusing it.
    m_pPage->setImportCheck([this](const QString& path) {
        return TextPresence::fileHasText(path)
                   ? QString()
                   : tr("《%1》没有可读的文字，未导入。").arg(FileData::forImport(path).name());
    });

    // With an empty accessible name the tab's own text is read out, which is right once the
    // caption says something. A blank caption gets the fixed name back.
    connect(m_pView, &CVelReaderView::captionChanged, this, [this](const QString& caption) {
        m_pTabs->setTabText(kReadingTab, caption);
        m_pTabs->tabBar()->setAccessibleTabName(
            kReadingTab, caption.trimmed().isEmpty() ? QStringLiteral("阅读") : QString());
        updateTitle();
    });
    connect(m_pView, &CVelReaderView::bookNameChanged, m_pStatus, &ReaderStatusBar::setBookName);
    connect(m_pView, &CVelReaderView::progressChanged, m_pStatus, &ReaderStatusBar::setProgress);
    connect(m_pView, &CVelReaderView::activateRequested, this,
            [this] { m_pTabs->setCurrentIndex(kReadingTab); });
    connect(m_pView, &CVelReaderView::readingStopped, this, [this] {
        // Changing tabs refreshes the rows through onTabChanged(), but sends no signal if the rack
        // is in front already; the call below covers that case.
        m_pTabs->setCurrentIndex(kBookrackTab);
        m_pPage->RefreshRows();  // the closed book's new position
    });
    // Without waiting for the box: a quit, the session's end or a book handed
    // over by a later copy may come while it is up.
    connect(m_pView, &CVelReaderView::noticeRequested, this,
            [this](const QString& text) { MessageBox::informLater(this, text); });
}

void CMainFrame::createChapterPane() {
    m_pNavigation = new NavigationPane(this);
    addDockWidget(Qt::LeftDockWidgetArea, m_pNavigation);

    m_pChapterPane = new QDockWidget(QStringLiteral("目录"), this);
    m_pChapterPane->setObjectName(QStringLiteral("id134"));
    // Without DockWidgetClosable the chapter list has no close button, unlike the bookmark dock.
    m_pChapterPane->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_pTree->setMinimumSize(200, 200);
    m_pChapterContents = new ChapterPane(m_pTree, m_pChapterPane);
    m_pChapterPane->setWidget(m_pChapterContents);
    addDockWidget(Qt::LeftDockWidgetArea, m_pChapterPane);
}

void CMainFrame::createBookmarks() {
    m_pBookmarks = std::make_unique<BookmarkStore>(BookmarkStore::pathBeside(m_options.rackPath));
    // The store and the pane are set up whatever the result is. It is kept for the end of the
    // function, where a damaged or newer file is reported.
    const BookmarkStore::LoadState loaded = m_pBookmarks->load();
    m_pPage->setBookmarkStore(m_pBookmarks.get());

    m_pBookmarkDock = new QDockWidget(QStringLiteral("书签"), this);
    m_pBookmarkDock->setObjectName(QStringLiteral("BookmarkDock"));
    m_pBookmarkDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                                 QDockWidget::DockWidgetClosable);
    m_pBookmarkPane = new BookmarkPane(*m_pBookmarks, *m_pView, m_pBookmarkDock);
    m_pBookmarkDock->setWidget(m_pBookmarkPane);
    addDockWidget(Qt::LeftDockWidgetArea, m_pBookmarkDock);
    // Shown when asked for, so the window looks as it always did until then.
    m_pBookmarkDock->hide();
    connect(m_pBookmarkPane, &BookmarkPane::noticeRequested, this,
            [this](const QString& text) { MessageBox::inform(this, text); });

    m_pAddBookmark = makeAction(ID_ADD_BOOKMARK, QStringLiteral("添加书签"), this);
    // An action must sit on a widget for its shortcut to work, and createToolBar() puts it there.
    // Off the reading tab the action is disabled by onTabChanged(), and the shortcut with it.
    m_pAddBookmark->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(m_pAddBookmark, &QAction::triggered, this, &CMainFrame::OnAddBookmark);
    // The dock's own action serves as the ID_BOOKMARKS command, so its tick stays right when the
    // dock is closed by its button. It does not come from makeAction(), hence the name set by
    // hand.
    QAction* toggle = m_pBookmarkDock->toggleViewAction();
    toggle->setObjectName(QStringLiteral("id%1").arg(ID_BOOKMARKS));
    toggle->setText(QStringLiteral("书签"));

    if (loaded == BookmarkStore::LoadState::Damaged || loaded == BookmarkStore::LoadState::Newer) {
        reportUnreadable(QStringLiteral("书签"), m_pBookmarks->path(), m_pBookmarks->movedTo(),
                         loaded == BookmarkStore::LoadState::Newer);
    }
}

// `newer` is tested first, and `movedTo` then plays no part. For a damaged file an empty `movedTo`
// means that it is still at its old place, so `path` is named; otherwise the user is told the new
// name.
void CMainFrame::reportUnreadable(const QString& what, const QString& path, const QString& movedTo,
                                  bool newer) {
    QString problem;
    if (newer) {
        problem =
            QStringLiteral("%1文件由较新版本的程序写入，本程序不会修改它：\n%2").arg(what, path);
    } else if (movedTo.isEmpty()) {
        problem = QStringLiteral("%1文件已损坏，无法读取：\n%2").arg(what, path);
    } else {
        problem =
            QStringLiteral("%1文件已损坏，无法读取。原文件已改名保存为：\n%2").arg(what, movedTo);
    }
    // Told once the window is up; the rack and the reading go on regardless.
    QMetaObject::invokeMethod(
        this, [this, problem] { MessageBox::inform(this, problem); }, Qt::QueuedConnection);
}

void CMainFrame::createChapterRules() {
    m_pRules = std::make_unique<ChapterRuleStore>(ChapterRuleStore::pathBeside(m_options.rackPath));
    const ChapterRuleStore::LoadState loaded = m_pRules->load();
    if (loaded == ChapterRuleStore::LoadState::Damaged ||
        loaded == ChapterRuleStore::LoadState::Newer) {
        reportUnreadable(QStringLiteral("目录规则"), m_pRules->path(), m_pRules->movedTo(),
                         loaded == ChapterRuleStore::LoadState::Newer);
    }
    // Rules are found by the book's key rather than its path. An empty answer stands for the
    // built-in rule, which the bookChanged handler below relies on.
    m_pView->setRuleLookup(
        [this](const FileData& record) { return m_pRules->ruleFor(bookKeyOfFile(record.path())); });
    m_pChapterRules = makeAction(ID_CHAPTER_RULES, QStringLiteral("目录规则…"), this);
    m_pChapterRules->setIcon(StandardIcons::get(QStyle::SP_FileDialogListView));
    connect(m_pChapterRules, &QAction::triggered, this, &CMainFrame::OnChapterRules);
    m_pChapterContents->addCommand(m_pChapterRules);

    // A book cut by the built-in rule is looked at beside the window once it
    // shows; when its chapters look wrong, the pane suggests a preset.
    m_pRuleHint = std::make_unique<RuleHint>();
    // The old check, its hint and the remembered preset are dropped before anything else, so none
    // of them outlives the book it was made for.
    connect(m_pView, &CVelReaderView::bookChanged, this, [this] {
        m_pRuleHint->cancel();
        m_pChapterContents->hideHint();
        m_suggestedRule.reset();
        const FileData* book = m_pView->book();
        if (book && m_pRules->ruleFor(bookKeyOfFile(book->path())).isEmpty()) {
            m_pRuleHint->start(book->path(), m_pView->bookDocument().text(),
                               m_pView->bookDocument().chapters());
        }
    });
    connect(m_pRuleHint.get(), &RuleHint::suggested, this,
            [this](const QString& path, const ChapterRulePreset& preset) {
                // The answer arrives some time after the check was started, and another book may
                // be open by then; the path decides whether it still counts. The preset is
                // remembered so that OnChapterRules() can pass it to the dialog.
                if (const FileData* book = m_pView->book(); book && book->path() == path) {
                    m_suggestedRule = SuggestedRule{path, preset};
                    m_pChapterContents->showHint(
                        tr("目录可能不准确，可试用预设规则“%1”。").arg(preset.name),
                        m_pChapterRules);
                }
            });
}

namespace {
// The per-user settings section of each book's script, by book key.
const QString kConversionSection = QStringLiteral("velReaderDisplay");
}  // namespace

void CMainFrame::createConversion() {
    // The settings are looked at afresh for each lookup, so a script stored by chooseConversion()
    // counts the next time. A book without a key gets the empty answer, which means the original
    // text.
    m_pView->setConversionLookup([this](const FileData& record) {
        const QByteArray key = bookKeyOfFile(record.path());
        return key.isEmpty() ? QString()
                             : velmora::platform::IniFile(m_options.settingsPath)
                                   .value(kConversionSection, QString::fromLatin1(key));
    });
    m_pConversion = makeAction(ID_CONVERSION, QStringLiteral("简繁"), this);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ConversionMenu"));
    auto* group = new QActionGroup(menu);
    const auto addEntry = [&](const QString& text, const QString& config) {
        QAction* entry = menu->addAction(text);
        entry->setCheckable(true);
        // The entry carries its configuration name, and the empty string stands for the original
        // text. The aboutToShow handler compares this data with the view's script.
        entry->setData(config);
        group->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, config] { chooseConversion(config); });
    };
    addEntry(QStringLiteral("原文（不转换）"), QString());
    menu->addSeparator();
    const std::vector<ScriptConverter::Target> targets = ScriptConverter::targets();
    for (const ScriptConverter::Target& target : targets) {
        addEntry(target.name, target.config);
    }
    // Without conversion data the menu still offers the original text, followed by one disabled
    // line that tells why there is no more.
    if (targets.empty()) {
        menu->addAction(QStringLiteral("未安装简繁转换数据（OpenCC）"))->setEnabled(false);
    }
    // The script belongs to the book, so the ticks are set at each opening. The separator and the
    // disabled line are not checkable and are passed over.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        const QString current = m_pView->conversion();
        for (QAction* entry : menu->actions()) {
            if (entry->isCheckable()) {
                entry->setChecked(entry->data().toString() == current);
            }
        }
    });
    m_pConversion->setMenu(menu);
}

void CMainFrame::createEncodings() {
    m_pEncodings = std::make_unique<EncodingStore>(EncodingStore::pathBeside(m_options.rackPath));
    const EncodingStore::LoadState loaded = m_pEncodings->load();
    if (loaded == EncodingStore::LoadState::Damaged || loaded == EncodingStore::LoadState::Newer) {
        reportUnreadable(tr("编码"), m_pEncodings->path(), m_pEncodings->movedTo(),
                         loaded == EncodingStore::LoadState::Newer);
    }
    // Made before the lookup is set, because the lookup asks this menu for the choice. The menu
    // works on the same store that was loaded above.
    m_pEncodingMenu = new EncodingMenu(*m_pView, *m_pEncodings, this);
    connect(m_pEncodingMenu, &EncodingMenu::noticeRequested, this,
            [this](const QString& text) { MessageBox::inform(this, text); });
    m_pView->setEncodingLookup(
        [this](const FileData& record) { return m_pEncodingMenu->choiceFor(record.path()); });
    m_pEncoding = makeAction(ID_ENCODING, tr("编码"), this);
    m_pEncoding->setMenu(m_pEncodingMenu);
}

void CMainFrame::createReadAloud() {
    // The service is called from a thread of its own: a slow or hung
    // speech-dispatcher must not freeze the window or hold up the exit.
    std::unique_ptr<SpeechBackend> backend =
        m_options.speechBackend
            ? m_options.speechBackend()
            : std::make_unique<ThreadedSpeechBackend>(std::make_unique<SpeechDispatcherBackend>());
    m_pReadAloud = std::make_unique<ReadAloud>(std::move(backend));
    m_pReadAloudAction = makeAction(ID_READ_ALOUD, QStringLiteral("朗读"), this);
    connect(m_pReadAloudAction, &QAction::triggered, this, &CMainFrame::OnReadAloud);
    m_pStopAloud = makeAction(ID_STOP_ALOUD, QStringLiteral("停止朗读"), this);
    m_pStopAloud->setEnabled(false);
    connect(m_pStopAloud, &QAction::triggered, this, &CMainFrame::StopReadingAloud);

    m_pSpeedMenu = new QMenu(this);
    m_pSpeedMenu->setObjectName(QStringLiteral("ReadAloudMenu"));
    m_pSpeedMenu->addAction(m_pStopAloud);
    m_pSpeedMenu->addSeparator();
    auto* speeds = new QActionGroup(m_pSpeedMenu);
    // These names run parallel to ReadAloud::kRates. The loop takes its length from the rates and
    // reads names[k], so a new rate needs a name at the same place.
    const char16_t* names[] = {u"语速：很慢", u"语速：慢", u"语速：正常", u"语速：快",
                               u"语速：很快"};
    for (size_t k = 0; k < std::size(ReadAloud::kRates); ++k) {
        QAction* speed = m_pSpeedMenu->addAction(QString::fromUtf16(names[k]));
        speed->setCheckable(true);
        // Ticks the rate 0 at the start. This does not call setRate(), since triggered is not sent
        // by setChecked().
        speed->setChecked(ReadAloud::kRates[k] == 0);
        speeds->addAction(speed);
        const int rate = ReadAloud::kRates[k];
        connect(speed, &QAction::triggered, this, [this, rate] { m_pReadAloud->setRate(rate); });
    }
    m_pReadAloudAction->setMenu(m_pSpeedMenu);

    connect(m_pReadAloud.get(), &ReadAloud::sentenceStarted, m_pView, &CVelReaderView::ShowSpoken);
    // The button's text tells what the next click will do: pause while playing, go on while
    // paused, otherwise start reading. Stopping also takes the mark of the spoken sentence from
    // the view.
    connect(m_pReadAloud.get(), &ReadAloud::stateChanged, this, [this](ReadAloud::State state) {
        m_pStopAloud->setEnabled(state != ReadAloud::State::Stopped);
        m_pReadAloudAction->setText(state == ReadAloud::State::Playing ? QStringLiteral("暂停朗读")
                                    : state == ReadAloud::State::Paused ? QStringLiteral("继续朗读")
                                                                        : QStringLiteral("朗读"));
        if (state == ReadAloud::State::Stopped) {
            m_pView->clearSpoken();
        }
    });
    // Another book, or none: the reading of this one ends where it is.
    connect(m_pView, &CVelReaderView::bookChanged, m_pReadAloud.get(), &ReadAloud::stop);
}

// One command does three jobs, chosen by the state: a running reading is paused, a paused one goes
// on, and a stopped one starts anew. The start is the byte offset of the line at the top of the
// view, within the same text that is handed to play(). Without a book nothing happens.
void CMainFrame::OnReadAloud() {
    switch (m_pReadAloud->state()) {
        case ReadAloud::State::Playing:
            m_pReadAloud->pause();
            return;
        case ReadAloud::State::Paused:
            m_pReadAloud->resume();
            return;
        case ReadAloud::State::Stopped:
            break;
    }
    if (!m_pView->book()) {
        return;
    }
    QString reason;
    if (!m_pReadAloud->play(m_pView->bookDocument().text(), m_pView->topByte(), reason)) {
        MessageBox::inform(this, QStringLiteral("无法朗读：") + reason);
    }
}

// Moves the view to where the voice had come, so the reading position follows the speech. The
// place is asked for before stop() and shown after it. When nothing is being read the view stays
// where it is, so leave() can call this in any case.
void CMainFrame::StopReadingAloud() {
    if (m_pReadAloud->state() == ReadAloud::State::Stopped) {
        return;
    }
    const qint32 reached = m_pReadAloud->reached();
    m_pReadAloud->stop();
    m_pView->GoToByte(reached);
}

QMenu* CMainFrame::conversionMenu() const {
    return m_pConversion->menu();
}

// The view is switched first, so a script that fails to load is never stored. The original text is
// kept as the absence of an entry, which is why choosing it removes the key. For a book without a
// key the switch holds in the view, but nothing is written.
void CMainFrame::chooseConversion(const QString& config) {
    const FileData* book = m_pView->book();
    if (!book) {
        return;
    }
    if (!m_pView->setConversion(config)) {
        MessageBox::inform(this, QStringLiteral("无法加载简繁转换数据：") + config);
        return;
    }
    const QByteArray key = bookKeyOfFile(book->path());
    if (key.isEmpty()) {
        return;
    }
    velmora::platform::IniFile settings(m_options.settingsPath);
    if (config.isEmpty()) {
        settings.remove(kConversionSection, QString::fromLatin1(key));
    } else {
        settings.setValue(kConversionSection, QString::fromLatin1(key), config);
    }
    if (const velmora::platform::WriteResult saved = settings.save(); !saved) {
        MessageBox::inform(this, QStringLiteral("设置保存失败：\n") + saved.detail());
    }
}

void CMainFrame::OnChapterRules() {
    const FileData* book = m_pView->book();
    if (!book) {
        return;
    }
    // A copy, because the record may be closed while the dialog is up. Afterwards `book` is
    // followed again only if the view still reports the same pointer.
    const QString path = book->path();
    const QByteArray key = bookKeyOfFile(path);
    const QString current = m_pRules->ruleFor(key);
    // The choice for every book starts ticked when the book has no rule of its own and yet a rule
    // applies to it, which is then the default rule.
    CChapterRuleDlg dialog(m_pView->bookDocument().text(), current,
                           !m_pRules->hasOwnRule(key) && !current.isEmpty(), m_pRules->rules(),
                           this);
    // The preset is offered only for the book it was found for, and only while that book is still
    // cut by the built-in rule.
    if (m_suggestedRule && m_suggestedRule->path == path && current.isEmpty()) {
        dialog.suggest(m_suggestedRule->preset);
    }
    if (velmora::controls::execOwnedModal(dialog) != QDialog::Accepted || !dialog.choice()) {
        return;
    }
    // While the dialog was up, a book handed over by a later copy (or the
    // program's end) may have closed this one.
    const bool sameBook = m_pView->book() == book && book->path() == path;
    const CChapterRuleDlg::Choice& choice = *dialog.choice();
    m_pChapterContents->hideHint();
    m_suggestedRule.reset();
    if (choice.forEveryBook) {
        m_pRules->setDefaultRule(choice.rule, key);
    } else {
        m_pRules->setBookRule(key, path, choice.rule);
    }
    // A failed write is told but stops nothing: the open book still gets its new chapters below.
    if (const velmora::platform::WriteResult saved = m_pRules->save(); !saved) {
        MessageBox::inform(
            this, QStringLiteral("目录规则保存失败，下次打开时不会使用：\n") + saved.detail());
    }
    // The table comes from the dialog's preview, so the book is not scanned again. It fits only
    // the text it was made from, so after a change of book it is left out, although the rule
    // itself has been stored.
    if (sameBook) {
        m_pView->ApplyChapters(choice.chapters);
    }
}

void CMainFrame::OnAddBookmark() {
    // The dock, hidden until now perhaps, comes up only when a bookmark was really added; on false
    // neither it nor the status bar changes.
    if (m_pBookmarkPane->AddBookmark()) {
        m_pBookmarkDock->show();
        m_pStatus->showPrompt(QStringLiteral("已添加书签"));
    }
}

void CMainFrame::createToolBar() {
    m_pToolBar = addToolBar(QStringLiteral("标准"));
    m_pToolBar->setObjectName(QStringLiteral("id129"));
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    new ToolBarFit(m_pToolBar);
    // The order here is the order on the bar. An id of 0 stands for a separator, and its icon is
    // not used.
    const struct {
        int id;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {CVelReaderView::ID_PREV_PAGE, QStyle::SP_ArrowUp},
        {CVelReaderView::ID_NEXT_PAGE, QStyle::SP_ArrowDown},
        {CVelReaderView::ID_AUTO_SCROLL, QStyle::SP_MediaPlay},
        {CVelReaderView::ID_PREV_CHAPTER, QStyle::SP_MediaSeekBackward},
        {0, {}},
        {CVelReaderView::ID_NEXT_CHAPTER, QStyle::SP_MediaSeekForward},
        {CVelReaderView::ID_OPEN_TXT, QStyle::SP_DialogOpenButton},
        {0, {}},
        {ID_APP_ABOUT, QStyle::SP_MessageBoxInformation},
        {CVelReaderView::ID_EDIT_COPY, QStyle::SP_FileDialogDetailedView},
        {0, {}},
        {ID_ADD_BOOKMARK, QStyle::SP_DialogApplyButton},
        {ID_BOOKMARKS, QStyle::SP_FileDialogContentsView},
        {ID_CONVERSION, QStyle::SP_BrowserReload},
        {ID_ENCODING, QStyle::SP_FileIcon},
        {ID_READ_ALOUD, QStyle::SP_MediaVolume},
    };
    for (const auto& button : buttons) {
        if (button.id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* command = action(button.id);
        command->setIcon(StandardIcons::get(button.icon));
        m_pToolBar->addAction(command);
    }
    // The script and encoding buttons are their menus.
    for (QAction* menu : {m_pConversion, m_pEncoding}) {
        // Neither of these two commands has a handler for a plain click. InstantPopup makes the
        // click open the menu at once.
        if (auto* button = qobject_cast<QToolButton*>(m_pToolBar->widgetForAction(menu))) {
            button->setPopupMode(QToolButton::InstantPopup);
        }
    }
    // The button that offers what does not fit in a narrow window.
    if (auto* more = m_pToolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        // The button is found by a name internal to Qt, so the code puts up with its absence.
        more->setAccessibleName(tr("更多工具"));
    }
    // Short button texts for the commands whose menu texts carry a shortcut.
    action(CVelReaderView::ID_EDIT_COPY)->setIconText(QStringLiteral("复制"));
    m_pAbout->setIconText(QStringLiteral("关于"));
    // Has to follow the short texts set above: the tool tip is a copy of iconText() at this moment
    // and does not change with it later.
    for (const Prompt& prompt : kPrompts) {
        QAction* command = action(prompt.id);
        command->setStatusTip(QString::fromUtf16(prompt.prompt));
        command->setToolTip(command->iconText());
    }
}

void CMainFrame::createTray() {
    m_pTrayMenu = new QMenu(this);
    m_pTrayMenu->setObjectName(QStringLiteral("id315"));
    m_pTrayMenu->addAction(m_pCheckUpdate);
    m_pTrayMenu->addAction(m_pExit);
    m_pTray = new QSystemTrayIcon(windowIcon(), this);
    m_pTray->setToolTip(trayToolTip());
    m_pTray->setContextMenu(m_pTrayMenu);
    // Both a single and a double click bring the window back. The right click needs no case here,
    // as setContextMenu() takes care of it.
    connect(m_pTray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    ShowFromTray();
                }
            });
    m_pTray->show();
}

QString CMainFrame::trayToolTip() const {
    return kTitle + QStringLiteral("\n程序启动时间:") +
           m_startTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Ids that are not the window's own are passed on to the view. The result is null when the view or
// the bookmark dock is not there, so callers that use it unchecked must come after the create
// functions.
QAction* CMainFrame::action(int commandId) const {
    switch (commandId) {
        case ID_APP_ABOUT:
            return m_pAbout;
        case ID_APP_EXIT:
            return m_pExit;
        case ID_CHECK_UPDATE:
            return m_pCheckUpdate;
        case ID_SETTINGS:
            return m_pSettings;
        case ID_ADD_BOOKMARK:
            return m_pAddBookmark;
        case ID_CHAPTER_RULES:
            return m_pChapterRules;
        case ID_CONVERSION:
            return m_pConversion;
        case ID_ENCODING:
            return m_pEncoding;
        case ID_READ_ALOUD:
            return m_pReadAloudAction;
        case ID_STOP_ALOUD:
            return m_pStopAloud;
        case ID_BOOKMARKS:
            return m_pBookmarkDock ? m_pBookmarkDock->toggleViewAction() : nullptr;
        default:
            return m_pView ? m_pView->action(commandId) : nullptr;
    }
}

// Each id in kReadingCommands must have a command, as the result of action() is used untested.
// ID_STOP_ALOUD is not among them, so speech can be stopped from the bookrack page too. The view
// gets the focus so that keys reach it; the rack's rows are refreshed because reading may have
// moved the positions they show.
void CMainFrame::onTabChanged(int index) {
    const bool reading = index == kReadingTab;
    for (int id : kReadingCommands) {
        action(id)->setEnabled(reading);
    }
    if (reading) {
        m_pView->setFocus();
    } else {
        m_pPage->RefreshRows();
    }
    updateTitle();
}

// On the bookrack tab the title becomes "Velmora小说阅读器 - 主页面". A tab with a blank caption leaves
// the program's name without the dash.
void CMainFrame::updateTitle() {
    const QString caption = m_pTabs->tabText(m_pTabs->currentIndex()).trimmed();
    setWindowTitle(caption.isEmpty() ? kTitle : kTitle + QStringLiteral(" - ") + caption);
}

bool CMainFrame::OpenFile(const QString& path) {
    if (m_bExit) {
        return false;  // the bookrack has been written for the last time
    }
    // The window is brought up before the import, so that any message about the file appears over
    // a visible window. The path is made absolute, because a relative one would change its meaning
    // with the working directory. A file that yields no record gives false.
    ShowFromTray();
    FileData* record = m_pPage->ImportBook(QFileInfo(path).absoluteFilePath());
    return record && m_pView->OpenBook(*record);
}

// Each book replaces the one before it in the view, so the last that opens stays. A file that
// fails does not keep the others from being tried.
void CMainFrame::OpenFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        OpenFile(path);
    }
}

void CMainFrame::connectSingleInstance(velmora::web::SingleInstanceGuard& guard) {
    // The window may be hidden or minimized when a later copy starts, so the guard gets the
    // function that undoes both and not just the window.
    guard.setMainWindow(this, [this] { ShowFromTray(); });
    connect(&guard, &velmora::web::SingleInstanceGuard::argumentsReceived, this,
            &CMainFrame::OpenFiles);
}

// Until leave() has set m_bExit, a close request is refused and the window put away instead, with
// the book still open.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (m_bExit) {
        event->accept();
        return;
    }
    event->ignore();
    HideToTray();
}

// Scrolling is stopped first, so the position stored next is the final one. The rack is then
// written at once without waiting for the throttle, and that happens whether the window was hidden
// or minimized.
void CMainFrame::HideToTray() {
    m_pView->StopAutoScroll();
    m_pView->StorePosition();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
    } else {
        // Without a tray a hidden window could not be reached again.
        showMinimized();
    }
    if (const QString failure = saveRack(); !failure.isEmpty()) {
        // A hidden window is not used as the parent of the box; the box then stands by itself.
        MessageBox::inform(isVisible() ? this : nullptr, failure);
    }
}

// Writes at once and returns the failure as a finished message, or an empty string on success. It
// shows nothing itself, as HideToTray() and leave() report in different ways.
QString CMainFrame::saveRack() {
    m_pRackSave->saved();
    const velmora::platform::WriteResult saved = m_pPage->SaveRack();
    // Whoever asked tells this result; the automatic save's next failure
    // after a success is news again.
    m_bAutoSaveFailing = !saved;
    return saved ? QString() : rackNotSaved(saved.detail());
}

void CMainFrame::autoSaveRack() {
    // The line at the top reaches the record only now: the scrolling itself
    // keeps just the progress up to date.
    m_pView->StorePosition();
    const velmora::platform::WriteResult saved = m_pPage->SaveRack();
    // Told once, not every two seconds while the disk stays full.
    if (!saved && !m_bAutoSaveFailing) {
        MessageBox::informLater(isVisible() ? this : nullptr, rackNotSaved(saved.detail()));
    }
    // After three failures in a row only the first has been told. A success clears the flag, and
    // the failure after it is told again.
    m_bAutoSaveFailing = !saved;
}

void CMainFrame::ShowFromTray() {
    // showNormal() would also undo a maximized window, so it is called for a minimized one only.
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

// Only visible and minimized are looked at, not the focus: a window that is covered by others is
// put away by the key as well.
void CMainFrame::OnHotKey() {
    if (isVisible() && !isMinimized()) {
        HideToTray();
    } else {
        ShowFromTray();
    }
}

void CMainFrame::OnAppExit() {
    leave(ExitAsked::ByUser);
}

// The one way out, for the user's command and for the session's end alike. Failures are gathered
// rather than acted on at once, so one failed write does not keep the next from being tried. The
// exit status is 0 when everything was saved and 1 otherwise.
void CMainFrame::leave(ExitAsked asked) {
    if (m_bExit) {
        return;  // a signal or the session's end after "退出" already ran
    }
    // Set before any other step: it turns a second call away, keeps OpenFile() from opening a book
    // while a box is up, and lets close() pass below.
    m_bExit = true;
    QStringList failures;
    if (const velmora::platform::WriteResult placed =
            WindowPlacement::store(m_options.settingsPath, *this);
        !placed) {
        failures += QStringLiteral("窗口位置保存失败：\n") + placed.detail();
    }
    // The sentence reached is where the reading goes on next time.
    StopReadingAloud();
    // Comes after the speech has moved the view and before the rack is written, so that the file
    // holds the last position reached.
    m_pView->CloseBook();
    if (const QString failure = saveRack(); !failure.isEmpty()) {
        failures += failure;
    }
    m_pTray->hide();
    // What was not saved is said on the standard error and in the exit
    // status; to a user who chose "退出" also in a box. At a session's end
    // nobody would answer one.
    for (const QString& failure : std::as_const(failures)) {
        // Line breaks become spaces, so each failure is one line of output. The temporary byte
        // array lives until fprintf() returns.
        std::fprintf(stderr, "velReader: %s\n",
                     QString(failure).replace(u'\n', u' ').toLocal8Bit().constData());
    }
    if (asked == ExitAsked::ByUser && !failures.isEmpty()) {
        MessageBox::inform(isVisible() ? this : nullptr, failures.join(QStringLiteral("\n\n")));
    }
    // With m_bExit set, closeEvent() accepts this instead of putting the window away.
    close();
    // End every event loop, an open dialog's too.
    QCoreApplication::exit(failures.isEmpty() ? 0 : 1);
}

// The watcher is made once, and further calls do nothing. Its callback leaves with BySession, so
// failures go to the standard error and the exit status without a box.
void CMainFrame::ExitWithSession() {
    if (!m_pSignals) {
        m_pSignals =
            UnixSignalWatcher::forSessionEnd(this, [this] { leave(ExitAsked::BySession); });
    }
}

void CMainFrame::OnAppAbout() {
    CAboutDlg about(this);
    velmora::controls::execOwnedModal(about);
}

void CMainFrame::OnCheckUpdate() {
    velmora::web::StartVersionCheck(this, true, velmora::web::VersionCheckProgram::reader());
}

void CMainFrame::OnSettings() {
    // The callback only passes a style to the view. Writing it to the file is left to the handler
    // of readingStyleChanged set up in the constructor.
    CSettingsDlg settings(
        m_pView->readingStyle(),
        [this](const ReadingStyle& style) { m_pView->setReadingStyle(style); }, this);
    velmora::controls::execOwnedModal(settings);
}

// QMainWindow builds a new menu with entries for its docks and toolbars, or returns null when it
// has none. The caller owns the menu, while the settings action added to it stays with the window.
QMenu* CMainFrame::createPopupMenu() {
    QMenu* menu = QMainWindow::createPopupMenu();
    if (!menu) {
        menu = new QMenu(this);
    }
    menu->addSeparator();
    menu->addAction(m_pSettings);
    return menu;
}

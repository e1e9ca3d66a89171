#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "velreader/rack/BookRack.h"
#include "velreader/text/ChapterRulePresets.h"

class BookmarkPane;
class BookmarkStore;
class ChapterRuleStore;
class EncodingMenu;
class EncodingStore;
class ReadAloud;
class RuleHint;
class SpeechBackend;
class ChapterPane;
class CMainPageView;
class CVelReaderView;
class CViewTree;
class QAction;
class QDockWidget;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class QToolBar;
class NavigationPane;
class ReaderStatusBar;
class SaveThrottle;
class UnixSignalWatcher;
namespace velmora::platform {
class GlobalShortcuts;
}
namespace velmora::web {
class SingleInstanceGuard;
}

// The reader's main window: two permanent tabs (the bookrack page and the
// reading view), the chapter pane "目录", the "标准" toolbar of reading
// commands, the status bar, the tray icon and the Alt+M hot key. Closing the
// window only hides it (or minimises it when the desktop has no tray); the
// program ends through "退出".
class CMainFrame final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CMainFrame)

public:
    static constexpr int kBookrackTab = 0;
    static constexpr int kReadingTab = 1;
    static constexpr int ID_SETTINGS = 32784;
    static constexpr int ID_APP_EXIT = 32789;
    static constexpr int ID_CHECK_UPDATE = 32791;
    static constexpr int ID_APP_ABOUT = 57664;
    static constexpr int ID_ADD_BOOKMARK = 32795;   // Ctrl+D
    static constexpr int ID_BOOKMARKS = 32796;      // shows or hides the "书签" pane
    static constexpr int ID_CHAPTER_RULES = 32797;  // "目录规则…"
    static constexpr int ID_CONVERSION = 32798;     // "简繁": the open book's script
    static constexpr int ID_READ_ALOUD = 32799;     // "朗读": play, pause, go on
    static constexpr int ID_STOP_ALOUD = 32800;     // "停止朗读"
    static constexpr int ID_ENCODING = 32801;       // "编码": the open book's encoding

    struct Options {
        QString rackPath = BookRack::defaultPath();
        QString settingsPath;  // per-user settings; the reader's profile.ini when empty
        bool versionCheck = true;
        bool hotKey = true;
        // What reads aloud; speech-dispatcher unless given.
        std::function<std::unique_ptr<SpeechBackend>()> speechBackend;
    };

    CMainFrame();
    explicit CMainFrame(Options options, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CMainPageView* bookrack() const { return m_pPage; }
    CVelReaderView* readingView() const { return m_pView; }
    CViewTree* chapterTree() const { return m_pTree; }
    QTabWidget* tabs() const { return m_pTabs; }
    QToolBar* standardBar() const { return m_pToolBar; }
    QDockWidget* chapterPane() const { return m_pChapterPane; }
    ChapterPane* chapterPaneContents() const { return m_pChapterContents; }
    QDockWidget* bookmarkDock() const { return m_pBookmarkDock; }
    BookmarkPane* bookmarkPane() const { return m_pBookmarkPane; }
    BookmarkStore& bookmarks() const { return *m_pBookmarks; }
    ChapterRuleStore& chapterRules() const { return *m_pRules; }
    NavigationPane* navigationPane() const { return m_pNavigation; }
    ReaderStatusBar* readerStatusBar() const { return m_pStatus; }
    QSystemTrayIcon* trayIcon() const { return m_pTray; }
    QMenu* trayMenu() const { return m_pTrayMenu; }
    QAction* action(int commandId) const;
    bool isExiting() const { return m_bExit; }

    // Imports the book at `path` when it is new and opens it in the reading
    // tab, bringing the window forward (a file given on the command line or
    // by a later copy). A path that cannot be read is refused with a message
    // and not imported. Nothing is opened once the program is leaving.
    bool OpenFile(const QString& path);
    // OpenFile for each path in order; the last one that opens stays open.
    void OpenFiles(const QStringList& paths);
    // Later copies of the program bring this window forward and hand over
    // the files they were given.
    void connectSingleInstance(velmora::web::SingleInstanceGuard& guard);
    // Stops automatic scrolling, hides the window (minimises it without a
    // tray) and writes the bookrack file.
    void HideToTray();
    // Shows the window and brings it to the front.
    void ShowFromTray();
    // Alt+M: hides a shown window, shows a hidden one.
    void OnHotKey();
    // "退出": stores the window's place and layout, closes the reading view
    // (its position goes into the record), writes the bookrack, removes the
    // tray icon and ends the event loop, with exit status 1 when something
    // could not be saved. Runs once; later calls do nothing.
    void OnAppExit();
    // SIGTERM, SIGINT, SIGHUP and the end of the desktop session leave
    // through OnAppExit, so nothing read since the last save is lost.
    void ExitWithSession();
    void OnAppAbout();
    void OnCheckUpdate();
    // "设置": the modal settings dialog of the reading view's style.
    void OnSettings();
    // "目录规则…": how the open book is cut into chapters (a modal dialog),
    // with the preset that fits it offered when its chapters look wrong.
    void OnChapterRules();
    RuleHint& ruleHint() const { return *m_pRuleHint; }
    // The conversion menu's entries: "原文" and each installed target.
    QMenu* conversionMenu() const;
    EncodingMenu* encodingMenu() const { return m_pEncodingMenu; }
    ReadAloud& readAloud() const { return *m_pReadAloud; }
    // "朗读": starts reading from the top line, pauses, goes on.
    void OnReadAloud();
    // Stops reading aloud; the sentence reached becomes the top line, the
    // reading position.
    void StopReadingAloud();
    // The speed menu of "朗读".
    QMenu* speedMenu() const { return m_pSpeedMenu; }
    QString trayToolTip() const;

    // The toolbar's and panes' context menu, which also offers "设置".
    QMenu* createPopupMenu() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createTabs();
    void createChapterPane();
    void createToolBar();
    void createTray();
    void createBookmarks();
    void OnAddBookmark();
    void createChapterRules();
    void createConversion();
    void createEncodings();
    void createReadAloud();
    // Shows the open book through `config` (empty: as written) and keeps the
    // choice for the book.
    void chooseConversion(const QString& config);
    // Tells the user, once the window is up, about a file of ours that could
    // not be read.
    void reportUnreadable(const QString& what, const QString& path, const QString& movedTo,
                          bool newer);
    void onTabChanged(int index);
    void updateTitle();
    // Writes the bookrack file; what to tell the user when that failed.
    QString saveRack();
    // The bookrack written a while after a change (SaveThrottle), with the
    // open book's place as it is now.
    void autoSaveRack();
    enum class ExitAsked { ByUser, BySession };
    // OnAppExit's work; what was not saved is said on the standard error,
    // in the exit status and, when the user asked, in a box.
    void leave(ExitAsked asked);

    Options m_options;
    bool m_bExit = false;
    QDateTime m_startTime;
    std::unique_ptr<SaveThrottle> m_pRackSave;
    bool m_bAutoSaveFailing = false;  // the last automatic save failed, and was told
    CViewTree* m_pTree = nullptr;
    CVelReaderView* m_pView = nullptr;
    CMainPageView* m_pPage = nullptr;
    QTabWidget* m_pTabs = nullptr;
    QDockWidget* m_pChapterPane = nullptr;
    ChapterPane* m_pChapterContents = nullptr;
    std::unique_ptr<BookmarkStore> m_pBookmarks;
    QDockWidget* m_pBookmarkDock = nullptr;
    BookmarkPane* m_pBookmarkPane = nullptr;
    QAction* m_pAddBookmark = nullptr;
    std::unique_ptr<ChapterRuleStore> m_pRules;
    QAction* m_pChapterRules = nullptr;
    // Whether the built-in rule cut the open book wrongly, and the preset
    // that fits it.
    std::unique_ptr<RuleHint> m_pRuleHint;
    struct SuggestedRule {
        QString path;
        ChapterRulePreset preset;
    };
    std::optional<SuggestedRule> m_suggestedRule;
    QAction* m_pConversion = nullptr;
    std::unique_ptr<EncodingStore> m_pEncodings;
    EncodingMenu* m_pEncodingMenu = nullptr;
    QAction* m_pEncoding = nullptr;
    std::unique_ptr<ReadAloud> m_pReadAloud;
    QAction* m_pReadAloudAction = nullptr;
    QAction* m_pStopAloud = nullptr;
    QMenu* m_pSpeedMenu = nullptr;
    NavigationPane* m_pNavigation = nullptr;
    QToolBar* m_pToolBar = nullptr;
    ReaderStatusBar* m_pStatus = nullptr;
    QSystemTrayIcon* m_pTray = nullptr;
    QMenu* m_pTrayMenu = nullptr;
    QAction* m_pAbout = nullptr;
    QAction* m_pExit = nullptr;
    QAction* m_pCheckUpdate = nullptr;
    QAction* m_pSettings = nullptr;
    velmora::platform::GlobalShortcuts* m_pHotKey = nullptr;
    std::unique_ptr<UnixSignalWatcher> m_pSignals;
};

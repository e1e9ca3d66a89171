#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "shared/web/NetworkAccess.h"

class QNetworkAccessManager;
class QWidget;

namespace velmora::web {

class PageFetch;

// What differs between the two programs' update checks.
struct VersionCheckProgram {
    QString caption;
    QString upToDateText;
    bool upToDateTopMost = false;
    QString failureText;
    bool failureHasCaption = false;
    bool failureTopMost = false;
    QString siteRoot;                        // opened in the browser when the user wants the update
    QString versionUrl;                      // the version page
    QString ownVersion;                      // dotted version of the running program
    int fetchDeadlineMs = kFetchDeadlineMs;  // the version page fails after this

    // The programs' values, with the addresses from their server settings and
    // the version of this build.
    static VersionCheckProgram alarm();
    static VersionCheckProgram reader();
};

// The running program's version as four dotted decimal parts ("2.0.1.2"),
// taken from the build's project version; empty when it has none.
QString GetFileVersionText();
// `version` ("1.2", "2.0.1.3") padded to four parts, each 0..65535; empty when
// it is not such a version.
QString fileVersionText(const QString& version);

// Compares two dotted versions part by part as numbers, missing parts counting
// as 0; each part's value is its leading number (blanks skipped, optional
// sign). Negative, zero or positive like strcmp.
int compareVersions(const QString& left, const QString& right);

// The pieces of `text` that are followed by `separator`; the text after the
// last separator is ignored.
QStringList terminatedPieces(const QString& text, QChar separator);

// The largest version page read; anything longer is a failure.
inline constexpr qint64 kMaxFetchedPageBytes = 64 * 1024;

// A fetched page's bytes as one text: each line preceded by one blank, CR LF
// or LF line ends dropped ("a\r\nb\n" gives " a b").
QString pageLines(const QByteArray& body);

// What a version page means for the running program.
struct VersionCheckOutcome {
    enum class Kind { Failure, UpToDate, NewVersion };
    Kind kind = Kind::Failure;
    QString question;  // for NewVersion: the text asking whether to download
};
VersionCheckOutcome evaluateVersionPage(const QString& page, const QString& ownVersion);

// Tells the user the outcome of a fetched version page (GUI thread): a
// failure or "up to date" only when the user asked; a newer version as a
// question, and on Yes the maker's site opens in the browser.
void CheckVersion(QWidget* owner, bool explicitCheck, const VersionCheckProgram& program,
                  const QString& page);

// One update check: the page is fetched without blocking the GUI thread
// (PageFetch: no thread of its own that the program would wait for when it
// ends), then the answer is shown. The object deletes itself after
// finished(). A check still fetching when its owner (without one, the
// application) goes away stops silently.
class VersionCheck final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionCheck)

public:
    static VersionCheck* start(QWidget* owner, bool explicitCheck, VersionCheckProgram program);
    ~VersionCheck() override;

signals:
    void finished();

private:
    VersionCheck(QWidget* owner, bool explicitCheck, VersionCheckProgram program);
    void fetched();
    void complete(const QString& page);
    void stopFetching();

    QPointer<QWidget> m_owner;
    bool m_explicit;
    VersionCheckProgram m_program;
    QNetworkAccessManager* m_network;  // children until the page is in
    PageFetch* m_fetch = nullptr;
    bool m_answering = false;
};

// Starts an update check that never blocks the GUI thread. `explicitCheck`:
// the user asked (messages for failure and "up to date" too).
VersionCheck* StartVersionCheck(QWidget* owner, bool explicitCheck,
                                const VersionCheckProgram& program);

}  // namespace velmora::web

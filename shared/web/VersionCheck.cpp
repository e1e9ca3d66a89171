/*
 * Fetches a program's version page, decides from its '|'-separated fields whether a newer version
 * exists and tells the user. StartVersionCheck() creates a VersionCheck, whose PageFetch ends in
 * fetched(); that flattens the bytes with pageLines() and queues complete(), which hands the text
 * to CheckVersion() and so to evaluateVersionPage(). A failed fetch travels the same path as an
 * empty page, which evaluates to Failure. The check has no parent and deletes itself, either after
 * the answer or when its owner goes away first.
 */
#include "shared/web/VersionCheck.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QWidget>
#include <limits>

#include "shared/platform/OpenLink.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/web/MessageBox.h"
#include "shared/web/NetworkAccess.h"
#include "shared/web/PageFetch.h"
#include "shared/web/ServerAddresses.h"

namespace velmora::web {

namespace {
constexpr qsizetype kMaxResponseLength = 500;

// Leading number of a version part: blanks skipped, optional sign, digits up
// to the first other character; 0 without digits. Saturates instead of
// overflowing.
qint64 partValue(QStringView part) {
    qsizetype i = 0;
    while (i < part.size() && part[i].isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < part.size() && (part[i] == u'+' || part[i] == u'-')) {
        negative = part[i] == u'-';
        ++i;
    }
    // A value up to kLimit can take one more digit, since kLimit * 10 + 9 is still below the
    // qint64 maximum. Longer numbers stop at kLimit, so two such parts compare as equal.
    constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / 10 - 10;
    qint64 value = 0;
    for (; i < part.size() && part[i] >= u'0' && part[i] <= u'9'; ++i) {
        value = std::min(kLimit, value * 10 + (part[i].unicode() - u'0'));
    }
    return negative ? -value : value;
}

QList<qint64> versionParts(const QString& version) {
    QList<qint64> parts;
    // The added dot turns the last part into a terminated piece, which terminatedPieces() would
    // otherwise drop: "1.2" gives 1 and 2. An empty version gives the single part 0.
    for (const QString& piece : terminatedPieces(version + u'.', u'.')) {
        parts.append(partValue(piece));
    }
    return parts;
}
}  // namespace

VersionCheckProgram VersionCheckProgram::alarm() {
    const ServerAddresses server(QString::fromLatin1(platform::kAlarmProgram));
    VersionCheckProgram p;
    p.caption = QStringLiteral("Velmora闹钟版本检测");
    p.upToDateText = QStringLiteral("感谢您使用Velmora闹钟，当前已经是最新版本, 无须升级。");
    p.upToDateTopMost = true;
    p.failureText = QStringLiteral("版本检测失败,请稍候重试!");
    p.failureHasCaption = true;
    p.failureTopMost = true;
    p.siteRoot = server.siteRoot();
    p.versionUrl = server.url(pages::kClockVersion);
    p.ownVersion = GetFileVersionText();
    return p;
}

VersionCheckProgram VersionCheckProgram::reader() {
    const ServerAddresses server(QString::fromLatin1(platform::kReaderProgram));
    VersionCheckProgram p;
    p.caption = QStringLiteral("Velmora阅读器版本升级");
    p.upToDateText = QStringLiteral("已经是最新版本");
    // The failure box gets no caption and neither box is asked to be topmost, because those flags
    // keep their false defaults.
    p.failureText = QStringLiteral("版本检测失败,请稍候重试!");
    p.siteRoot = server.siteRoot();
    p.versionUrl = server.url(pages::kReaderVersion);
    p.ownVersion = GetFileVersionText();
    return p;
}

QString GetFileVersionText() {
    return fileVersionText(QStringLiteral(VELMORA_VERSION));
}

QString fileVersionText(const QString& version) {
    const QStringList parts = version.trimmed().split(u'.');
    if (parts.size() > 4) {
        return {};
    }
    QStringList out;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok);
        if (!ok || value > 0xFFFF) {
            return {};
        }
        out.append(QString::number(value));
    }
    while (out.size() < 4) {
        out.append(QStringLiteral("0"));
    }
    return out.join(u'.');
}

int compareVersions(const QString& left, const QString& right) {
    const QList<qint64> a = versionParts(left);
    const QList<qint64> b = versionParts(right);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

QStringList terminatedPieces(const QString& text, QChar separator) {
    // Empty pieces are kept, so field positions stay fixed. Even an empty text splits into one
    // piece, so there is one to remove.
    QStringList pieces = text.split(separator);
    pieces.removeLast();  // the text after the last separator (or all of it)
    return pieces;
}

QString pageLines(const QByteArray& body) {
    // Lines end at LF; a CR before it belongs to the line end, not the text.
    QList<QByteArray> lines = body.split('\n');
    // An empty body splits into one empty line, which is dropped here; the result is then an empty
    // text, which evaluateVersionPage() treats as a failure.
    if (lines.last().isEmpty()) {
        lines.removeLast();  // the LF that ends the last line starts no new one
    }
    QString result;
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // The blank put before the first line ends up in front of the version number, where
        // partValue() skips it.
        result += u' ' + decodeServerText(line);
    }
    return result;
}

VersionCheckOutcome evaluateVersionPage(const QString& page, const QString& ownVersion) {
    VersionCheckOutcome outcome;
    const QStringList fields = terminatedPieces(page, u'|');
    // The limit counts decoded characters, including the blanks pageLines() adds. A page without
    // any '|' has no fields and fails too.
    if (page.isEmpty() || page.size() > kMaxResponseLength || fields.isEmpty()) {
        return outcome;
    }
    // An unreadable own version is 0, so any real version is offered.
    if (compareVersions(ownVersion, fields[0]) >= 0) {
        outcome.kind = VersionCheckOutcome::Kind::UpToDate;
        return outcome;
    }
    outcome.kind = VersionCheckOutcome::Kind::NewVersion;
    outcome.question = QStringLiteral("发现新版本:") + fields[0] +
                       QStringLiteral(" 是否下载更新?\n") + QStringLiteral("新版更新内容：\n");
    // The update notes start at field 2, one per line. " 1.3|x|Fix A|Fix B|" lists "Fix A" and
    // "Fix B"; without the final '|', "Fix B" would be lost.
    for (qsizetype i = 2; i < fields.size(); ++i) {
        outcome.question += fields[i] + u'\n';
    }
    return outcome;
}

void CheckVersion(QWidget* owner, bool explicitCheck, const VersionCheckProgram& program,
                  const QString& page) {
    const VersionCheckOutcome outcome = evaluateVersionPage(page, program.ownVersion);
    switch (outcome.kind) {
        case VersionCheckOutcome::Kind::Failure:
            if (explicitCheck) {
                MessageBox::inform(owner, program.failureText,
                                   program.failureHasCaption ? program.caption : QString(),
                                   program.failureTopMost);
            }
            break;
        case VersionCheckOutcome::Kind::UpToDate:
            if (explicitCheck) {
                MessageBox::inform(owner, program.upToDateText, program.caption,
                                   program.upToDateTopMost);
            }
            break;
        case VersionCheckOutcome::Kind::NewVersion:
            if (MessageBox::ask(owner, outcome.question, program.caption, true)) {
                platform::OpenLink(program.siteRoot);
            }
            break;
    }
}

VersionCheck::VersionCheck(QWidget* owner, bool explicitCheck, VersionCheckProgram program)
    : m_owner(owner),
      m_explicit(explicitCheck),
      m_program(std::move(program)),
      m_network(new QNetworkAccessManager(this)) {
    // PageFetch expects a manager that is already set up, so this comes before start() creates the
    // fetch.
    configureNetworkAccess(*m_network);
    QObject* asker = owner ? static_cast<QObject*>(owner) : QCoreApplication::instance();
    connect(asker, &QObject::destroyed, this, [this] {
        stopFetching();
        // During complete() a message box may be running its own event loop. Deleting the check
        // from there would leave complete() to emit finished() on a dead object, so complete()
        // does the deleting itself.
        if (!m_answering) {
            deleteLater();
        }
    });
}

VersionCheck::~VersionCheck() {
    stopFetching();
}

VersionCheck* VersionCheck::start(QWidget* owner, bool explicitCheck, VersionCheckProgram program) {
    auto* check = new VersionCheck(owner, explicitCheck, std::move(program));
    check->m_fetch =
        new PageFetch(*check->m_network, QUrl(check->m_program.versionUrl, QUrl::TolerantMode),
                      kMaxFetchedPageBytes, check->m_program.fetchDeadlineMs, check);
    // Connecting after construction misses nothing, as PageFetch never emits finished() from
    // inside its constructor.
    connect(check->m_fetch, &PageFetch::finished, check, &VersionCheck::fetched);
    return check;
}

void VersionCheck::fetched() {
    const QString page = m_fetch->succeeded() ? pageLines(m_fetch->body()) : QString();
    // Answered from the event loop: the message boxes run loops of their own,
    // which must not run inside the fetch's signal.
    QMetaObject::invokeMethod(
        this, [this, page] { complete(page); }, Qt::QueuedConnection);
}

void VersionCheck::complete(const QString& page) {
    if (!m_fetch) {
        return;  // stopped with its owner meanwhile
    }
    // The queued call holds its own copy of the page text, so the fetch and its manager can go
    // before a message box opens.
    stopFetching();
    m_answering = true;
    CheckVersion(m_owner, m_explicit, m_program, page);
    emit finished();
    deleteLater();
}

// Runs from complete(), the destroyed handler and the destructor, so often more than once: the
// pointers are set to null, and deleting null does nothing. The null m_fetch also makes a
// complete() still in the queue return without showing anything.
void VersionCheck::stopFetching() {
    delete std::exchange(m_fetch, nullptr);  // before the manager it uses
    delete std::exchange(m_network, nullptr);
}

VersionCheck* StartVersionCheck(QWidget* owner, bool explicitCheck,
                                const VersionCheckProgram& program) {
    return VersionCheck::start(owner, explicitCheck, program);
}

}  // namespace velmora::web

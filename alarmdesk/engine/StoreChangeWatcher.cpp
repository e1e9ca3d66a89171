#include "alarmdesk/engine/StoreChangeWatcher.h"

#include <QSet>
#include <utility>
#include <vector>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/store/StoredValue.h"
#include "shared/platform/SecondTicker.h"

namespace {
// A writer's commit touches the log several times, then syncs it to disk and
// only then publishes the commit (in the log's index, which the file system
// does not report); the sync may take a tenth of a second. So after the last
// touch it looks every few milliseconds for a while, one small query each;
// the second's tick covers what comes later still.
constexpr int kLookEveryMs = 10;
constexpr int kLooks = 60;  // 0.6 s
}  // namespace

StoreChangeWatcher::StoreChangeWatcher(CClockManager& manager, QObject* parent)
    : QObject(parent), m_manager(manager), m_version(manager.loadedDataVersion()) {
    m_notesDigest = notesDigest();
    m_soon.setSingleShot(true);
    connect(&m_soon, &QTimer::timeout, this, &StoreChangeWatcher::lookAfterLogChange);
    connect(&m_log, &QFileSystemWatcher::fileChanged, this, &StoreChangeWatcher::onLogChanged);
    // The tick is the promise (a file system may not report changes); the
    // log's changes only make it sooner.
    connect(&velmora::platform::SecondTicker::instance(), &velmora::platform::SecondTicker::tick,
            this, &StoreChangeWatcher::check);
    watchLog();
}

StoreChangeWatcher::~StoreChangeWatcher() = default;

void StoreChangeWatcher::watchLog() {
    // The log exists while a connection is open; it may be made anew.
    const QString file = m_manager.store().filePath();
    if (m_log.files().isEmpty() && !file.isEmpty()) {
        m_log.addPath(file + QStringLiteral("-wal"));
    }
}

void StoreChangeWatcher::onLogChanged() {
    m_looksLeft = kLooks;
    m_soon.start(kLookEveryMs);
}

void StoreChangeWatcher::lookAfterLogChange() {
    if (!check() && --m_looksLeft > 0) {
        m_soon.start(kLookEveryMs);
    }
}

bool StoreChangeWatcher::check() {
    if (!m_manager.store().isOpen()) {
        return false;
    }
    watchLog();
    const std::optional<qint64> version = m_manager.store().DataVersion();
    if (!version || version == m_version) {
        return false;
    }
    m_version = version;
    takeChangedRows();
    const quint64 notes = notesDigest();
    if (notes != m_notesDigest) {
        m_notesDigest = notes;
        emit notesChangedElsewhere();
    }
    return true;
}

void StoreChangeWatcher::takeChangedRows() {
    using Change = CClockManager::OutsideChange;
    enum class Shown { Added, Changed, Deleted };
    const QHash<int, quint64> loaded = m_manager.LoadedRowDigests();
    std::vector<CClockManager::Emission> later;
    std::vector<std::pair<Shown, int>> shown;
    QSet<int> present;
    {
        RecordSet rows = m_manager.store().OpenAllClocks();
        if (!rows.isOpen()) {
            // Looked at again at the next change of the version.
            qWarning("Clocks: rows changed elsewhere not read: %s",
                     qUtf8Printable(m_manager.store().lastError()));
            return;
        }
        for (; !rows.atEnd(); rows.moveNext()) {
            const std::optional<int> id = StoredValue::toRowId(rows.value(QStringLiteral("ID")));
            if (!id || present.contains(*id)) {
                continue;
            }
            present.insert(*id);
            const auto known = loaded.constFind(*id);
            if (known != loaded.constEnd() && known.value() == rows.rowDigest()) {
                continue;
            }
            try {
                // A row made done ends its task through taskCompleted.
                const Change change = m_manager.TakeOutsideRow(rows, later);
                if (change == Change::Added) {
                    shown.emplace_back(Shown::Added, *id);
                } else if (change == Change::Changed) {
                    shown.emplace_back(Shown::Changed, *id);
                }
            } catch (const DatabaseError& error) {
                qWarning("Clocks: row %d changed elsewhere not taken: %s", *id,
                         qUtf8Printable(error.description()));
            }
        }
    }
    for (auto it = loaded.constBegin(); it != loaded.constEnd(); ++it) {
        if (!present.contains(it.key()) && m_manager.TakeOutsideDeletion(it.key(), later)) {
            shown.emplace_back(Shown::Deleted, it.key());
        }
    }
    // Emitted once the rows are read: the slots may read the store.
    for (const CClockManager::Emission& emission : later) {
        emission();
    }
    for (const auto& [what, id] : shown) {
        switch (what) {
            case Shown::Added:
                emit taskAddedElsewhere(id);
                break;
            case Shown::Changed:
                emit taskChangedElsewhere(id);
                break;
            case Shown::Deleted:
                emit taskDeletedElsewhere(id);
                break;
        }
    }
}

quint64 StoreChangeWatcher::notesDigest() {
    quint64 digest = 0;
    try {
        for (RecordSet notes = m_manager.store().OpenNotes(); notes.isOpen() && !notes.atEnd();
             notes.moveNext()) {
            digest = digest * 31 + notes.rowDigest();
        }
    } catch (const DatabaseError&) {
        // Another layout: no notes to follow.
    }
    return digest;
}

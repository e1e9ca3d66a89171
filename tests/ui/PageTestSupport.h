#pragma once

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "alarmdesk/ui/editors/TaskEditorOpener.h"

namespace pagetest {

// UTF-8 literals as texts.
inline QStringList texts(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) {
        list << QString::fromUtf8(item);
    }
    return list;
}

// A child of `parent` by its object name; fails the test when missing.
template <typename T>
T* child(const QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// An editor opener whose editors are test functions; each gets the ID to
// change (nothing: add one) and returns what the editor saved (nothing:
// cancelled). Calls are counted.
class FakeOpener final : public TaskEditorOpener {
public:
    using Editor = std::function<std::optional<int>(std::optional<int> id)>;
    Editor countDown = [](std::optional<int>) { return std::nullopt; };
    Editor note = [](std::optional<int>) { return std::nullopt; };
    int calls = 0;

    std::optional<int> EditTask(QWidget*, int, Mode, int) override {
        ++calls;
        return std::nullopt;
    }
    std::optional<int> EditCountDown(QWidget*, std::optional<int> id) override {
        ++calls;
        return countDown(id);
    }
    std::optional<int> EditNote(QWidget*, std::optional<int> noteId) override {
        ++calls;
        return note(noteId);
    }
};

// How a database stops taking writes while the program runs.
enum class Refusal { ReadOnly, Locked };

// Test names for the two.
inline std::string refusalName(const ::testing::TestParamInfo<Refusal>& info) {
    return info.param == Refusal::ReadOnly ? "ReadOnly" : "Locked";
}

// Makes the connection `db` refuse writes: read-only, or locked by another
// connection on `file` (held by the returned name until released). Waits for
// the lock only briefly, so the test does not stall.
class WriteRefusal final {
public:
    WriteRefusal(QSqlDatabase db, const QString& file, Refusal refusal) : m_db(std::move(db)) {
        QSqlQuery(m_db).exec(QStringLiteral("PRAGMA busy_timeout = 50"));
        if (refusal == Refusal::ReadOnly) {
            EXPECT_TRUE(QSqlQuery(m_db).exec(QStringLiteral("PRAGMA query_only = 1")));
            m_readOnly = true;
            return;
        }
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kLocker);
        locker.setDatabaseName(file);
        EXPECT_TRUE(locker.open());
        QSqlQuery lock(locker);
        EXPECT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")))
            << lock.lastError().text().toStdString();
        m_locked = true;
    }
    ~WriteRefusal() {
        if (m_readOnly) {
            QSqlQuery(m_db).exec(QStringLiteral("PRAGMA query_only = 0"));
        }
        if (m_locked) {
            {
                QSqlDatabase locker = QSqlDatabase::database(kLocker);
                QSqlQuery(locker).exec(QStringLiteral("ROLLBACK"));
                locker.close();
            }
            QSqlDatabase::removeDatabase(kLocker);
        }
        QSqlQuery(m_db).exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    }
    Q_DISABLE_COPY_MOVE(WriteRefusal)

private:
    static inline const QString kLocker = QStringLiteral("page-test-locker");
    QSqlDatabase m_db;
    bool m_readOnly = false;
    bool m_locked = false;
};

}  // namespace pagetest

#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include <QFileInfo>
#include <QString>

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline QString mdbFixture(const char* name) {
    return QStringLiteral(VELMORA_MDB_FIXTURES "/") + QString::fromUtf8(name);
}

// Path of a Jet 4 sample file; the calling test is skipped when the samples
// are not on this machine.
#define MDB_FIXTURE_OR_SKIP(var, name)                              \
    const QString var = mdbFixture(name);                           \
    if (!QFileInfo::exists(var)) {                                  \
        GTEST_SKIP() << "sample file missing: " << qPrintable(var); \
    }

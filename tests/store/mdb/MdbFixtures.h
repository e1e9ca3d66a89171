#pragma once

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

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

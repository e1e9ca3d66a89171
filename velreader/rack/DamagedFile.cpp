/*
 * Renames the file to a name carrying the current time, without replacing a file already there.
 */
#include "velreader/rack/DamagedFile.h"

#include <QDateTime>
#include <QFile>

QString moveDamagedFileAside(const QString& path) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".damaged-") + stamp;
    // Two moves within one second share a stamp; the second gets "-2".
    for (int n = 2; QFile::exists(target); ++n) {
        target = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    }
    return QFile::rename(path, target) ? target : QString();
}

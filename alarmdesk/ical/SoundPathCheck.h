#pragma once

#include <QHash>
#include <QString>

namespace velmora::ical {

// Whether a sound path read from a calendar file may stay with its task: only
// a regular file below the size cap (no folder, pipe, device or socket) in
// the user's own
// folders, the home folder and below once symbolic links are resolved,
// and never under the system's pseudo file systems. Anything else would let a
// file from outside make the alert window open a device or wait on a pipe.
// Each distinct path is looked at once.
class SoundPathCheck final {
public:
    explicit SoundPathCheck(const QString& homeFolder);

    bool isUsable(const QString& path);

private:
    bool lookAt(const QString& path) const;

    QString m_home;  // canonical, ending in '/'; empty when there is none
    QHash<QString, bool> m_seen;
};

}  // namespace velmora::ical

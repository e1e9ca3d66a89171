#pragma once

#include <QString>
#include <QStringList>

#include "shared/platform/AtomicFile.h"

namespace velmora::platform {

// A desktop entry in the user's XDG autostart folder
// ($XDG_CONFIG_HOME/autostart, ~/.config/autostart by default): the desktop
// starts the program it names at every log-in. The entry counts as on exactly
// while its file exists.
class AutostartEntry final {
public:
    // `name`: the file name without ".desktop"; also the entry's Name.
    explicit AutostartEntry(QString name);

    QString filePath() const;
    bool exists() const;

    // Writes the entry (durably, see writeFileAtomically): `program` (an
    // absolute path) started with `arguments`, described by `comment`.
    WriteResult create(const QString& program, const QStringList& arguments,
                       const QString& comment) const;
    // Moves the entry to the desktop's trash; the reason when it was not moved.
    WriteResult moveToTrash() const;

    // The Exec value that starts `program` with `arguments`, quoted and
    // escaped by the freedesktop.org desktop entry rules.
    static QString execLine(const QString& program, const QStringList& arguments);

private:
    QString m_name;
};

}  // namespace velmora::platform

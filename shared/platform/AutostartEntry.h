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
    // What the entry shows besides the program it starts.
    struct Text {
        QString name;     // Name (the file name when empty)
        QString comment;  // Comment
        QString icon;     // Icon: an icon theme name; none when empty
    };

    // `fileId`: the file name without ".desktop", by custom the application id.
    explicit AutostartEntry(QString fileId);

    QString filePath() const;
    bool exists() const;

    // Writes the entry (durably, see writeFileAtomically): `program` (an
    // absolute path) started with `arguments`.
    WriteResult create(const QString& program, const QStringList& arguments,
                       const Text& text) const;
    // Moves the entry to the desktop's trash; the reason when it was not moved.
    WriteResult moveToTrash() const;
    // Carries the entry `older` (another file name) over to this one as it is,
    // so keys a desktop added (Hidden=true when turned off in its settings)
    // stay, and gives it `icon` when it names none; `older` is gone
    // afterwards. When this entry exists already, `older` goes to the trash
    // instead. True when `older` was moved.
    bool takeOver(const AutostartEntry& older, const QString& icon) const;

    // The Exec value that starts `program` with `arguments`, quoted and
    // escaped by the freedesktop.org desktop entry rules.
    static QString execLine(const QString& program, const QStringList& arguments);

private:
    QString m_fileId;
};

}  // namespace velmora::platform

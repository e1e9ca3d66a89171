#pragma once

#include <QByteArray>
#include <QString>

// A book's text file as seen before it is read. Importing and opening a book
// share these, so that a path the reader could never open does not join the
// bookrack, and the user reads the same words either way.

// True when `path` names a regular file (or a link to one) that this process
// can open for reading. Folders, devices and pipes are no books.
bool canOpenBookFile(const QString& path);

// The message for a book file that cannot be opened.
QString cannotOpenBookFile(const QString& path);

// What knows a book whatever its name or folder: a hash of the first
// kBookKeyBytes of its file, as hex digits. A book moved to another folder,
// or grown by chapters added at its end, keeps its key; two books of the same
// name have different ones. Empty when the file cannot be read.
constexpr qint64 kBookKeyBytes = 64 * 1024;
QByteArray bookKeyOfFile(const QString& path);

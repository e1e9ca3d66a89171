#pragma once

#include <QString>

// A book's text file as seen before it is read. Importing and opening a book
// share these, so that a path the reader could never open does not join the
// bookrack, and the user reads the same words either way.

// True when `path` names a regular file (or a link to one) that this process
// can open for reading. Folders, devices and pipes are no books.
bool canOpenBookFile(const QString& path);

// The message for a book file that cannot be opened.
QString cannotOpenBookFile(const QString& path);

#pragma once

#include <QString>

// Renames a file that could not be read to "<path>.damaged-<time>" beside it,
// so that the next write starts a good file and the old one is kept for the
// user to look at. Returns the new path, or an empty text when it could not
// be renamed.
QString moveDamagedFileAside(const QString& path);

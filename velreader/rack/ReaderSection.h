#pragma once

#include <QString>

// The section of the reader's settings file that holds the reader's own keys.
inline const QString kReaderSection = QStringLiteral("velReader");

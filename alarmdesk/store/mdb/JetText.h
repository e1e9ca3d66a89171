#pragma once

#include <QByteArrayView>
#include <QString>

namespace alarmdesk::legacy {

// Text and memo values of a Jet 4 file: UTF-16LE, or, when the bytes start with
// FF FE, "compressed" text where runs of one-byte characters (U+0001..U+00FF)
// and runs of UTF-16LE units alternate, each run ended by a zero byte.
QString decodeJetText(QByteArrayView bytes);

}  // namespace alarmdesk::legacy

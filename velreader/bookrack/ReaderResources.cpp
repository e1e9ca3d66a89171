/*
 * A function-local static runs the resource registration on the first call only.
 */
#include "velreader/bookrack/ReaderResources.h"

#include <QtGlobal>

void initReaderResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(velreader);
        return true;
    }();
    Q_UNUSED(registered);
}

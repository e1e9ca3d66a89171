#include "fuzz/support/FuzzApplication.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace velmora::fuzz {

namespace {
int s_argc = 1;
char s_name[] = "fuzz";
char* s_argv[] = {s_name, nullptr};
}  // namespace

// The application is never deleted: libFuzzer ends the process with exit(),
// and Qt's objects must not be torn down under static destructors.

void ensureCoreApplication() {
    if (!QCoreApplication::instance()) {
        new QCoreApplication(s_argc, s_argv);
    }
}

void ensureGuiApplication() {
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty()
                                       ? QByteArray("offscreen")
                                       : qgetenv("QT_QPA_PLATFORM"));
        new QGuiApplication(s_argc, s_argv);
    }
}

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace velmora::fuzz

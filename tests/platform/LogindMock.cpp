/*
 * Points the shared bus fixture at python-dbusmock's logind template, and makes a refusal by
 * replacing the manager's method with Python code that raises the AccessDenied error.
 */
#include "LogindMock.h"

LogindMock::LogindMock()
    : SystemBusMock({QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"),
                     QStringLiteral("/org/freedesktop/login1")}) {}

bool LogindMock::refuse(const QString& method, const QString& signature) const {
    return replaceMethod(QStringLiteral("org.freedesktop.login1.Manager"), method, signature,
                         QStringLiteral("raise dbus.exceptions.DBusException('Permission denied', "
                                        "name='org.freedesktop.DBus.Error.AccessDenied')"));
}

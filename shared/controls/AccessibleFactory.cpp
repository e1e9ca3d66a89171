#include "shared/controls/AccessibleFactory.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace velmora::controls {

namespace {

const char* const kRoleProperty = "velmoraAccessibleRole";

QHash<QString, AccessibleMaker>& makers() {
    static QHash<QString, AccessibleMaker> table;
    return table;
}

// Qt asks the factories once per class of the object's hierarchy, most
// derived first, so a widget with its own role is answered at its own class.
QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    if (!object) {
        return nullptr;
    }
    if (object->isWidgetType() && className == QLatin1String(object->metaObject()->className())) {
        const QVariant role = object->property(kRoleProperty);
        if (role.isValid()) {
            return new QAccessibleWidget(static_cast<QWidget*>(object),
                                         QAccessible::Role(role.toInt()));
        }
    }
    const auto maker = makers().constFind(className);
    return maker == makers().constEnd() ? nullptr : (*maker)(object);
}

void installOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(&makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

void registerAccessible(const char* className, AccessibleMaker maker) {
    installOnce();
    makers().insert(QString::fromLatin1(className), std::move(maker));
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    installOnce();
    widget->setProperty(kRoleProperty, int(role));
    // An interface made before now (a name or title set earlier makes one)
    // has the class's role: drop it, the next one is made with this role.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget)) {
        if (made->role() != role) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
}

}  // namespace velmora::controls

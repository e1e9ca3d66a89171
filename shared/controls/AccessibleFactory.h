#pragma once

#include <QAccessible>
#include <functional>

class QObject;

namespace velmora::controls {

// Makes the accessible interface of the objects of one class (its
// QMetaObject::className(), e.g. "velmora::controls::CListCtrlCn"). Controls
// that paint their own parts register one so screen readers see those parts.
// Registering a class again replaces its maker.
using AccessibleMaker = std::function<QAccessibleInterface*(QObject*)>;
void registerAccessible(const char* className, AccessibleMaker maker);

// Gives one widget a fixed accessible role in place of the one its class
// would get (an alert window's dialog becomes an alert). Its name,
// description and state stay the widget's.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

}  // namespace velmora::controls

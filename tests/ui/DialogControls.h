#pragma once

#include <QPushButton>
#include <QWidget>

// A dialog's control by its id ("id<number>"), and its OK button (id 1).
template <typename T>
T* control(const QWidget& dialog, int id) {
    return dialog.findChild<T*>(QStringLiteral("id%1").arg(id));
}

inline void pressOk(const QWidget& dialog) {
    control<QPushButton>(dialog, 1)->click();
}

#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

namespace velmora::platform {

// A key combination that reaches the program whatever window has the focus
// (an X11 passive key grab on the root windows). It works on the xcb platform
// only; elsewhere, or when another program holds the combination,
// registration fails and isRegistered() says so.
class GlobalHotKey final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalHotKey)

public:
    // `key`: a letter, a digit or F1..F12; `modifiers`: Alt, Ctrl, Shift, Meta.
    GlobalHotKey(Qt::KeyboardModifiers modifiers, Qt::Key key, QObject* parent = nullptr);
    ~GlobalHotKey() override;

    bool isRegistered() const { return m_registered; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void activated();

private:
    bool grab();
    void ungrab();

    quint16 m_modifiers = 0;
    QList<quint8> m_keycodes;
    QList<quint32> m_roots;
    bool m_registered = false;
};

}  // namespace velmora::platform

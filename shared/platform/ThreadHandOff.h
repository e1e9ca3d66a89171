#pragma once

#include <QMetaObject>
#include <QObject>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace velmora::platform {

// A function run on another thread's event loop. Qt hands it over through its
// own locks, which ThreadSanitizer does not see when Qt is not instrumented:
// every copy made on the posting thread publishes its state, and the receiving
// thread takes it before it runs or destroys the function, so the hand-over
// is visible to the sanitizer. Without the sanitizer this is the plain function.
template <typename Function>
class HandedOff final {
public:
    explicit HandedOff(Function function) : m_function(std::move(function)) { publish(); }
    HandedOff(const HandedOff& other) : m_function(other.m_function) { publish(); }
    HandedOff(HandedOff&& other) noexcept : m_function(std::move(other.m_function)) { publish(); }
    HandedOff& operator=(const HandedOff&) = delete;
    HandedOff& operator=(HandedOff&&) = delete;
    ~HandedOff() { take(); }

    void operator()() {
        take();
        m_function();
    }

private:
    void publish() {
#if defined(__SANITIZE_THREAD__)
        __tsan_release(this);
#endif
    }
    void take() {
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(this);
#endif
    }

    Function m_function;
};

// Runs `function` on `receiver`'s thread from its event loop; dropped unrun
// when the receiver is destroyed first. Safe from any thread.
template <typename Function>
void postTo(QObject* receiver, Function function) {
    QMetaObject::invokeMethod(receiver, HandedOff<Function>(std::move(function)),
                              Qt::QueuedConnection);
}

}  // namespace velmora::platform

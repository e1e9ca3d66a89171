#pragma once

#include <QString>

// What a due task does outside the program: start a program or open a file, and
// power off. The task list manager calls it from the scheduler thread; without
// one set, those tasks do nothing when due.
class TaskActions {
public:
    virtual ~TaskActions() = default;
    virtual void OpenProgram(const QString& path) = 0;
    // 1 shut down, 2 restart, 3 log off; any other value does nothing.
    virtual void PowerOff(int powerOffType) = 0;
};

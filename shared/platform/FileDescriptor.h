#pragma once

#include <utility>

#include <unistd.h>

namespace velmora::platform {

// An open file descriptor, closed when it goes out of scope unless it was
// closed (and the close checked) before.
class FileDescriptor final {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // False, with errno set, when closing reported an error: on some file
    // systems that is where a failed write shows.
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

}  // namespace velmora::platform

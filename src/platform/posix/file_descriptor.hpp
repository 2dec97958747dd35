#pragma once

#include <unistd.h>

#include "support/handle.hpp"

namespace nimbrel::platform {

namespace detail {
inline void close_descriptor(int fd)
{
    ::close(fd);
}
}  // namespace detail

// The one owner of a file descriptor: closed when it goes out of scope.
class FileDescriptor : public Handle<int, detail::close_descriptor, -1> {
public:
    using Handle::Handle;

    // Closes now and answers what close(2) said: a file written through this descriptor
    // is only known to be kept once the close succeeded (a network file system may
    // report a failed write only here).
    int close()
    {
        const int fd = release();
        return fd >= 0 ? ::close(fd) : 0;
    }
};

}  // namespace nimbrel::platform

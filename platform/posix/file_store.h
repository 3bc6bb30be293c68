// The system calls the POSIX file store makes to read a file and to write its
// replacement, so that a test can make any of them fail. The writer works in
// the folder that holds the file, by `folder`.
#pragma once

#include <cstddef>

#include <sys/types.h>

namespace platform {

struct FileStoreCalls {
    int (*open)(const char* path, int flags);
    ssize_t (*read)(int fd, void* data, std::size_t size);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(int folder, const char* from, const char* to);
};
FileStoreCalls systemFileStoreCalls();
extern FileStoreCalls fileStoreCalls;

}  // namespace platform

#pragma once
// The system calls through which the webcam code reaches Video4Linux2 devices, as one table that
// is set once and can be replaced: the real calls by default, a fake camera in tests (there is no
// camera on a build machine). Each entry has the contract of the system call it stands for,
// including errno on failure. Main thread only, like the webcam code.

#include <cstddef>
#include <sys/types.h>

struct V4L2DeviceOps
{
    // True when the node exists (stat succeeds).
    bool (*exists)(const char* path);
    int (*open)(const char* path, int flags);
    int (*close)(int fd);
    int (*ioctl)(int fd, unsigned long request, void* argument);
    // A shared, readable and writable mapping of length bytes at offset; MAP_FAILED on failure.
    void* (*mmap)(std::size_t length, int fd, off_t offset);
    int (*munmap)(void* address, std::size_t length);
};

// The table in use; never null.
const V4L2DeviceOps& GetV4L2DeviceOps();
// Null puts the system calls back.
void SetV4L2DeviceOps(const V4L2DeviceOps* ops);

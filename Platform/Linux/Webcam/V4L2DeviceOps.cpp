#include "Platform/Linux/Webcam/V4L2DeviceOps.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const V4L2DeviceOps kSystemOps = {
    [](const char* path)
    {
        struct stat status;
        return ::stat(path, &status) == 0;
    },
    [](const char* path, int flags) { return ::open(path, flags); },
    [](int fd) { return ::close(fd); },
    [](int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); },
    [](std::size_t length, int fd, off_t offset)
    { return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset); },
    [](void* address, std::size_t length) { return ::munmap(address, length); },
};

const V4L2DeviceOps* s_Ops = &kSystemOps;
} // namespace

const V4L2DeviceOps& GetV4L2DeviceOps()
{
    return *s_Ops;
}

void SetV4L2DeviceOps(const V4L2DeviceOps* ops)
{
    s_Ops = ops != nullptr ? ops : &kSystemOps;
}

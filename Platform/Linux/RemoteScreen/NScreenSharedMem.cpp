#include "Platform/Linux/RemoteScreen/NScreenSharedMem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"

NScreenSharedMem::NScreenSharedMem(std::size_t dataSize, const core::string& name)
    : m_Size(dataSize + kHeaderSize), m_Name(name)
{
}

NScreenSharedMem::~NScreenSharedMem()
{
    Close();
}

bool NScreenSharedMem::Open()
{
    const core::string path = core::string("/") + m_Name;
    // Without O_CREAT: a segment the other process has not made (and sized) is not there to map.
    m_Descriptor = shm_open(path.c_str(), O_RDWR | O_CLOEXEC, 0600);
    if (m_Descriptor < 0)
    {
        LogPrintf("NScreenSharedMem: Unable to open shared memory: %d, errno: %s\n", m_Descriptor,
                  std::strerror(errno));
        return false;
    }
    // Pages past the end of the segment raise SIGBUS when touched: a short segment is refused.
    struct stat status = {};
    if (fstat(m_Descriptor, &status) != 0 || status.st_size < static_cast<off_t>(m_Size))
    {
        LogPrintf("NScreenSharedMem: Shared memory is %lld bytes, %zu needed\n",
                  static_cast<long long>(status.st_size), m_Size);
        Close();
        return false;
    }
    void* base = mmap(nullptr, m_Size, PROT_READ | PROT_WRITE, MAP_SHARED, m_Descriptor, 0);
    if (base == MAP_FAILED)
    {
        LogPrintf("NScreenSharedMem: Unable to map shared memory: %d, errno: %s\n", m_Descriptor,
                  std::strerror(errno));
        Close();
        return false;
    }
    m_Base = base;
    m_Data = static_cast<std::uint8_t*>(base) + kHeaderSize;
    return true;
}

void NScreenSharedMem::Close()
{
    if (m_Descriptor > 0)
        close(m_Descriptor);
    if (m_Base != nullptr)
        munmap(m_Base, m_Size);
    m_Descriptor = 0;
    m_Base = nullptr;
    m_Data = nullptr;
}

bool NScreenSharedMem::Lock()
{
    // On the monotonic clock, so a change of the system time neither stretches nor cuts the wait.
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_nsec += static_cast<long>(kLockTimeoutMilliseconds) * 1000000L;
    deadline.tv_sec += deadline.tv_nsec / 1000000000L;
    deadline.tv_nsec %= 1000000000L;
    const int result = pthread_mutex_clocklock(&GetHeader().mutex, CLOCK_MONOTONIC, &deadline);
    if (result == EOWNERDEAD)
    {
        // A robust mutex whose owner died: the header is whole at every field, so it is taken on.
        pthread_mutex_consistent(&GetHeader().mutex);
        return true;
    }
    return result == 0;
}

void NScreenSharedMem::Unlock()
{
    pthread_mutex_unlock(&GetHeader().mutex);
}

#include "Runtime/Threads/Semaphore.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Semaphore reports carry no file name, only these fixed line numbers, so that log filters and
// tools matching on them keep working whatever the source layout.
constexpr int kCreateReportLine = 40;
constexpr int kDestroyReportLine = 46;
constexpr int kWaitReportLine = 56;
constexpr int kPostReportLine = 62;

void ReportSemaphoreFailure(const char* verb, int error, int line)
{
    char reason[256];
    const char* reasonText = strerror_r(error, reason, sizeof(reason));
    core::string message = FormatString("Failed to %s a semaphore (%s)\n", verb, reasonText);
    ReportLogMessage(message.c_str(), 0, "", line, kLogModeError, 0, 0, 0);
}
} // namespace

Semaphore::Semaphore()
{
    if (sem_init(&m_Semaphore, 0, 0) != 0)
        ReportSemaphoreFailure("open", errno, kCreateReportLine);
}

Semaphore::~Semaphore()
{
    if (sem_destroy(&m_Semaphore) != 0)
        ReportSemaphoreFailure("destroy", errno, kDestroyReportLine);
}

bool Semaphore::WaitForSignal()
{
    int result;
    do
    {
        result = sem_wait(&m_Semaphore);
    } while (result != 0 && errno == EINTR);

    if (result != 0)
    {
        ReportSemaphoreFailure("wait on", errno, kWaitReportLine);
        return false;
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return true;
}

void Semaphore::Signal()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (sem_post(&m_Semaphore) != 0)
        ReportSemaphoreFailure("post to", errno, kPostReportLine);
}

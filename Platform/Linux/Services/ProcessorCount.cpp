#include "Platform/Linux/Services/ProcessorCount.h"

#include <climits>

#include <sched.h>
#include <unistd.h>

int GetProcessorCount()
{
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    // A mask of up to 1,024 processors; on a larger machine the call fails and the online count
    // stands.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
    {
        const long permitted = CPU_COUNT(&allowed);
        if (permitted >= 1 && (count < 1 || permitted < count))
            count = permitted;
    }
    if (count < 1)
        return 1;
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

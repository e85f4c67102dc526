#include "Platform/Linux/Services/ProcessorCount.h"

#include <climits>

#include <unistd.h>

int GetProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    if (count < 1)
        return 1;
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

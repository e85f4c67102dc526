// The device identifier queries of SystemInfo.h.

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/Linux/Services/KeptText.h"
#include "Platform/Linux/Services/Md5Digest.h"
#include "Platform/Linux/Services/SystemInfo.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextUtilities.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// One cache serves both queries: whichever finds an identifier first keeps it.
KeptText s_Identifier;

constexpr size_t kMaxInterfaces = 8192;

// The whole text of a system file, read straight from the system; false when it cannot be opened
// or read.
bool ReadSystemFile(const char* path, core::string& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return false;
    out.assign(text.c_str(), text.size());
    return true;
}

// The hardware-address records of the interfaces that take part, laid end to end.
bool CollectHardwareAddresses(int socketHandle, dynamic_array<std::uint8_t>& records)
{
    dynamic_array<ifreq> interfaces(kMemDefault);
    if (!interfaces.resize(kMaxInterfaces))
        return false;
    ifconf list;
    list.ifc_len = static_cast<int>(interfaces.size() * sizeof(ifreq));
    list.ifc_req = interfaces.data();
    if (ioctl(socketHandle, SIOCGIFCONF, &list) != 0)
        return false;

    const size_t count = static_cast<size_t>(list.ifc_len) / sizeof(ifreq);
    size_t collected = 0;
    for (size_t i = 0; i < count && collected < kMaxInterfaces; ++i)
    {
        ifreq request = interfaces[i];
        if (ioctl(socketHandle, SIOCGIFFLAGS, &request) != 0)
        {
            ErrorString(
                FormatString("Error getting flags for interface %s: %s", request.ifr_name, strerror(errno))
                    .c_str());
            continue;
        }
        const std::int16_t flags = static_cast<std::int16_t>(request.ifr_flags);
        if ((flags & ~IFF_LOOPBACK) == 0)
            continue;
        if (ioctl(socketHandle, SIOCGIFHWADDR, &request) != 0)
        {
            ErrorString(
                FormatString("Error getting hwaddr for interface %s: %s", request.ifr_name, strerror(errno))
                    .c_str());
            continue;
        }
        static_assert(sizeof(request.ifr_hwaddr) == 16, "a hardware-address record is 16 bytes");
        const std::uint8_t* record = reinterpret_cast<const std::uint8_t*>(&request.ifr_hwaddr);
        records.insert(records.end(), record, record + sizeof(request.ifr_hwaddr));
        ++collected;
    }
    return true;
}
} // namespace

const char* GetDeviceUniqueIdentifier()
{
    if (const char* kept = s_Identifier.Get())
        return kept;
    core::string machineId;
    if (ReadSystemFile("/etc/machine-id", machineId) || ReadSystemFile("/var/lib/dbus/machine-id", machineId))
        return s_Identifier.Keep(Trim(machineId, core::string(" \t\r\n")).c_str());
    return GetHardwareAddressIdentifier();
}

const char* GetHardwareAddressIdentifier()
{
    if (const char* kept = s_Identifier.Get())
        return kept;
    const int socketHandle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    dynamic_array<std::uint8_t> records(kMemTempAlloc);
    const bool listed = socketHandle >= 0 && CollectHardwareAddresses(socketHandle, records);
    const int listError = errno;
    if (socketHandle >= 0)
        close(socketHandle);
    if (!listed)
    {
        ErrorString(FormatString("Error getting DUID: %s", strerror(listError)).c_str());
        return "";
    }
    std::uint8_t digest[16];
    if (!ComputeMD5(records.data(), records.size(), digest))
        return "";
    return s_Identifier.Keep(Digest16ToString(digest).c_str());
}

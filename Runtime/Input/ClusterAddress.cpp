#include "Runtime/Input/ClusterAddress.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
bool IsAddressText(const core::string& text)
{
    for (char c : text)
    {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '*'))
            return false;
    }
    return true;
}

bool InvalidIPOrPort()
{
    ErrorString("Invalid IP or Port");
    return false;
}
} // namespace

bool ParseClusterAddress(const core::string& address, core::string& ip, int& port)
{
    const std::size_t colon = address.rfind(':');
    if (colon == core::string::npos)
    {
        ErrorString("Invalid IP format");
        return false;
    }
    const std::size_t slash = address.rfind('/', colon);
    const std::size_t ipStart = slash == core::string::npos ? 0 : slash + 1;
    const core::string ipText = address.substr(ipStart, colon - ipStart);
    const core::string portText = address.substr(colon + 1);
    if (address.size() > kClusterAddressMaxLength || ipText.empty() || portText.empty() ||
        ipText.size() > kClusterIPMaxLength || portText.size() > kClusterPortMaxLength || !IsAddressText(ipText) ||
        !IsAddressText(portText))
        return InvalidIPOrPort();
    int value = 0;
    if (portText[0] != '*')
    {
        for (char c : portText)
        {
            if (c < '0' || c > '9')
                return InvalidIPOrPort();
            value = value * 10 + (c - '0');
        }
        if (value > 65535)
            return InvalidIPOrPort();
    }
    ip = ipText;
    port = value;
    return true;
}

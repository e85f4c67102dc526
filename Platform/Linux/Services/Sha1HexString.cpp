#include "Platform/Linux/Services/Sha1HexString.h"

#include <openssl/evp.h>

core::string Sha1HexString(const void* data, size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    if (EVP_Digest(data, size, digest, &digestSize, EVP_sha1(), nullptr) != 1)
        return core::string();
    static const char kHexDigits[] = "0123456789abcdef";
    core::string text;
    text.resize(2 * digestSize);
    for (unsigned int i = 0; i < digestSize; ++i)
    {
        text[2 * i] = kHexDigits[digest[i] >> 4];
        text[2 * i + 1] = kHexDigits[digest[i] & 0xF];
    }
    return text;
}

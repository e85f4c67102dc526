#include "Platform/Linux/Services/Md5Digest.h"

#include <openssl/evp.h>

bool ComputeMD5(const void* data, size_t size, std::uint8_t digest[16])
{
    unsigned int digestSize = 0;
    return EVP_Digest(data, size, digest, &digestSize, EVP_md5(), nullptr) == 1 && digestSize == 16;
}

#include "Platform/Linux/Services/Sha1HexString.h"

#include <openssl/evp.h>

#include "Runtime/Utilities/Word.h"

core::string Sha1HexString(const void* data, size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    if (EVP_Digest(data, size, digest, &digestSize, EVP_sha1(), nullptr) != 1)
        return core::string();
    return BytesToHexString(digest, digestSize);
}

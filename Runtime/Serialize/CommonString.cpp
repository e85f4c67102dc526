#include "Runtime/Serialize/CommonString.h"

#include <cstring>

const char* FindCommonString(const char* text)
{
    if (text == nullptr || IsCommonString(text))
        return text;
    // The pool leaves out the empty text at the block's end, which is a common name as well.
    if (text[0] == '\0')
        return kCommonStringBlock + kCommonStringBlockSize - 1;
    if (const ConstantStringPool* pool = ConstantStringPool::Get())
        return pool->Find(text);
    // Before the run-time initialisation built the pool the block is searched entry by entry.
    const char* entry = kCommonStringBlock;
    const char* const blockEnd = kCommonStringBlock + kCommonStringBlockSize;
    while (entry < blockEnd)
    {
        if (std::strcmp(entry, text) == 0)
            return entry;
        entry += std::strlen(entry) + 1;
    }
    return nullptr;
}

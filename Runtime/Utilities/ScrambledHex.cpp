#include "Runtime/Utilities/ScrambledHex.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr char kHexDigits[] = "0123456789abcdef";
// Texts below these sizes keep their work buffer on the stack.
constexpr size_t kStackTextLimit = 2000;
constexpr size_t kStackHexLimit = 4000;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// A work buffer on the stack for short texts and under TempAlloc for longer ones.
class WorkBuffer
{
public:
    WorkBuffer(size_t size, bool onStack)
        : m_Heap(onStack ? nullptr : static_cast<char*>(MOXEL_MALLOC(kMemTempAlloc, size))),
          m_OnStack(onStack)
    {
    }
    ~WorkBuffer() { MOXEL_FREE(kMemTempAlloc, m_Heap); }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;

    char* Get() { return m_OnStack ? m_Stack : m_Heap; }

private:
    char m_Stack[kStackHexLimit];
    char* m_Heap;
    bool m_OnStack;
};

bool RejectEmptyKey(size_t keyLength)
{
    if (keyLength != 0)
        return false;
    ErrorString("Scrambling needs a key of at least one byte");
    return true;
}
} // namespace

bool ScrambleBytes(const char* key, size_t keyLength, const char* in, size_t length, char* out)
{
    if (key == nullptr || RejectEmptyKey(keyLength))
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned mask = (i + static_cast<unsigned char>(key[i % keyLength])) & 0xFFu;
        out[i] = static_cast<char>(static_cast<unsigned char>(in[i]) ^ mask);
    }
    return true;
}

bool ScrambleToHex(const core::string& key, const core::string& text, core::string& out)
{
    if (RejectEmptyKey(key.size()))
        return false;
    const size_t length = text.size();
    const bool onStack = length < kStackTextLimit;
    WorkBuffer work(length, onStack);
    char* scrambled = work.Get();
    if (scrambled == nullptr)
        return false;
    ScrambleBytes(key.c_str(), key.size(), text.c_str(), length, scrambled);
    out.resize(2 * length);
    if (out.size() != 2 * length)
        return false;
    char* hex = out.data();
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(scrambled[i]);
        hex[2 * i] = kHexDigits[byte >> 4];
        hex[2 * i + 1] = kHexDigits[byte & 15];
    }
    return true;
}

bool UnscrambleFromHex(const core::string& key, const core::string& hex, core::string& out)
{
    if (RejectEmptyKey(key.size()))
        return false;
    const size_t count = hex.size() / 2;
    const bool onStack = hex.size() < kStackHexLimit;
    WorkBuffer work(count, onStack);
    char* bytes = work.Get();
    if (bytes == nullptr)
        return false;
    const char* text = hex.c_str();
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((HexValue(text[2 * i]) << 4) | HexValue(text[2 * i + 1]));
    out.resize(count);
    if (out.size() != count)
        return false;
    ScrambleBytes(key.c_str(), key.size(), bytes, count, out.data());
    return true;
}

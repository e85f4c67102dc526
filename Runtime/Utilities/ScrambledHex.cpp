#include "Runtime/Utilities/ScrambledHex.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Texts below these sizes keep their work buffer on the stack.
constexpr size_t kStackTextLimit = 2000;
constexpr size_t kStackHexLimit = 4000;

// Scrambled text is read leniently: a character that is not a hex digit counts as 0.
int HexValue(char c)
{
    const int value = HexDigitValue(c);
    return value < 0 ? 0 : value;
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
    BytesToHexChars(scrambled, length, out.data());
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

#include "Runtime/Mono/ScriptingUTF16String.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/CRC32.h"

void BorrowFrom(UTF16String& buffer, ScriptingStringPtr string)
{
    const int length = GetScriptingStringLength(string);
    buffer.BorrowUnits(length > 0 ? GetScriptingStringChars(string) : nullptr, length);
}

ScriptingStringPtr ToScriptingString(const UTF16String& buffer)
{
    const std::int32_t length = buffer.GetLength();
    if (length <= 0 || buffer.GetData() == nullptr)
        return nullptr;
    // The runtime takes terminated text; the buffer stores none.
    const size_t units = static_cast<size_t>(length);
    auto* text = static_cast<std::uint16_t*>(MOXEL_MALLOC(kMemDefault, (units + 1) * sizeof(std::uint16_t)));
    std::memcpy(text, buffer.GetData(), units * sizeof(std::uint16_t));
    text[units] = 0;
    ScriptingStringPtr string = NewScriptingStringUtf16(text);
    MOXEL_FREE(kMemDefault, text);
    return string;
}

std::uint32_t ComputeCRC32OfScriptingString(ScriptingStringPtr string)
{
    if (string == nullptr)
        return 0;
    const int length = GetScriptingStringLength(string);
    const std::uint16_t* chars = GetScriptingStringChars(string);
    int ascii = 0;
    while (ascii < length && chars[ascii] < 0x80)
        ++ascii;

    if (ascii == length)
    {
        // Below 128 a code unit's low byte is its UTF-8 form; fed in pieces from the stack.
        std::uint32_t crc = CRC32Begin();
        unsigned char bytes[256];
        for (int start = 0; start < length; start += static_cast<int>(sizeof(bytes)))
        {
            int count = length - start;
            if (count > static_cast<int>(sizeof(bytes)))
                count = static_cast<int>(sizeof(bytes));
            for (int i = 0; i < count; ++i)
                bytes[i] = static_cast<unsigned char>(chars[start + i]);
            crc = CRC32Feed(crc, bytes, static_cast<size_t>(count));
        }
        return CRC32Finish(crc);
    }

    core::string utf8(kMemString);
    ScriptingStringToEngineString(utf8, string);
    return ComputeCRC32OfString(utf8.c_str());
}

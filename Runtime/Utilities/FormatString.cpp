// printf-style formatting into engine strings and the "{N}" placeholder formatter.

#include <cstdio>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kFormatBufferSize = 10240;
constexpr int kMaxPlaceholderArguments = 10;
constexpr size_t kPlaceholderStackBufferSize = 2000;

// Shared by FormatString and FormatTempString: the result is built on the stack and copied once.
core::string VFormatStringWithLabel(MemLabelIdentifier label, const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    // vsnprintf cuts the text at kFormatBufferSize - 1 characters and always terminates it.
    if (vsnprintf(buffer, sizeof(buffer), format, args) < 0)
        return core::string(label);
    return core::string(buffer, label);
}

struct PlaceholderArgument
{
    const char* text;
    size_t length;
};

// One substitution pass; with out null it only counts. Returns the number of characters produced.
size_t SubstitutePlaceholders(const char* message, const PlaceholderArgument* arguments, int count, char* out)
{
    size_t produced = 0;
    auto emit = [&](const char* text, size_t length)
    {
        if (out != nullptr)
            std::memcpy(out + produced, text, length);
        produced += length;
    };

    const char* p = message;
    while (*p != 0)
    {
        if (*p == '}')
        {
            emit(p, 1);
            p += (p[1] == '}') ? 2 : 1;
            continue;
        }
        if (*p != '{')
        {
            const char* runEnd = p;
            while (*runEnd != 0 && *runEnd != '{' && *runEnd != '}')
                ++runEnd;
            emit(p, static_cast<size_t>(runEnd - p));
            p = runEnd;
            continue;
        }

        // At a '{'.
        if (p[1] == '{')
        {
            emit(p, 1);
            p += 2;
            continue;
        }
        const char next = p[1];
        if (next == 0)
            break;
        if (next >= '0' && next <= '9' && next - '0' < count)
        {
            const PlaceholderArgument& argument = arguments[next - '0'];
            emit(argument.text, argument.length);
            const char* close = std::strchr(p + 2, '}');
            if (close == nullptr)
                break;
            p = close + 1;
            continue;
        }
        if (next >= '0' && next <= '9')
        {
            // No such argument: the placeholder stays as written, closed even at the message end.
            const char* close = std::strchr(p + 1, '}');
            const char* end = close != nullptr ? close : p + std::strlen(p);
            emit(p, static_cast<size_t>(end - p));
            emit("}", 1);
            if (close == nullptr)
                break;
            p = close + 1;
            continue;
        }
        const char* close = std::strchr(p + 1, '}');
        if (close == nullptr)
            break;
        p = close + 1;
    }
    return produced;
}
} // namespace

core::string VFormatString(const char* format, va_list args)
{
    return VFormatStringWithLabel(kMemString, format, args);
}

core::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string result = VFormatStringWithLabel(kMemString, format, args);
    va_end(args);
    return result;
}

core::string VFormatTempString(const char* format, va_list args)
{
    return VFormatStringWithLabel(kMemTempAlloc, format, args);
}

core::string FormatTempString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string result = VFormatStringWithLabel(kMemTempAlloc, format, args);
    va_end(args);
    return result;
}

int VFormatBuffer(char* buffer, int size, const char* format, va_list args)
{
    return vsnprintf(buffer, size > 0 ? static_cast<size_t>(size) : 0, format, args);
}

int FormatBuffer(char* buffer, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = VFormatBuffer(buffer, size, format, args);
    va_end(args);
    return result;
}

int GetFormattedLength(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    return length < 0 ? -1 : length;
}

core::string FormatWithPlaceholders(const char* message, ...)
{
    if (message == nullptr)
        return core::string();

    PlaceholderArgument arguments[kMaxPlaceholderArguments];
    int count = 0;
    va_list args;
    va_start(args, message);
    while (count < kMaxPlaceholderArguments)
    {
        const char* text = va_arg(args, const char*);
        if (text == nullptr)
            break;
        arguments[count].text = text;
        arguments[count].length = std::strlen(text);
        ++count;
    }
    va_end(args);

    if (count == 0)
        return core::string(message);

    const size_t length = SubstitutePlaceholders(message, arguments, count, nullptr);
    char stackBuffer[kPlaceholderStackBufferSize];
    char* buffer = stackBuffer;
    if (length + 1 >= kPlaceholderStackBufferSize)
    {
        buffer = static_cast<char*>(
            AllocateWithLabel(length + 1, 1, kMemTempAlloc, kAllocDefault, __FILE__, __LINE__));
        if (buffer == nullptr)
            return core::string();
    }
    SubstitutePlaceholders(message, arguments, count, buffer);
    buffer[length] = 0;
    core::string result(buffer, length);
    if (buffer != stackBuffer)
        FreeWithLabel(buffer, kMemTempAlloc);
    return result;
}

// The JSON reader on any bytes, copied and in situ: both parses agree and write out the same
// text, that text (compact and indented) parses again, and the member reads and the version
// lookup take any node without failing.

#include <cstring>
#include <string>

#include "Runtime/JSON/JSONReadTransfer.h"
#include "Tools/Fuzz/FuzzSupport.h"

namespace
{
std::string Written(const JSONValue& value, bool pretty)
{
    core::string out(kMemTempAlloc);
    WriteJSONText(value, pretty, out);
    return std::string(out.c_str(), out.size());
}

void ReadMembers(JSONReadTransfer& reader)
{
    std::int32_t i32 = 0;
    std::uint8_t u8 = 0;
    std::uint64_t u64 = 0;
    double f64 = 0;
    float f32 = 0;
    core::string text(kMemTempAlloc);
    reader.Transfer(i32, "a", 0);
    reader.Transfer(u8, "b", 0x100);
    reader.Transfer(u64, "c", 0x1000000);
    reader.Transfer(f64, "d", 0);
    reader.Transfer(f32, "e", 0);
    reader.ReadMember("f", 0, "vector", [&](const JSONValue&) {
        reader.ReadStringValue(text);
        reader.GetDataVersion();
    });
    reader.GetDataVersion();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::string copied(reinterpret_cast<const char*>(data), size);
    std::string inSitu = copied;
    JSONReadTransfer copyReader(copied.data(), 0, kMemDefault, false);
    JSONReadTransfer inSituReader(inSitu.data(), 0, kMemDefault, true);
    FUZZ_CHECK(copyReader.GetParseResult().Code() == inSituReader.GetParseResult().Code());
    FUZZ_CHECK(copyReader.GetParseResult().Offset() == inSituReader.GetParseResult().Offset());
    if (copyReader.GetParseResult().IsError())
    {
        FUZZ_CHECK(copyReader.GetCurrentNode() == nullptr);
        return 0;
    }
    for (bool pretty : {false, true})
    {
        const std::string first = Written(*copyReader.GetCurrentNode(), pretty);
        FUZZ_CHECK(first == Written(*inSituReader.GetCurrentNode(), pretty));
        std::string again = first;
        JSONReadTransfer reread(again.data(), 0, kMemDefault, true);
        FUZZ_CHECK(!reread.GetParseResult().IsError());
    }
    ReadMembers(copyReader);
    return 0;
}

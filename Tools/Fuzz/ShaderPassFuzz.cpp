// The stored form of a shader pass (its name table, render state, tags and every stage's
// sub-programs with their parameters and channel bindings) on any bytes: the first byte picks the
// native or the byte-swapped reader. Counts from the data never allocate more than the bytes left
// can hold, names and keywords resolve through the pass's own table, and whatever was read within
// its bytes comes back the same through the writer and the reader: writing it again gives the same
// bytes.

#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedPass.h"
#include "Tools/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    InitPropertyNameTable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzz::InputCursor input(data, size);
    const std::uint8_t choice = input.TakeByte();
    const TestBytes bytes(input.Rest(), input.Rest() + input.RestSize());

    SerializedPass pass;
    const TestReadResult read = (choice & 1) != 0 ? ReadFromBytes<SwappedStreamReadTransfer>(pass, bytes)
                                                  : ReadFromBytes<StreamReadTransfer>(pass, bytes);
    // A read that ran past its bytes leaves a partial record the loader throws away: it only has
    // to be safe to write.
    if (read.outOfBounds)
    {
        WriteToBytes(pass);
        return 0;
    }

    const TestBytes written = WriteToBytes(pass);
    SerializedPass again;
    const TestReadResult reread = ReadFromBytes(again, written);
    FUZZ_CHECK(!reread.outOfBounds && reread.consumed == written.size());
    FUZZ_CHECK(WriteToBytes(again) == written);
    return 0;
}

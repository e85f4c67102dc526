// The serialized-file reader on any file: opening checks the header and the metadata of every
// format version in either byte order (type table with its stored trees, object table, script
// types, externals), and then every object is read as its own class where that class reads
// without the rest of the engine, else as the test asset, with the stream reader when its stored
// layout is the class's own and with the safe reader when it is not. Opening returns one of its
// results, and the tables it accepts are no larger than the file could hold.

#include "Runtime/Serialize/Tests/SerializedFileMutation.h"
#include "Tools/Fuzz/FuzzObjectModel.h"
#include "Tools/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    FUZZ_CHECK(fuzz::StartObjectModel());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const serializedtest::Bytes bytes(data, data + size);
    FUZZ_CHECK(serializedtest::ParseAndReadFile(bytes, nullptr, &fuzz::ReadableClass));
    return 0;
}

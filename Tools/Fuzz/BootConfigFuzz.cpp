// The boot configuration on any text: the bytes up to the first NUL are a boot.config file, the
// NUL-separated rest a command line. The file's entries written out and read back have the same
// keys in the same order with the same values (a key without values comes back with one empty
// value, as "key=" reads); with the command line merged, every key is found again by its name
// with its values.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BootConfigData.h"
#include "Tools/Fuzz/FuzzSupport.h"

namespace
{
void CheckKeysAreFound(const BootConfigData& config)
{
    for (size_t i = 0; i < config.GetKeyCount(); ++i)
    {
        const char* key = config.GetKey(i);
        FUZZ_CHECK(key != nullptr && config.HasKey(key));
        const size_t count = config.GetValueCount(key);
        std::vector<const char*> values(count + 1);
        FUZZ_CHECK(config.GetValues(key, values.data(), values.size()) == count);
        for (size_t v = 0; v < count; ++v)
            FUZZ_CHECK(values[v] != nullptr && std::strcmp(values[v], config.GetValue(key, v)) == 0);
        FUZZ_CHECK(config.GetValue(key, count) == nullptr);
    }
    FUZZ_CHECK(config.GetKey(config.GetKeyCount()) == nullptr);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    FUZZ_CHECK(fuzz::Scratch().IsValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t textEnd = std::min(input.find('\0'), input.size());
    const std::string text = input.substr(0, textEnd);
    std::vector<std::string> arguments;
    for (size_t at = textEnd + 1; at <= input.size();)
    {
        const size_t end = std::min(input.find('\0', at), input.size());
        arguments.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());

    BootConfigData config(kMemTempAlloc);
    config.AddText(text.c_str(), nullptr, 0);
    CheckKeysAreFound(config);

    const std::string path = fuzz::Scratch() / "boot.config";
    FUZZ_CHECK(config.WriteFile(path.c_str()));
    BootConfigData reread(kMemTempAlloc);
    FUZZ_CHECK(reread.ReadFile(path.c_str(), nullptr, 0));
    CheckKeysAreFound(reread);
    FUZZ_CHECK(reread.GetKeyCount() == config.GetKeyCount());
    for (size_t i = 0; i < config.GetKeyCount(); ++i)
    {
        const char* key = config.GetKey(i);
        FUZZ_CHECK(std::strcmp(reread.GetKey(i), key) == 0);
        const size_t count = config.GetValueCount(key);
        FUZZ_CHECK(reread.GetValueCount(key) == (count == 0 ? 1 : count));
        for (size_t v = 0; v < count; ++v)
            FUZZ_CHECK(std::strcmp(reread.GetValue(key, v), config.GetValue(key, v)) == 0);
    }

    config.AddCommandLine(argv.data(), static_cast<int>(argv.size()));
    CheckKeysAreFound(config);
    return 0;
}

// The player-prefs file on any bytes: a file the store reads writes to a file that reads again and
// writes the same bytes.

#include <fstream>
#include <iterator>
#include <string>

#include "Runtime/Player/PlayerPrefsStore.h"
#include "Tools/Fuzz/FuzzSupport.h"

namespace
{
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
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
    const std::string input = fuzz::Scratch() / "prefs";
    FUZZ_CHECK(fuzz::WriteWholeFile(input, data, size));
    PlayerPrefsStore store;
    if (!store.ReadFromFile(input.c_str()))
        return 0;

    const std::string saved = fuzz::Scratch() / "saved";
    FUZZ_CHECK(store.WriteToFile(saved.c_str()));
    PlayerPrefsStore reloaded;
    FUZZ_CHECK(reloaded.ReadFromFile(saved.c_str()));
    const std::string savedAgain = fuzz::Scratch() / "saved-again";
    FUZZ_CHECK(reloaded.WriteToFile(savedAgain.c_str()));
    FUZZ_CHECK(ReadWholeFile(saved) == ReadWholeFile(savedAgain));
    return 0;
}

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include "Platform/Linux/Services/ElfSymbolFile.h"

namespace
{
// Not exported, so only the full symbol table knows it.
__attribute__((noinline)) int SymbolLookupTarget(int value)
{
    asm volatile("" ::: "memory");
    return value * 3 + 1;
}

std::vector<unsigned char> ReadWholeFile(const char* path)
{
    std::vector<unsigned char> bytes;
    if (FILE* file = std::fopen(path, "rb"))
    {
        unsigned char buffer[65536];
        for (size_t count; (count = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + count);
        std::fclose(file);
    }
    return bytes;
}

// A file in the temporary folder, removed with the object.
class TemporaryFile
{
public:
    explicit TemporaryFile(const std::vector<unsigned char>& bytes)
    {
        const char* folder = std::getenv("TMPDIR");
        m_Path =
            std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") + "/ElfSymbolFileXXXXXX";
        const int fd = mkstemp(m_Path.data());
        if (fd >= 0)
        {
            m_Written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            close(fd);
        }
    }
    ~TemporaryFile() { unlink(m_Path.c_str()); }
    const char* Path() const { return m_Path.c_str(); }
    bool Written() const { return m_Written; }

private:
    std::string m_Path;
    bool m_Written = false;
};

TEST(ElfSymbolFile, FindsAFunctionThatOnlyTheFullSymbolTableNames)
{
    Dl_info info{};
    link_map* module = nullptr;
    ASSERT_NE(dladdr1(reinterpret_cast<void*>(&SymbolLookupTarget), &info, reinterpret_cast<void**>(&module),
                      RTLD_DL_LINKMAP),
              0);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(info.dli_sname, nullptr) << "the dynamic table should not know the target";

    ElfSymbolFile symbols;
    ASSERT_TRUE(symbols.Open("/proc/self/exe"));
    const std::uintptr_t linkAddress = reinterpret_cast<std::uintptr_t>(&SymbolLookupTarget) - module->l_addr;
    for (std::uintptr_t offset : {std::uintptr_t(0), std::uintptr_t(1), std::uintptr_t(4)})
    {
        std::uintptr_t start = 0;
        const char* name = symbols.FindFunction(linkAddress + offset, start);
        ASSERT_NE(name, nullptr) << offset;
        EXPECT_NE(std::strstr(name, "SymbolLookupTarget"), nullptr) << name;
        EXPECT_EQ(start, linkAddress);
    }
    std::uintptr_t start = 0;
    EXPECT_EQ(symbols.FindFunction(0, start), nullptr);
    EXPECT_EQ(SymbolLookupTarget(2), 7);
}

TEST(ElfSymbolFile, RefusesFilesThatAreNotWellFormed)
{
    const std::vector<unsigned char> executable = ReadWholeFile("/proc/self/exe");
    ASSERT_GT(executable.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr header;
    std::memcpy(&header, executable.data(), sizeof(header));

    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    const char text[] = "not an object file at all, but long enough to be read as an ELF header........";
    cases.push_back({"text", std::vector<unsigned char>(text, text + sizeof(text))});
    cases.push_back({"header only", std::vector<unsigned char>(executable.begin(), executable.begin() + 64)});
    cases.push_back({"cut before the section headers",
                     std::vector<unsigned char>(executable.begin(), executable.begin() + header.e_shoff)});
    {
        std::vector<unsigned char> bytes = executable;
        Elf64_Ehdr changed = header;
        changed.e_shoff = bytes.size() - 8;
        std::memcpy(bytes.data(), &changed, sizeof(changed));
        cases.push_back({"section headers past the end", bytes});
    }
    {
        std::vector<unsigned char> bytes = executable;
        Elf64_Ehdr changed = header;
        changed.e_ident[EI_CLASS] = ELFCLASS32;
        std::memcpy(bytes.data(), &changed, sizeof(changed));
        cases.push_back({"32-bit class", bytes});
    }
    {
        // Every symbol table made to reach past the end of the file.
        std::vector<unsigned char> bytes = executable;
        for (unsigned i = 0; i < header.e_shnum; ++i)
        {
            Elf64_Shdr section;
            unsigned char* place = bytes.data() + header.e_shoff + i * sizeof(Elf64_Shdr);
            std::memcpy(&section, place, sizeof(section));
            if (section.sh_type == SHT_SYMTAB || section.sh_type == SHT_DYNSYM)
            {
                section.sh_size = bytes.size();
                std::memcpy(place, &section, sizeof(section));
            }
        }
        cases.push_back({"symbol table past the end", bytes});
    }

    for (const Case& c : cases)
    {
        TemporaryFile file(c.bytes);
        ASSERT_TRUE(file.Written() || c.bytes.empty()) << c.what;
        ElfSymbolFile symbols;
        EXPECT_FALSE(symbols.Open(file.Path())) << c.what;
        std::uintptr_t start = 0;
        EXPECT_EQ(symbols.FindFunction(reinterpret_cast<std::uintptr_t>(&SymbolLookupTarget), start), nullptr)
            << c.what;
    }

    ElfSymbolFile symbols;
    EXPECT_FALSE(symbols.Open("/nonexistent/ElfSymbolFile"));
    EXPECT_FALSE(symbols.Open("/tmp"));
}
} // namespace

#include "Platform/Linux/Services/ElfSymbolFile.h"

#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A table of `count` entries of `entrySize` bytes at `offset` lies inside a file of `size` bytes
// and is aligned for its entry type.
bool TableFits(std::uint64_t offset, std::uint64_t count, std::uint64_t entrySize, size_t alignment,
               size_t size)
{
    if (offset > size || offset % alignment != 0)
        return false;
    return count <= (size - offset) / entrySize;
}

const Elf64_Shdr* FindSection(const Elf64_Shdr* sections, unsigned count, Elf64_Word type)
{
    for (unsigned i = 0; i < count; ++i)
    {
        if (sections[i].sh_type == type)
            return &sections[i];
    }
    return nullptr;
}

bool RangeFits(std::uint64_t offset, std::uint64_t length, size_t size)
{
    return offset <= size && length <= size - offset;
}
} // namespace

bool ElfSymbolFile::Open(const char* path)
{
    Close();
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) < sizeof(Elf64_Ehdr))
    {
        close(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(status.st_size);
    void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (mapping == MAP_FAILED)
        return false;
    m_Data = static_cast<const unsigned char*>(mapping);
    m_Size = size;

    const Elf64_Ehdr* header = reinterpret_cast<const Elf64_Ehdr*>(m_Data);
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64 ||
        header->e_shentsize != sizeof(Elf64_Shdr) ||
        !TableFits(header->e_shoff, header->e_shnum, sizeof(Elf64_Shdr), alignof(Elf64_Shdr), m_Size))
    {
        Close();
        return false;
    }
    const Elf64_Shdr* sections = reinterpret_cast<const Elf64_Shdr*>(m_Data + header->e_shoff);

    // The full table names every function; the dynamic one is all a stripped file keeps.
    const Elf64_Shdr* table = FindSection(sections, header->e_shnum, SHT_SYMTAB);
    if (table == nullptr)
        table = FindSection(sections, header->e_shnum, SHT_DYNSYM);
    if (table == nullptr || table->sh_entsize != sizeof(Elf64_Sym) || table->sh_link >= header->e_shnum ||
        !TableFits(table->sh_offset, table->sh_size / sizeof(Elf64_Sym), sizeof(Elf64_Sym),
                   alignof(Elf64_Sym), m_Size))
    {
        Close();
        return false;
    }
    const Elf64_Shdr& strings = sections[table->sh_link];
    if (strings.sh_type != SHT_STRTAB || !RangeFits(strings.sh_offset, strings.sh_size, m_Size))
    {
        Close();
        return false;
    }

    m_Symbols = reinterpret_cast<const Elf64_Sym*>(m_Data + table->sh_offset);
    m_SymbolCount = table->sh_size / sizeof(Elf64_Sym);
    m_Strings = reinterpret_cast<const char*>(m_Data + strings.sh_offset);
    m_StringsSize = strings.sh_size;
    return true;
}

void ElfSymbolFile::Close()
{
    if (m_Data != nullptr)
        munmap(const_cast<unsigned char*>(m_Data), m_Size);
    m_Data = nullptr;
    m_Size = 0;
    m_Symbols = nullptr;
    m_SymbolCount = 0;
    m_Strings = nullptr;
    m_StringsSize = 0;
}

const char* ElfSymbolFile::FindFunction(std::uintptr_t address, std::uintptr_t& start) const
{
    for (size_t i = 0; i < m_SymbolCount; ++i)
    {
        const Elf64_Sym& symbol = m_Symbols[i];
        const unsigned type = ELF64_ST_TYPE(symbol.st_info);
        if ((type != STT_FUNC && type != STT_GNU_IFUNC) || symbol.st_shndx == SHN_UNDEF)
            continue;
        if (address < symbol.st_value || address - symbol.st_value >= symbol.st_size)
            continue;
        // A name must end inside the string table; empty and malformed ones are skipped.
        if (symbol.st_name >= m_StringsSize || m_Strings[symbol.st_name] == '\0' ||
            std::memchr(m_Strings + symbol.st_name, '\0', m_StringsSize - symbol.st_name) == nullptr)
            continue;
        start = static_cast<std::uintptr_t>(symbol.st_value);
        return m_Strings + symbol.st_name;
    }
    return nullptr;
}

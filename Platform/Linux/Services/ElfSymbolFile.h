#pragma once
// The function symbols of one ELF file, read from a read-only mapping of it. Stack traces use it
// to name functions that the dynamic symbol table leaves out (static and non-exported functions).
// One instance serves one caller at a time; names point into the mapping and live until Close.

#include <cstddef>
#include <cstdint>

#include <elf.h>

class ElfSymbolFile
{
public:
    ElfSymbolFile() = default;
    ~ElfSymbolFile() { Close(); }
    ElfSymbolFile(const ElfSymbolFile&) = delete;
    ElfSymbolFile& operator=(const ElfSymbolFile&) = delete;

    // Maps the file and finds its full symbol table, or its dynamic one when the file is stripped.
    // False when the file cannot be read or is not a well-formed 64-bit ELF file with symbols.
    bool Open(const char* path);
    void Close();

    // The function whose link-time address range holds address, with its start address; null when
    // no function covers it.
    const char* FindFunction(std::uintptr_t address, std::uintptr_t& start) const;

private:
    const unsigned char* m_Data = nullptr;
    size_t m_Size = 0;
    const Elf64_Sym* m_Symbols = nullptr;
    size_t m_SymbolCount = 0;
    const char* m_Strings = nullptr;
    size_t m_StringsSize = 0;
};

#include "Runtime/Core/DynamicLibrary.h"

#include <dlfcn.h>

#include <cstdarg>
#include <functional>
#include <map>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/LazyGlobal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
using LibraryMap = std::map<core::string, DynamicLibraryHandle, std::less<core::string>,
                            stl_allocator<std::pair<const core::string, DynamicLibraryHandle>, kMemManager>>;

LazyGlobal<LibraryMap, kLazyGlobalCreateAtInitialization> s_Libraries(kMemManager, 0);

DynamicLibraryHandle OpenAndRemember(const core::string& name, int flags)
{
    LibraryMap& libraries = *s_Libraries;
    LibraryMap::iterator found = libraries.find(name);
    if (found != libraries.end())
        return found->second;
    DynamicLibraryHandle handle = dlopen(name.c_str(), flags);
    if (handle != nullptr)
        libraries.emplace(core::string(name, kMemManager), handle);
    return handle;
}
} // namespace

DynamicLibraryHandle LoadDynamicLibrary(const core::string& name)
{
    return OpenAndRemember(name, RTLD_NOW);
}

DynamicLibraryHandle FindLoadedDynamicLibrary(const core::string& name)
{
    return OpenAndRemember(name, RTLD_NOW | RTLD_NOLOAD);
}

void* LookupSymbol(DynamicLibraryHandle handle, const core::string& symbolName)
{
    dlerror();
    void* address = dlsym(handle, symbolName.c_str());
    const char* reason = dlerror();
    if (address != nullptr && reason == nullptr)
        return address;
    const core::string message =
        FormatString("Could not load symbol %s : %s\n", symbolName.c_str(), reason != nullptr ? reason : "");
    ReportLogMessage(message.c_str(), 0, "", 193, kLogModeError, 0, 0, 0);
    return address;
}

void UnloadDynamicLibrary(DynamicLibraryHandle handle)
{
    LibraryMap& libraries = *s_Libraries;
    for (LibraryMap::iterator it = libraries.begin(); it != libraries.end(); ++it)
    {
        if (it->second != handle)
            continue;
        dlclose(it->second);
        libraries.erase(it);
        return;
    }
}

void UnloadDynamicLibrary(const core::string& name)
{
    LibraryMap& libraries = *s_Libraries;
    LibraryMap::iterator found = libraries.find(name);
    if (found == libraries.end())
        return;
    if (found->second != nullptr)
        dlclose(found->second);
    libraries.erase(found);
}

void* LoadDynamicLibraryAndLookupSymbol(const core::string& libraryName, const core::string& symbolName)
{
    DynamicLibraryHandle handle = LoadDynamicLibrary(libraryName);
    if (handle == nullptr)
        return nullptr;
    return LookupSymbol(handle, symbolName);
}

bool LoadDynamicLibrarySymbols(const char* libraryName, ...)
{
    va_list pairs;
    va_start(pairs, libraryName);
    bool allFound = true;
    for (;;)
    {
        const char* symbolName = va_arg(pairs, const char*);
        if (symbolName == nullptr)
            break;
        void** out = va_arg(pairs, void**);
        const core::string symbol(symbolName);
        const core::string library(libraryName);
        DynamicLibraryHandle handle = LoadDynamicLibrary(library);
        *out = handle != nullptr ? LookupSymbol(handle, symbol) : nullptr;
        if (*out == nullptr)
        {
            allFound = false;
            break;
        }
    }
    va_end(pairs);
    return allFound;
}

core::string GetDynamicLibraryFileName(const core::string& name)
{
    core::string fileName(name, name.GetMemoryLabel());
    fileName.append(".so");
    return fileName;
}

#pragma once
// Shared libraries opened at run time by name, with their functions resolved by name. The registry
// keeps one handle per name (no reference count): loading a name again returns the stored handle,
// and another spelling of the same file gets an entry of its own. Names go to the system loader
// exactly as given, so engine libraries should be named by absolute path inside the player's
// folders rather than left to the loader's search. Unresolved symbols are reported as errors.
// Main thread only; nothing here locks.

#include "Runtime/Core/Containers/String.h"

using DynamicLibraryHandle = void*;

// The stored handle for name, or the library opened now with immediate binding; null when it
// cannot be opened (nothing is logged: the caller reports). A failed name is tried again next time.
DynamicLibraryHandle LoadDynamicLibrary(const core::string& name);

// Like LoadDynamicLibrary, but only finds a library the process already has resident; it never
// loads one. A library found this way is stored under name.
DynamicLibraryHandle FindLoadedDynamicLibrary(const core::string& name);

// The address of symbolName in the library, or null after reporting the loader's reason.
void* LookupSymbol(DynamicLibraryHandle handle, const core::string& symbolName);

// Closes and forgets the library registered with this handle; a handle the registry does not hold
// is left alone.
void UnloadDynamicLibrary(DynamicLibraryHandle handle);
// Closes and forgets the library registered under name; an unknown name changes nothing.
void UnloadDynamicLibrary(const core::string& name);

// LoadDynamicLibrary, then LookupSymbol; null without a report when the library cannot be opened.
void* LoadDynamicLibraryAndLookupSymbol(const core::string& libraryName, const core::string& symbolName);

// Resolves a list of (const char* symbolName, void** out) pairs ended by a null symbol name, all
// from libraryName. Stops with false at the first symbol that cannot be resolved (its out pointer
// is set to null, the later ones are left untouched); true when every symbol was found, and at
// once for an empty list, which does not load the library.
bool LoadDynamicLibrarySymbols(const char* libraryName, ...);

// name followed by ".so", under name's memory label.
core::string GetDynamicLibraryFileName(const core::string& name);

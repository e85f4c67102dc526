#pragma once
// SerializedFileWriter lays engine objects out as one serialized file of the current format
// version (17, little-endian, with type trees) so that the player's persistent manager loads them
// like any shipped data: a header, the metadata (engine version, build target, one type record per
// class with its stored type tree, per layout for classes whose layout depends on the instance such
// as script components, the object table) and each object's stream, 8-byte aligned.
// The build's data tools use it; the player never writes serialized files.
//
// Objects are written with the file-data transfer flag, so references become file references. An
// object referred to must be known to the persistent manager under a file: under the path the
// writer was made for it is an object of this file (file index 0), under any other path an object
// of that file, which joins the file's table of external files under the path as the persistent
// manager spells it. References to objects of no file are written as null. One thread uses a
// writer.

#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

class SerializedFileWriter
{
public:
    // filePath: the name the persistent manager knows the written file by; references to objects
    // mapped under it stay inside the file.
    explicit SerializedFileWriter(const core::string& filePath = core::string());

    // Adds the object under its local identifier (the file stores objects sorted by it). False
    // (with an error) for a second object of the same identifier or identifier 0.
    bool AddObject(Object& object, std::int64_t localIdentifier);

    // The whole file; false when an object's type tree could not be built or memory ran out.
    bool WriteToMemory(dynamic_array<std::uint8_t>& out) const;
    // WriteToMemory, then the bytes to path (replacing it); false with an error when writing fails.
    bool WriteToFile(const core::string& path) const;

private:
    struct Entry
    {
        Object* object;
        std::int64_t localIdentifier;
    };
    dynamic_array<Entry> m_Entries;
    core::string m_FilePath;
};

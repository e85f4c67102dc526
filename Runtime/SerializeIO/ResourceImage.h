#pragma once
// A resource image: the whole content of a companion resource file of a serialized file, held in
// memory so that objects read from the file can point into it (BlockCachedReader::
// FetchResourceImageData). The record is allocated by its owner; LoadResourceImage fills it and
// FreeResourceImage releases the content before the owner frees the record.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

struct ResourceImage
{
    std::uint8_t* m_Data = nullptr; // label Resource, 16-byte aligned; null when empty
    std::uint32_t m_DataSize = 0;
};

// Reads the whole file at path into the image. A file that cannot be read completely is
// reported; the bytes not read are zero and the image keeps its buffer. Files of 4 GiB or more
// are refused with a report and leave the image empty. True when every byte was read.
bool LoadResourceImage(ResourceImage& image, const core::string& path);
void FreeResourceImage(ResourceImage& image);

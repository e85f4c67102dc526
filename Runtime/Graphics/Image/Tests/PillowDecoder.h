#pragma once
// Test oracle: Pillow's BCn decoder (python3-pil, run by the system's python3) on a file of
// blocks laid out as one row of 4 x 4 blocks. Pillow decodes BC1-BC3 and BC7 to RGBA, BC4 to L,
// BC5 and BC6H to RGB (its BC6H colours truncated to 8 bits).

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Tests/Support/ScratchFolder.h"

inline int PillowChannels(int pillowFormat)
{
    switch (pillowFormat)
    {
    case 4:
        return 1;
    case 5:
    case 6:
        return 3;
    default:
        return 4;
    }
}

// pixels receives blockCount x 16 pixels of PillowChannels bytes, row by row; false when the
// oracle could not run.
inline bool DecodeWithPillow(int pillowFormat, const std::vector<std::uint8_t>& blocks, int blockCount,
                             std::vector<std::uint8_t>& pixels)
{
    const int channels = PillowChannels(pillowFormat);
    const char* mode = channels == 1 ? "L" : channels == 3 ? "RGB" : "RGBA";
    ScratchFolder folder;
    if (!folder.IsValid() || !folder.MakeFile("blocks", std::string(blocks.begin(), blocks.end())))
        return false;
    const std::string command = std::string("/usr/bin/python3 -c \"import sys; from PIL import Image; ") +
                                "data = open(sys.argv[1], 'rb').read(); im = Image.frombytes('" + mode + "', (" +
                                std::to_string(4 * blockCount) + ", 4), data, 'bcn', " +
                                std::to_string(pillowFormat) + "); open(sys.argv[2], 'wb').write(im.tobytes())\" " +
                                (folder / "blocks") + " " + (folder / "pixels");
    if (std::system(command.c_str()) != 0)
        return false;
    std::ifstream file(folder / "pixels", std::ios::binary);
    pixels.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return pixels.size() == static_cast<std::size_t>(blockCount) * 16 * channels;
}

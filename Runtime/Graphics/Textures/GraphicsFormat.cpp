#include "Runtime/Graphics/Textures/GraphicsFormat.h"

#include <algorithm>

#include "Runtime/Utilities/Word.h"

namespace
{
// blockSize, blockWidth, blockHeight, blockDepth, swizzle, fallback, alphaVariant, textureFormat,
// renderTextureFormat, colorComponents, alphaComponents, storedName, flags. Rows 1-52 are thirteen
// families of R, RG, RGB and RGBA members; a family's first three fall back to its RGBA member.
constexpr GraphicsFormatDesc kGraphicsFormatDescs[kGraphicsFormatCount] = {
    {0, 0, 0, 0, {4, 4, 4, 5}, 0, 0, 0, 26, 0, 0, "", 0x0},                       // 0
    {1, 1, 1, 1, {0, 4, 4, 5}, 4, 4, 0, 26, 1, 0, "", 0x1c},                      // 1
    {2, 1, 1, 1, {0, 1, 4, 5}, 4, 4, 0, 26, 2, 0, "", 0x1c},                      // 2
    {3, 1, 1, 1, {0, 1, 2, 5}, 4, 4, 3, 26, 3, 0, "", 0x1c},                      // 3
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 4, 4, 0, 3, 1, "", 0x1c},                       // 4
    {1, 1, 1, 1, {0, 4, 4, 5}, 8, 8, 63, 16, 1, 0, "", 0x18},                     // 5
    {2, 1, 1, 1, {0, 1, 4, 5}, 8, 8, 62, 25, 2, 0, "", 0x18},                     // 6
    {3, 1, 1, 1, {0, 1, 2, 5}, 8, 8, 3, 26, 3, 0, "", 0x18},                      // 7
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 8, 4, 0, 3, 1, "", 0x18},                       // 8
    {1, 1, 1, 1, {0, 4, 4, 5}, 12, 12, 0, 26, 1, 0, "", 0x28},                    // 9
    {2, 1, 1, 1, {0, 1, 4, 5}, 12, 12, 0, 26, 2, 0, "", 0x28},                    // 10
    {3, 1, 1, 1, {0, 1, 2, 5}, 12, 12, 0, 26, 3, 0, "", 0x28},                    // 11
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 12, 0, 26, 3, 1, "", 0x28},                     // 12
    {1, 1, 1, 1, {0, 4, 4, 5}, 16, 16, 0, 26, 1, 0, "", 0x50},                    // 13
    {2, 1, 1, 1, {0, 1, 4, 5}, 16, 16, 0, 26, 2, 0, "", 0x50},                    // 14
    {3, 1, 1, 1, {0, 1, 2, 5}, 16, 16, 0, 26, 3, 0, "", 0x50},                    // 15
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 16, 0, 26, 3, 1, "", 0x50},                     // 16
    {1, 1, 1, 1, {0, 4, 4, 5}, 20, 20, 0, 26, 1, 0, "", 0x60},                    // 17
    {2, 1, 1, 1, {0, 1, 4, 5}, 20, 20, 0, 26, 2, 0, "", 0x60},                    // 18
    {3, 1, 1, 1, {0, 1, 2, 5}, 20, 20, 0, 26, 3, 0, "", 0x60},                    // 19
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 20, 0, 26, 3, 1, "", 0x60},                     // 20
    {2, 1, 1, 1, {0, 4, 4, 5}, 24, 24, 0, 26, 1, 0, "", 0x18},                    // 21
    {4, 1, 1, 1, {0, 1, 4, 5}, 24, 24, 0, 23, 2, 0, "", 0x18},                    // 22
    {6, 1, 1, 1, {0, 1, 2, 5}, 24, 24, 0, 26, 3, 0, "", 0x18},                    // 23
    {8, 1, 1, 1, {0, 1, 2, 3}, 0, 24, 0, 10, 3, 1, "", 0x18},                     // 24
    {2, 1, 1, 1, {0, 4, 4, 5}, 28, 28, 0, 26, 1, 0, "", 0x28},                    // 25
    {4, 1, 1, 1, {0, 1, 4, 5}, 28, 28, 0, 26, 2, 0, "", 0x28},                    // 26
    {6, 1, 1, 1, {0, 1, 2, 5}, 28, 28, 0, 26, 3, 0, "", 0x28},                    // 27
    {8, 1, 1, 1, {0, 1, 2, 3}, 0, 28, 0, 26, 3, 1, "", 0x28},                     // 28
    {2, 1, 1, 1, {0, 4, 4, 5}, 32, 32, 0, 26, 1, 0, "", 0x50},                    // 29
    {4, 1, 1, 1, {0, 1, 4, 5}, 32, 32, 0, 26, 2, 0, "", 0x50},                    // 30
    {6, 1, 1, 1, {0, 1, 2, 5}, 32, 32, 0, 26, 3, 0, "", 0x50},                    // 31
    {8, 1, 1, 1, {0, 1, 2, 3}, 0, 32, 0, 24, 3, 1, "", 0x50},                     // 32
    {2, 1, 1, 1, {0, 4, 4, 5}, 36, 36, 0, 26, 1, 0, "", 0x60},                    // 33
    {4, 1, 1, 1, {0, 1, 4, 5}, 36, 36, 0, 26, 2, 0, "", 0x60},                    // 34
    {6, 1, 1, 1, {0, 1, 2, 5}, 36, 36, 0, 26, 3, 0, "", 0x60},                    // 35
    {8, 1, 1, 1, {0, 1, 2, 3}, 0, 36, 0, 26, 3, 1, "", 0x60},                     // 36
    {4, 1, 1, 1, {0, 4, 4, 5}, 0, 40, 0, 26, 1, 0, "", 0x50},                     // 37
    {8, 1, 1, 1, {0, 1, 4, 5}, 0, 40, 0, 26, 2, 0, "", 0x50},                     // 38
    {12, 1, 1, 1, {0, 1, 2, 5}, 0, 40, 0, 26, 3, 0, "", 0x50},                    // 39
    {16, 1, 1, 1, {0, 1, 2, 3}, 0, 40, 0, 26, 3, 1, "", 0x50},                    // 40
    {4, 1, 1, 1, {0, 4, 4, 5}, 0, 44, 0, 19, 1, 0, "", 0x60},                     // 41
    {8, 1, 1, 1, {0, 1, 4, 5}, 0, 44, 0, 18, 2, 0, "", 0x60},                     // 42
    {12, 1, 1, 1, {0, 1, 2, 5}, 0, 44, 0, 26, 3, 0, "", 0x60},                    // 43
    {16, 1, 1, 1, {0, 1, 2, 3}, 0, 44, 0, 17, 3, 1, "", 0x60},                    // 44
    {2, 1, 1, 1, {0, 4, 4, 5}, 48, 48, 15, 15, 1, 0, "", 0xa0},                   // 45
    {4, 1, 1, 1, {0, 1, 4, 5}, 48, 48, 16, 13, 2, 0, "", 0xa0},                   // 46
    {6, 1, 1, 1, {0, 1, 2, 5}, 48, 48, 0, 26, 3, 0, "", 0xa0},                    // 47
    {8, 1, 1, 1, {0, 1, 2, 3}, 52, 48, 17, 2, 3, 1, "", 0xa0},                    // 48
    {4, 1, 1, 1, {0, 4, 4, 5}, 52, 52, 18, 14, 1, 0, "", 0xa0},                   // 49
    {8, 1, 1, 1, {0, 1, 4, 5}, 52, 52, 19, 12, 2, 0, "", 0xa0},                   // 50
    {12, 1, 1, 1, {0, 1, 2, 5}, 52, 52, 23, 26, 3, 0, "", 0xa0},                  // 51
    {16, 1, 1, 1, {0, 1, 2, 3}, 0, 52, 20, 11, 3, 1, "", 0xa0},                   // 52
    {2, 1, 1, 1, {0, 1, 2, 5}, 8, 55, 7, 4, 3, 0, "R5G6B5", 0x1a},                // 53
    {2, 1, 1, 1, {0, 1, 2, 3}, 8, 55, 0, 6, 3, 1, "RGB5A1", 0x1a},                // 54
    {2, 1, 1, 1, {0, 1, 2, 3}, 8, 55, 13, 5, 3, 1, "RGBA4", 0x1a},                // 55
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 56, 0, 8, 3, 1, "RGB10A2", 0x1a},               // 56
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 57, 0, 26, 3, 1, "RGB10A2", 0x52},              // 57
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 58, 0, 26, 3, 1, "RGB10A2", 0x62},              // 58
    {4, 1, 1, 1, {0, 1, 2, 5}, 47, 48, 22, 26, 3, 0, "RGB9E5", 0x92},             // 59
    {4, 1, 1, 1, {0, 1, 2, 5}, 47, 48, 0, 22, 3, 0, "RG11B10", 0x92},             // 60
    {1, 1, 1, 1, {4, 4, 4, 0}, 8, 61, 1, 26, 0, 1, "", 0x18},                     // 61
    {2, 1, 1, 1, {4, 4, 4, 0}, 61, 62, 9, 26, 0, 1, "", 0x18},                    // 62
    {3, 1, 1, 1, {2, 1, 0, 5}, 3, 64, 8, 26, 3, 0, "", 0x1c},                     // 63
    {4, 1, 1, 1, {2, 1, 0, 3}, 4, 64, 14, 20, 3, 1, "", 0x1c},                    // 64
    {3, 1, 1, 1, {2, 1, 0, 5}, 7, 66, 8, 26, 3, 0, "", 0x18},                     // 65
    {4, 1, 1, 1, {2, 1, 0, 3}, 8, 66, 14, 20, 3, 1, "", 0x18},                    // 66
    {3, 1, 1, 1, {2, 1, 0, 5}, 11, 68, 0, 26, 3, 0, "", 0x28},                    // 67
    {4, 1, 1, 1, {2, 1, 0, 3}, 12, 68, 0, 26, 3, 1, "", 0x28},                    // 68
    {3, 1, 1, 1, {2, 1, 0, 5}, 15, 70, 0, 26, 3, 0, "", 0x50},                    // 69
    {4, 1, 1, 1, {2, 1, 0, 3}, 16, 70, 0, 26, 3, 1, "", 0x50},                    // 70
    {3, 1, 1, 1, {2, 1, 0, 5}, 19, 72, 0, 26, 3, 0, "", 0x60},                    // 71
    {4, 1, 1, 1, {2, 1, 0, 3}, 20, 72, 0, 26, 3, 1, "", 0x60},                    // 72
    {2, 1, 1, 1, {2, 1, 0, 5}, 53, 75, 0, 26, 3, 0, "B5G6R5", 0x1a},              // 73
    {2, 1, 1, 1, {2, 1, 0, 3}, 54, 75, 0, 26, 3, 1, "BGR5A1", 0x1a},              // 74
    {2, 1, 1, 1, {2, 1, 0, 3}, 55, 75, 2, 26, 3, 1, "BGRA4", 0x1a},               // 75
    {4, 1, 1, 1, {2, 1, 0, 3}, 56, 76, 0, 26, 3, 1, "BGR10A2", 0x1a},             // 76
    {4, 1, 1, 1, {2, 1, 0, 3}, 57, 77, 0, 26, 3, 1, "BGR10A2", 0x52},             // 77
    {4, 1, 1, 1, {2, 1, 0, 3}, 0, 78, 0, 26, 3, 1, "BGR10A2XR", 0x1e},            // 78
    {4, 1, 1, 1, {2, 1, 0, 3}, 0, 79, 0, 26, 3, 1, "BGR10A2XR", 0x1a},            // 79
    {4, 1, 1, 1, {3, 0, 1, 2}, 4, 80, 5, 26, 3, 1, "", 0x1c},                     // 80
    {4, 1, 1, 1, {3, 0, 1, 2}, 8, 81, 5, 26, 3, 1, "", 0x18},                     // 81
    {16, 1, 1, 1, {3, 0, 1, 2}, 52, 82, 6, 26, 3, 1, "", 0xa0},                   // 82
    {2, 1, 1, 1, {0, 1, 2, 3}, 0, 0, 0, 26, 1, 0, "D16 UInt", 0x142},             // 83
    {3, 1, 1, 1, {0, 1, 2, 3}, 0, 0, 0, 26, 1, 0, "D24 UInt", 0x142},             // 84
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 0, 0, 26, 2, 0, "D24 UInt S8 UInt", 0x342},     // 85
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 0, 0, 26, 1, 0, "D32 SFloat", 0x182},           // 86
    {8, 1, 1, 1, {0, 1, 2, 3}, 0, 0, 0, 26, 2, 0, "D32 SFloat S8 UInt", 0x382},   // 87
    {1, 1, 1, 1, {0, 1, 2, 3}, 0, 0, 0, 26, 1, 0, "S8 UInt", 0x242},              // 88
    {8, 4, 4, 1, {0, 1, 2, 5}, 4, 93, 10, 26, 3, 0, "DXT1", 0x1d},                // 89
    {8, 4, 4, 1, {0, 1, 2, 5}, 8, 94, 10, 26, 3, 0, "DXT1", 0x19},                // 90
    {16, 4, 4, 1, {0, 1, 2, 3}, 4, 91, 11, 26, 3, 1, "DXT3", 0x1d},               // 91
    {16, 4, 4, 1, {0, 1, 2, 3}, 8, 92, 11, 26, 3, 1, "DXT3", 0x19},               // 92
    {16, 4, 4, 1, {0, 1, 2, 3}, 4, 93, 12, 26, 3, 1, "DXT5", 0x1d},               // 93
    {16, 4, 4, 1, {0, 1, 2, 3}, 8, 94, 12, 26, 3, 1, "DXT5", 0x19},               // 94
    {8, 4, 4, 1, {0, 4, 4, 5}, 5, 0, 26, 26, 1, 0, "BC4", 0x19},                  // 95
    {8, 4, 4, 1, {0, 4, 4, 5}, 10, 0, 0, 26, 1, 0, "BC4", 0x29},                  // 96
    {16, 4, 4, 1, {0, 1, 4, 5}, 6, 0, 27, 26, 2, 0, "BC5", 0x19},                 // 97
    {16, 4, 4, 1, {0, 1, 4, 5}, 10, 0, 0, 26, 2, 0, "BC5", 0x29},                 // 98
    {16, 4, 4, 1, {0, 1, 2, 5}, 48, 0, 24, 26, 3, 0, "BC6H", 0x91},               // 99
    {16, 4, 4, 1, {0, 1, 2, 5}, 48, 0, 0, 26, 3, 0, "BC6H", 0xa1},                // 100
    {16, 4, 4, 1, {0, 1, 2, 3}, 4, 101, 25, 26, 3, 1, "BC7", 0x1d},               // 101
    {16, 4, 4, 1, {0, 1, 2, 3}, 8, 102, 25, 26, 3, 1, "BC7", 0x19},               // 102
    {32, 16, 8, 1, {0, 1, 2, 5}, 4, 107, 30, 26, 3, 0, "PVRTC 2BPP", 0x41d},      // 103
    {32, 16, 8, 1, {0, 1, 2, 5}, 8, 108, 30, 26, 3, 0, "PVRTC 2BPP", 0x419},      // 104
    {32, 8, 8, 1, {0, 1, 2, 5}, 4, 109, 32, 26, 3, 0, "PVRTC 4BPP", 0x41d},       // 105
    {32, 8, 8, 1, {0, 1, 2, 5}, 8, 110, 32, 26, 3, 0, "PVRTC 4BPP", 0x419},       // 106
    {32, 16, 8, 1, {0, 1, 2, 3}, 4, 107, 31, 26, 3, 1, "PVRTC 2BPP", 0x41d},      // 107
    {32, 16, 8, 1, {0, 1, 2, 3}, 8, 108, 31, 26, 3, 1, "PVRTC 2BPP", 0x419},      // 108
    {32, 8, 8, 1, {0, 1, 2, 3}, 4, 109, 33, 26, 3, 1, "PVRTC 4BPP", 0x41d},       // 109
    {32, 8, 8, 1, {0, 1, 2, 3}, 8, 110, 33, 26, 3, 1, "PVRTC 4BPP", 0x419},       // 110
    {8, 4, 4, 1, {0, 1, 2, 5}, 8, 112, 35, 26, 3, 0, "ATC", 0x19},                // 111
    {16, 4, 4, 1, {0, 1, 2, 3}, 8, 112, 36, 26, 3, 1, "ATC", 0x19},               // 112
    {8, 4, 4, 1, {0, 1, 2, 5}, 8, 119, 34, 26, 3, 0, "ETC", 0x419},               // 113
    {8, 4, 4, 1, {0, 1, 2, 5}, 4, 118, 45, 26, 3, 0, "ETC2", 0x41d},              // 114
    {8, 4, 4, 1, {0, 1, 2, 5}, 8, 119, 45, 26, 3, 0, "ETC2", 0x419},              // 115
    {8, 4, 4, 1, {0, 1, 2, 3}, 4, 118, 46, 26, 3, 1, "ETC2 punchthrough", 0x41d}, // 116
    {8, 4, 4, 1, {0, 1, 2, 3}, 8, 119, 46, 26, 3, 1, "ETC2 punchthrough", 0x419}, // 117
    {16, 4, 4, 1, {0, 1, 2, 3}, 4, 118, 47, 26, 3, 1, "ETC2", 0x41d},             // 118
    {16, 4, 4, 1, {0, 1, 2, 3}, 8, 119, 47, 26, 3, 1, "ETC2", 0x419},             // 119
    {8, 4, 4, 1, {0, 4, 4, 5}, 5, 0, 41, 26, 1, 0, "EAC", 0x419},                 // 120
    {8, 4, 4, 1, {0, 4, 4, 5}, 10, 0, 42, 26, 1, 0, "EAC", 0x429},                // 121
    {16, 4, 4, 1, {0, 1, 4, 5}, 6, 0, 43, 26, 2, 0, "EAC", 0x419},                // 122
    {16, 4, 4, 1, {0, 1, 4, 5}, 10, 0, 44, 26, 2, 0, "EAC", 0x429},               // 123
    {16, 4, 4, 1, {0, 1, 2, 3}, 4, 124, 48, 26, 3, 1, "ASTC4X4", 0x1d},           // 124
    {16, 4, 4, 1, {0, 1, 2, 3}, 8, 125, 48, 26, 3, 1, "ASTC4X4", 0x19},           // 125
    {16, 5, 5, 1, {0, 1, 2, 3}, 4, 126, 49, 26, 3, 1, "ASTC5X5", 0x1d},           // 126
    {16, 5, 5, 1, {0, 1, 2, 3}, 8, 127, 49, 26, 3, 1, "ASTC5X5", 0x19},           // 127
    {16, 6, 6, 1, {0, 1, 2, 3}, 4, 128, 50, 26, 3, 1, "ASTC6X6", 0x1d},           // 128
    {16, 6, 6, 1, {0, 1, 2, 3}, 8, 129, 50, 26, 3, 1, "ASTC6X6", 0x19},           // 129
    {16, 8, 8, 1, {0, 1, 2, 3}, 4, 130, 51, 26, 3, 1, "ASTC8X8", 0x1d},           // 130
    {16, 8, 8, 1, {0, 1, 2, 3}, 8, 131, 51, 26, 3, 1, "ASTC8X8", 0x19},           // 131
    {16, 10, 10, 1, {0, 1, 2, 3}, 4, 132, 52, 26, 3, 1, "ASTC10X10", 0x1d},       // 132
    {16, 10, 10, 1, {0, 1, 2, 3}, 8, 133, 52, 26, 3, 1, "ASTC10X10", 0x19},       // 133
    {16, 12, 12, 1, {0, 1, 2, 3}, 4, 134, 53, 26, 3, 1, "ASTC12X12", 0x1d},       // 134
    {16, 12, 12, 1, {0, 1, 2, 3}, 8, 135, 53, 26, 3, 1, "ASTC12X12", 0x19},       // 135
    {2, 2, 2, 2, {4, 4, 4, 5}, 0, 0, 21, 26, 0, 0, "YUV", 0x0},                   // 136
    {2, 1, 1, 1, {0, 1, 2, 3}, 55, 137, 13, 7, 3, 1, "RGBA4", 0x1a},              // 137
    {2, 1, 1, 1, {0, 1, 2, 3}, 55, 138, 13, 9, 3, 1, "RGBA4", 0x1a},              // 138
    {2, 1, 1, 1, {0, 1, 2, 3}, 55, 0, 13, 1, 3, 1, "RGBA4", 0x11a},               // 139
    {2, 1, 1, 1, {0, 1, 2, 3}, 55, 0, 13, 3, 3, 1, "RGBA4", 0x11a},               // 140
    {2, 2, 2, 2, {4, 4, 4, 5}, 0, 0, 0, 21, 0, 0, "Video", 0x0},                  // 141
};

bool HasFlags(GraphicsFormat format, std::uint32_t flags)
{
    return (GetGraphicsFormatDesc(format).flags & flags) == flags;
}

int BytesPerComponent(GraphicsFormat format)
{
    const int components = GetComponentCount(format);
    return components > 0 ? GetBlockSize(format) / components : 0;
}

bool InRange(GraphicsFormat format, GraphicsFormat first, GraphicsFormat last)
{
    return format >= first && format <= last;
}

const char* SuffixOf(GraphicsFormat format)
{
    if (HasFlags(format, kGraphicsFormatStencil) || HasFlags(format, kGraphicsFormatDepth))
        return "";
    if (IsSRGBFormat(format))
        return " sRGB";
    const bool isUnsigned = IsUnsignedFormat(format);
    const bool isSigned = IsSignedFormat(format);
    if (IsIEEE754Format(format) && (isUnsigned || isSigned))
        return isUnsigned ? " UFloat" : " SFloat";
    if (IsNormalizedFormat(format) && (isUnsigned || isSigned))
        return isUnsigned ? " UNorm" : " SNorm";
    if (IsUnnormalizedFormat(format) && (isUnsigned || isSigned))
        return isUnsigned ? " UInt" : " SInt";
    return "";
}

constexpr SampleCountInfo kSampleCounts[] = {{3, 1}, {4, 2}, {5, 4}, {6, 8}};
} // namespace

namespace
{
// Crunched, HDR ASTC and the late ETC and EAC texture formats share the graphics formats of the
// block formats they decode to.
constexpr GraphicsFormatPair kTextureFormatPairs[kTextureFormatPairCount] = {
    {0, 0}, {61, 0}, {75, 0}, {7, 3}, {8, 4}, {81, 80}, {82, 0}, {53, 0}, // 0-7
    {65, 63}, {62, 0}, {90, 89}, {92, 91}, {94, 93}, {55, 0}, {66, 64}, {45, 0}, // 8-15
    {46, 0}, {48, 0}, {49, 0}, {50, 0}, {52, 0}, {136, 0}, {59, 0}, {51, 0}, // 16-23
    {99, 0}, {102, 101}, {95, 0}, {97, 0}, {90, 89}, {94, 93}, {104, 103}, {108, 107}, // 24-31
    {106, 105}, {110, 109}, {113, 114}, {111, 0}, {112, 0}, {0, 0}, {0, 0}, {0, 0}, // 32-39
    {0, 0}, {120, 0}, {121, 0}, {122, 0}, {123, 0}, {115, 114}, {117, 116}, {119, 118}, // 40-47
    {125, 124}, {127, 126}, {129, 128}, {131, 130}, {133, 132}, {135, 134}, {125, 124}, {127, 126}, // 48-55
    {129, 128}, {131, 130}, {133, 132}, {135, 134}, {113, 0}, {119, 0}, {6, 2}, {5, 1}, // 56-63
};
// Depth (1) and shadow maps (3) stand for the automatic depth formats, the defaults (7, 9) for the
// default targets.
constexpr GraphicsFormatPair kRenderTextureFormatPairs[kRenderTextureFormatPairCount] = {
    {8, 4}, {139, 0}, {48, 0}, {140, 0}, {53, 0}, {55, 0}, {54, 0}, {137, 0}, {56, 0}, // 0-8
    {138, 0}, {24, 0}, {52, 0}, {50, 0}, {46, 0}, {49, 0}, {45, 0}, {5, 0}, {44, 0}, // 9-17
    {42, 0}, {41, 0}, {66, 64}, {141, 0}, {60, 0}, {22, 0}, {32, 0}, {6, 0}, // 18-25
};
} // namespace

GraphicsFormatPair GetTextureFormatGraphicsFormats(std::int32_t textureFormat)
{
    return textureFormat >= 0 && textureFormat < kTextureFormatPairCount ? kTextureFormatPairs[textureFormat]
                                                                           : GraphicsFormatPair{0, 0};
}

GraphicsFormatPair GetRenderTextureFormatGraphicsFormats(std::int32_t renderTextureFormat)
{
    return renderTextureFormat >= 0 && renderTextureFormat < kRenderTextureFormatPairCount
               ? kRenderTextureFormatPairs[renderTextureFormat]
               : GraphicsFormatPair{0, 0};
}

const GraphicsFormatDesc& GetGraphicsFormatDesc(GraphicsFormat format)
{
    return kGraphicsFormatDescs[format >= 0 && format < kGraphicsFormatCount ? format : 0];
}

int GetColorComponentCount(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).colorComponents;
}

int GetAlphaComponentCount(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).alphaComponents;
}

int GetComponentCount(GraphicsFormat format)
{
    return GetColorComponentCount(format) + GetAlphaComponentCount(format);
}

int GetBlockSize(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).blockSize;
}

GraphicsFormat GetAlphaVariant(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).alphaVariant;
}

bool HasTextureFormat(GraphicsFormat format)
{
    return GetEquivalentTextureFormat(format) != 0;
}

std::int32_t GetEquivalentTextureFormat(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).textureFormat;
}

bool HasRenderTextureFormat(GraphicsFormat format)
{
    return GetEquivalentRenderTextureFormat(format) != kNoRenderTextureFormat;
}

std::int32_t GetEquivalentRenderTextureFormat(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).renderTextureFormat;
}

bool IsCompressedFormat(GraphicsFormat format)
{
    return HasFlags(format, kGraphicsFormatCompressed);
}

bool IsPackedFormat(GraphicsFormat format)
{
    return HasFlags(format, kGraphicsFormatPacked);
}

bool IsSRGBFormat(GraphicsFormat format)
{
    return HasFlags(format, kGraphicsFormatSRGB);
}

bool IsNormalizedFormat(GraphicsFormat format)
{
    return HasFlags(format, kGraphicsFormatNormalized);
}

bool IsUNormFormat(GraphicsFormat format)
{
    return HasFlags(format, kGraphicsFormatNormalized | kGraphicsFormatUnsigned);
}

bool IsUnsignedFormat(GraphicsFormat format)
{
    return HasFlags(format, kGraphicsFormatUnsigned);
}

bool IsSignedFormat(GraphicsFormat format)
{
    return HasFlags(format, kGraphicsFormatSigned);
}

bool IsUnnormalizedFormat(GraphicsFormat format)
{
    return !IsNormalizedFormat(format) || HasFlags(format, kGraphicsFormatInteger);
}

bool IsIEEE754Format(GraphicsFormat format)
{
    return HasFlags(format, kGraphicsFormatIEEE754);
}

bool IsFloat32Format(GraphicsFormat format)
{
    return IsIEEE754Format(format) && BytesPerComponent(format) == 4;
}

bool IsHalfFormat(GraphicsFormat format)
{
    return IsIEEE754Format(format) && BytesPerComponent(format) == 2;
}

bool IsDepthFormat(GraphicsFormat format)
{
    return HasFlags(format, kGraphicsFormatDepth);
}

bool IsStencilFormat(GraphicsFormat format)
{
    return HasFlags(format, kGraphicsFormatStencil);
}

bool IsAlphaOnlyFormat(GraphicsFormat format)
{
    return GetAlphaComponentCount(format) == 1 && GetColorComponentCount(format) == 0;
}

bool HasAlphaChannel(GraphicsFormat format)
{
    return GetAlphaComponentCount(format) != 0;
}

bool HasSwizzle(GraphicsFormat format)
{
    const std::int32_t* swizzle = GetGraphicsFormatDesc(format).swizzle;
    for (int channel = 0; channel < 3; ++channel)
        if (swizzle[channel] != channel && swizzle[channel] != kSwizzleZero)
            return true;
    return swizzle[3] != 3 && swizzle[3] != kSwizzleOne;
}

bool IsPVRTCFormat(GraphicsFormat format)
{
    return InRange(format, 103, 110);
}

bool IsETCFormat(GraphicsFormat format)
{
    return InRange(format, 113, 119);
}

bool IsEACFormat(GraphicsFormat format)
{
    return InRange(format, 120, 123);
}

int GetMinimumSize(GraphicsFormat format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    if ((desc.flags & kGraphicsFormatBlockMinimumSize) == 0)
        return 1;
    return std::max({desc.blockWidth, desc.blockHeight, desc.blockDepth});
}

std::uint64_t GetRowSize(int width, GraphicsFormat format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    if (width <= 0 || desc.blockWidth == 0)
        return 0;
    return static_cast<std::uint64_t>(width) * desc.blockSize / desc.blockWidth;
}

std::uint64_t ComputeImageSize(int width, int height, GraphicsFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    if (!IsCompressedFormat(format))
        return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * desc.blockSize;
    const int minimum = GetMinimumSize(format);
    const std::uint64_t w = static_cast<std::uint64_t>(std::max(width, minimum));
    const std::uint64_t h = static_cast<std::uint64_t>(std::max(height, minimum));
    // Whole blocks, also for PVRTC, ETC and EAC: a level short of its last block row would make
    // decoders and the device read past the data.
    return (w + desc.blockWidth - 1) / desc.blockWidth * ((h + desc.blockHeight - 1) / desc.blockHeight) *
           desc.blockSize;
}

std::uint64_t ComputeVolumeSize(int width, int height, int depth, GraphicsFormat format)
{
    return depth > 0 ? static_cast<std::uint64_t>(depth) * ComputeImageSize(width, height, format) : 0;
}

std::uint64_t ComputeMipChainSize(int width, int height, int depth, GraphicsFormat format, int mipCount,
                                  int arraySize, bool isCube)
{
    if (GetColorComponentCount(format) == 3 && GetAlphaComponentCount(format) == 0 &&
        GetBlockSize(format) == 3)
        format = kFormatRGBA8UNorm;
    const int levels = std::min(mipCount, CalculateMipMapCount3D(width, height, depth));
    const std::uint64_t images = static_cast<std::uint64_t>(std::max(arraySize, 0)) * (isCube ? 6u : 1u);
    std::uint64_t total = 0;
    for (int level = 0; level < levels; ++level)
    {
        total +=
            ComputeImageSize(width, height, format) * images * static_cast<std::uint64_t>(std::max(depth, 0));
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        depth = std::max(1, depth / 2);
    }
    return total;
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    int largest = std::max({width, height, depth});
    int count = 1;
    for (; largest > 1; largest >>= 1)
        ++count;
    return count;
}

core::string GetGraphicsFormatName(GraphicsFormat format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    if (format <= kFormatNone || format >= kGraphicsFormatCount)
        return core::string("None");
    if (format == kFormatYUV || format == kFormatVideo)
        return core::string("YUV");
    core::string name;
    if (IsPackedFormat(format))
        name = desc.storedName;
    else if (IsAlphaOnlyFormat(format))
        name = "Alpha";
    else
        for (std::int32_t source : desc.swizzle)
            if (source >= 0 && source <= 3)
                name += "RGBA"[source];
    if (IsCompressedFormat(format))
    {
        name += " Compressed ";
        name += desc.storedName;
    }
    else if (!IsPackedFormat(format) && GetComponentCount(format) > 0)
        name += IntToString(desc.blockSize * 8 / GetComponentCount(format));
    name += SuffixOf(format);
    return name;
}

SampleCountInfo GetSampleCountInfo(int index)
{
    return kSampleCounts[index >= 0 && index < 4 ? index : 0];
}

int SampleCountToIndex(int samples)
{
    switch (samples)
    {
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return 0;
    }
}

int ClampSampleCount(int samples, std::uint32_t supportBits, std::uint32_t mask)
{
    if (samples < 1)
        samples = 1;
    while ((samples & (samples - 1)) != 0)
        samples &= samples - 1;
    const std::uint32_t usable = supportBits & mask;
    int largest = 1;
    for (const SampleCountInfo& info : kSampleCounts)
        if ((usable & (1u << info.supportBit)) != 0)
            largest = info.sampleCount;
    return std::min(samples, largest);
}

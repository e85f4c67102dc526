#pragma once
// The partition and anchor tables and interpolation weights that BC6H and BC7 share: which subset
// each pixel of a block belongs to for every partition of two and three subsets, and where each
// subset's anchor pixel (the one whose index is stored one bit shorter) lies. Constant; any thread.

// subsets 1 to 3, partition 0 to 63 (0 for one subset), pixel 0 to 15.
int GetPartitionSubset(int subsets, int partition, int pixel);
// Whether the pixel is the anchor of its subset: pixel 0 for subset 0, the tables' pixel otherwise.
bool IsAnchorIndex(int subsets, int partition, int subset, int pixel);
// Weights of 2-, 3- and 4-bit indices, out of 64.
int GetInterpolationWeight(int indexBits, int index);
// Sets all 16 pixels of a decoded block to one colour (what invalid blocks decode to).
void FillDecodedBlock(float out[16][4], float r, float g, float b, float a);

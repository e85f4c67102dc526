#pragma once
// The options word every transfer visitor carries (TransferFlags) and the per-field meta flags that
// Transfer bodies pass with each named field and that type trees store. Only the bits named here
// have a fixed meaning; any other bit is carried along unchanged for the bodies and starters that
// give it one.

#include <cstdint>

using TransferFlags = std::uint32_t;
using TransferMetaFlags = std::uint32_t;

enum : TransferFlags
{
    kNoTransferFlags = 0,
    // Object references travel as file references (file ID and path ID) instead of instance IDs.
    kTransferReadWriteFromSerializedFile = 0x1,
    // The type-tree builder numbers no node whose meta flags hold kMetaFlagNoIndexWhenRequested.
    kTransferSkipIndexOfUnindexedFields = 0x20,
    // An object cloned through memory: script objects run no serialization callbacks for it (set
    // on a clone's read and remap, not on its write).
    kTransferSkipSerializationCallbacks = 0x80,
    // The data was stored big-endian; the reading visitors swap every scalar.
    kTransferSwapEndianess = 0x200,
    // A tree built only to compare it with a stored one.
    kTransferBuildTreeForComparison = 0x2000,
    // An object copy through memory: bodies leave out what must not travel with a copy.
    kTransferCopyThroughMemory = 0x4000,
    // References resolve through the persistent manager's locked lookup of the loading thread.
    kTransferLoadingThread = 0x800000,
};

enum : TransferMetaFlags
{
    kNoMetaFlags = 0,
    // Carried by the "Array" node of every string.
    kMetaFlagStringArray = 0x1,
    // With kTransferSkipIndexOfUnindexedFields the node (and every node below it) gets index -1.
    kMetaFlagNoIndexWhenRequested = 0x1000,
    // The stream is aligned to 4 bytes after this field's data.
    kMetaFlagAlignBytes = 0x4000,
    // This node or a node below it has kMetaFlagAlignBytes; computed by the builder only.
    kMetaFlagAnyChildAligns = 0x8000,
};

#pragma once
// Test helpers for the safe reader: the stored form (type tree and bytes, in either byte order) of
// a value whose type has a Transfer body, and one-call safe reads of such a stored form into a
// value of another layout.

#include <cstdint>

#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"
#include "Runtime/Serialize/TypeTree.h"

struct StoredForm
{
    TypeTree tree;
    TestBytes bytes;
};

template <typename T>
void MakeStoredForm(T& value, StoredForm& out, bool bigEndian = false)
{
    out.tree = TypeTree(kMemTypeTree);
    BuildTypeTree(value, out.tree);
    out.bytes = bigEndian ? WriteToBytes<SwappedStreamWriteTransfer>(value)
                          : WriteToBytes<StreamWriteTransfer>(value);
}

struct SafeReadOutcome
{
    bool begun;
    bool failed;
    bool outOfBounds;
};

// Reads value from the stored form with the root field "Base" typed as value's type. The bytes are
// followed by others, as objects in a file are, so reads past the object are caught by its range.
template <typename T>
SafeReadOutcome SafeReadFromStoredForm(T& value, const TypeTree& tree, const TestBytes& bytes,
                                       TransferFlags flags = kNoTransferFlags, std::uint64_t blockSize = 16)
{
    TestBytes data = bytes;
    data.resize(bytes.size() + 8, 0xEE);
    TestCacheSource source(data, blockSize);
    SafeReadTransfer reader;
    SafeReadOutcome outcome;
    outcome.begun = reader.BeginObject(tree.Root(), 0, bytes.size(), flags, kMemTempAlloc);
    reader.Bind(source.Cacher());
    if (reader.BeginField("Base", SerializeTraits<T>::GetTypeString(), nullptr, true) !=
        SafeReadTransfer::kFieldAbsent)
    {
        SerializeTraits<T>::Transfer(value, reader);
        reader.EndField();
    }
    outcome.failed = reader.HasFailed();
    outcome.outOfBounds = reader.IsOutOfBounds();
    reader.EndRead();
    return outcome;
}

#pragma once
// The serialization entry points of an object class. Every visitor reaches an object through one
// virtual entry point of Object (BaseObject.h); a class with stored fields routes all of them to
// its one field routine, `template <class TransferFunction> void Transfer(TransferFunction&)`,
// which starts with Super::Transfer(transfer).
//
//   class Light : public Behaviour
//   {
//       MOXEL_DECLARE_OBJECT_CLASS(Light, Behaviour)
//       ...
//       MOXEL_DECLARE_OBJECT_SERIALIZE();   // the six entry points and Transfer, public
//   };
//
//   // Light.cpp, with the visitors' headers and Transfer's body in sight:
//   MOXEL_IMPLEMENT_OBJECT_SERIALIZE(Light)
//
// The implement macro also instantiates Transfer for every visitor, so Transfer's body may live in
// the source file and classes derived in other libraries still reach it through Super::Transfer.
// Where one visitor needs other steps than the rest, Transfer tells them apart at compile time
// (`if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)`); a class whose stored form
// differs for most visitors writes one routine per visitor and implements with
// MOXEL_IMPLEMENT_OBJECT_SERIALIZE_BY_VISITOR.

#include <type_traits>

class StreamWriteTransfer;
class StreamReadTransfer;
class PPtrRemapTransfer;
class TypeTreeBuilder;
class SwappedStreamReadTransfer;
class SafeReadTransfer;

#define MOXEL_DECLARE_OBJECT_SERIALIZE()                                                                     \
    void VirtualTransferStreamWrite(StreamWriteTransfer& transfer) override;                                 \
    void VirtualTransferStreamRead(StreamReadTransfer& transfer) override;                                   \
    void VirtualTransferRemap(PPtrRemapTransfer& transfer) override;                                         \
    void VirtualTransferTypeTree(TypeTreeBuilder& transfer) override;                                        \
    void VirtualTransferSwappedRead(SwappedStreamReadTransfer& transfer) override;                           \
    void VirtualTransferSafeRead(SafeReadTransfer& transfer) override;                                       \
    template <class TransferFunction>                                                                        \
    void Transfer(TransferFunction& transfer)

#define MOXEL_IMPLEMENT_OBJECT_SERIALIZE(ClassName)                                                          \
    template void ClassName::Transfer<StreamWriteTransfer>(StreamWriteTransfer&);                            \
    template void ClassName::Transfer<StreamReadTransfer>(StreamReadTransfer&);                              \
    template void ClassName::Transfer<PPtrRemapTransfer>(PPtrRemapTransfer&);                                \
    template void ClassName::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);                                    \
    template void ClassName::Transfer<SwappedStreamReadTransfer>(SwappedStreamReadTransfer&);                \
    template void ClassName::Transfer<SafeReadTransfer>(SafeReadTransfer&);                                  \
    void ClassName::VirtualTransferStreamWrite(StreamWriteTransfer& transfer)                                \
    {                                                                                                        \
        Transfer(transfer);                                                                                  \
    }                                                                                                        \
    void ClassName::VirtualTransferStreamRead(StreamReadTransfer& transfer)                                  \
    {                                                                                                        \
        Transfer(transfer);                                                                                  \
    }                                                                                                        \
    void ClassName::VirtualTransferRemap(PPtrRemapTransfer& transfer)                                        \
    {                                                                                                        \
        Transfer(transfer);                                                                                  \
    }                                                                                                        \
    void ClassName::VirtualTransferTypeTree(TypeTreeBuilder& transfer)                                       \
    {                                                                                                        \
        Transfer(transfer);                                                                                  \
    }                                                                                                        \
    void ClassName::VirtualTransferSwappedRead(SwappedStreamReadTransfer& transfer)                          \
    {                                                                                                        \
        Transfer(transfer);                                                                                  \
    }                                                                                                        \
    void ClassName::VirtualTransferSafeRead(SafeReadTransfer& transfer)                                      \
    {                                                                                                        \
        Transfer(transfer);                                                                                  \
    }

// Transfer for a class with one routine per visitor: TransferStreamWrite, TransferStreamReadAny
// (a template over both stream readers, either byte order), TransferRemap, TransferTypeTree and
// TransferSafeRead; then everything MOXEL_IMPLEMENT_OBJECT_SERIALIZE does.
#define MOXEL_IMPLEMENT_OBJECT_SERIALIZE_BY_VISITOR(ClassName)                                               \
    template <class TransferFunction>                                                                        \
    void ClassName::Transfer(TransferFunction& transfer)                                                     \
    {                                                                                                        \
        if constexpr (std::is_same_v<TransferFunction, StreamWriteTransfer>)                                 \
            TransferStreamWrite(transfer);                                                                   \
        else if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)                              \
            TransferRemap(transfer);                                                                         \
        else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)                                \
            TransferTypeTree(transfer);                                                                      \
        else if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)                               \
            TransferSafeRead(transfer);                                                                      \
        else                                                                                                 \
            TransferStreamReadAny(transfer);                                                                 \
    }                                                                                                        \
    MOXEL_IMPLEMENT_OBJECT_SERIALIZE(ClassName)

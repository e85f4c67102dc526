#include "Runtime/GfxDevice/vulkan/VKPushConstants.h"

#include <map>
#include <set>
#include <vector>

namespace
{
enum : std::uint32_t
{
    kOpName = 5,
    kOpMemberName = 6,
    kOpTypeInt = 21,
    kOpTypeFloat = 22,
    kOpTypeVector = 23,
    kOpTypeMatrix = 24,
    kOpTypeArray = 28,
    kOpTypeStruct = 30,
    kOpTypePointer = 32,
    kOpConstant = 43,
    kOpFunction = 54,
    kOpFunctionCall = 57,
    kOpVariable = 59,
    kOpLoad = 61,
    kOpStore = 62,
    kOpCopyMemory = 63,
    kOpCopyMemorySized = 64,
    kOpAccessChain = 65,
    kOpInBoundsAccessChain = 66,
    kOpPtrAccessChain = 67,
    kOpArrayLength = 68,
    kOpDecorate = 71,
    kOpMemberDecorate = 72,
    kOpCopyObject = 83,
    kOpSelect = 169,
    kOpPhi = 245,
    kDecorationBinding = 33,
    kDecorationDescriptorSet = 34,
    kDecorationOffset = 35,
    kStorageUniform = 2,
    kStoragePushConstant = 9,
    kHeaderWords = 5,
    // Structs with more members than this are not from any shader the engine compiles.
    kMaxMembers = 4096,
};

constexpr std::uint64_t kUnknownSize = ~std::uint64_t(0);

struct IdInfo
{
    std::vector<std::uint32_t> memberOffsets;
    std::uint32_t descriptorSet = 0xFF;
    std::uint32_t binding = 0xFFFF;
    std::size_t setDecoration = 0; // word index of the decoration, 0 for none
    std::size_t bindingDecoration = 0;
    std::uint64_t size = 0; // the value for a constant
    std::size_t pointerInstruction = 0;
    std::uint32_t storageClass = 0;
    std::uint32_t pointee = 0;
    std::uint32_t pushConstantTwin = 0;
};

std::uint32_t WordCount(std::uint32_t word)
{
    return word >> 16;
}

std::uint32_t Opcode(std::uint32_t word)
{
    return word & 0xFFFF;
}

std::uint64_t RoundTo16(std::uint64_t size)
{
    return (size + 15) & ~std::uint64_t(15);
}

// Multiplication that saturates to an unknown size.
std::uint64_t Times(std::uint64_t a, std::uint64_t b)
{
    if (a == kUnknownSize || b == kUnknownSize || (a != 0 && b > kUnknownSize / a))
        return kUnknownSize;
    return a * b;
}

// Whether every instruction fits inside the words (the stream then ends at the last one).
bool IsWellFormed(const std::uint32_t* words, std::size_t count)
{
    std::size_t at = kHeaderWords;
    while (at < count)
    {
        const std::uint32_t length = WordCount(words[at]);
        if (length == 0 || length > count - at)
            return false;
        at += length;
    }
    return true;
}

class Converter
{
public:
    explicit Converter(std::vector<std::uint32_t>& words) : m_Words(words) {}

    std::int32_t Run(std::uint32_t sizeLimit, std::uint32_t* blockSize);

private:
    void Retype(std::size_t at);
    void RemoveInstruction(std::size_t at, std::size_t& position);

    std::vector<std::uint32_t>& m_Words;
    std::map<std::uint32_t, IdInfo> m_Ids;
    std::map<std::uint32_t, int> m_VariablesOfPointerType;
    bool m_HasPushConstants = false;
    std::set<std::uint32_t> m_PushPointers; // the converted variable and the chains from it
    std::vector<std::uint32_t> m_NewInstructions;
};

void Converter::RemoveInstruction(std::size_t at, std::size_t& position)
{
    const std::uint32_t length = WordCount(m_Words[at]);
    m_Words.erase(m_Words.begin() + static_cast<std::ptrdiff_t>(at),
                  m_Words.begin() + static_cast<std::ptrdiff_t>(at + length));
    if (at < position)
        position -= length;
}

void Converter::Retype(std::size_t at)
{
    const std::uint32_t resultType = m_Words[at + 1];
    m_PushPointers.insert(m_Words[at + 2]);
    IdInfo& type = m_Ids[resultType];
    if (type.storageClass == kStoragePushConstant)
        return;
    if (type.pushConstantTwin == 0)
    {
        type.pushConstantTwin = m_Words[3]++;
        m_NewInstructions.insert(m_NewInstructions.end(),
                                 {(4u << 16) | kOpTypePointer, type.pushConstantTwin, kStoragePushConstant,
                                  type.pointee});
        IdInfo& twin = m_Ids[type.pushConstantTwin];
        twin.storageClass = kStoragePushConstant;
        twin.pointee = type.pointee;
    }
    m_Words[at + 1] = type.pushConstantTwin;
}

std::int32_t Converter::Run(std::uint32_t sizeLimit, std::uint32_t* blockSize)
{
    const std::size_t count = m_Words.size();
    if (count <= kHeaderWords || !IsWellFormed(m_Words.data(), count))
        return -1;
    // What the conversion must not break: pointer types shared by variables, and push constants
    // already there (a stage may have one block of them).
    for (std::size_t at = kHeaderWords; at < count; at += WordCount(m_Words[at]))
    {
        if (Opcode(m_Words[at]) == kOpVariable && WordCount(m_Words[at]) >= 4)
        {
            ++m_VariablesOfPointerType[m_Words[at + 1]];
            if (m_Words[at + 3] == kStoragePushConstant)
                m_HasPushConstants = true;
        }
    }

    std::int32_t result = -1;
    std::uint32_t convertedVariable = 0;
    std::size_t firstFunction = 0;
    for (std::size_t at = kHeaderWords; at < m_Words.size();)
    {
        const std::uint32_t length = WordCount(m_Words[at]);
        const std::uint32_t op = Opcode(m_Words[at]);
        const std::uint32_t* q = &m_Words[at];
        std::size_t next = at + length;
        switch (op)
        {
        case kOpTypeInt:
        case kOpTypeFloat:
            if (length >= 3)
                m_Ids[q[1]].size = q[2] / 8;
            break;
        case kOpTypeVector:
        case kOpTypeMatrix:
            if (length >= 4)
                m_Ids[q[1]].size = Times(q[3] == 3 ? 4 : q[3], m_Ids[q[2]].size);
            break;
        case kOpTypeArray:
            if (length >= 4)
                m_Ids[q[1]].size = Times(RoundTo16(m_Ids[q[2]].size), m_Ids[q[3]].size);
            break;
        case kOpTypeStruct:
            if (length >= 3)
            {
                IdInfo& info = m_Ids[q[1]];
                const std::uint64_t last = m_Ids[q[length - 1]].size;
                // Without member offsets the layout is unknown.
                info.size = info.memberOffsets.empty() || last == kUnknownSize
                                ? kUnknownSize
                                : info.memberOffsets.back() + last;
            }
            break;
        case kOpTypePointer:
            if (length >= 4)
            {
                IdInfo& info = m_Ids[q[1]];
                info.pointerInstruction = at;
                info.storageClass = q[2];
                info.pointee = q[3];
            }
            break;
        case kOpConstant:
            if (length >= 4)
                m_Ids[q[2]].size = q[3];
            break;
        case kOpDecorate:
            if (length >= 4 && q[2] == kDecorationBinding)
            {
                m_Ids[q[1]].binding = q[3];
                m_Ids[q[1]].bindingDecoration = at;
            }
            else if (length >= 4 && q[2] == kDecorationDescriptorSet)
            {
                m_Ids[q[1]].descriptorSet = q[3];
                m_Ids[q[1]].setDecoration = at;
            }
            break;
        case kOpMemberDecorate:
            if (length >= 5 && q[3] == kDecorationOffset && q[2] < kMaxMembers)
            {
                std::vector<std::uint32_t>& offsets = m_Ids[q[1]].memberOffsets;
                if (offsets.size() < q[2] + 1)
                    offsets.resize(q[2] + 1, 0);
                offsets[q[2]] = q[4];
            }
            break;
        case kOpFunction:
            if (convertedVariable == 0)
                return -1;
            if (firstFunction == 0)
                firstFunction = at;
            break;
        case kOpVariable:
        {
            if (convertedVariable != 0 || length < 4 || q[3] != kStorageUniform)
                break;
            const std::uint32_t variable = q[2];
            const IdInfo& pointer = m_Ids[q[1]];
            if (pointer.pointerInstruction == 0 || m_VariablesOfPointerType[q[1]] != 1 || m_HasPushConstants)
                break;
            const std::uint64_t size = m_Ids[pointer.pointee].size;
            const IdInfo& decorations = m_Ids[variable];
            if (size == 0 || size == kUnknownSize || RoundTo16(size) > sizeLimit || decorations.setDecoration == 0 ||
                decorations.bindingDecoration == 0)
                break;
            m_Words[at + 3] = kStoragePushConstant;
            m_Words[pointer.pointerInstruction + 2] = kStoragePushConstant;
            m_Ids[q[1]].storageClass = kStoragePushConstant;
            const std::uint32_t set = decorations.descriptorSet;
            const std::uint32_t binding = decorations.binding;
            std::size_t first = decorations.setDecoration;
            std::size_t second = decorations.bindingDecoration;
            if (first < second)
                std::swap(first, second);
            std::size_t position = at;
            RemoveInstruction(first, position);
            RemoveInstruction(second, position);
            next = position + length;
            convertedVariable = variable;
            m_PushPointers.insert(variable);
            result = static_cast<std::int32_t>(0x38000000u | ((set & 0x7Fu) << 16) | (binding & 0xFFFFu));
            if (blockSize != nullptr)
                *blockSize = static_cast<std::uint32_t>(RoundTo16(size));
            break;
        }
        case kOpAccessChain:
        case kOpInBoundsAccessChain:
            if (convertedVariable != 0 && length >= 4 && m_PushPointers.count(q[3]) != 0)
                Retype(at);
            break;
        case kOpLoad:
        case kOpName:
        case kOpMemberName:
            break;
        case kOpStore:
        case kOpCopyMemory:
        case kOpCopyMemorySized:
        case kOpPtrAccessChain:
        case kOpArrayLength:
        case kOpFunctionCall:
        case kOpCopyObject:
        case kOpSelect:
        case kOpPhi:
            // A use that would keep the block's old pointer type: give up.
            for (std::uint32_t w = 1; w < length; ++w)
                if (m_PushPointers.count(q[w]) != 0)
                    return -2;
            break;
        default:
            break;
        }
        at = next;
    }
    if (result != -1 && !m_NewInstructions.empty() && firstFunction != 0)
        m_Words.insert(m_Words.begin() + static_cast<std::ptrdiff_t>(firstFunction), m_NewInstructions.begin(),
                       m_NewInstructions.end());
    return result;
}
} // namespace

std::int32_t ConvertUniformBlockToPushConstants(dynamic_array<std::uint32_t>& words, std::uint32_t sizeLimit,
                                                std::uint32_t* blockSize)
{
    if (blockSize != nullptr)
        *blockSize = 0;
    // Rewritten on a copy, so that a rewrite given up half way leaves the module as it was.
    std::vector<std::uint32_t> copy(words.begin(), words.end());
    std::uint32_t size = 0;
    Converter converter(copy);
    const std::int32_t result = converter.Run(sizeLimit, &size);
    if (result < 0)
        return -1;
    words.assign(copy.data(), copy.data() + copy.size());
    if (blockSize != nullptr)
        *blockSize = size;
    return result;
}

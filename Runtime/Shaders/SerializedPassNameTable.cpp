// The pass's name table: stored sub-programs name their parameters and keywords by index into it.

#include <unordered_map>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/SerializedPass.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/Word.h"

namespace
{
typedef std::unordered_map<std::int32_t, core::string> IndexToName;

// The name lists of a sub-program in the table's numbering order: its own lists, the constant
// buffers' names, each buffer's members, then the buffer bindings.
template <typename Visitor>
void VisitNamedRecords(SerializedSubProgram& program, Visitor&& visit)
{
    visit(program.m_VectorParams);
    visit(program.m_MatrixParams);
    visit(program.m_TextureParams);
    visit(program.m_UAVParams);
    visit(program.m_ConstantBuffers);
    for (SerializedSubProgram::ConstantBuffer& buffer : program.m_ConstantBuffers)
    {
        visit(buffer.m_VectorParams);
        visit(buffer.m_MatrixParams);
    }
    visit(program.m_ConstantBufferBindings);
    visit(program.m_BufferParams);
}

template <typename Visitor>
void VisitUsedSubPrograms(SerializedPass& pass, Visitor&& visit)
{
    for (int slot = 0; slot < kSerializedProgramSlotCount; ++slot)
        if ((pass.m_ProgramMask >> slot) & 1u)
            for (SerializedSubProgram& program : pass.m_Programs[slot].m_SubPrograms)
                visit(program);
}

template <typename Record>
void ResolveParameterNames(const IndexToName& names, dynamic_array<Record>& records)
{
    if (names.empty())
        return;
    for (Record& record : records)
    {
        if (record.m_NameIndex == -1)
            continue;
        const auto found = names.find(record.m_NameIndex);
        if (found != names.end())
            record.m_Name = found->second;
    }
}

std::int32_t GetOrAddNameIndex(ShaderNameIndexMap& table, const core::string& name)
{
    const auto found = table.find(name);
    if (found != table.end())
        return found->second;
    const std::int32_t index = static_cast<std::int32_t>(table.size());
    table.emplace(name, index);
    return index;
}

// Every name a rebuild would number, each once: the size the rebuilt table would have.
size_t CountDistinctNames(SerializedPass& pass)
{
    ShaderNameIndexMap names;
    VisitUsedSubPrograms(pass,
                         [&](SerializedSubProgram& program)
                         {
                             VisitNamedRecords(program,
                                               [&](auto& records)
                                               {
                                                   for (auto& record : records)
                                                       GetOrAddNameIndex(names, record.m_Name);
                                               });
                             for (int k = 0; k < kMaxShaderKeywords; ++k)
                                 if (program.m_KeywordSet.IsEnabled(k))
                                     GetOrAddNameIndex(names, GetShaderKeywordName(k));
                         });
    return names.size();
}

constexpr size_t kMaxNameTableSize = 65536;
} // namespace

void SerializedPass::ResolveNamesAndKeywords()
{
    IndexToName names;
    names.reserve(m_NameIndices.size());
    // In string order: of two names stored with one index the first keeps it.
    for (const auto& entry : m_NameIndices)
        names.emplace(entry.second, entry.first);

    VisitUsedSubPrograms(*this,
                         [&](SerializedSubProgram& program)
                         {
                             VisitNamedRecords(program,
                                               [&](auto& records) { ResolveParameterNames(names, records); });
                             program.m_KeywordSet.Reset();
                             for (const std::uint16_t index : program.m_KeywordIndices)
                             {
                                 const auto found = names.find(index);
                                 if (found != names.end())
                                     program.m_KeywordSet.Enable(RegisterShaderKeyword(found->second));
                             }
                         });
}

bool SerializedPass::RebuildNameIndices()
{
    // Keyword indices are stored as 16 bits: a larger table cannot be written, and truncated
    // indices would name other parameters.
    if (CountDistinctNames(*this) >= kMaxNameTableSize)
    {
        ErrorString(FormatString("Shader pass '%s' names 65536 or more parameters and keywords; its name "
                                 "table is written as it was",
                                 m_Name.c_str())
                        .c_str());
        return false;
    }
    m_NameIndices.clear();
    VisitUsedSubPrograms(*this,
                         [&](SerializedSubProgram& program)
                         {
                             VisitNamedRecords(program,
                                               [&](auto& records)
                                               {
                                                   for (auto& record : records)
                                                       record.m_NameIndex =
                                                           GetOrAddNameIndex(m_NameIndices, record.m_Name);
                                               });
                             program.m_KeywordIndices.clear();
                             program.m_KeywordIndices.shrink_to_fit();
                             for (int k = 0; k < kMaxShaderKeywords; ++k)
                                 if (program.m_KeywordSet.IsEnabled(k))
                                     program.m_KeywordIndices.push_back(static_cast<std::uint16_t>(
                                         GetOrAddNameIndex(m_NameIndices, GetShaderKeywordName(k))));
                         });
    return true;
}

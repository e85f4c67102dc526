#include "Runtime/Shaders/CGProgram.h"

#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
constexpr ClassID kCGProgramClassID = 109;

void RegisterCGProgramFactoryEntry(void*)
{
    CGProgram::RegisterFactory();
}

void RemoveCGProgramFactoryEntry(void*)
{
    AttachCoreClassFactory(kCGProgramClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_CGProgramFactoryEntry(&RegisterCGProgramFactoryEntry,
                                                            &RemoveCGProgramFactoryEntry);
} // namespace

CGProgram::CGProgram(MemLabelIdentifier label)
    : TextAsset(label), m_SourcePath(kMemString), m_SourceFileName(kMemString)
{
}

void CGProgram::SetSourcePath(const core::string& path)
{
    if (&path != &m_SourcePath)
        m_SourcePath.assign(path.data(), path.size());
    m_SourceFileName = GetLastPathNameComponent(m_SourcePath);
}

bool CGProgram::RegisterFactory()
{
    return AttachCoreClassFactory(kCGProgramClassID, &ProduceClassObject<CGProgram>,
                                  static_cast<std::int32_t>(sizeof(CGProgram)));
}

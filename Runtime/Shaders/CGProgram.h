#pragma once
// CGProgram (ClassID 109): the text of a shader program's source, kept as a text asset (its
// stored form is TextAsset's), with the path of the source file and that path's last part, which
// are never stored (a loaded program has both empty). Main thread.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TextAsset.h"

class CGProgram : public TextAsset
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(CGProgram, TextAsset, 109)

    explicit CGProgram(MemLabelIdentifier label);
    ~CGProgram() override = default;

    // The path, and its last part (after the last '/', or the whole path without one) as the
    // file name.
    void SetSourcePath(const core::string& path);
    const core::string& GetSourcePath() const { return m_SourcePath; }
    virtual const core::string& GetSourceFileName() const { return m_SourceFileName; }

    // Attaches the factory (alignment 16, the requested label) to the record of ClassID 109.
    static bool RegisterFactory();

private:
    core::string m_SourcePath;
    core::string m_SourceFileName;
};

#pragma once
// Test helper: property-name interning for the graphics device's own tests, which sit below the
// shader subsystem's name table. Built-in names get their tagged ids, other names ids from 1 up in
// order of first use. Installed while a TestPropertyNames lives.

#include <map>
#include <mutex>
#include <string>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

class TestPropertyNames
{
public:
    TestPropertyNames()
    {
        InitBuiltinShaderParamNames();
        SetShaderPropertyNameInterner(&Intern);
    }
    ~TestPropertyNames() { SetShaderPropertyNameInterner(nullptr); }
    TestPropertyNames(const TestPropertyNames&) = delete;
    TestPropertyNames& operator=(const TestPropertyNames&) = delete;

    static int Intern(const char* name)
    {
        int index = -1;
        if (FindBuiltinVectorParam(name, &index))
            return static_cast<int>(kBuiltinParamVectorTag | static_cast<unsigned>(index));
        if (FindBuiltinMatrixParam(name, &index))
            return static_cast<int>(kBuiltinParamMatrixTag | static_cast<unsigned>(index));
        if (FindBuiltinTexParam(name, &index))
            return static_cast<int>(kBuiltinParamTextureTag | static_cast<unsigned>(index));
        static std::mutex lock;
        static std::map<std::string, int> ids;
        std::lock_guard<std::mutex> guard(lock);
        return ids.emplace(name, static_cast<int>(ids.size()) + 1).first->second;
    }
};

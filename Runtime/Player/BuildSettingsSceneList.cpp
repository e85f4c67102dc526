#include "Runtime/Player/BuildSettingsSceneList.h"

#include "Runtime/Player/BuildSettings.h"
#include "Runtime/SceneManager/SceneBuildList.h"

namespace
{
class BuildSettingsSceneList : public SceneBuildList
{
public:
    int GetSceneCount() const override
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        return settings != nullptr ? settings->GetSceneCount() : 0;
    }
    core::string GetScenePathAt(int index) const override
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        return settings != nullptr ? settings->GetScenePath(index) : core::string();
    }
    core::string GetLevelFileAt(int index) const override
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        return settings != nullptr ? settings->GetLevelFileName(index) : core::string();
    }
    int GetSceneIndex(const core::string& nameOrPath) const override
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        return settings != nullptr ? settings->GetSceneIndex(nameOrPath) : -1;
    }
    core::string ConvertSceneNameToPath(const core::string& name) const override
    {
        return ::ConvertSceneNameToPath(name);
    }
};

const BuildSettingsSceneList s_SceneList;
} // namespace

void InstallBuildSettingsSceneList()
{
    SetSceneBuildList(&s_SceneList);
}

void UninstallBuildSettingsSceneList()
{
    if (GetSceneBuildList() == &s_SceneList)
        SetSceneBuildList(nullptr);
}

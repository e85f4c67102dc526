#include "Platform/Linux/Screen/ScreenSelector.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "Platform/Linux/Input/InputConfiguration.h"
#include "Platform/Linux/Screen/ScreenManagerLinux.h"
#include "Platform/Linux/Window/DisplayList.h"
#include "Platform/Linux/Window/SDLWindows.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSettingsAccess.h"
#include "Runtime/Player/PlayerStartupOptions.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
constexpr const char* kWidthKey = "Screenmanager Resolution Width";
constexpr const char* kHeightKey = "Screenmanager Resolution Height";
constexpr const char* kFullscreenKey = "Screenmanager Is Fullscreen mode";
constexpr const char* kSelectedDisplayKey = "MoxelSelectMonitor";
// The dialog's buffers for one input entry's texts hold 8191 characters and the NUL.
constexpr std::size_t kInputInfoCapacity = 8192;

using ResolutionList = ScreenSelectorList<ScreenSelectorResolution>;
using NameList = ScreenSelectorList<char*>;

// Everything handed to the library, kept from the dialog to the runtime's clean-up.
struct SelectorState
{
    // One array per display and the records pointing into them (filled once the arrays are final).
    dynamic_array<dynamic_array<ScreenSelectorResolution>> displayResolutions{kMemDefault};
    dynamic_array<ResolutionList> resolutionLists{kMemDefault};
    // The last display's supported resolutions, which the stored size snaps to.
    dynamic_array<Resolution> supported{kMemDefault};
    // strdup copies, given back with free.
    dynamic_array<char*> qualityNames{kMemDefault};
    dynamic_array<char*> displayNames{kMemDefault};
    NameList qualityList = {};
    NameList displayList = {};
};

SelectorState* s_State = nullptr;

SelectorState& State()
{
    if (s_State == nullptr)
        s_State = MOXEL_NEW(SelectorState, kMemDefault);
    return *s_State;
}

void FreeNames(dynamic_array<char*>& names, NameList& list)
{
    for (char* name : names)
        std::free(name);
    names.clear();
    list = NameList{};
}

void ForgetSelectorState(void*)
{
    if (s_State == nullptr)
        return;
    FreeNames(s_State->qualityNames, s_State->qualityList);
    FreeNames(s_State->displayNames, s_State->displayList);
    MOXEL_DELETE(s_State, kMemDefault);
    s_State = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_SelectorStateRegistration(nullptr, &ForgetSelectorState, 0);

template <typename Element>
ScreenSelectorList<Element> RecordOf(dynamic_array<Element>& array)
{
    if (array.empty())
        return ScreenSelectorList<Element>{};
    return ScreenSelectorList<Element>{array.data(), array.data() + array.size(), array.data() + array.capacity()};
}

const NameList* RefillNames(dynamic_array<char*>& names, NameList& list, const dynamic_array<core::string>& source)
{
    FreeNames(names, list);
    for (const core::string& name : source)
    {
        // Out of memory leaves a name out rather than handing the dialog a null entry.
        if (char* copy = strdup(name.c_str()))
            names.push_back(copy);
    }
    list = RecordOf(names);
    return &list;
}

int CurrentQualityLevel()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrentIndex() : 0;
}

void GetInputInfoCallback(int index, char* name, char* primary, char* secondary)
{
    GetInputInfo(index, name, primary, secondary, kInputInfoCapacity);
}

bool CaptureInputCallback(int index, bool alternative)
{
    return CaptureInput(index, alternative);
}

// The library only asks for listed displays; any other index gets an empty list.
const ResolutionList* GetResolutionListCallback(int displayIndex)
{
    static const ResolutionList s_Empty = {};
    SelectorState& state = State();
    if (displayIndex < 0 || static_cast<size_t>(displayIndex) >= state.resolutionLists.size())
        return &s_Empty;
    return &state.resolutionLists[displayIndex];
}

void GetScreenSettingsCallback(int* width, int* height, bool* windowed)
{
    int w = PlayerPrefs::GetInt(kWidthKey, ScreenDefaultsOfPlayerSettings().width);
    int h = PlayerPrefs::GetInt(kHeightKey, ScreenDefaultsOfPlayerSettings().height);
    const int nearest = FindNearestResolution(State().supported, w, h);
    if (nearest >= 0)
    {
        w = State().supported[nearest].width;
        h = State().supported[nearest].height;
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    if (windowed != nullptr)
        *windowed = PlayerPrefs::GetInt(kFullscreenKey, ScreenDefaultsOfPlayerSettings().fullscreen ? 1 : 0) == 0;
}

void SetScreenSettingsCallback(int width, int height, bool windowed)
{
    PlayerPrefs::SetInt(kWidthKey, width);
    PlayerPrefs::SetInt(kHeightKey, height);
    PlayerPrefs::SetInt(kFullscreenKey, windowed ? 0 : 1);
}

const NameList* GetQualityNamesCallback()
{
    SelectorState& state = State();
    const QualitySettings* quality = GetQualitySettingsPtr();
    const dynamic_array<core::string> names =
        quality != nullptr ? quality->GetLevelNames() : dynamic_array<core::string>(kMemDefault);
    return RefillNames(state.qualityNames, state.qualityList, names);
}

int GetQualityLevelCallback()
{
    return PlayerPrefs::GetInt(QualitySettings::kQualityLevelPrefKey, CurrentQualityLevel());
}

void SetQualityLevelCallback(int level)
{
    PlayerPrefs::SetInt(QualitySettings::kQualityLevelPrefKey, level);
    FreeNames(State().qualityNames, State().qualityList);
}

const NameList* GetDisplayNamesCallback()
{
    SelectorState& state = State();
    dynamic_array<core::string> names(kMemDefault);
    for (int i = 0; i < GetDisplayCount(); ++i)
        names.push_back(core::string(GetDisplayInfo(i)->name));
    return RefillNames(state.displayNames, state.displayList, names);
}

int GetSelectedDisplayCallback()
{
    return PlayerPrefs::GetInt(kSelectedDisplayKey, 0);
}

void SetSelectedDisplayCallback(int display)
{
    PlayerPrefs::SetInt(kSelectedDisplayKey, display);
    FreeNames(State().displayNames, State().displayList);
}

const ScreenSelectorCallbacks kCallbacks = {
    &GetInputInfoCallback,      &CaptureInputCallback,    &GetResolutionListCallback, &GetScreenSettingsCallback,
    &SetScreenSettingsCallback, &GetQualityNamesCallback, &GetQualityLevelCallback,   &SetQualityLevelCallback,
    &GetDisplayNamesCallback,   &GetSelectedDisplayCallback, &SetSelectedDisplayCallback,
};

using SetupCallbacksFunction = void (*)(decltype(kCallbacks.getInputInfo), decltype(kCallbacks.captureInput),
                                        decltype(kCallbacks.getResolutionList),
                                        decltype(kCallbacks.getScreenSettings),
                                        decltype(kCallbacks.setScreenSettings), decltype(kCallbacks.getQualityNames),
                                        decltype(kCallbacks.getQualityLevel), decltype(kCallbacks.setQualityLevel),
                                        decltype(kCallbacks.getDisplayNames),
                                        decltype(kCallbacks.getSelectedDisplay),
                                        decltype(kCallbacks.setSelectedDisplay));
using LoadWindowFunction = void (*)(void* library, const char* title, const char* iconPath, const char* bannerPath);

bool IsDialogRequested(const PlayerSettings* settings)
{
    if (settings == nullptr)
        return false;
    switch (settings->displayResolutionDialog)
    {
    case 1:
        return true;
    case 2:
        return HasCommandLineArgument(core::string("show-screen-selector"));
    default:
        return false;
    }
}

// Every display's supported resolutions, from its desktop mode.
void BuildResolutionLists(SelectorState& state)
{
    state.displayResolutions.clear();
    state.resolutionLists.clear();
    for (int display = 0; display < GetNumDisplays(); ++display)
    {
        state.supported.clear();
        int width = 0, height = 0, refreshRate = 0;
        GetDesktopMode(display, width, height, refreshRate);
        BuildSupportedResolutions(state.supported, width, height);
        dynamic_array<ScreenSelectorResolution> list(kMemDefault);
        for (const Resolution& resolution : state.supported)
            if (resolution.width <= width && resolution.height <= height)
                list.push_back(ScreenSelectorResolution{resolution.width, resolution.height});
        state.displayResolutions.push_back(std::move(list));
    }
    // Only now are the arrays where they stay.
    for (dynamic_array<ScreenSelectorResolution>& list : state.displayResolutions)
        state.resolutionLists.push_back(RecordOf(list));
}
} // namespace

bool ShowScreenSelector(const core::string& dataFolder)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (!IsDialogRequested(settings))
        return true;
    core::string title = settings->productName;
    title += " Configuration";
    LoadInputConfigurationFromPrefs();

    core::string pluginFolder = AppendPathName(dataFolder, core::string("Plugins/x86"));
    pluginFolder += "_64";
    const core::string libraryPath = AppendPathName(pluginFolder, core::string("ScreenSelector.so"));
    const core::string bannerPath = AppendPathName(dataFolder, core::string("ScreenSelector.png"));
    const core::string iconPath = AppendPathName(dataFolder, core::string("Resources/MoxelPlayer.png"));

    // The library stays loaded for the rest of the process: it holds the callbacks.
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW);
    if (library == nullptr)
    {
        LogPrintf("Error loading %s: %s\n", libraryPath.c_str(), dlerror());
        return true;
    }
    auto setup = reinterpret_cast<SetupCallbacksFunction>(dlsym(library, "SetupMoxelCallbacks"));
    if (setup == nullptr)
    {
        LogPrintf("Error looking up %s: %s\n", "SetupMoxelCallbacks", dlerror());
        return true;
    }
    setup(kCallbacks.getInputInfo, kCallbacks.captureInput, kCallbacks.getResolutionList,
          kCallbacks.getScreenSettings, kCallbacks.setScreenSettings, kCallbacks.getQualityNames,
          kCallbacks.getQualityLevel, kCallbacks.setQualityLevel, kCallbacks.getDisplayNames,
          kCallbacks.getSelectedDisplay, kCallbacks.setSelectedDisplay);
    auto loadWindow = reinterpret_cast<LoadWindowFunction>(dlsym(library, "LoadScreenSelectorWindow"));
    if (loadWindow == nullptr)
    {
        LogPrintf("Error looking up %s: %s\n", "LoadScreenSelectorWindow", dlerror());
        return true;
    }
    BuildResolutionLists(State());
    loadWindow(library, title.c_str(), iconPath.c_str(), bannerPath.c_str());
    return true;
}

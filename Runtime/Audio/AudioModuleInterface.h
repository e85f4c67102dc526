#pragma once
// AudioModuleInterface: what the audio module publishes (ModuleInterfaces.h) for code that must not
// link to it. The module's initialise callback creates it; other code tests the pointer for null
// before every use, a null pointer meaning the module is absent.

class AudioModuleInterface
{
public:
    virtual ~AudioModuleInterface() = default;

    // The number of audio output drivers the running audio system reports; 0 while no audio system
    // runs (this build has no audio manager yet, so none ever does).
    virtual int GetOutputDriverCount() { return 0; }
    // Pauses every movie texture the module plays (a scene change stops their sound). The module
    // plays none yet, so there is nothing to pause.
    virtual void PauseAllMovieTextures() {}
};

#pragma once
// AudioModuleInterface: what the audio module publishes (ModuleInterfaces.h) for code that must not
// link to it. The module's initialise callback creates it; other code tests the pointer for null
// before every use, a null pointer meaning the module is absent. The operations' own bodies answer
// as a module without an audio manager or audio system does; the module's object (AudioModule.h)
// gives them their work.

class AudioModuleInterface
{
public:
    virtual ~AudioModuleInterface() = default;

    // The application pause (true while the player is paused or a pause is requested): the audio
    // manager pauses or resumes every sound.
    virtual void SetApplicationPause(bool paused) { (void)paused; }
    // The number of audio output drivers the running audio system reports; 0 while no audio system
    // runs (this build starts none, so none ever does).
    virtual int GetOutputDriverCount() { return 0; }
    // At a quit that goes ahead: every video texture stops and its device texture is made again.
    virtual void StopVideoTextures() {}
    // Pauses every video texture (a scene change that replaces the scenes stops their pictures).
    virtual void PauseVideoTextures() {}
};

#pragma once
// The frame loop of the entry point: each iteration pumps the window events and then, by the pause
// state, runs the while-paused callbacks (paused), applies a pending pause request and runs the
// player loop (requested), or runs the player loop (running). While a splash screen is shown, its
// iterations instead integrate finished loads and draw a splash frame, without window events;
// once the splash fades out, the first scene it held back is activated and waited for, the game
// hears that it runs, and the fade-out starts over from then. A quit requested during an
// iteration goes through the quit sequence at its end (a script may cancel it there); one already
// requested when an iteration begins ends the loop without that sequence. Main thread.

class AsyncOperation;
class SplashScreen;

class PlayerFrameLoop
{
public:
    // The quit sequence; true once the engine is shut down, false when a script cancelled.
    using QuitFunction = bool (*)(bool force);

    // batchMode is made the process-wide batch-mode flag before every player loop.
    explicit PlayerFrameLoop(bool batchMode, QuitFunction quit);
    // Releases a first-scene load still held.
    ~PlayerFrameLoop();
    PlayerFrameLoop(const PlayerFrameLoop&) = delete;
    PlayerFrameLoop& operator=(const PlayerFrameLoop&) = delete;

    // The next iterations show the begun splash until it has finished. firstScene (held back from
    // activating; may be null) is taken over with the caller's reference.
    void ShowSplashScreen(SplashScreen& splash, AsyncOperation* firstScene);
    bool IsShowingSplashScreen() const { return m_Splash != nullptr; }

    // One iteration; false once the quit is confirmed and the loop is to end.
    bool RunIteration();
    // Iterations until the quit is confirmed.
    void Run();

    bool IsQuitConfirmed() const { return m_QuitConfirmed; }
    // Whether the quit sequence ran to its end (it shuts the engine down).
    bool HasShutDownEngine() const { return m_ShutDownEngine; }

private:
    void RunFrame();
    void RunSplashFrame();
    void ReleaseFirstScene();

    bool m_BatchMode;
    QuitFunction m_Quit;
    bool m_QuitConfirmed = false;
    bool m_ShutDownEngine = false;
    SplashScreen* m_Splash = nullptr;
    AsyncOperation* m_FirstScene = nullptr;
};

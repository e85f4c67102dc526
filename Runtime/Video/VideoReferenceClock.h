#pragma once
// VideoReferenceClock: a position of the outside world in seconds that video playbacks follow. The
// video manager owns the shared one, which follows real time; a paused clock does not advance.

class VideoReferenceClock
{
public:
    double GetTime() const { return m_Time; }
    void SetTime(double time) { m_Time = time; }
    void Advance(double delta)
    {
        if (!IsPaused())
            m_Time += delta;
    }
    void SetRunning() { m_State = kRunning; }
    void SetPaused() { m_State = kPaused; }
    bool IsPaused() const { return m_State == kPaused; }

private:
    enum State : int
    {
        kPaused = 1,
        kRunning = 2,
    };
    State m_State = kRunning;
    double m_Time = 0.0;
};

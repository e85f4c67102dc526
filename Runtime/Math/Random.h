#pragma once
// Xorshift-128 random numbers. Rand is one generator of four 32-bit words; Rand4 is four
// independent generators stored word-major for 4-wide arithmetic. GetScriptingRand is the
// process-wide generator seeded from the calendar time at start-up; it has no lock and belongs
// to the main thread: work on other threads seeds generators of its own.

#include <cstdint>

class Rand
{
public:
    explicit Rand(std::uint32_t seed = 0) { SetSeed(seed); }

    void SetSeed(std::uint32_t seed);
    // The current x word, which moves on as numbers are drawn.
    std::uint32_t GetSeed() const { return m_State[0]; }

    std::uint32_t Get();
    // In [0, 1]: the low 23 bits scaled so that all ones give exactly 1.
    float GetFloat();
    // a * f + b * (1 - f) for the next float f.
    float Range(float a, float b);
    // min when min == max (nothing is drawn); otherwise a value between them, min included and
    // max excluded, counted from min towards max.
    int Range(int min, int max);

    // The four words x, y, z, w as the script state object carries them.
    const std::uint32_t* GetState() const { return m_State; }
    void SetState(const std::uint32_t state[4]);

private:
    std::uint32_t m_State[4];
};

class Rand4
{
public:
    explicit Rand4(std::uint32_t seed = 0) { SetSeed(seed); }

    // Generator j starts from seed + 367 * j.
    void SetSeed(std::uint32_t seed);
    // One step of all four generators; out[j] is generator j's next number.
    void Get(std::uint32_t out[4]);

    // Word-major: x of generators 0..3, then y, then z, then w.
    const std::uint32_t* GetState() const { return m_State; }

private:
    std::uint32_t m_State[16];
};

Rand& GetScriptingRand();

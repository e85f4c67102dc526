#pragma once
// Test helper: a scripted GL driver behind the OpenGL device's platform services. It exports a
// recording stub for every entry-point slot name (tests withdraw names or add suffixed ones), and
// answers glGetString, glGetStringi, glGetIntegerv, the precision query and, once offered,
// glXQueryCurrentRendererIntegerMESA (from integers) from what the test sets,
// so version clamps, extension rules and vendor paths can be driven without a real driver. Calls
// are recorded in order with their arguments as numbers. Suffixed names a test adds are given
// addresses of their own that must never be called (the loading tests only compare them). One
// driver at a time; the main thread only.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <GL/glcorearb.h>

struct FakeGLCall
{
    std::string name;
    std::vector<double> args;
};

class FakeGLDriver
{
public:
    // Installs the services with a desktop 4.5 driver offering every slot name.
    FakeGLDriver();
    ~FakeGLDriver();
    FakeGLDriver(const FakeGLDriver&) = delete;
    FakeGLDriver& operator=(const FakeGLDriver&) = delete;

    std::string vendor = "Fake Vendor";
    std::string renderer = "Fake Renderer";
    std::string version = "4.5 (Core Profile) Fake 1.0";
    // Listed one by one through glGetStringi, or as one string with blanks through glGetString.
    std::vector<std::string> extensions;
    // When set, glGetString(GL_EXTENSIONS) answers it instead of the joined list.
    const char* extensionString = nullptr;
    std::map<GLenum, GLint> integers;
    GLint precisionRange[2] = {0, 0};
    GLint precision = 0;
    // Whether a context is current for the services.
    bool contextCurrent = true;

    // A desktop (major >= 3 without "OpenGL ES") or embedded version: the version string and the
    // GL_MAJOR_VERSION and GL_MINOR_VERSION answers.
    void SetVersion(int major, int minor, bool embedded);
    void Withdraw(const char* name) { m_Withdrawn.insert(name); }
    // Exports a name that is not a slot name.
    void Offer(const char* name) { m_Extra.insert(name); }
    // The address the driver gives for name, null when it has none.
    void* Address(const char* name) const;

    // Recording: calls are kept from StartRecording until StopRecording.
    void StartRecording();
    void StopRecording() { m_Recording = false; }
    const std::vector<FakeGLCall>& Calls() const { return m_Calls; }
    // The recorded calls of that name.
    std::vector<FakeGLCall> CallsOf(const char* name) const;
    // "glEnable(2929) glDisable(3042) ...": the recorded calls, for messages.
    std::string Describe() const;

    static FakeGLDriver* Current() { return s_Current; }
    void Record(const char* name, std::vector<double> args);

private:
    static inline FakeGLDriver* s_Current = nullptr;
    std::set<std::string> m_Withdrawn;
    std::set<std::string> m_Extra;
    mutable std::map<std::string, char> m_ExtraAddresses;
    std::vector<FakeGLCall> m_Calls;
    bool m_Recording = false;
    std::string m_JoinedExtensions;

    friend struct FakeGLDriverAccess;
};

#include "Runtime/GfxDevice/opengles/Tests/FakeGLDriver.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <type_traits>

#include "Runtime/GfxDevice/opengles/GLEntryPointTable.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"

namespace
{
enum FakeSlot : int
{
#define MOXEL_FAKE_SLOT_ENUM(type, name) kFakeSlot_##name,
    MOXEL_GL_ENTRY_POINT_SLOTS(MOXEL_FAKE_SLOT_ENUM, MOXEL_FAKE_SLOT_ENUM)
#undef MOXEL_FAKE_SLOT_ENUM
        kFakeSlotCount
};

const char* const kSlotNames[kFakeSlotCount] = {
#define MOXEL_FAKE_SLOT_NAME(type, name) #name,
    MOXEL_GL_ENTRY_POINT_SLOTS(MOXEL_FAKE_SLOT_NAME, MOXEL_FAKE_SLOT_NAME)
#undef MOXEL_FAKE_SLOT_NAME
};

template <class T>
double ToNumber(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return static_cast<double>(reinterpret_cast<std::uintptr_t>(value));
    else
        return static_cast<double>(value);
}

void Record(const char* name, std::vector<double> args)
{
    if (FakeGLDriver* driver = FakeGLDriver::Current())
        driver->Record(name, std::move(args));
}

template <class Function>
struct StubMaker;

template <class Result, class... Args>
struct StubMaker<Result (*)(Args...)>
{
    template <int Slot>
    static Result Stub(Args... args)
    {
        Record(kSlotNames[Slot], {ToNumber(args)...});
        if constexpr (!std::is_void_v<Result>)
            return Result{};
    }
};

void* const kStubs[kFakeSlotCount] = {
#define MOXEL_FAKE_SLOT_STUB(type, name)                                                                     \
    reinterpret_cast<void*>(&StubMaker<type>::template Stub<kFakeSlot_##name>),
    MOXEL_GL_ENTRY_POINT_SLOTS(MOXEL_FAKE_SLOT_STUB, MOXEL_FAKE_SLOT_STUB)
#undef MOXEL_FAKE_SLOT_STUB
};

GLuint s_NextName = 1;
int s_FakeContext = 0;

const GLubyte* FakeGetString(GLenum name);
const GLubyte* FakeGetStringi(GLenum name, GLuint index);
void FakeGetIntegerv(GLenum name, GLint* value);
void FakeGetShaderPrecisionFormat(GLenum shader, GLenum type, GLint* range, GLint* precision);
void FakeGenNames(GLsizei count, GLuint* names)
{
    for (GLsizei i = 0; i < count; ++i)
        names[i] = s_NextName++;
}
void FakeGenVertexArrays(GLsizei count, GLuint* names)
{
    Record("glGenVertexArrays", {ToNumber(count)});
    FakeGenNames(count, names);
}
void FakeGenFramebuffers(GLsizei count, GLuint* names)
{
    Record("glGenFramebuffers", {ToNumber(count)});
    FakeGenNames(count, names);
}
void FakeGenRenderbuffers(GLsizei count, GLuint* names)
{
    Record("glGenRenderbuffers", {ToNumber(count)});
    FakeGenNames(count, names);
}
void FakeGenBuffers(GLsizei count, GLuint* names)
{
    Record("glGenBuffers", {ToNumber(count)});
    FakeGenNames(count, names);
}
void FakeGenQueries(GLsizei count, GLuint* names)
{
    Record("glGenQueries", {ToNumber(count)});
    FakeGenNames(count, names);
}
void FakeGenTextures(GLsizei count, GLuint* names)
{
    Record("glGenTextures", {ToNumber(count)});
    FakeGenNames(count, names);
}
void FakeGenSamplers(GLsizei count, GLuint* names)
{
    Record("glGenSamplers", {ToNumber(count)});
    FakeGenNames(count, names);
}
GLboolean FakeIsVertexArray(GLuint name)
{
    Record("glIsVertexArray", {ToNumber(name)});
    return name != 0 ? GL_TRUE : GL_FALSE;
}
GLenum FakeCheckFramebufferStatus(GLenum target)
{
    Record("glCheckFramebufferStatus", {ToNumber(target)});
    return GL_FRAMEBUFFER_COMPLETE;
}

int FakeQueryCurrentRendererIntegerMESA(int attribute, unsigned int* value);

struct Special
{
    const char* name;
    void* address;
};
const Special kSpecials[] = {
    {"glGetString", reinterpret_cast<void*>(&FakeGetString)},
    {"glGetStringi", reinterpret_cast<void*>(&FakeGetStringi)},
    {"glGetIntegerv", reinterpret_cast<void*>(&FakeGetIntegerv)},
    {"glGetShaderPrecisionFormat", reinterpret_cast<void*>(&FakeGetShaderPrecisionFormat)},
    {"glGenVertexArrays", reinterpret_cast<void*>(&FakeGenVertexArrays)},
    {"glGenFramebuffers", reinterpret_cast<void*>(&FakeGenFramebuffers)},
    {"glGenRenderbuffers", reinterpret_cast<void*>(&FakeGenRenderbuffers)},
    {"glGenBuffers", reinterpret_cast<void*>(&FakeGenBuffers)},
    {"glGenQueries", reinterpret_cast<void*>(&FakeGenQueries)},
    {"glGenTextures", reinterpret_cast<void*>(&FakeGenTextures)},
    {"glGenSamplers", reinterpret_cast<void*>(&FakeGenSamplers)},
    {"glIsVertexArray", reinterpret_cast<void*>(&FakeIsVertexArray)},
    {"glCheckFramebufferStatus", reinterpret_cast<void*>(&FakeCheckFramebufferStatus)},
};

const GLPlatformServices kFakeServices = {
    [](const char* name) -> void* { return FakeGLDriver::Current()->Address(name); },
    []() -> GLContext* { return nullptr; },
    []() -> GLContext* { return nullptr; },
    [](GLContext*) {},
    [](GLContext*, bool) { return true; },
    [](GLContext*) { return true; },
    [](GLContext*) { return true; },
    []() -> void* { return FakeGLDriver::Current()->contextCurrent ? &s_FakeContext : nullptr; },
    [](GLContext*) {},
    []() { return true; },
    []() { return true; },
    []() {},
    []() {},
};
} // namespace

struct FakeGLDriverAccess
{
    static const GLubyte* String(GLenum name)
    {
        FakeGLDriver& driver = *FakeGLDriver::Current();
        const std::string* text = nullptr;
        switch (name)
        {
        case GL_VENDOR:
            text = &driver.vendor;
            break;
        case GL_RENDERER:
            text = &driver.renderer;
            break;
        case GL_VERSION:
            text = &driver.version;
            break;
        case GL_EXTENSIONS:
            if (driver.extensionString != nullptr)
                return reinterpret_cast<const GLubyte*>(driver.extensionString);
            driver.m_JoinedExtensions.clear();
            for (const std::string& extension : driver.extensions)
                driver.m_JoinedExtensions += (driver.m_JoinedExtensions.empty() ? "" : " ") + extension;
            text = &driver.m_JoinedExtensions;
            break;
        default:
            return nullptr;
        }
        return reinterpret_cast<const GLubyte*>(text->c_str());
    }
};

namespace
{
const GLubyte* FakeGetString(GLenum name)
{
    Record("glGetString", {ToNumber(name)});
    return FakeGLDriverAccess::String(name);
}

const GLubyte* FakeGetStringi(GLenum name, GLuint index)
{
    Record("glGetStringi", {ToNumber(name), ToNumber(index)});
    const FakeGLDriver& driver = *FakeGLDriver::Current();
    if (name != GL_EXTENSIONS || index >= driver.extensions.size())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(driver.extensions[index].c_str());
}

void FakeGetIntegerv(GLenum name, GLint* value)
{
    Record("glGetIntegerv", {ToNumber(name)});
    const FakeGLDriver& driver = *FakeGLDriver::Current();
    if (name == GL_NUM_EXTENSIONS)
    {
        *value = static_cast<GLint>(driver.extensions.size());
        return;
    }
    const auto found = driver.integers.find(name);
    if (found != driver.integers.end())
        *value = found->second;
}

void FakeGetShaderPrecisionFormat(GLenum shader, GLenum type, GLint* range, GLint* precision)
{
    Record("glGetShaderPrecisionFormat", {ToNumber(shader), ToNumber(type)});
    const FakeGLDriver& driver = *FakeGLDriver::Current();
    range[0] = driver.precisionRange[0];
    range[1] = driver.precisionRange[1];
    *precision = driver.precision;
}
} // namespace

namespace
{
int FakeQueryCurrentRendererIntegerMESA(int attribute, unsigned int* value)
{
    Record("glXQueryCurrentRendererIntegerMESA", {ToNumber(attribute)});
    const FakeGLDriver& driver = *FakeGLDriver::Current();
    const auto found = driver.integers.find(static_cast<GLenum>(attribute));
    if (found == driver.integers.end())
        return 0;
    *value = static_cast<unsigned int>(found->second);
    return 1;
}
} // namespace

FakeGLDriver::FakeGLDriver()
{
    s_Current = this;
    s_NextName = 1;
    SetVersion(4, 5, false);
    SetGLPlatformServices(&kFakeServices);
}

FakeGLDriver::~FakeGLDriver()
{
    SetGLPlatformServices(nullptr);
    s_Current = nullptr;
}

void FakeGLDriver::SetVersion(int major, int minor, bool embedded)
{
    std::ostringstream text;
    if (embedded)
        text << "OpenGL ES " << major << "." << minor << " Fake 1.0";
    else
        text << major << "." << minor << " (Core Profile) Fake 1.0";
    version = text.str();
    integers[GL_MAJOR_VERSION] = major;
    integers[GL_MINOR_VERSION] = minor;
}

void* FakeGLDriver::Address(const char* name) const
{
    if (m_Withdrawn.count(name) != 0)
        return nullptr;
    // The GLX renderer query is a real function, for drivers that offer it.
    if (std::strcmp(name, "glXQueryCurrentRendererIntegerMESA") == 0)
        return m_Extra.count(name) != 0 ? reinterpret_cast<void*>(&FakeQueryCurrentRendererIntegerMESA)
                                        : nullptr;
    for (const Special& special : kSpecials)
    {
        if (std::strcmp(special.name, name) == 0)
            return special.address;
    }
    for (int slot = 0; slot < kFakeSlotCount; ++slot)
    {
        if (std::strcmp(kSlotNames[slot], name) == 0)
            return kStubs[slot];
    }
    if (m_Extra.count(name) != 0)
        return &m_ExtraAddresses[name];
    return nullptr;
}

void FakeGLDriver::StartRecording()
{
    m_Calls.clear();
    m_Recording = true;
}

void FakeGLDriver::Record(const char* name, std::vector<double> args)
{
    if (m_Recording)
        m_Calls.push_back(FakeGLCall{name, std::move(args)});
}

std::vector<FakeGLCall> FakeGLDriver::CallsOf(const char* name) const
{
    std::vector<FakeGLCall> calls;
    for (const FakeGLCall& call : m_Calls)
    {
        if (call.name == name)
            calls.push_back(call);
    }
    return calls;
}

std::string FakeGLDriver::Describe() const
{
    std::ostringstream text;
    for (const FakeGLCall& call : m_Calls)
    {
        text << call.name << "(";
        for (std::size_t i = 0; i < call.args.size(); ++i)
        {
            const double value = call.args[i];
            text << (i == 0 ? "" : ", ");
            // Names and enums print whole; 0xFFFFFFFF must not turn into an exponent.
            if (value == static_cast<double>(static_cast<long long>(value)))
                text << static_cast<long long>(value);
            else
                text << value;
        }
        text << ") ";
    }
    return text.str();
}

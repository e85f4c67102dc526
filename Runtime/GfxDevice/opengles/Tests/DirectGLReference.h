#pragma once
// Test helper: a small program of its own that draws with plain GL calls, every entry point asked
// from SDL, none through the device or its call layer: the reference the device's draws are
// compared with on the same driver. It draws indexed triangles from one interleaved buffer
// (attribute 0 three floats, attribute 1 four normalised bytes) with two matrix uniforms into a new
// RGBA8 framebuffer and reads it back. It leaves GL state the device does not know of: the device
// must be invalidated before it draws again.

#include <SDL2/SDL.h>

#include <GL/glcorearb.h>

#include <cstdint>
#include <string>
#include <vector>

class DirectGLReference
{
public:
    DirectGLReference() { Load(); }

    // The pixels, bottom row first; empty when a step failed.
    std::vector<std::uint8_t> Draw(const std::string& vertexText, const std::string& fragmentText,
                                   const void* vertices, GLsizeiptr vertexBytes, GLsizei stride,
                                   const std::uint16_t* indices, GLsizei indexCount, const float* world,
                                   const float* viewProjection, int width, int height)
    {
        const GLuint program = glCreateProgram();
        const GLuint shaders[2] = {Compile(GL_VERTEX_SHADER, vertexText),
                                   Compile(GL_FRAGMENT_SHADER, fragmentText)};
        for (GLuint shader : shaders)
            glAttachShader(program, shader);
        glBindAttribLocation(program, 0, "in_POSITION0");
        glBindAttribLocation(program, 1, "in_COLOR0");
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        std::vector<std::uint8_t> pixels;
        if (linked == GL_TRUE)
        {
            GLuint framebuffer = 0, renderbuffer = 0, vertexArray = 0, buffers[2] = {};
            glGenRenderbuffers(1, &renderbuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
            glViewport(0, 0, width, height);
            glDisable(GL_CULL_FACE);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_SCISSOR_TEST);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glGenVertexArrays(1, &vertexArray);
            glBindVertexArray(vertexArray);
            glGenBuffers(2, buffers);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexCount * 2, indices, GL_STATIC_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(12));
            glUseProgram(program);
            glUniformMatrix4fv(glGetUniformLocation(program, "moxel_ObjectToWorld"), 1, GL_FALSE, world);
            glUniformMatrix4fv(glGetUniformLocation(program, "moxel_MatrixVP"), 1, GL_FALSE, viewProjection);
            glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
            pixels.assign(static_cast<std::size_t>(width) * height * 4, 0xCD);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            glUseProgram(0);
            glBindVertexArray(0);
            glDeleteVertexArrays(1, &vertexArray);
            glDeleteBuffers(2, buffers);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &framebuffer);
            glDeleteRenderbuffers(1, &renderbuffer);
        }
        for (GLuint shader : shaders)
            glDeleteShader(shader);
        glDeleteProgram(program);
        return pixels;
    }

private:
    template <typename T>
    void Get(T& entry, const char* name)
    {
        entry = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    }
    void Load()
    {
        Get(glCreateProgram, "glCreateProgram");
        Get(glCreateShader, "glCreateShader");
        Get(glShaderSource, "glShaderSource");
        Get(glCompileShader, "glCompileShader");
        Get(glAttachShader, "glAttachShader");
        Get(glBindAttribLocation, "glBindAttribLocation");
        Get(glLinkProgram, "glLinkProgram");
        Get(glGetProgramiv, "glGetProgramiv");
        Get(glGenRenderbuffers, "glGenRenderbuffers");
        Get(glBindRenderbuffer, "glBindRenderbuffer");
        Get(glRenderbufferStorage, "glRenderbufferStorage");
        Get(glGenFramebuffers, "glGenFramebuffers");
        Get(glBindFramebuffer, "glBindFramebuffer");
        Get(glFramebufferRenderbuffer, "glFramebufferRenderbuffer");
        Get(glViewport, "glViewport");
        Get(glDisable, "glDisable");
        Get(glColorMask, "glColorMask");
        Get(glClearColor, "glClearColor");
        Get(glClear, "glClear");
        Get(glGenVertexArrays, "glGenVertexArrays");
        Get(glBindVertexArray, "glBindVertexArray");
        Get(glGenBuffers, "glGenBuffers");
        Get(glBindBuffer, "glBindBuffer");
        Get(glBufferData, "glBufferData");
        Get(glEnableVertexAttribArray, "glEnableVertexAttribArray");
        Get(glVertexAttribPointer, "glVertexAttribPointer");
        Get(glUseProgram, "glUseProgram");
        Get(glUniformMatrix4fv, "glUniformMatrix4fv");
        Get(glGetUniformLocation, "glGetUniformLocation");
        Get(glDrawElements, "glDrawElements");
        Get(glPixelStorei, "glPixelStorei");
        Get(glReadPixels, "glReadPixels");
        Get(glDeleteVertexArrays, "glDeleteVertexArrays");
        Get(glDeleteBuffers, "glDeleteBuffers");
        Get(glDeleteFramebuffers, "glDeleteFramebuffers");
        Get(glDeleteRenderbuffers, "glDeleteRenderbuffers");
        Get(glDeleteShader, "glDeleteShader");
        Get(glDeleteProgram, "glDeleteProgram");
    }
    GLuint Compile(GLenum stage, const std::string& text)
    {
        const GLuint shader = glCreateShader(stage);
        const char* source = text.c_str();
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    PFNGLCREATEPROGRAMPROC glCreateProgram = nullptr;
    PFNGLCREATESHADERPROC glCreateShader = nullptr;
    PFNGLSHADERSOURCEPROC glShaderSource = nullptr;
    PFNGLCOMPILESHADERPROC glCompileShader = nullptr;
    PFNGLATTACHSHADERPROC glAttachShader = nullptr;
    PFNGLBINDATTRIBLOCATIONPROC glBindAttribLocation = nullptr;
    PFNGLLINKPROGRAMPROC glLinkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC glGetProgramiv = nullptr;
    PFNGLGENRENDERBUFFERSPROC glGenRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage = nullptr;
    PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer = nullptr;
    PFNGLVIEWPORTPROC glViewport = nullptr;
    PFNGLDISABLEPROC glDisable = nullptr;
    PFNGLCOLORMASKPROC glColorMask = nullptr;
    PFNGLCLEARCOLORPROC glClearColor = nullptr;
    PFNGLCLEARPROC glClear = nullptr;
    PFNGLGENVERTEXARRAYSPROC glGenVertexArrays = nullptr;
    PFNGLBINDVERTEXARRAYPROC glBindVertexArray = nullptr;
    PFNGLGENBUFFERSPROC glGenBuffers = nullptr;
    PFNGLBINDBUFFERPROC glBindBuffer = nullptr;
    PFNGLBUFFERDATAPROC glBufferData = nullptr;
    PFNGLENABLEVERTEXATTRIBARRAYPROC glEnableVertexAttribArray = nullptr;
    PFNGLVERTEXATTRIBPOINTERPROC glVertexAttribPointer = nullptr;
    PFNGLUSEPROGRAMPROC glUseProgram = nullptr;
    PFNGLUNIFORMMATRIX4FVPROC glUniformMatrix4fv = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC glGetUniformLocation = nullptr;
    PFNGLDRAWELEMENTSPROC glDrawElements = nullptr;
    PFNGLPIXELSTOREIPROC glPixelStorei = nullptr;
    PFNGLREADPIXELSPROC glReadPixels = nullptr;
    PFNGLDELETEVERTEXARRAYSPROC glDeleteVertexArrays = nullptr;
    PFNGLDELETEBUFFERSPROC glDeleteBuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC glDeleteRenderbuffers = nullptr;
    PFNGLDELETESHADERPROC glDeleteShader = nullptr;
    PFNGLDELETEPROGRAMPROC glDeleteProgram = nullptr;
};

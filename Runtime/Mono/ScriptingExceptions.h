#pragma once
// Managed exceptions raised in the calling script by native code that serves it. The Raise
// functions never return: control passes to the managed handler. Only code reached from an
// internal call may raise. In a native registered through ScriptingInternalCalls.h the native's
// frames unwind first, so their destructors run (strings are freed, locks released); the runtime
// itself would abandon them. The Create functions build the same exception and return it.
// Messages are formatted into a 5,120-byte stack buffer; longer text is cut to 5,119 bytes.

#include <cstdarg>

#include "Runtime/Mono/MonoTypes.h"

typedef MonoException* ScriptingExceptionPtr;

constexpr int kScriptingExceptionMessageBufferSize = 5120;

#define MOXEL_RAISE_FORMAT(formatIndex)                                                                      \
    [[noreturn]] __attribute__((format(printf, formatIndex, formatIndex + 1)))

// MoxelEngine.MoxelException from the engine assembly.
MOXEL_RAISE_FORMAT(1) void RaiseMoxelException(const char* format, ...);
// A class of corlib's "System" namespace, or of the given namespace.
[[noreturn]] __attribute__((format(printf, 2, 0))) void
RaiseCorlibException(const char* className, const char* format, va_list args);
[[noreturn]] __attribute__((format(printf, 3, 0))) void
RaiseCorlibExceptionInNamespaceV(const char* nameSpace, const char* className, const char* format,
                                 va_list args);
MOXEL_RAISE_FORMAT(3)
void RaiseCorlibExceptionInNamespace(const char* nameSpace, const char* className, const char* format, ...);

MOXEL_RAISE_FORMAT(1) void RaiseArgumentException(const char* format, ...);
MOXEL_RAISE_FORMAT(1) void RaiseInvalidOperationException(const char* format, ...);
MOXEL_RAISE_FORMAT(1) void RaiseIndexOutOfRangeException(const char* format, ...);
MOXEL_RAISE_FORMAT(1) void RaiseNullReferenceExceptionFormatted(const char* format, ...);
MOXEL_RAISE_FORMAT(1) void RaiseNotImplementedException(const char* format, ...);
MOXEL_RAISE_FORMAT(1) void RaiseInvalidCastException(const char* format, ...);
MOXEL_RAISE_FORMAT(1) void RaiseSecurityException(const char* format, ...);

// For a binding whose managed object, or the engine object behind it, is gone: an empty message.
[[noreturn]] void RaiseNullReferenceForSelf();
// Returns when pointer is set; otherwise raises NullReferenceException "(null)".
void RaiseNullReferenceIfNull(const void* pointer);
// The runtime's ArgumentNullException for the parameter.
[[noreturn]] void RaiseArgumentNullException(const char* argumentName);
// ObjectDisposedException through its (object name, message) constructor.
[[noreturn]] void RaiseObjectDisposedException(MonoString* objectName, MonoString* message);
[[noreturn]] void RaiseScriptingException(ScriptingExceptionPtr exception);

__attribute__((format(printf, 3, 0))) ScriptingExceptionPtr
CreateCorlibExceptionV(const char* nameSpace, const char* className, const char* format, va_list args);
__attribute__((format(printf, 3, 4))) ScriptingExceptionPtr
CreateCorlibException(const char* nameSpace, const char* className, const char* format, ...);
__attribute__((format(printf, 1, 2))) ScriptingExceptionPtr CreateArgumentException(const char* format, ...);
__attribute__((format(printf, 1, 2))) ScriptingExceptionPtr
CreateInvalidOperationException(const char* format, ...);
__attribute__((format(printf, 1, 2))) ScriptingExceptionPtr CreateNullReferenceException(const char* format,
                                                                                         ...);
__attribute__((format(printf, 1, 2))) ScriptingExceptionPtr CreateIndexOutOfRangeException(const char* format,
                                                                                           ...);
ScriptingExceptionPtr CreateArgumentNullException(const char* argumentName);

// The engine assembly's image, which holds MoxelEngine.MoxelException. The scripting manager sets
// it when it loads the engine assembly and clears it (null) before the domain unloads.
void SetScriptingEngineImage(MonoImage* image);
MonoImage* GetScriptingEngineImage();

#undef MOXEL_RAISE_FORMAT

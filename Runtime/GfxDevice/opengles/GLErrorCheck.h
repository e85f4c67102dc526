#pragma once
// Draining GL's error queue at the points where the device wants errors told apart, around native
// plug-in events: each pending error is reported with the context text, at most eleven per check
// (the rest stay queued for the next one). glGetError synchronises with the driver, so checks are
// never made per draw. On the thread that owns the context.

struct CallLayerGLES;

// The text of a GL error code; "Unknown error" for codes outside GL's list.
const char* GetGLErrorText(unsigned int error);
// One log entry: "<context>: <text>", or the text alone without a context.
void ReportGLError(const char* context, const char* text, const char* file, int line);
// True when no error was pending (or GL gives no glGetError).
bool CheckGLErrors(CallLayerGLES& layer, const char* context, const char* file, int line);
// Records the call site in the layer and reports "no current context" when the calling thread has
// no GL context current.
void CheckCurrentGLContext(CallLayerGLES& layer, const char* context, const char* file, int line);

#pragma once
// Finding shaders: the built-in error shader (looked up once in the built-in resources and cached;
// its built form is shared by every unsupported shader), lookups by name through the script
// mapper, the lookup that shader builds use for fallbacks and dependencies, and the hook through
// which materials hear that a shader's built data goes away. Main thread.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

class Shader;
template <class T>
class PPtr;

// The built-in resource name of the error shader.
constexpr const char* kErrorShaderResourceName = "Internal-ErrorShader.shader";
// The built-in resource name of the shader that clears targets by drawing.
constexpr const char* kClearShaderResourceName = "Internal-Clear.shader";

// The cached error shader, looked up in the built-in resources when not cached yet (a null
// result is looked up again next time); publishes its built form as the error form.
Shader* GetErrorShader();
// The lookup above when nothing is cached yet; the engine's graphics start calls it.
void LoadErrorShader();
// The cached clear shader, looked up in the built-in resources when not cached yet (a null
// result is looked up again next time).
Shader* GetClearShader();
void ForgetClearShader(const Shader* shader);
// The cached error shader without a lookup.
Shader* GetLoadedErrorShader();
// Drops the cache when shader is the cached error shader (its destructor calls this).
void ForgetErrorShader(const Shader* shader);

// The lookup of a shader build. baked: only the listed dependencies are searched (by declared
// name, then by the legacy table's new name); otherwise the script mapper, and a found shader is
// appended to dependencies once. A found shader that still needs building is built first; one
// whose own build is under way counts as not found (a fallback cycle).
Shader* FindDependentShader(const core::string& name, dynamic_array<PPtr<Shader>>& dependencies, bool baked);

// Called when a shader's built data is released (rebuilt or destroyed), so materials built on it
// can let it go. One listener; null removes it.
typedef void (*ShaderDataReleasedCallback)(Shader* shader);
void SetShaderDataReleasedCallback(ShaderDataReleasedCallback callback);
void NotifyShaderDataReleased(Shader* shader);

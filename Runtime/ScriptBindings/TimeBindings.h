#pragma once
// The internal calls behind the static script class MoxelEngine.Time: the time manager's clocks
// as scripts read them (inside a fixed step the active clock is the fixed one, so deltaTime reads
// the fixed step there), and its setters, which clamp or refuse values themselves. Without a time
// manager every value reads 0 and the setters change nothing.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterTimeBindings();

// The player's entry point. Until the engine proper exists it brings the runtime up, exercises the
// labelled allocators and the log, and shuts the runtime down again.

#include "Runtime/Player/RuntimeStartup.h"

int main(int /*argc*/, char** /*argv*/)
{
    InitializeRuntime();
    CleanupRuntime();
    return 0;
}

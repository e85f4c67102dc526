#pragma once
// The asynchronous load of resources by path that scripts start (Resources.LoadAsync): the assets
// the resource manager lists under a path, each with its recorded dependencies, read on the
// preload thread like any object-list load. A path that names nothing gives an operation that is
// already done and never reaches the preload manager. Main thread.

#include "Runtime/Assets/LoadObjectsOperation.h"
#include "Runtime/Core/Containers/String.h"

class ResourceLoadOperation : public LoadObjectsOperation
{
public:
    explicit ResourceLoadOperation(MemLabelIdentifier label) : LoadObjectsOperation(label) {}

protected:
    ~ResourceLoadOperation() override = default;
};

// The entries stored under path (every entry for an empty path), queued, with the caller's
// reference; done at once when there are none. Without a resource manager nothing matches.
ResourceLoadOperation* CreateResourceLoadOperation(const core::string& path);

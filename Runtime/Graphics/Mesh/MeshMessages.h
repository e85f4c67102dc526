#pragma once
// The messages a mesh sends to its users (renderers, colliders): "OnDidModifyMesh" after its
// geometry changed, "OnDidModifyMeshBounds" after its bounds changed and "OnDidModifyMeshDelete"
// while it is being destroyed. Each carries the mesh (MessageData type Mesh, value the Mesh*).
// Registered by a static constructor of the mesh library.

#include "Runtime/BaseClasses/MessageIdentifier.h"

extern MessageIdentifier kOnDidModifyMesh;
extern MessageIdentifier kOnDidModifyMeshBounds;
extern MessageIdentifier kOnDidModifyMeshDelete;

#pragma once
// Built into the script bindings' library (Tools/Layers.txt): the conversions read and write
// managed arrays of the scripting host.
// Mesh channels, triangles and indices to and from managed arrays, for the mesh's internal calls
// (and, later, the command buffers and graphics calls that take script meshes). Script channels:
// 0 vertices, 1 normals, 2 colors, 3-6 uv to uv4, 7 tangents. Arrays hold Vector2, Vector3 or
// Vector4 by dimension, Color or Color32 for colours, int for indices. A channel outside 0-7, a
// dimension the channel does not take, or a count outside the array raises ArgumentException.
// Main thread, inside managed calls.

#include "Runtime/Mono/ScriptingArrays.h"

class Mesh;

namespace MeshScripting
{
// A new array of the mesh's vertex count with the channel converted into it.
ScriptingArrayPtr GetAllocArrayFromChannel(Mesh& mesh, int channel, bool colors32, int dimension);
// The same into the caller's array, which must hold the vertex count.
void GetArrayFromChannel(Mesh& mesh, int channel, bool colors32, int dimension, ScriptingArrayPtr values);
// The first count elements of values become the channel (null or 0: the channel is removed).
void SetArrayForChannel(Mesh& mesh, int channel, bool colors32, int dimension, ScriptingArrayPtr values, int count);
// The triangles of one sub-mesh, or of all with subMesh -1, as a new int array.
ScriptingArrayPtr GetTriangles(Mesh& mesh, int subMesh);
ScriptingArrayPtr GetIndices(Mesh& mesh, int subMesh);
// The first count ints of values become the sub-mesh's indices; subMesh -1 first makes the mesh
// one sub-mesh.
void SetIndices(Mesh& mesh, int subMesh, int topology, ScriptingArrayPtr values, int count, bool calculateBounds);
} // namespace MeshScripting

#pragma once
// Questions and edits over whole type trees: whether two subtrees describe the same serialized
// layout (deciding between the fast stream reader and the safe reader), a text dump for
// diagnostics, copying one node's description between trees, and renumbering a subtree while its
// inner byte sizes are recomputed. All of them work on trees owned by the calling thread.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TypeTree.h"

// True when the subtrees at a and b have the same byte sizes, versions, field names, type names
// and align-after flags (meta bit 0x4000), node by node, with the same number of children
// everywhere. Indexes, depths, the array flag, every other meta bit and byte offsets do not count.
bool IsTypeTreeEqual(const TypeTreeIterator& a, const TypeTreeIterator& b);
// The same, with equal indexes required as well.
bool IsTypeTreeEqualWithIndexes(const TypeTreeIterator& a, const TypeTreeIterator& b);

// Appends one line per node of the subtree at node, children one TAB deeper than their parent:
//   <indent TABs><name> Type:<type> ByteSize:<i> MetaFlag:<i>[ IsArray] (node index: <i>)
// The node index is the node's place in the node array, not its m_Index.
void DumpTypeTree(const TypeTreeIterator& node, core::string& out, int indent);
// Dumps the whole tree as console text.
void DebugPrintTypeTree(const TypeTree& tree);

// Gives destination (a node of tree) the description of source (a node of any tree, this one
// included): its type and field names stored by this tree's naming rule, its byte size, index,
// array flag, version and meta flags. The destination keeps its depth. False, with the node's
// names unchanged where they could not be stored, when the string buffer could not grow.
bool CopyTypeTreeNodeFrom(TypeTree& tree, const TypeTreeIterator& destination,
                          const TypeTreeIterator& source);

// Numbers the subtree at node depth first from counter (parents before their children), leaving
// counter one past the last number given, and recomputes the byte size of every inner node: the
// sum of its children's, or -1 when a child is variable-sized or the node is an array. Leaves keep
// their byte sizes.
void AssignTypeTreeIndexesAndByteSizes(TypeTree& tree, const TypeTreeIterator& node, std::int32_t& counter);

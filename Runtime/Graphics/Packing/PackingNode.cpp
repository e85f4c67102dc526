#include "Runtime/Graphics/Packing/PackingNode.h"

// The children come from the global new (label NewDelete), so the global delete frees them; it runs
// each child's destructor, which frees that child's own subtree first.
PackingNode::~PackingNode()
{
    delete firstChild;
    delete secondChild;
}

void PackingNode::Reset()
{
    delete firstChild;
    delete secondChild;
    firstChild = nullptr;
    secondChild = nullptr;
    occupied = 0;
    edgeFlags = 0;
}

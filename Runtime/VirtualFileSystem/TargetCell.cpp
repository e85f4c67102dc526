#include "Runtime/VirtualFileSystem/TargetCell.h"

void TargetCell::Destroy()
{
    // The label is read first: the destructor may leave nothing of the cell readable.
    const MemLabelIdentifier label = m_Label;
    this->~TargetCell();
    FreeWithLabel(this, label);
}

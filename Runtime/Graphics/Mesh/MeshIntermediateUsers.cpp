#include "Runtime/Graphics/Mesh/MeshIntermediateUsers.h"

void MeshIntermediateUserList::Add(MeshIntermediateUser& user)
{
    user.Unlink();
    user.m_List = this;
    user.m_Next = m_First;
    if (m_First != nullptr)
        m_First->m_Previous = &user;
    m_First = &user;
}

void MeshIntermediateUserList::ReleaseAll()
{
    // A user may destroy other users from its notice; each is unlinked before it is told.
    while (MeshIntermediateUser* user = m_First)
    {
        user->Unlink();
        user->OnMeshReleased();
    }
}

void MeshIntermediateUser::Unlink()
{
    if (m_List == nullptr)
        return;
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        m_List->m_First = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_List = nullptr;
    m_Previous = nullptr;
    m_Next = nullptr;
}

#pragma once
// The renderers of one frame's mesh draws (intermediate renderers) hold a mesh without owning it.
// They link a MeshIntermediateUser into the mesh's list; a mesh that is destroyed first tells each
// of them and unlinks them all, so a draw whose mesh has gone draws nothing instead of reading
// freed memory. Main thread only.

class MeshIntermediateUser;

// The head of a mesh's list of intermediate users.
class MeshIntermediateUserList
{
public:
    MeshIntermediateUserList() = default;
    ~MeshIntermediateUserList() { ReleaseAll(); }
    MeshIntermediateUserList(const MeshIntermediateUserList&) = delete;
    MeshIntermediateUserList& operator=(const MeshIntermediateUserList&) = delete;

    // Links the user at the front, out of any list it was in.
    void Add(MeshIntermediateUser& user);
    // Tells every user the mesh is going away (OnMeshReleased), unlinking each first.
    void ReleaseAll();
    bool IsEmpty() const { return m_First == nullptr; }

private:
    friend class MeshIntermediateUser;
    MeshIntermediateUser* m_First = nullptr;
};

class MeshIntermediateUser
{
public:
    MeshIntermediateUser() = default;
    MeshIntermediateUser(const MeshIntermediateUser&) = delete;
    MeshIntermediateUser& operator=(const MeshIntermediateUser&) = delete;

    // The mesh is being destroyed; the user is already unlinked.
    virtual void OnMeshReleased() = 0;
    void Unlink();
    bool IsLinked() const { return m_List != nullptr; }

protected:
    ~MeshIntermediateUser() { Unlink(); }

private:
    friend class MeshIntermediateUserList;
    MeshIntermediateUserList* m_List = nullptr;
    MeshIntermediateUser* m_Previous = nullptr;
    MeshIntermediateUser* m_Next = nullptr;
};

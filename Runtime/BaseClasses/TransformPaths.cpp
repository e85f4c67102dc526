// Finding transforms by a path of game-object names and building such a path. Searches nest once
// per path segment and per ".." step; one counter shared by all of them bounds the nesting, so a
// pathological path gives null instead of exhausting the stack.

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"

namespace
{
constexpr int kMaxPathSearchNesting = 2000;
int s_PathSearchNesting = 0;

class PathSearchNesting
{
public:
    PathSearchNesting() : m_Allowed(++s_PathSearchNesting <= kMaxPathSearchNesting) {}
    ~PathSearchNesting() { --s_PathSearchNesting; }
    bool Allowed() const { return m_Allowed; }

private:
    bool m_Allowed;
};

// The first segment of path: its length, and the rest after its "/" (null when it is the last).
std::size_t FirstSegment(const char* path, const char*& rest)
{
    const char* slash = std::strchr(path, '/');
    rest = slash != nullptr ? slash + 1 : nullptr;
    return slash != nullptr ? static_cast<std::size_t>(slash - path) : std::strlen(path);
}

bool NameIs(const char* name, const char* segment, std::size_t length)
{
    return name != nullptr && std::strlen(name) == length && std::memcmp(name, segment, length) == 0;
}

Transform* FindAmongActive(const ActiveGameObjectNode& head, const char* segment, std::size_t length,
                           const char* rest, bool rootOnly)
{
    for (const ActiveGameObjectNode* node = head.next; node != nullptr && node != &head; node = node->next)
    {
        GameObject* go = node->owner;
        if (go == nullptr || !NameIs(go->GetName(), segment, length))
            continue;
        Transform* transform = go->QueryComponent<Transform>();
        if (transform == nullptr || (rootOnly && transform->GetParent() != nullptr))
            continue;
        if (rest == nullptr)
            return transform;
        if (Transform* found = transform->FindByPath(rest, true))
            return found;
    }
    return nullptr;
}
} // namespace

Transform* Transform::FindByPath(const char* path, bool activeOnly)
{
    PathSearchNesting nesting;
    if (!nesting.Allowed() || path == nullptr)
        return nullptr;
    if (*path == '\0')
        return this;
    if (*path == '/')
        return FindActiveTransformByPath(path);

    const char* rest = nullptr;
    const std::size_t length = FirstSegment(path, rest);
    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        if (rest == nullptr)
            return m_Father;
        return m_Father != nullptr ? m_Father->FindByPath(rest, false) : nullptr;
    }
    for (std::size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
            continue;
        if (activeOnly)
        {
            GameObject* go = child->GetGameObjectPtr();
            if (go == nullptr || !go->IsActiveInHierarchy())
                continue;
        }
        if (!NameIs(child->GetName(), path, length))
            continue;
        if (rest == nullptr)
            return child;
        if (Transform* found = child->FindByPath(rest, false))
            return found;
    }
    return nullptr;
}

Transform* FindActiveTransformByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const bool rootOnly = *path == '/';
    if (rootOnly)
        ++path;
    if (*path == '\0')
        return nullptr;
    const ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    const char* rest = nullptr;
    const std::size_t length = FirstSegment(path, rest);
    if (Transform* found = FindAmongActive(lists->tagged, path, length, rest, rootOnly))
        return found;
    return FindAmongActive(lists->untagged, path, length, rest, rootOnly);
}

core::string CalculateTransformPath(const Transform* transform, const Transform* root)
{
    core::string path(kMemString);
    if (transform == nullptr)
        return path;
    // A father chain that loops has no top to name a path from.
    if (transform->GetParent() != nullptr && &const_cast<Transform*>(transform)->GetRoot() == transform)
        return path;
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    chain.reserve(32);
    for (const Transform* t = transform; t != nullptr && t != root; t = t->GetParent())
    {
        if (!chain.push_back(t))
            return path;
    }
    path.reserve(512);
    for (std::size_t i = chain.size(); i > 0; --i)
    {
        if (i != chain.size())
            path.push_back('/');
        path.append(chain[i - 1]->GetName());
    }
    return path;
}

void AppendTransformPathComponent(core::string& path, const char* name)
{
    if (path.empty())
    {
        path.assign(name);
        return;
    }
    path.push_back('/');
    path.append(name);
}

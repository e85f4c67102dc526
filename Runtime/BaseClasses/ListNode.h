#pragma once
// An intrusive doubly linked list: each node carries {previous, next, owner}, and a list is a head
// node whose links point at itself while it is empty. An unlinked node has both links null. The
// owner is the object the node stands for; a head has none. A node leaves whatever list holds it
// when it is destroyed, so no list keeps a freed node. Not thread safe.

template <class T>
class ListNode
{
public:
    explicit ListNode(T* owner = nullptr) : m_Previous(nullptr), m_Next(nullptr), m_Owner(owner) {}
    ~ListNode() { RemoveFromList(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }
    bool IsInList() const { return m_Next != nullptr; }
    ListNode* GetNext() const { return m_Next; }
    ListNode* GetPrevious() const { return m_Previous; }

    // Unlinks the node from the list that holds it and clears its links; nothing for an unlinked
    // node.
    void RemoveFromList()
    {
        if (m_Next == nullptr)
            return;
        m_Previous->m_Next = m_Next;
        m_Next->m_Previous = m_Previous;
        m_Previous = nullptr;
        m_Next = nullptr;
    }

private:
    template <class U>
    friend class List;

    ListNode* m_Previous;
    ListNode* m_Next;
    T* m_Owner;
};

// The head of a list of ListNode<T>. Iteration runs from the head's next back to the head.
template <class T>
class List
{
public:
    typedef ListNode<T> Node;

    List() { m_Head.m_Previous = m_Head.m_Next = &m_Head; }
    // Nodes still linked are let go unlinked, so none points at the freed head.
    ~List() { Clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool IsEmpty() const { return m_Head.m_Next == &m_Head; }
    Node* First() const { return IsEmpty() ? nullptr : m_Head.m_Next; }
    Node* Last() const { return IsEmpty() ? nullptr : m_Head.m_Previous; }
    Node* Begin() const { return m_Head.m_Next; }
    const Node* End() const { return &m_Head; }

    // Unlinks the node from any list it is in and puts it at the end.
    void PushBack(Node& node)
    {
        node.RemoveFromList();
        node.m_Previous = m_Head.m_Previous;
        node.m_Next = &m_Head;
        m_Head.m_Previous->m_Next = &node;
        m_Head.m_Previous = &node;
    }

    // Unlinks the node from any list it is in and puts it at the front.
    void PushFront(Node& node)
    {
        node.RemoveFromList();
        node.m_Next = m_Head.m_Next;
        node.m_Previous = &m_Head;
        m_Head.m_Next->m_Previous = &node;
        m_Head.m_Next = &node;
    }

    // Moves every node of other, in order, onto the end of this list; other becomes empty.
    void SpliceBack(List& other)
    {
        if (other.IsEmpty() || &other == this)
            return;
        Node* first = other.m_Head.m_Next;
        Node* last = other.m_Head.m_Previous;
        first->m_Previous = m_Head.m_Previous;
        m_Head.m_Previous->m_Next = first;
        last->m_Next = &m_Head;
        m_Head.m_Previous = last;
        other.m_Head.m_Previous = other.m_Head.m_Next = &other.m_Head;
    }

    // Unlinks every node.
    void Clear()
    {
        while (!IsEmpty())
            m_Head.m_Next->RemoveFromList();
    }

private:
    Node m_Head;
};

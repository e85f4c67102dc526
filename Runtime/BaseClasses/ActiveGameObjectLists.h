#pragma once
// The two lists of game objects that are active in the hierarchy: the tagged list (tag other than
// 0 when linked) and the untagged list. Each is a circular doubly linked list through the game
// objects' own nodes, with a head node that points at itself when the list is empty; objects are
// linked at the newest end and readers walk from the oldest (head.next) to the newest. The block
// exists between GameObject's class initialise and clean-up hooks; main thread only.

class GameObject;

struct ActiveGameObjectNode
{
    ActiveGameObjectNode* next = nullptr;
    ActiveGameObjectNode* previous = nullptr;
    GameObject* owner = nullptr;

    bool IsLinked() const { return previous != nullptr; }
    // Takes the node out of its list; nothing when it is in none.
    void Unlink();
    // Links the node (unlinked first) in front of head, at the list's newest end.
    void InsertBefore(ActiveGameObjectNode& head);
};

struct ActiveGameObjectLists
{
    ActiveGameObjectNode tagged;
    ActiveGameObjectNode untagged;
};

// Null outside the hooks' lifetime.
ActiveGameObjectLists* GetActiveGameObjectLists();
// Makes the block with both lists empty; nothing when it exists. False when memory could not be had.
bool CreateActiveGameObjectLists();
// Unlinks every member, so no node keeps pointing at the freed heads, then frees the block.
void DestroyActiveGameObjectLists();

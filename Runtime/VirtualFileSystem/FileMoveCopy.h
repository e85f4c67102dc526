#pragma once
// Moving and copying entries, also between handlers (FileEntry::MoveTo, CopyThenDelete, CopyTo and
// MoveWithin, defined in FileMoveCopy.cpp). Within one handler a move is the handler's own (a
// rename on the local disk); otherwise, or when the handler cannot move there, the tree is copied
// and the source deleted, taking care that every failure leaves the data recoverable and reporting
// every state that is not. The operations run on the calling thread and hold no lock of their own.
//
// MoveTo: true when the data is at the destination and no longer at the source. Within one handler
// the handler's move is tried first; a failure other than "not supported" or "across handlers"
// ends the move. With kMoveKeepBackup an existing destination is first moved aside to its path
// with ".bak" appended, deleted once the move has succeeded and moved back when it failed.
// CopyThenDelete: CopyTo, then deletes the source (a folder is first moved aside to its path with
// ".tmp" appended). A failed copy removes what the copy created and nothing that was at the
// destination before; a source that cannot be deleted is restored from the copy where possible.
// CopyTo: recursive copy; the source stays. A file goes through the handler's CopyFile when both
// entries share their handlers, otherwise it streams through one buffer of at most 64 KiB.
// MoveWithin: the source owner's Move, for callers that already compared the two handlers.

#include <cstdint>

#include "Runtime/VirtualFileSystem/FileEntry.h"

enum FileMoveFlags : std::uint32_t
{
    // CopyTo first deletes the destination recursively; MoveTo then keeps no backup.
    kMoveOverwrite = 1,
    // MoveTo keeps an existing destination as a backup until the move has succeeded (ignored
    // together with kMoveOverwrite).
    kMoveKeepBackup = 2,
    // CopyTo counts a file as copied when its destination already exists: the rollback of a
    // folder move uses it to put back only what the failed deletion removed.
    kCopySkipExisting = 4,
};

#pragma once
// Built into the file system library (Tools/Layers.txt): these work through the virtual file
// system.
// The replacing move behind MoveReplaceFile, MoveFileOrDirectory and WriteBytesToFile: a move that
// keeps an existing destination aside until it has succeeded (FileEntry::MoveTo with
// kMoveKeepBackup, see Runtime/VirtualFileSystem/FileMoveCopy.h).

#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/FileMoveCopy.h"

inline bool MoveEntryReplacing(FileEntry& source, FileEntry& destination)
{
    return source.MoveTo(destination, kMoveKeepBackup);
}

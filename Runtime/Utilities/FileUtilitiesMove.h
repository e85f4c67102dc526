#pragma once
// The replacing move behind MoveReplaceFile, MoveFileOrDirectory and WriteBytesToFile. Within one
// handler the handler's own move is tried first (on the local disk a rename, which replaces a file
// atomically). When that cannot be done, a file at the destination is first moved aside to its
// path with ".bak" appended (a folder there is never replaced); the source is then moved, or copied and
// deleted when the two paths are served by different handlers or devices. The backup is deleted once the move
// has succeeded and moved back when it failed, so the destination is never lost.

class FileEntry;

bool MoveEntryReplacing(FileEntry& source, FileEntry& destination);

#pragma once
// Whether the serialized files of an asset bundle can be read by this player: a file without
// stored type trees is usable only when the old type hash of every one of its types equals the
// hash this player was built with for that class (for script data, for that script). The
// expected hashes come from the player's build settings, which install an ExpectedTypeHashes;
// until they do, every class and script expects the all-zero hash. The checks never log: they
// return false and leave the message, naming the bundle, in error for the loader to report.

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/Hash128.h"

class SerializedFile;
struct TypeInfo;

class ExpectedTypeHashes
{
public:
    virtual ~ExpectedTypeHashes() = default;
    // The all-zero hash for a class or script the build did not list.
    virtual Hash128 GetRuntimeClassHash(const TypeInfo* type) const = 0;
    virtual Hash128 GetScriptHash(const Hash128& scriptID) const = 0;
};

// Null uninstalls; the caller keeps ownership. Installed during start-up, before bundles load.
void SetExpectedTypeHashes(const ExpectedTypeHashes* hashes);
const ExpectedTypeHashes* GetExpectedTypeHashes();

// The check of one opened file against hashes (null: every hash expected all zero). A file with
// type trees or without types passes; otherwise the first type whose hash differs fails with the
// scripts message (script data) or the run-time classes message, later types unexamined. error is
// left as it was on success.
bool CheckSerializedFileTypeCompatibility(const SerializedFile& file, const ExpectedTypeHashes* hashes,
                                          const core::string& bundleName, core::string& error);
// The same for the file the persistent manager holds open under filePath, against the installed
// hashes. A path without an open file cannot be vouched for: it fails with the run-time classes
// message.
bool CheckSerializedFileTypeCompatibility(const core::string& filePath, const core::string& bundleName,
                                          core::string& error);

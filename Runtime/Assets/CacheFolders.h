#pragma once
// The on-disk layout of the asset-bundle caches: the cache info and version info files ("__info"),
// the naming of version folders (bundle/hash) and of the older single-folder layout, the caching
// root with its shared download area "Temp", and the folder moves that put downloads into place.
// Names that come from scripts or downloads become path parts here, so every name is checked: a
// name that could leave its cache (empty, ".", "..", separators, control bytes) names no folder.
// Stateless apart from the process-wide folder-creation mutex; any thread may call these.

#include <cstdint>
#include <map>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/Hash128.h"

class Cache;

// The file name of both info files, the cached bundle and the in-use marker of a version folder.
extern const char* const kCacheInfoFileName;
extern const char* const kCacheDataFileName;
extern const char* const kCacheLockFileName;
// The shared download folder under the caching root; never a cache itself.
extern const char* const kCachingTempFolderName;

// Info files larger than this are refused unread.
constexpr std::uint64_t kCacheInfoFileMaxSize = 64 * 1024;

using CacheFileNames = dynamic_array<core::string>;
// Version folder path -> bytes of the files directly inside it, in byte-wise path order.
using CacheFolderSizes = std::map<core::string, std::uint64_t, std::less<core::string>,
                                  stl_allocator<std::pair<const core::string, std::uint64_t>, kMemSTL>>;

// The seconds since the epoch that cache stamps use.
std::int64_t GetCacheTimeNow();

// Cache info file of a cache folder: "%llu\n%d\n%llu\n" of expiration time, format 1 and the
// oldest indexed last-used time. The expiration time of line 1 is stored even when the rest of
// the file is malformed; a missing or unreadable file changes nothing. False unless well formed.
bool ReadCacheInfo(const core::string& folder, std::int64_t& expirationTime, std::int64_t& oldestTime);
// Writes the text, replacing the old file only once the new one is complete; false on failure.
bool WriteCacheInfoFile(const core::string& folder, std::int64_t expirationTime, std::int64_t oldestTime);

// Version info file of a version folder: -1, the last-used time, the count of names, the names.
// names may be null when only the time is wanted; time may be null too. A count larger than the
// lines that follow is refused before anything is sized by it.
bool ReadVersionInfo(const core::string& folder, std::int64_t* time, CacheFileNames* names);
// Returns the bytes written, 0 on failure.
std::uint32_t WriteVersionInfo(const core::string& folder, const CacheFileNames& names, std::int64_t time);
std::uint32_t WriteVersionInfo(const core::string& folder, const CacheFileNames& names);

// Whether text may be one component of a cache path: not empty, not "." or "..", and free of
// '/', '\\' and bytes below 0x20 (an embedded NUL included).
bool IsSafeCachePathComponent(const core::string& text);
// Exactly 32 hex digits, the form of a version folder's name.
bool IsVersionFolderName(const char* name);

// The folder of a bundle inside a cache: the bundle name without its extension, or, for an empty
// name, the last component of the URL (backslashes read as '/', cut at the first '?') without its
// extension. Empty when that is not a safe path component.
core::string GetCachedBundleFolderName(const core::string& url, const core::string& bundleName);
// bundle folder + '/' + the 32-digit hash; empty when the bundle folder is.
core::string GetCachedVersionFolderName(const core::string& url, const core::string& bundleName,
                                        const Hash128& hash);
// The 40-digit SHA-1 of the URL's last component (cut at '?') followed by the hash's digits when
// the hash is not zero: the name of a version in the older layout.
core::string GetLegacyCacheFolderName(const core::string& url, const Hash128& hash);

// The user cache folder joined with name (the folder itself for an empty name); with create, the
// folder is made sure to exist and the empty string means it could not be.
core::string GetCachingRootPath(const core::string& name, bool create);
// The path when it is a directory afterwards (created with its parents under one process-wide
// mutex), else the empty string.
core::string EnsureFolderExists(const core::string& path);
// A new empty uniquely named folder under the caching root's "Temp"; empty on failure.
core::string CreateCachingTempFolder();
// Deletes the folders under "Temp" whose downloads are gone: every entry but those holding a
// "__lock" that is locked.
void CleanCachingTempFolder();
// Moves a folder into place; refuses an existing destination. Errors are logged.
bool MoveCacheFolder(const core::string& source, const core::string& destination);
// Replaces newPath by the folder at oldPath, creating newPath's parent when missing.
bool MigrateCacheFolder(const core::string& oldPath, const core::string& newPath);
// Every backslash becomes '/'.
void NormalizeCachePath(core::string& path);

// The version folders of a cache and the bytes of the files directly inside each. Only the layout
// is walked: bundle folders at the top, 32-hex version folders below them; symbolic links and
// anything else are neither followed nor counted. False when the cache folder cannot be listed.
bool CollectFolderSizes(const core::string& cacheFolder, CacheFolderSizes& out);
// The real subdirectories (no symbolic links) of a folder, in byte-wise order of their paths.
bool ListSubdirectories(const core::string& folder, dynamic_array<core::string>& out);
// Whether path lies strictly inside root: below it only plain components (no "..", "." or empty
// ones) and no symbolic link on the way.
bool IsPathInsideCacheRoot(const core::string& root, const core::string& path);
// Deletes an item of a cache; a path not inside root is refused and nothing is touched.
bool DeleteInsideCacheRoot(const core::string& root, const core::string& path);

#pragma once
// The per-user folders of the Linux player, after the XDG base-directory variables with folders
// under HOME as their fallbacks, each ending in the product folder "moxel3d". Nothing here creates
// a folder. Any thread may call these.

#include "Runtime/Core/Containers/String.h"

// The product folder that ends every per-user folder.
constexpr const char kUserProductFolderName[] = "moxel3d";

// The value of variable joined with the product folder when the variable holds an absolute folder;
// otherwise HOME joined with fallback (and then with the product folder when appendProductFolder is
// set). A variable or HOME that is empty counts as unset, and so does a relative variable. Without HOME it
// reports "Can't get home directory!" as an error and returns the empty string.
core::string GetXdgUserFolder(const char* variable, const char* fallback, bool appendProductFolder);

// $XDG_CONFIG_HOME/moxel3d, else $HOME/.config/moxel3d. The first non-empty answer is kept for
// the process; an empty one is looked up again on the next call.
core::string GetUserConfigFolder();
// $XDG_CACHE_HOME/moxel3d, else $HOME/.cache/moxel3d, kept the same way.
core::string GetUserCacheFolder();

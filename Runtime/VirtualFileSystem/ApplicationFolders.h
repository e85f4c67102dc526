#pragma once
// The folders a game keeps its saved data and caches in, named after its company and product
// names, and the folders that come with the game. Older naming schemes made other folder names
// from the same names; a folder of an older scheme that exists is used instead of the current one
// so that saved data keeps being found. Nothing is kept between calls. Any thread may call these.
//
// Naming modes (a byte is plain when it is an ASCII letter or digit or ASCII white space):
//   0: every byte whose left neighbour is not plain becomes '_' (oldest scheme, lookup only)
//   1: every byte that is not plain becomes '_' (lookup only)
//   2: the company's NUL " % * . / : < > ? \ | become '_', the product stays (lookup only)
//   3: both names as in mode 2 (the current scheme, created when nothing older exists)

#include "Runtime/Core/Containers/String.h"

enum CompanyProductNameMode : int
{
    kCompanyProductNameOldest = 0,
    kCompanyProductNamePlain = 1,
    kCompanyProductNameCompanyOnly = 2,
    kCompanyProductNameCurrent = 3,
};

// The two parts of the mode joined as company/product (an empty part gives the other alone).
core::string BuildCompanyProductPath(const core::string& company, const core::string& product, int mode);
// The company part, '_', the product part.
core::string BuildCompanyProductName(const core::string& company, const core::string& product, int mode);

// out = base joined with the mode-1, then the mode-2 path; true for the first that is an existing
// folder. Otherwise out is the mode-3 path and the result is false.
bool FindCompanyProductFolder(const core::string& base, const core::string& company,
                              const core::string& product, core::string& out);

// The game's folder inside base: an existing folder of mode 0, 1 or 2 (in that order), else the
// mode-3 folder, created with its missing parents. Empty when base is empty or the folder cannot
// be created.
core::string GetCompanyProductFolder(const core::string& base, const core::string& company,
                                     const core::string& product);

// GetCompanyProductFolder in the user configuration and the user cache folder.
core::string GetPersistentDataPath(const core::string& company, const core::string& product);
core::string GetTemporaryCachePath(const core::string& company, const core::string& product);
// The same with the player settings' company and product names (both empty while no settings
// exist).
core::string GetPersistentDataPath();
core::string GetTemporaryCachePath();

// The player's data folder and its "StreamingAssets" folder.
core::string GetDataPath();
core::string GetStreamingAssetsPath();

// The mode-0 name when a folder of that name exists in the current directory, else the mode-1
// name when one exists, else the mode-3 name.
core::string GetDefaultCacheName(const core::string& company, const core::string& product);
core::string GetDefaultCacheName();

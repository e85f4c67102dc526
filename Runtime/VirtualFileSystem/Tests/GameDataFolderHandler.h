#pragma once
// Test helper: the local file-system handler with the game's data folder put where a test wants it
// (a scratch folder), for code that looks things up below the data folder.

#include <string>
#include <utility>

#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"

class GameDataFolderHandler : public LocalFileSystemPosix
{
public:
    explicit GameDataFolderHandler(std::string dataFolder) : m_DataFolder(std::move(dataFolder)) {}
    core::string GetDataFolder() override { return core::string(m_DataFolder.c_str()); }

private:
    std::string m_DataFolder;
};

#pragma once
// Where the log output goes: standard output, a log file named by the entry point, or a default
// file under the user's home folder chosen once, at the first message after the player settings
// are loaded. While a file is the log output, descriptors 1 and 2 point into it too, so text that
// libraries print lands in the same file. The cleaned log is a second file that receives the short
// form of every report. The entry point calls RedirectLogOutput, AddCleanedLogFile and
// RestoreStdout from the main thread; LogWriteV may ask for the output from any thread.

#include <cstdio>

// What the loaded player settings say about a log file. The player installs the query once its
// settings manager exists; until then, or without a query, the settings count as not loaded.
enum PlayerLogFileSetting : int
{
    kPlayerSettingsNotLoaded = 0,
    kPlayerLogFileWanted = 1,
    kPlayerLogFileNotWanted = 2,
};
using PlayerLogFileSettingQuery = PlayerLogFileSetting (*)();
void SetPlayerLogFileSettingQuery(PlayerLogFileSettingQuery query);

// Saves standard output (first call only, so RestoreStdout always returns to the original
// console), then makes the log output standard output for a null, empty or "-" path, else the
// file at path opened for writing, with descriptors 1 and 2 redirected into it. A file that cannot
// be opened is reported on standard error and changes nothing else: with no output chosen yet the
// next message takes the default.
void RedirectLogOutput(const char* path);
// Flushes standard output, puts the saved console descriptor back onto it, moves the stream to the
// console's current position and clears its error state. Only flushes when standard output was
// not saved. Standard error and
// the log output stay where they are.
void RestoreStdout();

// Makes file the cleaned log: every report's short form is written to it and flushed. A null file
// adds nothing; a second file replaces the first, which stays open and owned by the caller.
void AddCleanedLogFile(FILE* file);

// Path of the default log file once it was chosen, else an empty text.
const char* GetLogFilePath();

// The default output, asked for by LogWriteV whenever no log output is set. Standard output while
// the player settings are not loaded (asked again at the next message). Otherwise the choice is
// made once for the process: $MOXEL_LOG_FILE, or Player.log in $HOME/.config/moxel3d (the folder
// is created either way); standard output for good when the settings want no file, HOME is unset
// or the file cannot be opened. Never null.
FILE* ChooseDefaultLogOutput();

// Engine clean-up: frees the log printer list and the remembered path. The log output stays open
// until the process ends, and later reports still reach it.
void CleanupLogFile();

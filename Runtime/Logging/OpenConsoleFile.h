#pragma once
// Opens the console log file (the file the log output was redirected to) for the user to read,
// behind the script call that asks for it. Nothing happens while the log goes to standard output.

void OpenConsoleFile();

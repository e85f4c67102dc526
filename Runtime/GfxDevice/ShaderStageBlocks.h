#pragma once
// Combined shader texts hold every stage of a program: shared text, and one block per stage that
// opens with a line "#ifdef <STAGE>" and closes with its matching "#endif". Devices cut such a text
// into its stages with ExtractShaderStageBlock. Pure; any thread.

#include "Runtime/Core/Containers/String.h"

// The contents of the first block that opens with "#ifdef " and the stage name (the whole name, not
// the start of a longer one), between its opening line and its matching "#endif" line; remainder
// gets the text without that block, both directive lines included. Without such a block the result
// is empty and remainder is the whole text. A block left open runs to the end of the text.
core::string ExtractShaderStageBlock(const char* stageName, const core::string& text,
                                     core::string& remainder);

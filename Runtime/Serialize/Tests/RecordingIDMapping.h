#pragma once
// Test helper for the reference remapper: an ID mapping that records every ID it is asked for, in
// order, and answers the ID plus 1000 (0 stays 0).

#include <vector>

#include "Runtime/Serialize/PPtrRemapTransfer.h"

class RecordingIDMapping : public InstanceIDMapping
{
public:
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags) override
    {
        asked.push_back(oldID);
        return oldID == 0 ? 0 : oldID + 1000;
    }
    std::vector<InstanceID> asked;
};

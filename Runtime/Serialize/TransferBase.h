#pragma once
// What every transfer visitor shares: the options word (TransferFlags) and the starter's opaque
// user data, which every set-up clears and no visitor operation reads. Visitors that see only
// data of the current layout (the stream visitors and the type-tree builder) answer the version
// questions of Transfer bodies for that layout: bodies ask them only about older layouts, so they
// take their current-version branch.

#include "Runtime/Serialize/TransferFlags.h"

class TransferBase
{
public:
    TransferFlags GetFlags() const { return m_Flags; }
    bool NeedsFlag(TransferFlags flag) const { return (m_Flags & flag) != 0; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

    bool IsCurrentVersion() const { return true; }
    // True when the data is of the older layout version.
    bool IsVersion(int) const { return false; }
    // True when the data's layout version is at most version (older than the current one).
    bool IsVersionAtMost(int) const { return false; }

protected:
    TransferBase() = default;
    void ResetBase(TransferFlags flags)
    {
        m_Flags = flags;
        m_UserData = nullptr;
    }

    TransferFlags m_Flags = kNoTransferFlags;
    void* m_UserData = nullptr;
};

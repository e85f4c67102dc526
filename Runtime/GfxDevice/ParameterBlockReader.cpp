#include "Runtime/GfxDevice/ParameterBlockReader.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

void ParameterBlockReader::Fail()
{
    if (!m_Failed)
    {
        const core::string message =
            FormatString("%s: the parameter value block does not match the program's parameters", m_Owner);
        ErrorString(message.c_str());
    }
    m_Failed = true;
}

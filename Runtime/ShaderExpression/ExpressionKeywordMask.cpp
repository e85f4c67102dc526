#include "Runtime/ShaderExpression/ExpressionKeywordMask.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/ShaderExpression/ExpressionConversions.h"
#include "Runtime/ShaderExpression/ExpressionEvaluator.h"

constexpr std::size_t kExpressionMaskBits = 64;

bool SetExpressionInputValue(ExpressionValueArray& values, std::int64_t slot, std::int32_t baseType,
                             std::uint64_t componentCount, const void* components)
{
    if (slot < 0 || static_cast<std::uint64_t>(slot) >= values.size() || !IsExpressionElementType(baseType) ||
        componentCount == 0 || componentCount > kExpressionMaxElements || components == nullptr)
        return false;
    ExpressionValue value = MakeZeroedExpressionValue(baseType, componentCount);
    std::memcpy(value.data, components, static_cast<std::size_t>(componentCount) * 4);
    values[static_cast<std::size_t>(slot)] = value;
    return true;
}

bool IsExpressionResultTrue(const ExpressionValue& result)
{
    return ReadConvertedExpressionElement<ExpressionBoolElement>(result, 0) != 0;
}

std::uint64_t EvaluateExpressionMask(ExpressionEvaluator* const* expressions, std::size_t count,
                                     ExpressionValueArray& values)
{
    if (count > kExpressionMaskBits)
    {
        // Asked on every draw: the log hears of it once.
        LogMessageOnce(
            core::string("Keyword expressions past the 64th have no bit in the mask and are not evaluated"),
            kLogModeError, 0);
        count = kExpressionMaskBits;
    }
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < count; ++k)
    {
        if (expressions[k] != nullptr && IsExpressionResultTrue(expressions[k]->Evaluate(values)))
            mask |= std::uint64_t(1) << k;
    }
    return mask;
}

#include "Runtime/Utilities/PlayableArgumentChecks.h"

#include "Runtime/Mono/ScriptingExceptions.h"

namespace
{
const char kGraphDeleted[] = "This PlayableGraph is invalid. It may have been deleted.";
const char kPlayableDeleted[] = "The playable passed as an argument is invalid. It may have been deleted.";
} // namespace

bool ValidatePlayableGraph(const HPlayableGraph& graph)
{
    // The version comes first: a default handle also has a null record, and its message is the
    // one that says how to make a graph.
    if (graph.version == 0)
        RaiseInvalidOperationException("%s", "This PlayableGraph is invalid. To create a valid "
                                             "PlayableGraph, please use the CreateGraph method.");
    if (graph.record == nullptr)
        RaiseNullReferenceExceptionFormatted(
            "%s", "This PlayableGraph is null. Call IsValid() on PlayableGraphs to "
                  "verify that they are valid before calling methods on them.");
    if (!graph.IsValid())
        RaiseInvalidOperationException("%s", kGraphDeleted);
    return true;
}

bool ValidatePlayableOutput(const HPlayableOutput& output)
{
    if (output.version == 0)
        RaiseInvalidOperationException("%s",
                                       "This PlayableOutput is invalid. To create a valid PlayableOutput, "
                                       "please use the PlayableGraph.CreateOutput method.");
    if (output.record == nullptr)
        RaiseNullReferenceExceptionFormatted("%s",
                                             "This PlayableOutput is null. Call IsValid() on PlayableOutputs "
                                             "to verify that they are valid before calling methods on them.");
    if (!output.IsValid())
        RaiseInvalidOperationException("%s", "This PlayableOutput is invalid. It may have been deleted.");
    return true;
}

bool ValidatePlayableArgument(const HPlayable& playable, bool acceptNull)
{
    if (playable.version == 0)
        RaiseArgumentException("%s",
                               "The playable passed as an argument is invalid. To create a valid playable, "
                               "please use the appropriate Create method");
    if (playable.record == nullptr)
    {
        if (acceptNull)
            return true;
        RaiseArgumentNullException(
            "The playable passed as an argument is null. Call IsValid() on playables to "
            "verify that they are valid before you use them.");
    }
    if (!playable.IsValid())
        RaiseInvalidOperationException("%s", kPlayableDeleted);
    return true;
}

bool PlayableIsInGraph(const HPlayableGraph& graph, const HPlayable& playable)
{
    if (!graph.IsValid())
        RaiseInvalidOperationException("%s", kGraphDeleted);
    if (!playable.IsValid())
        RaiseInvalidOperationException("%s", kPlayableDeleted);
    return playable.Get().graph == &graph.Get();
}

bool PlayableCanChangeInputs(const HPlayable& playable)
{
    return (playable.Get().flags & kPlayableInputsLocked) == 0;
}

bool PlayableCanSetWeights(const HPlayable& playable)
{
    return (playable.Get().flags & kPlayableWeightsLocked) == 0;
}

bool PlayableCanDestroy(const HPlayable& playable)
{
    return (playable.Get().flags & kPlayableNotDestroyable) == 0;
}

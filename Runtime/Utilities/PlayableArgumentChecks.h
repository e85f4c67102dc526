#pragma once
// Built into the scripting host library (Tools/Layers.txt): these raise managed exceptions over
// the director's handles.
// Checks shared by the internal calls behind the managed playable API: a bad graph, output or
// playable argument becomes the managed exception scripts expect. A failed check raises through the
// scripting host's raisers and never returns (see ScriptingExceptions.h), so callers hold nothing
// that needs releasing when they call these. Only code reached from a managed call may use them.

#include "Runtime/Director/PlayableHandles.h"

// True, or raises.
bool ValidatePlayableGraph(const HPlayableGraph& graph);
bool ValidatePlayableOutput(const HPlayableOutput& output);
// A null playable (never created handles excepted) passes when acceptNull is set.
bool ValidatePlayableArgument(const HPlayable& playable, bool acceptNull);
// Whether the playable belongs to the graph; raises when either handle is not valid.
bool PlayableIsInGraph(const HPlayableGraph& graph, const HPlayable& playable);

// For a valid playable (pass it through ValidatePlayableArgument first): whether its node flags
// allow the change.
bool PlayableCanChangeInputs(const HPlayable& playable);
bool PlayableCanSetWeights(const HPlayable& playable);
bool PlayableCanDestroy(const HPlayable& playable);

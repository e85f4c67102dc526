#pragma once
// Conversions between the views of a Transform property: vector and rotation curves split into
// one float curve per component, a float curve written into one component, and rotation curves
// turned into Euler-angle curves (degrees) and back, using the curves' rotation order. Wrap modes
// travel through their script values. The calls return false when the key arrays could not be
// sized (or, for SetComponentCurve, the component does not exist), leaving the outputs partly set.

#include "Runtime/Math/AnimationCurve.h"

bool SplitIntoFloatCurves(const AnimationCurveVec3& source, AnimationCurve* out[3]);
bool SplitIntoFloatCurves(const AnimationCurveQuat& source, AnimationCurve* out[4]);

// Writes source into component (0-2, or 0-3 for rotations) of target. An empty target is built
// from defaultValue; otherwise target first gains a key at every source key time (split from its
// own segments) and then takes the component's value and slopes at each of its key times.
bool SetComponentCurve(const AnimationCurve& source, int component, AnimationCurveVec3& target,
                       const Vector3f& defaultValue);
bool SetComponentCurve(const AnimationCurve& source, int component, AnimationCurveQuat& target,
                       const Quaternionf& defaultValue);

// Euler angles in degrees, with slopes taken from the tangent points a third of the way to each
// neighbour so that a tangent crossing +-180 degrees takes the short way. A source with fewer than
// two keys gives its keys' angles with zero slopes.
bool QuaternionToEulerCurves(const AnimationCurveQuat& source, AnimationCurve* out[3]);

// The rotation of the three Euler curves (degrees) at time, in x's rotation order.
Quaternionf EvaluateEulerCurvesAsQuaternion(AnimationCurve& x, AnimationCurve& y, AnimationCurve& z,
                                            float time);

// target gains a key at every key time of x, y and z; each key then holds the rotation there, with
// slopes measured a thousandth of a segment inside each end, and the signs aligned.
bool EulerCurvesToQuaternionCurve(AnimationCurve& x, AnimationCurve& y, AnimationCurve& z,
                                  AnimationCurveQuat& target);

#pragma once
// Tools for one segment of a curve: the Hermite basis, interpolation between two keys, a fit of a
// segment's inner slopes through two samples, and the key that splits a segment without changing
// its shape. Segment parameter u = (time - lhs.time) / (rhs.time - lhs.time).

#include "Runtime/Math/AnimationCurve.h"

// h00 weighs the left value, h10 the left slope times the segment length, h11 the right slope
// times the length, h01 the right value.
void HermiteBasis(double u, double* h00, double* h10, double* h11, double* h01);

// The segment's value at time; no stepped test is made. Keys at one time give the left value.
template <typename T>
T HermiteInterpolate(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time);

// Sets lhs.outSlope and rhs.inSlope so that the segment passes through valueA at parameter uA and
// valueB at uB (both strictly inside (0, 1) and different). Keys closer than the float epsilon
// get zero slopes.
template <typename T>
void FitTangents(KeyframeTpl<T>& lhs, KeyframeTpl<T>& rhs, float uA, float uB, const T& valueA,
                 const T& valueB);

// The key lying on the segment at time, with both slopes the segment's derivative there. Stepped
// components stay stepped on both sides of it; a time outside the segment gives the nearer end's
// value with zero slopes.
template <typename T>
KeyframeTpl<T> SplitKey(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time);

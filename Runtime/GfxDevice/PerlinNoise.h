#pragma once
// Two-dimensional improved Perlin noise (the scripts' Mathf.PerlinNoise, terrain detail meshes and
// tree wind read it): a smooth value in about -1..1 that is 0 at every integer point. Negative
// coordinates are mirrored, so the noise at (-x, y) equals the noise at (x, y). Any thread.

// The noise at (x, y); 0 for coordinates that are not finite numbers.
float PerlinNoise2D(float x, float y);

#pragma once
// The internal calls behind the script class MoxelEngine.LineRenderer: its points, its flags and
// the settings of its shared parameters block, which every setter makes private first. Curves and
// gradients cross as copies in new managed objects; a null curve, gradient or points array is
// refused with its exception and changes nothing.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterLineRendererBindings();

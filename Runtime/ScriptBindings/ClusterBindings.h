#pragma once
// The internal calls behind MoxelEngine.ClusterInput and MoxelEngine.ClusterNetwork. Every
// ClusterInput call needs both the cluster input manager and the cluster renderer's interface (present
// only with cluster rendering); without either, or for an unknown name, it does nothing and gives its
// default. The ClusterNetwork getters answer not master, disconnected and -1 without the interface.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterClusterBindings();

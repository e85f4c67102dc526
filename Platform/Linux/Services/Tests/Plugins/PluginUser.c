// A plugin library that needs the dependency plugin and carries no search path for it: the system
// loader finds it only once it is resident in the process.
int MoxelTestPluginDependencyValue(void);

int MoxelTestPluginUserValue(void)
{
    return MoxelTestPluginDependencyValue() + 1;
}

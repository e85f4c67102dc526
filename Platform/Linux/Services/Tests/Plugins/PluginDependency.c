// A plugin library that another test plugin needs (by its soname, libMoxelTestPluginDependency.so).
int MoxelTestPluginDependencyValue(void)
{
    return 41;
}

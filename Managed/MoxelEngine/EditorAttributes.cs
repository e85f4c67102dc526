// Attributes that only the editor acts on; the player knows them to tell editor code apart.
using System;

namespace MoxelEngine
{
    // Marks an assembly as editor code.
    [AttributeUsage(AttributeTargets.Assembly)]
    public class AssemblyIsEditorAssembly : Attribute
    {
    }

    // Adds the method to the inspector's context menu.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = true)]
    public sealed class ContextMenu : Attribute
    {
        public readonly string menuItem;

        public ContextMenu(string itemName)
        {
            menuItem = itemName;
        }
    }
}

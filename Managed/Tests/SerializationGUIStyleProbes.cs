// Classes the tests of script fields holding GUI styles write and read through every visitor, and
// what their managed side shows of the styles afterwards.
using System;
using System.Collections.Generic;
using System.Reflection;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    [Serializable]
    public class StyleFields
    {
        public GUIStyle style;
        public GUIStyle[] styles;
        public List<GUIStyle> styleList;

        public void Fill()
        {
            style = new GUIStyle();
            style.name = "button";
            style.fontSize = 12;
            style.wordWrap = true;
            style.normal.textColor = new Color(1, 0.5f, 0.25f, 1);
            style.onFocused.textColor = new Color(0, 0, 1, 0.5f);
            style.border.left = 3;
            style.overflow.bottom = -7;
            GUIStyle first = new GUIStyle();
            first.name = "first";
            first.hover.textColor = new Color(0.125f, 0, 0, 1);
            styles = new GUIStyle[] { first, null };
            GUIStyle second = new GUIStyle();
            second.name = "second";
            second.margin.top = 9;
            styleList = new List<GUIStyle> { null, second };
        }

        // The names as the styles' managed side gives them (it keeps the last one it read).
        public string Names()
        {
            string text = NameOf(style);
            if (styles != null)
                foreach (GUIStyle element in styles)
                    text += "," + NameOf(element);
            if (styleList != null)
                foreach (GUIStyle element in styleList)
                    text += "," + NameOf(element);
            return text;
        }

        static string NameOf(GUIStyle value)
        {
            return value == null ? "null" : value.name;
        }

        // What the first style shows through its states and offsets.
        public string Describe()
        {
            if (style == null)
                return "null";
            Color normal = style.normal.textColor;
            return style.name + " " + style.fontSize + " " + style.wordWrap + " " + normal.r + "," + normal.g + "," +
                   normal.b + " " + style.onFocused.textColor.a + " " + style.border.left + " " + style.overflow.bottom;
        }
    }

    // A behaviour holding styles, as a game's script would.
    public class StyleBehaviour : MonoBehaviour
    {
        public GUIStyle style;
        public GUIStyle[] styles;

        public void Fill()
        {
            style = new GUIStyle();
            style.name = "label";
            style.padding.left = 6;
            GUIStyle element = new GUIStyle();
            element.name = "element";
            element.active.textColor = new Color(0, 0.75f, 0, 1);
            styles = new GUIStyle[] { element, null };
        }

        // Names, padding and colour as this behaviour's scripts see them.
        public string Describe()
        {
            return style.name + " " + style.padding.left + " " + styles.Length + " " + styles[0].name + " " +
                   styles[0].active.textColor.g + " " + (styles[1] == null ? "null" : "'" + styles[1].name + "'");
        }

        public bool SharesStylesWith(StyleBehaviour other)
        {
            return other.style == style || other.styles[0] == styles[0] || other.style.padding == style.padding;
        }
    }

    // A style alone, for its stored size.
    [Serializable]
    public class StyleField
    {
        public GUIStyle style;
    }

    public static class GUIStyleBindingsProbe
    {
        // A state and an offset taken from a style see the style's values and change them.
        public static string StatesAndOffsetsShareTheStyle()
        {
            GUIStyle style = new GUIStyle();
            GUIStyleState hover = style.hover;
            RectOffset padding = style.padding;
            hover.textColor = new Color(0.5f, 0.25f, 0, 1);
            padding.right = 4;
            string sameObjects = (style.hover == hover && style.padding == padding) ? "same" : "new";
            return sameObjects + " " + style.hover.textColor.r + " " + style.padding.right + " " + style.normal.textColor.a +
                   " " + style.active.textColor.r;
        }

        // States and offsets made on their own own their values.
        public static string StandaloneStateAndOffset()
        {
            GUIStyleState state = new GUIStyleState();
            state.textColor = new Color(0, 1, 0, 0.5f);
            RectOffset offset = new RectOffset(1, 2, 3, 4);
            return state.textColor.g + " " + state.textColor.a + " " + offset.bottom;
        }

        // Styles, their states and offsets dropped and finalized: each frees only what it owns.
        public static string DropAndFinalize()
        {
            for (int i = 0; i < 100; ++i)
            {
                GUIStyle style = new GUIStyle();
                style.name = "dropped " + i;
                GUIStyleState kept = style.focused;
                RectOffset margin = style.margin;
                new GUIStyleState().textColor = kept.textColor;
                margin.left = i;
            }
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            GC.WaitForPendingFinalizers();
            return "done";
        }

        // What asking a style for a state or offset of an index it lacks raises.
        public static string OutOfRangeIndices()
        {
            GUIStyle style = new GUIStyle();
            string text = "";
            foreach (string method in new[] { "INTERNAL_CALL_GetStyleStatePtr", "INTERNAL_CALL_GetRectOffsetPtr" })
            {
                MethodInfo call = typeof(GUIStyle).GetMethod(method, BindingFlags.NonPublic | BindingFlags.Static);
                foreach (int index in new[] { -1, method.EndsWith("StatePtr") ? 8 : 4 })
                {
                    try
                    {
                        call.Invoke(null, new object[] { style, index });
                        text += "none;";
                    }
                    catch (TargetInvocationException e)
                    {
                        text += e.InnerException.GetType().Name + ": " + e.InnerException.Message + ";";
                    }
                }
            }
            return text;
        }
    }
}

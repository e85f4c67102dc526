// Script side of the PlayerPrefs binding tests: what a game stores and reads back, as one line of
// text ("|" between the values; a float as the decimal text of its bits).
using System;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class PlayerPrefsProbe
    {
        public const string MarkupKey = "name <&> \"q\" 'a' &#x41;";

        static string Bits(float value)
        {
            return BitConverter.ToInt32(BitConverter.GetBytes(value), 0).ToString();
        }

        public static string StoreValues()
        {
            try
            {
                PlayerPrefs.SetInt("count", 42);
                PlayerPrefs.SetFloat("ratio", 0.25f);
                PlayerPrefs.SetString(MarkupKey, "v\u00e4l<ue> &amp; \"tab\"\there");
                PlayerPrefs.SetInt("gone", 1);
                PlayerPrefs.DeleteKey("gone");
                return "stored";
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        public static string ReadValues()
        {
            try
            {
                return PlayerPrefs.GetInt("count") + "|" + Bits(PlayerPrefs.GetFloat("ratio")) + "|" +
                       PlayerPrefs.GetString(MarkupKey) + "|" + PlayerPrefs.HasKey("gone") + "|" +
                       PlayerPrefs.GetInt("ratio", -5) + "|" + PlayerPrefs.GetString("missing", "fallback") + "|" +
                       PlayerPrefs.GetInt("engine set") + "|" + PlayerPrefs.HasKey("ratio");
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        public static string Save()
        {
            try
            {
                PlayerPrefs.Save();
                return "saved";
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        public static string DeleteEverything()
        {
            try
            {
                PlayerPrefs.DeleteAll();
                return PlayerPrefs.HasKey("count") + "|" + PlayerPrefs.GetInt("count", -1);
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }
    }
}

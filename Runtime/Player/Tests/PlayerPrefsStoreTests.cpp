#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tinyxml2.h>

#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerPrefsStore.h"

namespace
{
std::string Std(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

core::string Key(const std::string& s)
{
    return core::string(s.data(), s.size());
}

class PlayerPrefsStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/moxel-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
        m_Path = m_Dir + "/prefs.xml";
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }

    void WriteFile(const std::string& bytes) const { std::ofstream(m_Path, std::ios::binary) << bytes; }
    std::string ReadFile() const
    {
        std::ifstream in(m_Path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string m_Dir;
    std::string m_Path;
};

TEST_F(PlayerPrefsStoreTest, StringsSurviveWriteAndReadAndTheFileHasThePrefsLayout)
{
    struct Entry
    {
        std::string key;
        std::string value;
    };
    const Entry entries[] = {
        {"plain", "value"},
        {"markup <&>\"'", "a < b && c > \"d\" 'e'"},
        {"spaces", "  two  words  "},
        {"utf-8 \xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x99\x82"},
        {"control", std::string("tab\there, nul\0 and line\nend", 27)},
        {"entity-like &#x41;", "&#x41; &amp;"},
    };
    PlayerPrefsStore store;
    for (const Entry& e : entries)
        store.SetString(Key(e.key), Key(e.value));
    store.SetString(core::string("plain"), core::string("replaced"));
    ASSERT_TRUE(store.WriteToFile(m_Path.c_str()));

    PlayerPrefsStore loaded;
    ASSERT_TRUE(loaded.ReadFromFile(m_Path.c_str()));
    for (const Entry& e : entries)
    {
        const std::string expected = e.key == "plain" ? "replaced" : e.value;
        EXPECT_EQ(Std(loaded.GetString(Key(e.key), core::string("missing"))), expected) << e.key;
    }
    EXPECT_EQ(Std(loaded.GetString(core::string("not there"), core::string("fallback"))), "fallback");
    EXPECT_FALSE(loaded.HasKey(core::string("A"))) << "an escaped '&' never turns into a character";

    // The layout, read by the XML library on its own: strings are Base64 text in a 1.1 file.
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile(m_Path.c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* root = document.RootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Name(), "moxel_prefs");
    EXPECT_STREQ(root->Attribute("version_major"), "1");
    EXPECT_STREQ(root->Attribute("version_minor"), "1");
    int count = 0;
    for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
    {
        ++count;
        EXPECT_STREQ(e->Name(), "pref");
        EXPECT_STREQ(e->Attribute("type"), "string");
        if (std::string(e->Attribute("name")) == "plain")
        {
            EXPECT_STREQ(e->GetText(), "cmVwbGFjZWQ=");
        }
    }
    EXPECT_EQ(count, 6);
}

TEST_F(PlayerPrefsStoreTest, TheWrittenTextIsExactInKeyOrderWithEscapedNamesAndShortFloats)
{
    PlayerPrefsStore store;
    EXPECT_EQ(Std(store.WriteXml()), "<moxel_prefs version_major=\"1\" version_minor=\"1\">\n</moxel_prefs>");
    store.SetInt(core::string("b"), -7);
    store.SetInt(core::string("smallest"), INT32_MIN);
    store.SetFloat(core::string("a"), 0.5f);
    store.SetFloat(core::string("ab"), 1000000.0f);
    store.SetFloat(core::string("ac"), 0.1f);
    store.SetFloat(core::string("ad"), 123456.789f);
    store.SetFloat(core::string("ae"), 0.000015f);
    store.SetString(core::string("\xC3\xA9<&\t"), core::string(""));
    EXPECT_EQ(Std(store.WriteXml()), "<moxel_prefs version_major=\"1\" version_minor=\"1\">\n"
                                     "\t<pref name=\"a\" type=\"float\">0.5</pref>\n"
                                     "\t<pref name=\"ab\" type=\"float\">1e+06</pref>\n"
                                     "\t<pref name=\"ac\" type=\"float\">0.1</pref>\n"
                                     "\t<pref name=\"ad\" type=\"float\">123457</pref>\n"
                                     "\t<pref name=\"ae\" type=\"float\">1.5e-05</pref>\n"
                                     "\t<pref name=\"b\" type=\"int\">-7</pref>\n"
                                     "\t<pref name=\"smallest\" type=\"int\">-2147483648</pref>\n"
                                     "\t<pref name=\"\xC3\xA9&lt;&amp;&#x09;\" type=\"string\"></pref>\n"
                                     "</moxel_prefs>")
        << "bytes of 0x80 and above sort after ASCII and are written as they are";

    ASSERT_TRUE(store.WriteToFile(m_Path.c_str()));
    PlayerPrefsStore loaded;
    ASSERT_TRUE(loaded.ReadFromFile(m_Path.c_str()));
    EXPECT_EQ(loaded.GetFloat(core::string("ab"), 0.0f), 1000000.0f);
    EXPECT_EQ(loaded.GetFloat(core::string("ac"), 0.0f), 0.1f);
    EXPECT_EQ(loaded.GetFloat(core::string("ad"), 0.0f), 123457.0f);
    EXPECT_EQ(loaded.GetInt(core::string("smallest"), 0), INT32_MIN);
    // An empty string is written as an element without text, and such an element reads back as the
    // empty string: the key survives the next start.
    EXPECT_TRUE(loaded.HasKey(core::string("\xC3\xA9<&\t")));
    EXPECT_EQ(Std(loaded.GetString(core::string("\xC3\xA9<&\t"), core::string("default"))), "");
}

TEST_F(PlayerPrefsStoreTest, ReadingFollowsTheFileRulesForNumbersTypesAndVersions)
{
    WriteFile("<prefs version_major=\"1\" version_minor=\"1\">\n"
              "  <pref name=\"spaced\" type=\"int\">  42abc</pref>\n"
              "  <pref name=\"huge\" type=\"int\">99999999999999999999999</pref>\n"
              "  <pref name=\"wrapped\" type=\"int\">4294967297</pref>\n"
              "  <pref name=\"nodigits\" type=\"int\">x</pref>\n"
              "  <pref name=\"capital\" type=\"INT\">5</pref>\n"
              "  <pref name=\"exp\" type=\"Float\">-2.5e2xyz</pref>\n"
              "  <pref name=\"word\" type=\"float\">inf</pref>\n"
              "  <pref name=\"noise\" type=\"string\">aG Vs\nbG8=!!</pref>\n"
              "  <pref name=\"unknown\" type=\"bool\">1</pref>\n"
              "  <pref name=\"untyped\">1</pref>\n"
              "  <pref type=\"int\">1</pref>\n"
              "  <pref name=\"notext\" type=\"int\"></pref>\n"
              "  <pref name=\"twice\" type=\"int\">1</pref>\n"
              "  <pref name=\"twice\" type=\"string\">c2Vjb25k</pref>\n"
              "  <setting name=\"other\" type=\"int\">1</setting>\n"
              "  <group><pref name=\"deep\" type=\"int\">1</pref></group>\n"
              "</prefs>");
    PlayerPrefsStore store;
    ASSERT_TRUE(store.ReadFromFile(m_Path.c_str())) << "the root's name does not matter";
    EXPECT_EQ(store.GetInt(core::string("spaced"), 0), 42);
    EXPECT_EQ(store.GetInt(core::string("huge"), 0), -1) << "saturated at the 64-bit range, low 32 bits kept";
    EXPECT_EQ(store.GetInt(core::string("wrapped"), 0), 1);
    EXPECT_EQ(store.GetInt(core::string("nodigits"), 7), 0);
    EXPECT_EQ(store.GetInt(core::string("capital"), 0), 5);
    EXPECT_EQ(store.GetFloat(core::string("exp"), 0.0f), -250.0f);
    EXPECT_EQ(store.GetFloat(core::string("word"), 1.0f), 0.0f);
    EXPECT_EQ(Std(store.GetString(core::string("noise"), core::string())), "hello")
        << "characters outside the alphabet are skipped";
    EXPECT_EQ(Std(store.GetString(core::string("twice"), core::string())), "second") << "the later entry wins";
    for (const char* skipped : {"unknown", "untyped", "notext", "other", "deep", ""})
        EXPECT_FALSE(store.HasKey(core::string(skipped))) << skipped;
    EXPECT_FALSE(store.IsDirty()) << "reading is no change";

    // Files of the older forms hold their strings as plain text.
    for (const char* root : {"<moxel_prefs version_major=\"1\" version_minor=\"0\">",
                             "<moxel_prefs version_major=\"1\" version_minor=\"x\">", "<moxel_prefs>"})
    {
        WriteFile(std::string(root) + "<pref name=\"s\" type=\"string\">aGVsbG8=</pref></moxel_prefs>");
        PlayerPrefsStore old;
        ASSERT_TRUE(old.ReadFromFile(m_Path.c_str())) << root;
        EXPECT_EQ(Std(old.GetString(core::string("s"), core::string())), "aGVsbG8=") << root;
    }
}

TEST_F(PlayerPrefsStoreTest, FilesThatDoNotReadLeaveTheStoreAsItWas)
{
    const std::string header = "<moxel_prefs version_major=\"1\" version_minor=\"0\">";
    struct Case
    {
        const char* name;
        std::string bytes; // empty: no file at all
    };
    const Case cases[] = {
        {"missing file", ""},
        {"not XML", "just some text"},
        {"cut short", header + "<pref name=\"a\" type=\"string\">x</pref"},
        {"no element", "<!-- a comment only -->"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_Path);
        if (!c.bytes.empty())
            WriteFile(c.bytes);
        PlayerPrefsStore store;
        store.SetString(core::string("before"), core::string("value"));
        EXPECT_FALSE(store.ReadFromFile(m_Path.c_str()));
        EXPECT_EQ(Std(store.GetString(core::string("before"), core::string("gone"))), "value");
        EXPECT_FALSE(store.HasKey(core::string("a")));
    }

    // A file that reads merges into the store: keys it lacks stay.
    WriteFile(header + "<pref name=\"a\" type=\"string\">x</pref></moxel_prefs>");
    PlayerPrefsStore store;
    store.SetString(core::string("before"), core::string("value"));
    store.SetString(core::string("a"), core::string("mine"));
    ASSERT_TRUE(store.ReadFromFile(m_Path.c_str()));
    EXPECT_EQ(Std(store.GetString(core::string("before"), core::string())), "value");
    EXPECT_EQ(Std(store.GetString(core::string("a"), core::string())), "x");
}

TEST_F(PlayerPrefsStoreTest, WritingToAPlaceThatCannotBeWrittenFailsAndLeavesTheOldFileWhole)
{
    PlayerPrefsStore store;
    store.SetString(core::string("key"), core::string("value"));
    const std::string unreachable = m_Dir + "/missing/prefs.xml";
    EXPECT_FALSE(store.WriteToFile(unreachable.c_str()));
    EXPECT_FALSE(std::filesystem::exists(unreachable));

    // The file is replaced by a rename: a reader holding the old file keeps reading it whole, and
    // no temporary file stays behind.
    WriteFile("<moxel_prefs><pref name=\"old\" type=\"int\">1</pref></moxel_prefs>");
    std::ifstream held(m_Path, std::ios::binary);
    ASSERT_TRUE(store.WriteToFile(m_Path.c_str()));
    std::stringstream oldText;
    oldText << held.rdbuf();
    EXPECT_EQ(oldText.str(), "<moxel_prefs><pref name=\"old\" type=\"int\">1</pref></moxel_prefs>");
    EXPECT_EQ(ReadFile(), Std(store.WriteXml()));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_Dir))
        ++files;
    EXPECT_EQ(files, 1);

    // A folder that refuses new files keeps the old file as it was.
    const std::string before = ReadFile();
    ASSERT_EQ(chmod(m_Dir.c_str(), 0500), 0);
    if (access(m_Dir.c_str(), W_OK) != 0) // a privileged user writes anyway
    {
        store.SetInt(core::string("new"), 2);
        EXPECT_FALSE(store.WriteToFile(m_Path.c_str()));
        EXPECT_EQ(ReadFile(), before);
    }
    chmod(m_Dir.c_str(), 0700);
}

TEST_F(PlayerPrefsStoreTest, ValuesAreReadOnlyAsTheirOwnTypeAndChangesMakeTheStoreDirty)
{
    PlayerPrefsStore store;
    EXPECT_FALSE(store.IsDirty());
    store.DeleteKey(core::string("missing"));
    store.DeleteAll();
    EXPECT_FALSE(store.IsDirty()) << "deleting nothing changes nothing";

    store.SetFloat(core::string("ratio"), 0.5f);
    EXPECT_TRUE(store.IsDirty());
    EXPECT_EQ(store.GetInt(core::string("ratio"), -1), -1) << "a float is no integer";
    EXPECT_EQ(Std(store.GetString(core::string("ratio"), core::string("d"))), "d");
    EXPECT_TRUE(store.HasKey(core::string("ratio")));
    store.SetInt(core::string("ratio"), 12);
    EXPECT_EQ(store.GetInt(core::string("ratio"), -1), 12);
    EXPECT_EQ(store.GetFloat(core::string("ratio"), -1.0f), -1.0f);

    // Keys are bytes: a key with a zero byte is its own key.
    const core::string withZero("a\0b", 3);
    store.SetInt(withZero, 3);
    EXPECT_EQ(store.GetInt(withZero, 0), 3);
    EXPECT_FALSE(store.HasKey(core::string("a")));

    store.MarkClean();
    EXPECT_FALSE(store.IsDirty());
    store.DeleteKey(core::string("ratio"));
    EXPECT_TRUE(store.IsDirty());
    EXPECT_FALSE(store.HasKey(core::string("ratio")));
    store.MarkClean();
    store.DeleteAll();
    EXPECT_TRUE(store.IsDirty());
    EXPECT_FALSE(store.HasKey(withZero));
}

TEST_F(PlayerPrefsStoreTest, ReadingUnderTheChangesKeepsWhatTheRunSetOrDeleted)
{
    WriteFile("<moxel_prefs version_major=\"1\" version_minor=\"1\">"
              "<pref name=\"kept\" type=\"int\">1</pref>"
              "<pref name=\"set\" type=\"int\">2</pref>"
              "<pref name=\"deleted\" type=\"int\">3</pref>"
              "</moxel_prefs>");
    PlayerPrefsStore store;
    store.SetInt(core::string("deleted"), 30);
    store.DeleteKey(core::string("deleted"));
    store.SetInt(core::string("set"), 20);
    ASSERT_TRUE(store.ReadFromFileKeepingChanges(m_Path.c_str()));
    EXPECT_EQ(store.GetInt(core::string("kept"), 0), 1);
    EXPECT_EQ(store.GetInt(core::string("set"), 0), 20);
    EXPECT_FALSE(store.HasKey(core::string("deleted")));

    // After a DeleteAll nothing of the file comes back.
    PlayerPrefsStore cleared;
    cleared.SetInt(core::string("x"), 1);
    cleared.DeleteAll();
    cleared.SetInt(core::string("fresh"), 4);
    ASSERT_TRUE(cleared.ReadFromFileKeepingChanges(m_Path.c_str()));
    EXPECT_FALSE(cleared.HasKey(core::string("kept")));
    EXPECT_EQ(cleared.GetInt(core::string("fresh"), 0), 4);
}

TEST(PlayerPrefs, TheProcessStoreExistsBetweenItsCreationAndDestruction)
{
    const core::string key("MoxelGraphicsQuality");
    ASSERT_EQ(GetPlayerPrefsStore(), nullptr);
    EXPECT_FALSE(PlayerPrefs::SetInt(key, 4));
    EXPECT_EQ(PlayerPrefs::GetInt(key, -1), -1);
    EXPECT_FALSE(PlayerPrefs::HasKey(key));

    CreatePlayerPrefsStore();
    ASSERT_NE(GetPlayerPrefsStore(), nullptr);
    EXPECT_TRUE(PlayerPrefs::SetInt(key, 4));
    EXPECT_TRUE(PlayerPrefs::SetFloat(core::string("f"), 1.5f));
    EXPECT_TRUE(PlayerPrefs::SetString(core::string("s"), core::string("text")));
    EXPECT_TRUE(PlayerPrefs::HasKey(key));
    EXPECT_EQ(PlayerPrefs::GetInt(key, -1), 4);
    EXPECT_EQ(PlayerPrefs::GetFloat(core::string("f"), 0.0f), 1.5f);
    EXPECT_EQ(Std(PlayerPrefs::GetString(core::string("s"), core::string())), "text");
    EXPECT_EQ(GetPlayerPrefsStore()->GetInt(core::string("MoxelGraphicsQuality"), -1), 4);
    PlayerPrefs::DeleteKey(key);
    EXPECT_FALSE(PlayerPrefs::HasKey(key));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey(core::string("s")));
    DestroyPlayerPrefsStore();

    EXPECT_EQ(GetPlayerPrefsStore(), nullptr);
    EXPECT_EQ(PlayerPrefs::GetInt(key, -1), -1);
}
} // namespace

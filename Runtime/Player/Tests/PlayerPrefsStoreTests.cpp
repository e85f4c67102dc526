#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tinyxml2.h>
#include <unistd.h>

#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerPrefsStore.h"

namespace
{
std::string Std(const core::string& s)
{
    return std::string(s.c_str(), s.size());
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

    std::string m_Dir;
    std::string m_Path;
};

TEST_F(PlayerPrefsStoreTest, StringsSurviveSaveAndLoadAndTheFileHasThePrefsLayout)
{
    struct Entry
    {
        const char* key;
        const char* value;
    };
    const Entry entries[] = {
        {"plain", "value"},
        {"empty", ""},
        {"markup <&>\"'", "a < b && c > \"d\" 'e'"},
        {"spaces", "  two  words  "},
        {"utf-8 \xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x99\x82"},
    };
    PlayerPrefsStore store;
    for (const Entry& e : entries)
        store.SetString(e.key, core::string(e.value));
    store.SetString("plain", core::string("replaced"));
    ASSERT_TRUE(store.Save(m_Path.c_str()));

    PlayerPrefsStore loaded;
    ASSERT_TRUE(loaded.Load(m_Path.c_str()));
    for (const Entry& e : entries)
    {
        const char* expected = std::string(e.key) == "plain" ? "replaced" : e.value;
        EXPECT_EQ(Std(loaded.GetString(e.key, core::string("missing"))), expected) << e.key;
    }
    EXPECT_EQ(Std(loaded.GetString("not there", core::string("fallback"))), "fallback");

    // The layout, read by the XML library on its own.
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile(m_Path.c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* root = document.RootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Name(), "moxel_prefs");
    EXPECT_NE(root->Attribute("version_major"), nullptr);
    EXPECT_NE(root->Attribute("version_minor"), nullptr);
    int count = 0;
    for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
    {
        ++count;
        EXPECT_STREQ(e->Name(), "pref");
        EXPECT_STREQ(e->Attribute("type"), "string");
        if (std::string(e->Attribute("name")) == "plain")
        {
            EXPECT_STREQ(e->GetText(), "replaced");
        }
    }
    EXPECT_EQ(count, 5);
}

TEST_F(PlayerPrefsStoreTest, NumberEntriesAreKeptThroughSaveButAreNotStrings)
{
    WriteFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<moxel_prefs version_major=\"1\" version_minor=\"0\">\n"
              "  <pref name=\"count\" type=\"int\">-42</pref>\n"
              "  <pref name=\"ratio\" type=\"float\">0.1</pref>\n"
              "  <pref name=\"name\" type=\"string\">kept</pref>\n"
              "</moxel_prefs>\n");
    PlayerPrefsStore store;
    ASSERT_TRUE(store.Load(m_Path.c_str()));
    EXPECT_EQ(Std(store.GetString("count", core::string("default"))), "default");
    EXPECT_EQ(Std(store.GetString("ratio", core::string("default"))), "default");
    EXPECT_EQ(Std(store.GetString("name", core::string("default"))), "kept");

    store.SetString("name", core::string("changed"));
    ASSERT_TRUE(store.Save(m_Path.c_str()));
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile(m_Path.c_str()), tinyxml2::XML_SUCCESS);
    bool sawCount = false;
    bool sawRatio = false;
    for (const tinyxml2::XMLElement* e = document.RootElement()->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement())
    {
        const std::string name = e->Attribute("name");
        if (name == "count")
        {
            sawCount = true;
            EXPECT_STREQ(e->Attribute("type"), "int");
            EXPECT_STREQ(e->GetText(), "-42");
        }
        else if (name == "ratio")
        {
            sawRatio = true;
            EXPECT_STREQ(e->Attribute("type"), "float");
            EXPECT_EQ(std::strtof(e->GetText(), nullptr), 0.1f);
        }
    }
    EXPECT_TRUE(sawCount);
    EXPECT_TRUE(sawRatio);

    // A string written over a number entry makes it a string entry.
    store.SetString("count", core::string("text now"));
    EXPECT_EQ(Std(store.GetString("count", core::string())), "text now");
}

TEST_F(PlayerPrefsStoreTest, FilesThatDoNotReadLeaveTheStoreEmpty)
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
        {"other root", "<prefs><pref name=\"a\" type=\"string\">x</pref></prefs>"},
        {"entry without name", header + "<pref type=\"string\">x</pref></moxel_prefs>"},
        {"entry without type", header + "<pref name=\"a\">x</pref></moxel_prefs>"},
        {"unknown type", header + "<pref name=\"a\" type=\"bool\">x</pref></moxel_prefs>"},
        {"integer with trailing text", header + "<pref name=\"a\" type=\"int\">12abc</pref></moxel_prefs>"},
        {"integer out of range", header + "<pref name=\"a\" type=\"int\">99999999999</pref></moxel_prefs>"},
        {"empty integer", header + "<pref name=\"a\" type=\"int\"></pref></moxel_prefs>"},
        {"float that is no number", header + "<pref name=\"a\" type=\"float\">x</pref></moxel_prefs>"},
        {"unknown element", header + "<setting name=\"a\" type=\"string\">x</setting></moxel_prefs>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_Path);
        if (!c.bytes.empty())
            WriteFile(c.bytes);
        PlayerPrefsStore store;
        store.SetString("before", core::string("value"));
        EXPECT_FALSE(store.Load(m_Path.c_str()));
        EXPECT_EQ(Std(store.GetString("before", core::string("gone"))), "gone");
        EXPECT_EQ(Std(store.GetString("a", core::string("gone"))), "gone");
    }
}

TEST_F(PlayerPrefsStoreTest, SaveToAPlaceThatCannotBeWrittenFails)
{
    PlayerPrefsStore store;
    store.SetString("key", core::string("value"));
    const std::string unreachable = m_Dir + "/missing/prefs.xml";
    EXPECT_FALSE(store.Save(unreachable.c_str()));
    EXPECT_FALSE(std::filesystem::exists(unreachable));
}
} // namespace

namespace
{
TEST_F(PlayerPrefsStoreTest, IntegersAreReadOnlyFromIntegerEntriesAndSurviveTheFile)
{
    WriteFile("<moxel_prefs version_major=\"1\" version_minor=\"0\">\n"
              "  <pref name=\"ratio\" type=\"float\">0.5</pref>\n"
              "  <pref name=\"level\" type=\"int\">3</pref>\n"
              "</moxel_prefs>\n");
    PlayerPrefsStore store;
    ASSERT_TRUE(store.Load(m_Path.c_str()));
    EXPECT_EQ(store.GetInt("level", -1), 3);
    // A float entry is not an integer, though the key exists.
    EXPECT_EQ(store.GetInt("ratio", -1), -1);
    EXPECT_TRUE(store.HasKey("ratio"));
    EXPECT_FALSE(store.HasKey("missing"));
    EXPECT_EQ(store.GetInt("missing", 7), 7);

    store.SetInt("smallest", INT32_MIN);
    store.SetInt("ratio", 12);
    ASSERT_TRUE(store.Save(m_Path.c_str()));
    PlayerPrefsStore again;
    ASSERT_TRUE(again.Load(m_Path.c_str()));
    EXPECT_EQ(again.GetInt("smallest", 0), INT32_MIN);
    EXPECT_EQ(again.GetInt("ratio", 0), 12);
    EXPECT_EQ(again.GetInt("level", 0), 3);
    EXPECT_EQ(Std(again.GetString("level", core::string("none"))), "none");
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
    EXPECT_TRUE(PlayerPrefs::HasKey(key));
    EXPECT_EQ(PlayerPrefs::GetInt(key, -1), 4);
    EXPECT_EQ(GetPlayerPrefsStore()->GetInt("MoxelGraphicsQuality", -1), 4);
    DestroyPlayerPrefsStore();

    EXPECT_EQ(GetPlayerPrefsStore(), nullptr);
    EXPECT_EQ(PlayerPrefs::GetInt(key, -1), -1);
}
} // namespace

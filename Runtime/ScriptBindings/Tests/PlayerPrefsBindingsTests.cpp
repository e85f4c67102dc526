#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerPrefsStore.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
const char kMarkupKey[] = "name <&> \"q\" 'a' &#x41;";
const char kMarkupValue[] = "v\xC3\xA4l<ue> &amp; \"tab\"\there";

std::string FloatBits(float value)
{
    std::int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return std::to_string(bits);
}

// A home of its own, so that the player-prefs folder and its file belong to the test.
class PlayerPrefsBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        ASSERT_TRUE(m_Scratch.IsValid());
        m_Home = std::make_unique<ScopedEnvironmentVariable>("HOME", m_Scratch.Path().c_str());
        m_Config = std::make_unique<ScopedEnvironmentVariable>("XDG_CONFIG_HOME", nullptr);
        m_OwnStore = GetPlayerPrefsStore() == nullptr;
        if (m_OwnStore)
            CreatePlayerPrefsStore();
        PlayerPrefs::DeleteAll();
    }
    void TearDown() override
    {
        if (m_OwnStore)
            DestroyPlayerPrefsStore();
        m_Config.reset();
        m_Home.reset();
    }

    std::string PrefsFile() const { return m_Scratch.Path() + "/.config/moxel3d/unknown/unknown/prefs"; }

    static std::string Expected(const std::string& engineSet)
    {
        return "42|" + FloatBits(0.25f) + "|" + kMarkupValue + "|False|-5|fallback|" + engineSet + "|True";
    }

    ScratchFolder m_Scratch;
    std::unique_ptr<ScopedEnvironmentVariable> m_Home;
    std::unique_ptr<ScopedEnvironmentVariable> m_Config;
    bool m_OwnStore = false;
};

TEST_F(PlayerPrefsBindings, ScriptsAndTheEngineShareOneStoreByTypeAndKey)
{
    ASSERT_EQ(CallTestsMethod("PlayerPrefsProbe", "StoreValues", {}), "stored");
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("count"), 0), 42);
    EXPECT_EQ(PlayerPrefs::GetFloat(core::string("ratio"), 0.0f), 0.25f);
    const core::string value = PlayerPrefs::GetString(core::string(kMarkupKey), core::string());
    EXPECT_EQ(std::string(value.c_str(), value.size()), kMarkupValue) << "UTF-8 both ways";
    EXPECT_FALSE(PlayerPrefs::HasKey(core::string("gone")));

    PlayerPrefs::SetInt(core::string("engine set"), 7);
    EXPECT_EQ(CallTestsMethod("PlayerPrefsProbe", "ReadValues", {}), Expected("7"))
        << "a float is no integer to the script either, and a missing string gives the default";
    EXPECT_EQ(CallTestsMethod("PlayerPrefsProbe", "DeleteEverything", {}), "False|-1");
    EXPECT_FALSE(PlayerPrefs::HasKey(core::string("engine set")));
}

TEST_F(PlayerPrefsBindings, WhatAScriptSavedIsThereForTheNextRunWithItsMarkupIntact)
{
    ASSERT_EQ(CallTestsMethod("PlayerPrefsProbe", "StoreValues", {}), "stored");
    PlayerPrefs::SetInt(core::string("engine set"), 9);
    ASSERT_EQ(CallTestsMethod("PlayerPrefsProbe", "Save", {}), "saved");
    ASSERT_TRUE(std::filesystem::exists(PrefsFile()));

    // The file on its own holds the values, the key's markup escaped and read back as written.
    PlayerPrefsStore onDisk;
    ASSERT_TRUE(onDisk.ReadFromFile(PrefsFile().c_str()));
    EXPECT_EQ(onDisk.GetInt(core::string("count"), 0), 42);
    const core::string value = onDisk.GetString(core::string(kMarkupKey), core::string());
    EXPECT_EQ(std::string(value.c_str(), value.size()), kMarkupValue);
    EXPECT_FALSE(onDisk.HasKey(core::string("A"))) << "an entity-like key stays as it was";

    // The next run starts with an empty store and reads the file at its first Sync.
    if (!m_OwnStore)
        GTEST_SKIP() << "the runtime keeps a store of its own for the whole process";
    DestroyPlayerPrefsStore();
    CreatePlayerPrefsStore();
    EXPECT_EQ(CallTestsMethod("PlayerPrefsProbe", "ReadValues", {}), "0|0||False|-5|fallback|0|False");
    PlayerPrefs::Sync();
    EXPECT_EQ(CallTestsMethod("PlayerPrefsProbe", "ReadValues", {}), Expected("9"));
}
} // namespace

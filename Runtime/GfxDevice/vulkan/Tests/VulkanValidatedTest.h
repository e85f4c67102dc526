#pragma once
// Test fixture for tests that run on the system's Vulkan driver (Mesa's lavapipe here): every
// instance the test makes gets the Khronos validation layer through VK_INSTANCE_LAYERS, whose
// errors and warnings go (by a settings file of the test's own) to a log file of its own; a test fails when anything was written
// there. TakeValidationMessages hands the messages to a test that provokes them on purpose. Over
// another fixture (VulkanValidatedTestOver<Base>), that fixture is set up first and torn down last.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Support/DriverLeakSuppressions.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/ScratchFolder.h"

template <class Base = testing::Test>
class VulkanValidatedTestOver : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        PinGraphicsDrivers();
        ASSERT_TRUE(m_Folder.IsValid());
        m_LogPath = m_Folder.Path() + "/validation.log";
        const std::string runtimeFolder = m_Folder.Path() + "/runtime";
        mkdir(runtimeFolder.c_str(), 0700);
        m_Variables.emplace_back(new ScopedEnvironmentVariable("XDG_RUNTIME_DIR", runtimeFolder.c_str()));
        m_Variables.emplace_back(new ScopedEnvironmentVariable("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"));
        // The layer reads where its messages go from a settings file.
        const std::string settingsPath = m_Folder.Path() + "/vk_layer_settings.txt";
        std::ofstream settings(settingsPath);
        settings << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                 << "khronos_validation.report_flags = error,warn\n"
                 << "khronos_validation.log_filename = " << m_LogPath << "\n";
        settings.close();
        ASSERT_TRUE(settings.good());
        m_Variables.emplace_back(new ScopedEnvironmentVariable("VK_LAYER_SETTINGS_PATH", settingsPath.c_str()));
    }

    void TearDown() override
    {
        const std::string messages = TakeValidationMessages();
        EXPECT_TRUE(messages.empty()) << "validation messages:\n" << messages;
        // The layers the loader opened go with the last instance; keep them so that their blocks
        // are named.
        KeepDriverLibrariesLoaded();
        Base::TearDown();
    }

    // The messages written since the test began (or since the last call), which then count as seen.
    std::string TakeValidationMessages()
    {
        std::ifstream file(m_LogPath);
        std::stringstream text;
        text << file.rdbuf();
        std::string all = text.str();
        std::string fresh = all.size() > m_SeenBytes ? all.substr(m_SeenBytes) : std::string();
        m_SeenBytes = all.size();
        return fresh;
    }

private:
    ScratchFolder m_Folder;
    std::string m_LogPath;
    size_t m_SeenBytes = 0;
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> m_Variables;
};

using VulkanValidatedTest = VulkanValidatedTestOver<>;

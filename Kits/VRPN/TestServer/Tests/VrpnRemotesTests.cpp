#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "Kits/VRPN/TestServer/VrpnTestServer.h"
#include "Kits/VRPN/vrpn_Remotes.h"

namespace
{
// Pumps server and remote until the condition holds; false when it never does within a generous
// bound (a failure, not a measurement).
bool PumpUntil(VrpnTestServer& server, vrpn_BaseClass& remote, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        server.Poll();
        remote.mainloop();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::string Name(const char* device, const VrpnTestServer& server)
{
    return std::string(device) + "@" + server.Address();
}

TEST(VrpnRemotes, TrackerReportsReachTheHandlerOfTheirSensorAndTheAllSensorsHandler)
{
    VrpnTestServer server;
    ASSERT_TRUE(server.IsListening());
    vrpn_Tracker_Remote tracker(Name("Head", server).c_str());
    std::vector<vrpn_TRACKERCB> all, onlyTwo;
    tracker.register_change_handler(&all, [](void* u, const vrpn_TRACKERCB info) {
        static_cast<std::vector<vrpn_TRACKERCB>*>(u)->push_back(info);
    });
    tracker.register_change_handler(
        &onlyTwo, [](void* u, const vrpn_TRACKERCB info) { static_cast<std::vector<vrpn_TRACKERCB>*>(u)->push_back(info); },
        2);
    ASSERT_TRUE(PumpUntil(server, tracker, [&] { return server.SubscriberCount("Head") == 1; }));
    EXPECT_TRUE(tracker.connectionPtr()->connected());

    server.SendTracker("Head", {1, {1.5, 2.5, 3.5}, {0.1, 0.2, 0.3, 0.9}});
    server.SendTracker("Head", {2, {-1, -2, -3}, {0, 0, 0, 1}});
    ASSERT_TRUE(PumpUntil(server, tracker, [&] { return all.size() == 2; }));
    EXPECT_EQ(all[0].sensor, 1);
    EXPECT_DOUBLE_EQ(all[0].pos[2], 3.5);
    EXPECT_DOUBLE_EQ(all[0].quat[3], 0.9);
    ASSERT_EQ(onlyTwo.size(), 1u);
    EXPECT_EQ(onlyTwo[0].sensor, 2);
    EXPECT_DOUBLE_EQ(onlyTwo[0].pos[0], -1);
}

TEST(VrpnRemotes, AnalogAndButtonReportsArriveWithTheirValues)
{
    VrpnTestServer server;
    vrpn_Analog_Remote analog(Name("Wand", server).c_str());
    vrpn_Button_Remote button(Name("Wand", server).c_str());
    vrpn_ANALOGCB lastAnalog = {};
    std::vector<vrpn_BUTTONCB> buttons;
    analog.register_change_handler(&lastAnalog, [](void* u, const vrpn_ANALOGCB info) {
        *static_cast<vrpn_ANALOGCB*>(u) = info;
    });
    button.register_change_handler(&buttons, [](void* u, const vrpn_BUTTONCB info) {
        static_cast<std::vector<vrpn_BUTTONCB>*>(u)->push_back(info);
    });
    ASSERT_TRUE(PumpUntil(server, analog, [&] {
        button.mainloop();
        return server.SubscriberCount("Wand") == 2;
    }));
    VrpnAnalogReport report;
    report.count = 40;
    for (int i = 0; i < 40; ++i)
        report.channels[i] = i * 0.25;
    server.SendAnalog("Wand", report);
    server.SendButton("Wand", {5, 1});
    ASSERT_TRUE(PumpUntil(server, analog, [&] {
        button.mainloop();
        return lastAnalog.num_channel == 40 && !buttons.empty();
    }));
    EXPECT_DOUBLE_EQ(lastAnalog.channel[39], 9.75);
    EXPECT_EQ(buttons[0].button, 5);
    EXPECT_EQ(buttons[0].state, 1);
}

TEST(VrpnRemotes, AFrameOfABadLengthBreaksTheConnectionAndAWrongSizedReportIsSkipped)
{
    VrpnTestServer server;
    vrpn_Button_Remote button(Name("Pad", server).c_str());
    int calls = 0;
    button.register_change_handler(&calls, [](void* u, const vrpn_BUTTONCB) { ++*static_cast<int*>(u); });
    ASSERT_TRUE(PumpUntil(server, button, [&] { return server.SubscriberCount("Pad") == 1; }));
    // A button body with a payload one byte short, then a valid report: only the second counts.
    server.SendRaw("Pad", {8, 0, 0, 0, kVrpnButtonReport, 1, 0, 0, 0, 1, 0, 0});
    server.SendButton("Pad", {1, 1});
    ASSERT_TRUE(PumpUntil(server, button, [&] { return calls == 1; }));
    // A length above the largest frame.
    server.SendRaw("Pad", {0xff, 0xff, 0xff, 0x7f, kVrpnButtonReport});
    ASSERT_TRUE(PumpUntil(server, button, [&] { return !button.connectionPtr()->connected(); }));
    server.SendButton("Pad", {1, 0});
    for (int i = 0; i < 20; ++i)
        button.mainloop();
    EXPECT_EQ(calls, 1);
}

TEST(VrpnRemotes, DeviceNamesParseOrAreRefused)
{
    struct Case
    {
        const char* name;
        bool ok;
        const char* device;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"Head@localhost", true, "Head", "localhost", 3883},
        {"Head@tcp://10.0.0.2:4000", true, "Head", "10.0.0.2", 4000},
        {"Head@x-vrpn://host:1", true, "Head", "host", 1},
        {"Head", false, "", "", 0},
        {"@host", false, "", "", 0},
        {"Head@", false, "", "", 0},
        {"Head@host:0", false, "", "", 0},
        {"Head@host:65536", false, "", "", 0},
        {"Head@host:12a", false, "", "", 0},
    };
    for (const Case& c : cases)
    {
        std::string device, host;
        int port = 0;
        EXPECT_EQ(ParseVrpnDeviceName(c.name, device, host, port), c.ok) << c.name;
        if (c.ok)
        {
            EXPECT_EQ(device, c.device);
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
    vrpn_Tracker_Remote unnamed("NoServer");
    EXPECT_EQ(unnamed.connectionPtr(), nullptr);
    unnamed.mainloop();
}
} // namespace

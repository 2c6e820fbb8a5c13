// Desktop notifications through libnotify: shown by the desktop's notification service
// when there is one; without one (or without a session bus) the presenter says so once
// and the notification goes to the log.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/notify/LibnotifyPresenter.h"

// Runs the presenter against a real D-Bus daemon and a small notification service kept inside the
// test process. Each test starts a daemon on a private socket, points DBUS_SESSION_BUS_ADDRESS at
// it, and checks what Present returns, what the service recorded and what reached the log. The
// service runs a GLib loop on a second thread, and a mutex guards the state it shares with the
// test thread. The helpers undo their work in their destructors, so declaration order matters: the
// bus is declared first and therefore goes last. Where dbus-daemon cannot be started, the tests
// skip.
extern char** environ;

namespace Kestrix::Testing {
namespace {

namespace fs = std::filesystem;

// A session bus of its own: dbus-daemon on a socket in a temporary folder.
class PrivateBus {
  public:
    // A failed start does not throw: it leaves the address empty and Up() false, and the test
    // decides what to do. The folder is named after the process id, so two of these cannot live at
    // once in one process.
    PrivateBus() {
        _folder = fs::temp_directory_path() / ("kestrix-bus-" + std::to_string(::getpid()));
        fs::create_directories(_folder);
        const fs::path config = _folder / "bus.conf";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the daemon reads it.
        std::ofstream(config) << "<busconfig><type>session</type>"
                              << "<listen>unix:path=" << (_folder / "socket").string()
                              << "</listen><policy context=\"default\">"
                              << "<allow send_destination=\"*\"/><allow own=\"*\"/>"
                              << "<allow receive_sender=\"*\"/>"
                              << "</policy></busconfig>\n";
        const std::string configArg = "--config-file=" + config.string();
        // With --nofork the spawned process is the daemon itself, so the destructor's signal and
        // wait reach the right process. The array points into configArg, which has to outlive the
        // spawn.
        const char* argv[] = {"dbus-daemon", configArg.c_str(), "--nofork", "--nopidfile", nullptr};
        if (posix_spawnp(&_pid, "dbus-daemon", nullptr, nullptr, const_cast<char**>(argv),
                         environ) != 0) {
            // The pid is unspecified after a failed spawn; zero keeps the destructor from
            // signalling some other process.
            _pid = 0;
            return;
        }
        address = "unix:path=" + (_folder / "socket").string();
        // Up when its socket is there (it binds before it serves).
        for (int i = 0; i < 200 && !fs::exists(_folder / "socket"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The wait reaps the child and makes sure it has ended before its folder goes. Removing the
    // folder also removes the socket file, which the next bus in this process would otherwise take
    // for its own, as the path is the same.
    ~PrivateBus() {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(_folder, ec);
    }
    // A daemon that started but gave up before binding has a pid and no socket, so both are
    // checked. The constructor waits about two seconds (200 times 10 ms) for that socket.
    bool Up() const { return _pid > 0 && fs::exists(_folder / "socket"); }

    std::string address;

  private:
    fs::path _folder;
    pid_t _pid = 0;
};

// GDBus checks incoming calls against this description and refuses undeclared methods and wrong
// argument types itself. OnCall relies on that when it reads arguments by position without
// checking them.
constexpr const char* NOTIFICATIONS_XML = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)";

// The desktop's notification service, as far as the game uses it: it records every
// notification it is asked to show. Serves on a thread of its own.
class NotificationServer {
  public:
    struct Shown {
        std::string app, summary, body;
    };

    // Returns once Serve has published its outcome, good or bad, or after ten seconds. That is
    // longer than the five seconds Serve allows for the name request. Callers have to ask Ready()
    // to learn which it was.
    explicit NotificationServer(const std::string& address) {
        // Started in the body and not in the initializer list: _thread is declared before the
        // mutex and the other members Serve uses, so they would not exist yet. The address is
        // captured by copy for the thread to keep.
        _thread = std::thread([this, address] { Serve(address); });
        std::unique_lock lock(_mutex);
        _changed.wait_for(lock, std::chrono::seconds(10), [this] { return _ready.has_value(); });
    }
    ~NotificationServer() {
        {
            // Quit from inside the loop: a quit asked before the loop has begun to run
            // would be forgotten once it does.
            std::lock_guard lock(_mutex);
            // Serve clears _loop under the same lock before it drops the loop, so a loop seen here
            // stays alive until the source is attached. It is null when Serve has already left the
            // loop, and then there is nothing to quit.
            if (_loop) {
                GSource* quit = g_idle_source_new();
                g_source_set_callback(
                    quit,
                    [](gpointer loop) -> gboolean {
                        g_main_loop_quit(static_cast<GMainLoop*>(loop));
                        return G_SOURCE_REMOVE;
                    },
                    _loop, nullptr);
                g_source_attach(quit, g_main_loop_get_context(_loop));
                g_source_unref(quit);
            }
        }
        // Joined after the lock is released, because Serve takes the mutex once more on its way
        // out and would otherwise wait forever.
        _thread.join();
    }
    // False as well while Serve has not answered yet.
    bool Ready() {
        std::lock_guard lock(_mutex);
        return _ready.value_or(false);
    }
    // Returns a copy, so the test can look through it while the service thread goes on recording.
    std::vector<Shown> Notifications() {
        std::lock_guard lock(_mutex);
        return _shown;
    }

  private:
    void Serve(const std::string& address) {
        GMainContext* context = g_main_context_new();
        // GDBus delivers calls for a registered object on the context that was the thread's
        // default at registration. This has to come before the registration, or the calls would go
        // to the global default context, which this loop does not run.
        g_main_context_push_thread_default(context);
        GError* error = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(NOTIFICATIONS_XML, nullptr);
        bool ready = false;
        if (bus && node) {
            static const GDBusInterfaceVTable vtable = {
                &NotificationServer::OnCall, nullptr, nullptr, {}};
            // Registered before the name is requested, so that a client that finds the name also
            // finds the object. Passing this as user data is how the static OnCall gets back to
            // the server.
            g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications",
                                              node->interfaces[0], &vtable, this, nullptr, nullptr);
            GVariant* owned = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (owned) {
                guint32 reply = 0;
                g_variant_get(owned, "(u)", &reply);
                ready = reply == 1;  // the primary owner
                g_variant_unref(owned);
            }
        }
        if (error) g_error_free(error);
        GMainLoop* loop = g_main_loop_new(context, FALSE);
        {
            std::lock_guard lock(_mutex);
            _ready = ready;
            _loop = loop;
        }
        _changed.notify_all();
        // Without the name no loop is run; the thread goes straight to the cleanup, and the
        // destructor's join still returns.
        if (ready) g_main_loop_run(loop);
        {
            std::lock_guard lock(_mutex);
            _loop = nullptr;
        }
        g_main_loop_unref(loop);
        if (node) g_dbus_node_info_unref(node);
        if (bus) {
            // Closing the connection makes the bus release the service's name.
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    // Runs on the service thread, called from the loop. Each branch answers exactly once, and
    // answering hands the invocation back to GDBus.
    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                       gpointer self) {
        auto* server = static_cast<NotificationServer*>(self);
        const std::string name = method;
        if (name == "Notify") {
            const gchar *app = nullptr, *summary = nullptr, *body = nullptr;
            // The & in the format borrows the text from parameters instead of copying it. Shown's
            // strings make their own copies before the reply gives up the invocation that holds
            // the parameters.
            g_variant_get_child(parameters, 0, "&s", &app);
            g_variant_get_child(parameters, 3, "&s", &summary);
            g_variant_get_child(parameters, 4, "&s", &body);
            std::lock_guard lock(server->_mutex);
            server->_shown.push_back({app, summary, body});
            // The new size serves as the id: 1 for the first notification, 2 for the second, never
            // 0. Recording comes before the reply, so a caller that has its answer finds the
            // notification in Notifications().
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(u)", static_cast<guint32>(server->_shown.size())));
        } else if (name == "GetCapabilities") {
            const gchar* caps[] = {"body", nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
        } else if (name == "GetServerInformation") {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(ssss)", "test", "kestrix", "1", "1.2"));
        } else {
            // Of the declared methods only CloseNotification gets here; it has no result, and null
            // sends an empty reply.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::optional<bool> _ready;
    GMainLoop* _loop = nullptr;
    std::vector<Shown> _shown;
};

// DBUS_SESSION_BUS_ADDRESS set (or unset) while it lives.
class SessionBusAddress {
  public:
    explicit SessionBusAddress(const std::optional<std::string>& address) {
        // Copied into a string, since the pointer from getenv may not survive the setenv below.
        if (const char* old = std::getenv(NAME)) _old = old;
        if (address) {
            setenv(NAME, address->c_str(), 1);
        } else {
            unsetenv(NAME);
        }
    }
    // A variable that was not set before is removed again, not left as an empty string.
    ~SessionBusAddress() {
        if (_old) {
            setenv(NAME, _old->c_str(), 1);
        } else {
            unsetenv(NAME);
        }
    }

  private:
    static constexpr const char* NAME = "DBUS_SESSION_BUS_ADDRESS";
    std::optional<std::string> _old;
};

class LibnotifyTest : public ::testing::Test {
  protected:
    LibnotifyTest() { Log::SetSink(&log); }
    // Runs before the log member is destroyed, as members go after the destructor's body.
    ~LibnotifyTest() override { ProcessState::ResetAll(); }
    MemoryLogSink log;
};

TEST_F(LibnotifyTest, ANotificationIsShownByTheDesktopsService) {
    PrivateBus bus;
    if (!bus.Up()) GTEST_SKIP() << "dbus-daemon could not be started";
    // Set before the service starts its thread and restored after that thread is joined, because
    // changing the environment while another thread reads it is not safe.
    SessionBusAddress address(bus.address);
    NotificationServer server(bus.address);
    ASSERT_TRUE(server.Ready());

    LibnotifyPresenter presenter("Kestrix");
    EXPECT_TRUE(presenter.Present("", "Your free spin is ready"));
    EXPECT_TRUE(presenter.Present("Kestrix Channel", "A challenger awaits"));
    const auto shown = server.Notifications();
    // An assertion that stops the test, as the lines below index both entries.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].app, "Kestrix");
    EXPECT_EQ(shown[0].summary, "Kestrix") << "without a title of its own, the game's name";
    EXPECT_EQ(shown[0].body, "Your free spin is ready");
    EXPECT_EQ(shown[1].summary, "Kestrix Channel");
    EXPECT_FALSE(log.Contains("not available"));
}

TEST_F(LibnotifyTest, WithoutANotificationServiceItSaysSoOnceAndLogsTheNotification) {
    PrivateBus bus;
    if (!bus.Up()) GTEST_SKIP() << "dbus-daemon could not be started";
    struct Case {
        const char* name;
        std::optional<std::string> address;
    };
    // One bus serves both cases: the first reaches a daemon where nobody owns the notification
    // name, the second has the variable unset.
    for (const Case& c :
         {Case{"a bus without the service", bus.address}, Case{"no session bus", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        // The log lasts for the whole test; without this the second case would count the first
        // one's message too, 2 instead of 1.
        log.Clear();
        SessionBusAddress address(c.address);
        LibnotifyPresenter presenter("Kestrix");
        EXPECT_FALSE(presenter.Present("", "first"));
        EXPECT_FALSE(presenter.Present("", "second"));
        // Two failed calls, one announcement. The second case expects it again from its new
        // presenter, so "once" is counted for each presenter.
        EXPECT_EQ(log.Count("Desktop notifications are not available"), 1);
        EXPECT_TRUE(log.Contains("Notification: second"));
    }
}

TEST_F(LibnotifyTest, AfterAFailureTheBusIsNotAskedAgainThisRun) {
    PrivateBus bus;
    if (!bus.Up()) GTEST_SKIP() << "dbus-daemon could not be started";
    SessionBusAddress address(bus.address);
    LibnotifyPresenter presenter("Kestrix");
    EXPECT_FALSE(presenter.Present("", "before the service"));
    NotificationServer server(bus.address);
    // Proves that the service is reachable by now, so the failure below comes from what the
    // presenter remembers and not from a missing service.
    ASSERT_TRUE(server.Ready());
    EXPECT_FALSE(presenter.Present("", "after it"));
    EXPECT_TRUE(server.Notifications().empty());
    EXPECT_TRUE(log.Contains("Notification: after it"));
}

}  // namespace
}  // namespace Kestrix::Testing

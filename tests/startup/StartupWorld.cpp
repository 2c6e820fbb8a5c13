/*
 * Gives start-up tests a temporary folder, a local backend that counts requests and one run of the
 * game moved on frame by frame. A test starts the server, passes its base URL to a StartupWorld
 * and then calls RunUntil, which alternates frames with waits on the network. Building or
 * destroying a world resets state shared by the whole process, so one world must be gone before
 * the next is built. What lasts between them lies in the data folder and the server's database.
 */
#include "StartupWorld.h"

#include <chrono>
#include <random>

#include "backend/BuildSettings.h"
#include "round/RoundTemplates.h"
#include "support/HeadlessWorld.h"
#include "ui/ShellTemplates.h"

namespace Kestrix::Testing {

TempFolder::TempFolder() {
    std::random_device entropy;
    _path = std::filesystem::temp_directory_path() /
            ("kestrix-startup-" + std::to_string(entropy()) + std::to_string(entropy()));
    std::filesystem::create_directories(_path);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::filesystem::remove_all(_path, ec);
}

BackendServer::BackendServer(const std::filesystem::path& folder, const std::string& content,
                             uint16_t port) {
    Server::BackendOptions options;
    options.listen = "127.0.0.1:" + std::to_string(port);
    options.database = "sqlite:" + (folder / "server.db").string();
    options.contentPath = content;
    options.accessLog = [this](std::string_view line) {
        // "[Access] <service> <status> <error> <ms>"
        const auto start = line.find(' ') + 1;
        const auto end = line.find(' ', start);
        std::lock_guard lock(_mutex);
        // For "[Access] user.register ..." start is 9 and end is 22, which cuts out
        // "user.register". The status is not looked at, so failed requests count too.
        ++_counts[std::string(line.substr(start, end - start))];
    };
    _backend = std::make_unique<Server::Backend>(std::move(options));
    _backend->Start();
}

BackendServer::~BackendServer() {
    Stop();
}

void BackendServer::Stop() {
    if (_backend) _backend->Stop();
}

int BackendServer::Count(const std::string& service) const {
    std::lock_guard lock(_mutex);
    // A lookup with find adds no entry, so a service never asked for gives 0.
    auto it = _counts.find(service);
    return it == _counts.end() ? 0 : it->second;
}

StartupWorld::StartupWorld(const std::filesystem::path& dataDirectory, const std::string& baseUrl,
                           std::unique_ptr<NotificationPresenter> presenter)
    : store(dataDirectory / "preferences.json") {
    Testing::ResetProcessState();
    BuildSettings::BaseUrl = baseUrl;
    device.SetDebugBuild(true);
    scene.Root().size = {1136, 640};
    ShellTemplates::Install(scene.Root(), false);
    RoundTemplates::InstallRound(scene.Root(), false);
    StartupScene::Options options;
    options.dataDirectory = dataDirectory;
    options.presenter = std::move(presenter);
    startup = std::make_unique<StartupScene>(std::move(options));
}

StartupWorld::~StartupWorld() {
    // Destroyed by hand so that the scene goes while the process state still stands; as a plain
    // member it would outlive the reset below.
    startup.reset();
    Testing::ResetProcessState();
}

bool StartupWorld::RunUntil(const std::function<bool()>& done, double seconds) {
    // The deadline is in real time, while each tick moves the game by a fixed sixtieth of a
    // second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        loop.Tick(1.0f / 60.0f);
        http.WaitForActivity(2);
    }
    // Asked once more, since the last tick may have met the condition just as time ran out.
    return done();
}

DialogScreenType StartupWorld::OpenDialog() const {
    auto top = dialogs.GetActiveDialog();
    return top ? top->Type : DialogScreenType::None;
}

}  // namespace Kestrix::Testing

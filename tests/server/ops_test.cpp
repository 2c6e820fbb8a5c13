// Operations: health, metrics, the access log, TLS, and a clean stop on SIGTERM.
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <mutex>
#include <thread>

#include "support/LocalBackend.h"
#include "support/ServerProcess.h"

namespace Kestrix::Server::Testing {
namespace {

// Each service is called once on a server of this test's own, so the counters can be compared with
// a literal 1. The metrics are asked for last because their text holds only what was counted until
// then. The error label carries the code from the reply, so the call without a className is
// counted under "7".
TEST(OpsTest, HealthAndMetricsCountRequestsByServiceAndError) {
    auto storage = TestStorage::Create(StorageKind::Sqlite);
    LocalBackend server(*storage);
    TestClient client = server.Client();
    EXPECT_EQ(client.Send("GET", "/healthz", {}).status, 200);
    client.Call("config.get");
    client.Call("object.get", Json{{"id", "1"}});  // missing className: error 7
    Reply metrics = client.Send("GET", "/metrics", {});
    ASSERT_EQ(metrics.status, 200);
    EXPECT_NE(metrics.raw.find("kestrix_requests_total{service=\"config.get\",error=\"0\"} 1"),
              std::string::npos)
        << metrics.raw;
    EXPECT_NE(metrics.raw.find("kestrix_requests_total{service=\"object.get\",error=\"7\"} 1"),
              std::string::npos);
    // The +Inf bucket of a histogram counts every observation, however long it took. It therefore
    // equals the number of config.get calls, while a check of a lower bucket would depend on the
    // speed of the machine.
    EXPECT_NE(metrics.raw.find("kestrix_request_duration_seconds_bucket{service=\"config.get\","
                               "le=\"+Inf\"} 1"),
              std::string::npos);
}

TEST(OpsTest, TheAccessLogHasOneLinePerRequestAndNoSecrets) {
    auto storage = TestStorage::Create(StorageKind::Sqlite);
    // The mutex and the lines are declared before the server and so are destroyed after it. The
    // callback holds references to both and may run on another thread while the server lives.
    std::mutex mutex;
    std::vector<std::string> lines;
    BackendOptions options;
    options.accessLog = [&](std::string_view line) {
        std::lock_guard lock(mutex);
        // The text is copied into a string, as a view need not stay valid once the callback has
        // returned.
        lines.emplace_back(line);
    };
    LocalBackend server(*storage, options);
    Player player = server.Register("secret-anon-id");
    TestClient client = server.ClientFor(player);
    client.Call("object.get", Json{{"id", player.userDataId}, {"className", "_ZUUserData"}});
    client.Call("object.get", Json{{"id", "secret-data-text"}, {"className", "Game"}});

    std::lock_guard lock(mutex);
    // One line each for the registration and the two object.get calls, in that order. ASSERT ends
    // the test on any other count, so the indexes below stay in range.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("user.register 200 0 "), std::string::npos) << lines[0];
    // The first number is the HTTP status and the second the error code: the lookup fails with
    // error 5 and is still answered with status 200.
    EXPECT_NE(lines[2].find("object.get 200 5 "), std::string::npos) << lines[2];
    for (const auto& line : lines) {
        // These cover the session token, the device's identity from the registration and an id
        // sent as a parameter. Each was part of the traffic above, so a line that quoted a
        // request's values would be caught.
        for (const std::string& secret :
             {player.token, std::string("secret-anon-id"), std::string("secret-data-text")}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

TEST(OpsTest, SigtermStopsTheServerCleanly) {
    auto storage = TestStorage::Create(StorageKind::Sqlite);
    TempDir logs;
    // The server is a process of its own here, so that the signal reaches it alone and its exit
    // status can be read.
    ServerProcess server(
        {"--db", storage->Url(), "--content", KESTRIX_CONTENT_FILE, "--drain-seconds", "0"},
        logs.Path() + "/server.log");
    TestClient client(server.Port());
    // An answered call before the signal shows that the process was serving, so what follows is a
    // stop and not a failed start.
    ASSERT_EQ(client.Call("config.get").Error(), 0);
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(std::chrono::seconds(30)), 0) << server.Log();
    EXPECT_NE(server.Log().find("[Backend] stopped"), std::string::npos) << server.Log();
}

// True once the peer has acknowledged every byte sent on `socket` (they are in its host's
// socket buffer or read), false if that has not happened within a generous limit.
bool PeerHasEverything(boost::asio::ip::tcp::socket& socket) {
    // The count starts at -1 so that an ioctl failing at once gives false. One that fails later
    // leaves the last positive count, which gives false too.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int unacknowledged = -1;
    // SIOCOUTQ reports the bytes still in the socket's send queue, which for TCP leave it only
    // when acknowledged. The loop ends at zero, on a failed ioctl or at the deadline, and only
    // zero counts as success.
    while (ioctl(socket.native_handle(), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 &&
           std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
    }
    return unacknowledged == 0;
}

// Part of a PUT is sent, the service is told to stop, and the rest follows only when new
// connections are refused. The request must still be carried out and answered.
TEST(OpsTest, StoppingAnswersARequestThatHasBegunToArrive) {
    namespace asio = boost::asio;
    namespace http = boost::beast::http;
    auto storage = TestStorage::Create(StorageKind::Sqlite);
    LocalBackend server(*storage);
    Player player = server.Register("slow-device");
    std::string body = NewGame(Json{{"n", 1}}).dump();
    // The request is written by hand so that it can be cut in two. Content-Length announces the
    // whole body, so after the first 10 bytes the server can tell that more is to come.
    std::string head = "PUT /1.2/object.set HTTP/1.1\r\nHost: 127.0.0.1\r\nX_ZUL_APP_ID: " +
                       std::string(DEFAULT_APP_ID) + "\r\nX_ZUL_TOKEN: " + player.token +
                       "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    asio::io_context io;
    asio::ip::tcp::socket slow(io);
    slow.connect({asio::ip::make_address("127.0.0.1"), server.Port()});
    asio::write(slow, asio::buffer(head + body.substr(0, 10)));
    // Connections are accepted in order: once this one is answered, the slow one is taken.
    TestClient idle = server.Client();  // an idle kept-alive connection must not hold the stop
    ASSERT_EQ(idle.Call("config.get").Error(), 0);
    // Without this wait the stop could begin before the first part had reached the server's host,
    // and the slow connection would look as idle as the other one.
    ASSERT_TRUE(PeerHasEverything(slow));

    // The port is read before the stopper starts, so the probes below need nothing from a service
    // that is being stopped.
    uint16_t port = server.Port();
    // Stop gets its own thread because it may block until the slow request is done, and this
    // thread has yet to send the rest of it.
    std::thread stopper([&] { server.Service().Stop(); });
    // The stop has begun once nobody accepts connections any more.
    bool accepting = true;
    // Each pass opens a fresh connection and closes it at the end of the pass. A refusal ends the
    // loop; at the deadline `accepting` stays true and is checked after the join.
    for (auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         accepting && std::chrono::steady_clock::now() < giveUp;) {
        asio::ip::tcp::socket probe(io);
        boost::system::error_code refused;
        probe.connect({asio::ip::make_address("127.0.0.1"), port}, refused);
        accepting = !refused;
    }
    // Errors are collected in `ec` and not thrown: an exception here would destroy `stopper` while
    // it is still joinable, which terminates the whole test program.
    boost::system::error_code ec;
    asio::write(slow, asio::buffer(body.substr(10)), ec);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    if (!ec) http::read(slow, buffer, response, ec);
    // The join comes before the checks because a failing ASSERT returns from the test at once, and
    // the thread must be finished by then.
    stopper.join();
    EXPECT_FALSE(accepting);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(response.result_int(), 200u);
    EXPECT_EQ(Json::parse(response.body())["error"], 0) << response.body();
    // HTTP/1.1 keeps a connection open by default and the request did not ask to close it, so the
    // closing comes from the server's side.
    EXPECT_FALSE(response.keep_alive());
}

// A self-signed certificate for 127.0.0.1, written as PEM files.
void WriteSelfSignedCertificate(const std::string& certPath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    // The certificate is valid from now for 3600 seconds, one hour.
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    // The name returned belongs to the certificate, so the entry is added in place and the name
    // must not be freed here.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name and the signature is made with the certificate's own
    // key, which makes it self-signed. Signing comes last because the signature covers the fields
    // set above.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    FILE* certFile = std::fopen(certPath.c_str(), "w");
    PEM_write_X509(certFile, cert);
    std::fclose(certFile);
    FILE* keyFile = std::fopen(keyPath.c_str(), "w");
    // Without a cipher the key is written unencrypted, so no passphrase is needed to load it.
    PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(keyFile);
    // The certificate holds its own reference to the public key, so both objects are freed here.
    X509_free(cert);
    EVP_PKEY_free(key);
}

TEST(OpsTest, WithACertificateTheServiceSpeaksHttps) {
    namespace asio = boost::asio;
    namespace http = boost::beast::http;
    auto storage = TestStorage::Create(StorageKind::Sqlite);
    TempDir dir;
    BackendOptions options;
    options.tlsCertFile = dir.Path() + "/cert.pem";
    options.tlsKeyFile = dir.Path() + "/key.pem";
    // The options carry only paths, so both files are written before the server is created.
    WriteSelfSignedCertificate(options.tlsCertFile, options.tlsKeyFile);
    LocalBackend server(*storage, options);
    // Searching backwards from position 0 can match only at the start, so this is a test of the
    // prefix; the port follows it.
    EXPECT_EQ(server.Service().BaseUrl().rfind("https://127.0.0.1:", 0), 0u);

    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    // No authority vouches for a self-signed certificate, so the client does not verify it; the
    // test is about the service speaking TLS.
    tls.set_verify_mode(asio::ssl::verify_none);
    asio::ssl::stream<asio::ip::tcp::socket> stream(io, tls);
    stream.next_layer().connect({asio::ip::make_address("127.0.0.1"), server.Port()});
    // The order is fixed: TCP connects on the inner socket, TLS is negotiated over it, and only
    // then does HTTP travel through the stream.
    stream.handshake(asio::ssl::stream_base::client);
    http::request<http::string_body> request{http::verb::get, "/1.2/config.get", 11};
    request.set("X_ZUL_APP_ID", DEFAULT_APP_ID);
    http::write(stream, request);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    Json envelope = Json::parse(response.body());
    EXPECT_EQ(envelope["error"], 0);
    EXPECT_EQ(envelope["data"]["className"], "_Config");
}

}  // namespace
}  // namespace Kestrix::Server::Testing

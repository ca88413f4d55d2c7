/*
 * Checks the updater from reading a feed to restarting into the new build. Real HTTP and TLS
 * exchanges run against small servers on loopback, and the image to replace lives in a temporary
 * directory laid out like a mounted AppImage. Signatures come from a key made for each test, so
 * the whole chain can be accepted or broken on purpose. In the fixture, updater_check has to store
 * a pending update in the shared state before updater_install can use it. The restart test
 * replaces the application's side effects with hooks that record their order.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "setup/updater/commands.hpp"
#include "setup/updater/feed.hpp"
#include "setup/updater/signature.hpp"
#include "setup/updater/transport.hpp"
#include "setup/updater/version.hpp"

namespace fs = std::filesystem;
using updater::Digest;
using namespace std::chrono_literals;

namespace {

std::string base64(std::string_view bytes) {
    // Base64 gives 4 characters for each 3 bytes begun, and EVP_EncodeBlock also writes a closing
    // NUL: one byte needs 4 + 1 = 5. The returned length leaves the NUL out, so the resize below
    // drops it.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                 reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

Digest sha512(std::string_view bytes) {
    Digest digest{};
    unsigned int length = 0;
    // SHA-512 gives 64 bytes, and EVP_Digest writes them straight into the array, so Digest must
    // be at least that large.
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha512(), nullptr);
    return digest;
}

// A signing key made with OpenSSL for the test, with the key id the signatures name.
struct SigningKey {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
    // Two keys share this id unless a test changes it. That lets a test tell a signature by
    // another key under the same id from one that names a different key.
    std::string id = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);

    SigningKey() {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
        // Key generation hands back a raw pointer that the caller owns; the reset below passes it
        // to the smart pointer, which frees it.
        EVP_PKEY* made = nullptr;
        EVP_PKEY_keygen_init(context.get());
        EVP_PKEY_keygen(context.get(), &made);
        key.reset(made);
    }
    // Encodes "Ed", the 8-byte id and the 32 raw key bytes: 42 bytes, so 56 base64 characters
    // without padding.
    std::string public_text() const {
        std::string raw(32, '\0');
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
        return base64("Ed" + id + raw);
    }
    // The 74-byte signed line: "ED", a key id, the Ed25519 signature of the digest.
    std::string signed_line(const Digest& digest, std::string_view prefix = "ED") const {
        // Ed25519 has no separately chosen digest, hence the null arguments, and OpenSSL signs
        // with it in a single call rather than in pieces. The message is the file's 64-byte
        // SHA-512 digest, not the file.
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
        std::string signature(64, '\0');
        std::size_t length = signature.size();
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, digest.data(),
                       digest.size());
        return std::string(prefix) + id + signature;
    }
    // The feed's signature string for a file.
    std::string signature_of(std::string_view file, std::string_view line_end = "\n") const {
        // Builds four lines and encodes the whole text once more, so the signed line is base64
        // inside base64. The third and fourth lines here hold arbitrary text, and such a signature
        // is still accepted.
        return base64("untrusted comment: signature from the test key" + std::string(line_end) +
                      base64(signed_line(sha512(file))) + std::string(line_end) +
                      "trusted comment: timestamp:0" + std::string(line_end) + "anything" + std::string(line_end));
    }
};

// A listening socket on a free port of 127.0.0.1; `port` receives the port.
int listen_on_loopback(std::uint16_t& port) {
    // Close-on-exec keeps the listener out of the programs these tests start, such as openssl and
    // the restarted build.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the kernel picks a free one at bind, and getsockname below tells which.
    // Tests running side by side therefore do not fight over a port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 16);
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return listener;
}

// A small HTTP/1.1 server on 127.0.0.1 answering each path with a scripted response.
class FeedServer {
public:
    // The head carries its own Content-Length, or none; the server adds nothing but "Connection:
    // close" and the blank line. Leaving the length out makes a body whose size the client learns
    // only by reading it.
    struct Response {
        std::string head;  // status line and headers, without the blank line
        std::string body;
        std::chrono::milliseconds trickle{0};  // the body one byte at a time, this far apart
    };

    // `tls`: speaks https with this context.
    explicit FeedServer(SSL_CTX* tls = nullptr) : tls_(tls) {
        listener_ = listen_on_loopback(port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~FeedServer() {
        // The flag is set before the socket is shut down: the shutdown wakes the blocked accept,
        // and serve then has to find the flag set to leave its loop. The other way round it could
        // go back to accepting.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    std::string url(std::string_view path) const {
        return (tls_ ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port_) + std::string(path);
    }
    void answer(std::string path, Response response) {
        // The server thread reads this map too. A later answer for the same path replaces the
        // earlier one, so a test can publish a new feed between two checks.
        std::lock_guard lock(mutex_);
        responses_[std::move(path)] = std::move(response);
    }
    void ok(std::string path, std::string body) {
        answer(std::move(path), {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()), body});
    }

private:
    // Serves one connection at a time and one request on each, so a slow response holds up the
    // next client.
    void serve() {
        while (!stopping_) {
            int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // A failed accept goes back to the loop condition, which is how the destructor's
            // shutdown ends the thread.
            if (connection < 0) continue;
            SSL* ssl = nullptr;
            if (tls_) {
                ssl = SSL_new(tls_);
                SSL_set_fd(ssl, connection);
                // A client that does not trust the certificate breaks off here; its connection is
                // dropped and the server stays up for the next one.
                if (SSL_accept(ssl) != 1) {
                    SSL_free(ssl);
                    ::close(connection);
                    continue;
                }
            }
            auto receive = [&](char* buffer, std::size_t size) -> ssize_t {
                return ssl ? SSL_read(ssl, buffer, static_cast<int>(size)) : ::read(connection, buffer, size);
            };
            auto transmit = [&](std::string_view text) {
                // A send may take fewer bytes than offered, so the rest is sent again from where
                // it stopped.
                for (std::size_t sent = 0; sent < text.size();) {
                    // MSG_NOSIGNAL turns a write to a closed connection into an error; without it
                    // SIGPIPE would end the test program when a client stops reading early.
                    ssize_t wrote = ssl ? SSL_write(ssl, text.data() + sent, static_cast<int>(text.size() - sent))
                                        : ::send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
                    if (wrote <= 0) return false;
                    sent += static_cast<std::size_t>(wrote);
                }
                return true;
            };
            std::string request;
            char buffer[4096];
            // Reads up to the blank line that ends the request head; no request body is expected.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t got = receive(buffer, sizeof buffer);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            // Skips "GET " and takes the text up to the next space: in "GET /feed.json HTTP/1.1"
            // that space is at 14, so 14 - 4 = 10 characters, "/feed.json".
            std::string path = request.size() > 4 ? request.substr(4, request.find(' ', 4) - 4) : "";
            // A path without a script gets this answer, which tests rely on for missing files.
            Response response{"HTTP/1.1 404 Not Found\r\nContent-Length: 0", ""};
            {
                // The response is copied under the lock and sent after it is released, so a
                // trickling body does not block a test that sets another answer.
                std::lock_guard lock(mutex_);
                if (auto found = responses_.find(path); found != responses_.end()) response = found->second;
            }
            // Closing after each response marks the end of a body without a declared length, and
            // makes each request open a new connection.
            const std::string head = response.head + "\r\nConnection: close\r\n\r\n";
            if (response.trickle == 0ms) {
                transmit(head + response.body);
            } else if (transmit(head)) {
                for (char byte : response.body) {
                    std::this_thread::sleep_for(response.trickle);
                    // Checking the flag at each byte lets the destructor finish without waiting
                    // out the rest of a slow body.
                    if (stopping_ || !transmit(std::string_view(&byte, 1))) break;
                }
            }
            if (ssl) {
                SSL_shutdown(ssl);
                SSL_free(ssl);
            }
            ::close(connection);
        }
    }

    SSL_CTX* tls_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::map<std::string, Response> responses_;
    std::thread thread_;
};

// A certificate for 127.0.0.1 that only the tests trust, and a server context with it.
struct TestCertificate {
    fs::path folder;
    std::string file;  // the certificate, the one authority the client is told to trust
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context{nullptr, &SSL_CTX_free};

    TestCertificate() {
        // mkdtemp writes the random part over the X characters, so it needs a buffer it may
        // change.
        std::string pattern = (fs::temp_directory_path() / "ovra-tls-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        file = (folder / "cert.pem").string();
        const std::string key = (folder / "key.pem").string();
        const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                                    "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                    key + "' -out '" + file + "' >/dev/null 2>&1";
        // The context stays null when openssl is missing or fails, and the test asserts on it,
        // since a constructor cannot use ASSERT itself.
        if (std::system(command.c_str()) != 0) return;
        context.reset(SSL_CTX_new(TLS_server_method()));
        if (SSL_CTX_use_certificate_file(context.get(), file.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(context.get(), key.c_str(), SSL_FILETYPE_PEM) != 1)
            context.reset();
    }
    // The client reads the certificate file while connecting, so this object must live as long as
    // the transfers that trust it.
    ~TestCertificate() { fs::remove_all(folder); }
};

// An HTTP proxy on 127.0.0.1 that opens CONNECT tunnels to loopback ports, as a
// corporate proxy does for https: its own answer comes before the server's.
class ConnectProxy {
public:
    ConnectProxy() {
        listener_ = listen_on_loopback(port_);
        accepting_ = std::thread([this] { accept_tunnels(); });
    }
    ~ConnectProxy() {
        // Accepting ends first, so no tunnel can be added afterwards. Then the open sockets are
        // shut down, which wakes the tunnel threads from their poll, and last those threads are
        // joined.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        accepting_.join();
        {
            std::lock_guard lock(mutex_);
            for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
        }
        // The lock is released by now: a tunnel thread takes the same mutex to register its server
        // socket, so joining while holding it could wait forever.
        for (auto& tunnel : tunnels_) tunnel.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Counts tunnels that reached their server, not connections made to the proxy.
    int tunnels() const { return opened_; }

private:
    void accept_tunnels() {
        while (!stopping_) {
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // Covers both the socket list and the thread list, and holds a new tunnel back from
            // registering its server socket until its own thread is stored.
            std::lock_guard lock(mutex_);
            open_.push_back(client);
            tunnels_.emplace_back([this, client] { tunnel(client); });
        }
    }
    void tunnel(int client) {
        std::string request;
        char buffer[16384];
        // The client waits for the proxy's answer before it sends anything for the tunnel, so no
        // tunnel bytes end up in this request.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got <= 0) return;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        // "CONNECT 127.0.0.1:PORT HTTP/1.1"
        const auto colon = request.find(':');
        // Tunnels lead to loopback alone; a request for another host is dropped without an answer.
        if (!request.starts_with("CONNECT 127.0.0.1:") || colon == std::string::npos) return;
        int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(request.substr(colon + 1))));
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(server);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            // Registered so that the destructor can shut this end down as well.
            open_.push_back(server);
        }
        ++opened_;
        // This is a complete response head with a header of its own, so the client sees two heads
        // for one request, and must take the second as the server's.
        const std::string established = "HTTP/1.1 200 Connection established\r\nProxy-Agent: test-proxy\r\n\r\n";
        ::send(client, established.data(), established.size(), MSG_NOSIGNAL);
        // From here the bytes are passed on unread, in either direction, so the TLS session runs
        // between client and server.
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        while (::poll(ends, 2, -1) > 0) {
            // One end is served per round, the client first when both are ready. A hangup or error
            // also counts as ready: the read that follows then returns nothing and ends the loop.
            const int from = (ends[0].revents & (POLLIN | POLLHUP | POLLERR)) ? 0 : 1;
            ssize_t got = ::read(ends[from].fd, buffer, sizeof buffer);
            if (got <= 0) break;
            if (::send(ends[1 - from].fd, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) break;
        }
        ::shutdown(client, SHUT_RDWR);
        ::shutdown(server, SHUT_RDWR);
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> opened_{0};
    std::mutex mutex_;
    std::vector<int> open_;
    std::vector<std::thread> tunnels_;
    std::thread accepting_;
};

// Sets environment variables (or removes them, for nothing) until it goes.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
        for (const auto& [name, value] : values) {
            // The old value is copied into a string before the change, because setenv may
            // invalidate the pointer that getenv returned.
            const char* before = std::getenv(name);
            saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    // Puts back the saved values and removes the names that were not set before, so proxy settings
    // do not leak into later tests of the same process.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A directory laid out as a mounted AppImage runs: the image file beside the mount
// that holds the running program.
struct AppImageLayout {
    fs::path root;
    fs::path image, mount, program;
    AppImageLayout() {
        std::string pattern = (fs::temp_directory_path() / "ovra-update-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        image = root / "Ovra.AppImage";
        mount = root / "mount";
        program = mount / "usr" / "bin" / "ovra-desktop";
        // Creates mount, usr and bin in one go; the program file can be written only once they
        // exist.
        fs::create_directories(program.parent_path());
        std::ofstream(program) << "program";
        std::ofstream(image) << "old build";
        // A known mode to start from: the install test expects it on the new file, and the restart
        // test needs the image to be executable.
        fs::permissions(image, fs::perms(0755));
    }
    ~AppImageLayout() { fs::remove_all(root); }
    // The three facts appimage_path judges: the image's path, the mount directory and the running
    // program. Tests spoil one at a time.
    updater::Running running() const { return {image.string(), mount.string(), program}; }
    std::string contents() const {
        std::ifstream in(image, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Lists the top level alone, sorted because directory order is unspecified. Comparing the
    // exact list reveals a leftover temporary file.
    std::vector<fs::path> files() const {
        std::vector<fs::path> names;
        for (auto& entry : fs::directory_iterator(root)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::string feed(std::string_view version, std::string_view url, std::string_view signature) {
    return json{{"version", version},
                {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}}
        .dump();
}

}  // namespace

// ---- versions -----------------------------------------------------------------------

TEST(Versions, ParseThreeNumbersAfterTrimming) {
    // The largest 64-bit number is accepted and one more is refused instead of wrapping to 0. One
    // plus sign per number is allowed, and space is trimmed around the whole text.
    const std::pair<std::string_view, std::optional<updater::Version>> cases[] = {
        {"0.1.0", updater::Version{0, 1, 0}},
        {"  1.2.3\n", updater::Version{1, 2, 3}},
        {"+1.+2.+3", updater::Version{1, 2, 3}},
        {"18446744073709551615.0.0", updater::Version{UINT64_MAX, 0, 0}},
        {"18446744073709551616.0.0", std::nullopt},
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"v1.2.3", std::nullopt},
        {"1..3", std::nullopt},
        {"1.2.", std::nullopt},
        {"++1.2.3", std::nullopt},
        {"-1.2.3", std::nullopt},
        {"1.2.3-beta", std::nullopt},
        {"", std::nullopt},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(updater::parse_version(text), expected) << text;
}

TEST(Versions, NewerComparesNumbersInOrder) {
    // 0.1.10 is newer than 0.1.9 because 10 and 9 are compared as numbers; as text the order would
    // be reversed. If either side is not a version, the answer is false.
    const std::tuple<std::string_view, std::string_view, bool> cases[] = {
        {"0.1.10", "0.1.9", true}, {"0.2.0", "0.1.99", true}, {"1.0.0", "0.9.9", true},
        {"0.1.0", "0.1.0", false}, {"0.0.9", "0.1.0", false}, {"0.1", "0.0.1", false},
        {"0.2.0", "junk", false},  {" 0.2.0 ", "0.1.0", true},
    };
    for (auto [candidate, current, expected] : cases)
        EXPECT_EQ(updater::newer(candidate, current), expected) << candidate << " vs " << current;
}

// ---- the feed -------------------------------------------------------------------------

TEST(Feed, ReadsTheOfferOrSaysWhatIsMissing) {
    // The rows show the order of the checks. A version that is not newer ends the reading without
    // a failure, even when no platforms are listed, and "0.1" counts as not newer because it does
    // not parse. The build, its URL and its signature are demanded only for a newer version.
    const std::pair<std::string, std::optional<std::string>> failures[] = {
        {"{", "The update feed was not valid JSON."},
        {R"({"version": 2})", "The update feed has no version."},
        {R"([])", "The update feed has no version."},
        {R"({"version": "0.2.0"})", "The update feed has no build for this computer."},
        {R"({"version": "0.2.0", "platforms": {"linux-aarch64": {}}})", "The update feed has no build for this computer."},
        {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"signature": "s"}}})", "The update feed has no download URL."},
        {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "u"}}})", "The update feed has no signature."},
        {R"({"version": "0.1.0"})", std::nullopt},
        {R"({"version": "0.1"})", std::nullopt},
    };
    for (const auto& [body, failure] : failures) {
        auto reading = updater::read_feed(body, "0.1.0");
        EXPECT_EQ(reading.failure, failure) << body;
        EXPECT_FALSE(reading.offer) << body;
    }
    auto reading = updater::read_feed(feed(" 0.1.10 ", "https://x/a", "sig"), "0.1.0");
    ASSERT_TRUE(reading.offer);
    // The comparison ignores the spaces around the version, but the offer keeps the text as the
    // feed wrote it.
    EXPECT_EQ(*reading.offer, (updater::PendingUpdate{" 0.1.10 ", "https://x/a", "sig"}));
}

TEST(Feed, AnAddressFromTheEnvironmentWinsUnlessBlank) {
    ::setenv("OVRA_UPDATE_URL", "   ", 1);
    // A value of spaces counts as blank and falls back to the built-in address.
    EXPECT_TRUE(updater::feed_url().starts_with("https://"));
    EXPECT_TRUE(updater::feed_url().ends_with("/desktop/stable/linux-x86_64/latest.json"));
    ::setenv("OVRA_UPDATE_URL", " http://127.0.0.1:9/feed.json", 1);
    // A value that is not blank comes back untouched, its leading space included.
    EXPECT_EQ(updater::feed_url(), " http://127.0.0.1:9/feed.json");
    ::unsetenv("OVRA_UPDATE_URL");
}

TEST(Transport, OnlyHttpsLeavesThisComputer) {
    // Plain http is allowed for loopback hosts alone, and the whole host has to match:
    // 127.0.0.1.example.com begins like one but is another machine.
    const std::pair<std::string_view, bool> cases[] = {
        {"https://download.example/feed.json", true}, {"http://127.0.0.1:8080/feed.json", true},
        {"http://localhost/feed.json", true},         {"http://[::1]:80/x", true},
        {"http://example.com/feed.json", false},      {"http://127.0.0.1.example.com/x", false},
        {"ftp://127.0.0.1/x", false},                 {"file:///etc/passwd", false},
        {"not an address", false},
    };
    // address_refusal returns a reason when it refuses and nothing when the address is allowed,
    // hence the negation.
    for (auto [url, allowed] : cases) EXPECT_EQ(!updater::address_refusal(url), allowed) << url;
}

// Scripted deliveries, as the HTTP library makes them: head lines ("h"), body pieces
// ("b"), and the end of the transfer.
TEST(Transport, OnlyTheLastCompleteHeadIsTakenAndOnlyOnce) {
    // The head a proxy sends for CONNECT. It says 200 as well, so a reader that took the first
    // complete head would hand over the proxy's status.
    const std::vector<std::string> proxy = {"HTTP/1.1 200 Connection established\r\n", "Proxy-Agent: p\r\n", "\r\n"};
    struct Case {
        const char* what;
        std::vector<std::pair<char, std::string>> script;
        std::vector<long> heads;  // the statuses handed over, in order
        std::string body;
        bool redirecting;
    };
    auto with_proxy = [&](std::vector<std::pair<char, std::string>> rest) {
        std::vector<std::pair<char, std::string>> script;
        for (const auto& line : proxy) script.emplace_back('h', line);
        script.insert(script.end(), rest.begin(), rest.end());
        return script;
    };
    // Heads from a proxy or an interim 100 are passed over once another head follows. A redirect
    // yields neither head nor body, although body bytes arrive with it.
    const Case cases[] = {
        {"CONNECT 200, then 200",
         with_proxy({{'h', "HTTP/1.1 200 OK\r\n"}, {'h', "Content-Length: 5\r\n"}, {'h', "\r\n"}, {'b', "he"}, {'b', "llo"}}),
         {200},
         "hello",
         false},
        {"CONNECT 200, then 301 with Location",
         with_proxy({{'h', "HTTP/1.1 301 Moved Permanently\r\n"}, {'h', "Location: https://x/feed.json\r\n"},
                     {'h', "Content-Length: 5\r\n"}, {'h', "\r\n"}, {'b', "moved"}}),
         {},
         "",
         true},
        {"CONNECT 200, then 200 without a body", with_proxy({{'h', "HTTP/1.1 200 OK\r\n"}, {'h', "\r\n"}}), {200}, "", false},
        {"100, then 200",
         {{'h', "HTTP/1.1 100 Continue\r\n"}, {'h', "\r\n"}, {'h', "HTTP/1.1 200 OK\r\n"}, {'h', "\r\n"}, {'b', "x"}},
         {200},
         "x",
         false},
    };
    for (const auto& c : cases) {
        std::vector<long> heads;
        std::string body;
        // Both callbacks record what they get and return true, which tells the reader to go on.
        updater::ResponseReader reader([&](const updater::ResponseHead& head) { return heads.push_back(head.status), true; },
                                       [&](std::string_view piece) { return body.append(piece), true; });
        for (const auto& [kind, text] : c.script) {
            if (kind == 'h') {
                reader.header(text);
            } else {
                // True also for the redirect's body piece, which is dropped without stopping the
                // transfer.
                EXPECT_TRUE(reader.body(text)) << c.what;
            }
        }
        // A response without a body has no piece to show that its head was the last one, so the
        // end of the transfer has to settle it.
        EXPECT_TRUE(reader.end()) << c.what;
        EXPECT_EQ(heads, c.heads) << c.what;
        EXPECT_EQ(body, c.body) << c.what;
        EXPECT_EQ(reader.redirecting(), c.redirecting) << c.what;
    }
}

// ---- signatures -------------------------------------------------------------------------

TEST(Signatures, VerifyOnlyTheSignedFileUnderTheKeyItNames) {
    SigningKey signer;
    const std::string file = "the new build";
    const std::string key = signer.public_text();
    const Digest digest = sha512(file);
    auto lines = [&](std::string text) { return base64(text); };
    const std::string good_line = base64(signer.signed_line(digest));
    SigningKey other;
    // A different id makes the signature name another key, which is reported differently from a
    // signature that fails under the right key.
    other.id = std::string("\x09\x09\x09\x09\x09\x09\x09\x09", 8);

    // Three messages mark three stages. Text that is not four well-formed lines is invalid. A
    // signed line with the wrong prefix, length or key id does not match this app. A well-formed
    // line whose signature is for other content fails verification. A missing final newline is
    // accepted, while a third line alone or a fifth line is refused. The 74-byte line encodes to
    // 100 characters with one padding sign, so cutting the last character breaks the base64, while
    // cutting a byte first leaves it decodable but short.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {signer.signature_of(file), std::nullopt},
        {"  " + signer.signature_of(file, "\r\n") + "\n", std::nullopt},
        {lines("untrusted comment: a\n" + good_line + "\ntrusted comment: b\nc"), std::nullopt},
        {lines("untrusted comment: a\n" + good_line + "\ntrusted comment: b\nc\nfifth\n"), "Invalid update signature."},
        {lines("untrusted comment: a\n" + good_line + "\ntrusted comment: b\n"), "Invalid update signature."},
        {lines("comment: a\n" + good_line + "\ntrusted comment: b\nc\n"), "Invalid update signature."},
        {lines("untrusted comment: a\n" + good_line + "\ncomment: b\nc\n"), "Invalid update signature."},
        {lines("untrusted comment: \xff\n" + good_line + "\ntrusted comment: b\nc\n"), "Invalid update signature."},
        {lines("untrusted comment: a\n" + good_line.substr(0, good_line.size() - 1) + "\ntrusted comment: b\nc\n"),
         "Invalid update signature."},
        // "QQ==" decodes to one byte; "QR==" has stray bits in its last character.
        {"QR==", "Invalid update signature."},
        {signer.signature_of(file) + "=", "Invalid update signature."},
        {other.signature_of(file), "Update signature does not match this app."},
        {lines("untrusted comment: a\n" + base64(signer.signed_line(digest, "Ed")) + "\ntrusted comment: b\nc\n"),
         "Update signature does not match this app."},
        {lines("untrusted comment: a\n" + base64(signer.signed_line(digest).substr(0, 73)) + "\ntrusted comment: b\nc\n"),
         "Update signature does not match this app."},
        {signer.signature_of("another build"), "Update signature verification failed."},
    };
    for (const auto& [signature, expected] : cases)
        EXPECT_EQ(updater::verify_digest(digest, signature, key), expected) << signature;

    Digest flipped = digest;
    // One changed bit in the digest is enough to fail a signature that was accepted above.
    flipped[17] ^= 0x01;
    EXPECT_EQ(updater::verify_digest(flipped, signer.signature_of(file), key), "Update signature verification failed.");
}

TEST(Signatures, RefuseAMalformedKey) {
    SigningKey signer;
    const std::string signature = signer.signature_of("x");
    const std::string key = signer.public_text();
    std::string lower = *updater::public_key_bytes(key);
    // Turns the key's "Ed" into "ED", the prefix that belongs to a signed line.
    lower[1] = 'D';
    // The full key is 42 bytes. Four characters less decode to 39 and four more to 45, so these
    // two are valid base64 of the wrong length.
    for (std::string bad : {std::string("not base64"), key.substr(0, key.size() - 4), base64(lower), key + "AAAA"})
        EXPECT_EQ(updater::verify_digest(sha512("x"), signature, bad), "Invalid update public key.") << bad;
    // Space around the key is ignored.
    EXPECT_EQ(updater::verify_digest(sha512("x"), signature, "\t" + key + "\n"), std::nullopt);
}

// ---- the running AppImage -----------------------------------------------------------------

TEST(AppImagePath, TrustsTheImageOnlyFromInsideItsMount) {
    AppImageLayout layout;
    fs::create_symlink(layout.image, layout.root / "link.AppImage");
    fs::create_directory(layout.root / "folder");
    // Applies one change to a layout that would be accepted and returns the failure text, which is
    // empty on success, so each case differs from the good one in a single fact.
    auto with = [&](auto change) {
        updater::Running running = layout.running();
        change(running);
        return updater::appimage_path(running).failure;
    };
    EXPECT_EQ(with([](auto&) {}), "");
    EXPECT_EQ(updater::appimage_path(layout.running()).path, layout.image);
    // The rows go from no image, over a program outside the mount, to an image that is missing or
    // not a plain file. The long appdir climbs with ".." steps to a sibling of the mount, so it no
    // longer contains the program. The link is refused although it points to the real image.
    const std::pair<std::function<void(updater::Running&)>, std::string> cases[] = {
        {[](auto& r) { r.appimage.reset(); }, "Updates can only be installed from the Linux AppImage."},
        {[](auto& r) { r.appimage = "  "; }, "Updates can only be installed from the Linux AppImage."},
        {[](auto& r) { r.appdir.reset(); }, "This copy of Ovra was not started from its AppImage, so it cannot update it."},
        {[&](auto& r) { r.executable = layout.root / "elsewhere" / "ovra-desktop"; },
         "This copy of Ovra was not started from its AppImage, so it cannot update it."},
        {[&](auto& r) { r.appdir = (layout.mount / "usr" / "bin" / "ovra-desktop" / "..").string() + "/../../../mount-other"; },
         "This copy of Ovra was not started from its AppImage, so it cannot update it."},
        {[&](auto& r) { r.appimage = (layout.root / "missing").string(); }, "The running AppImage could not be found."},
        {[&](auto& r) { r.appimage = (layout.root / "link.AppImage").string(); }, "The running AppImage is not a regular file."},
        {[&](auto& r) { r.appimage = (layout.root / "folder").string(); }, "The running AppImage is not a regular file."},
    };
    for (const auto& [change, failure] : cases) EXPECT_EQ(with(change), failure);
}

// ---- check and install against a loopback feed ------------------------------------------

class Updates : public ::testing::Test {
protected:
    FeedServer server;
    AppImageLayout layout;
    SigningKey signer;
    updater::UpdaterState state;
    // 100,009 bytes, more than the server or client is likely to move in one read.
    const std::string new_build = std::string(100'000, 'n') + "new build";

    updater::InstallOptions options(std::uint64_t cap = updater::SIZE_CAP) {
        updater::InstallOptions chosen;
        // Looks the image up when the installer calls it. It captures the fixture, so the options
        // must not outlive the test.
        chosen.appimage = [this] { return updater::appimage_path(layout.running()); };
        chosen.public_key = signer.public_text();
        chosen.size_cap = cap;
        return chosen;
    }
    void offer(std::string path, std::string signature) {
        // Publishes version 0.2.0 with this path and signature, then runs a real check, which
        // stores it as the pending update that an install needs.
        server.ok("/feed.json", feed("0.2.0", server.url(path), signature));
        ASSERT_EQ(updater::updater_check(state, server.url("/feed.json"))["available"], true);
    }
    // Gives the failure's text, or "installed" when nothing was thrown, so a test can compare
    // either outcome with one string. Other exceptions pass through and fail the test.
    std::string install_failure(std::uint64_t cap = updater::SIZE_CAP) {
        try {
            updater::updater_install(state, options(cap));
        } catch (const updater::UpdateFailure& failure) {
            return failure.what();
        }
        return "installed";
    }
    void expect_untouched() {
        EXPECT_EQ(layout.contents(), "old build");
        // Exactly these two names: a temporary file left beside the image would show up as a
        // third.
        EXPECT_EQ(layout.files(), (std::vector<fs::path>{"Ovra.AppImage", "mount"}));
    }
};

TEST_F(Updates, ACheckRemembersANewerBuildAndForgetsItWhenNothingIsNewer) {
    server.ok("/feed.json", feed("0.2.0", "https://x/new", "sig"));
    EXPECT_EQ(updater::updater_check(state, server.url("/feed.json")),
              (json{{"available", true}, {"current", "0.1.0"}, {"version", "0.2.0"}}));
    EXPECT_EQ(state.pending(), (updater::PendingUpdate{"0.2.0", "https://x/new", "sig"}));

    // The feed now offers the running version itself, which is not newer, so the earlier offer
    // must go and cannot be installed by a later call.
    server.ok("/feed.json", feed("0.1.0", "https://x/new", "sig"));
    EXPECT_EQ(updater::updater_check(state, server.url("/feed.json")), (json{{"available", false}, {"current", "0.1.0"}}));
    EXPECT_EQ(state.pending(), std::nullopt);
}

TEST_F(Updates, AValidFeedOfExactlyTheCapIsReadAndOneByteMoreIsRefused) {
    std::string exact = feed("0.2.0", "https://x/new", "sig");
    // JSON allows spaces after the value, so padding reaches the exact cap without spoiling the
    // feed. The one extra space later changes nothing but the size.
    exact.resize(updater::FEED_CAP, ' ');
    server.ok("/exact.json", exact);
    EXPECT_EQ(updater::updater_check(state, server.url("/exact.json"))["available"], true);
    server.ok("/over.json", exact + " ");
    try {
        updater::updater_check(state, server.url("/over.json"));
        ADD_FAILURE() << "a feed one byte over the cap was read";
    } catch (const updater::UpdateFailure& failure) {
        EXPECT_STREQ(failure.what(), "The update feed is unexpectedly large.");
    }
}

TEST_F(Updates, AFailedCheckSaysWhyAndKeepsThePendingUpdate) {
    state.store({"0.3.0", "https://x/kept", "sig"});
    // No length is declared, so the cap has to be enforced on the bytes as they arrive.
    server.answer("/big.json", {"HTTP/1.1 200 OK", std::string(updater::FEED_CAP + 1, ' ')});
    server.answer("/gone.json", {"HTTP/1.1 410 Gone\r\nContent-Length: 0", ""});
    // The first address is on loopback and allowed; the rule has to be applied again to the
    // redirect's target, which the message names.
    server.answer("/moved.json", {"HTTP/1.1 302 Found\r\nLocation: http://example.com/feed.json\r\nContent-Length: 0", ""});
    server.ok("/junk.json", "not json");
    const std::pair<std::string, std::string> cases[] = {
        {server.url("/gone.json"), "The update feed answered 410 Gone."},
        {server.url("/missing.json"), "The update feed answered 404 Not Found."},
        {server.url("/big.json"), "The update feed is unexpectedly large."},
        {server.url("/junk.json"), "The update feed was not valid JSON."},
        {server.url("/moved.json"), "Could not check for updates: only https addresses are allowed, not http://example.com/feed.json"},
        {"http://example.com/feed.json", "Could not check for updates: only https addresses are allowed, not http://example.com/feed.json"},
    };
    for (const auto& [url, message] : cases) {
        try {
            updater::updater_check(state, url);
            ADD_FAILURE() << url << " was accepted";
        } catch (const updater::UpdateFailure& failure) {
            EXPECT_EQ(failure.what(), message);
        }
    }
    // None of the failures above may clear or replace the update stored at the start.
    EXPECT_EQ(state.pending()->url, "https://x/kept");
}

TEST_F(Updates, InstallReplacesTheAppImageWithTheVerifiedBuild) {
    server.ok("/new", new_build);
    // The Location is relative, so it has to be resolved against the address that redirected.
    server.answer("/redirect", {"HTTP/1.1 307 Temporary Redirect\r\nLocation: /new\r\nContent-Length: 0", ""});
    offer("/redirect", signer.signature_of(new_build));
    struct stat before;
    ::stat(layout.image.c_str(), &before);
    ::umask(022);
    EXPECT_EQ(updater::updater_install(state, options()), (json{{"ok", true}, {"version", "0.2.0"}}));
    EXPECT_EQ(layout.contents(), new_build);
    struct stat after;
    ::stat(layout.image.c_str(), &after);
    // A new inode shows that another file took the name, instead of the old image being rewritten
    // in place under a running mount.
    EXPECT_NE(after.st_ino, before.st_ino);
    // The new file has the mode the layout gave the old image, so it can still be started.
    EXPECT_EQ(after.st_mode & 07777, 0755u);
    EXPECT_EQ(layout.files(), (std::vector<fs::path>{"Ovra.AppImage", "mount"}));
    // A successful install uses up the pending update, so a second one finds nothing.
    EXPECT_EQ(install_failure(), "No update is ready to install.");
}

TEST_F(Updates, ChecksAndInstallsThroughAnHttpsProxy) {
    // Declared before the server, which borrows its context, so it is destroyed after it.
    TestCertificate certificate;
    ASSERT_TRUE(certificate.context) << "openssl could not make a test certificate";
    FeedServer secure(certificate.context.get());
    ConnectProxy proxy;
    ScopedEnvironment environment{{"https_proxy", proxy.url()}, {"HTTPS_PROXY", std::nullopt},
                                  {"no_proxy", std::nullopt}, {"NO_PROXY", std::nullopt}, {"all_proxy", std::nullopt}};
    secure.ok("/new", new_build);
    secure.ok("/feed.json", feed("0.2.0", secure.url("/new"), signer.signature_of(new_build)));
    secure.answer("/moved.json", {"HTTP/1.1 301 Moved Permanently\r\nLocation: /feed.json\r\nContent-Length: 0", ""});
    EXPECT_EQ(updater::updater_check(state, secure.url("/moved.json"), certificate.file),
              (json{{"available", true}, {"current", "0.1.0"}, {"version", "0.2.0"}}));
    auto chosen = options();
    // The install takes its trusted certificate from the options, separately from the one passed
    // to the check.
    chosen.trusted = certificate.file;
    EXPECT_EQ(updater::updater_install(state, chosen), (json{{"ok", true}, {"version", "0.2.0"}}));
    EXPECT_EQ(layout.contents(), new_build);
    EXPECT_EQ(layout.files(), (std::vector<fs::path>{"Ovra.AppImage", "mount"}));
    // The server closes after each response, so each of the three requests needs a tunnel of its
    // own; more are tolerated.
    EXPECT_GE(proxy.tunnels(), 3) << "the redirect, the feed and the download each went through the proxy";
}

TEST_F(Updates, ADownloadThatTricklesIsStoppedByItsTotalLimit) {
    // The real limits are checked first, and the copy is then scaled down so the test does not
    // have to wait for them.
    updater::Timing timing = updater::download_timing(updater::SIZE_CAP);
    EXPECT_EQ(timing.connect, 30s);
    EXPECT_EQ(timing.low_speed_bytes, 1024);
    EXPECT_EQ(timing.low_speed_time, 60s);
    ASSERT_TRUE(timing.scaled) << "a download needs a total limit";
    // Without a declared length the total limit is worked out as if the download had the full size
    // cap.
    EXPECT_EQ(timing.scaled->unannounced, updater::SIZE_CAP);
    // Scaled down: one second plus 200 announced bytes at 100 a second.
    timing.scaled->base = 1s;
    // The limit becomes 1 s + 200 / 100 s = 3 s, the number in the expected message.
    timing.scaled->least_rate = 100;
    const std::string slow_build(200, 's');
    // Fast enough for the low-speed limit's minute, but 20 s in all.
    server.answer("/slow", {"HTTP/1.1 200 OK\r\nContent-Length: 200", slow_build, 100ms});
    offer("/slow", signer.signature_of(slow_build));
    auto chosen = options();
    chosen.timing = timing;
    const auto began = std::chrono::steady_clock::now();
    std::string failure = "installed";
    try {
        updater::updater_install(state, chosen);
    } catch (const updater::UpdateFailure& refused) {
        failure = refused.what();
    }
    EXPECT_EQ(failure, "The update download stopped: the transfer took longer than 3 seconds");
    // Well above the 3-second limit and well below the 20 seconds the whole body would take.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);
    expect_untouched();
}

TEST_F(Updates, AFailedInstallLeavesTheOldAppImageAndNoTemporaryFile) {
    server.ok("/new", new_build);
    server.ok("/empty", "");
    server.answer("/streamed", {"HTTP/1.1 200 OK", new_build});  // no declared length
    // A fresh SigningKey has the same id but another key, so it gets as far as verification and
    // fails there. The cap of one byte under the build's size is tried with and without a declared
    // length. The empty file carries a valid signature and is refused all the same.
    const std::tuple<std::string, std::string, std::uint64_t, std::string> cases[] = {
        {"/new", signer.signature_of("a different build"), updater::SIZE_CAP, "Update signature verification failed."},
        {"/new", SigningKey().signature_of(new_build), updater::SIZE_CAP, "Update signature verification failed."},
        {"/new", signer.signature_of(new_build), new_build.size() - 1, "The update is unexpectedly large."},
        {"/streamed", signer.signature_of(new_build), new_build.size() - 1, "The update is unexpectedly large."},
        {"/empty", signer.signature_of(""), updater::SIZE_CAP, "The update download was empty."},
        {"/missing", signer.signature_of(new_build), updater::SIZE_CAP, "The update download answered 404 Not Found."},
    };
    for (const auto& [path, signature, cap, message] : cases) {
        // Each round checks again with its own path and signature, replacing the update the failed
        // round before it left pending.
        offer(path, signature);
        EXPECT_EQ(install_failure(cap), message) << path;
        expect_untouched();
        EXPECT_TRUE(state.pending()) << "a failed install keeps the update for another try";
    }
    // Exactly at the cap is still fine.
    offer("/new", signer.signature_of(new_build));
    // The cap equals the build's 100,009 bytes, one more than in the refused rows.
    EXPECT_EQ(install_failure(new_build.size()), "installed");
}

TEST_F(Updates, AnAppImageWhoseNameIsNotUtf8IsLeftAlone) {
    server.ok("/new", new_build);
    offer("/new", signer.signature_of(new_build));
    // The byte 0xFF occurs nowhere in UTF-8, yet Linux accepts it in a file name.
    const fs::path odd = layout.root / "Ovra\xff.AppImage";
    std::ofstream(odd) << "old build";
    auto chosen = options();
    // Hands the path over directly, without the checks of appimage_path, so the refusal has to
    // come from the installer itself.
    chosen.appimage = [&] { return updater::AppImagePath{odd, {}}; };
    try {
        updater::updater_install(state, chosen);
        ADD_FAILURE() << "installed";
    } catch (const updater::UpdateFailure& failure) {
        EXPECT_STREQ(failure.what(), "The AppImage has an unusual name.");
    }
    // "old build" is 9 bytes, so the size shows the file was not replaced.
    EXPECT_EQ(fs::file_size(odd), 9u);
}

TEST_F(Updates, ALeftoverTemporaryFileIsNeitherUsedNorRemoved) {
    server.ok("/new", new_build);
    offer("/new", signer.signature_of(new_build));
    // Occupies the exact name the installer would write to, derived from the image's path.
    std::ofstream(updater::download_path(layout.image)) << "someone else's";
    // The installer has to create its file and fail if the name is taken; opening the existing one
    // would overwrite what it did not make.
    EXPECT_TRUE(install_failure().starts_with("Could not start writing the update: File exists"));
    EXPECT_EQ(layout.contents(), "old build");
    EXPECT_TRUE(fs::exists(updater::download_path(layout.image)));
}

// ---- restart ------------------------------------------------------------------------------

TEST(Restart, StartsTheNewBuildOnlyOnceTheNameIsFreeAndThenEnds) {
    AppImageLayout layout;
    const fs::path record = layout.root / "started";
    {
        std::ofstream(layout.image) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string() << ".part' && mv '"
                                    << record.string() << ".part' '" << record.string() << "'\n";
    }
    std::vector<std::string> events;
    updater::RestartHooks hooks;
    hooks.appimage = [&] { return updater::appimage_path(layout.running()); };
    // Nothing means the service stopped; a text is the reason it did not.
    hooks.stop_service = [&]() -> std::optional<std::string> {
        events.push_back("stop");
        return std::nullopt;
    };
    // Records a different word if the new build has already left its record, so starting before
    // the release would show in the order of events.
    hooks.release_instance = [&] { events.push_back(fs::exists(record) ? "release after start" : "release"); };
    hooks.reclaim_instance = [&] { events.push_back("reclaim"); };
    // Recorded instead of carried out, so the test goes on after a restart.
    hooks.exit_application = [&] { events.push_back("exit"); };

    EXPECT_EQ(updater::updater_restart({"--toggle", "two words"}, hooks), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"stop", "release", "exit"}));
    // The new build runs on its own after the call returns, so its record is polled for up to 500
    // times 10 ms, or 5 seconds.
    for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    // "two words" on one line shows that an argument with a space arrived as a single one.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "--toggle\ntwo words\n");

    // A build that cannot be started: the name is taken back and the app keeps running.
    events.clear();
    fs::remove(record);
    // Without an execute bit the start fails, and it does so after the name was already released.
    fs::permissions(layout.image, fs::perms(0644));
    try {
        updater::updater_restart({}, hooks);
        ADD_FAILURE() << "restarted";
    } catch (const updater::UpdateFailure& failure) {
        EXPECT_STREQ(failure.what(), "Could not start the updated Ovra: Permission denied");
    }
    // The name is reclaimed and there is no exit, so the old program remains the running instance.
    EXPECT_EQ(events, (std::vector<std::string>{"stop", "release", "reclaim"}));

    // The bundled agent would not stop: nothing else happens.
    events.clear();
    // The hook's own text becomes the failure's message unchanged, as compared below.
    hooks.stop_service = [] { return std::optional<std::string>("The bundled agent is still stopping. Try again."); };
    try {
        updater::updater_restart({}, hooks);
        ADD_FAILURE() << "restarted";
    } catch (const updater::UpdateFailure& failure) {
        EXPECT_STREQ(failure.what(), "The bundled agent is still stopping. Try again.");
    }
    // No release, reclaim or exit was recorded: stopping the service is the first step, and its
    // failure ends the restart before the name is given up.
    EXPECT_EQ(events, std::vector<std::string>{});
}

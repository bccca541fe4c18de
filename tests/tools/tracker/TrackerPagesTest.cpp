// The tracker serving the game's web build under /play/ (--play DIR): files of that folder only,
// by plain names, with the right MIME types; everything else is refused.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tools/tracker/TrackerProcess.h"

using TestHelpers::TrackerProcess;
namespace fs = std::filesystem;

namespace {

// Runs the tracker as a child process over a small folder tree and checks what it answers to raw
// HTTP requests on the loopback port. The fixture writes the tree anew for each of its tests, then
// starts the tracker on it, and each request opens its own connection. An exchange that fails or
// gives no HTTP/1.1 head leaves Status at 0, so the status checks fail. The last test starts the
// tracker without the fixture, since there it has to exit by itself.
struct Answer {
    int Status = 0;
    std::string Head;
    std::string Body;
};

// One GET of `target` (sent as it is, so "..", "%2e" and backslashes reach the tracker unchanged).
Answer Get(const TrackerProcess& tracker, const std::string& target) {
    const std::string origin = tracker.Origin();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(origin.substr(origin.rfind(':') + 1))));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    // Limits each recv, not the whole exchange; on a timeout the loop ends and whatever has
    // arrived is parsed.
    timeval timeout{.tv_sec = 30, .tv_usec = 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // The read loop runs until the peer closes, so the request asks for that instead of a
    // kept-open connection.
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    std::string raw;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) raw.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    Answer answer;
    const size_t split = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.1 ", 0) != 0 || split == std::string::npos) return answer;
    // In "HTTP/1.1 200 OK" the prefix takes 9 characters, so the code is at 9 to 11. The body is
    // kept as received, with no chunked decoding.
    answer.Status = std::stoi(raw.substr(9, 3));
    answer.Head = raw.substr(0, split);
    answer.Body = raw.substr(split + 4);
    return answer;
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the tracker starts.
    std::ofstream(file, std::ios::binary) << text;
}

class TrackerPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        _root = TestHelpers::MakeTempFolder("parry-play");
        Write(_root / "play" / "index.html", "<!doctype html>page");
        // The explicit length keeps the leading zero byte; without it the string would be empty.
        Write(_root / "play" / "parry.wasm", std::string("\0asm", 4));
        Write(_root / "play" / "parry.js", "var Module;");
        Write(_root / "play" / "sub" / "index.html", "sub page");
        Write(_root / "play" / ".hidden", "hidden");
        Write(_root / "secret.txt", "outside");
        // The name is plain and lies inside the folder; only its target is outside.
        fs::create_symlink(_root / "secret.txt", _root / "play" / "link.txt");
        _tracker = std::make_unique<TrackerProcess>(
            TestHelpers::TrackerOptions{.Arguments = {"--play", (_root / "play").string()}});
    }
    void TearDown() override {
        // Ends the child before its folder is removed.
        _tracker.reset();
        std::error_code ec;
        fs::remove_all(_root, ec);
    }
    fs::path _root;
    std::unique_ptr<TrackerProcess> _tracker;
};

TEST_F(TrackerPagesTest, ServesTheBuildsFilesWithTheirTypes) {
    ASSERT_TRUE(_tracker->Started()) << _tracker->StartError();
    struct Case {
        const char* Target;
        const char* Type;
        std::string Body;
    };
    const Case cases[] = {
        {"/play/", "text/html; charset=utf-8", "<!doctype html>page"},
        {"/play/index.html", "text/html; charset=utf-8", "<!doctype html>page"},
        {"/play/parry.wasm", "application/wasm", std::string("\0asm", 4)},
        {"/play/parry.js", "text/javascript; charset=utf-8", "var Module;"},
        {"/play/sub/", "text/html; charset=utf-8", "sub page"},
    };
    for (const Case& c : cases) {
        const Answer answer = Get(*_tracker, c.Target);
        EXPECT_EQ(answer.Status, 200) << c.Target;
        EXPECT_NE(answer.Head.find(std::string("Content-Type: ") + c.Type), std::string::npos)
            << c.Target << answer.Head;
        EXPECT_EQ(answer.Body, c.Body) << c.Target;
    }
    // Without the final slash, a browser would resolve the page's relative links against / instead
    // of /play/.
    const Answer bare = Get(*_tracker, "/play");
    EXPECT_EQ(bare.Status, 301);
    EXPECT_NE(bare.Head.find("Location: /play/"), std::string::npos) << bare.Head;
}

TEST_F(TrackerPagesTest, RefusesEverythingOutsideTheFolder) {
    ASSERT_TRUE(_tracker->Started()) << _tracker->StartError();
    for (const char* target : {"/play/../secret.txt", "/play/%2e%2e/secret.txt", "/play/sub/../../secret.txt",
                               "/play/..%2fsecret.txt", "/play/link.txt", "/play/.hidden", "/play/missing.js",
                               "/play//etc/passwd", "/play/%2fetc%2fpasswd", "/play/..\\secret.txt", "/play/sub"}) {
        const Answer answer = Get(*_tracker, target);
        EXPECT_EQ(answer.Status, 404) << target;
        // Catches the text of secret.txt leaking under any status.
        EXPECT_EQ(answer.Body.find("outside"), std::string::npos) << target;
    }
    // The tracker's own endpoints stay as they were.
    EXPECT_EQ(Get(*_tracker, "/tracker/initialize").Status, 405);
}

TEST(TrackerPages, AFolderWithoutThePageIsRefusedAtStart) {
    const fs::path empty = TestHelpers::MakeTempFolder("parry-play-empty");
    TestHelpers::Child tracker({std::string(PARRY_TEST_HELPERS_DIR) + "/parry_tracker", "--port", "0", "--db",
                                (empty / "tracker.db").string(), "--play", empty.string()});
    // Child is used directly because the exit code and error output are what is checked.
    EXPECT_EQ(tracker.Wait(), 1);
    EXPECT_NE(tracker.Err().find("no index.html there; build the web build first (make web)"), std::string::npos)
        << tracker.Err();
    std::error_code ec;
    fs::remove_all(empty, ec);
}

}  // namespace

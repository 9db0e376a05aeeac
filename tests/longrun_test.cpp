// Long use in one process: 1,000 port probes through the real socket code and 1,000 visits of
// the shortcut screens on a real my.db3 leave exactly as many descriptors open as before.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

#include "fakes.h"
#include "platform/posix/native.h"
#include "sqliteHelper.h"
#include "tarvo.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

/// A loopback listener that accepts and closes every connection, on a thread of its own.
class Acceptor {
public:
    Acceptor() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 && listen(fd_, 64) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            port_ = ntohs(a.sin_port);
        }
        thread_ = std::thread([this] {
            for (;;) {
                const int c = accept(fd_, nullptr, nullptr);
                if (c < 0 || stop_) {
                    if (c >= 0) close(c);
                    return;
                }
                close(c);
            }
        });
    }
    ~Acceptor() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);  // wakes the blocked accept
        thread_.join();
        close(fd_);
    }
    Acceptor(const Acceptor&) = delete;
    Acceptor& operator=(const Acceptor&) = delete;
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class LongRun : public testing::FakePlatform {
protected:
    platform::posix::PosixTcpProbe realTcp;
    fs::path dir;
    fs::path oldDir;

    void SetUp() override {
        FakePlatform::SetUp();
        auto s = platform::services();
        s.tcp = &realTcp;
        platform::setServices(s);
        oldDir = fs::current_path();
        dir = fs::temp_directory_path() / ("tarvo-longrun-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(oldDir);
        fs::remove_all(dir);
        FakePlatform::TearDown();
    }
};

TEST_F(LongRun, AThousandPortProbesLeaveNoDescriptorOpen) {
    Acceptor listener;
    ASSERT_NE(listener.port(), 0);
    const std::string used = std::to_string(listener.port());
    port_is_used(used);  // first use may open what stays open for good
    const std::size_t before = openDescriptors();
    int inUse = 0;
    for (int i = 0; i < 1000; ++i) {
        // In use, refused, out of range and not a number, in turn.
        const char* answers[] = {used.c_str(), "1", "70000", "abc"};
        inUse += port_is_used(answers[i % 4]) ? 1 : 0;
    }
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(inUse, 250);
}

TEST_F(LongRun, AThousandShortcutVisitsLeaveNoDescriptorOpen) {
    // Five visits a round: add, edit, open and delete a web address, add a program, a wrong code.
    const auto round = [this](int i) {  // six visits
        const std::string n = std::to_string(i);
        const std::string id = "1";  // the table is empty at each round's start
        type({"100", "name" + n, "http://x/" + n});
        open_url();
        type({"200", id, "renamed" + n, "http://y/" + n});
        open_url();
        type({"400", id});
        open_url();
        type({"300", id});
        open_url();
        type({"100", "app" + n, "/bin/app" + n});
        open_app();
        type({"x"});
        open_app();
    };
    round(0);
    const std::size_t before = openDescriptors();
    for (int i = 1; i <= 1000 / 6; ++i) round(i);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_TRUE(console.input.empty());
    ASSERT_EQ(browser.opened.size(), 1000U / 6 + 1);
    EXPECT_EQ(browser.opened.back(), "http://y/" + std::to_string(1000 / 6));
    EXPECT_EQ(sqlh.selectAllData("select id from urllist")->size(), 0U);
    EXPECT_EQ(sqlh.selectAllData("select id from applist")->size(), 1000U / 6 + 1);
    EXPECT_EQ(console.output.find("失败"), std::string::npos);
}

}  // namespace
}  // namespace tarvo

#include "LoopbackFloor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <QElapsedTimer>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// read and write may move only part of the buffer, so this loops until all n bytes have moved. It
// returns false on an error or when the peer has closed, which shows up as 0.
bool transfer(int fd, char *buf, int n, bool send)
{
    for (int done = 0; done < n;) {
        const ssize_t k =
            send ? ::write(fd, buf + done, size_t(n - done)) : ::read(fd, buf + done, size_t(n - done));
        if (k <= 0)
            return false;
        done += int(k);
    }
    return true;
}

void noDelay(int fd)
{
    // TCP_NODELAY makes small messages leave at once instead of being held back to coalesce. A
    // failure of setsockopt is ignored.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// A connected pair on 127.0.0.1; -1 in both on failure.
std::pair<int, int> loopbackPair()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int client = -1, server = -1;
    // addr is zero-initialised, so bind takes port 0 and the system picks a free port. getsockname
    // then writes that port back into addr for connect.
    if (listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        ::listen(listener, 1) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) == 0) {
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        if (client >= 0 && ::connect(client, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
            server = ::accept(listener, nullptr, nullptr);
    }
    // The listener is needed only for the single accept, so it is closed in every case.
    if (listener >= 0)
        ::close(listener);
    if (server < 0) {
        if (client >= 0)
            ::close(client);
        return {-1, -1};
    }
    noDelay(client);
    noDelay(server);
    return {client, server};
}
} // namespace

QList<qint64> loopbackPingPongs(int requestBytes, int replyBytes, int iterations)
{
    const auto [client, server] = loopbackPair();
    if (client < 0)
        return {};
    // server is copied in through an init-capture because a structured binding cannot be captured
    // directly in C++17.
    std::thread echo([server = server, requestBytes, replyBytes] {
        std::vector<char> in(static_cast<size_t>(requestBytes));
        std::vector<char> out(static_cast<size_t>(replyBytes), 'r');
        while (transfer(server, in.data(), requestBytes, false) &&
               transfer(server, out.data(), replyBytes, true)) {
        }
    });
    std::vector<char> req(static_cast<size_t>(requestBytes), 'q');
    std::vector<char> rep(static_cast<size_t>(replyBytes));
    QList<qint64> samples;
    samples.reserve(iterations);
    QElapsedTimer clock;
    for (int i = 0; i < iterations; ++i) {
        clock.start();
        if (!transfer(client, req.data(), requestBytes, true) ||
            !transfer(client, rep.data(), replyBytes, false))
            break;
        samples << clock.nsecsElapsed();
    }
    ::shutdown(client, SHUT_RDWR);
    echo.join();
    ::close(client);
    ::close(server);
    return samples;
}

// A TCP proxy on the loopback that holds back whatever it passes on, each
// way, for a fixed time, as a slow network does: bench_download reaches an X
// server through it as a program shown over ssh -X does.
//
//   delay_proxy PORT TARGET_PORT DELAY_MS
//
// Listens on 127.0.0.1:PORT and joins each connection to 127.0.0.1:
// TARGET_PORT. Every chunk read is written on DELAY_MS after it came, in
// order; the bandwidth is the loopback's. Prints "ready" once it listens and
// runs until it is killed.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int connect_to(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

void no_delay(int socket) {
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// One way of a connection: a reader that stamps each chunk and a writer that
// passes it on once its time has come. Ends both sockets' way when either
// side closes.
class Way {
  public:
    Way(int from, int to, std::chrono::milliseconds delay) : from_(from), to_(to), delay_(delay) {}

    void run() {
        std::thread writer([this] { write_when_due(); });
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const ssize_t n = ::read(from_, buffer.data(), buffer.size());
            std::lock_guard<std::mutex> lock(mutex_);
            if (n <= 0) {
                closed_ = true;
                due_.notify_one();
                break;
            }
            chunks_.push_back({Clock::now() + delay_, std::string(buffer.data(), n)});
            due_.notify_one();
        }
        writer.join();
        ::shutdown(to_, SHUT_WR);
    }

  private:
    struct Chunk {
        Clock::time_point due;
        std::string bytes;
    };

    void write_when_due() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            due_.wait(lock, [this] { return closed_ || !chunks_.empty(); });
            if (chunks_.empty()) return;
            const Chunk chunk = chunks_.front();
            chunks_.pop_front();
            lock.unlock();
            std::this_thread::sleep_until(chunk.due);
            for (std::size_t done = 0; done < chunk.bytes.size();) {
                const ssize_t n =
                    ::write(to_, chunk.bytes.data() + done, chunk.bytes.size() - done);
                if (n <= 0) {
                    ::shutdown(from_, SHUT_RD);
                    return;
                }
                done += static_cast<std::size_t>(n);
            }
            lock.lock();
        }
    }

    int from_;
    int to_;
    std::chrono::milliseconds delay_;
    std::mutex mutex_;
    std::condition_variable due_;
    std::deque<Chunk> chunks_;
    bool closed_ = false;
};

void join(int client, int target_port, std::chrono::milliseconds delay) {
    const int server = connect_to(target_port);
    if (server < 0) {
        ::close(client);
        return;
    }
    no_delay(client);
    no_delay(server);
    Way up(client, server, delay);
    Way down(server, client, delay);
    std::thread back([&down] { down.run(); });
    up.run();
    back.join();
    ::close(client);
    ::close(server);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PORT TARGET_PORT DELAY_MS\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int target_port = std::atoi(argv[2]);
    const std::chrono::milliseconds delay(std::atoi(argv[3]));

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0) {
        std::perror("delay_proxy");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        std::thread([client, target_port, delay] { join(client, target_port, delay); }).detach();
    }
}

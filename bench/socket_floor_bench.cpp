// The floor every simulated exchange is measured against: one request and its
// answer over a UNIX stream socket between two processes, with the sizes of a
// key exchange (a 256-byte report out, a 256-byte answer back). The answering
// process only reads the request whole and writes the answer whole.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr size_t kFrameSize = 256;

// Moves size bytes with io(done), which moves some of the rest after done bytes;
// false when the peer closed or failed.
template <typename Io> bool MoveWhole(size_t size, Io io)
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = io(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadWhole(int fd, uint8_t* data, size_t size)
{
    return MoveWhole(size, [&](size_t done) { return ::read(fd, data + done, size - done); });
}

bool WriteWhole(int fd, const uint8_t* data, size_t size)
{
    return MoveWhole(size, [&](size_t done) { return ::write(fd, data + done, size - done); });
}

// A child process that answers every 256-byte request with 256 bytes until the socket closes.
class AnsweringProcess {
public:
    AnsweringProcess()
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw std::runtime_error("no socket pair");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ends[0]);
            uint8_t frame[kFrameSize] = {};
            while (ReadWhole(ends[1], frame, sizeof frame)) {
                frame[0] ^= 0x01;  // an answer, not the request sent back unchanged
                if (!WriteWhole(ends[1], frame, sizeof frame))
                    break;
            }
            _exit(0);
        }
        ::close(ends[1]);
        fd_ = ends[0];
    }
    ~AnsweringProcess()
    {
        ::close(fd_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    AnsweringProcess(const AnsweringProcess&) = delete;
    AnsweringProcess& operator=(const AnsweringProcess&) = delete;

    bool RoundTrip(uint8_t (&frame)[kFrameSize]) const
    {
        return WriteWhole(fd_, frame, sizeof frame) && ReadWhole(fd_, frame, sizeof frame);
    }

private:
    int fd_ = -1;
    pid_t pid_ = -1;
};

void BM_SocketFloor(benchmark::State& state)
{
    AnsweringProcess peer;
    uint8_t frame[kFrameSize] = {0x02, 0x53};
    for (auto _ : state) {
        if (!peer.RoundTrip(frame)) {
            state.SkipWithError("the answering process is gone");
            break;
        }
        benchmark::DoNotOptimize(frame[0]);
    }
    state.counters["exchanges"] = 1;
}
BENCHMARK(BM_SocketFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

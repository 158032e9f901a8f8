// A small host for kl58-sim in the tests: it starts the program and reads where it listens, talks
// to it over TCP or its pseudo-terminal with the tool line's codec, and at the end stops it and
// reads the counts it prints. Blocking, with a deadline on every wait; the process is always
// ended (killed if a test fails before it stops it).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostio/tool_line_codec.h"
#include "hostio/tool_line_messages.h"

namespace kl58::test {

using Clock = std::chrono::steady_clock;

class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args)
    {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            std::string program = KL58_SIM_PATH;
            argv.push_back(program.data());
            std::vector<std::string> copy = args;
            for (std::string& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
        where = ReadLine(std::chrono::seconds(10));
    }
    ~SimProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) ::close(m_out);
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // SIGTERM, then everything it printed after its first line, read as "name: value" counts.
    std::map<std::string, int64_t> Stop()
    {
        ::kill(m_pid, SIGTERM);
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::map<std::string, int64_t> counts;
        std::istringstream lines(m_pending + text);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t colon = line.find(": ");
            if (colon == std::string::npos || line.starts_with("kl58-sim")) continue;
            counts[line.substr(0, colon)] = std::stoll(line.substr(colon + 2));
        }
        return counts;
    }

    // SIGSTOP holds the tool where it stands (its line stays open and silent), SIGCONT lets it go on.
    void Signal(int signal) const
    {
        if (m_pid > 0) ::kill(m_pid, signal);
    }

    std::string where;
    bool exitedCleanly = false;

private:
    std::string ReadLine(Clock::duration limit)
    {
        const Clock::time_point end = Clock::now() + limit;
        while (m_pending.find('\n') == std::string::npos && Clock::now() < end) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0) break;
            m_pending.append(buffer, static_cast<size_t>(n));
        }
        const size_t nl = m_pending.find('\n');
        if (nl == std::string::npos) throw std::runtime_error("kl58-sim printed no first line");
        std::string line = m_pending.substr(0, nl);
        m_pending.erase(0, nl + 1);
        return line;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_pending;
};

struct Received {
    uint8_t type;
    uint32_t sequence;
    std::vector<uint8_t> payload;
};

class LineClient {
public:
    // "tcp:127.0.0.1:PORT" or a pseudo-terminal's path.
    explicit LineClient(const std::string& where) : m_where(where) { Open(); }
    // A descriptor the test opened itself (the master of a pseudo-terminal the tool took as its
    // serial device); the client owns it.
    explicit LineClient(int fd) : m_fd(fd) {}
    ~LineClient()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    void Reconnect()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        m_decoder = line::LineDecoder();
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            try {
                Open();
                return;
            } catch (const std::runtime_error&) {
                ::usleep(20000);
            }
        }
        throw std::runtime_error("cannot reconnect to " + m_where);
    }

    void Write(const std::vector<uint8_t>& bytes)
    {
        size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) throw std::runtime_error("the line does not take bytes");
            at += static_cast<size_t>(n);
        }
    }

    // The next whole message within `limit`; nullopt when none came (or the line closed: Closed()).
    std::optional<Received> Next(Clock::duration limit)
    {
        const Clock::time_point end = Clock::now() + limit;
        for (;;) {
            if (std::optional<Received> m = FromBuffer()) return m;
            if (m_closed) return std::nullopt;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            m_buffer.resize(65536);
            const ssize_t n = ::read(m_fd, m_buffer.data(), m_buffer.size());
            if (n <= 0) {
                m_closed = true;
                m_buffer.clear();
                continue;
            }
            m_buffer.resize(static_cast<size_t>(n));
            m_at = 0;
        }
    }

    // Says hello and waits for the tool's; every other message on the way is kept in `seen`.
    line::ToolHello Hello(uint32_t hostId)
    {
        std::vector<uint8_t> bytes;
        line::EncodeHostHello(m_sequence++, line::HostHello{line::LINE_PROTOCOL_VERSION, hostId}, bytes);
        for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
            Write(bytes);
            const Clock::time_point end = Clock::now() + REPLY_WAIT;
            while (Clock::now() < end) {
                const std::optional<Received> m = Next(end - Clock::now());
                if (!m) break;
                line::ToolHello hello;
                if (m->type == line::MSG_TOOL_HELLO && line::DecodeToolHello(m->payload, hello)) return hello;
                seen.push_back(*m);
            }
        }
        throw std::runtime_error("the tool said no hello");
    }

    // One command, sent again with the same sequence number until its reply comes. `times` sends
    // it that many times even when replies come, to see that the tool takes it once.
    int32_t Command(int32_t code, int32_t length, const void* data, int times = 1)
    {
        const uint32_t sequence = m_sequence++;
        std::vector<uint8_t> bytes;
        const auto* p = static_cast<const uint8_t*>(data);
        line::EncodeCommand(sequence, line::CommandMessage{code, std::span<const uint8_t>(p, p ? length : 0)}, bytes);
        std::optional<std::vector<uint8_t>> first;
        for (int time = 0; time < times; ++time) {
            const std::vector<uint8_t> reply = Exchange(bytes, sequence);
            if (first && *first != reply) repliesDiffered = true;
            if (!first) first = reply;
        }
        line::ReplyMessage reply;
        if (!line::DecodeReply(*first, reply)) throw std::runtime_error("a reply that does not read");
        lastReason = reply.reason;
        return reply.taken ? 1 : 0;
    }

    // The test bench's ring (0 takes the tool out); true when the tool took it.
    bool Ring(float radiusMm)
    {
        const uint32_t sequence = m_sequence++;
        std::vector<uint8_t> bytes;
        line::EncodeRing(sequence, line::RingMessage{radiusMm}, bytes);
        line::ReplyMessage reply;
        return line::DecodeReply(Exchange(bytes, sequence), reply) && reply.taken;
    }

    bool Closed() const { return m_closed; }
    const line::LineDecoderCounts& Counts() const { return m_decoder.Counts(); }

    std::vector<Received> seen;  // messages other than the ones waited for, in order
    int64_t resent = 0;          // commands sent again for want of a reply
    bool repliesDiffered = false;
    std::string lastReason;

private:
    static constexpr int MAX_ATTEMPTS = 100;
    static constexpr auto REPLY_WAIT = std::chrono::milliseconds(30);

    std::vector<uint8_t> Exchange(const std::vector<uint8_t>& bytes, uint32_t sequence)
    {
        for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
            if (attempt > 0) ++resent;
            Write(bytes);
            const Clock::time_point end = Clock::now() + REPLY_WAIT;
            while (Clock::now() < end) {
                const std::optional<Received> m = Next(end - Clock::now());
                if (!m) break;
                if (m->type == line::MSG_REPLY && m->sequence == sequence) return m->payload;
                seen.push_back(*m);
            }
        }
        throw std::runtime_error("no reply to command " + std::to_string(sequence));
    }

    std::optional<Received> FromBuffer()
    {
        while (m_at < m_buffer.size()) {
            m_at += m_decoder.Feed(std::span<const uint8_t>(m_buffer).subspan(m_at));
            if (m_decoder.HasMessage()) {
                const line::LineMessageView v = m_decoder.Message();
                return Received{v.type, v.sequence, std::vector<uint8_t>(v.payload.begin(), v.payload.end())};
            }
        }
        return std::nullopt;
    }

    void Open()
    {
        m_closed = false;
        m_buffer.clear();
        m_at = 0;
        if (m_where.starts_with("tcp:")) {
            const size_t colon = m_where.rfind(':');
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(std::stoi(m_where.substr(colon + 1))));
            ::inet_pton(AF_INET, m_where.substr(4, colon - 4).c_str(), &address.sin_addr);
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                throw std::runtime_error("cannot connect to " + m_where);
            }
            m_fd = fd;
            return;
        }
        m_fd = ::open(m_where.c_str(), O_RDWR | O_NOCTTY);
        termios raw{};
        if (m_fd < 0 || ::tcgetattr(m_fd, &raw) != 0) throw std::runtime_error("cannot open " + m_where);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_fd, TCSANOW, &raw);
    }

    std::string m_where;
    int m_fd = -1;
    bool m_closed = false;
    line::LineDecoder m_decoder;
    std::vector<uint8_t> m_buffer;
    size_t m_at = 0;
    uint32_t m_sequence = 1;
};

}  // namespace kl58::test

/*
 * Carries bytes between a host and the simulated tool over TCP, a serial device or a
 * pseudo-terminal, all behind one interface. Outgoing bytes wait in Qt's buffers or in the
 * pseudo-terminal's own queue; incoming ones are handed on in chunks whose borders mean nothing.
 * Start must succeed before the other calls are made. After a cut the serial line and the
 * pseudo-terminal try to come back by themselves, while TCP waits for a host to connect. Callbacks
 * are looked up when an event happens, and an empty one is skipped.
 */
#include "simulator/line_endpoint.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kl58::sim {
namespace {

constexpr size_t READ_CHUNK = 65536;

// Has three states: no socket (no host), a socket that is up, and a socket with m_closing set that
// is sending its last bytes. The server goes on listening through all of them, so a host can come
// back to the same port.
class TcpEndpoint : public LineEndpoint {
public:
    TcpEndpoint(const std::string& address, uint16_t port) : m_address(address), m_port(port) {}

    bool Start(std::string& where, std::string& error) override
    {
        const QHostAddress address(QString::fromStdString(m_address));
        if (address.isNull()) {
            error = "\"" + m_address + "\" is not an IP address: give one such as 127.0.0.1";
            return false;
        }
        // Port 0 lets the system choose, so the text for the user is built from the server's
        // actual port, not from m_port.
        if (!m_server.listen(address, m_port)) {
            error = "cannot listen on " + m_address + ":" + std::to_string(m_port) + ": " +
                    m_server.errorString().toStdString();
            return false;
        }
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { Accept(); });
        where = "tcp:" + m_server.serverAddress().toString().toStdString() + ":" + std::to_string(m_server.serverPort());
        return true;
    }

    bool Up() const override { return m_socket != nullptr && !m_closing; }
    void Write(const std::vector<uint8_t>& bytes) override
    {
        if (Up()) m_socket->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    // Bytes still going out after a cut are counted too, although Up() is already false.
    int64_t Pending() const override { return m_socket ? m_socket->bytesToWrite() : 0; }
    // What was written goes out first, so that what the run counts as sent reached the host: the
    // line goes once those bytes are out, and the host sees it close.
    void Cut() override
    {
        if (!Up()) return;
        // Set before the disconnect, which can run Gone at once when nothing is waiting to be
        // sent. Gone clears the flag; set afterwards, it would stay on and the next host's line
        // would never be up.
        m_closing = true;
        m_socket->disconnectFromHost();
    }
    void Flush(int ms) override
    {
        if (!m_socket) return;
        QElapsedTimer clock;
        clock.start();
        // The socket is tested on each round because the wait can report a disconnect, and Gone
        // then sets m_socket to null.
        while (m_socket && m_socket->bytesToWrite() > 0 && clock.elapsed() < ms) {
            m_socket->waitForBytesWritten(static_cast<int>(ms - clock.elapsed()));
        }
    }

private:
    void Accept()
    {
        while (QTcpSocket* next = m_server.nextPendingConnection()) {
            // One host at a time: a second one is turned away, as a tool has one line. A line being
            // cut gives way to the host that comes back.
            if (m_socket && m_closing) {
                QTcpSocket* old = m_socket;
                // Cleared before abort, which signals the disconnect at once: Gone then sees that
                // the old socket is no longer the current one and leaves the state alone.
                m_socket = nullptr;
                m_closing = false;
                old->abort();
                old->deleteLater();
            }
            if (m_socket) {
                next->abort();
                next->deleteLater();
                continue;
            }
            m_socket = next;
            // Sends small writes at once instead of holding them back to join them, so frames keep
            // their timing.
            m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            QObject::connect(m_socket, &QTcpSocket::readyRead, [this] { Read(); });
            // The handler carries its own socket, so that a late signal from a replaced one is not
            // taken for the current host leaving.
            QObject::connect(m_socket, &QTcpSocket::disconnected, [this, next] { Gone(next); });
            if (m_events.opened) m_events.opened();
        }
    }
    void Read()
    {
        // The received callback may cut the line, which can set m_socket to null, hence the test
        // on each round. The bytes passed on are valid only during the call, as the next read
        // overwrites the buffer.
        while (m_socket && m_socket->bytesAvailable() > 0) {
            m_buffer.resize(READ_CHUNK);
            const qint64 n = m_socket->read(reinterpret_cast<char*>(m_buffer.data()), static_cast<qint64>(m_buffer.size()));
            if (n <= 0) return;
            if (m_events.received) m_events.received(m_buffer.data(), static_cast<size_t>(n));
        }
    }
    void Gone(QTcpSocket* socket)
    {
        if (socket != m_socket) return;
        // The state is cleared before the closed event, so its callback finds the line down. The
        // socket is deleted later because this runs inside its own signal.
        m_socket = nullptr;
        m_closing = false;
        socket->deleteLater();
        if (m_events.closed) m_events.closed();
    }

    std::string m_address;
    uint16_t m_port;
    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    bool m_closing = false;  // cut: the last bytes are going out, nothing more is written
    std::vector<uint8_t> m_buffer;
};

class SerialEndpoint : public LineEndpoint {
public:
    SerialEndpoint(const std::string& device, int32_t baud) : m_device(device), m_baud(baud)
    {
        m_port.setPortName(QString::fromStdString(device));
        // Connected once for good: a cut closes and reopens this same port object, so the
        // connection still holds afterwards.
        QObject::connect(&m_port, &QSerialPort::readyRead, [this] { Read(); });
    }

    bool Start(std::string& where, std::string& error) override
    {
        if (!Open(error)) return false;
        where = m_device;
        // The line is there from the start: the tool says hello once the loop runs.
        QTimer::singleShot(0, [this] {
            if (m_events.opened) m_events.opened();
        });
        return true;
    }
    bool Up() const override { return m_port.isOpen(); }
    void Write(const std::vector<uint8_t>& bytes) override
    {
        if (m_port.isOpen()) m_port.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    int64_t Pending() const override { return m_port.isOpen() ? m_port.bytesToWrite() : 0; }
    void Cut() override
    {
        if (!m_port.isOpen()) return;
        // Unlike TCP, nothing is sent out first. While the port is closed a further Cut returns
        // early, so only one reopening is ever waiting.
        m_port.close();
        if (m_events.closed) m_events.closed();
        QTimer::singleShot(LINE_CUT_DOWN_MS, [this] {
            std::string error;
            // A failed reopening is reported but not tried again; the line then stays down.
            if (!Open(error)) {
                std::fprintf(stderr, "kl58-sim: %s\n", error.c_str());
                return;
            }
            if (m_events.opened) m_events.opened();
        });
    }
    void Flush(int ms) override
    {
        QElapsedTimer clock;
        clock.start();
        while (m_port.isOpen() && m_port.bytesToWrite() > 0 && clock.elapsed() < ms) {
            m_port.waitForBytesWritten(static_cast<int>(ms - clock.elapsed()));
        }
    }

private:
    // The settings are applied at every opening, after the cut as at the start. If one is refused
    // the port is closed again, so that Up() does not report a half-configured line; the error
    // text is taken before that.
    bool Open(std::string& error)
    {
        if (!m_port.open(QIODevice::ReadWrite) || !m_port.setBaudRate(m_baud) || !m_port.setDataBits(QSerialPort::Data8) ||
            !m_port.setParity(QSerialPort::NoParity) || !m_port.setStopBits(QSerialPort::OneStop) ||
            !m_port.setFlowControl(QSerialPort::NoFlowControl)) {
            error = "cannot open the serial device " + m_device + " at " + std::to_string(m_baud) +
                    " baud: " + m_port.errorString().toStdString();
            m_port.close();
            return false;
        }
        return true;
    }
    void Read()
    {
        const QByteArray bytes = m_port.readAll();
        if (!bytes.isEmpty() && m_events.received) {
            m_events.received(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
        }
    }

    std::string m_device;
    int32_t m_baud;
    QSerialPort m_port;
};

// The master side of a pseudo-terminal; the host opens the slave by its path.
class PtyEndpoint : public LineEndpoint {
public:
    ~PtyEndpoint() override
    {
        // The notifiers go before the descriptors they watch: a closed number can be reused for
        // another file.
        m_readNotifier.reset();
        m_writeNotifier.reset();
        if (m_master >= 0) ::close(m_master);
        if (m_slave >= 0) ::close(m_slave);
    }

    bool Start(std::string& where, std::string& error) override
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The slave can be opened only after it has been granted and unlocked. On failure the
        // master stays in m_master, and the destructor closes it.
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
            error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
            return false;
        }
        const char* name = ::ptsname(m_master);
        if (!name) {
            error = std::string("the pseudo-terminal has no name: ") + std::strerror(errno);
            return false;
        }
        where = name;
        // The tool keeps the slave open itself: its reads then never see the line hang up while
        // no host has it open, and the line is raw (no echo, no line editing, bytes as they are).
        m_slave = ::open(name, O_RDWR | O_NOCTTY);
        termios raw{};
        if (m_slave < 0 || ::tcgetattr(m_slave, &raw) != 0) {
            error = where + ": cannot be opened: " + std::strerror(errno);
            return false;
        }
        ::cfmakeraw(&raw);
        // The mode belongs to the terminal, not to this descriptor, so a host that opens the path
        // finds it raw as well.
        if (::tcsetattr(m_slave, TCSANOW, &raw) != 0) {
            error = where + ": cannot be made raw: " + std::strerror(errno);
            return false;
        }
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        // The master is non-blocking by now. Read and Drain loop until the system has no more to
        // give or take, and would otherwise stall the event loop.
        m_readNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
        QObject::connect(m_readNotifier.get(), &QSocketNotifier::activated, [this] { Read(); });
        m_writeNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Write);
        // An idle terminal can nearly always be written to, so this notifier would fire without
        // end. Drain turns it on only while bytes are left over.
        m_writeNotifier->setEnabled(false);
        QObject::connect(m_writeNotifier.get(), &QSocketNotifier::activated, [this] { Drain(); });
        QTimer::singleShot(0, [this] {
            if (m_events.opened) m_events.opened();
        });
        return true;
    }
    bool Up() const override { return m_up; }
    void Write(const std::vector<uint8_t>& bytes) override
    {
        if (!m_up) return;
        m_out.insert(m_out.end(), bytes.begin(), bytes.end());
        Drain();
    }
    // m_outAt marks how much of the queue has gone out: with 100 bytes queued and 60 written, 40
    // are pending.
    int64_t Pending() const override { return static_cast<int64_t>(m_out.size() - m_outAt); }
    void Cut() override
    {
        if (!m_up) return;
        // The descriptors stay open and only the flag goes down, so the host's path survives the
        // cut. Queued bytes are dropped, not sent.
        m_up = false;
        m_out.clear();
        m_outAt = 0;
        m_writeNotifier->setEnabled(false);
        if (m_events.closed) m_events.closed();
        QTimer::singleShot(LINE_CUT_DOWN_MS, [this] {
            m_up = true;
            if (m_events.opened) m_events.opened();
        });
    }
    void Flush(int ms) override
    {
        QElapsedTimer clock;
        clock.start();
        while (Pending() > 0 && clock.elapsed() < ms) {
            Drain();
            // The event loop does not run in here, so the write notifier cannot help: the queue is
            // retried about every millisecond until it is empty or the time is up.
            if (Pending() > 0) ::usleep(1000);
        }
    }

private:
    void Read()
    {
        uint8_t buffer[READ_CHUNK];
        // Reads on even while the line is down, so that what the host sent meanwhile is thrown
        // away and does not turn up after the cut.
        for (;;) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0) return;
            // A dead line carries nothing either way.
            if (m_up && m_events.received) m_events.received(buffer, static_cast<size_t>(n));
        }
    }
    void Drain()
    {
        while (m_outAt < m_out.size()) {
            const ssize_t n = ::write(m_master, m_out.data() + m_outAt, m_out.size() - m_outAt);
            if (n <= 0) break;
            m_outAt += static_cast<size_t>(n);
        }
        // The queue is reset only when all of it is out; after a partial write the next call goes
        // on from m_outAt.
        if (m_outAt == m_out.size()) {
            m_out.clear();
            m_outAt = 0;
        }
        m_writeNotifier->setEnabled(Pending() > 0);
    }

    int m_master = -1;
    int m_slave = -1;
    bool m_up = true;
    std::vector<uint8_t> m_out;
    size_t m_outAt = 0;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
};

}  // namespace

// Nothing is opened by these three functions; that happens in Start, which can report an error.
std::unique_ptr<LineEndpoint> MakeTcpEndpoint(const std::string& address, uint16_t port)
{
    return std::make_unique<TcpEndpoint>(address, port);
}

std::unique_ptr<LineEndpoint> MakeSerialEndpoint(const std::string& device, int32_t baud)
{
    return std::make_unique<SerialEndpoint>(device, baud);
}

std::unique_ptr<LineEndpoint> MakePtyEndpoint() { return std::make_unique<PtyEndpoint>(); }

}  // namespace kl58::sim

// The hand-over between a second start and the running window over the user's local socket.
#include "platform/InstanceChannel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// The running window's side on a thread of its own, so this thread can start the second one
// with its blocking hand-over.
class RunningWindow {
public:
    // Returns once the channel's start has been tried on the other thread, or after the wait runs
    // out; listening() tells how it went.
    RunningWindow() {
        m_thread.start();
        // Queued while m_context still belongs to this thread. The move below takes pending events
        // along, so the lambda runs in m_thread's event loop and the channel is created, and later
        // destroyed, in that thread.
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_channel = std::make_unique<TInstanceChannel>();
                QObject::connect(m_channel.get(), &TInstanceChannel::filesReceived,
                                 [this](const QList<QByteArray>& paths) {
                                     // The list is stored before the counter is raised. A reader
                                     // that has seen the new count therefore also sees the
                                     // complete list, without a lock.
                                     m_received = paths;
                                     m_count.fetch_add(1);
                                 });
                TInstanceChannel::Start how{};
                QString error;
                m_listening =
                    m_channel->start({}, &how, &error) && how == TInstanceChannel::Start::Listening;
                // Set last, so that m_listening is already final when the constructor stops
                // waiting.
                m_started.store(true);
            },
            Qt::QueuedConnection);
        m_context.moveToThread(&m_thread);
        waitFor([this] { return m_started.load(); });
    }
    ~RunningWindow() {
        // The channel must go in the thread it lives in, and the blocking call needs that thread's
        // event loop. Quitting first would leave this call waiting forever.
        QMetaObject::invokeMethod(
            &m_context, [this] { m_channel.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool listening() const { return m_listening; }
    int handOvers() const { return m_count.load(); }
    // Call this after handOvers() has shown the expected count; before that the other thread may
    // still be writing the list.
    QList<QByteArray> received() const { return m_received; }

    // Polls every 10 ms, at most 500 times, so about 5 seconds. The condition is asked once more
    // at the end, which gives the result after a timeout as well.
    template <class F> static bool waitFor(F done) {
        for (int i = 0; i < 500 && !done(); ++i)
            QThread::msleep(10);
        return done();
    }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<TInstanceChannel> m_channel;
    std::atomic<bool> m_started{false};
    std::atomic<int> m_count{0};
    bool m_listening = false;
    QList<QByteArray> m_received;
};

TEST(InstanceChannel, SecondStartHandsItsFilesToTheRunningWindow) {
    RunningWindow first;
    ASSERT_TRUE(first.listening());

    // Many files, and a name that is not valid UTF-8: they arrive byte for byte.
    QList<QByteArray> paths;
    // Each name takes 33 to 39 bytes, so the message is well over 300 KB and cannot be expected to
    // arrive in a single read.
    for (int i = 0; i < 10000; ++i)
        paths << QStringLiteral("/schriften/ordner %1/Schrift-%1.ttf").arg(i).toUtf8();
    // The byte e9 opens a three-byte sequence in UTF-8, but a dot follows. Converting this name to
    // QString and back would change it, so it must travel as raw bytes.
    paths << QByteArray("/schriften/caf\xe9.ttf");
    TInstanceChannel second;
    TInstanceChannel::Start how{};
    QString error;
    ASSERT_TRUE(second.start(paths, &how, &error)) << error.toStdString();
    EXPECT_EQ(how, TInstanceChannel::Start::HandedOver);
    // The receiving thread may emit its signal after start() has returned here, so the list is
    // compared only once the count is 1.
    ASSERT_TRUE(RunningWindow::waitFor([&] { return first.handOvers() == 1; }));
    EXPECT_EQ(first.received(), paths);
}

TEST(InstanceChannel, SocketOfACrashedWindowIsTakenOver) {
    // A bound socket file that nobody listens on any more.
    const QString path = TInstanceChannel::socketPath();
    QString error;
    {
        // The inner scope ends the probe before the bind below. Its socket file has to be gone by
        // then, because bind fails on a path that already exists.
        TInstanceChannel probe; // creates the private folder
        TInstanceChannel::Start how{};
        ASSERT_TRUE(probe.start({}, &how, &error)) << error.toStdString();
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    // Bound but without listen(), and closing the descriptor does not delete the file. What stays
    // is a socket path on which connections are refused, as after a crash.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));

    TInstanceChannel next;
    TInstanceChannel::Start how{};
    ASSERT_TRUE(next.start({QByteArray("/a.ttf")}, &how, &error)) << error.toStdString();
    // A file was passed, but nobody is there to take it, so this start becomes the listening one
    // instead of reporting a hand-over.
    EXPECT_EQ(how, TInstanceChannel::Start::Listening);
}

TEST(InstanceChannel, AFifoOrLinkInPlaceOfTheLockFileIsReportedNotWaitedOn) {
    const QString lock = TInstanceChannel::socketPath() + ".lock";
    QString error;
    {
        TInstanceChannel probe; // creates the private folder
        TInstanceChannel::Start how{};
        ASSERT_TRUE(probe.start({}, &how, &error)) << error.toStdString();
    }
    // Opening a FIFO can block until the other end is opened, and /dev/zero can be read without
    // end. Either would hang a start that opened the lock file unchecked.
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
        // Clears what the probe or the previous round left, since neither mkfifo nor link replaces
        // an existing entry. Removing a link leaves its target alone.
        QFile::remove(lock);
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link("/dev/zero", lock));
        TInstanceChannel next;
        TInstanceChannel::Start how{};
        EXPECT_FALSE(next.start({QByteArray("/a.ttf")}, &how, &error));
        EXPECT_TRUE(error.contains(fifo ? "FIFO" : "symbolische Verknüpfung"))
            << error.toStdString();
        struct stat st {};
        // lstat looks at the entry itself, where stat would follow the link to the device. The
        // refused entry must still be there, neither deleted nor replaced.
        ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &st), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
    }
    // The path is shared by the tests here, so a link left behind would make later starts fail.
    QFile::remove(lock);
}

TEST(InstanceChannel, DamagedMessagesAreRefused) {
    const QByteArray good =
        TInstanceChannel::encodeMessage({QByteArray("/a.ttf"), QByteArray("/b c.otf")});
    QList<QByteArray> paths;
    ASSERT_TRUE(TInstanceChannel::decodeMessage(good, &paths));
    EXPECT_EQ(paths, QList<QByteArray>({"/a.ttf", "/b c.otf"}));

    QByteArray hugeCount = TInstanceChannel::encodeMessage({});
    // A message without names ends in its four-byte count. Swapping it for ff ff ff ff claims
    // 4294967295 names while the total length stays right, so the count itself has to be checked.
    hugeCount.chop(4);
    hugeCount += QByteArray("\xff\xff\xff\xff", 4);
    QByteArray nul = TInstanceChannel::encodeMessage({QByteArray("/a.ttf")});
    // Overwrites the last letter of the name, so all lengths still fit and just the content is
    // bad. C file functions would end the path at this byte.
    nul[nul.size() - 1] = '\0';
    const struct {
        const char* what;
        QByteArray message;
    } cases[] = {
        {"empty", QByteArray()},
        {"other magic", QByteArray("GET / HTTP/1.0\r\n\r\n")},
        {"cut short", good.left(good.size() - 3)},
        {"trailing bytes", good + "x"},
        {"count larger than the message", hugeCount},
        {"NUL in a name", nul},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(TInstanceChannel::decodeMessage(c.message, &paths)) << c.what;
        // The list still holds the two names decoded above when the first case runs, so this shows
        // that a refusal clears it.
        EXPECT_TRUE(paths.isEmpty()) << c.what;
    }

    // The window knows from the first bytes how much is to come, and refuses at once what is
    // not ours or announces more than the limit.
    EXPECT_EQ(TInstanceChannel::messageSize(good), good.size());
    // Three kinds of answer: the full size once it can be read, 0 while too few bytes have come,
    // as with these 5, and -1 for a message to refuse.
    EXPECT_EQ(TInstanceChannel::messageSize(good.left(5)), 0);
    EXPECT_EQ(TInstanceChannel::messageSize(QByteArray("GET / HTTP/1.0\r\n")), -1);
    // Keeps the opening line with its newline, so the start is valid and the refusal comes from
    // the announced size of ff ff ff ff alone.
    QByteArray huge = good.left(good.indexOf('\n') + 1);
    huge += QByteArray("\xff\xff\xff\xff", 4);
    EXPECT_EQ(TInstanceChannel::messageSize(huge), -1);
}

} // namespace

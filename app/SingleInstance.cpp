/*
 * Settles which process serves this user and display, over one local socket. claim() looks for a
 * listener at the path first, clears a leftover socket second and listens last; clearing first
 * would cut a running instance off from later starts. Each end compares the uid the kernel reports
 * for its peer with setup_.user before it sends or reads a request. In the primary,
 * acceptCallers() ties each admitted connection to readCaller(), which cuts the incoming bytes
 * into lines, turns "reopen" into a signal and gives other lines to the handler.
 */
#include "app/SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <cerrno>
#include <cstring>
#include <optional>

#include "app/DisplayKey.h"
#include "app/SocketFolder.h"

namespace vormelo {
namespace {

// The user of the process at the other end of a connected local socket: the caller for a server,
// the process that listened for a client.
std::optional<uid_t> peerUser(qintptr descriptor) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    // The kernel fills these in, so nothing the peer writes can change them. A missing descriptor
    // or a failed call gives nothing, which compares unequal to any uid: a peer that cannot be
    // identified is treated as another user.
    if (descriptor < 0 || ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED,
                                       &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

QString userName(std::optional<uid_t> user) {
    return user ? QStringLiteral("user %1").arg(*user) : QStringLiteral("an unknown user");
}

}  // namespace

SingleInstanceSetup singleInstanceSetup() {
    SingleInstanceSetup setup;
    setup.user = ::getuid();
    setup.log = [](const QString& line) { ::syslog(LOG_WARNING, "%s", qPrintable(line)); };
    const auto choice = chooseSocketFolder(SocketFolderPlaces::fromEnvironment(), setup.user);
    for (const QString& refusal : choice.refusals)
        setup.log(QStringLiteral("Single-instance socket: ") + refusal);
    if (choice.folder) {
        // For user 1000 the file name starts with vormelo-1000-. Without a folder the path stays
        // empty.
        setup.socketPath =
            *choice.folder + QStringLiteral("/vormelo-") + QString::number(setup.user) + u'-' +
            canonicalDisplayKey(qEnvironmentVariable("DISPLAY")) + QStringLiteral(".socket");
    }
    return setup;
}

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(singleInstanceSetup(), parent) {}

SingleInstance::SingleInstance(SingleInstanceSetup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)) {
    // Calling an empty std::function throws, and the methods below log without checking.
    if (!setup_.log)
        setup_.log = [](const QString&) {};
}

SingleInstance::Role SingleInstance::claim() {
    if (setup_.socketPath.isEmpty())
        return Role::failed;
    if (handOverToRunningInstance())
        return Role::secondary;
    if (!clearSocketPath())
        return Role::failed;
    server_ = std::make_unique<QLocalServer>();
    // Has to come before listen(), which creates the socket with these access rights.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(setup_.socketPath)) {
        setup_.log(QStringLiteral("Cannot listen on %1: %2")
                       .arg(setup_.socketPath, server_->errorString()));
        server_.reset();
        return Role::failed;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptCallers);
    return Role::primary;
}

bool SingleInstance::handOverToRunningInstance() {
    QLocalSocket probe;
    probe.connectToServer(setup_.socketPath);
    if (!probe.waitForConnected(500))
        return false;
    const auto listener = peerUser(probe.socketDescriptor());
    if (listener != setup_.user) {
        setup_.log(QStringLiteral("%1 listens on %2, not this user; starting anyway")
                       .arg(userName(listener), setup_.socketPath));
        probe.abort();
        return false;
    }
    probe.write("reopen\n");
    // The write above is only buffered, so it is pushed out here, before the probe is destroyed on
    // return.
    probe.waitForBytesWritten(500);
    probe.disconnectFromServer();
    return true;
}

// Nobody of ours answers: a socket of ours at the path is left over from a crash (or taken over
// by a listener of another user) and goes. Anything else there is not ours to remove.
bool SingleInstance::clearSocketPath() {
    const QByteArray path = QFile::encodeName(setup_.socketPath);
    struct stat status {};
    // lstat looks at a link itself, so a symbolic link at the path fails the socket test below and
    // stays.
    if (::lstat(path.constData(), &status) != 0) {
        if (errno == ENOENT)
            return true;
        setup_.log(QStringLiteral("Cannot inspect %1: %2")
                       .arg(setup_.socketPath, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    if (!S_ISSOCK(status.st_mode) || status.st_uid != setup_.user) {
        setup_.log(QStringLiteral("%1 is not a socket of this user; leaving it alone")
                       .arg(setup_.socketPath));
        return false;
    }
    if (::unlink(path.constData()) != 0 && errno != ENOENT) {
        setup_.log(QStringLiteral("Cannot replace %1: %2")
                       .arg(setup_.socketPath, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return true;
}

void SingleInstance::acceptCallers() {
    while (QLocalSocket* caller = server_->nextPendingConnection()) {
        // The server is the parent of its connections, so without this each would stay in memory
        // until the server goes.
        connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
        const auto user = peerUser(caller->socketDescriptor());
        if (user != setup_.user) {
            setup_.log(QStringLiteral("Ignoring a caller of %1 on %2")
                           .arg(userName(user), setup_.socketPath));
            caller->abort();
            caller->deleteLater();
            continue;
        }
        connect(caller, &QLocalSocket::readyRead, this, [this, caller] { readCaller(caller); });
    }
}

void SingleInstance::setRequestHandler(RequestHandler handler, qsizetype longestLine,
                                       QByteArray tooLong) {
    handler_ = std::move(handler);
    longestLine_ = longestLine;
    tooLong_ = std::move(tooLong);
}

void SingleInstance::readCaller(QLocalSocket* caller) {
    // A line waits in the socket's own buffer until its end has come; a caller that sends more
    // than the longest line without one is answered and let go, and what it sent is dropped
    // unread.
    while (caller->state() == QLocalSocket::ConnectedState) {
        // One byte more than the limit, to leave room for the newline: with 4096, a line of 4096
        // bytes with its newline at index 4096 passes, while 4097 bytes without one are too long.
        const QByteArray head = caller->peek(longestLine_ + 1);
        const auto end = head.indexOf('\n');
        if (end < 0) {
            if (head.size() > longestLine_) {
                caller->readAll();
                caller->write(tooLong_);
                caller->disconnectFromServer();
            }
            return;
        }
        // Takes the newline too, so the next turn starts at the following line; several may come
        // in one readyRead.
        const QByteArray line = caller->read(end + 1).trimmed();
        if (line == "reopen") {
            emit reopenRequested();
        } else if (handler_) {
            // The view points into `line`, which lives for this turn only: a handler that answers
            // later has to copy what it needs. The QPointer turns null once the caller is deleted,
            // so a late answer does not touch it.
            handler_(line, [caller = QPointer<QLocalSocket>(caller)](const QByteArray& answer) {
                if (caller && caller->state() == QLocalSocket::ConnectedState)
                    caller->write(answer);
            });
        }
    }
}

}  // namespace vormelo

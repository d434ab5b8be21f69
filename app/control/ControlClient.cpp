/*
 * Sends one command to the running program over a local socket and turns the reply into output and
 * an exit code. The order matters: connect, check which user owns the listener, send the request,
 * then gather and parse one line. Each wait blocks under its own time limit.
 */
#include "app/control/ControlClient.h"

#include <sys/socket.h>

#include <QJsonDocument>
#include <QLocalSocket>

namespace vormelo {
namespace {

constexpr int connectMilliseconds = 1000;
// The program answers at once (a switch is started, not awaited), unless it is busy starting; a
// focus is answered once the window manager has acted, within a batch's budget (3 s).
constexpr int answerMilliseconds = 10000;

// The kernel supplies the peer's uid, so it does not rest on anything the listener says. A missing
// descriptor or a failed query counts as a mismatch.
bool listenerIs(const QLocalSocket& socket, uid_t user) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    return socket.socketDescriptor() >= 0 &&
           ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                        &credentials, &size) == 0 &&
           credentials.uid == user;
}

}  // namespace

int runControlClient(const QString& socketPath, uid_t user, const CommandLineChoice& choice,
                     std::FILE* out, std::FILE* err) {
    const auto notRunning = [&] {
        std::fputs("Vormelo is not running on this display.\n", err);
        return exitNotRunning;
    };
    if (socketPath.isEmpty())
        return notRunning();
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(connectMilliseconds))
        return notRunning();
    // Only a Vormelo of this user is asked anything.
    if (!listenerIs(socket, user)) {
        std::fputs(
            "The program listening for Vormelo on this display is not yours; nothing was "
            "sent.\n",
            err);
        return exitNotRunning;
    }
    socket.write(encodeControlRequest(choice.request));
    if (!socket.waitForBytesWritten(connectMilliseconds))
        return notRunning();
    QByteArray line;
    // A read may bring only part of the line. The timeout restarts with each piece, so a slow
    // answer may take longer than 10 s in total.
    while (!line.contains('\n')) {
        if (!socket.waitForReadyRead(answerMilliseconds)) {
            std::fputs("The running Vormelo did not answer.\n", err);
            return exitRefused;
        }
        line += socket.readAll();
        if (line.size() > 16 * 1024 * 1024)
            break;
    }
    const auto answer = parseControlAnswer(line.left(line.indexOf('\n')));
    if (!answer.ok) {
        std::fprintf(err, "%s\n", answer.text.c_str());
        return exitRefused;
    }
    if (choice.json) {
        std::fputs(QJsonDocument(answer.data).toJson(QJsonDocument::Indented).constData(), out);
    } else {
        // Text lacking a final newline gets one, so "a" prints as "a" plus a newline; empty text
        // prints nothing.
        std::fputs(answer.text.c_str(), out);
        if (!answer.text.empty() && answer.text.back() != '\n')
            std::fputc('\n', out);
    }
    return exitSuccess;
}

}  // namespace vormelo

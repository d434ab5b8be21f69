#pragma once

#include <sys/types.h>

#include <QByteArrayView>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace vormelo {

// Where the socket is and whose it is.
struct SingleInstanceSetup {
    // Empty when no folder is private enough: then claim() fails and the program runs anyway.
    QString socketPath;
    // Only this user's processes are handed over to, or listened to.
    uid_t user = 0;
    // Why a listener or a caller was turned away, or the socket could not be claimed.
    std::function<void(const QString&)> log;
};

// The socket for this user and display (see SocketFolder.h and DisplayKey.h); lines go to the
// system log, and so do the reasons a folder was passed over.
SingleInstanceSetup singleInstanceSetup();

// Makes sure one Vormelo runs per user and display. The first instance listens on a local socket
// in a folder only the same user can enter; a later start connects, asks the running one to show
// itself, and ends. The same socket carries the command line's requests. Both ends check that the
// other is the same user. A socket left behind by a crash, or held by another user's listener, is
// replaced when it is ours to replace.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role { primary, secondary, failed };

    explicit SingleInstance(QObject* parent = nullptr);
    explicit SingleInstance(SingleInstanceSetup setup, QObject* parent = nullptr);
    // Claims the instance: primary when this process is the one, secondary when another one of
    // this user runs (it has been asked to show itself), failed when neither works (then run
    // anyway).
    Role claim();
    const QString& socketPath() const { return setup_.socketPath; }
    // Answers a request line (without its newline) of the command line: the handler calls
    // `answer` with the answer line, at once or later (a command that waits for the window
    // manager); an answer for a caller that has gone is dropped. Lines longer than
    // `longestLine` are answered with `tooLong` and the caller is let go.
    using Answer = std::function<void(const QByteArray& line)>;
    using RequestHandler = std::function<void(QByteArrayView line, Answer answer)>;
    void setRequestHandler(RequestHandler handler, qsizetype longestLine, QByteArray tooLong);

signals:
    // A later start asked this instance to show itself.
    void reopenRequested();

private:
    bool handOverToRunningInstance();
    bool clearSocketPath();
    void acceptCallers();
    // Takes what `caller` sent: each complete line is "reopen" or a request.
    void readCaller(QLocalSocket* caller);

    SingleInstanceSetup setup_;
    std::unique_ptr<QLocalServer> server_;
    RequestHandler handler_;
    qsizetype longestLine_ = 4096;
    QByteArray tooLong_;
};

}  // namespace vormelo

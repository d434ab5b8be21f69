#include "app/SingleInstance.h"

#include <unistd.h>
#include <QDir>
#include <QLocalSocket>

namespace vormelo {

QString singleInstanceSocketPath() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QString display = qEnvironmentVariable("DISPLAY");
    display.replace('/', '_');
    return folder + "/vormelo-" + QString::number(::getuid()) + "-" + display + ".socket";
}

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent), path_(singleInstanceSocketPath()) {}

SingleInstance::Role SingleInstance::claim() {
    QLocalSocket probe;
    probe.connectToServer(path_);
    if (probe.waitForConnected(500)) {
        probe.write("reopen\n");
        probe.waitForBytesWritten(500);
        probe.disconnectFromServer();
        return Role::secondary;
    }
    // Nobody answers: whatever is at the path is left over from a crash.
    QLocalServer::removeServer(path_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        server_.reset();
        return Role::failed;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (client->readAll().contains("reopen"))
                    emit reopenRequested();
            });
        }
    });
    return Role::primary;
}

}  // namespace vormelo

#pragma once

// A D-Bus message bus of a test's own (dbus-daemon --session), so that nothing depends on or
// reaches the developer's session or the system bus.
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <vector>

namespace vormelo::desktop {

class PrivateMessageBus {
public:
    PrivateMessageBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(10000))
            return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateMessageBus() {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(10000);
    }
    PrivateMessageBus(const PrivateMessageBus&) = delete;
    PrivateMessageBus& operator=(const PrivateMessageBus&) = delete;

    bool ready() const { return !address_.isEmpty(); }
    // What DBUS_SESSION_BUS_ADDRESS says to reach it.
    const QString& address() const { return address_; }
    // A connection of ours, named `name` within this process; closed with the bus.
    QDBusConnection connect(const QString& name) {
        names_.push_back(name);
        return QDBusConnection::connectToBus(address_, name);
    }
    // Closes that connection now, as a program that ends does.
    void disconnect(const QString& name) {
        QDBusConnection::disconnectFromBus(name);
        std::erase(names_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    std::vector<QString> names_;
};

}  // namespace vormelo::desktop

#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <memory>

namespace vormelo {

// Makes sure one Vormelo runs per user and display. The first instance listens on a local socket
// in $XDG_RUNTIME_DIR that only the same user can reach; a later start connects, asks the running
// one to show itself, and ends. A socket left behind by a crash is replaced.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role { primary, secondary, failed };

    explicit SingleInstance(QObject* parent = nullptr);
    // Claims the instance: primary when this process is the one, secondary when another one runs
    // (it has been asked to show itself), failed when neither works (then run anyway).
    Role claim();
    const QString& socketPath() const { return path_; }

signals:
    // A later start asked this instance to show itself.
    void reopenRequested();

private:
    QString path_;
    std::unique_ptr<QLocalServer> server_;
};

// The socket's path for the current user and display.
QString singleInstanceSocketPath();

}  // namespace vormelo

#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace vormelo {

// The command that installs a verified package by hand, with the path quoted for a shell.
QString manualInstallCommand(const QString& path);

// Installs a verified package. The updater works against this interface, so tests record the
// privileged call instead of making it.
class PackageInstalling {
public:
    virtual ~PackageInstalling() = default;
    // Whether `path` can be installed from here at all; if not, the user is shown the file and
    // manualInstallCommand.
    virtual bool canInstall(const QString& path) const = 0;
    // Installs `path`; `done` gets why it failed, or nothing once it is installed.
    virtual void install(const QString& path,
                         std::function<void(std::optional<QString> error)> done) = 0;
};

// The system's way: `pkexec apt-get install -y PATH`, which asks for the administrator's
// password with the desktop's own graphical prompt. Only Debian packages (.deb) on a system with
// pkexec and apt-get can be installed so.
class PkexecInstaller : public PackageInstalling {
public:
    bool canInstall(const QString& path) const override;
    void install(const QString& path,
                 std::function<void(std::optional<QString> error)> done) override;
};

}  // namespace vormelo

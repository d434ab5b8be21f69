/*
 * Installs a package through pkexec and apt-get, or gives the command for doing it by hand.
 * canInstall() has to come first, because install() looks up the same two programs and does not
 * test whether they were found.
 */
#include "app/update/PackageInstaller.h"

#include <QProcess>
#include <QStandardPaths>

namespace vormelo {

QString manualInstallCommand(const QString& path) {
    QString quoted = path;
    // Closes the quotes, adds an escaped quote and opens them again: it's.deb becomes
    // 'it'\''s.deb' in the command.
    quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    return QStringLiteral("sudo apt-get install '%1'").arg(quoted);
}

bool PkexecInstaller::canInstall(const QString& path) const {
    return path.endsWith(QStringLiteral(".deb")) &&
           !QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("apt-get")).isEmpty();
}

void PkexecInstaller::install(const QString& path,
                              std::function<void(std::optional<QString> error)> done) {
    auto* process = new QProcess();
    process->setProgram(QStandardPaths::findExecutable(QStringLiteral("pkexec")));
    // Arguments go to the process as a list without a shell, so the path needs no quoting here.
    process->setArguments({QStandardPaths::findExecutable(QStringLiteral("apt-get")),
                           QStringLiteral("install"), QStringLiteral("-y"), path});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, done](QProcess::ProcessError error) {
                         // Only a failed start comes without finished(). Other errors are left to
                         // that handler, so done is not called twice.
                         if (error != QProcess::FailedToStart)
                             return;
                         done(QStringLiteral("pkexec could not be started."));
                         process->deleteLater();
                     });
    QObject::connect(
        process, &QProcess::finished, process,
        [process, done](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            // The exit code means something only after a normal exit, so this is tested first.
            if (status != QProcess::NormalExit) {
                done(QStringLiteral("The installation was interrupted."));
            } else if (code == 126 || code == 127) {
                // pkexec: the prompt was dismissed, or the user may not install software.
                done(QStringLiteral("The installation was not authorised."));
            } else if (code != 0) {
                done(QStringLiteral("apt-get could not install the update (exit status %1).")
                         .arg(code));
            } else {
                done(std::nullopt);
            }
        });
    process->start();
}

}  // namespace vormelo

// vormelo-test-feed: a signed update feed over https on 127.0.0.1, for trying the updater by
// hand (scripts/test-feed). It makes an Ed25519 key pair and a self-signed certificate for
// 127.0.0.1 in FOLDER, signs the package (a placeholder unless one is given), serves the feed
// and the package, prints what a build needs to use it and serves until it is stopped.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "app/update/FeedParser.h"
#include "app/update/tests/FeedDocuments.h"
#include "app/update/tests/LocalFeedServer.h"

using namespace vormelo;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves a signed Vormelo update feed over https on 127.0.0.1."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("folder"),
                      QStringLiteral("Where the key, certificate and feed are kept."),
                      QStringLiteral("FOLDER")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("The port (default: a free one)."),
                      QStringLiteral("PORT"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("version"),
                      QStringLiteral("The version the feed offers (default 99.0.0)."),
                      QStringLiteral("VERSION"), QStringLiteral("99.0.0")});
    parser.addPositionalArgument(QStringLiteral("package"),
                                 QStringLiteral("The .deb to offer (default: a placeholder)."),
                                 QStringLiteral("[PACKAGE]"));
    parser.process(application);

    const QString folder = parser.value(QStringLiteral("folder"));
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "vormelo-test-feed: give a folder it can write with --folder\n");
        return 2;
    }
    bool portOk = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
    const QString version = parser.value(QStringLiteral("version"));
    if (!portOk || port > 65535 || !parseReleaseVersion(version)) {
        std::fprintf(stderr,
                     "vormelo-test-feed: a port of 0 to 65535 and a version such as "
                     "1.2.0 are needed\n");
        return 2;
    }

    QByteArray package = QByteArray("!<arch>\nplaceholder, not installable\n");
    if (const auto arguments = parser.positionalArguments(); !arguments.isEmpty()) {
        QFile file(arguments.first());
        if (!file.open(QIODevice::ReadOnly) || file.size() > longestRelease) {
            std::fprintf(stderr, "vormelo-test-feed: %s cannot be read or is over 512 MiB\n",
                         qPrintable(arguments.first()));
            return 2;
        }
        package = file.readAll();
    }

    QString error;
    auto server = testing::LocalFeedServer::start(folder, &error, static_cast<quint16>(port));
    if (!server) {
        std::fprintf(stderr, "vormelo-test-feed: %s\n", qPrintable(error));
        return 1;
    }
    const testing::TestSigningKey key;
    const QString packagePath = QStringLiteral("/vormelo_%1_amd64.deb").arg(version);
    testing::FeedEntry entry;
    entry.version = version;
    entry.published = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    entry.url = server->url(packagePath).toString();
    entry.length = QString::number(package.size());
    entry.signature = key.signatureBase64(package);
    entry.notes = QStringLiteral("A release served by vormelo-test-feed.");
    const QByteArray feed = testing::feedXml({entry});
    server->route(QStringLiteral("/appcast.xml"), testing::LocalFeedServer::Response::of(feed));
    server->route(packagePath, testing::LocalFeedServer::Response::of(package));

    const QString publicKey = QString::fromLatin1(key.publicKey.toBase64());
    const QString certificate =
        QFileInfo(folder + QStringLiteral("/server-certificate.pem")).absoluteFilePath();
    writeFile(folder + QStringLiteral("/appcast.xml"), feed);
    writeFile(folder + QStringLiteral("/public-key.txt"), publicKey.toLatin1() + "\n");

    std::printf("feed: %s\npublic key: %s\ncertificate: %s\n\n",
                qPrintable(server->url(QStringLiteral("/appcast.xml")).toString()),
                qPrintable(publicKey), qPrintable(certificate));
    std::printf(
        "A build uses it when configured with\n"
        "  -DVORMELO_PRODUCT_WEBSITE=https://127.0.0.1:%u\n"
        "  -DVORMELO_UPDATE_FEED_URL=https://127.0.0.1:%u/appcast.xml\n"
        "  -DVORMELO_UPDATE_PUBLIC_KEY=%s\n"
        "Such a build checks the server against the system's certificate authorities: it\n"
        "refuses this feed as untrusted until the certificate is one of them (copied to\n"
        "/usr/local/share/ca-certificates/ with a .crt name, then update-ca-certificates).\n"
        "ready\n",
        server->port(), server->port(), qPrintable(publicKey));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "app/update/tests/LocalFeedServer.h"

#include <sodium.h>

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

namespace vormelo::testing {

namespace {

constexpr qint64 chunk = 64 * 1024;
constexpr const char* leftProperty = "vormeloLeftToStream";

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

}  // namespace

TestSigningKey::TestSigningKey()
    : publicKey(crypto_sign_PUBLICKEYBYTES, '\0'), secretKey(crypto_sign_SECRETKEYBYTES, '\0') {
    if (::sodium_init() < 0)
        qFatal("libsodium could not start");
    ::crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                          reinterpret_cast<unsigned char*>(secretKey.data()));
}

QByteArray TestSigningKey::sign(const QByteArray& message) const {
    QByteArray signature(crypto_sign_BYTES, '\0');
    ::crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                           reinterpret_cast<const unsigned char*>(message.constData()),
                           static_cast<unsigned long long>(message.size()),
                           reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

QString TestSigningKey::signatureBase64(const QByteArray& message) const {
    return QString::fromLatin1(sign(message).toBase64());
}

std::unique_ptr<LocalFeedServer> LocalFeedServer::start(const QString& folder, QString* error,
                                                        quint16 port) {
    const QString keyPath = folder + QStringLiteral("/server-key.pem");
    const QString certificatePath = folder + QStringLiteral("/server-certificate.pem");
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1", "-keyout", keyPath, "-out", certificatePath});
    // Waits for the program to end, with a deadline for a very busy machine.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl could not make a certificate: ") +
                 QString::fromLocal8Bit(openssl.readAll());
        return nullptr;
    }
    std::unique_ptr<LocalFeedServer> server(new LocalFeedServer());
    const auto certificates = QSslCertificate::fromData(readAll(certificatePath), QSsl::Pem);
    const QSslKey key(readAll(keyPath), QSsl::Ec, QSsl::Pem);
    if (certificates.isEmpty() || key.isNull()) {
        *error = QStringLiteral("The certificate or its key could not be read.");
        return nullptr;
    }
    server->certificate_ = certificates.first();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(server->certificate_);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->server_.setSslConfiguration(tls);
    if (!server->server_.listen(QHostAddress::LocalHost, port)) {
        *error = server->server_.errorString();
        return nullptr;
    }
    server->port_ = server->server_.serverPort();
    connect(&server->server_, &QTcpServer::pendingConnectionAvailable, server.get(),
            &LocalFeedServer::accept);
    return server;
}

LocalFeedServer::~LocalFeedServer() {
    server_.close();
}

QUrl LocalFeedServer::url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path));
}

void LocalFeedServer::accept() {
    while (server_.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
        if (!socket)
            continue;
        socket->setParent(this);
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        auto request = std::make_shared<QByteArray>();
        auto process = [this, socket, request] {
            if (request->contains("\r\n\r\n"))
                return;  // answered
            request->append(socket->readAll());
            if (request->contains("\r\n\r\n"))
                answer(socket, *request);
        };
        connect(socket, &QSslSocket::readyRead, this, process);
        process();
    }
}

void LocalFeedServer::answer(QSslSocket* socket, const QByteArray& request) {
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = words.size() >= 2 ? QString::fromLatin1(words[1]) : QString();
    requests_.append(path);
    Response response;
    if (const auto found = routes_.constFind(path); found != routes_.constEnd())
        response = *found;
    else
        response = Response::error(404, "not here");

    const qint64 bodyLength =
        response.streamedLength >= 0 ? response.streamedLength : response.body.size();
    const qint64 announced = response.announcedLength >= 0 ? response.announcedLength : bodyLength;
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) +
        "\r\nContent-Length: " + QByteArray::number(announced) + "\r\nConnection: close\r\n";
    if (!response.location.isEmpty())
        head += "Location: " + response.location + "\r\n";
    socket->write(head + "\r\n");
    if (response.streamedLength >= 0) {
        socket->setProperty(leftProperty, response.streamedLength);
        connect(socket, &QSslSocket::encryptedBytesWritten, this,
                [this, socket] { stream(socket); });
        stream(socket);
        return;
    }
    socket->write(response.body);
    bytesServed_ += response.body.size();
    socket->disconnectFromHost();
}

void LocalFeedServer::stream(QSslSocket* socket) {
    qint64 left = socket->property(leftProperty).toLongLong();
    // Keeps a few chunks in flight: the client takes them at its own pace.
    while (left > 0 && socket->bytesToWrite() + socket->encryptedBytesToWrite() < 4 * chunk &&
           socket->state() == QAbstractSocket::ConnectedState) {
        const qint64 size = std::min(left, chunk);
        socket->write(QByteArray(size, ' '));
        bytesServed_ += size;
        left -= size;
    }
    socket->setProperty(leftProperty, left);
    if (left == 0 && socket->state() == QAbstractSocket::ConnectedState)
        socket->disconnectFromHost();
}

}  // namespace vormelo::testing

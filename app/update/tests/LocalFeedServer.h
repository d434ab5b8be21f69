#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QSslServer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

namespace vormelo::testing {

// An Ed25519 key pair made for one test (libsodium), and signatures with it.
struct TestSigningKey {
    TestSigningKey();
    QByteArray sign(const QByteArray& message) const;
    QString signatureBase64(const QByteArray& message) const;

    QByteArray publicKey;
    QByteArray secretKey;
};

// An https server on 127.0.0.1 (a free port) with a self-signed certificate for 127.0.0.1 made
// by `openssl` in a private folder: only a client that trusts certificate() talks to it. It
// answers GET requests from a table of routes, one request per connection. Runs on the thread
// that made it; a test runs the event loop while it waits for the client.
class LocalFeedServer : public QObject {
    Q_OBJECT

public:
    struct Response {
        int status = 200;
        QByteArray body;
        // Content-Length; -1: the body's length. The connection closes after the body, also
        // when more was announced (a download cut off).
        qint64 announcedLength = -1;
        // Instead of the body: this many filler bytes, written as the client takes them.
        qint64 streamedLength = -1;
        QByteArray location;  // for redirects

        static Response of(QByteArray body, qint64 announcedLength = -1) {
            Response response;
            response.body = std::move(body);
            response.announcedLength = announcedLength;
            return response;
        }
        static Response error(int status, QByteArray body) {
            Response response = of(std::move(body));
            response.status = status;
            return response;
        }
        static Response redirect(int status, QByteArray location) {
            Response response = error(status, {});
            response.location = std::move(location);
            return response;
        }
        static Response streamed(qint64 length) {
            Response response;
            response.streamedLength = length;
            return response;
        }
    };

    // Made in `folder`, listening on `port` (0: a free one); nothing when the certificate could
    // not be made or the port is taken (`error` says why).
    static std::unique_ptr<LocalFeedServer> start(const QString& folder, QString* error,
                                                  quint16 port = 0);
    ~LocalFeedServer() override;

    QUrl url(const QString& path) const;
    const QSslCertificate& certificate() const { return certificate_; }
    void route(const QString& path, Response response) { routes_[path] = std::move(response); }
    // The paths requested so far, in order.
    const QStringList& requests() const { return requests_; }
    // Bytes written to clients so far (bodies only).
    qint64 bytesServed() const { return bytesServed_; }
    quint16 port() const { return port_; }

private:
    LocalFeedServer() = default;
    void accept();
    void answer(QSslSocket* socket, const QByteArray& request);
    void stream(QSslSocket* socket);

    QSslServer server_;
    QSslCertificate certificate_;
    QHash<QString, Response> routes_;
    QStringList requests_;
    qint64 bytesServed_ = 0;
    quint16 port_ = 0;
};

}  // namespace vormelo::testing

#include "app/update/SignatureCheck.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <QFile>
#include <QTemporaryDir>

namespace vormelo {
namespace {

struct KeyPair {
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');
    KeyPair() {
        EXPECT_GE(::sodium_init(), 0);
        ::crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                              reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    QByteArray sign(const QByteArray& message) const {
        QByteArray signature(crypto_sign_BYTES, '\0');
        ::crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                               reinterpret_cast<const unsigned char*>(message.constData()),
                               static_cast<unsigned long long>(message.size()),
                               reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return signature;
    }
};

TEST(SignatureCheck, AcceptsOnlyTheSignedBytesOfTheAnnouncedLength) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const KeyPair keys;
    const KeyPair stranger;
    const QByteArray package = QByteArray("!<arch>\n") + QByteArray(5000, 'p');
    const QByteArray signature = keys.sign(package);
    QByteArray flipped = package;
    flipped[100] = 'q';
    QByteArray badSignature = signature;
    badSignature[0] = static_cast<char>(badSignature[0] ^ 1);

    const struct {
        const char* name;
        QByteArray contents;
        qint64 length;
        QByteArray signature;
        QByteArray key;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {"the signed package", package, package.size(), signature, keys.publicKey, nullptr},
        {"a byte changed", flipped, package.size(), signature, keys.publicKey,
         "The download's signature does not match the update key."},
        {"a bad signature", package, package.size(), badSignature, keys.publicKey,
         "The download's signature does not match the update key."},
        {"another key", package, package.size(), signature, stranger.publicKey,
         "The download's signature does not match the update key."},
        {"truncated", package.left(4000), package.size(), signature, keys.publicKey,
         "The download is 4000 bytes long; the feed announced 5008."},
        {"longer", package + "x", package.size(), signature, keys.publicKey,
         "The download is 5009 bytes long; the feed announced 5008."},
        {"a short key", package, package.size(), signature, keys.publicKey.left(31),
         "The download's signature does not match the update key."},
    };
    for (const auto& c : cases) {
        const QString path = folder.filePath(QStringLiteral("package.deb"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.contents);
        file.close();
        const auto refusal = downloadRefusal(path, c.length, c.signature, c.key);
        if (c.refusal)
            EXPECT_EQ(refusal.value_or(QString()).toStdString(), c.refusal) << c.name;
        else
            EXPECT_FALSE(refusal.has_value()) << c.name << ": " << refusal->toStdString();
    }
}

TEST(SignatureCheck, RefusesWhatIsNotARegularFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const KeyPair keys;
    EXPECT_EQ(downloadRefusal(folder.path(), 1, keys.sign("x"), keys.publicKey),
              QStringLiteral("The download is not a regular file."));
    EXPECT_EQ(downloadRefusal(folder.filePath("missing"), 1, keys.sign("x"), keys.publicKey),
              QStringLiteral("The download is not a regular file."));
    QFile target(folder.filePath("target"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("x");
    target.close();
    ASSERT_TRUE(QFile::link(folder.filePath("target"), folder.filePath("link")));
    EXPECT_EQ(downloadRefusal(folder.filePath("link"), 1, keys.sign("x"), keys.publicKey),
              QStringLiteral("The download is not a regular file."));
}

}  // namespace
}  // namespace vormelo

/*
 * Turns the XML bytes of an update feed into a list of releases, or into one sentence naming the
 * first thing wrong; a single bad release rejects the whole feed. parseFeed walks the top level
 * and hands each release element to readRelease, which passes the fields on to smaller readers
 * that share the same stream reader. Broken rules travel back as a Refusal, whereas XML errors
 * stay in the reader and are turned into a message by parseFeed alone. Signatures are only decoded
 * here, not verified.
 */
#include "app/update/FeedParser.h"

#include <QXmlStreamReader>

#include "app/update/FeedAddress.h"

namespace vormelo {

namespace {

using Refusal = std::optional<QString>;

// Falls back to "a release" when a field is refused before the version element has been read,
// since the children may come in any order.
QString versionName(const FeedRelease& release) {
    return release.version.text.isEmpty() ? QStringLiteral("a release")
                                          : QStringLiteral("version ") + release.version.text;
}

Refusal readVersion(const QString& text, ReleaseVersion& into) {
    // Checked before parsing, so the refusal below never quotes an overlong text.
    if (text.size() > longestVersionText) {
        return QStringLiteral("The feed has a version number longer than %1 characters.")
            .arg(longestVersionText);
    }
    const auto version = parseReleaseVersion(text);
    if (!version)
        return QStringLiteral("The feed has an invalid version number \"%1\".").arg(text);
    into = *version;
    return std::nullopt;
}

Refusal readDownload(const QXmlStreamAttributes& attributes, FeedRelease& release) {
    // Strict mode makes a malformed address invalid instead of repairing it, so addressRefusal
    // turns it down; a missing attribute gives an empty address and ends the same way.
    const QUrl address(attributes.value(QLatin1StringView("url")).toString(), QUrl::StrictMode);
    if (auto refusal = addressRefusal(
            address, QStringLiteral("The download address of ") + versionName(release)))
        return refusal;
    release.download = address;

    bool ok = false;
    const auto lengthText = attributes.value(QLatin1StringView("length"));
    // Text over 12 characters is not converted and leaves `ok` false, as a missing attribute does;
    // "0" converts but fails the range check.
    const qint64 length = lengthText.size() <= 12 ? lengthText.toLongLong(&ok) : 0;
    if (!ok || length <= 0 || length > longestRelease) {
        return QStringLiteral("The download length of %1 is missing or out of range.")
            .arg(versionName(release));
    }
    release.length = length;

    const auto decoded =
        QByteArray::fromBase64Encoding(attributes.value(QLatin1StringView("signature")).toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    // 64 bytes are 88 Base64 characters with padding. A missing attribute decodes without error to
    // zero bytes, so the size test is what refuses it.
    if (!decoded || decoded.decoded.size() != 64) {
        return QStringLiteral("The signature of %1 is not 64 bytes of Base64.")
            .arg(versionName(release));
    }
    release.signature = decoded.decoded;
    return std::nullopt;
}

Refusal readNotes(QXmlStreamReader& reader, FeedRelease& release) {
    // The attributes must be taken before readElementText, which moves the reader on to the
    // closing tag.
    const auto url = reader.attributes().value(QLatin1StringView("url")).toString();
    if (!url.isEmpty()) {
        const QUrl address(url, QUrl::StrictMode);
        if (auto refusal = addressRefusal(
                address, QStringLiteral("The release notes address of ") + versionName(release)))
            return refusal;
        release.notesAddress = address;
    }
    const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    // The limit counts the text as it stands in the feed, before surrounding white space is
    // trimmed.
    if (text.size() > longestNotes) {
        return QStringLiteral("The release notes of %1 are longer than %2 characters.")
            .arg(versionName(release))
            .arg(longestNotes);
    }
    release.notes = text.trimmed();
    return std::nullopt;
}

// Expects the reader on the release's start tag and leaves it on the matching end tag. Every
// branch has to consume its element to the end, because readNextStartElement returns false at the
// next end tag it meets. A repeated field replaces the earlier one.
Refusal readRelease(QXmlStreamReader& reader, FeedRelease& release) {
    bool hasVersion = false, hasPublished = false, hasDownload = false;
    while (reader.readNextStartElement()) {
        const auto name = reader.name();
        Refusal refusal;
        if (name == u"version") {
            refusal = readVersion(
                reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed(),
                release.version);
            hasVersion = true;
        } else if (name == u"published") {
            const auto text =
                reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
            release.published = QDateTime::fromString(text, Qt::ISODate);
            if (!release.published.isValid()) {
                refusal = QStringLiteral("The publication date of %1 is not a date.")
                              .arg(versionName(release));
            }
            hasPublished = true;
        } else if (name == u"download") {
            refusal = readDownload(reader.attributes(), release);
            // The data is all in the attributes, but without this step the closing download tag
            // would end the loop and the fields after it would be lost.
            reader.skipCurrentElement();
            hasDownload = true;
        } else if (name == u"minimumSystem") {
            const auto text =
                reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
            release.minimumSystem = parseReleaseVersion(text);
            if (!release.minimumSystem) {
                refusal = QStringLiteral("The minimum system of %1 is not a version number.")
                              .arg(versionName(release));
            }
        } else if (name == u"notes") {
            refusal = readNotes(reader, release);
        } else {
            // Unknown elements are passed over with their children and do not fail the feed.
            reader.skipCurrentElement();
        }
        // A document that breaks off is reported as such, not as the half field it left.
        if (reader.hasError())
            return std::nullopt;
        if (refusal)
            return refusal;
    }
    if (reader.hasError())
        return std::nullopt;  // reported by the caller
    // Only known once the whole element is read; the minimum system and the notes may be absent.
    if (!hasVersion || !hasPublished || !hasDownload) {
        return QStringLiteral("A release of the feed lacks its version, date or download.");
    }
    return std::nullopt;
}

}  // namespace

Result<std::vector<FeedRelease>, QString> parseFeed(const QByteArray& document) {
    if (document.size() > longestFeed)
        return Failure{QStringLiteral("The feed is larger than 1 MiB.")};
    QXmlStreamReader reader(document);
    std::vector<FeedRelease> releases;
    bool inRoot = false;
    // atEnd is also true after an XML error, so a broken document leaves the loop and is reported
    // below it.
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            // No document type: its entities would be expanded into the text we read.
            return Failure{
                QStringLiteral("The feed declares a document type; entities are not accepted.")};
        }
        if (token == QXmlStreamReader::EntityReference)
            return Failure{
                QStringLiteral("The feed refers to an entity; entities are not accepted.")};
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The first start tag must be the root; its children arrive in later rounds of the loop.
        if (!inRoot) {
            if (reader.name() != u"updates" ||
                reader.attributes().value(QLatin1StringView("version")) != u"1")
                return Failure{QStringLiteral("The document is not a version 1 update feed.")};
            inRoot = true;
            continue;
        }
        if (reader.name() != u"release") {
            reader.skipCurrentElement();
            continue;
        }
        // Tested before reading, so exactly mostReleases releases are accepted and the next one is
        // refused unread.
        if (releases.size() >= static_cast<std::size_t>(mostReleases))
            return Failure{
                QStringLiteral("The feed lists more than %1 releases.").arg(mostReleases)};
        FeedRelease release;
        if (auto refusal = readRelease(reader, release))
            return Failure{*refusal};
        // The release is only partly filled here, so it is dropped and the error reported after
        // the loop.
        if (reader.hasError())
            break;
        releases.push_back(std::move(release));
    }
    if (reader.hasError()) {
        return Failure{QStringLiteral("The feed is not well-formed XML (line %1: %2).")
                           .arg(reader.lineNumber())
                           .arg(reader.errorString())};
    }
    if (!inRoot)
        return Failure{QStringLiteral("The document is not a version 1 update feed.")};
    // Releases keep the order of the document; a root without any gives an empty list, which
    // counts as success.
    return releases;
}

}  // namespace vormelo

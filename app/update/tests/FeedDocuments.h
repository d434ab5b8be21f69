/*
 * Builds the XML of an update feed for tests. feedXml() wraps the entries, in the order given, in
 * one <updates> element and uses releaseXml() for each; an empty list gives a feed without
 * releases.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace vormelo::testing {

// One <release> of a test feed, written as given (nothing is escaped, so tests can write
// anything a server could send).
struct FeedEntry {
    QString version = QStringLiteral("0.2.0");
    QString published = QStringLiteral("2026-12-01T10:00:00Z");
    QString url = QStringLiteral("https://downloads.example.org/vormelo_0.2.0_amd64.deb");
    // Kept as text, like the other fields, so that a test can also write a length that is no
    // number.
    QString length = QStringLiteral("5008");
    QString signature = QString::fromLatin1(QByteArray(64, 's').toBase64());
    QString minimumSystem;  // empty: no element
    QString notesUrl;       // empty: no attribute
    QString notes = QStringLiteral("Faster switching.");
};

inline QByteArray releaseXml(const FeedEntry& entry) {
    // One arg() call fills all five places in a single pass, so a "%1" inside a field stays as the
    // test wrote it; chained calls would replace it.
    QString xml =
        QStringLiteral(
            "  <release>\n    <version>%1</version>\n"
            "    <published>%2</published>\n"
            "    <download url=\"%3\" length=\"%4\" signature=\"%5\"/>\n")
            .arg(entry.version, entry.published, entry.url, entry.length, entry.signature);
    if (!entry.minimumSystem.isEmpty())
        xml += QStringLiteral("    <minimumSystem>%1</minimumSystem>\n").arg(entry.minimumSystem);
    // The attribute carries its own leading space, so an empty address leaves a plain <notes> tag.
    const QString notesUrl =
        entry.notesUrl.isEmpty() ? QString() : QStringLiteral(" url=\"%1\"").arg(entry.notesUrl);
    xml += QStringLiteral("    <notes%1>%2</notes>\n  </release>\n").arg(notesUrl, entry.notes);
    return xml.toUtf8();
}

inline QByteArray feedXml(const std::vector<FeedEntry>& entries) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<updates version=\"1\">\n";
    for (const auto& entry : entries)
        xml += releaseXml(entry);
    return xml + "</updates>\n";
}

}  // namespace vormelo::testing

/*
 * Reads version texts into numbers and a pre-release label, and puts two such versions in order.
 * parseReleaseVersion() refuses any text that breaks the form, so compareVersions() can work on
 * its results without checking or failing. Numbers decide first; labels matter only when all
 * numbers are equal, and are then compared part by part.
 */
#include "app/update/VersionOrder.h"

#include <QStringList>
#include <algorithm>

namespace vormelo {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isAsciiAlnum(QChar c) {
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Nine digits reach at most 999999999, which fits in 32 bits, so the loop cannot overflow. Leading
// zeros are accepted: "042" gives 42.
std::optional<std::uint32_t> number(QStringView part) {
    if (part.isEmpty() || part.size() > 9)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const QChar c : part) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c.unicode() - u'0');
    }
    return value;
}

bool isPreReleaseLabel(QStringView label) {
    if (label.isEmpty())
        return false;
    // Splitting keeps empty parts, so "beta..2" and "beta." are refused here.
    for (const auto part : label.split(u'.')) {
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), isAsciiAlnum))
            return false;
    }
    return true;
}

std::strong_ordering comparePreReleaseParts(QStringView left, QStringView right) {
    // As numbers "2" comes before "10", where text order would put it after. A run of ten or more
    // digits does not count as a number and is compared as text.
    const auto leftNumber = left.size() <= 9 ? number(left) : std::nullopt;
    const auto rightNumber = right.size() <= 9 ? number(right) : std::nullopt;
    if (leftNumber && rightNumber)
        return *leftNumber <=> *rightNumber;
    if (leftNumber)
        return std::strong_ordering::less;
    if (rightNumber)
        return std::strong_ordering::greater;
    // Compares by character code, so upper case sorts first: "Beta" comes before "alpha".
    const int order = left.compare(right, Qt::CaseSensitive);
    return order < 0 ? std::strong_ordering::less
                     : (order > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

}  // namespace

std::optional<ReleaseVersion> parseReleaseVersion(QStringView text) {
    if (text.isEmpty() || text.size() > longestVersionText)
        return std::nullopt;
    ReleaseVersion version;
    version.text = text.toString();
    QStringView numbers = text;
    // The first dash divides the text: "1.4.0-beta.2" gives "1.4.0" and "beta.2". A second dash
    // ends up in the label, which allows none, and "1.4.0-" fails on its empty label.
    if (const auto dash = text.indexOf(u'-'); dash >= 0) {
        numbers = text.left(dash);
        const auto label = text.mid(dash + 1);
        if (!isPreReleaseLabel(label))
            return std::nullopt;
        version.preRelease = label.toString();
    }
    const auto parts = numbers.split(u'.');
    if (parts.size() > 8)
        return std::nullopt;
    for (const auto part : parts) {
        // An empty part, as in "1..2" or "1.2.", is no number and refuses the whole text.
        const auto value = number(part);
        if (!value)
            return std::nullopt;
        version.numbers.push_back(*value);
    }
    return version;
}

std::strong_ordering compareVersions(const ReleaseVersion& left, const ReleaseVersion& right) {
    const std::size_t count = std::max(left.numbers.size(), right.numbers.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t a = i < left.numbers.size() ? left.numbers[i] : 0;
        const std::uint32_t b = i < right.numbers.size() ? right.numbers[i] : 0;
        if (a != b)
            return a <=> b;
    }
    if (left.preRelease.isEmpty() || right.preRelease.isEmpty()) {
        // A final release comes after every pre-release of the same numbers.
        return left.preRelease.isEmpty() <=> right.preRelease.isEmpty();
    }
    const auto leftParts = QStringView(left.preRelease).split(u'.');
    const auto rightParts = QStringView(right.preRelease).split(u'.');
    const qsizetype shared = std::min(leftParts.size(), rightParts.size());
    for (qsizetype i = 0; i < shared; ++i) {
        if (const auto order = comparePreReleaseParts(leftParts[i], rightParts[i]); order != 0)
            return order;
    }
    // The shared parts are equal here, so the label with more parts is the later one: "beta" comes
    // before "beta.1".
    return leftParts.size() <=> rightParts.size();
}

}  // namespace vormelo

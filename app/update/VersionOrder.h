#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

namespace vormelo {

// A release's version number as the update feed writes it: one to eight dot-separated numbers
// (each at most nine digits), optionally followed by "-" and a pre-release label of letters,
// digits and dots ("1.4.0-beta.2"). Nothing else is a version.
struct ReleaseVersion {
    std::vector<std::uint32_t> numbers;
    QString preRelease;  // empty for a final release
    QString text;        // as written
};

inline constexpr qsizetype longestVersionText = 64;

// The version `text` spells; nothing when it is empty, longer than longestVersionText or not of
// the form above.
std::optional<ReleaseVersion> parseReleaseVersion(QStringView text);

// Orders versions by their numbers (missing numbers count as 0: "1.2" equals "1.2.0"); with equal
// numbers a pre-release comes before the final release, and two pre-release labels compare part
// by part, numeric parts as numbers and before words.
std::strong_ordering compareVersions(const ReleaseVersion& left, const ReleaseVersion& right);

}  // namespace vormelo

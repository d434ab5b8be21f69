/*
 * Builds the bytes in memory: a 12-byte header, then one record for each call that adds a setting.
 * Each such call writes the record's head through header(), appends its value, and ends in
 * count(), which rewrites the header's count field in place. The calls return the object itself,
 * so a test can chain them and finish with bytes(), which hands out a copy.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vormelo::testing {

// Writes an _XSETTINGS_SETTINGS value, as a settings manager would, in either byte order.
class XSettingsBytes {
public:
    explicit XSettingsBytes(bool bigEndian = false) : bigEndian_(bigEndian) {
        bytes_ = {std::uint8_t(bigEndian ? 1 : 0), 0, 0, 0};
        card32(7);  // serial
        card32(0);  // count, set by each record
    }
    XSettingsBytes& integer(const std::string& name, std::int32_t value) {
        header(0, name);
        card32(static_cast<std::uint32_t>(value));
        return count();
    }
    XSettingsBytes& string(const std::string& name, const std::string& value) {
        header(1, name);
        card32(static_cast<std::uint32_t>(value.size()));
        text(value);
        return count();
    }
    // The value is eight fixed bytes, the size of four 16-bit channels.
    XSettingsBytes& colour(const std::string& name) {
        header(2, name);
        for (int i = 0; i < 8; ++i)
            bytes_.push_back(0x7f);
        return count();
    }
    // Overrides the record count the header claims.
    XSettingsBytes& claimCount(std::uint32_t claimed) {
        // Offset 8 follows the byte-order word and the serial. Claim last: the next record added
        // writes the real number back.
        put32(8, claimed);
        return *this;
    }
    std::vector<std::uint8_t> bytes() const { return bytes_; }

private:
    void header(std::uint8_t type, const std::string& name) {
        bytes_.push_back(type);
        bytes_.push_back(0);
        const auto length = static_cast<std::uint16_t>(name.size());
        if (bigEndian_) {
            bytes_.push_back(std::uint8_t(length >> 8));
            bytes_.push_back(std::uint8_t(length & 0xff));
        } else {
            bytes_.push_back(std::uint8_t(length & 0xff));
            bytes_.push_back(std::uint8_t(length >> 8));
        }
        text(name);
        card32(3);  // last-change serial
    }
    void text(const std::string& value) {
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        // Padding is measured on the whole buffer, which works because each field group starts on
        // a multiple of 4. "Net/ThemeName" has 13 bytes, so three zeros follow.
        while (bytes_.size() % 4 != 0)
            bytes_.push_back(0);
    }
    void card32(std::uint32_t value) {
        bytes_.resize(bytes_.size() + 4);
        put32(bytes_.size() - 4, value);
    }
    void put32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian_ ? 24 - 8 * i : 8 * i;
            bytes_[at + std::size_t(i)] = std::uint8_t((value >> shift) & 0xff);
        }
    }
    XSettingsBytes& count() {
        ++records_;
        put32(8, records_);
        return *this;
    }

    bool bigEndian_;
    std::uint32_t records_ = 0;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace vormelo::testing

#include "notch/XSettings.h"

#include <string_view>

namespace vormelo {

namespace {

// Reads the property's bytes in the byte order its first byte names; every read is checked
// against the end, so a record that claims more than there is ends the search.
class Reader {
public:
    Reader(std::span<const std::uint8_t> data, bool bigEndian)
        : data_(data), bigEndian_(bigEndian) {}

    bool skip(std::size_t count) {
        if (count > data_.size() - offset_)
            return false;
        offset_ += count;
        return true;
    }
    std::optional<std::uint8_t> card8() {
        if (offset_ >= data_.size())
            return std::nullopt;
        return data_[offset_++];
    }
    std::optional<std::uint16_t> card16() { return number<std::uint16_t>(2); }
    std::optional<std::uint32_t> card32() { return number<std::uint32_t>(4); }
    std::optional<std::string_view> bytes(std::size_t count) {
        if (count > data_.size() - offset_)
            return std::nullopt;
        std::string_view text(reinterpret_cast<const char*>(data_.data() + offset_), count);
        offset_ += count;
        return text;
    }

private:
    template <typename T>
    std::optional<T> number(std::size_t size) {
        if (size > data_.size() - offset_)
            return std::nullopt;
        T value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t index = bigEndian_ ? i : size - 1 - i;
            value = static_cast<T>((value << 8) | data_[offset_ + index]);
        }
        offset_ += size;
        return value;
    }

    std::span<const std::uint8_t> data_;
    bool bigEndian_;
    std::size_t offset_ = 0;
};

// Names and strings are padded to a multiple of four bytes.
std::size_t padding(std::size_t length) {
    return (4 - length % 4) % 4;
}

enum SettingType : std::uint8_t { integer = 0, string = 1, colour = 2 };

}  // namespace

std::optional<std::int32_t> xsettingsInteger(std::span<const std::uint8_t> data,
                                             std::string_view name) {
    if (data.empty() || data[0] > 1)
        return std::nullopt;
    Reader reader(data, data[0] == 1);  // 0 LSBFirst, 1 MSBFirst
    if (!reader.skip(4) || !reader.card32())
        return std::nullopt;
    const auto count = reader.card32();
    if (!count)
        return std::nullopt;
    // The count is not trusted: the loop ends with the data, whatever it claims.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto type = reader.card8();
        if (!type || !reader.skip(1))
            return std::nullopt;
        const auto nameLength = reader.card16();
        if (!nameLength)
            return std::nullopt;
        const auto settingName = reader.bytes(*nameLength);
        if (!settingName || !reader.skip(padding(*nameLength)) || !reader.card32())
            return std::nullopt;
        switch (*type) {
            case integer: {
                const auto value = reader.card32();
                if (!value)
                    return std::nullopt;
                if (*settingName == name)
                    return static_cast<std::int32_t>(*value);
                break;
            }
            case string: {
                const auto length = reader.card32();
                if (!length || !reader.skip(*length) || !reader.skip(padding(*length)))
                    return std::nullopt;
                if (*settingName == name)
                    return std::nullopt;
                break;
            }
            case colour:
                if (!reader.skip(8))
                    return std::nullopt;
                if (*settingName == name)
                    return std::nullopt;
                break;
            default:
                // An unknown type has an unknown length: nothing after it can be read.
                return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace vormelo

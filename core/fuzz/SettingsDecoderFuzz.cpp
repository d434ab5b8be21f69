// Feeds arbitrary bytes to the settings decoder. Any input must give a state or an error value;
// a state that passes validation must write a file that reads back as the same state.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/StateCodec.h"
#include "core/StateStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vormelo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto decoded = decodeState(bytes);
    if (!decoded)
        return 0;
    auto valid = StateStore::validated(std::move(decoded).value());
    if (!valid)
        return 0;
    auto written = encodeState(valid.value());
    if (!written)
        __builtin_trap();
    auto reread = decodeState(written.value());
    if (!reread || !(reread.value() == valid.value()))
        __builtin_trap();
    return 0;
}

#pragma once

#include <xcb/res.h>

#include <cstdint>
#include <vector>

namespace vormelo::x11 {

// One X client and the process behind it, as the X-Resource extension tells.
struct ClientPid {
    std::uint32_t client = 0;  // the client's resource id base
    std::int32_t pid = 0;
};

// The local process identifiers in a QueryClientIds reply; values that cannot be a process
// identifier are left out.
std::vector<ClientPid> localClientPids(const xcb_res_query_client_ids_reply_t* reply);

}  // namespace vormelo::x11

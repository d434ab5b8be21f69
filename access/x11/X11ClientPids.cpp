/*
 * Walks the variable-length client id records of an X-Resource reply and keeps the ones that hold
 * a usable local process id.
 */
#include "access/x11/X11ClientPids.h"

#include <limits>

namespace vormelo::x11 {

std::vector<ClientPid> localClientPids(const xcb_res_query_client_ids_reply_t* reply) {
    std::vector<ClientPid> result;
    if (reply == nullptr)
        return result;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem > 0;
         xcb_res_client_id_value_next(&it)) {
        const auto& [clientId, length] = *it.data;
        (void)length;
        if ((clientId.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0 ||
            xcb_res_client_id_value_value_length(it.data) < 1) {
            continue;
        }
        const auto pid = *xcb_res_client_id_value_value(it.data);
        // The wire value is unsigned, so anything above 2147483647 is dropped before the cast
        // could make it negative; 0 goes too.
        if (pid >= 1 && pid <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
            result.push_back({clientId.client, static_cast<std::int32_t>(pid)});
    }
    return result;
}

}  // namespace vormelo::x11

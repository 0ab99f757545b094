// Within the platform layer: hands a stop asked for by the system (console event, service stop)
// to the function onStopRequest registered. Windows builds only.
#pragma once

namespace vakor::platform {

void deliverStopRequest();

}  // namespace vakor::platform

#pragma once
// The entry of the machine's service host program (zsvchost), which the service manager starts
// for each service it starts. Only that program calls it.
#include "platform/export.h"

namespace platform {

ZENTARI_PLATFORM_API int service_host_main(int argc, char** argv);

}  // namespace platform

#pragma once
// What the emulated machine needs from the operating system: where a machine lives when nothing
// names one, and whether new files can be made in a folder. Each operating system implements it.
#include <string>

namespace platform::os {

// The machine directory this system offers when ZENTARI_MACHINE names none.
std::string default_machine_directory();

// Makes (and removes) a new file in `directory`: true when that worked, else false with the
// system's reason in *reason. This holds for a privileged user, for whom permission bits alone
// say nothing, and for read-only mounts.
bool can_create_files_in(const std::string& directory, std::string* reason);

}  // namespace platform::os

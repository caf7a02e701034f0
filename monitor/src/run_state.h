#pragma once
// What the script engine shares across one monitor run: the state that lives from the run-level
// pass through every printer pass, and the outside services both passes talk to.
#include <string>

#include "data_file.h"
#include "debug_log.h"
#include "filter_hooks.h"
#include "port_access.h"

namespace platform {
class Clock;
}

namespace orvek {

struct RunState {
  std::string monitor_folder;  // the folder of the monitor's executable
  std::string script_path;     // the profile's script (the default script is tried when it fails)
  std::string computer_name;   // what "*PCNAME" writes unless the client settings name another PC
  DataFileSettings data_file;  // data and temporary file paths, ILLEGALDATA mode
  std::string null_mark;       // value of the items of failed queries ("*NULLMARK")
  int serial_number = 0;       // the next number "SERIALNUM" writes
  bool other_makers_allowed = false;  // "*SUPPORTOTHERVENDOR"
  std::string fix_page_count_models;  // "*FIXPAGECOUNT" model list
  std::string postproc_list_path;     // "*POSTPROCLIST"
};

struct EngineContext {
  PortAccess& port;
  FilterHooks& hooks;
  DebugLog& log;
  platform::Clock& clock;
};

}  // namespace orvek

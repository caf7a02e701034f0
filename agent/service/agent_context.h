#pragma once
// What the agent's handlers work with: the settings key, the agent log, this host's identity, a
// way to start the other programs, and the folder that holds the shared files. The installed
// agent makes its own folder current and uses "."; tests give each agent a folder of its own.
#include <string>

#include "agent/host_identity.h"
#include "agent/settings_registry.h"
#include "agent_log.h"
#include "platform/clock.h"

namespace ravlin {

// Starts a command line without waiting and without reporting a failure, as the agent starts the
// monitor and the scheduler.
class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  virtual void Start(const std::string& command_line) = 0;
};

// Starts programs for real; a bare program name is looked for in `folder` first.
class SystemProgramStarter : public ProgramStarter {
 public:
  SystemProgramStarter(std::string folder, platform::Clock& clock) : folder_(std::move(folder)), clock_(clock) {}
  void Start(const std::string& command_line) override;

 private:
  std::string folder_;
  platform::Clock& clock_;
};

struct AgentContext {
  SettingsRegistry& settings;
  AgentLog& log;
  const HostIdentity& identity;
  ProgramStarter& starter;
  platform::Clock& clock;
  std::string folder;  // "." for the installed agent

  std::string File(const char* name) const;
};

}  // namespace ravlin

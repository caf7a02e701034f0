#pragma once
// What the settings program's windows need to open one another: the storage, the machine seams,
// the message boxes and the SMTP server check. Owned by the program (or a test).
#include <memory>
#include <string>

#include "agent/settings_registry.h"
#include "common/mailer_ini.h"
#include "mail_server_check.h"
#include "machine_seams.h"
#include "prompter.h"

namespace zencfg::qt {

struct DialogEnvironment {
  ravlin::SettingsRegistry& settings;
  const zentari::CMailerIni& mailer;
  std::string rules_path;
  ServiceControl& services;
  NamedObjects& objects;
  ProgramStarter& starter;
  Prompter& prompter;
  // Shared with a check that may still run after its window has closed.
  std::shared_ptr<MailServerChecker> checker;
};

}  // namespace zencfg::qt

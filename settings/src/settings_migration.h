#pragma once
// Older installations kept the mail settings in the agent's registry key. At start the settings
// program moves them into the mailer settings file: a value the file already has wins, and every
// old value that was there is deleted from the registry, copied or not.
#include "agent/settings_registry.h"
#include "common/mailer_ini.h"

namespace zencfg {

void migrate_registry_mail_settings(const ravlin::SettingsRegistry& settings, const zentari::CMailerIni& mailer);

}  // namespace zencfg

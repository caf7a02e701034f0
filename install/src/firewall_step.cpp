// The firewall exceptions of the agent and the mailer.
#include "install_folders.h"
#include "install_names.h"
#include "install_steps.h"

namespace install {

void run_firewall_step(InstallerContext& context, bool ask) {
  Firewall* firewall = context.firewall;
  // Nothing happens when there is no firewall or when it is disabled.
  if (firewall == nullptr || !firewall->enabled()) return;
  // The dialog passes true and the silent install false; a declined question adds no exception.
  if (ask && !context.messages.ask(kAskFirewall, kCaptionQuestion, MessageIcon::Question)) return;
  // file_in picks the program that is actually on disk, e.g. "RavlinSvc" when no ".exe" file
  // exists, so the exception names that file.
  firewall->open_application(file_in(context.folders.install, kAgentProgram), kFirewallAgentName);
  firewall->open_application(file_in(context.folders.install, kMailerProgram), kFirewallMailerName);
}

void remove_firewall_exceptions(InstallerContext& context) {
  // Unlike adding, removal does not check whether the firewall is enabled.
  if (context.firewall == nullptr) return;
  context.firewall->close_application(file_in(context.folders.install, kAgentProgram));
  context.firewall->close_application(file_in(context.folders.install, kMailerProgram));
}

}  // namespace install

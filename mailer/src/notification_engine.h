#pragma once
// The notification engine: classifies each printer's status into an error group, merges the
// printers of the data with the known ones of the state file, and decides per printer, group and
// consumable whether an error mail or a resolved mail is due. All times are data times.
#include <string>
#include <vector>

#include "device_records.h"
#include "error_groups.h"
#include "mailer_context.h"
#include "mailer_settings.h"
#include "smtp_binding.h"

namespace dovrin {

inline constexpr int kTonerLowGroup = 3;
inline constexpr int kTonerReplaceGroup = 4;
inline constexpr int kDrumGroup = 5;
inline constexpr int kSleepStatus = 40000;
inline constexpr int kReadyStatus = 10001;
inline constexpr std::int64_t kSecondsPerHour = 3600;

// Where the engine's mails go (MailComposer in production).
class NotificationSender {
 public:
  virtual ~NotificationSender() = default;
  virtual int SendErrorMail(const std::string& group_name_id, const NotifiedDevice& device, bool with_suffix,
                            int suffix_index) = 0;
  virtual int SendResolvedMail(int group, const NotifiedDevice& device, bool with_suffix, int suffix_index) = 0;
};

void ClassifyDevices(std::vector<NotifiedDevice>& devices, const NotificationSettings& settings,
                     const ErrorGroupTable& groups, const Tracer& trace);
void MergeDevices(std::vector<NotifiedDevice>& known, std::vector<NotifiedDevice>& data, const Tracer& trace);
void ResolvedPass(std::vector<NotifiedDevice>& known, const NotificationSettings& settings, NotificationSender& sender);
void ResetCleared(std::vector<NotifiedDevice>& known);
void ErrorPass(std::vector<NotifiedDevice>& known, const NotificationSettings& settings, const ErrorGroupTable& groups,
               NotificationSender& sender);

// Steps of one run after reading: classify the data, merge it into the known printers, the
// resolved pass (when on), the reset and the error pass.
void ProcessNotifications(std::vector<NotifiedDevice>& known, std::vector<NotifiedDevice>& data,
                          const NotificationSettings& settings, const ErrorGroupTable& groups,
                          NotificationSender& sender, const Tracer& trace);

struct NotificationFiles {
  std::string data = ".\\notification.dat";
  std::string state = "zentarinotif.dat";
};

// The notification run: 1 when it went through, -1 when it stopped early (account check failed,
// data file unreadable); the state file is rewritten only by a run that went through.
int RunNotification(MailerContext& context, const NotificationSettings& settings, const SmtpAccount& account,
                    SmtpLibrary& smtp, NotificationSender& sender, const NotificationFiles& files = {});

}  // namespace dovrin

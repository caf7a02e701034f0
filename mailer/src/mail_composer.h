#pragma once
// Error and resolved mails: the subject from the settings and the text table, the body from the
// template and a block of printer and PC data, sent once per recipient.
#include <string>

#include "device_records.h"
#include "mailer_context.h"
#include "mailer_settings.h"
#include "smtp_binding.h"

namespace dovrin {

inline constexpr std::size_t kMaxSubjectBytes = 511;
inline constexpr std::size_t kMaxNameTextBytes = 511;

// Colour suffixes by index 0 to 3 (black, cyan, magenta, yellow).
const char* ColourSuffix(int index);

class MailComposer {
 public:
  MailComposer(MailerContext& context, const NotificationSettings& settings, const SmtpAccount& account,
               SmtpLibrary& smtp)
      : context_(context), settings_(settings), account_(account), smtp_(smtp) {}

  // 1 when the mail counts as sent (accepted for the last recipient, or nothing to send).
  int SendErrorMail(const std::string& group_name_id, const NotifiedDevice& device, bool with_suffix, int suffix_index);
  int SendResolvedMail(int group, const NotifiedDevice& device, bool with_suffix, int suffix_index);

  // The parts of a mail, for tests.
  struct Mail {
    bool send = false;
    std::string subject;
    std::string body;
  };
  Mail ComposeErrorMail(const std::string& group_name_id, const NotifiedDevice& device, bool with_suffix,
                        int suffix_index) const;
  Mail ComposeResolvedMail(int group, const NotifiedDevice& device, bool with_suffix, int suffix_index) const;

 private:
  Mail compose(int type, const std::string& input_id, const std::string& subject_prefix, const std::string& before,
               const std::string& separator, const std::string& after, const NotifiedDevice& device, bool with_suffix,
               int suffix_index) const;
  std::string data_block(const NotifiedDevice& device) const;
  int send(const Mail& mail, const char* trace_format);

  MailerContext& context_;
  const NotificationSettings& settings_;
  const SmtpAccount& account_;
  SmtpLibrary& smtp_;
};

}  // namespace dovrin

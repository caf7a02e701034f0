// Error and resolved mails (see mail_composer.h).
#include "mail_composer.h"

#include <cstdio>

#include "text_fields.h"

namespace dovrin {
namespace {

constexpr const char* kSuffixes[kColourCount] = {" (BK)", " (C)", " (M)", " (Y)"};

}  // namespace

// Any index outside 0 to 3 gives an empty suffix.
const char* ColourSuffix(int index) { return index >= 0 && index < kColourCount ? kSuffixes[index] : ""; }

MailComposer::Mail MailComposer::compose(int type, const std::string& input_id, const std::string& subject_prefix,
                                         const std::string& before, const std::string& separator,
                                         const std::string& after, const NotifiedDevice& device, bool with_suffix,
                                         int suffix_index) const {
  Mail mail;
  const RunTables& tables = context_.tables;
  const MailType* mail_type = tables.mail_template.Type(type);
  // Any of these cases gives a mail whose send flag stays false, which send() then treats as sent:
  // a missing type, a type without a subject or body block, a type with no body lines, or an input
  // id longer than 128 characters.
  if (mail_type == nullptr || !mail_type->has_subject || !mail_type->has_body || mail_type->body_lines.empty() ||
      input_id.size() > kMaxInputIdChars) {
    return mail;
  }
  mail.send = true;
  const int language = context_.language;
  const TextTable& texts = tables.texts;

  std::string name;
  // A failed lookup leaves the name empty, so the subject carries no group name and the body gets
  // no suffix.
  if (!texts.Lookup(input_id, language, name, kMaxNameTextBytes + 1)) name.clear();
  const std::string suffix = with_suffix ? ColourSuffix(suffix_index) : "";
  // The suffix already starts with a space, so with index 1 the subject shows the name, two spaces
  // and "(C)".
  const std::string name_in_subject = with_suffix ? name + " " + suffix : name;

  mail.subject = subject_prefix + " " + texts.T(before, language) + separator + name_in_subject + texts.T(after, language);
  // The cut happens before the serial is appended, so the serial is never cut by it.
  if (mail.subject.size() > kMaxSubjectBytes) mail.subject.resize(kMaxSubjectBytes);

  for (const std::string& line : mail_type->body_lines) {
    auto rendered = MailTemplate::RenderBodyLine(line, texts, language, input_id);
    // The first line that fails to render ends the body. Lines rendered before it are kept, and
    // the data block still follows.
    if (!rendered) break;
    // replace_first is given the name and the name plus suffix on each rendered line, so here only
    // the suffix's own leading space separates them.
    if (with_suffix && !name.empty()) replace_first(*rendered, name, name + suffix);
    mail.body += *rendered;
  }
  mail.body += data_block(device);

  if (settings_.serial_in_subject) mail.subject += " " + device.serial;
  return mail;
}

std::string MailComposer::data_block(const NotifiedDevice& device) const {
  const int language = context_.language;
  const TextTable& texts = context_.tables.texts;
  auto label = [&](const char* id) { return texts.T(id, language); };
  std::string out;
  // Each line is added only when its value is known. The IP address is asked for with true, the
  // error-mail choice of address.
  if (!device.header_name.empty()) out += label("MES000070026") + ": " + device.header_name + "\n";
  if (auto ip = context_.host.IpAddress(true)) out += label("MES000070031") + ": " + *ip + "\n";
  // The Location and Contact lines need both a reader and a non-empty value.
  if (context_.settings_value) {
    if (auto location = context_.settings_value("Location"); location && !location->empty()) {
      out += label("MES000070032") + ": " + *location + "\n";
    }
    if (auto contact = context_.settings_value("Contact"); contact && !contact->empty()) {
      out += label("MES000070033") + ": " + *contact + "\n";
    }
  }
  if (!device.port_name.empty()) out += label("NIC002040000") + ": " + device.port_name;
  // The port, model, serial and page count lines keep their line breaks even when the value is
  // empty, so the block's layout stays fixed.
  out += "\n\n";
  if (!device.model.empty()) out += label("MES000099013") + device.model;
  out += "\n";
  if (!device.serial.empty()) out += label("MES000099016") + device.serial;
  out += "\n";
  // The page count sits between two labels.
  if (!device.page_count.empty()) out += label("MES000099017") + device.page_count + label("MES000099018");
  out += "\n\n";
  return out;
}

int MailComposer::send(const Mail& mail, const char* trace_format) {
  // A mail that was not composed counts as sent without any SMTP call.
  if (!mail.send) return 1;
  int result = 1;
  for (const std::string& recipient : settings_.recipients) {
    const int status =
        smtp_.SendMailEx(mail.body, mail.subject, recipient, context_.language, account_, std::string(), kNotificationSizeHint);
    context_.trace(trace_format, status);
    // The result is overwritten for each recipient, so only the last recipient's status decides
    // it. With two recipients, a failure then a success returns 1; with no recipients the result
    // is 1.
    result = status == 0 ? 1 : 0;
    if (status != 0) std::fprintf(stderr, "dovrin: a notification to \"%s\" was not accepted (result %d)\n", recipient.c_str(), status);
  }
  return result;
}

MailComposer::Mail MailComposer::ComposeErrorMail(const std::string& group_name_id, const NotifiedDevice& device,
                                                  bool with_suffix, int suffix_index) const {
  // Error mails put a space and a translated text between the subject's opening text and the group
  // name.
  return compose(kErrorMailType, group_name_id, settings_.subject, "MES000099000", " " + context_.tables.texts.T("MES000099010", context_.language),
                 "MES000099011", device, with_suffix, suffix_index);
}

MailComposer::Mail MailComposer::ComposeResolvedMail(int group, const NotifiedDevice& device, bool with_suffix,
                                                     int suffix_index) const {
  // The group number becomes its name id through the error group table. The resolved subject has
  // no separator before the name.
  return compose(kResolvedMailType, context_.tables.error_groups.Name(group), settings_.resolved_subject,
                 "MES000099003", "", "MES000099005", device, with_suffix, suffix_index);
}

int MailComposer::SendErrorMail(const std::string& group_name_id, const NotifiedDevice& device, bool with_suffix,
                                int suffix_index) {
  return send(ComposeErrorMail(group_name_id, device, with_suffix, suffix_index), "%s SendMailCommon status = %d \n");
}

int MailComposer::SendResolvedMail(int group, const NotifiedDevice& device, bool with_suffix, int suffix_index) {
  return send(ComposeResolvedMail(group, device, with_suffix, suffix_index),
              "%s SendMailCommon_forntf status = %d \n");
}

}  // namespace dovrin

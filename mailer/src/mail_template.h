#pragma once
// The mail template file "mailsrc.dat": per mail type (1 error, 2 resolved) a subject block and
// the body lines, whose "<!--MRD_...-->" markers are replaced by texts when a mail is rendered.
// The file is read once per run.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text_table.h"

namespace dovrin {

inline constexpr const char* kMailTemplateFile = "mailsrc.dat";
inline constexpr int kErrorMailType = 1;
inline constexpr int kResolvedMailType = 2;
inline constexpr std::size_t kMaxTemplateLine = 4096;
// A rendered body line is built in 512 bytes (terminator included).
inline constexpr std::size_t kBodyLineBufferSize = 512;
inline constexpr std::size_t kMaxInputIdChars = 128;

struct MailType {
  bool has_subject = false;
  bool has_body = false;
  std::vector<std::string> body_lines;
};

class MailTemplate {
 public:
  static MailTemplate FromText(std::string_view text);
  static MailTemplate FromFile(const std::string& path);

  // nullptr when the file has no block for the type.
  const MailType* Type(int type) const;

  // The body line rendered for `language`, with `input_id` for "<!--MRD_INPUT_MES-->"; nullopt
  // when a marker is not closed or names a text the table lacks (the body ends there).
  static std::optional<std::string> RenderBodyLine(std::string_view line, const TextTable& texts, int language,
                                                   std::string_view input_id);

 private:
  std::map<int, MailType> types_;
};

}  // namespace dovrin

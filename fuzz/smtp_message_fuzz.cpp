// Fuzz target: the SMTP library's message builder. Subject, body and file name come from the
// input; the header block must keep exactly its own header lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "message_builder.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t third = size / 3;
  dudedo::MailContent mail{"from@x.test", "to@x.test", std::string(input.substr(0, third)),
                           std::string(input.substr(third, third)), std::string(input.substr(2 * third)), 1, "date",
                           "id"};
  const std::string message = dudedo::build_message(mail);
  const std::string headers = message.substr(0, message.find("\r\n\r\n") + 2);
  std::size_t start = 0, names = 0;
  while (start < headers.size()) {
    const auto end = headers.find("\r\n", start);
    zentari_fuzz::require(!(end == std::string::npos), "broken: end == std::string::npos");
    const std::string line = headers.substr(start, end - start);
    zentari_fuzz::require(!(line.find_first_of("\r\n") != std::string::npos || line.size() > dudedo::kMaxLineBytes), "broken: line.find_first_of(\"\\r\\n\") != std::string::npos || line.size() > dudedo::kMaxLineBytes");
    if (line.empty() || line[0] != ' ') ++names;
    start = end + 2;
  }
  // Date, From, To, Subject, Message-ID, MIME-Version, Content-Type, and for a text mail its
  // Content-Transfer-Encoding.
  zentari_fuzz::require(!(names != (mail.file_name.empty() ? 8u : 7u)), "broken: names != (mail.file_name.empty() ? 8u : 7u)");
  return 0;
}

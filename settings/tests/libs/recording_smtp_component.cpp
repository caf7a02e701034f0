// A stand-in for the SMTP component that records how the account check called it: each call
// appends one line to the file named by ZENCFG_TEST_SMTP_LOG, and CheckMailServerEx returns the
// number in ZENCFG_TEST_SMTP_RESULT (0 when unset).
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Opens the log in append mode for each line and closes it at once, so every call's line is on
// disk before the test reads the file. With the variable unset, nothing is written.
void record(const std::string& line) {
  const char* path = std::getenv("ZENCFG_TEST_SMTP_LOG");
  if (path == nullptr) return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

// Quotes string arguments and writes <null> for a null pointer, so the log tells a missing
// argument from an empty one.
std::string text(const char* value) { return value == nullptr ? "<null>" : "\"" + std::string(value) + "\""; }

}  // namespace

extern "C" {

// Exported with C linkage and default visibility so that the code under test can find these names
// when it loads this library.
__attribute__((visibility("default"))) int WinsockStart(void) {
  record("WinsockStart");
  return 0;
}

__attribute__((visibility("default"))) int WinsockClose(void) {
  record("WinsockClose");
  return 0;
}

__attribute__((visibility("default"))) int CheckMailServerEx(const char* server, int port, int timeout, int auth_type,
                                                             int ntlm, const char* domain, const char* user,
                                                             const char* password, const char* pop_server, int pop_port,
                                                             int pop_flags, int encryption, int verify, int reserved1,
                                                             int reserved2) {
  // All fifteen arguments go on one line in call order, separated by single spaces, so a test can
  // compare a whole call as one string.
  record("CheckMailServerEx " + text(server) + " " + std::to_string(port) + " " + std::to_string(timeout) + " " +
         std::to_string(auth_type) + " " + std::to_string(ntlm) + " " + text(domain) + " " + text(user) + " " +
         text(password) + " " + text(pop_server) + " " + std::to_string(pop_port) + " " + std::to_string(pop_flags) +
         " " + std::to_string(encryption) + " " + std::to_string(verify) + " " + std::to_string(reserved1) + " " +
         std::to_string(reserved2));
  // atoi gives 0 for text that is not a number, which is the same result as an unset variable.
  const char* result = std::getenv("ZENCFG_TEST_SMTP_RESULT");
  return result == nullptr ? 0 : std::atoi(result);
}
}

// A stand-in for the older narrow trace library: formats what it is given and appends one line
// to the file named by ZENTARI_TRACE_RECORD.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
FILE* record_file() {
  const char* path = std::getenv("ZENTARI_TRACE_RECORD");
  return path == nullptr ? nullptr : std::fopen(path, "a");
}
}  // namespace

extern "C" {
int DebugOpen(const char* tag) {
  if (FILE* file = record_file()) { std::fprintf(file, "old open %s|\n", tag); std::fclose(file); }
  return 1;
}
int DebugClose(const char* tag) {
  if (FILE* file = record_file()) { std::fprintf(file, "old close %s|\n", tag); std::fclose(file); }
  return 1;
}
int TraceWrite(const char* tag, unsigned level, const char* format, va_list args) {
  if (FILE* file = record_file()) {
    std::fprintf(file, "old trace %s %x ", tag, level);
    std::vfprintf(file, format, args);
    std::fprintf(file, "|\n");
    std::fclose(file);
  }
  return 1;
}
int DumpWrite(const char*, unsigned, const void*, unsigned) { return 1; }
}

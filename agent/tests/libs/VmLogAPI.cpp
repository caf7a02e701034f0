// A stand-in for the newer trace library: every call appends one line to the file named by
// ZENTARI_TRACE_RECORD, so tests can see what the trace channel handed over.
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {
void record(const char* what, const char* tag, unsigned level, const char* text) {
  const char* path = std::getenv("ZENTARI_TRACE_RECORD");
  if (path == nullptr) return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "new %s %s %x %s|\n", what, tag ? tag : "", level, text ? text : "");
    std::fclose(file);
  }
}
}  // namespace

extern "C" {
int OpenA(const char* tag) { record("open", tag, 0, nullptr); return std::getenv("ZENTARI_TRACE_REFUSE") ? 0 : 1; }
int CloseA(const char* tag) { record("close", tag, 0, nullptr); return 1; }
int TraceWriteA(const char* tag, unsigned level, const char* text) { record("trace", tag, level, text); return 1; }
int DumpWriteA(const char* tag, unsigned level, const void*, unsigned) { record("dump", tag, level, nullptr); return 1; }
int OpenW(const wchar_t*) { return 1; }
int CloseW(const wchar_t*) { return 1; }
int TraceWriteW(const wchar_t*, unsigned, const wchar_t*) { return 1; }
int DumpWriteW(const wchar_t*, unsigned, const void*, unsigned) { return 1; }
}

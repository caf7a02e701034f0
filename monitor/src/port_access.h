#pragma once
// The port access layer as the script engine sees it: every byte to a printer goes out as a RAW
// spooler job, every reply comes back through the port library. PortAccessLayer (port_access_layer.h)
// is the real one; tests of the engine put a fake in its place.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "port_record.h"
#include "reply_source.h"

namespace orvek {

// A command line for the printer is built in 260 bytes: at most 259 characters with its line feed.
inline constexpr std::size_t kCommandBufferSize = 260;

class PortAccess {
 public:
  virtual ~PortAccess() = default;

  // One RAW spooler job with these bytes. Refused unless the record's port flags are exactly
  // AVAILABLE. True when the job ended within its follow-up; *written gets the bytes written.
  virtual bool send(PortRecord& record, const char* data, std::size_t size, std::uint32_t* written) = 0;
  bool send_all(PortRecord& record, const std::string& bytes) {
    std::uint32_t written = 0;
    return send(record, bytes.data(), bytes.size(), &written) && written == bytes.size();
  }

  // The printer pass's own handle: opened at its start into record.port_handle, closed at its end.
  virtual void open_pass_handle(PortRecord& record) = 0;
  virtual void close_pass_handle(PortRecord& record) = 0;
  // Releases the port held through the record's handle (used before a "*READYDELAY" wait).
  virtual void release_port(PortRecord& record) = 0;

  // One question to the printer: take (or open) the record's handle, acquire the port, send
  // `command` followed by a line feed (cut to fit kCommandBufferSize), let `reader` read the reply,
  // release the port. Returns the reader's result, or 0 when the question could not be asked.
  virtual std::int32_t exchange(PortRecord& record, const std::string& command,
                                const std::function<std::int32_t(ReplySource&)>& reader) = 0;
};

}  // namespace orvek

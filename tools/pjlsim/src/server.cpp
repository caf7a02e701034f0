/*
 * Turns the options into running printers. load builds a Device per profile, listen binds a
 * listener per printer in the same order, and the ready file is written once all listen; then one
 * thread per printer accepts connections. Each connection runs serve_connection on its own worker
 * thread, or inline with --once. Finished workers are joined as the accept loop polls, and the
 * rest when it stops; one FileLog is shared by all threads, and a printer's Device by all its
 * connections.
 */
#include "server.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "connection.h"
#include "platform/fs.h"
#include "platform/net.h"
#include "profile.h"

namespace pjlsim {
namespace {

class TcpConnection : public Connection {
 public:
  explicit TcpConnection(platform::net::TcpStream stream) : stream_(std::move(stream)) {}
  long read(char* buffer, std::size_t size, int wait_ms) override { return stream_.read_some(buffer, size, wait_ms); }
  bool write(const std::string& bytes) override { return stream_.write_all(bytes); }

 private:
  platform::net::TcpStream stream_;
};

class FileLog : public EventLog {
 public:
  explicit FileLog(std::string path) : path_(std::move(path)) {}
  // Connection threads of every printer write here at once, and the lock serialises their appends.
  void write(std::string_view line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    platform::fs::append_file(path_, std::string(line) + "\n");
  }

 private:
  std::mutex mutex_;
  std::string path_;
};

struct Printer {
  std::string name;
  std::unique_ptr<Device> device;
  platform::net::TcpListener listener;
};

// A connection served on a thread of its own.
struct Worker {
  std::thread thread;
  // Set by the worker thread when its connection ends, so reap can join just the finished threads
  // without blocking; the lambda holds its own shared_ptr copy.
  std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
};

class Simulator {
 public:
  Simulator(const Options& options, platform::Clock& clock, const std::function<bool()>& stop_requested)
      : options_(options), clock_(clock), stop_requested_(stop_requested) {
    if (!options.log_file.empty()) log_ = std::make_unique<FileLog>(options.log_file);
  }

  // Order matters: the ready file is removed first, written only after every listener is bound,
  // and removed again once every accept loop has returned. A bad profile or duplicate name gives
  // 2; a listen or ready-file failure gives 1.
  int run(std::ostream& errors) {
    // A ready file left by an earlier run must not announce ports nobody listens on.
    if (!options_.ready_file.empty()) platform::fs::remove_file(options_.ready_file);
    if (!load(errors)) return 2;
    if (!listen(errors)) return 1;
    if (!write_ready_file(errors)) return 1;
    for (const auto& printer : printers_) {
      errors << "pjlsim: " << printer.name << " listening on " << options_.host << ":" << printer.listener.port()
             << "\n";
    }
    errors.flush();
    std::vector<std::thread> listeners;
    // The lambdas keep &printer, which stays valid because printers_ is not resized from here on.
    for (auto& printer : printers_) listeners.emplace_back([this, &printer] { serve(printer); });
    for (auto& thread : listeners) thread.join();
    if (!options_.ready_file.empty()) platform::fs::remove_file(options_.ready_file);
    return 0;
  }

 private:
  bool load(std::ostream& errors) {
    std::set<std::string> names;
    for (const auto& option : options_.printers) {
      std::string error;
      auto profile = load_profile(option.profile_path, &error);
      if (!profile) {
        errors << "pjlsim: " << error << "\n";
        return false;
      }
      if (!option.name.empty()) profile->name = option.name;
      if (!names.insert(profile->name).second) {
        errors << "pjlsim: two printers are named " << profile->name << "; name them with --printer NAME=FILE:PORT\n";
        return false;
      }
      Printer printer;
      printer.name = profile->name;
      printer.device = std::make_unique<Device>(std::move(*profile));
      printers_.push_back(std::move(printer));
    }
    return true;
  }

  bool listen(std::ostream& errors) {
    // printers_[i] matches options_.printers[i] because load pushed them in the same order and
    // returned on the first failure.
    for (std::size_t i = 0; i < printers_.size(); ++i) {
      auto listener = platform::net::TcpListener::listen(options_.host, options_.printers[i].port);
      if (!listener) {
        errors << "pjlsim: " << printers_[i].name << ": cannot listen on " << options_.host << ":"
               << options_.printers[i].port << ": " << listener.status().message() << "\n";
        return false;
      }
      printers_[i].listener = std::move(*listener);
    }
    return true;
  }

  bool write_ready_file(std::ostream& errors) {
    if (options_.ready_file.empty()) return true;
    std::string text;
    for (const auto& printer : printers_) text += printer.name + " " + std::to_string(printer.listener.port()) + "\n";
    if (!platform::fs::write_file_atomic(options_.ready_file, text)) {
      errors << "pjlsim: cannot write the ready file " << options_.ready_file << "\n";
      return false;
    }
    return true;
  }

  // accept waits at most kPollIntervalMs, so stop_requested_ is seen between waits and finished
  // workers are reaped even when nobody connects. context lives on this thread's stack and workers
  // hold it by reference, so every worker is joined before serve returns.
  void serve(Printer& printer) {
    ConnectionContext context{*printer.device, clock_, stop_requested_, log_.get(), printer.name};
    std::list<Worker> workers;
    while (!stop_requested_()) {
      auto stream = printer.listener.accept(kPollIntervalMs);
      reap(workers, false);
      if (!stream) continue;
      if (log_) log_->write(printer.name + " -- connection opened");
      // With --once, the first connection is served on this thread and the loop ends.
      if (options_.once) {
        serve_one(std::move(*stream), context);
        break;
      }
      Worker& worker = workers.emplace_back();
      worker.thread = std::thread([this, &context, finished = worker.finished, s = std::move(*stream)]() mutable {
        serve_one(std::move(s), context);
        finished->store(true);
      });
    }
    // The listener closes before the remaining workers are joined, so no new client is accepted
    // while they finish.
    printer.listener.close();
    reap(workers, true);
  }

  void serve_one(platform::net::TcpStream stream, const ConnectionContext& context) {
    TcpConnection connection(std::move(stream));
    const ConnectionEnd end = serve_connection(connection, context);
    if (log_) {
      const char* why = end == ConnectionEnd::PeerClosed    ? "closed by the client"
                        : end == ConnectionEnd::Dropped     ? "dropped by the device"
                        : end == ConnectionEnd::WriteFailed ? "write failed"
                                                            : "stopped";
      log_->write(context.label + " -- connection " + why);
    }
  }

  static void reap(std::list<Worker>& workers, bool all) {
    for (auto it = workers.begin(); it != workers.end();) {
      if (all || it->finished->load()) {
        it->thread.join();
        it = workers.erase(it);
      } else {
        ++it;
      }
    }
  }

  const Options& options_;
  platform::Clock& clock_;
  const std::function<bool()>& stop_requested_;
  std::unique_ptr<FileLog> log_;
  std::vector<Printer> printers_;
};

}  // namespace

int run_simulator(const Options& options, platform::Clock& clock, const std::function<bool()>& stop_requested,
                  std::ostream& errors) {
  return Simulator(options, clock, stop_requested).run(errors);
}

}  // namespace pjlsim

/*
 * Exercises the spooler of an emulated machine. Ports and printers live in a spooler.ini in the
 * machine's spool directory, jobs live as files under jobs/<printer>, and RAW documents are
 * delivered to a device. The fixture gives each test a temporary machine folder, a spooler opened
 * on it and a FakePjlDevice reachable by URI. A printer handle runs start_document, write and
 * end_document in that order. What becomes of the job then depends on the printer's Jobs value and
 * status. Several spooler objects, in this process or in forked ones, share the same files.
 */
#include "platform/spooler.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "platform/device_channel.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "support/fake_pjl_device.h"

namespace {

using platform::JobInfo;
using platform::Machine;
using platform::PortInfo;
using platform::PrinterInfo;
using platform::Spooler;
using platform::fs::TempDirectory;
using zentari_test::FakePjlDevice;
namespace job_status = platform::job_status;
namespace printer_status = platform::printer_status;

// The printer, or null when the spooler refuses to open it.
std::unique_ptr<Spooler::Printer> open_printer(Spooler& spooler, const std::string& name) {
  // On success the result holds a unique_ptr that is moved out to the caller; any failure is
  // reduced to nullptr and its status is dropped.
  auto printer = spooler.open_printer(name);
  return printer ? std::move(*printer) : nullptr;
}

// A failed open is recorded as a test failure with the spooler's message, but the function still
// returns nullptr so that constructors can call it.
std::unique_ptr<Spooler> spooler_of(const Machine& machine) {
  auto spooler = machine.open_spooler();
  EXPECT_TRUE(spooler) << spooler.status().message();
  return spooler ? std::move(*spooler) : nullptr;
}

class SpoolerTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order: folder_, machine_, spooler_, then device_. The
  // spooler is therefore opened on an existing temporary folder, and device_ is destroyed first.
  SpoolerTest() : machine_(folder_.path()), spooler_(spooler_of(machine_)) {}

  // A printer "Office Laser" on port "LPT1:" whose device is the fake device.
  std::unique_ptr<Spooler::Printer> office_printer(const std::string& jobs = "deliver") {
    // Port, printer and Jobs value are set through the spooler before the handle is opened.
    // Failures are EXPECTs, so a null handle goes back for the caller's ASSERT.
    EXPECT_TRUE(spooler_->add_port("LPT1:", device_.uri()));
    EXPECT_TRUE(spooler_->add_printer("Office Laser", "LPT1:"));
    EXPECT_TRUE(spooler_->set_printer_value("Office Laser", "Jobs", jobs));
    return open_printer(*spooler_, "Office Laser");
  }

  // Prints one RAW document; returns its job id (0 when any step failed).
  static std::uint32_t print(Spooler::Printer& printer, const std::string& bytes) {
    // Any failing step, including a write that accepts fewer bytes than given (as with a
    // WriteLimit), yields 0, which callers check against.
    auto id = printer.start_document("", "RAW");
    if (!id) return 0;
    auto written = printer.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (!written || *written != bytes.size() || !printer.end_document()) return 0;
    return *id;
  }

  // spooler.ini, next-job-id and the jobs folders all sit in this directory.
  std::string spool_file(const std::string& name) { return platform::fs::join(machine_.spool_directory(), name); }

  TempDirectory folder_{"h4-spooler"};
  Machine machine_;
  std::unique_ptr<Spooler> spooler_;
  // Its uri() is the device that printers made by office_printer are connected to.
  FakePjlDevice device_;
};

TEST_F(SpoolerTest, PortsAndPrintersAreFoundWithoutRegardToCase) {
  ASSERT_TRUE(spooler_->add_port("LPT1:", "socket://127.0.0.1:9100"));
  ASSERT_TRUE(spooler_->add_port("USB001", "usb:/dev/usb/lp0"));
  // The port is given as "lpt1:" and still matches the port added as "LPT1:".
  ASSERT_TRUE(spooler_->add_printer("Office Laser", "lpt1:", printer_status::kPaused));
  EXPECT_FALSE(spooler_->add_printer("OFFICE LASER", "USB001")) << "same name in another case";
  EXPECT_FALSE(spooler_->add_printer("Nowhere", "LPT9:")) << "port does not exist";

  auto port = spooler_->port("usb001");
  ASSERT_TRUE(port);
  EXPECT_EQ(port->name, "USB001");
  EXPECT_EQ(port->device, "usb:/dev/usb/lp0");

  auto printer = open_printer(*spooler_, "office laser");
  ASSERT_TRUE(printer);
  auto info = printer->info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name, "Office Laser");
  EXPECT_EQ(info->port, "LPT1:") << "the port's own spelling is stored";
  EXPECT_EQ(info->status, printer_status::kPaused);

  // Value keys are matched without case too ("status"), and Status takes a hex string: "0x80"
  // reads back as printer_status::kOffline.
  ASSERT_TRUE(spooler_->set_printer_value("OFFICE laser", "status", "0x80"));
  EXPECT_EQ(printer->info()->status, printer_status::kOffline);

  // A port given again gets its new device.
  ASSERT_TRUE(spooler_->add_port("lpt1:", "socket://127.0.0.1:9101"));
  auto ports = spooler_->enum_ports();
  ASSERT_TRUE(ports);
  // Still two ports: giving lpt1: again replaced the entry rather than adding a third.
  ASSERT_EQ(ports->size(), 2u);
  EXPECT_EQ(ports->back().name, "lpt1:") << "a port given again moves to the end, as it was given";
  EXPECT_EQ(spooler_->port("LPT1:")->device, "socket://127.0.0.1:9101");

  EXPECT_TRUE(spooler_->delete_printer("OFFICE LASER"));
  EXPECT_FALSE(open_printer(*spooler_, "Office Laser"));
  EXPECT_FALSE(printer->info()) << "an open printer that was deleted reports nothing";
  EXPECT_TRUE(spooler_->delete_port("usb001"));
  // Deleting a port that is already gone fails.
  EXPECT_FALSE(spooler_->delete_port("usb001"));
  EXPECT_FALSE(spooler_->port("USB001"));
}

TEST_F(SpoolerTest, AdministrationRefusesWhatWouldBreakTheFiles) {
  ASSERT_TRUE(spooler_->add_port("LPT1:", "socket://127.0.0.1:9100"));
  ASSERT_TRUE(spooler_->add_printer("P", "LPT1:"));
  // These names are refused for ports and printers alike: empty, holding '=', '[' or ']' or a line
  // break, starting with a blank, or 260 characters long. The next line accepts 259 characters, so
  // the length limit lies between the two.
  const std::string bad_names[] = {"", "a=b", "x]y", "[x", "line\nbreak", " padded", std::string(260, 'n')};
  for (const std::string& name : bad_names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(spooler_->add_port(name, "socket://127.0.0.1:9100"));
    EXPECT_FALSE(spooler_->add_printer(name, "LPT1:"));
  }
  EXPECT_TRUE(spooler_->add_printer(std::string(259, 'n'), "LPT1:"));
  // A device holding a line break would start a new section in spooler.ini, so it is refused.
  EXPECT_FALSE(spooler_->add_port("LPT2:", "socket://x\n[Printer Evil]"));

  struct Case {
    const char* key;
    const char* value;
    bool accepted;
  };
  // Jobs takes a known keyword, while Status and WriteLimit take non-negative numbers. An unknown
  // key is refused, and so is a value holding a line break. Port accepts LPT2:, which was never
  // added, so only the form of the name is checked here.
  const Case values[] = {
      {"Jobs", "HOLD", true},     {"Jobs", "shred", false},   {"Status", "12", true},
      {"Status", "busy", false},  {"WriteLimit", "10", true}, {"WriteLimit", "-3", false},
      {"Port", "LPT2:", true},    {"Port", "a=b", false},     {"Colour", "red", false},
      {"Status", "1\n[Ports]", false},
  };
  for (const Case& c : values) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    EXPECT_EQ(spooler_->set_printer_value("P", c.key, c.value).ok(), c.accepted);
  }
  EXPECT_FALSE(spooler_->set_printer_value("Missing", "Status", "0"));

  auto printers = spooler_->enum_printers();
  ASSERT_TRUE(printers);
  // P and the 259-character printer; none of the refused names was stored.
  EXPECT_EQ(printers->size(), 2u);
}

TEST_F(SpoolerTest, DeliveredJobReachesTheDeviceOnTheSharedConnection) {
  auto printer = office_printer();
  ASSERT_TRUE(printer);
  // The port library's side holds the port's channel before the job is printed.
  auto opened = platform::open_device_channel("lpt1:", device_.uri());
  ASSERT_TRUE(opened) << opened.status().message();
  std::shared_ptr<platform::DeviceChannel> channel = *opened;

  auto started = printer->start_document("status query", "RAW");
  ASSERT_TRUE(started);
  const std::uint32_t id = *started;
  // Between start_document and end_document the job shows kSpooling.
  EXPECT_EQ(printer->job(id)->status, job_status::kSpooling);
  const std::string query = "@PJL INFO STATUS\r\n";
  // The device is told how to answer a STATUS query; the reply is read below through channel, not
  // through the printer.
  device_.answer("STATUS", "CODE=10001");
  ASSERT_TRUE(printer->write(query.data(), static_cast<std::uint32_t>(query.size())));
  ASSERT_TRUE(printer->end_document());

  ASSERT_TRUE(device_.wait_for(query));
  // One connection: the job went over the channel already open for the port rather than a second
  // connection.
  EXPECT_EQ(device_.connection_count(), 1u);
  std::string reply;
  char buffer[256];
  // Reads until a form feed arrives, or until a read fails or returns nothing, with 5000 as each
  // read's timeout.
  while (reply.find('\f') == std::string::npos) {
    const auto got = channel->read(buffer, sizeof(buffer), 5000);
    if (!got || *got == 0) break;
    reply.append(buffer, *got);
  }
  EXPECT_EQ(reply, "@PJL INFO STATUS\r\nCODE=10001\r\n\f");

  // The job shows printing once, then it is done.
  auto job = printer->job(id);
  ASSERT_TRUE(job);
  // The job keeps its document name and data type while it shows kPrinting.
  EXPECT_EQ(job->status, job_status::kPrinting);
  EXPECT_EQ(job->document, "status query");
  EXPECT_EQ(job->data_type, "RAW");
  EXPECT_FALSE(printer->job(id));
}

TEST_F(SpoolerTest, WhatBecomesOfAJobWhenItsDocumentEnds) {
  struct Case {
    const char* jobs;
    std::uint32_t printer_status;
    bool delivered;
    std::optional<std::uint32_t> status_after;  // nullopt: no longer in the queue
  };
  // Nothing reaches the device and the job stays queued with status 0 in three cases: Jobs=hold,
  // or a paused or offline printer under deliver or keep. Otherwise keep leaves the job printed
  // and complete, vanish removes it at once, and deliver shows it printing.
  const Case cases[] = {
      {"hold", 0, false, 0u},
      {"deliver", printer_status::kPaused, false, 0u},
      {"keep", printer_status::kOffline | printer_status::kPaperOut, false, 0u},
      {"vanish", 0, true, std::nullopt},
      {"keep", 0, true, job_status::kPrinted | job_status::kComplete},
      {"deliver", printer_status::kPaperOut, true, job_status::kPrinting},  // only PAUSED / OFFLINE hold
  };
  // Each round uses its own device, port PORTn and printer "Printer n", so jobs from one case
  // never reach another's device.
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.jobs) + " status " + std::to_string(c.printer_status));
    FakePjlDevice device;
    const std::string port = "PORT" + std::to_string(round);
    const std::string name = "Printer " + std::to_string(round++);
    ASSERT_TRUE(spooler_->add_port(port, device.uri()));
    ASSERT_TRUE(spooler_->add_printer(name, port, c.printer_status));
    ASSERT_TRUE(spooler_->set_printer_value(name, "Jobs", c.jobs));
    auto printer = open_printer(*spooler_, name);
    ASSERT_TRUE(printer);
    const std::string marker = "@PJL ECHO " + name + "\r\n";
    std::uint32_t id = print(*printer, marker);
    ASSERT_NE(id, 0u);

    auto job = printer->job(id);
    // job() succeeds exactly when the case expects the job still in the queue.
    EXPECT_EQ(job.ok(), c.status_after.has_value());
    if (job && c.status_after) {
      EXPECT_EQ(job->status, *c.status_after);
    }
    if (c.delivered) {
      EXPECT_TRUE(device.wait_for(marker));
    } else {
      // A held job sends no bytes to the device, is the only entry in the queue, and is counted in
      // the printer's job_count.
      EXPECT_EQ(device.received_everywhere(), "");
      auto jobs = printer->enum_jobs(0, 32);
      ASSERT_TRUE(jobs);
      ASSERT_EQ(jobs->size(), 1u);
      EXPECT_EQ((*jobs)[0].id, id);
      EXPECT_EQ(printer->info()->job_count, 1u);
    }
  }
}

TEST_F(SpoolerTest, WriteLimitAcceptsPartOfEachWrite) {
  auto printer = office_printer();
  ASSERT_TRUE(printer);
  ASSERT_TRUE(spooler_->set_printer_value("Office Laser", "WriteLimit", "10"));
  const std::string bytes = "@PJL INFO PAGECOUNT\r\n\x1b%-";  // 24 bytes
  ASSERT_EQ(bytes.size(), 24u);
  // The data type "raw" in lower case is accepted.
  ASSERT_TRUE(printer->start_document("", "raw"));
  std::size_t sent = 0;
  std::vector<std::uint32_t> accepted;
  // Each write accepts at most 10 bytes, so the 24 bytes go as 10, 10 and 4. The loop resends the
  // rest each time a write takes less than it was given.
  while (sent < bytes.size()) {
    auto written = printer->write(bytes.data() + sent, static_cast<std::uint32_t>(bytes.size() - sent));
    ASSERT_TRUE(written);
    ASSERT_GT(*written, 0u);
    accepted.push_back(*written);
    sent += *written;
  }
  EXPECT_EQ(accepted, (std::vector<std::uint32_t>{10, 10, 4}));
  ASSERT_TRUE(printer->end_document());
  ASSERT_TRUE(device_.wait_for(bytes));
  // The first connection's data is all 24 bytes, joined in order.
  EXPECT_EQ(device_.received(0), bytes);
}

TEST_F(SpoolerTest, DocumentsOutOfOrderOrNotRawAreRefused) {
  auto printer = office_printer();
  ASSERT_TRUE(printer);
  // Writing or ending before any document is refused, and so is any data type other than RAW.
  EXPECT_FALSE(printer->write("x", 1));
  EXPECT_FALSE(printer->end_document());
  EXPECT_FALSE(printer->start_document("", "EMF"));
  EXPECT_FALSE(printer->start_document("", "TEXT"));

  auto started = printer->start_document("", "RAW");
  ASSERT_TRUE(started);
  const std::uint32_t id = *started;
  EXPECT_FALSE(printer->start_document("", "RAW")) << "one document at a time";
  // The job is deleted from outside while it is being written.
  auto other = spooler_of(machine_);
  ASSERT_TRUE(other->delete_job("office laser", id));
  auto refused = printer->write("x", 1);
  ASSERT_FALSE(refused);
  // The open handle's next write then fails with NotFound, and the job is neither finished nor
  // delivered.
  EXPECT_EQ(refused.status().code(), platform::Status::Code::NotFound);
  EXPECT_FALSE(printer->end_document());
  EXPECT_FALSE(printer->job(id));
  EXPECT_EQ(device_.received_everywhere(), "");
}

TEST_F(SpoolerTest, UnreachableDeviceLeavesTheJobInError) {
  std::uint16_t free_port;
  {
    // Port 0 gets a free port; the listener closes at the end of the block, so nothing listens
    // there afterwards.
    auto listener = platform::net::TcpListener::listen("127.0.0.1", 0);
    ASSERT_TRUE(listener);
    free_port = listener->port();
  }
  ASSERT_TRUE(spooler_->add_port("LPT1:", "socket://127.0.0.1:" + std::to_string(free_port)));
  ASSERT_TRUE(spooler_->add_port("COM1:", "serial:/dev/ttyS0"));
  ASSERT_TRUE(spooler_->add_port("LPT2:", device_.uri()));
  ASSERT_TRUE(spooler_->add_printer("Gone", "LPT1:"));
  ASSERT_TRUE(spooler_->add_printer("Odd", "COM1:"));
  ASSERT_TRUE(spooler_->add_printer("Orphan", "LPT2:"));
  ASSERT_TRUE(spooler_->delete_port("LPT2:"));  // the printer's port is gone
  // Three printers whose delivery cannot happen: nobody listening, a serial device, and a port
  // deleted after the printer was added. Each job still gets an id.
  for (const char* name : {"Gone", "Odd", "Orphan"}) {
    SCOPED_TRACE(name);
    auto printer = open_printer(*spooler_, name);
    ASSERT_TRUE(printer);
    std::uint32_t id = print(*printer, "@PJL\r\n");
    ASSERT_NE(id, 0u);
    // Read twice: a job in error stays in the queue, whereas a printed job under deliver is gone
    // on the second read.
    for (int reading = 0; reading < 2; ++reading) {
      auto job = printer->job(id);
      ASSERT_TRUE(job);
      EXPECT_EQ(job->status, job_status::kError);
    }
  }
}

TEST_F(SpoolerTest, JobStatesAreSetFromOutside) {
  // Jobs=hold keeps the printed job queued, so both jobs can be listed.
  auto printer = office_printer("hold");
  ASSERT_TRUE(printer);
  auto administrator = spooler_of(machine_);
  // Queued from a second spooler object with a chosen status and document name; the printer name
  // is matched without case.
  auto adding = administrator->add_job("OFFICE LASER", job_status::kPrinting, "from outside");
  ASSERT_TRUE(adding);
  const std::uint32_t added = *adding;
  std::uint32_t printed = print(*printer, "x");
  ASSERT_NE(printed, 0u);
  EXPECT_NE(added, printed);

  // Listing (0,32) gives both jobs, the added one first. (1,32) skips one entry and (0,1) returns
  // only one, so the arguments act as a start index and a maximum count.
  auto jobs = printer->enum_jobs(0, 32);
  ASSERT_TRUE(jobs);
  ASSERT_EQ(jobs->size(), 2u);
  EXPECT_EQ((*jobs)[0].id, added);
  EXPECT_EQ((*jobs)[0].status, job_status::kPrinting);
  EXPECT_EQ((*jobs)[0].document, "from outside");
  EXPECT_EQ((*jobs)[1].id, printed);
  jobs = printer->enum_jobs(1, 32);
  ASSERT_TRUE(jobs);
  ASSERT_EQ(jobs->size(), 1u);
  EXPECT_EQ((*jobs)[0].id, printed);
  jobs = printer->enum_jobs(0, 1);
  ASSERT_TRUE(jobs);
  ASSERT_EQ(jobs->size(), 1u);
  EXPECT_EQ((*jobs)[0].id, added);

  // Changes made through the other spooler object are seen at once through the open handle. Once
  // the job is deleted, both set_job_status and delete_job on its id fail.
  ASSERT_TRUE(administrator->set_job_status("office laser", printed, job_status::kComplete));
  EXPECT_EQ(printer->job(printed)->status, job_status::kComplete);
  ASSERT_TRUE(administrator->delete_job("Office Laser", added));
  EXPECT_FALSE(printer->job(added));
  EXPECT_FALSE(administrator->set_job_status("Office Laser", added, 0));
  EXPECT_FALSE(administrator->delete_job("Office Laser", added));
  // An unknown printer gives NotFound, and the message names it.
  auto refused = administrator->add_job("No Such Printer", 0, "x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.status().code(), platform::Status::Code::NotFound);
  EXPECT_NE(refused.status().message().find("No Such Printer"), std::string::npos);
}

// No fixture here: the children are forked from a process without other threads.
TEST(Spooler, WritersInSeveralProcessesLoseNothing) {
  TempDirectory folder("h4-writers");
  Machine machine(folder.path());
  auto spooler = spooler_of(machine);
  ASSERT_TRUE(spooler->add_port("LPT1:", "socket://127.0.0.1:9100"));
  ASSERT_TRUE(spooler->add_printer("Shared", "LPT1:"));
  // 4 processes each add 10 ports and 10 jobs. If no update is lost, that makes 41 ports (with
  // LPT1:) and 40 distinct job ids.
  constexpr int kProcesses = 4;
  constexpr int kEach = 10;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child opens its own spooler, so the processes share only the files. The call sits
      // left of `&& ok`, so it runs even after an earlier failure. _exit ends the child without
      // running the exit handlers it copied from the parent.
      auto own = machine.open_spooler();
      bool ok = own.ok();
      for (int i = 0; ok && i < kEach; ++i) {
        ok = (*own)->add_port("P" + std::to_string(p) + "-" + std::to_string(i), "socket://127.0.0.1:1").ok() && ok;
        ok = (*own)->add_job("shared", 0, "doc").ok() && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto ports = spooler->enum_ports();
  ASSERT_TRUE(ports);
  EXPECT_EQ(ports->size(), 1u + kProcesses * kEach);
  auto printer = open_printer(*spooler, "Shared");
  ASSERT_TRUE(printer);
  auto jobs = printer->enum_jobs(0, 1000);
  ASSERT_TRUE(jobs);
  // A set catches duplicates: 40 jobs with a repeated id would give fewer than 40 entries.
  std::set<std::uint32_t> ids;
  for (const JobInfo& job : *jobs) ids.insert(job.id);
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kProcesses * kEach));
}

TEST_F(SpoolerTest, JobIdsStayUniqueWhenTheCounterIsLostOrDamaged) {
  ASSERT_TRUE(spooler_->add_port("LPT1:", "socket://127.0.0.1:9100"));
  ASSERT_TRUE(spooler_->add_printer("A", "LPT1:"));
  auto first = spooler_->add_job("A", 0, "one");
  auto second = spooler_->add_job("A", 0, "two");
  ASSERT_TRUE(first && second);
  EXPECT_GT(*second, *first);
  std::uint32_t last = *second;
  // next-job-id is overwritten in turn with empty text, with text that is not a number, and with
  // 1, lower than an id already given. Each time the next id is still greater than the last one
  // returned.
  for (const char* counter : {"", "garbage", "1"}) {
    SCOPED_TRACE(counter);
    ASSERT_TRUE(platform::fs::write_file_atomic(spool_file("next-job-id"), counter));
    auto next = spooler_->add_job("A", 0, "again");
    ASSERT_TRUE(next);
    EXPECT_GT(*next, last);
    last = *next;
  }
}

TEST_F(SpoolerTest, DamagedFilesNeverStopTheSpooler) {
  ASSERT_TRUE(spooler_->add_port("LPT1:", device_.uri()));
  ASSERT_TRUE(spooler_->add_printer("Good", "LPT1:"));
  const std::string config = spool_file("spooler.ini");
  // The file exactly as the spooler wrote it, used later to restore a working configuration.
  const std::string intact = *platform::fs::read_file(config);
  // Binary bytes, an unclosed section, empty section and key names, and bad values: a blank
  // printer name, a status that is not hex, an empty Jobs, and a WriteLimit beyond
  // 18446744073709551615, the largest 64-bit unsigned value. Then a long run of '[' and a second
  // section for Good with another Port.
  const std::string damaged[] = {
      std::string("\0\xff\x01[", 4),
      "[Ports",
      "[]\n=\n[Ports]\n=nothing\nLPT1:\n",
      "[Printer ]\nPort=LPT1:\n[Printer X]\nStatus=0xZZ\nJobs=\nWriteLimit=99999999999999999999\n",
      std::string(100000, '['),
      intact + "\n[Printer Good]\nPort=SECOND\n",
  };
  for (const std::string& bytes : damaged) {
    SCOPED_TRACE(bytes.substr(0, 40));
    ASSERT_TRUE(platform::fs::write_file_atomic(config, bytes));
    EXPECT_TRUE(spooler_->enum_ports());
    auto printers = spooler_->enum_printers();
    ASSERT_TRUE(printers);
    // However many printers a damaged file yields, each one must open and report its info.
    for (const PrinterInfo& printer : *printers) {
      auto open = open_printer(*spooler_, printer.name);
      ASSERT_TRUE(open);
      EXPECT_TRUE(open->info());
    }
  }
  // A printer whose values do not parse gets the defaults.
  ASSERT_TRUE(platform::fs::write_file_atomic(config, damaged[3]));
  // Printer X from damaged[3] is opened as "x", and its 0xZZ status falls back to 0.
  auto odd = open_printer(*spooler_, "x");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->info()->status, 0u);

  // Damaged job files are passed over; the good ones are still listed.
  ASSERT_TRUE(platform::fs::write_file_atomic(config, intact));
  auto good = spooler_->add_job("Good", job_status::kPaused, "fine");
  ASSERT_TRUE(good);
  // The jobs of printer Good live under its name in lower case.
  const std::string jobs = spool_file("jobs/good");
  // Four damaged job files are written. One has no blank line ending the header. One has a bad
  // status and a Size larger than its body. One has a name that is not a number, and one has id 0.
  // Only 999998 is listed, with status 0, beside the good job.
  ASSERT_TRUE(platform::fs::write_file_atomic(jobs + "/999999.job", "no header end"));
  ASSERT_TRUE(platform::fs::write_file_atomic(jobs + "/999998.job", "Status=\xff\nSize=99999\n\nab"));
  ASSERT_TRUE(platform::fs::write_file_atomic(jobs + "/notanumber.job", "Status=1\n\n"));
  ASSERT_TRUE(platform::fs::write_file_atomic(jobs + "/0.job", "Status=1\n\n"));
  auto printer = open_printer(*spooler_, "Good");
  ASSERT_TRUE(printer);
  auto listed = printer->enum_jobs(0, 32);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].id, *good);
  EXPECT_EQ((*listed)[1].id, 999998u);
  EXPECT_EQ((*listed)[1].status, 0u);
  EXPECT_FALSE(printer->job(999999));

  // A configuration that cannot be read at all: no ports, and the caller is told.
  ASSERT_TRUE(platform::fs::remove_file(config));
  // A directory in place of spooler.ini makes every read fail. Reads report the file's name, and
  // writes are refused.
  ASSERT_TRUE(platform::fs::make_directory(config));
  auto ports = spooler_->enum_ports();
  ASSERT_FALSE(ports);
  EXPECT_NE(ports.status().message().find("spooler.ini"), std::string::npos) << ports.status().message();
  EXPECT_FALSE(spooler_->enum_printers());
  EXPECT_FALSE(spooler_->open_printer("Good"));
  EXPECT_FALSE(spooler_->add_port("LPT2:", "x"));
  EXPECT_FALSE(spooler_->add_job("Good", 0, "x")) << "the queue is not changed past a configuration it cannot read";
}

// spooler.ini as an administrator writes it by hand: comments ('#' and ';'), blanks around '=',
// LF line ends. It reads as it always did, and a change keeps every line it does not touch.
TEST_F(SpoolerTest, AHandWrittenConfigurationIsReadAndKeptAsWritten) {
  const std::string config = spool_file("spooler.ini");
  // The spool directory of a fresh machine may not exist yet, so it is made before the file is
  // written.
  ASSERT_TRUE(platform::fs::make_directories(machine_.spool_directory()));
  ASSERT_TRUE(platform::fs::write_file_atomic(config,
                                              "# the office printers\n"
                                              "[Ports]\n"
                                              "#LPT9:=socket://127.0.0.1:1\n"
                                              "  LPT1: = socket://127.0.0.1:9100  \n"
                                              "; USB001 comes later\n"
                                              "\n"
                                              "[Printer Office Laser]\n"
                                              "Port = lpt1:\n"
                                              "Status=0x80\n"
                                              "Jobs=Hold\n"));
  // Blanks around names and values are trimmed. The printer keeps the port as spelled in its
  // section (lpt1:), and Status=0x80 reads as kOffline.
  auto ports = spooler_->enum_ports();
  ASSERT_TRUE(ports);
  ASSERT_EQ(ports->size(), 1u) << "a '#' line is a comment, not a port";
  EXPECT_EQ((*ports)[0].name, "LPT1:");
  EXPECT_EQ((*ports)[0].device, "socket://127.0.0.1:9100");
  auto printers = spooler_->enum_printers();
  ASSERT_TRUE(printers);
  ASSERT_EQ(printers->size(), 1u);
  EXPECT_EQ((*printers)[0].name, "Office Laser");
  EXPECT_EQ((*printers)[0].port, "lpt1:");
  EXPECT_EQ((*printers)[0].status, printer_status::kOffline);

  // The new port goes after the last existing line of [Ports], after the ';' comment and before
  // the blank line. The Status line keeps its key spelling and is rewritten in place as Status=0.
  // Every line is written back with CRLF ends.
  ASSERT_TRUE(spooler_->add_port("USB001", "usb:/dev/usb/lp0"));
  ASSERT_TRUE(spooler_->set_printer_value("office laser", "status", "0"));
  EXPECT_EQ(*platform::fs::read_file(config),
            "# the office printers\r\n"
            "[Ports]\r\n"
            "#LPT9:=socket://127.0.0.1:1\r\n"
            "  LPT1: = socket://127.0.0.1:9100  \r\n"
            "; USB001 comes later\r\n"
            "USB001=usb:/dev/usb/lp0\r\n"
            "\r\n"
            "[Printer Office Laser]\r\n"
            "Port = lpt1:\r\n"
            "Status=0\r\n"
            "Jobs=Hold\r\n");
}

// A job's status and the queue change under one lock across processes: a job deleted by one
// process is never written back by another that changes its status at the same time.
TEST(Spooler, AJobDeletedWhileAnotherProcessChangesItStaysDeleted) {
  TempDirectory folder("h4-job-race");
  Machine machine(folder.path());
  auto spooler = spooler_of(machine);
  ASSERT_TRUE(spooler->add_port("LPT1:", "socket://127.0.0.1:9100"));
  ASSERT_TRUE(spooler->add_printer("Shared", "LPT1:"));
  // 100 paused jobs. One child deletes each in turn while the other sets every job still there to
  // printing, for at most 100 passes, stopping after a pass in which no call succeeds.
  constexpr int kJobs = 100;
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < kJobs; ++i) {
    auto id = spooler->add_job("Shared", job_status::kPaused, "doc");
    ASSERT_TRUE(id);
    ids.push_back(*id);
  }
  // The parent gets the pid back; the child never returns from the lambda, as each of its paths
  // ends in _exit.
  auto child = [&](bool deleter) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    auto own = machine.open_spooler();
    if (!own) ::_exit(1);
    if (deleter) {
      for (std::uint32_t id : ids) {
        if (!(*own)->delete_job("Shared", id)) ::_exit(1);
      }
      ::_exit(0);
    }
    // Changes every job that is still there, until none is left (bounded).
    for (int round = 0; round < 100; ++round) {
      bool any = false;
      // The call is on the left of `||`, so every id is tried on each pass, not only until the
      // first success.
      for (std::uint32_t id : ids) any = (*own)->set_job_status("Shared", id, job_status::kPrinting).ok() || any;
      if (!any) break;
    }
    ::_exit(0);
  };
  const pid_t changer = child(false);
  const pid_t deleter = child(true);
  ASSERT_GT(changer, 0);
  ASSERT_GT(deleter, 0);
  for (pid_t pid : {changer, deleter}) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto printer = open_printer(*spooler, "Shared");
  ASSERT_TRUE(printer);
  auto jobs = printer->enum_jobs(0, 1000);
  ASSERT_TRUE(jobs);
  // A status change that read a job before its deletion and wrote it afterwards would leave the
  // job listed here.
  EXPECT_TRUE(jobs->empty()) << jobs->size() << " deleted job(s) came back";
}

TEST(Spooler, EmptyMachineHasNoPortsOrPrinters) {
  TempDirectory folder("h4-empty");
  // The machine folder does not exist. Opening the spooler and listing still succeed with empty
  // results, while open_printer reports NotFound.
  Machine machine(folder.path() + "/not-yet-created");
  auto spooler = spooler_of(machine);
  auto ports = spooler->enum_ports();
  auto printers = spooler->enum_printers();
  ASSERT_TRUE(ports && printers);
  EXPECT_TRUE(ports->empty());
  EXPECT_TRUE(printers->empty());
  EXPECT_EQ(spooler->open_printer("Any").status().code(), platform::Status::Code::NotFound);
  EXPECT_TRUE(spooler->add_port("LPT1:", "socket://127.0.0.1:9100")) << "the spool folder is made when needed";
}

}  // namespace

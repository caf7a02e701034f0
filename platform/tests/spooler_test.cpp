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

class SpoolerTest : public ::testing::Test {
 protected:
  SpoolerTest() : machine_(folder_.path()), spooler_(machine_) {}

  // A printer "Office Laser" on port "LPT1:" whose device is the fake device.
  std::unique_ptr<Spooler::Printer> office_printer(const std::string& jobs = "deliver") {
    EXPECT_TRUE(spooler_.add_port("LPT1:", device_.uri()));
    EXPECT_TRUE(spooler_.add_printer("Office Laser", "LPT1:"));
    EXPECT_TRUE(spooler_.set_printer_value("Office Laser", "Jobs", jobs));
    return spooler_.open_printer("Office Laser");
  }

  // Prints one RAW document; returns its job id (0 when any step failed).
  static std::uint32_t print(Spooler::Printer& printer, const std::string& bytes) {
    std::uint32_t id = printer.start_document("", "RAW");
    std::uint32_t written = 0;
    if (id == 0 || !printer.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written) ||
        written != bytes.size() || !printer.end_document())
      return 0;
    return id;
  }

  std::string spool_file(const std::string& name) { return platform::fs::join(machine_.spool_directory(), name); }

  TempDirectory folder_{"h4-spooler"};
  Machine machine_;
  Spooler spooler_;
  FakePjlDevice device_;
};

TEST_F(SpoolerTest, PortsAndPrintersAreFoundWithoutRegardToCase) {
  ASSERT_TRUE(spooler_.add_port("LPT1:", "socket://127.0.0.1:9100"));
  ASSERT_TRUE(spooler_.add_port("USB001", "usb:/dev/usb/lp0"));
  ASSERT_TRUE(spooler_.add_printer("Office Laser", "lpt1:", printer_status::kPaused));
  EXPECT_FALSE(spooler_.add_printer("OFFICE LASER", "USB001")) << "same name in another case";
  EXPECT_FALSE(spooler_.add_printer("Nowhere", "LPT9:")) << "port does not exist";

  auto port = spooler_.port("usb001");
  ASSERT_TRUE(port);
  EXPECT_EQ(port->name, "USB001");
  EXPECT_EQ(port->device, "usb:/dev/usb/lp0");

  auto printer = spooler_.open_printer("office laser");
  ASSERT_TRUE(printer);
  auto info = printer->info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name, "Office Laser");
  EXPECT_EQ(info->port, "LPT1:") << "the port's own spelling is stored";
  EXPECT_EQ(info->status, printer_status::kPaused);

  ASSERT_TRUE(spooler_.set_printer_value("OFFICE laser", "status", "0x80"));
  EXPECT_EQ(printer->info()->status, printer_status::kOffline);

  // A port given again gets its new device.
  ASSERT_TRUE(spooler_.add_port("lpt1:", "socket://127.0.0.1:9101"));
  std::vector<PortInfo> ports;
  ASSERT_TRUE(spooler_.enum_ports(ports));
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(spooler_.port("LPT1:")->device, "socket://127.0.0.1:9101");

  EXPECT_TRUE(spooler_.delete_printer("OFFICE LASER"));
  EXPECT_FALSE(spooler_.open_printer("Office Laser"));
  EXPECT_FALSE(printer->info()) << "an open printer that was deleted reports nothing";
  EXPECT_TRUE(spooler_.delete_port("usb001"));
  EXPECT_FALSE(spooler_.delete_port("usb001"));
  EXPECT_FALSE(spooler_.port("USB001"));
}

TEST_F(SpoolerTest, AdministrationRefusesWhatWouldBreakTheFiles) {
  ASSERT_TRUE(spooler_.add_port("LPT1:", "socket://127.0.0.1:9100"));
  ASSERT_TRUE(spooler_.add_printer("P", "LPT1:"));
  const std::string bad_names[] = {"", "a=b", "x]y", "[x", "line\nbreak", " padded", std::string(260, 'n')};
  for (const std::string& name : bad_names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(spooler_.add_port(name, "socket://127.0.0.1:9100"));
    EXPECT_FALSE(spooler_.add_printer(name, "LPT1:"));
  }
  EXPECT_TRUE(spooler_.add_printer(std::string(259, 'n'), "LPT1:"));
  EXPECT_FALSE(spooler_.add_port("LPT2:", "socket://x\n[Printer Evil]"));

  struct Case {
    const char* key;
    const char* value;
    bool accepted;
  };
  const Case values[] = {
      {"Jobs", "HOLD", true},     {"Jobs", "shred", false},   {"Status", "12", true},
      {"Status", "busy", false},  {"WriteLimit", "10", true}, {"WriteLimit", "-3", false},
      {"Port", "LPT2:", true},    {"Port", "a=b", false},     {"Colour", "red", false},
      {"Status", "1\n[Ports]", false},
  };
  for (const Case& c : values) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    EXPECT_EQ(spooler_.set_printer_value("P", c.key, c.value), c.accepted);
  }
  EXPECT_FALSE(spooler_.set_printer_value("Missing", "Status", "0"));

  std::vector<PrinterInfo> printers;
  ASSERT_TRUE(spooler_.enum_printers(printers));
  EXPECT_EQ(printers.size(), 2u);
}

TEST_F(SpoolerTest, DeliveredJobReachesTheDeviceOnTheSharedConnection) {
  auto printer = office_printer();
  ASSERT_TRUE(printer);
  // The port library's side holds the port's channel before the job is printed.
  auto opened = platform::open_device_channel("lpt1:", device_.uri());
  ASSERT_TRUE(opened) << opened.status().message();
  std::shared_ptr<platform::DeviceChannel> channel = *opened;

  std::uint32_t id = printer->start_document("status query", "RAW");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(printer->job(id)->status, job_status::kSpooling);
  const std::string query = "@PJL INFO STATUS\r\n";
  device_.answer("STATUS", "CODE=10001");
  std::uint32_t written = 0;
  ASSERT_TRUE(printer->write(query.data(), static_cast<std::uint32_t>(query.size()), &written));
  ASSERT_TRUE(printer->end_document());

  ASSERT_TRUE(device_.wait_for(query));
  EXPECT_EQ(device_.connection_count(), 1u);
  std::string reply;
  char buffer[256];
  while (reply.find('\f') == std::string::npos) {
    long got = channel->read(buffer, sizeof(buffer), 5000);
    if (got <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(reply, "@PJL INFO STATUS\r\nCODE=10001\r\n\f");

  // The job shows printing once, then it is done.
  auto job = printer->job(id);
  ASSERT_TRUE(job);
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
  const Case cases[] = {
      {"hold", 0, false, 0u},
      {"deliver", printer_status::kPaused, false, 0u},
      {"keep", printer_status::kOffline | printer_status::kPaperOut, false, 0u},
      {"vanish", 0, true, std::nullopt},
      {"keep", 0, true, job_status::kPrinted | job_status::kComplete},
      {"deliver", printer_status::kPaperOut, true, job_status::kPrinting},  // only PAUSED / OFFLINE hold
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.jobs) + " status " + std::to_string(c.printer_status));
    FakePjlDevice device;
    const std::string port = "PORT" + std::to_string(round);
    const std::string name = "Printer " + std::to_string(round++);
    ASSERT_TRUE(spooler_.add_port(port, device.uri()));
    ASSERT_TRUE(spooler_.add_printer(name, port, c.printer_status));
    ASSERT_TRUE(spooler_.set_printer_value(name, "Jobs", c.jobs));
    auto printer = spooler_.open_printer(name);
    ASSERT_TRUE(printer);
    const std::string marker = "@PJL ECHO " + name + "\r\n";
    std::uint32_t id = print(*printer, marker);
    ASSERT_NE(id, 0u);

    auto job = printer->job(id);
    EXPECT_EQ(job.has_value(), c.status_after.has_value());
    if (job && c.status_after) {
      EXPECT_EQ(job->status, *c.status_after);
    }
    if (c.delivered) {
      EXPECT_TRUE(device.wait_for(marker));
    } else {
      EXPECT_EQ(device.received_everywhere(), "");
      std::vector<JobInfo> jobs;
      ASSERT_TRUE(printer->enum_jobs(0, 32, jobs));
      ASSERT_EQ(jobs.size(), 1u);
      EXPECT_EQ(jobs[0].id, id);
      EXPECT_EQ(printer->info()->job_count, 1u);
    }
  }
}

TEST_F(SpoolerTest, WriteLimitAcceptsPartOfEachWrite) {
  auto printer = office_printer();
  ASSERT_TRUE(printer);
  ASSERT_TRUE(spooler_.set_printer_value("Office Laser", "WriteLimit", "10"));
  const std::string bytes = "@PJL INFO PAGECOUNT\r\n\x1b%-";  // 24 bytes
  ASSERT_EQ(bytes.size(), 24u);
  ASSERT_NE(printer->start_document("", "raw"), 0u);
  std::size_t sent = 0;
  std::vector<std::uint32_t> accepted;
  while (sent < bytes.size()) {
    std::uint32_t written = 0;
    ASSERT_TRUE(printer->write(bytes.data() + sent, static_cast<std::uint32_t>(bytes.size() - sent), &written));
    ASSERT_GT(written, 0u);
    accepted.push_back(written);
    sent += written;
  }
  EXPECT_EQ(accepted, (std::vector<std::uint32_t>{10, 10, 4}));
  ASSERT_TRUE(printer->end_document());
  ASSERT_TRUE(device_.wait_for(bytes));
  EXPECT_EQ(device_.received(0), bytes);
}

TEST_F(SpoolerTest, DocumentsOutOfOrderOrNotRawAreRefused) {
  auto printer = office_printer();
  ASSERT_TRUE(printer);
  std::uint32_t written = 7;
  EXPECT_FALSE(printer->write("x", 1, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(printer->end_document());
  EXPECT_EQ(printer->start_document("", "EMF"), 0u);
  EXPECT_EQ(printer->start_document("", "TEXT"), 0u);

  std::uint32_t id = printer->start_document("", "RAW");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(printer->start_document("", "RAW"), 0u) << "one document at a time";
  // The job is deleted from outside while it is being written.
  Spooler other(machine_);
  ASSERT_TRUE(other.delete_job("office laser", id));
  EXPECT_FALSE(printer->write("x", 1, &written));
  EXPECT_FALSE(printer->end_document());
  EXPECT_FALSE(printer->job(id));
  EXPECT_EQ(device_.received_everywhere(), "");
}

TEST_F(SpoolerTest, UnreachableDeviceLeavesTheJobInError) {
  std::uint16_t free_port;
  {
    auto listener = platform::net::TcpListener::listen("127.0.0.1", 0);
    ASSERT_TRUE(listener);
    free_port = listener->port();
  }
  ASSERT_TRUE(spooler_.add_port("LPT1:", "socket://127.0.0.1:" + std::to_string(free_port)));
  ASSERT_TRUE(spooler_.add_port("COM1:", "serial:/dev/ttyS0"));
  ASSERT_TRUE(spooler_.add_port("LPT2:", device_.uri()));
  ASSERT_TRUE(spooler_.add_printer("Gone", "LPT1:"));
  ASSERT_TRUE(spooler_.add_printer("Odd", "COM1:"));
  ASSERT_TRUE(spooler_.add_printer("Orphan", "LPT2:"));
  ASSERT_TRUE(spooler_.delete_port("LPT2:"));  // the printer's port is gone
  for (const char* name : {"Gone", "Odd", "Orphan"}) {
    SCOPED_TRACE(name);
    auto printer = spooler_.open_printer(name);
    ASSERT_TRUE(printer);
    std::uint32_t id = print(*printer, "@PJL\r\n");
    ASSERT_NE(id, 0u);
    for (int reading = 0; reading < 2; ++reading) {
      auto job = printer->job(id);
      ASSERT_TRUE(job);
      EXPECT_EQ(job->status, job_status::kError);
    }
  }
}

TEST_F(SpoolerTest, JobStatesAreSetFromOutside) {
  auto printer = office_printer("hold");
  ASSERT_TRUE(printer);
  Spooler administrator(machine_);
  std::uint32_t added = administrator.add_job("OFFICE LASER", job_status::kPrinting, "from outside");
  ASSERT_NE(added, 0u);
  std::uint32_t printed = print(*printer, "x");
  ASSERT_NE(printed, 0u);
  EXPECT_NE(added, printed);

  std::vector<JobInfo> jobs;
  ASSERT_TRUE(printer->enum_jobs(0, 32, jobs));
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].id, added);
  EXPECT_EQ(jobs[0].status, job_status::kPrinting);
  EXPECT_EQ(jobs[0].document, "from outside");
  EXPECT_EQ(jobs[1].id, printed);
  ASSERT_TRUE(printer->enum_jobs(1, 32, jobs));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, printed);
  ASSERT_TRUE(printer->enum_jobs(0, 1, jobs));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, added);

  ASSERT_TRUE(administrator.set_job_status("office laser", printed, job_status::kComplete));
  EXPECT_EQ(printer->job(printed)->status, job_status::kComplete);
  ASSERT_TRUE(administrator.delete_job("Office Laser", added));
  EXPECT_FALSE(printer->job(added));
  EXPECT_FALSE(administrator.set_job_status("Office Laser", added, 0));
  EXPECT_FALSE(administrator.delete_job("Office Laser", added));
  EXPECT_EQ(administrator.add_job("No Such Printer", 0, "x"), 0u);
}

// No fixture here: the children are forked from a process without other threads.
TEST(Spooler, WritersInSeveralProcessesLoseNothing) {
  TempDirectory folder("h4-writers");
  Machine machine(folder.path());
  Spooler spooler(machine);
  ASSERT_TRUE(spooler.add_port("LPT1:", "socket://127.0.0.1:9100"));
  ASSERT_TRUE(spooler.add_printer("Shared", "LPT1:"));
  constexpr int kProcesses = 4;
  constexpr int kEach = 10;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Spooler own(machine);
      bool ok = true;
      for (int i = 0; i < kEach; ++i) {
        ok = own.add_port("P" + std::to_string(p) + "-" + std::to_string(i), "socket://127.0.0.1:1") && ok;
        ok = own.add_job("shared", 0, "doc") != 0 && ok;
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
  std::vector<PortInfo> ports;
  ASSERT_TRUE(spooler.enum_ports(ports));
  EXPECT_EQ(ports.size(), 1u + kProcesses * kEach);
  auto printer = spooler.open_printer("Shared");
  std::vector<JobInfo> jobs;
  ASSERT_TRUE(printer->enum_jobs(0, 1000, jobs));
  std::set<std::uint32_t> ids;
  for (const JobInfo& job : jobs) ids.insert(job.id);
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kProcesses * kEach));
}

TEST_F(SpoolerTest, JobIdsStayUniqueWhenTheCounterIsLostOrDamaged) {
  ASSERT_TRUE(spooler_.add_port("LPT1:", "socket://127.0.0.1:9100"));
  ASSERT_TRUE(spooler_.add_printer("A", "LPT1:"));
  std::uint32_t first = spooler_.add_job("A", 0, "one");
  std::uint32_t second = spooler_.add_job("A", 0, "two");
  ASSERT_NE(first, 0u);
  EXPECT_GT(second, first);
  for (const char* counter : {"", "garbage", "1"}) {
    SCOPED_TRACE(counter);
    ASSERT_TRUE(platform::fs::write_file_atomic(spool_file("next-job-id"), counter));
    std::uint32_t next = spooler_.add_job("A", 0, "again");
    EXPECT_GT(next, second);
    second = next;
  }
}

TEST_F(SpoolerTest, DamagedFilesNeverStopTheSpooler) {
  ASSERT_TRUE(spooler_.add_port("LPT1:", device_.uri()));
  ASSERT_TRUE(spooler_.add_printer("Good", "LPT1:"));
  const std::string config = spool_file("spooler.ini");
  const std::string intact = *platform::fs::read_file(config);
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
    std::vector<PortInfo> ports;
    std::vector<PrinterInfo> printers;
    EXPECT_TRUE(spooler_.enum_ports(ports));
    EXPECT_TRUE(spooler_.enum_printers(printers));
    for (const PrinterInfo& printer : printers) {
      auto open = spooler_.open_printer(printer.name);
      ASSERT_TRUE(open);
      EXPECT_TRUE(open->info());
    }
  }
  // A printer whose values do not parse gets the defaults.
  ASSERT_TRUE(platform::fs::write_file_atomic(config, damaged[3]));
  auto odd = spooler_.open_printer("x");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->info()->status, 0u);

  // Damaged job files are passed over; the good ones are still listed.
  ASSERT_TRUE(platform::fs::write_file_atomic(config, intact));
  std::uint32_t good = spooler_.add_job("Good", job_status::kPaused, "fine");
  const std::string jobs = spool_file("jobs/good");
  ASSERT_TRUE(platform::fs::write_file_atomic(jobs + "/999999.job", "no header end"));
  ASSERT_TRUE(platform::fs::write_file_atomic(jobs + "/999998.job", "Status=\xff\nSize=99999\n\nab"));
  ASSERT_TRUE(platform::fs::write_file_atomic(jobs + "/notanumber.job", "Status=1\n\n"));
  ASSERT_TRUE(platform::fs::write_file_atomic(jobs + "/0.job", "Status=1\n\n"));
  auto printer = spooler_.open_printer("Good");
  std::vector<JobInfo> listed;
  ASSERT_TRUE(printer->enum_jobs(0, 32, listed));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, good);
  EXPECT_EQ(listed[1].id, 999998u);
  EXPECT_EQ(listed[1].status, 0u);
  EXPECT_FALSE(printer->job(999999));

  // A configuration that cannot be read at all: no ports, and the caller is told.
  ASSERT_TRUE(platform::fs::remove_file(config));
  ASSERT_TRUE(platform::fs::make_directory(config));
  std::vector<PortInfo> ports;
  EXPECT_FALSE(spooler_.enum_ports(ports));
  EXPECT_TRUE(ports.empty());
  EXPECT_FALSE(spooler_.open_printer("Good"));
  EXPECT_FALSE(spooler_.add_port("LPT2:", "x"));
}

TEST(Spooler, EmptyMachineHasNoPortsOrPrinters) {
  TempDirectory folder("h4-empty");
  Machine machine(folder.path() + "/not-yet-created");
  Spooler spooler(machine);
  std::vector<PortInfo> ports;
  std::vector<PrinterInfo> printers;
  EXPECT_TRUE(spooler.enum_ports(ports));
  EXPECT_TRUE(spooler.enum_printers(printers));
  EXPECT_TRUE(ports.empty());
  EXPECT_TRUE(printers.empty());
  EXPECT_FALSE(spooler.open_printer("Any"));
  EXPECT_TRUE(spooler.add_port("LPT1:", "socket://127.0.0.1:9100")) << "the spool folder is made when needed";
}

}  // namespace

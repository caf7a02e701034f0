#pragma once
// The sub-commands of zmachine. Each receives the machine and the arguments after its own name,
// prints its results to standard output and any error as one line to standard error, and
// returns one of the exit codes below. "--help" as the first argument prints the command's usage.
#include <string>
#include <vector>

#include "platform/machine.h"

inline constexpr int kExitOk = 0;
inline constexpr int kExitNotFound = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFailure = 3;  // the machine or its registry cannot be used

// Whether the arguments ask for the command's usage.
bool wants_help(const std::vector<std::string>& args);

int run_init_command(const platform::Machine& machine, const std::vector<std::string>& args);
int run_registry_command(const platform::Machine& machine, const std::vector<std::string>& args);
int run_spool_command(const platform::Machine& machine, const std::vector<std::string>& args);
int run_service_command(const platform::Machine& machine, const std::vector<std::string>& args);
int run_clock_command(const platform::Machine& machine, const std::vector<std::string>& args);
int run_boot_command(const platform::Machine& machine, const std::vector<std::string>& args);

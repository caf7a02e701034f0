#!/usr/bin/env bash
# Compiles every source that is not an operating-system implementation with the Windows cross
# compiler (mingw-w64, the -posix variant that has std::thread), warnings as errors, so the
# Windows port has only platform/win32 left to write. Compiles without linking: the OS part is
# what is missing. The database header is the host's (the same C API the Windows build compiles).
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null || { echo "windows check: $compiler is not installed (scripts/setup.sh)" >&2; exit 1; }

# Portable sources, by folder. Every new program's portable part is added here.
sources=(platform/src/*.cpp common/src/*.cpp agent/shared/*.cpp components/portlib/*.cpp
         monitor/src/*.cpp monitor/main.cpp tools/pjlsim/src/*.cpp tools/pjlsim/main.cpp tools/zmachine/*.cpp
         launcher/src/*.cpp launcher/main.cpp scheduler/src/*.cpp scheduler/kalvi_main.cpp scheduler/sundrel_main.cpp
         agent/service/*.cpp tools/zentari-console/src/*.cpp tools/zentari-console/main.cpp settings/src/*.cpp
         mailer/src/*.cpp mailer/main.cpp components/smtp/src/*.cpp install/src/*.cpp trayagent/src/*.cpp)
includes=(platform/include platform/src common/include agent/include agent/service components/portlib/include
          components/crypto/include monitor/src tools/pjlsim/src tools/zmachine launcher/src scheduler/src
          tools/zentari-console/src settings/src components/smtp/include components/smtp/src mailer/src
          install/src trayagent/src)
# A header is looked for beside its includer first, so folders with a header of one name ("discovery.h"
# of the monitor and of the agent) stay apart; the order above serves the rooms that use another's.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/include"
ln -s /usr/include/sqlite3.h "$work/include/sqlite3.h"
# libcurl's headers likewise (the SMTP library); they choose their types by the target.
ln -s /usr/include/x86_64-linux-gnu/curl "$work/include/curl"
flags=(-std=c++20 -Wall -Wextra -Werror -I"$work/include")
for dir in "${includes[@]}"; do flags+=(-I"$dir"); done

failed=0
for source in "${sources[@]}"; do
  extra=()
  [[ $source == platform/src/* ]] && extra=(-DZENTARI_PLATFORM_BUILD)
  if ! "$compiler" "${flags[@]}" "${extra[@]}" -c "$source" -o "$work/object.o"; then
    echo "windows check: $source does not compile for Windows" >&2
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "windows check: ${#sources[@]} portable sources compile for Windows"
exit $failed

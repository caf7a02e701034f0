#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libsqlite3-dev libssl-dev libcurl4-openssl-dev qt6-base-dev python3 python3-aiosmtpd
          openssl                    # the SMTP tests make their certificates with it
          clang libclang-rt-14-dev  # clang and its libFuzzer runtime: the fuzz targets
          g++-mingw-w64-x86-64-posix  # the Windows compile check of the portable sources
          iproute2)                   # network namespaces for the agent's discovery test
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

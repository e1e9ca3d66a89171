# Helpers sourced by the scripts in this folder.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${VELMORA_BUILD_DIR:-$root/build}

# Installs what is missing of a package set: run_setup run|test [more...]
# (scripts/setup; through sudo when not root).
run_setup() {
  "$root/scripts/setup" "$@"
}

# The targets of the two programs and what they need beside them in the build
# tree (the sounds): all `scripts/run` builds.
program_targets=(alarmdesk velReader alarmdesk_sounds)

# chronyd for the time-sync tests, which run it as a time server on
# 127.0.0.1: the installed one, else the program of Debian's chrony package
# unpacked into .cache/. The package is never installed for the tests:
# installing chrony removes the machine's own time service
# (systemd-timesyncd, which conflicts with it). Prints the path.
chronyd_for_tests() {
  if [[ -x /usr/sbin/chronyd ]]; then
    echo /usr/sbin/chronyd
    return
  fi
  local version folder
  version=$(apt-cache policy chrony | awk '/Candidate:/ {print $2}')
  folder=$root/.cache/chrony-${version//:/%3a}
  if [[ ! -x "$folder/usr/sbin/chronyd" ]]; then
    echo "unpacking chronyd $version for the time-sync tests into $folder" >&2
    rm -rf "$folder.part"
    mkdir -p "$folder.part"
    if (cd "$folder.part" && apt-get download -qq "chrony=$version" >&2 &&
      dpkg-deb -x chrony_*.deb . && rm chrony_*.deb); then
      rm -rf "$folder"
      mv "$folder.part" "$folder"
    else
      echo "could not unpack chrony: the time-sync tests will say so" >&2
    fi
  fi
  echo "$folder/usr/sbin/chronyd"
}

# The scripts' build keeps line tables (-g1: backtraces with file and line)
# rather than full debug information, which costs a third of the compile time;
# configure a build folder of your own for a debugger session. Arguments are
# further cache settings.
configure_build() {
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "$@" >/dev/null
}

# Everything the test command runs, tests and benchmarks configured.
build_all() {
  configure_build -DVELMORA_BUILD_TESTS=ON -DVELMORA_BUILD_BENCH=ON \
    -DVELMORA_CHRONYD="$(chronyd_for_tests)"
  cmake --build "$build_dir" --parallel
}

# The two programs only. A new build folder is configured without the tests
# and benchmarks, whose packages scripts/run does not install; one the tests
# were built in keeps them.
build_programs() {
  if [[ -f "$build_dir/CMakeCache.txt" ]]; then
    configure_build
  else
    configure_build -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
  fi
  cmake --build "$build_dir" --parallel --target "${program_targets[@]}"
}

# Starts Xvfb on a free display and exports DISPLAY; the server ends with the shell.
start_virtual_display() {
  local n
  for n in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      [[ -e /tmp/.X11-unix/X$n ]] && break
      sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null; then
      export DISPLAY=":$n"
      trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
      return 0
    fi
  done
  echo "could not start Xvfb" >&2
  return 1
}

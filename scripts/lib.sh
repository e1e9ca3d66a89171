# Helpers sourced by the scripts in this folder.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${VELMORA_BUILD_DIR:-$root/build}

run_setup() {
  if [[ $(id -u) -eq 0 ]]; then
    "$root/scripts/setup"
  else
    sudo "$root/scripts/setup"
  fi
}

# The scripts' build keeps line tables (-g1: backtraces with file and line)
# rather than full debug information, which costs a third of the compile time;
# configure a build folder of your own for a debugger session.
configure_build() {
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
}

build_all() {
  configure_build
  cmake --build "$build_dir" --parallel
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

# What the scripts that build the demo and its tools share (sourced, not run): the one configure
# line of the demo's build tree, and builds and steps that say what they do.

# The demo's build tree (build/, or the tree a script is pointed at): optimised, with the tests
# wherever their packages are installed.
demo_configure=(-DCMAKE_BUILD_TYPE=Release)

# say TEXT...: a line for whoever runs the script, on standard error.
say() {
  echo "$*" >&2
}

# Runs a configure or build step. On a terminal its own lines (CMake's, make's percentages) show
# the progress, on standard error so that a script's standard output stays its result; elsewhere
# they are left out. Errors show either way: compilers, make and CMake write them to standard error.
progress_on_terminal() {
  if [ -t 2 ]; then
    "$@" >&2
  else
    "$@" >/dev/null
  fi
}

# configure_build DIR [refresh]: configures DIR with demo_configure the first time, saying first
# that the build takes minutes. A configured tree keeps its own settings (scripts/test's, say):
# left as it is, or with refresh configured again with them, so packages installed since are found.
configure_build() {
  local dir=$1 mode=${2:-}
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    say "Building in $dir/: the first build takes several minutes, later ones only what changed."
    progress_on_terminal cmake -S . -B "$dir" "${demo_configure[@]}"
  elif [ "$mode" = refresh ]; then
    progress_on_terminal cmake -S . -B "$dir"
  fi
}

# build_targets DIR TARGET...: builds the targets in DIR on every core.
build_targets() {
  local dir=$1
  shift
  progress_on_terminal cmake --build "$dir" -j"$(nproc)" --target "$@"
}

# quietly COMMAND...: runs a step with its output kept in $step_log (set by the script), shown
# only when the step fails, which ends the script.
quietly() {
  mkdir -p "$(dirname "$step_log")"
  "$@" >"$step_log" 2>&1 || { cat "$step_log" >&2; echo "failed: $*" >&2; exit 1; }
}

# step TEXT COMMAND...: quietly, on an indented line that says what the step does as it starts
# and how long it took once it is done.
step() {
  local text=$1 start=$SECONDS
  shift
  printf '  %s ... ' "$text" >&2
  mkdir -p "$(dirname "$step_log")"
  if ! "$@" >"$step_log" 2>&1; then
    echo "failed" >&2
    cat "$step_log" >&2
    echo "failed: $*" >&2
    exit 1
  fi
  echo "$((SECONDS - start)) s" >&2
}

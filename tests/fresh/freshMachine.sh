#!/usr/bin/env bash
# scripts/run as the first command of a fresh machine: a minimal Debian made by mmdebstrap from
# this machine's own Debian sources, the checkout cloned into it, scripts/run run there with no
# display, and the clip it promises decoded by the host's vellmar-clip-probe. With
# VELLMAR_WEB_BUILD naming the host's build of the browser edition (build-web), the web tests that
# need no browser (CTest's label node) then run there too, with the fresh Debian's own Node,
# against the site and package built on the host: Emscripten in the fresh Debian would cost more
# than everything else here.
#   tests/fresh/freshMachine.sh WORK PROBE               the check (scripts/test's fresh-machine stage)
#   tests/fresh/freshMachine.sh WORK PROBE COMMAND...    COMMAND in the clone instead, by hand
#                                                        (scripts/web build, scripts/test quick)
# WORK is a folder of its own under a build tree. The system is kept there as a tarball, so a
# later run only unpacks it, and so are the packages apt downloads in it (its lists are fetched
# anew each time). Everything the chroot mounts lives in a mount namespace of its own, which
# ends with the run however the run ends. Needs root; exits 77, saying why, where it cannot run.
set -euo pipefail

skip_status=77
work=$(realpath -m "$1")
probe=$(realpath "$2")
shift 2
web_build=${VELLMAR_WEB_BUILD:+$(realpath "$VELLMAR_WEB_BUILD")}
if [ -n "$web_build" ] && [ ! -f "$web_build/CTestTestfile.cmake" ]; then
  echo "VELLMAR_WEB_BUILD=$VELLMAR_WEB_BUILD holds no configured build of the browser edition (scripts/web build)" >&2
  exit 1
fi
command=("$@")
source=$(realpath "$(dirname "$0")/../..")
root=$work/root

if [ "$(id -u)" -ne 0 ]; then
  echo "Not run: making and entering a chroot needs root. Run it as root: su -c 'scripts/test fresh'" >&2
  exit "$skip_status"
fi
if ! failure=$(unshare --mount --propagation private true 2>&1); then
  echo "Not run: this machine gives no mount namespace ($failure); a chroot needs one." >&2
  echo "Run scripts/test fresh as root where mounting is allowed (a VM, or a container with CAP_SYS_ADMIN)." >&2
  exit "$skip_status"
fi

# The machine's own Debian: its deb sources of Debian's origin, one line per archive and suite.
source "$source/scripts/lib/debianSources.bash"
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
mapfile -t sources < <(debian_deb_lines)
if [ ${#sources[@]} -eq 0 ]; then
  echo "No Debian source in this machine's apt sources (apt-get indextargets names none)" >&2
  exit 1
fi

options=(--mode=root --variant=minbase --include=git,ca-certificates --format=tar)
key=$(printf '%s\n' "${options[@]}" "$codename" "${sources[@]}" | sha256sum | cut -c1-12)
tarball=$work/debian-$codename-minbase-$key.tar
mkdir -p "$work/apt-archives/partial"

# Deletes the unpacked system, never through a mount into it: those belong to the namespaces of
# runs that have ended, so one still seen here is a fault to report, not a tree to delete.
remove_root() {
  [ -e "$root" ] || return 0
  if awk -v root="$root" '$5 == root || index($5, root "/") == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
    echo "Something is still mounted under $root; left as it is" >&2
    return 1
  fi
  rm -rf --one-file-system "$root"
}

made=reused
if [ ! -f "$tarball" ]; then
  rm -f "$work"/debian-*-minbase-*.tar
  listed=$(printf '%s; ' "${sources[@]}")
  echo "Making a minimal Debian $codename with mmdebstrap, once, from this machine's sources: ${listed%; }" >&2
  start=$SECONDS
  # In a mount namespace of its own too, so that no mount of its outlives it.
  if ! unshare --mount --propagation private mmdebstrap "${options[@]}" "$codename" "$tarball.partial" \
    "${sources[@]}" >"$work/mmdebstrap.log" 2>&1; then
    cat "$work/mmdebstrap.log" >&2
    rm -f "$tarball.partial"
    exit 1
  fi
  mv "$tarball.partial" "$tarball"
  made="made in $((SECONDS - start)) s"
fi

remove_root
start=$SECONDS
mkdir "$root"
tar -xf "$tarball" -C "$root" --numeric-owner
unpacked=$((SECONDS - start))
# The way this machine reaches its mirror: its resolver and its host names.
cp -L /etc/resolv.conf /etc/hosts "$root/etc/"

git -c safe.directory="$source" clone --quiet "$source" "$root/root/vellmar"
if [ -n "$(git -c safe.directory="$source" -C "$source" status --porcelain)" ]; then
  echo "The clone holds HEAD ($(git -c safe.directory="$source" -C "$source" rev-parse --short HEAD)):" \
    "the checkout's uncommitted changes are not in it." >&2
fi

[ ${#command[@]} -gt 0 ] || command=(scripts/run)
# Runs as pid 1 of new mount and pid namespaces: the mounts and every process of the run end
# with it. The environment is a fresh login's: no display, no settings of this shell.
inside='
  set -e
  root=$1 archives=$2
  shift 2
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --rbind /sys "$root/sys"
  mount --bind "$archives" "$root/var/cache/apt/archives"
  chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    ${http_proxy:+http_proxy=$http_proxy} ${https_proxy:+https_proxy=$https_proxy} \
    /bin/sh -c "cd /root/vellmar && exec \"\$@\"" sh "$@"
'
echo "In the fresh Debian, as its first command: ${command[*]}" >&2
start=$SECONDS
status=0
unshare --mount --propagation private --pid --fork --kill-child bash -c "$inside" inside "$root" \
  "$work/apt-archives" "${command[@]}" 2>&1 | tee "$work/run.log" || status=$?
ran=$((SECONDS - start))
echo "The fresh machine's cost: the tarball $made ($(du -m "$tarball" | cut -f1) MB), unpacked in $unpacked s," \
  "${command[*]} in $ran s (installing, building and running)" >&2
if [ "$status" -ne 0 ]; then
  echo "${command[*]} failed in the fresh Debian (status $status); it is left in $root for a look" >&2
  exit 1
fi
[ "${command[*]}" = scripts/run ] || exit 0

# The clip scripts/run promises, where it says and as long as it says, and its frames as PNG files.
promise() { sed -n "s/$1/\\1 \\2 \\3/p" "$work/run.log"; }
read -r clip seconds rate < <(promise '^Watch the clip: \(.*\) (\([0-9]*\) seconds at \([0-9]*\) frames per second)\.$') || true
read -r every folder last < <(promise '^Every \([0-9]*\)th frame is in \(.*\) (frame-[0-9]*\.png to frame-\([0-9]*\)\.png)\.$') || true
if [ -z "${clip:-}" ] || [ -z "${folder:-}" ]; then
  echo "scripts/run did not say where its clip and frames are" >&2
  exit 1
fi
frames=$((seconds * rate))
found=$("$probe" "$root$clip") || { echo "The promised clip $clip cannot be read" >&2; exit 1; }
if [[ "$found" != *" $frames frames" ]]; then
  echo "The promised clip $clip holds '$found', not $frames frames" >&2
  exit 1
fi
for ((frame = every; frame <= 10#$last; frame += every)); do
  png=$(printf '%s/frame-%05d.png' "$folder" "$frame")
  [ -s "$root$png" ] || { echo "The promised frame $png is missing" >&2; exit 1; }
done
echo "The promised clip $clip: $found; every ${every}th frame to $last as PNG files" >&2

# The browser-free web tests, as CTest runs them on the host: the clone where the host's tests
# live and the host's web build where CTest finds them, at the host's own paths, so that the
# tests' commands are the host's; Debian's nodejs is the one Node there.
if [ -n "$web_build" ]; then
  cat >"$root/root/web-tests.sh" <<'TESTS'
set -e
apt-get install -y -qq --no-install-recommends nodejs >/dev/null 2>&1 ||
  { apt-get update -qq && apt-get install -y -qq --no-install-recommends nodejs >/dev/null; }
echo "Node $(node --version), Debian's nodejs $(dpkg-query -W -f='${Version}' nodejs)"
cd "$1" && ctest --output-on-failure --no-tests=error -L '^node$'
TESTS
  web_inside='
    set -e
    root=$1 archives=$2 clone=$3 source=$4 build=$5
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    mount --bind "$archives" "$root/var/cache/apt/archives"
    mkdir -p "$root$source"
    mount --bind "$root$clone" "$root$source"
    mkdir -p "$root$build"
    mount --bind "$build" "$root$build"
    chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" DEBIAN_FRONTEND=noninteractive \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      ${http_proxy:+http_proxy=$http_proxy} ${https_proxy:+https_proxy=$https_proxy} \
      /bin/sh /root/web-tests.sh "$build"
  '
  echo "In the fresh Debian, with its own Node: the web tests that need no browser" >&2
  start=$SECONDS
  status=0
  unshare --mount --propagation private --pid --fork --kill-child bash -c "$web_inside" inside "$root" \
    "$work/apt-archives" /root/vellmar "$source" "$web_build" 2>&1 | tee "$work/web.log" || status=$?
  echo "The browser-free web tests in the fresh Debian: $((SECONDS - start)) s, Node installed with them" >&2
  if [ "$status" -ne 0 ]; then
    echo "The browser-free web tests failed in the fresh Debian (status $status); it is left in $root for a look" >&2
    exit 1
  fi
fi
remove_root

# This machine's own Debian archives, as its apt sources name them (sourced, not run): the deb
# lines they take from Debian, and Debian's source packages fetched from those same archives.

# The machine's deb sources of Debian's origin, one line per archive and suite with its
# components ("deb URI SUITE COMPONENT..."). Where apt has not fetched its lists yet and knows no
# origin, those of this release's suites.
debian_deb_lines() {
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  apt-get indextargets --format '$(TARGET_OF)|$(ORIGIN)|$(REPO_URI)|$(RELEASE)|$(COMPONENT)' \
    'Identifier: Packages' | awk -F'|' -v codename="$codename" '
      $1 == "deb" && ($2 == "Debian" || ($2 == "" && ($4 == codename || index($4, codename "-") == 1))) {
        key = $3 " " $4
        if (!(key in parts)) order[++n] = key
        if (index(" " parts[key] " ", " " $5 " ") == 0) parts[key] = parts[key] " " $5
      }
      END { for (i = 1; i <= n; ++i) print "deb " order[i] parts[order[i]] }'
}

# fetch_debian_source PACKAGE VERSION DEST APT_DIR: unpacks the source package PACKAGE=VERSION
# into DEST with apt-get source, from the deb-src twins of the machine's own Debian sources. Its
# source list, package lists and cache live in APT_DIR: the machine's apt setup and lists are
# left as they are, its configuration (a proxy, say) is used. A suite whose lists fail to come
# is told and passed over: the package is looked for in the others.
fetch_debian_source() {
  local package=$1 version=$2 dest=$3 apt_dir=$4
  local lines=() line keyring=/usr/share/keyrings/debian-archive-keyring.gpg signed=''
  [ -f "$keyring" ] && signed="[signed-by=$keyring] "
  mapfile -t lines < <(debian_deb_lines)
  if [ ${#lines[@]} -eq 0 ]; then
    echo "No Debian archive in this machine's apt sources (apt-get indextargets names none)" >&2
    return 1
  fi
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$dest"
  for line in "${lines[@]}"; do
    echo "deb-src $signed${line#deb }"
  done >"$apt_dir/sources.list"
  local options=(
    -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
    -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)"
  )
  local log=$apt_dir/update.log
  if ! apt-get "${options[@]}" update -qq >"$log" 2>&1; then
    echo "Some of the source lists did not come (see $log); looking in the others:" >&2
    grep -E '^(E|W): ' "$log" | sed 's/^/  /' >&2 || true
  fi
  if ! (cd "$dest" && apt-get "${options[@]}" source -qq "$package=$version" >"$apt_dir/source.log" 2>&1); then
    cat "$log" "$apt_dir/source.log" >&2
    echo "apt-get source $package=$version failed, from: ${lines[*]}" >&2
    return 1
  fi
}

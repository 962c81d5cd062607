# Sourced by the build scripts: makes sure the Debian packages the build and
# the tests need are installed.  As root it installs what is missing; as
# anyone else it says exactly what to install.
vandrell_need_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "Installing ${missing[*]} ..."
    export DEBIAN_FRONTEND=noninteractive
    # A mirror that drops a connection now and then costs a retry, not
    # the run.
    apt-get -o Acquire::Retries=3 update -qq >/dev/null &&
      apt-get -o Acquire::Retries=3 install -y -qq "${missing[@]}" >/dev/null ||
      { echo "Could not install ${missing[*]}." >&2; return 1; }
  else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with:  sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}

# Packages only some tests use, which skip without them (mkfs.ext4 for the
# small ext4 disks, mounted only by root): installed when run as root, as
# in CI; nobody else is asked for them.
vandrell_want_packages() {
  [ "$(id -u)" -eq 0 ] || return 0
  vandrell_need_packages "$@" || echo "Going on without $*." >&2
}
